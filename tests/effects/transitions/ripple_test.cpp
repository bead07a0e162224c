// The ripple filter: its parameter limits, the tables against hand-computed values, the
// shared cache (sharing, eviction, a failed build, the exit function, counted allocations),
// drawing against a per-pixel model in each row form, and the mended faults (the level capped
// with elapsed time in 64 bits, clamping after mirroring, pictures of differing pitches).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "effects/transitions/ripple_rows.h"
#include "effects/transitions/ripple_table.h"
#include "effects/transitions/ripple_trans_callback.h"
#include "effects/transitions/screen_filters.h"
#include "framework/plugins/transition_registry.h"
#include "framework/system/cpu_info.h"
#include "tests/effects/transitions/transition_fixture.h"

namespace SORAHANE_TEST_FILE {
namespace {

using testsupport::PixelAt;
using transtest::Held;
using transtest::Pixels;
using transtest::PixelsOf;
using transtest::TransitionFixture;

// The word carries the text's address, which has to fit 32 bits. The callers pass string literals,
// whose storage lasts for the whole program.
std::int32_t Text(const char* text) {
    return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(text));
}

// Counts the tables' blocks; fails the allocation numbered `failAt` (counted from 1).
struct AllocationCounter {
    // live counts the blocks handed out and not yet freed, made the requests, a refused one
    // included. made is raised before the comparison and so is at least 1 there, which means a
    // failAt of 0 refuses nothing.
    static inline int live = 0;
    static inline int made = 0;
    static inline int failAt = 0;
    static void* Allocate(std::size_t bytes) {
        if (++made == failAt) return nullptr;
        ++live;
        return std::malloc(bytes);
    }
    static void Free(void* block) {
        // Counts every call, so the balance holds as long as Free is handed blocks that Allocate
        // gave out.
        --live;
        std::free(block);
    }
};

// Puts the counting allocator and a changeable processor record around each test. The table cache,
// the allocator and the chosen row form are shared by the whole program, so SetUp empties or
// records them and TearDown puts them back; a test body may change them freely in between.
class RippleTest : public TransitionFixture {
protected:
    void SetUp() override {
        TransitionFixture::SetUp();
        // Cached tables go before the allocator is exchanged, so a block is freed by the allocator
        // it came from and the counters start with no table alive.
        RippleReleaseTables();
        AllocationCounter::live = AllocationCounter::made = AllocationCounter::failAt = 0;
        SetRippleAllocation(&AllocationCounter::Allocate, &AllocationCounter::Free);
        m_savedCpu = g_cpuInfo;
        SelectRippleBlendVariant();
    }
    void TearDown() override {
        // The callbacks of a test body are gone by now, so the cache holds the last references. It
        // is emptied while the counter is still installed; after that a live count above 0 means a
        // lost block or reference.
        RippleReleaseTables();
        EXPECT_EQ(AllocationCounter::live, 0) << "table memory left behind";
        SetRippleAllocation(nullptr, nullptr);
        g_cpuInfo = m_savedCpu;
        SelectRippleBlendVariant();
        TransitionFixture::TearDown();
    }
    RippleTransCallback& Ripple(Held& held) { return static_cast<RippleTransCallback&>(*held); }
    // Fills the words up to eight with zeros, which set-up treats as defaults for the rings, the
    // scale, the speed and the wave height. A centre of 0 is a real position; -1 asks for the
    // middle.
    Held Made(std::vector<std::int32_t> words) {
        Held held(CreateRippleTransCallback(0));
        words.resize(8, 0);
        EXPECT_EQ(held->Setup(&m_screen, words.data()), 0);
        return held;
    }
    // Forces a row form through the processor record.
    void Form(bool mmx, bool extended) {
        // The AMD flag is cleared so that the extended form depends on the two arguments alone.
        // The selection reports true for the extended form, which also needs plain MMX.
        g_cpuInfo.mmx = mmx;
        g_cpuInfo.mmxExt = extended;
        g_cpuInfo.amdMmxExt = 0;
        EXPECT_EQ(SelectRippleBlendVariant(), mmx && extended);
    }

    // The model: every pixel reads the verified table's offset at its polar entry, mirrored
    // once and clamped into the picture, and mixes the two pictures per byte.
    Pixels Model(const RippleTransCallback& r, Image& from, Image& to) {
        // Table, level, ring phase, centre and ratio come from the callback itself, so a
        // comparison with the model checks the drawing. Errors in the table or the timing would
        // appear on both sides and are left to the tests that use fixed values.
        const RippleTable& t = *r.Table();
        const std::int16_t* row = t.Displacement(r.Level(), r.RingPhase());
        const std::int32_t cx = r.CentreX(), cy = r.CentreY();
        auto inside = [](std::int32_t v, std::int32_t size) {
            // With a size of 16, -3 reads 3 and 18 reads 2 x 16 - 18 - 1 = 13. The left mirror
            // does not repeat pixel 0, while the right one repeats the last pixel. For 40 the
            // mirror gives -9, and the clamp then brings it to 0.
            if (v < 0) v = -v;
            if (v >= size) v = 2 * size - v - 1;
            return std::clamp(v, 0, size - 1);
        };
        Pixels out;
        for (std::int32_t y = 0; y < m_height; ++y)
            for (std::int32_t x = 0; x < m_width; ++x) {
                const bool right = x >= cx, above = y < cy;
                // The centre column counts as 0 to the right and the column before it as 0 to the
                // left, so the two sides share no column. With cx = 8, column 7 gives 0 and column
                // 0 gives 7. Rows work the same way with the side above.
                const std::int32_t qx = right ? x - cx : cx - x - 1;
                const std::int32_t qy = above ? cy - y - 1 : y - cy;
                const std::int16_t e = row[t.PolarRow(qy)[qx]];
                // An entry packs the x offset in its high byte and the y offset in its low byte,
                // both signed. The casts to int8_t restore the sign.
                const std::int32_t dx = static_cast<std::int8_t>(e >> 8);
                const std::int32_t dy = static_cast<std::int8_t>(e & 0xFF);
                // The table covers one quadrant, so the sign is chosen by side: a positive offset
                // reads from nearer the centre on all four.
                const std::int32_t sx = inside(right ? x - dx : x + dx, m_width);
                const std::int32_t sy = inside(above ? y + dy : y - dy, m_height);
                const std::uint32_t a = PixelAt(from, sx, sy), b = PixelAt(to, sx, sy);
                std::uint32_t v = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    const std::int32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
                    // The floor matters where the new byte is smaller: from 10 to 5 at ratio 128
                    // the change is -2.5, taken as -3, which gives 7; cutting towards zero would
                    // give 8. The result stays within a byte, so the shifted parts do not overlap.
                    v |= static_cast<std::uint32_t>(
                             ca + static_cast<std::int32_t>(std::floor(
                                      (cb - ca) * static_cast<double>(r.Ratio()) / 256)))
                         << shift;
                }
                out.push_back(v);
            }
        return out;
    }
    // The largest difference of a colour channel.
    static std::int32_t Worst(const Pixels& a, const Pixels& b) {
        // The loop stops at bit 24, so a difference in the top byte is not reported. b has to be
        // at least as long as a.
        std::int32_t worst = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            for (int shift = 0; shift < 24; shift += 8)
                worst = std::max(worst, std::abs(static_cast<std::int32_t>((a[i] >> shift) & 0xFF) -
                                                 static_cast<std::int32_t>((b[i] >> shift) & 0xFF)));
        return worst;
    }
    // Resets the target first, so pixels left undrawn keep the sentinel and fail the comparison.
    Pixels Drawn(Held& t) {
        ResetTarget();
        EXPECT_EQ(DrawWhole(*t), 0);
        return PixelsOf(m_target);
    }

    CpuInfoRecord m_savedCpu{};
};

// ---------------------------------------------------------------------------------------------
// Parameters

TEST_F(RippleTest, ParametersAreLimitedAndDefaulted) {
    // The words are duration, centre x and y, rings, scale text, speed text and wave height. The
    // rows show that 48 rings fall back to 16, that a centre beyond the 16 x 8 picture lands on
    // its last column or row, and that durations below 2 become 2. A wave height above 127 becomes
    // 127, the largest value a signed byte holds. An unreadable speed text counts as 0, but a null
    // one gives 6.
    const struct {
        const char* name;
        std::vector<std::int32_t> words;
        std::uint32_t duration;
        std::int32_t cx, cy, rings;
        float scale, speed;
        std::int32_t waveHeight;
    } rows[] = {
        {"defaults", {500, -1, -1, 0, 0, 0, 0}, 500, 8, 4, 16, 1.0f, 6.0f, 24},
        {"48 rings", {500, 3, 2, 48, 0, 0, 5}, 500, 3, 2, 16, 1.0f, 6.0f, 5},
        {"128 rings", {500, 3, 2, 128, 0, 0, 5}, 500, 3, 2, 128, 1.0f, 6.0f, 5},
        {"height 200", {500, 3, 2, 32, 0, 0, 200}, 500, 3, 2, 32, 1.0f, 6.0f, 127},
        {"height 128", {500, 3, 2, 64, 0, 0, 128}, 500, 3, 2, 64, 1.0f, 6.0f, 127},
        {"centre beyond", {500, 16, 0, 16, 0, 0, 3}, 500, 15, 0, 16, 1.0f, 6.0f, 3},
        {"centre far beyond", {500, 99, 99, 16, 0, 0, 3}, 500, 15, 7, 16, 1.0f, 6.0f, 3},
        {"duration 0", {0, 0, 0, 16, 0, 0, 3}, 2, 0, 0, 16, 1.0f, 6.0f, 3},
        {"duration 1", {1, 0, 0, 16, 0, 0, 3}, 2, 0, 0, 16, 1.0f, 6.0f, 3},
        {"texts", {500, 0, 0, 16, Text("2.5"), Text(" -3"), 3}, 500, 0, 0, 16, 2.5f, -3.0f, 3},
        {"scale 0", {500, 0, 0, 16, Text("0"), Text("x"), 3}, 500, 0, 0, 16, 1.0f, 0.0f, 3},
        {"scale below 0", {500, 0, 0, 16, Text("-2"), 0, 3}, 500, 0, 0, 16, 1.0f, 6.0f, 3},
        {"reals beyond", {500, 0, 0, 16, Text("1e300"), Text("1e300"), 3}, 500, 0, 0, 16,
         1000.0f, 1e6f, 3},
    };
    for (const auto& r : rows) {
        Held t = Made(r.words);
        const RippleTransCallback& c = Ripple(t);
        EXPECT_EQ(c.Duration().Ms(), r.duration) << r.name;
        EXPECT_EQ(c.CentreX(), r.cx) << r.name;
        EXPECT_EQ(c.CentreY(), r.cy) << r.name;
        EXPECT_EQ(c.Rings(), r.rings) << r.name;
        EXPECT_EQ(c.Scale(), r.scale) << r.name;
        EXPECT_EQ(c.Speed(), r.speed) << r.name;
        EXPECT_EQ(c.WaveHeight(), r.waveHeight) << r.name;
    }
}

TEST_F(RippleTest, SetupCodes) {
    MemoryScreen paletted;
    ASSERT_EQ(paletted.CreateSimple(m_width, m_height, 8, false), 0);
    const std::int32_t words[8] = {100};
    // One callback goes through all the attempts, so the last call also shows that three refusals
    // do not keep it from being set up afterwards.
    Held t(CreateRippleTransCallback(0));
    EXPECT_EQ(t->Setup(&m_screen, nullptr), 1);
    EXPECT_EQ(t->Setup(nullptr, words), 1);
    EXPECT_EQ(t->Setup(&paletted, words), 2);
    EXPECT_EQ(t->Setup(&m_screen, words), 0);
    EXPECT_EQ(t->Kind(), 0);
    EXPECT_STREQ(t->Name(), "ripple");
}

// ---------------------------------------------------------------------------------------------
// Tables

TEST_F(RippleTest, ProfileAndDirectionsAgainstHandComputedValues) {
    std::int32_t profile[16], cx[32], sy[32];
    RippleProfile(16, profile);
    // Two waves, the second nearly twice as high, with peaks of 1055 at ring 5 and 2020 at ring
    // 12. Rings 4, 11 and 12 return in the displacement test, so a change of the profile changes
    // the values expected there too.
    const std::int32_t expected[16] = {48,  296, 563,  784,  968,  1055, 903, 470,
                                       48,  142, 903, 1786, 2020, 1428, 563, 55};
    for (int k = 0; k < 16; ++k) EXPECT_EQ(profile[k], expected[k]) << k;
    RippleDirections(cx, sy);
    // 0 along the vertical axis, 31 along the horizontal one, 16 just past the diagonal.
    EXPECT_EQ(cx[0], 50);
    EXPECT_EQ(sy[0], 2047);
    EXPECT_EQ(cx[31], 2047);
    EXPECT_EQ(sy[31], 50);
    // The values fit the middle of each of 32 steps over a quarter turn, scaled by 2048: step 16
    // lies at 16.5 x 90 / 32 = 46.4 degrees, whose sine gives 1483 and cosine 1412.
    EXPECT_EQ(cx[16], 1483);
    EXPECT_EQ(sy[16], 1412);
}

TEST_F(RippleTest, TablesPolarEntriesAndDisplacements) {
    // The centre is at (20, 30) in 64 x 48, so the four quadrants differ in size. One table serves
    // them all and has to be as large as the largest in each direction.
    RippleTable* t = AcquireRippleTable(64, 48, 20, 30, 16, 1.0f, 24);
    ASSERT_NE(t, nullptr);
    // The larger sides: 44 columns right of the centre, 30 rows above it.
    EXPECT_EQ(t->quadWidth, 44);
    EXPECT_EQ(t->quadHeight, 30);
    // Column 3, row 4: distance sqrt(3.5² + 4.5²) = 5.70, direction atan(3.5 / 4.5) = 13.47.
    EXPECT_EQ(t->PolarRow(4)[3], 5 * 32 + 13);
    // Level 0 moves nothing.
    for (std::int32_t k = 0; k < 32 * 32; ++k) EXPECT_EQ(t->Displacement(0, 0)[k], 0) << k;
    // Level 95, ring 12, direction 16: A = 2020 x 95 x 256 >> 10 = 47975; (16, 16).
    EXPECT_EQ(t->Displacement(95, 12)[16], (16 << 8) + 16);
    // Level 95, ring 4 (profile 968): (8, 7). Level 40, ring 11, directions 0 and 31.
    EXPECT_EQ(t->Displacement(95, 4)[16], (8 << 8) + 7);
    // Direction 0 has the components 50 and 2047, so its x part falls below one pixel and the low
    // byte, y, remains alone. Direction 31 is the reverse and leaves the high byte.
    EXPECT_EQ(t->Displacement(40, 11)[0], 8);
    EXPECT_EQ(t->Displacement(40, 11)[31], 8 << 8);
    // The rings are stored twice, so a row can begin at the ring phase and be indexed onward
    // without wrapping: from phase 12, ring 5 reads ring 17, the same as ring 1. Offsets are
    // bounded by a quarter of the level, at most 23 pixels at level 95.
    for (std::int32_t s = 0; s < 96; ++s)
        for (std::int32_t k = 0; k < 16; ++k)
            for (std::int32_t d = 0; d < 32; ++d) {
                const std::int16_t e = t->Displacement(s, k)[d];
                ASSERT_EQ(t->Displacement(s, k + 16)[d], e) << s << " " << k << " " << d;
                ASSERT_LE(std::abs(static_cast<std::int8_t>(e >> 8)), s / 4);
                ASSERT_LE(std::abs(static_cast<std::int8_t>(e & 0xFF)), s / 4);
            }
    // Gives back the reference that the acquiring call returned. The cache holds one of its own,
    // so the table itself may live on.
    t->Release();
    // A vertical scale of 2 stretches distances in y: elliptic rings.
    RippleTable* stretched = AcquireRippleTable(64, 48, 20, 30, 16, 2.0f, 24);
    ASSERT_NE(stretched, nullptr);
    // The row distance 4.5 counts as 9: the distance is sqrt(3.5² + 9²) = 9.66, ring 9, and the
    // angle atan(3.5 / 9) = 21.25 degrees, which is step 7 of 2.8125 degrees each.
    EXPECT_EQ(stretched->PolarRow(4)[3], 9 * 32 + 7);
    // Ring 10: 10 columns out along the row, but 5 rows out along the column.
    EXPECT_EQ(stretched->PolarRow(0)[10] >> 5, 10);
    EXPECT_EQ(stretched->PolarRow(4)[0] >> 5, 9);
    EXPECT_EQ(stretched->PolarRow(5)[0] >> 5, 11);
    stretched->Release();
}

TEST_F(RippleTest, AnOddSizeWithTheCentreInTheMiddleKeepsBothSidesInTheQuadrant) {
    // 15 wide, centre 7: 7 columns on the left, 8 on the right.
    RippleTable* t = AcquireRippleTable(15, 9, 7, 4, 16, 1.0f, 4);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->quadWidth, 8);
    // Four rows lie above the centre and five from it downward, so the quadrant takes five.
    EXPECT_EQ(t->quadHeight, 5);
    t->Release();
}

// ---------------------------------------------------------------------------------------------
// Cache

TEST_F(RippleTest, TheSameKeySharesATableAndAFifthKeyPushesTheOldestOut) {
    Held a = Made({500, 2, 2, 16, 0, 0, 4});
    const int afterFirst = AllocationCounter::made;
    Held b = Made({900, 2, 2, 16, 0, Text("3"), 4});  // speed is not in the key
    EXPECT_EQ(AllocationCounter::made, afterFirst) << "a second same-key ripple builds nothing";
    EXPECT_EQ(Ripple(a).Table(), Ripple(b).Table());
    // One reference belongs to the cache and one to each of the two callbacks.
    EXPECT_EQ(Ripple(a).Table()->References(), 3);
    const RippleTable* first = Ripple(a).Table();
    Held c = Made({500, 3, 2, 16, 0, 0, 4});
    Held d = Made({500, 4, 2, 16, 0, 0, 4});
    Held e = Made({500, 5, 2, 16, 0, 0, 4});
    // The most recently used table stands in slot 0, so after three further keys the first one is
    // last in line and would be the next to go.
    EXPECT_EQ(RippleCacheSlot(3), first);
    // Using the first key again brings it to the front.
    Held again = Made({500, 2, 2, 16, 0, 0, 4});
    // The lookup moved a's table to the front and the others back by one, which leaves c's in the
    // last slot, where the fifth key pushes it out.
    EXPECT_EQ(RippleCacheSlot(0), first);
    EXPECT_EQ(RippleCacheSlot(3), Ripple(c).Table());
    Held fifth = Made({500, 6, 2, 16, 0, 0, 4});
    // c's table left the cache but lives while c holds it.
    const RippleTable* pushed = Ripple(c).Table();
    for (int slot = 0; slot < 4; ++slot) EXPECT_NE(RippleCacheSlot(slot), pushed) << slot;
    EXPECT_EQ(pushed->References(), 1);
    c->Update(0);
    c->Update(250);
    ResetTarget();
    EXPECT_EQ(DrawWhole(*c), 0);
    const int live = AllocationCounter::live;
    // Released by hand so that the count can be read at once; the pointer is then cleared so that
    // Held does not release it a second time. The three blocks are those of one table.
    ReleaseObject(c.callback);
    c.callback = nullptr;
    EXPECT_EQ(AllocationCounter::live, live - 3) << "the pushed table went with its last holder";
}

TEST_F(RippleTest, AFailedBuildGives6AndLeavesTheCacheAsItWas) {
    // The four callbacks fill every slot, so a failed build that evicted first, or changed the
    // order, would show in the comparison of the slots.
    Held keep[4] = {Made({500, 1, 2, 16, 0, 0, 4}), Made({500, 2, 2, 16, 0, 0, 4}),
                    Made({500, 3, 2, 16, 0, 0, 4}), Made({500, 4, 2, 16, 0, 0, 4})};
    RippleTable* before[4];
    for (int i = 0; i < 4; ++i) before[i] = RippleCacheSlot(i);
    const int live = AllocationCounter::live;
    for (int failing = 1; failing <= 3; ++failing) {
        // failAt is an absolute number, hence the offset from the requests made so far. A table
        // takes three blocks, so each is refused in turn; with the third refused, two have already
        // been handed out and must be given back for live to match.
        AllocationCounter::failAt = AllocationCounter::made + failing;
        Held t(CreateRippleTransCallback(0));
        const std::int32_t words[8] = {500, 5, 2, 16, 0, 0, 4};
        EXPECT_EQ(t->Setup(&m_screen, words), 6) << failing;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(RippleCacheSlot(i), before[i]) << failing;
        EXPECT_EQ(AllocationCounter::live, live) << failing;
    }
    AllocationCounter::failAt = 0;
    // The cache still works, and the callback that failed can be set up again.
    Held t(CreateRippleTransCallback(0));
    const std::int32_t words[8] = {500, 5, 2, 16, 0, 0, 4};
    EXPECT_EQ(t->Setup(&m_screen, words), 0);
    EXPECT_EQ(RippleCacheSlot(0), Ripple(t).Table());
}

TEST_F(RippleTest, TheExitFunctionFreesEveryCachedTable) {
    {
        Held a = Made({500, 1, 2, 16, 0, 0, 4});
        Held b = Made({500, 2, 2, 32, 0, 0, 8});
    }
    // Both callbacks have ended with the scope, so the two tables of three blocks each are kept by
    // the cache alone.
    EXPECT_EQ(AllocationCounter::live, 6);
    // Created on the heap so that its destruction can be placed before the checks that follow.
    TransitionRegistry* registry = new TransitionRegistry;
    ASSERT_EQ(RegisterScreenFilters(*registry), 0);
    delete registry;  // runs ripple's exit function
    EXPECT_EQ(AllocationCounter::live, 0);
    for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(RippleCacheSlot(slot), nullptr);
}

TEST_F(RippleTest, TheRegistryChoosesTheRowFormAtTheFirstLookup) {
    Form(true, false);
    g_cpuInfo.mmxExt = 1;  // what the lookup will see
    SelectRippleBlendVariant();
    Form(false, false);
    EXPECT_EQ(&CurrentRippleRows(), &kRippleRowsPlain);
    // The record changes without a call to the selection, so the plain rows are still in force.
    // The extended rows seen after the lookup therefore come from the registry's own work.
    g_cpuInfo.mmx = g_cpuInfo.mmxExt = 1;
    TransitionRegistry registry;
    ASSERT_EQ(RegisterScreenFilters(registry), 0);
    std::int32_t argument = -1;
    ASSERT_NE(registry.FindByName("ripple", &argument), nullptr);
    EXPECT_EQ(&CurrentRippleRows(), &kRippleRowsExtended);
    // AMD's extensions count as extended too; MMX alone gives the MMX pair.
    g_cpuInfo.mmxExt = 0;
    g_cpuInfo.amdMmxExt = 1;
    EXPECT_TRUE(SelectRippleBlendVariant());
    g_cpuInfo.amdMmxExt = 0;
    EXPECT_FALSE(SelectRippleBlendVariant());
    EXPECT_EQ(&CurrentRippleRows(), &kRippleRowsMmx);
}

// ---------------------------------------------------------------------------------------------
// Drawing

TEST_F(RippleTest, EachRowFormMatchesTheModelForCentresInTheMiddleACornerAndOffCentre) {
    // The larger picture gives the waves room and each row enough pixels for the grouped forms.
    // Make has to precede the set-ups, since centre and table depend on the size.
    Make(64, 48);
    const struct {
        const char* name;
        std::int32_t cx, cy;
    } centres[] = {{"middle", -1, -1}, {"corner", 0, 0}, {"off centre", 41, 13},
                   {"far corner", 63, 47}};
    // Every form gives the plain rule's pixels (the SIMD lanes hold the mix's products whole).
    const struct {
        const char* name;
        bool mmx, extended;
    } forms[] = {{"plain", false, false}, {"mmx", true, false}, {"extended", true, true}};
    for (const auto& form : forms)
        for (const auto& centre : centres) {
            Form(form.mmx, form.extended);
            const std::string name = std::string(form.name) + " " + centre.name;
            Held t = Made({1000, centre.cx, centre.cy, 16, Text("1.5"), Text("40"), 12});
            t->Update(500);
            // The first frame: the old picture exactly.
            EXPECT_EQ(Drawn(t), PixelsOf(m_from)) << name;
            // The times avoid both ends, and the check that the level is above 0 keeps the
            // comparison from passing with a picture in which nothing moves.
            for (std::uint32_t at : {130u, 500u, 777u}) {
                t->Update(500 + at);
                EXPECT_GT(Ripple(t).Level(), 0) << name;
                EXPECT_EQ(Drawn(t), Model(Ripple(t), m_from, m_to)) << name << " at " << at;
            }
            t->Update(500 + 1000);
            EXPECT_EQ(Ripple(t).Level(), 0);
            // The ratio ends at 255 and the mix divides by 256, so a channel going from 0 to 255
            // stops at 255 x 255 / 256 = 254. The end may therefore differ from the new picture by
            // 1.
            EXPECT_LE(Worst(Drawn(t), PixelsOf(m_to)), 1) << name;
            EXPECT_EQ(t->Status(), -1) << name;
        }
}

TEST_F(RippleTest, StripsEqualTheWholeDraw) {
    Make(40, 30);
    Held t = Made({1000, 17, 11, 32, 0, Text("20"), 9});
    t->Update(0);
    // The strips include a single line and odd heights. Whole and strips are drawn without an
    // Update between them, so level, ring phase and ratio are the same for both.
    for (std::uint32_t at : {200u, 450u, 800u}) {
        t->Update(at);
        const Pixels whole = Drawn(t);
        ResetTarget();
        DrawStrips(*t, {5, 1, 7, 2, 3});
        EXPECT_EQ(PixelsOf(m_target), whole) << at;
    }
}

TEST_F(RippleTest, ALateLastFrameShowsTheEndAndHoursDoNotWrap) {
    // A 2 ms ripple whose second frame comes at 17 ms: capped at the duration, no waves.
    Held late = Made({2, -1, -1, 16, 0, 0, 24});
    late->Update(100);
    // 17 ms have passed of 2. Without the cap the ratio would be 17 x 255 / 2 = 2167, far beyond
    // the byte range the mix works in.
    late->Update(117);
    EXPECT_EQ(Ripple(late).Level(), 0);
    EXPECT_EQ(Ripple(late).Ratio(), 255);
    EXPECT_LE(Worst(Drawn(late), PixelsOf(m_to)), 1);
    EXPECT_EQ(late->Status(), -1);
    // Five hours into a ten-hour ripple: elapsed x 255 needs more than 32 bits.
    const std::uint32_t hour = 3600u * 1000u;
    Held slow = Made({static_cast<std::int32_t>(10 * hour), -1, -1, 16, 0, 0, 24});
    slow->Update(0);
    slow->Update(5 * hour);
    // 18 000 000 x 255 = 4 590 000 000; divided by 36 000 000 it gives 127. Cut to 32 bits the
    // product would be 295 032 704 and the ratio 8. The level at half time is the highest for a
    // wave height of 24, 4 x 24 - 1 = 95.
    EXPECT_EQ(Ripple(slow).Ratio(), 127);
    EXPECT_EQ(Ripple(slow).Level(), 95);
    // And five hours after a short one ended: the end.
    Held ended = Made({20000, -1, -1, 16, 0, 0, 24});
    ended->Update(0);
    ended->Update(5 * hour);
    EXPECT_EQ(Ripple(ended).Ratio(), 255);
    EXPECT_EQ(Ripple(ended).Level(), 0);
}

TEST_F(RippleTest, OffsetsLargerThanThePictureReadInsideIt) {
    // 16 x 8 with waves of up to 31 pixels: one mirror is not enough. The pictures lie in
    // the corner of larger ones whose other pixels are poison.
    constexpr std::uint32_t kPoison = 0xDEADBEEF;
    // Both pictures have the same size and so the same pitch, which the draw requires. The 16 x 8
    // area lies inside larger memory, so a read past its edge finds poison instead of leaving the
    // picture.
    Image from, to;
    ASSERT_TRUE(testsupport::FilledPicture(from, 64, 40, kPoison));
    ASSERT_TRUE(testsupport::FilledPicture(to, 64, 40, kPoison));
    for (std::int32_t y = 0; y < m_height; ++y)
        for (std::int32_t x = 0; x < m_width; ++x) {
            reinterpret_cast<std::uint32_t*>(from.Row(y))[x] = PixelAt(m_from, x, y);
            reinterpret_cast<std::uint32_t*>(to.Row(y))[x] = PixelAt(m_to, x, y);
        }
    Held t = Made({1000, -1, -1, 16, 0, Text("10"), 127});
    t->Update(0);
    for (std::uint32_t at : {300u, 500u}) {
        t->Update(at);
        // An offset can reach a quarter of the level, so a level above 64 allows more than 16
        // pixels, the full width and twice the height.
        EXPECT_GT(Ripple(t).Level(), 4 * 16);
        ResetTarget();
        const TransitionBlit b{0, 0, m_width, m_height, &m_target, 0, 0, &from, 0, 0, &to, 0, 0};
        ASSERT_EQ(t->Draw(&b), 0);
        const Pixels drawn = PixelsOf(m_target);
        // Poison lies at the same places in both pictures, and mixing two equal bytes leaves them
        // as they are at any ratio. A stray read therefore arrives in the target as exactly this
        // value.
        for (std::uint32_t v : drawn) ASSERT_NE(v, kPoison) << at;
        // The model reads the fixture's own 16 x 8 pictures, which hold the same pixels as the
        // corner.
        EXPECT_EQ(drawn, Model(Ripple(t), m_from, m_to)) << at;
    }
}

TEST_F(RippleTest, PicturesItCannotReadAtTheSameOffsetsAreRefused) {
    Held t = Made({1000, -1, -1, 16, 0, 0, 8});
    t->Update(0);
    t->Update(400);
    // Each row below breaks one condition: four more columns change the pitch, one line fewer
    // leaves the picture too small, and an area starting at row 4 with eight lines would run to
    // row 11 of 8.
    Image padded, small;
    ASSERT_TRUE(testsupport::CodedPicture(padded, m_width + 4, m_height, transtest::kToTop));
    ASSERT_TRUE(testsupport::CodedPicture(small, m_width, m_height - 1, transtest::kToTop));
    const struct {
        const char* name;
        TransitionBlit blit;
    } rows[] = {
        {"padded pitch", {0, 0, m_width, m_height, &m_target, 0, 0, &m_from, 0, 0, &padded, 0, 0}},
        {"smaller picture", {0, 0, m_width, m_height, &m_target, 0, 0, &m_from, 0, 0, &small, 0, 0}},
        {"no new picture", {0, 0, m_width, m_height, &m_target, 0, 0, &m_from, 0, 0, nullptr, 0, 0}},
        {"area beyond", {0, 4, m_width, m_height, &m_target, 0, 4, &m_from, 0, 4, &m_to, 0, 4}},
        {"positions apart", {0, 0, m_width, 4, &m_target, 0, 0, &m_from, 0, 0, &m_to, 0, 4}},
    };
    for (const auto& r : rows) {
        ResetTarget();
        // Halted at 400 of 1000 ms, the ripple has something to draw, so the untouched sentinel
        // shows that the refusal comes before the first pixel.
        EXPECT_EQ(t->Draw(&r.blit), 1) << r.name;
        EXPECT_EQ(PixelsOf(m_target), Pixels(m_width * m_height, transtest::kSentinel)) << r.name;
    }
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
