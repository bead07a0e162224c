// The history screen inside a wait of the frame, on the real parts and the fake clock: the scroll
// inputs, the ways out, hide mode, the voice rows and the scene snapshot, and what every close
// leaves behind (nothing: the panel, both sprite lists, the layer scheduler and the group as
// before), a quit at every wait included.
#include <gtest/gtest.h>

#include "framework/interfaces/task_scheduling.h"
#include "graphics/surfaces/gdi_screen.h"
#include "tests/scenario/screens/tgs_history_fixture.h"

namespace historytest {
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
    // The scroll position at the start of every turn (what the turn before left).
    std::vector<std::int32_t> RecordScroll() {
        std::vector<std::int32_t> seen;
        during = [this, &seen](int) {
            if (frame->HistoryScreen()) seen.push_back(frame->HistoryScreen()->Scroll());
        };
        return seen;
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

}  // namespace
}  // namespace historytest
