// The button-bar actions and their keys: the keyboard table, the F-key quick slots, quick save
// and load with their notices and questions, back to the previous choice, skip and auto, hiding
// the windows, the title question, and the "SaveLoad", "Config1" and "Config2" system scripts
// (fake SOB modules that set start variables).
#include <gtest/gtest.h>

#include "tests/support/tgs_wait_doubles.h"

namespace SORAHANE_TEST_FILE {
namespace {

using testsupport::FakeTgsHost;
using testsupport::PartDouble;
using testsupport::PartGroupDouble;
using testsupport::TurnHost;
using testsupport::TurnInput;
using testsupport::WindowDouble;
using Bytes = std::vector<std::uint8_t>;

// DirectInput key codes.
constexpr std::int32_t kF1 = 0x3B;
constexpr std::int32_t kLeftShift = 0x2A;
constexpr std::int32_t kLeftControl = 0x1D;
constexpr std::int32_t kRightControl = 0x9D;
constexpr std::int32_t kLeftAlt = 0x38;

// Start variables are passed to the frame as 32-bit addresses, which compiles only where pointers
// have 32 bits.
std::uint32_t Address(std::uint32_t& word) { return reinterpret_cast<std::uint32_t>(&word); }

constexpr auto StoreCode = &FakeTgsHost::StoreCode;

// The fixture joins a frame to doubles for the five windows, the ten buttons and their group, and
// lets three start variables point into the host's arrays. A test sets input, settings or answers
// on the host and then reads what the action returned, the result it left pending for the run, and
// the saves, sounds, notices and questions the services recorded.
class TgsActions : public ::testing::Test {
protected:
    TgsActions() : group(host.services), frame(host) {
        TgsFrame::WaitParts parts;
        for (int i = 0; i < 5; ++i) parts.windows[i] = &windows[i];
        for (int i = 0; i < 10; ++i) parts.buttons[i] = &buttons[i];
        parts.group = &group;
        frame.SetWaitParts(parts);
        frame.Modes().inputActive = 1;
        // Start variables 1, 2 and 3 in arrays 0, 1 and 2.
        for (int i = 0; i < 3; ++i) host.startParameters[i + 1] = Address(host.arrays[i][0]);
        frame.CopyStartParameters();
    }

    // -1 names no button: the frame has to work out the action from the input given here. A return
    // of 0 means that nothing was done.
    std::int32_t Keys(const TurnInput& input) {
        host.services.input = input;
        return frame.RunButtonAction(-1);
    }
    std::vector<std::uint8_t>& settings() { return host.services.settings; }
    std::string LastNotice() { return host.services.notices.empty() ? "(none)" : host.services.notices.back(); }

    // The order of these members matters. group and frame receive host in their constructors, so
    // host has to be built before them, and it is destroyed after them.
    TurnHost host;
    WindowDouble windows[5];
    PartDouble buttons[10];
    PartGroupDouble group;
    TgsFrame frame;
};

// The table turns input actions 6 to 19 into button numbers. Action 9, for example, stands at
// index 3 and gives button 0, the quick save; 18 and 19 belong to no button. edge starts as true
// so that the check shows the call clearing it.
TEST_F(TgsActions, KeyboardTableMapsActions6To19) {
    const std::int32_t expected[14] = {6, 3, 4, 0, 1, 9, 10, 8, 7, 5, 2, 11, -1, -1};
    for (std::int32_t action = 6; action <= 19; ++action) {
        host.services.input = TurnInput{};
        host.services.input.triggered = {action};
        bool edge = true;
        EXPECT_EQ(expected[action - 6], frame.KeyboardAction(&edge)) << "action " << action;
        EXPECT_FALSE(edge);
    }
    // A fired action settles the matter even when it maps to no button, so the F1 pressed together
    // with it is not looked at.
    host.services.input = TurnInput{};
    host.services.input.triggered = {18};
    host.services.input.keysPressed = {kF1};
    bool edge = false;
    EXPECT_EQ(-1, frame.KeyboardAction(&edge)) << "action 18 fired: no F key";
}

// Byte 130 chooses the modifier that turns an F key from loading into saving: Ctrl when it is 0,
// Shift when it is 1. The other modifier does not count, so Ctrl with byte 130 set still loads.
// Alt rules out both, even with Ctrl held.
TEST_F(TgsActions, FunctionKeysPickTheQuickSlot) {
    struct Case {
        const char* what;
        std::int32_t key;
        std::set<std::int32_t> down;
        std::uint8_t byte130;
        std::int32_t action;
    } cases[] = {
        {"F1 with left Ctrl saves", kF1, {kLeftControl}, 0, 0},
        {"F5 with right Ctrl saves", kF1 + 4, {kRightControl}, 0, 0},
        {"F2 alone loads", kF1 + 1, {}, 0, 1},
        {"Shift under byte 130 saves", kF1 + 2, {kLeftShift}, 1, 0},
        {"Ctrl under byte 130 loads", kF1 + 2, {kLeftControl}, 1, 1},
        {"Alt blocks", kF1 + 2, {kLeftControl, kLeftAlt}, 0, -1},
    };
    for (const Case& c : cases) {
        settings()[130] = c.byte130;
        host.services.input = TurnInput{};
        host.services.input.keysPressed = {c.key};
        host.services.input.keysDown = c.down;
        bool edge = false;
        EXPECT_EQ(c.action, frame.KeyboardAction(&edge)) << c.what;
    }
}

// The slot is the key's distance from F1, so F3 gives slot 2, while the notice counts from one in
// full-width digits and shows ３.
TEST_F(TgsActions, CtrlF3SavesToSlot2WithItsFullWidthName) {
    TurnInput input;
    input.keysPressed = {kF1 + 2};
    input.keysDown = {kLeftControl};
    EXPECT_EQ(-1, Keys(input));
    ASSERT_EQ(1u, host.services.saves.size());
    EXPECT_EQ(std::make_pair(11, 2), host.services.saves[0]);
    EXPECT_EQ("スロット３にセーブしました", LastNotice());
    EXPECT_EQ(100u, host.services.noticeMs.back());
}

// The file name is built from 11 and the slot: slot 1 gives DATA111.SAV. The action does not load
// by itself. It names the file, leaves 2 as the pending run result and returns 6, so the load
// happens once the run has ended.
TEST_F(TgsActions, F2LoadsSlot1AndAsksTheRunToLoad) {
    TurnInput input;
    input.keysPressed = {kF1 + 1};
    EXPECT_EQ(6, Keys(input));
    EXPECT_EQ("DATA111.SAV", host.services.pendingLoad);
    EXPECT_EQ("スロット２からロードしました", LastNotice());
    EXPECT_EQ(850u, host.services.noticeMs.back());
    EXPECT_EQ(2, frame.PendingRunResult());
}

TEST_F(TgsActions, EdgeZone2HidesTheWindowsUntilThePointerLeaves) {
    // The edge zone hides the windows only with byte 10 set. The action keeps running frames by
    // itself: two turns with the pointer in the zone and a third with it gone, which makes the
    // three frames counted below.
    settings()[10] = 1;
    TurnInput inZone;
    inZone.edgeZone = 2;
    host.turns = {inZone, inZone, TurnInput{}};
    EXPECT_EQ(-1, Keys(inZone));
    EXPECT_EQ(3, host.frames);
    EXPECT_EQ(std::vector<std::int32_t>{3}, host.services.systemSounds) << "the edge plays only the closing sound";
}

// State 0 disables a button, and its action then returns 0 before any save, sound or pending
// result. That differs from -1, which an action returns after it has acted or told the player why
// it could not.
TEST_F(TgsActions, NoKeyAndDisabledButtonsDoNothing) {
    EXPECT_EQ(0, Keys(TurnInput{}));
    for (std::int32_t n = 0; n < 10; ++n) {
        frame.SetButtonState(n, 0);
        EXPECT_FALSE(buttons[n].enabled);
        EXPECT_EQ(0, frame.RunButtonAction(n)) << n;
    }
    EXPECT_TRUE(host.services.saves.empty());
    EXPECT_TRUE(host.services.systemSounds.empty());
    EXPECT_EQ(0, frame.PendingRunResult());
}

// The bar and the F keys save into the same set 11 but choose the slot differently: the bar takes
// the next quick slot for saving and the newest, -1, for loading. A missing file gives a notice
// and leaves nothing pending; the notice names a slot only when an F key chose it.
TEST_F(TgsActions, QuickSaveAndLoadFromTheBar) {
    EXPECT_EQ(-1, frame.RunButtonAction(0));
    EXPECT_EQ(std::make_pair(11, 3), host.services.saves.back()) << "the next quick slot";
    EXPECT_EQ("クイックセーブを実行しました", LastNotice());
    host.services.saveResult = 1;
    EXPECT_EQ(-1, frame.RunButtonAction(0));
    EXPECT_EQ("クイックセーブに失敗しました", LastNotice());

    host.services.saveExists = false;
    EXPECT_EQ(-1, frame.RunButtonAction(1));
    EXPECT_EQ("クイックセーブデータは存在しません", LastNotice());
    EXPECT_EQ(0, frame.PendingRunResult());
    TurnInput f4;
    f4.keysPressed = {kF1 + 3};
    EXPECT_EQ(-1, Keys(f4));
    EXPECT_EQ("スロット４にデータは存在しません", LastNotice());

    host.services.saveExists = true;
    settings()[3] = 1;
    EXPECT_EQ(6, frame.RunButtonAction(1));
    EXPECT_EQ("クイックロードを実行しました", LastNotice());
    EXPECT_EQ(100u, host.services.noticeMs.back()) << "fast mode";
    EXPECT_EQ("DATA11-1.SAV", host.services.pendingLoad) << "the newest quick save";
}

// With the question on, a save whose caption cannot be read is missing: nothing is asked or
// loaded.
TEST_F(TgsActions, AQuickSaveWithoutACaptionIsMissing) {
    // Byte 173 turns on the question before a quick load. The question quotes the save's caption,
    // so the caption has to be read before anything can be asked.
    settings()[173] = 1;
    host.services.captionFails = true;
    EXPECT_EQ(-1, frame.RunButtonAction(1));
    EXPECT_EQ("クイックセーブデータは存在しません", LastNotice());
    TurnInput f2;
    f2.keysPressed = {kF1 + 1};
    EXPECT_EQ(-1, Keys(f2));
    EXPECT_EQ("スロット２にデータは存在しません", LastNotice());
    EXPECT_TRUE(host.services.questions.empty());
    EXPECT_EQ("", host.services.pendingLoad);
    EXPECT_EQ(0, frame.PendingRunResult());
}

// Byte 172 guards the return to the previous choice, byte 173 the quick load. Only a yes leaves a
// result pending for the run; a no returns -1, and quitting inside the question returns -2 so that
// the caller ends as well.
TEST_F(TgsActions, QuestionsOfByte172And173) {
    struct Case {
        const char* what;
        std::int32_t action;
        std::int32_t answer;
        std::int32_t result;
        std::int32_t pending;
    } cases[] = {
        {"previous choice, yes", 2, 1, 5, 3},
        {"previous choice, no", 2, 0, -1, 0},
        {"previous choice, quit", 2, -1, -2, 0},
        {"quick load, yes", 1, 1, 6, 2},
        {"quick load, no", 1, 0, -1, 0},
        {"quick load, quit", 1, -1, -2, 0},
    };
    settings()[172] = 1;
    settings()[173] = 1;
    for (const Case& c : cases) {
        // The pending result stays until it is set again, so a yes from an earlier case would show
        // up in the next one.
        frame.SetPendingRunResult(0);
        host.services.questions.clear();
        host.services.systemSounds.clear();
        host.services.answer = c.answer;
        EXPECT_EQ(c.result, frame.RunButtonAction(c.action)) << c.what;
        EXPECT_EQ(c.pending, frame.PendingRunResult()) << c.what;
        ASSERT_EQ(1u, host.services.questions.size()) << c.what;
        EXPECT_EQ(c.action == 2 ? "前の選択肢に戻ります。\nよろしいですか？" : "CAPTION11/-1をロードしますか？",
                  host.services.questions[0])
            << c.what;
        EXPECT_EQ(1, host.services.systemSounds.at(0)) << c.what;
    }
    EXPECT_EQ("", LastNotice()) << "a load the player confirmed clears the notice";

    // With its byte off the action goes ahead at once and returns what a yes would have given.
    settings()[172] = 0;
    host.services.questions.clear();
    EXPECT_EQ(5, frame.RunButtonAction(2));
    EXPECT_TRUE(host.services.questions.empty());
}

// Button state 2 is on and 1 is enabled but off. Skip reports its change to the caller with 3 and
// 4, while auto returns -1 both times. Every one of the four presses plays sound 3.
TEST_F(TgsActions, SkipAndAutoToggle) {
    EXPECT_EQ(3, frame.RunButtonAction(5));
    EXPECT_EQ(1, frame.Modes().skipMode);
    EXPECT_EQ(2, frame.ButtonState(5));
    EXPECT_EQ(4, frame.RunButtonAction(5));
    EXPECT_EQ(0, frame.Modes().skipMode);
    EXPECT_EQ(1, frame.ButtonState(5));
    EXPECT_EQ(-1, frame.RunButtonAction(6));
    EXPECT_EQ(1, frame.Modes().autoMode);
    EXPECT_EQ(2, frame.ButtonState(6));
    EXPECT_EQ(-1, frame.RunButtonAction(6));
    EXPECT_EQ(0, frame.Modes().autoMode);
    EXPECT_EQ((std::vector<std::int32_t>{3, 3, 3, 3}), host.services.systemSounds);
}

// Pointer button 1 stops auto mode only with byte 151 set and byte 149 not at 3. The action
// returns 0 either way, so the caller still sees an ordinary click.
TEST_F(TgsActions, PointerButton1StopsAutoModeWhenTheSettingsAllow) {
    struct Case {
        std::uint8_t byte151, byte149;
        std::uint8_t autoAfter;
    } cases[] = {{1, 0, 0}, {1, 3, 1}, {0, 0, 1}};
    for (const Case& c : cases) {
        settings()[151] = c.byte151;
        settings()[149] = c.byte149;
        frame.SetAutoMode(true);
        TurnInput input;
        input.pointer1 = true;
        EXPECT_EQ(0, Keys(input));
        EXPECT_EQ(c.autoAfter, frame.Modes().autoMode) << int(c.byte151) << " " << int(c.byte149);
    }
}

// Hiding runs its own frame loop until pointer button 1 comes on the third turn. It ends skip mode
// and resets the button group once. With no frame left before quitting, the loop gives -2 in place
// of -1.
TEST_F(TgsActions, HideWindowsRunsUntilAClick) {
    frame.Modes().skipMode = 1;
    host.turns = {TurnInput{}, TurnInput{}, TurnInput{}};
    host.turns[2].pointer1 = true;
    EXPECT_EQ(-1, frame.RunButtonAction(9));
    EXPECT_EQ(3, host.frames);
    EXPECT_EQ(0, frame.Modes().skipMode);
    EXPECT_EQ(1, group.resets);
    host.framesBeforeQuit = host.frames;
    EXPECT_EQ(-2, frame.RunButtonAction(9)) << "quit inside";
}

TEST_F(TgsActions, HistoryAndTitle) {
    EXPECT_EQ(2, frame.RunButtonAction(7));

    host.services.answer = 1;
    EXPECT_EQ(7, frame.RunButtonAction(11));
    EXPECT_EQ(1, frame.PendingRunResult());
    EXPECT_EQ("タイトルに戻ります。\nよろしいですか？", host.services.questions.back());

    // Asking the title question ends skip mode even when the answer is no. When the title is not
    // allowed, the action returns 0 without asking.
    frame.SetPendingRunResult(0);
    frame.Modes().skipMode = 1;
    host.services.answer = 0;
    EXPECT_EQ(-1, frame.RunButtonAction(11));
    EXPECT_EQ(0, frame.Modes().skipMode);
    EXPECT_EQ(0, frame.PendingRunResult());

    host.services.answer = -1;
    EXPECT_EQ(-2, frame.RunButtonAction(11));

    host.services.titleAllowed = false;
    host.services.questions.clear();
    EXPECT_EQ(0, frame.RunButtonAction(11));
    EXPECT_TRUE(host.services.questions.empty());
}

// Start variable 1 tells the "SaveLoad" script which screen to show, 0 for loading and 1 for
// saving, and start variable 2 carries its report back. A report of 2 means that a save was chosen
// for loading. The report has to be cleared before the script runs, or a 2 left by an earlier load
// would start another one.
TEST_F(TgsActions, SaveLoadSetsTheModeAndReadsTheReport) {
    std::uint32_t& mode = host.arrays[0][0];
    std::uint32_t& report = host.arrays[1][0];
    host.sobModules["SaveLoad"] = StoreCode({{Address(report), 2}});
    EXPECT_EQ(6, frame.RunButtonAction(4));
    EXPECT_EQ(0u, mode);
    EXPECT_EQ(2, frame.PendingRunResult());
    EXPECT_EQ("", LastNotice());

    frame.SetPendingRunResult(0);
    host.sobModules["SaveLoad"] = StoreCode({});
    report = 2;  // what the load above left
    EXPECT_EQ(-1, frame.RunButtonAction(3)) << "a save screen left without a choice is no load";
    EXPECT_EQ(1u, mode);
    EXPECT_EQ(0u, report);
    EXPECT_EQ(0, frame.PendingRunResult());

    // A game without the screen: the button does nothing and the game goes on.
    host.sobModules.erase("SaveLoad");
    EXPECT_EQ(-1, frame.RunButtonAction(3));
    EXPECT_EQ(0, frame.PendingRunResult());
}

TEST_F(TgsActions, SettingsRunTheScriptStartVariable3Names) {
    std::uint32_t& which = host.arrays[2][0];
    host.sobModules["Config1"] = StoreCode({});
    host.sobModules["Config2"] = StoreCode({});
    // 0xFFFFFFFF would be -1 as a signed number, so it checks that a value below the range is
    // refused as well as one above it.
    for (std::uint32_t value : {0u, 1u, 2u, 0xFFFFFFFFu}) {
        which = value;
        host.loads.clear();
        EXPECT_EQ(-1, frame.RunButtonAction(8)) << value;
        if (value <= 1) {
            EXPECT_EQ((std::vector<std::string>{value == 0 ? "Config1" : "Config2"}), host.loads) << value;
        } else {
            EXPECT_TRUE(host.loads.empty()) << value << ": refused";
        }
    }
}

// A game without the settings screen the start variable names: the button does nothing and the
// game goes on.
TEST_F(TgsActions, SettingsWithoutTheirScriptDoNothing) {
    host.sobModules.erase("Config1");
    host.arrays[2][0] = 0;
    EXPECT_EQ(-1, frame.RunButtonAction(8));
    EXPECT_EQ(0, frame.PendingRunResult());
}

// The settings script gets 0 in start variable 1 and 1 in the word behind it, but that second word
// is written only if the variable is large enough. The variable table gives each size in bytes:
// the 4-byte scalar at block[0] has no room for it, the 8-byte array at block[1] does. Writing it
// regardless would change block[1], which is another variable.
TEST_F(TgsActions, SettingsWriteTheSecondWordOnlyInsideStartVariable1) {
    host.sobModules["Config1"] = StoreCode({});
    std::vector<std::uint32_t>& block = host.arrays[0];
    // A scalar at block[0], a two-word array at block[1].
    host.variableTable = {{Address(block[0]), 4}, {Address(block[1]), 8}, {Address(host.arrays[2][0]), 16}};
    block = {7, 7, 7, 7};

    host.startParameters[1] = Address(block[0]);
    frame.CopyStartParameters();
    EXPECT_EQ(-1, frame.RunButtonAction(8));
    EXPECT_EQ(0u, block[0]);
    EXPECT_EQ(7u, block[1]) << "the next variable is untouched";

    // The frame works on its own copy of the start parameters, so a changed address takes effect
    // only after CopyStartParameters.
    host.startParameters[1] = Address(block[1]);
    frame.CopyStartParameters();
    EXPECT_EQ(-1, frame.RunButtonAction(8));
    EXPECT_EQ(0u, block[1]);
    EXPECT_EQ(1u, block[2]);
    EXPECT_EQ(7u, block[3]);
}

TEST_F(TgsActions, SettingsChangingSkipReadOnlyStopsSkip) {
    host.sobModules["Config1"] = StoreCode({});
    frame.Modes().skipMode = 1;
    // Skip starts as running, with its button shown as on, so that the change made by the script
    // has something to stop. The script stores 0x0100 as a 32-bit word at settings byte 4. In
    // little-endian order the bytes are 0, 1, 0, 0, so byte 5, the skip-read-only setting, becomes
    // 1.
    frame.SetButtonState(5, 2);
    host.onTurn = nullptr;
    // The script turns the skip-read-only setting on while it runs.
    host.sobModules["Config1"] = StoreCode({{reinterpret_cast<std::uint32_t>(&settings()[4]), 0x0100}});
    EXPECT_EQ(-1, frame.RunButtonAction(8));
    EXPECT_EQ(1, settings()[5]);
    EXPECT_EQ(0, frame.Modes().skipMode);
    EXPECT_EQ(0, frame.ButtonState(5)) << "unread text: skip is disabled";
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
