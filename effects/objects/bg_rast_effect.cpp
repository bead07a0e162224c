/*
 * Paints a canvas's background into the canvas cache with each row shifted sideways by a sine.
 * Setup reads the period and envelope, takes the cache through the base class and joins the
 * scheduler last. The base Step then passes DrawAt the effect time and the envelope's amplitude.
 * Rows are copied from the source picture, so shifts do not add up from one draw to the next.
 */
#include "effects/objects/bg_rast_effect.h"

#include "graphics/compose/math_tables.h"
#include "graphics/image/image.h"
#include "graphics/sprites/canvas.h"

std::int32_t XM_METHOD BgRastEffect::Setup(TaskScheduler* scheduler, ScreenBuffer* target,
                                           const std::int32_t* params) {
    if (!params) return 2;
    // The lengths are read before the cache is taken: one the span refuses fails the set-up.
    if (!m_period.Read(params[2]) || !ReadBgEnvelope(params, params[0], &m_envelope)) return 2;
    const std::int32_t code = TakeCache(scheduler, target, params[6] != 0);
    if (code != 0) return code;
    m_amplitude = params[0];
    // DrawAt divides by this, so it must not be 0.
    m_waveLength = params[1] == 0 ? 1 : params[1];
    return Join(scheduler, params[7], 6);
}

std::int64_t BgRastEffect::RowShift(std::int64_t amplitude, std::int64_t angle16) {
    // Going back 128 of 512 steps makes the cosine table a sine; the mask also wraps negative
    // values, so angle 0 reads entry 384.
    const std::int64_t index = ((angle16 >> 16) - 128) & 511;
    const std::int64_t m = amplitude * g_mathTables->CosFixed()[index];
    // Rounds toward zero on both sides: m = -98304 (-1.5 pixels) gives -1, where a plain shift
    // would give -2.
    return m >= 0 ? m >> 16 : -((-m) >> 16);
}

void BgRastEffect::DrawAt(Elapsed t, std::int64_t amplitude) {
    const std::int64_t angle = m_period.At(t, 512);
    if (m_drawn && angle == m_lastAngle && amplitude == m_lastAmplitude) return;
    BgSourceWindow w;
    if (!Window(&w)) return;
    // Set only once Window succeeds, so a draw that found nothing to work on is not remembered as
    // done.
    m_drawn = true;
    m_lastAngle = angle;
    m_lastAmplitude = amplitude;
    const std::uint32_t fill = m_canvas->Colour();
    for (std::int32_t r = 0; r < w.height; ++r) {
        auto* to = reinterpret_cast<std::uint32_t*>(w.cache->Row(r));
        const auto* from = reinterpret_cast<const std::uint32_t*>(w.source->Row(w.y + r)) + w.x;
        const std::int64_t shift =
            RowShift(amplitude, angle * 65536 + r * 0x2000000LL / m_waveLength);
        const std::int64_t size = shift < 0 ? -shift : shift;
        // At width 320, a shift of -5 keeps 315 pixels and uncovers 5; a shift of 400 keeps none
        // and uncovers 320.
        const std::int64_t kept = size >= w.width ? 0 : w.width - size;
        const std::int64_t uncovered = w.width - kept;
        if (shift >= 0) {
            CopyPixels(to + uncovered, from, kept);
            if (m_edgeFill) FillPixels(to, fill, uncovered);
        } else {
            CopyPixels(to, from + uncovered, kept);
            if (m_edgeFill) FillPixels(to + kept, fill, uncovered);
        }
    }
    m_canvas->InvalidateAll();
}
