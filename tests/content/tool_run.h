// game_content.exe started as the make-game script starts it, from the tests' own folder.
#pragma once

#include <windows.h>

#include <string>

#include "tests/support/win_test_env.h"

namespace testsupport {

struct ToolRun {
    bool ended = false;
    DWORD exitCode = 0;
    std::string errors;  // what it wrote to its standard error
};

// Runs the tool in `folder` with `arguments`; its output goes to a file there.
ToolRun RunTool(const TempFolder& folder, const std::string& arguments);

}  // namespace testsupport
