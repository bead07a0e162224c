// The sprite-slot effects of the frame: who owns the old sprite and image on every way through a
// cross-fade or an image change, the size classes of file names, the parts file and anchor a
// character's parts take, and the codes of the slot effect operations.
#include "scenario/screens/slot_effect_words.h"
#include "tests/graphics/poisoning_delete.h"
#include "tests/scenario/screens/tgs_layer_fixture.h"
#include "tests/support/image_anchor_writer.h"

namespace tgsscreen {
namespace {

TEST(SlotSizeClass, LastCharacterBeforeTheExtension) {
    struct Case {
        const char* name;
        char letter;
        std::int32_t sizeClass;
    };
    const Case cases[] = {
        {"CHR/AKA01S.ELG", 'S', 2}, {"chr/aka01m.elg", 'M', 3}, {"CHR\\AKA01X.ELG", 'X', 4},
        {"CHR/AKA01X", 'X', 4},     {"AKAS", 'S', 2},           {"CHR/AKA01.ELG", '1', 0},
        {"CHR.X/AKA01", '1', 0},    {"CHR/AKAM.", 'M', 3},      {"CHR/.ELG", 0, 0},
        {"CHR/", 0, 0},             {"", 0, 0},                 {nullptr, 0, 0},
        {"CHR/AKA.S.ELG", 'S', 2},  {"CHR/A\x83X.ELG", 0, 0},  {"CHR/AKAL.ELG", 'L', 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(c.letter, SizeClassLetter(c.name));
        EXPECT_EQ(c.sizeClass, SizeClassOf(c.name));
    }
}

TEST(SlotSizeClass, ScaleFlagOfAnImageChange) {
    struct Case {
        std::int32_t sizeMode;
        const char* oldName;
        std::int32_t oldCharacter;
        const char* newName;
        std::int32_t newCharacter;
        std::int32_t flag;
    };
    const Case cases[] = {
        {0, "AKAS.ELG", 0, "AKAM.ELG", 0, 0},  // the size mode is the flag
        {1, "AKA1.ELG", 0, "AKA2.ELG", 3, 1},
        {2, "AKAS.ELG", 0, "AKAM.ELG", 0, 1},  // another class, same character
        {2, "AKAX.ELG", 0, "AKAS", 0, 1},
        {2, "AKAS.ELG", 0, "AKAS2S.ELG", 0, 0},  // the same class
        {2, "AKAS.ELG", 0, "AKA.ELG", 0, 0},     // the new name has no class
        {2, "AKAS.ELG", 0, "", 0, 0},
        {2, "AKAS.ELG", 0, "AOIM.ELG", 1, 0},  // another character
        {2, "AKA1.ELG", 0, "AKAM.ELG", 0, 0},  // the old name has no class
        {2, "", 7, "AKAM.ELG", 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.oldName) + " -> " + c.newName);
        EXPECT_EQ(c.flag, ChangeSizeFlag(c.sizeMode, c.oldName, c.oldCharacter, c.newName, c.newCharacter));
    }
}

class TgsSlotEffectTest : public TgsLayerTest {
protected:
    void SetUp() override {
        TgsLayerTest::SetUp();
        layered.settings[9] = 1;
    }
    // Loads the slot and notes its sprite and image.
    void Load(std::int32_t index, const char* name, std::int32_t page = 0, std::int32_t group = 0) {
        ASSERT_EQ(0, frame->SetSlotImage(index, name, page, group, 0));
        ASSERT_NE(nullptr, Slot(index, page, group)->sprite);
        oldSprite = Slot(index, page, group)->sprite;
        oldImage = Slot(index, page, group)->image;
    }

    Sprite* oldSprite = nullptr;
    Image* oldImage = nullptr;
};

// Without a "sp_cfade" or "sp_change" entry the set-up fails (5); a missing picture fails the
// load (4); skipping and effects off take the change at once. Every one of these leaves the old
// sprite and image to the frame, which frees them: nothing is leaked and nothing freed twice.
TEST_F(TgsSlotEffectTest, TheFrameFreesTheOldSpriteAndImageWhereNoEffectTakesThem) {
    struct Case {
        const char* what;
        bool change;  // ChangeSlotImage, else CrossFadeSlot
        const char* name;
        bool skipping;
        std::uint8_t effectsSetting;
        std::int32_t result;
        bool newSprite;
    };
    const Case cases[] = {
        {"cross-fade, no effect entry", false, "CHR/AOI01.ELG", false, 1, 5, true},
        {"cross-fade, missing picture", false, "CHR/NONE.ELG", false, 1, 4, false},
        {"cross-fade while skipping", false, "CHR/AOI01.ELG", true, 1, 0, true},
        {"cross-fade with effects off", false, "CHR/AOI01.ELG", false, 0, 0, true},
        {"change, no effect entry", true, "CHR/AOI01.ELG", false, 1, 5, true},
        {"change, missing picture", true, "CHR/NONE.ELG", false, 1, 4, false},
        {"change while skipping", true, "CHR/AOI01.ELG", true, 1, 0, true},
        {"change with effects off", true, "CHR/AOI01.ELG", false, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frame->ClearSlots(0, 0);
        Load(1, "CHR/AKA01.ELG");
        frame->Modes().skipMode = c.skipping ? 1 : 0;
        layered.settings[9] = c.effectsSetting;
        testsupport::PoisonFreedMemory poison;
        const std::int32_t result = c.change ? frame->ChangeSlotImage(1, c.name, nullptr, 0, 500, 0, 0, 0, 0)
                                             : frame->CrossFadeSlot(1, c.name, -1, 300, 0, 0, 0);
        EXPECT_EQ(c.result, result);
        EXPECT_GE(poison.FreedAt(oldSprite), 0) << "the old sprite is freed";
        EXPECT_GE(poison.FreedAt(oldImage), 0) << "the old image is freed";
        EXPECT_LT(poison.FreedAt(oldSprite), poison.FreedAt(oldImage)) << "the sprite goes before its picture";
        SpriteSlot* slot = Slot(1);
        EXPECT_EQ(c.newSprite, slot->sprite != nullptr);
        EXPECT_NE(oldSprite, slot->sprite);
        EXPECT_EQ(nullptr, slot->effect);
        if (slot->sprite) {
            EXPECT_EQ(slot->z, PriorityOf(*slot)) << "the new sprite is in the page's list";
        }
    }
    frame->Modes().skipMode = 0;
}

TEST_F(TgsSlotEffectTest, ACrossFadeOfAnImageTheOtherPageSharesFreesOnlyItsOwnCopy) {
    Load(2, "CHR/AKA01.ELG");
    SpriteSlot* back = Slot(2, 1);
    // The back page shows the same image object, as copying the front page leaves it.
    back->image = oldImage;
    frame->Modes().skipMode = 1;
    testsupport::PoisonFreedMemory poison;
    EXPECT_EQ(0, frame->CrossFadeSlot(2, "CHR/AOI01.ELG", 0, 300, 0, 0, 0));
    frame->Modes().skipMode = 0;
    ASSERT_NE(nullptr, back->image);
    EXPECT_LT(poison.FreedAt(back->image), 0) << "the back page keeps a picture of its own";
    EXPECT_NE(Slot(2)->image, back->image);
    EXPECT_GT(back->image->Width(), 0);
}

TEST_F(TgsSlotEffectTest, CodesOfTheSlotEffectOperations) {
    Load(0, "CHR/AKA01.ELG");
    EXPECT_EQ(1, frame->CrossFadeSlot(5, "CHR/AKA01.ELG", 0, 300, 0, 0, 0)) << "bad index";
    EXPECT_EQ(1, frame->CrossFadeSlot(-1, "CHR/AKA01.ELG", 0, 300, 0, 0, 0));
    EXPECT_EQ(2, frame->CrossFadeSlot(3, nullptr, 0, 300, 0, 0, 0)) << "an empty slot needs a name";
    EXPECT_EQ(0, frame->CrossFadeSlot(0, "chr/aka01.elg", -1, 300, 0, 0, 0)) << "the same picture, nothing to do";
    EXPECT_EQ(oldSprite, Slot(0)->sprite);

    EXPECT_EQ(1, frame->StartSlotPanime(5, "m", 500, 0, 0, 0));
    EXPECT_EQ(2, frame->StartSlotPanime(3, "m", 500, 0, 0, 0)) << "no sprite";
    const std::string longScript(48, 'a');
    EXPECT_EQ(3, frame->StartSlotPanime(0, longScript.c_str(), 500, 0, 0, 1));
    EXPECT_EQ(4, frame->StartSlotPanime(0, "m", 500, 0, 0, 0)) << "no sp_panime entry";
    frame->Modes().skipMode = 1;
    EXPECT_EQ(-2 + 4, frame->StartSlotPanime(0, "m", 500, 0, 0, 0)) << "no assist: its -2 plus 4";
    frame->Modes().skipMode = 0;
    EXPECT_EQ(-2, frame->ApplySlotPanime(0, "m", 0, 0));
    EXPECT_EQ(1, frame->ApplySlotPanime(9, "m", 0, 0));
    EXPECT_EQ(2, frame->ApplySlotPanime(3, "m", 0, 0));

    EXPECT_EQ(1, frame->ChangeSlotImage(-1, "CHR/AOI01.ELG", "m", 0, 500, 0, 0, 0, 0));
    EXPECT_EQ(1, frame->ChangeSlotImage(0, nullptr, "m", 0, 500, 0, 0, 0, 0));
    EXPECT_EQ(1, frame->ChangeSlotImage(0, "CHR/AOI01.ELG", "m", 3, 500, 0, 0, 0, 0)) << "mode above 2";
    EXPECT_EQ(1, frame->ChangeSlotImage(0, "CHR/AOI01.ELG", "m", -1, 500, 0, 0, 0, 0));
    EXPECT_EQ(2, frame->ChangeSlotImage(3, "CHR/AOI01.ELG", "m", 0, 500, 0, 0, 0, 0));
    EXPECT_EQ(3, frame->ChangeSlotImage(0, "CHR/AKA01.ELG", "m", 0, 500, 0, 0, 0, 0)) << "the same picture";

    EXPECT_EQ(1, frame->StartSlotParts(5, 0, 0, 0, 0));
    EXPECT_EQ(2, frame->StartSlotParts(3, 0, 0, 0, 0)) << "no image";
    Load(4, "CHR/MOB01.ELG");
    EXPECT_EQ(3, frame->StartSlotParts(4, 0, 0, 0, 0)) << "not a character of the voice table";

    EXPECT_EQ(3, frame->WaitSlotEffect(5, false, 0, 0));
    EXPECT_EQ(0, frame->WaitSlotEffect(0, false, 0, 0)) << "nothing runs";
    EXPECT_EQ(1, frame->StopSlotEffect(-1, 0, 0, true));
    EXPECT_EQ(0, frame->StopSlotEffect(0, 0, 0, true));
    Slot(0)->animation = 1;
    EXPECT_EQ(1, frame->StopSlotEffect(0, 0, 0, false)) << "a persistent motion that is gone";
    EXPECT_EQ(0, Slot(0)->animation);
}

}  // namespace
}  // namespace tgsscreen
