// The copy blits' single behaviours: the stretch walk's columns, colour keys, palettes, depth
// pairs, mirror modes, blits of an image into itself and the smooth scaler's choice of path.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/image/image.h"
#include "tests/graphics/blit_reference.h"
#include "tests/graphics/image_pixels.h"
#include "tests/graphics/pixel_configs.h"

namespace {

using testsupport::PixelConfig;
using testsupport::PixelConfigScope;

using graphicstest::PixelsOf;

// Gives column x the code for (x, 0), so a pixel read back from a stretched picture can be
// compared with the code of the source column it should show.
void MakeRow(Image& image, std::int32_t width) {
    image.Create(width, 1, 32, 0);
    for (std::int32_t x = 0; x < width; ++x) image.SetPixel(x, 0, blitref::Code32(x, 0));
}

// Which source columns a stretched row shows, clipped at the left or not; the own kernels in
// both forms.
TEST(ImageStretchBlit, ColumnsFollowTheWalkAlsoWhenClipped) {
    struct Case {
        std::int32_t srcW, w, clipLeft;
        std::vector<std::int32_t> columns;  // from the clip's left edge on
    };
    // Where the sizes differ, the walk shows the column at x * srcW / w, but a result that comes
    // out whole belongs to the column before it. For 10 onto 4 the positions are 0, 2.5, 5 and
    // 7.5, and the columns shown are 0, 2, 4 and 7. For 3 onto 6, position 2 * 3 / 6 = 1 still
    // shows column 0. Equal sizes are a straight copy, so 4 onto 4 clipped by 1 shows 1, 2, 3.
    const Case cases[] = {
        {10, 4, 0, {0, 2, 4, 7}},
        {3, 6, 0, {0, 0, 0, 1, 1, 2}},
        {10, 4, 3, {7}},
        {10, 4, 2, {4, 7}},
        {4, 4, 1, {1, 2, 3}},
        {3, 6, 4, {1, 2}},
        {7, 3, 1, {2, 4}},
    };
    // The library configurations are left out because a plain stretch between 32-bit pictures goes
    // to the library there, and that has a walk of its own.
    for (PixelConfig config : {PixelConfig::PlainKernels, PixelConfig::MmxKernels}) {
        PixelConfigScope scope(config);
        for (const Case& c : cases) {
            Image source, dest;
            MakeRow(source, c.srcW);
            dest.Create(c.w, 1, 32, 0);
            // The clip cuts the left of the target while the stretch size stays c.w, so the walk
            // has to be advanced to the clip's edge and not restarted there. 10 onto 4 clipped by
            // 2 must show 4, 7; a restarted walk would show 0, 2.
            const RECT clip = {c.clipLeft, 0, c.w, 1};
            dest.SetClipRect(&clip);
            const SIZE size = {c.w, 1};
            ASSERT_EQ(0, dest.StretchBlit(&source, &size, 0, 0, nullptr, false));
            // The list begins at the clip's left edge, hence clipLeft + i. In each case clipLeft
            // plus the length of the list is w, so the comparison reaches the last target column.
            for (std::size_t i = 0; i < c.columns.size(); ++i) {
                EXPECT_EQ(blitref::Code32(c.columns[i], 0),
                          dest.GetPixel(c.clipLeft + static_cast<std::int32_t>(i), 0))
                    << c.srcW << " onto " << c.w << " clipped by " << c.clipLeft << ", column "
                    << i << " (" << testsupport::PixelConfigName(config) << ")";
            }
        }
    }
}

// Runs a test body once per configuration. The configuration is switched on before the body and
// dropped after it, so the images, being locals of the body, live entirely within it.
class BlitInEveryConfig : public ::testing::TestWithParam<PixelConfig> {
protected:
    // The scope is held by pointer because it can be made only once the parameter is known and has
    // to end in TearDown. The assertion is fatal, which keeps the body from running in a
    // configuration that did not come up.
    void SetUp() override {
        m_scope = std::make_unique<PixelConfigScope>(GetParam());
        ASSERT_TRUE(m_scope->Ready());
    }
    void TearDown() override { m_scope.reset(); }

private:
    std::unique_ptr<PixelConfigScope> m_scope;
};

// The key given as 255, 0, 255 has the value 0x00FF00FF, with a fourth byte of 0. The first source
// row differs from it in that byte alone and must be drawn; the second row equals it and must
// leave the background.
TEST_P(BlitInEveryConfig, AnRgbKeySkipsOnlyPixelsEqualInAllFourBytes) {
    Image source, dest;
    source.Create(4, 2, 32, 0);
    for (std::int32_t x = 0; x < 4; ++x) {
        source.SetPixel(x, 0, 0xFFFF00FFu);  // opaque magenta
        source.SetPixel(x, 1, 0x00FF00FFu);  // the key itself
    }
    source.SetColourKeyRgb(255, 0, 255);
    // Doubling both sides takes the key test through the stretching kernels too. Target row 2
    // falls exactly on source row 1 and so still reads row 0, which leaves row 3 as the single
    // keyed row.
    const SIZE twice = {8, 4};
    for (bool stretched : {false, true}) {
        // Created and filled anew for each pass, or the pixels of the unstretched pass would
        // remain under the keyed ones of the stretched pass.
        dest.Create(8, 4, 32, 0);
        dest.FillValue(0x12345678u, nullptr);
        ASSERT_EQ(0, stretched ? dest.StretchBlit(&source, &twice, 0, 0, nullptr, false)
                               : dest.Blit(&source, 0, 0, nullptr, false));
        const std::int32_t rows = stretched ? 4 : 2;
        const std::int32_t cols = stretched ? 8 : 4;
        for (std::int32_t y = 0; y < rows; ++y) {
            for (std::int32_t x = 0; x < cols; ++x) {
                // Two rows stretched to four: the walk reads rows 0, 0, 0, 1.
                const bool opaqueRow = stretched ? y < 3 : y == 0;
                EXPECT_EQ(opaqueRow ? 0xFFFF00FFu : 0x12345678u, dest.GetPixel(x, y))
                    << x << ", " << y << (stretched ? " stretched" : "");
            }
        }
    }
}

// For an 8-bit source the key is compared with the index, before the palette is applied. What is
// not keyed goes to a 32-bit target as the full palette entry, fourth byte included, and to an
// 8-bit target as the bare index.
TEST_P(BlitInEveryConfig, AnIndexKeyLeavesItsPixelsAndOthersTakeTheWholeEntry) {
    Image source;
    source.Create(6, 1, 8, 0);
    std::vector<std::uint32_t> palette(256);
    for (std::uint32_t i = 0; i < 256; ++i) palette[i] = blitref::PaletteEntry(i);
    source.SetPalette(palette.data(), 256, 0);
    // Index 5 stands at 0, 2 and 5. Mirrored, the row reads 5, 200, 7, 5, 1, 5 with the key at 0,
    // 3 and 5, so a mirrored blit that tested the key at the unmirrored column would be noticed.
    const std::uint8_t indices[6] = {5, 1, 5, 7, 200, 5};
    for (std::int32_t x = 0; x < 6; ++x) source.SetPixel(x, 0, indices[x]);
    // The key is taken from the pixel at (0, 0). In an 8-bit image that yields the index 5 and not
    // the colour the palette gives it.
    ASSERT_EQ(0, source.SetColourKeyFromPixel(0, 0));
    ASSERT_EQ(5, source.ColourKey());
    for (std::uint8_t depth : {32, 8}) {
        for (std::uint8_t mode : {1, 0}) {  // straight (unflipped single row) and mirrored
            Image dest;
            dest.Create(6, 1, depth, 0);
            // The background has to differ from what the source can draw: 99 is not among the six
            // indices, so a skipped pixel cannot be mistaken for a drawn one.
            const std::uint32_t background = depth == 8 ? 99 : 0x0BADF00Du;
            for (std::int32_t x = 0; x < 6; ++x) dest.SetPixel(x, 0, background);
            ASSERT_EQ(0, dest.BlitMirrored(&source, mode, 0, 0, nullptr));
            for (std::int32_t x = 0; x < 6; ++x) {
                const std::uint8_t index = indices[mode == 0 ? 5 - x : x];
                const std::uint32_t shown = depth == 8 ? index : palette[index];
                EXPECT_EQ(index == 5 ? background : shown, dest.GetPixel(x, 0))
                    << "depth " << int(depth) << ", mode " << int(mode) << ", x " << x;
            }
        }
    }
}

// Drawing changes the source here: the blit gives it a palette it did not have before. Entry i is
// i * 0x010101, so the indices 0, 100 and 200 arrive as 0, 0x646464 and 0xC8C8C8, with a fourth
// byte of 0.
TEST_P(BlitInEveryConfig, EightBitSourcesWithoutPaletteGainTheGreyRamp) {
    Image source, dest;
    source.Create(3, 1, 8, 0);
    for (std::int32_t x = 0; x < 3; ++x) source.SetPixel(x, 0, static_cast<std::uint32_t>(x * 100));
    ASSERT_EQ(nullptr, source.Palette());
    dest.Create(3, 1, 32, 0);
    ASSERT_EQ(0, dest.Blit(&source, 0, 0, nullptr, false));
    ASSERT_NE(nullptr, source.Palette());
    for (std::int32_t x = 0; x < 3; ++x)
        EXPECT_EQ(static_cast<std::uint32_t>(x * 100) * 0x010101u, dest.GetPixel(x, 0));
}

TEST_P(BlitInEveryConfig, ThirtyTwoBitIntoEightBitIsRefusedAndTouchesNothing) {
    Image source, dest;
    source.Create(4, 4, 32, 0);
    // The dirty region is asked for at creation so that the end of the test can show, through it
    // and the modified flag, that neither the refused nor the empty blits left a trace.
    dest.Create(4, 4, 8, kImageDirtyRegion);
    const SIZE size = {8, 8};
    EXPECT_EQ(2, dest.Blit(&source, 0, 0, nullptr, false));
    EXPECT_EQ(2, dest.StretchBlit(&source, &size, 0, 0, nullptr, false));
    EXPECT_EQ(2, dest.BlitMirrored(&source, 2, 0, 0, nullptr));
    // The depths are judged once something is left to draw.
    EXPECT_EQ(0, dest.Blit(&source, 4, 0, nullptr, false));
    // The three empty placements just miss the 4 x 4 target: x = 4 starts past its right edge, y =
    // -8 with height 8 ends at row 0, and x = -4 with width 4 ends at column 0. Clipping comes
    // before the depth check, so the answer is 0 and not 2.
    EXPECT_EQ(0, dest.StretchBlit(&source, &size, 0, -8, nullptr, false));
    EXPECT_EQ(0, dest.BlitMirrored(&source, 2, -4, 0, nullptr));
    EXPECT_EQ(0, dest.GetDirtyRegion()->Count());
    EXPECT_FALSE(dest.Modified());
}

// With the library a plain stretch between 32-bit pictures is the library's whole job: the
// source rectangle goes to it as given, past the source's clip rectangle too, and a stretch
// with nothing on the picture is its refusal (2), equal sizes included. The own kernels clip
// the source rectangle and have nothing to do (0).
TEST_P(BlitInEveryConfig, PlainStretchesGoWholeToTheLibrary) {
    const bool library = testsupport::UsesLibrary(GetParam());
    Image source, dest;
    source.Create(4, 3, 32, 0);
    for (std::int32_t y = 0; y < 3; ++y)
        for (std::int32_t x = 0; x < 4; ++x) source.SetPixel(x, y, 0xFF000000u | static_cast<std::uint32_t>(y * 16 + x));
    // The clip rectangle covers columns and rows 0 and 1, while the stretch asks for the whole 4 x
    // 3 picture. Pixel (3, 2) lies outside the clip, and at twice the size it lands on (7, 5),
    // which tells whether the source clip was applied.
    const RECT sourceClip = {0, 0, 2, 2};
    source.SetClipRect(&sourceClip);
    dest.Create(8, 6, 32, kImageDirtyRegion);
    const SIZE size = {8, 6};
    const RECT all = {0, 0, 4, 3};
    ASSERT_EQ(0, dest.StretchBlit(&source, &size, 0, 0, &all, false));
    // The own path cuts the source rectangle to the clip rectangle first.
    if (library) {
        EXPECT_EQ(source.GetPixel(3, 2), dest.GetPixel(7, 5));
    }
    EXPECT_EQ(source.GetPixel(0, 0), dest.GetPixel(0, 0));
    // The first stretch did draw, so its dirty rectangle and flag are cleared; otherwise the
    // checks below would see them and not the effect of the two empty stretches.
    dest.GetDirtyRegion()->Clear();
    dest.SetModified(false);
    const SIZE same = {4, 3};
    const std::int32_t empty = library ? 2 : 0;
    // The first stretch starts at column 8, just right of the 8 x 6 target, and the second at row
    // 6, just below it. The second has equal sizes, which shows that such a stretch is not turned
    // into a plain blit before the library gets it.
    EXPECT_EQ(empty, dest.StretchBlit(&source, &size, 8, 0, &all, false));
    EXPECT_EQ(empty, dest.StretchBlit(&source, &same, 0, 6, &all, false));
    EXPECT_EQ(0, dest.GetDirtyRegion()->Count());
    EXPECT_FALSE(dest.Modified());
}

// A null source, a source without a picture and a target without one all give 1. This stays apart
// from 0, which also covers having nothing to draw, and from 2, a refusal.
TEST_P(BlitInEveryConfig, MissingPicturesAnswerOne) {
    Image source, dest, empty;
    source.Create(4, 4, 32, 0);
    dest.Create(4, 4, 32, 0);
    const SIZE size = {2, 2};
    EXPECT_EQ(1, dest.Blit(nullptr, 0, 0, nullptr, false));
    EXPECT_EQ(1, dest.Blit(&empty, 0, 0, nullptr, false));
    EXPECT_EQ(1, empty.Blit(&source, 0, 0, nullptr, false));
    EXPECT_EQ(1, dest.StretchBlit(nullptr, &size, 0, 0, nullptr, false));
    EXPECT_EQ(1, dest.StretchBlitSmooth(&empty, &size, 0, 0, nullptr));
    EXPECT_EQ(1, empty.StretchBlitMirrored(&source, 0, &size, 0, 0, nullptr));
}

// Mode 0 mirrors left to right, 1 turns upside down and 2 does both; larger values count as 2.
// Mode 1 must give the same picture as the unmirrored calls with their flip argument set.
TEST_P(BlitInEveryConfig, MirrorModesAboveTwoActAsTwoAndModeOneIsAFlip) {
    Image source;
    blitref::MakeCodedSource(source, 7, 5, 32, RECT{0, 0, 7, 5});
    const SIZE size = {10, 9};
    // Each drawing starts from a fresh background and returns the whole target. At (1, 1) both
    // sizes leave a border free, so the comparisons also cover pixels that must stay untouched.
    auto draw = [&](std::uint8_t mode, bool stretched) {
        Image dest;
        blitref::MakeBackground(dest, 12, 10, 32);
        if (stretched) {
            dest.StretchBlitMirrored(&source, mode, &size, 1, 1, nullptr);
        } else {
            dest.BlitMirrored(&source, mode, 1, 1, nullptr);
        }
        return PixelsOf(dest);
    };
    for (bool stretched : {false, true}) {
        EXPECT_EQ(draw(2, stretched), draw(3, stretched));
        EXPECT_EQ(draw(2, stretched), draw(255, stretched));
        // Without this check the two equalities above would also hold if the mode were ignored
        // altogether.
        EXPECT_NE(draw(2, stretched), draw(0, stretched));
        Image flipped;
        blitref::MakeBackground(flipped, 12, 10, 32);
        if (stretched) {
            flipped.StretchBlit(&source, &size, 1, 1, nullptr, true);
        } else {
            flipped.Blit(&source, 1, 1, nullptr, true);
        }
        EXPECT_EQ(PixelsOf(flipped), draw(1, stretched));
    }
}

// Drawing an image into itself over an overlapping area shows what drawing from a copy of it
// shows, for every walk of every depth.
TEST_P(BlitInEveryConfig, BlitsIntoTheSameImageReadThePictureAsItWas) {
    for (std::uint8_t depth : {32, 8}) {
        // The forms are, in order: plain, flipped, mirrored, stretched, stretched with both turns,
        // and smooth. Each walks the pixels differently and so meets the overlap in a different
        // order.
        for (int form = 0; form < 6; ++form) {
            Image image, copy, expected;
            blitref::MakeCodedSource(image, 12, 10, depth, RECT{0, 0, 12, 10});
            ASSERT_EQ(0, copy.CopyFrom(&image, 0));
            ASSERT_EQ(0, expected.CopyFrom(&image, 0));
            // The part is 8 x 7 pixels. Form 0 moves it one column to the right on the same rows,
            // where a copy running left to right in place would read pixels it had just written
            // and smear the first column along the row.
            const RECT part = {1, 1, 9, 8};
            const SIZE size = {10, 7};
            auto draw = [&](Image& into, Image& from) {
                switch (form) {
                    case 0: return into.Blit(&from, 2, 1, &part, false);
                    case 1: return into.Blit(&from, 0, 2, &part, true);
                    case 2: return into.BlitMirrored(&from, 0, 3, 0, &part);
                    case 3: return into.StretchBlit(&from, &size, 1, 2, &part, false);
                    case 4: return into.StretchBlitMirrored(&from, 2, &size, 0, 0, &part);
                    default: return into.StretchBlitSmooth(&from, &size, 2, 2, &part);
                }
            };
            // The expected picture is drawn from a separate copy, so nothing it reads can have
            // been overwritten. The second call passes the same object as source and target.
            ASSERT_EQ(0, draw(expected, copy));
            ASSERT_EQ(0, draw(image, image));
            EXPECT_EQ(PixelsOf(expected), PixelsOf(image)) << "depth " << int(depth)
                                                           << ", form " << form;
        }
    }
}

TEST_P(BlitInEveryConfig, SmoothScalingChoosesItsPathByTheSizes) {
    Image source;
    source.Create(8, 8, 32, 0);
    // The low byte steps by 30 with x and the next byte by 30 with y, up to 210. Pixel (0, 0) is
    // therefore the value 0, and it becomes the key below.
    for (std::int32_t y = 0; y < 8; ++y)
        for (std::int32_t x = 0; x < 8; ++x)
            source.SetPixel(x, y, static_cast<std::uint32_t>(x * 30) | (static_cast<std::uint32_t>(y * 30) << 8));
    // A key must not matter to the smooth scaler in any of its paths.
    source.SetColourKeyFromPixel(0, 0);
    Image unkeyed;
    ASSERT_EQ(0, unkeyed.CopyFrom(&source, 0));
    // The comparison stretch does obey a key, so its source must have none. A keyed pixel (0, 0)
    // would leave the background 0xFF000000 where the smooth scaler writes 0.
    unkeyed.ClearColourKey();

    struct Case {
        const char* what;
        SIZE size;
        bool bilinear;  // otherwise the picture equals the nearest stretch of the unkeyed source
    };
    // Interpolation needs a changed size and more than half of the source in both directions: 5 of
    // 8 qualifies, 4 of 8 does not. One side is enough to rule it out, as 8 x 3 shows with its
    // full width.
    const Case cases[] = {
        {"the same size", {8, 8}, false},       {"enlarged", {13, 11}, true},
        {"shrunk by less than half", {5, 5}, true}, {"shrunk to half", {4, 8}, false},
        {"shrunk below half in height", {8, 3}, false},
    };
    for (const Case& c : cases) {
        Image smooth, nearest;
        smooth.Create(16, 16, 32, 0);
        nearest.Create(16, 16, 32, 0);
        // The background's low byte is 0, a multiple of 30, so pixels outside the drawn area
        // cannot pass for interpolated ones in the check below.
        smooth.FillValue(0xFF000000u, nullptr);
        nearest.FillValue(0xFF000000u, nullptr);
        ASSERT_EQ(0, smooth.StretchBlitSmooth(&source, &c.size, 1, 1, nullptr)) << c.what;
        ASSERT_EQ(0, nearest.StretchBlit(&unkeyed, &c.size, 1, 1, nullptr, false)) << c.what;
        const bool same = PixelsOf(smooth) == PixelsOf(nearest);
        if (c.bilinear) {
            // Interpolated values lie between the source's steps of 30.
            bool between = false;
            for (std::uint32_t p : PixelsOf(smooth)) between |= (p & 0xFF) % 30 != 0;
            EXPECT_TRUE(between) << c.what;
        } else if (c.size.cx == 8 && c.size.cy == 8) {
            EXPECT_TRUE(same) << c.what;
        } else if (!testsupport::UsesLibrary(GetParam())) {
            // The library stretches by its own walk; without it the scaler is the stretch.
            EXPECT_TRUE(same) << c.what;
        }
    }
    // A source one pixel high is never interpolated.
    Image line, smooth;
    line.Create(5, 1, 32, 0);
    line.FillValue(0x00112233u, nullptr);
    smooth.Create(10, 4, 32, 0);
    const SIZE size = {10, 4};
    EXPECT_EQ(0, smooth.StretchBlitSmooth(&line, &size, 0, 0, nullptr));
    for (std::uint32_t p : PixelsOf(smooth)) EXPECT_EQ(0x00112233u, p);
}

INSTANTIATE_TEST_SUITE_P(Configurations, BlitInEveryConfig,
                         ::testing::ValuesIn(testsupport::kPixelConfigs));

// An 8-bit DIB-section picture into a 32-bit one is the platform's copy, which leaves alpha 0
// whatever the palette's fourth bytes hold; other pictures take the palette's whole entries.
TEST(ImageBlit, EightBitDibSectionsAreThePlatformsCopy) {
    // Without alpha in the palette both targets must show the same value; the pass with 0x7F in
    // the fourth bytes is the one that tells the two copies apart.
    for (bool alphaInPalette : {false, true}) {
        SCOPED_TRACE(alphaInPalette ? "with alpha in the palette" : "without alpha in the palette");
        Image source, dib, heap;
        source.Create(5, 3, 8, kImageDibSection);
        std::vector<std::uint32_t> palette(256);
        for (std::uint32_t i = 0; i < 256; ++i)
            palette[i] = (alphaInPalette ? 0x7F000000u : 0) | (i * 0x00030507u & 0x00FFFFFFu);
        source.SetPalette(palette.data(), 256, 0);
        for (std::int32_t y = 0; y < 3; ++y)
            for (std::int32_t x = 0; x < 5; ++x) source.SetPixel(x, y, static_cast<std::uint32_t>(y * 40 + x * 7));
        dib.Create(7, 5, 32, kImageDibSection);
        heap.Create(7, 5, 32, 0);
        dib.FillValue(0x01010101u, nullptr);
        heap.FillValue(0x01010101u, nullptr);
        // The source is the same for both calls, so the target decides: the platform's copy needs
        // a DIB section on both sides, and the heap picture gets the palette conversion.
        ASSERT_EQ(0, dib.Blit(&source, 1, 1, nullptr, false));
        ASSERT_EQ(0, heap.Blit(&source, 1, 1, nullptr, false));
        // Drawn at (1, 1), target pixel (2, 2) shows source pixel (1, 1), whose index is 40 + 7 =
        // 47. Its entry has the colour 0x8DEC49; with alpha in the palette the heap picture holds
        // 0x7F8DEC49 and the DIB section 0x008DEC49.
        EXPECT_EQ(palette[7 + 40] & 0x00FFFFFFu, dib.GetPixel(2, 2));
        EXPECT_EQ(palette[7 + 40], heap.GetPixel(2, 2));
        EXPECT_EQ(0x01010101u, dib.GetPixel(0, 0));
    }
}

}  // namespace
