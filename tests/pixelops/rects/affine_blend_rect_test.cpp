// AffineBlendRect and its matrix form: exact identity, rotation and mirror mappings, filling
// outside the picture, bilinear neighbours, the result codes and the refused mappings.
#include <cmath>
#include <limits>
#include <string>

#include "tests/pixelops/rects/rect_test_support.h"

using namespace pixelops;
using namespace pixelopstest;

namespace {

// Adds two shorthands to the rectangle fixture: a call with full opacity and defaults for the
// rarely used arguments, and the corner points of an unscaled placement.
class AffineBlendRectTest : public RectTest {
protected:
    static std::int32_t Affine(TestSurface& dest, TestSurface* src, const AffineBlendPoints& p,
                               const RECT* from = nullptr, std::int32_t mode = 0,
                               std::int32_t type = 0, std::uint32_t hold = 0,
                               std::uint32_t fill = 0, std::uint32_t fillColour = 0,
                               const RECT* clip = nullptr) {
        return AffineBlendRect(&dest, src, &p, from, mode, type, 255, hold, fill, fillColour, clip);
    }
    // The outer corners of a w x h picture placed unscaled at (x, y).
    static AffineBlendPoints Placed(double x, double y, int w, int h) {
        // Pixel centres lie on whole numbers, so the outer edges lie half a pixel further out. The
        // three points are where the source's top-left, top-right and bottom-left corners land;
        // the fourth follows from them. Placed(2, 1, 4, 3) runs from 1.5 to 5.5 across and 0.5 to
        // 3.5 down, covering columns 2 to 5 and rows 1 to 3.
        return AffineBlendPoints{x - 0.5, y - 0.5, x + w - 0.5, y - 0.5, x - 0.5, y + h - 0.5};
    }
};

// How often a recording kernel ran and the source steps of its latest call, in 16.16 fixed point:
// du along the source row and dv across rows for each destination pixel.
struct StepRecord {
    int calls;
    std::int32_t du, dv;
};
// Globals, because a kernel is a plain function pointer with nowhere to carry a context. Each run
// must clear them first.
StepRecord g_affine, g_stretch;

// Stands in for an affine row kernel, so its parameters and calling convention must match that
// slot's. It draws nothing.
void QMXGL_CALL RecordAffine(Pixel*, std::int32_t, const void*, std::int32_t, std::int32_t,
                             std::int32_t du, std::int32_t dv, std::int32_t) {
    g_affine = StepRecord{g_affine.calls + 1, du, dv};
}
// A stretched row stays on one source row, so this kernel gets no dv and 0 is stored.
void QMXGL_CALL RecordStretch(Pixel*, std::int32_t, const Pixel*, std::int32_t, std::int32_t du) {
    g_stretch = StepRecord{g_stretch.calls + 1, du, 0};
}

}  // namespace

// Maps a picture without scaling in five orientations, so every destination pixel must equal
// exactly one source pixel. Each case gives the inverse mapping as two small functions, and the
// check walks the destination rather than the source.
TEST_F(AffineBlendRectTest, UnscaledRotatedAndMirroredMappingsAreExact) {
    const int w = 5, h = 3;
    struct Case {
        const char* name;
        AffineBlendPoints points;
        int destW, destH;
        // The source pixel that lands on destination pixel (x, y).
        int (*sourceX)(int x, int y);
        int (*sourceY)(int x, int y);
    };
    // In the clockwise turn the source's top-left corner goes to the top right of a 3 x 5 area.
    // Destination (0, 0) then reads source x = 0 and y = 3 - 1 - 0 = 2, the bottom-left pixel.
    const Case cases[] = {
        {"unscaled", Placed(0, 0, w, h), w, h, [](int x, int) { return x; },
         [](int, int y) { return y; }},
        {"quarter turn clockwise", {h - 0.5, -0.5, h - 0.5, w - 0.5, -0.5, -0.5}, h, w,
         [](int, int y) { return y; }, [](int x, int) { return h - 1 - x; }},
        {"quarter turn anticlockwise", {-0.5, w - 0.5, -0.5, -0.5, h - 0.5, w - 0.5}, h, w,
         [](int, int y) { return w - 1 - y; }, [](int x, int) { return x; }},
        {"mirrored", {w - 0.5, -0.5, -0.5, -0.5, w - 0.5, h - 0.5}, w, h,
         [](int x, int) { return w - 1 - x; }, [](int, int y) { return y; }},
        {"upside down", {-0.5, h - 0.5, w - 0.5, h - 0.5, -0.5, -0.5}, w, h,
         [](int x, int) { return x; }, [](int, int y) { return h - 1 - y; }},
    };
    // Bilinear sampling must give the same pixels as nearest here, because each sample falls
    // exactly on a source pixel centre and the neighbours get no weight.
    for (int type : {0, 1}) {
        for (bool bottomUp : {false, true}) {
            for (const Case& c : cases) {
                TestSurface src(w, h, 4, bottomUp);
                src.Randomise(type * 10 + bottomUp);
                // Source and destination have opposite row orders, so a mix-up of the two would
                // show. The extra two columns and rows leave a border one pixel wide that must
                // keep its fill.
                TestSurface dest(c.destW + 2, c.destH + 2, 4, !bottomUp);
                dest.Fill(0x99999999);
                // Moved one pixel right and down.
                AffineBlendPoints p = c.points;
                // All three points move together; shifting just some of them would shear or scale
                // the picture.
                p.x0 += 1, p.x1 += 1, p.x2 += 1, p.y0 += 1, p.y1 += 1, p.y2 += 1;
                const std::string name = std::string(c.name) + (type ? " bilinear" : " nearest") +
                                         (bottomUp ? " bu" : "");
                // Set to a marker value first, so that the rectangle checked afterwards must have
                // been written by this call.
                g_lastUpdatedRect = kUntouched;
                ASSERT_EQ(0, Affine(dest, &src, p, nullptr, 0, type)) << name;
                ExpectLastUpdated(1, 1, 1 + c.destW, 1 + c.destH, name.c_str());
                const RECT drawn = {1, 1, 1 + c.destW, 1 + c.destH};
                // Positions inside the drawn area are moved back by one before the inverse mapping
                // is applied. Anything outside it must still be 99999999.
                for (int y = 0; y < dest.Height(); ++y)
                    for (int x = 0; x < dest.Width(); ++x)
                        ASSERT_EQ(Inside(x, y, drawn)
                                      ? src.At(c.sourceX(x - 1, y - 1), c.sourceY(x - 1, y - 1))
                                      : 0x99999999u,
                                  dest.At(x, y))
                            << name << " at " << x << "," << y;
            }
        }
    }
}

// Replaces both copy kernels with recorders to see which one a mapping reaches and with what
// steps.
TEST_F(AffineBlendRectTest, RowsThatKeepTheSourceRowUseTheStretchedKernels) {
    SetSlotKernel(kWordAffineCopyLine, reinterpret_cast<PixelOperation>(RecordAffine));
    SetSlotKernel(kWordStretchCopyLine, reinterpret_cast<PixelOperation>(RecordStretch));
    TestSurface src(4, 3), dest(8, 8);
    g_affine = g_stretch = StepRecord{};
    // Unscaled and level: one call for each of the three rows, and a step of 65536, which is 1.0
    // in 16.16.
    ASSERT_EQ(0, Affine(dest, &src, Placed(0, 0, 4, 3)));
    EXPECT_EQ(0, g_affine.calls);
    EXPECT_EQ(3, g_stretch.calls);
    EXPECT_EQ(65536, g_stretch.du);
    g_affine = g_stretch = StepRecord{};
    // The same 4 x 3 picture turned a quarter clockwise is 3 wide and 4 high, hence four calls.
    // Moving one pixel right in the destination stays in the same source column (du = 0) and goes
    // up one source row (dv = -65536).
    ASSERT_EQ(0, Affine(dest, &src, {2.5, -0.5, 2.5, 3.5, -0.5, -0.5}));
    EXPECT_EQ(0, g_stretch.calls);
    EXPECT_EQ(4, g_affine.calls);
    EXPECT_EQ(0, g_affine.du);
    EXPECT_EQ(-65536, g_affine.dv);
}

TEST_F(AffineBlendRectTest, FillOutsideCoversTheClipArea) {
    // The alpha byte is zero, so the results show whether the fill writes its colour as given or
    // is blended.
    const Pixel kFill = 0x00ABCDEF;
    for (std::uint32_t hold : {0u, 1u}) {
        TestSurface src(3, 2), dest(8, 6);
        src.Fill(0x11223344);
        dest.Fill(0x55000000);
        // The clip reaches one pixel beyond the picture on the left, top and bottom and two on the
        // right, and the destination reaches beyond the clip, so all three zones are present.
        const RECT clip = {1, 1, 7, 5};
        const RECT image = {2, 2, 5, 4};
        ASSERT_EQ(0, Affine(dest, &src, Placed(2, 2, 3, 2), nullptr, 0, 0, hold, 1, kFill, &clip));
        // With filling on, the recorded area is the whole clip rather than the picture's 2, 2, 5,
        // 4.
        ExpectLastUpdated(1, 1, 7, 5, "fill outside");
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) {
                // Outside the clip nothing changes. The hold flag keeps the destination's alpha 55
                // for picture and fill alike, giving 55223344 and 55ABCDEF; without it both write
                // their own alpha.
                Pixel expected = 0x55000000;
                if (Inside(x, y, image))
                    expected = hold ? 0x55223344 : 0x11223344;
                else if (Inside(x, y, clip))
                    expected = hold ? 0x55ABCDEF : kFill;
                ASSERT_EQ(expected, dest.At(x, y)) << hold << " at " << x << "," << y;
            }
    }
}

// Samples near the edge of a source rectangle need a neighbour from outside it. Type 1 stays
// within the rectangle, while type 0x11 may use the rest of the bitmap.
TEST_F(AffineBlendRectTest, BilinearNeighboursFromTheRectangleOrTheWholeBitmap) {
    TestSurface src(4, 1);
    const int ramp[4] = {0, 64, 128, 192};
    // The ramp is in the lowest colour byte alone, under an opaque alpha, so a wrong neighbour
    // shows directly in the number.
    for (int i = 0; i < 4; ++i) src.At(i, 0) = 0xFF000000 | ramp[i];
    const RECT middle = {1, 0, 3, 1};
    // Twice as wide: the first sample lies a quarter pixel left of column 1's centre.
    const AffineBlendPoints twice = {-0.5, -0.5, 3.5, -0.5, -0.5, 0.5};
    // The first sample is at source x = 0.75. Held to the rectangle, both neighbours are column 1,
    // giving 64. From the whole bitmap, column 0 has weight 0.25 and column 1 has 0.75: 0 * 0.25 +
    // 64 * 0.75 = 48.
    const struct {
        std::int32_t type;
        int first;
    } cases[] = {{1, 64}, {0x11, 48}};
    for (const auto& c : cases) {
        TestSurface dest(4, 1);
        ASSERT_EQ(0, Affine(dest, &src, twice, &middle, 0, c.type)) << c.type;
        EXPECT_EQ(0xFF000000u | c.first, dest.At(0, 0)) << c.type;
    }
}

// Runs the calls that end early and pins their answers: 3 for a bad source rectangle, -1 for an
// empty clip, 4 for a picture wholly outside the clip, -2 when no pixel centre is covered, and
// kRectRefused for a mapping or mode that cannot be drawn.
TEST_F(AffineBlendRectTest, ResultCodesAndRefusedMappings) {
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    const double kInf = std::numeric_limits<double>::infinity();
    // The source is 4 x 3, so a right edge of 5 is one too far. The empty rectangle has equal left
    // and right edges.
    const RECT beyond = {0, 0, 5, 3}, empty = {2, 1, 2, 3}, negative = {-1, 0, 2, 2};
    const RECT emptyClip = {5, 5, 5, 9};
    struct Case {
        const char* name;
        AffineBlendPoints points;
        const RECT* from;
        const RECT* clip;
        std::int32_t mode;
        std::uint32_t fill;
        std::int32_t answer;
        // Whether the destination must change. It is held apart from the answer, so a call that
        // reports an error after drawing something would also fail.
        bool drawn;
    };
    // The 4 x 3 source unscaled at the origin, so cases using it can fail only through their other
    // arguments.
    const AffineBlendPoints unit = {-0.5, -0.5, 3.5, -0.5, -0.5, 2.5};
    // Corners from 0.1 to 0.4 enclose no whole coordinate, so nothing is hit; with filling on, the
    // same mapping succeeds because the clip area is still painted. A signed 16.16 number stops
    // just short of 32768, so 40000 does not fit. In the fourth-corner case each given point fits,
    // but the implied one is 30000 + 30000 - 0 = 60000 across.
    const Case cases[] = {
        {"source one beyond its width", unit, &beyond, nullptr, 0, 0, 3, false},
        {"empty source", unit, &empty, nullptr, 0, 0, 3, false},
        {"source left of its bitmap", unit, &negative, nullptr, 0, 0, 3, false},
        {"empty clip", unit, nullptr, &emptyClip, 0, 0, -1, false},
        {"far right of the clip", {100, 0, 104, 0, 100, 3}, nullptr, nullptr, 0, 0, 4, false},
        {"between pixel centres", {0.1, 0.1, 0.4, 0.1, 0.1, 0.4}, nullptr, nullptr, 0, 0, -2,
         false},
        {"between pixel centres, filled", {0.1, 0.1, 0.4, 0.1, 0.1, 0.4}, nullptr, nullptr, 0, 1,
         0, true},
        {"coincident corners", {1, 1, 1, 1, 1, 1}, nullptr, nullptr, 0, 0, kRectRefused, false},
        {"no width", {1, 1, 1, 1, 1, 4}, nullptr, nullptr, 0, 0, kRectRefused, false},
        {"no height", {1, 1, 5, 1, 1, 1}, nullptr, nullptr, 0, 0, kRectRefused, false},
        {"collinear", {0, 0, 2, 1, 4, 2}, nullptr, nullptr, 0, 0, kRectRefused, false},
        {"collinear and level", {0, 1, 2, 1, 4, 1}, nullptr, nullptr, 0, 0, kRectRefused, false},
        {"beyond 16.16", {40000, 0, 40004, 0, 40000, 3}, nullptr, nullptr, 0, 0, kRectRefused,
         false},
        {"fourth corner beyond 16.16", {0, 0, 30000, 0, 30000, 30000}, nullptr, nullptr, 0,
         0, kRectRefused, false},
        {"not a number", {kNaN, 0, 4, 0, 0, 3}, nullptr, nullptr, 0, 0, kRectRefused, false},
        {"infinite", {0, 0, kInf, 0, 0, 3}, nullptr, nullptr, 0, 0, kRectRefused, false},
        {"a mode it cannot draw", unit, nullptr, nullptr, 5, 0, kRectRefused, false},
        {"a layer mode", unit, nullptr, nullptr, 20, 1, kRectRefused, false},
        {"mode 32", unit, nullptr, nullptr, 32, 0, kRectRefused, false},
    };
    for (const Case& c : cases) {
        TestSurface src(4, 3), dest(6, 5);
        // Different seeds give the two surfaces different contents, so that drawing shows up as a
        // change.
        src.Randomise(1);
        dest.Randomise(2);
        const std::vector<Pixel> before = dest.Pixels();
        g_lastUpdatedRect = kUntouched;
        EXPECT_EQ(c.answer,
                  Affine(dest, &src, c.points, c.from, c.mode, 0, 0, c.fill, 0xFF000000, c.clip))
            << c.name;
        EXPECT_EQ(c.drawn, before != dest.Pixels()) << c.name;
        // The last updated rectangle may be written only on success; every other answer must leave
        // the marker value in place.
        EXPECT_EQ(c.answer != 0, Untouched()) << c.name;
    }
}

TEST_F(AffineBlendRectTest, BlendNoneRecordsTheAreaWithoutDrawing) {
    TestSurface src(4, 3), dest(8, 6);
    dest.Randomise(4);
    const std::vector<Pixel> before = dest.Pixels();
    // Mode 13 goes through the same placement and clipping result as a drawn mode, so it answers 0
    // and records 2, 1, 6, 4, yet no pixel may change.
    ASSERT_EQ(0, Affine(dest, &src, Placed(2, 1, 4, 3), nullptr, 13));
    EXPECT_EQ(before, dest.Pixels());
    ExpectLastUpdated(2, 1, 6, 4, "BlendNone");
}

// The matrix carries source pixel centres to destination pixel centres, so unlike the corner form
// it needs no half-pixel offsets.
TEST_F(AffineBlendRectTest, MatrixFormMapsPixelCentres) {
    TestSurface src(4, 3);
    src.Randomise(8);
    // The six numbers give x' = m0 * x + m2 * y + m4 and y' = m1 * x + m3 * y + m5. Here that adds
    // 2 across and 1 down.
    const double shifted[6] = {1, 0, 0, 1, 2, 1};
    TestSurface dest(8, 6);
    ASSERT_EQ(0, AffineBlendRectMatrix(&dest, &src, shifted, nullptr, 0, 0, 255, 0, 0, 0, nullptr));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(Inside(x, y, RECT{2, 1, 6, 4}) ? src.At(x - 2, y - 1) : 0u, dest.At(x, y));
    // Turned a quarter clockwise about the top-left pixel's centre, then moved right.
    const double turned[6] = {0, 1, -1, 0, 2, 0};
    TestSurface rotated(3, 4);
    ASSERT_EQ(0, AffineBlendRectMatrix(&rotated, &src, turned, nullptr, 0, 0, 255, 0, 0, 0,
                                       nullptr));
    // The inverse of the mapping above: source x is the destination row and source y is 2 less the
    // destination column.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x) ASSERT_EQ(src.At(y, 2 - x), rotated.At(x, y));
    // A null source is answered with 1, a code that the corner-form cases do not reach.
    EXPECT_EQ(1, AffineBlendRectMatrix(&dest, nullptr, shifted, nullptr, 0, 0, 255, 0, 0, 0,
                                       nullptr));
}

namespace {

// The kernel words expected for one combination of settings: affine when the mapping turns rows,
// stretch when they stay level.
struct AffinePair {
    int affine, stretch;
};
// Per drawn mode: nearest at 255 (flag clear, set), nearest below 255 (clear, set), then the
// same four with bilinear sampling.
struct AffineRow {
    int mode;
    // The index is built from bits: 1 for the hold flag, 2 for opacity below 255 and 4 for
    // bilinear sampling.
    AffinePair pairs[8];
};
// Only modes 0 and 11 have bilinear kernels, and only with the hold flag clear; elsewhere the
// second four pairs repeat the first four. The hold flag changes the choice in modes 0, 2 and 11
// and makes no difference in the others. Modes 1 and 15 share the opaque copy at full opacity and
// part only below it.
const AffineRow kAffineKernels[] = {
    {0,
     {{kWordAffineCopyLine, kWordStretchCopyLine},
      {kWordAffineColorCopyLine, kWordStretchColorCopyLine},
      {kWordAffineConstAlphaBlendLine, kWordStretchConstAlphaBlendLine},
      {kWordAffineConstAlphaBlendLineHoldAlpha, kWordStretchConstAlphaBlendLineHoldAlpha},
      {kWordBilinearAffineCopyLine, kWordBilinearStretchCopyLine},
      {kWordAffineColorCopyLine, kWordStretchColorCopyLine},
      {kWordBilinearAffineConstAlphaBlendLine, kWordBilinearStretchConstAlphaBlendLine},
      {kWordAffineConstAlphaBlendLineHoldAlpha, kWordStretchConstAlphaBlendLineHoldAlpha}}},
    {1,
     {{kWordAffineCopyOpaqueLine, kWordStretchCopyOpaqueLine},
      {kWordAffineCopyOpaqueLine, kWordStretchCopyOpaqueLine},
      {kWordAffineConstAlphaBlendLineOntoAlpha, kWordStretchConstAlphaBlendLineOntoAlpha},
      {kWordAffineConstAlphaBlendLineOntoAlpha, kWordStretchConstAlphaBlendLineOntoAlpha},
      {kWordAffineCopyOpaqueLine, kWordStretchCopyOpaqueLine},
      {kWordAffineCopyOpaqueLine, kWordStretchCopyOpaqueLine},
      {kWordAffineConstAlphaBlendLineOntoAlpha, kWordStretchConstAlphaBlendLineOntoAlpha},
      {kWordAffineConstAlphaBlendLineOntoAlpha, kWordStretchConstAlphaBlendLineOntoAlpha}}},
    {2,
     {{kWordAffineAlphaBlendLine, kWordStretchAlphaBlendLine},
      {kWordAffineAlphaBlendLineHoldAlpha, kWordStretchAlphaBlendLineHoldAlpha},
      {kWordAffineAlphaBlendLineOpacity, kWordStretchAlphaBlendLineOpacity},
      {kWordAffineAlphaBlendLineHoldAlphaOpacity, kWordStretchAlphaBlendLineHoldAlphaOpacity},
      {kWordAffineAlphaBlendLine, kWordStretchAlphaBlendLine},
      {kWordAffineAlphaBlendLineHoldAlpha, kWordStretchAlphaBlendLineHoldAlpha},
      {kWordAffineAlphaBlendLineOpacity, kWordStretchAlphaBlendLineOpacity},
      {kWordAffineAlphaBlendLineHoldAlphaOpacity, kWordStretchAlphaBlendLineHoldAlphaOpacity}}},
    {3,
     {{kWordAffineAlphaBlendLineOntoAlpha, kWordStretchAlphaBlendLineOntoAlpha},
      {kWordAffineAlphaBlendLineOntoAlpha, kWordStretchAlphaBlendLineOntoAlpha},
      {kWordAffineAlphaBlendLineOntoAlphaOpacity, kWordStretchAlphaBlendLineOntoAlphaOpacity},
      {kWordAffineAlphaBlendLineOntoAlphaOpacity, kWordStretchAlphaBlendLineOntoAlphaOpacity},
      {kWordAffineAlphaBlendLineOntoAlpha, kWordStretchAlphaBlendLineOntoAlpha},
      {kWordAffineAlphaBlendLineOntoAlpha, kWordStretchAlphaBlendLineOntoAlpha},
      {kWordAffineAlphaBlendLineOntoAlphaOpacity, kWordStretchAlphaBlendLineOntoAlphaOpacity},
      {kWordAffineAlphaBlendLineOntoAlphaOpacity, kWordStretchAlphaBlendLineOntoAlphaOpacity}}},
    {11,
     {{kWordAffineAdditiveAlphaBlendLine, kWordStretchAdditiveAlphaBlendLine},
      {kWordAffineAdditiveAlphaBlendLineHoldAlpha, kWordStretchAdditiveAlphaBlendLineHoldAlpha},
      {kWordAffineAdditiveAlphaBlendLineOpacity, kWordStretchAdditiveAlphaBlendLineOpacity},
      {kWordAffineAdditiveAlphaBlendLineHoldAlphaOpacity,
       kWordStretchAdditiveAlphaBlendLineHoldAlphaOpacity},
      {kWordBilinearAffineAdditiveAlphaBlendLine, kWordBilinearStretchAdditiveAlphaBlendLine},
      {kWordAffineAdditiveAlphaBlendLineHoldAlpha, kWordStretchAdditiveAlphaBlendLineHoldAlpha},
      {kWordBilinearAffineAdditiveAlphaBlendLineOpacity,
       kWordBilinearStretchAdditiveAlphaBlendLineOpacity},
      {kWordAffineAdditiveAlphaBlendLineHoldAlphaOpacity,
       kWordStretchAdditiveAlphaBlendLineHoldAlphaOpacity}}},
    {12,
     {{kWordAffineAdditiveAlphaBlendLineOntoAdditiveAlpha,
       kWordStretchAdditiveAlphaBlendLineOntoAdditiveAlpha},
      {kWordAffineAdditiveAlphaBlendLineOntoAdditiveAlpha,
       kWordStretchAdditiveAlphaBlendLineOntoAdditiveAlpha},
      {kWordAffineAdditiveAlphaBlendLineOntoAdditiveAlphaOpacity,
       kWordStretchAdditiveAlphaBlendLineOntoAdditiveAlphaOpacity},
      {kWordAffineAdditiveAlphaBlendLineOntoAdditiveAlphaOpacity,
       kWordStretchAdditiveAlphaBlendLineOntoAdditiveAlphaOpacity},
      {kWordAffineAdditiveAlphaBlendLineOntoAdditiveAlpha,
       kWordStretchAdditiveAlphaBlendLineOntoAdditiveAlpha},
      {kWordAffineAdditiveAlphaBlendLineOntoAdditiveAlpha,
       kWordStretchAdditiveAlphaBlendLineOntoAdditiveAlpha},
      {kWordAffineAdditiveAlphaBlendLineOntoAdditiveAlphaOpacity,
       kWordStretchAdditiveAlphaBlendLineOntoAdditiveAlphaOpacity},
      {kWordAffineAdditiveAlphaBlendLineOntoAdditiveAlphaOpacity,
       kWordStretchAdditiveAlphaBlendLineOntoAdditiveAlphaOpacity}}},
    {14,
     {{kWordAffineAlphaBlendLineOntoAdditiveAlpha, kWordStretchAlphaBlendLineOntoAdditiveAlpha},
      {kWordAffineAlphaBlendLineOntoAdditiveAlpha, kWordStretchAlphaBlendLineOntoAdditiveAlpha},
      {kWordAffineAlphaBlendLineOntoAdditiveAlphaOpacity,
       kWordStretchAlphaBlendLineOntoAdditiveAlphaOpacity},
      {kWordAffineAlphaBlendLineOntoAdditiveAlphaOpacity,
       kWordStretchAlphaBlendLineOntoAdditiveAlphaOpacity},
      {kWordAffineAlphaBlendLineOntoAdditiveAlpha, kWordStretchAlphaBlendLineOntoAdditiveAlpha},
      {kWordAffineAlphaBlendLineOntoAdditiveAlpha, kWordStretchAlphaBlendLineOntoAdditiveAlpha},
      {kWordAffineAlphaBlendLineOntoAdditiveAlphaOpacity,
       kWordStretchAlphaBlendLineOntoAdditiveAlphaOpacity},
      {kWordAffineAlphaBlendLineOntoAdditiveAlphaOpacity,
       kWordStretchAlphaBlendLineOntoAdditiveAlphaOpacity}}},
    {15,
     {{kWordAffineCopyOpaqueLine, kWordStretchCopyOpaqueLine},
      {kWordAffineCopyOpaqueLine, kWordStretchCopyOpaqueLine},
      {kWordAffineConstAlphaBlendLineOntoAdditiveAlpha,
       kWordStretchConstAlphaBlendLineOntoAdditiveAlpha},
      {kWordAffineConstAlphaBlendLineOntoAdditiveAlpha,
       kWordStretchConstAlphaBlendLineOntoAdditiveAlpha},
      {kWordAffineCopyOpaqueLine, kWordStretchCopyOpaqueLine},
      {kWordAffineCopyOpaqueLine, kWordStretchCopyOpaqueLine},
      {kWordAffineConstAlphaBlendLineOntoAdditiveAlpha,
       kWordStretchConstAlphaBlendLineOntoAdditiveAlpha},
      {kWordAffineConstAlphaBlendLineOntoAdditiveAlpha,
       kWordStretchConstAlphaBlendLineOntoAdditiveAlpha}}},
};

}  // namespace

// Draws with every mode, setting and geometry in the table and reads back from the pixels which
// kernel ran. The marker kernels must be installed first, since MarkerWord recognises a kernel by
// what it wrote.
TEST_F(AffineBlendRectTest, ChoiceTableCellByCell) {
    InstallMarkerKernels(false);
    // Twice the size: level rows take the stretched kernels; turned a quarter, the affine ones.
    const AffineBlendPoints level = {-0.5, -0.5, 11.5, -0.5, -0.5, 7.5};
    // The 6 x 4 source becomes 12 x 8 when level and 8 x 12 when turned, so both fit the 12 x 12
    // destination without clipping.
    const AffineBlendPoints turned = {7.5, -0.5, 7.5, 11.5, -0.5, -0.5};
    for (const AffineRow& row : kAffineKernels) {
        for (int cell = 0; cell < 8; ++cell) {
            for (bool affine : {false, true}) {
                // Takes the cell number apart in the order of the table: cell 6 is bilinear at
                // opacity 200 with the hold flag clear. Any opacity below 255 would select the
                // same column.
                const std::int32_t type = cell >= 4 ? 1 : 0;
                const std::uint32_t opacity = (cell & 2) ? 200 : 255;
                const std::uint32_t hold = cell & 1;
                TestSurface src(6, 4), dest(12, 12);
                src.Fill(0x10203040);
                ASSERT_EQ(0, AffineBlendRect(&dest, &src, affine ? &turned : &level, nullptr,
                                             row.mode, type, opacity, hold, 0, 0, nullptr));
                const int expected = affine ? row.pairs[cell].affine : row.pairs[cell].stretch;
                int marked = 0;
                for (Pixel p : dest.Pixels()) {
                    // Pixels the picture does not cover carry no marker and read as 0, so they are
                    // passed over.
                    const int word = MarkerWord(p);
                    if (word == 0) continue;
                    ++marked;
                    ASSERT_EQ(expected, word) << "mode " << row.mode << " cell " << cell
                                              << (affine ? " affine" : " stretched");
                }
                // Without this a call that reached no marker kernel would pass, since the loop
                // would have nothing to compare.
                EXPECT_GT(marked, 0) << "mode " << row.mode << " cell " << cell;
            }
        }
    }
}
