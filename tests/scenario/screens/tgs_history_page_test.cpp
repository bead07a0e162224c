// The history page on the real history window with a font of fixed metrics: where names,
// messages, choices and separators land, the voice rows and their icons cut at the page's edges,
// the fades of the screen's parts, and heights from a save file too large for the int range.
#include <gtest/gtest.h>

#include <climits>

#include "tests/scenario/screens/tgs_history_fixture.h"

namespace historytest {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kGrey = 0xA0A0A0;
constexpr std::uint32_t kYellow = 0xEEE000;
// Where the window puts page row 0 and the text's first column (its margins).
constexpr std::int32_t kTextTop = 2;
constexpr std::int32_t kTextLeft = 29;

class HistoryPage : public HistoryScreenTest {
protected:
    void SetUp() override {
        HistoryScreenTest::SetUp();
        Settings()[189] = 1;
    }
    // Opens the screen, runs `check` on its first turn with the screen open, and leaves.
    void WithScreenOpen(const std::function<void(TgsHistoryScreen&)>& check) {
        bool ran = false;
        during = [&](int turn) {
            if (turn == 0 && frame->HistoryScreen()) {
                check(*frame->HistoryScreen());
                ran = true;
            }
        };
        Script({Idle(), Action(5)});
        EXPECT_EQ(0, frame->ShowHistoryScreen());
        EXPECT_TRUE(ran);
        during = nullptr;
    }
    std::uint32_t Rgb(std::int32_t x, std::int32_t pageY) {
        return window->WindowImage().GetPixel(x, kTextTop + pageY) & 0xFFFFFF;
    }
    std::int32_t Line() { return window->LinePitch() + window->lineGap; }
    // The first page row the glyphs of the line at page row 0 cover (-1: none drawn).
    std::int32_t GlyphTop() {
        for (std::int32_t y = 0; y + kTextTop < window->WindowImage().Height(); ++y)
            if (Rgb(kTextLeft + 4, y) != 0) return y;
        return -1;
    }
};

TEST_F(HistoryPage, NamesMessagesChoicesAndSeparatorsTakeTheirPlaces) {
    AddLine(40, "AA");
    AddLine(30);
    AddChoices({{"CC", 1}, {"DD", 1}, {"EE", 0}}, 1);
    WithScreenOpen([&](TgsHistoryScreen& screen) {
        const std::int32_t L = Line();
        ASSERT_GT(L, 0);
        EXPECT_EQ(L, screen.lineHeight);
        EXPECT_EQ(L + 40 + 7 + 30 + 7 + 3 * L, screen.total) << "names, heights, choices and the gaps";
        // Text of page row y lies in the window from the margin plus the line's base offset.
        const std::int32_t top = GlyphTop();
        ASSERT_GE(top, 0) << "the name line is drawn";
        EXPECT_LT(top, L - 16);
        EXPECT_EQ(kWhite, Rgb(kTextLeft + 4, top + L + 2)) << "the message under its name";
        EXPECT_EQ(0u, Rgb(kTextLeft + 4, top + L - 2)) << "nothing between name and message";
        EXPECT_EQ(kWhite, Rgb(kTextLeft + 4, top + L + 47 + 2)) << "the second line";
        // Separators between entries of different pages, 3 below the end of the one before.
        EXPECT_EQ(kLineColour & 0xFFFFFF, window->WindowImage().GetPixel(0, L + 40 + 3) & 0xFFFFFF);
        EXPECT_EQ(kLineColour & 0xFFFFFF, window->WindowImage().GetPixel(0, L + 77 + 3) & 0xFFFFFF);
        const std::int32_t choices = L + 84;
        EXPECT_EQ(kWhite, Rgb(kTextLeft + 4, top + choices + 2)) << "an enabled choice";
        EXPECT_EQ(kYellow, Rgb(kTextLeft + 4, top + choices + L + 2)) << "the choice taken";
        EXPECT_EQ(kGrey, Rgb(kTextLeft + 4, top + choices + 2 * L + 2)) << "a disabled choice";
        EXPECT_EQ(0, screen.Scroll()) << "a history shorter than the page opens at its top";
        // From 10 pixels down, the first entry is cut at the top: everything moves up by 10.
        frame->DrawHistoryPage(10);
        EXPECT_EQ(kWhite, Rgb(kTextLeft + 4, top + L - 10 + 2)) << "the message, 10 higher";
        EXPECT_EQ(0u, Rgb(kTextLeft + 4, top + L - 10 - 2));
        EXPECT_EQ(kYellow, Rgb(kTextLeft + 4, top + choices + L - 10 + 2));
    });
}

TEST_F(HistoryPage, LinesOfOneNumberedPageRunOnWithoutSeparatorAndShareOneVoiceRow) {
    AddLine(20, nullptr, nullptr, 5);
    AddLine(20, nullptr, "V2", 5);
    AddLine(20, nullptr, "V3", 6);
    WithScreenOpen([&](TgsHistoryScreen& screen) {
        EXPECT_NE(kLineColour & 0xFFFFFF, window->WindowImage().GetPixel(0, 20 + 3) & 0xFFFFFF);
        EXPECT_EQ(kLineColour & 0xFFFFFF, window->WindowImage().GetPixel(0, 47 + 3) & 0xFFFFFF);
        ASSERT_EQ(2, screen.buttonsInUse);
        EXPECT_EQ("V2", screen.buttons[0].voice);
        EXPECT_EQ(75, screen.buttons[0].row->GetY()) << "the run's start - 3, cut at the page's top";
        EXPECT_EQ(47 + 3, screen.buttons[0].row->GetHeight());
        EXPECT_EQ(75 + 54 - 3, screen.buttons[1].row->GetY());
        EXPECT_EQ(26, screen.buttons[1].row->GetHeight());
        for (int b = 2; b < TgsHistoryScreen::kRows; ++b) {
            EXPECT_FALSE(screen.buttons[b].row->IsVisible()) << b;
            EXPECT_FALSE(screen.buttons[b].row->IsEnabled()) << b;
            EXPECT_FALSE(screen.buttons[b].icon.IsVisible()) << b;
        }
    });
}

TEST_F(HistoryPage, VoiceRowsKeepTheirVoiceAndTheSceneSpokenIn) {
    AddLine(20, nullptr, "V1");
    AddSnapshot(0xFF112233);
    AddLine(20, nullptr, "V2");
    AddLine(20, nullptr, "V3");
    AddSnapshot(0xFF445566);
    WithScreenOpen([&](TgsHistoryScreen& screen) {
        ASSERT_EQ(3, screen.buttonsInUse);
        EXPECT_EQ(frame->History().Entry(1), screen.buttons[0].snapshot);
        EXPECT_EQ(nullptr, screen.buttons[1].snapshot) << "a scene after a later line is that line's";
        EXPECT_EQ(frame->History().Entry(4), screen.buttons[2].snapshot);
        EXPECT_EQ(75 + 27 - 3, screen.buttons[1].row->GetY()) << "a scene takes no room";
    });
}

TEST_F(HistoryPage, AtMostSixteenVoiceRowsOnAPage) {
    for (int i = 0; i < 20; ++i) AddLine(10, nullptr, "V");
    WithScreenOpen([&](TgsHistoryScreen& screen) {
        EXPECT_EQ(16, screen.buttonsInUse);
        for (int b = 0; b < TgsHistoryScreen::kRows; ++b) EXPECT_TRUE(screen.buttons[b].row->IsVisible()) << b;
    });
}

// The icon sits 6 below the row's top; it is cut where it leaves the page and hidden when more
// than 22 of its rows lie above the page or none above its bottom.
TEST_F(HistoryPage, IconsAndRowsAreCutAtThePagesEdges) {
    struct Case {
        const char* name;
        std::int32_t firstHeight;  // a line without voice before the voiced one (0: none)
        std::int32_t scroll;
        bool iconShown;
        std::int32_t sourceTop, sourceBottom, iconY;
        std::int32_t rowY, rowHeight;
    };
    const Case cases[] = {
        {"whole at the top", 0, 0, true, 0, 23, 75 + 3, 75, 103},
        {"17 rows above the page", 0, 20, true, 17, 23, 75, 75, 83},
        {"22 rows above the page", 0, 25, true, 22, 23, 75, 75, 78},
        {"23 rows above the page", 0, 26, false, 0, 0, 0, 75, 77},
        {"6 rows left at the bottom", 430, 0, true, 0, 6, 75 + 440, 75 + 434, 12},
        {"none left at the bottom", 436, 0, false, 0, 0, 0, 75 + 440, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame->History().Clear();
        if (c.firstHeight) AddLine(c.firstHeight);
        AddLine(100, nullptr, "V");
        AddLine(900);
        WithScreenOpen([&](TgsHistoryScreen& screen) {
            frame->DrawHistoryPage(c.scroll);
            ASSERT_EQ(1, screen.buttonsInUse);
            const TgsHistoryScreen::VoiceButton& button = screen.buttons[0];
            EXPECT_EQ(c.rowY, button.row->GetY());
            EXPECT_EQ(c.rowHeight, button.row->GetHeight());
            ASSERT_EQ(c.iconShown, button.icon.IsVisible());
            if (!c.iconShown) return;
            EXPECT_EQ(163, button.icon.X());
            EXPECT_EQ(c.iconY, button.icon.Y());
            EXPECT_EQ(c.sourceTop, button.icon.SourceRect().top);
            EXPECT_EQ(c.sourceBottom, button.icon.SourceRect().bottom);
        });
    }
}

TEST_F(HistoryPage, AMessageTallerThanThePageFillsItAtScrollZero) {
    AddLine(1000, nullptr, "V1");
    AddLine(20, nullptr, "V2");
    WithScreenOpen([&](TgsHistoryScreen& screen) {
        frame->DrawHistoryPage(0);
        ASSERT_EQ(1, screen.buttonsInUse) << "the next line lies below the page";
        EXPECT_EQ(446, screen.buttons[0].row->GetHeight());
        frame->DrawHistoryPage(1007 - 400);
        ASSERT_EQ(2, screen.buttonsInUse);
        EXPECT_EQ(75 + 400 - 3, screen.buttons[1].row->GetY());
    });
}

// Heights come from save files: a huge one neither wraps the total nor the page positions.
TEST_F(HistoryPage, HeightsBeyondTheIntRangeAreClamped) {
    AddLine(0x7FFFFFF0, nullptr, "V1");
    AddLine(100, nullptr, "V2");
    WithScreenOpen([&](TgsHistoryScreen& screen) {
        EXPECT_EQ(INT_MAX, screen.total);
        EXPECT_EQ(INT_MAX - 446, screen.Scroll()) << "opens at the bottom";
        ASSERT_EQ(2, screen.buttonsInUse);
        // The first line ends 431 below the bottom scroll position; the second starts at
        // 0x7FFFFFF0 + 7, 438 below it.
        EXPECT_EQ(75, screen.buttons[0].row->GetY());
        EXPECT_EQ(434, screen.buttons[0].row->GetHeight());
        EXPECT_EQ(75 + 438 - 3, screen.buttons[1].row->GetY());
        EXPECT_EQ(11, screen.buttons[1].row->GetHeight());
        EXPECT_EQ("V2", screen.buttons[1].voice);
        screen.SetScroll(0);
        frame->DrawHistoryPage(screen.Scroll());
        ASSERT_EQ(1, screen.buttonsInUse);
        EXPECT_EQ("V1", screen.buttons[0].voice);
        EXPECT_EQ(446, screen.buttons[0].row->GetHeight());
        screen.SetScroll(static_cast<std::int64_t>(INT_MAX) + 1000);
        EXPECT_EQ(INT_MAX - 446, screen.Scroll()) << "clamped, not wrapped";
    });
}

// The opacity each turn shows: t * 255 / ms for t = 0, 16, 32, ... (mirrored for a fade-out);
// a duration of 0 sets the last opacity and runs one frame.
TEST_F(HistoryPage, FadeHistoryPartsStepsTheOpacityOnTheClock) {
    struct Case {
        const char* name;
        bool fadeIn;
        TimeSpan ms;
        std::vector<std::uint8_t> shown;
    };
    const Case cases[] = {
        {"in over 40", true, TimeSpan::Of<40>(), {0, 102, 204, 255}},
        {"out over 40", false, TimeSpan::Of<40>(), {255, 153, 51, 0}},
        {"in over 0", true, TimeSpan::Zero(), {255}},
        {"out over 0", false, TimeSpan::Zero(), {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sprite picture;
        testsupport::TestPart extra(journal, "extra", 0, 0, 10, 10);
        std::vector<std::uint8_t> shown;
        std::vector<std::uint8_t> extraShown;
        during = [&](int) {
            shown.push_back(picture.Alpha());
            extraShown.push_back(extra.GetAlpha());
        };
        Script({});
        Drawable* const parts[1] = {&picture};
        EXPECT_EQ(0, frame->FadeHistoryParts(c.fadeIn, c.ms, parts, 1, &extra));
        EXPECT_EQ(c.shown, shown);
        EXPECT_EQ(c.shown, extraShown);
    }
    during = nullptr;
    Sprite picture;
    Drawable* const parts[1] = {&picture};
    turnHost.framesBeforeQuit = 0;
    Script({});
    EXPECT_EQ(1, frame->FadeHistoryParts(true, TimeSpan::Of<200>(), parts, 1, nullptr)) << "quit";
    EXPECT_EQ(1, frame->FadeHistoryParts(true, TimeSpan::Zero(), parts, 1, nullptr)) << "quit on the one frame";
}

}  // namespace
}  // namespace historytest
