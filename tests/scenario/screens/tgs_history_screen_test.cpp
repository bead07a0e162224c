// The history screen inside a wait of the frame, on the real parts and the fake clock: the scroll
// inputs, the ways out, hide mode, the voice rows and the scene snapshot, and what every close
// leaves behind (nothing: the panel, both sprite lists, the layer scheduler and the group as
// before), a quit at every wait included.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "framework/interfaces/task_scheduling.h"
#include "graphics/surfaces/gdi_screen.h"
#include "scenario/ui/slider_arrow_button.h"
#include "tests/scenario/screens/tgs_history_fixture.h"

namespace historytest {
namespace SORAHANE_TEST_FILE {
namespace {

constexpr std::int32_t kHome = 199;
constexpr std::int32_t kPageUp = 201;
constexpr std::int32_t kEnd = 207;
constexpr std::int32_t kPageDown = 209;

class HistoryScreen : public HistoryScreenTest {
protected:
    // Two lines, T = 493 + 7 + 500 = 1000.
    void TallHistory() {
        AddLine(493);
        AddLine(500);
    }
    // A click on a part: the pointer rests over it, presses, and the release activates it.
    static std::vector<TurnInput> Click(std::int32_t x, std::int32_t y) {
        return {PointerAt(x, y), PointerAt(x, y, true), PointerAt(x, y)};
    }
    static std::vector<TurnInput> Then(std::vector<TurnInput> a, const std::vector<TurnInput>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    static std::vector<TurnInput> Idles(int n) { return std::vector<TurnInput>(static_cast<std::size_t>(n)); }
    // Turns the 200 ms fade-in takes at 16 ms a turn (t = 0, 16, ... 208).
    static constexpr int kFadeTurns = 14;
    // A voiced line (row 0, screen rows 75-117) with its scene, then a plain one.
    void VoicedHistory() {
        AddLine(40, nullptr, "V1");
        AddSnapshot(0xFF223344);
        AddLine(40, nullptr, "V2");
        AddSnapshot(0xFF556677);
        AddLine(40);
    }
    void ExpectRestored(const Leftovers& before) {
        EXPECT_TRUE(before == Now()) << "panel, lists, layer tasks and group as before";
        EXPECT_EQ(nullptr, frame->HistoryScreen());
        EXPECT_FALSE(frame->HistoryDrawing()) << "the message windows and fonts are back";
        for (int feature = 0; feature < 4; ++feature)
            EXPECT_TRUE(Waits().menuFeatures[feature]) << "menu feature " << feature << " is back";
        EXPECT_FALSE(window->IsVisible());
        EXPECT_EQ(frame->Screen(), historyServices.shownScreens.empty() ? frame->Screen()
                                                                          : historyServices.shownScreens.back())
            << "the frame's screen is shown";
        for (ScheduledTask* task : historyServices.layers.scheduler.TasksOfKind(14003))
            EXPECT_EQ(0, task->PauseCount()) << "the screen effects run again";
    }
    // A screen effect on the layer scheduler, and the state to come back to.
    Leftovers Prepare() {
        historyServices.layers.scheduler.Add(new ScreenEffectTask);
        return Now();
    }
};

TEST_F(HistoryScreen, ScrollInputsMoveThePageAndTheWheelLeavesAtTheBottom) {
    Settings()[189] = 1;
    TallHistory();
    std::vector<std::int32_t> scrolls;
    std::vector<std::int32_t> shown;
    during = [&](int) {
        if (!frame->HistoryScreen()) return;
        scrolls.push_back(frame->HistoryScreen()->Scroll());
        shown.push_back(frame->HistoryScreen()->shown);
    };
    Script({Key(kPageUp), Key(kPageUp), Key(kEnd), Key(kHome), Wheel(3), Action(19), Action(18), Wheel(4),
            Key(kPageDown), Key(kPageDown), Action(19), Key(kHome), Key(kEnd), Wheel(4)});
    EXPECT_EQ(0, frame->ShowHistoryScreen());
    const std::int32_t line = window->LinePitch() + window->lineGap;
    // At the start of each turn: the opening position, then what the turn before did.
    const std::vector<std::int32_t> expected = {554, 108, 0, 554, 0, 0, line, 0, line, line + 446, 554, 554, 0, 554};
    EXPECT_EQ(expected, scrolls) << "the wheel at the bottom leaves on the last turn";
    EXPECT_EQ(scrolls, shown) << "the page follows the scroll bar";
}

TEST_F(HistoryScreen, AHistoryThatFitsOnOnePageIgnoresScrollingAndTheWheelLeaves) {
    Settings()[189] = 1;
    AddLine(100);
    AddLine(100);
    std::vector<std::int32_t> scrolls;
    during = [&](int) {
        if (frame->HistoryScreen()) scrolls.push_back(frame->HistoryScreen()->Scroll());
    };
    Script({Key(kPageDown), Key(kEnd), Action(19), Wheel(3), Wheel(4), Idle()});
    EXPECT_EQ(0, frame->ShowHistoryScreen());
    EXPECT_EQ((std::vector<std::int32_t>{0, 0, 0, 0, 0}), scrolls);
}

// Every way out, with and without the fades: the result, the sounds, and nothing left behind.
TEST_F(HistoryScreen, EveryWayOutPutsEverythingBack) {
    struct Case {
        const char* name;
        bool fades;
        std::vector<TurnInput> leave;
        std::vector<std::int32_t> sounds;
    };
    const Case cases[] = {
        {"action 5", false, {Action(5)}, {1, 2}},
        {"the right button", false, {RightButton()}, {1, 2}},
        {"the return button", false, Click(800, 550), {1, 2}},
        {"the wheel at the bottom", false, {Wheel(4)}, {1}},
        {"action 5 with fades", true, {Action(5)}, {1, 2}},
        {"the return button with fades", true, Click(800, 550), {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame->History().Clear();
        AddLine(300);
        AddLine(300);
        Settings()[189] = c.fades ? 0 : 1;
        Waits().systemSounds.clear();
        Waits().featureCalls.clear();
        const Leftovers before = Prepare();
        bool sawOpen = false;
        during = [&](int) {
            if (!frame->HistoryScreen()) return;
            sawOpen = true;
            EXPECT_TRUE(frame->HistoryDrawing());
            EXPECT_EQ(before.savedStates + 1, group.SavedStateCount());
            EXPECT_TRUE(Waits().menuFeatures[0]) << "the settings stay";
            for (int feature = 1; feature < 4; ++feature)
                EXPECT_FALSE(Waits().menuFeatures[feature]) << "save, load and title are off";
        };
        const int fadeTurns = c.fades ? kFadeTurns : 0;
        Script(Then(Idles(fadeTurns), c.leave));
        EXPECT_EQ(0, frame->ShowHistoryScreen());
        EXPECT_TRUE(sawOpen);
        EXPECT_EQ(c.sounds, Waits().systemSounds);
        const std::vector<std::pair<std::int32_t, bool>> switched = {{1, false}, {2, false}, {3, false},
                                                                     {1, true},  {2, true},  {3, true}};
        EXPECT_EQ(switched, Waits().featureCalls);
        const int ran = turnHost.frames;
        if (c.fades) {
            EXPECT_EQ(fadeTurns + static_cast<int>(c.leave.size()) + kFadeTurns, ran) << "faded out";
        } else {
            EXPECT_EQ(static_cast<int>(c.leave.size()), ran) << "no waits";
        }
        ExpectRestored(before);
        historyServices.layers.scheduler.Clear();
    }
}

// A quit at any wait returns -1 and tears down as a normal close does: the screen effects run
// again, the frame's screen is shown, nothing is left behind.
TEST_F(HistoryScreen, AQuitAtEveryWaitTearsEverythingDown) {
    struct Case {
        const char* name;
        bool fades;
        std::vector<TurnInput> script;
        int framesBeforeQuit;
        bool snapshotShown;
    };
    const Case cases[] = {
        {"fading in", true, {}, 3, false},
        {"in the loop", false, {}, 2, false},
        {"in hide mode", false, {Action(11)}, 3, false},
        {"fading out", true, Then(Idles(kFadeTurns), {Action(5)}), kFadeTurns + 3, false},
        {"after a scene snapshot", false, Click(400, 90), 5, true},
        {"fading out after a scene snapshot", true, Then(Then(Idles(kFadeTurns), Click(400, 90)), {Action(5)}),
         kFadeTurns + 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame->History().Clear();
        VoicedHistory();
        Settings()[189] = c.fades ? 0 : 1;
        historyServices.shownScreens.clear();
        const Leftovers before = Prepare();
        Script(c.script);
        turnHost.framesBeforeQuit = c.framesBeforeQuit;
        EXPECT_EQ(-1, frame->ShowHistoryScreen());
        EXPECT_EQ(c.framesBeforeQuit + 1, turnHost.frames) << "it ended at the quit";
        EXPECT_EQ(c.snapshotShown, !historyServices.shownScreens.empty());
        ExpectRestored(before);
        historyServices.layers.scheduler.Clear();
        turnHost.framesBeforeQuit = 1000;
    }
}

TEST_F(HistoryScreen, HoveringAVoicedRowShowsTheIconsSecondCell) {
    Settings()[189] = 1;
    VoicedHistory();
    std::vector<std::int32_t> cells;
    during = [&](int) {
        if (frame->HistoryScreen()) cells.push_back(frame->HistoryScreen()->buttons[0].icon.SourceRect().left);
    };
    Script({PointerAt(400, 90), PointerAt(400, 90), PointerAt(100, 100), Action(5)});
    EXPECT_EQ(0, frame->ShowHistoryScreen());
    EXPECT_EQ((std::vector<std::int32_t>{0, 24, 24, 0}), cells);
}

// A voice row plays its voice in the centre, lowers the music, and shows the scene it was spoken
// in on a screen of its own while the screen effects wait; a second scene only redraws.
TEST_F(HistoryScreen, AVoiceRowPlaysTheVoiceAndShowsItsScene) {
    for (const bool unload : {false, true}) {
        // The second round fades in and out; the scene's picture then fades over the frame's screen.
        const bool fades = unload;
        SCOPED_TRACE(unload ? "byte 108 set, fades" : "byte 108 clear, no fades");
        const int offset = fades ? kFadeTurns : 0;
        frame->History().Clear();
        VoicedHistory();
        Settings()[189] = fades ? 0 : 1;
        Settings()[109] = 1;
        Settings()[108] = unload ? 1 : 0;
        Waits().bgmPlaying = true;
        Waits().ducks = 0;
        Waits().voicesLoaded.clear();
        Waits().unloaded.clear();
        Waits().pans.clear();
        historyServices.shownScreens.clear();
        const Leftovers before = Prepare();
        GdiScreen* snapshotScreen = nullptr;
        bool movedOnce = false;
        bool fadedOver = false;
        during = [&](int turn) {
            TgsHistoryScreen* const screen = frame->HistoryScreen();
            if (!screen) return;
            if (fades && turn == offset + 8) {
                fadedOver = screen->fadeSprite.List() == Overlay() && screen->fadeSprite.Alpha() < 255 &&
                            historyServices.shownScreens.back() == frame->Screen();
            }
            if (turn == offset + 3) {
                snapshotScreen = screen->snapshotScreen;
                ASSERT_NE(nullptr, snapshotScreen);
                Surface* source = nullptr;
                std::int32_t x = 0;
                std::int32_t y = 0;
                std::uint8_t rgb[3] = {};
                snapshotScreen->GetCanvas()->GetBackground(&source, &x, &y, &rgb[0], &rgb[1], &rgb[2]);
                EXPECT_EQ(screen->snapshotImage.get(), source) << "the scene's picture is the screen's source";
                SpriteList* const list = &snapshotScreen->GetCanvas()->Sprites();
                EXPECT_EQ(list, screen->base.List());
                EXPECT_EQ(list, window->WindowSprite().List());
                EXPECT_EQ(list, screen->buttons[0].icon.List());
                EXPECT_EQ(list, screen->buttons[0].row->List());
                EXPECT_EQ(list, screen->back->List());
                EXPECT_EQ(list, screen->slider->DecArrow()->List()) << "the bar that cannot scroll: its arrows";
                EXPECT_EQ(list, screen->slider->IncArrow()->List());
                for (ScheduledTask* task : historyServices.layers.scheduler.TasksOfKind(14003))
                    EXPECT_EQ(1, task->PauseCount()) << "the screen effects wait";
                movedOnce = true;
            }
            if (turn == offset + 6) {
                EXPECT_EQ(snapshotScreen, screen->snapshotScreen) << "one snapshot screen";
            }
        };
        // Row 1 lies over screen rows 122-164.
        Script(Then(Idles(offset), Then(Then(Click(400, 90), Click(400, 140)), {Action(5)})));
        EXPECT_EQ(0, frame->ShowHistoryScreen());
        EXPECT_TRUE(movedOnce);
        EXPECT_EQ(fades, fadedOver) << "the scene's last picture fades out over the frame's screen";
        EXPECT_EQ(offset + 7 + offset, turnHost.frames);
        EXPECT_EQ((std::vector<std::string>{"V1", "V2"}), Waits().voicesLoaded);
        EXPECT_EQ(0, Waits().pans[6]);
        EXPECT_EQ(2, Waits().ducks);
        ASSERT_EQ(2u, historyServices.shownScreens.size()) << "the scene's screen once, then the frame's";
        EXPECT_EQ(snapshotScreen, historyServices.shownScreens[0]);
        EXPECT_EQ(unload ? std::vector<std::int32_t>{6} : std::vector<std::int32_t>{}, Waits().unloaded);
        ExpectRestored(before);
        historyServices.layers.scheduler.Clear();
    }
}

// Hide mode hides the pictures, the shown icons and the scroll bar until action 11 comes again;
// leaving from it skips the fade-out.
TEST_F(HistoryScreen, HideModeHidesThePicturesUntilActionElevenAndLeavesWithoutFade) {
    VoicedHistory();
    struct Look {
        bool base, window, icon, back, slider;
        bool operator==(const Look& o) const {
            return base == o.base && window == o.window && icon == o.icon && back == o.back && slider == o.slider;
        }
    };
    std::vector<Look> looks;
    during = [&](int turn) {
        TgsHistoryScreen* const screen = frame->HistoryScreen();
        if (!screen || turn < kFadeTurns) return;
        looks.push_back({screen->base.IsVisible(), window->IsVisible(), screen->buttons[0].icon.IsVisible(),
                         screen->back->IsVisible(), screen->slider->IsVisible()});
    };
    const Leftovers before = Prepare();
    Script(Then(Idles(kFadeTurns), {Action(11), Idle(), Action(11), Action(11), Action(5)}));
    EXPECT_EQ(0, frame->ShowHistoryScreen());
    const Look shown{true, true, true, true, true};
    const Look hidden{false, false, false, false, false};
    ASSERT_EQ(5u, looks.size());
    EXPECT_TRUE(looks[0] == shown);
    EXPECT_TRUE(looks[1] == hidden);
    EXPECT_TRUE(looks[2] == hidden);
    EXPECT_TRUE(looks[3] == shown);
    EXPECT_TRUE(looks[4] == hidden);
    EXPECT_EQ((std::vector<std::int32_t>{1, 3, 3, 3, 2}), Waits().systemSounds);
    EXPECT_EQ(kFadeTurns + 5, turnHost.frames) << "no fade-out from hide mode";
    ExpectRestored(before);
}

// Leaving with the fade while a row is highlighted: the row goes, its colour stays in the page.
TEST_F(HistoryScreen, AHighlightedRowLeavesItsColourInThePageWhileFadingOut) {
    VoicedHistory();
    std::uint32_t before = 0;
    std::uint32_t after = 0;
    bool rowHidden = false;
    during = [&](int turn) {
        TgsHistoryScreen* const screen = frame->HistoryScreen();
        if (!screen) return;
        if (turn == kFadeTurns + 1) before = window->WindowImage().GetPixel(400 - 160, 90 - 75);
        if (turn == kFadeTurns + 3) {
            after = window->WindowImage().GetPixel(400 - 160, 90 - 75);
            rowHidden = !screen->buttons[0].row->IsVisible();
        }
    };
    TurnInput leave = PointerAt(400, 90);
    leave.triggered.insert(5);
    Script(Then(Idles(kFadeTurns), {PointerAt(400, 90), PointerAt(400, 90), leave}));
    EXPECT_EQ(0, frame->ShowHistoryScreen());
    EXPECT_TRUE(rowHidden);
    EXPECT_NE(before, after);
}

// The bar's history action opens the screen: 2 when the player left it, -2 when quitting.
TEST_F(HistoryScreen, TheBarsHistoryActionOpensTheScreen) {
    Settings()[189] = 1;
    AddLine(40);
    AddLine(40);
    frame->SetButtonState(7, 1);
    Script({Action(5)});
    EXPECT_EQ(2, frame->RunButtonAction(7));
    EXPECT_EQ((std::vector<std::int32_t>{1, 2}), Waits().systemSounds);
    Script({});
    turnHost.framesBeforeQuit = 0;
    EXPECT_EQ(-2, frame->RunButtonAction(7));
}

// A menu feature the game had switched off stays off after the screen.
TEST_F(HistoryScreen, AMenuFeatureOffBeforeStaysOff) {
    Settings()[189] = 1;
    Waits().menuFeatures[2] = false;
    Script({Action(5)});
    EXPECT_EQ(0, frame->ShowHistoryScreen());
    const std::vector<std::pair<std::int32_t, bool>> switched = {{1, false}, {3, false}, {1, true}, {3, true}};
    EXPECT_EQ(switched, Waits().featureCalls);
    EXPECT_FALSE(Waits().menuFeatures[2]);
}

// Inside a click wait the history key (action 14) opens the screen; the wait goes on after it.
TEST_F(HistoryScreen, TheClickWaitsHistoryKeyOpensTheScreen) {
    Settings()[189] = 1;
    AddLine(40);
    AddLine(40);
    const Leftovers before = Prepare();
    bool opened = false;
    during = [&](int) { opened = opened || frame->HistoryScreen() != nullptr; };
    Script({Action(14), Action(5), Idle(), Action(4)});
    EXPECT_EQ(0, frame->ClickWait(2, false));
    EXPECT_TRUE(opened);
    EXPECT_EQ(4, turnHost.frames) << "the click after the history ended the wait";
    ExpectRestored(before);
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace historytest
