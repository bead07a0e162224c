/*
 * Checks pixel kernels by running them on small planes and comparing the output with slower scalar
 * formulas, with a plain or Mmx twin, or with literal pixels. Two table-driven tests come first:
 * one ties plain kernels to a per-pixel rule, the next ties Mmx kernels to their plain forms, so
 * an Mmx result is only as well founded as its plain partner. Later tests call the kernels
 * directly for format conversion, glyph drawing, blur, mosaic and box averages, where clipping,
 * edges or return codes matter. The cases share one level row and one colour. The form forced for
 * antialiased glyphs is state outside the call and has to be put back before the test ends.
 */
#include "graphics/image/effect_kernels.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "graphics/image/kernel_form.h"
#include "tests/graphics/image/pixel_case_harness.h"

using namespace kerneltest;

namespace SORAHANE_TEST_FILE {
namespace {

// A level row with both ends and a few steps between.
const std::uint8_t* LevelRow() {
    // A function-local static is built once and lives until the program ends, so the pointer stays
    // valid in the case lambdas that copy it.
    static const std::array<std::uint8_t, 256> row = [] {
        std::array<std::uint8_t, 256> r{};
        // The cast wraps for i = 7: 7 * 37 = 259 is stored as 3, right after 222 at i = 6. From 8
        // on the row falls from 247, so levels neither rise steadily nor match their index, and a
        // kernel that used the raw alpha or mask byte would give other pixels.
        for (int i = 0; i < 256; ++i) r[i] = static_cast<std::uint8_t>(i < 8 ? i * 37 : 255 - i);
        // The falling branch has just stored 255 - 255 = 0 here. Overwriting it gives the row its
        // full level, while r[0] supplies the zero level.
        r[255] = 255;
        return r;
    }();
    return row.data();
}

// The top byte must stay zero: the KernelBlendColourKeyed rule ORs this value straight onto the
// destination's alpha. The same colour is also spelled out there as the separate bytes 0x40, 0x7F
// and 0xC1, so a change here has to be made in those calls too.
constexpr std::uint32_t kColour = 0x00407FC1;

// Compares the whole 32-bit pixel, alpha included, and hands it back unchanged on a match. The
// test is on the pixel before the effect, so a result that happens to equal the key is still
// written.
std::uint32_t KeepKey(std::uint32_t d, std::uint32_t result) {
    return d == kKey ? d : result;
}

std::uint32_t RefGrey(std::uint32_t d) {
    // The weights add up to 256, so white stays 255 and g never exceeds a byte. The division
    // truncates: pure blue gives 29 * 255 / 256 = 28.
    const std::uint32_t g = (77 * RefByte(d, 2) + 150 * RefByte(d, 1) + 29 * RefByte(d, 0)) / 256;
    // Multiplying by 0x010101 copies g into the three colour bytes; with g at most 255 nothing
    // carries from one byte into the next.
    return (d & 0xFF000000) | g * 0x010101;
}

std::uint32_t RefBalance(std::uint32_t d) {
    // Indexed by byte position, lowest first, whereas the kernel calls list 200, 100, 300 and -20,
    // 10, 0, the other way round. Both places have to change together.
    const int factor[3] = {300, 100, 200}, offset[3] = {0, 10, -20};  // blue, green, red
    std::uint32_t out = d & 0xFF000000;
    for (int k = 0; k < 3; ++k) {
        // A factor of 128 leaves a channel as it is. Red 100 gives floor(200 * 100 / 128) = 156,
        // then 136 after the offset of -20. The floor is taken before the offset is added.
        int v = static_cast<int>(std::floor(factor[k] * static_cast<double>(RefByte(d, k)) / 128)) +
                offset[k];
        // Clamping has to precede the shift, since a negative or oversized value would spill into
        // neighbouring channels. Blue 200 gives floor(468.75) = 468 and ends at 255.
        v = v < 0 ? 0 : v > 255 ? 255 : v;
        out |= static_cast<std::uint32_t>(v) << (8 * k);
    }
    return out;
}

// Each case pairs a kernel call with a rule that computes one expected pixel from the destination
// pixel d, source pixel s and mask byte m; rules leave unnamed the inputs they don't use. For
// KernelInvert, mode 0 flips the colour bits, mode 1 all 32 bits and mode 5 the alpha byte alone.
TEST(EffectKernels, PlainKernelsFollowTheirRules) {
    const std::uint8_t* row = LevelRow();
    const std::vector<PixelCase> cases = {
        {"KernelAddColour", KT_RECT(KernelAddColour, kColour),
         [](std::uint32_t d, std::uint32_t, std::uint8_t) { return RefAdd(d, kColour, 256, 1); }},
        {"KernelAddColourKeyed", KT_RECT(KernelAddColourKeyed, kColour, kKey),
         [](std::uint32_t d, std::uint32_t, std::uint8_t) {
             // The effect is computed even for a key pixel and then discarded, so the keyed rule
             // differs from the unkeyed one in nothing but the key test.
             return KeepKey(d, RefAdd(d, kColour, 256, 1));
         }},
        {"KernelSubColour", KT_RECT(KernelSubColour, kColour),
         [](std::uint32_t d, std::uint32_t, std::uint8_t) { return RefAdd(d, kColour, 256, -1); }},
        {"KernelSubColourKeyed", KT_RECT(KernelSubColourKeyed, kColour, kKey),
         [](std::uint32_t d, std::uint32_t, std::uint8_t) {
             return KeepKey(d, RefAdd(d, kColour, 256, -1));
         }},
        {"KernelGreyscale", KT_RECT(KernelGreyscale),
         [](std::uint32_t d, std::uint32_t, std::uint8_t) { return RefGrey(d); }},
        {"KernelGreyscaleKeyed", KT_RECT(KernelGreyscaleKeyed, kKey),
         [](std::uint32_t d, std::uint32_t, std::uint8_t) { return KeepKey(d, RefGrey(d)); }},
        {"KernelColourBalance", KT_RECT(KernelColourBalance, 200, 100, 300, -20, 10, 0),
         [](std::uint32_t d, std::uint32_t, std::uint8_t) { return RefBalance(d); }},
        {"KernelColourBalanceKeyed",
         KT_RECT(KernelColourBalanceKeyed, 200, 100, 300, -20, 10, 0, kKey),
         [](std::uint32_t d, std::uint32_t, std::uint8_t) { return KeepKey(d, RefBalance(d)); }},
        {"KernelInvert mode 0", KT_RECT(KernelInvert, 0),
         [](std::uint32_t d, std::uint32_t, std::uint8_t) { return d ^ 0x00FFFFFF; }},
        {"KernelInvert mode 1", KT_RECT(KernelInvert, 1),
         [](std::uint32_t d, std::uint32_t, std::uint8_t) { return ~d; }},
        {"KernelInvert mode 5", KT_RECT(KernelInvert, 5),
         [](std::uint32_t d, std::uint32_t, std::uint8_t) { return d ^ 0xFF000000; }},
        {"KernelInvertKeyed", KT_RECT(KernelInvertKeyed, 0, kKey),
         [](std::uint32_t d, std::uint32_t, std::uint8_t) { return KeepKey(d, d ^ 0x00FFFFFF); }},
        {"KernelMaskBlendColour", KT_MASK(KernelMaskBlendColour, kColour, row),
         [row](std::uint32_t d, std::uint32_t, std::uint8_t m) {
             // The mask byte is first looked up in the level row and only then turned into a
             // weight. Weights run up to 256, not 255: the opacity cases further down expect 101
             // for opacity 100 and 256 for opacity 255.
             return RefBlend(d, kColour, RefWeight(row[m]));
         }},
        {"KernelMaskAddColour", KT_MASK(KernelMaskAddColour, kColour, row),
         [row](std::uint32_t d, std::uint32_t, std::uint8_t m) {
             return RefAdd(d, kColour, RefWeight(row[m]), 1);
         }},
        {"KernelMaskSubColour", KT_MASK(KernelMaskSubColour, kColour, row),
         [row](std::uint32_t d, std::uint32_t, std::uint8_t m) {
             return RefAdd(d, kColour, RefWeight(row[m]), -1);
         }},
        {"KernelAddOpacity", KT_TWO(KernelAddOpacity, std::uint8_t{100}),
         [](std::uint32_t d, std::uint32_t s, std::uint8_t) { return RefAdd(d, s, 101, 1); }},
        {"KernelSubOpacity", KT_TWO(KernelSubOpacity, std::uint8_t{255}),
         [](std::uint32_t d, std::uint32_t s, std::uint8_t) { return RefAdd(d, s, 256, -1); }},
        {"KernelAlphaBlendTable", KT_TWO(KernelAlphaBlendTable, row),
         [row](std::uint32_t d, std::uint32_t s, std::uint8_t) {
             // Here the level is chosen by the source pixel's own alpha, where the mask kernels
             // above use a mask byte.
             return RefBlend(d, s, RefWeight(row[s >> 24]));
         }},
        {"KernelAddBlendTable", KT_TWO(KernelAddBlendTable, row),
         [row](std::uint32_t d, std::uint32_t s, std::uint8_t) {
             return RefAdd(d, s, RefWeight(row[s >> 24]), 1);
         }},
        {"KernelSubBlendTable", KT_TWO(KernelSubBlendTable, row),
         [row](std::uint32_t d, std::uint32_t s, std::uint8_t) {
             return RefAdd(d, s, RefWeight(row[s >> 24]), -1);
         }},
        {"KernelScaleColour", KT_RECT_PITCH(KernelScaleColour, std::uint8_t{200}),
         [](std::uint32_t d, std::uint32_t, std::uint8_t) {
             // The shifts bind tighter than the ORs, so each scaled channel lands in its own byte.
             // Alpha is taken from the destination and isn't scaled.
             return (d & 0xFF000000) | RefMultiply(200, RefByte(d, 2)) << 16 |
                    RefMultiply(200, RefByte(d, 1)) << 8 | RefMultiply(200, RefByte(d, 0));
         }},
        {"KernelBlendColour",
         KT_RECT_PITCH(KernelBlendColour, std::uint8_t{100}, std::uint8_t{0x40}, std::uint8_t{0x7F},
                       std::uint8_t{0xC1}),
         [](std::uint32_t d, std::uint32_t, std::uint8_t) {
             std::uint32_t out = d & 0xFF000000;
             for (int k = 0; k < 3; ++k) {
                 // 155 is 255 - 100, the share left to the destination at opacity 100. The two
                 // products are formed separately and then added, so folding them into one
                 // multiplication could change the result.
                 out |= (RefMultiply(155, RefByte(d, k)) + RefMultiply(RefByte(kColour, k), 100))
                        << (8 * k);
             }
             return out;
         }},
        {"KernelBlendColourKeyed",
         KT_RECT_PITCH(KernelBlendColourKeyed, std::uint8_t{255}, std::uint8_t{0x40},
                       std::uint8_t{0x7F}, std::uint8_t{0xC1}, kKey),
         [](std::uint32_t d, std::uint32_t, std::uint8_t) {
             // At opacity 255 the destination's share is 0, so the rule expects the colour bytes
             // exactly, with the destination's alpha above them.
             return KeepKey(d, (d & 0xFF000000) | kColour);
         }},
        {"KernelBlendOpacityOverAlpha", KT_TWO(KernelBlendOpacityOverAlpha, row),
         [row](std::uint32_t d, std::uint32_t s, std::uint8_t) {
             // RefOver is given the level itself, without RefWeight, unlike the RefBlend and
             // RefAdd rules.
             return RefOver(d, s, row[s >> 24]);
         }},
        {"KernelMaskColourOverAlpha", KT_MASK(KernelMaskColourOverAlpha, kColour, row),
         [row](std::uint32_t d, std::uint32_t, std::uint8_t m) {
             return RefOver(d, kColour, row[m]);
         }},
        {"KernelRuleBlend",
         [row](Planes& p) {
             // The call is written out because it needs all three planes. Destination and source
             // are stepped by Skip, the rule plane by its full Pitch.
             KernelRuleBlend(p.dst.Row(0), p.src.Row(0), p.dst.Skip(), p.src.Skip(), p.dst.width,
                             p.dst.height, p.mask.Row(0), p.mask.Pitch(), row);
         },
         [row](std::uint32_t d, std::uint32_t s, std::uint8_t m) {
             // The rule level is multiplied by the source alpha before it becomes a weight, so a
             // transparent source lowers the blend. KernelRuleBlendPlane with a rule plane, below,
             // ignores that alpha.
             return RefBlend(d, s, RefWeight(RefMultiply(row[m], s >> 24)));
         }},
        {"KernelRuleBlendPlane with a rule plane",
         [row](Planes& p) {
             KernelRuleBlendPlane(p.dst.Row(0), p.src.Row(0), p.dst.Skip(), p.src.Skip(),
                                  p.dst.width, p.dst.height, p.mask.Row(0), p.mask.Pitch(), row);
         },
         [row](std::uint32_t d, std::uint32_t s, std::uint8_t m) {
             return RefBlend(d, s, RefWeight(row[m]));
         }},
        {"KernelRuleBlendPlane by the source alpha",
         [row](Planes& p) {
             // A null rule plane with pitch 0 switches the kernel to the source alpha as index
             // into the row, which makes the expected pixel the same as for KernelAlphaBlendTable.
             KernelRuleBlendPlane(p.dst.Row(0), p.src.Row(0), p.dst.Skip(), p.src.Skip(),
                                  p.dst.width, p.dst.height, nullptr, 0, row);
         },
         [row](std::uint32_t d, std::uint32_t s, std::uint8_t) {
             return RefBlend(d, s, RefWeight(row[s >> 24]));
         }},
    };
    for (const PixelCase& c : cases) CheckPixelCase(c);
}

// Runs both forms with the same arguments and leaves the comparison to CheckTwinCase. The stretch
// and bilinear kernels have no per-pixel rule above, so for them this shows agreement between the
// forms, not a correct picture.
TEST(EffectKernels, MmxFormsGiveThePlainPixels) {
    const std::uint8_t* row = LevelRow();
    const BilinearStep bilinear = {0x30000000u, 0x10000000u, 0x00000000B0000000ull,
                                   0x0000000060000000ull};
    std::array<std::uint32_t, 256> palette{};
    // The unsigned product wraps modulo 2^32, for example 0x3C6EF372 for i = 2. Because the
    // multiplier is odd, the 256 entries all differ, so a wrong index picks a different colour.
    for (std::uint32_t i = 0; i < 256; ++i) palette[i] = i * 0x9E3779B9u;
    // The [=] lambdas copy this pointer rather than the whole array. The palette is local, so the
    // cases must not outlive this test body.
    const std::uint32_t* pal = palette.data();
    // Takes the sizes from the planes of the current run, so the steps stay in line with whatever
    // dimensions the harness passes in.
    auto stretch = [](Planes& p) {
        return MakeStretch(p.src.width, p.dst.width, p.src.height, p.dst.height);
    };
    // Each entry holds a label, the plain call and the Mmx call. Arguments have to be identical in
    // both, or a difference would say nothing about the kernels.
    const std::vector<TwinCase> twins = {
        {"AddColour", KT_RECT(KernelAddColour, kColour), KT_RECT(KernelAddColourMmx, kColour)},
        {"AddColourKeyed", KT_RECT(KernelAddColourKeyed, kColour, kKey),
         KT_RECT(KernelAddColourKeyedMmx, kColour, kKey)},
        {"SubColour", KT_RECT(KernelSubColour, kColour), KT_RECT(KernelSubColourMmx, kColour)},
        {"SubColourKeyed", KT_RECT(KernelSubColourKeyed, kColour, kKey),
         KT_RECT(KernelSubColourKeyedMmx, kColour, kKey)},
        {"Greyscale", KT_RECT(KernelGreyscale), KT_RECT(KernelGreyscaleMmx)},
        {"ColourBalance", KT_RECT(KernelColourBalance, 200, 100, 300, -20, 10, 0),
         KT_RECT(KernelColourBalanceMmx, 200, 100, 300, -20, 10, 0)},
        {"Invert", KT_RECT(KernelInvert, 1), KT_RECT(KernelInvertMmx, 1)},
        {"Invert colour", KT_RECT(KernelInvert, 0), KT_RECT(KernelInvertMmx, 0)},
        {"Invert alpha", KT_RECT(KernelInvert, 2), KT_RECT(KernelInvertMmx, 2)},
        {"MaskBlendColour", KT_MASK(KernelMaskBlendColour, kColour, row),
         KT_MASK(KernelMaskBlendColourMmx, kColour, row)},
        {"MaskAddColour", KT_MASK(KernelMaskAddColour, kColour, row),
         KT_MASK(KernelMaskAddColourMmx, kColour, row)},
        {"MaskSubColour", KT_MASK(KernelMaskSubColour, kColour, row),
         KT_MASK(KernelMaskSubColourMmx, kColour, row)},
        {"AddOpacity", KT_TWO(KernelAddOpacity, std::uint8_t{128}),
         KT_TWO(KernelAddOpacityMmx, std::uint8_t{128})},
        {"SubOpacity", KT_TWO(KernelSubOpacity, std::uint8_t{1}),
         KT_TWO(KernelSubOpacityMmx, std::uint8_t{1})},
        // Opacity 255 weighs a full 256, which no longer fits a signed 16-bit product.
        {"AddOpacity 255", KT_TWO(KernelAddOpacity, std::uint8_t{255}),
         KT_TWO(KernelAddOpacityMmx, std::uint8_t{255})},
        {"SubOpacity 255", KT_TWO(KernelSubOpacity, std::uint8_t{255}),
         KT_TWO(KernelSubOpacityMmx, std::uint8_t{255})},
        {"AddOpacity 0", KT_TWO(KernelAddOpacity, std::uint8_t{0}),
         KT_TWO(KernelAddOpacityMmx, std::uint8_t{0})},
        {"SubOpacity 254", KT_TWO(KernelSubOpacity, std::uint8_t{254}),
         KT_TWO(KernelSubOpacityMmx, std::uint8_t{254})},
        {"AlphaBlendTable", KT_TWO(KernelAlphaBlendTable, row),
         KT_TWO(KernelAlphaBlendTableMmx, row)},
        {"AddBlendTable", KT_TWO(KernelAddBlendTable, row), KT_TWO(KernelAddBlendTableMmx, row)},
        {"SubBlendTable", KT_TWO(KernelSubBlendTable, row), KT_TWO(KernelSubBlendTableMmx, row)},
        {"StretchAlphaBlendTable",
         [=](Planes& p) {
             // The stretch kernels take the source's Pitch where the unstretched ones take its
             // Skip; the destination still uses Skip.
             KernelStretchAlphaBlendTable(p.dst.Row(0), p.src.Row(0), p.dst.Skip(), p.src.Pitch(),
                                          p.dst.width, p.dst.height, stretch(p), row);
         },
         [=](Planes& p) {
             KernelStretchAlphaBlendTableMmx(p.dst.Row(0), p.src.Row(0), p.dst.Skip(),
                                             p.src.Pitch(), p.dst.width, p.dst.height, stretch(p),
                                             row);
         }},
        {"StretchAddBlendTable",
         [=](Planes& p) {
             KernelStretchAddBlendTable(p.dst.Row(0), p.src.Row(0), p.dst.Skip(), p.src.Pitch(),
                                        p.dst.width, p.dst.height, stretch(p), row);
         },
         [=](Planes& p) {
             KernelStretchAddBlendTableMmx(p.dst.Row(0), p.src.Row(0), p.dst.Skip(), p.src.Pitch(),
                                           p.dst.width, p.dst.height, stretch(p), row);
         }},
        {"StretchSubBlendTable",
         [=](Planes& p) {
             KernelStretchSubBlendTable(p.dst.Row(0), p.src.Row(0), p.dst.Skip(), p.src.Pitch(),
                                        p.dst.width, p.dst.height, stretch(p), row);
         },
         [=](Planes& p) {
             KernelStretchSubBlendTableMmx(p.dst.Row(0), p.src.Row(0), p.dst.Skip(), p.src.Pitch(),
                                           p.dst.width, p.dst.height, stretch(p), row);
         }},
        {"BlendOpacityOverAlpha", KT_TWO(KernelBlendOpacityOverAlpha, row),
         KT_TWO(KernelBlendOpacityOverAlphaMmx, row)},
        {"StretchBlendOpacityOverAlpha",
         [=](Planes& p) {
             KernelStretchBlendOpacityOverAlpha(p.dst.Row(0), p.src.Row(0), p.dst.Skip(),
                                                p.src.Pitch(), p.dst.width, p.dst.height,
                                                stretch(p), row);
         },
         [=](Planes& p) {
             KernelStretchBlendOpacityOverAlphaMmx(p.dst.Row(0), p.src.Row(0), p.dst.Skip(),
                                                   p.src.Pitch(), p.dst.width, p.dst.height,
                                                   stretch(p), row);
         }},
        {"MaskColourOverAlpha", KT_MASK(KernelMaskColourOverAlpha, kColour, row),
         KT_MASK(KernelMaskColourOverAlphaMmx, kColour, row)},
        {"RuleBlend",
         [=](Planes& p) {
             KernelRuleBlend(p.dst.Row(0), p.src.Row(0), p.dst.Skip(), p.src.Skip(), p.dst.width,
                             p.dst.height, p.mask.Row(0), p.mask.Pitch(), row);
         },
         [=](Planes& p) {
             KernelRuleBlendMmx(p.dst.Row(0), p.src.Row(0), p.dst.Skip(), p.src.Skip(), p.dst.width,
                                p.dst.height, p.mask.Row(0), p.mask.Pitch(), row);
         }},
        {"RuleBlendPlane",
         [=](Planes& p) {
             KernelRuleBlendPlane(p.dst.Row(0), p.src.Row(0), p.dst.Skip(), p.src.Skip(),
                                  p.dst.width, p.dst.height, p.mask.Row(0), p.mask.Pitch(), row);
         },
         [=](Planes& p) {
             KernelRuleBlendPlaneMmx(p.dst.Row(0), p.src.Row(0), p.dst.Skip(), p.src.Skip(),
                                     p.dst.width, p.dst.height, p.mask.Row(0), p.mask.Pitch(), row);
         }},
        // Two fewer rows and columns than the source holds: the neighbours stay inside.
        {"Bilinear",
         [=](Planes& p) {
             // The width is halved and rounded up, so 5 becomes 3 and 1 stays 1 instead of
             // dropping to 0. Only one row is written, so there is no following destination row to
             // step to and 0 will do.
             KernelBilinear(p.dst.Row(0), p.src.Row(0), 0, p.src.Pitch(), (p.dst.width + 1) / 2, 1,
                            bilinear);
         },
         [=](Planes& p) {
             KernelBilinearMmx(p.dst.Row(0), p.src.Row(0), 0, p.src.Pitch(), (p.dst.width + 1) / 2,
                               1, bilinear);
         }},
        {"BilinearPalette",
         [=](Planes& p) {
             // The 8-bit mask plane serves as the indexed source picture. Its bytes can take any
             // value, which is why the palette needs all 256 entries.
             KernelBilinearPalette(p.dst.Row(0), p.mask.Row(0), 0, p.mask.Pitch(),
                                   (p.dst.width + 1) / 2, 1, pal, bilinear);
         },
         [=](Planes& p) {
             KernelBilinearPaletteMmx(p.dst.Row(0), p.mask.Row(0), 0, p.mask.Pitch(),
                                      (p.dst.width + 1) / 2, 1, pal, bilinear);
         }},
    };
    for (const TwinCase& c : twins) CheckTwinCase(c);
}

// Pins a few results as literals, independent of the reference formulas, so an error shared by a
// formula and its kernel would still show up here.
TEST(EffectKernels, DocumentedPixels) {
    std::uint32_t blue = 0xFF0000FF, blueMmx = 0xFF0000FF;
    KernelGreyscale(&blue, 0, 1, 1);
    KernelGreyscaleMmx(&blueMmx, 0, 1, 1);
    // Blue alone gives 29 * 255 / 256 = 28 = 0x1C in all three colour bytes, and alpha stays 0xFF.
    EXPECT_EQ(0xFF1C1C1Cu, blue);
    EXPECT_EQ(0xFF1C1C1Cu, blueMmx);

    std::array<std::uint8_t, 256> multiply255{};
    for (int i = 0; i < 256; ++i) multiply255[i] = static_cast<std::uint8_t>(i);  // M[255][i] = i
    const std::uint8_t masks[2] = {0, 255};
    std::uint32_t pixels[2] = {0x80123456, 0x80123456};
    // With an identity row the mask bytes act directly as levels: 0 leaves the first pixel alone,
    // 255 replaces the second one's colour completely. Alpha stays 0x80 although the colour's top
    // byte is zero.
    KernelMaskBlendColour(pixels, masks, 0, 0, 2, 1, 0x00ABCDEF, multiply255.data());
    EXPECT_EQ(0x80123456u, pixels[0]);
    EXPECT_EQ(0x80ABCDEFu, pixels[1]);

    const std::uint32_t argb = 0x80FF8040;
    std::uint16_t word = 0;
    EXPECT_EQ(0, ConvertArgbToFormat(128, reinterpret_cast<std::uint8_t*>(&word), 0, 0, 1, 1, 2,
                                     reinterpret_cast<const std::uint8_t*>(&argb), 0, 0, 4));
    // Format 128 keeps the upper four bits of each byte: 0x80, 0xFF, 0x80, 0x40 become 8, F, 8, 4.
    EXPECT_EQ(0x8F84, word);
    EXPECT_EQ(0, ConvertArgbToFormat(64, reinterpret_cast<std::uint8_t*>(&word), 0, 0, 1, 1, 2,
                                     reinterpret_cast<const std::uint8_t*>(&argb), 0, 0, 4));
    // Format 64 keeps one alpha bit and five bits per colour: 0xFF >> 3 = 31, 0x80 >> 3 = 16, 0x40
    // >> 3 = 8.
    EXPECT_EQ((1 << 15) | (31 << 10) | (16 << 5) | 8, word);
    // A known value put in before the refused format 32, to show that a nonzero return leaves the
    // target word untouched.
    word = 0x1234;
    EXPECT_NE(0, ConvertArgbToFormat(32, reinterpret_cast<std::uint8_t*>(&word), 0, 0, 1, 1, 2,
                                     reinterpret_cast<const std::uint8_t*>(&argb), 0, 0, 4));
    EXPECT_EQ(0x1234, word);
}

TEST(EffectKernels, ConvertArgbToFormatPlacesEveryRowOfTheRectangle) {
    // Source 3 x 3 pixels, the 2 x 2 block at (1, 1) converted to (1, 2) of a 4 x 4 target.
    const std::uint32_t src[3][3] = {{0, 0, 0},
                                     {0, 0xFFFFFFFF, 0x00000000},
                                     {0, 0x80FF8040, 0x7F0F1F2F}};
    const auto* srcBits = reinterpret_cast<const std::uint8_t*>(src);
    std::uint16_t words[4][4];
    // The filler is not a value any converted pixel yields here, so a write outside the rectangle,
    // or a cell missed inside it, is visible.
    for (auto& row : words) row[0] = row[1] = row[2] = row[3] = 0x5555;
    // After the target pointer come x, y, width, height and pitch. Pitches are in bytes: 8 for
    // four 16-bit words, 12 for three 32-bit source pixels.
    ASSERT_EQ(0, ConvertArgbToFormat(128, reinterpret_cast<std::uint8_t*>(words), 1, 2, 2, 2, 8,
                                     srcBits, 1, 1, 12));
    // Low bits are cut off, not rounded: 0x7F0F1F2F becomes 0x7012, with 0x0F giving 0 and 0x1F
    // giving 1.
    const std::uint16_t expected4444[4][4] = {{0x5555, 0x5555, 0x5555, 0x5555},
                                              {0x5555, 0x5555, 0x5555, 0x5555},
                                              {0x5555, 0xFFFF, 0x0000, 0x5555},
                                              {0x5555, 0x8F84, 0x7012, 0x5555}};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) EXPECT_EQ(expected4444[y][x], words[y][x]) << x << "," << y;
    }
    // Writes over the previous output without refilling, so the four block cells must change while
    // the surrounding filler has to survive a second time.
    ASSERT_EQ(0, ConvertArgbToFormat(64, reinterpret_cast<std::uint8_t*>(words), 1, 2, 2, 2, 8,
                                     srcBits, 1, 1, 12));
    EXPECT_EQ(0xFFFF, words[2][1]);
    EXPECT_EQ(0x0000, words[2][2]);
    EXPECT_EQ((1 << 15) | (31 << 10) | (16 << 5) | 8, words[3][1]);
    // Alpha 0x7F lacks the top bit, so the alpha bit is 0; 0x0F, 0x1F and 0x2F shift down to 1, 3
    // and 5.
    EXPECT_EQ((1 << 10) | (3 << 5) | 5, words[3][2]);
    EXPECT_EQ(0x5555, words[1][1]);

    std::uint32_t pixels[3][3] = {};
    ASSERT_EQ(0, ConvertArgbToFormat(256, reinterpret_cast<std::uint8_t*>(pixels), 1, 1, 2, 2, 12,
                                     srcBits, 1, 1, 12));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            // Format 256 copies whole pixels. Source and target blocks both start at (1, 1), so
            // the same indices serve both arrays, and row 0 and column 0 must remain zero.
            EXPECT_EQ(x > 0 && y > 0 ? src[y][x] : 0u, pixels[y][x]) << x << "," << y;
        }
    }
}

TEST(EffectKernels, GlyphMaskClipsAndKeepsAlpha) {
    // The nonzero bytes differ on purpose of the check: 1, 9 and 255 must all draw the same full
    // colour, because this mask is on or off, not a level.
    const std::uint8_t mask[2][3] = {{1, 0, 9}, {0, 255, 0}};
    struct Row {
        const char* what;
        std::int32_t x, y;
        bool drawn;
        std::vector<std::uint32_t> after;  // 3 x 2 destination
    };
    const std::uint32_t o = 0x80000000, c = 0x80102030;
    // For x = -1 the first mask column falls off the left: the top row 1, 0, 9 leaves 0, 9 and so
    // draws only the second pixel, while the 255 below moves to the first. The third column is
    // beyond the shifted mask and keeps its background.
    const Row rows[] = {
        {"inside", 0, 0, true, {c, o, c, o, c, o}},
        {"one left: the mask's first column is cut", -1, 0, true, {o, c, o, c, o, o}},
        {"one down", 0, 1, true, {o, o, o, c, o, c}},
        {"wholly left", -3, 0, false, {o, o, o, o, o, o}},
        {"wholly below", 0, 2, false, {o, o, o, o, o, o}},
    };
    for (const Row& r : rows) {
        std::vector<std::uint32_t> dst(6, o);
        // The return value tells whether any of the mask rectangle overlaps the destination. Drawn
        // pixels keep the destination's 0x80 alpha, since the call passes only three colour bytes.
        EXPECT_EQ(r.drawn, DrawGlyphMask(r.x, r.y, 0x10, 0x20, 0x30,
                                         reinterpret_cast<std::uint8_t*>(dst.data()), 3, 2, 12,
                                         &mask[0][0], 3, 2, 3))
            << r.what;
        EXPECT_EQ(r.after, dst) << r.what;
    }
}

// Each form against its own formula: the two may differ by one in a channel.
TEST(EffectKernels, AntialiasedGlyphInEachForm) {
    Plane<std::uint8_t> mask(33, 3, 0);
    FillCorners(mask);
    // Guarantees a zero mask byte, which the plain form must skip without touching the pixel.
    mask.At(0, 0) = 0;
    Plane<std::uint32_t> original(35, 4, 0);
    FillCorners(original);
    // Divides by 255 after adding 127, which rounds to the nearest value; m(100, 100) is 10127 /
    // 255 = 39.
    auto m = [](std::uint32_t a, std::uint32_t b) { return (a * b + 127) / 255; };
    const std::uint32_t colour = 0x00FF8001;
    for (KernelForm form : {KernelForm::Plain, KernelForm::Mmx}) {
        SCOPED_TRACE(static_cast<int>(form));
        // The draw call has no parameter for the form, so it is selected here before drawing and
        // remains in force afterwards.
        ForceKernelForm(form);
        Plane<std::uint32_t> dst = original;
        Plane<std::uint32_t> expected = original;
        for (std::int32_t y = 0; y < 3; ++y) {
            for (std::int32_t x = 0; x < 33; ++x) {
                const std::uint8_t c = mask.At(x, y);
                // The glyph is drawn at (1, 1), hence the shift by one. The 35 x 4 target leaves a
                // column free on either side and a row above, which must come out equal to the
                // original.
                std::uint32_t& e = expected.At(x + 1, y + 1);
                if (form == KernelForm::Mmx) {
                    e = RefBlend(e, colour, RefWeight(c));
                } else if (c != 0) {
                    std::uint32_t out = e & 0xFF000000;
                    for (int k = 0; k < 3; ++k) {
                        // The two shares can't exceed 255 together: with both channels at 255 and
                        // c = 100 they are 100 and 155. So no channel carries into the next.
                        out |= (m(RefByte(colour, k), c) + m(255 - c, RefByte(e, k))) << (8 * k);
                    }
                    e = out;
                }
            }
        }
        EXPECT_TRUE(DrawGlyphMaskAntialiased(1, 1, 0xFF, 0x80, 0x01,
                                             reinterpret_cast<std::uint8_t*>(dst.Row(0)), 35, 4,
                                             dst.Pitch(), mask.Row(0), 33, 3, mask.Pitch()));
        EXPECT_EQ(expected.pixels, dst.pixels);
        // At x = -33 a mask 33 wide ends at column -1, just short of the target, so nothing is
        // left after clipping.
        EXPECT_FALSE(DrawGlyphMaskAntialiased(-33, 1, 0xFF, 0x80, 0x01,
                                              reinterpret_cast<std::uint8_t*>(dst.Row(0)), 35, 4,
                                              dst.Pitch(), mask.Row(0), 33, 3, mask.Pitch()));
    }
    // Restores detection for whatever runs next in the process. The checks above are EXPECTs,
    // which don't return early; an ASSERT there could skip this line.
    ForceKernelForm(KernelForm::Detected);
}

TEST(EffectKernels, BlurStencilsInEveryMode) {
    Plane<std::uint32_t> picture(5, 4);
    FillCorners(picture);
    // The kernel blurs in place, but its results must come from unblurred neighbours, so the
    // expected values are read from this copy.
    const Plane<std::uint32_t> old = picture;
    for (std::int32_t mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        Plane<std::uint32_t> blurred = old;
        Plane<std::uint32_t> expected = old;
        const bool fast = mode < 2;
        for (std::int32_t y = 0; y < 4; ++y) {
            for (std::int32_t x = 0; x < 5; ++x) {
                // Starting from 0 and filling three bytes leaves alpha at zero: the blur is
                // expected to drop the alpha it finds.
                std::uint32_t out = 0;
                for (int k = 0; k < 3; ++k) {
                    auto at = [&](std::int32_t px, std::int32_t py) {
                        const std::uint32_t v = RefByte(old.At(px, py), k);
                        // Modes 0 and 1 drop the low three bits of each channel before summing;
                        // mode 2 uses the full byte.
                        return static_cast<int>(fast ? v & 0xF8 : v);
                    };
                    const bool edgeRow = y == 0 || y == 3, edgeColumn = x == 0 || x == 4;
                    // On an edge row or column just one neighbour exists in that direction, the
                    // one inside the picture. Away from the edge the value is 0 and unused.
                    const int vertical = y == 0 ? at(x, 1) : y == 3 ? at(x, 2) : 0;
                    const int inner = x == 0 ? at(1, y) : x == 4 ? at(3, y) : 0;
                    int v;
                    if (edgeRow && edgeColumn) {
                        // In each of the four stencils the weights add up to the divisor, so an
                        // even area keeps its level. A corner of 16 with neighbours 8 and 24 gives
                        // (8 + 32 + 24) / 4 = 16.
                        v = (vertical + 2 * at(x, y) + inner) / 4;
                    } else if (edgeRow) {
                        v = (at(x, y) + vertical + at(x - 1, y) + at(x + 1, y)) / 4;
                    } else if (edgeColumn) {
                        v = (at(x, y) + at(x, y - 1) + at(x, y + 1) + inner) / 4;
                    } else {
                        // Inside, the three pixels of the row weigh 2 each and those above and
                        // below 1 each, 8 in total. The diagonal neighbours aren't read.
                        v = (at(x, y - 1) + at(x, y + 1) +
                             2 * (at(x - 1, y) + at(x, y) + at(x + 1, y))) /
                            8;
                    }
                    // Mode 1 adds 7 to make up for the dropped bits. The largest average is then
                    // 0xF8 = 248, so the sum ends at 255 and can't overflow its byte.
                    out |= static_cast<std::uint32_t>(v + (mode == 1 ? 7 : 0)) << (8 * k);
                }
                expected.At(x, y) = out;
            }
        }
        EXPECT_EQ(0, KernelBlur3x3(blurred.Row(0), blurred.Skip(), blurred.Pitch(), 5, 4, mode));
        EXPECT_EQ(expected.pixels, blurred.pixels);
    }
    Plane<std::uint32_t> narrow(3, 5);
    FillRandom(narrow);
    const Plane<std::uint32_t> before = narrow;
    // A width of 3 is refused with 1, and the picture must be left as it was.
    EXPECT_EQ(1, KernelBlur3x3(narrow.Row(0), narrow.Skip(), narrow.Pitch(), 3, 5, 2));
    // Same size and pitch as the accepted calls above; the skip of 2 alone causes the refusal.
    EXPECT_EQ(1, KernelBlur3x3(picture.Row(0), 2, picture.Pitch(), 5, 4, 2));
    EXPECT_EQ(before.pixels, narrow.pixels);
}

TEST(EffectKernels, MosaicOfTenByTenInCellsOfFour) {
    Plane<std::uint32_t> picture(10, 10);
    for (std::int32_t y = 0; y < 10; ++y) {
        // Packs the row into the top byte and the column into the bottom one, so a wrong result
        // shows which pixel it was copied from.
        for (std::int32_t x = 0; x < 10; ++x) picture.At(x, y) = 0x01000000u * y + x;
    }
    KernelMosaic(picture.Row(0), picture.Skip(), picture.Pitch(), 10, 10, 4, 1);
    for (std::int32_t y = 0; y < 10; ++y) {
        for (std::int32_t x = 0; x < 10; ++x) {
            // Integer division finds the top left pixel of the cell: (9, 5) must show the pixel
            // from (8, 4), 0x04000008. As 10 isn't a multiple of 4, the last cells are two pixels
            // wide or high and follow the same rule.
            ASSERT_EQ(0x01000000u * (y / 4 * 4) + x / 4 * 4, picture.At(x, y)) << x << "," << y;
        }
    }
}

TEST(EffectKernels, BoxAveragesReadTheEdgePixelBeyondTheSource) {
    // Source pixels -1 .. 4 exist (one to the left of the row, one to the right).
    const std::uint32_t source[6] = {0x00000060, 0x00000000, 0x00000030,
                                     0x00000090, 0xFF0000F0, 0x00000006};
    std::uint32_t averaged[4] = {};
    // Passing source + 1 makes index 0 the second element, so that reading index -1 stays inside
    // the array.
    KernelBoxAverageRows(averaged, source + 1, 0, 0, 4, 1, 1, 1, 2);
    // Windows of five, clamped to index -1 and 4; 65536 / 5 = 13107.
    auto average = [](std::uint32_t sum) { return (sum * 13107 + 32768) >> 16; };
    EXPECT_EQ(average(0x60 * 2 + 0x00 + 0x30 + 0x90), averaged[0] & 0xFF);
    EXPECT_EQ(average(0x60 + 0x00 + 0x30 + 0x90 + 0xF0), averaged[1] & 0xFF);
    EXPECT_EQ(average(0x00 + 0x30 + 0x90 + 0xF0 + 0x06), averaged[2] & 0xFF);
    EXPECT_EQ(average(0x30 + 0x90 + 0xF0 + 0x06 * 2), averaged[3] & 0xFF);
    // Only index 3 carries alpha, 0xFF, and it lies in this window once.
    EXPECT_EQ(average(0xFF) << 24, averaged[1] & 0xFF000000);

    std::uint32_t halfway[4] = {0x7F000000, 0x7F000000, 0x7F000000, 0x7F000000};
    KernelBoxAverageRowsOpacity(halfway, source + 1, 0, 0, 4, 1, 1, 1, 2, 127);
    for (int i = 0; i < 4; ++i) {
        // The averages from the first call serve as the source here, so that call has to come
        // first. Opacity 127 weighs 128, half of 256.
        EXPECT_EQ(RefBlend(0x7F000000, averaged[i], 128), halfway[i]) << i;
    }

    // The averaged alpha picks the weight through the row: the first window holds no alpha and
    // leaves its pixel alone, the others average 0xFF / 5 = 51, and row[51] = 25 gives w 26.
    std::uint8_t row[256];
    for (int a = 0; a < 256; ++a) row[a] = static_cast<std::uint8_t>(a / 2);
    // Kept apart from byAlpha, which the kernel overwrites, because the expected blend needs the
    // old pixels.
    const std::uint32_t before[4] = {0x11223344, 0x80FFFFFF, 0x40000000, 0xC0808080};
    std::uint32_t byAlpha[4] = {before[0], before[1], before[2], before[3]};
    KernelBoxAverageRowsAlpha(byAlpha, source + 1, 0, 0, 4, 1, 1, 1, 2, row);
    EXPECT_EQ(0u, averaged[0] >> 24);
    EXPECT_EQ(before[0], byAlpha[0]);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(51u, averaged[i] >> 24) << i;
        EXPECT_EQ(RefBlend(before[i], averaged[i], 26), byAlpha[i]) << i;
    }
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
