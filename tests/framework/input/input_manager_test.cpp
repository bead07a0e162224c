/*
 * Runs InputManager against fakes of the Windows input platform, the clock, DirectInput and winmm,
 * then reads back device state, return codes and the counters the fakes keep. The usual path is to
 * attach the fake DirectInput if wanted, make the devices, call AcquireAll, change what the fake
 * hardware reports or feed window messages, then Poll and query. Keyboard() and Mouse() are null
 * until devices are made, and a manager that has not been acquired polls without updating keys or
 * buttons. The joystick slot table and the fake winmm are global, so the fixture resets them. A
 * few tests use the system's own COM, DirectInput or winmm instead.
 */
#include "framework/input/input_manager.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <functional>
#include <thread>
#include <vector>

#include "framework/input/direct_input_keyboard.h"
#include "framework/input/joystick_slot_table.h"
#include "framework/input/message_keyboard.h"
#include "framework/input/message_mouse.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_direct_input.h"
#include "tests/support/fake_input_platform.h"
#include "tests/support/fake_pointer_sprite.h"
#include "tests/support/fake_winmm_joystick.h"

using testsupport::FakeClock;
using testsupport::FakeDirectInput;
using testsupport::FakeDirectInputDevice;
using testsupport::FakeInputPlatform;
using testsupport::FakePointerSprite;
using testsupport::FakeWinmmApi;
using testsupport::TheFakeWinmm;

namespace {

// Holds one manager and the fakes it works on. Both fake DirectInput devices are registered with
// the fake DirectInput from the start, but the manager sees them only after a test calls
// AttachDirectInput; until then it makes its devices from the kinds given.
class InputManagerTest : public ::testing::Test {
protected:
    InputManagerTest() : manager(platform, clock, FakeWinmmApi()) {
        ResetJoystickSlotTable();
        TheFakeWinmm().Reset();
        keyboardDevice.buttons = 128;
        keyboardDevice.SetKeys({});
        mouseDevice.buttons = 3;
        mouseDevice.axes = 3;
        mouseDevice.SetMouse(0);
        input.AddDevice(GUID_SysKeyboard, &keyboardDevice);
        input.AddDevice(GUID_SysMouse, &mouseDevice);
    }
    // The slot table outlives the fixture, so slots claimed here would otherwise still be taken in
    // whatever test runs next.
    ~InputManagerTest() override { ResetJoystickSlotTable(); }

    // A winmm joystick at slot 0 with 4 buttons, pushed up.
    void PlugWinmmJoystick() {
        TheFakeWinmm().deviceCount = 1;
        TheFakeWinmm().devices[0].capsOk = true;
        TheFakeWinmm().devices[0].y = 0;
        // Bit 0 of the mask is button 0. With 4 buttons the codes 0 to 3 are buttons, and the
        // stick pushed up reads as code 4, so this joystick has codes 0 and 4 down.
        TheFakeWinmm().devices[0].buttonMask = 1;
    }

    // The fakes are declared before the manager, so they are built before it and destroyed after
    // it. Moving the manager above them would hand it objects that do not exist yet.
    FakeInputPlatform platform;
    FakeClock clock;
    FakeDirectInput input;
    FakeDirectInputDevice keyboardDevice;
    FakeDirectInputDevice mouseDevice;
    InputManager manager;
};

TEST_F(InputManagerTest, CreateDevicesWithoutDirectInput) {
    // The keyboard is made first: a keyboard kind outside 1 to 3 gives code 1 and neither device,
    // while a mouse kind outside 1 and 2 gives code 2 and leaves the keyboard in place. So {1, 3}
    // ends with a keyboard and no mouse.
    struct Case {
        std::uint8_t keyboardKind, mouseKind;
        std::int32_t code;
        bool keyboard, mouse;
        DeviceKind madeKeyboard, madeMouse;
    } cases[] = {
        {1, 1, 0, true, true, DeviceKind::WindowsApi, DeviceKind::WindowsApi},
        {2, 2, 0, true, true, DeviceKind::WindowMessages, DeviceKind::WindowMessages},
        {3, 1, 0, true, true, DeviceKind::WindowsApiSubset, DeviceKind::WindowsApi},
        {3, 2, 0, true, true, DeviceKind::WindowsApiSubset, DeviceKind::WindowMessages},
        {4, 1, 1, false, false, {}, {}},
        {0, 1, 1, false, false, {}, {}},
        {1, 3, 2, true, false, DeviceKind::WindowsApi, {}},
        {2, 0, 2, true, false, DeviceKind::WindowMessages, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.keyboardKind) << ", " << int(c.mouseKind));
        // The same manager serves every row with no release in between, so a failing call must
        // also drop the devices of the row before: {4, 1} follows a row that made both, yet
        // expects null for both.
        EXPECT_EQ(c.code, manager.CreateDevices(nullptr, c.keyboardKind, c.mouseKind));
        ASSERT_EQ(c.keyboard, manager.Keyboard() != nullptr);
        ASSERT_EQ(c.mouse, manager.Mouse() != nullptr);
        if (c.keyboard) {
            EXPECT_EQ(c.madeKeyboard, manager.Keyboard()->DeviceKind());
        }
        if (c.mouse) {
            EXPECT_EQ(c.madeMouse, manager.Mouse()->DeviceKind());
        }
    }
}

TEST_F(InputManagerTest, CreateDevicesWithDirectInput) {
    manager.AttachDirectInput(&input);
    // A fake starts with one reference of its own, so 2 means the manager holds one as well.
    EXPECT_EQ(2, input.references);
    // The kinds do not matter with DirectInput.
    ASSERT_EQ(0, manager.CreateDevices(nullptr, 9, 9));
    ASSERT_NE(nullptr, manager.Keyboard());
    EXPECT_EQ(DeviceKind::DirectInput, manager.Keyboard()->DeviceKind());
    EXPECT_EQ(128, manager.Keyboard()->KeyCount());
    EXPECT_EQ(DeviceKind::DirectInput, manager.Mouse()->DeviceKind());
    EXPECT_EQ(3, manager.Mouse()->ButtonCount());
    EXPECT_EQ(3, manager.Mouse()->AxisCount());
    // Relative mode makes the axes report movement since the last read rather than a position.
    EXPECT_EQ(DWORD(DIPROPAXISMODE_REL), mouseDevice.axisMode);
    EXPECT_EQ(&c_dfDIKeyboard, keyboardDevice.dataFormat);
    EXPECT_EQ(&c_dfDIMouse, mouseDevice.dataFormat);
    // Nonexclusive and foreground: other programs keep the keyboard too, and it is read only while
    // the window is in front.
    EXPECT_EQ(DWORD(DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), keyboardDevice.cooperativeFlags);
    // AcquireAll has not been called here, so this one acquire comes from CreateDevices itself.
    EXPECT_EQ(1, keyboardDevice.acquires);
    manager.ReleaseDevices();
    // Back to the fake's own reference: ReleaseDevices gives up the devices but keeps DirectInput,
    // which goes only when null is attached below.
    EXPECT_EQ(1, keyboardDevice.references);
    EXPECT_EQ(1, mouseDevice.references);
    manager.AttachDirectInput(nullptr);
    EXPECT_EQ(1, input.references);
}

TEST_F(InputManagerTest, DirectInputOpenFailuresReleaseEverything) {
    // Each row names one call of one device through a member pointer and makes it fail. Code 4
    // stands for the keyboard and 5 for the mouse; in the mouse rows the keyboard is already open,
    // so it has to be released as well.
    struct Case {
        const char* what;
        FakeDirectInputDevice* device;
        HRESULT FakeDirectInputDevice::*step;
        std::int32_t code;
    } cases[] = {
        {"keyboard data format", &keyboardDevice, &FakeDirectInputDevice::setDataFormatResult, 4},
        {"keyboard cooperative level", &keyboardDevice,
         &FakeDirectInputDevice::setCooperativeLevelResult, 4},
        {"mouse data format", &mouseDevice, &FakeDirectInputDevice::setDataFormatResult, 5},
        {"mouse axis mode", &mouseDevice, &FakeDirectInputDevice::setPropertyResult, 5},
    };
    manager.AttachDirectInput(&input);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.device->*c.step = E_FAIL;
        EXPECT_EQ(c.code, manager.CreateDevices(nullptr, 1, 1));
        EXPECT_EQ(nullptr, manager.Keyboard());
        EXPECT_EQ(nullptr, manager.Mouse());
        EXPECT_EQ(1, keyboardDevice.references);
        EXPECT_EQ(1, mouseDevice.references);
        // Put back so that the next row fails at its own step alone.
        c.device->*c.step = DI_OK;
    }
    FakeDirectInput empty;
    manager.AttachDirectInput(&empty);
    EXPECT_EQ(4, manager.CreateDevices(nullptr, 1, 1));
}

TEST_F(InputManagerTest, InitDirectInputCodes) {
    // Gives the next call devices to drop, otherwise the null checks after it would prove nothing.
    ASSERT_EQ(0, manager.CreateDevices(nullptr, 1, 1));
    EXPECT_EQ(0, manager.InitDirectInput(false, GetModuleHandleA(nullptr)));
    EXPECT_EQ(nullptr, manager.DirectInput());
    // Every call starts afresh: the devices are gone.
    EXPECT_EQ(nullptr, manager.Keyboard());
    EXPECT_EQ(nullptr, manager.Mouse());
    // Asking for DirectInput with a null instance handle fails with 1 and leaves none attached.
    EXPECT_EQ(1, manager.InitDirectInput(true, nullptr));
    EXPECT_EQ(nullptr, manager.DirectInput());
    // The real DirectInput of the system.
    ASSERT_EQ(0, manager.InitDirectInput(true, GetModuleHandleA(nullptr)));
    EXPECT_NE(nullptr, manager.DirectInput());
    // Turning DirectInput off succeeds with a null instance, since the handle matters only when
    // DirectInput is wanted.
    EXPECT_EQ(0, manager.InitDirectInput(false, nullptr));
    EXPECT_EQ(nullptr, manager.DirectInput());
}

TEST_F(InputManagerTest, InitDirectInputFailsWhereCOMCannotBeEntered) {
    // A thread already in the multithreaded apartment cannot enter the single-threaded one.
    std::int32_t code = -1;
    // An apartment belongs to its thread, so a separate thread can enter the multithreaded one
    // without changing the thread the other tests run on.
    std::thread other([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        InputManager own(platform, clock, FakeWinmmApi());
        code = own.InitDirectInput(true, GetModuleHandleA(nullptr));
        CoUninitialize();
    });
    // The join must come before the check: it guarantees that the thread has finished writing the
    // code.
    other.join();
    EXPECT_EQ(3, code);
}

TEST_F(InputManagerTest, InactivePollChangesNoStateButPlacesThePointer) {
    ASSERT_EQ(0, manager.CreateDevices(nullptr, 1, 1));
    // The mouse keeps the address, not the values: the test later changes this variable and the
    // next poll follows it without another SetGamePoint. It must therefore live as long as the
    // mouse is polled.
    POINT point = {40, 30};
    manager.Mouse()->SetGamePoint(&point);
    FakePointerSprite sprite;
    ASSERT_EQ(0, manager.Mouse()->SetCursorSprite(&sprite, 0, 0, false, 4, 4));
    // Pressed while the manager is inactive and never let go, so the same held key and button can
    // be seen once it is acquired.
    platform.Press('A');
    platform.Press(VK_LBUTTON);
    manager.Poll();
    EXPECT_FALSE(manager.IsActive());
    EXPECT_FALSE(manager.Keyboard()->IsDown(DIK_A));
    EXPECT_FALSE(manager.Mouse()->IsDown(0));
    // The last two arguments of SetCursorSprite are taken off the point: 40 - 4 = 36 and 30 - 4 =
    // 26.
    EXPECT_EQ(36, sprite.position.x);
    EXPECT_EQ(26, sprite.position.y);

    manager.AcquireAll();
    point = {50, 50};
    manager.Poll();
    EXPECT_TRUE(manager.Keyboard()->IsDown(DIK_A));
    EXPECT_TRUE(manager.Mouse()->IsDown(0));
    EXPECT_EQ(46, sprite.position.x);
}

TEST_F(InputManagerTest, UnacquireAllMakesHeldKeysReadReleased) {
    // The joystick has to be plugged in before CreateJoystick, which looks for it at the moment of
    // the call.
    PlugWinmmJoystick();
    ASSERT_EQ(0, manager.CreateDevices(nullptr, 1, 1));
    ASSERT_EQ(0, manager.CreateJoystick(-1, nullptr));
    manager.AcquireAll();
    platform.Press(VK_SPACE);
    platform.Press(VK_RBUTTON);
    manager.Poll();
    ASSERT_TRUE(manager.Keyboard()->IsDown(DIK_SPACE));
    ASSERT_TRUE(manager.Mouse()->IsDown(1));
    ASSERT_TRUE(manager.GetJoystick(0)->IsDown(0));
    // The fake platform still holds the key and the button, and no poll follows, so the released
    // state has to come from UnacquireAll clearing the devices itself.
    manager.UnacquireAll();
    EXPECT_FALSE(manager.IsActive());
    EXPECT_FALSE(manager.Keyboard()->IsDown(DIK_SPACE));
    EXPECT_FALSE(manager.Mouse()->IsDown(1));
    // FirstDown gives -1 when no code is down, so this covers the stick direction as well as the
    // button.
    EXPECT_EQ(-1, manager.GetJoystick(0)->FirstDown());
}

TEST_F(InputManagerTest, AcquireAllRefreshesTheLockKeys) {
    ASSERT_EQ(0, manager.CreateDevices(nullptr, 1, 1));
    platform.toggled[VK_CAPITAL] = true;
    platform.toggled[VK_NUMLOCK] = true;
    // There is no Poll in this test: AcquireAll reads the toggles itself, because they may have
    // changed while the manager was inactive. A state of 1 is on and 0 is off.
    manager.AcquireAll();
    EXPECT_EQ(1, manager.Keyboard()->CapsLockState());
    EXPECT_EQ(1, manager.Keyboard()->NumLockState());
    EXPECT_EQ(0, manager.Keyboard()->ScrollLockState());
}

TEST_F(InputManagerTest, ALostDirectInputDeviceIsAcquiredAgainAndReadsReleased) {
    manager.AttachDirectInput(&input);
    ASSERT_EQ(0, manager.CreateDevices(nullptr, 1, 1));
    manager.AcquireAll();
    keyboardDevice.SetKeys({DIK_A});
    mouseDevice.SetMouse(120, {0});
    // A press is new for one poll only, so the second poll leaves the key and the button held but
    // no longer triggered.
    manager.Poll();
    manager.Poll();
    ASSERT_TRUE(manager.Keyboard()->IsDown(DIK_A));
    ASSERT_TRUE(manager.Mouse()->IsDown(0));
    // A lost or unacquired device is acquired again once within the failing poll; any other
    // failure is not answered with an acquire. In all three rows the poll returns 2 and the state
    // is cleared, so nothing stays stuck down.
    struct Case {
        HRESULT failure;
        bool reacquired;
    } cases[] = {{DIERR_INPUTLOST, true}, {DIERR_NOTACQUIRED, true}, {E_FAIL, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        // The fakes count acquires from their creation on, so each row compares with the count
        // just before its own failure.
        const int keyboardAcquires = keyboardDevice.acquires;
        const int mouseAcquires = mouseDevice.acquires;
        keyboardDevice.stateResult = c.failure;
        mouseDevice.stateResult = c.failure;
        // The devices are polled directly to see their own return codes.
        EXPECT_EQ(2, manager.Keyboard()->Poll());
        EXPECT_EQ(2, manager.Mouse()->Poll());
        EXPECT_EQ(keyboardAcquires + (c.reacquired ? 1 : 0), keyboardDevice.acquires);
        EXPECT_EQ(mouseAcquires + (c.reacquired ? 1 : 0), mouseDevice.acquires);
        EXPECT_EQ(-1, manager.Keyboard()->FirstDown());
        EXPECT_EQ(-1, manager.Keyboard()->FirstTriggered());
        EXPECT_EQ(-1, manager.Mouse()->FirstDown());
        EXPECT_EQ(0, manager.Mouse()->GetWheel());
        keyboardDevice.stateResult = DI_OK;
        mouseDevice.stateResult = DI_OK;
        // A later poll that succeeds sees the key again, newly pressed.
        manager.Poll();
        // The fake key was held down throughout. It counts as a new press because the failed poll
        // cleared the state that this one is compared with.
        EXPECT_TRUE(manager.Keyboard()->IsTriggered(DIK_A));
    }
    // The size must match the data format set at opening: 256 bytes for the keyboard, one for each
    // key code, and 16 for the mouse, three 4-byte axes plus four button bytes.
    EXPECT_EQ(256u, keyboardDevice.lastStateSize);
    EXPECT_EQ(16u, mouseDevice.lastStateSize);
    manager.ReleaseDevices();
    // A keyboard that was never opened returns 1, apart from the 2 of an open one whose read
    // fails.
    DirectInputKeyboard closed(platform);
    EXPECT_EQ(1, closed.Poll());
}

TEST_F(InputManagerTest, JoystickPollingOffClearsJoysticks) {
    PlugWinmmJoystick();
    ASSERT_EQ(0, manager.CreateDevices(nullptr, 1, 1));
    ASSERT_EQ(0, manager.CreateJoystick(-1, nullptr));
    // With one joystick only index 0 is valid; an index past the end or below zero gives null.
    EXPECT_EQ(nullptr, manager.GetJoystick(1));
    EXPECT_EQ(nullptr, manager.GetJoystick(-1));
    manager.AcquireAll();
    manager.Poll();
    JoystickDevice* joystick = manager.GetJoystick(0);
    ASSERT_TRUE(joystick->IsDown(0));
    // Code 4 is the first after the 4 buttons: the stick pushed up.
    ASSERT_TRUE(joystick->IsDown(4));
    manager.SetJoystickPolling(false);
    EXPECT_FALSE(manager.JoystickPolling());
    // Switching polling off clears the joystick at once, with no poll in between, so a held button
    // cannot stay down while nobody updates it.
    EXPECT_EQ(-1, joystick->FirstDown());
    // An unchanged count of position reads shows that the poll skips winmm altogether rather than
    // reading it and dropping the result.
    const int reads = TheFakeWinmm().positionReads;
    manager.Poll();
    EXPECT_EQ(reads, TheFakeWinmm().positionReads);
    EXPECT_EQ(-1, joystick->FirstDown());
    manager.SetJoystickPolling(true);
    manager.Poll();
    EXPECT_TRUE(joystick->IsDown(0));
}

TEST_F(InputManagerTest, CreateJoystickCodes) {
    // No joystick at all: winmm 2, DirectInput 1; nothing is added.
    EXPECT_EQ(2, manager.CreateJoystick(-1, nullptr));
    EXPECT_EQ(0, manager.JoystickCount());
    manager.AttachDirectInput(&input);
    EXPECT_EQ(1, manager.CreateJoystick(-1, nullptr));
    FakeDirectInputDevice pad;
    pad.buttons = 4;
    input.AddJoystick(&pad);
    ResetJoystickSlotTable();
    EXPECT_EQ(0, manager.CreateJoystick(-1, nullptr));
    EXPECT_EQ(1, manager.JoystickCount());
    // ReleaseDevices takes the joysticks along with the keyboard and mouse, and the pad falls back
    // to its own single reference.
    manager.ReleaseDevices();
    EXPECT_EQ(0, manager.JoystickCount());
    EXPECT_EQ(1, pad.references);
}

// Every controller that answers is opened, in slot order: one that is present but cannot be
// opened is passed over and the ones after it still open; when none opens, the search ends with
// none.
TEST_F(InputManagerTest, CreateJoysticksPassesOverAControllerThatFailsToOpen) {
    // The slots column lists which controllers must end up open. With {false, true, true} the
    // joysticks at index 0 and 1 carry slots 1 and 2: indices close up over a failure, slot
    // numbers do not.
    const struct {
        const char* what;
        bool directInput;
        bool opens[3];
        std::vector<std::int32_t> slots;
    } cases[] = {
        {"DirectInput, the first fails", true, {false, true, true}, {1, 2}},
        {"DirectInput, the middle one fails", true, {true, false, true}, {0, 2}},
        {"DirectInput, every one fails", true, {false, false, false}, {}},
        {"winmm, the first fails", false, {false, true, true}, {1, 2}},
        {"winmm, the middle one fails", false, {true, false, true}, {0, 2}},
        {"winmm, every one fails", false, {false, false, false}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The slot table and the fake winmm are global and would carry the slots and devices of
        // one case into the next.
        ResetJoystickSlotTable();
        TheFakeWinmm().Reset();
        FakeDirectInput own;
        FakeDirectInputDevice pads[3];
        if (c.directInput) {
            for (int i = 0; i < 3; ++i) {
                pads[i].buttons = 4;
                // The pad is listed by DirectInput but fails while being opened, which differs
                // from not being there at all.
                if (!c.opens[i]) pads[i].setDataFormatResult = E_FAIL;
                own.AddJoystick(&pads[i]);
            }
            manager.AttachDirectInput(&own);
        } else {
            // Windows answers every id it could serve, connected or not.
            TheFakeWinmm().deviceCount = 16;
            for (int i = 0; i < 3; ++i) {
                TheFakeWinmm().devices[i].capsOk = true;
                // The winmm counterpart of that failure: the capabilities are answered, but the
                // position cannot be read.
                TheFakeWinmm().devices[i].positionOk = c.opens[i];
            }
            manager.AttachDirectInput(nullptr);
        }
        EXPECT_EQ(static_cast<std::int32_t>(c.slots.size()), manager.CreateJoysticks(nullptr));
        std::vector<std::int32_t> slots;
        // The manager is shared by all cases, so the joysticks of the case before must be gone by
        // now, or they would show up in this list.
        for (std::int32_t i = 0; i < manager.JoystickCount(); ++i) slots.push_back(manager.GetJoystick(i)->Slot());
        EXPECT_EQ(c.slots, slots);
        // Before the fakes go.
        manager.AttachDirectInput(nullptr);
    }
}

TEST_F(InputManagerTest, WithoutAJoystickTheRealFunctionsAddNothing) {
    // Without the third argument the manager uses the system's winmm functions, so the result
    // depends on no joystick being connected to the machine. The code is the same 2 that the fake
    // gives for none.
    InputManager real(platform, clock);
    EXPECT_EQ(2, real.CreateJoystick(-1, nullptr));
    EXPECT_EQ(0, real.JoystickCount());
    EXPECT_EQ(nullptr, real.GetJoystick(0));
}

TEST_F(InputManagerTest, FeedsReachOnlyTheMessageKinds) {
    // A feed returns true when a device took the message. Polled devices refuse keys and buttons,
    // which they read for themselves, but the polled mouse takes the wheel, as Windows offers no
    // wheel state to poll.
    ASSERT_EQ(0, manager.CreateDevices(nullptr, 1, 1));
    EXPECT_FALSE(manager.OnKeyDown('A', 0));
    EXPECT_FALSE(manager.OnKeyUp('A', 0));
    EXPECT_FALSE(manager.OnLeftButtonDown());
    // The high word of wParam is the wheel movement, and 120 is one notch.
    EXPECT_TRUE(manager.OnMouseWheel(MAKEWPARAM(0, 120)));
    // A polled keyboard still follows the lock keys through the feed.
    platform.toggled[VK_CAPITAL] = true;
    manager.OnKeyDown(VK_CAPITAL, 0);
    EXPECT_EQ(1, manager.Keyboard()->CapsLockState());

    // Making the devices again swaps the polled kinds for the message kinds, so the feeds refused
    // above are now taken.
    ASSERT_EQ(0, manager.CreateDevices(nullptr, 2, 2));
    manager.AcquireAll();
    EXPECT_TRUE(manager.OnKeyDown('A', 0));
    EXPECT_TRUE(manager.OnRightButtonDown());
    EXPECT_TRUE(manager.OnMiddleButtonDown());
    EXPECT_TRUE(manager.OnLeftButtonDown());
    manager.Poll();
    EXPECT_TRUE(manager.Keyboard()->IsTriggered(DIK_A));
    // FirstTriggered gives the lowest code, not the earliest press: the left button was fed last
    // but is code 0.
    EXPECT_EQ(0, manager.Mouse()->FirstTriggered());
    EXPECT_TRUE(manager.Mouse()->IsDown(1));
    EXPECT_TRUE(manager.Mouse()->IsDown(2));
    EXPECT_TRUE(manager.OnKeyUp('A', 0));
    EXPECT_TRUE(manager.OnLeftButtonUp());
    EXPECT_TRUE(manager.OnRightButtonUp());
    EXPECT_TRUE(manager.OnMiddleButtonUp());
    manager.Poll();
    EXPECT_EQ(-1, manager.Keyboard()->FirstDown());
    EXPECT_EQ(-1, manager.Mouse()->FirstDown());

    // With DirectInput attached the kinds 2 and 2 are ignored, so these devices refuse the feeds,
    // the wheel included.
    manager.AttachDirectInput(&input);
    ASSERT_EQ(0, manager.CreateDevices(nullptr, 2, 2));
    EXPECT_FALSE(manager.OnMouseWheel(MAKEWPARAM(0, 120)));
    EXPECT_FALSE(manager.OnKeyDown('A', 0));
    // With no devices at all the feeds must still be callable and simply return false.
    manager.ReleaseDevices();
    EXPECT_FALSE(manager.OnMouseWheel(MAKEWPARAM(0, 120)));
    EXPECT_FALSE(manager.OnKeyDown('A', 0));
}

TEST_F(InputManagerTest, ActionMapsComeAndGoWithTheDevices) {
    ActionMap* map = nullptr;
    // An action map needs devices to read, so without them the call gives 2 and leaves the pointer
    // null.
    EXPECT_EQ(2, manager.CreateActionMap(0, &map));
    EXPECT_EQ(nullptr, map);
    ASSERT_EQ(0, manager.CreateDevices(nullptr, 1, 1));
    ASSERT_EQ(0, manager.CreateActionMap(20, &map));
    ASSERT_NE(nullptr, map);
    EXPECT_EQ(20u, map->ActionCount());
    EXPECT_EQ(0, map->AddBinding(4, 0, DIK_RETURN));
    // Making the devices again deletes the maps first: a new map starts empty.
    ASSERT_EQ(0, manager.CreateDevices(nullptr, 1, 1));
    // The pointer is fetched anew because the earlier map was deleted with its devices; a caller
    // must not keep one across CreateDevices.
    ASSERT_EQ(0, manager.CreateActionMap(20, &map));
    EXPECT_EQ(0, map->BindingCount(4, -1));
}

}  // namespace

// One press has one receiver: whoever acts on it takes it, and nothing after reads it until the
// next poll; a held button or key is pressed once however long it is held.
TEST_F(InputManagerTest, APressTakenIsGoneForEverythingAfterItUntilPressedAgain) {
    ASSERT_EQ(0, manager.CreateDevices(nullptr, 2, 2));
    manager.AcquireAll();
    ActionMap* map = nullptr;
    ASSERT_EQ(0, manager.CreateActionMap(20, &map));
    // Action 4 on Return and the left button, as the game binds its click.
    ASSERT_EQ(0, map->AddBinding(4, 0, DIK_RETURN));
    ASSERT_EQ(0, map->AddBinding(4, 1, 0));
    // The device pointers are taken after CreateDevices and hold only because the devices are not
    // made again during the loop.
    struct Case {
        const char* what;
        std::function<void()> press;
        std::function<void()> release;
        InputDevice* device;
        std::uint8_t code;
    } cases[] = {
        {"left button", [&] { manager.OnLeftButtonDown(); }, [&] { manager.OnLeftButtonUp(); }, manager.Mouse(), 0},
        {"Return", [&] { manager.OnKeyDown(VK_RETURN, 0); }, [&] { manager.OnKeyUp(VK_RETURN, 0); },
         manager.Keyboard(), DIK_RETURN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.press();
        manager.Poll();
        ASSERT_TRUE(c.device->IsTriggered(c.code));
        // The action takes the press on the device itself rather than marking it in the map, which
        // is why the device's own checks below no longer see it either.
        EXPECT_TRUE(map->TakePress(4)) << "the action takes its binding's press";
        EXPECT_FALSE(c.device->IsTriggered(c.code)) << "taken: gone for the rest of the poll";
        EXPECT_FALSE(map->IsTriggered(4));
        EXPECT_FALSE(c.device->TakePress(c.code)) << "a press is taken once";
        EXPECT_EQ(-1, c.device->FirstTriggered());
        EXPECT_TRUE(c.device->IsDown(c.code)) << "held all the same";

        manager.Poll();
        EXPECT_FALSE(c.device->TakePress(c.code)) << "held on: no new press";
        // Both messages arrive between two polls, so no poll ever sees the button up. It must
        // still count as a new press, or a quick second click would be lost.
        c.release();
        c.press();
        manager.Poll();
        EXPECT_TRUE(c.device->TakePress(c.code)) << "let go and pressed again: a new press";
        // Let go and polled so that the next case starts with nothing held: both cases trigger the
        // same action 4.
        c.release();
        manager.Poll();
    }
}

// A taken press leaves the other codes' presses to their readers.
TEST_F(InputManagerTest, TakingOnePressLeavesTheOthers) {
    ASSERT_EQ(0, manager.CreateDevices(nullptr, 2, 2));
    manager.AcquireAll();
    manager.OnLeftButtonDown();
    manager.OnRightButtonDown();
    manager.Poll();
    EXPECT_TRUE(manager.Mouse()->TakePress(0));
    // Before the take this would give 0, the left button; now the right button, code 1, is the
    // lowest press left.
    EXPECT_EQ(1, manager.Mouse()->FirstTriggered());
    EXPECT_TRUE(manager.Mouse()->IsTriggered(1));
}
