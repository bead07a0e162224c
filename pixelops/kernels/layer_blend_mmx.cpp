// MMX forms of the sixteen layer blend modes (words 171-234).
//
// The modes computed lane by lane take a pair of pixels per step with the even and odd bytes in
// separate lanes; the table modes and the pre-alpha modes go one pixel at a time.
//
// The lanes carry a 7-bit weight (half the source alpha) with a divisor of 128, and the alpha
// byte is a fourth channel: the plain and opacity forms interpolate it like a colour. Overlay
// and hard light are computed rather than looked up, so they divide by 128 where the table
// divides by 255.
#include "pixelops/library/blend_tables.h"
#include "pixelops/kernels/mmx_lanes.h"
#include "pixelops/kernels/mmx_pair_blend.h"
#include "pixelops/kernels/simd_kernels.h"

namespace pixelops {

namespace {

enum LayerMode {
    kNormal = 0,
    kAdditive,
    kSubtractive,
    kMultiply,
    kScreen,
    kOverlay,
    kHardLight,
    kSoftLight,
    kColorDodge,
    kColorDodgePreAlpha,
    kColorBurn,
    kLighten,
    kDarken,
    kDifference,
    kDifferencePreAlpha,
    kExclusion,
};

// Overlay's two branches, the upper one when `high` is set in a lane. The upper branch
// 2s + 2d - lower - 255 is lower + (2 (s + d - lower) - 255), so it comes from the lower one by
// adding the masked difference.
__m64 OverlayLanes(__m64 s, __m64 d, __m64 high) {
    const __m64 lower = _mm_srli_pi16(_mm_mullo_pi16(s, d), 7);
    const __m64 half = _mm_sub_pi16(_mm_add_pi16(s, d), lower);
    const __m64 rise = _mm_sub_pi16(_mm_add_pi16(half, half), Splat(255));
    return _mm_add_pi16(lower, _mm_and_si64(high, rise));
}

// The three colour bytes looked up per channel (row s, column d) under the alpha byte `alpha`,
// as one word: put together in an integer register, it widens with one move and one unpack.
Pixel TableWord(const std::uint8_t* table, Pixel sp, Pixel dp, Pixel alpha) {
    Pixel word = alpha << 24;
    for (int c = 0; c < 3; ++c) {
        const Pixel s = (sp >> (8 * c)) & 0xFF, d = (dp >> (8 * c)) & 0xFF;
        word |= static_cast<Pixel>(table[s * 256 + d]) << (8 * c);
    }
    return word;
}

__m64 TableLanes(const std::uint8_t* table, Pixel sp, Pixel dp) {
    return Lo(_mm_cvtsi32_si64(static_cast<int>(TableWord(table, sp, dp, sp >> 24))));
}

template <int Mode>
__m64 LaneFunction(__m64 s, __m64 d, Pixel sp, Pixel dp) {
    const __m64 ps = _mm_cvtsi32_si64(static_cast<int>(sp));
    const __m64 pd = _mm_cvtsi32_si64(static_cast<int>(dp));
    switch (Mode) {
        case kNormal:
            return s;
        case kAdditive:
            return Lo(_mm_adds_pu8(pd, ps));
        case kSubtractive:
            return Lo(_mm_subs_pu8(pd, _mm_xor_si64(ps, _mm_set1_pi32(-1))));
        case kMultiply:
            return _mm_srli_pi16(_mm_mullo_pi16(d, s), 8);
        case kScreen:
            return _mm_sub_pi16(_mm_add_pi16(d, s), _mm_srli_pi16(_mm_mullo_pi16(d, s), 8));
        case kOverlay:
            return OverlayLanes(s, d, _mm_cmpgt_pi16(d, Splat(127)));
        case kHardLight:
            return OverlayLanes(s, d, _mm_cmpgt_pi16(s, Splat(127)));
        case kSoftLight:
            return TableLanes(T_softlight, sp, dp);
        case kColorDodge:
            return TableLanes(T_dodge, sp, dp);
        case kColorBurn:
            return TableLanes(T_burn, sp, dp);
        case kLighten:
            return _mm_add_pi16(d, _mm_subs_pu16(s, d));
        case kDarken:
            return _mm_sub_pi16(d, _mm_subs_pu16(d, s));
        case kDifference:
            return _mm_or_si64(_mm_subs_pu16(d, s), _mm_subs_pu16(s, d));
        default:
            return _mm_sub_pi16(_mm_add_pi16(d, s), _mm_srli_pi16(_mm_mullo_pi16(s, d), 7));
    }
}

template <int Mode, bool Opacity, bool Hold>
__m64 LayerPixel(Pixel sp, Pixel dp, std::uint32_t op) {
    const __m64 s = Lo(_mm_cvtsi32_si64(static_cast<int>(sp)));
    const __m64 d = Lo(_mm_cvtsi32_si64(static_cast<int>(dp)));
    int w = static_cast<int>(sp >> 25);
    if (Opacity) w = static_cast<int>((static_cast<std::uint32_t>(w) * (op & 0xFF)) >> 8);
    // Built from a splat: a vector of four separate values goes through memory.
    const __m64 weights = Hold ? _mm_and_si64(Splat(w), Const(kColourLanes)) : Splat(w);
    if (Mode == kColorDodgePreAlpha || Mode == kDifferencePreAlpha) {
        const __m64 p = _mm_srli_pi16(_mm_mullo_pi16(s, weights), 7);
        if (Mode == kDifferencePreAlpha)
            return _mm_or_si64(_mm_subs_pu16(d, p), _mm_subs_pu16(p, d));
        const Pixel pp = static_cast<Pixel>(_mm_cvtsi64_si32(_mm_packs_pu16(p, p)));
        return Lo(_mm_cvtsi32_si64(
            static_cast<int>(TableWord(T_dodge, pp, dp, Hold ? dp >> 24 : pp >> 24))));
    }
    const __m64 f = LaneFunction<Mode>(s, d, sp, dp);
    return _mm_add_pi16(d, _mm_srai_pi16(_mm_mullo_pi16(_mm_sub_pi16(f, d), weights), 7));
}

// The modes whose lane function works lane by lane on both pixels of a pair at once.
constexpr bool LaneWise(int mode) {
    return mode != kSoftLight && mode != kColorDodge && mode != kColorBurn &&
           mode != kColorDodgePreAlpha && mode != kDifferencePreAlpha;
}

// The lane function of a pair split into even lanes (blue and red of both pixels) and odd lanes
// (green and alpha); sp and dp are the packed pairs, for the modes that saturate bytes.
template <int Mode>
inline void PairLaneFunction(__m64 se, __m64 de, __m64 so, __m64 dO, __m64 sp, __m64 dp,
                             __m64* fe, __m64* fo) {
    if (Mode == kAdditive || Mode == kSubtractive) {
        const __m64 f = Mode == kAdditive
                            ? _mm_adds_pu8(dp, sp)
                            : _mm_subs_pu8(dp, _mm_xor_si64(sp, _mm_set1_pi32(-1)));
        *fe = _mm_and_si64(f, Splat(0xFF));
        *fo = _mm_srli_pi16(f, 8);
        return;
    }
    *fe = LaneFunction<Mode>(se, de, 0, 0);
    *fo = LaneFunction<Mode>(so, dO, 0, 0);
}

// Two pixels at once: the even and odd bytes of the pair each fill four lanes, the weights
// (w0, w0, w1, w1) serve both halves (the odd half's alpha lanes get 0 in the hold-alpha forms),
// and the halves go back together through two saturating packs and one unpack. Every lane gets
// what LayerPixel gives it.
template <int Mode, bool Opacity, bool Hold>
inline __attribute__((always_inline)) void LayerPair(Pixel* dst, const Pixel* src,
                                                     std::uint32_t opacity) {
    const __m64 sp = Load2(src), dp = Load2(dst);
    const __m64 mask = Splat(0xFF);
    const __m64 se = _mm_and_si64(sp, mask), so = _mm_srli_pi16(sp, 8);
    const __m64 de = _mm_and_si64(dp, mask), dO = _mm_srli_pi16(dp, 8);
    // The weights (half of each source alpha) found by the integer units and taken from the
    // table: four MMX ops fewer a pair than spreading them in the lanes.
    std::uint32_t w0 = src[0] >> 25, w1 = src[1] >> 25;
    if (Opacity) {
        w0 = (w0 * opacity) >> 8;
        w1 = (w1 * opacity) >> 8;
    }
    const __m64 we = PairWeights(w0, w1);
    const __m64 wo = Hold ? _mm_and_si64(we, _mm_set1_pi32(0xFFFF)) : we;
    __m64 fe, fo;
    PairLaneFunction<Mode>(se, de, so, dO, sp, dp, &fe, &fo);
    const __m64 re = _mm_add_pi16(de, _mm_srai_pi16(_mm_mullo_pi16(_mm_sub_pi16(fe, de), we), 7));
    const __m64 ro = _mm_add_pi16(dO, _mm_srai_pi16(_mm_mullo_pi16(_mm_sub_pi16(fo, dO), wo), 7));
    Store2(dst, _mm_unpacklo_pi8(_mm_packs_pu16(re, re), _mm_packs_pu16(ro, ro)));
}

template <int Mode, bool Opacity, bool Hold>
void LayerLine(Pixel* dst, const Pixel* src, std::int32_t count, std::uint32_t op) {
    if (count <= 0) return;
    auto single = [&](std::int32_t i) {
        const __m64 r = LayerPixel<Mode, Opacity, Hold>(src[i], dst[i], op);
        Store1(dst + i, _mm_packs_pu16(r, r));
    };
    const std::uint32_t opacity = op & 0xFF;
    std::int32_t i = 0;
    if (count > 4 && (reinterpret_cast<std::uintptr_t>(src) & 7) != 0) single(i++);
    for (; count - i > 4; i += 4) {
        for (int pair = 0; pair < 4; pair += 2) {
            if (LaneWise(Mode)) {
                LayerPair<Mode, Opacity, Hold>(dst + i + pair, src + i + pair, opacity);
                continue;
            }
            const __m64 a = LayerPixel<Mode, Opacity, Hold>(src[i + pair], dst[i + pair], op);
            const __m64 b =
                LayerPixel<Mode, Opacity, Hold>(src[i + pair + 1], dst[i + pair + 1], op);
            Store2(dst + i + pair, _mm_packs_pu16(a, b));
        }
    }
    for (; i < count; ++i) single(i);
    _mm_empty();
}

template <int Mode>
void QMXGL_CALL Plain(Pixel* dst, const Pixel* src, std::int32_t count) {
    LayerLine<Mode, false, false>(dst, src, count, 0);
}
template <int Mode>
void QMXGL_CALL WithOpacity(Pixel* dst, const Pixel* src, std::int32_t count, std::uint32_t op) {
    LayerLine<Mode, true, false>(dst, src, count, op);
}
template <int Mode>
void QMXGL_CALL Hold(Pixel* dst, const Pixel* src, std::int32_t count) {
    LayerLine<Mode, false, true>(dst, src, count, 0);
}
template <int Mode>
void QMXGL_CALL HoldOpacity(Pixel* dst, const Pixel* src, std::int32_t count, std::uint32_t op) {
    LayerLine<Mode, true, true>(dst, src, count, op);
}

template <int Mode>
void AddMode(SimdKernelEntry* out) {
    const int word = 171 + 4 * Mode;
    out[0] = Entry(word, kFormMmx, &Plain<Mode>);
    out[1] = Entry(word + 1, kFormMmx, &WithOpacity<Mode>);
    out[2] = Entry(word + 2, kFormMmx, &Hold<Mode>);
    out[3] = Entry(word + 3, kFormMmx, &HoldOpacity<Mode>);
}

template <int... Modes>
struct ModeList {
    static void Fill(SimdKernelEntry* out) {
        int i = 0;
        ((AddMode<Modes>(out + 4 * i++)), ...);
    }
};

struct LayerTable {
    SimdKernelEntry entries[64];
    LayerTable() { ModeList<0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15>::Fill(entries); }
};

}  // namespace

SimdKernelGroup LayerModeMmxKernels() {
    static const LayerTable table;
    return SimdKernelGroup{table.entries, 64};
}

}  // namespace pixelops
