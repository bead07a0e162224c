// The canvas: strips, empty redraws, whole renders, backgrounds without the library, and the
// presents to device contexts and surface memory.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "graphics/compose/pixel_format.h"
#include "graphics/sprites/canvas.h"
#include "graphics/sprites/sprite.h"
#include "tests/graphics/image_pixels.h"
#include "tests/graphics/rect_helpers.h"
#include "tests/graphics/sprites/sprite_fixture.h"
#include "tests/support/fake_dd_surface.h"
#include "tests/support/test_pictures.h"
#include "tests/support/win_test_env.h"
#include "tests/support/wine_direct_draw.h"

namespace {

using graphicstest::PixelsOf;
using graphicstest::RegionRects;
using graphicstest::SameRect;
using spritetest::LibraryTest;
using spritetest::ProbeDrawable;
using testsupport::FakeDdSurface;
using testsupport::MakePicture;

// Runs Canvas against small pictures whose pixels, recorded clips and return codes show what a
// frame did. Drawables go into the canvas's sprite list, an invalidation or a dirty drawable puts
// rectangles in its region, and Redraw or a present turns that region into clipped draws on the
// target. Success answers 0, and an empty region answers -1 without touching anything. A present
// redraws first and then copies the repainted rectangles, so tests call it with no Redraw before
// it. A refused present keeps the region, while one that succeeds empties it. The fixture's 64 x
// 48 target and its canvas are rebuilt for each test.
std::vector<LONG> StripHeights(const ProbeDrawable& p) {
    std::vector<LONG> heights;
    for (const RECT& r : p.clips) heights.push_back(r.bottom - r.top);
    return heights;
}

TEST(CanvasStrips, HeightsByTheDirtyRectanglesWidth) {
    Image target;
    ASSERT_TRUE(MakePicture(target, 400, 300, 32, 1));
    struct Case {
        const char* name;
        RECT dirty;
        bool strips;
        std::vector<LONG> heights;
    };
    // The wider the dirty rectangle, the lower the strips: widths 30, 79, 159, 319 and 400 give
    // strips of 128, 64, 32, 16 and 8 rows. The last strip takes the rest, so 300 rows at width 30
    // become 128 + 128 + 44. With strips off the rectangle is drawn in one piece.
    const Case cases[] = {
        {"30 x 300", RECT{0, 0, 30, 300}, true, {128, 128, 44}},
        {"79 x 150", RECT{10, 0, 89, 150}, true, {64, 64, 22}},
        {"159 x 40", RECT{0, 0, 159, 40}, true, {32, 8}},
        {"319 x 20", RECT{0, 0, 319, 20}, true, {16, 4}},
        {"400 x 20", RECT{0, 0, 400, 20}, true, {8, 8, 4}},
        {"400 x 20, strips off", RECT{0, 0, 400, 20}, false, {20}},
    };
    for (const Case& c : cases) {
        g_stripRedraw = c.strips;
        Canvas canvas;
        ASSERT_EQ(0, canvas.SetTarget(&target, false));
        // The probe covers the whole target, so every strip reaches it and the recorded clips have
        // the strips' full heights.
        ProbeDrawable probe(RECT{0, 0, 400, 300}, 0xFF000000);
        ASSERT_EQ(0, canvas.Sprites().Add(&probe, 0, 0));
        // The newly added probe is dirty, and this redraw uses that up. Clearing the clips
        // afterwards leaves only the strips of the case's own rectangle to be measured.
        ASSERT_EQ(0, canvas.Redraw(nullptr, nullptr, 0, 0));
        probe.clips.clear();
        ASSERT_TRUE(canvas.InvalidateRect(&c.dirty));
        ASSERT_EQ(0, canvas.Redraw(nullptr, nullptr, 0, 0));
        EXPECT_EQ(c.heights, StripHeights(probe)) << c.name;
        // The probe is declared after the canvas and is destroyed before it, so it is unlinked
        // first.
        canvas.Sprites().Clear();
    }
    // The switch is a global, so it is turned on again for the tests that run later in the
    // process.
    g_stripRedraw = true;
}

class CanvasTest : public LibraryTest {
protected:
    // The base set-up comes first because it binds the library. A DIB section gives the target a
    // memory device context, which PresentToDc needs as its source. Both calls that pass false
    // leave the region empty, so every dirty rectangle in a test comes from the test's own steps.
    void SetUp() override {
        LibraryTest::SetUp();
        ASSERT_TRUE(MakePicture(m_target, 64, 48, 32, 2, kImageDibSection));
        ASSERT_EQ(0, m_canvas.SetTarget(&m_target, false));
        m_canvas.SetBackgroundColour(0x00336699, false);
    }

    // Declared before the canvas and therefore destroyed after it: the canvas holds a pointer to
    // this image.
    Image m_target;
    Canvas m_canvas;
};

TEST_F(CanvasTest, NothingDirtyDrawsNothing) {
    ProbeDrawable probe(RECT{0, 0, 20, 20}, 0xFF0000FF);
    ASSERT_EQ(0, m_canvas.Sprites().Add(&probe, 0, 0));
    ASSERT_EQ(0, m_canvas.Redraw(nullptr, nullptr, 0, 0));
    const auto before = PixelsOf(m_target);
    // Bounds queries are counted along with draws, so an empty redraw may not even ask the
    // drawable for its rectangle.
    const int calls = probe.renders + probe.renderClipped + probe.getBounds;
    DirtyRegion out;
    EXPECT_EQ(-1, m_canvas.Redraw(&out, nullptr, 0, 0));
    EXPECT_EQ(before, PixelsOf(m_target));
    EXPECT_EQ(calls, probe.renders + probe.renderClipped + probe.getBounds);
    EXPECT_EQ(0, out.Count());
}

TEST_F(CanvasTest, InvalidateAllRepaintsTheWholeTargetOnce) {
    // The probe overhangs the target on all four sides, yet the clips it receives must add up to
    // the target alone.
    ProbeDrawable probe(RECT{-10, -10, 100, 100}, 0xFF0000FF);
    ASSERT_EQ(0, m_canvas.Sprites().Add(&probe, 0, 0));
    ASSERT_EQ(0, m_canvas.Redraw(nullptr, nullptr, 0, 0));
    probe.clips.clear();
    ASSERT_EQ(0, m_canvas.InvalidateAll());
    DirtyRegion out;
    ASSERT_EQ(0, m_canvas.Redraw(&out, nullptr, 5, -3));
    // The target's area is 64 * 48 = 3072. A strip drawn twice would push the sum above that and a
    // gap would leave it below.
    long area = 0;
    for (const RECT& r : probe.clips) area += (r.right - r.left) * (r.bottom - r.top);
    EXPECT_EQ(64 * 48, area);
    // Reported moved by (5, -3) and cut to the target.
    const auto rects = RegionRects(&out);
    // The whole target {0, 0, 64, 48} moved by (5, -3) is {5, -3, 69, 45}; cutting it to 64 x 48
    // leaves {5, 0, 64, 45}.
    ASSERT_EQ(1u, rects.size());
    EXPECT_TRUE(SameRect(RECT{5, 0, 64, 45}, rects[0]));
}

TEST_F(CanvasTest, ATransparentDrawableIsNotDrawnButItsBoundsAreRepainted) {
    ProbeDrawable probe(RECT{4, 4, 12, 12}, 0xFF0000FF);
    ASSERT_EQ(0, m_canvas.Sprites().Add(&probe, 0, 0));
    // Alpha 0 skips the draw but not the repaint: the drawable is still dirty, so its bounds are
    // filled with the background colour. Without that, a drawable faded to nothing would stay
    // visible on the target.
    probe.SetAlpha(0);
    DirtyRegion out;
    ASSERT_EQ(0, m_canvas.Redraw(&out, nullptr, 0, 0));
    EXPECT_EQ(0, probe.renderClipped);
    const auto rects = RegionRects(&out);
    ASSERT_EQ(1u, rects.size());
    EXPECT_TRUE(SameRect(RECT{4, 4, 12, 12}, rects[0]));
    EXPECT_EQ(0x00336699u, m_target.GetPixel(5, 5));
}

TEST_F(CanvasTest, RenderChecksAndOwnerFilters) {
    Image other;
    ASSERT_TRUE(MakePicture(other, 32, 48, 32, 3));
    // The image must have the target's size: 32 columns against 64 answers 2. A null image answers
    // 1, and a canvas that has no target answers 2 whatever the image's size.
    EXPECT_EQ(2, m_canvas.Render(&other, 0, 0, true));
    EXPECT_EQ(1, m_canvas.Render(nullptr, 0, 0, true));
    Canvas noTarget;
    Image same;
    ASSERT_TRUE(MakePicture(same, 64, 48, 32, 4));
    EXPECT_EQ(2, noTarget.Render(&same, 0, 0, true));

    ProbeDrawable mine(RECT{0, 0, 8, 8}, 0xFF0000FF), theirs(RECT{8, 0, 16, 8}, 0xFFFF0000);
    mine.SetOwnerKey(7);
    theirs.SetOwnerKey(9);
    ASSERT_EQ(0, m_canvas.Sprites().Add(&mine, 0, 0));
    ASSERT_EQ(0, m_canvas.Sprites().Add(&theirs, 0, 0));
    // The filter compares each drawable's owner key with the key passed to Render, here 7. 0 draws
    // both drawables, 1 only the one with key 7, 2 only the other, and 3 neither.
    struct Case {
        std::int32_t filter;
        bool mineDrawn, theirsDrawn;
    };
    for (const Case& c : {Case{0, true, true}, Case{1, true, false}, Case{2, false, true},
                          Case{3, false, false}}) {
        // The same image serves all four cases, so each Render has to repaint the background too.
        // Otherwise the rectangle drawn under filter 1 would still be there under filter 2.
        ASSERT_EQ(0, m_canvas.Render(&same, c.filter, 7, true));
        EXPECT_EQ(c.mineDrawn, same.GetPixel(1, 1) == 0xFF0000FFu) << c.filter;
        EXPECT_EQ(c.theirsDrawn, same.GetPixel(9, 1) == 0xFFFF0000u) << c.filter;
    }
    // The flags set by Add must survive, because the canvas's own target has not been repainted
    // yet and the next Redraw depends on them.
    EXPECT_TRUE(mine.IsDirty()) << "Render leaves the dirty flags alone";
}

// Without the library the scaled background takes its failure path: the colour.
TEST_F(CanvasTest, ScaledBackgroundsWithoutTheLibraryShowTheColour) {
    Image background;
    ASSERT_TRUE(MakePicture(background, 40, 30, 32, 5));
    m_canvas.SetSource(&background, 0, 0, false);
    // Unloaded after the source is set but before a scaled view is requested, so the scaling
    // itself runs without the library.
    UnloadLibrary();
    ASSERT_TRUE(m_canvas.SetSourceRect(0, 0, 60, 48, nullptr));
    // The scaled picture exists even though scaling failed, so neither this pointer nor the answer
    // of SetSourceRect reveals the failure. Only the pixels do.
    ASSERT_NE(nullptr, m_canvas.Scaled());
    ASSERT_EQ(0, m_canvas.Redraw(nullptr, nullptr, 0, 0));
    EXPECT_EQ(0x00336699u, m_target.GetPixel(10, 10));
    EXPECT_EQ(1, m_canvas.SetZoom(3, 3, 64, 1.5));
    ASSERT_EQ(0, m_canvas.Redraw(nullptr, nullptr, 0, 0));
    EXPECT_EQ(0x00336699u, m_target.GetPixel(30, 20));
}

// A background larger than the target shown whole at the target's size is a scaled view: the
// target shows all of it, its far corner in the target's far corner.
TEST_F(CanvasTest, ALargerBackgroundShownWholeIsScaledDown) {
    Image background;
    ASSERT_TRUE(MakePicture(background, 128, 96, 32, 8));
    ASSERT_TRUE(background.FillValue(0xFF00FF00, nullptr));
    // Halving 128 x 96 to 64 x 48 moves this red quarter to {32, 24, 64, 48}. Target pixel (60,
    // 44) then comes from around (120, 88) and is red, while (3, 3) comes from around (6, 6) and
    // is green. The masks below leave the alpha byte out of the comparison.
    const RECT farQuarter = {64, 48, 128, 96};
    ASSERT_TRUE(background.FillValue(0xFFFF0000, &farQuarter));
    m_canvas.SetSource(&background, 0, 0, false);
    ASSERT_TRUE(m_canvas.SetSourceRect(0, 0, 64, 48, nullptr));
    ASSERT_NE(nullptr, m_canvas.Scaled());
    ASSERT_EQ(0, m_canvas.Redraw(nullptr, nullptr, 0, 0));
    EXPECT_EQ(0xFF0000u, m_target.GetPixel(60, 44) & 0xFFFFFF) << "unscaled, the top-left quarter's green";
    EXPECT_EQ(0x00FF00u, m_target.GetPixel(3, 3) & 0xFFFFFF);

    // The same request on a background of the target's size is the plain view.
    Image same;
    ASSERT_TRUE(MakePicture(same, 64, 48, 32, 9));
    // Replacing the source and asking for its full size must also get rid of the scaled copy made
    // for the larger background.
    m_canvas.SetSource(&same, 0, 0, false);
    EXPECT_TRUE(m_canvas.SetSourceRect(0, 0, 64, 48, nullptr));
    EXPECT_EQ(nullptr, m_canvas.Scaled());
}

TEST_F(CanvasTest, ZoomsThatCannotBeDrawnChangeNothing) {
    Image background;
    ASSERT_TRUE(MakePicture(background, 40, 30, 32, 6));
    m_canvas.SetSource(&background, 0, 0, false);
    // A valid zoom followed by a redraw gives the baseline: a scaled copy exists and the region is
    // empty. Anything a refused zoom changed would show against it.
    ASSERT_EQ(1, m_canvas.SetZoom(2, 2, 64, 1.5));
    ASSERT_EQ(0, m_canvas.Redraw(nullptr, nullptr, 0, 0));
    const Image* scaled = m_canvas.Scaled();
    ASSERT_NE(nullptr, scaled);
    // NaN fails every ordered comparison, so a check written only as "too large" would let it
    // through. At 1e9 the 40-pixel width would become 4e10, more than 32 bits can hold.
    for (double zoom : {std::numeric_limits<double>::infinity(),
                        std::numeric_limits<double>::quiet_NaN(), 1e9}) {
        EXPECT_EQ(0, m_canvas.SetZoom(2, 2, 100, zoom)) << zoom;
        EXPECT_EQ(scaled, m_canvas.Scaled());
        // A refusal must not invalidate either, or the next frame would repaint an unchanged
        // picture.
        EXPECT_EQ(0, m_canvas.Dirty().Count());
    }
    EXPECT_EQ(1, m_canvas.SetZoom(0, 0, 0, 1.0)) << "the identity drops the copy";
    EXPECT_EQ(nullptr, m_canvas.Scaled());
}

TEST_F(CanvasTest, PresentToDcCopiesTheRepaintedRectangles) {
    Image window;
    ASSERT_TRUE(MakePicture(window, 80, 60, 32, 7, kImageDibSection));
    ProbeDrawable probe(RECT{10, 10, 30, 20}, 0xFF00FF00);
    ASSERT_EQ(0, m_canvas.Sprites().Add(&probe, 0, 0));
    // The probe {10, 10, 30, 20} shown at (7, 5) covers {17, 15, 37, 25} in the window. Pixels
    // (17, 15) and (36, 24) are its first and last corners, and (16, 15) and (37, 24) lie one
    // column outside.
    ASSERT_EQ(0, m_canvas.PresentToDc(nullptr, window.MemoryDc(), nullptr, 7, 5));
    // GDI may batch its drawing, so the batch is flushed before the pixels are read directly from
    // the section's memory.
    GdiFlush();
    // Only the drawable's rectangle was dirty: it lands at (x + left, y + top).
    EXPECT_EQ(0x00FF00u, window.GetPixel(17, 15) & 0xFFFFFF);
    EXPECT_EQ(0x00FF00u, window.GetPixel(36, 24) & 0xFFFFFF);
    // Made with the same picture arguments as the window, so it shows what the window held before
    // the present.
    Image untouched;
    ASSERT_TRUE(MakePicture(untouched, 80, 60, 32, 7));
    EXPECT_EQ(untouched.GetPixel(16, 15), window.GetPixel(16, 15));
    EXPECT_EQ(untouched.GetPixel(37, 24), window.GetPixel(37, 24));
    // The first present used up the region, so a second one finds nothing to do.
    EXPECT_EQ(-1, m_canvas.PresentToDc(nullptr, window.MemoryDc(), nullptr, 7, 5));

    testsupport::MessageWindow messageWindow;
    ASSERT_NE(nullptr, messageWindow.Handle());
    ASSERT_EQ(0, m_canvas.InvalidateAll());
    // A window handle is enough without a device context, and this path has to empty the region as
    // well.
    EXPECT_EQ(0, m_canvas.PresentToDc(messageWindow.Handle(), nullptr, nullptr, 0, 0));
    EXPECT_EQ(0, m_canvas.Dirty().Count());
}

TEST_F(CanvasTest, PresentToDcWithoutAMemoryDcIsRefusedAndKeepsTheRegion) {
    Image heap;
    ASSERT_TRUE(MakePicture(heap, 64, 48, 32, 8));
    Canvas canvas;
    // Passing true marks the whole target dirty, which gives the refused present a region to keep.
    // This picture is not a DIB section and so has no memory device context to copy from.
    ASSERT_EQ(0, canvas.SetTarget(&heap, true));
    Image window;
    ASSERT_TRUE(MakePicture(window, 64, 48, 32, 9, kImageDibSection));
    EXPECT_EQ(1, canvas.PresentToDc(nullptr, window.MemoryDc(), nullptr, 0, 0));
    EXPECT_EQ(1, canvas.Dirty().Count());
    ASSERT_EQ(0, m_canvas.InvalidateAll());
    EXPECT_EQ(1, m_canvas.PresentToDc(nullptr, nullptr, nullptr, 0, 0)) << "no device context";
    EXPECT_EQ(1, m_canvas.Dirty().Count());
}

TEST_F(CanvasTest, PresentToSurfaceStaysInsideTheSurface) {
    // The surface is smaller than the 64 x 48 target, so the copy must be cut on the right and at
    // the bottom or it would write past the locked memory.
    FakeDdSurface surface(40, 30, testsupport::RgbFormat(32, 0xFF0000, 0x00FF00, 0x0000FF, 0));
    ASSERT_EQ(0, m_canvas.InvalidateAll());

    EXPECT_EQ(3, m_canvas.PresentToSurface(surface.Interface(), kPixelFormatPalette8, 0, 0));
    EXPECT_EQ(0, surface.lockCalls) << "refused before locking";
    EXPECT_EQ(1, m_canvas.Dirty().Count());

    // A failed lock writes nothing and must keep the region, since the same rectangles are still
    // missing from the surface. The successful present further down relies on that, with no new
    // invalidation in between.
    surface.failLock = true;
    EXPECT_EQ(1, m_canvas.PresentToSurface(surface.Interface(), kPixelFormatXrgb32, 6, 4));
    EXPECT_EQ(1, m_canvas.Dirty().Count()) << "kept for the next present";
    EXPECT_TRUE(surface.OnlyAreaWritten(RECT{0, 0, 0, 0}));

    surface.failLock = false;
    ASSERT_EQ(0, m_canvas.PresentToSurface(surface.Interface(), kPixelFormatXrgb32, 6, 4));
    EXPECT_EQ(0, m_canvas.Dirty().Count());
    // At (6, 4) the 40 x 30 surface has room for 34 x 26 pixels of the target. The two pixels
    // below are the first and last corners of that area.
    EXPECT_TRUE(surface.OnlyAreaWritten(RECT{6, 4, 40, 30}));
    EXPECT_EQ(0x336699u, surface.Pixel32(6, 4));
    EXPECT_EQ(0x336699u, surface.Pixel32(39, 29));
    // One unlock for the one lock that succeeded; the failed lock must not be paired with an
    // unlock.
    EXPECT_EQ(1, surface.unlocks);
    EXPECT_EQ(-1, m_canvas.PresentToSurface(surface.Interface(), kPixelFormatXrgb32, 6, 4));
}

TEST_F(CanvasTest, AnIndexedTargetIsPresentedThroughTheGreyPalette) {
    Image indexed;
    ASSERT_EQ(0, indexed.Create(16, 8, 8, 0));
    Canvas canvas;
    ASSERT_EQ(0, canvas.SetTarget(&indexed, true));
    canvas.SetBackgroundColour(0x00401020, true);  // an 8-bit target is filled with the red byte
    FakeDdSurface surface(16, 8, testsupport::RgbFormat(32, 0xFF0000, 0x00FF00, 0x0000FF, 0));
    ASSERT_EQ(0, canvas.PresentToSurface(surface.Interface(), kPixelFormatXrgb32, 0, 0));
    ASSERT_NE(nullptr, indexed.Palette());
    // The target stores the index 0x40, the red byte of 0x00401020. The grey palette turns index
    // 0x40 into the colour 0x404040, which is what reaches the 32-bit surface.
    EXPECT_EQ(0x40u, indexed.GetPixel(3, 3));
    EXPECT_EQ(0x404040u, surface.Pixel32(3, 3));
    EXPECT_TRUE(surface.OnlyAreaWritten(RECT{0, 0, 16, 8}));
}

// Into a real Wine DirectDraw surface, smaller than the target, in its own 5-6-5 format.
TEST_F(CanvasTest, PresentToAWineDirectDrawSurface) {
    testsupport::OffscreenDirectDraw direct(40, 30, 16, 0xF800, 0x07E0, 0x001F);
    ASSERT_TRUE(direct.Ready());
    // Every surface pixel gets a marker value first, so a write outside the presented area shows
    // up as a changed pixel.
    ASSERT_TRUE(direct.ForEachPixel(
        [](DWORD, DWORD, std::uint8_t* p) { *reinterpret_cast<std::uint16_t*>(p) = 0xABCD; }));
    Image background;
    ASSERT_TRUE(MakePicture(background, 64, 48, 32, 10));
    m_canvas.SetSource(&background, 0, 0, true);
    // PresentToSurface takes the format from its caller, so the surface is classified before it is
    // presented to.
    const std::int32_t format = ClassifyPixelFormat(direct.Surface(), nullptr, nullptr);
    ASSERT_EQ(kPixelFormatRgb565, format);
    ASSERT_EQ(0, m_canvas.PresentToSurface(direct.Surface(), format, 6, 4));
    int wrong = 0;
    ASSERT_TRUE(direct.ForEachPixel([&](DWORD x, DWORD y, std::uint8_t* p) {
        const std::uint16_t got = *reinterpret_cast<std::uint16_t*>(p);
        std::uint16_t want = 0xABCD;
        // Only the left and top edges need a test: the target placed at (6, 4) would reach (70,
        // 52), beyond the surface's 40 x 30.
        if (x >= 6 && y >= 4) {
            const std::uint32_t c = background.GetPixel(x - 6, y - 4);
            // Each channel keeps its top bits and is not rounded. For 0x336699 the parts are
            // 0x3000, 0x0320 and 0x0013, together 0x3333.
            want = static_cast<std::uint16_t>(((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) |
                                              ((c >> 3) & 0x001F));
        }
        wrong += got != want;
    }));
    EXPECT_EQ(0, wrong);

    // The surface's own device context.
    ASSERT_EQ(0, m_canvas.InvalidateAll());
    EXPECT_EQ(0, m_canvas.PresentToDc(nullptr, nullptr, direct.Surface(), 0, 0));
    EXPECT_EQ(0, m_canvas.Dirty().Count());
}

}  // namespace
