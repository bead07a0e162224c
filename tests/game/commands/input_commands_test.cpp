// The time and input commands as SOB programs on a started game: the clocks and stopwatches,
// the action map and the keyboard fed by window messages frame by frame, the mouse buttons and
// wheel, the pointer, and the first joystick.
#include "game/commands/input_commands.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <climits>
#include <string>
#include <vector>

#include "framework/input/input_manager.h"
#include "framework/input/joystick_slot_table.h"
#include "framework/input/mouse_device.h"
#include "game/script/script_memory.h"
#include "tests/game/commands/input_commands_game.h"
#include "tests/game/commands/script_call_program.h"
#include "tests/support/command_harness.h"
#include "tests/support/fake_pointer_sprite.h"

namespace SORAHANE_TEST_FILE {
namespace {

using inputtest::Column;
using inputtest::FrameCalls;
using inputtest::InputGame;
using inputtest::Repeat;
using Series = std::vector<std::uint32_t>;

// Decimal text for an assembler operand. The 64-bit parameter keeps 0x80000000 positive, as
// "2147483648".
std::string N(std::int64_t value) { return std::to_string(value); }

// ---- Time and stopwatches ----

TEST(InputCommands, ClockAndStopwatchesOnTheApplicationsClock) {
    // Each inner list is one frame, and g.At(frame, column) counts its calls from 0. Stopwatch 0
    // runs 0, set to 40, 140, paused over the 50 ms, then 170; stopwatch 1 runs 250, paused over
    // the 100 ms and the 50 ms, then restarts and reads 30.
    const std::vector<FrameCalls> frames = {
        {{543, {"0"}}, {543, {N(0x10002)}}, {541, {}}, {545, {N(0x10001)}}, {545, {"2"}}},
        {{545, {"1"}}, {547, {"1"}}, {546, {"0", "40"}}, {545, {"0"}}, {544, {"5"}}, {541, {}}},
        {{545, {"1"}}, {545, {"0"}}, {548, {"1"}}, {549, {}}},
        {{545, {"0"}}, {545, {"1"}}, {550, {}}, {544, {N(0x10001)}}},
        {{545, {"1"}}, {545, {"0"}}},
    };
    InputGame g("Stopwatches", frames);
    // The stopwatches count on this clock, not on the frame clock that Frame moves by 10 ms: after
    // an advance of 250, opcode 541 reads 1250, not 1260.
    testsupport::FakeClock& clock = g.app->parts.clock;
    const std::uint32_t advances[] = {0, 250, 100, 50, 30};
    for (std::size_t frame = 0; frame < frames.size(); ++frame) {
        // The clock moves before the frame, so that frame's calls already see the new time, and
        // calls within one frame all see the same time.
        clock.AdvanceMs(advances[frame]);
        ASSERT_TRUE(g.Frame()) << frame;
    }
    EXPECT_EQ(1u, g.At(0, 0)) << "no stopwatches";
    EXPECT_EQ(0u, g.At(0, 1)) << "two stopwatches (the low 16 bits)";
    EXPECT_EQ(1000u, g.At(0, 2));
    EXPECT_EQ(0u, g.At(0, 3)) << "stopwatch 1 just started";
    EXPECT_EQ(0u, g.At(0, 4)) << "no stopwatch 2";
    EXPECT_EQ(250u, g.At(1, 0));
    EXPECT_EQ(40u, g.At(1, 3)) << "set";
    EXPECT_EQ(0u, g.At(1, 4)) << "restart of a missing stopwatch";
    EXPECT_EQ(1250u, g.At(1, 5));
    EXPECT_EQ(250u, g.At(2, 0)) << "paused";
    EXPECT_EQ(140u, g.At(2, 1));
    // 549 in frame 2 stopped stopwatch 0 at 140, so the 50 ms before this frame do not count;
    // stopwatch 1 was resumed and paused again at the same instant and still holds 250.
    EXPECT_EQ(140u, g.At(3, 0)) << "all paused";
    EXPECT_EQ(250u, g.At(3, 1));
    EXPECT_EQ(1u, g.At(3, 3)) << "restarted";
    EXPECT_EQ(30u, g.At(4, 0));
    EXPECT_EQ(170u, g.At(4, 1));
}

// A resume of a running stopwatch, one by one or all at once, changes nothing: the next pause
// still holds it.
TEST(InputCommands, AResumeWithoutAPauseLeavesTheNextPauseWhole) {
    // Stopwatch 0 is resumed while running and then paused at 0. If the lone resume were counted,
    // the pause would only cancel it and frame 1 would read 100. Frame 1 repeats this with 550 and
    // 549 for all stopwatches; there a counted resume would let frame 2 read 50 and 150 instead of
    // 0 and 100.
    const std::vector<FrameCalls> frames = {
        {{543, {"2"}}, {548, {"0"}}, {547, {"0"}}},
        {{545, {"0"}}, {545, {"1"}}, {548, {"0"}}, {550, {}}, {549, {}}},
        {{545, {"0"}}, {545, {"1"}}},
    };
    InputGame g("LoneResumes", frames);
    testsupport::FakeClock& clock = g.app->parts.clock;
    const std::uint32_t advances[] = {0, 100, 50};
    for (std::size_t frame = 0; frame < frames.size(); ++frame) {
        clock.AdvanceMs(advances[frame]);
        ASSERT_TRUE(g.Frame()) << frame;
    }
    EXPECT_EQ(0u, g.At(1, 0)) << "paused after a lone resume";
    EXPECT_EQ(100u, g.At(1, 1));
    EXPECT_EQ(0u, g.At(2, 0)) << "all paused after a lone resume of all";
    EXPECT_EQ(100u, g.At(2, 1));
}

TEST(InputCommands, LocalTimeNeedsEveryOut) {
    // The time is read before and after the run, and each field may match either reading, so a
    // minute, hour or day that turns during the run does not fail the test.
    SYSTEMTIME before = {};
    GetLocalTime(&before);
    commandtest::CallProgram p;
    std::vector<std::string> outs;
    // Each out word starts as 7, a filler that shows later whether the command wrote to it.
    for (int i = 0; i < 5; ++i) outs.push_back(p.Word("7"));
    p.Call(542, outs, "var:0");
    commandtest::ProgramRun run;
    ASSERT_EQ(kStepEnded, run.Run(p));
    SYSTEMTIME after = {};
    GetLocalTime(&after);
    EXPECT_EQ(0, run.Var(0));
    const std::uint32_t year = run.WordAt(outs[0]);
    EXPECT_TRUE(year == before.wYear || year == after.wYear);
    EXPECT_TRUE(run.WordAt(outs[1]) == before.wMonth || run.WordAt(outs[1]) == after.wMonth);
    EXPECT_TRUE(run.WordAt(outs[2]) == before.wDay || run.WordAt(outs[2]) == after.wDay);
    EXPECT_TRUE(run.WordAt(outs[3]) == before.wHour || run.WordAt(outs[3]) == after.wHour);
    EXPECT_TRUE(run.WordAt(outs[4]) == before.wMinute || run.WordAt(outs[4]) == after.wMinute);

    // A null or foreign out word: the script fault, no field written.
    for (const std::string& bad : {std::string("0"), N(0x10)}) {
        SCOPED_TRACE(bad);
        commandtest::CallProgram q;
        std::vector<std::string> words;
        for (int i = 0; i < 5; ++i) words.push_back(q.Word("7"));
        // The labels are copied before one of them is replaced, so that the words can still be
        // read back after the fault.
        const std::vector<std::string> kept = words;
        // The bad word is the fourth of five. The three before it are good, so a command that
        // checked each word only as it wrote would already have changed them.
        words[3] = bad;
        q.Call(542, words, "var:0");
        commandtest::ProgramRun faulted;
        EXPECT_EQ(kStepInvalidScript, faulted.Run(q));
        for (int i : {0, 1, 2, 4}) EXPECT_EQ(7u, faulted.WordAt(kept[i]));
    }
}

// ---- Keys and actions, frame by frame ----

// Return goes down in frame 1, repeats in frame 3, goes up in frame 4.
void ReturnPressed(InputGame& g, int frame) {
    // Called before Frame, so the posted message is pumped and polled in that same frame. Frame 2
    // posts nothing: the key simply stays down.
    if (frame == 1) g.KeyDown(VK_RETURN);
    if (frame == 3) g.KeyDown(VK_RETURN, true);
    if (frame == 4) g.KeyUp(VK_RETURN);
}

TEST(InputCommands, ActionsAndKeysFollowThePressFrameByFrame) {
    // The position in this list is the column that At and Series take. Columns 0 to 5 ask about
    // Return in three ways, as a fixed command, as action 4 and as key 28, each once for the press
    // and once for the hold. Columns 6 to 9 search for an action, and 10 to 15 are expected to
    // answer 0 throughout.
    const FrameCalls calls = {
        {558, {}}, {564, {}}, {551, {"4"}}, {552, {"4"}}, {572, {"28"}}, {573, {N(256 + 28)}},
        {553, {"0", "0"}}, {554, {"0", "0"}}, {553, {"5", "0"}}, {554, {"0", "4"}},
        {551, {"-1"}}, {552, {"20"}}, {552, {N(0x80000000LL)}}, {578, {"28"}}, {559, {}}, {565, {}},
    };
    // The repeat flag off from frame 1 on: an auto-repeated key is no new press.
    std::vector<FrameCalls> frames = Repeat(calls, 6);
    // Appended last, so columns 0 to 15 keep their numbers in frame 0 as well; it becomes column
    // 16 there, which no series reads.
    frames[0].push_back({577, {"0"}});
    InputGame g("ReturnFrames", frames);
    for (int frame = 0; frame < 6; ++frame) {
        ReturnPressed(g, frame);
        ASSERT_TRUE(g.Frame()) << frame;
    }
    // The searches 553 and 554 answer -1 when no action fits, and the result word holds it as
    // 0xFFFFFFFF.
    const std::uint32_t none = static_cast<std::uint32_t>(-1);
    EXPECT_EQ(Series({0, 1, 0, 0, 0, 0}), g.Series(0, 6)) << "558 only in the press frame";
    EXPECT_EQ(Series({0, 1, 1, 1, 0, 0}), g.Series(1, 6)) << "564 while held";
    EXPECT_EQ(g.Series(0, 6), g.Series(2, 6));
    EXPECT_EQ(g.Series(1, 6), g.Series(3, 6));
    EXPECT_EQ(g.Series(0, 6), g.Series(4, 6)) << "key 28 triggered";
    EXPECT_EQ(g.Series(1, 6), g.Series(5, 6)) << "key 256 + 28 is key 28";
    EXPECT_EQ(Series({none, 4, none, none, none, none}), g.Series(6, 6));
    EXPECT_EQ(Series({none, 4, 4, 4, none, none}), g.Series(7, 6));
    EXPECT_EQ(Series(6, none), g.Series(8, 6)) << "from action 5 on";
    // The second word is an upper bound that is itself left out: 4 stops before action 4. A 0
    // there sets no bound, as column 7 finds action 4 with it.
    EXPECT_EQ(Series(6, none), g.Series(9, 6)) << "actions 0-3 only";
    // Action words outside the table (-1, 20, 0x80000000) answer 0 without a fault, as a fault
    // would have made Frame return false. 578 stays 0 even in frame 3, because the flag is off,
    // and no Escape was pressed for 559 and 565.
    for (int column : {10, 11, 12, 13, 14, 15}) EXPECT_EQ(Series(6, 0), g.Series(column, 6)) << column;
}

TEST(InputCommands, NumpadEnterAndEscapeReachTheirActions) {
    const FrameCalls calls = {{558, {}}, {559, {}}, {565, {}}};
    InputGame g("EnterEscape", Repeat(calls, 3));
    // Built by hand because the KeyDown helper leaves bit 24 clear.
    g.Post(WM_KEYDOWN, VK_RETURN, (0x1C << 16) | (1 << 24) | 1);  // the keypad's Enter is extended
    ASSERT_TRUE(g.Frame());
    g.KeyUp(VK_RETURN);
    // Escape is never released, so 565 still answers 1 in frame 2 while 559 answers only in frame
    // 1.
    g.KeyDown(VK_ESCAPE);
    ASSERT_TRUE(g.Frame());
    ASSERT_TRUE(g.Frame());
    EXPECT_EQ(Series({1, 0, 0}), g.Series(0, 3));
    EXPECT_EQ(Series({0, 1, 0}), g.Series(1, 3));
    EXPECT_EQ(Series({0, 1, 1}), g.Series(2, 3));
}

TEST(InputCommands, RepeatFlagMarksAutoRepeat) {
    std::vector<FrameCalls> frames = Repeat({{578, {"28"}}, {558, {}}}, 6);
    // Put first so that the flag is already on when frame 0 asks 578. This shifts frame 0 by one
    // column: At(0, 0) is the answer of 577, and from frame 1 on column 0 is that of 578.
    frames[0].insert(frames[0].begin(), Column{577, {N(0x101)}});
    InputGame g("RepeatFrames", frames);
    for (int frame = 0; frame < 6; ++frame) {
        ReturnPressed(g, frame);
        ASSERT_TRUE(g.Frame()) << frame;
    }
    EXPECT_EQ(0u, g.At(0, 0));
    EXPECT_EQ(0u, g.At(1, 0)) << "a first press is no repeat";
    EXPECT_EQ(0u, g.At(2, 0));
    EXPECT_EQ(1u, g.At(3, 0)) << "lParam bit 30";
    // KeyUp sets bit 30 too, so this shows that a release is not taken for a repeat.
    EXPECT_EQ(0u, g.At(4, 0));
}

TEST(InputCommands, BindingsChangeWhatTheActionsRead) {
    // Frame 0 rebinds, frame 1 reads with A (code 30) and Return down.
    const std::vector<FrameCalls> frames = {
        {{555, {"4", "0", N(256 + 30)}}, {555, {"4", "7", "30"}}, {555, {"40", "0", "30"}},
         {557, {"5", "0", "1", "57"}}, {557, {"5", "0", "99", "2"}},
         {556, {"4", "0", N(-1)}}, {555, {"4", "0", "30"}}, {556, {"4", "0", "44"}}, {556, {"4", "-1", "30"}},
         {556, {"40", "0", "30"}}},
        {{551, {"4"}}, {552, {"5"}}, {573, {"30"}}},
        {{551, {"5"}}},
    };
    InputGame g("BindingCommands", frames);
    // The rebinding frame runs with no key down. Its calls work in order: call 5 clears the keys
    // of action 4, including the A that call 0 added, so call 6 has to add A again for frame 1.
    // The answers are 0 for done, 1 for no such action, 2 for no such device and 3 for no such
    // binding.
    ASSERT_TRUE(g.Frame());
    g.KeyDown('A');
    g.KeyDown(VK_RETURN);
    ASSERT_TRUE(g.Frame());
    // Space has scan code 57, the new code that the 557 call gave action 5. It goes down a frame
    // after A and Return, so frame 1 can first show action 5 at rest.
    g.KeyDown(VK_SPACE);
    ASSERT_TRUE(g.Frame());
    EXPECT_EQ(0u, g.At(0, 0)) << "added";
    EXPECT_EQ(2u, g.At(0, 1)) << "no device 7";
    EXPECT_EQ(1u, g.At(0, 2)) << "no action 40";
    EXPECT_EQ(0u, g.At(0, 3)) << "(old 1, new 57): Escape becomes Space";
    EXPECT_EQ(3u, g.At(0, 4)) << "no binding 99";
    EXPECT_EQ(0u, g.At(0, 5)) << "a negative code clears the keyboard's bindings of action 4";
    EXPECT_EQ(0u, g.At(0, 6));
    EXPECT_EQ(3u, g.At(0, 7)) << "not bound";
    EXPECT_EQ(2u, g.At(0, 8)) << "a negative device is no device";
    EXPECT_EQ(1u, g.At(0, 9));
    EXPECT_EQ(1u, g.At(1, 0)) << "A is action 4's only key: Return was dropped";
    EXPECT_EQ(1u, g.At(1, 2));
    EXPECT_EQ(0u, g.At(1, 1)) << "Escape no longer cancels";
    EXPECT_EQ(1u, g.At(2, 0)) << "Space does";
}

TEST(InputCommands, FastForwardKeysFollowTheSetting) {
    struct Row {
        const char* name;
        std::uint8_t setting;
        WPARAM key;
        Series down;
    };
    // Down is what 571 answers in the two frames. The key stays held, so both values agree, and
    // the first one also serves as the answer of 570 in the press frame.
    const Row rows[] = {
        {"Shift setting, Shift", 0, VK_SHIFT, {1, 1}},
        {"Shift setting, Ctrl", 0, VK_CONTROL, {0, 0}},
        {"Ctrl setting, Ctrl", 1, VK_CONTROL, {1, 1}},
        {"Ctrl setting, Shift", 1, VK_SHIFT, {0, 0}},
        {"Ctrl setting, another key", 1, VK_MENU, {0, 0}},
        {"another setting is Shift", 2, VK_SHIFT, {1, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Setting and key go into the title, which gives each row a game name of its own:
        // "FastForward016" for setting 0 and Shift.
        InputGame g(std::string("FastForward") + N(row.setting) + N(row.key), Repeat({{570, {}}, {571, {}}}, 2));
        // Written after the start and before the first frame, so the commands must use the setting
        // as it now stands, not a copy made at start-up.
        g.App().AppCfg().bytes[130] = row.setting;
        g.KeyDown(row.key);
        ASSERT_TRUE(g.Frame());
        ASSERT_TRUE(g.Frame());
        EXPECT_EQ(Series({row.down[0], 0}), g.Series(0, 2)) << "triggered in the press frame only";
        EXPECT_EQ(row.down, g.Series(1, 2));
    }
}

TEST(InputCommands, LockKeysReadTheToggles) {
    InputGame g("LockKeys", Repeat({{574, {}}, {575, {}}, {576, {}}}, 1));
    // Only the Caps Lock toggle is on, so 575 alone may answer 1; the zeros of its neighbours show
    // that each command reads its own key.
    g.input.toggled[VK_CAPITAL] = true;
    g.KeyDown(VK_CAPITAL);
    ASSERT_TRUE(g.Frame());
    EXPECT_EQ(0u, g.At(0, 0));
    EXPECT_EQ(1u, g.At(0, 1));
    EXPECT_EQ(0u, g.At(0, 2));
}

// ---- Mouse ----

TEST(InputCommands, ButtonsAndWheelFrameByFrame) {
    // Columns pair up per button, press then hold: 0 and 1 left, 2 and 3 right, 4 and 5 middle.
    // Only "out" arguments are counted by Out, so index 0 belongs to 591 and index 1 to the second
    // 592.
    const FrameCalls calls = {{585, {}}, {588, {}}, {586, {}}, {589, {}}, {587, {}}, {590, {}},
                              {591, {"out"}}, {592, {"0"}}, {592, {"out"}}};
    InputGame g("MouseFrames", Repeat(calls, 4));
    g.Post(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    // The high word of wParam carries the wheel delta, here one notch forward.
    g.Post(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    ASSERT_TRUE(g.Frame());
    g.Post(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
    ASSERT_TRUE(g.Frame());
    // Three button messages reach one frame: left and right go up while the middle goes down, and
    // each button must be followed by itself.
    g.Post(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    g.Post(WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    g.Post(WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(5, 5));
    ASSERT_TRUE(g.Frame());
    g.Post(WM_MBUTTONUP, 0, MAKELPARAM(5, 5));
    ASSERT_TRUE(g.Frame());
    EXPECT_EQ(Series({1, 0, 0, 0}), g.Series(0, 4));
    EXPECT_EQ(Series({1, 1, 0, 0}), g.Series(1, 4));
    EXPECT_EQ(Series({0, 1, 0, 0}), g.Series(2, 4));
    EXPECT_EQ(Series({0, 1, 0, 0}), g.Series(3, 4));
    EXPECT_EQ(Series({0, 0, 1, 0}), g.Series(4, 4));
    EXPECT_EQ(Series({0, 0, 1, 0}), g.Series(5, 4));
    EXPECT_EQ(Series({1, 0, 0, 0}), g.Series(6, 4)) << "one notch: one frame";
    EXPECT_EQ(static_cast<std::uint32_t>(WHEEL_DELTA), g.Out(0, 0)) << "the delta written";
    EXPECT_EQ(0u, g.Out(1, 0));
    // 592 answers 0 whether or not it has somewhere to write, so the wheel value comes only
    // through its out word.
    EXPECT_EQ(Series(4, 0), g.Series(7, 4)) << "a null out is skipped";
    EXPECT_EQ(Series(4, 0), g.Series(8, 4));
    EXPECT_EQ(static_cast<std::uint32_t>(WHEEL_DELTA), g.Out(0, 1)) << "592 writes the same wheel value";
}

// ---- Pointer ----

std::uint32_t Call(int opcode, std::initializer_list<std::int64_t> words) {
    // Runs the command at once, outside any script frame. Each word is cut to 32 bits, so -5 is
    // passed as 0xFFFFFFFB.
    testsupport::ArgBlock block;
    for (std::int64_t word : words) block.Word(static_cast<std::uint32_t>(word));
    return testsupport::CallCommand(opcode, block);
}

// The handle that the fake platform gives for a system cursor. Program resources use the base
// 0x20000 instead, so the two kinds cannot be mistaken for each other: resource 121 is 0x20079.
HCURSOR Standard(LPCSTR id) { return reinterpret_cast<HCURSOR>(0x10000 + reinterpret_cast<ULONG_PTR>(id)); }

TEST(InputCommands, PointerShapesDropTheSprite) {
    InputGame g("Shapes", {{}});
    MouseDevice* mouse = g.App().Input().Mouse();
    ASSERT_NE(nullptr, mouse);
    // The fake finds a pointer resource only under this module, so the rows with a Program handle
    // need it set first.
    g.input.resourceInstance = g.App().ModuleInstance();
    struct Row {
        std::uint32_t word;
        ULONG_PTR resource;  // the one pointer resource the program has
        HCURSOR cursor;      // after the call
    };
    const auto Program = [](ULONG_PTR id) { return reinterpret_cast<HCURSOR>(0x20000 + id); };
    // The low byte picks the shape: 0x100 + 12 counts as 12. In the rows that use a program
    // resource its number is that byte plus 107, so 14 asks for 121 and 255 for 362; 13 and 18 ask
    // for 120 and 125, which their rows do not supply.
    const Row rows[] = {
        {3, 0, Standard(IDC_IBEAM)},
        {0x100 + 12, 0, Standard(IDC_WAIT)},
        {14, 121, Program(121)},
        {13, 121, nullptr},  // resource 120 is missing here: no shape, as the mouse answers
        {16, 123, Program(123)},
        {17, 124, Program(124)},
        {0x200 + 40, 147, Program(147)},
        {255, 362, Program(362)},
        {18, 362, nullptr},  // resource 125 is missing
    };
    testsupport::FakePointerSprite sprite;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.word);
        g.input.resourceId = row.resource;
        // Each row starts from another shape, so a handle left by the row before cannot pass for
        // the answer, and then gets a sprite, so the null check below proves that this call
        // dropped it.
        mouse->SetCursorShape(5, nullptr, 0);
        ASSERT_EQ(0, mouse->SetCursorSprite(&sprite, 1, 100, false, 0, 0));
        EXPECT_EQ(0u, Call(579, {row.word}));
        EXPECT_EQ(row.cursor, mouse->CursorHandle());
        EXPECT_EQ(nullptr, mouse->CursorSprite()) << "every shape drops the pointer sprite";
    }
    // The sprite is declared after the game and so dies before it; the mouse must not keep its
    // address through the shut-down.
    mouse->SetCursorSprite(nullptr, 0, 0, false, 0, 0);
}

TEST(InputCommands, ShowCursorGoesThroughTheWindow) {
    InputGame g("ShowPointer", {{}});
    MouseDevice* mouse = g.App().Input().Mouse();
    EXPECT_EQ(0u, Call(581, {0}));
    EXPECT_FALSE(mouse->PointerWanted());
    EXPECT_FALSE(mouse->SystemCursorShown());
    EXPECT_EQ(0u, Call(581, {0x100}));
    EXPECT_TRUE(mouse->PointerWanted()) << "any nonzero word shows it, not only its low byte";
    EXPECT_TRUE(mouse->SystemCursorShown());
    // Hidden a second time, now from a pointer known to be shown, so the result cannot come from
    // the state at the start.
    EXPECT_EQ(0u, Call(581, {0}));
    EXPECT_FALSE(mouse->SystemCursorShown());
}

TEST(InputCommands, PointerPositionsMapBothWays) {
    struct Row {
        const char* name;
        bool scaled;
        bool letterbox;
        std::int32_t x, y;
        POINT screen;  // relative to the client origin in window mode
        POINT game;    // what 582 reads after
    };
    // In the scaled and letterboxed rows 640x480 pixels show a 320x240 game, a factor of 2: 160
    // becomes 320, and the letterbox then adds its corner (100, 50). Doubling INT_MAX or INT_MIN
    // stops at the limit instead of wrapping. A target outside the game reads (-1, -1) for both
    // axes, even where one of them was in range.
    const Row rows[] = {
        {"window", false, false, 10, 20, {10, 20}, {10, 20}},
        {"window, outside", false, false, -5, 7, {-5, 7}, {-1, -1}},
        {"scaled window", true, false, 160, 120, {320, 240}, {160, 120}},
        {"letterbox", false, true, 160, 120, {100 + 320, 50 + 240}, {160, 120}},
        {"INT_MAX", true, false, INT_MAX, INT_MAX, {INT_MAX, INT_MAX}, {-1, -1}},
        {"INT_MIN, letterboxed: scaled to the lowest value, then placed", false, true, INT_MIN, INT_MIN, {INT_MIN + 100, INT_MIN + 50}, {-1, -1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new game per row keeps screen modes apart. The flags and x make the names differ, as
        // in "PointerS160" and "PointerL160".
        InputGame g(std::string("Pointer") + (row.scaled ? "S" : "") + (row.letterbox ? "L" : "") + N(row.x),
                    {{{582, {"out", "out"}}, {582, {"0", "out"}}, {584, {}}}});
        Application& app = g.App();
        testsupport::FakeScreenDevice& screen = g.app->parts.screen;
        screen.scalesWindow = row.scaled;
        screen.scaledClient = {640, 480};
        app.gameWidth = 320;
        app.gameHeight = 240;
        // Stays zero for the letterbox row, whose positions count from the display origin; in
        // window mode it becomes the client area's corner on the screen.
        POINT origin = {0, 0};
        if (row.letterbox) {
            screen.fullScreen = true;
            screen.letterbox = true;
            screen.gameArea = {100, 50, 740, 530};
            screen.displayOrigin = {0, 0};
        } else {
            ClientToScreen(g.Window(), &origin);
        }
        EXPECT_EQ(0u, Call(583, {row.x, row.y}));
        // Must hold before back() is called, which needs at least one recorded move.
        ASSERT_FALSE(g.app->parts.platform.moves.empty());
        const POINT moved = g.app->parts.platform.moves.back();
        // Adds in 64 bits and clamps, as the command is expected to: with the client origin at (8,
        // 31), INT_MAX stays INT_MAX instead of turning negative.
        const auto expect = [](std::int32_t relative, std::int32_t base) {
            const std::int64_t sum = static_cast<std::int64_t>(relative) + base;
            return static_cast<std::int32_t>(sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : sum);
        };
        EXPECT_EQ(expect(row.screen.x, origin.x), moved.x);
        EXPECT_EQ(expect(row.screen.y, origin.y), moved.y);
        EXPECT_EQ(row.game.x, app.gameCursor.x);
        EXPECT_EQ(row.game.y, app.gameCursor.y);
        // Back to window mode before the game of this row is shut down at the end of the loop
        // body.
        screen.fullScreen = false;
        screen.letterbox = false;
    }
}

TEST(InputCommands, CursorPositionOutsAndEdgeAfterAFrame) {
    // The second 582 passes a null for x, so it adds only one out word, and its y is Out(0, 2).
    InputGame g("PointerOuts", {{{582, {"out", "out"}}, {582, {"0", "out"}}, {584, {}}},
                                {{584, {}}}});
    ASSERT_TRUE(g.Frame());
    EXPECT_EQ(5u, g.Out(0, 0)) << "the pointer sits at (5, 5) of the client area";
    EXPECT_EQ(5u, g.Out(0, 1));
    EXPECT_EQ(5u, g.Out(0, 2)) << "x not wanted, y written";
    EXPECT_EQ(0u, g.At(0, 2)) << "inside: no edge";
    POINT above = {5, -3};
    ClientToScreen(g.Window(), &above);
    // Only the fake cursor moves and no mouse message is posted: the frame function itself has to
    // track the pointer for 584 to see the change.
    g.app->parts.platform.cursor = above;
    ASSERT_TRUE(g.Frame());
    EXPECT_EQ(8u, g.At(1, 0)) << "above the client area";

    // A foreign out word is the script fault; without an application the pointer is (-1, -1).
    commandtest::CallProgram p;
    // The x word is valid and the y word is not. The 7 must survive, so both words have to be
    // checked before either is written.
    const std::string x = p.Word("7");
    p.Call(582, {x, "0x10"}, "var:0");
    commandtest::ProgramRun run;
    EXPECT_EQ(kStepInvalidScript, run.Run(p));
    EXPECT_EQ(7u, run.WordAt(x)) << "nothing written";
}

// ---- Joystick ----

TEST(InputCommands, FirstJoystickByName) {
    const std::vector<FrameCalls> frames = Repeat({{593, {}}, {594, {"4"}}, {595, {"4"}}, {595, {N(0x100 + 1)}}}, 3);
    // The setting and the pad are put in place by `prepare`, since joysticks are opened during
    // start-up; after the constructor it would be too late.
    InputGame g("Joystick", frames, [](gameapptest::GameFolder& game, gameapptest::GameApp&) {
        game.user.blocks[0][17] = 1;
        testsupport::FakeWinmm& winmm = testsupport::TheFakeWinmm();
        winmm.deviceCount = 1;
        winmm.devices[0].capsOk = true;
        winmm.devices[0].name = "Test Pad";
    });
    ASSERT_NE(nullptr, g.App().Input().GetJoystick(0));
    ASSERT_TRUE(g.Frame());
    // Button and axis change after frame 0, which therefore reads everything at rest, and then
    // stay set for two frames. That separates 594, which answers only in the first of them, from
    // 595, which answers in both.
    testsupport::TheFakeWinmm().devices[0].buttonMask = 1;
    testsupport::TheFakeWinmm().devices[0].y = 65535;
    ASSERT_TRUE(g.Frame());
    ASSERT_TRUE(g.Frame());
    // 593 answers the address of the name as a 32-bit word, so it is widened before it becomes a
    // pointer.
    const char* name = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(g.At(0, 0)));
    ASSERT_NE(nullptr, name);
    EXPECT_STREQ("Test Pad", name);
    // The size is 9 and includes the terminator, so a script can read the text to its end. Not
    // even the first byte may be written.
    EXPECT_TRUE(script_memory::IsReadable(g.At(0, 0), sizeof "Test Pad")) << "scripts read the name through it";
    EXPECT_FALSE(script_memory::IsWritable(g.At(0, 0), 1));
    EXPECT_EQ(Series({0, 1, 0}), g.Series(1, 3));
    EXPECT_EQ(Series({0, 1, 1}), g.Series(2, 3));
    EXPECT_EQ(Series({0, 1, 1}), g.Series(3, 3)) << "down: code 1, the low byte of 0x101";
    // The fake is shared by all tests of the program, so the pad must not stay behind for the next
    // one.
    testsupport::TheFakeWinmm().Reset();
}

// With the joystick setting on, start-up opens every pad that answers, in id order: a missing
// id before, between or after them is passed over, and the pads after the second still come.
TEST(InputCommands, StartUpOpensEveryPadThatAnswers) {
    // The slot table lives outside the game, so it is cleared before and after. The inner block
    // ends the game first, so its joysticks are gone before the fake and the table are reset.
    ResetJoystickSlotTable();
    {
        InputGame g("Joysticks", {{}}, [](gameapptest::GameFolder& game, gameapptest::GameApp&) {
            game.user.blocks[0][17] = 1;
            testsupport::FakeWinmm& winmm = testsupport::TheFakeWinmm();
            // Ids 0 to 5 are tried and 1, 2 and 4 answer, which leaves a gap before, between and
            // after them.
            winmm.deviceCount = 6;
            for (int id : {1, 2, 4}) {
                winmm.devices[id].capsOk = true;
                winmm.devices[id].name = "Pad " + std::to_string(id);
            }
        });
        InputManager& input = g.App().Input();
        ASSERT_EQ(3, input.JoystickCount());
        // The index counts opened pads without gaps, while the slot keeps the device id: index 2
        // is the pad with id 4.
        const std::int32_t slots[] = {1, 2, 4};
        for (std::int32_t index = 0; index < 3; ++index) {
            SCOPED_TRACE(index);
            EXPECT_EQ(slots[index], input.GetJoystick(index)->Slot());
            EXPECT_EQ("Pad " + std::to_string(slots[index]), input.GetJoystick(index)->Name());
        }
    }
    testsupport::TheFakeWinmm().Reset();
    ResetJoystickSlotTable();
}

TEST(InputCommands, NoJoystickAnswersZero) {
    // The InputGame constructor resets the joystick fake and no `prepare` adds a pad. The name
    // command then answers 0 instead of an address, and neither button command raises a fault.
    InputGame g("NoJoystick", {{{593, {}}, {594, {"4"}}, {595, {"0"}}}});
    ASSERT_TRUE(g.Frame());
    EXPECT_EQ(0u, g.At(0, 0));
    EXPECT_EQ(0u, g.At(0, 1));
    EXPECT_EQ(0u, g.At(0, 2));
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
