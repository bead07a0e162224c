// Crossfade (53), mosaics (68, 69) and invert (70) against per-pixel formulas, and in mode 2
// on the fake DirectDraw surface and once on a Wine offscreen surface.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "effects/transitions/transition_routines.h"
#include "graphics/compose/blend_tables.h"
#include "graphics/compose/pixel_format.h"
#include "graphics/image/image.h"
#include "graphics/surfaces/surface_effects.h"
#include "tests/effects/transitions/recording_surface_port.h"
#include "tests/graphics/pixel_configs.h"
#include "tests/support/coded_picture.h"
#include "tests/support/fake_dd_surface.h"
#include "tests/support/wine_direct_draw.h"

namespace SORAHANE_TEST_FILE {
namespace {

using testsupport::CodedPicture;
using testsupport::PixelAt;
using transtest::DirectDrawPicture;
using transtest::RecordingSurfacePort;

using Pixels = std::vector<std::uint32_t>;
// Flattens the picture row by row, so pixel (x, y) lands at index y * Width() + x. Comparing two
// such vectors also covers the pixels outside the drawn rectangle, which catches stray writes.
Pixels PixelsOf(Image& image) {
    Pixels out;
    for (std::int32_t y = 0; y < image.Height(); ++y)
        for (std::int32_t x = 0; x < image.Width(); ++x) out.push_back(PixelAt(image, x, y));
    return out;
}

// Both ends of the partial range, the neighbours of the halfway point, and the step from 251 to
// 252. With the mosaic formula ((255 - p) >> 2) + 1 these give cells from 64 at p = 1 through 32
// at p = 128 down to 2 at p = 251, then 1 from p = 252.
constexpr std::int32_t kPhases[] = {1, 2, 64, 127, 128, 129, 192, 251, 252, 255};
// Inside, at negative offsets and past the edges of the 24 x 14 destination.
constexpr POINT kPlaces[] = {{3, 2}, {-4, -3}, {17, 10}};

// A 24 x 14 destination and a 13 x 7 source with alpha 0x80 (so that a blend shows).
void MakePictures(Image& destination, Image& source) {
    // A failed ASSERT returns only from this helper, not from the calling test, which goes on and
    // reports its own mismatches. The two pictures get different last arguments, so a result that
    // takes its alpha from the wrong picture shows up.
    ASSERT_TRUE(CodedPicture(destination, 24, 14, 0x55));
    ASSERT_TRUE(CodedPicture(source, 13, 7, 0x80));
}

// Half-open test against the 13 x 7 source placed at the given point; the sizes must match
// MakePictures. For (-4, -3) it accepts x below 9 and y below 4, and the loops over the
// destination cut off the negative part.
bool Drawn(std::int32_t x, std::int32_t y, POINT at) {
    return x >= at.x && x < at.x + 13 && y >= at.y && y < at.y + 7;
}

// The two weights are 256 - p and p - 1, which add up to 255 at each phase: p = 64 gives 192 for
// the destination and 63 for the source. Phases from 1 to 255 keep both table rows within 0 to
// 255.
TEST(CrossfadeRoutine, CopyModeWeighsEachChannelByTheTablesAndKeepsAlpha) {
    testsupport::PixelConfigScope plain(testsupport::PixelConfig::PlainKernels);
    // The expected values read g_blendTables directly, so the tables have to be filled before the
    // first comparison.
    InitBlendTables();
    const auto& m = g_blendTables.multiply;
    for (std::int32_t p : kPhases) {
        for (POINT at : kPlaces) {
            Image destination, source, before;
            MakePictures(destination, source);
            // The routine overwrites its destination, so a second, identically built picture keeps
            // the old pixels for the formula. Building the source again yields the same source.
            MakePictures(before, source);
            ASSERT_EQ(0, RunTransitionEffect(53, &destination, &source, p, at.x, at.y, 0,
                                             nullptr));
            for (std::int32_t y = 0; y < 14; ++y) {
                for (std::int32_t x = 0; x < 24; ++x) {
                    const std::uint32_t d = PixelAt(before, x, y);
                    std::uint32_t want = d;
                    if (Drawn(x, y, at)) {
                        // Shifts back into source coordinates: with the source at (-4, -3),
                        // destination pixel (0, 0) shows source pixel (4, 3).
                        const std::uint32_t s = PixelAt(source, x - at.x, y - at.y);
                        // Only the destination's alpha enters the result; the loop below runs over
                        // shifts 0, 8 and 16 and never reaches the top byte.
                        want = d & 0xFF000000u;
                        for (int shift = 0; shift < 24; shift += 8) {
                            // The sum has to stay within 255, since it is ORed into place and a
                            // larger one would spill into the next channel.
                            const std::uint32_t c = m[256 - p][(d >> shift) & 0xFF] +
                                                    m[p - 1][(s >> shift) & 0xFF];
                            want |= c << shift;
                        }
                    }
                    ASSERT_EQ(want, PixelAt(destination, x, y))
                        << "p " << p << " at " << at.x << "," << at.y << " pixel " << x << ","
                        << y;
                }
            }
        }
    }
}

TEST(CrossfadeRoutine, BlendModeIsTableBlendTypeZeroAtOneLessThanTheProgress) {
    for (std::int32_t p : kPhases) {
        for (POINT at : kPlaces) {
            Image destination, source, expected;
            MakePictures(destination, source);
            MakePictures(expected, source);
            // The strength is p - 1, so the phases 1 to 255 become 0 to 254 and fit the byte
            // without wrapping.
            expected.BlendTable(0, &source, static_cast<std::uint8_t>(p - 1), at.x, at.y,
                                nullptr);
            ASSERT_EQ(0, RunTransitionEffect(53, &destination, &source, p, at.x, at.y, 1,
                                             nullptr));
            EXPECT_EQ(PixelsOf(expected), PixelsOf(destination)) << "p " << p;
            // At p = 1 the strength is 0 and the destination must stay as it was. This is checked
            // against a fresh picture, because the comparison above would also pass if both calls
            // altered the pixels in the same way.
            if (p == 1) {
                Image untouched;
                MakePictures(untouched, source);
                EXPECT_EQ(PixelsOf(untouched), PixelsOf(destination));
            }
        }
    }
}

TEST(CrossfadeRoutine, Mode2DrawsOnlyTheWholeSourceAndOtherwiseAnswersMinusOne) {
    // The port is not passed to the routine, yet it records the blits made there, so it has to
    // stay alive across all the calls.
    RecordingSurfacePort port;
    DirectDrawPicture destination, source;
    ASSERT_EQ(0, destination.Create(24, 14, 32, false));
    ASSERT_EQ(0, source.Create(13, 7, 32, false));
    // The mode argument is 0 here; it is the DirectDrawPicture operands that lead to the surface
    // port. Partial progress, tested at both ends, is refused with -1, while progress 0 succeeds
    // without drawing.
    EXPECT_EQ(-1, RunTransitionEffect(53, &destination, &source, 1, 0, 0, 0, nullptr));
    EXPECT_EQ(-1, RunTransitionEffect(53, &destination, &source, 255, 0, 0, 0, nullptr));
    EXPECT_EQ(0, RunTransitionEffect(53, &destination, &source, 0, 0, 0, 0, nullptr));
    EXPECT_TRUE(port.blits.empty());
    EXPECT_EQ(0, RunTransitionEffect(53, &destination, &source, 256, 2, 3, 0, nullptr));
    // Must be a fatal check, because the next lines index the first blit.
    ASSERT_EQ(1u, port.blits.size());
    EXPECT_EQ(2, port.blits[0].x);
    EXPECT_EQ(13, port.blits[0].rect.right);
}

// The expected picture is built in two steps: the source is drawn as the mode demands, then the
// filter runs over the drawn rectangle of the result. In mode 1 the filter therefore sees blended
// pixels, not those of the source.
TEST(FilterRoutines, MosaicAndInvertInImageModesFollowTheirFormulas) {
    for (std::int32_t routine : {68, 69, 70}) {
        for (std::int32_t mode : {0, 1}) {
            for (std::int32_t p : kPhases) {
                for (POINT at : kPlaces) {
                    SCOPED_TRACE(testing::Message() << "routine " << routine << " mode " << mode
                                                    << " p " << p << " at " << at.x << ","
                                                    << at.y);
                    Image destination, source, expected;
                    MakePictures(destination, source);
                    MakePictures(expected, source);
                    if (mode == 0) {
                        expected.Blit(&source, at.x, at.y, nullptr, false);
                    } else {
                        expected.AlphaBlend(&source, at.x, at.y, nullptr, false);
                    }
                    // Left unclipped on purpose of the test's places: at (17, 10) it reaches to
                    // (30, 17), beyond the 24 x 14 picture, so Mosaic has to cope with such a
                    // rectangle.
                    const RECT drawn = {at.x, at.y, at.x + 13, at.y + 7};
                    // The phase plays no part here: invert is expected in full at each tested
                    // progress from 1 to 255.
                    if (routine == 70) {
                        // Colour bytes inverted, alpha kept.
                        for (std::int32_t y = 0; y < 14; ++y)
                            for (std::int32_t x = 0; x < 24; ++x)
                                if (Drawn(x, y, at))
                                    expected.SetPixel(x, y, PixelAt(expected, x, y) ^ 0xFFFFFFu);
                    } else if (p < 252) {
                        // Cells of ((255 - p) >> 2) + 1; from 252 on cells of 1 change nothing.
                        ASSERT_EQ(0, expected.Mosaic(((255 - p) >> 2) + 1, routine - 68, &drawn));
                    }
                    const std::int32_t result =
                        RunTransitionEffect(routine, &destination, &source, p, at.x, at.y, mode,
                                            nullptr);
                    EXPECT_EQ(0, result);
                    EXPECT_EQ(PixelsOf(expected), PixelsOf(destination));
                }
            }
        }
    }
}

// Outside 1 to 255 the filters drop out: 256 and 300 must show the source unfiltered, even for
// invert, which is still at full effect at 255. The place (-4, 3) adds clipping at the left edge.
TEST(FilterRoutines, ProgressAtOrBelowZeroDrawsNothingAndFrom256ThePlainSource) {
    for (std::int32_t routine : {53, 68, 69, 70}) {
        for (std::int32_t p : {-3, 0, 256, 300}) {
            Image destination, source, expected;
            MakePictures(destination, source);
            MakePictures(expected, source);
            if (p >= 256) expected.Blit(&source, -4, 3, nullptr, false);
            EXPECT_EQ(0, RunTransitionEffect(routine, &destination, &source, p, -4, 3, 0,
                                             nullptr));
            EXPECT_EQ(PixelsOf(expected), PixelsOf(destination)) << routine << " p " << p;
        }
    }
}

// Mode 2 on the fake surface: the destination clip (2, 1)-(20, 12) of a 24 x 14 target, the
// source drawn at (5, 4), so the filtered area is (5, 4)-(18, 11).
struct Mode2Rig {
    // Declared first, so the port is constructed before the pictures and destroyed after them.
    RecordingSurfacePort port;
    DirectDrawPicture destination, source;
    // Source position plus its 13 x 7 size. Tests that use this rig have to pass (5, 4) to the
    // routine, or the area checks no longer fit. It lies strictly inside the destination clip, so
    // a filter run over the whole clip would be noticed.
    RECT area = {5, 4, 18, 11};
    Mode2Rig() {
        port.destinationClip = RECT{2, 1, 20, 12};
        // EXPECT rather than ASSERT, because the fatal form contains a return statement that a
        // constructor cannot use.
        EXPECT_EQ(0, destination.Create(24, 14, 32, false));
        // A 32-bit source: its format must not be taken for the target's.
        EXPECT_EQ(0, source.Create(13, 7, 32, false));
    }
    // Pixels of the area of the surface get values, the rest stays guard bytes.
    void Paint(testsupport::FakeDdSurface& surface) {
        // The value depends on the coordinates alone, so two surfaces of one format painted by
        // this get equal contents. The unsigned constants make the product wrap instead of
        // overflowing a signed type.
        for (LONG y = area.top; y < area.bottom; ++y)
            for (LONG x = area.left; x < area.right; ++x)
                surface.SetPixel32(x, y, static_cast<std::uint32_t>(x * 2654435761u + y * 40503u));
    }
};

// Has to agree with kPixelFormatRgb565, which the tests pass when they compute the model from raw
// memory.
DDPIXELFORMAT Format565() { return testsupport::RgbFormat(16, 0xF800, 0x07E0, 0x001F, 0); }

// The model receives the mosaic directly through MosaicSurfaceMemory, the target through the
// routine. The recorded blit leaves the target's pixels alone, so both filters start from the same
// painted values.
TEST(FilterRoutines, Mode2MosaicWorksInTheLockedTargetsOwnFormatAndWaitsForTheBlit) {
    for (std::int32_t routine : {68, 69}) {
        for (std::int32_t p : {1, 128, 251}) {
            Mode2Rig rig;
            testsupport::FakeDdSurface target(24, 14, Format565()), model(24, 14, Format565());
            rig.Paint(target);
            rig.Paint(model);
            // The blit of the whole source is still pending: only a waiting lock succeeds.
            target.stillDrawing = true;
            rig.port.target = target.Interface();
            ASSERT_EQ(0, RunTransitionEffect(routine, &rig.destination, &rig.source, p, 5, 4, 0,
                                             nullptr));
            ASSERT_EQ(1u, rig.port.blits.size());  // the whole source first
            EXPECT_EQ(13, rig.port.blits[0].rect.right);
            EXPECT_EQ(1, target.locks);
            EXPECT_EQ(1, target.unlocks);
            EXPECT_TRUE(target.OnlyAreaWritten(rig.area));
            DDSURFACEDESC2 desc = {};
            desc.dwSize = sizeof(desc);
            // The lock yields the memory address and the pitch in bytes that the direct call
            // needs; DirectDraw requires dwSize to be set beforehand.
            ASSERT_EQ(DD_OK, model.Interface()->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr));
            RECT clip = rig.port.destinationClip;
            const RECT drawn = {5, 4, 18, 11};
            // Cell sizes for the three phases are 64, 32 and 2. The last argument is 0 for routine
            // 68 and 1 for 69.
            ASSERT_EQ(0, MosaicSurfaceMemory(kPixelFormatRgb565,
                                             static_cast<std::uint8_t*>(desc.lpSurface),
                                             desc.lPitch, &drawn, &clip, ((255 - p) >> 2) + 1,
                                             static_cast<std::uint8_t>(routine - 68)));
            for (LONG y = 0; y < 14; ++y)
                for (LONG x = 0; x < 24; ++x)
                    ASSERT_EQ(model.Pixel32(x, y), target.Pixel32(x, y))
                        << routine << " p " << p << " pixel " << x << "," << y;
        }
    }
}

TEST(FilterRoutines, Mode2InvertFlipsTheColourBitsOfTheLockedFormat) {
    struct Case {
        DDPIXELFORMAT format;
        // The bits that must flip within one pixel. For 565 that is all 16, so 0xD951 becomes
        // 0x26AE; in the 32-bit format the alpha byte stays out. Taking the mask from the 32-bit
        // source would fail the first case.
        std::uint32_t colourBits;
    } cases[] = {{Format565(), 0xFFFF},
                 {testsupport::RgbFormat(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u), 0xFFFFFF}};
    for (const Case& c : cases) {
        Mode2Rig rig;
        testsupport::FakeDdSurface target(24, 14, c.format);
        rig.Paint(target);
        testsupport::FakeDdSurface before(24, 14, c.format);
        rig.Paint(before);
        rig.port.target = target.Interface();
        // Passes 2 as the mode, where the mosaic tests on surfaces pass 0.
        ASSERT_EQ(0, RunTransitionEffect(70, &rig.destination, &rig.source, 128, 5, 4, 2,
                                         nullptr));
        EXPECT_TRUE(target.OnlyAreaWritten(rig.area));
        for (LONG y = rig.area.top; y < rig.area.bottom; ++y)
            for (LONG x = rig.area.left; x < rig.area.right; ++x)
                ASSERT_EQ(before.Pixel32(x, y) ^ c.colourBits, target.Pixel32(x, y));
    }
}

TEST(FilterRoutines, Mode2LockAndUnlockFailuresAnswerThreeAndFour) {
    for (std::int32_t routine : {68, 69, 70}) {
        Mode2Rig rig;
        testsupport::FakeDdSurface target(24, 14, Format565());
        rig.port.target = target.Interface();
        target.failLock = true;
        EXPECT_EQ(3, RunTransitionEffect(routine, &rig.destination, &rig.source, 100, 5, 4, 0,
                                         nullptr));
        // A lock that failed must not be followed by an unlock.
        EXPECT_EQ(0, target.unlocks);
        // Locking works again, so the second call gets as far as the unlock and reports 4 instead
        // of 3.
        target.failLock = false;
        target.failUnlock = true;
        EXPECT_EQ(4, RunTransitionEffect(routine, &rig.destination, &rig.source, 100, 5, 4, 0,
                                         nullptr));
        EXPECT_TRUE(target.OnlyPixelsWritten());
    }
}

// Repeats the mosaic check on memory laid out by a DirectDraw implementation, with the fake
// surface serving only as the model.
TEST(FilterRoutines, Mode2MosaicOnAWineOffscreenSurface) {
    testsupport::OffscreenDirectDraw wine(24, 14, 16, 0xF800, 0x07E0, 0x001F);
    ASSERT_TRUE(wine.Ready());
    Mode2Rig rig;
    testsupport::FakeDdSurface model(24, 14, Format565());
    DDSURFACEDESC2 desc = {};
    desc.dwSize = sizeof(desc);
    ASSERT_EQ(DD_OK, wine.Surface()->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr));
    for (LONG y = 0; y < 14; ++y)
        for (LONG x = 0; x < 24; ++x) {
            // Both surfaces get the same 16-bit value. At (5, 4) the sum wraps to 0x1717D951, of
            // which 0xD951 is kept.
            const auto v = static_cast<std::uint16_t>(x * 2654435761u + y * 40503u);
            // The pitch counts bytes, so the row is found through a byte pointer before the cast
            // to 16-bit pixels.
            reinterpret_cast<std::uint16_t*>(static_cast<std::uint8_t*>(desc.lpSurface) +
                                             y * desc.lPitch)[x] = v;
            model.SetPixel32(x, y, v);
        }
    // Released before the run, since the routine takes its own lock on this surface.
    ASSERT_EQ(DD_OK, wine.Surface()->Unlock(nullptr));
    rig.port.target = wine.Surface();
    // Progress 200 gives cells of (55 >> 2) + 1 = 14, and routine 68 corresponds to type 0 in the
    // model call below.
    ASSERT_EQ(0, RunTransitionEffect(68, &rig.destination, &rig.source, 200, 5, 4, 0, nullptr));
    DDSURFACEDESC2 modelDesc = {};
    modelDesc.dwSize = sizeof(modelDesc);
    ASSERT_EQ(DD_OK, model.Interface()->Lock(nullptr, &modelDesc, DDLOCK_WAIT, nullptr));
    RECT clip = rig.port.destinationClip;
    const RECT drawn = {5, 4, 18, 11};
    ASSERT_EQ(0, MosaicSurfaceMemory(kPixelFormatRgb565,
                                     static_cast<std::uint8_t*>(modelDesc.lpSurface),
                                     modelDesc.lPitch, &drawn, &clip, ((255 - 200) >> 2) + 1, 0));
    // Collects the result in a flag, so a wrong picture fails once rather than at each pixel.
    bool same = true;
    ASSERT_TRUE(wine.ForEachPixel([&](DWORD x, DWORD y, const std::uint8_t* bytes) {
        // The low byte comes first in memory: 0x51, 0xD9 reads as 0xD951.
        const std::uint32_t v = bytes[0] | bytes[1] << 8;
        if (v != model.Pixel32(x, y)) same = false;
    }));
    EXPECT_TRUE(same);
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
