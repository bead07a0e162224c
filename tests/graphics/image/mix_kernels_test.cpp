/*
 * Checks the two-pixel mixing kernels and two brightness functions against expected values worked
 * out separately. Each Rule states in scalar arithmetic what one destination and one source pixel
 * must give, and MIX_CASES ties that rule to four related kernels, which CheckKernelCase then
 * runs. Plain and MMX kernels get separate rules wherever their rounding or alpha handling
 * differs. The later tests compare single pixels and colours with literal results that bypass the
 * rules, so a mistake shared by a rule and its kernel would still show.
 */
#include "graphics/image/mix_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/graphics/image/kernel_form_harness.h"

using namespace kerneltest;

namespace SORAHANE_TEST_FILE {
namespace {

using Case = KernelCase<std::uint32_t, std::uint32_t>;
using Rule = std::function<std::uint32_t(std::uint32_t, std::uint32_t)>;


// Builds a pixel from a per-byte function of the two pixels' bytes (k = 0 blue ... 3 alpha).
template <class F>
std::uint32_t PerByte(std::uint32_t d, std::uint32_t s, F f) {
    std::uint32_t out = 0;
    // The mask cuts a result down to its own byte. Rules rely on it for wrapping: 0xFF + 0xFF =
    // 0x1FE becomes 0xFE instead of spilling into the next channel.
    for (int k = 0; k < 4; ++k) out |= (f(RefByte(d, k), RefByte(s, k), k) & 0xFF) << (8 * k);
    return out;
}

// Weights whose channel pairs add up to 255, with nonzero top bytes so that the MMX form's
// alpha from the weights' top bytes shows.
constexpr std::uint32_t kDstWeights = 0x40C0807F;
constexpr std::uint32_t kSrcWeights = 0x803F7F80;

// Each product is reduced on its own before the two are added, so two roundings enter the result.
// The destination's alpha is kept and the weights' top bytes are ignored.
Rule WeightsPlain() {
    return [](std::uint32_t d, std::uint32_t s) {
        return PerByte(d, s, [](std::uint32_t dc, std::uint32_t sc, int k) {
            if (k == 3) return dc;
            return RefMultiply(RefByte(kSrcWeights, k), sc) +
                   RefMultiply(RefByte(kDstWeights, k), dc);
        });
    };
}
// Here the full products are summed first and divided by 256 once, so white over white gives 65025
// / 256 = 254, not 255. Alpha is mixed like the colours, by the top weight bytes 0x80 and 0x40.
// With these weights the sum stays at or below 65025, under the 65535 limit.
Rule WeightsMmx() {
    return [](std::uint32_t d, std::uint32_t s) {
        return PerByte(d, s, [](std::uint32_t dc, std::uint32_t sc, int k) {
            const std::uint32_t sum = std::min<std::uint32_t>(
                65535, sc * RefByte(kSrcWeights, k) + dc * RefByte(kDstWeights, k));
            return std::min<std::uint32_t>(255, sum / 256);
        });
    };
}
Rule OpacityMmx(std::uint8_t opacity) {
    return [opacity](std::uint32_t d, std::uint32_t s) {
        // Adding 1 to a nonzero opacity lets 255 become 256, a full replacement by the source
        // after the division by 256, while 0 still leaves the destination as it was.
        const int w = opacity ? opacity + 1 : 0;
        return PerByte(d, s, [w](std::uint32_t dc, std::uint32_t sc, int k) {
            if (k == 3) return dc;
            const int diff = static_cast<int>(sc) - static_cast<int>(dc);
            // Integer division in C++ truncates towards zero, so the negative branch rounds down
            // by hand. For opacity 128, black over 255: diff * w = -255 * 129 = -32895, the
            // quotient is -129 rather than -128, and the result is 126.
            const int q = diff * w >= 0 ? diff * w / 256 : -((-diff * w + 255) / 256);
            return static_cast<std::uint32_t>(static_cast<int>(dc) + q);
        });
    };
}
// Colours are averaged with the half dropped, but alpha is the bitwise AND of both alphas, so 0xFF
// with 0x80 gives 0x80.
Rule Average() {
    return [](std::uint32_t d, std::uint32_t s) {
        return PerByte(d, s, [](std::uint32_t dc, std::uint32_t sc, int k) {
            return k == 3 ? (dc & sc) : (dc + sc) / 2;
        });
    };
}
// Colours stop at 255 in both forms. Without saturateAlpha the alpha sum is passed on unlimited
// and PerByte wraps it.
Rule Add(bool saturateAlpha) {
    return [saturateAlpha](std::uint32_t d, std::uint32_t s) {
        return PerByte(d, s, [saturateAlpha](std::uint32_t dc, std::uint32_t sc, int k) {
            return k == 3 && !saturateAlpha ? dc + sc : std::min<std::uint32_t>(255, dc + sc);
        });
    };
}
// The operands are unsigned, so they are compared before subtracting to get a floor of 0. Without
// saturateAlpha, alpha may go below zero and wrap, for example 0x10 - 0x20 to 0xF0.
Rule Sub(bool saturateAlpha) {
    return [saturateAlpha](std::uint32_t d, std::uint32_t s) {
        return PerByte(d, s, [saturateAlpha](std::uint32_t dc, std::uint32_t sc, int k) {
            return k == 3 && !saturateAlpha ? dc - sc : (dc > sc ? dc - sc : 0);
        });
    };
}
// The whole 32-bit source pixel is compared with the key, alpha included. The rule is captured by
// value because the returned function outlives this call.
Rule Keyed(Rule rule) {
    return [rule](std::uint32_t d, std::uint32_t s) { return s == kKey ? d : rule(d, s); };
}

// The four members of one rule: straight, stretched, keyed, stretched and keyed.
#define MIX_CASES(base, suffix, rule, ...)                                                      \
    Case{"Kernel" #base #suffix, Form::Straight, KT_PLAIN(Kernel##base##suffix, ##__VA_ARGS__), \
         rule},                                                                                 \
        Case{"KernelStretch" #base #suffix, Form::Stretched,                                    \
             KT_STRETCH(KernelStretch##base##suffix, ##__VA_ARGS__), rule},                     \
        Case{"Kernel" #base "Keyed" #suffix, Form::Straight,                                    \
             KT_PLAIN(Kernel##base##Keyed##suffix, ##__VA_ARGS__, kKey), Keyed(rule)},          \
        Case {                                                                                  \
        "KernelStretch" #base "Keyed" #suffix, Form::Stretched,                                 \
            KT_STRETCH(KernelStretch##base##Keyed##suffix, ##__VA_ARGS__, kKey), Keyed(rule)    \
    }

TEST(MixKernels, EveryMemberFollowsItsRuleInItsForm) {
    // An empty suffix argument selects the plain kernels. Weights are passed destination first,
    // then source, and keyed members take the key last. Both Average forms share one rule, so they
    // must agree bit for bit.
    const std::vector<Case> cases = {
        MIX_CASES(BlendWeights, , WeightsPlain(), kDstWeights, kSrcWeights),
        MIX_CASES(BlendWeights, Mmx, WeightsMmx(), kDstWeights, kSrcWeights),
        MIX_CASES(BlendOpacity, Mmx, OpacityMmx(128), std::uint8_t{128}),
        MIX_CASES(Average, , Average()),
        MIX_CASES(Average, Mmx, Average()),
        MIX_CASES(AddSaturate, , Add(false)),
        MIX_CASES(AddSaturate, Mmx, Add(true)),
        MIX_CASES(SubSaturate, , Sub(false)),
        MIX_CASES(SubSaturate, Mmx, Sub(true)),
    };
    for (const Case& c : cases) CheckKernelCase(c);
}

TEST(MixKernels, OpacityMmxAtEveryCornerOpacity) {
    for (std::uint8_t o : kCorners) {
        // The cast makes a failure show the opacity as a number; a std::uint8_t would be streamed
        // as a character.
        SCOPED_TRACE(static_cast<int>(o));
        CheckKernelCase(Case{"KernelBlendOpacityMmx", Form::Straight,
                             [o](auto* d, const auto* s, auto ds, auto ss, auto w, auto h, auto&) {
                                 KernelBlendOpacityMmx(d, s, ds, ss, w, h, o);
                             },
                             OpacityMmx(o)});
    }
}

TEST(MixKernels, CrossfadeFollowsTheAlphaCases) {
    for (std::uint8_t a :
         {std::uint8_t{0}, std::uint8_t{64}, std::uint8_t{200}, std::uint8_t{255}}) {
        SCOPED_TRACE(static_cast<int>(a));
        Rule rule = [a](std::uint32_t d, std::uint32_t s) {
            const std::uint32_t da = d >> 24, sa = s >> 24;
            return PerByte(d, s, [&](std::uint32_t dc, std::uint32_t sc, int k) {
                // Alpha is always mixed by the fade level, but colours are mixed only when both
                // pixels have nonzero alpha, so the colour of a fully transparent pixel does not
                // bleed in.
                if (k == 3 || (da != 0 && sa != 0)) {
                    return RefMultiply(255 - a, dc) + RefMultiply(a, sc);
                }
                // With a transparent source, or with both transparent, the destination's colour
                // stays. Otherwise the source's colour is taken whole, even at level 0.
                return sa == 0 ? dc : sc;
            });
        };
        CheckKernelCase(Case{"KernelCrossfadeOver", Form::Straight,
                             [a](auto* d, const auto* s, auto ds, auto ss, auto w, auto h, auto&) {
                                 KernelCrossfadeOver(d, s, ds, ss, w, h, a);
                             },
                             rule});
    }
}

TEST(MixKernels, DocumentedPixels) {
    using Pair = void (*)(std::uint32_t*, const std::uint32_t*, std::int32_t, std::int32_t,
                          std::int32_t, std::int32_t);
    struct Row {
        const char* what;
        Pair kernel;
        std::uint32_t dst, src, expected;
    };
    // In the add rows each colour overflows, 0x80 + 0x90 = 0x110, and must stop at 0xFF, while
    // alpha separates the two forms.
    const Row rows[] = {
        {"average of opaque blue and half-transparent black", KernelAverage, 0xFF0000FF, 0x80000000,
         0x8000007F},
        {"the same, MMX", KernelAverageMmx, 0xFF0000FF, 0x80000000, 0x8000007F},
        {"add of two opaque pixels wraps alpha", KernelAddSaturate, 0xFF808080, 0xFF909090,
         0xFEFFFFFF},
        {"MMX add saturates alpha", KernelAddSaturateMmx, 0xFF808080, 0xFF909090, 0xFFFFFFFF},
        {"subtract opaque from opaque", KernelSubSaturate, 0xFF808080, 0xFF101010, 0x00707070},
        {"the same, MMX", KernelSubSaturateMmx, 0xFF808080, 0xFF101010, 0x00707070},
    };
    for (const Row& r : rows) {
        // The kernel writes in place, so it works on a copy and the row stays constant. One pixel
        // is a 1 by 1 area, for which both skips can be 0.
        std::uint32_t d = r.dst;
        r.kernel(&d, &r.src, 0, 0, 1, 1);
        EXPECT_EQ(r.expected, d) << r.what;
    }

    // Opacity 128 of black over white: the plain weights give 127, the MMX opacity form 126.
    const std::uint32_t black = 0x00000000;
    std::uint32_t plain = 0x00FFFFFF, mmx = 0x00FFFFFF;
    KernelBlendWeights(&plain, &black, 0, 0, 1, 1, 0x007F7F7F, 0x00808080);
    KernelBlendOpacityMmx(&mmx, &black, 0, 0, 1, 1, 128);
    EXPECT_EQ(0x007F7F7Fu, plain);
    EXPECT_EQ(0x007E7E7Eu, mmx);

    // Crossfade at 64 of an opaque source over a transparent destination.
    const std::uint32_t source = 0xFF123456;
    // The destination's colour 0xABCDEF must vanish completely. Only alpha is scaled, from 0xFF to
    // 0x40 at level 64.
    std::uint32_t faded = 0x00ABCDEF;
    KernelCrossfadeOver(&faded, &source, 0, 0, 1, 1, 64);
    EXPECT_EQ(0x40123456u, faded);
}

// The two functions read the amount differently: shift -2 quarters the channels, 0x80 to 0x20,
// while factor -2 halves them, 0x80 to 0x40. Positive amounts above 1 brighten in both, and the
// expected top byte is 0 whatever the input's alpha.
TEST(ColourBrightness, EdgeColoursOfTheInterfacePanels) {
    struct Row {
        const char* what;
        std::uint32_t (*function)(std::uint32_t, std::int32_t);
        std::uint32_t colour;
        std::int32_t amount;
        std::uint32_t expected;
    };
    const Row rows[] = {
        {"shift 1 brightens", ShiftColourBrightness, 0x00806040, 1, 0x00BFC080},
        {"shift -1 halves", ShiftColourBrightness, 0x00806040, -1, 0x00403020},
        {"shift 2 loses blue's low bits", ShiftColourBrightness, 0x00FCFCFC, 2, 0x00FEFEFC},
        {"shift drops alpha", ShiftColourBrightness, 0xFF806040, -2, 0x00201810},
        {"factor 3 brightens", ScaleColourBrightness, 0x00806040, 3, 0x00D4CAC0},
        {"factor -2 halves", ScaleColourBrightness, 0x00806040, -2, 0x00403020},
        {"factor drops alpha", ScaleColourBrightness, 0xFF806040, 3, 0x00D4CAC0},
        {"factor 1 keeps the colour", ScaleColourBrightness, 0xFF806040, 1, 0x00806040},
    };
    for (const Row& r : rows) EXPECT_EQ(r.expected, r.function(r.colour, r.amount)) << r.what;
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
