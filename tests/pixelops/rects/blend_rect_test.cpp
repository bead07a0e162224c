// BlendRect: every cell of the mode x opacity x hold-flag choice against its row kernel,
// clipping, early exits and refused modes.
#include <string>

#include "tests/pixelops/rects/rect_test_support.h"

using namespace pixelops;
using namespace pixelopstest;

namespace {

// Runs BlendRect on small surfaces and compares the pixels, the clipped rectangle and the last
// updated area with answers worked out separately. ExpectedKernel turns a mode, an opacity and a
// hold flag into a kernel word or a kExpect value, and RunRowByRow applies it to a second surface
// that starts with the same pixels. Two tests put marker kernels in the slots, so that a pixel
// tells which kernel wrote it. The last two make a new library for each processor form and compare
// a blend whose source shares bytes with its destination to one from a separate copy.
class BlendRectTest : public RectTest {};

// The two copy answers are negative so that they cannot be taken for a kernel word, and 0 is kept
// for a mode that draws nothing, as mode 13 does in all four of its columns.
constexpr int kExpectWholeCopy = -3;   // CopyRect type 3
constexpr int kExpectColourCopy = -1;  // CopyRect type 1
constexpr int kExpectNothing = 0;

// Per mode 0-15: the kernel word at opacity 255 without / with the hold flag, then at other
// opacities without / with it.
const int kExpectedKernels[16][4] = {
    {kExpectWholeCopy, kExpectColourCopy, kWordConstAlphaBlendLine, kWordConstAlphaBlendLineHoldAlpha},
    {kWordCopyOpaqueLine, kWordCopyOpaqueLine, kWordConstAlphaBlendLineOntoAlpha,
     kWordConstAlphaBlendLineOntoAlpha},
    {kWordAlphaBlendLine, kWordAlphaBlendLineHoldAlpha, kWordAlphaBlendLineOpacity,
     kWordAlphaBlendLineHoldAlphaOpacity},
    {kWordAlphaBlendLineOntoAlpha, kWordAlphaBlendLineOntoAlpha,
     kWordAlphaBlendLineOntoAlphaOpacity, kWordAlphaBlendLineOntoAlphaOpacity},
    {kWordAddBlendLine, kWordAddBlendLineHoldAlpha, kWordAddBlendLineOpacity,
     kWordAddBlendLineHoldAlphaOpacity},
    {kWordSubBlendLine, kWordSubBlendLineHoldAlpha, kWordSubBlendLineOpacity,
     kWordSubBlendLineHoldAlphaOpacity},
    {kWordMulBlendLine, kWordMulBlendLineHoldAlpha, kWordMulBlendLineOpacity,
     kWordMulBlendLineHoldAlphaOpacity},
    {kWordColorDodgeBlendLine, kWordColorDodgeBlendLineHoldAlpha, kWordColorDodgeBlendLineOpacity,
     kWordColorDodgeBlendLineHoldAlphaOpacity},
    {kWordDarkenBlendLine, kWordDarkenBlendLineHoldAlpha, kWordDarkenBlendLineOpacity,
     kWordDarkenBlendLineHoldAlphaOpacity},
    {kWordLightenBlendLine, kWordLightenBlendLineHoldAlpha, kWordLightenBlendLineOpacity,
     kWordLightenBlendLineHoldAlphaOpacity},
    {kWordScreenBlendLine, kWordScreenBlendLineHoldAlpha, kWordScreenBlendLineOpacity,
     kWordScreenBlendLineHoldAlphaOpacity},
    {kWordAdditiveAlphaBlendLine, kWordAdditiveAlphaBlendLineHoldAlpha,
     kWordAdditiveAlphaBlendLineOpacity, kWordAdditiveAlphaBlendLineHoldAlphaOpacity},
    {kWordAdditiveAlphaBlendLineOntoAdditiveAlpha, kWordAdditiveAlphaBlendLineOntoAdditiveAlpha,
     kWordAdditiveAlphaBlendLineOntoAdditiveAlphaOpacity,
     kWordAdditiveAlphaBlendLineOntoAdditiveAlphaOpacity},
    {kExpectNothing, kExpectNothing, kExpectNothing, kExpectNothing},
    {kWordAlphaBlendLineOntoAdditiveAlpha, kWordAlphaBlendLineOntoAdditiveAlpha,
     kWordAlphaBlendLineOntoAdditiveAlphaOpacity, kWordAlphaBlendLineOntoAdditiveAlphaOpacity},
    {kWordCopyOpaqueLine, kWordCopyOpaqueLine, kWordConstAlphaBlendLineOntoAdditiveAlpha,
     kWordConstAlphaBlendLineOntoAdditiveAlpha},
};

int ExpectedKernel(int mode, bool full, bool hold) {
    // The opacity picks the pair of columns and the hold flag the column within it: mode 6 at
    // opacity 200 with hold reads column 2 + 1 = 3, kWordMulBlendLineHoldAlphaOpacity. A negative
    // mode would read before the table, so callers must keep to 0 and up.
    if (mode < 16) return kExpectedKernels[mode][(full ? 0 : 2) + (hold ? 1 : 0)];
    // Layer mode k: plain, opacity, hold alpha, hold alpha with opacity from word 171 + 4k.
    return 171 + 4 * (mode - 16) + (full ? 0 : 1) + (hold ? 2 : 0);
}

// The destination as running `word` over each row of the clipped area would leave it.
void RunRowByRow(TestSurface& dest, TestSurface& src, int word, std::uint32_t opacity,
                 const RECT& from, std::int32_t x, std::int32_t y) {
    // The rectangle must already be clipped, since nothing here checks it against either surface.
    // It is in source coordinates, while x and y give the destination pixel of its top left
    // corner.
    const std::int32_t w = from.right - from.left;
    for (std::int32_t row = 0; row < from.bottom - from.top; ++row) {
        // Both row addresses are looked up afresh through At, so the rows pair up by picture
        // position whichever way round each surface stores them.
        Pixel* d = &dest.At(x, y + row);
        const Pixel* s = &src.At(from.left, from.top + row);
        // The copy values have to be sorted out before the kernel lookup, because they are not
        // kernel words. The colour copy takes the low 24 bits from the source and keeps the
        // destination's top byte.
        if (word == kExpectWholeCopy || word == kExpectColourCopy) {
            for (std::int32_t i = 0; i < w; ++i)
                d[i] = word == kExpectWholeCopy ? s[i] : (s[i] & 0x00FFFFFF) | (d[i] & 0xFF000000);
        } else if (word != kExpectNothing) {
            // The two kinds of kernel have different signatures, so the word must come from the
            // matching half of the choice: a word chosen for opacity 255 takes three arguments,
            // the others take the opacity as a fourth.
            if (opacity == 255)
                Portable<RowKernel>(word)(d, s, w);
            else
                Portable<RowKernelOpacity>(word)(d, s, w, opacity);
        }
    }
}

}  // namespace

TEST_F(BlendRectTest, EveryModeOpacityAndFlagRunsItsRowKernel) {
    for (int mode = 0; mode < 32; ++mode) {
        for (std::uint32_t opacity : {255u, 200u}) {
            for (bool hold : {false, true}) {
                for (bool bottomUp : {false, true}) {
                    // The two surfaces are given opposite row orders in both passes, so a blend
                    // that stepped both by the same pitch would show up in the pixels.
                    TestSurface src(9, 6, 4, bottomUp), dest(7, 5, 4, !bottomUp);
                    src.Randomise(mode * 7 + opacity + hold);
                    dest.Randomise(mode * 13 + opacity + hold + 1);
                    // The expected surface takes its starting pixels from the destination before
                    // the blend, because most kernels mix with what is already there.
                    TestSurface expected(7, 5);
                    expected.SetPixels(dest.Pixels());
                    // Sticks out of the destination on the left and at the bottom.
                    RECT rect = {1, 0, 8, 5};
                    const std::string name = "mode " + std::to_string(mode) + " opacity " +
                                             std::to_string(opacity) + (hold ? " hold" : "") +
                                             (bottomUp ? " bottom-up" : "");
                    ASSERT_EQ(0, BlendRect(&dest, &src, -2, 1, &rect, mode, opacity, hold)) << name;
                    // Two columns are lost on the left, so the source's left edge goes from 1 to 3
                    // and x from -2 to 0. Rows 1 to 5 would end at 6 in a destination of height 5,
                    // so the bottom goes from 5 to 4. BlendRect writes this back into the caller's
                    // rectangle.
                    const RECT clipped = {3, 0, 8, 4};
                    EXPECT_EQ(0, std::memcmp(&rect, &clipped, sizeof(RECT))) << name;
                    RunRowByRow(expected, src, ExpectedKernel(mode, opacity == 255, hold), opacity,
                                clipped, 0, 1);
                    ASSERT_EQ(expected.Pixels(), dest.Pixels()) << name;
                    // The area is 5 by 4 pixels starting at 0,1. It is reported for mode 13 as
                    // well, although that mode changes no pixel.
                    ExpectLastUpdated(0, 1, 5, 5, name.c_str());
                    EXPECT_TRUE(dest.PaddingIntact()) << name;
                }
            }
        }
    }
}

TEST_F(BlendRectTest, KernelsComeFromTheSlots) {
    const Pixel kMarker = 0x5A5A5A5A;
    // The unary plus turns the lambda into a plain function pointer, which the cast to
    // PixelOperation needs. It has the four-argument form with an opacity, so the blend below must
    // use an opacity other than 255.
    auto marker = +[](Pixel* d, const Pixel*, std::int32_t n, std::uint32_t) QMXGL_CALL {
        for (std::int32_t i = 0; i < n; ++i) d[i] = 0x5A5A5A5A;
    };
    // One mode comes from the table and two from the layer formula, whose words here are 184 for
    // mode 19 and 232 for mode 31, the latter being 171 + 60 + 1.
    for (int mode : {2, 19, 31}) {
        const int word = ExpectedKernel(mode, false, false);
        SetSlotKernel(word, reinterpret_cast<PixelOperation>(marker));
        TestSurface src(2, 2), dest(2, 2);
        ASSERT_EQ(0, BlendRect(&dest, &src, 0, 0, nullptr, mode, 100, 0));
        for (Pixel p : dest.Pixels()) EXPECT_EQ(kMarker, p) << mode;
        InitPortableKernels();
    }
}

TEST_F(BlendRectTest, EarlyExitsClippingAndRefusedModes) {
    const struct {
        const char* name;
        std::int32_t mode;
        // The low byte decides: 0x300 ends in 00 and is treated as opacity 0, which answers 0
        // without touching the last updated area.
        std::uint32_t opacity;
        RECT rect;
        std::int32_t x;
        // A blend that clipping leaves empty answers -1, but mode 0 at opacity 255 is a copy and
        // gives CopyRect's -2 for the same position.
        std::int32_t answer;
        bool updated;
    } cases[] = {
        {"opacity 0", 2, 0x300, {0, 0, 3, 3}, 0, 0, false},
        {"BlendNone inside", 13, 128, {0, 0, 3, 3}, 0, 0, true},
        {"BlendNone wholly left of the source", 13, 128, {-5, 0, -1, 3}, 0, -1, false},
        {"blend beyond the destination", 2, 128, {0, 0, 3, 3}, 4, -1, false},
        {"copy beyond the destination", 0, 255, {0, 0, 3, 3}, 4, -2, false},
        {"mode 32", 32, 128, {0, 0, 3, 3}, 0, kRectRefused, false},
        {"mode 32 at 255", 32, 255, {0, 0, 3, 3}, 0, kRectRefused, false},
        {"negative mode", -1, 128, {0, 0, 3, 3}, 0, kRectRefused, false},
        {"huge mode", 0x7FFFFFFF, 128, {0, 0, 3, 3}, 0, kRectRefused, false},
    };
    for (const auto& c : cases) {
        TestSurface src(3, 3), dest(4, 3);
        src.Randomise(3);
        dest.Randomise(4);
        const std::vector<Pixel> before = dest.Pixels();
        RECT rect = c.rect;
        // The area is a global that outlives each call, so it is set back here. Otherwise a case
        // that must not report an area could be judged by what the case before it left.
        g_lastUpdatedRect = kUntouched;
        EXPECT_EQ(c.answer, BlendRect(&dest, &src, c.x, 0, &rect, c.mode, c.opacity, 0)) << c.name;
        EXPECT_EQ(before, dest.Pixels()) << c.name;
        EXPECT_EQ(!c.updated, Untouched()) << c.name;
    }
}

TEST_F(BlendRectTest, NullSourceRectangleLeavesTheCallerAloneAndBlendsAllOfTheSource) {
    TestSurface src(3, 2), dest(5, 4);
    src.Fill(0x80FFFFFF);
    dest.Fill(0xFF000000);
    // The source lands on columns 1 to 3 and rows 1 to 2. White at alpha 0x80 over black gives 255
    // x 128 >> 8 = 127, or 0x7F, in each colour, and the hold flag keeps the destination's alpha
    // at 0xFF.
    ASSERT_EQ(0, BlendRect(&dest, &src, 1, 1, nullptr, 2, 255, 1));
    for (std::int32_t y = 0; y < 4; ++y)
        for (std::int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(Inside(x, y, RECT{1, 1, 4, 3}) ? 0xFF7F7F7Fu : 0xFF000000u, dest.At(x, y));
    ExpectLastUpdated(1, 1, 4, 3, "null source rectangle");
}

TEST_F(BlendRectTest, ChoiceTableCellByCell) {
    // Kernels of identical results (the opacity forms of add and subtract keep alpha either way)
    // are told apart by markers.
    InstallMarkerKernels(true);
    for (int mode = 0; mode < 32; ++mode) {
        for (std::uint32_t opacity : {255u, 200u}) {
            for (bool hold : {false, true}) {
                // The destination is not filled, so the check for mode 13 relies on a new
                // TestSurface starting with zero pixels.
                TestSurface src(3, 2), dest(3, 2);
                src.Fill(0x01020304);
                ASSERT_EQ(0, BlendRect(&dest, &src, 0, 0, nullptr, mode, opacity, hold));
                const int expected = ExpectedKernel(mode, opacity == 255, hold);
                for (Pixel p : dest.Pixels()) {
                    // A whole copy leaves the source pixel itself rather than a marker, so it is
                    // compared with the fill value. The colour copy does go through a kernel slot
                    // and shows the marker of kWordCopyColorLine.
                    if (expected == kExpectWholeCopy)
                        EXPECT_EQ(0x01020304u, p) << mode;
                    else if (expected == kExpectColourCopy)
                        EXPECT_EQ(kWordCopyColorLine, MarkerWord(p)) << mode;
                    else if (expected == kExpectNothing)
                        EXPECT_EQ(0u, p) << mode;
                    else
                        EXPECT_EQ(expected, MarkerWord(p))
                            << "mode " << mode << " opacity " << opacity << " hold " << hold;
                }
            }
        }
    }
}

// A picture blended onto itself a few pixels over (a scroll, a shifted self-blend) hands the
// row kernels rows that share pixels with their source: a library made for any form, the
// portable one included, gives the pixels it gives blending a separate copy of the picture.
TEST_F(BlendRectTest, APictureBlendedOntoItselfShiftedGivesWhatACopyGivesInEveryForm) {
    // The source rectangle and where it lands on its own rows: one, two, three and five pixels
    // to either side.
    const struct {
        // Each move keeps y equal to the rectangle's top, so source and destination overlap within
        // the same rows. {3, 1, 19, 6} landing at 0,1 is a shift of three pixels to the left.
        RECT from;
        std::int32_t x, y;
    } moves[] = {{{0, 0, 17, 6}, 1, 0}, {{1, 0, 18, 6}, 0, 0}, {{0, 1, 16, 6}, 2, 1},
                 {{3, 1, 19, 6}, 0, 1}, {{5, 0, 19, 6}, 0, 0}, {{0, 0, 13, 5}, 5, 0}};
    auto blend = [&](const RECT& from, std::int32_t x, std::int32_t y, int mode,
                     std::uint32_t opacity, bool fromCopy) {
        // The seed leaves out fromCopy, so both runs of a move start from the same picture and can
        // differ just by where the source is read from.
        const auto seed = static_cast<std::uint32_t>(mode * 31 + x * 7 + y + opacity);
        TestSurface picture(19, 6), copy(19, 6);
        picture.Randomise(seed);
        copy.Randomise(seed);
        RECT rect = from;
        // The entry is fetched on each call because the loop below replaces m_library, and a
        // pointer kept from an earlier library would test the wrong form.
        auto blendRect = reinterpret_cast<BlendRectOp>(m_library->Word(kWordBlendRect));
        Surface* source = fromCopy ? &copy : &picture;
        EXPECT_EQ(0, blendRect(&picture, source, x, y, &rect, mode, opacity, 0));
        return picture.Pixels();
    };
    // Blends whose row kernels have processor forms, the four table layer modes among them, and
    // blends whose kernels are portable in every library (the last row).
    const struct {
        int mode;
        std::uint32_t opacity;
    } blends[] = {{2, 255},  {2, 160},  {3, 255},  {4, 255},  {4, 160},  {6, 255},  {6, 160},
                  {10, 255}, {10, 160}, {11, 255}, {11, 160}, {12, 255}, {16, 255}, {16, 160},
                  {21, 255}, {21, 160}, {23, 255}, {24, 160}, {25, 255}, {26, 160}, {31, 255},
                  {1, 160},  {3, 160},  {7, 255},  {7, 160},  {12, 160}, {14, 255}};
    // The zeroed record stands first and gives the portable kernels, so the test has something to
    // run even where ProcessorFormsHere returns nothing.
    std::vector<ProcessorForm> forms = {{"portable", CpuInfoRecord{}}};
    for (const ProcessorForm& form : ProcessorFormsHere()) forms.push_back(form);
    for (const ProcessorForm& form : forms) {
        // The flags are cleared and the previous library deleted before the next is made, so that
        // one form is not judged by what another left behind.
        CpuFeatureFlags = 0;
        ::PixelOpLibraryDelete(m_library);
        HardwareProcessorProbe probe;
        m_library = CreatePixelOpLibrary(&form.record, probe);
        ASSERT_NE(nullptr, m_library);
        for (const auto& b : blends)
            for (const auto& move : moves)
                EXPECT_EQ(blend(move.from, move.x, move.y, b.mode, b.opacity, true),
                          blend(move.from, move.x, move.y, b.mode, b.opacity, false))
                    << form.name << ", mode " << b.mode << ", opacity " << b.opacity << ", to "
                    << move.x << "," << move.y;
    }
}

// The library looks once a rectangle whether its pictures share bytes, not whether they are the
// same object: a second surface over a picture's own rows, blended onto the picture one pixel
// over, gives what a separate copy of those rows gives, in every form.
TEST_F(BlendRectTest, ASurfaceOverThePicturesOwnRowsGivesWhatACopyGivesInEveryForm) {
    const struct {
        int mode;
        std::uint32_t opacity;
    } blends[] = {{2, 255}, {2, 160}, {4, 160}, {11, 255}, {16, 255}};
    std::vector<ProcessorForm> forms = {{"portable", CpuInfoRecord{}}};
    for (const ProcessorForm& form : ProcessorFormsHere()) forms.push_back(form);
    for (const ProcessorForm& form : forms) {
        CpuFeatureFlags = 0;
        ::PixelOpLibraryDelete(m_library);
        HardwareProcessorProbe probe;
        m_library = CreatePixelOpLibrary(&form.record, probe);
        ASSERT_NE(nullptr, m_library);
        auto blendRect = reinterpret_cast<BlendRectOp>(m_library->Word(kWordBlendRect));
        for (const auto& b : blends) {
            const auto seed = static_cast<std::uint32_t>(b.mode * 31 + b.opacity);
            TestSurface picture(19, 8), expected(19, 8), rows(19, 6);
            picture.Randomise(seed);
            expected.Randomise(seed);
            // This surface lies over rows 2 to 7 of the picture and shares their bytes. Blending
            // it at 1,2 therefore puts each row onto itself, one pixel to the right.
            TestSurface lower(picture, 2, 6);
            // The separate copy must be taken before the first blend, which changes the shared
            // rows and would spoil the source of the second.
            rows.SetPixels(lower.Pixels());
            // Each call gets its own rectangle, since BlendRect may rewrite the one it is handed.
            RECT from = {0, 0, 17, 6}, sameFrom = from;
            EXPECT_EQ(0, blendRect(&picture, &lower, 1, 2, &from, b.mode, b.opacity, 0));
            EXPECT_EQ(0, blendRect(&expected, &rows, 1, 2, &sameFrom, b.mode, b.opacity, 0));
            EXPECT_EQ(expected.Pixels(), picture.Pixels())
                << form.name << ", mode " << b.mode << ", opacity " << b.opacity;
        }
    }
}
