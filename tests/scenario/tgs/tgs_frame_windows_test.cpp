// Message window placement and visibility (ops 22-24, 29, 30, 117, 118, the bar without its fade, and the
// anchor table op 24 reads). The host's frame function moves a fake clock 16 ms per turn; the
// windows, list, buttons and part group are recording doubles, except in the last suite, which
// opens the screen with the real windows, list and buttons (and a sprite in the front slots'
// priority range, which must never cover them).
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "framework/interfaces/deleting_destructor.h"
#include "framework/interfaces/task_scheduling.h"
#include "graphics/image/image.h"
#include "scenario/screens/image_anchors.h"
#include "graphics/sprites/canvas.h"
#include "graphics/sprites/sprite.h"
#include "graphics/sprites/sprite_list.h"
#include "scenario/text/tgs_message_window.h"
#include "scenario/tgs/tgs_screen_adapters.h"
#include "scenario/ui/ui_panel.h"
#include "tests/scenario/tgs/tgs_screen_fixture.h"
#include "tests/support/coded_picture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/image_anchor_writer.h"
#include "tests/support/layer_test_content.h"
#include "tests/graphics/poisoning_delete.h"
#include "tests/support/tgs_wait_doubles.h"
#include "tests/support/ui_test_group.h"
#include "tests/support/real_screen_services.h"

namespace SORAHANE_TEST_FILE {
namespace {

using testsupport::AnchorEntry;
using testsupport::ChoiceListDouble;
using testsupport::PartDouble;
using testsupport::PartGroupDouble;
using testsupport::PixelAt;
using testsupport::TurnHost;
using testsupport::TurnInput;
using testsupport::WindowDouble;

// An operand the op is given (type 1, an immediate), or one it is not (type 0).
struct Operand {
    std::uint32_t type;
    std::int32_t value;
};
Operand Given(std::int32_t value) { return {1, value}; }
const Operand kAbsent{0, 0};

// Counts its Finish, as an effect that a stop ends.
class FinishCountingTask : public WithDeletingDestructor<FinishCountingTask, ScheduledTask> {
public:
    // The counter is borrowed, so the int must outlive the task. It counts calls, which lets the
    // op 30 test check that the effect was finished exactly once.
    explicit FinishCountingTask(int* finished) : m_finished(finished) {}
    std::int32_t XM_METHOD Step(std::uint32_t) override { return 0; }
    void XM_METHOD Finish() override { ++*m_finished; }

private:
    int* m_finished;
};

class TgsWindowOps : public ::testing::Test {
protected:
    // The pointers in WaitParts refer to members of this fixture. Members are destroyed in reverse
    // order of declaration, so keep frame last: it then goes before the host, the window doubles
    // and the part group it was given.
    TgsWindowOps() : group(host.services), frame(host) {
        TgsFrame::WaitParts parts;
        for (int i = 0; i < 5; ++i) parts.windows[i] = &windows[i];
        for (int i = 0; i < 10; ++i) parts.buttons[i] = &buttons[i];
        parts.choices = &list;
        parts.clickCatcher = &catcher;
        parts.group = &group;
        frame.SetWaitParts(parts);
        frame.Modes().inputActive = 1;
        frame.ResetLayers();
        // As an opened screen leaves them: window 0 current, only it with the cursor at the end.
        for (int i = 0; i < 5; ++i) windows[i].cursorAtEnd = i == 0;
    }

    // Encodes each operand as a pair of words, type then value, and runs the op through the frame.
    // operandCount counts pairs, not words: {Given(0), kAbsent, Given(0)} becomes 1, 0, 0, 0, 1, 0
    // with a count of 3.
    std::int32_t RunOp(std::uint32_t opcode, std::initializer_list<Operand> operands) {
        std::vector<std::uint32_t> words;
        for (const Operand& o : operands) {
            words.push_back(o.type);
            words.push_back(static_cast<std::uint32_t>(o.value));
        }
        // Two zero words follow the last operand, the same pair that kAbsent encodes to. They also
        // keep words.data() pointing at real storage when a test passes no operands.
        words.resize(words.size() + 2);
        frame.Executor().operandCount = static_cast<std::uint32_t>(operands.size());
        return frame.RunOpInText(opcode, words.data());
    }
    // Puts text where the frame keeps output not yet handed to a window. The text and its
    // terminator must fit the executor's buffer; the length leaves the terminator out, so "text"
    // counts as 4.
    void SetPendingText(const char* text) {
        std::strcpy(frame.Executor().output, text);
        frame.Executor().outputLength = static_cast<std::uint32_t>(std::strlen(text));
    }
    // Sets the double's flag and the frame's own shown record together, without calling
    // ShowWindows, so that tests of hiding start from a state where the two agree.
    void ShowAll() {
        for (int i = 0; i < 5; ++i) {
            windows[i].visible = true;
            frame.Placement(i).shown = 1;
        }
    }
    std::vector<std::uint8_t>& settings() { return host.services.settings; }

    // The host comes first because group and frame are constructed from it. Moving either above it
    // would hand them an object that does not exist yet.
    TurnHost host;
    WindowDouble windows[5];
    PartDouble buttons[10];
    ChoiceListDouble list;
    PartDouble catcher;
    PartGroupDouble group;
    TgsFrame frame;
};

// ---- op 23 ----

TEST_F(TgsWindowOps, Op23AnchorsEachModeAtItsDefaultPoint) {
    // A negative coordinate asks for the default of the mode: x = -1 in mode 2 gives 1024 and y =
    // -5 gives 534. Zero is a real position, as row four shows with y = 0, and in the last row the
    // explicit 40 replaces the left edge's 0.
    struct Case {
        std::int32_t mode, x, y;
        std::int32_t anchorX, anchorY;
    } cases[] = {
        {0, -1, -5, 512, 534},  // centre
        {1, -1, -5, 0, 534},    // left edge
        {2, -1, -5, 1024, 534}, // right edge
        {3, -7, 0, 512, 0},     // any other mode takes the centre
        {1, 40, 100, 40, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Emptied for each case, so that the one-entry list expected below also proves that the op
        // placed the window exactly once.
        windows[2].placements.clear();
        // The operands follow SetWindowPlacement: mode, x, y, frame image, opacity, window. A -2
        // for the image or the opacity leaves that property alone, whereas -2 as the window means
        // all five.
        EXPECT_EQ(0, RunOp(23, {Given(c.mode), Given(c.x), Given(c.y), Given(-2), Given(-2), Given(2)}));
        const WindowPlacement& p = frame.Placement(2);
        EXPECT_EQ(c.mode, p.anchorMode);
        EXPECT_EQ(c.anchorX, p.x);
        EXPECT_EQ(c.anchorY, p.y);
        // The anchor is recorded beside the position because op 24 without a slot starts from it.
        // Op 24 later changes x and y but must find this base unchanged.
        EXPECT_EQ(c.anchorX, p.anchorX);
        EXPECT_EQ(c.anchorY, p.anchorY);
        // The clamp rectangle stays as it is (-2).
        EXPECT_EQ((std::vector<std::vector<std::int64_t>>{{c.mode, c.anchorX, c.anchorY, -2}}), windows[2].placements);
    }
    EXPECT_TRUE(windows[1].placements.empty());
    EXPECT_TRUE(windows[3].placements.empty());

    // A negative mode leaves the placement alone; window 5 is refused.
    EXPECT_EQ(0, frame.SetWindowPlacement(-1, 7, 7, -2, -2, 2));
    // The 40 comes from the last table row. It shows that mode -1 ignored the 7, 7 passed with it
    // and did not store them.
    EXPECT_EQ(40, frame.Placement(2).x);
    EXPECT_EQ(1, frame.SetWindowPlacement(0, 7, 7, -2, -2, 5));
}

TEST_F(TgsWindowOps, Op23FrameImageOnAllWindowsStopsAtTheFirstWithoutDecoration) {
    Image frameImage;
    ASSERT_TRUE(testsupport::FilledPicture(frameImage, 8, 8, 0xFF336699));
    frame.SetFrameImage(3, &frameImage);
    Image decorations[5];
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(testsupport::FilledPicture(decorations[i], 8, 8, 0xFF000000));
        // Window 2 gets no decoration, so the loop over all windows has a place to stop. Windows 0
        // and 1 lie before it and 3 and 4 after it, which lets the checks tell the three
        // situations apart.
        if (i != 2) windows[i].decoration = &decorations[i];
    }
    EXPECT_EQ(2, frame.SetWindowPlacement(-1, 0, 0, 3, -2, -2));
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const bool changed = i < 2;
        EXPECT_EQ(changed ? 0xFF336699u : 0xFF000000u, PixelAt(decorations[i], 4, 4));
        // frameImage is the number asked for, frameImageShown the number actually drawn. Window 2
        // ends with 3 in the first and 0 in the second, because its number was stored before the
        // missing decoration stopped the work.
        EXPECT_EQ(changed ? 3 : 0, frame.Placement(i).frameImageShown);
        EXPECT_EQ(changed ? 1 : 0, windows[i].composes);
        // The window that stopped the loop took the number; the ones after it were not reached.
        EXPECT_EQ(i <= 2 ? 3 : -1, frame.Placement(i).frameImage);
    }
    // -1 gives the frame image back to the speaker without drawing anything.
    EXPECT_EQ(0, frame.SetWindowPlacement(-1, 0, 0, -1, -2, 0));
    EXPECT_EQ(-1, frame.Placement(0).frameImage);
    // Still 1 from the call before: returning the image to the speaker adds no compose.
    EXPECT_EQ(1, windows[0].composes);
}

TEST_F(TgsWindowOps, Op23OpacitySetsTheBackgroundOnlyWhenItChanges) {
    // Byte 73, the word at 76 and byte 74 are the first three values of the background expected in
    // the first row. The opacity in byte 74 is used only when the operand is -1; an explicit 60
    // replaces it while the other two still apply.
    settings()[73] = 2;
    settings()[74] = 128;
    host.services.SetSettingWord(76, 0x00204080);
    Image decoration;
    ASSERT_TRUE(testsupport::FilledPicture(decoration, 8, 8, 0));
    windows[0].decoration = &decoration;
    struct Case {
        // A background is set only if the operand's low byte differs from alphaNow. 256 + 128 is
        // 384, whose low byte is 128, so nothing is set for it, yet the full 384 is recorded. When
        // a background is set, it brings the recompose with it and the separate compose is left
        // out, hence 0 composes for opacity 60 with image 5.
        const char* what;
        std::int32_t opacity;
        std::uint8_t alphaNow;
        std::int32_t frameImage;
        std::vector<std::vector<std::uint32_t>> backgrounds;
        int composes;
        std::int32_t recorded;
    } cases[] = {
        {"-1 takes the settings' opacity", -1, 255, -2, {{2, 0x00204080, 128, 0}}, 0, -1},
        {"the same alpha sets nothing", 128, 128, -2, {}, 0, 128},
        {"the same alpha leaves the frame image's recompose", 128, 128, 5, {}, 1, 128},
        {"a new alpha recomposes through the background", 60, 128, 5, {{2, 0x00204080, 60, 0}}, 0, 60},
        {"the low byte counts", 256 + 128, 128, -2, {}, 0, 256 + 128},
        {"below -1 leaves the opacity alone", -2, 0, -2, {}, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from -1 in each case makes the last row meaningful: an opacity of -2 must leave
        // this value standing and not store itself.
        frame.Placement(0).opacity = -1;
        windows[0].backgroundAlpha = c.alphaNow;
        windows[0].backgrounds.clear();
        windows[0].composes = 0;
        EXPECT_EQ(0, frame.SetWindowPlacement(-1, 0, 0, c.frameImage, c.opacity, 0));
        EXPECT_EQ(c.backgrounds, windows[0].backgrounds);
        EXPECT_EQ(c.composes, windows[0].composes);
        EXPECT_EQ(c.recorded, frame.Placement(0).opacity);
    }
}

// ---- op 22 ----

TEST_F(TgsWindowOps, Op22OutsideTheWindowsChangesNothing) {
    // For ops 23, 24, 29 and 30 negative numbers can carry a meaning, such as the current window
    // or all of them. Op 22 selects a single window, so here -1 and -2 are as far out of range as
    // 5, and the op still returns 0.
    for (std::int32_t window : {5, -1, -2}) {
        SetPendingText("text");
        EXPECT_EQ(0, RunOp(22, {Given(window)}));
        EXPECT_EQ(0, frame.CurrentWindowIndex());
        EXPECT_EQ(4u, frame.Executor().outputLength) << "the text stays pending";
        EXPECT_TRUE(windows[0].cursorAtEnd);
        EXPECT_EQ(0, windows[0].finishes);
    }
}

TEST_F(TgsWindowOps, Op22HandsPendingTextOverAndNumbersPagesOnlyForAnotherWindow) {
    struct Case {
        std::int32_t to;
        bool numbering;
    } cases[] = {{0, false}, {3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        frame.SetPageNumbering(false);
        // The second case needs window 0 current again, and this must come before the state set
        // below, because selecting a window changes the cursor flags that are checked at the end.
        frame.SelectWindow(0);
        windows[0].visible = false;
        frame.Modes().textRead = 1;
        windows[c.to].revealing = true;
        SetPendingText("text");
        EXPECT_EQ(0, RunOp(22, {Given(c.to)}));
        EXPECT_EQ(0u, frame.Executor().outputLength);
        EXPECT_EQ(0, frame.Modes().textRead) << "the text counts as unread";
        // Numbering depends on the window really changing: going from 0 to 0 hands the text over
        // but leaves it off, going from 0 to 3 turns it on.
        EXPECT_EQ(c.numbering, frame.PageNumbering());
        EXPECT_TRUE(windows[0].visible) << "the old window shows the text";
        EXPECT_EQ(c.to, frame.CurrentWindowIndex());
        EXPECT_FALSE(windows[c.to].revealing) << "the new window's reveal is finished";
        for (int i = 0; i < 5; ++i) EXPECT_EQ(i == c.to, windows[i].cursorAtEnd) << i;
    }
}

TEST_F(TgsWindowOps, Op22WithoutTextOnlyMovesTheCursorFlag) {
    windows[0].visible = false;
    EXPECT_EQ(0, RunOp(22, {Given(4)}));
    EXPECT_EQ(4, frame.CurrentWindowIndex());
    EXPECT_FALSE(windows[0].visible);
    // The window does change here, from 0 to 4, but with nothing pending the numbering stays off
    // and the old window stays hidden. Numbering therefore takes both pending text and another
    // window.
    EXPECT_FALSE(frame.PageNumbering());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(i == 4, windows[i].cursorAtEnd) << i;
}

// ---- op 24 ----

TEST_F(TgsWindowOps, Op24PlacesTheCurrentWindowBySlotAndAnchorTable) {
    Image picture;
    ASSERT_TRUE(testsupport::FilledPicture(picture, 8, 8, 0));
    SpriteSlot& slot = *frame.Slots(1).pages[1];
    slot.x = 600;
    slot.y = 576;
    slot.anchorX = 100;
    slot.anchorY = 200;  // the sprite's top-left corner: (500, 376)
    frame.SelectWindow(2);
    frame.Placement(2).anchorMode = 1;
    frame.Placement(2).anchorX = 300;
    frame.Placement(2).anchorY = 400;

    std::vector<std::uint8_t> past = testsupport::AnchorExtraData({{0, 30, -20}});
    // Byte 1 is the low byte of the length word. One entry needs a length of 4 + 6 = 10, so 40
    // runs past the data and the whole table is refused, not just its tail.
    past[1] = 40;  // the block claims more than the data holds
    // The sum is corner plus operands plus entry 0. For the first row x is 500 + 5 + (30 + 100) =
    // 635 and y is 376 - 3 - 20 = 353. Without an entry 0 in first place only the operands count,
    // giving 505 and 373, and without a slot the window's own anchor gives 300 + 5 and 400 - 3.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> extra;
        bool image;
        std::int32_t slot;
        std::int32_t x, y;  // expected; INT_MIN: nothing placed
    } cases[] = {
        {"entry 0 moves by its x + 100 and its y", testsupport::AnchorExtraData({{0, 30, -20}, {7, 1, 1}}), true, 1,
         500 + 5 + 130, 376 - 3 - 20},
        {"a first entry of another number is no anchor", testsupport::AnchorExtraData({{7, 30, -20}, {0, 9, 9}}), true,
         1, 505, 373},
        {"no table", {}, true, 1, 505, 373},
        {"a block longer than the data is no table", past, true, 1, 505, 373},
        {"an empty slot places nothing", {}, false, 1, INT_MIN, 0},
        {"a slot past the group places nothing", {}, true, 3, INT_MIN, 0},
        {"no slot: from the anchor point", {}, true, -1, 305, 397},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::AdoptAnchors(picture, c.extra);
        slot.image = c.image ? &picture : nullptr;
        // A position that none of the cases can produce, so a row that places nothing is told
        // apart from one that places the window where it already was.
        frame.Placement(2).x = -9;
        frame.Placement(2).y = -9;
        windows[2].placements.clear();
        EXPECT_EQ(0, RunOp(24, {Given(c.slot), Given(5), Given(-3), Given(1)}));
        if (c.x == INT_MIN) {
            EXPECT_EQ(-9, frame.Placement(2).x);
            EXPECT_TRUE(windows[2].placements.empty());
            continue;
        }
        EXPECT_EQ(c.x, frame.Placement(2).x);
        EXPECT_EQ(c.y, frame.Placement(2).y);
        EXPECT_EQ((std::vector<std::vector<std::int64_t>>{{1, c.x, c.y, -2}}), windows[2].placements);
        EXPECT_EQ(300, frame.Placement(2).anchorX) << "the base point stays";
    }
    // The slot belongs to the frame, which outlives this local picture, so the pointer is taken
    // out before the picture is destroyed.
    slot.image = nullptr;
}

TEST_F(TgsWindowOps, Op24OffsetsWrapInsteadOfOverflowing) {
    frame.Placement(0).anchorX = 10;
    EXPECT_EQ(0, frame.PlaceWindowAtSlot(-1, INT_MAX, 0, 0));
    // The expected value is added as unsigned because the signed sum would be undefined. 10 +
    // 2147483647 wraps to -2147483639.
    EXPECT_EQ(static_cast<std::int32_t>(10u + static_cast<std::uint32_t>(INT_MAX)), frame.Placement(0).x);
}

TEST(ImageAnchorTable, ReadsWholeEntriesInsideTheBlockOnly) {
    // The bytes are one leading byte, a four-byte length that counts itself, then six bytes per
    // entry. Two entries make a length of 16 and 17 bytes in all.
    const std::vector<AnchorEntry> entries = {{0, -5, 7}, {43, 120, -300}};
    const std::vector<std::uint8_t> bytes = testsupport::AnchorExtraData(entries);
    ImageAnchors whole(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    ASSERT_EQ(2u, whole.Count());
    ImageAnchor found;
    ASSERT_TRUE(whole.Find(43, &found));
    EXPECT_EQ(120, found.x);
    EXPECT_EQ(-300, found.y);
    EXPECT_FALSE(whole.Find(44, &found));

    // A table holds (length - 4) / 6 whole entries, provided the leading byte and the length fit
    // the data. A length of 15 leaves 11 bytes, so one entry. A length of 17 would need 18 bytes
    // where 17 exist, so the count is 0.
    struct Case {
        const char* what;
        std::uint32_t length;      // the length word
        std::size_t keep;          // bytes of data handed over
        std::uint32_t count;
    } cases[] = {
        {"the length cuts the second entry short", 4 + 6 + 5, bytes.size(), 1},
        {"a length of its own four bytes holds nothing", 4, bytes.size(), 0},
        {"a length below four is no table", 3, bytes.size(), 0},
        {"a length past the data is no table", 4 + 12 + 1, bytes.size(), 0},
        {"data cut inside the header", 16, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> copy = bytes;
        // Overwrites the length word in bytes 1 to 4, low byte first, and leaves the entries
        // intact. Any change in the count thus comes from the length or from the bytes handed
        // over.
        for (int i = 0; i < 4; ++i) copy[1 + i] = static_cast<std::uint8_t>(c.length >> (8 * i));
        ImageAnchors table(copy.data(), static_cast<std::int32_t>(c.keep));
        EXPECT_EQ(c.count, table.Count());
        // Asking for the entry at index Count() must fail, even where the bytes of a cut-off
        // second entry are still in the buffer.
        EXPECT_FALSE(table.Entry(c.count, &found));
    }
    EXPECT_EQ(0u, ImageAnchors(nullptr, 100).Count());
}

TEST(ImageAnchorTable, DamagedCopiesReadOnlyInsideTheirData) {
    const std::vector<std::uint8_t> bytes = testsupport::AnchorExtraData({{0, 1, 2}, {41, 3, 4}, {42, 5, 6}});
    for (const std::vector<std::uint8_t>& copy : testsupport::DamagedCopies(bytes, 0x5EED56u, 400)) {
        // Each copy in a block of its own, so a read past it would leave the block.
        std::vector<std::uint8_t> exact(copy);
        // data() of an empty vector may or may not be null, so the null case is passed explicitly.
        ImageAnchors table(exact.empty() ? nullptr : exact.data(), static_cast<std::int32_t>(exact.size()));
        // A damaged length may still describe a smaller table, so the count itself is not fixed.
        // What must hold is that the five header bytes plus all counted entries fit the copy.
        if (table.Count() > 0) ASSERT_LE(5 + ImageAnchors::kEntryBytes * table.Count(), exact.size());
        ImageAnchor entry;
        for (std::uint32_t i = 0; i < table.Count(); ++i) {
            ASSERT_TRUE(table.Entry(i, &entry));
            // The offset is worked out by hand, independent of the class, and the number is
            // rebuilt from its two bytes, low one first. An entry read from the wrong place would
            // show up as a different number.
            const std::uint8_t* at = exact.data() + 5 + 6 * i;
            EXPECT_EQ(at[0] | at[1] << 8, entry.number);
        }
        EXPECT_FALSE(table.Entry(table.Count(), &entry));
    }
}

// ---- ops 29 and 30 ----

TEST_F(TgsWindowOps, Op29ShowsTheSelectedWindows) {
    // Window 3 is made current so that -1 cannot be confused with window 0. The same op with -2
    // then reaches all five.
    frame.SelectWindow(3);
    EXPECT_EQ(0, RunOp(29, {Given(1), Given(-1)}));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(i == 3, windows[i].visible) << i;
    EXPECT_EQ(0, RunOp(29, {Given(1), Given(-2)}));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(1, frame.Placement(i).shown) << i;
    EXPECT_EQ(1, frame.ShowWindows(false, 5));
    // Window 4 is still visible although the refused call asked to hide window 5, so a bad index
    // is not clamped to the last window.
    EXPECT_TRUE(windows[4].visible);
}

TEST_F(TgsWindowOps, Op30WithAllWindowsClearsStopsEffectsAndMakesWindowZeroCurrent) {
    ShowAll();
    windows[1].selfSizing = true;
    windows[2].selfSizing = true;
    for (WindowDouble& w : windows) w.hasText = true;
    frame.SelectWindow(3);
    // The window effects run on the layer scheduler.
    testsupport::LayeredScreenServices layered;
    host.screenServices = &layered;
    TaskScheduler& scheduler = layered.layers.scheduler;
    int finished = 0;
    // Once added, the task is left to the scheduler and this test does not delete it. Task and
    // handle are linked both ways, the handle holding the task and the task knowing the handle's
    // address, as for a running effect.
    auto* live = new FinishCountingTask(&finished);
    void*& liveHandle = frame.Placement(1).effects[0];
    ASSERT_EQ(0, scheduler.Add(live));
    liveHandle = live;
    live->SetOwner(&liveHandle);
    // An effect that already went: its handle is emptied without being read through.
    void* const gone = reinterpret_cast<void*>(0x10);
    // 0x10 is no task of the scheduler and no readable object, so the op has to recognise a stale
    // handle by its value alone and then empty it.
    frame.Placement(4).effects[1] = gone;
    testsupport::PoisonFreedMemory poison;

    EXPECT_EQ(0, RunOp(30, {Given(-2)}));
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(1, windows[i].homes);
        EXPECT_EQ(1, windows[i].textClears);
        const bool nineSlice = i == 1 || i == 2;
        EXPECT_EQ(!nineSlice, windows[i].visible);
        EXPECT_EQ(nineSlice ? 0 : 1, frame.Placement(i).shown);
        EXPECT_EQ(nullptr, frame.Placement(i).effects[0]);
        EXPECT_EQ(nullptr, frame.Placement(i).effects[1]);
        EXPECT_EQ(i == 0, windows[i].cursorAtEnd);
    }
    EXPECT_EQ(0, frame.CurrentWindowIndex());
    EXPECT_EQ(1, finished) << "the live effect was ended";
    // The count is checked after a scheduler pass, since ending an effect and dropping it from the
    // scheduler are separate steps.
    scheduler.RunDue(0);
    EXPECT_EQ(0, scheduler.TaskCount()) << "and its scheduler let it go";
    // The services are local to this test while host and frame live on in the fixture, so the
    // pointer is withdrawn before they are destroyed.
    host.screenServices = nullptr;
}

TEST_F(TgsWindowOps, Op30WithOneWindowKeepsTheCurrentWindow) {
    ShowAll();
    windows[3].selfSizing = true;
    frame.SelectWindow(3);
    EXPECT_EQ(0, RunOp(30, {Given(-1)}));
    EXPECT_EQ(3, frame.CurrentWindowIndex());
    EXPECT_FALSE(windows[3].visible);
    EXPECT_EQ(0, windows[0].homes);
    EXPECT_TRUE(windows[3].cursorAtEnd);
    EXPECT_EQ(1, frame.ClearWindows(5));
}

// ---- the bar ----

TEST_F(TgsWindowOps, WithoutAFadeTheBarSwitchesAtOnce) {
    // The buttons start hidden and mostly transparent. Showing them must also bring the alpha back
    // to 255, or the bar would appear faint.
    for (PartDouble& b : buttons) {
        b.SetVisible(false);
        b.sprite.SetAlpha(40);
    }
    EXPECT_EQ(0, frame.SetBarVisible(true, true));
    for (PartDouble& b : buttons) {
        EXPECT_TRUE(b.sprite.IsVisible());
        EXPECT_EQ(255, b.sprite.Alpha());
    }
}

// ---- op 118 ----

TEST_F(TgsWindowOps, Op118ShowsWindowsButNotASelfHidingBarAndHidesBoth) {
    // Setting byte 11 marks a bar that hides itself. While it is 1, op 118 shows the windows and
    // the list but leaves the bar out.
    settings()[11] = 1;
    frame.choicesShown = 1;
    EXPECT_EQ(0, RunOp(118, {Given(1)}));
    for (WindowDouble& w : windows) EXPECT_TRUE(w.visible);
    EXPECT_TRUE(list.visible);
    EXPECT_FALSE(frame.BarShown());
    for (PartDouble& b : buttons) EXPECT_FALSE(b.visible);

    // The bar is shown directly because op 118 would not do it under this setting. The hide that
    // follows proves that the setting holds back only showing.
    frame.SetBarVisible(true, false);
    EXPECT_EQ(0, RunOp(118, {Given(0)}));
    for (WindowDouble& w : windows) EXPECT_FALSE(w.visible);
    EXPECT_FALSE(list.visible);
    EXPECT_FALSE(frame.BarShown());
    for (PartDouble& b : buttons) EXPECT_FALSE(b.visible);

    settings()[11] = 0;
    EXPECT_EQ(0, RunOp(118, {Given(1)}));
    EXPECT_TRUE(frame.BarShown());
    for (PartDouble& b : buttons) EXPECT_TRUE(b.visible);
}

// ---- op 117 ----

class TgsWindowFade : public TgsWindowOps {
protected:
    // Each turn records what the sprites were given before it, then lets `step` ms pass in all.
    void RecordTurns(std::uint32_t step) {
        // The host already moves the clock 16 ms per turn, so only the rest is added: 134 for a
        // step of 150. The step is unsigned and must be at least 16, since a smaller one would
        // wrap to a huge advance.
        host.onTurn = [this, step](int) {
            windowOpacity.push_back(windows[0].opacity);
            buttonOpacity.push_back(buttons[0].opacity);
            listOpacity.push_back(list.opacity);
            host.clock.AdvanceMs(step - 16);
        };
    }
    std::vector<int> windowOpacity;
    std::vector<int> buttonOpacity;
    std::vector<int> listOpacity;
};

TEST_F(TgsWindowFade, FadingOutRunsOverTheAbsentDurationAndHidesEverything) {
    ShowAll();
    frame.SetBarVisible(true, false);
    frame.choicesShown = 1;
    list.visible = true;
    RecordTurns(150);
    EXPECT_EQ(0, RunOp(117, {Given(0), kAbsent, Given(0)}));
    // t = 0, 150, 300 of 300 ms: 255 - t x 255 / 300.
    EXPECT_EQ((std::vector<int>{255, 128, 0}), windowOpacity);
    // Halfway, 150 x 255 / 300 is 127.5 and is cut to 127. Fading out therefore shows 255 - 127 =
    // 128, while fading in shows 127 at the same moment.
    EXPECT_EQ((std::vector<int>{255, 128, 0}), buttonOpacity);
    EXPECT_EQ((std::vector<int>{255, 128, 0}), listOpacity);
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(windows[i].visible);
        EXPECT_EQ(0, frame.Placement(i).shown);
        EXPECT_EQ(255, windows[i].opacity) << "hidden with the opacity back";
    }
    EXPECT_FALSE(list.visible);
    EXPECT_EQ(255, list.opacity);
    EXPECT_FALSE(frame.BarShown());
    for (PartDouble& b : buttons) {
        EXPECT_FALSE(b.visible);
        EXPECT_EQ(255, b.opacity);
    }
}

TEST_F(TgsWindowFade, FadingInShowsFirstAndRisesWithTheBarByTheRules) {
    struct Case {
        const char* what;
        std::uint8_t barHidesItself;
        bool barShown;
        std::vector<int> buttons;
    } cases[] = {
        {"a hidden bar fades in", 0, false, {0, 127, 255}},
        {"a bar that hides itself stays out", 1, false, {40, 40, 40}},
        {"a bar already shown stays as it is", 0, true, {40, 40, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings()[11] = c.barHidesItself;
        frame.SetBarVisible(c.barShown, false);
        // Set after SetBarVisible, which can write the opacity itself. A 40 that survives all
        // three turns then proves that the fade left the buttons alone.
        for (PartDouble& b : buttons) b.opacity = 40;
        for (WindowDouble& w : windows) w.visible = false;
        windowOpacity.clear();
        buttonOpacity.clear();
        RecordTurns(150);
        EXPECT_EQ(0, frame.FadeWindows(true, TimeSpan::Of<300>(), false));
        EXPECT_EQ((std::vector<int>{0, 127, 255}), windowOpacity);
        EXPECT_EQ(c.buttons, buttonOpacity);
        for (WindowDouble& w : windows) EXPECT_TRUE(w.visible);
        EXPECT_EQ(c.barShown || c.barHidesItself == 0, frame.BarShown());
    }
}

TEST_F(TgsWindowFade, SelfSizingWindowsWithoutTextAreLeftAlone) {
    ShowAll();
    // Window 1 has no text and keeps its odd 77 throughout. Window 2 sizes itself too but holds
    // text, so it fades like an ordinary window: both conditions together are needed for a window
    // to be left out.
    windows[1].selfSizing = true;
    windows[1].opacity = 77;
    windows[2].selfSizing = true;
    windows[2].hasText = true;
    std::vector<int> second, third;
    host.onTurn = [&](int) {
        second.push_back(windows[1].opacity);
        third.push_back(windows[2].opacity);
        host.clock.AdvanceMs(134);
    };
    EXPECT_EQ(0, frame.FadeWindows(false, TimeSpan::Of<300>(), false));
    EXPECT_EQ((std::vector<int>{77, 77, 77}), second);
    EXPECT_EQ(77, windows[1].opacity);
    EXPECT_EQ((std::vector<int>{255, 128, 0}), third);
}

TEST_F(TgsWindowFade, SkippingSwitchesAtOnce) {
    struct Case {
        const char* what;
        std::uint8_t skipMode, settingSkip, fastModeByte;
    } cases[] = {{"skip mode", 1, 0, 0}, {"setting skip", 0, 1, 0}, {"fast mode", 0, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All three switches are written for each case, so a row has exactly one of them on and
        // proves that this one alone is enough to skip the 500 ms fade.
        frame.Modes().skipMode = c.skipMode;
        frame.Modes().settingSkip = c.settingSkip;
        settings()[3] = c.fastModeByte;
        ShowAll();
        frame.SetBarVisible(true, false);
        const int framesBefore = host.frames;
        EXPECT_EQ(0, RunOp(117, {Given(0), Given(500), Given(1)}));
        EXPECT_EQ(framesBefore, host.frames) << "no frame ran";
        for (WindowDouble& w : windows) {
            EXPECT_FALSE(w.visible);
            EXPECT_EQ(255, w.opacity);
        }
        EXPECT_FALSE(frame.BarShown());
    }
}

TEST_F(TgsWindowFade, ACutEndsTheFadeAtTheNextTurnOnlyWhenCuttable) {
    for (bool cuttable : {true, false}) {
        SCOPED_TRACE(cuttable);
        ShowAll();
        TurnInput fastForward;
        fastForward.fastForward = true;
        host.turns.assign(1, fastForward);
        host.frames = 0;
        windowOpacity.clear();
        RecordTurns(16);
        EXPECT_EQ(0, frame.FadeWindows(false, TimeSpan::Of<1000>(), cuttable));
        if (cuttable) {
            EXPECT_EQ((std::vector<int>{255, 0}), windowOpacity);
        } else {
            // 992 / 16 = 62, so there are 63 turns from 0 to 992. The next one would fall at 1008
            // and is held to 1000, the 64th and last.
            EXPECT_EQ(64u, windowOpacity.size()) << "t = 0, 16, ..., 992, then 1000";
        }
        EXPECT_FALSE(windows[0].visible);
    }
}

TEST_F(TgsWindowFade, TheLongestFadeComputesTheOpacityWithoutOverflow) {
    // The host quits after the second recorded turn, since running a whole day of 16 ms turns is
    // out of the question. That is why the op returns -1 and not 0.
    host.framesBeforeQuit = 1;
    host.onTurn = [this](int turn) {
        windowOpacity.push_back(windows[0].opacity);
        // Together with the host's own 16 ms this makes exactly 20,000,000. Times 255 that is
        // 5,100,000,000, above the unsigned 32-bit limit of 4,294,967,295; divided by 86,400,000
        // it gives 59.
        if (turn == 0) host.clock.AdvanceMs(20000000 - 16);
    };
    EXPECT_EQ(-1, RunOp(117, {Given(1), Given(24 * 60 * 60 * 1000), Given(0)}));
    // t = 20,000,000 ms of a day: t x 255 does not fit 32 bits, the quotient is 59.
    EXPECT_EQ((std::vector<int>{0, 59}), windowOpacity);
}

// A length past a day, or a negative one, would fade for weeks: the fade ends at its first turn.
TEST_F(TgsWindowFade, ALengthTheSpanRefusesFadesInOneTurn) {
    // One millisecond more than a day is the first length refused; the test before this one shows
    // that a full day is still accepted. The single 255 expected below means the first turn is
    // already the end of the fade.
    for (std::int32_t word : {INT_MAX, 24 * 60 * 60 * 1000 + 1, -1, INT_MIN}) {
        SCOPED_TRACE(word);
        for (WindowDouble& w : windows) w.visible = false;
        windowOpacity.clear();
        RecordTurns(16);
        host.frames = 0;
        EXPECT_EQ(0, RunOp(117, {Given(1), Given(word), Given(0)}));
        EXPECT_EQ((std::vector<int>{255}), windowOpacity);
        EXPECT_TRUE(windows[0].visible);
    }
}

// ---- the real windows ----

class TgsRealWindows : public tgsscreen::TgsScreenTest {
protected:
    // The services and the archive are in place before the frame is bound to its screen. The
    // canvas is borrowed from that screen, so it can be fetched only afterwards.
    void SetUp() override {
        TgsScreenTest::SetUp();
        turnHost.screenServices = &realServices;
        MountScreenArchive();
        frame = std::make_unique<TgsFrame>(turnHost);
        ASSERT_EQ(0, frame->BindScreen(0));
        frame->Modes().inputActive = 1;
        canvas = frame->Screen()->GetCanvas();
        ASSERT_NE(nullptr, canvas);
    }
    // Also runs when a failed assertion left a test early, hence the checks for an open screen and
    // a canvas. The slot sprites are members of this fixture, so they leave the canvas's list
    // while the frame still exists. Remove is called for both even if a test added neither.
    void TearDown() override {
        if (frame && frame->IsScreenOpen()) frame->CloseScreen();
        if (canvas) {
            for (Sprite* slot : {&slotBefore, &slotAfter}) canvas->Sprites().Remove(slot);
        }
        frame.reset();
        panel.DeleteParts();
        TgsScreenTest::TearDown();
    }
    TgsMessageWindow* RealWindow(int i) { return frame->WindowView(i)->Window(); }
    // Where the drawable stands from the head of the canvas's sprite list (the head is drawn
    // last, on top); -1 when it is not listed.
    int PlaceInList(const Drawable* drawable) {
        // The walk goes through the whole list and counts all nodes, so 0 is the head, the sprite
        // drawn on top.
        int at = 0;
        int found = -1;
        canvas->Sprites().WalkFromHead([&](SpriteListNode& node) {
            if (node.drawable == drawable) found = at;
            ++at;
        });
        return found;
    }

    TurnHost turnHost;
    // This clock serves only the scheduler below. The fades are timed by turnHost.clock, which is
    // the one the tests advance.
    testsupport::FakeClock clock;
    TaskScheduler scheduler{clock};
    testsupport::Journal journal;
    testsupport::UiTestGroup group{journal};
    UiPanel panel;
    // Holds on to the panel, the group and the scheduler, so it has to be declared after all
    // three.
    testsupport::RealPartServices realServices{panel, group, scheduler};
    Canvas* canvas = nullptr;
    Image slotImage;
    Sprite slotBefore;
    Sprite slotAfter;
};

TEST_F(TgsRealWindows, ASpriteAtTheFrontSlotPriorityNeverCoversTheFramesParts) {
    ASSERT_TRUE(testsupport::FilledPicture(slotImage, 64, 64, 0xFFFF0000));
    // Two equal sprites, one listed before the screen opens and one after, because the order of
    // insertion could otherwise decide which of them ends up above the frame's parts.
    slotBefore.SetImage(&slotImage, nullptr, 0, 500);
    ASSERT_EQ(0, canvas->Sprites().Add(&slotBefore, 10000, 0));
    ASSERT_EQ(0, frame->OpenScreen(false));
    slotAfter.SetImage(&slotImage, nullptr, 0, 500);
    ASSERT_EQ(0, canvas->Sprites().Add(&slotAfter, 10000, 0));

    // Both slot sprites must be found first. Otherwise the -1 expected for the frame's parts could
    // simply mean that the lookup finds nothing.
    ASSERT_GE(PlaceInList(&slotBefore), 0);
    ASSERT_GE(PlaceInList(&slotAfter), 0);
    // The canvas draws its overlay list over its own: the frame's parts sit there, so no slot
    // sprite listed before or after the screen opened can cover them.
    SpriteList* const overlay = canvas->Overlay();
    ASSERT_NE(nullptr, overlay);
    std::vector<const Drawable*> own;
    for (int i = 0; i < TgsFrame::kWindowCount; ++i) own.push_back(&RealWindow(i)->WindowSprite());
    ASSERT_NE(nullptr, frame->BarSprite());
    own.push_back(frame->BarSprite());
    for (const Drawable* part : own) {
        EXPECT_NE(nullptr, overlay->Find(part));
        EXPECT_EQ(-1, PlaceInList(part)) << "not among the pages' sprites";
    }
    // The choice list is checked through its priority, which has to stay below the 10000 given to
    // the slot sprites.
    EXPECT_LT(frame->ChoiceList()->Part()->GetPriority(), 10000);
    frame->CloseScreen();
}

TEST_F(TgsRealWindows, PlacedShownFadedAndCleared) {
    ASSERT_EQ(0, frame->OpenScreen(false));
    const char text[] = "ABC";
    // Three bytes are copied without the terminator, so outputLength alone tells where the text
    // ends. Flushing gives window 0 the text that the later checks depend on.
    std::memcpy(frame->Executor().output, text, 3);
    frame->Executor().outputLength = 3;
    ASSERT_EQ(0, frame->FlushText());

    // Mode 2 with negative coordinates takes the right edge default of 1024 and 534. The image
    // stays as it is, and opacity 128 goes to all windows.
    EXPECT_EQ(0, frame->SetWindowPlacement(2, -1, -5, -2, 128, -2));
    for (int i = 0; i < TgsFrame::kWindowCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(128, RealWindow(i)->BackgroundAlpha());
        EXPECT_EQ(128, frame->Placement(i).opacity);
        EXPECT_EQ(1024, frame->Placement(i).anchorX);
        EXPECT_EQ(534, frame->Placement(i).y);
    }

    EXPECT_EQ(0, frame->ShowWindows(true, -2));
    EXPECT_TRUE(RealWindow(0)->IsVisible());
    EXPECT_FALSE(RealWindow(1)->IsVisible()) << "a self-sizing window without text stays hidden";

    // Window 1 is hidden and without text. An alpha no fade step here produces shows whether the
    // fade touched it anyway.
    RealWindow(1)->SetAlpha(77);
    std::vector<int> first, second;
    turnHost.onTurn = [&](int) {
        first.push_back(RealWindow(0)->GetAlpha());
        second.push_back(RealWindow(1)->GetAlpha());
        turnHost.clock.AdvanceMs(134);
    };
    EXPECT_EQ(0, frame->FadeWindows(false, TimeSpan::Of<300>(), false));
    EXPECT_EQ((std::vector<int>{255, 128, 0}), first);
    EXPECT_EQ((std::vector<int>{77, 77, 77}), second);
    EXPECT_FALSE(RealWindow(0)->IsVisible());
    EXPECT_EQ(255, RealWindow(0)->GetAlpha());

    // Another window is made current first, so the return to window 0 is the work of ClearWindows.
    frame->SelectWindow(2);
    EXPECT_EQ(0, frame->ClearWindows(-2));
    EXPECT_EQ(nullptr, RealWindow(0)->Text());
    EXPECT_EQ(0, frame->CurrentWindowIndex());
    for (int i = 0; i < TgsFrame::kWindowCount; ++i) {
        EXPECT_EQ(i == 0 ? 1 : 0, RealWindow(i)->waitCursorAtEnd) << i;
        // Even window 0 reads 0 here: the fade-out had already hidden the windows, and clearing
        // them does not show them again.
        EXPECT_EQ(0, frame->Placement(i).shown) << i;
    }
    frame->CloseScreen();
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
