/*
 * Gives the row-wave effects their common life: taking the canvas cache, stepping, fading and
 * letting the cache go. A derived Setup reads its lengths, calls TakeCache and then Join. From
 * there each Step advances the envelope and passes its value to the derived DrawAt, which asks
 * Window for the cache and source again. When the envelope reports its end, Step releases the
 * cache and finishes.
 */
#include "effects/objects/bg_wave_effect.h"

#include <algorithm>
#include <cstring>

#include "effects/objects/background_picture.h"
#include "effects/objects/effect_spans.h"
#include "graphics/compose/math_tables.h"
#include "graphics/image/image.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/sprites/canvas.h"

void BgFadeEnvelope::Set(std::int64_t full, const SpanInParts<3>& lengths) {
    m_full = full;
    m_lengths = lengths;
    m_phase = kFadingIn;
    m_value = 0;
}

// The phases are tested one after another, not as alternatives, so one call can pass through
// several: a fade-in that is over gives the full value in the same step.
bool BgFadeEnvelope::Advance(TimePoint start, TimePoint now, std::int64_t* value) {
    const Elapsed t = now.Since(start);
    const TimeSpan fadeIn = m_lengths.Part(0);
    if (m_phase == kFadingIn) {
        if (!t.Reached(fadeIn)) {
            // With a full value of 40 and a fade-in of 100 ms, 25 ms gives 10.
            m_value = t.Fraction(fadeIn, m_full);
        } else {
            m_phase = kSustaining;
        }
    }
    if (m_phase == kSustaining) {
        m_value = m_full;
        if (t.Reached(m_lengths.Through(2))) {
            m_from = m_full;
            // A sustain that runs out takes the same path as a call to Stop.
            m_phase = kStopAsked;
        }
    }
    if (m_phase == kStopAsked) {
        m_phase = kFadingOut;
        // The fade-out is timed from the step that notices the stop, so a late step does not cut
        // it short.
        m_fadeStart = now;
    }
    if (m_phase == kFadingOut) {
        const Elapsed gone = now.Since(m_fadeStart);
        const TimeSpan fadeOut = m_lengths.Part(2);
        if (gone.Reached(fadeOut)) return false;
        m_value = m_from - gone.Fraction(fadeOut, m_from);
    }
    *value = m_value;
    return true;
}

bool ReadBgEnvelope(const std::int32_t* params, std::int64_t full, BgFadeEnvelope* envelope) {
    const std::optional<TimeSpan> sustain = TimeSpan::FromWord(params[3], TimeSpan::Endless::kAtZero);
    const std::optional<TimeSpan> fadeIn = TimeSpan::FromWord(params[4]);
    const std::optional<TimeSpan> fadeOut = TimeSpan::FromWord(params[5]);
    if (!sustain || !fadeIn || !fadeOut) return false;
    // The words come as sustain, fade-in, fade-out; Advance expects the fade-in as part 0 and the
    // fade-out as part 2.
    const std::optional<SpanInParts<3>> lengths = SpanInParts<3>::Of({*fadeIn, *sustain, *fadeOut});
    if (!lengths) return false;
    envelope->Set(full, *lengths);
    return true;
}

bool BgWavePeriod::Read(std::int32_t word) {
    const std::optional<TimeSpan> span = EffectPeriod(word);
    if (!span) return false;
    m_span = *span;
    m_reverse = word < 0;
    return true;
}

std::int32_t BgFadeEnvelope::Stop() {
    if (m_phase == kStopAsked || m_phase == kFadingOut) return 1;
    // A stop during the fade-in starts from the value reached: stopped at 10 of 40, the wave fades
    // from 10 without jumping to 40.
    m_from = m_phase == kSustaining ? m_full : m_value;
    m_phase = kStopAsked;
    return 0;
}

void CopyPixels(std::uint32_t* to, const std::uint32_t* from, std::int64_t count) {
    // Callers may pass a count of 0, as for a row shifted out completely.
    if (count > 0) std::memmove(to, from, static_cast<std::size_t>(count) * 4);
}

void FillPixels(std::uint32_t* to, std::uint32_t colour, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) to[i] = colour;
}

std::int32_t BgWaveEffect::TakeCache(TaskScheduler* scheduler, ScreenBuffer* target,
                                     bool edgeFill) {
    if (!g_mathTables || !g_mathTables->CosFixed()) return 1;
    Canvas* canvas = target ? target->GetCanvas() : nullptr;
    if (!scheduler || !canvas || !BackgroundPicture(canvas, nullptr, nullptr)) return 2;
    const std::int32_t taken = m_cache.Take(canvas, 3, 4);
    if (taken != 0) return taken;
    // Window reads m_canvas, so it must be set before the call below.
    m_canvas = canvas;
    m_edgeFill = edgeFill;
    BgSourceWindow w;
    if (!Window(&w)) {
        m_cache.Release(true);
        return 5;
    }
    // Without edge fill, uncovered pixels keep what the cache holds, so it must start as a copy of
    // the source window.
    if (!edgeFill) {
        for (std::int32_t r = 0; r < w.height; ++r)
            CopyPixels(reinterpret_cast<std::uint32_t*>(w.cache->Row(r)),
                       reinterpret_cast<const std::uint32_t*>(w.source->Row(w.y + r)) + w.x,
                       w.width);
    }
    return 0;
}

std::int32_t BgWaveEffect::Join(TaskScheduler* scheduler, std::int32_t count,
                                std::int32_t failCode) {
    if (scheduler->Add(this) != TaskScheduler::kAdded) {
        m_cache.Release(true);
        return failCode;
    }
    // Counted only after the scheduler has accepted the effect.
    if (count) OnCreated();
    return 0;
}

bool BgWaveEffect::Window(BgSourceWindow* out) {
    Image* cache = m_cache.Get();
    if (!cache || !cache->Bits() || cache->Depth() != 32) return false;
    std::int32_t x = 0, y = 0;
    Image* source = BackgroundPicture(m_canvas, &x, &y);
    if (!source) return false;
    const std::int32_t w = cache->Width(), h = cache->Height();
    // Also keeps the upper bounds of the clamps below from going negative.
    if (w > source->Width() || h > source->Height()) return false;
    out->cache = cache;
    out->source = source;
    // A source 800 wide and a cache 640 wide allow x from 0 to 160, so an offset of 200 becomes
    // 160.
    out->x = std::clamp(x, 0, source->Width() - w);
    out->y = std::clamp(y, 0, source->Height() - h);
    out->width = w;
    out->height = h;
    return true;
}

std::int32_t XM_METHOD BgWaveEffect::Step(std::uint32_t word) {
    const TimePoint now = TimePoint::FromClock(word);
    if (!m_canvas) return 1;
    if (!m_started) {
        m_started = true;
        m_start = now;
    }
    std::int64_t value = 0;
    if (!m_envelope.Advance(m_start, now, &value)) {
        m_cache.Release(true);
        return 1;
    }
    // The wave's time runs on from the first step through all phases, so a fade changes its height
    // but not its position.
    DrawAt(now.Since(m_start), value);
    return 0;
}
