/*
 * Crossfades one picture into another while a cosine wave shifts each row sideways, the swing
 * growing in the first half and shrinking in the second. Setup checks and stores the script's
 * words, Update turns the clock into the amplitude, row step, starting phase, blend ratio and edge
 * colour of the moment, and Draw only reads those fields, so a frame needs Update before Draw.
 * Pixels that a shifted row uncovers get the edge colour. Both Setup and Draw depend on the shared
 * cosine table and on a loaded pixel library.
 */
#include <algorithm>

#include "effects/transitions/builtin_transitions.h"
#include "effects/transitions/transition_draw.h"
#include "graphics/compose/math_tables.h"
#include "graphics/image/image.h"
#include "graphics/interfaces/screen_buffer.h"
#include "pixelops/interfaces/pixel_op_library.h"
#include "pixelops/interfaces/pixel_op_words.h"

std::int32_t XM_METHOD WaveTransCallback::Setup(ScreenBuffer* target,
                                                const std::int32_t* params) {
    if (!g_mathTables) return kTransSetupNoTable;
    const std::int32_t code = CheckCommon(target, params, false);
    if (code != 0) return code;
    Image* back = target->GetImage();
    if (!back) return kTransSetupBadTarget;
    if (!PixelLibraryLoaded()) return kTransSetupNoTable;
    // A half duration of 0 would divide by zero.
    if (m_duration < 2) m_duration = 2;
    m_height = back->Height();
    m_mode = params[1];
    m_amplitude = params[2];
    m_step = params[3];
    m_startColour = static_cast<std::uint32_t>(params[4]);
    m_endColour = static_cast<std::uint32_t>(params[5]);
    Armed();
    return 0;
}

std::int32_t XM_METHOD WaveTransCallback::Update(std::uint32_t now) {
    StartIfFirst(now);
    const Elapsed e = ElapsedAt(now);
    TimeSpan d = Duration();
    if (d.Ms() < 2) d = TimeSpan::Of<2>();  // as set-up keeps it, whatever the slot holds
    // With 1000 ms, half is 500: at 250 ms the swing is 64, at 500 ms it is 128, and at 750 ms the
    // 250 ms left give 64 again.
    const TimeSpan half = d.Share(1, 2);
    // The swing rises over the first half and falls over the rest (through the top a step
    // further when the duration is odd): a quarter of the 512-step circle, 128 steps, each way.
    const std::int64_t swing = e.Reached(half)
                                   ? std::int64_t{e.Left(d).Ms()} * 128 / half.Ms()
                                   : e.Fraction(half, 128);
    const std::int32_t* cosine = g_mathTables->CosFixed();
    // Going back 128 steps turns the cosine into a sine: swing 0 reads entry 384, which is zero,
    // and swing 128 reads entry 0, the peak. The unsigned cast and the mask wrap the negative
    // index into the 512 entries.
    const std::int64_t s = cosine[static_cast<std::uint64_t>(swing - 128) & 511];
    // Script words may be anything: products in 64 bits.
    m_amplitudeNow = static_cast<std::int32_t>(m_amplitude * s >> 16);
    const std::int64_t g = m_step;
    // The row step sets how tightly the wave is wound down the picture: mode 0 lets it follow the
    // swing, 1 unwinds it from full to none, 2 winds it up from none, and the others hold it
    // constant.
    switch (m_mode) {
        case 0: m_rowStep = static_cast<std::int32_t>(g * s >> 16); break;
        case 1: m_rowStep = static_cast<std::int32_t>(g * e.Left(d).Ms() / d.Ms()); break;
        case 2: m_rowStep = static_cast<std::int32_t>(e.Fraction(d, g)); break;
        default: m_rowStep = m_step; break;
    }
    if (m_mode <= 2) {
        // This puts phase 0 on the middle row, which therefore stays still while the rows above
        // and below lean opposite ways. At height 480 the start is -240 row steps, cancelled at
        // row 240. Unsigned arithmetic lets the phase wrap without overflow.
        m_startPhase = 0u - static_cast<std::uint32_t>(m_height / 2) *
                                static_cast<std::uint32_t>(m_rowStep);
    } else {
        m_startPhase = static_cast<std::uint32_t>(e.Fraction(d, g)) *
                       static_cast<std::uint32_t>(m_amplitude);
    }
    m_ratio = static_cast<std::uint32_t>(e.Fraction(d, 255));
    // The added 1 makes the last ratio, 255, weigh 256, so the division by 256 lands exactly on
    // the end colour. From 0 to 200, ratio 127 gives 200 * 128 / 256 = 100.
    const std::int32_t w = m_ratio == 0 ? 0 : static_cast<std::int32_t>(m_ratio) + 1;
    // The top byte is taken from the start colour and is not blended.
    std::uint32_t colour = m_startColour & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::int32_t a = (m_startColour >> shift) & 0xFF;
        const std::int32_t b = (m_endColour >> shift) & 0xFF;
        colour |= static_cast<std::uint32_t>(a + (b - a) * w / 256) << shift;
    }
    m_edgeColour = colour;
    return 0;
}

std::int32_t XM_METHOD WaveTransCallback::Draw(const TransitionBlit* b) {
    auto crossfade = BoundLibraryOp<pixelops::CrossfadeKernel>(pixelops::kWordCrossfadeLine);
    if (!crossfade) return 5;
    const std::int32_t* cosine = g_mathTables->CosFixed();
    const std::int32_t wt = b->target->Width();
    const std::int32_t left = b->areaX, right = b->areaX + b->width;
    for (std::int32_t i = 0; i < b->height; ++i) {
        // The phase counts 512 units to a table step, so a row step of 512 moves one entry per row
        // and the wave repeats after 512 rows. Wrapping at 32 bits falls on a whole number of
        // circles and leaves no seam.
        const std::uint32_t c = m_startPhase + static_cast<std::uint32_t>(b->areaY + i) *
                                                   static_cast<std::uint32_t>(m_rowStep);
        const std::int64_t raw =
            std::int64_t{cosine[((c >> 9) - 128) & 511]} * m_amplitudeNow >> 16;
        // A shift past the width leaves the whole row to the edge colour.
        const std::int32_t shift = static_cast<std::int32_t>(std::clamp<std::int64_t>(raw, -wt, wt));
        auto* dst = reinterpret_cast<std::uint32_t*>(b->target->Row(b->targetY + i)) +
                    b->targetX - left;  // indexed by screen x
        auto fill = [&](std::int32_t from, std::int32_t to) {
            for (std::int32_t x = from; x < to; ++x) dst[x] = m_edgeColour;
        };
        // A row moved right uncovers its left end, one moved left its right end; both fills are
        // clipped to the drawn area. At width 640, shift 30 fills 0 to 30 and shift -30 fills 610
        // to 640.
        if (shift > 0) fill(std::max(0, left), std::min(shift, right));
        if (shift < 0) fill(std::max(wt + shift, left), std::min(wt, right));
        // What remains is the part the moved pictures still cover, read from x - shift. With width
        // 640 and shift 30, screen pixels 30 to 640 come from picture pixels 0 to 610.
        const std::int32_t first = std::max(shift, left), last = std::min(wt + shift, right);
        if (first >= last) continue;
        const auto* from = reinterpret_cast<const std::uint32_t*>(b->from->Row(b->fromY + i)) +
                           b->fromX - left;
        const auto* to = reinterpret_cast<const std::uint32_t*>(b->to->Row(b->toY + i)) +
                         b->toX - left;
        if (m_ratio == 0 || m_ratio == 255) {
            // As the crossfade of whole rectangles: the ends are the pictures themselves.
            const std::uint32_t* whole = (m_ratio == 0 ? from : to) + first - shift;
            std::copy(whole, whole + (last - first), dst + first);
        } else {
            crossfade(dst + first, from + first - shift, to + first - shift, last - first,
                      m_ratio);
        }
    }
    return 0;
}
