/*
 * Supplies the key queries and lock-key tracking that the keyboard kinds share. Queries compare
 * two 256-byte halves indexed by key code: a key is newly down when it is down in the newest half
 * and up in the previous one.
 */
#include "framework/input/keyboard_device.h"

#include <cstring>

namespace {

std::uint8_t ToggleBit(InputPlatform& platform, int virtualKey) {
    // GetKeyState reports the toggle in bit 0 and whether the key is held in the high bit, so the
    // mask keeps a held Caps Lock from counting as switched on.
    return static_cast<std::uint8_t>(platform.GetKeyState(virtualKey) & 1);
}

}  // namespace

KeyboardDevice::KeyboardDevice(InputPlatform& platform)
    : m_platform(platform),
      m_currentHalf(0),
      m_keys(),
      m_scrollLock(0),
      m_capsLock(0),
      m_numLock(0),
      m_repeat(true),
      m_keyCount(0) {}

bool KeyboardDevice::IsDown(std::uint8_t code) { return StateByteDown(NewestHalf()[code]); }

bool KeyboardDevice::IsNewlyDown(std::uint8_t code) {
    return StateByteDown(NewestHalf()[code]) && !StateByteDown(PreviousHalf()[code]);
}

std::int32_t KeyboardDevice::FirstDown() { return FirstDownCode(NewestHalf(), 256); }

std::int32_t KeyboardDevice::FirstNewlyDown() {
    return FirstTriggeredCode(NewestHalf(), PreviousHalf(), 256);
}

// Wipes both halves, so no key reads as down or as newly down afterwards.
void KeyboardDevice::ClearState() { std::memset(m_keys, 0, sizeof(m_keys)); }

bool KeyboardDevice::IsRepeated(std::uint8_t) { return false; }

void KeyboardDevice::Acquire() {}

void KeyboardDevice::Unacquire() { ClearState(); }

void KeyboardDevice::UpdateLockKey(int virtualKey) {
    switch (virtualKey) {
    case VK_CAPITAL: m_capsLock = ToggleBit(m_platform, VK_CAPITAL); break;
    case VK_NUMLOCK: m_numLock = ToggleBit(m_platform, VK_NUMLOCK); break;
    case VK_SCROLL: m_scrollLock = ToggleBit(m_platform, VK_SCROLL); break;
    default: break;
    }
}

void KeyboardDevice::RefreshLockKeys() {
    UpdateLockKey(VK_SCROLL);
    UpdateLockKey(VK_CAPITAL);
    UpdateLockKey(VK_NUMLOCK);
}
