// InputDevice: the queries that every keyboard, mouse and joystick answers, and through which
// the action map reads its bindings whatever the device family.
//
// Every device keeps two copies of its state and a selector of the current copy (the "half"):
// a poll writes the newest state into the current half and flips the selector, so the newest
// state is in half (current ^ 1) and the previous one in half (current). A code counts as down
// when bit 7 of its byte is set.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>

// How a keyboard or mouse reads its state.
enum class DeviceKind : std::uint8_t {
    DirectInput = 0,
    WindowsApi = 1,      // polled with GetAsyncKeyState
    WindowMessages = 2,  // fed by the window's key and button messages
    WindowsApiSubset = 3,  // polled with GetAsyncKeyState, 47 keys only
};

class InputDevice {
public:
    virtual ~InputDevice() = default;

    virtual bool IsDown(std::uint8_t code) = 0;
    // A new, untaken press: down now and not at the poll before, and not yet taken by whoever
    // acted on it this poll. Every reader of presses asks this, so one press has one receiver.
    bool IsTriggered(std::uint8_t code) { return !m_taken[code] && IsNewlyDown(code); }
    // The new, untaken press of `code`, taken: true when there was one, and from then until the
    // next poll nothing reads it as triggered. Whoever acts on a press takes it.
    bool TakePress(std::uint8_t code) {
        if (!IsTriggered(code)) return false;
        m_taken[code] = true;
        return true;
    }
    // The lowest code that is down, or -1.
    virtual std::int32_t FirstDown() = 0;
    // The lowest code with a new, untaken press, or -1.
    std::int32_t FirstTriggered() {
        const std::int32_t first = FirstNewlyDown();
        if (first < 0 || !m_taken[static_cast<std::size_t>(first)]) return first;
        for (std::int32_t code = first + 1; code < kCodes; ++code) {
            if (IsTriggered(static_cast<std::uint8_t>(code))) return code;
        }
        return -1;
    }
    // A poll brings new presses: the input manager calls this before each poll of the device.
    void ForgetTakenPresses() { m_taken.reset(); }
    // Both halves read as nothing pressed.
    virtual void ClearState() = 0;

protected:
    // Down now and not at the poll before, whoever took it.
    virtual bool IsNewlyDown(std::uint8_t code) = 0;
    // The lowest code that is newly down, or -1.
    virtual std::int32_t FirstNewlyDown() = 0;

private:
    static constexpr std::int32_t kCodes = 256;
    std::bitset<kCodes> m_taken;
};

// Queries over the two halves of a byte-per-code state.
inline bool StateByteDown(std::uint8_t value) { return (value & 0x80) != 0; }

inline std::int32_t FirstDownCode(const std::uint8_t* newest, std::size_t count) {
    for (std::size_t code = 0; code < count; ++code) {
        if (StateByteDown(newest[code])) return static_cast<std::int32_t>(code);
    }
    return -1;
}

inline std::int32_t FirstTriggeredCode(const std::uint8_t* newest, const std::uint8_t* previous,
                                       std::size_t count) {
    for (std::size_t code = 0; code < count; ++code) {
        if (StateByteDown(newest[code]) && !StateByteDown(previous[code])) {
            return static_cast<std::int32_t>(code);
        }
    }
    return -1;
}
