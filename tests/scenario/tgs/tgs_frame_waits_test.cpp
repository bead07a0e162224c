// The frame's waits: reveal mode, the reveal speed the settings give, timed and task waits, the
// voice pan, the click wait (clicks, skip, auto and voice modes, the hidden cursor) and the
// choice wait. The host's frame function moves a fake clock 16 ms per turn and plays the input
// scripted for that turn; windows, list, buttons and part group are recording doubles.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "framework/runtime/time_span.h"
#include "framework/util/byte_cursor.h"
#include "tests/support/refused_span_words.h"
#include "tests/support/tgs_screen_block_writer.h"
#include "tests/support/tgs_wait_doubles.h"
#include "tools/content/tob_writer.h"

namespace SORAHANE_TEST_FILE {
namespace {

using testsupport::ChoiceListDouble;
using testsupport::PartDouble;
using testsupport::PartGroupDouble;
using testsupport::TurnHost;
using testsupport::TurnInput;
using testsupport::WindowDouble;

// What the fake SOB command of a system script does when its code calls it.
std::function<void()>& CommandAction() {
    // A function-local static, because RunCommandAction is reached through a bare address and can
    // carry no state of its own. A test that sets the action must empty it again, since it
    // outlives the test.
    static std::function<void()> action;
    return action;
}
// A plain function, so its address fits into one 32-bit word of a command block. With no action
// set it does nothing and still returns 0, so a script that calls it by chance runs on.
std::uint32_t RunCommandAction(std::uint32_t*) {
    if (CommandAction()) CommandAction()();
    return 0;
}

// A turn with the first pointer button pressed and every other input left at its default. Tests
// add to the result, for example an edge zone or the mark of a press on a part.
TurnInput Click() {
    TurnInput input;
    input.pointer0 = true;
    return input;
}

// Holds the fake host, the recording parts and the frame under test, started on an empty START
// script. The tests call the waits directly, so the script's own run does not matter to them
// unless they replace START.
class TgsWaits : public ::testing::Test {
protected:
    // The group takes the host's services and the frame takes the host, so the host must be built
    // first. The files must be in the host before LoadInitFile and StartScript look for them.
    TgsWaits() : group(host.services), frame(host) {
        host.files["SCRIPT\\TGS_INIT.DAT"] = testsupport::TgsInitFile({{"START", 8, 4}});
        host.files["SCRIPT\\START.TOB"] = testsupport::TobWriter().Bytes();
        frame.SetFileSource(host.Files());
        frame.SetScriptFolder("SCRIPT\\");
        EXPECT_EQ(0, frame.LoadInitFile("TGS_INIT.DAT"));
        EXPECT_EQ(0, frame.StartScript("START"));
        // The frame gets plain pointers to members of this fixture. They are declared before the
        // frame, so they are destroyed after it.
        TgsFrame::WaitParts parts;
        for (int i = 0; i < 5; ++i) parts.windows[i] = &windows[i];
        for (int i = 0; i < 10; ++i) parts.buttons[i] = &buttons[i];
        parts.choices = &list;
        parts.clickCatcher = &catcher;
        parts.group = &group;
        frame.SetWaitParts(parts);
        frame.Modes().inputActive = 1;
        // Gives the history room for ten entries, enough for the lines, scenes and choice lists
        // that the tests add.
        frame.History().Resize(10);
    }

    std::uint32_t Now() { return host.clock.Milliseconds(); }
    testsupport::WaitServicesDouble& services() { return host.services; }
    std::vector<std::uint8_t>& settings() { return host.services.settings; }

    // The order of declaration matters: members are built from top to bottom and destroyed from
    // bottom to top, so the host and the parts outlive the frame that points at them.
    TurnHost host;
    WindowDouble windows[5];
    PartDouble buttons[10];
    ChoiceListDouble list;
    PartDouble catcher;
    PartGroupDouble group;
    TgsFrame frame;
};

// Each row drops the flag that won the row before, which shows the precedence: choices first, then
// either of the two skip flags, then auto mode, then plain reading. The first row has all four
// flags set and still gives 2.
TEST_F(TgsWaits, RevealModeFollowsChoicesSkipAndAuto) {
    struct Case {
        const char* what;
        std::uint8_t choices, skip, settingSkip, autoMode;
        std::int32_t mode;
    } cases[] = {
        {"choices shown win over everything", 1, 1, 1, 1, 2},
        {"skip mode", 0, 1, 0, 1, 3},
        {"setting skip", 0, 0, 1, 1, 3},
        {"auto mode", 0, 0, 0, 1, 1},
        {"reading", 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        frame.choicesShown = c.choices;
        frame.Modes().skipMode = c.skip;
        frame.Modes().settingSkip = c.settingSkip;
        frame.Modes().autoMode = c.autoMode;
        EXPECT_EQ(c.mode, frame.RevealMode()) << c.what;
    }
}

// Unread text uses byte 24 (shown at once) and byte 25 (speed); read text uses byte 26 (at once),
// byte 27 (speed) and byte 28 (skip). A result of 0 means shown at once, so a stored speed of 0
// has to come back as 1. The first row sets bytes 26 to 28 as well, and they change nothing for
// unread text.
TEST_F(TgsWaits, CheckSettingSkipReadsBytes24To28ByTheReadState) {
    struct Case {
        const char* what;
        std::uint8_t read, b24, b25, b26, b27, b28;
        std::int32_t speed;
        std::uint8_t settingSkip;
    } cases[] = {
        {"unread, own speed", 0, 0, 30, 1, 9, 1, 30, 0},
        {"unread, speed 0 reads as 1", 0, 0, 0, 0, 0, 0, 1, 0},
        {"unread shown at once", 0, 1, 30, 0, 0, 0, 0, 0},
        {"read, own speed", 1, 1, 30, 0, 12, 0, 12, 0},
        {"read, speed 0 reads as 1", 1, 0, 0, 0, 0, 0, 1, 0},
        {"read shown at once", 1, 0, 0, 1, 12, 0, 0, 0},
        {"read text skipped", 1, 0, 0, 0, 12, 1, 0, 1},
    };
    for (const Case& c : cases) {
        frame.Modes().textRead = c.read;
        // Starts at 1 so that the rows expecting 0 prove that the call clears an old skip and does
        // not merely leave the flag alone.
        frame.Modes().settingSkip = 1;
        settings()[24] = c.b24;
        settings()[25] = c.b25;
        settings()[26] = c.b26;
        settings()[27] = c.b27;
        settings()[28] = c.b28;
        EXPECT_EQ(c.speed, frame.CheckSettingSkip()) << c.what;
        EXPECT_EQ(c.settingSkip, frame.Modes().settingSkip) << c.what;
    }
}

// The expected values fit x * 10000 / 1024, cut to a whole number, minus 5000, with x held to
// 0..1024. For x = 1 that is 9 - 5000 = -4991, and for 511 it is 4990 - 5000 = -10. Cutting the
// signed distance from the centre instead would give -4990 and -9, so the order of the steps
// matters.
TEST_F(TgsWaits, VoicePanTable) {
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {-5, -5000}, {0, -5000}, {1, -4991}, {256, -2500}, {511, -10},
        {512, 0},    {768, 2500}, {1023, 4990}, {1024, 5000}, {2000, 5000},
    };
    for (const auto& c : cases) EXPECT_EQ(c.second, TgsFrame::VoicePan(c.first)) << "x " << c.first;
}

TEST_F(TgsWaits, WaitMsEndsWhenElapsedAndIsCutByTheConfiguredInputs) {
    const std::uint32_t start = Now();
    EXPECT_EQ(0, frame.WaitMs(TimeSpan::Of<100>(), true));
    // Time moves in steps of 16 ms, so a wait of 100 ms ends at the first step past it, 7 * 16 =
    // 112. The upper bound of 116 is the span plus one step.
    EXPECT_GE(Now() - start, 100u);
    EXPECT_LT(Now() - start, 116u);

    struct Case {
        const char* what;
        std::uint8_t byte191;
        TurnInput input;
        std::int32_t result;
    } cases[] = {
        {"fast-forward key", 0, [] { TurnInput i; i.fastForward = true; return i; }(), 1},
        {"pointer with byte 191", 1, Click(), 1},
        {"action 4 with byte 191", 1, [] { TurnInput i; i.triggered = {4}; return i; }(), 1},
        {"pointer without byte 191", 0, Click(), 0},
    };
    for (const Case& c : cases) {
        settings()[191] = c.byte191;
        // The frame count is also the position in the scripted turns, so setting it to 0 plays the
        // script from its start again.
        host.frames = 0;
        host.turns.assign(3, TurnInput{});
        // The input comes in the third turn, which is why a cut wait must show exactly three
        // frames. The row that is not cut runs its whole 200 ms and returns 0.
        host.turns[2] = c.input;
        EXPECT_EQ(c.result, frame.WaitMs(TimeSpan::Of<200>(), true)) << c.what;
        if (c.result == 1) EXPECT_EQ(3, host.frames) << c.what;
        // Plays the same input once more. The 64 ms last four turns, so the input does arrive
        // within the wait, but with the second argument false it has to be ignored.
        host.frames = 0;
        EXPECT_EQ(0, frame.WaitMs(TimeSpan::Of<64>(), false)) << c.what << ": not cuttable";
    }
}

// Either skip flag gives 1 before a single frame is run, even for a wait that inputs may not cut.
// With both flags off, the quit of the frame function comes through as -1.
TEST_F(TgsWaits, WaitMsReturnsAtOnceWhileSkippingAndMinusOneOnQuit) {
    frame.Modes().skipMode = 1;
    EXPECT_EQ(1, frame.WaitMs(TimeSpan::Of<1000>(), false));
    frame.Modes().skipMode = 0;
    frame.Modes().settingSkip = 1;
    EXPECT_EQ(1, frame.WaitMs(TimeSpan::Of<1000>(), false));
    EXPECT_EQ(0, host.frames);
    frame.Modes().settingSkip = 0;
    host.framesBeforeQuit = 2;
    EXPECT_EQ(-1, frame.WaitMs(TimeSpan::Of<1000>(), false));
    // The frame count is not reset here, so the host is already past its quit and this wait must
    // report it too.
    EXPECT_EQ(-1, frame.WaitMsUncut(TimeSpan::Of<1000>()));
}

// The last argument of WaitTaskDone says whether the wait may be cut. A cut returns 1, a wait that
// ran to the end returns 0, and both leave the caller's variable null so that a finished task is
// not used again.
TEST_F(TgsWaits, ACutTaskWaitCancelsTheTaskAndClearsTheVariable) {
    // The fake glide counts as running until this time, which leaves a full second in which the
    // wait can be cut.
    host.services.glideEnds = Now() + 1000;
    void* task = &host.services.glideTask;
    frame.Modes().skipMode = 1;
    EXPECT_EQ(1, frame.WaitTaskDone(&task, true, true));
    EXPECT_EQ(nullptr, task);
    ASSERT_EQ(1u, host.services.cancelled.size());
    EXPECT_EQ(&host.services.glideTask, host.services.cancelled[0]);

    task = &host.services.glideTask;
    // Skip mode is still on from above. It must not shorten a wait whose last argument is false,
    // so the clock has to reach the end of the glide.
    EXPECT_EQ(0, frame.WaitTaskDone(&task, true, false)) << "not cuttable: waits for the end";
    EXPECT_EQ(nullptr, task);
    EXPECT_GE(Now(), host.services.glideEnds);
    // The variable is null after the wait before, and a null task counts as done.
    EXPECT_EQ(0, frame.WaitTaskDone(&task, true, true)) << "no task";
}

// The first cursor call must be a show, since a glide of a hidden cursor would not be seen. The
// call returns after the 140 ms of the glide have passed, not when the glide is started.
TEST_F(TgsWaits, GlideShowsAHiddenCursorAndWaitsForTheGlide) {
    frame.Modes().cursorHidden = 1;
    const std::uint32_t start = Now();
    EXPECT_EQ(0, frame.GlideCursorTo(40, 50));
    ASSERT_EQ(1u, host.services.glides.size());
    EXPECT_EQ(40, host.services.glides[0].first);
    EXPECT_EQ(140u, host.services.glideMs);
    EXPECT_GE(Now() - start, 140u);
    EXPECT_EQ(0, frame.Modes().cursorHidden);
    ASSERT_FALSE(host.services.cursorCalls.empty());
    EXPECT_TRUE(host.services.cursorCalls[0]);
}

TEST_F(TgsWaits, AClickDuringTheRevealFinishesItAndTheNextEndsTheWait) {
    frame.Scenario().readFlagNumber = 3;
    windows[0].revealing = true;
    // The click in the second turn finishes the reveal, and the click in the fifth ends the wait.
    // If one click did both, the wait would be over after two frames and not five.
    host.turns = {TurnInput{}, Click(), TurnInput{}, TurnInput{}, Click()};
    EXPECT_EQ(0, frame.ClickWait(2, true));
    EXPECT_EQ(5, host.frames);
    EXPECT_EQ(1, windows[0].finishes);
    EXPECT_TRUE(windows[0].visible);
    // The text's read flag is set and the wait's own mode flag is cleared by the time the call
    // returns.
    EXPECT_TRUE(frame.TestReadFlag(3));
    EXPECT_EQ(0, frame.Modes().clickWait);
}

// One frame is still run, so the host gets its turn and a quit can be seen even while skipping.
// The reveal is ended and the text marked read as after a normal wait.
TEST_F(TgsWaits, SkipModeEndsAtOnceMarksTheTextReadAndPlaysNoVoice) {
    frame.Scenario().readFlagNumber = 2;
    // Set as in the tests where a voice is loaded, so that the silence here comes from skip mode
    // and not from this setting. The pending voice is taken all the same, and so cannot sound with
    // a later line.
    settings()[86] = 1;
    frame.SetPendingVoice("V001", 0);
    frame.Modes().skipMode = 1;
    windows[0].revealing = true;
    EXPECT_EQ(0, frame.ClickWait(2, true));
    EXPECT_EQ(1, host.frames);
    EXPECT_FALSE(windows[0].revealing);
    EXPECT_TRUE(frame.TestReadFlag(2));
    EXPECT_TRUE(host.services.voicesLoaded.empty());
    EXPECT_TRUE(frame.PendingVoice().empty()) << "the voice was taken";
}

TEST_F(TgsWaits, AClickWhileSkippingStopsSkipAndTheWaitGoesOn) {
    frame.Modes().skipMode = 1;
    // State 2 shows the skip button as switched on and state 1 as ready. Stopping the skip must
    // bring the button from 2 to 1 along with the mode flag.
    frame.SetButtonState(5, 2);
    // The first click is used up by stopping the skip, so the wait needs another one. That comes
    // in the fourth turn, hence four frames.
    host.turns = {Click(), TurnInput{}, TurnInput{}, Click()};
    EXPECT_EQ(0, frame.ClickWait(2, true));
    EXPECT_EQ(0, frame.Modes().skipMode);
    EXPECT_EQ(1, frame.ButtonState(5));
    EXPECT_EQ(4, host.frames);
}

TEST_F(TgsWaits, AutoModeEndsTheDelayAfterTheRevealWithChannel6Silent) {
    // The delay is made of a part for the length of the text and a fixed pause: 20 characters at
    // 50 ms give 1000 ms, and word 32 adds another 1000 ms.
    settings()[31] = 50;
    host.services.SetSettingWord(32, 1000);
    windows[0].characters = 20;
    windows[0].revealing = true;
    frame.Modes().autoMode = 1;
    std::uint32_t revealEnd = 0;
    host.onTurn = [&](int turn) {
        if (turn == 5) {
            windows[0].revealing = false;
            // The delay is counted from the end of the reveal, not from the start of the wait, so
            // the test notes the time at this point.
            revealEnd = Now();
        }
    };
    EXPECT_EQ(0, frame.ClickWait(2, true));
    // 2000 ms is the sum worked out from the settings above. Two turns of 16 ms are allowed on
    // top, because the reveal's end and the elapsed time are each noticed at a turn.
    EXPECT_GE(Now() - revealEnd, 2000u);
    EXPECT_LT(Now() - revealEnd, 2000u + 2 * 16u);
    EXPECT_TRUE(host.services.played.empty());
}

TEST_F(TgsWaits, AutoModeWaitsForTheVoiceChannel) {
    host.services.SetSettingWord(32, 100);
    frame.Modes().autoMode = 1;
    // Makes channel 6 count as sounding before the wait begins, although no voice is pending for
    // this line.
    host.services.playing.insert(6);
    std::uint32_t silentAt = 0;
    host.onTurn = [&](int turn) {
        // The pause of 100 ms is over after about seven turns, long before turn 30. The channel is
        // then the last thing holding the wait, which must end within one turn of its silence.
        if (turn == 30) {
            host.services.playing.erase(6);
            silentAt = Now();
        }
    };
    EXPECT_EQ(0, frame.ClickWait(2, true));
    EXPECT_LE(Now() - silentAt, 16u) << "ends as soon as the channel falls silent";
    EXPECT_GE(host.frames, 30);
}

// The longest pause the span takes, a day, is kept as it is: only the click ends the line.
TEST_F(TgsWaits, AutoModeHoldsTheLongestPauseUntilAClick) {
    // The text adds 255 * 10 = 2550 ms to a pause that is already the longest a span takes. The
    // sum lies above that limit, and it must neither wrap to a short delay nor fall back to the
    // default pause.
    settings()[31] = 255;
    host.services.SetSettingWord(32, TimeSpan::kLongestMs);
    windows[0].characters = 10;
    frame.Modes().autoMode = 1;
    host.turns.assign(40, TurnInput{});
    // Forty turns are 640 ms, so a delay that had collapsed to something small would end the wait
    // before this click.
    host.turns[39] = Click();
    EXPECT_EQ(0, frame.ClickWait(2, true));
    EXPECT_EQ(40, host.frames) << "only the click ends a day's pause";
}

// A pause word the span refuses (a settings file's negative word would hold every line of the
// auto mode for weeks) gives the settings' default pause, 1000 ms: the wait ends by itself.
TEST_F(TgsWaits, APauseWordTheSpanRefusesGivesTheDefaultPause) {
    struct Case {
        const char* what;
        std::uint32_t word;
        std::uint32_t pause;
    };
    // The two accepted words stay as they are, 0 included: it means no pause and must not be
    // mistaken for a refused word. The shared list of refused words is then added, with 1000 ms
    // expected for each.
    std::vector<Case> cases = {{"0", 0, 0}, {"300", 300, 300}};
    for (const testsupport::RefusedSpanWord& c : testsupport::kRefusedSpanWords) cases.push_back({c.what, c.word, 1000});
    // Takes the length of the text out of the delay, so the measured time is the pause alone.
    settings()[31] = 0;
    frame.Modes().autoMode = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.services.SetSettingWord(32, c.word);
        host.frames = 0;
        const std::uint32_t start = Now();
        EXPECT_EQ(0, frame.ClickWait(2, true));
        EXPECT_GE(Now() - start, c.pause);
        // The upper bound matters as much as the lower one: it fails if a refused word is used as
        // a huge pause. Three turns are allowed for noticing the start and the end.
        EXPECT_LT(Now() - start, c.pause + 3 * 16u);
    }
}

// Byte 112 alone ends the wait here, as auto mode is off and no click is scripted. The voice has
// to fall silent first, and the 300 ms of word 32 are counted from then.
TEST_F(TgsWaits, VoiceModeEndsAfterTheVoiceAndThePauseWithWindowsHidden) {
    settings()[86] = 1;
    settings()[112] = 1;
    host.services.SetSettingWord(32, 300);
    frame.SetPendingVoice("V001", 0);
    windows[0].visible = true;
    windows[0].revealing = true;
    std::uint32_t voiceEnd = 0;
    host.onTurn = [&](int turn) {
        if (turn == 10) {
            // Checked from within the wait, since the windows were made visible before it and
            // their state after the return would not tell what the player saw during the voice.
            EXPECT_FALSE(windows[0].visible) << "voice mode hides the windows";
            host.services.playing.erase(6);
            voiceEnd = Now();
        }
    };
    EXPECT_EQ(0, frame.ClickWait(2, true));
    ASSERT_EQ(1u, host.services.voicesLoaded.size());
    EXPECT_EQ("V001", host.services.voicesLoaded[0]);
    // The voice is played once and on channel 6, the same channel whose silence auto mode and
    // voice mode wait for.
    EXPECT_EQ(std::vector<std::int32_t>{6}, host.services.played);
    EXPECT_EQ(0, host.services.pans[6]) << "no slot";
    EXPECT_GE(Now() - voiceEnd, 300u);
    EXPECT_LT(Now() - voiceEnd, 300u + 2 * 16u);
    EXPECT_FALSE(windows[0].revealing);
}

// With byte 108 at 0 the voice may go on sounding after the click that ended the wait; with 1 it
// is stopped at that point.
TEST_F(TgsWaits, AVoiceStoppedAtTheEndOnlyWithByte108) {
    settings()[86] = 1;
    for (std::uint8_t byte108 : {0, 1}) {
        settings()[108] = byte108;
        host.services.stopped.clear();
        // Needed in each pass, because the click wait takes the pending voice and leaves none for
        // the next.
        frame.SetPendingVoice("V002", 0);
        host.frames = 0;
        host.turns = {TurnInput{}, Click()};
        EXPECT_EQ(0, frame.ClickWait(2, true));
        EXPECT_EQ(byte108 ? 1u : 0u, host.services.stopped.size()) << int(byte108);
    }
}

// Mode 0 waits for the text alone. No click is scripted and auto mode is off, so the wait would
// not return if it needed more than the end of the reveal.
TEST_F(TgsWaits, ModeZeroEndsWhenTheTextIsShownWithoutAClick) {
    windows[0].revealing = true;
    host.onTurn = [&](int turn) {
        if (turn == 3) windows[0].revealing = false;
    };
    EXPECT_EQ(0, frame.ClickWait(0, true));
    EXPECT_EQ(4, host.frames);
}

// With the byte set, the fast-forward key works on text that was read before and is ignored on new
// text. The same held key is tried with both read states.
TEST_F(TgsWaits, Byte131LimitsTheFastForwardKeyToReadText) {
    settings()[131] = 1;
    TurnInput held;
    held.fastForward = true;
    host.turns.assign(6, held);
    // The key is held in all six turns, so the pointer press added to the last one is the sole
    // difference that can end the wait there.
    host.turns[5].pointer0 = true;
    frame.Modes().textRead = 0;
    EXPECT_EQ(0, frame.ClickWait(2, true));
    EXPECT_EQ(6, host.frames) << "unread text waits for the click";

    host.frames = 0;
    frame.Modes().textRead = 1;
    // Puts the key into the current input directly, so it is already down when the wait begins.
    host.services.input = held;
    EXPECT_EQ(0, frame.ClickWait(2, true));
    EXPECT_EQ(1, host.frames) << "read text is skipped";
}

// With byte 7 set, a click that ends the wait also hides the cursor. A pointer in an edge zone
// keeps it shown, as the second half checks with the same click.
TEST_F(TgsWaits, Byte7HidesTheCursorOutsideTheEdgeZones) {
    settings()[7] = 1;
    host.turns = {Click()};
    EXPECT_EQ(0, frame.ClickWait(2, true));
    EXPECT_EQ(1, frame.Modes().cursorHidden);
    ASSERT_FALSE(host.services.cursorCalls.empty());
    EXPECT_FALSE(host.services.cursorCalls.back());

    // Brings the cursor back, or the flag left by the first wait would still be 1 and the second
    // check could not tell what the second wait did.
    frame.ShowHiddenCursor();
    host.frames = 0;
    TurnInput edge = Click();
    edge.edgeZone = 1;
    host.turns = {edge};
    EXPECT_EQ(0, frame.ClickWait(2, true));
    EXPECT_EQ(0, frame.Modes().cursorHidden);
}

// As the message-box command that asks for it does: the cursor comes back, once.
TEST_F(TgsWaits, ShowHiddenCursorShowsTheCursorTheClickWaitHid) {
    settings()[7] = 1;
    host.turns = {Click()};
    EXPECT_EQ(0, frame.ClickWait(2, true));
    ASSERT_EQ(1, frame.Modes().cursorHidden);
    // Drops the calls made by the click wait, so the list holds just those that ShowHiddenCursor
    // makes.
    host.services.cursorCalls.clear();
    EXPECT_TRUE(frame.ShowHiddenCursor());
    EXPECT_EQ(0, frame.Modes().cursorHidden);
    EXPECT_EQ(std::vector<bool>{true}, host.services.cursorCalls);
    // The second call returns false and adds no entry to the calls, so a caller may ask without
    // checking first whether the cursor is hidden.
    EXPECT_FALSE(frame.ShowHiddenCursor()) << "nothing hidden any more";
    EXPECT_EQ(std::vector<bool>{true}, host.services.cursorCalls);
}

TEST_F(TgsWaits, ClosingTheScreenShowsTheCursorTheClickWaitHid) {
    settings()[7] = 1;
    host.turns = {Click()};
    EXPECT_EQ(0, frame.ClickWait(2, true));
    ASSERT_EQ(1, frame.Modes().cursorHidden);
    host.services.cursorCalls.clear();
    // Closing must undo the hiding, or the cursor would stay hidden on whatever comes after this
    // screen. The flag is cleared with it, which makes a second close do nothing.
    frame.CloseScreen();
    EXPECT_EQ(0, frame.Modes().cursorHidden);
    EXPECT_EQ(std::vector<bool>{true}, host.services.cursorCalls);
    // Closed again with the cursor shown: nothing more.
    frame.CloseScreen();
    EXPECT_EQ(std::vector<bool>{true}, host.services.cursorCalls);
}

// Two ways to the same result: the frame function asks to quit, or the question that action 17
// puts is answered with -1.
TEST_F(TgsWaits, QuitInTheClickWaitAndInAnActionReturnsMinusOne) {
    host.framesBeforeQuit = 3;
    EXPECT_EQ(-1, frame.ClickWait(2, true));

    host.frames = 0;
    // Moves the host's quit far away, so the -1 of the second wait can come from the answer alone.
    host.framesBeforeQuit = 1000;
    TurnInput title;
    title.triggered = {17};
    host.turns = {title};
    host.services.answer = -1;
    EXPECT_EQ(-1, frame.ClickWait(2, true)) << "a question answering -1 quits";
}

TEST_F(TgsWaits, AQuittingFrameFunctionEndsEveryWaitAndActionLoop) {
    // The waits report a quit as -1, while the button action that hides the windows reports it as
    // -2. A caller of RunButtonAction must therefore not test for -1 alone.
    struct Case {
        const char* what;
        std::function<std::int32_t(TgsFrame&)> run;
        std::int32_t result;
    } cases[] = {
        {"WaitMs", [](TgsFrame& f) { return f.WaitMs(TimeSpan::Of<5000>(), true); }, -1},
        {"WaitMsUncut", [](TgsFrame& f) { return f.WaitMsUncut(TimeSpan::Of<5000>()); }, -1},
        {"GlideCursorTo", [](TgsFrame& f) { return f.GlideCursorTo(1, 1); }, -1},
        {"ClickWait mode 2", [](TgsFrame& f) { return f.ClickWait(2, true); }, -1},
        {"ClickWait mode 0", [](TgsFrame& f) { return f.ClickWait(0, false); }, -1},
        {"ClickWait skipping", [](TgsFrame& f) {
             f.Modes().skipMode = 1;
             return f.ClickWait(2, true);
         }, -1},
        {"ChoiceWait", [](TgsFrame& f) { return f.ChoiceWait(); }, -1},
        {"hide windows", [](TgsFrame& f) { return f.RunButtonAction(9); }, -2},
    };
    for (const Case& c : cases) {
        // The skipping case leaves skip mode on, and a later case would then leave by the skip and
        // not by the quit. The other settings below are renewed for the same reason.
        frame.Modes().skipMode = 0;
        windows[0].revealing = true;
        frame.SetChoiceCount(3);
        host.frames = 0;
        // The very first frame asks to quit. One frame in total then proves that no inner loop
        // calls the frame function again after the quit.
        host.framesBeforeQuit = 0;
        host.services.glideEnds = Now() + 1000;
        EXPECT_EQ(c.result, c.run(frame)) << c.what;
        EXPECT_EQ(1, host.frames) << c.what << ": no frame after the quit";
    }
}

// The action leaves 3 as the result of the run, and the wait returns that in place of its usual 0.
// It stays pending after the return, so the run that called the wait can still read it.
TEST_F(TgsWaits, AnActionWithAPendingRunResultEndsTheClickWait) {
    host.turns = {TurnInput{}};
    host.turns[0].partClicked = 2;  // back to the previous choice
    EXPECT_EQ(3, frame.ClickWait(2, true));
    EXPECT_EQ(3, frame.PendingRunResult());
}

// The click on the skip button ends the present wait as well as switching skip mode on. Byte 7 is
// set to show that this way out leaves the cursor alone, unlike a click on the page.
TEST_F(TgsWaits, TheSkipActionEndsTheClickWaitAsTheFastForwardKey) {
    settings()[7] = 1;
    host.turns = {TurnInput{}};
    host.turns[0].partClicked = 5;
    EXPECT_EQ(0, frame.ClickWait(2, true));
    EXPECT_EQ(1, frame.Modes().skipMode);
    EXPECT_EQ(2, frame.ButtonState(5));
    EXPECT_EQ(0, frame.Modes().cursorHidden) << "a skip does not hide the cursor";
}

// One press, one receiver: a press a part of the group took (a bar button acting on its
// release, a choice row) ends no wait, and the wait ends at the next press of its own.
TEST_F(TgsWaits, APressAPartTookEndsNoWait) {
    // Lets a pointer press cut the timed wait, so that both waits would end at the first press if
    // it were not marked as taken.
    settings()[191] = 1;
    struct Case {
        const char* what;
        std::function<std::int32_t()> wait;
        std::int32_t result;
    } cases[] = {
        {"click wait", [&] { return frame.ClickWait(2, true); }, 0},
        {"timed wait a click cuts", [&] { return frame.WaitMs(TimeSpan::Of<60000>(), true); }, 1},
    };
    for (const Case& c : cases) {
        TurnInput onPart = Click();
        // The pointer is reported as pressed, and the mark is what tells the wait that the press
        // belongs to a part.
        onPart.pressOnPart = true;
        host.frames = 0;
        host.services.pressesTaken = 0;
        // The taken press is in the first turn and the free one in the fourth. An end after one
        // frame would mean that the same press had been used twice.
        host.turns = {onPart, TurnInput{}, TurnInput{}, Click()};
        EXPECT_EQ(c.result, c.wait()) << c.what;
        EXPECT_EQ(4, host.frames) << c.what << ": ended by the press after the part's";
        EXPECT_EQ(1, host.services.pressesTaken) << c.what;
    }
}

// Hiding the windows runs its own loop of frames inside the click wait, so the scripted turns go
// on counting through both. If the click that restores the windows also reached the outer wait, it
// would end after three frames and not six.
TEST_F(TgsWaits, TheClickThatBringsHiddenWindowsBackTurnsNoPage) {
    host.turns.assign(6, TurnInput{});
    host.turns[0].partClicked = 9;  // hide the windows
    host.turns[2] = Click();        // brings them back
    host.turns[5] = Click();        // ends the wait
    EXPECT_EQ(0, frame.ClickWait(2, true));
    EXPECT_EQ(6, host.frames);
    EXPECT_TRUE(windows[0].visible);
}

TEST_F(TgsWaits, HistoryButtonFollowsTheHistoryCount) {
    // No voice is pending, so this wait adds no scene of its own and the history stays empty for
    // the first check.
    host.turns = {Click()};
    EXPECT_EQ(0, frame.ClickWait(2, true));
    EXPECT_EQ(0, frame.ButtonState(7));
    EXPECT_FALSE(buttons[7].enabled);
    frame.History().AddTextLine("a", 1, 10, nullptr, nullptr, 0);
    frame.History().AddTextLine("b", 1, 10, nullptr, nullptr, 0);
    // Starts the script again, so the same single click ends the second wait.
    host.frames = 0;
    EXPECT_EQ(0, frame.ClickWait(2, true));
    EXPECT_EQ(1, frame.ButtonState(7));
    EXPECT_TRUE(buttons[7].enabled);
}

// The click wait of a voiced line keeps the scene shown: the front page's background and the
// slots that show a sprite there; the back page and slots without a sprite stay out. A wait
// without a voice, or a resumed one, keeps nothing.
TEST_F(TgsWaits, AVoicedClickWaitKeepsTheFrontPageAndItsShownSlots) {
    const struct {
        const char* name;
        bool voice;
        bool resuming;
        bool kept;
    } cases[] = {{"voiced", true, false, true}, {"no voice", false, false, false}, {"resumed", true, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one frame, so history and layers from the case before have to go first.
        frame.History().Clear();
        frame.ResetLayers();
        BackgroundLayer& front = frame.Background(0);
        std::strcpy(front.name, "BG\\FIELD.ELG");
        front.colour = 0x336699;
        front.x = 7;
        front.zoom = 1.25f;
        std::strcpy(frame.Background(1).name, "BG\\BACK.ELG");
        Sprite frontSprite, backSprite;
        SpriteSlot* shown = frame.GetSlot(1, 0, 0);
        std::strcpy(shown->name, "CH\\SORA.ELG");
        shown->x = 512;
        shown->y = 576;
        shown->anchorX = 100;
        shown->anchorY = 400;
        shown->alpha = 128;
        shown->sprite = &frontSprite;
        std::strcpy(frame.GetSlot(2, 0, 0)->name, "CH\\NONE.ELG");  // no sprite
        // This slot does have a sprite. That it is missing from the entry is therefore due to its
        // page, just as the slot above is left out for its missing sprite.
        SpriteSlot* back = frame.GetSlot(0, 1, 1);
        std::strcpy(back->name, "CH\\BACK.ELG");
        back->sprite = &backSprite;
        if (c.voice) frame.SetPendingVoice("V001", 0);
        frame.Modes().resuming = c.resuming ? 1 : 0;
        host.turns = {Click()};
        host.frames = 0;
        EXPECT_EQ(0, frame.ClickWait(2, true));
        // The sprites are locals of this pass and the slots live on in the frame. The pointers
        // must be cleared before the pass ends, also on the path that leaves through continue.
        shown->sprite = nullptr;
        back->sprite = nullptr;
        const HistoryEntry* entry = frame.History().Count() > 0 ? frame.History().Entry(0) : nullptr;
        if (!c.kept) {
            EXPECT_EQ(nullptr, entry);
            continue;
        }
        ASSERT_NE(nullptr, entry);
        EXPECT_EQ(TextHistoryStore::kSceneSnapshot, entry->kind);
        EXPECT_EQ("BG\\FIELD.ELG", entry->name);
        EXPECT_EQ(0x336699u, entry->layer.colour);
        EXPECT_EQ(7, entry->layer.x);
        // 1.25 has an exact binary form, so comparing the floats for equality is sound here.
        EXPECT_EQ(1.25f, entry->layer.zoom);
        ASSERT_EQ(1u, entry->slots.size());
        EXPECT_EQ("CH\\SORA.ELG", entry->slots[0].name);
        // The entry keeps the position with the anchor already taken off: 512 - 100 = 412 across,
        // and 576 - 400 = 176 down.
        EXPECT_EQ(412, entry->slots[0].x);
        EXPECT_EQ(176, entry->slots[0].y);
        EXPECT_EQ(128, entry->slots[0].fields.alpha);
    }
}

// ---- the choice wait ----

class TgsChoiceWait : public TgsWaits {
protected:
    // Fills the list and the count by hand, without ShowChoices, so these tests start with no
    // choice entry in the history and no click wait before the choice wait.
    void ShowThree() {
        list.AddItem("one", false, -1);
        list.AddItem("two", false, -1);
        list.AddItem("three", false, -1);
        frame.SetChoiceCount(3);
    }
    // The rows report themselves as parts from 20 on, so row 1 is part 21. The lower numbers
    // belong to the buttons of the bar.
    TurnInput Choose(std::int32_t row) {
        TurnInput input;
        input.partClicked = 20 + row;
        return input;
    }
};

TEST_F(TgsChoiceWait, GlidesToRowZeroAndTakesTheClickedChoice) {
    host.arrays[0][0] = 99;
    // The choice wait writes its result through the script's first start parameter, which is an
    // address held in 32 bits. CopyStartParameters has to run after this line, or the frame would
    // not know the address.
    host.startParameters[0] = reinterpret_cast<std::uint32_t>(&host.arrays[0][0]);
    frame.CopyStartParameters();
    frame.Scenario().readFlagNumber = 5;
    ShowThree();
    host.turns.assign(12, TurnInput{});
    // The wait first glides the cursor to row 0. A glide of 140 ms takes nine turns, so a click in
    // the twelfth falls in the part where choices are taken.
    host.turns[11] = Choose(1);
    EXPECT_EQ(0, frame.ChoiceWait());
    ASSERT_EQ(1u, host.services.glides.size());
    EXPECT_EQ(std::make_pair(300, 200), host.services.glides[0]);
    // The number of the row has replaced the 99 set above, which shows that the value was really
    // written. The lines after it check that list, count and click catcher are put back for the
    // next text.
    EXPECT_EQ(1u, host.arrays[0][0]);
    EXPECT_EQ(2, list.rowStates[1]);
    EXPECT_FALSE(list.visible);
    EXPECT_TRUE(list.items.empty());
    EXPECT_EQ(0, frame.ChoiceCount());
    EXPECT_TRUE(catcher.enabled);
    EXPECT_EQ(std::vector<std::uint32_t>{12004}, host.services.kindsCancelled);
    EXPECT_TRUE(frame.TestReadFlag(5));
}

// The save needs three things at once: byte 12 set, button 3 not disabled, and a run that is not
// being resumed. Each of the last three rows takes away one of them.
TEST_F(TgsChoiceWait, AutosavesInBank10WithByte12AndButton3ButNotWhenResuming) {
    struct Case {
        const char* what;
        std::uint8_t byte12;
        std::int32_t button3;
        std::uint8_t resuming;
        std::size_t saves;
    } cases[] = {
        {"saves", 1, 1, 0, 1},
        {"byte 12 off", 0, 1, 0, 0},
        {"save disabled", 1, 0, 0, 0},
        {"resuming", 1, 1, 1, 0},
    };
    for (const Case& c : cases) {
        settings()[12] = c.byte12;
        frame.SetButtonState(3, c.button3);
        frame.Modes().resuming = c.resuming;
        host.services.saves.clear();
        ShowThree();
        host.frames = 0;
        host.turns.assign(12, TurnInput{});
        host.turns[11] = Choose(0);
        EXPECT_EQ(0, frame.ChoiceWait()) << c.what;
        ASSERT_EQ(c.saves, host.services.saves.size()) << c.what;
        if (c.saves) EXPECT_EQ(std::make_pair(10, 7), host.services.saves[0]) << c.what;
        // The resuming flag is cleared by the wait itself, so the next choice of the same run can
        // save again.
        EXPECT_EQ(0, frame.Modes().resuming) << c.what;
    }
}

// Skip mode does not choose for the player: the wait still runs until a row is clicked. Byte 6
// then decides whether skip mode is on again afterwards, with button 5 at 2 for on and 1 for
// ready.
TEST_F(TgsChoiceWait, SkipComesBackOnlyWithByte6) {
    for (std::uint8_t byte6 : {0, 1}) {
        settings()[6] = byte6;
        frame.Modes().skipMode = 1;
        ShowThree();
        host.frames = 0;
        host.turns.assign(12, TurnInput{});
        host.turns[11] = Choose(2);
        EXPECT_EQ(0, frame.ChoiceWait());
        EXPECT_EQ(byte6, frame.Modes().skipMode) << int(byte6);
        EXPECT_EQ(byte6 ? 2 : 1, frame.ButtonState(5)) << int(byte6);
        EXPECT_EQ(1, frame.ButtonState(6)) << "auto off";
    }
}

TEST_F(TgsChoiceWait, Button2NeedsByte13AndASnapshot) {
    struct Case {
        std::uint8_t byte13;
        std::int32_t snapshot;
        // The snapshot must return 0 for success. The second row fails it with the byte set, and
        // the third leaves the byte off, so neither condition is enough alone.
        std::int32_t button2;
    } cases[] = {{1, 0, 1}, {1, 1, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        settings()[13] = c.byte13;
        host.services.snapshotResult = c.snapshot;
        // Set to disabled before each case, so a 1 afterwards can only come from this wait.
        frame.SetButtonState(2, 0);
        ShowThree();
        host.frames = 0;
        host.turns.assign(12, TurnInput{});
        host.turns[11] = Choose(0);
        EXPECT_EQ(0, frame.ChoiceWait());
        EXPECT_EQ(c.button2, frame.ButtonState(2)) << int(c.byte13) << " " << c.snapshot;
    }
}

TEST_F(TgsChoiceWait, ButtonsOfTheBarRunTheirActions) {
    ShowThree();
    host.turns.assign(12, TurnInput{});
    host.turns[11].partClicked = 11 - 10;  // quick load
    // The wait returns the pending result of the run here, not a row, and the load itself has been
    // noted but not carried out by the wait.
    EXPECT_EQ(2, frame.ChoiceWait());
    EXPECT_EQ(2, frame.PendingRunResult());
    EXPECT_FALSE(host.services.pendingLoad.empty());
}

TEST_F(TgsChoiceWait, SkipAndAutoAreDisabledWhileChoosing) {
    ShowThree();
    host.onTurn = [&](int turn) {
        // These states hold only during the choosing: on return the list is hidden and the catcher
        // enabled again. They are therefore checked from inside a turn, late enough for the glide
        // to be over.
        if (turn == 12) {
            EXPECT_EQ(0, frame.ButtonState(5));
            EXPECT_EQ(0, frame.ButtonState(6));
            EXPECT_FALSE(catcher.enabled);
            EXPECT_TRUE(list.visible);
            // No turns are scripted in this test, so the hook sets the input itself and thereby
            // lets the wait end.
            host.services.input = Choose(0);
        }
    };
    EXPECT_EQ(0, frame.ChoiceWait());
}

// The wait finds the held entry by its sequence number and not by its position, because the
// history may be resized or cleared between showing the choices and taking one.
TEST_F(TgsChoiceWait, TheTakenChoiceIsRecordedByTheEntrysNumberEvenAfterAShrink) {
    struct Case {
        const char* what;
        std::int32_t shrinkTo;  // 0: no resize
        std::int32_t taken;     // in the entry afterwards, -1 gone
    } cases[] = {
        {"kept", 0, 1},
        {"the entry survives a shrink to one", 1, 1},
        {"cleared in between", -1, -1},
    };
    for (const Case& c : cases) {
        TextHistoryStore& history = frame.History();
        history.Resize(10);
        history.Clear();
        // Puts a line in front of the list. The shrink to one entry drops this line and moves the
        // list from position 1 to 0, where a remembered position would miss it.
        history.AddTextLine("before", 6, 10, nullptr, nullptr, 0);
        ASSERT_EQ(0, history.BeginChoiceList(2));
        history.AddChoice("a", 1);
        history.AddChoice("b", 1);
        std::uint32_t sequence = 0;
        ASSERT_EQ(0, history.EndChoiceList(&sequence));
        frame.HoldChoiceEntry(sequence);
        // The settings action re-applies the history size between op 13 and op 17.
        if (c.shrinkTo > 0) history.Resize(c.shrinkTo);
        // With the entry gone there is nothing to record. The wait must still return 0 and must
        // not write into some other entry.
        if (c.shrinkTo < 0) history.Clear();
        ShowThree();
        host.frames = 0;
        host.turns.assign(12, TurnInput{});
        host.turns[11] = Choose(1);
        EXPECT_EQ(0, frame.ChoiceWait()) << c.what;
        const HistoryEntry* last = history.Count() ? history.Entry(history.Count() - 1) : nullptr;
        if (c.taken < 0) {
            EXPECT_EQ(nullptr, last) << c.what;
        } else {
            ASSERT_NE(nullptr, last) << c.what;
            EXPECT_EQ(TextHistoryStore::kChoiceList, last->kind) << c.what;
            EXPECT_EQ(c.taken, last->taken) << c.what;
        }
    }
}

TEST_F(TgsChoiceWait, ShowChoicesFillsListAndHistoryWithOp19sMarks) {
    frame.Scenario().readFlagNumber = 6;
    // The mark is set before the choices exist and applies to the next list by row number, here to
    // "south". ShowChoices clears the marks, or they would disable rows of a later list.
    frame.MarkChoiceDisabled(1);
    const char* const choices[] = {"north", "south", "east"};
    EXPECT_EQ(0, frame.ShowChoices(choices, 3, 1));
    EXPECT_EQ(0, host.frames) << "no text was handed over: no click wait";
    EXPECT_TRUE(frame.TestReadFlag(6));
    EXPECT_EQ(0, frame.choicesShown);
    ASSERT_EQ(3u, list.items.size());
    EXPECT_EQ("south", list.items[1].first);
    EXPECT_EQ((std::vector<bool>{false, true, false}),
              (std::vector<bool>{list.items[0].second, list.items[1].second, list.items[2].second}));
    EXPECT_EQ(3, frame.ChoiceCount());
    EXPECT_FALSE(frame.ChoiceDisabled(1)) << "the marks are used up";
    const HistoryEntry* entry = frame.History().Entry(frame.History().Count() - 1);
    ASSERT_NE(nullptr, entry);
    ASSERT_EQ(3u, entry->choices.size());
    // The history stores the reverse of the list's mark: 0 for the disabled row and 1 for a row
    // that can be taken.
    EXPECT_EQ(0, entry->choices[1].flag);
    EXPECT_EQ(1, entry->choices[2].flag);

    host.turns.assign(12, TurnInput{});
    host.turns[11] = Choose(2);
    EXPECT_EQ(0, frame.ChoiceWait());
    EXPECT_EQ(2, frame.History().Entry(frame.History().Count() - 1)->taken);
    // The flag's number is the base plus the row, 1 + 2 = 3 for "east". Flag 2, which would belong
    // to "south", stays clear.
    EXPECT_TRUE(frame.CurrentFlags()->choiceFlags.Test(1 + 2)) << "the taken choice's flag from the base";
    EXPECT_FALSE(frame.CurrentFlags()->choiceFlags.Test(1 + 1));
}

// A resumed run has its text on screen but has not waited for it, so ShowChoices does that wait
// before it builds the list. Nine texts are offered and the ninth is dropped without an error.
TEST_F(TgsChoiceWait, ShowChoicesWaitsForTheTextWhenResumingAndTakesAtMostEight) {
    frame.Modes().resuming = 1;
    const char* const choices[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
    EXPECT_EQ(0, frame.ShowChoices(choices, 9, 0));
    EXPECT_EQ(1, host.frames) << "the resumed text's click wait (mode 0) ends once it is shown";
    EXPECT_EQ(0, frame.Modes().resuming);
    EXPECT_EQ(8u, list.items.size());
    EXPECT_EQ(8, frame.ChoiceCount());
}

// A choice a resumed state brought back writes its own value when taken (a row with -1 writes its
// number, as op 13's rows do), and its flag marks a disabled row.
TEST_F(TgsChoiceWait, ARebuiltChoiceWritesItsStoredValue) {
    // A value that neither a row number nor the stored 42 can give, so a write that did not happen
    // would show.
    host.arrays[0][0] = 99;
    host.startParameters[0] = reinterpret_cast<std::uint32_t>(&host.arrays[0][0]);
    frame.CopyStartParameters();
    // The first choice has no value of its own and is disabled, while the second stores 42. The
    // block is first only kept, and RebuildAfterLoad then turns it into rows and a count.
    ASSERT_TRUE(frame.KeepScreenBlock(testsupport::TgsScreenBlockWriter().Choices(30, {{"A", -1, 1}, {"B", 42, 0}}).Bytes()));
    ASSERT_EQ(0, frame.RebuildAfterLoad());
    ASSERT_EQ(2, frame.ChoiceCount());
    ASSERT_EQ(2u, list.items.size());
    EXPECT_EQ("B", list.items[1].first);
    EXPECT_EQ((std::vector<bool>{true, false}), (std::vector<bool>{list.items[0].second, list.items[1].second}));
    host.turns.assign(12, TurnInput{});
    host.turns[11] = Choose(1);
    EXPECT_EQ(0, frame.ChoiceWait());
    // Row 1 was taken, but its stored value is written in place of the row number.
    EXPECT_EQ(42u, host.arrays[0][0]);
}

TEST_F(TgsChoiceWait, QuitReturnsMinusOne) {
    ShowThree();
    // Twenty frames are more than the nine of the glide, so the quit comes while the wait is
    // taking choices. The quit on the first frame is covered by the test of all waits.
    host.framesBeforeQuit = 20;
    EXPECT_EQ(-1, frame.ChoiceWait());
}

// The load button of op 13's wait runs "SaveLoad", whose SOB code loads a state of the frame (as
// command 44 does). Op 13 holds its choice texts, which lie in the running module, across that
// wait: the module stays until the run returns, the wait ends as for a chosen load, op 13 sets up
// no choices, the run ends with 2, and then the loaded state is in effect.
TEST_F(TgsChoiceWait, ALoadFromTheWaitOfOp13KeepsTheModuleOfItsChoiceTexts) {
    using testsupport::TobOperand;
    testsupport::TobWriter tob;
    tob.Text("Q");
    tob.Instruction(13, testsupport::TobCondition::Always(),
                    {TobOperand::Omitted(), TobOperand::String("LEFT"), TobOperand::String("RIGHT"),
                     TobOperand::Omitted(), TobOperand::Omitted(), TobOperand::Omitted(), TobOperand::Omitted(),
                     TobOperand::Omitted(), TobOperand::Omitted(), TobOperand::Number(0)});
    tob.Text("after");
    host.files["SCRIPT\\START.TOB"] = tob.Bytes();
    // Lets go of the empty START module loaded by the fixture, so that StartScript reads the new
    // file.
    frame.ReleaseModules();
    ASSERT_EQ(0, frame.StartScript("START"));
    // Without message windows the text is handed to none; op 13 of a resumed run waits all the same.
    frame.Modes().resuming = 1;
    // Kept to compare addresses before and after the load, not to reach into the module, which may
    // be gone by the end.
    const TgsModule* const running = frame.Modules().current;
    // A value no call here is expected to return. If it is still there at the end, the step was
    // not reached at all, which a plain 0 would hide.
    std::int32_t saved = 12345;
    std::int32_t loaded = 12345;
    const TgsModule* currentAfter = nullptr;
    // Saves the state and loads it back at once, all from inside the wait. The module is noted
    // straight after the load, because that is the moment at which a replaced module would leave
    // op 13 with dead choice texts.
    CommandAction() = [&] {
        std::vector<std::uint8_t> state(frame.FrameStateSize(false));
        ByteCursor writer(state.data(), state.size());
        saved = frame.SaveFrameState(&writer, false);
        if (saved != 0) return;
        ByteCursor reader(static_cast<const void*>(state.data()), state.size());
        loaded = frame.LoadFrameState(&reader, false);
        currentAfter = frame.Modules().current;
    };
    // Builds a command block of two operations: the first calls the function above by its address,
    // and the second ends the block.
    std::vector<std::uint8_t> saveLoad = TurnHost::Op(6, reinterpret_cast<std::uint32_t>(&RunCommandAction));
    const std::vector<std::uint8_t> end = TurnHost::Op(0);
    saveLoad.insert(saveLoad.end(), end.begin(), end.end());
    host.sobModules["SaveLoad"] = saveLoad;
    host.turns.assign(1, TurnInput{});
    host.turns[0].partClicked = 4;
    const std::int32_t result = frame.Run();
    // The action refers to locals of this test. It is emptied before the first ASSERT, since a
    // failing one returns at once and would leave the references dangling.
    CommandAction() = nullptr;
    ASSERT_EQ(0, saved) << "the load button ran the script";
    EXPECT_EQ(0, loaded);
    EXPECT_EQ(running, currentAfter) << "the module of the choice texts stays during the wait";
    EXPECT_EQ(2, result) << "the run ended as for a chosen load";
    EXPECT_EQ(2, frame.PendingRunResult());
    EXPECT_TRUE(list.items.empty()) << "op 13 set up no choices";
    // The loaded state is no longer waiting to be put in: Run has done that after op 13 gave up
    // its texts, which is why the current module differs only now.
    EXPECT_FALSE(frame.LoadLanded());
    ASSERT_NE(nullptr, frame.Modules().current);
    EXPECT_NE(running, frame.Modules().current) << "the loaded state went in when the run returned";
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
