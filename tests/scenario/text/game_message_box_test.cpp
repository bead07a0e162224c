// The game's message box and notice on the UI bench: the real part group, frame buttons and
// canvas, box pictures written as ELG files (one colour each), a scripted frame function that
// moves the pointer, feeds the turn's input and steps the motion scheduler.
#include "framework/runtime/time_span.h"
#include "scenario/text/game_message_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "effects/motion/motion_tasks.h"
#include "framework/images/elg_image_loader.h"
#include "framework/interfaces/task_scheduling.h"
#include "graphics/sprites/sprite_list.h"
#include "scenario/ui/frame_button_part.h"
#include "scenario/ui/ui_part.h"
#include "tests/support/ui_bench.h"
#include "tests/support/ui_test_group.h"
#include "tools/content/elg_writer.h"

namespace SORAHANE_TEST_FILE {
namespace {

using testsupport::EncodeElgPicture;

// Runs the message box and its notice against a scripted host and checks their places, pixels,
// answers, sounds and clean-up. BoxBench is both the fixture and the GameMessageBoxHost: Show
// calls back into RunFrame, which plays one TurnInput per turn, while turnHook looks at the box
// from inside that loop. The counter frames picks the script entry and times the glides, so a test
// that calls Show again and relies on its script sets it back to 0 first. Each picture has one
// colour of its own, so a single pixel tells which picture lies there.
struct Picture {
    const char* name;
    std::uint16_t width;
    std::uint16_t height;
    std::uint32_t colour;
};
const Picture kPictures[] = {
    {"IF_LT", 14, 13, 0xFF100000}, {"IF_RT", 14, 13, 0xFF200000},   {"IF_LB", 14, 13, 0xFF300000},
    {"IF_RB", 14, 13, 0xFF400000}, {"IF_TBAR", 1, 13, 0xFF000100},  {"IF_BBAR", 1, 13, 0xFF000200},
    {"IF_LBAR", 14, 1, 0xFF000300}, {"IF_RBAR", 14, 1, 0xFF000400}, {"IF_OK2", 90, 24, 0xFF000010},
    {"IF_OK", 90, 24, 0xFF000020},  {"IF_CANCL", 90, 24, 0xFF000030}, {"IF_YES", 90, 24, 0xFF000040},
    {"IF_NO", 90, 24, 0xFF000050},
};
// An unlisted name gives 0, a colour no picture in the table has, so a misspelt name fails the
// comparison instead of matching by chance.
std::uint32_t ColourOf(const std::string& name) {
    for (const Picture& p : kPictures) {
        if (name == p.name) return p.colour;
    }
    return 0;
}

// One turn of the scripted frame function: where the pointer is and what is pressed.
struct TurnInput {
    std::int32_t x = 300;
    std::int32_t y = 300;
    std::string input;  // "", "click", "right", "escape", "quit"
};

// The box works on the real group and canvas, which belong to the base and so outlive the members
// declared here.
class BoxBench : public testsupport::UiBench, public GameMessageBoxHost {
protected:
    // At 16 ms a turn this is 3.2 seconds of test time.
    static constexpr std::int32_t kMostFrames = 200;

    void SetUp() override {
        UiBench::SetUp();
        // A failed ASSERT in the base's SetUp only returns from that function, so the failure has
        // to be asked for here before going on.
        if (HasFatalFailure()) return;
        ASSERT_EQ(0, m_images.RegisterBuiltin(new ElgImageLoader, ElgImageLoader::kExtensions,
                                              ElgImageLoader::kTypeString, 1, nullptr, nullptr, nullptr));
        // The pictures must lie on disk before a test shows a box, under the SYS folder and with
        // the names in the table.
        ASSERT_TRUE(CreateDirectoryA(Game("SYS").c_str(), nullptr));
        for (const Picture& p : kPictures) {
            const std::vector<std::uint32_t> pixels(static_cast<std::size_t>(p.width) * p.height, p.colour);
            ASSERT_TRUE(testsupport::WriteFile(Game(std::string("SYS\\") + p.name + ".ELG"), EncodeElgPicture(32, p.width, p.height, pixels)));
        }
        box.Setup(&group, this);
    }
    void TearDown() override {
        // The notice is cancelled while the scheduler and canvas still stand. The scheduler is
        // declared after the box and is therefore destroyed before it.
        box.CancelNotice();
        group.SetTooltipFont(nullptr);
        UiBench::TearDown();
    }

    // GameMessageBoxHost.
    std::uint32_t Now() override { return clock().Milliseconds(); }
    // Plays one turn in a fixed order: the hook, the clock, the pointer, the input, the due
    // motions, then the redraw. Answering 0 tells the caller that the program quits, which Show
    // and a waiting glide turn into -1.
    std::int32_t RunFrame() override {
        // A loop that never ends fails its test instead of hanging the run.
        if (++frames > kMostFrames) return 0;
        // Turns count from 1, so turn 1 plays script[0]. Once the script has run out, each further
        // turn repeats `after`.
        TurnInput turn = frames - 1 < static_cast<std::int32_t>(script.size()) ? script[frames - 1] : after;
        // Quitting leaves before the hook and the clock, so a quit turn is not observed and takes
        // no time.
        if (turn.input == "quit") return 0;
        // The hook comes before this turn's input and motions, so on turn 1 it sees the box just
        // as Show laid it out.
        if (turnHook) turnHook(frames);
        clock().AdvanceMs(16);
        app.gameCursor = {turn.x, turn.y};
        if (turn.input == "click") Feed("click");
        if (turn.input == "escape") Feed("escape");
        if (turn.input == "right") {
            // Press and release arrive within one turn, before the poll, so a single script entry
            // makes a whole right click.
            app.Input().OnRightButtonDown();
            app.Input().OnRightButtonUp();
        }
        // The events fed above have to be there before the poll for this turn to see them.
        app.Input().Poll();
        scheduler.RunDue(clock().Milliseconds());
        Redraw();
        return 1;
    }
    // Clearing withScheduler or withList makes the host answer null, which is how the tests reach
    // the refusals.
    TaskScheduler* MotionScheduler() override { return withScheduler ? &scheduler : nullptr; }
    SpriteList* ScreenSpriteList() override { return withList ? &canvas.Sprites() : nullptr; }
    // Records the request and moves nothing. The glide counts as running for three frames: started
    // at frame 0, it ends when frames reaches 3.
    ScheduledTask* StartCursorGlide(std::int32_t x, std::int32_t y, TimeSpan ms) override {
        glides.push_back({x, y, static_cast<std::int32_t>(ms.Ms())});
        glideEnd = frames + 3;
        // The address of glideEnd serves as a non-null handle. It is only compared, never
        // followed, because no task stands behind it.
        return reinterpret_cast<ScheduledTask*>(&glideEnd);
    }
    // Both the handle and the frame count must fit, so a foreign or null task counts as finished
    // at once.
    bool GlideRunning(ScheduledTask* task) override {
        return task == reinterpret_cast<ScheduledTask*>(&glideEnd) && frames < glideEnd;
    }
    bool TooltipsOn() override { return true; }
    TimeSpan TooltipDelay() override { return TimeSpan::Of<750>(); }

    // The text's measured size in the box font.
    void TextSize(const char* text, std::int32_t* w, std::int32_t* h) {
        std::int32_t size[2] = {0, 0};
        // Measures with the box's own font, so the expected sizes follow that font and need no
        // fixed numbers.
        box.BoxFont()->TextExtent(text, size, nullptr, nullptr, true, nullptr);
        *w = size[0];
        *h = size[1];
    }
    // The box's place, size and its buttons' places, read on the first turn of the loop.
    struct Seen {
        RECT box = {0, 0, 0, 0};
        std::vector<POINT> buttons;
        std::vector<std::uint32_t> pixels;
        std::int32_t members = 0;
    };
    // Installs a hook that fills `seen` on turn 1 only. The hook keeps the pointer, so `seen` must
    // live as long as turns with this hook can run; the probes are copied. Probe points count from
    // the box picture's own corner, not from the screen's.
    void WatchFirstTurn(Seen* seen, std::vector<POINT> probes = {}) {
        turnHook = [this, seen, probes](std::int32_t frame) {
            if (frame != 1 || !box.ShownBox()) return;
            Sprite* sprite = box.ShownBox();
            Image* image = static_cast<Image*>(sprite->GetImage());
            seen->box = {sprite->X(), sprite->Y(), sprite->X() + image->Width(), sprite->Y() + image->Height()};
            // Members are read in group order, which makes buttons[0] the left button and
            // buttons[1] the right one.
            for (UiPart* part : group.Members()) seen->buttons.push_back({part->GetX(), part->GetY()});
            for (const POINT& p : probes) seen->pixels.push_back(image->GetPixel(p.x, p.y));
            seen->members = static_cast<std::int32_t>(group.Members().size());
        };
    }

    GameMessageBox box;
    TaskScheduler scheduler{clock()};
    std::vector<TurnInput> script;
    // With its default input this keeps the pointer at 300, 300 and presses nothing, so a box that
    // waits for an answer runs into the frame limit.
    TurnInput after;
    std::function<void(std::int32_t)> turnHook;
    std::int32_t frames = 0;
    std::int32_t glideEnd = 0;
    struct Glide {
        std::int32_t x, y, ms;
    };
    std::vector<Glide> glides;
    bool withList = true;
    bool withScheduler = true;
    testsupport::Journal journal;
};

// The smallest text area is 194 x 69, and the frame adds 60 and 73, which gives 254 x 142. On the
// 1024 x 576 screen the centred corner is (1024 - 254) / 2 = 385 and (576 - 142) / 2 = 217.
TEST_F(BoxBench, AShortTextGivesTheSmallestBoxCentred) {
    Seen seen;
    WatchFirstTurn(&seen);
    script = {{300, 300, "right"}};
    EXPECT_EQ(0, box.Show(1, "OK?", -1, -1, -1, nullptr));
    EXPECT_EQ(385, seen.box.left);
    EXPECT_EQ(217, seen.box.top);
    EXPECT_EQ(254, seen.box.right - seen.box.left);
    EXPECT_EQ(142, seen.box.bottom - seen.box.top);
    ASSERT_EQ(2u, seen.buttons.size());
    // Between the 14 pixel side bars lie 254 - 28 = 226 pixels. Two buttons of 90 with a gap of 12
    // take 192, so the first starts at 385 + 14 + 17 = 416.
    EXPECT_EQ(385 + 14 + (226 - 192) / 2, seen.buttons[0].x);
    EXPECT_EQ(217 + 142 - 40, seen.buttons[0].y);
    EXPECT_EQ(seen.buttons[0].x + 102, seen.buttons[1].x);
}

// Checks that text and button set act separately: the text alone sizes the box, the set only
// shifts the buttons. A lone OK in the smallest box at x 40 starts at 40 + 14 + (226 - 90) / 2 =
// 122.
TEST_F(BoxBench, TextsAndButtonSetsSizeTheBox) {
    const std::string wide(60, 'W');
    const struct {
        const char* name;
        std::uint32_t flags;
        std::string text;
        std::int32_t buttons;
        std::int32_t setWidth;
    } cases[] = {
        {"one OK button", 0, "Hi", 1, 90},
        {"OK and Cancel", 1, "Hi", 2, 192},
        {"Yes and No", 2, wide, 2, 192},
        {"set 3 is Yes and No", 3, "line one\nline two\nline three\nline four\nline five", 2, 192},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::int32_t tw = 0, th = 0;
        TextSize(c.text.c_str(), &tw, &th);
        // The minimum applies to each side on its own, so a long single line widens the box
        // without making it taller, and many lines do the reverse.
        const std::int32_t w = std::max(tw, 194);
        const std::int32_t h = std::max(th, 69);
        Seen seen;
        WatchFirstTurn(&seen);
        // The hook acts on turn 1 only and the script is indexed from turn 1, so each case has to
        // start the count afresh.
        frames = 0;
        script = {{0, 0, "escape"}};
        EXPECT_EQ(0, box.Show(c.flags, c.text.c_str(), 40, 30, -1, nullptr));
        EXPECT_EQ(w + 60, seen.box.right - seen.box.left);
        EXPECT_EQ(h + 73, seen.box.bottom - seen.box.top);
        ASSERT_EQ(static_cast<std::size_t>(c.buttons), seen.buttons.size());
        EXPECT_EQ(40 + 14 + (w + 32 - c.setWidth) / 2, seen.buttons[0].x);
        EXPECT_EQ(30 + h + 73 - 40, seen.buttons[0].y);
    }
    std::int32_t tw = 0, th = 0;
    TextSize(wide.c_str(), &tw, &th);
    // Guards the table above: were the text no wider than 194, its case would prove nothing about
    // widening.
    EXPECT_GT(tw, 194) << "the long text widens the box";
}

// Probes the outer pixel of each corner, both ends of the top bar, one point on each other bar,
// two opposite corners of the fill and the first pixel of each button. The bar pictures are one
// pixel thick, so the two top bar probes at x 14 and 239 show that the bar is carried over the
// whole width.
TEST_F(BoxBench, CornersBarsFillAndButtonPicturesLieWhereTheyBelong) {
    Seen seen;
    const std::int32_t w = 194, h = 69;
    const std::vector<POINT> probes = {{0, 0},        {w + 46, 0},     {0, h + 60},     {w + 59, h + 72}, {14, 0},
                                       {w + 45, 5},   {20, h + 60},    {0, 13},         {w + 46, h + 59}, {14, 13},
                                       {w + 45, h + 59}, {14 + 17, h + 33}, {14 + 17 + 102, h + 33}};
    const std::uint32_t fill = GameMessageBox::kFillColour;
    const std::uint32_t expected[] = {ColourOf("IF_LT"),   ColourOf("IF_RT"),   ColourOf("IF_LB"),   ColourOf("IF_RB"),
                                      ColourOf("IF_TBAR"), ColourOf("IF_TBAR"), ColourOf("IF_BBAR"), ColourOf("IF_LBAR"),
                                      ColourOf("IF_RBAR"), fill,                fill,                ColourOf("IF_OK"),
                                      ColourOf("IF_CANCL")};
    WatchFirstTurn(&seen, probes);
    script = {{0, 0, "escape"}};
    EXPECT_EQ(0, box.Show(1, "", -1, -1, -1, nullptr));
    ASSERT_EQ(probes.size(), seen.pixels.size());
    for (std::size_t i = 0; i < probes.size(); ++i) {
        // The alpha byte is left out here, because only the fill's alpha is checked, on its own
        // below.
        EXPECT_EQ(expected[i] & 0xFFFFFF, seen.pixels[i] & 0xFFFFFF) << "at " << probes[i].x << "," << probes[i].y;
    }
    // Probe 9 is (14, 13), the first pixel inside the frame.
    EXPECT_EQ(fill, seen.pixels[9]) << "the fill keeps its alpha";
}

// Records the box on every turn, then takes the widest frame as the waiting one and the first and
// last frames as parts of the zooms. The centre has to stay at 385 + 127 = 512 throughout, within
// one pixel for halves lost to whole numbers.
TEST_F(BoxBench, Bit7ZoomsTheBoxInAndOutFromItsCentreWithTheButtonsHidden) {
    struct Frame {
        RECT bounds;
        bool buttonsShown;
    };
    std::vector<Frame> seen;
    turnHook = [&](std::int32_t) {
        if (!box.ShownBox()) return;
        Frame frame{box.ShownBox()->BoundsRef(), false};
        // One visible member is enough to mark the frame, so the false expected at both ends means
        // that every button is hidden there.
        for (UiPart* part : group.Members()) frame.buttonsShown = frame.buttonsShown || part->IsVisible();
        seen.push_back(frame);
    };
    // Escape comes on every turn, so the box closes as soon as it takes input, and the length of
    // the zoom need not be known.
    after = {100, 100, "escape"};
    EXPECT_EQ(0, box.Show(1 | GameMessageBox::kZoom, "?", -1, -1, -1, nullptr));
    // Makes sure that there are frames on both sides of the widest one before front and back are
    // compared with it.
    ASSERT_GE(seen.size(), 6u);
    const auto widest = std::max_element(seen.begin(), seen.end(), [](const Frame& a, const Frame& b) {
        return a.bounds.right - a.bounds.left < b.bounds.right - b.bounds.left;
    });
    EXPECT_EQ(385, widest->bounds.left);
    EXPECT_EQ(217, widest->bounds.top);
    EXPECT_EQ(254, widest->bounds.right - widest->bounds.left);
    EXPECT_EQ(142, widest->bounds.bottom - widest->bounds.top);
    EXPECT_TRUE(widest->buttonsShown) << "the buttons show while the box waits";
    EXPECT_LT(seen.front().bounds.right - seen.front().bounds.left, 254) << "it starts small";
    EXPECT_FALSE(seen.front().buttonsShown);
    EXPECT_LT(seen.back().bounds.right - seen.back().bounds.left, 254) << "it ends small";
    EXPECT_FALSE(seen.back().buttonsShown);
    for (const Frame& frame : seen) {
        EXPECT_NEAR(385 + 127, (frame.bounds.left + frame.bounds.right) / 2, 1) << "about the centre";
    }
    EXPECT_EQ(0, canvas.Sprites().Count());

    // Quitting while it zooms in ends the call; the motion goes at the scheduler's next run.
    turnHook = nullptr;
    frames = 0;
    // Quits on the second turn, while the box is still growing.
    script = {{100, 100, ""}, {100, 100, "quit"}};
    EXPECT_EQ(-1, box.Show(1 | GameMessageBox::kZoom, "?", -1, -1, -1, nullptr));
    EXPECT_EQ(0, canvas.Sprites().Count());
    EXPECT_TRUE(group.Members().empty());
    scheduler.RunDue(clock().Milliseconds() + 16);
    EXPECT_EQ(0, scheduler.TaskCount());
}

// A place of -2 puts the box where its default button lies under the pointer. The left edge is
// held between 2 and 1024 - 254 + 2 = 772, the top between 0 and 576 - 142 = 434. With the pointer
// at x 10 the wanted 10 - 76 = -66 becomes 2, and at y 570 the wanted 456 becomes 434.
TEST_F(BoxBench, UnderThePointerTheDefaultButtonComesClampedToTheScreen) {
    // The default button's centre inside a 254 x 142 box: the first of a pair at (31 + 45,
    // 102 + 12), the second 102 further right.
    const struct {
        const char* name;
        std::int32_t px, py, defaultButton;
        std::int32_t x, y;
    } cases[] = {
        {"in the middle", 500, 300, 0, 500 - 76, 300 - 114},
        {"the second button", 500, 300, 1, 500 - 178, 300 - 114},
        {"near the left edge", 10, 300, 0, 2, 300 - 114},
        {"near the right edge", 1010, 300, 0, 1024 - 254 + 2, 300 - 114},
        {"near the top", 500, 20, 0, 500 - 76, 0},
        {"near the bottom", 500, 570, 0, 500 - 76, 576 - 142},
        {"parked: centred", 1023, 575, 0, 385, 217},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The pointer is set before Show, since the box takes its place from it before the first
        // frame runs.
        app.gameCursor = {c.px, c.py};
        Seen seen;
        WatchFirstTurn(&seen);
        frames = 0;
        glides.clear();
        script.clear();
        after = {c.px, c.py, "escape"};
        EXPECT_EQ(0, box.Show(1, "", -2, 0, c.defaultButton, nullptr));
        EXPECT_EQ(c.x, seen.box.left);
        EXPECT_EQ(c.y, seen.box.top);
        if (c.px == 1023) {
            EXPECT_TRUE(glides.empty()) << "a parked pointer stays; the button takes the focus";
        } else {
            // The glide goes to the default button's centre.
            ASSERT_EQ(1u, glides.size());
            // The target is counted from the clamped box. Near the left edge the glide goes to 2 +
            // 76 = 78, away from the pointer's own 10.
            EXPECT_EQ(c.x + (c.defaultButton ? 178 : 76), glides[0].x);
            EXPECT_EQ(c.y + 114, glides[0].y);
            EXPECT_EQ(140, glides[0].ms);
        }
    }
}

// Channel 1 sounds for a lone OK, 0 for the accepting button of a pair and 2 for each way of
// declining, while bit 6 silences the answer. A lone OK starts at 385 + 14 + 68 = 467, so its
// centre is 512.
TEST_F(BoxBench, ResultsAndTheirSounds) {
    EnableSound();
    for (std::int32_t channel : {0, 1, 2}) ASSERT_EQ(0, sound->LoadChannel(channel, "tick.tsn", 0, false));
    // Buttons of a centred box: the first at (416..505, 319..342), the second 102 further right.
    const struct {
        const char* name;
        std::uint32_t flags;
        TurnInput input;
        std::int32_t result;
        std::vector<std::int32_t> sounds;
    } cases[] = {
        {"OK alone", 0, {385 + 82 + 45, 330, "click"}, 1, {1}},
        {"OK of a pair", 1, {430, 330, "click"}, 1, {0}},
        {"Yes, silent by bit 6", 2 | 0x40, {430, 330, "click"}, 1, {}},
        {"Cancel", 1, {532, 330, "click"}, 0, {2}},
        {"No", 2, {532, 330, "click"}, 0, {2}},
        {"the second pointer button", 2, {100, 100, "right"}, 0, {2}},
        {"the cancel action", 0, {100, 100, "escape"}, 0, {2}},
        {"a click beside the buttons goes on", 1, {100, 100, "click"}, -1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frames = 0;
        // The pointer rests on the button for one turn before the press and one after it, so
        // entering, pressing and releasing fall on separate turns.
        TurnInput hover = c.input;
        hover.input = "";
        // A click fires on the turn after the press, when the button is up.
        script = {hover, c.input, hover};
        // A click that answers nothing reaches this fourth turn and ends the call with -1.
        after = {100, 100, "quit"};
        const std::int32_t result = box.Show(c.flags, "?", -1, -1, -1, nullptr);
        EXPECT_EQ(c.result, result);
        std::vector<std::int32_t> played;
        for (std::int32_t channel : TakePlaying()) {
            // Keeps the answer sounds only; sounds on higher channels, such as those of the
            // buttons themselves, are not under test here.
            if (channel <= 2) played.push_back(channel);
        }
        EXPECT_EQ(c.sounds, played);
        EXPECT_EQ(0, canvas.Sprites().Count());
        EXPECT_TRUE(group.Members().empty());
    }
}

// Show pushes the group's state only when parts are there to be set aside, and pops only what it
// pushed. An unmatched pop would bring back the caller's saved list too early.
TEST_F(BoxBench, TheGroupStateIsPoppedOnlyWhenPushedAndEverythingGoes) {
    testsupport::TestPart outer(journal, "outer", 10, 10, 20, 20);
    ASSERT_EQ(0, group.InsertPart(&outer, -1));
    const std::int32_t sprites = canvas.Sprites().Count();
    Seen seen;
    WatchFirstTurn(&seen);
    script = {{0, 0, "escape"}};
    EXPECT_EQ(0, box.Show(0, "x", -1, -1, -1, nullptr));
    EXPECT_EQ(1, seen.members) << "the OK button alone: the outer part rests while the box runs";
    ASSERT_EQ(1u, seen.buttons.size());
    EXPECT_NE(outer.GetX(), seen.buttons[0].x);
    EXPECT_EQ(std::vector<UiPart*>{&outer}, group.Members());
    EXPECT_EQ(0, group.SavedStateCount());
    EXPECT_EQ(sprites, canvas.Sprites().Count());

    // With an empty list nothing is pushed, so nothing may be popped: the saved list stays.
    ASSERT_EQ(0, group.PushState());
    frames = 0;
    script.clear();
    after = {0, 0, "quit"};
    EXPECT_EQ(-1, box.Show(0, "x", -1, -1, -1, nullptr)) << "the frame function quits";
    EXPECT_EQ(1, group.SavedStateCount());
    EXPECT_TRUE(group.Members().empty());
    EXPECT_EQ(sprites, canvas.Sprites().Count());
    // Brings the outer part back so that it can be taken out before it goes out of scope.
    ASSERT_EQ(0, group.PopState());
    group.RemovePart(&outer);
}

// A box whose picture cannot be made.
class RefusingBox : public GameMessageBox {
protected:
    // A non-zero answer reports failure, so Show has to give up after its preparations have begun.
    std::int32_t CreateBoxImage(Image&, std::int32_t, std::int32_t) override { return 2; }
};

// Besides the answer -2, each refusal has to come before any frame runs and leave group, saved
// states and sprites as they were.
TEST_F(BoxBench, WhatCannotShowAnswersMinusTwoAndLeavesNothing) {
    testsupport::TestPart outer(journal, "outer", 10, 10, 20, 20);
    ASSERT_EQ(0, group.InsertPart(&outer, -1));
    RefusingBox refusing;
    refusing.Setup(&group, this);
    EXPECT_EQ(-2, refusing.Show(1, std::string(5000, 'W').c_str(), -1, -1, 0, nullptr));
    EXPECT_EQ(0, frames);
    EXPECT_EQ(std::vector<UiPart*>{&outer}, group.Members());
    EXPECT_EQ(0, group.SavedStateCount());
    EXPECT_EQ(0, canvas.Sprites().Count());
    box.Setup(&group, this);

    // Show gets a null list here, so the host's list is the one it would need.
    withList = false;
    EXPECT_EQ(-2, box.Show(1, "x", -1, -1, 0, nullptr)) << "no sprite list";
    GameMessageBox lone;
    // A list is handed over this time, which leaves the missing group as the reason for the
    // refusal.
    EXPECT_EQ(-2, lone.Show(1, "x", -1, -1, 0, &canvas.Sprites())) << "no group";
    EXPECT_EQ(0, frames);
    group.RemovePart(&outer);
}

// After the delay of 100 ms the notice rises 25 pixels in 400 ms, stays 1200 ms, then sinks and
// fades in 400 ms. At 300 ms it is halfway up, at 576 - 12.5, and at 1900 ms halfway down with
// alpha 255 / 2.
TEST_F(BoxBench, TheNoticeRisesStaysAndSinksAfterItsDelay) {
    clock().SetMs(10000);
    ASSERT_EQ(0, box.ShowNotice("Saved", TimeSpan::Of<100>()));
    Sprite& sprite = box.NoticeSprite();
    EXPECT_EQ(&canvas.Sprites(), sprite.List());
    EXPECT_EQ(12, sprite.X());
    EXPECT_EQ(576, sprite.Y());
    EXPECT_GT(box.NoticeImage().Width(), 0);
    ASSERT_NE(nullptr, box.IsNoticeRunning());
    const struct {
        std::uint32_t ms;
        std::int32_t y;
        std::int32_t alpha;
    } steps[] = {{0, 576, 255}, {100, 576, 255}, {300, 563, 255}, {500, 551, 255},
                 {1700, 551, 255}, {1900, 563, 127}};
    for (const auto& s : steps) {
        // The scheduler gets its times directly; the clock itself stays at 10000 during these
        // steps.
        scheduler.RunDue(10000 + s.ms);
        EXPECT_EQ(12, sprite.X()) << s.ms;
        EXPECT_NEAR(s.y, sprite.Y(), 1) << s.ms;
        EXPECT_NEAR(s.alpha, sprite.Alpha(), 2) << s.ms;
    }
    scheduler.RunDue(10000 + 2100);
    EXPECT_EQ(576, sprite.Y());
    EXPECT_EQ(nullptr, box.IsNoticeRunning()) << "the motion ended";

    // A new notice replaces the old one and reuses the sprite; a null text only removes it.
    // (A cancelled task leaves the scheduler at its next run.)
    ASSERT_EQ(0, box.ShowNotice("One", TimeSpan::Zero()));
    ASSERT_EQ(0, box.ShowNotice("Two", TimeSpan::Zero()));
    scheduler.RunDue(clock().Milliseconds());
    // One task and one sprite after two notices show that the first was cancelled and the sprite
    // was not listed twice.
    EXPECT_EQ(1, scheduler.TaskCount());
    EXPECT_EQ(1, canvas.Sprites().Count());
    EXPECT_EQ(0, box.ShowNotice(nullptr, TimeSpan::Zero()));
    EXPECT_EQ(nullptr, box.IsNoticeRunning());
    scheduler.RunDue(clock().Milliseconds());
    EXPECT_EQ(0, scheduler.TaskCount());
    EXPECT_EQ(0, canvas.Sprites().Count());
    EXPECT_EQ(nullptr, sprite.List());

    ASSERT_EQ(0, box.ShowNotice("Three", TimeSpan::Zero()));
    // Answers 1 when there was a notice to cancel and 0 when there was none, so calling it again
    // does no harm.
    EXPECT_EQ(1, box.CancelNotice());
    EXPECT_EQ(0, canvas.Sprites().Count()) << "nothing of the notice stays listed";
    EXPECT_EQ(0, box.CancelNotice());

    withScheduler = false;
    EXPECT_EQ(3, box.ShowNotice("Four", TimeSpan::Zero()));
    EXPECT_EQ(0, canvas.Sprites().Count());

    // The owner of the group and the host ends: the notice goes and nothing shows afterwards.
    withScheduler = true;
    ASSERT_EQ(0, box.ShowNotice("Five", TimeSpan::Zero()));
    box.Detach();
    EXPECT_EQ(0, canvas.Sprites().Count());
    EXPECT_EQ(nullptr, box.IsNoticeRunning());
    EXPECT_EQ(3, box.ShowNotice("Six", TimeSpan::Zero()));
    // The sprite list is passed in, so the refusal comes from the group and host dropped by
    // Detach.
    EXPECT_EQ(-2, box.Show(0, "x", -1, -1, -1, &canvas.Sprites()));
    EXPECT_EQ(0, canvas.Sprites().Count());
}

// The answers are -2 for a missing part or group, 1 when the part takes the focus instead of a
// glide, 0 for a glide started or finished, and -1 when the program quits during the wait.
TEST_F(BoxBench, GlideToAPartFocusesOrGlidesToItsCentre) {
    EXPECT_EQ(-2, box.GlideCursorToPart(nullptr, false, nullptr));
    GameMessageBox lone;
    testsupport::TestPart plain(journal, "plain", 100, 100, 40, 20);
    EXPECT_EQ(-2, lone.GlideCursorToPart(&plain, false, nullptr)) << "no group";
    ASSERT_EQ(0, group.InsertPart(&plain, -1));
    EXPECT_EQ(1, box.GlideCursorToPart(&plain, true, nullptr)) << "no sprite";
    EXPECT_TRUE(group.IsFocused(&plain));
    EXPECT_TRUE(glides.empty());
    group.RemovePart(&plain);

    FrameButtonPart button;
    // The button lies at 200, 100 and measures 60 x 40, so its centre is 200 + 30 = 230 and 100 +
    // 20 = 120.
    ASSERT_EQ(0, button.Create(&canvas.Sprites(), 50, 200, 100, 60, 40, 0, 0, 0, 0));
    ASSERT_EQ(0, group.InsertPart(&button, -1));
    // The last pixel of the screen is the parked position, from which the pointer is not fetched.
    app.gameCursor = {1023, 575};
    EXPECT_EQ(1, box.GlideCursorToPart(&button, true, nullptr)) << "the pointer is parked";
    EXPECT_TRUE(group.IsFocused(&button));
    EXPECT_TRUE(glides.empty());

    app.gameCursor = {10, 10};
    ScheduledTask* task = nullptr;
    // Without waiting, the caller gets the task back and has to watch the glide itself.
    EXPECT_EQ(0, box.GlideCursorToPart(&button, false, &task));
    ASSERT_EQ(1u, glides.size());
    EXPECT_EQ(230, glides[0].x);
    EXPECT_EQ(120, glides[0].y);
    EXPECT_EQ(140, glides[0].ms);
    EXPECT_NE(nullptr, task);
    EXPECT_EQ(0, frames) << "no wait";

    EXPECT_EQ(0, box.GlideCursorToPart(&button, true, nullptr));
    EXPECT_EQ(3, frames) << "frames run until the glide ends";
    frames = 0;
    // The second turn quits before the third frame, at which the glide would end.
    script = {{10, 10, ""}, {10, 10, "quit"}};
    EXPECT_EQ(-1, box.GlideCursorToPart(&button, true, nullptr));
    group.RemovePart(&button);
}

// The valid indexes are 0 and 1; the neighbours on both sides answer null.
TEST(GameMessageBoxes, TheGameHasTwo) {
    EXPECT_NE(nullptr, GameMessageBox::Box(0));
    EXPECT_NE(nullptr, GameMessageBox::Box(1));
    EXPECT_NE(GameMessageBox::Box(0), GameMessageBox::Box(1));
    EXPECT_EQ(nullptr, GameMessageBox::Box(2));
    EXPECT_EQ(nullptr, GameMessageBox::Box(-1));
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
