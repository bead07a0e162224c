/*
 * Turns key messages into held keys and press events. The two halves have fixed roles here instead
 * of alternating, so Poll must not call Flip, and the queries of the base class that compare
 * halves are overridden. The feeds record under the selector currently in force, and Poll advances
 * it to open the next period.
 */
#include "framework/input/message_keyboard.h"

#include "framework/input/event_nibbles.h"
#include "framework/input/key_code_table.h"

namespace {

constexpr LPARAM kPreviousKeyState = LPARAM(1) << 30;

}  // namespace

MessageKeyboard::MessageKeyboard(InputPlatform& platform)
    : KeyboardDevice(platform), m_codeOfVirtualKey(), m_eventSelector(0) {
    for (const KeyCodePair& pair : KeyCodeTable) {
        // Rows are copied in order, so virtual key 0x1B ends with the code of row 35 rather than
        // that of row 0, and Escape arrives under one code only.
        m_codeOfVirtualKey[pair.virtualKey] = pair.directInputCode;
    }
}

bool MessageKeyboard::IsDown(std::uint8_t code) {
    return StateByteDown(eventnibbles::LoadHeld(Held()[code]));
}

bool MessageKeyboard::IsNewlyDown(std::uint8_t code) {
    const std::uint8_t selector = eventnibbles::LoadSelector(m_eventSelector);
    return (eventnibbles::Readable(Events()[code], selector) & eventnibbles::kPress) != 0;
}

bool MessageKeyboard::IsRepeated(std::uint8_t code) {
    const std::uint8_t selector = eventnibbles::LoadSelector(m_eventSelector);
    return (eventnibbles::Readable(Events()[code], selector) & eventnibbles::kRepeat) != 0;
}

std::int32_t MessageKeyboard::FirstDown() {
    for (int code = 0; code < 256; ++code) {
        if (IsDown(static_cast<std::uint8_t>(code))) return code;
    }
    return -1;
}

std::int32_t MessageKeyboard::FirstNewlyDown() {
    for (int code = 0; code < 256; ++code) {
        if (IsNewlyDown(static_cast<std::uint8_t>(code))) return code;
    }
    return -1;
}

std::int32_t MessageKeyboard::Poll() {
    ScopedLock guard(m_feedLock);
    // Under the lock, so that no feed can read the selector and then record its event after the
    // selector has moved on.
    eventnibbles::Advance(Events(), 256, m_eventSelector);
    return 0;
}

void MessageKeyboard::ClearState() {
    ScopedLock guard(m_feedLock);
    // The base version wipes both halves, which here means the held keys and the pending events
    // together.
    KeyboardDevice::ClearState();
}

void MessageKeyboard::OnKeyDown(WPARAM virtualKey, LPARAM lParam) {
    // Needs no lock: the code table does not change after construction.
    const std::uint8_t code = CodeOf(virtualKey);
    ScopedLock guard(m_feedLock);
    const std::uint8_t selector = eventnibbles::LoadSelector(m_eventSelector);
    eventnibbles::StoreHeld(Held()[code], true);
    const bool autoRepeat = (lParam & kPreviousKeyState) != 0;
    // With m_repeat set, an auto-repeat is recorded as both press and repeat. With it clear, an
    // auto-repeat records no event, though the key was still marked as held above.
    if (m_repeat) {
        const std::uint8_t bits = autoRepeat ? eventnibbles::kPress | eventnibbles::kRepeat
                                             : eventnibbles::kPress;
        eventnibbles::RecordFirst(Events()[code], selector, bits);
    } else if (!autoRepeat) {
        eventnibbles::RecordFirst(Events()[code], selector, eventnibbles::kPress);
    }
}

void MessageKeyboard::OnKeyUp(WPARAM virtualKey) {
    ScopedLock guard(m_feedLock);
    // Only the held byte changes; the press event stays, so a quick tap is still seen after the
    // next poll.
    eventnibbles::StoreHeld(Held()[CodeOf(virtualKey)], false);
}
