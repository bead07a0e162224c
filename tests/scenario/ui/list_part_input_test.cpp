// Lists on the UI bench by pointer and keys: activation values and words, locking, hover
// after new rows, keys over disabled rows, the pressed cell after Return, dragging by the
// frame, what a list does when its font, sprite list or image objects go, and the panel's
// creation of lists.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/util/bit_array.h"
#include "scenario/ui/hit_rect_part.h"
#include "scenario/ui/ui_panel.h"
#include "tests/scenario/ui/list_part_fixture.h"

namespace listtest {
namespace {

// Three rows 80 x 20 at x 100, centred on 300 with spacing 4: rows at 266, 290 and 314.
constexpr std::int32_t kRowY[3] = {266, 290, 314};
// Twenty pixels into rows that span x 100 to 179, which is past the left margin, where the frame
// would take no row hover.
constexpr std::int32_t kRowX = 120;

// Sets up small lists for the input tests and drives them with bench turns, each of which carries
// a pointer position and any buttons or keys. A test makes the rows, adjusts the list, and joins
// it to the group before the first turn that matters. Joining also parks the pointer far from the
// list, so the next turn onto a row counts as a real move.
class ListInputTest : public ListPartTest {
protected:
    // Does not join the group, so a test can still set offsets, margins or flag targets before any
    // input arrives.
    void MakeThree(bool secondDisabled = false) {
        Make(100, 300, 80, 20, 4);
        ASSERT_EQ(0, Add("A"));
        ASSERT_EQ(0, Add("B", secondDisabled));
        ASSERT_EQ(0, Add("C"));
    }
    // Rows "A" and "B" with faces of three cells (the third pressed), in the group, id 0.
    void MakeTwoWithAPressedCell() {
        // Each cell has the size of a plain row, so the layout stays the same. The pressed flag
        // makes cell 2 the pressed cell.
        WriteBmp("face3.bmp", Strip(3, 80, 20));
        Make(100, 300, 80, 20, 4);
        ASSERT_EQ(0, list.SetFacesFromFiles(3, true, false, "face3.bmp", nullptr, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, nullptr, nullptr));
        ASSERT_EQ(0, Add("A"));
        ASSERT_EQ(0, Add("B"));
        // The group reports the id plus the row, so with id 0 the result word is the row index
        // itself.
        list.SetId(0);
        Join();
    }
    // Hover, press and release the first button over a row.
    void Click(std::int32_t row) {
        // The row positions are those of three plain rows with spacing 4. Lists with another row
        // count or with a header have to work out their own y.
        Turn(kRowX, kRowY[row] + 10);
        Turn(kRowX, kRowY[row] + 10, {"press"});
        Turn(kRowX, kRowY[row] + 10, {"release"});
    }
};

// A row's value, or its index when the value is -1, is what goes into the flag array and the flag
// word. The group's result word uses the row index in both cases.
TEST_F(ListInputTest, ActivationRecordsTheValueOrTheIndex) {
    const struct {
        const char* name;
        std::int32_t row;
        std::int32_t value;
        std::int32_t bit;
        std::int32_t word;
    } cases[] = {
        {"value 7 with base 100", 0, 7, 107, 7},
        {"value -1 at index 2", 2, -1, 102, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BitArray flags;
        ASSERT_EQ(0, flags.Create(200));
        // Starts at a number that no row here would record, so a missing write shows.
        std::int32_t flagWord = -5;
        std::int32_t activated[3] = {0, 0, 0};
        Make(100, 300, 80, 20, 4);
        list.SetFlagTarget(&flags, 100, CallerWord::Program(&flagWord));
        list.SetId(40);
        for (std::int32_t row = 0; row < 3; ++row) {
            // The other rows carry values of 50 and up. Taking the wrong row would set a bit such
            // as 151 and fail the checks.
            ASSERT_EQ(0, list.AddItem("x", nullptr, false, row == c.row ? c.value : 50 + row, nullptr, 0, nullptr,
                                      CallerWord::Program(&activated[row]), CallerWord(), CallerWord()));
        }
        Join();
        group.SetResultWord(-1);
        Click(c.row);
        EXPECT_TRUE(flags.Test(static_cast<std::uint32_t>(c.bit)));
        // The count shows that no other bit was set along with the expected one.
        EXPECT_EQ(1u, flags.CountSet());
        EXPECT_EQ(c.word, flagWord);
        // In the first case the row's value is 7 and the report is still 40 + 0.
        EXPECT_EQ(40 + c.row, group.ResultWord()) << "the id plus the row";
        EXPECT_EQ(1, activated[c.row]);
        EXPECT_EQ(0, activated[(c.row + 1) % 3]);
        EXPECT_TRUE(list.Locked());
        // Takes the list out of the group, so the next case can create it again and join it
        // afresh.
        group.Clear();
        // The flag array and the words live for one pass of the loop while the list lives on, so
        // the list must let go of them here.
        list.SetFlagTarget(nullptr, 0, CallerWord());
    }
}

// The copy takes the array, the base, the word and the read switch. The target is set before the
// list is created, so this also shows that creating the list keeps it.
TEST_F(ListInputTest, ACopiedFlagTargetRecordsIntoTheOtherListsArrayAndWord) {
    BitArray flags;
    ASSERT_EQ(0, flags.Create(16));
    std::int32_t flagWord = -1;
    ListPart first;
    first.SetFlagTarget(&flags, 4, CallerWord::Program(&flagWord));
    first.SetMarkRead(false);
    // A null source is refused with 1.
    EXPECT_EQ(1, list.CopyFlagTarget(nullptr));
    ASSERT_EQ(0, list.CopyFlagTarget(&first));
    EXPECT_EQ(&flags, list.FlagArray());
    EXPECT_EQ(4, list.FlagBase());
    EXPECT_FALSE(list.MarkRead());
    MakeThree();
    Join();
    Click(1);
    // Row 1 has no value of its own, so its index counts: 4 + 1 = 5.
    EXPECT_TRUE(flags.Test(5));
    EXPECT_EQ(1, flagWord);
    // A flag array that goes is forgotten.
    list.DropReferencesTo(&flags);
    EXPECT_EQ(nullptr, list.FlagArray());
}

// Header and footer are sprites of their own. Alpha, priority and visibility must reach them as
// well as the rows, and they must not stay on screen when the list is empty.
TEST_F(ListInputTest, VisibilityAlphaAndPriorityReachHeaderRowsAndFooter) {
    Make(100, 300, 80, 20, 4);
    // An empty list answers invisible and alpha 0, whatever is set for it later.
    EXPECT_FALSE(list.IsVisible()) << "no rows";
    EXPECT_EQ(0, list.GetAlpha());
    ASSERT_EQ(0, list.SetPlainFaces(80, 20, 4, 6));
    ASSERT_EQ(0, Add("A"));
    ASSERT_EQ(0, Add("B"));
    // Order: header, two rows, footer. The footer is index 2 because the list has two rows.
    const std::vector<Sprite*> sprites = {list.RowSprite(-1), list.RowSprite(0), list.RowSprite(1), list.RowSprite(2)};
    Join();
    // The list must hold the focus for the check that hiding takes it away.
    ASSERT_EQ(0, group.FocusPart(&list));
    list.SetAlpha(90);
    ASSERT_EQ(0, list.SetPriority(30, 0, true));
    list.SetVisible(false);
    EXPECT_EQ(nullptr, group.FocusedPart()) << "hiding takes the focus away";
    EXPECT_FALSE(list.IsVisible());
    EXPECT_EQ(90, list.GetAlpha());
    EXPECT_EQ(30, list.GetPriority());
    for (Sprite* sprite : sprites) {
        ASSERT_NE(nullptr, sprite);
        EXPECT_FALSE(sprite->IsVisible());
        EXPECT_EQ(90, sprite->Alpha());
        EXPECT_EQ(30u, canvas.Sprites().Find(sprite)->priority);
    }
    list.SetVisible(true);
    EXPECT_TRUE(list.IsVisible());
    // Clearing hides header and footer until rows come again.
    list.ClearItems();
    // From here on just the header and footer pointers are used, since ClearItems removed the two
    // rows that the middle pointers stood for.
    EXPECT_FALSE(sprites[0]->IsVisible());
    EXPECT_FALSE(sprites[3]->IsVisible());
    ASSERT_EQ(0, Add("C"));
    EXPECT_TRUE(sprites[0]->IsVisible());
    EXPECT_TRUE(sprites[3]->IsVisible());
}

// Follows the pointer over rows, off the list and back, and checks that each change of hover
// updates the cell, the row's two words and the sounds together. Entering sets one word to 1 and
// the other to 0, and leaving swaps them.
TEST_F(ListInputTest, RowWordsAndSoundsFollowTheHover) {
    EnableSound();
    // The words start at -1, so both the 0 and the 1 written by the list can be told from no
    // write.
    std::int32_t entered[3] = {-1, -1, -1};
    std::int32_t left[3] = {-1, -1, -1};
    Make(100, 300, 80, 20, 4);
    for (std::int32_t row = 0; row < 3; ++row) {
        ASSERT_EQ(0, list.AddItem("x", nullptr, false, -1, nullptr, 0, nullptr, CallerWord(),
                                  CallerWord::Program(&entered[row]), CallerWord::Program(&left[row])));
    }
    Join();
    // Empties the record of sounds, so the next check sees what the hover alone started.
    TakePlaying();
    Turn(kRowX, kRowY[0] + 10);
    EXPECT_EQ(0, list.HoverRow());
    EXPECT_EQ(1, ShownCell(0));
    EXPECT_EQ(1, entered[0]);
    EXPECT_EQ(0, left[0]);
    EXPECT_EQ(std::vector<std::int32_t>{6}, TakePlaying()) << "the enter sound";
    EXPECT_EQ(1, group.GetCursorKind());
    Turn(kRowX, kRowY[1] + 10);
    EXPECT_EQ(0, ShownCell(0));
    EXPECT_EQ(1, ShownCell(1));
    EXPECT_EQ(0, entered[0]);
    EXPECT_EQ(1, left[0]);
    EXPECT_EQ(1, entered[1]);
    // Moving from row to row gives two sounds, 6 for the row entered and 7 for the row left.
    EXPECT_EQ((std::vector<std::int32_t>{6, 7}), TakePlaying());
    // Away and back: the row is entered again.
    Turn(1000, 500);
    EXPECT_EQ(0, ShownCell(1));
    EXPECT_EQ(1, left[1]);
    Turn(kRowX, kRowY[1] + 10);
    EXPECT_EQ(1, ShownCell(1));
    EXPECT_EQ(1, entered[1]);
    // Here the leave came a turn before the enter and the list still reads 6, 7, so its order is
    // not the order of play.
    EXPECT_EQ((std::vector<std::int32_t>{6, 7}), TakePlaying());
    // The click arrives as a press in this turn. The release is seen in the next one, and that is
    // where the row is activated.
    Turn(kRowX, kRowY[1] + 10, {"click"});
    EXPECT_TRUE(TakePlaying().empty()) << "pressed";
    Turn(kRowX, kRowY[1] + 10);
    EXPECT_EQ(std::vector<std::int32_t>{5}, TakePlaying()) << "released: the activate sound";
    Turn(1000, 500);
    EXPECT_EQ(0, group.GetCursorKind());
    EXPECT_EQ(-1, group.ResultWord()) << "no id, no report";
}

// The text comes from the hovered row at the time of asking, so it changes with the hover and goes
// when the rows are cleared.
TEST_F(ListInputTest, TheTooltipIsTheHoveredRowsOwn) {
    Make(100, 300, 80, 20, 4);
    ASSERT_EQ(0, list.AddItem("A", "tip A", false, -1, nullptr, 0, nullptr, CallerWord(), CallerWord(), CallerWord()));
    ASSERT_EQ(0, list.AddItem("B", "", false, -1, nullptr, 0, nullptr, CallerWord(), CallerWord(), CallerWord()));
    Join();
    // Two rows stand at 278 and 302 and not at the positions for three, so y is read from the
    // sprite.
    Turn(kRowX, list.RowSprite(0)->Y() + 10);
    EXPECT_STREQ("tip A", list.GetTooltip());
    Turn(kRowX, list.RowSprite(1)->Y() + 10);
    EXPECT_EQ(nullptr, list.GetTooltip()) << "an empty tooltip is none";
    Turn(kRowX, list.RowSprite(0)->Y() + 10);
    list.ClearItems();
    EXPECT_EQ(nullptr, list.GetTooltip());
    // Clearing drops the hover at once, without a further turn of the pointer.
    EXPECT_EQ(nullptr, group.HoveredPart());
}

// An activation locks the list, so one choice cannot be followed by a second. Adding a row opens
// it again.
TEST_F(ListInputTest, AnActivatedListIgnoresPointerAndKeysUntilRowsAreAdded) {
    MakeThree();
    Join();
    Click(0);
    ASSERT_TRUE(list.Locked());
    Turn(kRowX, kRowY[2] + 10);
    EXPECT_EQ(0, list.HoverRow()) << "the taken row stays as it was";
    Turn(kRowX, kRowY[2] + 10, {"click"});
    // The key must have no more effect than the pointer and the click before it.
    Turn(kRowX, kRowY[2] + 10, {"down"});
    EXPECT_EQ(0, list.HoverRow());
    EXPECT_EQ(0, ShownCell(2));
    ASSERT_EQ(0, Add("D"));
    EXPECT_FALSE(list.Locked());
    // Four rows are 92 high and start at 254, so row 2 is now at 302. The pointer goes from 324 to
    // 312, more than the three pixels that new rows ask for.
    Turn(kRowX, list.RowSprite(2)->Y() + 10);
    EXPECT_EQ(2, list.HoverRow());
}

// Rows that appear under a resting pointer must not be hovered or pressed by accident. The list
// waits until the pointer is more than three pixels away, on one axis, from where it was when the
// rows came.
TEST_F(ListInputTest, NewRowsHoverOnlyAfterThePointerMovesMoreThanThreePixels) {
    Make(100, 300, 80, 20, 4);
    Join();
    const std::int32_t y = kRowY[1] + 10;
    // The list is still empty here. This puts the pointer at y 300, where row 1 will stand at 290
    // to 309.
    Turn(kRowX, y);
    ASSERT_EQ(0, Add("A"));
    ASSERT_EQ(0, Add("B"));
    ASSERT_EQ(0, Add("C"));
    // The offsets count from the position at which the rows were added. The step from (-3, 3) to
    // (3, -3) is six pixels on both axes and still gives no hover, since neither point is more
    // than three away on an axis. A move of 4 down is enough and stays in row 1.
    const struct {
        std::int32_t dx, dy;
        std::int32_t hovered;
    } moves[] = {{1, 0, -1}, {3, 0, -1}, {-3, 3, -1}, {3, -3, -1}, {0, 4, 1}};
    for (const auto& m : moves) {
        SCOPED_TRACE(std::to_string(m.dx) + "," + std::to_string(m.dy));
        Turn(kRowX + m.dx, y + m.dy);
        EXPECT_EQ(m.hovered, list.HoverRow());
    }
    // A row still hovered when rows are added takes no press before the pointer moves.
    ASSERT_EQ(0, Add("D"));
    // With four rows the pointer at y 304 lies over row 2, which covers 302 to 321. The hover
    // still stays on row 1 and the click activates nothing.
    Turn(kRowX, y + 4, {"click"});
    Turn(kRowX, y + 4);
    EXPECT_FALSE(list.Locked());
    EXPECT_EQ(1, list.HoverRow());
}

// Up and down go to the next enabled row and pass over row 1 in both directions. The pointer stays
// parked at (1000, 500), so the keys alone move the hover.
TEST_F(ListInputTest, KeysSkipDisabledRowsAndWrapWhenNobodyElseTakesTheFocus) {
    MakeThree(true);
    Join();
    ASSERT_EQ(0, group.FocusPart(&list));
    // Receiving the focus hovers the first enabled row without a key.
    EXPECT_EQ(0, list.HoverRow());
    Turn(1000, 500, {"down"});
    EXPECT_EQ(2, list.HoverRow()) << "row 1 is disabled";
    EXPECT_EQ(1, ShownCell(2));
    EXPECT_EQ(0, ShownCell(0));
    Turn(1000, 500, {"down"});
    EXPECT_EQ(0, list.HoverRow()) << "round to the top";
    Turn(1000, 500, {"up"});
    EXPECT_EQ(2, list.HoverRow()) << "round to the bottom";
    // Going up from row 2 also skips the disabled row and lands on row 0.
    Turn(1000, 500, {"up"});
    EXPECT_EQ(0, list.HoverRow());
    // A disabled row never hovers under the pointer either.
    Turn(kRowX, kRowY[1] + 10);
    EXPECT_EQ(0, ShownCell(1));
    // Which row is hovered instead is left open. The rule is that it is not the disabled one.
    EXPECT_NE(1, list.HoverRow());
}

// A list with no enabled row cannot hold the focus. It hands it to another part of the group, and
// with no such part nobody has it.
TEST_F(ListInputTest, AListOfDisabledRowsPassesTheFocusOn) {
    Make(100, 300, 80, 20, 4);
    ASSERT_EQ(0, Add("A", true));
    ASSERT_EQ(0, Add("B", true));
    Join();
    ASSERT_EQ(0, group.FocusPart(&list));
    EXPECT_EQ(nullptr, group.FocusedPart()) << "alone: the focus goes";
    HitRectPart other;
    ASSERT_EQ(0, other.Create(0, 0, 10, 10, -1, -1, true, true, 0));
    ASSERT_EQ(0, group.InsertPart(&other, -1));
    ASSERT_EQ(0, group.FocusPart(&list));
    EXPECT_EQ(&other, group.FocusedPart());
    EXPECT_EQ(-1, list.HoverRow());
    // The other part is a local and the group outlives it, so it is taken out before it is
    // destroyed.
    group.RemovePart(&other);
}

// With a pressed cell, Return first shows the press and activates in a later turn. Without one
// there is nothing to show, and the same turn activates.
TEST_F(ListInputTest, ReturnShowsThePressedCellForOneHundredMilliseconds) {
    MakeTwoWithAPressedCell();
    ASSERT_EQ(0, group.FocusPart(&list));
    group.SetResultWord(-1);
    // The last argument is the clock in milliseconds: 5000 + 100 = 5100 is the release time
    // checked below.
    Turn(1000, 500, {"enter"}, 5000);
    EXPECT_EQ(2, ShownCell(0)) << "pressed";
    ASSERT_TRUE(list.KeyReleaseTime().has_value());
    EXPECT_EQ(5100u, list.KeyReleaseTime()->ClockWord());
    // At exactly 5100 the press still holds. The activation needs a clock past the release time,
    // which 5101 is.
    Turn(1000, 500, {}, 5100);
    EXPECT_EQ(-1, group.ResultWord()) << "not yet";
    Turn(1000, 500, {}, 5101);
    EXPECT_EQ(0, group.ResultWord());
    EXPECT_EQ(2, ShownCell(0)) << "the chosen row keeps its pressed cell";
    EXPECT_TRUE(list.Locked());

    // Without a pressed cell Return activates at once.
    list.ReleaseFaces();
    // Adding a row also lifts the lock left by the first activation.
    ASSERT_EQ(0, Add("C"));
    ASSERT_EQ(0, group.FocusPart(&list));
    Turn(1000, 500, {"down"}, 6000);
    ASSERT_EQ(1, list.HoverRow());
    group.SetResultWord(-1);
    // The result is there in the turn of the key itself, with no release time to wait for.
    Turn(1000, 500, {"enter"}, 6001);
    EXPECT_EQ(1, group.ResultWord());
}

// After the release the pointer is still over the row, so a plain hover update would turn the
// chosen row back to cell 1. It must stay at cell 2.
TEST_F(ListInputTest, ARowChosenByThePointerKeepsItsPressedCell) {
    MakeTwoWithAPressedCell();
    group.SetResultWord(-1);
    // Two rows centre differently from three: the second row is found where it was placed.
    const std::int32_t y = list.RowSprite(1)->Y() + 10;
    Turn(kRowX, y);
    Turn(kRowX, y, {"press"});
    EXPECT_EQ(2, ShownCell(1)) << "pressed";
    Turn(kRowX, y, {"release"});
    EXPECT_EQ(1, group.ResultWord());
    EXPECT_EQ(2, ShownCell(1)) << "pressed, not hovered";
    EXPECT_EQ(0, ShownCell(0));
    EXPECT_TRUE(list.Locked());
}

// A frame pixel is a handle when its alpha reaches the drag alpha. The drag keeps the distance
// between the pointer and the list's corner, and it ends with the release.
TEST_F(ListInputTest, TheFrameDragsTheListAtAPixelOfTheDragAlpha) {
    // A face 80 x 20 whose left margin is a handle (alpha 0xC0) in columns 0-3 and too faint
    // (0x40) in columns 4-7.
    Image face;
    Fill(face, 80, 20, 32, 0xFF203040);
    face.FillValueXywh(0, 0, 4, 20, 0xC0203040);
    face.FillValueXywh(4, 0, 4, 20, 0x40203040);
    Make(100, 300, 80, 20, 4);
    // No mask goes with the face, so its alphas stay as drawn. With a plain mask beside it they
    // would be scaled by the style alpha 128, and 0xC0 would fall to about 0x60, below the drag
    // alpha of 0x80.
    ASSERT_EQ(0, list.SetFacesFromImages(1, false, false, &face, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr));
    ASSERT_EQ(0, Add("A"));
    ASSERT_EQ(0, Add("B"));
    list.SetDragAlpha(0x80);
    Join();
    const std::int32_t top = list.GetY();
    // Too faint: no handle, and outside the text area no row either.
    Turn(105, top + 10);
    Turn(105, top + 10, {"press"});
    EXPECT_FALSE(list.Dragging());
    Turn(105, top + 10, {"release"});
    // A handle: the cursor says so, a press starts the drag and the list follows the pointer.
    Turn(102, top + 10);
    // x 102 is column 2, with alpha 0xC0. The cursor kind becomes 3 here, against 1 over a row.
    EXPECT_EQ(3, group.GetCursorKind());
    Turn(102, top + 10, {"press"});
    EXPECT_TRUE(list.Dragging());
    // The pointer moves 50 right and 30 down, so the list goes from 100 to 150 and from top to top
    // + 30, and its row sprites move with it.
    Turn(152, top + 40);
    EXPECT_EQ(150, list.GetX());
    EXPECT_EQ(top + 30, list.GetY());
    EXPECT_EQ(top + 30, list.RowSprite(0)->Y());
    EXPECT_EQ(150, list.RowSprite(1)->X());
    Turn(152, top + 40, {"release"});
    Turn(170, top + 60);
    EXPECT_FALSE(list.Dragging());
    EXPECT_EQ(150, list.GetX()) << "released: the list stays";
    // Without a drag alpha the frame is no handle.
    list.SetDragAlpha(0);
    // The list is now at x 150, so x 152 is column 2 again, the same pixel that was a handle
    // before.
    Turn(152, top + 40);
    EXPECT_NE(3, group.GetCursorKind());
}

// Plain rows show a press by moving: the sprite shifts by the offset, 100 + 2 across and 3 down,
// and keeps its hover cell.
TEST_F(ListInputTest, APressedOffsetMovesARowWithoutAPressedCell) {
    MakeThree();
    list.SetPressedOffset(2, 3);
    Join();
    Turn(kRowX, kRowY[1] + 10);
    Turn(kRowX, kRowY[1] + 10, {"press"});
    EXPECT_EQ(102, list.RowSprite(1)->X());
    EXPECT_EQ(kRowY[1] + 3, list.RowSprite(1)->Y());
    EXPECT_EQ(1, ShownCell(1)) << "the hover cell";
    // The release chooses the row, which keeps its pressed look.
    Turn(kRowX, kRowY[1] + 10, {"release"});
    EXPECT_EQ(102, list.RowSprite(1)->X());
    EXPECT_EQ(kRowY[1] + 3, list.RowSprite(1)->Y());
}

// Works out where a pointer would rest beside a row. The place depends on whether the row has a
// face to be seen, and a row that does not exist gives no position.
TEST_F(ListInputTest, TheRowPointerPositionSitsRightOfATranslucentRow) {
    MakeThree();
    list.SetMargins(8, 2, 10, 2);
    std::int32_t x = 0;
    std::int32_t y = 0;
    // Three rows have the indices 0 to 2, so 3 is refused.
    EXPECT_FALSE(list.GetRowPointerPosition(3, &x, &y));
    ASSERT_TRUE(list.GetRowPointerPosition(1, &x, &y));
    // Right edge 180, less the right margin of 10, plus 2 and 1, gives 173. The y is the middle of
    // the row, 290 + 10 = 300.
    EXPECT_EQ(100 + 80 - 10 + 2 + 1, x);
    EXPECT_EQ(kRowY[1] + 10, y);
    // A style alpha of 0 leaves the rows without a visible face, and x becomes 100.
    ASSERT_EQ(0, list.SetStyle(0, 0, 0));
    ASSERT_TRUE(list.GetRowPointerPosition(1, &x, &y));
    EXPECT_EQ(100 + 8 - 8, x) << "no face: left of the text";
}

// Without its font the list keeps its rows but refuses new ones, and a redraw leaves their text
// out.
TEST_F(ListInputTest, ADroppedFontLeavesRowsWithoutText) {
    MakeThree();
    // Drawing the rows sets colours on the shared font, so they must be back to white once the
    // rows are added.
    const std::uint8_t colour[3] = {font.colour[0], font.colour[1], font.colour[2]};
    EXPECT_EQ(0, std::memcmp(colour, "\xFF\xFF\xFF", 3)) << "the font's own colours are back";
    list.DropReferencesTo(&font);
    EXPECT_EQ(1, Add("D"));
    EXPECT_EQ(3, list.RowCount());
    // Restyling draws the rows again, without text.
    ASSERT_EQ(0, list.SetStyle(1, 0x102030, 255));
    std::int32_t drawn = 0;
    // Counts the pixels of the normal cell that differ from the flat style colour. Any text left
    // there would show up in the count.
    for (std::int32_t y = 0; y < 20; ++y)
        for (std::int32_t x = 0; x < 80; ++x) drawn += list.RowImage(0)->GetPixel(x, y) != 0xFF102030u;
    EXPECT_EQ(0, drawn);
}

// A list outlives its sprite list by taking its own sprites out of it. Adding rows and changing
// the priority then answer 1 until a sprite list is set again.
TEST_F(ListInputTest, ADroppedSpriteListTakesTheSpritesOut) {
    MakeThree();
    ASSERT_EQ(0, list.SetPlainFaces(80, 20, 5, 5));
    ASSERT_EQ(0, Add("D"));
    // Four rows, a header and a footer make six sprites.
    EXPECT_EQ(6, canvas.Sprites().Count());
    list.DropReferencesTo(&canvas.Sprites());
    EXPECT_EQ(0, canvas.Sprites().Count());
    EXPECT_EQ(1, Add("E"));
    EXPECT_EQ(1, list.SetPriority(3, 0, true));
    list.SetSpriteList(&canvas.Sprites());
    // The same six come back, so the refused "E" left nothing behind.
    EXPECT_EQ(6, canvas.Sprites().Count());
}

// A face made from an image object is a picture of the list's own. Once the object is dropped, the
// face can no longer be made anew, but it can still be shown.
TEST_F(ListInputTest, ADroppedImageObjectIsNeverReadAgain) {
    // Allocated on its own so that it can be destroyed while the list lives on.
    auto* mask = new Image;
    Fill(*mask, 80, 20, 8, 200);
    Make(100, 300, 80, 20, 4);
    ASSERT_EQ(0, list.SetStyle(1, 0x112233, 255));
    ASSERT_EQ(0, list.SetFacesFromImages(1, false, false, nullptr, mask, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr));
    ASSERT_EQ(0, Add("A"));
    // The list must be told before the delete, since it holds a pointer for later redraws.
    list.DropReferencesTo(mask);
    delete mask;  // poisoned
    EXPECT_EQ(0xC8112233u, list.RowFace()->GetPixel(0, 0));
    // The style is accepted and answers 0, although the mask needed to redraw the face in the new
    // colour is gone.
    ASSERT_EQ(0, list.SetStyle(1, 0x445566, 128));
    EXPECT_EQ(0xC8112233u, list.RowFace()->GetPixel(0, 0)) << "the face stays as it was made";
    EXPECT_EQ(0xC8112233u, list.RowImage(0)->GetPixel(0, 0));
}

// Covers the path by which a script gets a list: the panel creates it, hands out a word for it,
// and finds it again by that word. The content interface numbers its rows differently from the
// list: -1 is the header, but the footer is -2 and not the row count.
TEST_F(ListInputTest, ThePanelMakesListsAndTheirRowsAreFoundByTheScriptsWord) {
    UiPanel panel;
    panel.BindCanvas(&canvas);
    panel.SetTag(3);
    // A pointer that is not null, so the check below shows that a failed creation clears it.
    UiPart* out = reinterpret_cast<UiPart*>(0x1234);
    // No font is given, so creation answers 1 and no part is added to the panel.
    EXPECT_EQ(1, panel.NewListPart(&out, 100, 300, 80, 20, 4, nullptr, 10));
    EXPECT_EQ(nullptr, out);
    EXPECT_TRUE(panel.Parts().empty());
    ASSERT_EQ(0, panel.NewListPart(&out, 100, 300, 80, 20, 4, &font, 10));
    ASSERT_NE(nullptr, out);
    EXPECT_EQ(3, out->GetTag());
    auto* const made = static_cast<ListPart*>(out);
    ASSERT_EQ(0, made->SetPlainFaces(80, 20, 4, 6));
    ASSERT_EQ(0, made->AddItem("A", nullptr, false, -1, nullptr, 0, nullptr, CallerWord(), CallerWord(), CallerWord()));
    ASSERT_EQ(0, made->AddItem("B", nullptr, false, -1, nullptr, 0, nullptr, CallerWord(), CallerWord(), CallerWord()));
    // A header, two rows and a footer.
    EXPECT_EQ(4, canvas.Sprites().Count());
    UiPartContent* const content = panel.FindPart(HandleTable<UiPartContent>::WordOf(out));
    ASSERT_NE(nullptr, content);
    EXPECT_EQ(kUiList, content->TypeCode());
    EXPECT_EQ(made->RowSprite(1), content->RowObject(1));
    EXPECT_EQ(made->RowSprite(-1), content->RowObject(-1));
    EXPECT_EQ(made->RowSprite(2), content->RowObject(-2));
    // The comparison before this would also hold if both sides were null.
    EXPECT_NE(nullptr, content->RowObject(-2));
    EXPECT_STREQ("B", content->RowText(1));
    EXPECT_EQ(nullptr, content->RowText(2));
    // A lock set from outside has the same effect on Locked as an activation.
    content->SetInputLock(true);
    EXPECT_TRUE(made->Locked());
    // Removing the part takes its sprites off the canvas. The pointers made, out and content are
    // not used after this.
    EXPECT_EQ(0, panel.RemovePart(out));
    EXPECT_EQ(0, canvas.Sprites().Count());
}

}  // namespace
}  // namespace listtest
