/*
 * Checks a UI part whose clickable regions are read from an index picture, driving it through the
 * part group. The fixture registers a BMP loader with the global image loader host and writes the
 * picture, which has to happen before a map is created. Tests then feed the group pointer
 * positions, key names and rising times, and compare the journal of group calls with the map's
 * current region, the focus and the flags written for the caller. In that journal a sound without
 * a name appears as -3 for entering, -2 for leaving and -4 for firing.
 */
#include "scenario/ui/hit_map_part.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/images/bmp_image_loader.h"
#include "framework/images/image_loader_host.h"
#include "tests/framework/vfs_test_fixture.h"
#include "tests/scenario/ui/ui_scene.h"
#include "tests/support/dib_writer.h"
#include "tools/content/content_files.h"

using testsupport::Journal;
using testsupport::UiScene;

namespace {

// The index picture of the maps: an 8 x 2 strip of regions 0, 1, 2, 3 two pixels wide each,
// over a row of 255 (no region).
testsupport::DibLayout StripLayout() {
    testsupport::DibLayout layout;
    layout.bitCount = 8;
    layout.width = 8;
    // The region in the upper row is the column divided by two. With the map at x 100, screen x
    // 102 is column 2 and region 1, and x 106 is column 6 and region 3.
    layout.rows = {{0, 0, 1, 1, 2, 2, 3, 3}, {255, 255, 255, 255, 255, 255, 255, 255}};
    // A grey ramp: entry i holds i in each channel, 3 giving 0x030303, so index and colour carry
    // the same number.
    for (std::uint32_t i = 0; i < 256; ++i) layout.palette.push_back(i * 0x010101u);
    return layout;
}

// The host and scene are declared before the maps, so they outlive them even without the explicit
// resets in TearDown.
class HitMapTest : public VfsTestBase {
protected:
    void SetUp() override {
        VfsTestBase::SetUp();
        ASSERT_EQ(0, m_host.RegisterBuiltin(new BmpImageLoader, BmpImageLoader::kExtensions,
                                            BmpImageLoader::kTypeString, 1, nullptr, nullptr, nullptr));
        // The maps find their loader through this global, which points into the fixture and must
        // not outlast it.
        g_imageLoaderHost = &m_host;
        ASSERT_TRUE(testsupport::WriteFile(Game("map.bmp"), testsupport::BmpFile(StripLayout())));
    }
    void TearDown() override {
        // The maps go first, while the host that loaded their picture is still registered and the
        // global still points to it.
        map.reset();
        other.reset();
        g_imageLoaderHost = nullptr;
        m_host.UnloadAll();
        VfsTestBase::TearDown();
    }

    // A map at (100, 100) with regions 0-3, region 2 disabled, in the group with id 10.
    void MakeMap() {
        map = std::make_unique<HitMapPart>();
        ASSERT_EQ(0, map->Create("map.bmp", 4, 100, 100, true, 0));
        // Regions start disabled, so leaving 2 out of the loop is what makes it the disabled one.
        for (std::int32_t region : {0, 1, 3}) ASSERT_EQ(0, map->SetRegionEnabled(region, true));
        map->SetId(10);
        ASSERT_EQ(0, scene.group.InsertPart(map.get(), -1));
    }
    // A second map below the first, region 0 enabled.
    void MakeOther() {
        other = std::make_unique<HitMapPart>();
        // A count of 1 makes region 0 the only valid region, although the picture also holds the
        // values 1 to 3.
        ASSERT_EQ(0, other->Create("map.bmp", 1, 100, 200, true, 0));
        ASSERT_EQ(0, other->SetRegionEnabled(0, true));
        ASSERT_EQ(0, scene.group.InsertPart(other.get(), -1));
    }
    std::int32_t Turn(std::int32_t x, std::int32_t y, const std::vector<std::string>& keys = {}) {
        // Time moves on by 10 with each turn, so the first one runs at 1010 and no two share a
        // time.
        return scene.group.Turn(x, y, keys, now += 10);
    }

    ImageLoaderHost m_host;
    UiScene scene;
    std::unique_ptr<HitMapPart> map;
    std::unique_ptr<HitMapPart> other;
    std::uint32_t now = 1000;
};

TEST_F(HitMapTest, CreateCodes) {
    // The two signature bytes of a BMP and nothing usable after them: the file is found, but its
    // header cannot be read.
    ASSERT_TRUE(testsupport::WriteFile(Game("broken.bmp"), std::vector<std::uint8_t>{'B', 'M', 1, 2}));
    const struct {
        const char* what;
        const char* name;
        std::uint8_t count;
        std::int32_t code;
    } cases[] = {
        {"no regions", "map.bmp", 0, 1},
        {"no such file", "none.bmp", 4, 2},
        {"no name", nullptr, 4, 2},
        {"a broken picture", "broken.bmp", 4, 2},
        {"made", "map.bmp", 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HitMapPart part;
        // A count of 0 has its own code 1; a missing name, a missing file and an unreadable
        // picture share code 2.
        EXPECT_EQ(c.code, part.Create(c.name, c.count, 5, 6, true, 7));
        // After a failure the count, width and tag must all read 0, even though the tag 7 was
        // passed in.
        EXPECT_EQ(c.code == 0 ? 4 : 0, part.RegionCount());
        EXPECT_EQ(c.code == 0 ? 8 : 0, part.GetWidth());
        EXPECT_EQ(c.code == 0 ? 7 : 0, part.GetTag());
    }
}

TEST_F(HitMapTest, RegionsStartDisabledAndIndexesOutsideTheCountAreRefused) {
    HitMapPart part;
    // Before creation the answer is 1, whatever the index; once regions exist, a bad index gives
    // 2.
    EXPECT_EQ(1, part.SetRegionEnabled(0, true));
    EXPECT_EQ(1, part.SetRegionAction(0, "a", 0, nullptr, nullptr, {}, {}, {}));
    ASSERT_EQ(0, part.Create("map.bmp", 4, 0, 0, true, 0));
    // This pixel belongs to region 0, which no one has enabled yet, so it counts as a miss.
    EXPECT_FALSE(part.HitTest(0, 0));
    // 4 is the first index past the count, 255 is the picture's own value for no region, and the
    // negative ones must not wrap into the valid range.
    for (std::int32_t index : {4, 255, -1, -100}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(2, part.SetRegionEnabled(index, true));
        EXPECT_EQ(2, part.SetRegionAction(index, "a", 0, nullptr, "tip", {}, {}, {}));
    }
    EXPECT_EQ(0, part.SetRegionEnabled(3, true));
    EXPECT_TRUE(part.HitTest(6, 0));
    EXPECT_FALSE(part.HitTest(6, 1)) << "pixel value 255 names no region";
    EXPECT_FALSE(part.HitTest(8, 0)) << "outside the picture";
}

TEST_F(HitMapTest, TheDisabledRegionActsAsEmptySpace) {
    MakeMap();
    // Only the middle of the three sounds is set, and entering a region plays it: the journal
    // shows its name and its value 7.
    map->SetSounds("", "in", "", -1, 7, -1);
    // A start value that is neither 0 nor 1, so both flags are seen to be written on entering.
    std::int32_t hover1 = -5;
    std::int32_t leave1 = -5;
    ASSERT_EQ(0, map->SetRegionAction(1, nullptr, 0, nullptr, nullptr, {}, CallerWord::Program(&hover1),
                                      CallerWord::Program(&leave1)));
    Turn(102, 100);
    EXPECT_EQ(1, map->CurrentRegion());
    EXPECT_EQ((Journal{"group.sound in 7"}), scene.TakeGroup());
    EXPECT_EQ(1, hover1);
    // Entering sets the hover flag and clears the leave flag; leaving swaps them.
    EXPECT_EQ(0, leave1);

    Turn(104, 100);  // region 2, disabled
    EXPECT_EQ(-1, map->CurrentRegion());
    EXPECT_EQ("null", scene.Hovered());
    // Moving onto the disabled region is a plain leave: the leave sound and no enter sound.
    EXPECT_EQ((Journal{"group.sound - -2"}), scene.TakeGroup());
    EXPECT_EQ(0, hover1);
    EXPECT_EQ(1, leave1);

    Turn(106, 100);
    EXPECT_EQ(3, map->CurrentRegion());
    EXPECT_EQ((Journal{"group.sound in 7"}), scene.TakeGroup());
}

TEST_F(HitMapTest, AFiredRegionNotifiesIdPlusIndexAndLocksTheMap) {
    MakeMap();
    std::int32_t activated = 0;
    ASSERT_EQ(0, map->SetRegionAction(3, "label", 42, "file", nullptr, CallerWord::Program(&activated), {}, {}));
    Turn(106, 100);
    scene.Take();
    EXPECT_EQ(1, Turn(106, 100, {"click"})) << "the press is consumed";
    EXPECT_EQ((Journal{}), scene.TakeGroup()) << "a hit map fires on release";
    // The key is gone from the list, which the group sees as the release; that is the turn in
    // which the region fires.
    EXPECT_EQ(1, Turn(106, 100));
    // The id 10 plus region 3 gives 13. The notification comes first, then the sound, then the
    // region's action.
    EXPECT_EQ((Journal{"group.activated 13", "group.sound - -4", "group.action file label 42"}), scene.TakeGroup());
    EXPECT_EQ(1, activated);
    EXPECT_TRUE(map->Locked());

    // Locked: the pointer moves over other regions without effect.
    Turn(100, 100);
    Turn(102, 100, {"click"});
    Turn(102, 100);
    EXPECT_EQ((Journal{}), scene.TakeGroup());
    // The fired region stays current while the map is locked, even with the pointer over regions 0
    // and 1.
    EXPECT_EQ(3, map->CurrentRegion());

    map->SetLocked(false);
    Turn(101, 100);
    EXPECT_EQ(0, map->CurrentRegion());
    // After unlocking, the next move catches up with one leave of region 3 and one enter of region
    // 0.
    EXPECT_EQ((Journal{"group.sound - -2", "group.sound - -3"}), scene.TakeGroup());
}

TEST_F(HitMapTest, ANotActivatableMapHoversButNeverNotifies) {
    map = std::make_unique<HitMapPart>();
    // The false argument makes the map not activatable; its regions can still be enabled.
    ASSERT_EQ(0, map->Create("map.bmp", 4, 100, 100, false, 0));
    ASSERT_EQ(0, map->SetRegionEnabled(0, true));
    map->SetId(10);
    ASSERT_EQ(0, scene.group.InsertPart(map.get(), -1));
    Turn(100, 100);
    Turn(100, 100, {"click"});
    Turn(100, 100);
    // The enter sound is the sole entry for hover, press and release. Since firing is what locks a
    // map, it also stays unlocked.
    EXPECT_EQ((Journal{"group.sound - -3"}), scene.TakeGroup());
    EXPECT_FALSE(map->Locked());
}

TEST_F(HitMapTest, KeysSkipTheDisabledRegionAndPassTheFocusOn) {
    MakeMap();
    MakeOther();
    // Focusing selects a region by itself, so the key steps below start from region 0.
    ASSERT_EQ(0, scene.group.FocusPart(map.get()));
    EXPECT_EQ(0, map->CurrentRegion()) << "focus from the front takes the first enabled region";
    const struct {
        const char* key;
        HitMapPart* focused;
        std::int32_t region;
    } steps[] = {
        {"down", map.get(), 1}, {"tab", map.get(), 3}, {"down", other.get(), -1},
        {"down", map.get(), 0},  // the other map has nothing after its one region
        {"up", other.get(), -1},  // before the first region: the previous part, wrapping
        {"up", map.get(), 3},     // backwards into the map: its last enabled region
        {"left", map.get(), 1},
    };
    // The steps build on each other, so their order counts: from region 0, down gives 1, tab skips
    // the disabled 2 and gives 3, and the next down leaves the map. The pointer stays at (0, 0),
    // off both maps, so the keys alone move the region.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.key);
        Turn(0, 0, {step.key});
        EXPECT_EQ(step.focused, scene.group.FocusedPart());
        EXPECT_EQ(step.region, map->CurrentRegion());
    }
    scene.Take();
    // A key fires at once, in the same turn, with no release to wait for; the turn returns 2 where
    // a mouse click gives 1.
    EXPECT_EQ(2, Turn(0, 0, {"enter"}));
    // Region 1 is current, so the id is 10 + 1 = 11. No action entry follows, as no action was set
    // for this region.
    EXPECT_EQ((Journal{"group.activated 11", "group.sound - -4"}), scene.TakeGroup());
    EXPECT_TRUE(map->Locked());
}

TEST_F(HitMapTest, WithNoOtherPartTheKeysWrapRoundTheMap) {
    MakeMap();
    // Selecting a region also gives the map the focus, which the key below needs.
    ASSERT_EQ(0, map->SelectRegion(3));
    Turn(0, 0, {"down"});
    EXPECT_EQ(map.get(), scene.group.FocusedPart());
    // With no part to pass the focus to, down from the last region 3 comes back to 0, and up from
    // 0 returns to 3.
    EXPECT_EQ(0, map->CurrentRegion());
    Turn(0, 0, {"up"});
    EXPECT_EQ(3, map->CurrentRegion());
}

TEST_F(HitMapTest, SelectRegionCodes) {
    // It has a picture and valid regions, so the missing group is the one reason for the refusal.
    HitMapPart loose;
    ASSERT_EQ(0, loose.Create("map.bmp", 4, 0, 0, true, 0));
    EXPECT_EQ(1, loose.SelectRegion(0)) << "no group";
    MakeMap();
    const struct {
        const char* what;
        std::int32_t index;
        bool locked;
        std::int32_t code;
    } cases[] = {
        {"past the count", 4, false, 1}, {"negative", -1, false, 1}, {"locked", 0, true, 1},
        {"disabled", 2, false, 2},       {"selected", 3, false, 0},
    };
    // The successful case has to come last: it leaves a focus and a current region behind, while
    // the refusals are checked to have left neither.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set for each case, so the lock of the third one does not carry over and hide the code 2
        // of the disabled region.
        map->SetLocked(c.locked);
        EXPECT_EQ(c.code, map->SelectRegion(c.index));
        EXPECT_EQ(c.code == 0 ? map.get() : nullptr, scene.group.FocusedPart());
        EXPECT_EQ(c.code == 0 ? c.index : -1, map->CurrentRegion());
    }
}

TEST_F(HitMapTest, ARegionTooltipShowsTheDelayAfterEnteringThatRegion) {
    MakeMap();
    // A delay of 500 ms and no time limit, so a shown tooltip goes away only when something hides
    // it.
    scene.group.SetTooltipTiming(true, TimeSpan::Of<500>(), TimeSpan::UntilStopped());
    ASSERT_EQ(0, map->SetRegionAction(1, nullptr, 0, nullptr, "one", {}, {}, {}));
    ASSERT_EQ(0, map->SetRegionAction(3, nullptr, 0, nullptr, "three", {}, {}, {}));
    now = 1000;
    // These turns call the group directly because the helper's step of 10 would miss the edges:
    // entered at 1000, the tooltip is absent at 1499 and there at 1500.
    scene.group.Turn(102, 100, {}, now);
    scene.Take();
    scene.group.Turn(102, 100, {}, 1499);
    EXPECT_EQ((Journal{}), scene.TakeGroup());
    scene.group.Turn(102, 100, {}, 1500);
    EXPECT_EQ((Journal{"group.tooltip one 102,100"}), scene.TakeGroup());

    // Changing the region inside one part hides the old tooltip and starts the delay anew, so the
    // next one is due at 2500.
    scene.group.Turn(106, 100, {}, 2000);
    EXPECT_EQ((Journal{"group.hide", "group.sound - -2", "group.sound - -3"}), scene.TakeGroup());
    scene.group.Turn(106, 100, {}, 2499);
    EXPECT_EQ((Journal{}), scene.TakeGroup());
    scene.group.Turn(106, 100, {}, 2500);
    EXPECT_EQ((Journal{"group.tooltip three 106,100"}), scene.TakeGroup());

    // Replacing the shown region's record hides the tooltip that showed its old text.
    ASSERT_EQ(0, map->SetRegionAction(3, nullptr, 0, nullptr, "new", {}, {}, {}));
    EXPECT_EQ((Journal{"group.hide"}), scene.TakeGroup());
    // The new text is available at once, although the tooltip itself has been hidden.
    EXPECT_STREQ("new", map->GetTooltip());
}

TEST_F(HitMapTest, ReleasingTheRegionsLeavesNoCurrentRegionOrTooltip) {
    MakeMap();
    ASSERT_EQ(0, map->SetRegionAction(1, nullptr, 0, nullptr, "one", {}, {}, {}));
    Turn(102, 100);
    // The tooltip text comes from the region under the pointer, so a region must be current before
    // the release means anything.
    ASSERT_STREQ("one", map->GetTooltip());
    map->ReleaseRegions();
    EXPECT_EQ(nullptr, map->GetTooltip());
    EXPECT_EQ(-1, map->CurrentRegion());
    EXPECT_EQ(0, map->RegionCount());
    // Still a pixel of region 1, but with no regions left the map is not hit at all.
    Turn(103, 100);
    EXPECT_EQ("null", scene.Hovered());
}

}  // namespace
