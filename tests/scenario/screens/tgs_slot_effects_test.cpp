// The sprite-slot effects of the frame: who owns the old sprite and image on every way through a
// cross-fade or an image change, the size classes of file names, the parts file and anchor a
// character's parts take, and the codes of the slot effect operations.
#include <cstring>

#include "effects/interfaces/sprite_z_range.h"
#include "scenario/screens/slot_effect_words.h"
#include "tests/graphics/poisoning_delete.h"
#include "tests/scenario/screens/tgs_layer_fixture.h"
#include "tests/support/image_anchor_writer.h"
#include "tests/support/recording_effects.h"
#include "tests/support/script_words.h"

namespace tgsscreen {
namespace SORAHANE_TEST_FILE {
namespace {

// The letter comes back in upper case even where the class is 0, so the two functions are checked
// side by side: "CHR/AKAL.ELG" gives 'L' but no class. A name that leaves no letter gives 0 for
// both, and a null name is allowed.
TEST(SlotSizeClass, LastCharacterBeforeTheExtension) {
    struct Case {
        const char* name;
        char letter;
        std::int32_t sizeClass;
    };
    // The awkward rows fix where the name ends. A dot in the folder ("CHR.X/AKA01") does not start
    // an extension, and with two dots the last one counts, so "AKA.S.ELG" gives 'S'. In "A\x83X"
    // the byte 0x83 is the lead of a double-byte character and 'X' is its second half, so it must
    // not be taken for size class X.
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

// Size modes 0 and 1 are the flag themselves, whatever the names say. Mode 2 works it out: the
// flag is 1 when the character is the same and both names have a size class and the classes
// differ.
TEST(SlotSizeClass, ScaleFlagOfAnImageChange) {
    struct Case {
        std::int32_t sizeMode;
        const char* oldName;
        std::int32_t oldCharacter;
        const char* newName;
        std::int32_t newCharacter;
        std::int32_t flag;
    };
    // With mode 2, AKAS to AKAM goes from class 2 to class 3 for character 0 and gives 1. AKAS to
    // AKAS2S stays at class 2, because the letter before the extension counts and not the first
    // 'S', and gives 0. A class of 0 on either side gives 0 as well, so a picture without a size
    // letter is not scaled.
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
        // Setting 9 switches the screen effects on. With 0 the frame makes each change at once and
        // no effect is set up, so the tests of the animated paths need it set before they start.
        layered.settings[9] = 1;
    }
    // A cancelled effect is deleted by the scheduler's next run.
    void Step() { layered.layers.scheduler.RunDue(0); }
    // Loads the slot and notes its sprite and image.
    void Load(std::int32_t index, const char* name, std::int32_t page = 0, std::int32_t group = 0) {
        // A failed ASSERT leaves this helper but not the test that called it, so the two pointers
        // below then keep the values of an earlier load.
        ASSERT_EQ(0, frame->SetSlotImage(index, name, page, group, 0));
        ASSERT_NE(nullptr, Slot(index, page, group)->sprite);
        oldSprite = Slot(index, page, group)->sprite;
        oldImage = Slot(index, page, group)->image;
    }

    // Both pointers are borrowed from the slot loaded last, and each Load overwrites them. After
    // the operation under test the objects may be gone, so the pointers serve for comparing and
    // for asking when they were freed, not for reading through.
    Sprite* oldSprite = nullptr;
    Image* oldImage = nullptr;
};

std::int32_t Bits(float value) {
    // Effect operands travel as 32-bit words, so a float is passed by its bit pattern and not
    // converted: 1.5f becomes 0x3FC00000, where a cast would give 1. Copying the bytes avoids
    // reading the float through a pointer of another type.
    std::int32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

using testsupport::SignedWordOf;

// The same frame with recording "sp_cfade", "sp_change", "sp_panime" (with its assist) and
// "sp_parts", and a second archive with a character picture of size class X.
class TgsRecordedSlotEffectTest : public TgsSlotEffectTest {
protected:
    // The base set-up has to come first, since it opens the frame and mounts the archives this one
    // adds to. Its registry has no slot effects of its own, which is why tests on the base fixture
    // see their set-ups fail.
    void SetUp() override {
        TgsSlotEffectTest::SetUp();
        ASSERT_EQ(0, effects.Register(registry, {"sp_cfade", "sp_change", "sp_panime", "sp_parts"}, true));
        // The same character in two size classes, so that a change from S to X is a change of size
        // and not of character. The archive must be written before it can be mounted below.
        ASSERT_TRUE(testsupport::LayerArchive({{"CHR/AKA01X.ELG", 40, 80, 20, 70}, {"CHR/AKA01S.ELG", 20, 40, 10, 35}})
                        .Write(Game("SIZES.QPK")));
        ASSERT_EQ(0, m_vfs.MountArchive("SIZES.QPK", 0, false, true, nullptr));
    }

    // The fixture's TearDown resets the frame before any member is destroyed, so the frame is gone
    // while this recorder still exists.
    testsupport::RecordingEffects effects;
};

TEST_F(TgsRecordedSlotEffectTest, ACrossFadeHandsTheOldSpriteAndImageToItsEffect) {
    Load(1, "CHR/AKA01.ELG");
    // The slot's priority is set by hand to a value the test can recognise among the words the
    // effect receives.
    Slot(1)->z = 20100;
    // Watching starts after the load and just before the operation. FreedAt is negative while an
    // object has not been freed, and otherwise gives its position in the order of frees.
    testsupport::PoisonFreedMemory poison;
    ASSERT_EQ(0, frame->CrossFadeSlot(1, "CHR/AOI01.ELG", 2, 700, 0, 0, 0));
    const auto* setup = effects.LastSetup("sp_cfade");
    ASSERT_NE(nullptr, setup);
    EXPECT_EQ(frame->PageScreen(0), setup->target);
    // The new sprite comes first and the old one second, followed by the slot's priority and the
    // duration. The old sprite has to be alive here, because the effect goes on showing it until
    // the fade ends.
    EXPECT_EQ((std::vector<std::int32_t>{SignedWordOf(Slot(1)->sprite), SignedWordOf(oldSprite), 20100, 700, 1}), setup->words.words);
    EXPECT_EQ(768, Slot(1)->x) << "placed by preset 2";
    EXPECT_LT(poison.FreedAt(oldSprite), 0);
    EXPECT_LT(poison.FreedAt(oldImage), 0);
    ASSERT_NE(nullptr, Slot(1)->effect);

    // The effect ends by itself: it frees them, and the handle reads empty.
    effects.LastLive("sp_cfade")->End();
    // No Step is needed: by the time the wait returns, the ended effect is deleted and has taken
    // the old sprite and image with it. The 0 tells an effect that ended by itself from a
    // persistent one that the wait had to stop, which gives 2.
    EXPECT_EQ(0, frame->WaitSlotEffect(1, false, 0, 0));
    EXPECT_EQ(nullptr, Slot(1)->effect);
    EXPECT_GE(poison.FreedAt(oldSprite), 0);
    EXPECT_GE(poison.FreedAt(oldImage), 0);
    EXPECT_EQ(0u, effects.LiveCount());
}

TEST_F(TgsRecordedSlotEffectTest, AnImageChangeHandsTheOldSpriteAndImageToItsEffectOrFreesThemWhenRefused) {
    // Refusal 0 lets the set-up succeed and 3 makes it fail. Ownership of the old sprite and image
    // differs between the two rounds, but both must end with each of them freed and the slot's
    // effect handle empty.
    for (const std::int32_t refusal : {0, 3}) {
        SCOPED_TRACE(refusal);
        frame->ClearSlots(0, 0);
        Load(0, "CHR/AKA01S.ELG");
        effects.RefuseSetup("sp_change", refusal);
        testsupport::PoisonFreedMemory poison;
        // The first 2 is the change mode, 400 the duration and the second 2 the size mode, which
        // makes the frame compare the size classes of the two names.
        const std::int32_t result = frame->ChangeSlotImage(0, "CHR/AKA01X.ELG", "m.txt", 2, 400, 0, 2, 0, 0);
        const auto* setup = effects.LastSetup("sp_change");
        ASSERT_NE(nullptr, setup);
        // Word 2 holds the address of the script name, which the test cannot know beforehand, so
        // it is compared with itself here and the text behind it is checked separately below.
        EXPECT_EQ((std::vector<std::int32_t>{SignedWordOf(Slot(0)->sprite), SignedWordOf(oldSprite), setup->words.words[2], 2,
                                             static_cast<std::int32_t>(Slot(0)->z), 1, 400, 1}),
                  setup->words.words)
            << "S to X for the same character: the scale flag";
        EXPECT_EQ("m.txt", setup->words.Text(2));
        if (refusal == 0) {
            EXPECT_EQ(0, result);
            EXPECT_LT(poison.FreedAt(oldSprite), 0);
            EXPECT_EQ(oldSprite, effects.LastLive("sp_change")->OldSprite());
            // Stopping the effect at once deletes it, and with it the old sprite and image.
            EXPECT_EQ(0, frame->StopSlotEffect(0, 0, 0, true));
            // Stopping at once empties the slot's handle, but the cancelled effect object stays
            // until the scheduler runs again. The frees checked below depend on this step.
            Step();
            EXPECT_EQ(0u, effects.LiveCount());
        } else {
            // The frame answers 5 for a failed set-up and does not pass on the effect's own 3.
            // Since the effect did not take the old sprite and image, the frame has to free them
            // itself.
            EXPECT_EQ(5, result);
        }
        EXPECT_EQ(nullptr, Slot(0)->effect);
        EXPECT_GE(poison.FreedAt(oldSprite), 0);
        EXPECT_GE(poison.FreedAt(oldImage), 0);
    }
    effects.RefuseSetup("sp_change", 0);
}

TEST_F(TgsRecordedSlotEffectTest, TheGroupsPriorityRangeIsPublishedForTheSpriteEffects) {
    struct Case {
        const char* what;
        std::int32_t group;
        bool change;
    };
    const Case cases[] = {{"motion, group 0", 0, false}, {"motion, group 1", 1, false}, {"change, group 2", 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(0, "CHR/AKA01.ELG", 0, c.group);
        std::int32_t count = 0;
        std::uint32_t base = 0;
        frame->GetSlotGroup(c.group, &count, &base);
        // Impossible values are published first, so that a range left over from the round before
        // cannot make the checks pass.
        PublishSpriteZRange(-5, -5);
        // A refused set-up still saw the range: it is published before the effect is made.
        effects.RefuseSetup(c.change ? "sp_change" : "sp_panime", 2);
        EXPECT_EQ(c.change ? 5 : 4, c.change ? frame->ChangeSlotImage(0, "CHR/AOI01.ELG", "m", 0, 500, 0, 0, 0, c.group)
                                             : frame->StartSlotPanime(0, "m", 500, 0, c.group, 0));
        EXPECT_EQ(static_cast<std::int32_t>(base), SpriteZRangeFront());
        // The slots of a group lie 100 priorities apart and the lower number is nearer the front.
        // For a group of five slots the back is therefore base + 400, the place of its last slot.
        EXPECT_EQ(static_cast<std::int32_t>(base + 100u * static_cast<std::uint32_t>(count - 1)), SpriteZRangeBack());
        effects.RefuseSetup(c.change ? "sp_change" : "sp_panime", 0);
    }
}

// Ops 84 and 86 leave the same slot record whether they run an effect, skip, or run with the
// player's screen effects off: the effect's end state and the assist's are the same motion.
TEST_F(TgsRecordedSlotEffectTest, AnimatedAndImmediatePathsRecordTheSameSlotFields) {
    // End x, y, alpha, priority request 1 (front), zoom 1.5, a quarter turn, pivot (7, 9).
    const std::vector<std::int32_t> end = {30, 40, 200, 1, Bits(1.5f), Bits(0.25f), 7, 9, Bits(1.0f)};
    effects.SetEndState("sp_panime", end);
    effects.SetEndState("sp_change", end);
    // The assist gives the first eight values of the end state above, so the animated and the
    // immediate paths describe one and the same motion.
    effects.SetAssistOut("sp_panime", {30, 40, 200, 1, Bits(1.5f), Bits(0.25f), 7, 9});
    enum Path { kAnimated, kSkipping, kEffectsOff };
    for (const bool change : {false, true}) {
        std::vector<std::vector<std::int32_t>> records;
        for (const Path path : {kAnimated, kSkipping, kEffectsOff}) {
            SCOPED_TRACE(std::string(change ? "op 86" : "op 84") + " path " + std::to_string(path));
            frame->ClearSlots(0, 0);
            // A second sprite on the page gives slot 3 something to pass when the motion asks for
            // the front.
            Load(0, "CHR/MOB01.ELG");
            Load(3, "CHR/AKA01.ELG");
            frame->Modes().skipMode = path == kSkipping ? 1 : 0;
            layered.settings[9] = path == kEffectsOff ? 0 : 1;
            // The count is taken before the call because the recorder keeps the assist calls of
            // earlier rounds too. Growth shows that the immediate path ran, and no growth that the
            // effect did the work.
            const std::size_t assistsBefore = effects.assists.size();
            const std::int32_t result = change ? frame->ChangeSlotImage(3, "CHR/AOI01.ELG", "m.txt", 1, 500, 0, 0, 0, 0)
                                               : frame->StartSlotPanime(3, "m.txt", 500, 0, 0, 0);
            EXPECT_EQ(0, result);
            EXPECT_EQ(path != kAnimated, effects.assists.size() > assistsBefore) << "the assist applies it at once";
            const SpriteSlot& s = *Slot(3);
            std::int32_t zoomBits = Bits(s.effectZoom);
            // The anchor is taken off the position, since the slot stores the motion's end plus
            // its own anchor. An end of x = 30 is therefore stored as anchorX + 30, and the
            // records compare the motion itself.
            records.push_back({s.x - s.anchorX, s.y - s.anchorY, s.alpha, zoomBits, s.effectAngle, s.effectPivotX,
                               s.effectPivotY, static_cast<std::int32_t>(s.z)});
            EXPECT_EQ(Bits(1.5f), zoomBits);
            // The motion gives the angle as a fraction of a turn and the slot stores it in steps
            // of 1/512: 0.25 * 512 = 128.
            EXPECT_EQ(128, s.effectAngle);
            EXPECT_EQ(200, s.alpha);
            EXPECT_EQ(30, s.x - s.anchorX);
            EXPECT_EQ(40, s.y - s.anchorY);
            std::uint32_t base = 0;
            frame->GetSlotGroup(0, nullptr, &base);
            EXPECT_EQ(base, s.z) << "brought to the front";
        }
        EXPECT_EQ(records[0], records[1]);
        EXPECT_EQ(records[0], records[2]);
    }
    frame->Modes().skipMode = 0;
}

TEST_F(TgsRecordedSlotEffectTest, APersistentMotionIsKeptAndWindsDownWhenStopped) {
    Load(2, "CHR/AKA01.ELG");
    ASSERT_EQ(0, frame->StartSlotPanime(2, "loop.txt", 250, 0, 0, 1));
    const auto* setup = effects.LastSetup("sp_panime");
    ASSERT_NE(nullptr, setup);
    EXPECT_EQ((std::vector<std::int32_t>{SignedWordOf(Slot(2)->sprite), setup->words.words[1], 250, 1, 0}), setup->words.words);
    // A persistent motion is also written into the slot, with its script name and duration. A
    // passing one leaves this field at 0.
    EXPECT_EQ(1, Slot(2)->animation);
    EXPECT_STREQ("loop.txt", Slot(2)->animationName);
    EXPECT_EQ(250, Slot(2)->animationArg);
    effects.SetChangeResult("sp_panime", 0);
    // The last argument asks for a gentle stop. The effect accepts the change request, so it may
    // finish its pass and the handle stays, but the slot's persistent record is cleared right
    // away.
    EXPECT_EQ(0, frame->StopSlotEffect(2, 0, 0, false)) << "asked to wind down";
    ASSERT_FALSE(effects.changes.empty());
    EXPECT_TRUE(effects.changes.back().Starts({0}));
    EXPECT_NE(nullptr, Slot(2)->effect) << "it ends after its pass";
    EXPECT_EQ(0, Slot(2)->animation);

    // Waiting on a persistent motion stops it at once, since it never ends by itself.
    ASSERT_EQ(0, frame->StartSlotPanime(2, "loop.txt", 250, 0, 0, 1));
    // The effect is looked up before the wait, because afterwards it is no longer live and could
    // not be found by name. The pointer is then used just to ask the recorder about it.
    testsupport::RecordingEffect* live = effects.LastLive("sp_panime");
    EXPECT_EQ(2, frame->WaitSlotEffect(2, false, 0, 0));
    EXPECT_EQ(nullptr, Slot(2)->effect);
    EXPECT_TRUE(effects.Finished(live));
}

TEST_F(TgsRecordedSlotEffectTest, PartsTakeTheirFileByTheSizeClassAndTheirAnchorFromTheImage) {
    struct Case {
        const char* what;
        const char* picture;
        std::int32_t parts;
        std::vector<std::uint8_t> extra;
        const char* file;
        std::int32_t anchorX;
        std::int32_t anchorY;
    };
    // The first number of each entry is its key, and it matches the number in the parts file name.
    // For this character parts 3 has key 43, and size class X moves it on by 40 to 83, so one
    // table serves both pictures.
    const std::vector<std::uint8_t> table = testsupport::AnchorExtraData({{43, 5, 6}, {83, -7, 8}, {45, 1, 2}});
    // The table's length claims more than the image's extra data holds: nothing of it is read.
    std::vector<std::uint8_t> pastTheBlock = table;
    // The table's length is a little-endian number starting at byte 1, and an entry takes six
    // bytes. Adding 6 claims one entry more than the data holds, and then even the valid entry 43
    // must give the anchor 0, 0.
    pastTheBlock[1] = static_cast<std::uint8_t>(pastTheBlock[1] + 6);
    // The length covers only the first entry: the entries after it are not the table's.
    std::vector<std::uint8_t> shortLength = table;
    // Four bytes of header and one six-byte entry make a length of 10. The entry for key 45 is
    // still in the data but lies beyond that length, so parts 5 finds no anchor.
    shortLength[1] = 4 + 6;
    shortLength[2] = shortLength[3] = shortLength[4] = 0;
    const Case cases[] = {
        {"plain picture", "CHR/AKA01.ELG", 3, table, "SYS/CA043.TXT", 5, 6},
        {"size class X", "CHR/AKA01X.ELG", 3, table, "SYS/CA083.TXT", -7, 8},
        {"no entry", "CHR/AKA01.ELG", 4, table, "SYS/CA044.TXT", 0, 0},
        {"length past the block", "CHR/AKA01.ELG", 3, pastTheBlock, "SYS/CA043.TXT", 0, 0},
        {"entry past the length", "CHR/AKA01.ELG", 5, shortLength, "SYS/CA045.TXT", 0, 0},
        {"no extra data", "CHR/AKA01.ELG", 3, {}, "SYS/CA043.TXT", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frame->ClearSlots(0, 0);
        Load(1, c.picture);
        // The anchors go onto the image after the load, which brings in a new image, and before
        // the parts start, which is when they are read.
        testsupport::AdoptAnchors(*Slot(1)->image, c.extra);
        ASSERT_EQ(0, frame->StartSlotParts(1, c.parts, 0, 0, 0));
        const auto* setup = effects.LastSetup("sp_parts");
        ASSERT_NE(nullptr, setup);
        EXPECT_EQ(c.file, setup->words.Text(0));
        const std::vector<std::int32_t>& w = setup->words.words;
        EXPECT_EQ(Slot(1)->sprite->X() + c.anchorX, w[1]);
        EXPECT_EQ(Slot(1)->sprite->Y() + c.anchorY, w[2]);
        // One priority lower than the sprite puts the parts directly in front of it.
        EXPECT_EQ(static_cast<std::int32_t>(Slot(1)->z) - 1, w[3]);
        EXPECT_EQ(0, w[4]) << "not persistent";
        // A real number takes two words, here 5 and 6, so the next value stands in word 7.
        EXPECT_EQ(1.0, setup->words.Real(5));
        EXPECT_EQ(1, w[7]) << "counted";
        EXPECT_EQ(0, Slot(1)->animation);
    }
    ASSERT_EQ(0, frame->StartSlotParts(1, 2, 1, 0, 0));
    EXPECT_EQ(2, Slot(1)->animation);
    EXPECT_EQ(2, Slot(1)->animationArg);
    // A passing set of parts is left out while skipping.
    const std::size_t made = effects.setups.size();
    frame->Modes().skipMode = 1;
    EXPECT_EQ(0, frame->StartSlotParts(1, 2, 0, 0, 0));
    frame->Modes().skipMode = 0;
    EXPECT_EQ(made, effects.setups.size());
}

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
    // A missing effect entry (5) is noticed after the new picture is in place, so the slot keeps
    // its new sprite. A missing picture (4) leaves the slot empty, because the old sprite is given
    // up and nothing replaces it.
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
        // The sprite refers to the image it shows, so it has to be gone before the image is.
        EXPECT_LT(poison.FreedAt(oldSprite), poison.FreedAt(oldImage)) << "the sprite goes before its picture";
        SpriteSlot* slot = Slot(1);
        EXPECT_EQ(c.newSprite, slot->sprite != nullptr);
        EXPECT_NE(oldSprite, slot->sprite);
        EXPECT_EQ(nullptr, slot->effect);
        if (slot->sprite) {
            // PriorityOf gives 0xFFFFFFFF for a sprite that is in no list, so this one comparison
            // checks both that the sprite was added and that it was added at the slot's priority.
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
    back->character = 7;
    // While skipping, the change is made within the call, so the old image is given up before the
    // checks below and not at the end of some effect.
    frame->Modes().skipMode = 1;
    testsupport::PoisonFreedMemory poison;
    EXPECT_EQ(0, frame->CrossFadeSlot(2, "CHR/AOI01.ELG", 0, 300, 0, 0, 0));
    frame->Modes().skipMode = 0;
    ASSERT_NE(nullptr, back->image);
    // Whether the back page keeps the old object or gets a copy is left open. What counts is that
    // its pointer leads to a live image that is not the front page's new one.
    EXPECT_LT(poison.FreedAt(back->image), 0) << "the back page keeps a picture of its own";
    EXPECT_NE(Slot(2)->image, back->image);
    EXPECT_GT(back->image->Width(), 0);
}

TEST_F(TgsSlotEffectTest, CodesOfTheSlotEffectOperations) {
    Load(0, "CHR/AKA01.ELG");
    EXPECT_EQ(1, frame->CrossFadeSlot(5, "CHR/AKA01.ELG", 0, 300, 0, 0, 0)) << "bad index";
    EXPECT_EQ(1, frame->CrossFadeSlot(-1, "CHR/AKA01.ELG", 0, 300, 0, 0, 0));
    EXPECT_EQ(2, frame->CrossFadeSlot(3, nullptr, 0, 300, 0, 0, 0)) << "an empty slot needs a name";
    // Names are compared without regard to case, and the same picture counts as success with the
    // sprite left alone. ChangeSlotImage treats the same situation as an error, 3, further down.
    EXPECT_EQ(0, frame->CrossFadeSlot(0, "chr/aka01.elg", -1, 300, 0, 0, 0)) << "the same picture, nothing to do";
    EXPECT_EQ(oldSprite, Slot(0)->sprite);

    EXPECT_EQ(1, frame->StartSlotPanime(5, "m", 500, 0, 0, 0));
    EXPECT_EQ(2, frame->StartSlotPanime(3, "m", 500, 0, 0, 0)) << "no sprite";
    const std::string longScript(48, 'a');
    // A persistent motion keeps its script name in the slot, and 48 characters are too many for
    // that. The 3 shows that the length is checked before the effect is made, since this registry
    // has no entry and would give 4.
    EXPECT_EQ(3, frame->StartSlotPanime(0, longScript.c_str(), 500, 0, 0, 1));
    EXPECT_EQ(4, frame->StartSlotPanime(0, "m", 500, 0, 0, 0)) << "no sp_panime entry";
    frame->Modes().skipMode = 1;
    EXPECT_EQ(-2 + 4, frame->StartSlotPanime(0, "m", 500, 0, 0, 0)) << "no assist: its -2 plus 4";
    frame->Modes().skipMode = 0;
    // Called directly, the assist's -2 comes back unchanged, while StartSlotPanime above adds 4 to
    // it.
    EXPECT_EQ(-2, frame->ApplySlotPanime(0, "m", 0, 0));
    EXPECT_EQ(1, frame->ApplySlotPanime(9, "m", 0, 0));
    EXPECT_EQ(2, frame->ApplySlotPanime(3, "m", 0, 0));

    EXPECT_EQ(1, frame->ChangeSlotImage(-1, "CHR/AOI01.ELG", "m", 0, 500, 0, 0, 0, 0));
    EXPECT_EQ(1, frame->ChangeSlotImage(0, nullptr, "m", 0, 500, 0, 0, 0, 0));
    // The arguments are checked before the slot is looked at: a bad index, name or mode gives 1,
    // an empty slot 2 and an unchanged picture 3.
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
    // The slot is made to claim a persistent motion while no effect exists. Stopping it reports
    // that with 1 and still clears the claim, so a second stop would find nothing to do.
    Slot(0)->animation = 1;
    EXPECT_EQ(1, frame->StopSlotEffect(0, 0, 0, false)) << "a persistent motion that is gone";
    EXPECT_EQ(0, Slot(0)->animation);
}

// A window double whose sprite shows a picture of a known width, with or without a name box.
class SpriteWindow : public testsupport::RecordingWindow {
public:
    SpriteWindow(testsupport::TgsScreenLog& log, std::int32_t width) : RecordingWindow(log, "window") {
        picture.Create(width, 50, 32, 0);
        sprite.SetImage(&picture, nullptr, 0, 0);
        box.SetImage(&picture, nullptr, 0, 0);
    }
    Sprite* PartSprite() override { return &sprite; }
    Sprite* NameBoxSprite() override { return withBox ? &box : nullptr; }

    // The picture is declared before the two sprites that show it, so it is destroyed after them.
    Image picture;
    Sprite sprite;
    Sprite box;
    bool withBox = false;
};

TEST_F(TgsRecordedSlotEffectTest, AWindowAnimationRecordsTheEndByTheWindowsAlignment) {
    testsupport::TgsScreenLog log;
    SpriteWindow window(log, 200);
    window.withBox = true;
    // The present parts are copied and one window is replaced, so the frame keeps its other parts.
    TgsFrame::WaitParts parts = frame->Parts();
    parts.windows[2] = &window;
    frame->SetWaitParts(parts);
    effects.SetEndState("sp_panime", {100, 300, 255, 0, Bits(0.0f), Bits(0.0f), 0, 0, Bits(0.0f)});
    effects.SetAssistOut("sp_panime", {100, 300, 255, 0, Bits(0.0f), Bits(0.0f), 0, 0});
    struct Case {
        std::uint8_t alignment;
        std::int32_t x;
    };
    // The motion ends with the left edge at 100 and the window is 200 wide. Alignment 1 records
    // that left edge, 100; alignment 0 records the middle, 100 + 200 / 2 = 200; alignment 2
    // records the right edge, 100 + 200 = 300.
    const Case cases[] = {{0, 200}, {1, 100}, {2, 300}};
    for (const bool animated : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(animated ? "animated" : "at once") + ", alignment " + std::to_string(c.alignment));
            frame->Placement(2).anchorMode = c.alignment;
            layered.settings[9] = animated ? 1 : 0;
            ASSERT_EQ(0, frame->AnimateMessageWindow("w.txt", 600, 2));
            EXPECT_EQ(c.x, frame->Placement(2).x);
            EXPECT_EQ(300, frame->Placement(2).y);
            if (animated) {
                const auto* setup = effects.LastSetup("sp_panime");
                ASSERT_NE(nullptr, setup);
                EXPECT_EQ(frame->Screen(), setup->target);
                // With a name box two effects are made, and the one recorded last belongs to the
                // box, hence the box's sprite in the first word.
                EXPECT_EQ((std::vector<std::int32_t>{SignedWordOf(&window.box), setup->words.words[1], 600, 0, 1}),
                          setup->words.words)
                    << "the name box follows in the second handle";
                EXPECT_EQ(10000, SpriteZRangeFront());
                EXPECT_EQ(10000, SpriteZRangeBack());
                EXPECT_NE(nullptr, frame->Placement(2).effects[0]);
                EXPECT_NE(nullptr, frame->Placement(2).effects[1]);
            } else {
                // The animated rounds leave effects behind, so the change made at once also has to
                // drop those.
                EXPECT_EQ(nullptr, frame->Placement(2).effects[0]);
            }
        }
    }
    // Waiting for the window ends the first effect and stops the second.
    layered.settings[9] = 1;
    ASSERT_EQ(0, frame->AnimateMessageWindow("w.txt", 600, 2));
    effects.LastLive("sp_panime");
    static_cast<testsupport::RecordingEffect*>(frame->Placement(2).effects[0])->End();
    EXPECT_EQ(0, frame->WaitWindowEffect(2, false));
    EXPECT_EQ(nullptr, frame->Placement(2).effects[0]);
    EXPECT_EQ(nullptr, frame->Placement(2).effects[1]);
    // The second effect was stopped by the wait and not ended by itself, so it is deleted on this
    // run of the scheduler.
    Step();
    EXPECT_EQ(0u, effects.LiveCount());
    EXPECT_EQ(1, frame->AnimateMessageWindow("w.txt", 600, 5));
    EXPECT_EQ(2, frame->WaitWindowEffect(5, false));
    // The window is a local of this test, while the frame lives on until TearDown. It is taken out
    // of the frame's parts before it goes out of scope.
    frame->SetWaitParts(TgsFrame::WaitParts());
}

// A motion whose end state reports no opacity (below 0) reports no end: the window's record and
// its place stay, animated and at once alike.
TEST_F(TgsRecordedSlotEffectTest, AWindowMotionWithoutAnEndStateLeavesTheWindowWhereItIs) {
    testsupport::TgsScreenLog log;
    SpriteWindow window(log, 200);
    TgsFrame::WaitParts parts = frame->Parts();
    parts.windows[1] = &window;
    frame->SetWaitParts(parts);
    effects.SetEndState("sp_panime", {100, 300, -1, 0, Bits(0.0f), Bits(0.0f), 0, 0, Bits(0.0f)});
    effects.SetAssistOut("sp_panime", {100, 300, -1, 0, Bits(0.0f), Bits(0.0f), 0, 0});
    for (const bool animated : {true, false}) {
        SCOPED_TRACE(animated ? "animated" : "at once");
        // The place is set again in each round, so that a move made by the animated round could
        // not hide one made by the round at once.
        frame->Placement(1).x = 40;
        frame->Placement(1).y = 50;
        layered.settings[9] = animated ? 1 : 0;
        ASSERT_EQ(0, frame->AnimateMessageWindow("w.txt", 600, 1));
        EXPECT_EQ(40, frame->Placement(1).x);
        EXPECT_EQ(50, frame->Placement(1).y);
        frame->StopWindowEffect(1);
    }
    frame->SetWaitParts(TgsFrame::WaitParts());
}

// A window left zoomed and turned by one motion starts the next at its own size, neither zoomed
// nor turned: the sprite the motion's effect is given shows the window's picture as it is.
TEST_F(TgsRecordedSlotEffectTest, AWindowMotionStartsFromTheWindowsOwnSize) {
    testsupport::TgsScreenLog log;
    SpriteWindow window(log, 200);
    TgsFrame::WaitParts parts = frame->Parts();
    parts.windows[1] = &window;
    frame->SetWaitParts(parts);
    effects.SetEndState("sp_panime", {100, 300, 255, 0, Bits(0.0f), Bits(0.0f), 0, 0, Bits(0.0f)});
    layered.settings[9] = 1;
    // A half-transparent picture of the window's own opacity at each pixel, as its skin has.
    for (std::int32_t y = 0; y < 50; ++y)
        for (std::int32_t x = 0; x < 200; ++x)
            window.picture.SetPixel(x, y, static_cast<std::uint32_t>((x + y * 3) & 0xFF) << 24 | 0x336699u + x);
    window.picture.SetHasAlpha(true);
    ASSERT_EQ(0, window.sprite.SetImage(&window.picture, nullptr, 40, 50));
    // Draws the window's sprite alone over a plain ground. The 300 x 200 image has room for the
    // window at its own size, which reaches from 40 to 240 and from 50 to 100.
    auto shown = [&] {
        auto screen = std::make_unique<Image>();
        EXPECT_EQ(0, screen->Create(300, 200, 32, 0));
        screen->FillValue(0xFF204060u, nullptr);
        EXPECT_EQ(0, window.sprite.Render(screen.get(), nullptr));
        return screen;
    };
    // The reference is drawn before the sprite is turned, since afterwards the sprite no longer
    // shows the picture pixel for pixel.
    const std::unique_ptr<Image> plainPicture = shown();
    ASSERT_EQ(1, window.sprite.SetRotationZoom(64, 2.0)) << "as a motion that ended zoomed and turned leaves it";
    ASSERT_TRUE(window.sprite.Rotated());
    ASSERT_EQ(0, frame->AnimateMessageWindow("w.txt", 600, 1));
    ASSERT_NE(nullptr, effects.LastSetup("sp_panime"));
    EXPECT_EQ(0, window.sprite.Angle());
    EXPECT_EQ(1.0, window.sprite.Zoom());
    EXPECT_FALSE(window.sprite.Rotated());
    // The place (40, 50) plus the picture's 200 x 50 gives the right edge 240 and the bottom 100.
    // The motion's end at (100, 300) must not show in the sprite yet.
    const RECT plain = {40, 50, 240, 100};
    EXPECT_TRUE(EqualRect(&plain, &window.sprite.BoundsRef())) << "the window's own size at its place";
    const std::unique_ptr<Image> started = shown();
    bool same = true;
    for (std::int32_t y = 0; y < 200; ++y)
        same = same && std::memcmp(plainPicture->Row(y), started->Row(y), 300 * 4) == 0;
    // Every row is compared over its full 300 pixels of four bytes. The opacity changes from pixel
    // to pixel, so a picture still drawn through a zoom or a turn would differ even with the right
    // bounds.
    EXPECT_TRUE(same) << "the picture shows as it did before any motion";
    frame->StopWindowEffect(1);
    frame->SetWaitParts(TgsFrame::WaitParts());
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace tgsscreen
