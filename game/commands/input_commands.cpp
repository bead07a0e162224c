/*
 * Turns the words a script passes into calls on the running application's clock, action map and
 * input devices, and packs the answer into one 32-bit word. The work is done by body functions in
 * the unnamed namespace; the macros at the end wrap them in GuardedCommand together with a failure
 * word. Bodies find the application again on each call through small lookups that give null when
 * something is absent, so no device pointer is kept between commands. What does persist is the
 * stopwatch array with its clock and the copy of the joystick name. Out words are checked before
 * the first of them is written.
 */
#include "game/commands/input_commands.h"

#include <windows.h>

#include "framework/input/action_map.h"
#include "framework/input/input_manager.h"
#include "framework/input/joystick_device.h"
#include "framework/input/keyboard_device.h"
#include "framework/input/mouse_device.h"
#include "game/app/application.h"
#include "game/commands/command_args.h"
#include "game/commands/command_guard.h"
#include "game/commands/file_script_words.h"
#include "game/commands/handed_texts.h"
#include "game/services/timer_array.h"

using command_args::Byte;
using command_args::Int;
using command_args::Result;

namespace {

// The body is found by pasting "Body" onto the command's name, so the two must match exactly. The
// failure word should agree with what the body itself answers when it has nothing to work on, such
// as -1 for the first-action searches and 1 for the binding commands.
#define INPUT_COMMAND(name, failure)                                         \
    std::uint32_t XM_CDECL name(std::uint32_t* arguments) {                  \
        return GuardedCommand<name##Body, failure>(arguments);               \
    }

// The clock the running application keeps time with; the system's between applications.
class ApplicationClock : public Clock {
public:
    std::uint32_t Milliseconds() override { return Current().Milliseconds(); }
    std::int64_t CounterFrequency() override { return Current().CounterFrequency(); }
    std::int64_t Counter() override { return Current().Counter(); }

private:
    // Looked up at every reading and never stored, because the stopwatches keep time through this
    // one object while applications come and go.
    static Clock& Current() {
        Application* const app = Application::Current();
        return app != nullptr ? app->AppClock() : SystemClock();
    }
};

Application* App() { return Application::Current(); }

// Null here means only that no application runs. A device got from the result can still be null,
// so callers test it again.
InputManager* Input() {
    Application* const app = App();
    return app != nullptr ? &app->Input() : nullptr;
}

// The map can be null even while an application runs, so testing the application alone is not
// enough.
ActionMap* Actions() {
    Application* const app = App();
    return app != nullptr ? app->Actions() : nullptr;
}

KeyboardDevice* Keyboard() {
    InputManager* const input = Input();
    return input != nullptr ? input->Keyboard() : nullptr;
}

MouseDevice* Mouse() {
    InputManager* const input = Input();
    return input != nullptr ? input->Mouse() : nullptr;
}

JoystickDevice* FirstJoystick() {
    InputManager* const input = Input();
    return input != nullptr ? input->GetJoystick(0) : nullptr;
}

std::uint32_t Flag(bool value) { return value ? 1u : 0u; }

// Out words: 0 is "not wanted"; any other word must name four writable bytes of script memory.
void CheckOut(std::uint32_t word) {
    // Commands with several out words call this for all of them before the first PutOut, so a bad
    // later word cannot leave an earlier one already changed.
    if (word != 0 && !script_memory::IsWritable(word, sizeof(std::uint32_t))) file_script_words::Fault();
}
// Makes no check of its own and relies on an earlier CheckOut of the same word. Negative values
// keep their bit pattern: -1 is stored as 0xFFFFFFFF.
void PutOut(std::uint32_t word, std::int32_t value) {
    if (word != 0) script_memory::WriteWord(word, static_cast<std::uint32_t>(value));
}

// Higher bits are dropped, not refused: 0x00010003 names stopwatch 3.
std::uint16_t Stopwatch(std::uint32_t word) { return static_cast<std::uint16_t>(word & 0xFFFF); }

// ---- Time and stopwatches ----

std::uint32_t CmdGetTimeBody(std::uint32_t*) {
    Application* const app = App();
    return app != nullptr ? app->AppClock().Milliseconds() : SystemClock().Milliseconds();
}

std::uint32_t CmdGetLocalTimeBody(std::uint32_t* w) {
    // CheckOut lets 0 pass as "not wanted", so the zero test has to come separately: here all five
    // words are required.
    for (int i = 0; i < 5; ++i) {
        if (w[i] == 0) file_script_words::Fault();
        CheckOut(w[i]);
    }
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    // The fields are picked one by one because SYSTEMTIME keeps the day of the week between month
    // and day. They come from a single GetLocalTime call, so the date and the time cannot straddle
    // midnight.
    const WORD fields[5] = {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute};
    for (int i = 0; i < 5; ++i) PutOut(w[i], fields[i]);
    return 0;
}

// This word is cut to 16 bits as well, so 65536 arrives as 0.
std::uint32_t CmdCreateTimersBody(std::uint32_t* w) { return Result(ScriptTimers().Create(Stopwatch(w[0]))); }
std::uint32_t CmdRestartTimerBody(std::uint32_t* w) {
    // The result is narrowed to a byte before it is widened again, so a -1 would reach the script
    // as 255, not as 0xFFFFFFFF.
    return static_cast<std::uint8_t>(ScriptTimers().Restart(Stopwatch(w[0])));
}
std::uint32_t CmdGetTimerElapsedBody(std::uint32_t* w) { return ScriptTimers().Elapsed(Stopwatch(w[0])); }
std::uint32_t CmdSetTimerElapsedBody(std::uint32_t* w) {
    // Only the stopwatch number is cut to 16 bits; the elapsed value passes with all 32.
    ScriptTimers().SetElapsed(Stopwatch(w[0]), w[1]);
    return 0;
}
std::uint32_t CmdPauseTimerBody(std::uint32_t* w) {
    ScriptTimers().Pause(Stopwatch(w[0]));
    return 0;
}
std::uint32_t CmdResumeTimerBody(std::uint32_t* w) {
    ScriptTimers().Resume(Stopwatch(w[0]));
    return 0;
}
std::uint32_t CmdPauseAllTimersBody(std::uint32_t*) {
    ScriptTimers().PauseAll();
    return 0;
}
std::uint32_t CmdResumeAllTimersBody(std::uint32_t*) {
    ScriptTimers().ResumeAll();
    return 0;
}

// ---- Actions ----

bool Triggered(std::int32_t action) {
    // A missing map counts as "not triggered", which spares the callers a test of their own.
    ActionMap* const map = Actions();
    return map != nullptr && map->IsTriggered(action);
}
bool Held(std::int32_t action) {
    ActionMap* const map = Actions();
    return map != nullptr && map->IsHeld(action);
}

std::uint32_t CmdIsActionTriggeredBody(std::uint32_t* w) { return Flag(Triggered(Int(w[0]))); }
std::uint32_t CmdIsActionHeldBody(std::uint32_t* w) { return Flag(Held(Int(w[0]))); }

std::uint32_t CmdFirstTriggeredActionBody(std::uint32_t* w) {
    ActionMap* const map = Actions();
    // Nothing found cannot be told as 0, since 0 is itself an action number.
    return Result(map != nullptr ? map->FirstTriggered(Int(w[0]), Int(w[1])) : -1);
}
std::uint32_t CmdFirstHeldActionBody(std::uint32_t* w) {
    ActionMap* const map = Actions();
    return Result(map != nullptr ? map->FirstHeld(Int(w[0]), Int(w[1])) : -1);
}

std::uint32_t CmdAddActionBindingBody(std::uint32_t* w) {
    ActionMap* const map = Actions();
    return Result(map != nullptr ? map->AddBinding(Int(w[0]), Int(w[1]), Byte(w[2])) : 1);
}

std::uint32_t CmdRemoveActionBindingBody(std::uint32_t* w) {
    ActionMap* const map = Actions();
    if (map == nullptr) return 1;
    // Action, device and code stay signed, because the tests below depend on negative values
    // surviving.
    const std::int32_t action = Int(w[0]);
    const std::int32_t device = Int(w[1]);
    const std::int32_t code = Int(w[2]);
    // A negative device number would clear every device's bindings: only a device's own go.
    if (device < 0) return 2;
    if (code >= 0) return Result(map->RemoveBinding(action, device, code));
    // Removes the action's bindings on the device one at a time. Index 0 is asked for on each
    // pass, since the next binding moves to the front once the first is gone; with codes 30 and 48
    // bound, the passes remove 30, then 48, and the third finds none and answers 0.
    for (;;) {
        std::uint8_t bound = 0;
        // GetBinding numbers its failures differently from this command: its 3 becomes the
        // command's 2, while 1 keeps its meaning.
        switch (map->GetBinding(action, device, 0, &bound, nullptr)) {
        case 0: break;
        case 1: return 1;
        case 3: return 2;
        default: return 0;  // none left on that device
        }
        // Leaving when a removal fails is what keeps the loop finite: the same binding would
        // otherwise be found again on every pass.
        if (map->RemoveBinding(action, device, bound) != 0) return 0;
    }
}

std::uint32_t CmdChangeActionBindingBody(std::uint32_t* w) {
    ActionMap* const map = Actions();
    // The last two words are swapped on purpose: ChangeBinding takes the new code before the old
    // one. The old code stays a signed number so that -1 still means any binding; cut to a byte it
    // would become code 255.
    return Result(map != nullptr ? map->ChangeBinding(Int(w[0]), Int(w[1]), Byte(w[3]), Int(w[2])) : 1);
}

// The action is a template argument because these commands take no script word, yet GuardedCommand
// needs a plain function with the common signature.
template <std::int32_t Action>
std::uint32_t ActionDownBody(std::uint32_t*) {
    return Flag(Triggered(Action));
}
template <std::int32_t Action>
std::uint32_t ActionHeldBody(std::uint32_t*) {
    return Flag(Held(Action));
}

// ---- Keyboard ----

constexpr std::uint8_t kLeftShift = 42, kRightShift = 54, kLeftCtrl = 29, kRightCtrl = 157;

bool FastForwardIsCtrl() {
    Application* const app = App();
    return app != nullptr && app->AppCfg().bytes[130] == 1;
}

// The member pointer lets the triggered and the down command share one choice of keys. The setting
// is read once per call, so both codes come from the same pair: 29 and 157 for Ctrl, or 42 and 54
// for Shift. Either key of the pair is enough.
std::uint32_t FastForward(bool (KeyboardDevice::*query)(std::uint8_t)) {
    KeyboardDevice* const keyboard = Keyboard();
    if (keyboard == nullptr) return 0;
    const bool ctrl = FastForwardIsCtrl();
    return Flag((keyboard->*query)(ctrl ? kLeftCtrl : kLeftShift) ||
                (keyboard->*query)(ctrl ? kRightCtrl : kRightShift));
}

std::uint32_t CmdIsFastForwardKeyTriggeredBody(std::uint32_t*) { return FastForward(&KeyboardDevice::IsTriggered); }
std::uint32_t CmdIsFastForwardKeyDownBody(std::uint32_t*) { return FastForward(&KeyboardDevice::IsDown); }

// A key code above 255 wraps instead of failing: 286 asks for key 30.
std::uint32_t CmdIsKeyTriggeredBody(std::uint32_t* w) {
    KeyboardDevice* const keyboard = Keyboard();
    return Flag(keyboard != nullptr && keyboard->IsTriggered(Byte(w[0])));
}
std::uint32_t CmdIsKeyDownBody(std::uint32_t* w) {
    KeyboardDevice* const keyboard = Keyboard();
    return Flag(keyboard != nullptr && keyboard->IsDown(Byte(w[0])));
}
std::uint32_t CmdIsScrollLockOnBody(std::uint32_t*) {
    KeyboardDevice* const keyboard = Keyboard();
    return Flag(keyboard != nullptr && keyboard->ScrollLockState() != 0);
}
std::uint32_t CmdIsCapsLockOnBody(std::uint32_t*) {
    KeyboardDevice* const keyboard = Keyboard();
    return Flag(keyboard != nullptr && keyboard->CapsLockState() != 0);
}
std::uint32_t CmdIsNumLockOnBody(std::uint32_t*) {
    KeyboardDevice* const keyboard = Keyboard();
    return Flag(keyboard != nullptr && keyboard->NumLockState() != 0);
}
std::uint32_t CmdSetKeyRepeatFlagBody(std::uint32_t* w) {
    // Only the low byte decides, so a word of 256 switches the flag off.
    if (KeyboardDevice* keyboard = Keyboard()) keyboard->SetRepeatFlag(Byte(w[0]) != 0);
    return 0;
}
std::uint32_t CmdIsKeyRepeatedBody(std::uint32_t* w) {
    KeyboardDevice* const keyboard = Keyboard();
    return Flag(keyboard != nullptr && keyboard->IsRepeated(Byte(w[0])));
}

// ---- Pointer and mouse ----

constexpr std::uint8_t kStandardShapes = 13;
// Shape 13 is the program's pointer resource 120; every shape above the standard ones names a
// resource the same way, so a program that carries more pointers than 120-123 reaches them.
constexpr std::uint16_t kShapeResourceOffset = 107;

std::uint32_t CmdSetCursorShapeBody(std::uint32_t* w) {
    Application* const app = App();
    MouseDevice* const mouse = Mouse();
    const std::uint8_t shape = Byte(w[0]);
    if (app == nullptr || mouse == nullptr) return 0;
    if (shape < kStandardShapes) {
        mouse->SetCursorShape(shape, nullptr, 0);
    } else {
        // The sum is computed as an int before the cast, so it does not wrap at 8 bits: shape 16
        // gives resource 123, and even 255 gives 362. The module instance goes along because these
        // pointers are the program's own resources.
        mouse->SetCursorShape(shape, app->ModuleInstance(), static_cast<std::uint16_t>(shape + kShapeResourceOffset));
    }
    if (mouse->CursorSprite() != nullptr) mouse->SetCursorSprite(nullptr, 0, 0, false, 0, 0);
    return 0;
}

std::uint32_t CmdShowCursorBody(std::uint32_t* w) {
    // Here the whole word counts, unlike the key repeat flag: 256 shows the pointer.
    if (Application* const app = App()) app->ShowCursor(w[0] != 0);
    return 0;
}

std::uint32_t CmdGetCursorPosBody(std::uint32_t* w) {
    CheckOut(w[0]);
    CheckOut(w[1]);
    Application* const app = App();
    // Without an application the script still gets a defined answer, -1 in both wanted words, so
    // they do not keep stale values.
    const POINT point = app != nullptr ? app->gameCursor : POINT{-1, -1};
    PutOut(w[0], point.x);
    PutOut(w[1], point.y);
    return 0;
}

std::uint32_t CmdSetCursorPosBody(std::uint32_t* w) {
    if (Application* app = App()) app->SetGameCursorPos(Int(w[0]), Int(w[1]));
    return 0;
}

std::uint32_t CmdGetCursorEdgeBody(std::uint32_t*) {
    Application* const app = App();
    return app != nullptr ? app->edgeZone : 0;
}

template <std::uint8_t Button>
std::uint32_t ButtonDownBody(std::uint32_t*) {
    MouseDevice* const mouse = Mouse();
    return Flag(mouse != nullptr && mouse->IsTriggered(Button));
}
template <std::uint8_t Button>
std::uint32_t ButtonHeldBody(std::uint32_t*) {
    MouseDevice* const mouse = Mouse();
    return Flag(mouse != nullptr && mouse->IsDown(Button));
}

// The out word is checked before the mouse is looked up, so a bad word faults even when there is
// no mouse. Without a mouse the word keeps its old value and the answer is 0. The wheel value is
// written whichever direction was asked for, even when the answer is 0.
std::uint32_t Wheel(std::uint32_t out, std::uint8_t code) {
    CheckOut(out);
    MouseDevice* const mouse = Mouse();
    if (mouse == nullptr) return 0;
    PutOut(out, mouse->GetWheel());
    return Flag(mouse->IsDown(code));
}

// The two wheel directions are asked for as button codes 3 and 4, following mouse buttons 0 to 2.
std::uint32_t CmdIsWheelUpBody(std::uint32_t* w) { return Wheel(w[0], 3); }
std::uint32_t CmdIsWheelDownBody(std::uint32_t* w) { return Wheel(w[0], 4); }

// ---- First joystick ----

// Scripts read the name through the address they get: they get a copy that is script memory.
std::uint32_t CmdGetJoystickNameBody(std::uint32_t*) {
    // Static, so that the copy outlives the call; the script uses the address after this function
    // has returned.
    static HandedTexts copies;
    JoystickDevice* const joystick = FirstJoystick();
    return joystick != nullptr ? command_args::HandleWord(copies.Hand(0, joystick->Name().c_str())) : 0;
}
std::uint32_t CmdIsJoystickTriggeredBody(std::uint32_t* w) {
    JoystickDevice* const joystick = FirstJoystick();
    return Flag(joystick != nullptr && joystick->IsTriggered(Byte(w[0])));
}
std::uint32_t CmdIsJoystickDownBody(std::uint32_t* w) {
    JoystickDevice* const joystick = FirstJoystick();
    return Flag(joystick != nullptr && joystick->IsDown(Byte(w[0])));
}

}  // namespace

// Both objects are built on the first call, which avoids any dependence on start-up order between
// source files. The clock must be declared first: the timers are constructed with it, and statics
// are destroyed in reverse order, so it outlives them.
TimerArray& ScriptTimers() {
    static ApplicationClock clock;
    static TimerArray timers(clock);
    return timers;
}

// The wrappers stand outside the unnamed namespace so that they match the header's declarations,
// while the bodies stay private. A new command needs a body, a wrapper and a declaration. Template
// bodies go through ACTION_TEST instead, which takes the body and its number separately because
// name pasting cannot supply a template argument; the mouse buttons use it too.
INPUT_COMMAND(CmdGetTime, 0)
INPUT_COMMAND(CmdGetLocalTime, 0)
INPUT_COMMAND(CmdCreateTimers, 2)
INPUT_COMMAND(CmdRestartTimer, 0)
INPUT_COMMAND(CmdGetTimerElapsed, 0)
INPUT_COMMAND(CmdSetTimerElapsed, 0)
INPUT_COMMAND(CmdPauseTimer, 0)
INPUT_COMMAND(CmdResumeTimer, 0)
INPUT_COMMAND(CmdPauseAllTimers, 0)
INPUT_COMMAND(CmdResumeAllTimers, 0)

INPUT_COMMAND(CmdIsActionTriggered, 0)
INPUT_COMMAND(CmdIsActionHeld, 0)
INPUT_COMMAND(CmdFirstTriggeredAction, -1)
INPUT_COMMAND(CmdFirstHeldAction, -1)
INPUT_COMMAND(CmdAddActionBinding, 1)
INPUT_COMMAND(CmdRemoveActionBinding, 1)
INPUT_COMMAND(CmdChangeActionBinding, 1)

#define ACTION_TEST(name, body, action)                                      \
    std::uint32_t XM_CDECL name(std::uint32_t* arguments) {                  \
        return GuardedCommand<body<action>, 0>(arguments);                   \
    }
ACTION_TEST(CmdIsKeyAction4Down, ActionDownBody, 4)
ACTION_TEST(CmdIsKeyAction5Down, ActionDownBody, 5)
ACTION_TEST(CmdIsKeyAction0Down, ActionDownBody, 0)
ACTION_TEST(CmdIsKeyAction1Down, ActionDownBody, 1)
ACTION_TEST(CmdIsKeyAction2Down, ActionDownBody, 2)
ACTION_TEST(CmdIsKeyAction3Down, ActionDownBody, 3)
ACTION_TEST(CmdIsKeyAction4Held, ActionHeldBody, 4)
ACTION_TEST(CmdIsKeyAction5Held, ActionHeldBody, 5)
ACTION_TEST(CmdIsKeyAction0Held, ActionHeldBody, 0)
ACTION_TEST(CmdIsKeyAction1Held, ActionHeldBody, 1)
ACTION_TEST(CmdIsKeyAction2Held, ActionHeldBody, 2)
ACTION_TEST(CmdIsKeyAction3Held, ActionHeldBody, 3)
ACTION_TEST(CmdIsMouseButton0Down, ButtonDownBody, 0)
ACTION_TEST(CmdIsMouseButton1Down, ButtonDownBody, 1)
ACTION_TEST(CmdIsMouseButton2Down, ButtonDownBody, 2)
ACTION_TEST(CmdIsMouseButton0Held, ButtonHeldBody, 0)
ACTION_TEST(CmdIsMouseButton1Held, ButtonHeldBody, 1)
ACTION_TEST(CmdIsMouseButton2Held, ButtonHeldBody, 2)

INPUT_COMMAND(CmdIsFastForwardKeyTriggered, 0)
INPUT_COMMAND(CmdIsFastForwardKeyDown, 0)
INPUT_COMMAND(CmdIsKeyTriggered, 0)
INPUT_COMMAND(CmdIsKeyDown, 0)
INPUT_COMMAND(CmdIsScrollLockOn, 0)
INPUT_COMMAND(CmdIsCapsLockOn, 0)
INPUT_COMMAND(CmdIsNumLockOn, 0)
INPUT_COMMAND(CmdSetKeyRepeatFlag, 0)
INPUT_COMMAND(CmdIsKeyRepeated, 0)

INPUT_COMMAND(CmdSetCursorShape, 0)
INPUT_COMMAND(CmdShowCursor, 0)
INPUT_COMMAND(CmdGetCursorPos, 0)
INPUT_COMMAND(CmdSetCursorPos, 0)
INPUT_COMMAND(CmdGetCursorEdge, 0)
INPUT_COMMAND(CmdIsWheelUp, 0)
INPUT_COMMAND(CmdIsWheelDown, 0)

INPUT_COMMAND(CmdGetJoystickName, 0)
INPUT_COMMAND(CmdIsJoystickTriggered, 0)
INPUT_COMMAND(CmdIsJoystickDown, 0)
