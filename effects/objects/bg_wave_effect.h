// BgWaveEffect: what "bg_rast" and "bg_haze" share. Both draw the canvas's background into its
// cache (BgLayerCache) from the canvas's source picture, row by row, and scale their wave by
// an envelope: a fade-in over I ms, a sustain of D ms (0: until asked to stop), a fade-out
// over O ms, after which the effect drops the cache (the canvas shows its source again) and
// ends with 1. A stop request (ChangeParams) fades out from the value reached; Control answers
// the phase.
//
// Set-up codes, in the order they are checked: 1 no fixed-point cosine table; 2 no scheduler,
// canvas or source picture, a source that is not 32-bit, or a length the span refuses (a
// period, fade or sustain past the longest span, a negative fade or sustain); 3 the canvas's cache is in use;
// 4 the cache cannot be made; 5 the cache (the target's size) is wider or taller than the
// source. A Setup that fails after taking the cache drops it again, so the canvas never keeps
// a frozen picture. Deleting the effect drops a cache it still holds.
//
// Each draw reads the cache and the source from the canvas again: once the cache is gone (any
// background change drops it) or the source no longer covers it, the draw does nothing. The
// part of the source drawn is the one at the canvas's source offset, clamped so that the cache
// fits inside the source. All products of script values are worked out in 64 bits.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "effects/objects/bg_layer_cache.h"
#include "effects/objects/effect_base.h"
#include "framework/runtime/time_point.h"

class Canvas;
class Image;

// The fade envelope in the effect's time (since its first step).
class BgFadeEnvelope {
public:
    enum : std::uint8_t { kFadingIn = 0, kSustaining = 1, kStopAsked = 2, kFadingOut = 3 };

    // The fade-in, the sustain and the fade-out, in that order, are one length (a sustain until
    // stopped: endless).
    void Set(std::int64_t full, const SpanInParts<3>& lengths);
    // The value at `now`, the effect having started at `start`; false once the fade-out is over.
    bool Advance(TimePoint start, TimePoint now, std::int64_t* value);
    // 1 already stopping; else 0, and the next Advance starts the fade-out from the value
    // reached (the full value while sustaining).
    std::int32_t Stop();
    std::uint8_t Phase() const { return m_phase; }
    // No length and not stopped: it sustains until a stop.
    bool Endless() const { return m_lengths.Whole().IsEndless() && m_phase < kStopAsked; }

private:
    std::int64_t m_full = 0;
    SpanInParts<3> m_lengths = *SpanInParts<3>::Of({TimeSpan::Zero(), TimeSpan::UntilStopped(), TimeSpan::Zero()});
    std::uint8_t m_phase = kFadingIn;
    TimePoint m_fadeStart = TimePoint::FromClock(0);
    std::int64_t m_from = 0;
    std::int64_t m_value = 0;
};

// Words 3-5 of bg_rast and bg_haze: sustain D (0: until asked to stop), fade-in I and fade-out
// O, read as spans. False when one is refused, or the three together pass the longest span.
bool ReadBgEnvelope(const std::int32_t* params, std::int64_t full, BgFadeEnvelope* envelope);

// A wave's period word (0 counts as 1; a negative one runs the wave the other way), and the
// position within it of an effect time, on a scale of `scale` (negative when the wave runs the
// other way).
class BgWavePeriod {
public:
    // False when the period's magnitude passes the longest span.
    bool Read(std::int32_t word);
    std::int64_t At(Elapsed t, std::int64_t scale) const {
        const std::int64_t position = t.Within(m_span).Fraction(m_span, scale);
        return m_reverse ? -position : position;
    }

private:
    TimeSpan m_span = TimeSpan::Of<1>();
    bool m_reverse = false;
};

// The cache and the part of the source it shows, read afresh for one draw.
struct BgSourceWindow {
    Image* cache = nullptr;  // held: call
    Image* source = nullptr;  // held: call
    std::int32_t x = 0;  // the window's position in the source
    std::int32_t y = 0;
    std::int32_t width = 0;  // the cache's size
    std::int32_t height = 0;
};

// Copies count 32-bit pixels (any overlap) and fills count pixels with a colour.
void CopyPixels(std::uint32_t* to, const std::uint32_t* from, std::int64_t count);
void FillPixels(std::uint32_t* to, std::uint32_t colour, std::int64_t count);

class BgWaveEffect : public EffectBase {
public:
    std::int32_t XM_METHOD Kind() override { return 14000; }
    std::uint8_t XM_METHOD Category() override { return 0; }
    std::int32_t XM_METHOD Step(std::uint32_t now) override;
    void XM_METHOD Finish() override { m_cache.Release(true); }
    // A wave of no length sustains until it is stopped.
    bool RunsUntilStopped() const override { return m_envelope.Endless(); }
    std::int32_t XM_METHOD ChangeParams(const std::int32_t*) override { return m_envelope.Stop(); }
    std::int32_t XM_CDECL ChangeParamsV(std::int32_t first, ...) override {
        va_list rest;
        va_start(rest, first);
        const std::int32_t result = ChangeParams(WordsFrom(rest));
        va_end(rest);
        return result;
    }
    std::int32_t XM_METHOD Control(const std::int32_t*) override { return m_envelope.Phase(); }
    std::int32_t XM_CDECL ControlV(std::int32_t, ...) override { return m_envelope.Phase(); }

    // Whether the effect still holds a cache it made (for tests and the frame's state).
    bool HoldsCache() const { return m_cache.Get() != nullptr; }

protected:
    BgWaveEffect() = default;
    ~BgWaveEffect() { m_cache.Release(true); }

    // The shared set-up, codes 1-5 above; the caller joins the scheduler next.
    std::int32_t TakeCache(TaskScheduler* scheduler, ScreenBuffer* target, bool edgeFill);
    // Joins the scheduler (refusal: failCode, the cache dropped) and counts the effect when
    // count is set.
    std::int32_t Join(TaskScheduler* scheduler, std::int32_t count, std::int32_t failCode);
    // False when there is nothing to draw into or from.
    bool Window(BgSourceWindow* out);
    // Draws the picture for effect time t at the envelope's value.
    virtual void DrawAt(Elapsed t, std::int64_t value) = 0;

    Canvas* m_canvas = nullptr;  // held: task-table
    BgLayerCache m_cache;
    BgFadeEnvelope m_envelope;
    bool m_edgeFill = false;
    bool m_started = false;
    TimePoint m_start = TimePoint::FromClock(0);
};
