/*
 * Gives input tests a real window whose messages go first to handlers looked up by message number,
 * then to DefWindowProcA. The window's user data links it to its object from construction until
 * just before destruction.
 */
#include "tests/support/input_test_window.h"

#include "tests/support/win_test_env.h"

namespace testsupport {

InputTestWindow::InputTestWindow(bool visible) {
    const char kWindowClass[] = "SorahaneInputTestWindow";
    RegisterTestWindowClass(kWindowClass);
    m_window = CreateWindowExA(0, kWindowClass, "input test", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240,
                               nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // Swapped in only after creation, so handlers miss messages sent during CreateWindowExA, such
    // as WM_CREATE.
    SetWindowLongPtrA(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc));
    if (visible) {
        ShowWindow(m_window, SW_SHOW);
        UpdateWindow(m_window);
    }
}

InputTestWindow::~InputTestWindow() {
    if (m_window) {
        // Cleared first so that WM_DESTROY and later messages skip the handlers of an object being
        // destroyed.
        SetWindowLongPtrA(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
    PumpMessagesFor(50);
}

bool InputTestWindow::BringToFront(DWORD ms) {
    const DWORD start = GetTickCount();
    for (;;) {
        SetForegroundWindow(m_window);
        SetActiveWindow(m_window);
        SetFocus(m_window);
        PumpMessagesFor(20);
        if (GetForegroundWindow() == m_window) return true;
        // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 gives 32.
        // With ms 0, one attempt is still made.
        if (GetTickCount() - start >= ms) return false;
    }
}

LRESULT CALLBACK InputTestWindow::WindowProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    auto* self = reinterpret_cast<InputTestWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self) {
        auto found = self->m_handlers.find(message);
        if (found != self->m_handlers.end()) return found->second(wParam, lParam);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace testsupport
