// Which windows are the system's dialog boxes, for the tests that answer them.
#pragma once

#include <windows.h>

namespace testsupport {

// A dialog box of its own: the system's dialog class, and no child dialog inside another window.
inline bool IsTopLevelDialog(HWND window) {
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    return lstrcmpA(name, "#32770") == 0 && (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) == 0;
}

}  // namespace testsupport
