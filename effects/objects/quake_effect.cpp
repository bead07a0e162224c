/*
 * Shakes two canvas backgrounds by offsets measured from the positions saved in Setup. Each Step
 * works out a phase and a scale from the time, turns them into dx and dy by a sine or by random
 * draws, and hands the negated values to Move, which shifts the source position or redraws the
 * cached copy. Step returns -1 once it has called Restore, at the end of the duration or when
 * m_stop reaches 2; Finish calls the same Restore.
 */
#include "effects/objects/quake_effect.h"

#include <algorithm>

#include "effects/objects/effect_spans.h"
#include "effects/objects/subtractive_random.h"
#include "framework/interfaces/task_scheduling.h"
#include "framework/runtime/time_span.h"
#include "graphics/compose/math_tables.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/sprites/canvas.h"

namespace {

const MathTables& Tables() {
    if (g_mathTables) return *g_mathTables;
    static const MathTables own;
    return own;
}

// The 16.16 sine of a 512-step angle.
std::int64_t Sine(std::int64_t phase) {
    // Sine is cosine a quarter turn (128 steps) earlier, and the mask wraps negative angles too:
    // phase 0 reads entry 384 (sine 0), phase 128 reads entry 0 (65536, which is 1.0).
    return Tables().CosFixed()[static_cast<std::uint32_t>(phase - 128) & 511];
}

std::int32_t Truncate(double value) { return static_cast<std::int32_t>(value); }

void FillClipped(Image* image, std::uint32_t value, RECT r) {
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, image->Width());
    r.bottom = std::min<LONG>(r.bottom, image->Height());
    if (r.left < r.right && r.top < r.bottom) image->FillValue(value, &r);
}

}  // namespace

std::int32_t XM_METHOD QuakeEffect::Setup(TaskScheduler* scheduler, ScreenBuffer* target,
                                          const std::int32_t* params) {
    if (!EffectRandom()) return 5;
    if (!scheduler || !target || !params) return 1;
    // 0 shakes until it is stopped; a duration the span refuses (a negative one would be read as
    // weeks) is refused. Without a duration word 0 is the wave's length (its sign is not read), a
    // length like any other: a stop waits for the wave's end.
    const std::optional<TimeSpan> duration = TimeSpan::FromWord(params[3], TimeSpan::Endless::kAtZero);
    if (!duration) return 1;
    const std::optional<TimeSpan> waveLength =
        duration->IsEndless() && params[0] != 0 ? EffectPeriod(params[0]) : TimeSpan::Zero();
    if (!waveLength) return 1;
    double endScale = 0.0;
    if (!ReadEffectRealWord(params[4], 0.0, &endScale)) return 1;
    Canvas* canvas0 = target->GetCanvas();
    ScreenBuffer* linked = target->GetAlternate();
    Canvas* canvas1 = linked ? linked->GetCanvas() : nullptr;
    if (!canvas0 || !canvas1) return 1;

    m_fill = params[5] != 0;
    m_shake[0] = params[6] != 0;
    m_shake[1] = params[7] != 0;
    m_canvas[0] = canvas0;
    m_canvas[1] = canvas1;
    if (m_fill) {
        for (int n = 0; n < 2; ++n) {
            if (!m_shake[n] || m_canvas[n]->CreateScaled(false) == 0) continue;
            // Leave no cache behind from the canvas that made one.
            for (int k = 0; k < n; ++k)
                if (m_shake[k]) m_canvas[k]->DropScaled();
            return 4;
        }
    }
    // These positions are the base for Move and the goal of Restore, so they are read before
    // anything moves.
    for (int n = 0; n < 2; ++n)
        m_canvas[n]->GetBackground(nullptr, &m_savedX[n], &m_savedY[n], nullptr, nullptr, nullptr);
    m_duration = *duration;
    m_waves = params[0] != 0;
    // The sine has 512 steps to a turn, so a half wave is 256: word 3 gives 768, one and a half
    // turns, which ends on a zero of the sine.
    m_halfWaves = std::int64_t{params[0]} * 256;
    m_waveLength = *waveLength;
    m_ampX = params[1];
    m_ampY = params[2];
    m_endScale = endScale;
    // A new cache holds nothing yet: it shows the unmoved picture until the first step.
    if (m_fill)
        for (int n = 0; n < 2; ++n)
            if (m_shake[n]) Move(n, 0, 0);
    m_firstStep = true;
    m_stop = 0;
    if (scheduler->Add(this) != TaskScheduler::kAdded) {
        if (m_fill)
            for (int n = 0; n < 2; ++n)
                if (m_shake[n]) m_canvas[n]->DropScaled();
        return 5;
    }
    if (params[8] != 0) OnCreated();
    return 0;
}

std::int32_t XM_METHOD QuakeEffect::ChangeParams(const std::int32_t* params) {
    // A repeated request changes nothing, so it cannot set stage 2 back to 1.
    if (params && params[0] == 0 && m_stop == 0) m_stop = 1;
    return 0;
}

std::int32_t XM_METHOD QuakeEffect::Step(std::uint32_t word) {
    const TimePoint now = TimePoint::FromClock(word);
    if (m_firstStep) {
        // Time runs from the first Step, not from Setup, so a delay between them does not shorten
        // the shake.
        m_start = now;
        m_sign = false;
        m_firstStep = false;
    }
    const Elapsed elapsed = now.Since(m_start);
    double scale = 1.0;
    std::int64_t phase = 0;
    if (!m_duration.IsEndless()) {
        // A stop request means nothing while a duration runs.
        if (elapsed.Reached(m_duration)) {
            Restore();
            return -1;
        }
        const double t = elapsed.Part(m_duration);
        // Goes in a straight line from 1 to the end scale: with an end scale of 0.25, t = 0.5
        // gives 1 - 0.5 * 0.75 = 0.625.
        scale = 1.0 - t * (1.0 - m_endScale);
        if (m_waves) phase = static_cast<std::int64_t>(static_cast<double>(m_halfWaves) * t);
    } else if (m_waves) {
        if (elapsed.Reached(m_waveLength)) {
            // The next wave is timed from this step. A waiting stop takes effect here, so that the
            // wave is not cut off midway.
            m_start = now;
            if (m_stop == 1) m_stop = 2;
        }
        // In reals: the part of the wave in integers is 0 until the wave's end, and the shake
        // would never move; at its end the wave stands at its last step.
        phase = static_cast<std::int64_t>(elapsed.Part(m_waveLength) * 511.0);
    } else if (m_stop == 1) {
        m_stop = 2;
    }
    if (m_stop == 2) {
        Restore();
        return -1;
    }

    std::int32_t dx = 0;
    std::int32_t dy = 0;
    if (m_waves) {
        const std::int64_t s = Sine(phase);
        // The sine is 16.16, so the shift brings the product back to pixels: amplitude 10 at the
        // peak gives 10 * 65536 >> 16 = 10, and a scale of 0.5 makes it 5.
        dx = Truncate(scale * static_cast<double>((std::int64_t{Truncate(m_ampX)} * s) >> 16));
        dy = Truncate(scale * static_cast<double>((std::int64_t{Truncate(m_ampY)} * s) >> 16));
    } else {
        SubtractiveRandom& random = *EffectRandom();
        auto draw = [&random] { return random.Next() * 1e-9; };
        const double ax = m_ampX;
        const double ay = m_ampY;
        // Equal amplitudes jitter around the centre on both axes. Otherwise the larger axis
        // changes sides from step to step while the smaller stays centred: with amplitudes 4 and
        // 10 and draws of 0.5 at full scale, dx is 0 and dy goes -5, then 5.
        if (ax == ay) {
            dx = Truncate(scale * (draw() * ax - ax / 2));
            dy = Truncate(scale * (draw() * ay - ay / 2));
        } else if (ax < ay) {
            dx = Truncate(scale * (draw() * ax - ax / 2));
            dy = m_sign ? Truncate(scale * (draw() * ay)) : Truncate(scale * (-draw() * ay));
        } else {
            dx = m_sign ? Truncate(scale * (draw() * ax)) : Truncate(scale * (-draw() * ax));
            dy = Truncate(scale * (draw() * ay - ay / 2));
        }
        m_sign = !m_sign;
    }
    for (int n = 0; n < 2; ++n)
        if (Shakes(n)) Move(n, -dx, -dy);
    return 0;
}

// Works from the saved position, so the offsets do not add up from step to step. In fill mode the
// source position itself stays put and only the cache is redrawn.
void QuakeEffect::Move(int n, std::int32_t ox, std::int32_t oy) {
    Canvas* canvas = m_canvas[n];
    Surface* source = nullptr;
    std::int32_t x = 0;
    std::int32_t y = 0;
    canvas->GetBackground(&source, &x, &y, nullptr, nullptr, nullptr);
    if (!source) return;
    const std::int32_t nx = m_savedX[n] + ox;
    const std::int32_t ny = m_savedY[n] + oy;
    if (!m_fill) {
        if (nx != x || ny != y) {
            canvas->SetSource(source, nx, ny, false);
            canvas->InvalidateAll();
        }
        return;
    }
    Image* cache = canvas->MutableScaled();
    if (!cache) return;
    const std::int32_t cw = cache->Width();
    const std::int32_t ch = cache->Height();
    const std::int32_t w = source->Width();
    const std::int32_t h = source->Height();
    const std::uint32_t fill = canvas->Colour();
    // A negative source position becomes a shift of the destination: nx = -5 copies column 0 to
    // column 5 and fills columns 0 to 4, while nx = 5 copies from column 5 and leaves a strip that
    // begins at w - 5.
    const std::int32_t destX = std::max(-nx, 0);
    const std::int32_t destY = std::max(-ny, 0);
    if (destX < cw && destY < ch) {
        const RECT from = {std::max(nx, 0), std::max(ny, 0), w, h};
        // A source moved wholly out of sight leaves nothing to copy: the strips cover it all.
        if (from.left < from.right && from.top < from.bottom)
            cache->Blit(source, destX, destY, &from, false);
        else
            cache->FillValue(fill, nullptr);
        if (destX > 0)
            FillClipped(cache, fill, RECT{0, 0, destX, ch});
        else if (w - nx < cw)
            FillClipped(cache, fill, RECT{w - nx, 0, cw, ch});
        if (destY > 0)
            FillClipped(cache, fill, RECT{destX, 0, destX + w, destY});
        else if (h - ny < ch)
            FillClipped(cache, fill, RECT{destX, h - ny, destX + w, ch});
    } else {
        cache->FillValue(fill, nullptr);
    }
    canvas->InvalidateAll();
}

void QuakeEffect::Restore() {
    if (m_fill) {
        for (int n = 0; n < 2; ++n) {
            if (!Shakes(n)) continue;
            m_canvas[n]->DropScaled();
            m_canvas[n]->InvalidateAll();
        }
        // A second Restore, such as Finish after the shake has ended, then does not drop the
        // caches again.
        m_fill = false;
    }
    for (int n = 0; n < 2; ++n) {
        if (!Shakes(n)) continue;
        Surface* source = nullptr;
        std::int32_t x = 0;
        std::int32_t y = 0;
        // The present source is read again, so a picture changed during the shake is kept and only
        // its position is put back.
        m_canvas[n]->GetBackground(&source, &x, &y, nullptr, nullptr, nullptr);
        if (!source || (x == m_savedX[n] && y == m_savedY[n])) continue;
        m_canvas[n]->SetSource(source, m_savedX[n], m_savedY[n], false);
        m_canvas[n]->InvalidateAll();
    }
}
