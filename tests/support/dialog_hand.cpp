#include "tests/support/dialog_hand.h"

#include "tests/support/dialog_windows.h"

namespace testsupport {

namespace {

// Read from the style, not IsWindowVisible: the hand looks before the dialog itself shows.
bool IsPressablePushButton(HWND item) {
    if (item == nullptr) return false;
    char name[16] = {};
    GetClassNameA(item, name, sizeof name);
    if (lstrcmpiA(name, "Button") != 0) return false;
    const LONG style = GetWindowLongA(item, GWL_STYLE);
    const LONG type = style & BS_TYPEMASK;
    return (style & WS_VISIBLE) != 0 && (style & WS_DISABLED) == 0 && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

}  // namespace

int ButtonAPlayerPresses(HWND dialog) {
    if (IsPressablePushButton(GetDlgItem(dialog, IDCANCEL))) return IDCANCEL;
    const LRESULT defaultButton = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    if (HIWORD(defaultButton) == DC_HASDEFID && IsPressablePushButton(GetDlgItem(dialog, LOWORD(defaultButton))))
        return LOWORD(defaultButton);
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        if (IsPressablePushButton(child)) return GetDlgCtrlID(child);
    return IDCANCEL;
}

// A hand inside another's answers through the outer one's hook: one answer a dialog.
DialogHand::DialogHand()
    : m_outer(s_current),
      m_hook(m_outer ? nullptr : SetWindowsHookExA(WH_CALLWNDPROCRET, Hook, nullptr, GetCurrentThreadId())) {
    s_current = this;
}

DialogHand::~DialogHand() {
    if (m_hook != nullptr) UnhookWindowsHookEx(m_hook);
    s_current = m_outer;
}

// The answer goes in as the dialog's init returns: its buttons are then the ones it shows, and
// the posted click is the first message its modal loop reads, so the dialog ends before it ever
// shows (which costs seconds under the emulation), as a click at its first sight would end it.
LRESULT CALLBACK DialogHand::Hook(int code, WPARAM wParam, LPARAM lParam) {
    DialogHand* const hand = s_current;
    const auto* message = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (hand != nullptr && code == HC_ACTION && message->message == WM_INITDIALOG && IsTopLevelDialog(message->hwnd)) {
        const int button = ButtonAPlayerPresses(message->hwnd);
        char caption[256] = {};
        GetWindowTextA(message->hwnd, caption, sizeof caption);
        hand->m_answered.push_back({caption, button});
        PostMessageA(message->hwnd, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(message->hwnd, button)));
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace testsupport
