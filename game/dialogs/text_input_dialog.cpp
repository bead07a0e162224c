/*
 * Runs a modal one-line text prompt and turns what was typed into the caller's answer.
 * RunTextInputDialog hands a state on its own stack to the dialog procedure, which fills in the
 * texts, has Place size and position the window, and on OK passes the field's text through
 * FilterTextInput into request.result before ending the dialog. PlaceTextInput and FilterTextInput
 * work on their arguments alone and touch no window.
 */
#include "game/dialogs/text_input_dialog.h"

#include <imm.h>

namespace {

// The field gives back at most this many characters.
constexpr int kFieldCapacity = 254;

// The dialog keeps a bare pointer to this in DWLP_USER; it stays valid because DialogBoxParamA
// returns only after the dialog has ended.
struct TextInputState {
    const DialogHost* host;
    TextInputRequest* request;
    const char* initialText;
};

void Place(HWND dialog, const TextInputRequest& request) {
    RECT rect = {};
    GetWindowRect(dialog, &rect);
    const SIZE window = {rect.right - rect.left, rect.bottom - rect.top};
    HWND parent = GetParent(dialog);
    RECT parentWindow = {};
    POINT parentClient = {0, 0};
    if (parent != nullptr) {
        GetWindowRect(parent, &parentWindow);
        ClientToScreen(parent, &parentClient);
    }
    const SIZE fullScreen = {GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN)};
    const TextInputPlacement place =
        PlaceTextInput(request, window, parent != nullptr, parentWindow, parentClient, fullScreen);
    SetWindowPos(dialog, place.topmost ? HWND_TOPMOST : HWND_NOTOPMOST, place.position.x, place.position.y,
                 place.size.cx, place.size.cy, SWP_NOACTIVATE);
    if (request.width == 0) return;
    for (int id : {kTextInputPrompt, kTextInputField}) {
        HWND item = GetDlgItem(dialog, id);
        RECT itemRect = {};
        GetWindowRect(item, &itemRect);
        // Only the width changes: a request.width of 300 makes both controls 284 wide.
        SetWindowPos(item, nullptr, 0, 0, request.width - 16, itemRect.bottom - itemRect.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    HWND button = GetDlgItem(dialog, IDOK);
    RECT buttonRect = {};
    GetWindowRect(button, &buttonRect);
    // GetWindowRect gives screen coordinates, but a child is placed relative to its parent's
    // client area; unconverted, buttonRect.top would shift the button down by the dialog's own
    // screen position.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&buttonRect), 2);
    SetWindowPos(button, nullptr, (request.width - (buttonRect.right - buttonRect.left)) / 2, buttonRect.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK TextInputProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = reinterpret_cast<TextInputState*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        state = reinterpret_cast<TextInputState*>(lParam);
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        const TextInputRequest& request = *state->request;
        if (!request.title.empty()) SetWindowTextA(dialog, request.title.c_str());
        if (!request.prompt.empty()) SetDlgItemTextA(dialog, kTextInputPrompt, request.prompt.c_str());
        if (state->initialText != nullptr) SetDlgItemTextA(dialog, kTextInputField, state->initialText);
        Place(dialog, request);
        if (request.openIme != 0) {
            HIMC context = ImmGetContext(dialog);
            if (context != nullptr) {
                ImmSetOpenStatus(context, TRUE);
                ImmReleaseContext(dialog, context);
            }
        }
        return TRUE;
    }
    case WM_COMMAND:
        // Messages can arrive before WM_INITDIALOG has stored the state.
        if (state == nullptr) return FALSE;
        if (LOWORD(wParam) == IDOK) {
            char text[kFieldCapacity + 1] = {};
            // Copies at most 254 bytes and the NUL, so longer text is cut here, before the filter
            // sees it.
            GetDlgItemTextA(dialog, kTextInputField, text, sizeof(text));
            TextInputRequest& request = *state->request;
            request.result = FilterTextInput(text, request.doubleByteOnly != 0, request.maxLength);
            EndDialog(dialog, 1);
            return TRUE;
        }
        // No cancel: Esc and the close box do nothing.
        return LOWORD(wParam) == IDCANCEL ? TRUE : FALSE;
    case WM_CLOSE: return TRUE;
    default: return FALSE;
    }
}

}  // namespace

std::string FilterTextInput(const std::string& input, bool doubleByteOnly, std::uint8_t maxLength) {
    // Character boundaries: a lead byte takes the byte after it.
    std::size_t kept = input.size();
    std::size_t i = 0;
    // The loop runs on past the cut, so with doubleByteOnly a single-byte character empties the
    // answer even when it lies in the part to be dropped.
    while (i < input.size()) {
        const bool lead = IsShiftJisLeadByte(static_cast<std::uint8_t>(input[i]));
        const std::size_t length = lead && i + 1 < input.size() ? 2 : 1;
        if (doubleByteOnly && length != 2) return std::string();
        // While kept equals the input's size no cut has been found, so only the first character
        // that overruns sets it. Three two-byte characters with maxLength 5: the third starts at 4
        // and would end at 6, so 4 bytes stay. A maxLength of 0 sets no limit.
        if (maxLength != 0 && i + length > maxLength && kept == input.size()) kept = i;
        i += length;
    }
    return input.substr(0, kept);
}

TextInputPlacement PlaceTextInput(const TextInputRequest& request, SIZE window, bool hasParent, const RECT& parentWindow,
                                  POINT parentClient, SIZE fullScreen) {
    TextInputPlacement place;
    place.size = {request.width != 0 ? request.width : window.cx, window.cy};
    // One negative coordinate is enough to centre the dialog on both axes.
    const bool given = request.x >= 0 && request.y >= 0;
    place.topmost = !hasParent;
    if (given) {
        place.position = hasParent ? POINT{parentClient.x + request.x, parentClient.y + request.y}
                                   : POINT{request.x, request.y};
    } else if (hasParent) {
        // Centres on the parent's whole window, frame included, while a given position counts from
        // its client origin. A parent from 100 to 740 and a dialog 240 wide give 100 + (640 - 240)
        // / 2 = 300.
        place.position = {parentWindow.left + (parentWindow.right - parentWindow.left - place.size.cx) / 2,
                          parentWindow.top + (parentWindow.bottom - parentWindow.top - place.size.cy) / 2};
    } else {
        place.position = {(fullScreen.cx - place.size.cx) / 2, (fullScreen.cy - place.size.cy) / 2};
    }
    return place;
}

bool RunTextInputDialog(const DialogHost& host, HWND owner, TextInputRequest& request, const char* initialText) {
    TextInputState state = {&host, &request, initialText};
    return DialogBoxParamA(host.Instance(), MAKEINTRESOURCEA(kDlgTextInput), owner, TextInputProc,
                           reinterpret_cast<LPARAM>(&state)) != -1;
}
