// The blend of one pair of pixels (two packed in 8 bytes) for the MMX kernel files; only files
// built with MMX enabled include this, after mmx_lanes.h.
//
// A pair is blended without unpacking: its even bytes (blue, red) and odd bytes (green, alpha)
// each fill four 16-bit lanes of one register, so every multiply serves two pixels, and the
// lanes go back into place with a shift and an OR instead of a pack. The weights of a pair,
// (w0, w0, w1, w1), serve both halves; the extended-MMX forms spread the alpha bytes into them
// with one pshufw where the MMX forms shift and OR. Each step is scheduled by hand: operands are
// loaded once and stay in registers (left to the compiler, the eight MMX registers run out and
// operands are loaded again). Register use: mm0 d even, mm1 s even, mm2 d odd, mm3 s odd, mm4
// the weights, mm5 scratch. Every result equals the four-lane arithmetic of mmx_lanes.h
// (Interpolate, ScaleDown) on each pixel.
#pragma once

#include "pixelops/kernels/mmx_lanes.h"

namespace pixelops {
namespace {

// 0x00FF in every lane: the mask of the even bytes, passed to every step in a register.
inline __m64 ByteMask() {
    return Splat(0xFF);
}

// Loads the pair d at dst and s at src and splits both into even and odd lanes.
#define QMXGL_SPLIT_PAIR                 \
    "movq (%[d]), %%mm0\n\t"             \
    "movq (%[s]), %%mm1\n\t"             \
    "movq (%[d]), %%mm2\n\t"             \
    "movq (%[s]), %%mm3\n\t"             \
    "psrlw $8, %%mm2\n\t"                \
    "psrlw $8, %%mm3\n\t"                \
    "pand %[mask], %%mm0\n\t"            \
    "pand %[mask], %%mm1\n\t"
// The weights (a0, a0, a1, a1) from the odd lanes (g0, a0, g1, a1) of s.
#define QMXGL_ALPHA_WEIGHTS_EXT "pshufw $0xF5, %%mm3, %%mm4\n\t"
#define QMXGL_ALPHA_WEIGHTS_MMX \
    "movq %%mm3, %%mm4\n\t"     \
    "psrld $16, %%mm4\n\t"      \
    "movq %%mm4, %%mm5\n\t"     \
    "pslld $16, %%mm5\n\t"      \
    "por %%mm5, %%mm4\n\t"
// Both halves interpolated by the weights (in mm4, or in the operand w), joined and stored at
// dst.
#define QMXGL_INTERPOLATE_STORE QMXGL_INTERPOLATE_STORE_BY("%%mm4")
#define QMXGL_INTERPOLATE_STORE_BY(w)  \
    "psubw %%mm0, %%mm1\n\t"    \
    "psubw %%mm2, %%mm3\n\t"    \
    "pmullw " w ", %%mm1\n\t"   \
    "pmullw " w ", %%mm3\n\t"   \
    "psrlw $8, %%mm1\n\t"       \
    "psrlw $8, %%mm3\n\t"       \
    "paddw %%mm0, %%mm1\n\t"    \
    "paddw %%mm2, %%mm3\n\t"    \
    "pand %[mask], %%mm1\n\t"   \
    "psllw $8, %%mm3\n\t"       \
    "por %%mm3, %%mm1\n\t"      \
    "movq %%mm1, (%[d])\n\t"
#define QMXGL_PAIR_CLOBBERS "memory", "mm0", "mm1", "mm2", "mm3", "mm4", "mm5"

// The pair at dst interpolated toward the pair at src by their own source alpha.
template <bool Ext>
inline __attribute__((always_inline)) void BlendPairBySourceAlpha(Pixel* dst, const Pixel* src,
                                                                  __m64 mask) {
    if (Ext)
        __asm__ volatile(QMXGL_SPLIT_PAIR QMXGL_ALPHA_WEIGHTS_EXT QMXGL_INTERPOLATE_STORE
                         :
                         : [d] "r"(dst), [s] "r"(src), [mask] "y"(mask)
                         : QMXGL_PAIR_CLOBBERS);
    else
        __asm__ volatile(QMXGL_SPLIT_PAIR QMXGL_ALPHA_WEIGHTS_MMX QMXGL_INTERPOLATE_STORE
                         :
                         : [d] "r"(dst), [s] "r"(src), [mask] "y"(mask)
                         : QMXGL_PAIR_CLOBBERS);
}

// The same with the weights floor(sa * opacity / 256), opacity in every lane (the MMX-ext
// forms; the MMX forms take their weights from PairWeights).
inline __attribute__((always_inline)) void BlendPairBySourceAlphaOpacityExt(Pixel* dst,
                                                                            const Pixel* src,
                                                                            __m64 mask,
                                                                            __m64 opacity) {
    __asm__ volatile(QMXGL_SPLIT_PAIR QMXGL_ALPHA_WEIGHTS_EXT
                     "pmullw %[o], %%mm4\n\tpsrlw $8, %%mm4\n\t" QMXGL_INTERPOLATE_STORE
                     :
                     : [d] "r"(dst), [s] "r"(src), [mask] "y"(mask), [o] "y"(opacity)
                     : QMXGL_PAIR_CLOBBERS);
}

// The pair at dst interpolated toward the pair at src by the weights in every lane.
inline __attribute__((always_inline)) void BlendPairByWeight(Pixel* dst, const Pixel* src,
                                                             __m64 mask, __m64 weights) {
    __asm__ volatile(QMXGL_SPLIT_PAIR QMXGL_INTERPOLATE_STORE_BY("%[w]")
                     :
                     : [d] "r"(dst), [s] "r"(src), [mask] "y"(mask), [w] "y"(weights)
                     : QMXGL_PAIR_CLOBBERS);
}

// Weights (w0, w0, w1, w1) put together from two table entries, for the forms without pshufw:
// the integer units find each pixel's weight, and one por joins them where spreading the alpha
// bytes in the lanes took four ops.
struct PairWeightTable {
    alignas(8) std::uint64_t low[256];
    alignas(8) std::uint64_t high[256];
    constexpr PairWeightTable() : low(), high() {
        for (std::uint64_t w = 0; w < 256; ++w) {
            low[w] = w * 0x0000000000010001ull;
            high[w] = w * 0x0001000100000000ull;
        }
    }
};
constexpr PairWeightTable kPairWeights;
inline __m64 PairWeights(std::uint32_t w0, std::uint32_t w1) {
    __m64 low, high;
    __builtin_memcpy(&low, &kPairWeights.low[w0], 8);
    __builtin_memcpy(&high, &kPairWeights.high[w1], 8);
    return _mm_or_si64(low, high);
}

// A constant weight w (1..255) for BlendPairByConstant. pmulhw takes a signed factor, so a
// weight below 128 becomes the factor w * 256 with the pair interpolated from d toward s, and a
// weight above 128 the factor (256 - w) * 256 from s toward d (the same results, since
// d + floor((s - d) w / 256) = s + floor((d - s)(256 - w) / 256)); a weight of 128 halves the
// difference with a shift.
struct ConstantWeight {
    __m64 factor;
    int kind;  // 0: from d, 1: from s, 2: half
};
inline ConstantWeight MakeConstantWeight(int w) {
    if (w < 128) return ConstantWeight{Splat(w * 256), 0};
    if (w > 128) return ConstantWeight{Splat((256 - w) * 256), 1};
    return ConstantWeight{Zero(), 2};
}

// Both pixels of the pair at dst interpolated toward the pair at src by a constant weight. The
// operands are loaded twice rather than copied between registers (the loads run beside the MMX
// units, which take two ops a cycle); the high product of pmulhw is the exact floor of the
// signed product, so the even lanes need no mask and the odd lanes no shift before joining.
// Twelve MMX ops a pair.
// One pair at byte offset `at` of dst and src; the three kinds differ in which operand is the
// base, and in the half weight's shift in place of the multiply.
#define QMXGL_CONST_SPLIT(at)         \
    "movq " at "(%[d]), %%mm0\n\t"    \
    "movq " at "(%[d]), %%mm2\n\t"    \
    "movq " at "(%[s]), %%mm1\n\t"    \
    "movq " at "(%[s]), %%mm3\n\t"    \
    "pand %[mask], %%mm0\n\t"         \
    "pand %[mask], %%mm1\n\t"         \
    "psrlw $8, %%mm2\n\t"             \
    "psrlw $8, %%mm3\n\t"
#define QMXGL_CONST_FROM_D(at, scale) \
    QMXGL_CONST_SPLIT(at)             \
    "psubw %%mm0, %%mm1\n\t"          \
    "psubw %%mm2, %%mm3\n\t"          \
    scale(mm1) scale(mm3)             \
    "paddw %%mm0, %%mm1\n\t"          \
    "paddw %%mm2, %%mm3\n\t"          \
    "psllw $8, %%mm3\n\t"             \
    "por %%mm3, %%mm1\n\t"            \
    "movq %%mm1, " at "(%[d])\n\t"
#define QMXGL_CONST_FROM_S(at)        \
    QMXGL_CONST_SPLIT(at)             \
    "psubw %%mm1, %%mm0\n\t"          \
    "psubw %%mm3, %%mm2\n\t"          \
    "pmulhw %[f], %%mm0\n\t"          \
    "pmulhw %[f], %%mm2\n\t"          \
    "paddw %%mm1, %%mm0\n\t"          \
    "paddw %%mm3, %%mm2\n\t"          \
    "psllw $8, %%mm2\n\t"             \
    "por %%mm2, %%mm0\n\t"            \
    "movq %%mm0, " at "(%[d])\n\t"
#define QMXGL_MULTIPLY(r) "pmulhw %[f], %%" #r "\n\t"
#define QMXGL_HALVE(r) "psraw $1, %%" #r "\n\t"
#define QMXGL_CONST_PAIRS(Pairs)                                                              \
    if (Kind == 0)                                                                            \
        __asm__ volatile(Pairs(QMXGL_CONST_FROM_D, QMXGL_MULTIPLY)                            \
                         :                                                                    \
                         : [d] "r"(dst), [s] "r"(src), [mask] "y"(mask), [f] "y"(factor)     \
                         : "memory", "mm0", "mm1", "mm2", "mm3");                             \
    else if (Kind == 1)                                                                       \
        __asm__ volatile(Pairs(QMXGL_CONST_FROM_S_2, _)                                       \
                         :                                                                    \
                         : [d] "r"(dst), [s] "r"(src), [mask] "y"(mask), [f] "y"(factor)     \
                         : "memory", "mm0", "mm1", "mm2", "mm3");                             \
    else                                                                                      \
        __asm__ volatile(Pairs(QMXGL_CONST_FROM_D, QMXGL_HALVE)                               \
                         :                                                                    \
                         : [d] "r"(dst), [s] "r"(src), [mask] "y"(mask)                       \
                         : "memory", "mm0", "mm1", "mm2", "mm3");
#define QMXGL_CONST_FROM_S_2(at, unused) QMXGL_CONST_FROM_S(at)
#define QMXGL_ONE_PAIR(Step, scale) Step("0", scale)
#define QMXGL_FOUR_PAIRS(Step, scale) \
    Step("0", scale) Step("8", scale) Step("16", scale) Step("24", scale)
template <int Kind>
inline __attribute__((always_inline)) void BlendPairByConstant(Pixel* dst, const Pixel* src,
                                                               __m64 mask, __m64 factor) {
    QMXGL_CONST_PAIRS(QMXGL_ONE_PAIR)
}
// Four pairs (eight pixels) in one step.
template <int Kind>
inline __attribute__((always_inline)) void BlendFourPairsByConstant(Pixel* dst, const Pixel* src,
                                                                    __m64 mask, __m64 factor) {
    QMXGL_CONST_PAIRS(QMXGL_FOUR_PAIRS)
}
#undef QMXGL_CONST_SPLIT
#undef QMXGL_CONST_FROM_D
#undef QMXGL_CONST_FROM_S
#undef QMXGL_CONST_FROM_S_2
#undef QMXGL_MULTIPLY
#undef QMXGL_HALVE
#undef QMXGL_CONST_PAIRS
#undef QMXGL_ONE_PAIR
#undef QMXGL_FOUR_PAIRS

// The additive rule on the pair at dst with the pair at src: each half of d scaled down by
// the source alphas, joined (the scaled lanes stay within 0..255), then s added with
// saturation. mm1 keeps s whole.
#define QMXGL_ADDITIVE_LOAD       \
    "movq (%[d]), %%mm0\n\t"      \
    "movq (%[s]), %%mm1\n\t"      \
    "movq %%mm0, %%mm2\n\t"       \
    "movq %%mm1, %%mm3\n\t"       \
    "psrlw $8, %%mm2\n\t"         \
    "psrlw $8, %%mm3\n\t"         \
    "pand %[mask], %%mm0\n\t"
#define QMXGL_ADDITIVE_STORE      \
    "movq %%mm0, %%mm3\n\t"       \
    "movq %%mm2, %%mm5\n\t"       \
    "pmullw %%mm4, %%mm3\n\t"     \
    "pmullw %%mm4, %%mm5\n\t"     \
    "psrlw $8, %%mm3\n\t"         \
    "psrlw $8, %%mm5\n\t"         \
    "psubw %%mm3, %%mm0\n\t"      \
    "psubw %%mm5, %%mm2\n\t"      \
    "psllw $8, %%mm2\n\t"         \
    "por %%mm2, %%mm0\n\t"        \
    "paddusb %%mm1, %%mm0\n\t"    \
    "movq %%mm0, (%[d])\n\t"
template <bool Ext>
inline __attribute__((always_inline)) void AdditivePairBySourceAlpha(Pixel* dst,
                                                                     const Pixel* src,
                                                                     __m64 mask) {
    if (Ext)
        __asm__ volatile(QMXGL_ADDITIVE_LOAD QMXGL_ALPHA_WEIGHTS_EXT QMXGL_ADDITIVE_STORE
                         :
                         : [d] "r"(dst), [s] "r"(src), [mask] "y"(mask)
                         : QMXGL_PAIR_CLOBBERS);
    else
        __asm__ volatile(QMXGL_ADDITIVE_LOAD QMXGL_ALPHA_WEIGHTS_MMX QMXGL_ADDITIVE_STORE
                         :
                         : [d] "r"(dst), [s] "r"(src), [mask] "y"(mask)
                         : QMXGL_PAIR_CLOBBERS);
}
#undef QMXGL_SPLIT_PAIR
#undef QMXGL_ALPHA_WEIGHTS_EXT
#undef QMXGL_ALPHA_WEIGHTS_MMX
#undef QMXGL_INTERPOLATE_STORE
#undef QMXGL_INTERPOLATE_STORE_BY
#undef QMXGL_PAIR_CLOBBERS
#undef QMXGL_ADDITIVE_LOAD
#undef QMXGL_ADDITIVE_STORE

}  // namespace
}  // namespace pixelops
