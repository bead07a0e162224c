// A player's hand for the modal dialogs and message boxes a program opens on the test's thread
// while the hand lives, so that a program test (the soak among them) that meets one plays on
// instead of waiting for ever. The system's message boxes, its common file dialogs, the folder
// browser and the game's own dialogs are all windows of the dialog class; each top-level one is
// answered as a player who means to change nothing answers it: its Cancel where it has one, else
// its default button, else its first. Unlike DialogDriver (dialog_driver.h) it follows no script
// and needs no timer, and it takes no thread of its own, which the emulation may end.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace testsupport {

class DialogHand {
public:
    // A dialog the hand answered: its caption as its init left it, and the button it pressed.
    struct Answered {
        std::string caption;
        int button;
    };

    DialogHand();
    ~DialogHand();
    DialogHand(const DialogHand&) = delete;
    DialogHand& operator=(const DialogHand&) = delete;

    // The dialogs answered while this hand was the innermost one, in order.
    const std::vector<Answered>& Dialogs() const { return m_answered; }
    // Lists a dialog that a stand-in answered in the player's place, without a window, with the
    // innermost hand's answers (none listens when no hand lives).
    static void Note(const Answered& answered) {
        if (s_current) s_current->m_answered.push_back(answered);
    }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);

    static inline DialogHand* s_current = nullptr;
    DialogHand* m_outer;
    HHOOK m_hook;
    std::vector<Answered> m_answered;
};

// The button the hand presses on a dialog: IDCANCEL when the dialog has such a push button that
// shows and may be pressed, else its default push button, else its first push button, else
// IDCANCEL (what Esc sends).
int ButtonAPlayerPresses(HWND dialog);

}  // namespace testsupport
