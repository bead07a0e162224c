// What the SOB message window reads of the player: the message settings (typing speed of read and
// unread text and the skip choices) and the two inputs the window polls itself, pointer button 0
// and the fast-forward key. The game fills both from its settings and devices; without them the
// window types unread text as fast as it steps, skips nothing and sees only the action map.
//
// The window asks for the settings each time a message begins and for the inputs on each step of
// its text stepper. Whoever gives them to the window (through the UI panel) keeps them alive
// while the window exists. Used on the game thread only.
#pragma once

#include <cstdint>

// How fast a kind of text is typed.
struct SobMessageSpeed {
    // A whole page per step.
    std::uint8_t instant = 0;
    // Milliseconds between steps.
    std::uint8_t intervalMs = 0;
};

struct SobMessageSettings {
    SobMessageSpeed unread;
    SobMessageSpeed read;
    // Text read before may be skipped.
    std::uint8_t skipReadText = 0;
    // The fast-forward key skips read text only.
    std::uint8_t fastForwardOnlyRead = 0;
    // Unread text ends a skip mode the reading-mode part was in.
    std::uint8_t stopSkipAtUnread = 0;
    // The application asks that skipping stop.
    std::uint8_t skipCancelRequest = 0;
};

class SobMessageSettingsSource {
public:
    virtual ~SobMessageSettingsSource() = default;
    virtual SobMessageSettings MessageSettings() = 0;
};

class SobMessageInput {
public:
    virtual ~SobMessageInput() = default;
    // Pointer button 0 newly pressed in this poll.
    virtual bool IsPointerButton0Pressed() = 0;
    // The fast-forward key held.
    virtual bool IsFastForwardKeyHeld() = 0;
};
