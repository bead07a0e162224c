// The scenario frame's choice list on the real parts: rows of choices taken before are drawn in
// the read colours from the running module's choice flags (also when the list is rebuilt from a
// loaded state) as the player's list option says, and after a choice the other rows glide onto
// the chosen one over 400 ms on the layer scheduler before the wait ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/image/image.h"
#include "graphics/sprites/sprite.h"
#include "scenario/ui/list_part.h"
#include "tests/scenario/screens/tgs_system_menu_fixture.h"
#include "tests/support/tgs_screen_block_writer.h"
#include "tools/content/tob_writer.h"

namespace {

using testsupport::ScreenBlockChoice;
using testsupport::TgsScreenBlockWriter;
using testsupport::TurnInput;
using tgsscreen::TgsSystemMenuTest;

class TgsChoiceListTest : public TgsSystemMenuTest {
protected:
    void SetUp() override {
        TgsSystemMenuTest::SetUp();
        // The player's list option: rows taken before show as read.
        services.settings[4] = 1;
        menuHost.files["SCRIPT\\TGS_INIT.DAT"] = testsupport::TgsInitFile({{"START", 8, 32}});
        menuHost.files["SCRIPT\\START.TOB"] = testsupport::TobWriter().Bytes();
    }
    // The screen opened with module START running (its choice flags current).
    void OpenWithModule() {
        Open();
        ASSERT_FALSE(HasFatalFailure());
        frame->SetFileSource(menuHost.Files());
        frame->SetScriptFolder("SCRIPT\\");
        ASSERT_EQ(0, frame->LoadInitFile("TGS_INIT.DAT"));
        StartModule();
    }
    void StartModule() {
        ASSERT_EQ(0, frame->StartScript("START"));
        ASSERT_NE(nullptr, frame->CurrentFlags());
    }
    ListPart* List() { return static_cast<ListPart*>(frame->ChoiceList()->Part()); }
    // One frame of the layer scheduler, 16 ms later.
    void Step() {
        menuHost.clock.AdvanceMs(16);
        services.layers.scheduler.RunDue(menuHost.clock.Milliseconds());
    }
    // Whether rows a and b show the same normal cell.
    bool SameFace(std::int32_t a, std::int32_t b) {
        Image* const one = List()->RowImage(a);
        Image* const two = List()->RowImage(b);
        if (!one || !two || one->Width() != two->Width() || one->Height() != two->Height()) return false;
        const std::int32_t cell = List()->RowSprite(a)->Width();
        for (std::int32_t y = 0; y < one->Height(); ++y) {
            for (std::int32_t x = 0; x < cell; ++x) {
                if (one->GetPixel(x, y) != two->GetPixel(x, y)) return false;
            }
        }
        return true;
    }
    void ShowThree(std::int32_t base) {
        const char* const choices[] = {"Same", "Same", "Same"};
        ASSERT_EQ(0, frame->ShowChoices(choices, 3, base));
        ASSERT_EQ(3, frame->ChoiceList()->RowCount());
    }
};

TEST_F(TgsChoiceListTest, ChoicesTakenBeforeShowReadWhenTheListOptionIsOn) {
    OpenWithModule();
    // Choice 1 of the list whose flags start at bit 5 was taken in an earlier run.
    frame->CurrentFlags()->choiceFlags.Set(5 + 1, true);
    const struct {
        std::uint8_t option;
        bool takenLooksRead;
    } cases[] = {{1, true}, {0, false}, {1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.option));
        services.settings[4] = c.option;
        frame->ApplyUserSettings(true, false, false, false, false);
        ShowThree(5);
        EXPECT_EQ(!c.takenLooksRead, SameFace(0, 1)) << "the taken row against a fresh one";
        EXPECT_TRUE(SameFace(0, 2)) << "two fresh rows look alike";
    }
    // Another list whose flags start elsewhere has no taken row.
    services.settings[4] = 1;
    frame->ApplyUserSettings(true, false, false, false, false);
    ShowThree(20);
    EXPECT_TRUE(SameFace(0, 1));
}

TEST_F(TgsChoiceListTest, TheListRebuiltAfterALoadShowsTheChoicesTakenBefore) {
    OpenWithModule();
    frame->CloseScreen();
    StartModule();
    // Row 1 carries the value 7 from its saved state: its flag is bit 10 + 7; row 2 is its index's.
    frame->CurrentFlags()->choiceFlags.Set(10 + 7, true);
    frame->SelectCurrentWindow(0);
    ASSERT_TRUE(frame->KeepScreenBlock(
        TgsScreenBlockWriter().Choices(10, {{"Same", -1, 0}, {"Same", 7, 0}, {"Same", -1, 0}}).Bytes()));
    // The rebuilt screen's fade in ends at the next frame.
    menuHost.onTurn = [this](int) {
        if (frame->Screen()->InTransition()) frame->Screen()->EndTransition(false);
    };
    ASSERT_EQ(0, frame->OpenScreen(true));
    menuHost.onTurn = nullptr;
    ASSERT_EQ(3, frame->ChoiceCount());
    ASSERT_EQ(3, frame->ChoiceList()->RowCount());
    EXPECT_TRUE(frame->ChoiceList()->IsVisible());
    EXPECT_FALSE(SameFace(0, 1)) << "the row taken before shows read";
    EXPECT_TRUE(SameFace(0, 2));
}

// The pointer rests on row `row` (moving a pixel a turn, so the group hit-tests) for `turns`
// turns, then presses and releases pointer button 0 there.
void ClickRow(ListPart* list, std::int32_t row, int turns, std::deque<TurnInput>* script) {
    const Sprite* const sprite = list->RowSprite(row);
    TurnInput over;
    over.x = sprite->X() + sprite->Width() / 2;
    over.y = sprite->Y() + sprite->Height() / 2;
    for (int turn = 0; turn < turns; ++turn) {
        TurnInput moved = over;
        moved.x += turn % 2;
        script->push_back(moved);
    }
    TurnInput press = over;
    press.pointer0 = true;
    script->push_back(press);
    script->push_back(over);
}

TEST_F(TgsChoiceListTest, TheOtherChoicesGlideOntoTheChosenOneBeforeTheWaitEnds) {
    OpenWithModule();
    ShowThree(0);
    Sprite* const rows[3] = {List()->RowSprite(0), List()->RowSprite(1), List()->RowSprite(2)};
    const std::int32_t startY[3] = {rows[0]->Y(), rows[1]->Y(), rows[2]->Y()};
    ASSERT_LT(startY[0], startY[1]);
    ASSERT_LT(startY[1], startY[2]);
    ClickRow(List(), 2, 12, &menuHost.script);
    // From the turn after the click: the clock and rows 0 and 1 each turn while the list shows.
    struct Seen {
        std::uint32_t ms;
        std::int32_t y0, y1, y2;
    };
    std::vector<Seen> seen;
    const int clickTurns = static_cast<int>(menuHost.script.size());
    menuHost.onTurn = [&](int frames) {
        if (frames < clickTurns || !frame->ChoiceList()->IsVisible()) return;
        seen.push_back({menuHost.clock.Milliseconds(), rows[0]->Y(), rows[1]->Y(), rows[2]->Y()});
    };
    ASSERT_EQ(0, frame->ChoiceWait());
    menuHost.onTurn = nullptr;

    ASSERT_FALSE(seen.empty());
    const std::uint32_t start = seen.front().ms;
    const Seen& last = seen.back();
    EXPECT_GE(last.ms - start, 400u - 16u) << "the wait lasts until the moves end";
    EXPECT_LE(last.ms - start, 400u + 3 * 16u);
    // The turns see the rows before the frame's step: the last one a frame short of the end.
    for (std::int32_t row : {0, 1}) {
        const std::int32_t y = row == 0 ? last.y0 : last.y1;
        const std::int32_t oneFrame = (startY[2] - startY[row]) * 16 / 400 + 1;
        EXPECT_GE(y, startY[2] - oneFrame) << "row " << row << " ends on the chosen row";
        EXPECT_LE(y, startY[2]) << row;
    }
    bool halfway = false;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(startY[2], seen[i].y2) << "the chosen row stays";
        EXPECT_GE(seen[i].y0, startY[0]);
        EXPECT_LE(seen[i].y0, startY[2]);
        if (i > 0) EXPECT_GE(seen[i].y0, seen[i - 1].y0) << "it only moves towards the chosen row";
        if (seen[i].ms - start >= 150 && seen[i].ms - start <= 250)
            halfway = halfway || (seen[i].y0 > startY[0] + 20 && seen[i].y0 < startY[2] - 20);
    }
    EXPECT_TRUE(halfway) << "row 0 is on its way at 200 ms";
    EXPECT_FALSE(frame->ChoiceList()->IsVisible());
    EXPECT_TRUE(frame->CurrentFlags()->choiceFlags.Test(2)) << "the choice taken is recorded";
}

TEST_F(TgsChoiceListTest, AQuitWhileTheChoicesMoveEndsTheWaitWithMinusOne) {
    OpenWithModule();
    ShowThree(0);
    ClickRow(List(), 0, 12, &menuHost.script);
    // The game quits five frames into the moves.
    menuHost.framesBeforeQuit = menuHost.frames + static_cast<int>(menuHost.script.size()) + 5;
    const std::int32_t tasks = services.layers.scheduler.TaskCount();
    EXPECT_EQ(-1, frame->ChoiceWait());
    EXPECT_TRUE(frame->ChoiceList()->IsVisible()) << "the wait ended in the moves";
    services.layers.scheduler.RunDue(0);
    EXPECT_EQ(tasks, services.layers.scheduler.TaskCount()) << "no move outlives the wait";
    // The rows' sprites go with the screen; the scheduler runs on without them.
    frame->CloseScreen();
    for (int turn = 0; turn < 30; ++turn) Step();
}

}  // namespace
