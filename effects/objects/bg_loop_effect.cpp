/*
 * Scrolls the background by copying it into the canvas's cache at an offset that grows with time
 * and wraps at the picture's end. Setup takes the cache, checks that the source is long enough for
 * it and fixes the scroll range. Step turns the time within the cycle into an offset for Draw, and
 * ends the effect at a cycle boundary. Setup draws nothing itself, so the first scrolled picture
 * comes with the first Step.
 */
#include "effects/objects/bg_loop_effect.h"

#include <algorithm>

#include "effects/objects/background_picture.h"
#include "effects/objects/bg_wave_effect.h"
#include "effects/objects/effect_spans.h"
#include "graphics/image/image.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/sprites/canvas.h"

std::int32_t XM_METHOD BgLoopEffect::Setup(TaskScheduler* scheduler, ScreenBuffer* target,
                                           const std::int32_t* params) {
    Canvas* canvas = target ? target->GetCanvas() : nullptr;
    if (!scheduler || !params || !canvas) return 1;
    Image* source = BackgroundPicture(canvas, nullptr, nullptr);
    if (!source) return 1;
    // The period and its cycles are read before anything is taken: a length the span refuses
    // fails the set-up.
    const std::optional<TimeSpan> period = EffectPeriod(params[1]);
    if (!period || !EffectCycles(*period, params[2])) return 1;
    const auto direction = static_cast<std::uint8_t>(params[0]);
    // Only the low byte counts: 256 acts as 0, while 5 and -1 both end up as 3.
    m_direction = direction > 3 ? 3 : direction;
    const std::int32_t taken = m_cache.Take(canvas, 2, 2);
    if (taken != 0) return taken;
    m_canvas = canvas;
    Image* cache = m_cache.Get();
    // The source must be at least as long as the cache along the loop, because Draw fills a row
    // with at most two runs, one on each side of the wrap.
    if (Horizontal() && source->Width() < cache->Width()) {
        m_cache.Release(true);
        return 3;
    }
    if (!Horizontal() && source->Height() < cache->Height()) {
        m_cache.Release(true);
        return 4;
    }
    m_range = Horizontal() ? source->Width() : source->Height();
    m_period = *period;
    m_cycles = params[2] > 0 ? params[2] : 0;
    if (scheduler->Add(this) != TaskScheduler::kAdded) {
        m_cache.Release(true);
        return 5;
    }
    if (params[3]) OnCreated();
    return 0;
}

std::int32_t XM_METHOD BgLoopEffect::ChangeParams(const std::int32_t* params) {
    if (!params) return 1;
    // This only sets a flag; the scroll runs on to the end of its cycle, where Step reads it.
    // Other values of the word change nothing and still return 0.
    if (params[0] == 0) m_stop = true;
    return 0;
}

std::int32_t XM_METHOD BgLoopEffect::Step(std::uint32_t word) {
    const TimePoint now = TimePoint::FromClock(word);
    if (!m_canvas) return -1;
    // The first Step sets the zero of time, so the scroll begins at offset 0 however late it
    // comes.
    if (!m_started) {
        m_started = true;
        m_start = now;
    }
    Elapsed t = now.Since(m_start);
    if (t.Reached(m_period)) {
        if (m_stop || m_cycles == 1) {
            m_cache.Release(true);
            return -1;
        }
        // An endless loop keeps its 0, and a last cycle has ended above, so a counted loop never
        // drops to 0 and turns endless.
        if (m_cycles > 1) --m_cycles;
        // Whole cycles at once; the loop goes on from where it is within the present one.
        m_start = PresentCycleStart(m_start, now, t, m_period);
        t = t.Within(m_period);
    }
    // With a range of 800 and a period of 2000, t = 500 gives offset 200.
    Draw(t.Fraction(m_period, m_range));
    return 0;
}

void BgLoopEffect::Draw(std::int64_t offset) {
    // Steps that fall within the same pixel cost no copying.
    if (m_drawn && offset == m_offset) return;
    Image* cache = m_cache.Get();
    std::int32_t sx = 0, sy = 0;
    Image* source = BackgroundPicture(m_canvas, &sx, &sy);
    if (!cache || !source || cache->Depth() != 32) return;
    const std::int64_t range = Horizontal() ? source->Width() : source->Height();
    // The offset was scaled to the range fixed in Setup, so a picture of another length is not
    // drawn.
    if (range != m_range) return;
    m_drawn = true;
    m_offset = offset;
    std::int64_t c = offset == m_range ? 0 : offset;
    // Odd directions count from the far end: with range 800, offset 200 becomes 600. Offset 0
    // becomes 800, one past the last pixel, which the next line turns back into 0.
    if (m_direction & 1) c = m_range - c;
    if (c >= m_range) c = 0;
    const std::int32_t w = cache->Width(), h = cache->Height();
    const std::int32_t sw = source->Width(), sh = source->Height();
    const std::uint32_t fill = m_canvas->Colour();
    if (Horizontal()) {
        // The upper bound falls to 0 when the source is shorter than the cache, since clamp needs
        // its bounds in order; the rows left over are filled below.
        const std::int32_t y0 = std::clamp(sy, 0, sh > h ? sh - h : 0);
        for (std::int32_t r = 0; r < h; ++r) {
            auto* to = reinterpret_cast<std::uint32_t*>(cache->Row(r));
            if (y0 + r >= sh) {
                FillPixels(to, fill, w);
                continue;
            }
            const auto* from = reinterpret_cast<const std::uint32_t*>(source->Row(y0 + r));
            // With range 800, c = 600 and a cache 640 wide, the first run takes 200 pixels from
            // column 600 and the second 440 from column 0.
            const std::int64_t first = std::min<std::int64_t>(w, m_range - c);
            CopyPixels(to, from + c, first);
            CopyPixels(to + first, from, w - first);
        }
    } else {
        const std::int32_t x0 = std::clamp(sx, 0, sw > w ? sw - w : 0);
        // The part of the width the source can supply, the same for every row; the rest gets the
        // canvas colour.
        const std::int64_t across = std::min<std::int64_t>(w, sw - x0);
        for (std::int32_t r = 0; r < h; ++r) {
            auto* to = reinterpret_cast<std::uint32_t*>(cache->Row(r));
            // The remainder wraps the row at the picture's end: with range 600 and c = 500, cache
            // row 100 shows source row 0.
            const auto row = static_cast<std::int32_t>((c + r) % m_range);
            CopyPixels(to, reinterpret_cast<const std::uint32_t*>(source->Row(row)) + x0, across);
            FillPixels(to + across, fill, w - across);
        }
    }
    m_canvas->InvalidateAll();
}
