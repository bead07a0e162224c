// The blends' single behaviours: result codes, zero opacities, unknown types, alpha channels,
// the crossfade step, SetAllAlpha, images blended into themselves, the rule and blur
// dispatchers, and the library-only operations.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/image/image.h"
#include "pixelops/interfaces/pixel_op_rect_operations.h"
#include "tests/graphics/image_pixels.h"
#include "tests/graphics/pixel_configs.h"

namespace SORAHANE_TEST_FILE {
namespace {

using testsupport::PixelConfig;
using testsupport::PixelConfigScope;

using graphicstest::PixelsOf;

// Draws with the picture blends and compares the pixels, return codes and recorded dirty area with
// a twin picture or with values worked out in the test. Make gives equal pictures for equal size,
// depth and seed, and leaves the dirty region and modified flag cleared, so Untouched afterwards
// sees only what the tested calls recorded. The parameterised tests run once per pixel
// configuration, held by the fixture from SetUp to TearDown, and ask Library() where the library
// and the own kernels answer differently. Several standalone tests open a PixelConfigScope
// themselves to pin one configuration.
void Make(Image& image, std::int32_t w, std::int32_t h, std::uint32_t seed, std::uint8_t depth = 32) {
    ASSERT_EQ(0, image.Create(w, h, depth, kImageDirtyRegion));
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            // Unsigned arithmetic wraps, so the value depends on x, y and seed alone and is the
            // same in every run. The pictures get varied colours and alphas without stored data,
            // and a shifted or mirrored copy shows up as different pixels.
            std::uint32_t v = (x * 2654435761u) ^ (y * 40503u) ^ seed;
            v ^= v >> 13;
            v *= 0x5bd1e995u;
            // An 8-bit picture takes the top byte of the mixed value, so its pixels stay in 0 to
            // 255; a 32-bit picture takes all four bytes, alpha included.
            image.SetPixel(x, y, depth == 8 ? (v >> 24) : v ^ (v >> 15));
        }
    }
    // Clearing comes after the fill, so nothing the setup recorded can be taken for the work of
    // the blend under test.
    image.GetDirtyRegion()->Clear();
    image.SetModified(false);
}

// Needs a picture created with kImageDirtyRegion, as Make does, because the region is dereferenced
// without a check. Pixels are not looked at here; tests that care about them compare PixelsOf
// separately.
bool Untouched(Image& image) {
    return image.GetDirtyRegion()->Count() == 0 && !image.Modified();
}

class BlendInEveryConfig : public ::testing::TestWithParam<PixelConfig> {
protected:
    void SetUp() override {
        m_scope = std::make_unique<PixelConfigScope>(GetParam());
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no blend runs under a
        // configuration that could not be set up.
        ASSERT_TRUE(m_scope->Ready());
    }
    void TearDown() override { m_scope.reset(); }
    bool Library() const { return testsupport::UsesLibrary(GetParam()); }

private:
    // Owned through a pointer because the scope can only be built once GetParam() is available in
    // SetUp; resetting it in TearDown ends the configuration before the next test begins.
    std::unique_ptr<PixelConfigScope> m_scope;
};

// Result 1 stands for a null source or a picture without pixels on either side, and 2 for a depth
// the operation does not take. CopyAlphaChannel wants one 32-bit and one 8-bit picture, so equal
// depths are refused both ways. A rule that is null or 32 bits deep also gives 2. After all the
// refusals dest must have no record of a change.
TEST_P(BlendInEveryConfig, MissingPixelsGiveOneAndDepthsTwo) {
    Image dest, source, empty, mask;
    Make(dest, 4, 4, 1);
    Make(source, 4, 4, 2);
    Make(mask, 4, 4, 3, 8);
    EXPECT_EQ(1, dest.AlphaBlend(nullptr, 0, 0, nullptr, false));
    EXPECT_EQ(1, dest.BlendWeighted(&empty, 100, 0, 0, nullptr));
    EXPECT_EQ(1, empty.AlphaBlend(&source, 0, 0, nullptr, false));
    EXPECT_EQ(2, dest.AlphaBlend(&mask, 0, 0, nullptr, false));
    EXPECT_EQ(2, dest.BlendWeighted(&mask, 100, 0, 0, nullptr));
    EXPECT_EQ(2, dest.CopyAlphaChannel(&source, 0, 0, nullptr, false));  // 32 from 32
    EXPECT_EQ(2, mask.CopyAlphaChannel(&mask, 0, 0, nullptr, false));    // 8 from 8
    EXPECT_EQ(2, dest.BlendTable(0, &mask, 100, 0, 0, nullptr));
    EXPECT_EQ(2, dest.BlitFromIndexed(0, &source, 100, 1, 2, 3, 0, 0, nullptr));
    EXPECT_EQ(2, dest.RuleBlend(&source, nullptr, 255, 100, 10, 0, 0, nullptr));
    EXPECT_EQ(2, dest.RuleBlend(&source, &dest, 255, 100, 10, 0, 0, nullptr));
    EXPECT_TRUE(Untouched(dest));
}

TEST_P(BlendInEveryConfig, ZeroOpacityDrawsAndRecordsNothing) {
    Image dest, source;
    Make(dest, 6, 5, 1);
    Make(source, 6, 5, 2);
    const auto before = PixelsOf(dest);
    // A library call that drew leaves its rectangle behind; a zero opacity must not report it.
    dest.AlphaBlend(&source, 0, 0, nullptr, false);
    // The same seed restores exactly the pixels held in before and clears the record of the full
    // blend above, so the checks below concern the zero opacities only.
    Make(dest, 6, 5, 1);
    EXPECT_EQ(0, dest.BlendWeighted(&source, 0, 0, 0, nullptr));
    EXPECT_EQ(0, dest.StretchBlendWeighted(&source, 0, nullptr, 0, 0, nullptr));
    EXPECT_EQ(0, dest.BlendTable(0, &source, 0, 0, 0, nullptr));
    EXPECT_EQ(0, dest.BlendOpacity(&source, 0, 0, 0, nullptr));
    EXPECT_EQ(0, dest.BlitOpacityA(&source, 0, 0, 0, nullptr));
    EXPECT_EQ(0, dest.CrossfadeOver(&source, 0, 0, 0, nullptr));
    // The first weight belongs to the destination and the second to the source: full destination
    // and no source must leave the picture as it is.
    EXPECT_EQ(0, dest.BlendChannelWeights(&source, 0x00FFFFFF, 0, 0, 0, nullptr));
    EXPECT_EQ(before, PixelsOf(dest));
    EXPECT_TRUE(Untouched(dest));
}

TEST_P(BlendInEveryConfig, UnknownTypesMarkTheClippedAreaWithoutDrawing) {
    Image dest, source, mask;
    Make(dest, 6, 5, 1);
    Make(source, 4, 4, 2);
    Make(mask, 4, 4, 3, 8);
    const auto before = PixelsOf(dest);
    // A 4 by 4 source placed at (4, 3) on a 6 by 5 picture is cut to columns 4 and 5 and rows 3
    // and 4, hence the bounds 4, 3, 6, 5. All three calls use the same position, so their combined
    // bounds are still that one rectangle, although no pixel changes.
    EXPECT_EQ(0, dest.BlendMode(3, &source, 4, 3, nullptr));
    EXPECT_EQ(0, dest.BlendTable(7, &source, 200, 4, 3, nullptr));
    EXPECT_EQ(0, dest.BlitFromIndexed(5, &mask, 200, 9, 9, 9, 4, 3, nullptr));
    EXPECT_EQ(before, PixelsOf(dest));
    const RECT& bounds = dest.GetDirtyRegion()->Bounds();
    EXPECT_EQ(4, bounds.left);
    EXPECT_EQ(3, bounds.top);
    EXPECT_EQ(6, bounds.right);
    EXPECT_EQ(5, bounds.bottom);
    EXPECT_TRUE(dest.Modified());
}

TEST_P(BlendInEveryConfig, AlphaChannelsMoveBetweenMaskAndAlphaBytes) {
    Image dest, mask, plane;
    Make(dest, 4, 3, 1);
    Make(mask, 4, 3, 2, 8);
    const auto before = PixelsOf(dest);
    ASSERT_EQ(0, dest.CopyAlphaChannelMirrored(&mask, 0, 0, 0, nullptr));
    for (std::int32_t y = 0; y < 3; ++y) {
        for (std::int32_t x = 0; x < 4; ++x) {
            // Mode 0 swaps left and right only: column 0 takes its alpha from mask column 3 of the
            // same row. The three colour bytes must come through unchanged.
            const std::uint32_t want =
                (before[y * 4 + x] & 0x00FFFFFFu) | (mask.GetPixel(3 - x, y) << 24);
            EXPECT_EQ(want, dest.GetPixel(x, y)) << x << ", " << y;
        }
    }
    Make(plane, 4, 3, 3, 8);
    // The other direction, from alpha bytes to an 8-bit plane, with the last argument true: rows
    // are then read bottom up, so plane row 0 holds the alphas of dest row 2.
    ASSERT_EQ(0, plane.CopyAlphaChannel(&dest, 0, 0, nullptr, true));
    for (std::int32_t y = 0; y < 3; ++y)
        for (std::int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(dest.GetPixel(x, 2 - y) >> 24, plane.GetPixel(x, y)) << x << ", " << y;
}

TEST_P(BlendInEveryConfig, MirroredModeFiveActsAsModeTwo) {
    Image a, b, source;
    Make(a, 7, 5, 1);
    Make(b, 7, 5, 1);
    Make(source, 5, 4, 2);
    // A part of 4 by 3 pixels that does not start at the source's origin, so the two modes must
    // also agree on how the mirroring works within a cut-out rectangle.
    const RECT part = {1, 0, 5, 3};
    ASSERT_EQ(0, a.AlphaBlendMirrored(&source, 5, 2, 1, &part));
    ASSERT_EQ(0, b.AlphaBlendMirrored(&source, 2, 2, 1, &part));
    EXPECT_EQ(PixelsOf(b), PixelsOf(a));
}

TEST_P(BlendInEveryConfig, FullCrossfadeIsABlitThatHonoursTheKey) {
    Image faded, blitted, source;
    Make(faded, 6, 4, 1);
    Make(blitted, 6, 4, 1);
    Make(source, 4, 3, 2);
    // The key is the colour of source pixel (1, 1). Drawn at offset (1, 1), that pixel falls on
    // (2, 2) of the destination, which is why the last check looks there and expects something
    // other than the key colour.
    ASSERT_EQ(0, source.SetColourKeyFromPixel(1, 1));
    ASSERT_EQ(0, faded.CrossfadeOver(&source, 255, 1, 1, nullptr));
    ASSERT_EQ(0, blitted.Blit(&source, 1, 1, nullptr, false));
    EXPECT_EQ(PixelsOf(blitted), PixelsOf(faded));
    EXPECT_NE(source.GetPixel(1, 1), faded.GetPixel(2, 2));
}

// Each operation runs twice from equal pictures: once with a separate copy as source and once with
// the destination as its own source. If a blend read pixels it had already overwritten, the second
// result would drift from the first. The offsets, sizes and slanted shapes make the read and
// written areas overlap without coinciding.
TEST_P(BlendInEveryConfig, AnImageBlendedIntoItselfReadsWhatWasThere) {
    using Blend = std::int32_t (*)(Image& dest, Surface* source);
    struct Case {
        const char* name;
        bool libraryOnly;  // answers 2 without the library
        Blend blend;
    };
    static const Case cases[] = {
        {"AlphaBlend", false, [](Image& d, Surface* s) { return d.AlphaBlend(s, 2, 1, nullptr, false); }},
        {"StretchAlphaBlend", false,
         [](Image& d, Surface* s) {
             const SIZE size = {7, 5};
             return d.StretchAlphaBlend(s, &size, 1, 2, nullptr, false);
         }},
        {"BlendWeighted", false, [](Image& d, Surface* s) { return d.BlendWeighted(s, 90, 1, 1, nullptr); }},
        {"BlendTable", false, [](Image& d, Surface* s) { return d.BlendTable(0, s, 200, 2, 2, nullptr); }},
        {"BlitOpacityC", false, [](Image& d, Surface* s) { return d.BlitOpacityC(s, 2, 255, 1, 0, nullptr); }},
        {"BlitRectToQuad", false,
         [](Image& d, Surface* s) {
             const POINT quad[4] = {{3, 0}, {8, 2}, {1, 6}, {7, 7}};
             return d.BlitRectToQuad(s, quad, nullptr, nullptr);
         }},
        {"BlendRect", true,
         [](Image& d, Surface* s) { return d.BlendRect(s, 2, 200, 0, 2, 1, nullptr); }},
        {"StretchBlendRect", true,
         [](Image& d, Surface* s) {
             const SIZE size = {7, 5};
             return d.StretchBlendRect(s, 2, 0, 200, 0, &size, 1, 2, nullptr);
         }},
        {"AffineBlendRect", true,
         [](Image& d, Surface* s) {
             const pixelops::AffineBlendPoints points = {1.5, 0.5, 8.0, 2.5, 0.5, 7.0};
             return d.AffineBlendRect(s, &points, nullptr, 2, 0, 255, 0, 0, 0, nullptr);
         }},
        {"AffineBlendRectMatrix", true,
         [](Image& d, Surface* s) {
             const double matrix[6] = {0.9, 0.2, -0.25, 0.8, 2.0, 1.0};
             return d.AffineBlendRectMatrix(s, matrix, nullptr, 2, 0, 255, 0, 0, 0, nullptr);
         }},
        {"Crossfade", true,
         [](Image& d, Surface* s) { return d.Crossfade(s, s, 100, 0, 1, 1, 7, 6, 0, 0, 2, 1); }},
        {"RuleTransition", true,
         [](Image& d, Surface* s) {
             // The rule is rebuilt on each call from the same seed, so the run with a copy and the
             // run on itself use identical rules.
             Image rule;
             Make(rule, 9, 8, 7, 8);
             return d.RuleTransition(s, s, &rule, 120, 64, 0, 1, 1, 7, 6, 0, 0, 2, 1, 0, 0);
         }},
    };
    for (const Case& c : cases) {
        Image self, other, copy;
        Make(self, 9, 8, 4);
        Make(other, 9, 8, 4);
        Make(copy, 9, 8, 4);
        // Operations that exist only in the library must answer 2 in the configurations without
        // it; the pixel comparison at the end of the loop still runs for them.
        const std::int32_t want = c.libraryOnly && !Library() ? 2 : 0;
        ASSERT_EQ(want, c.blend(other, &copy)) << c.name;
        ASSERT_EQ(want, c.blend(self, &self)) << c.name;
        // Without this check a blend that did nothing would pass, since two unchanged pictures are
        // equal too.
        if (want == 0) {
            Image untouched;
            Make(untouched, 9, 8, 4);
            EXPECT_NE(PixelsOf(untouched), PixelsOf(other)) << c.name << " drew nothing";
        }
        EXPECT_EQ(PixelsOf(other), PixelsOf(self)) << c.name;
    }
}

TEST_P(BlendInEveryConfig, RuleBlendDrawsWhereTheRuleIsAtOrBelowTheThreshold) {
    Image dest, source, rule;
    ASSERT_EQ(0, dest.Create(256, 1, 32, kImageDirtyRegion));
    ASSERT_EQ(0, source.Create(256, 1, 32, 0));
    ASSERT_EQ(0, rule.Create(256, 1, 8, 0));
    for (std::int32_t x = 0; x < 256; ++x) {
        dest.SetPixel(x, 0, 0x40102030u);
        source.SetPixel(x, 0, 0xFFC0B0A0u);
        // Each column carries its own index as rule value, so one row of 256 pixels covers every
        // possible 8-bit rule value and the drawn columns can be read off directly.
        rule.SetPixel(x, 0, static_cast<std::uint32_t>(x));
    }
    // With threshold 128 and a transition width of 1 there is no mixed column: 0 to 127 take the
    // source colour in full and 128 to 255 stay. The destination keeps its alpha 0x40 even where
    // the opaque source is drawn, so the expected value is 0x40C0B0A0.
    ASSERT_EQ(0, dest.RuleBlend(&source, &rule, 255, 128, 1, 0, 0, nullptr));
    for (std::int32_t x = 0; x < 256; ++x)
        EXPECT_EQ(x <= 127 ? 0x40C0B0A0u : 0x40102030u, dest.GetPixel(x, 0)) << x;
}

TEST_P(BlendInEveryConfig, RuleBlendArgumentsAndItsHalfwayPoint) {
    Image dest, source, rule, small;
    Make(dest, 8, 6, 1);
    Make(source, 8, 6, 2);
    Make(rule, 8, 6, 3, 8);
    Make(small, 4, 6, 3, 8);
    const auto before = PixelsOf(dest);
    // The threshold may run from 0 to 512. Both ends are accepted with result 0, yet at this
    // transition width neither draws nor records anything; 513 is refused with 3. A width of 0 or
    // 512 is refused with 3 as well, and a rule narrower than the source with 4.
    EXPECT_EQ(0, dest.RuleBlend(&source, &rule, 255, 512, 10, 0, 0, nullptr));
    EXPECT_EQ(0, dest.RuleBlend(&source, &rule, 255, 0, 10, 0, 0, nullptr));
    EXPECT_EQ(3, dest.RuleBlend(&source, &rule, 255, 100, 0, 0, 0, nullptr));
    EXPECT_EQ(3, dest.RuleBlend(&source, &rule, 255, 513, 10, 0, 0, nullptr));
    EXPECT_EQ(3, dest.RuleBlend(&source, &rule, 255, 100, 512, 0, 0, nullptr));
    EXPECT_EQ(4, dest.RuleBlend(&source, &small, 255, 100, 10, 0, 0, nullptr));
    EXPECT_EQ(4, dest.RuleBlendPlane(&source, &small, 255, 100, 10, 0, 0, nullptr));
    EXPECT_EQ(before, PixelsOf(dest));
    EXPECT_TRUE(Untouched(dest));

    Image viaTable;
    Make(viaTable, 8, 6, 1);
    // At threshold 256, the middle of the range, the result must equal a type 0 BlendTable at the
    // same opacity. Reusing dest is valid because the checks above have shown it still holds the
    // pixels of seed 1, the same as viaTable.
    ASSERT_EQ(0, dest.RuleBlend(&source, &rule, 180, 256, 10, 1, 1, nullptr));
    ASSERT_EQ(0, viaTable.BlendTable(0, &source, 180, 1, 1, nullptr));
    EXPECT_EQ(PixelsOf(viaTable), PixelsOf(dest));
}

TEST_P(BlendInEveryConfig, RulePlaneWithoutRuleReadsTheSourceAlpha) {
    Image withRule, without, source, rule;
    Make(withRule, 8, 6, 1);
    Make(without, 8, 6, 1);
    Make(source, 8, 6, 2);
    ASSERT_EQ(0, rule.Create(8, 6, 8, 0));
    // The rule is an exact copy of the source's alpha bytes, so passing it or passing null must
    // lead to the same picture. The part rectangle leaves out a border, so both paths also have to
    // fetch the rule from the right offset.
    for (std::int32_t y = 0; y < 6; ++y)
        for (std::int32_t x = 0; x < 8; ++x) rule.SetPixel(x, y, source.GetPixel(x, y) >> 24);
    const RECT part = {1, 1, 7, 5};
    ASSERT_EQ(0, withRule.RuleBlendPlane(&source, &rule, 200, 300, 40, 0, 0, &part));
    ASSERT_EQ(0, without.RuleBlendPlane(&source, nullptr, 200, 300, 40, 0, 0, &part));
    EXPECT_EQ(PixelsOf(withRule), PixelsOf(without));
    Image untouched;
    Make(untouched, 8, 6, 1);
    EXPECT_NE(PixelsOf(untouched), PixelsOf(without));
}

TEST_P(BlendInEveryConfig, BoxBlurCapsItsRadiusAndRepeatsEdgePixels) {
    Image source;
    ASSERT_EQ(0, source.Create(3, 1, 32, 0));
    source.SetPixel(0, 0, 0x10203040u);
    source.SetPixel(1, 0, 0x70605040u);
    source.SetPixel(2, 0, 0xF0E0D0C0u);
    Image dest;
    Make(dest, 3, 1, 1);
    ASSERT_EQ(0, dest.BlitOpacityC(&source, 1, 255, 0, 0, nullptr));
    // Radius 1: pixel 0 averages (p0, p0, p1), pixel 2 (p1, p2, p2).
    auto average = [](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        // Fixed-point mean of three with rounding, done on all four bytes, alpha included. For
        // byte 1 of pixel 0 the sum is 48 + 48 + 80 = 176; 176 * 21845 + 32768 is 3877488, and
        // shifting right by 16 gives 59, the rounded value of 58.67. A plain division would give
        // 58.
        std::uint32_t out = 0;
        for (int k = 0; k < 4; ++k) {
            const std::uint32_t sum = ((a >> (8 * k)) & 0xFF) + ((b >> (8 * k)) & 0xFF) +
                                      ((c >> (8 * k)) & 0xFF);
            out |= ((sum * (65536u / 3) + 32768u) >> 16) << (8 * k);
        }
        return out;
    };
    EXPECT_EQ(average(0x10203040u, 0x10203040u, 0x70605040u), dest.GetPixel(0, 0));
    EXPECT_EQ(average(0x70605040u, 0xF0E0D0C0u, 0xF0E0D0C0u), dest.GetPixel(2, 0));

    // A radius of 127 spans 255 pixels, less than the width of 300, so a radius of 200 would give
    // other pixels if it were not cut down to 127. The run with radius 100 shows that the radius
    // does matter in this range, so the equality is not an accident.
    Image wide, capped, at127, narrow;
    Make(wide, 300, 2, 5);
    Make(capped, 300, 2, 6);
    Make(at127, 300, 2, 6);
    Make(narrow, 300, 2, 6);
    ASSERT_EQ(0, capped.BlitOpacityC(&wide, 200, 180, 0, 0, nullptr));
    ASSERT_EQ(0, at127.BlitOpacityC(&wide, 127, 180, 0, 0, nullptr));
    ASSERT_EQ(0, narrow.BlitOpacityC(&wide, 100, 180, 0, 0, nullptr));
    EXPECT_EQ(PixelsOf(at127), PixelsOf(capped));
    EXPECT_NE(PixelsOf(narrow), PixelsOf(capped));
}

TEST_P(BlendInEveryConfig, RadiusZeroFallsBackToThePlainBlends) {
    Image a, b, source;
    Make(a, 6, 5, 1);
    Make(b, 6, 5, 1);
    Make(source, 6, 5, 2);
    ASSERT_EQ(0, a.BlitOpacityD(&source, 0, 150, 1, 0, nullptr));
    ASSERT_EQ(0, b.BlendTable(0, &source, 150, 1, 0, nullptr));
    EXPECT_EQ(PixelsOf(b), PixelsOf(a));
    // Both pictures have been drawn on, so they are rebuilt before the second pair is compared.
    Make(a, 6, 5, 1);
    Make(b, 6, 5, 1);
    ASSERT_EQ(0, a.BlitOpacityC(&source, 0, 150, 1, 0, nullptr));
    // Multiplying by 0x010101 puts one weight in all three colour bytes. Opacity 150 becomes 150
    // for the source and 255 - 150 = 105 for the destination.
    ASSERT_EQ(0, b.BlendChannelWeights(&source, 105 * 0x010101u, 150 * 0x010101u, 1, 0, nullptr));
    EXPECT_EQ(PixelsOf(b), PixelsOf(a));
}

// Every operation of the library alone, each with arguments it draws with when the library is
// there: without it the answer, and nothing drawn or recorded.
TEST(LibraryOnlyOperations, RefuseWithoutTheLibrary) {
    PixelConfigScope scope(PixelConfig::PlainKernels);
    using Run = std::int32_t (*)(Image& dest, Image& source, Image& plane);
    // Boolean operations are mapped to numbers so that one table can hold all cases: true becomes
    // 0 and false becomes -1, which cannot be mixed up with the result codes 1 and 2.
    constexpr std::int32_t kFalse = -1;  // the boolean operations' false
    struct Case {
        const char* name;
        std::int32_t want;
        bool onPlane;  // draws on the 8-bit picture
        Run run;
    };
    static const Case cases[] = {
        {"FillColourWithAlpha", 2, false,
         [](Image& d, Image&, Image&) { return d.FillColourWithAlpha(0x123456, 9, 0, nullptr); }},
        {"SetAlpha", 2, false, [](Image& d, Image&, Image&) { return d.SetAlpha(7, nullptr); }},
        {"BlendRect", 2, false,
         [](Image& d, Image& s, Image&) { return d.BlendRect(&s, 2, 255, 0, 0, 0, nullptr); }},
        {"StretchBlendRect", 2, false,
         [](Image& d, Image& s, Image&) {
             const SIZE size = {9, 5};
             return d.StretchBlendRect(&s, 2, 0, 255, 0, &size, 0, 0, nullptr);
         }},
        {"AffineBlendRect", 2, false,
         [](Image& d, Image& s, Image&) {
             const pixelops::AffineBlendPoints points = {0.5, 0.5, 5.5, 1.0, 1.0, 3.5};
             return d.AffineBlendRect(&s, &points, nullptr, 2, 0, 255, 0, 0, 0, nullptr);
         }},
        {"AffineBlendRectMatrix", 2, false,
         [](Image& d, Image& s, Image&) {
             const double matrix[6] = {1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
             return d.AffineBlendRectMatrix(&s, matrix, nullptr, 2, 0, 255, 0, 0, 0, nullptr);
         }},
        {"BoxBlur", 2, false, [](Image& d, Image&, Image&) { return d.BoxBlur(1, 1, nullptr, 0); }},
        {"FlipVertical", 1, false, [](Image& d, Image&, Image&) { return d.FlipVertical(nullptr); }},
        {"FlipHorizontal", 1, false,
         [](Image& d, Image&, Image&) { return d.FlipHorizontal(nullptr); }},
        {"FlipVertical 8-bit", 1, true,
         [](Image&, Image&, Image& p) { return p.FlipVertical(nullptr); }},
        {"FlipHorizontal 8-bit", 1, true,
         [](Image&, Image&, Image& p) { return p.FlipHorizontal(nullptr); }},
        {"ConvertAdditiveAlpha to additive", kFalse, false,
         [](Image& d, Image&, Image&) { return d.ConvertAdditiveAlpha(true) ? 0 : kFalse; }},
        {"ConvertAdditiveAlpha from additive", kFalse, false,
         [](Image& d, Image&, Image&) { return d.ConvertAdditiveAlpha(false) ? 0 : kFalse; }},
        {"BlendColourUnder", kFalse, false,
         [](Image& d, Image&, Image&) { return d.BlendColourUnder(0x336699) ? 0 : kFalse; }},
        {"KeyColourToAlpha", kFalse, false,
         [](Image& d, Image& s, Image&) {
             return d.KeyColourToAlpha(s.GetPixel(0, 0)) ? 0 : kFalse;
         }},
        {"Crossfade", 2, false,
         [](Image& d, Image& s, Image&) {
             return d.Crossfade(&s, &d, 100, 0, 0, 0, 6, 4, 0, 0, 0, 0);
         }},
        {"RuleTransition", 2, false,
         [](Image& d, Image& s, Image& p) {
             return d.RuleTransition(&s, &d, &p, 100, 64, 0, 0, 0, 6, 4, 0, 0, 0, 0, 0, 0);
         }},
    };
    for (const Case& c : cases) {
        Image dest, source, plane;
        Make(dest, 6, 4, 1);
        Make(source, 6, 4, 2);
        Make(plane, 6, 4, 3, 8);
        const auto destBefore = PixelsOf(dest);
        const auto planeBefore = PixelsOf(plane);
        // The pictures are built afresh for each case, so a failure names the operation that
        // caused it. Both pixel sets are compared whichever picture is the target, while the dirty
        // record is checked on the target alone.
        EXPECT_EQ(c.want, c.run(dest, source, plane)) << c.name;
        EXPECT_EQ(destBefore, PixelsOf(dest)) << c.name;
        EXPECT_EQ(planeBefore, PixelsOf(plane)) << c.name;
        EXPECT_TRUE(Untouched(c.onPlane ? plane : dest)) << c.name;
    }
}

TEST_P(BlendInEveryConfig, LibraryOnlyOperationsDrawWithTheLibrary) {
    if (!Library()) return;  // LibraryOnlyOperations.RefuseWithoutTheLibrary
    Image dest, source, plane;
    Make(dest, 6, 4, 1);
    Make(source, 6, 4, 2);
    Make(plane, 6, 4, 3, 8);
    EXPECT_EQ(0, dest.SetAlpha(7, nullptr));
    EXPECT_EQ(7u, dest.GetPixel(5, 3) >> 24);
    const std::uint32_t top = plane.GetPixel(2, 0);
    EXPECT_EQ(0, plane.FlipVertical(nullptr));
    // In a picture four rows high, row 0 ends up as row 3.
    EXPECT_EQ(top, plane.GetPixel(2, 3));
    // The library keeps to the pictures' own pixels and not to the clip rectangle; nothing left
    // on the picture is its refusal.
    const RECT clip = {0, 0, 3, 2};
    dest.SetClipRect(&clip);
    // An x of 6 on a picture 6 pixels wide leaves nothing to draw. BlendRect hands this back as 3,
    // whereas the blends in ClipRectanglesBindOnlyTheOwnKernels answer 2.
    EXPECT_EQ(3, dest.BlendRect(&source, 2, 255, 0, 6, 0, nullptr));
    const auto before = PixelsOf(dest);
    RECT part = {0, 0, 6, 4};
    // Type 0 at full opacity copies the source pixels exactly, alpha included. Drawn at (1, 1),
    // everything from column 1 and row 1 on is replaced, well past the clip rectangle of 3 by 2,
    // and the caller's part rectangle must come back unchanged.
    ASSERT_EQ(0, dest.BlendRect(&source, 0, 255, 0, 1, 1, &part));
    EXPECT_EQ(6, part.right);
    for (std::int32_t y = 0; y < 4; ++y) {
        for (std::int32_t x = 0; x < 6; ++x) {
            const bool drawn = x >= 1 && y >= 1;
            EXPECT_EQ(drawn ? source.GetPixel(x - 1, y - 1) : before[y * 6 + x],
                      dest.GetPixel(x, y))
                << x << ", " << y;
        }
    }
}

// The library takes a blend's arguments as they are given: it keeps to both pictures' own
// pixels and leaves their clip rectangles alone, and a blend with nothing left on the picture
// is its refusal (2). The own kernels keep to both clip rectangles and have nothing to do (0).
TEST_P(BlendInEveryConfig, ClipRectanglesBindOnlyTheOwnKernels) {
    Image dest, source;
    Make(dest, 8, 6, 1);
    ASSERT_EQ(0, source.Create(8, 6, 32, 0));
    source.FillValue(0xFF123456u, nullptr);
    const RECT destClip = {2, 1, 6, 5};
    const RECT sourceClip = {1, 1, 7, 4};
    dest.SetClipRect(&destClip);
    source.SetClipRect(&sourceClip);
    const auto before = PixelsOf(dest);
    RECT all = {0, 0, 8, 6};
    ASSERT_EQ(0, dest.AlphaBlend(&source, 0, 0, &all, false));
    EXPECT_EQ(0, all.left);
    EXPECT_EQ(8, all.right);
    // The own kernels draw the intersection of both clip rectangles at offset (0, 0): left 2, top
    // 1 and right 6 come from the destination's, bottom 4 from the source's. The recorded area
    // must match the area drawn, not the area asked for.
    const RECT drawn = Library() ? RECT{0, 0, 8, 6} : RECT{2, 1, 6, 4};
    // The library's blend arithmetic is its own: an opaque source comes out within one step.
    auto nearSource = [](std::uint32_t p) {
        for (int shift : {0, 8, 16}) {
            const int got = static_cast<int>((p >> shift) & 0xFF);
            const int want = static_cast<int>((0x123456u >> shift) & 0xFF);
            if (got < want - 1 || got > want + 1) return false;
        }
        return true;
    };
    for (std::int32_t y = 0; y < 6; ++y) {
        for (std::int32_t x = 0; x < 8; ++x) {
            const bool inside = x >= drawn.left && x < drawn.right && y >= drawn.top && y < drawn.bottom;
            if (inside) {
                EXPECT_TRUE(nearSource(dest.GetPixel(x, y))) << x << ", " << y;
            } else {
                EXPECT_EQ(before[y * 8 + x], dest.GetPixel(x, y)) << x << ", " << y;
            }
        }
    }
    const RECT& marked = dest.GetDirtyRegion()->Bounds();
    EXPECT_EQ(drawn.left, marked.left);
    EXPECT_EQ(drawn.top, marked.top);
    EXPECT_EQ(drawn.right, marked.right);
    EXPECT_EQ(drawn.bottom, marked.bottom);

    // Nothing of the source on the picture; unstretched and stretched alike, and a stretch
    // whose source rectangle reaches past the source's clip rectangle also goes to the library.
    Make(dest, 8, 6, 1);
    dest.SetClipRect(&destClip);
    // Each call below places the source wholly outside the 8 by 6 picture, once per side and once
    // just off the corner at (8, 6). At x = -9, for instance, an 8 pixel wide source ends before
    // column 0, and the stretched one, 4 wide, ends sooner still.
    const std::int32_t empty = Library() ? 2 : 0;
    const SIZE size = {4, 3};
    EXPECT_EQ(empty, dest.AlphaBlend(&source, 9, 0, nullptr, false));
    EXPECT_EQ(empty, dest.StretchAlphaBlend(&source, &size, 9, 0, &all, false));
    EXPECT_EQ(empty, dest.BlendWeighted(&source, 100, 0, 7, nullptr));
    EXPECT_EQ(empty, dest.StretchBlendWeighted(&source, 100, &size, 0, 7, nullptr));
    EXPECT_EQ(empty, dest.BlendTable(0, &source, 100, -9, 0, nullptr));
    EXPECT_EQ(empty, dest.StretchBlendTable(0, &source, 100, &size, -9, 0, nullptr));
    EXPECT_EQ(empty, dest.BlendOpacity(&source, 100, 0, -9, nullptr));
    EXPECT_EQ(empty, dest.StretchBlendOpacity(&source, 100, &size, 0, -9, nullptr));
    EXPECT_EQ(empty, dest.BlitOpacityA(&source, 100, 8, 6, nullptr));
    EXPECT_TRUE(Untouched(dest));

    // Wholly outside the destination's clip rectangle the library still draws.
    const RECT corner = {0, 0, 3, 3};
    dest.SetClipRect(&corner);
    const auto unclipped = PixelsOf(dest);
    // At (5, 4) the source covers columns 5 to 7 and rows 4 and 5, all on the picture but clear of
    // the 3 by 3 clip rectangle. Both calls answer 0 in every configuration; only the pixels and
    // the modified flag tell whether anything was drawn.
    EXPECT_EQ(0, dest.BlendWeighted(&source, 255, 5, 4, nullptr));
    EXPECT_EQ(0, dest.BlendTable(0, &source, 255, 5, 4, nullptr));
    if (Library()) {
        EXPECT_TRUE(nearSource(dest.GetPixel(6, 5)));
        EXPECT_TRUE(dest.Modified());
    } else {
        EXPECT_EQ(unclipped, PixelsOf(dest));
        EXPECT_TRUE(Untouched(dest));
    }
}

INSTANTIATE_TEST_SUITE_P(Configurations, BlendInEveryConfig,
                         ::testing::ValuesIn(testsupport::kPixelConfigs),
                         testsupport::PixelConfigTestName);

TEST(ImageBlendChannelWeights, StretchedMmxWeightsAddUpToAFullStep) {
    PixelConfigScope scope(PixelConfig::MmxKernels);
    Image dest, source;
    Make(dest, 4, 2, 1);
    Make(source, 4, 2, 2);
    // The pixels are captured before the call because the expected values need the old
    // destination.
    const auto d = PixelsOf(dest);
    const auto s = PixelsOf(source);
    ASSERT_EQ(0, dest.StretchBlendChannelWeights(&source, 64 * 0x010101u, 191 * 0x010101u,
                                                 nullptr, 0, 0, nullptr));
    for (std::size_t i = 0; i < d.size(); ++i) {
        std::uint32_t want = 0;
        for (int k = 0; k < 3; ++k) {
            // The weights given are 64 and 191, which add up to 255, but the division is by 256,
            // so the destination is expected to count 65. Where both pictures hold 255 this gives
            // 255 * 256 / 256 = 255; with 64 it would be 254. The loop fills three bytes only, so
            // the expected alpha is 0.
            const std::uint32_t v =
                (((s[i] >> (8 * k)) & 0xFF) * 191 + ((d[i] >> (8 * k)) & 0xFF) * 65) / 256;
            want |= std::min<std::uint32_t>(v, 255) << (8 * k);
        }
        EXPECT_EQ(want, dest.GetPixel(static_cast<std::int32_t>(i % 4),
                                      static_cast<std::int32_t>(i / 4)))
            << i;
    }
}

TEST(ImageBlendTypeOne, StaysOnTheOwnKernelsWithTheLibrary) {
    Image own, withLibrary, source;
    Make(source, 6, 5, 2);
    Make(own, 6, 5, 1);
    Make(withLibrary, 6, 5, 1);
    {
        // The inner block ends this scope before the library's is opened, so the two
        // configurations never overlap.
        PixelConfigScope scope(PixelConfig::PlainKernels);
        ASSERT_EQ(0, own.BlendTable(1, &source, 170, 0, 0, nullptr));
    }
    PixelConfigScope scope(PixelConfig::LibraryPortable);
    ASSERT_TRUE(scope.Ready());
    ASSERT_EQ(0, withLibrary.BlendTable(1, &source, 170, 0, 0, nullptr));
    EXPECT_EQ(PixelsOf(own), PixelsOf(withLibrary));
}

TEST(SetAllAlpha, WritesEveryRowWithinTheWidthOfThirtyTwoBitPixelsOnly) {
    Image image, plane;
    ASSERT_EQ(0, image.Create(3, 4, 32, 0));
    image.FillValue(0x11223344u, nullptr);
    SetAllAlpha(&image, 0xAB);
    for (std::int32_t y = 0; y < 4; ++y)
        for (std::int32_t x = 0; x < 3; ++x) EXPECT_EQ(0xAB223344u, image.GetPixel(x, y));
    // An 8-bit picture has no alpha bytes; its padded rows stay as they were.
    ASSERT_EQ(0, plane.Create(3, 4, 8, 0));
    // Copies whole rows by pitch rather than by width, so a write into the padding after the third
    // pixel would be noticed as well.
    std::vector<std::uint8_t> before(plane.Bits(), plane.Bits() + plane.Pitch() * 4);
    SetAllAlpha(&plane, 0xAB);
    EXPECT_EQ(before, std::vector<std::uint8_t>(plane.Bits(), plane.Bits() + plane.Pitch() * 4));
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
