// The sprite slots: order inside a group, position presets, characters and their tint, filters
// against the graphics core's own operations, image sharing between the pages, the frame's own
// parts at a slot's priority, and what clearing and closing leave behind.
#include <functional>
#include <random>
#include <set>

#include "scenario/tgs/background_list.h"
#include "tests/graphics/poisoning_delete.h"
#include "tests/scenario/screens/tgs_layer_fixture.h"
#include "tools/content/tob_writer.h"

namespace tgsscreen {
namespace {

using testsupport::TobCondition;
using testsupport::TobOperand;

// Each expected column is the result for one of the five lists, so a row shows both which lists a
// name satisfies and which it does not. A name that satisfies none gives 0.
TEST(TgsTintClass, NamesAgainstLists) {
    // Each list ends at 0. The first two differ only in the second value: BG12B gives 2 with 12
    // there and also with -2 there.
    const std::vector<std::int32_t> lists[] = {{-2, 12, 0}, {-2, -2, 0}, {-1, 12, 0}, {-1, -1, 0}, {-3, -3, 0}};
    struct Case {
        const char* name;
        std::int32_t expected[5];
    };
    // The names probe the parser: case, a folder and an extension don't matter, and a sign before
    // the number is accepted. The number must fit a signed 32-bit integer, so 2147483647 still
    // gives 1 against the fourth list while 2147483648 gives 0. A letter in the number's place,
    // the ending D, a one-letter name and an empty name all give 0.
    const Case cases[] = {
        {"BG12B", {2, 2, 0, 0, 0}},          {"BG/bg12b.ELG", {2, 2, 0, 0, 0}}, {"bg+3a", {0, 0, 0, 1, 0}},
        {"bg-1c", {0, 0, 0, 0, 2}},          {"bgx1a", {0, 0, 0, 0, 0}},        {"BG12D", {0, 0, 0, 0, 0}},
        {"bg99999999999a", {0, 0, 0, 0, 0}}, {"bg2147483648a", {0, 0, 0, 0, 0}}, {"bg2147483647a", {0, 0, 0, 1, 0}},
        {"b", {0, 0, 0, 0, 0}},              {"", {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        for (int l = 0; l < 5; ++l) EXPECT_EQ(c.expected[l], BackgroundTintClass(lists[l], c.name)) << c.name << " list " << l;
    }
}

// Helpers for tests that compare the order values of a whole group. Slot and PriorityOf come from
// the fixture; the first gives the slot's record, the second the priority its sprite has in the
// page's sprite list.
class TgsSlotTest : public TgsLayerTest {
protected:
    // Loads one picture into all five slots of group 0 without bringing any to the front, so the z
    // values stay as they were. A failed ASSERT here leaves only this helper; the calling test
    // goes on.
    void FillGroup0(std::int32_t page = 0) {
        for (std::int32_t i = 0; i < 5; ++i) ASSERT_EQ(0, frame->SetSlotImage(i, "CHR/MOB01.ELG", page, 0, 0));
    }
    // The result is in slot order, not sorted: element i is the z of slot i, which is what lets a
    // test see which slot moved. Empty slots are included, since z belongs to the slot and not to
    // its sprite. The group comes before the page here, the reverse of Slot.
    std::vector<std::uint32_t> Zs(std::int32_t group, std::int32_t page) {
        std::int32_t count = 0;
        frame->GetSlotGroup(group, &count, nullptr);
        std::vector<std::uint32_t> zs;
        for (std::int32_t i = 0; i < count; ++i) zs.push_back(Slot(i, page, group)->z);
        return zs;
    }
};

// A lower z is nearer the front. Bringing slot 2 forward gives it 20000 and pushes slots 0 and 1
// back by 100 each; sending slot 1 back gives it 20400 and moves slots 2 to 4 forward by 100 each.
// Slots on the far side of the move keep their values.
TEST_F(TgsSlotTest, BringingToFrontAndSendingToBackKeepTheGroupInOrder) {
    struct Case {
        const char* what;
        std::int32_t index;
        bool front;
        std::vector<std::uint32_t> zs;
    };
    const Case cases[] = {
        {"front 2", 2, true, {20100, 20200, 20000, 20300, 20400}},
        {"back 1", 1, false, {20000, 20400, 20100, 20200, 20300}},
        {"front 0 (already)", 0, true, {20000, 20100, 20200, 20300, 20400}},
        {"back 4 (already)", 4, false, {20000, 20100, 20200, 20300, 20400}},
        {"front 4", 4, true, {20100, 20200, 20300, 20400, 20000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FillGroup0();
        // The previous case left its own order behind, and reloading the pictures doesn't reset
        // it. Both the slot's z and the sprite's place in the list are put back, because the check
        // below compares the two.
        for (std::int32_t i = 0; i < 5; ++i) Slot(i)->z = 20000 + 100 * i;
        for (std::int32_t i = 0; i < 5; ++i) frame->GetSlot(i, 0, 0)->sprite->List()->SetPriority(Slot(i)->sprite, Slot(i)->z, false);
        EXPECT_EQ(0, c.front ? frame->BringSlotToFront(c.index, 0, 0, true) : frame->SendSlotToBack(c.index, 0, 0, true));
        EXPECT_EQ(c.zs, Zs(0, 0));
        for (std::int32_t i = 0; i < 5; ++i) EXPECT_EQ(Slot(i)->z, PriorityOf(*Slot(i))) << "slot " << i;
        EXPECT_EQ(std::vector<std::uint32_t>({20000, 20100, 20200, 20300, 20400}), Zs(0, 1)) << "the back page keeps its order";
    }
    // An index outside the group, here one past the end and one before the start, is answered with
    // 1. A valid slot that has no sprite is answered with 2.
    EXPECT_EQ(1, frame->BringSlotToFront(5, 0, 0, true));
    EXPECT_EQ(1, frame->SendSlotToBack(-1, 0, 0, true));
    frame->ClearSlots(0, 0);
    EXPECT_EQ(2, frame->BringSlotToFront(1, 0, 0, true)) << "no sprite";
}

TEST_F(TgsSlotTest, LoadingWithBringToFrontMovesOnlyTheSlotsBefore) {
    FillGroup0();
    // The last argument brings the slot to the front as part of the load. Slot 2 was already
    // filled and stood at 20200, so slots 0 and 1 move back by 100 while slots 3 and 4, already
    // behind it, stay.
    ASSERT_EQ(0, frame->SetSlotImage(2, "CHR/AKA01.ELG", 0, 0, 1));
    EXPECT_EQ(std::vector<std::uint32_t>({20100, 20200, 20000, 20300, 20400}), Zs(0, 0));
    for (std::int32_t i = 0; i < 5; ++i) EXPECT_EQ(Slot(i)->z, PriorityOf(*Slot(i))) << "slot " << i;
}

// Runs 400 random loads, moves and clears and checks after each step that the z values of every
// group and page are still the same set, merely handed round among the slots. The fixed seed makes
// a failing step repeatable.
TEST_F(TgsSlotTest, ARandomRunKeepsEveryGroupAPermutationWithPrioritiesFollowing) {
    std::mt19937 random(56);
    // The missing file, the null name, the odd pages and groups, and the indexes -1 and 5 or more
    // in a small group are meant to fail. Results are therefore ignored; a refused request must
    // simply leave the order intact.
    const char* names[] = {"CHR/AKA01.ELG", "CHR/MOB01.ELG", "CHR/AOI01.ELG", "CHR/MISSING.ELG", nullptr};
    const std::int32_t pages[] = {0, 1, 0x100, -1};
    const std::int32_t groups[] = {0, 1, 2, 7, -1};
    for (int step = 0; step < 400; ++step) {
        const std::int32_t op = static_cast<std::int32_t>(random() % 4);
        const std::int32_t index = static_cast<std::int32_t>(random() % 7) - 1;
        const std::int32_t page = pages[random() % 4];
        const std::int32_t group = groups[random() % 5];
        switch (op) {
        case 0: frame->SetSlotImage(index, names[random() % 5], page, group, 1); break;
        case 1: frame->BringSlotToFront(index, page, group, true); break;
        case 2: frame->SendSlotToBack(index, page, group, true); break;
        default:
            // Clearing happens in about one step in sixteen, so that slots stay filled long enough
            // for the moves to have sprites to work on.
            if (random() % 4 == 0) frame->ClearSlots(page, group);
            break;
        }
        for (std::int32_t g = 0; g < 3; ++g) {
            std::int32_t count = 0;
            std::uint32_t base = 0;
            frame->GetSlotGroup(g, &count, &base);
            for (std::int32_t p = 0; p < 2; ++p) {
                std::set<std::uint32_t> seen;
                for (std::int32_t i = 0; i < count; ++i) {
                    const SpriteSlot& slot = *Slot(i, p, g);
                    seen.insert(slot.z);
                    // Only a filled slot has a sprite whose list priority can be compared. An
                    // empty one still takes part in the set below.
                    if (slot.sprite) ASSERT_EQ(slot.z, PriorityOf(slot)) << "step " << step << " group " << g;
                }
                std::set<std::uint32_t> wanted;
                // For a group of three this is base, base + 100 and base + 200. Comparing sets
                // catches a duplicate as well as a stray value, since a duplicate makes the seen
                // set smaller than the wanted one.
                for (std::int32_t i = 0; i < count; ++i) wanted.insert(base + 100u * i);
                ASSERT_EQ(wanted, seen) << "step " << step << " group " << g << " page " << p;
            }
        }
    }
}

TEST_F(TgsSlotTest, PresetsPlaceTheImageByItsOrigin) {
    // AKA01: 64 x 128 with its origin at (480, 448), so its anchor is (32, 128).
    struct Case {
        std::int32_t preset;
        std::int32_t offScreen;
        std::int32_t left;
        std::int32_t top;
    };
    // Presets 1 and 2 shift the picture 256 to the left or right of its origin: 480 - 256 = 224
    // and 480 + 256 = 736. Off screen, preset 0 goes down by the picture's height (448 + 128 =
    // 576), preset 1 left to minus its width, and preset 2 right to 1024. Preset 9 acts like 2,
    // and -1 like 0.
    const Case cases[] = {{0, 0, 480, 448}, {0, 1, 480, 576}, {1, 0, 224, 448}, {1, 1, -64, 448},
                          {2, 0, 736, 448}, {2, 1, 1024, 448}, {9, 0, 736, 448}, {-1, 0, 480, 448}};
    ASSERT_EQ(0, frame->SetSlotImage(0, "CHR/AKA01.ELG", 0, 0, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "preset " << c.preset << " off " << c.offScreen);
        EXPECT_EQ(0, frame->PlaceSlot(0, c.preset, c.offScreen, 0, 0));
        EXPECT_EQ(c.left, Slot(0)->sprite->X());
        EXPECT_EQ(c.top, Slot(0)->sprite->Y());
        // The sprite holds the top left corner while the slot holds the anchor point, so the two
        // always differ by the anchor (32, 128).
        EXPECT_EQ(c.left + 32, Slot(0)->x);
        EXPECT_EQ(c.top + 128, Slot(0)->y);
    }
    EXPECT_EQ(0, frame->PlaceSlot(0, 1, 1, 0, 0));
    EXPECT_EQ(0, Slot(0)->sprite->X() + Slot(0)->image->Width()) << "right edge at the left border";
    // MoveSlot takes the corner, not the anchor point: 10 + 32 = 42 and 20 + 128 = 148.
    EXPECT_EQ(0, frame->MoveSlot(0, 10, 20, 0, 0));
    EXPECT_EQ(42, Slot(0)->x);
    EXPECT_EQ(148, Slot(0)->y);
    EXPECT_EQ(1, frame->PlaceSlot(3, 0, 0, 0, 1)) << "group 1 has three slots";
    EXPECT_EQ(2, frame->PlaceSlot(1, 0, 0, 0, 0)) << "no image";
    EXPECT_EQ(2, frame->MoveSlot(1, 0, 0, 0, 0));
}

TEST_F(TgsSlotTest, OpSeventyFiveKeepsTheAnchorOfAFilledSlotOnly) {
    testsupport::TobWriter tob;
    // Both calls send the same operands except for the name, so the different placement can only
    // come from the slot being empty the first time and filled the second.
    auto op75 = [&](const char* name) {
        tob.Instruction(75, TobCondition::Always(),
                        {TobOperand::Value(0), TobOperand::String(name), TobOperand::Value(-1), TobOperand::Value(0x100),
                         TobOperand::Value(0), TobOperand::Value(0)});
    };
    op75("CHR/AOI01.ELG");
    tob.Instruction(79, TobCondition::Always(),
                    {TobOperand::Value(0), TobOperand::Value(100), TobOperand::Value(50), TobOperand::Value(0),
                     TobOperand::Value(0)});
    op75("CHR/AKA01.ELG");
    stepping.files["SCRIPT\\M.TOB"] = tob.Bytes();
    frame->SetFileSource(stepping.Files());
    ASSERT_EQ(0, frame->StartScript("M"));
    frame->Run();
    // AOI01 (anchor 412, 276) went to preset 0, was moved to (100, 50): anchor point (512, 326);
    // AKA01 keeps that point.
    const SpriteSlot& slot = *Slot(0);
    EXPECT_STREQ("CHR/AKA01.ELG", slot.name);
    // The kept point is 100 + 412 = 512 and 50 + 276 = 326. The new picture's own anchor (32, 128)
    // is then taken off it, which puts its corner at (480, 198).
    EXPECT_EQ(512, slot.x);
    EXPECT_EQ(326, slot.y);
    EXPECT_EQ(480, slot.sprite->X());
    EXPECT_EQ(198, slot.sprite->Y());
}

TEST_F(TgsSlotTest, CharactersComeFromTheFirstSevenNamesOfTheVoiceTable) {
    layered.layers.characters[2] = "AB";
    struct Case {
        const char* name;
        bool table;
        std::int32_t character;
    };
    // A match gives the index in the table, regardless of case, and 7 means that none of the seven
    // names matched. The two-letter entry set above does not match CHR/AB.ELG, and without a table
    // even AKA01 gives 7.
    const Case cases[] = {{"CHR/AKA01.ELG", true, 0}, {"chr/aoi01.elg", true, 1}, {"CHR/MOB01.ELG", true, 7},
                          {"CHR/AB.ELG", true, 7},    {"CHR/AKA01.ELG", false, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layered.layers.hasTable = c.table;
        ASSERT_EQ(0, frame->SetSlotImage(1, c.name, 0, 0, 0));
        EXPECT_EQ(c.character, Slot(1)->character);
        frame->ClearSlots(0, 0);
    }
    EXPECT_STREQ("", Slot(1)->name);
    ASSERT_EQ(0, frame->SetSlotImage(1, "chr/aoi01.elg", 0x100, 0, 0)) << "page 256 is the front page";
    // The name is stored in upper case, however the caller wrote it.
    EXPECT_STREQ("CHR/AOI01.ELG", Slot(1)->name);
    // A file that cannot be loaded returns 2 and a null name returns -1. Character -1 marks an
    // empty slot, as distinct from 7 for a filled slot without a known character.
    EXPECT_EQ(2, frame->SetSlotImage(2, "CHR/MISSING.ELG", 0, 0, 0));
    EXPECT_EQ(-1, Slot(2)->character) << "a failed load leaves the slot empty";
    EXPECT_STREQ("", Slot(2)->name);
    EXPECT_EQ(-1, frame->SetSlotImage(2, nullptr, 0, 0, 0));
}

TEST_F(TgsSlotTest, CharactersTakeTheTintOfTheBackgroundWhileTheSwitchIsOn) {
    struct Case {
        const char* background;
        bool tint;
        const char* picture;
        std::uint8_t filter;
    };
    // The tint needs all three: the switch on, a background that has a tint, and a picture of a
    // known character. Dropping one of them, as each of the last three rows does, leaves filter 0.
    const Case cases[] = {{"BG/BG01A.ELG", true, "CHR/AKA01.ELG", 5}, {"BG/BG02B.ELG", true, "CHR/AKA01.ELG", 6},
                          {"BG/BG02B.ELG", false, "CHR/AKA01.ELG", 0}, {"BG/BG02B.ELG", true, "CHR/MOB01.ELG", 0},
                          {"BG/BG03C.ELG", true, "CHR/AKA01.ELG", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.background << " " << c.tint << " " << c.picture);
        frame->SetCharacterTint(c.tint);
        ASSERT_EQ(0, frame->SetBackgroundImage(c.background, 1));
        // The slot is loaded after the switch and the background are set, because the filter is
        // chosen during this load.
        ASSERT_EQ(0, frame->SetSlotImage(0, c.picture, 1, 0, 0));
        EXPECT_EQ(c.filter, Slot(0, 1)->filter);
        frame->ClearSlots(1, -1);
    }
}

// Each row spells out a filter as direct image operations, run on a copy of the picture, and the
// slot must end up with the same pixels. Number 9 paints like 4, yet the slot records 9 as it was
// given.
TEST_F(TgsSlotTest, FiltersMatchTheCoreOperations) {
    struct Case {
        std::int32_t filter;
        std::function<void(Image&)> apply;
    };
    const Case cases[] = {
        {1, [](Image& i) { i.Greyscale(nullptr); }},
        {2, [](Image& i) { i.Greyscale(nullptr); i.ColourBalance(152, 128, 107, 24, 0, -4, nullptr); }},
        {3, [](Image& i) { i.Invert(0, nullptr); }},
        {4, [](Image& i) { i.ApplyBrightness(150, nullptr); }},
        {5, [](Image& i) { i.ColourBalance(132, 132, 126, 8, 8, -9, nullptr); }},
        {6, [](Image& i) { i.ColourBalance(125, 120, 131, -13, 2, 0, nullptr); }},
        {9, [](Image& i) { i.ApplyBrightness(150, nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        ASSERT_EQ(0, frame->SetSlotImage(0, "CHR/AKA01.ELG", 0, 0, 0));
        // The copy is taken before the slot is filtered, so both start from the same pixels.
        std::unique_ptr<Image> expected = CopyOf(Slot(0)->image);
        c.apply(*expected);
        EXPECT_EQ(0, frame->FilterSlot(0, c.filter, 0, 0, 0, 0));
        EXPECT_TRUE(SamePixels(expected.get(), Slot(0)->image));
        EXPECT_EQ(c.filter, Slot(0)->filter);
        frame->ClearSlots(0, 0);
    }
    ASSERT_EQ(0, frame->SetSlotImage(0, "CHR/AKA01.ELG", 0, 0, 0));
    std::unique_ptr<Image> expected = CopyOf(Slot(0)->image);
    expected->BoxBlur(3, 3, nullptr, 1);
    EXPECT_EQ(0, frame->BlurSlot(0, 3, 0, 0));
    EXPECT_TRUE(SamePixels(expected.get(), Slot(0)->image));
    // A second blur is refused with 2, the same answer a slot without a picture gets. An index
    // outside the group gives 1, as it does for the moves.
    EXPECT_EQ(2, frame->BlurSlot(0, 3, 0, 0)) << "one blur only";
    EXPECT_EQ(1, frame->BlurSlot(7, 3, 0, 0));
    EXPECT_EQ(2, frame->BlurSlot(1, 3, 0, 0));
    EXPECT_EQ(2, frame->FilterSlot(1, 1, 0, 0, 0, 0));
}

// The third and fourth arguments of FilterSlot are the horizontal and vertical flips. They toggle
// the slot's flags rather than set them, and a filter must be removed before a different one is
// taken.
TEST_F(TgsSlotTest, OneFilterStandsAndFlipsToggle) {
    ASSERT_EQ(0, frame->SetSlotImage(0, "CHR/AKA01.ELG", 0, 0, 0));
    std::unique_ptr<Image> original = CopyOf(Slot(0)->image);
    EXPECT_EQ(0, frame->FilterSlot(0, 1, 0, 0, 0, 0));
    std::unique_ptr<Image> grey = CopyOf(Slot(0)->image);
    EXPECT_EQ(2, frame->FilterSlot(0, 2, 1, 0, 0, 0)) << "filter 2 on filter 1";
    EXPECT_TRUE(SamePixels(grey.get(), Slot(0)->image)) << "a refused request changes nothing, flips included";
    EXPECT_EQ(0, Slot(0)->flipH);
    // Filter 0 asks for no filter, so its flips apply while another filter stands.
    EXPECT_EQ(0, frame->FilterSlot(0, 0, 1, 1, 0, 0));
    EXPECT_EQ(1, Slot(0)->flipH);
    EXPECT_EQ(1, Slot(0)->flipV);
    EXPECT_EQ(1, Slot(0)->filter);
    // Asking for the same flips again turns both flags back to 0 and restores the pixels. The grey
    // filter stays throughout, so the comparison is with the grey copy.
    EXPECT_EQ(0, frame->FilterSlot(0, 0, 1, 1, 0, 0));
    EXPECT_EQ(0, Slot(0)->flipH);
    EXPECT_TRUE(SamePixels(grey.get(), Slot(0)->image)) << "flipped twice";
    frame->ClearSlots(0, 0);
    ASSERT_EQ(0, frame->SetSlotImage(0, "CHR/AKA01.ELG", 0, 0, 0));
    EXPECT_EQ(0, frame->FilterSlot(0, 3, 0, 0, 0, 0));
    // Filter 3 may be repeated although 2 on 1 was refused, because inverting twice gives the
    // original pixels. The slot then records 0 and is open to other filters.
    EXPECT_EQ(0, frame->FilterSlot(0, 3, 0, 0, 0, 0));
    EXPECT_EQ(0, Slot(0)->filter);
    EXPECT_TRUE(SamePixels(original.get(), Slot(0)->image)) << "inverted back";
    EXPECT_EQ(0, frame->FilterSlot(0, 1, 0, 0, 0, 0)) << "free for another filter";
    EXPECT_EQ(0, frame->SetSlotImage(0, "chr/aka01.elg", 0, 0, 0));
    EXPECT_EQ(0, Slot(0)->filter) << "the same name with a filter loads the picture again";
    EXPECT_TRUE(SamePixels(original.get(), Slot(0)->image));
}

TEST_F(TgsSlotTest, FilteringTheBackPageLeavesTheFrontsSharedImage) {
    ASSERT_EQ(0, frame->SetSlotImage(0, "CHR/AKA01.ELG", 0, 0, 0));
    SpriteSlot& front = *Slot(0, 0);
    SpriteSlot& back = *Slot(0, 1);
    std::unique_ptr<Image> original = CopyOf(front.image);
    // The state a page copy leaves: both slots on one image, the back with a sprite of its own.
    back = front;
    // The assignment above also copied the front's sprite pointer. A sprite belongs to one slot on
    // one page, so the back gets a new one, at the same position and in its own canvas's list.
    back.sprite = new Sprite;
    back.sprite->SetImage(front.image, nullptr, front.sprite->X(), front.sprite->Y());
    CanvasOf(1)->Sprites().Add(back.sprite, back.z, 0);
    Image* const shared = front.image;
    EXPECT_EQ(0, frame->FilterSlot(0, 1, 0, 0, 1, 0));
    EXPECT_EQ(shared, back.image) << "the filtered page keeps its image";
    // Before the back's pixels change, the front is moved to a copy. The page being filtered keeps
    // the original image object, and the page left alone gets the new one.
    EXPECT_NE(shared, front.image);
    EXPECT_TRUE(SamePixels(original.get(), front.image)) << "the front's pixels are untouched";
    ASSERT_NE(nullptr, front.sprite);
    // The front's sprite has to follow its slot to the copy. Its priority and position must
    // survive that, or the unfiltered page would change on screen.
    EXPECT_EQ(static_cast<Surface*>(front.image), front.sprite->GetImage());
    EXPECT_EQ(front.z, PriorityOf(front));
    EXPECT_EQ(front.x - front.anchorX, front.sprite->X());
    frame->ClearSlots(0, 0);
    frame->ClearSlots(1, 0);
    // Shared again: each page lets go once, and the image goes with the last (freed memory is
    // poisoned, so a second delete or a late use shows).
    ASSERT_EQ(0, frame->SetSlotImage(0, "CHR/AKA01.ELG", 0, 0, 0));
    // This time the back shares the image without a sprite, so clearing tests the ownership of the
    // image alone.
    back.image = front.image;
    back.character = 0;
    frame->ClearSlots(0, 0);
    EXPECT_EQ(nullptr, front.image);
    ASSERT_NE(nullptr, back.image);
    // Reading the width shows that the image is still alive after the front let go of it: 64 is
    // the width of AKA01.
    EXPECT_EQ(64, back.image->Width());
    frame->ClearSlots(1, 0);
    EXPECT_EQ(nullptr, back.image);
}

// While the copy of a picture both pages show cannot be made, the pages keep sharing it, so an
// effect on one page is refused and touches neither: the picture stays, unfiltered and unblurred,
// under both pages' sprites, and none of it goes with a cross-fade or an image change. (A
// picture without pixels stands for one whose copy finds no memory.)
TEST_F(TgsSlotTest, AnEffectIsRefusedWhileTheSharedPictureCannotBeCopied) {
    // Filter and blur answer 2 when refused, the cross-fade and the image change 4. The first row
    // also asks for a horizontal flip, so that a refusal which still flips would be seen.
    const struct {
        const char* what;
        std::int32_t expected;
        std::function<std::int32_t(TgsFrame&)> effect;
    } rows[] = {
        {"filter", 2, [](TgsFrame& f) { return f.FilterSlot(0, 1, 1, 0, 1, 0); }},
        {"blur", 2, [](TgsFrame& f) { return f.BlurSlot(0, 3, 1, 0); }},
        {"cross-fade", 4, [](TgsFrame& f) { return f.CrossFadeSlot(0, "CHR/MOB01.ELG", -1, 500, 0, 1, 0); }},
        {"change", 4,
         [](TgsFrame& f) { return f.ChangeSlotImage(0, "CHR/MOB01.ELG", nullptr, 0, 500, 0, 0, 1, 0); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ(0, frame->SetSlotImage(0, "CHR/AKA01.ELG", 0, 0, 0));
        SpriteSlot& front = *Slot(0, 0);
        SpriteSlot& back = *Slot(0, 1);
        // Create is never called on this image, so it has no pixels to copy.
        Image* const shared = new Image;
        Image* const loaded = front.image;
        front.image = shared;
        // The slot and its sprite are both pointed at the new image before the loaded one is
        // deleted; otherwise the sprite would refer to freed memory.
        front.sprite->SetImage(shared, nullptr, front.sprite->X(), front.sprite->Y());
        delete loaded;
        back = front;
        back.sprite = new Sprite;
        back.sprite->SetImage(shared, nullptr, front.sprite->X(), front.sprite->Y());
        CanvasOf(1)->Sprites().Add(back.sprite, back.z, 0);
        // The sprites are remembered so that a refusal which replaces one with an equal new one is
        // also caught.
        Sprite* const frontSprite = front.sprite;
        Sprite* const backSprite = back.sprite;
        EXPECT_EQ(row.expected, row.effect(*frame));
        EXPECT_EQ(shared, front.image);
        EXPECT_EQ(shared, back.image);
        EXPECT_EQ(frontSprite, front.sprite);
        EXPECT_EQ(backSprite, back.sprite);
        EXPECT_EQ(0, back.filter);
        EXPECT_EQ(0, back.flipH);
        EXPECT_EQ(0, back.blur);
        // Each page lets go once; the picture goes with the last.
        frame->ClearSlots(1, 0);
        frame->ClearSlots(0, 0);
        EXPECT_EQ(nullptr, front.image);
        EXPECT_EQ(nullptr, back.image);
    }
}

// A shared slot picture whose copy can be made while the copy's sprite cannot: the pages keep
// sharing it, each slot keeps its sprite, and the filter or blur on the back page is refused, so
// both pages paint what they painted.
TEST_F(TgsSlotTest, AnEffectIsRefusedWhileTheCopysSpriteCannotBeMade) {
    // Allocations are refused by size. If the two types had the same size, the image copy would
    // fail as well and the test would reach the earlier failure instead of this one.
    ASSERT_NE(sizeof(Image), sizeof(Sprite)) << "only the sprite is refused";
    ASSERT_EQ(0, frame->SetBackgroundImage("BG/BG03C.ELG", 0));
    ASSERT_EQ(0, frame->SetSlotImage(0, "CHR/AKA01.ELG", 0, 0, 0));
    // The sharing comes from a real page copy here, not from slots joined by hand.
    ASSERT_EQ(0, frame->CopyFrontToBack());
    SpriteSlot& front = *Slot(0, 0);
    SpriteSlot& back = *Slot(0, 1);
    ASSERT_EQ(front.image, back.image);
    ASSERT_NE(nullptr, back.sprite);
    // Both pages are painted once before any effect. Since a refused effect changes nothing, the
    // same two pictures serve both rows, and no reload is needed between them.
    const std::unique_ptr<Image> painted[2] = {Painted(0), Painted(1)};
    const struct {
        const char* what;
        std::function<std::int32_t(TgsFrame&)> effect;
    } rows[] = {
        {"filter", [](TgsFrame& f) { return f.FilterSlot(0, 3, 1, 0, 1, 0); }},
        {"blur", [](TgsFrame& f) { return f.BlurSlot(0, 3, 1, 0); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        {
            // The refusal lasts only for this block, so the painting below can allocate freely.
            testsupport::RefuseNothrowAllocations noSprites(sizeof(Sprite));
            EXPECT_EQ(2, row.effect(*frame));
            // At least one refused allocation shows that the effect got as far as making the
            // sprite. Without this check, a refusal for some other reason would pass too.
            EXPECT_LT(0u, noSprites.Refused());
        }
        EXPECT_EQ(front.image, back.image);
        ASSERT_NE(nullptr, front.sprite);
        EXPECT_EQ(static_cast<Surface*>(front.image), front.sprite->GetImage());
        for (std::int32_t page = 0; page < 2; ++page)
            EXPECT_TRUE(SamePixels(painted[page].get(), Painted(page).get())) << "page " << page;
    }
}

TEST_F(TgsSlotTest, ASlotAtTheWindowsPriorityNeverCoversTheFramesParts) {
    Image partImage;
    ASSERT_EQ(0, partImage.Create(8, 8, 32, 0));
    // The three rounds differ in who enters the list last: the slot's sprite, the part, or the
    // slot's sprite again after a reorder. With equal priorities the order of adding could decide,
    // and it must not.
    for (int order = 0; order < 3; ++order) {
        SCOPED_TRACE(order);
        Sprite part;
        part.SetImage(&partImage, nullptr, 0, 0);
        if (order == 0) CanvasOf(0)->Sprites().Add(&part, 10000, 0);
        ASSERT_EQ(0, frame->SetSlotImage(0, "CHR/MOB01.ELG", 0, 1, 1));
        if (order >= 1) CanvasOf(0)->Sprites().Add(&part, 10000, 0);
        if (order == 2) {
            ASSERT_EQ(0, frame->SetSlotImage(1, "CHR/MOB01.ELG", 0, 1, 0));
            // Slot 0 already stands at the front, and bringing it there again would not move it.
            // Slot 1 goes first, so that slot 0 really changes its priority twice and returns
            // after the part was added.
            ASSERT_EQ(0, frame->BringSlotToFront(1, 0, 1, true));
            ASSERT_EQ(0, frame->BringSlotToFront(0, 0, 1, true));
        }
        // The list is drawn tail to head: the part must come before the slot's sprite.
        bool partSeen = false;
        bool partFirst = false;
        CanvasOf(0)->Sprites().WalkFromHead([&](SpriteListNode& node) {
            // When the walk meets the slot's sprite, partFirst takes over whether the part was
            // already seen. If the slot's sprite is not in the list at all, it stays false and the
            // test fails. Nodes nearer the head are drawn later and so lie on top.
            if (node.drawable == &part) partSeen = true;
            if (node.drawable == Slot(0, 0, 1)->sprite && !partFirst) partFirst = partSeen;
        });
        EXPECT_TRUE(partFirst);
        frame->ClearSlots(0, -1);
    }
}

TEST_F(TgsSlotTest, ClearingAndClosingLeaveNoImagesOrSprites) {
    // The canvases may hold sprites of the frame itself, so the counts are compared with what was
    // there at the start.
    const std::int32_t baseline[2] = {CanvasOf(0)->Sprites().Count(), CanvasOf(1)->Sprites().Count()};
    for (std::int32_t page = 0; page < 2; ++page) {
        for (std::int32_t g = 0; g < 3; ++g) ASSERT_EQ(0, frame->SetSlotImage(0, "CHR/MOB01.ELG", page, g, 1));
        ASSERT_EQ(0, frame->SetSlotImage(2, "CHR/AKA01.ELG", page, 2, 0));
    }
    // Each page gets one sprite in each of the three groups and a second one in group 2, four in
    // all.
    EXPECT_EQ(baseline[0] + 4, CanvasOf(0)->Sprites().Count());
    EXPECT_EQ(0, frame->ClearSlots(0, -1));
    // Group -1 clears all groups of the page, whereas this call clears one. It removes the two
    // sprites of group 2, so the back page keeps the two of groups 0 and 1.
    EXPECT_EQ(0, frame->ClearSlots(1, 2));
    EXPECT_EQ(baseline[0], CanvasOf(0)->Sprites().Count());
    EXPECT_EQ(baseline[1] + 2, CanvasOf(1)->Sprites().Count());
    EXPECT_EQ(nullptr, Slot(2, 1, 2)->image);
    ASSERT_NE(nullptr, Slot(0, 1, 1)->image);
    // The front page was just emptied. Filling a slot again gives CloseScreen pictures to release
    // on both pages.
    ASSERT_EQ(0, frame->SetSlotImage(0, "CHR/AOI01.ELG", 0, 0, 0));
    frame->CloseScreen();
    for (std::int32_t g = 0; g < 3; ++g) {
        std::int32_t count = 0;
        SpriteSlot** slots = frame->GetSlotGroup(g, &count, nullptr);
        // The group's array holds the slots of both pages, so it has twice as many entries as the
        // count says.
        for (std::int32_t i = 0; i < 2 * count; ++i) {
            EXPECT_EQ(nullptr, slots[i]->image);
            EXPECT_EQ(nullptr, slots[i]->sprite);
            EXPECT_EQ(-1, slots[i]->character);
        }
    }
}

}  // namespace
}  // namespace tgsscreen
