/*
 * Drives a part group through scripted turns and direct calls, and checks the return codes
 * together with the exact order of the notifications. The group and its parts write to one
 * journal, which is emptied whenever it is taken, so a check sees just what happened since the
 * last take; setup calls therefore need a take of their own. Positions in the entries are relative
 * to the part, and focus entries name the part that had the focus before. The clock comes from the
 * tests, so delays need no waiting.
 */
#include "scenario/ui/ui_part_group.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/scenario/ui/ui_scene.h"

using testsupport::Journal;
using testsupport::TestPart;
using testsupport::UiScene;

namespace {

// The inputs of one turn, then what it must give. An empty `calls` is a check too: the turn must
// notify nobody.
struct TurnCase {
    const char* what;
    std::int32_t x;
    std::int32_t y;
    std::vector<std::string> keys;
    std::int32_t result;
    Journal calls;
};

// Plays the rows in order on one scene, so a row starts from the hover and focus the row before
// left. The clock steps by 10 before the call, making the first turn 1010 by default, and starts
// over with each run.
void RunTurns(UiScene& scene, const std::vector<TurnCase>& turns, std::uint32_t start = 1000) {
    std::uint32_t now = start;
    for (const TurnCase& turn : turns) {
        SCOPED_TRACE(turn.what);
        EXPECT_EQ(turn.result, scene.group.Turn(turn.x, turn.y, turn.keys, now += 10));
        EXPECT_EQ(turn.result, scene.group.LastResult());
        EXPECT_EQ(turn.calls, scene.Take());
    }
}

// --- ProcessPointer ---

TEST(UiPartGroupPointer, HoverFollowsThePointerOverEnabledVisibleParts) {
    UiScene scene;
    // On top of c (inserted earlier), but never hovered.
    scene.Add("dis", 10, 100).SetEnabled(false);
    scene.Add("inv", 10, 100).SetVisible(false);
    // a spans x 10 to 109 and b x 60 to 159, so x 70 lies in both. The part inserted first wins
    // there, which also puts dis and inv above c.
    scene.Add("a", 10, 10);
    scene.Add("b", 60, 10);
    scene.Add("c", 10, 100).consumesClick = true;
    // At 70,20 part a sees 70-10 and 20-10, so 60,10. A move entry needs a changed position, while
    // the pointer entry comes on still turns too. c consumes the click, which gives 1; the click
    // over no part gives 0.
    RunTurns(scene, {
        {"entering a", 20, 20, {}, 0, {"a.enter", "a.move 10,10", "a.pointer 10,10"}},
        {"the overlap keeps the part inserted first", 70, 20, {}, 0, {"a.move 60,10", "a.pointer 60,10"}},
        {"b alone", 150, 20, {}, 0, {"a.leave", "b.enter", "b.move 90,10", "b.pointer 90,10"}},
        {"a still pointer is no move", 150, 20, {}, 0, {"b.pointer 90,10"}},
        {"disabled and invisible parts on top are passed over", 20, 110, {}, 0,
         {"b.leave", "c.enter", "c.move 10,10", "c.pointer 10,10"}},
        {"a click the part consumes", 20, 110, {"click"}, 1, {"c.pointer 10,10"}},
        {"a click it does not see again", 20, 110, {}, 0, {"c.pointer 10,10"}},
        {"off every part", 500, 400, {}, 0, {"c.leave"}},
        {"nothing under the pointer", 500, 400, {"click"}, 0, {}},
    });
}

TEST(UiPartGroupPointer, TheFocusedPartHearsTheLeaveWhenAnotherPartIsEntered) {
    UiScene scene;
    scene.Add("a", 10, 10);
    scene.Add("b", 150, 10);
    // a has the focus but was never hovered, so the a.leave in the first row comes from the focus
    // alone. The last row repeats this after the pointer was over no part.
    ASSERT_EQ(0, scene.group.FocusPart(scene.Part("a")));
    EXPECT_EQ(Journal({"a.focus null fwd"}), scene.Take());
    RunTurns(scene, {
        {"entering b", 160, 20, {}, 0, {"a.leave", "b.enter", "b.move 10,10", "b.pointer 10,10"}},
        {"entering the focused part", 20, 20, {}, 0, {"b.leave", "a.enter", "a.move 10,10", "a.pointer 10,10"}},
        // It was the hovered part as well: one leave, not two.
        {"leaving the focused part", 500, 400, {}, 0, {"a.leave"}},
        {"entering b again", 160, 20, {}, 0, {"a.leave", "b.enter", "b.move 10,10", "b.pointer 10,10"}},
    });
}

TEST(UiPartGroupPointer, CaptureKeepsTheHover) {
    UiScene scene;
    scene.Add("a", 10, 10);
    scene.Add("b", 150, 10);
    RunTurns(scene, {{"entering a", 20, 20, {}, 0, {"a.enter", "a.move 10,10", "a.pointer 10,10"}}});
    // While captured, a keeps getting moves wherever the pointer goes, still measured from its own
    // corner: 160-10 = 150 and 500-10 = 490. The leave of a and the enter of b wait for the first
    // turn after the release.
    scene.group.SetPointerCaptured(true);
    RunTurns(scene, {
        {"dragged over b", 160, 20, {}, 0, {"a.move 150,10", "a.pointer 150,10"}},
        {"dragged off every part", 500, 400, {}, 0, {"a.move 490,390", "a.pointer 490,390"}},
    });
    scene.group.SetPointerCaptured(false);
    RunTurns(scene, {{"released over b", 161, 20, {}, 0, {"a.leave", "b.enter", "b.move 11,10", "b.pointer 11,10"}}});
}

TEST(UiPartGroupPointer, ResultsOfATurn) {
    UiScene scene;
    TestPart& a = scene.Add("a", 10, 10);
    scene.Add("b", 150, 10);
    a.consumesEnter = true;
    scene.group.FocusPart(&a);
    scene.Take();
    // 2 means the focused part took the action, 4 that a key moved the focus. The pointer stays at
    // 500,400, off both parts, so no pointer entries mix in.
    RunTurns(scene, {
        {"nothing happened", 500, 400, {}, 0, {}},
        {"the focused part took the Enter action", 500, 400, {"enter"}, 2, {"a.keys enter"}},
        {"Tab moved the focus", 500, 400, {"tab"}, 4, {"a.blur b", "b.focus a fwd"}},
        {"Shift+Tab moved it back", 500, 400, {"shift", "tab"}, 4, {"b.blur a", "a.focus b back"}},
        {"Escape is no navigation", 500, 400, {"escape"}, 0, {}},
    });
    // Captured text goes before actions: the same enter key now gives a the text and 3, although a
    // would still consume Enter.
    scene.group.captureText = true;
    RunTurns(scene, {{"captured text went to the focused part", 500, 400, {"enter"}, 3, {"a.text abc"}}});
    scene.group.captureText = false;

    // A refused turn stops ahead of both hover and keys: 20,20 lies on a and tab is given, yet
    // nobody is called.
    scene.group.updateParts = false;
    RunTurns(scene, {{"the derived group refused the turn", 20, 20, {"tab"}, -1, {}}});
    scene.group.updateParts = true;

    // This drops the focus at once, without a turn, and enabling again does not restore it.
    scene.group.SetPointerEnabled(false);
    EXPECT_EQ(Journal({"a.blur null"}), scene.Take());
    EXPECT_EQ("null", scene.Focused());
    RunTurns(scene, {{"pointer processing off", 20, 20, {"tab"}, -1, {}}});
    scene.group.SetPointerEnabled(true);
    RunTurns(scene, {{"on again", 20, 20, {}, 0, {"a.enter", "a.move 10,10", "a.pointer 10,10"}}});
}

// --- Tooltips ---

struct TooltipTurn {
    std::int32_t x;
    std::uint32_t now;
    std::vector<std::string> keys;
    Journal shown;
};

// Times are given outright here, and y is fixed at 20, inside both parts of the fixture. TakeGroup
// throws away the entries of the parts, so only tooltip and hide calls are compared.
void RunTooltipTurns(UiScene& scene, const std::vector<TooltipTurn>& turns) {
    for (const TooltipTurn& turn : turns) {
        SCOPED_TRACE("at " + std::to_string(turn.now) + " ms, x " + std::to_string(turn.x));
        scene.group.Turn(turn.x, 20, turn.keys, turn.now);
        EXPECT_EQ(turn.shown, scene.TakeGroup());
    }
}

class UiPartGroupTooltip : public ::testing::Test {
protected:
    // u has no tooltip and lies apart from t, so going from x 20 to x 160 leaves t without
    // starting another tooltip. Timing is left for each test to set.
    UiPartGroupTooltip() {
        TestPart& tipped = scene.Add("t", 10, 10);
        tipped.SetTooltip("tip");
        tipped.consumesClick = true;
        scene.Add("u", 150, 10);
    }
    UiScene scene;
};

TEST_F(UiPartGroupTooltip, ShownAfterTheDelayFromTheEnterAndKept) {
    // Entered at 1000 with a delay of 500: 1499 is one short, 1500 is due. With no end set it
    // stays up, and 9000 does not show it a second time.
    scene.group.SetTooltipTiming(true, TimeSpan::Of<500>(), TimeSpan::UntilStopped());
    RunTooltipTurns(scene, {
        {20, 1000, {}, {}},
        {20, 1499, {}, {}},
        {20, 1500, {}, {"group.tooltip tip 20,20"}},
        {20, 9000, {}, {}},
        {160, 9100, {}, {"group.hide"}},
    });
}

TEST_F(UiPartGroupTooltip, AMoveStartsTheDelayAgain) {
    // The move at 1300 puts the due time off from 1500 to 1800. The tooltip appears at the
    // pointer, 25,20, not where t was entered.
    scene.group.SetTooltipTiming(true, TimeSpan::Of<500>(), TimeSpan::UntilStopped());
    RunTooltipTurns(scene, {
        {20, 1000, {}, {}},
        {25, 1300, {}, {}},
        {25, 1799, {}, {}},
        {25, 1800, {}, {"group.tooltip tip 25,20"}},
    });
}

TEST_F(UiPartGroupTooltip, AClickHidesItUntilThePointerLeaves) {
    // The click ends the timing for this hover, so neither waiting nor the move at 5100 brings the
    // tooltip back. Entering t again at 9200 starts a new delay, due at 9700.
    scene.group.SetTooltipTiming(true, TimeSpan::Of<500>(), TimeSpan::UntilStopped());
    RunTooltipTurns(scene, {
        {20, 1000, {}, {}},
        {20, 1500, {}, {"group.tooltip tip 20,20"}},
        {20, 1600, {"click"}, {"group.hide"}},
        {20, 5000, {}, {}},
        {21, 5100, {}, {}},
        {21, 9000, {}, {}},
        {160, 9100, {}, {}},
        {20, 9200, {}, {}},
        {20, 9700, {}, {"group.tooltip tip 20,20"}},
    });
}

TEST_F(UiPartGroupTooltip, ADurationClosesItAfterDelayPlusDuration) {
    // 1000 + 500 + 300 = 1800 is still within the time and 1801 is past it, so the closing bound
    // is exclusive where the opening one is inclusive. Once closed, it stays away while the
    // pointer rests on t.
    scene.group.SetTooltipTiming(true, TimeSpan::Of<500>(), TimeSpan::Of<300>());
    RunTooltipTurns(scene, {
        {20, 1000, {}, {}},
        {20, 1500, {}, {"group.tooltip tip 20,20"}},
        {20, 1800, {}, {}},
        {20, 1801, {}, {"group.hide"}},
        {20, 5000, {}, {}},
    });
}

TEST_F(UiPartGroupTooltip, NoneWhileDisabledOrWithoutText) {
    RunTooltipTurns(scene, {{20, 1000, {}, {}}, {20, 9000, {}, {}}});
    scene.group.SetTooltipTiming(true, TimeSpan::Of<500>(), TimeSpan::UntilStopped());
    scene.Part("t")->SetTooltip("");
    EXPECT_EQ(nullptr, scene.Part("t")->GetTooltip());
    RunTooltipTurns(scene, {{160, 10000, {}, {}}, {20, 10010, {}, {}}, {20, 20000, {}, {}}});
}

TEST_F(UiPartGroupTooltip, ReplacingTheTextOfTheHoveredPartHidesTheShownOne) {
    scene.group.SetTooltipTiming(true, TimeSpan::Of<500>(), TimeSpan::UntilStopped());
    RunTooltipTurns(scene, {{20, 1000, {}, {}}, {20, 1500, {}, {"group.tooltip tip 20,20"}}});
    // The hide comes from this call itself, with no turn in between.
    scene.Part("t")->SetTooltip("other");
    EXPECT_EQ(Journal({"group.hide"}), scene.TakeGroup());
    EXPECT_STREQ("other", scene.Part("t")->GetTooltip());
    // Timing stopped with the close; it starts again on the next part entered.
    RunTooltipTurns(scene, {{20, 5000, {}, {}}, {160, 5100, {}, {}}, {20, 5200, {}, {}},
                            {20, 5700, {}, {"group.tooltip other 20,20"}}});
    scene.group.SetTooltipTiming(false, TimeSpan::Of<500>(), TimeSpan::UntilStopped());
    EXPECT_EQ(Journal({"group.hide"}), scene.TakeGroup());
}

// --- Focus ---

TEST(UiPartGroupFocus, FocusPartCodes) {
    UiScene scene;
    // Not inserted, so the group is still empty and answers 1 to a part and to null alike. Once
    // there are members, null is a valid request that clears the focus and gives 0.
    TestPart& outside = scene.Add("outside", 0, 0, 10, 10, false);
    EXPECT_EQ(1, scene.group.FocusPart(&outside));
    EXPECT_EQ(1, scene.group.FocusPart(nullptr));
    TestPart& a = scene.Add("a", 10, 10);
    scene.Add("dis", 10, 60).SetEnabled(false);
    scene.Add("inv", 10, 110).SetVisible(false);
    // 2 is a part outside the group, 3 a member that is disabled or invisible. No refusal notifies
    // anybody.
    EXPECT_EQ(2, scene.group.FocusPart(&outside));
    EXPECT_EQ(3, scene.group.FocusPart(scene.Part("dis")));
    EXPECT_EQ(3, scene.group.FocusPart(scene.Part("inv")));
    EXPECT_EQ(Journal{}, scene.Take());
    EXPECT_EQ(0, scene.group.FocusPart(&a));
    EXPECT_TRUE(scene.group.IsFocused(&a));
    EXPECT_FALSE(scene.group.IsFocused(nullptr));
    // Focusing the focused part again tells nobody.
    EXPECT_EQ(0, scene.group.FocusPart(&a));
    EXPECT_EQ(Journal({"a.focus null fwd"}), scene.Take());
    EXPECT_EQ(0, scene.group.FocusPart(nullptr));
    EXPECT_EQ(Journal({"a.blur null"}), scene.Take());
    EXPECT_EQ("null", scene.Focused());
}

TEST(UiPartGroupFocus, NextAndPreviousWrapOverQualifyingParts) {
    UiScene scene;
    scene.Add("a", 10, 10);
    scene.Add("b", 10, 60).SetEnabled(false);
    scene.Add("c", 10, 110);
    scene.Add("d", 10, 160).SetVisible(false);
    // Only a and c qualify. With no focus yet, next starts at a; later next wraps from c to a and
    // previous from a to c.
    struct Step {
        bool next;
        std::int32_t result;
        const char* focused;
    } steps[] = {
        {true, 0, "a"}, {true, 0, "c"}, {true, 0, "a"}, {false, 0, "c"}, {false, 0, "a"}, {false, 0, "c"},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(step.result, step.next ? scene.group.FocusNext() : scene.group.FocusPrevious());
        EXPECT_EQ(step.focused, scene.Focused());
    }
    scene.group.FocusPart(nullptr);
    scene.Take();
    EXPECT_EQ(0, scene.group.FocusPrevious());
    EXPECT_EQ(Journal({"c.focus null back"}), scene.Take());
}

TEST(UiPartGroupFocus, NextAndPreviousWhenNothingElseQualifies) {
    UiScene empty;
    EXPECT_EQ(1, empty.group.FocusNext());
    EXPECT_EQ(1, empty.group.FocusPrevious());

    UiScene scene;
    scene.Add("a", 10, 10).SetEnabled(false);
    scene.Add("b", 10, 60).SetVisible(false);
    EXPECT_EQ(2, scene.group.FocusNext());
    EXPECT_EQ(2, scene.group.FocusPrevious());
    scene.Part("a")->SetEnabled(true);
    ASSERT_EQ(0, scene.group.FocusNext());
    scene.Take();
    // -1 says that the one part that qualifies has the focus already; it keeps it and hears
    // nothing.
    EXPECT_EQ(-1, scene.group.FocusNext());
    EXPECT_EQ(-1, scene.group.FocusPrevious());
    EXPECT_EQ("a", scene.Focused());
    EXPECT_EQ(Journal{}, scene.Take());
    // By keys the part alone is offered the focus again, with itself as the previous part.
    RunTurns(scene, {
        {"Tab", 500, 400, {"tab"}, 4, {"a.focus a fwd"}},
        {"Shift+Tab", 500, 400, {"shift", "tab"}, 4, {"a.focus a back"}},
        {"down", 500, 400, {"down"}, 4, {"a.focus a fwd"}},
        {"up", 500, 400, {"up"}, 4, {"a.focus a back"}},
    });
}

TEST(UiPartGroupFocus, NeighboursByDirectionActions) {
    UiScene scene;
    TestPart& a = scene.Add("a", 10, 10);
    scene.Add("b", 10, 60);
    TestPart& c = scene.Add("c", 10, 110);
    TestPart& outside = scene.Add("x", 300, 10, 10, 10, false);
    // The order is left, right, up, down, so right leads to c and down to a part outside the
    // group.
    a.SetNeighbours(nullptr, &c, nullptr, &outside);
    const auto refocus = [&] {
        scene.group.FocusPart(&a);
        scene.Take();
    };
    refocus();
    // The neighbour outside the group cannot take the focus: down falls through to "next".
    RunTurns(scene, {{"down to a part outside", 500, 400, {"down"}, 4, {"a.blur b", "b.focus a fwd"}}});
    refocus();
    RunTurns(scene, {{"right to c", 500, 400, {"right"}, 4, {"a.blur c", "c.focus a fwd"}}});
    refocus();
    RunTurns(scene, {{"left without a neighbour is previous", 500, 400, {"left"}, 4, {"a.blur c", "c.focus a back"}}});
    refocus();
    c.SetEnabled(false);
    RunTurns(scene, {{"right to a disabled neighbour is next", 500, 400, {"right"}, 4, {"a.blur b", "b.focus a fwd"}}});
}

TEST(UiPartGroupFocus, DisablingTheFocusedHoveredPartClearsBoth) {
    UiScene scene;
    TestPart& a = scene.Add("a", 10, 10);
    // Focusing ends the hover: the focus comes first.
    scene.group.FocusPart(&a);
    scene.group.Turn(20, 20, {}, 1000);
    scene.Take();
    ASSERT_EQ("a", scene.Hovered());
    // Both notices are sent inside this call, the leave before the blur. The blur names null,
    // since no part takes the focus over.
    EXPECT_TRUE(a.SetEnabled(false));
    EXPECT_EQ("null", scene.Focused());
    EXPECT_EQ("null", scene.Hovered());
    EXPECT_EQ(Journal({"a.leave", "a.blur null"}), scene.Take());
    EXPECT_FALSE(a.SetEnabled(false));
    EXPECT_FALSE(a.IsEnabled());
    EXPECT_EQ(Journal{}, scene.Take());
    EXPECT_TRUE(a.SetEnabled(true));
    EXPECT_EQ(Journal{}, scene.Take());
}

TEST(UiPartGroupFocus, HidingTheHoveredPartEndsTheHoverOnly) {
    UiScene scene;
    TestPart& a = scene.Add("a", 10, 10);
    scene.Add("b", 150, 10);
    scene.group.FocusPart(scene.Part("b"));
    scene.group.Turn(20, 20, {}, 1000);
    scene.Take();
    a.SetVisible(false);
    EXPECT_EQ("null", scene.Hovered());
    EXPECT_EQ("b", scene.Focused());
    EXPECT_EQ(Journal({"a.leave"}), scene.Take());
}

// A part that cannot hold the focus hands it on from OnFocus. Two of them used to hand it back
// and forth without end; each is offered it once per chain, and the last one clears it.
TEST(UiPartGroupFocus, PartsThatCannotTakeTheFocusEndTheChain) {
    UiScene scene;
    scene.Add("a", 10, 10).passesFocus = true;
    scene.Add("b", 10, 60).passesFocus = true;
    // In the first row a passes the focus to b; b would pass it back, but a has been offered it in
    // this chain already, so it is cleared. The turn still gives 4, although nobody holds the
    // focus afterwards.
    RunTurns(scene, {
        {"Tab", 500, 400, {"tab"}, 4, {"a.focus null fwd", "a.blur b", "b.focus a fwd", "b.blur null"}},
        {"Tab again", 500, 400, {"tab"}, 4, {"a.focus null fwd", "a.blur b", "b.focus a fwd", "b.blur null"}},
        {"Shift+Tab", 500, 400, {"shift", "tab"}, 4,
         {"b.focus null back", "b.blur a", "a.focus b back", "a.blur null"}},
    });
    EXPECT_EQ("null", scene.Focused());
    // A part that takes it ends the chain.
    scene.Add("c", 10, 110);
    RunTurns(scene, {{"Tab with c", 500, 400, {"tab"}, 4,
                      {"a.focus null fwd", "a.blur b", "b.focus a fwd", "b.blur c", "c.focus b fwd"}}});
    EXPECT_EQ("c", scene.Focused());
    // With c gone, the part alone offered the focus again passes it to b and b clears it.
    scene.Delete("c");
    scene.group.FocusPart(nullptr);
    scene.Take();
    // 0 means that a was accepted, not that it still has the focus: by the return, b has cleared
    // it.
    EXPECT_EQ(0, scene.group.FocusPart(scene.Part("a")));
    EXPECT_EQ(Journal({"a.focus null fwd", "a.blur b", "b.focus a fwd", "b.blur null"}), scene.Take());
    EXPECT_EQ("null", scene.Focused());
}

// --- Membership ---

TEST(UiPartGroupMembers, InsertPartPlacesAndRefuses) {
    UiScene scene;
    TestPart& a = scene.Add("a", 0, 0, 10, 10, false);
    // Rows build on each other's list. An index below the size inserts before that member; a
    // negative one, or one at or past the size, appends. With 4 members, index 4 puts e last.
    struct Case {
        const char* name;
        std::int32_t index;
        std::vector<std::string> members;
    } cases[] = {
        {"a", 5, {"a"}},
        {"b", -1, {"a", "b"}},
        {"c", 0, {"c", "a", "b"}},
        {"d", 1, {"c", "d", "a", "b"}},
        {"e", 4, {"c", "d", "a", "b", "e"}},
        {"f", 99, {"c", "d", "a", "b", "e", "f"}},
        {"g", -7, {"c", "d", "a", "b", "e", "f", "g"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // a is used again after the loop; adding it here by name would destroy that part and leave
        // the reference dangling.
        TestPart& part = c.name == std::string("a") ? a : scene.Add(c.name, 0, 0, 10, 10, false);
        EXPECT_EQ(0, scene.group.InsertPart(&part, c.index));
        EXPECT_EQ(&scene.group, part.Group());
        EXPECT_EQ(c.members, scene.Members());
    }
    EXPECT_EQ(1, scene.group.InsertPart(nullptr, 0));
    EXPECT_EQ(2, scene.group.InsertPart(&a, 0));
    UiScene other;
    EXPECT_EQ(2, other.group.InsertPart(&a, 0));
    TestPart& h = scene.Add("h", 0, 0, 10, 10, false);
    scene.group.failNodes = true;
    EXPECT_EQ(3, scene.group.InsertPart(&h, 0));
    EXPECT_EQ(nullptr, h.Group());
    EXPECT_EQ(7u, scene.Members().size());
}

TEST(UiPartGroupMembers, InsertionChangesNeitherFocusNorHover) {
    UiScene scene;
    scene.Add("a", 10, 10);
    scene.group.FocusPart(scene.Part("a"));
    scene.group.Turn(20, 20, {}, 1000);
    scene.Take();
    scene.Add("b", 10, 10, 100, 40, false);
    // b now lies in front of a at the same place, yet a keeps the hover, because inserting does
    // not look under the pointer again.
    EXPECT_EQ(0, scene.group.InsertPart(scene.Part("b"), 0));
    EXPECT_EQ("a", scene.Hovered());
    EXPECT_EQ("a", scene.Focused());
    EXPECT_EQ(Journal{}, scene.Take());
}

TEST(UiPartGroupMembers, PushAndPopSaveWholeMemberLists) {
    UiScene scene;
    EXPECT_EQ(1, scene.group.PushState());
    EXPECT_EQ(0, scene.group.SavedStateCount());
    EXPECT_EQ(1, scene.group.PopState());
    scene.Add("a", 10, 10);
    scene.Add("b", 150, 10);
    scene.group.FocusPart(scene.Part("b"));
    scene.group.Turn(20, 20, {}, 1000);
    scene.Take();
    EXPECT_EQ(0, scene.group.PushState());
    EXPECT_EQ(Journal({"a.leave", "b.blur null"}), scene.Take());
    EXPECT_EQ(std::vector<std::string>{}, scene.Members());
    EXPECT_EQ(1, scene.group.SavedStateCount());
    // Members in name: they cannot join another group meanwhile.
    EXPECT_EQ(&scene.group, scene.Part("a")->Group());
    scene.Add("m", 10, 10);
    scene.group.FocusPart(scene.Part("m"));
    scene.group.Turn(21, 20, {}, 1010);
    scene.Take();
    // The pop replaces the current list instead of merging: m is notified and released, and a and
    // b return in their old order. The focus of b and the hover of a, ended by the push, are not
    // restored.
    EXPECT_EQ(0, scene.group.PopState());
    EXPECT_EQ(Journal({"m.leave", "m.blur null"}), scene.Take());
    EXPECT_EQ(nullptr, scene.Part("m")->Group());
    EXPECT_EQ(std::vector<std::string>({"a", "b"}), scene.Members());
    EXPECT_EQ("null", scene.Focused());
    EXPECT_EQ("null", scene.Hovered());
    EXPECT_EQ(0, scene.group.SavedStateCount());
    EXPECT_EQ(1, scene.group.PopState());
}

TEST(UiPartGroupMembers, APartRemovedOrDeletedWhilePushedStaysGone) {
    UiScene scene;
    scene.Add("a", 10, 10);
    scene.Add("b", 10, 60);
    scene.Add("c", 10, 110);
    ASSERT_EQ(0, scene.group.PushState());
    scene.Add("d", 10, 10);
    ASSERT_EQ(0, scene.group.PushState());
    // Two lists are saved, {a, b, c} under {d}, and the current one is empty. Removing and
    // deleting must reach both saved lists, or a pop would bring back pointers to destroyed parts.
    scene.group.RemovePart(scene.Part("a"));
    EXPECT_EQ(nullptr, scene.Part("a")->Group());
    scene.Delete("c");
    scene.Delete("d");
    scene.Take();
    EXPECT_EQ(0, scene.group.PopState());
    EXPECT_EQ(std::vector<std::string>{}, scene.Members());
    EXPECT_EQ(0, scene.group.PopState());
    EXPECT_EQ(std::vector<std::string>({"b"}), scene.Members());
    // Removing a part found nowhere leaves it alone.
    scene.group.RemovePart(scene.Part("a"));
    EXPECT_EQ(0, scene.group.InsertPart(scene.Part("a"), -1));
}

TEST(UiPartGroupMembers, ADeletedFocusedHoveredPartHearsItsOwnBlurAndLeave) {
    UiScene scene;
    scene.Add("a", 10, 10).SetTooltip("tip");
    scene.Add("b", 150, 10);
    scene.group.SetTooltipTiming(true, TimeSpan::Zero(), TimeSpan::UntilStopped());
    scene.group.FocusPart(scene.Part("a"));
    scene.group.Turn(20, 20, {}, 1000);
    scene.group.Turn(20, 20, {}, 1000);
    ASSERT_TRUE(scene.group.TooltipShown());
    scene.Take();
    scene.Delete("a");
    // Both notices arrive while a can still hear them, before a.deleted. A part being removed gets
    // itself named in its blur, where clearing the focus names null.
    EXPECT_EQ(Journal({"a.leave", "group.hide", "a.blur a", "a.deleted"}), scene.Take());
    EXPECT_EQ(std::vector<std::string>({"b"}), scene.Members());
    EXPECT_EQ("null", scene.Focused());
    EXPECT_EQ("null", scene.Hovered());
}

TEST(UiPartGroupMembers, ClearAndRemoveTellTheFocusedAndHoveredParts) {
    UiScene scene;
    scene.Add("a", 10, 10);
    scene.Add("b", 150, 10);
    scene.group.FocusPart(scene.Part("b"));
    scene.group.Turn(20, 20, {}, 1000);
    scene.Take();
    scene.group.RemovePart(scene.Part("b"));
    EXPECT_EQ(Journal({"b.blur b"}), scene.Take());
    EXPECT_EQ(nullptr, scene.Part("b")->Group());
    scene.group.Clear();
    EXPECT_EQ(Journal({"a.leave"}), scene.Take());
    EXPECT_EQ(nullptr, scene.Part("a")->Group());
    EXPECT_EQ(std::vector<std::string>{}, scene.Members());
    // The last position was forgotten: the same point counts as a move.
    scene.group.InsertPart(scene.Part("a"), -1);
    scene.group.Turn(20, 20, {}, 1010);
    EXPECT_EQ(Journal({"a.enter", "a.move 10,10", "a.pointer 10,10"}), scene.Take());
}

TEST(UiPartGroupMembers, AGroupGoneReleasesTheMembersOfEverySavedList) {
    Journal journal;
    TestPart saved(journal, "saved", 10, 10, 100, 40);
    TestPart current(journal, "current", 10, 10, 100, 40);
    {
        testsupport::UiTestGroup group(journal);
        group.InsertPart(&saved, -1);
        // saved now sits in a pushed list. The group has to release that list as well as the
        // current one when it goes, or Group() would return a dangling pointer.
        ASSERT_EQ(0, group.PushState());
        group.InsertPart(&current, -1);
        group.FocusPart(&current);
        journal.clear();
    }
    EXPECT_EQ(Journal({"current.blur null"}), journal);
    EXPECT_EQ(nullptr, saved.Group());
    EXPECT_EQ(nullptr, current.Group());
}

TEST(UiPartGroupMembers, ParkCursorGoesPastTheScreen) {
    UiScene scene;
    scene.group.ParkCursor();
    EXPECT_EQ(Journal({"group.setcursor 641,480"}), scene.Take());
}

}  // namespace
