/*
 * Builds the input devices, polls them once per call and routes window messages to the ones that
 * are fed by messages. Whether m_holder exists steers CreateKeyboard, CreateMouse and
 * CreateJoystick: with it they open DirectInput devices, without it the kind numbers pick the
 * keyboard and mouse and joysticks go through winmm. InitDirectInput, AttachDirectInput and
 * CreateDevices each begin with ReleaseDevices, so joysticks and action maps have to be created
 * after them. m_active, switched by AcquireAll and UnacquireAll, gates Poll but not the message
 * feeds.
 */
#include "framework/input/input_manager.h"

#include <new>

#include "framework/input/async_key_keyboard.h"
#include "framework/input/async_key_mouse.h"
#include "framework/input/direct_input_joystick.h"
#include "framework/input/direct_input_keyboard.h"
#include "framework/input/direct_input_mouse.h"
#include "framework/input/joystick_slot_table.h"
#include "framework/input/message_keyboard.h"
#include "framework/input/message_mouse.h"

// Starts inactive: until the first AcquireAll, Poll does no more than update the pointer sprite.
InputManager::InputManager(InputPlatform& platform, Clock& clock, const WinmmJoystickApi& winmm)
    : m_platform(platform),
      m_clock(clock),
      m_winmm(winmm),
      m_active(false),
      m_joystickPolling(true) {}

InputManager::~InputManager() {
    // The devices go before the holder, because the DirectInput ones were opened through its
    // interface.
    ReleaseDevices();
    m_holder.reset();
}

std::int32_t InputManager::InitDirectInput(bool useDirectInput, HINSTANCE instance) {
    ReleaseDevices();
    m_holder.reset();
    // Declining DirectInput counts as success and leaves m_holder empty, which sends later device
    // creation down the branch without DirectInput.
    if (!useDirectInput) return 0;
    if (!instance) return 1;
    m_holder.reset(new (std::nothrow) DirectInputHolder);
    if (!m_holder) return 2;
    if (m_holder->Create(instance) != 0) {
        // A holder whose Create failed must not stay, since its mere presence makes the creation
        // methods use its interface.
        m_holder.reset();
        return 3;
    }
    return 0;
}

void InputManager::AttachDirectInput(IDirectInputA* input) {
    ReleaseDevices();
    m_holder.reset();
    if (!input) return;
    m_holder.reset(new DirectInputHolder);
    m_holder->Attach(input);
}

std::int32_t InputManager::CreateDevices(HWND window, std::uint8_t keyboardKind,
                                         std::uint8_t mouseKind) {
    ReleaseDevices();
    const std::int32_t keyboard = CreateKeyboard(window, keyboardKind);
    // The mouse is tried only once the keyboard exists. CreateMouse in turn releases that keyboard
    // on results 3 and 5 but leaves it on 2.
    if (keyboard != 0) return keyboard;
    return CreateMouse(window, mouseKind);
}

std::int32_t InputManager::CreateKeyboard(HWND window, std::uint8_t kind) {
    if (m_holder) {
        // Kept in a local until Open succeeds, so m_keyboard is not set to an unopened device. The
        // kind is not looked at on this branch: kind 0 works here but returns 1 in the switch
        // below.
        auto keyboard = std::unique_ptr<DirectInputKeyboard>(new (std::nothrow)
                                                                 DirectInputKeyboard(m_platform));
        if (!keyboard || keyboard->Open(m_holder->Interface(), window) != 0) {
            ReleaseDevices();
            return 4;
        }
        m_keyboard = std::move(keyboard);
        return 0;
    }
    switch (kind) {
    case 1: m_keyboard.reset(new (std::nothrow) AsyncKeyKeyboard(m_platform)); break;
    case 2: m_keyboard.reset(new (std::nothrow) MessageKeyboard(m_platform)); break;
    case 3: m_keyboard.reset(new (std::nothrow) AsyncKeySubsetKeyboard(m_platform)); break;
    default: return 1;
    }
    return m_keyboard ? 0 : 3;
}

std::int32_t InputManager::CreateMouse(HWND window, std::uint8_t kind) {
    if (m_holder) {
        auto mouse = std::unique_ptr<DirectInputMouse>(new (std::nothrow)
                                                           DirectInputMouse(m_platform, m_clock));
        if (!mouse || mouse->Open(m_holder->Interface(), window, false) != 0) {
            ReleaseDevices();
            return 5;
        }
        m_mouse = std::move(mouse);
        return 0;
    }
    switch (kind) {
    case 1: m_mouse.reset(new (std::nothrow) AsyncKeyMouse(m_platform, m_clock)); break;
    case 2: m_mouse.reset(new (std::nothrow) MessageMouse(m_platform, m_clock)); break;
    default: return 2;
    }
    if (m_mouse) return 0;
    // Reached only when the allocation failed; the keyboard made just before goes too, so result 3
    // leaves no device behind.
    ReleaseDevices();
    return 3;
}

std::int32_t InputManager::CreateJoystick(std::int32_t id, HWND window) {
    if (m_holder) {
        auto joystick = std::unique_ptr<DirectInputJoystick>(new (std::nothrow) DirectInputJoystick);
        if (!joystick || joystick->Open(m_holder->Interface(), window, id, false) != 0) return 1;
        m_joysticks.push_back(std::move(joystick));
    } else {
        auto joystick = std::unique_ptr<WinmmJoystick>(new (std::nothrow) WinmmJoystick(m_winmm));
        if (!joystick || joystick->Open(id, false, true) != 0) return 2;
        m_joysticks.push_back(std::move(joystick));
    }
    // Indices follow the order of successful opens, not the ids: if id 0 fails and id 1 is the
    // first to open, its joystick gets index 0.
    return static_cast<std::int32_t>(m_joysticks.size()) - 1;
}

std::int32_t InputManager::CreateJoysticks(HWND window) {
    const std::int32_t before = JoystickCount();
    // By id, not as "the first free one": a present controller whose open failed is still free,
    // so every later call would choose it again and never reach the ones after it.
    for (std::int32_t id = 0; id < JoystickSlotTable::kSlots; ++id) {
        // The result is ignored, so a failed open just moves on to the next id. With a slotCount
        // of 2 the loop tries ids 0 and 1 and stops; with 0 it stops after id 0.
        CreateJoystick(id, window);
        // The first open filled the slot table: no id at or past its count can answer.
        if (id + 1 >= JoystickSlots().slotCount) break;
    }
    // Joysticks may have been open before the call, so the result is the growth of the list: 1
    // before and 3 after gives 2.
    return JoystickCount() - before;
}

// The manager keeps ownership; the pointer is good only until the next ReleaseDevices.
JoystickDevice* InputManager::GetJoystick(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_joysticks.size()) return nullptr;
    return m_joysticks[static_cast<std::size_t>(index)].get();
}

std::int32_t InputManager::CreateActionMap(std::uint32_t actionCount, ActionMap** map) {
    // Cleared up front so that the caller finds null after either failure. Passing no map pointer
    // is allowed, and the map is still made and kept.
    if (map) *map = nullptr;
    auto made = std::unique_ptr<ActionMap>(new (std::nothrow) ActionMap(this));
    if (!made) return 1;
    if (made->Init(actionCount) != 0) return 2;
    if (map) *map = made.get();
    // Moving the unique_ptr does not move the ActionMap itself, so the pointer handed out survives
    // growth of the vector and ends with ReleaseDevices.
    m_actionMaps.push_back(std::move(made));
    return 0;
}

void InputManager::ReleaseDevices() {
    m_actionMaps.clear();
    m_keyboard.reset();
    m_mouse.reset();
    m_joysticks.clear();
}

void InputManager::AcquireAll() {
    m_active = true;
    if (m_keyboard) {
        m_keyboard->Acquire();
        // A lock key may have been toggled while another window had the focus, when OnKeyDown got
        // no message for it.
        m_keyboard->RefreshLockKeys();
    }
    if (m_mouse) m_mouse->Acquire();
    for (auto& joystick : m_joysticks) joystick->Acquire();
}

void InputManager::UnacquireAll() {
    m_active = false;
    if (m_keyboard) m_keyboard->Unacquire();
    if (m_mouse) m_mouse->Unacquire();
    for (auto& joystick : m_joysticks) joystick->Unacquire();
}

void InputManager::Poll() {
    if (!m_active) {
        if (m_mouse) m_mouse->UpdateCursorSprite();
        return;
    }
    if (m_keyboard) {
        m_keyboard->ForgetTakenPresses();
        m_keyboard->Poll();
    }
    if (m_mouse) {
        m_mouse->ForgetTakenPresses();
        m_mouse->Poll();
        m_mouse->UpdateCursorSprite();
    }
    if (m_joystickPolling) {
        for (auto& joystick : m_joysticks) {
            joystick->ForgetTakenPresses();
            joystick->Poll();
        }
    }
}

void InputManager::SetJoystickPolling(bool on) {
    m_joystickPolling = on;
    if (!on) {
        // Poll skips the joysticks from here on, so without this a button held at the moment of
        // the switch would keep reading as down.
        for (auto& joystick : m_joysticks) joystick->ClearState();
    }
}

bool InputManager::OnKeyDown(WPARAM virtualKey, LPARAM lParam) {
    if (!m_keyboard) return false;
    // Done before the kind test because every keyboard kind keeps the lock states, not just the
    // one fed by messages.
    m_keyboard->UpdateLockKey(static_cast<int>(virtualKey));
    if (m_keyboard->DeviceKind() != DeviceKind::WindowMessages) return false;
    static_cast<MessageKeyboard*>(m_keyboard.get())->OnKeyDown(virtualKey, lParam);
    return true;
}

bool InputManager::OnKeyUp(WPARAM virtualKey, LPARAM) {
    if (!m_keyboard || m_keyboard->DeviceKind() != DeviceKind::WindowMessages) return false;
    static_cast<MessageKeyboard*>(m_keyboard.get())->OnKeyUp(virtualKey);
    return true;
}

bool InputManager::OnMouseWheel(WPARAM wParam) {
    // Unlike the buttons, the wheel is offered to whichever mouse exists, and that device decides
    // whether it took the message.
    return m_mouse ? m_mouse->OnWheelMessage(wParam) : false;
}

// Shared path of the six button feeds, with button 0 left, 1 right and 2 middle. The kind test has
// to come before the cast, which does no check of its own.
bool InputManager::FeedButton(std::uint8_t button, bool down) {
    if (!m_mouse || m_mouse->DeviceKind() != DeviceKind::WindowMessages) return false;
    auto* mouse = static_cast<MessageMouse*>(m_mouse.get());
    if (down) {
        mouse->OnButtonDown(button);
    } else {
        mouse->OnButtonUp(button);
    }
    return true;
}

bool InputManager::OnLeftButtonDown() { return FeedButton(0, true); }
bool InputManager::OnLeftButtonUp() { return FeedButton(0, false); }
bool InputManager::OnRightButtonDown() { return FeedButton(1, true); }
bool InputManager::OnRightButtonUp() { return FeedButton(1, false); }
bool InputManager::OnMiddleButtonDown() { return FeedButton(2, true); }
bool InputManager::OnMiddleButtonUp() { return FeedButton(2, false); }
