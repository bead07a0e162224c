/*
 * Fades between the pictures of two linked canvases, writing the mix into the cache of one of
 * them. Setup checks both pictures, takes the cache, draws level 0 and joins the scheduler last,
 * so each failure after the take has only the cache to give back. Step then turns the clock into a
 * level and hands it to Draw. Draw looks up the cache and both pictures again each time, because
 * the canvases own them and may have replaced them since.
 */
#include "effects/objects/bg_cross_effect.h"

#include <algorithm>

#include "effects/objects/background_picture.h"
#include "effects/objects/effect_spans.h"
#include "graphics/compose/pixel_op_library_loader.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/sprites/canvas.h"

namespace {

// A copy of the whole picture; false when it cannot be made.
bool Snapshot(Image* into, Image* picture) {
    if (into->Create(picture->Width(), picture->Height(), 32, 0) != 0 || !into->Bits())
        return false;
    // Copied row by row, so the two images need not share a row stride.
    for (std::int32_t y = 0; y < picture->Height(); ++y)
        std::copy_n(picture->Row(y), static_cast<std::size_t>(picture->Width()) * 4,
                    into->Row(y));
    return true;
}

}  // namespace

std::int32_t XM_METHOD BgCrossEffect::Setup(TaskScheduler* scheduler, ScreenBuffer* target,
                                            const std::int32_t* params) {
    Canvas* canvas = target ? target->GetCanvas() : nullptr;
    if (!scheduler || !params || !BackgroundPicture(canvas, nullptr, nullptr)) return 1;
    // The period and its cycles are read before anything is taken: a length the span refuses
    // fails the set-up.
    const std::optional<TimeSpan> period = EffectPeriod(params[0]);
    if (!period || !EffectCycles(*period, params[1])) return 1;
    if (!CurrentPixelOpLibrary()) return 6;
    m_mode = static_cast<std::uint8_t>(params[2]);
    ScreenBuffer* linked = target->GetAlternate();
    Canvas* other = linked ? linked->GetCanvas() : nullptr;
    if (!BackgroundPicture(other, nullptr, nullptr)) return 3;
    // After the swap canvas is the one drawn into, and everything below, the snapshots included,
    // follows that role rather than which screen was the target.
    if (params[3]) std::swap(canvas, other);
    Image* own = BackgroundPicture(canvas, nullptr, nullptr);
    Image* theirs = BackgroundPicture(other, nullptr, nullptr);
    if (own->Width() != theirs->Width() || own->Height() != theirs->Height()) return 4;
    const std::int32_t taken = m_cache.Take(canvas, 5, 5);
    if (taken != 0) return taken;
    // Mode 1 freezes the picture faded to, mode 2 the one faded from; other modes need no copy and
    // leave m_own empty.
    if ((m_mode == 1 && !Snapshot(&m_own, theirs)) || (m_mode == 2 && !Snapshot(&m_own, own))) {
        m_cache.Release(true);
        return 5;
    }
    m_drawing = canvas;
    m_other = other;
    m_width = own->Width();
    m_height = own->Height();
    // Fills the cache with picture 1 at once, so the canvas has a defined picture before the first
    // Step.
    Draw(0);
    m_period = *period;
    m_cycles = params[1] > 0 ? params[1] : 0;
    if (scheduler->Add(this) != TaskScheduler::kAdded) {
        m_cache.Release(true);
        return 3;
    }
    if (params[4]) OnCreated();
    return 0;
}

std::int32_t XM_METHOD BgCrossEffect::Step(std::uint32_t word) {
    const TimePoint now = TimePoint::FromClock(word);
    if (!m_drawing) return 1;
    // Time runs from the first Step, not from Setup, so a delay between them does not shorten the
    // fade.
    if (!m_started) {
        m_started = true;
        m_start = now;
    }
    Elapsed t = now.Since(m_start);
    if (t.Reached(m_period)) {
        if (m_stop || m_cycles == 1) {
            m_cache.Release(true);
            return 1;
        }
        // A count of 1 has already ended above, so counting down stops at 1 and cannot reach 0,
        // which would mean endless.
        if (m_cycles > 1) --m_cycles;
        m_start = PresentCycleStart(m_start, now, t, m_period);
        t = t.Within(m_period);
    }
    // With a period of 1000, t = 600 gives 306, which folds back to 204; the peak of 255 lies at
    // the half period.
    std::int64_t level = t.Fraction(m_period, 510);
    if (level > 255) level = 510 - level;
    Draw(level);
    return 0;
}

void BgCrossEffect::Draw(std::int64_t level) {
    // m_level starts at 0, so m_drawn is what lets the very first Draw(0) through.
    if (m_drawn && level == m_level) return;
    Image* cache = m_cache.Get();
    std::int32_t x = 0, y = 0;
    Image* drawn = BackgroundPicture(m_drawing, &x, &y);
    Image* other = BackgroundPicture(m_other, nullptr, nullptr);
    if (!cache || !drawn || !other || !CurrentPixelOpLibrary()) return;
    // Setup compared the sizes once; this catches a picture exchanged later, which the window
    // below and any snapshot would no longer fit.
    if (drawn->Width() != m_width || drawn->Height() != m_height ||
        other->Width() != m_width || other->Height() != m_height)
        return;
    Image* picture1 = m_mode == 2 ? &m_own : drawn;
    Image* picture2 = m_mode == 1 ? &m_own : other;
    const std::int32_t w = std::min(cache->Width(), m_width);
    const std::int32_t h = std::min(cache->Height(), m_height);
    // w and h never exceed the picture, so the upper bounds are not negative, as clamp requires: a
    // picture 800 wide with a cache of 640 allows x from 0 to 160.
    x = std::clamp(x, 0, m_width - w);
    y = std::clamp(y, 0, m_height - h);
    if (cache->Crossfade(picture1, picture2, static_cast<std::uint32_t>(level), 0, 0, 0, w, h, x,
                         y, x, y) != 0)
        return;
    // Recorded only after a successful crossfade, so a failed one is tried again at the same
    // level.
    m_drawn = true;
    m_level = level;
    m_drawing->InvalidateAll();
}
