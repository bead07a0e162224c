// MMX forms of the stretched, affine, line-doubling and line-averaging kernels (words 44, 52,
// 53, 56, 69, 72, 82, 83, 88, 89, 137-141, 143, 144).
//
// Positions are 16.16 fixed point taken apart with logical shifts; bilinear samples are three
// four-lane interpolations. These forms blend the alpha byte like a colour and use the lane
// rule of the additive-alpha blends (the destination scaled down by the source alpha in every
// lane); the affine bilinear forms take the horizontal fraction unwidened.
#include "pixelops/kernels/mmx_lanes.h"
#include "pixelops/kernels/mmx_pair_blend.h"
#include "pixelops/kernels/simd_kernels.h"

namespace pixelops {

namespace {

__m64 Unpack(Pixel p) {
    return Lo(_mm_cvtsi32_si64(static_cast<int>(p)));
}
Pixel PackOne(__m64 lanes) {
    return static_cast<Pixel>(_mm_cvtsi64_si32(Pack(lanes, lanes)));
}
std::uint32_t Whole(std::int32_t position) {
    return static_cast<std::uint32_t>(position) >> 16;
}
int Fraction(std::int32_t position) {
    return static_cast<int>((static_cast<std::uint32_t>(position) >> 8) & 0xFF);
}
int Widen(int f) {
    return f + (f >> 7);
}

__m64 Bilinear(const Pixel* top, const Pixel* bottom, int fx, int fy) {
    const __m64 x = Splat(fx);
    const __m64 upper = Interpolate(Unpack(top[0]), Unpack(top[1]), x);
    const __m64 lower = Interpolate(Unpack(bottom[0]), Unpack(bottom[1]), x);
    return Interpolate(upper, lower, Splat(fy));
}

// Every lane min(255, d - floor(d sa / 256) + s).
Pixel AdditiveRule(Pixel d, __m64 sample) {
    const int sa = _mm_cvtsi64_si32(_mm_srli_si64(sample, 48));
    const __m64 dl = Unpack(d);
    const __m64 kept = _mm_sub_pi16(dl, ScaleDown(dl, Splat(sa)));
    return static_cast<Pixel>(
        _mm_cvtsi64_si32(_mm_adds_pu8(Pack(kept, kept), Pack(sample, sample))));
}

// ---- Nearest stretched lines.

// Two samples per step gathered into a pair for `pairOp` (dst, the samples), then one pixel by
// `single`; the blends of these walks have no shortcuts, so the grouping leaves every pixel as
// the one-pixel rule makes it.
template <class PairOp, class Single>
void StretchPairWalk(Pixel* dst, std::int32_t count, const Pixel* src, std::int32_t x,
                     std::int32_t step, PairOp pairOp, Single single) {
    std::int32_t i = 0;
    Pixel samples[2];
    for (; count - i >= 2; i += 2) {
        samples[0] = src[Whole(x)];
        samples[1] = src[Whole(x + step)];
        x += 2 * step;
        pairOp(dst + i, samples);
    }
    if (i < count) dst[i] = single(dst[i], src[Whole(x)]);
    _mm_empty();
}

void QMXGL_CALL StretchCopyLineMmx(Pixel* dst, std::int32_t count, const Pixel* src, std::int32_t x,
                                   std::int32_t step) {
    if (count <= 0) return;
    // A step of exactly one pixel reads consecutive pixels: a block copy while the whole part of
    // the position stays below the 16-bit wrap. It is the C library's copy, as in the portable
    // form: an unrolled loop of 8-byte MMX moves ran at 0.86-0.93 x it natively. A row over its
    // own source shifted never reaches this form in place (the slot's guard hands it a copy of
    // the destination); the same pixels copied onto themselves stay as they are.
    if (step == 0x10000 && Whole(x) + static_cast<std::uint32_t>(count) - 1 <= 0xFFFF) {
        const Pixel* from = src + Whole(x);
        if (from != dst)
            __builtin_memcpy(dst, from, static_cast<std::size_t>(count) * sizeof(Pixel));
        return;
    }
    std::int32_t i = 0;
    for (; count - i >= 4; i += 4) {
        const Pixel a = src[Whole(x)], b = src[Whole(x + step)];
        const Pixel c = src[Whole(x + 2 * step)], d = src[Whole(x + 3 * step)];
        x += 4 * step;
        Store2(dst + i, _mm_unpacklo_pi32(_mm_cvtsi32_si64(static_cast<int>(a)),
                                          _mm_cvtsi32_si64(static_cast<int>(b))));
        Store2(dst + i + 2, _mm_unpacklo_pi32(_mm_cvtsi32_si64(static_cast<int>(c)),
                                              _mm_cvtsi32_si64(static_cast<int>(d))));
    }
    for (; i < count; ++i, x += step) dst[i] = src[Whole(x)];
    _mm_empty();
}
void QMXGL_CALL StretchConstAlphaBlendLineMmx(Pixel* dst, std::int32_t count, const Pixel* src,
                                              std::int32_t x, std::int32_t step,
                                              std::uint32_t opacity) {
    const __m64 w = Splat(static_cast<int>(opacity & 0xFF)), mask = ByteMask();
    StretchPairWalk(
        dst, count, src, x, step,
        [w, mask](Pixel* d, const Pixel* s) { BlendPairByWeight(d, s, mask, w); },
        [w](Pixel d, Pixel s) { return PackOne(Interpolate(Unpack(d), Unpack(s), w)); });
}
void QMXGL_CALL StretchAlphaBlendLineMmx(Pixel* dst, std::int32_t count, const Pixel* src,
                                         std::int32_t x, std::int32_t step) {
    const __m64 mask = ByteMask();
    StretchPairWalk(
        dst, count, src, x, step,
        [mask](Pixel* d, const Pixel* s) { BlendPairBySourceAlpha<false>(d, s, mask); },
        [](Pixel d, Pixel s) {
            return PackOne(Interpolate(Unpack(d), Unpack(s), Splat(static_cast<int>(s >> 24))));
        });
}
void QMXGL_CALL StretchAdditiveAlphaBlendLineMmx(Pixel* dst, std::int32_t count, const Pixel* src,
                                                 std::int32_t x, std::int32_t step) {
    const __m64 mask = ByteMask();
    StretchPairWalk(
        dst, count, src, x, step,
        [mask](Pixel* d, const Pixel* s) { AdditivePairBySourceAlpha<false>(d, s, mask); },
        [](Pixel d, Pixel s) { return AdditiveRule(d, Unpack(s)); });
}

// ---- Bilinear stretched lines: the raw horizontal fraction, blendY widened.

template <class Op>
void BilinearStretchWalk(Pixel* dst, std::int32_t count, const Pixel* row0, const Pixel* row1,
                         std::uint32_t blendY, std::int32_t x, std::int32_t step, Op op) {
    const int fy = Widen(static_cast<int>(blendY & 0xFF));
    for (std::int32_t i = 0; i < count; ++i, x += step) {
        const std::uint32_t k = Whole(x);
        dst[i] = op(dst[i], Bilinear(row0 + k, row1 + k, Fraction(x), fy));
    }
    _mm_empty();
}

// The copy's samples through pmulhw, whose high product is the exact floor of a signed one.
// Across: floor((b - a) fx / 256) = the high product of 2 (b - a) and fx * 128, read from a
// table by the fraction. Down, blendY widened is the same for the whole line, so it becomes a
// factor as in the constant-alpha blend (from the upper row below 128, from the lower one above;
// widening skips 128); at 0 and 256 the samples come from one row alone. Sixteen MMX ops a pixel
// where the four-lane interpolations took 28, seven on one row.
struct FractionFactors {
    alignas(8) std::uint64_t splat[256];
    constexpr FractionFactors() : splat() {
        for (std::uint64_t f = 0; f < 256; ++f) splat[f] = f * 128 * 0x0001000100010001ull;
    }
};
constexpr FractionFactors kFractionFactors;

// One row's two neighbours, the left one widened and the doubled difference to the right one;
// the horizontal interpolation at x is then one multiply and one add.
struct Neighbours {
    __m64 left, twiceDifference;
};
inline __attribute__((always_inline)) Neighbours NeighboursAt(const Pixel* p) {
    const __m64 zero = Zero();
    const __m64 a = _mm_unpacklo_pi8(Load1(p), zero), b = _mm_unpacklo_pi8(Load1(p + 1), zero);
    const __m64 d = _mm_sub_pi16(b, a);
    return Neighbours{a, _mm_add_pi16(d, d)};
}
inline __attribute__((always_inline)) __m64 Across(Neighbours n, std::int32_t x) {
    __m64 fx;
    __builtin_memcpy(&fx, &kFractionFactors.splat[Fraction(x)], 8);
    return _mm_add_pi16(n.left, _mm_mulhi_pi16(n.twiceDifference, fx));
}
inline __attribute__((always_inline)) __m64 Across(const Pixel* p, std::int32_t x) {
    return Across(NeighboursAt(p), x);
}

// A line whose vertical weight is 0 or 256 takes its samples from one row alone.
void BilinearCopyOneRow(Pixel* dst, std::int32_t count, const Pixel* row, std::int32_t x,
                        std::int32_t step) {
    std::int32_t i = 0;
    for (; count - i >= 2; i += 2, x += 2 * step)
        Store2(dst + i, Pack(Across(row + Whole(x), x), Across(row + Whole(x + step), x + step)));
    if (i < count) {
        const __m64 a = Across(row + Whole(x), x);
        Store1(dst + i, Pack(a, a));
    }
    _mm_empty();
}

template <bool FromUpper>
inline __attribute__((always_inline)) __m64 CopySample(Neighbours top, Neighbours bottom,
                                                        std::int32_t x, __m64 fyFactor) {
    const __m64 upper = Across(top, x), lower = Across(bottom, x);
    if (FromUpper) return _mm_add_pi16(upper, _mm_mulhi_pi16(_mm_sub_pi16(lower, upper), fyFactor));
    return _mm_add_pi16(lower, _mm_mulhi_pi16(_mm_sub_pi16(upper, lower), fyFactor));
}
template <bool FromUpper>
inline __attribute__((always_inline)) __m64 CopySample(const Pixel* top, const Pixel* bottom,
                                                        std::int32_t x, __m64 fyFactor) {
    return CopySample<FromUpper>(NeighboursAt(top), NeighboursAt(bottom), x, fyFactor);
}

// Two output pixels a step; when both fall between the same source pixels (every other pair
// or more when enlarging) the neighbours are widened once for both.
// The loop keeps few integer values live (the end pointer and the step are read from memory),
// since with every one in a register the compiler kept the counter and the output pointer on the
// stack and each step waited on them.
template <bool FromUpper>
void BilinearCopyLine(Pixel* dst, std::int32_t count, const Pixel* row0, const Pixel* row1,
                      std::int32_t x, std::int32_t step, __m64 fyFactor) {
    const std::ptrdiff_t down = row1 - row0;
    Pixel* const end = dst + (count & ~1);
    for (; dst != end; dst += 2, x += 2 * step) {
        const Pixel* p0 = row0 + Whole(x);
        const Pixel* p1 = row0 + Whole(x + step);
        if (p0 == p1) {
            const Neighbours top = NeighboursAt(p0), bottom = NeighboursAt(p0 + down);
            Store2(dst, Pack(CopySample<FromUpper>(top, bottom, x, fyFactor),
                             CopySample<FromUpper>(top, bottom, x + step, fyFactor)));
            continue;
        }
        const __m64 a = CopySample<FromUpper>(p0, p0 + down, x, fyFactor);
        const __m64 b = CopySample<FromUpper>(p1, p1 + down, x + step, fyFactor);
        Store2(dst, Pack(a, b));
    }
    if (count & 1) {
        const Pixel* p = row0 + Whole(x);
        const __m64 a = CopySample<FromUpper>(p, p + down, x, fyFactor);
        Store1(dst, Pack(a, a));
    }
    _mm_empty();
}

void QMXGL_CALL BilinearStretchCopyLineMmx(Pixel* dst, std::int32_t count, const Pixel* row0,
                                           const Pixel* row1, std::uint32_t blendY, std::int32_t x,
                                           std::int32_t step) {
    if (count <= 0) return;
    const int fy = Widen(static_cast<int>(blendY & 0xFF));
    if (fy == 0 || fy == 256)
        BilinearCopyOneRow(dst, count, fy == 0 ? row0 : row1, x, step);
    else if (fy < 128)
        BilinearCopyLine<true>(dst, count, row0, row1, x, step, Splat(fy * 256));
    else
        BilinearCopyLine<false>(dst, count, row0, row1, x, step, Splat((256 - fy) * 256));
}
void QMXGL_CALL BilinearStretchConstAlphaBlendLineMmx(Pixel* dst, std::int32_t count,
                                                      const Pixel* row0, const Pixel* row1,
                                                      std::uint32_t blendY, std::int32_t x,
                                                      std::int32_t step, std::uint32_t opacity) {
    const __m64 w = Splat(Widen(static_cast<int>(opacity & 0xFF)));
    BilinearStretchWalk(dst, count, row0, row1, blendY, x, step, [w](Pixel d, __m64 sample) {
        return PackOne(Interpolate(Unpack(d), sample, w));
    });
}
void QMXGL_CALL BilinearStretchAdditiveAlphaBlendLineMmx(Pixel* dst, std::int32_t count,
                                                         const Pixel* row0, const Pixel* row1,
                                                         std::uint32_t blendY, std::int32_t x,
                                                         std::int32_t step) {
    BilinearStretchWalk(dst, count, row0, row1, blendY, x, step,
                        [](Pixel d, __m64 sample) { return AdditiveRule(d, sample); });
}
void QMXGL_CALL BilinearStretchAdditiveAlphaBlendLineOpacityMmx(
    Pixel* dst, std::int32_t count, const Pixel* row0, const Pixel* row1, std::uint32_t blendY,
    std::int32_t x, std::int32_t step, std::uint32_t opacity) {
    const __m64 o = Splat(Widen(static_cast<int>(opacity & 0xFF)));
    BilinearStretchWalk(dst, count, row0, row1, blendY, x, step, [o](Pixel d, __m64 sample) {
        return AdditiveRule(d, ScaleDown(sample, o));
    });
}

// ---- Affine lines.

const Pixel* SourceAt(const void* src, std::int32_t u, std::int32_t v, std::int32_t pitch) {
    return reinterpret_cast<const Pixel*>(static_cast<const std::uint8_t*>(src) +
                                          static_cast<std::int32_t>(Whole(v)) * pitch) +
           Whole(u);
}

template <class Op>
void AffineWalk(Pixel* dst, std::int32_t count, const void* src, std::int32_t u, std::int32_t v,
                std::int32_t du, std::int32_t dv, std::int32_t pitch, Op op) {
    for (std::int32_t i = 0; i < count; ++i, u += du, v += dv)
        dst[i] = op(dst[i], *SourceAt(src, u, v, pitch));
    _mm_empty();
}

template <class Op>
void BilinearAffineWalk(Pixel* dst, std::int32_t count, const void* src, std::int32_t u,
                        std::int32_t v, std::int32_t du, std::int32_t dv, std::int32_t pitch,
                        Op op) {
    for (std::int32_t i = 0; i < count; ++i, u += du, v += dv) {
        const Pixel* top = SourceAt(src, u, v, pitch);
        const Pixel* bottom =
            reinterpret_cast<const Pixel*>(reinterpret_cast<const std::uint8_t*>(top) + pitch);
        dst[i] = op(dst[i], Bilinear(top, bottom, Fraction(u), Widen(Fraction(v))));
    }
    _mm_empty();
}

void QMXGL_CALL AffineCopyLineMmx(Pixel* dst, std::int32_t count, const void* src, std::int32_t u,
                                  std::int32_t v, std::int32_t du, std::int32_t dv,
                                  std::int32_t pitch) {
    AffineWalk(dst, count, src, u, v, du, dv, pitch, [](Pixel, Pixel s) { return s; });
}
void QMXGL_CALL AffineConstAlphaBlendLineMmx(Pixel* dst, std::int32_t count, const void* src,
                                             std::int32_t u, std::int32_t v, std::int32_t du,
                                             std::int32_t dv, std::int32_t pitch,
                                             std::uint32_t opacity) {
    const __m64 w = Splat(static_cast<int>(opacity & 0xFF)), mask = ByteMask();
    std::int32_t i = 0;
    Pixel samples[2];
    for (; count - i >= 2; i += 2, u += 2 * du, v += 2 * dv) {
        samples[0] = *SourceAt(src, u, v, pitch);
        samples[1] = *SourceAt(src, u + du, v + dv, pitch);
        BlendPairByWeight(dst + i, samples, mask, w);
    }
    if (i < count)
        dst[i] = PackOne(Interpolate(Unpack(dst[i]), Unpack(*SourceAt(src, u, v, pitch)), w));
    _mm_empty();
}
void QMXGL_CALL BilinearAffineCopyLineMmx(Pixel* dst, std::int32_t count, const void* src,
                                          std::int32_t u, std::int32_t v, std::int32_t du,
                                          std::int32_t dv, std::int32_t pitch) {
    BilinearAffineWalk(dst, count, src, u, v, du, dv, pitch,
                       [](Pixel, __m64 sample) { return PackOne(sample); });
}
void QMXGL_CALL BilinearAffineConstAlphaBlendLineMmx(Pixel* dst, std::int32_t count,
                                                     const void* src, std::int32_t u,
                                                     std::int32_t v, std::int32_t du,
                                                     std::int32_t dv, std::int32_t pitch,
                                                     std::uint32_t opacity) {
    const __m64 w = Splat(Widen(static_cast<int>(opacity & 0xFF)));
    BilinearAffineWalk(dst, count, src, u, v, du, dv, pitch, [w](Pixel d, __m64 sample) {
        return PackOne(Interpolate(Unpack(d), sample, w));
    });
}
void QMXGL_CALL BilinearAffineAdditiveAlphaBlendLineMmx(Pixel* dst, std::int32_t count,
                                                        const void* src, std::int32_t u,
                                                        std::int32_t v, std::int32_t du,
                                                        std::int32_t dv, std::int32_t pitch) {
    BilinearAffineWalk(dst, count, src, u, v, du, dv, pitch,
                       [](Pixel d, __m64 sample) { return AdditiveRule(d, sample); });
}
void QMXGL_CALL BilinearAffineAdditiveAlphaBlendLineOpacityMmx(Pixel* dst, std::int32_t count,
                                                               const void* src, std::int32_t u,
                                                               std::int32_t v, std::int32_t du,
                                                               std::int32_t dv, std::int32_t pitch,
                                                               std::uint32_t opacity) {
    const __m64 o = Splat(Widen(static_cast<int>(opacity & 0xFF)));
    BilinearAffineWalk(dst, count, src, u, v, du, dv, pitch, [o](Pixel d, __m64 sample) {
        return AdditiveRule(d, ScaleDown(sample, o));
    });
}

// ---- Line doubling and averaging: per-byte floor averages.

__m64 Average(__m64 a, __m64 b) {
    const __m64 half = _mm_and_si64(_mm_srli_pi16(_mm_xor_si64(a, b), 1), _mm_set1_pi8(0x7F));
    return _mm_add_pi8(_mm_and_si64(a, b), half);
}

// Pairs (src[k], average of src[k] and its neighbour) while more than two outputs remain; the
// last one or two outputs copy the next source pixel.
void LineDouble(Pixel* dst, std::int32_t count, const Pixel* src, std::int32_t step) {
    if (count <= 0) return;
    std::int32_t i = 0, k = 0;
    for (; count - i > 2; i += 2, k += step) {
        const __m64 a = Load1(src + k);
        Store2(dst + i, _mm_unpacklo_pi32(a, Average(a, Load1(src + k + step))));
    }
    for (; i < count; ++i) dst[i] = src[k];
    _mm_empty();
}

void QMXGL_CALL InterpolateLineDoubleForwardMmx(Pixel* dst, std::int32_t count, const Pixel* src) {
    LineDouble(dst, count, src, 1);
}
void QMXGL_CALL InterpolateLineDoubleBackwardMmx(Pixel* dst, std::int32_t count, const Pixel* src) {
    LineDouble(dst, count, src, -1);
}
void QMXGL_CALL AverageTwoLinesMmx(Pixel* dst, std::int32_t count, const Pixel* a, const Pixel* b) {
    std::int32_t i = 0;
    for (; count - i >= 4; i += 4) {
        Store2(dst + i, Average(Load2(a + i), Load2(b + i)));
        Store2(dst + i + 2, Average(Load2(a + i + 2), Load2(b + i + 2)));
    }
    for (; i < count; ++i) Store1(dst + i, Average(Load1(a + i), Load1(b + i)));
    _mm_empty();
}

}  // namespace

SimdKernelGroup ResampleMmxKernels() {
    static const SimdKernelEntry entries[] = {
        Entry(44, kFormMmx, &StretchAlphaBlendLineMmx),
        Entry(52, kFormMmx, &StretchAdditiveAlphaBlendLineMmx),
        Entry(53, kFormMmx, &BilinearStretchAdditiveAlphaBlendLineMmx),
        Entry(56, kFormMmx, &BilinearStretchAdditiveAlphaBlendLineOpacityMmx),
        Entry(69, kFormMmx, &BilinearAffineAdditiveAlphaBlendLineMmx),
        Entry(72, kFormMmx, &BilinearAffineAdditiveAlphaBlendLineOpacityMmx),
        Entry(82, kFormMmx, &StretchConstAlphaBlendLineMmx),
        Entry(83, kFormMmx, &BilinearStretchConstAlphaBlendLineMmx),
        Entry(88, kFormMmx, &AffineConstAlphaBlendLineMmx),
        Entry(89, kFormMmx, &BilinearAffineConstAlphaBlendLineMmx),
        Entry(137, kFormMmx, &StretchCopyLineMmx),
        Entry(138, kFormMmx, &BilinearStretchCopyLineMmx),
        Entry(139, kFormMmx, &InterpolateLineDoubleForwardMmx),
        Entry(140, kFormMmx, &InterpolateLineDoubleBackwardMmx),
        Entry(141, kFormMmx, &AverageTwoLinesMmx),
        Entry(143, kFormMmx, &AffineCopyLineMmx),
        Entry(144, kFormMmx, &BilinearAffineCopyLineMmx),
    };
    return SimdKernelGroup{entries, static_cast<int>(sizeof entries / sizeof entries[0])};
}

}  // namespace pixelops
