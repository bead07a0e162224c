/*
 * Works out which rectangle of a canvas's background a zoom about a point shows, then shows it at
 * once or glides to it over a duration. Both ways get the rectangle from ComputeZoomRect, which
 * fits each axis by itself with Side. The effect needs a successful Setup, which fixes the start
 * and end rectangles; Step then blends their edges by the eased progress until the duration is
 * reached. The start time is taken at the first Step, not in Setup.
 */
#include "effects/objects/bg_zoom_effect.h"

#include <cmath>

#include "effects/interfaces/effect_word_resolver.h"
#include "effects/objects/layer_progress.h"
#include "framework/runtime/time_span.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/sprites/canvas.h"

namespace {

constexpr double kLargestSize = 2147483647.0;

// One side of the zoom's rectangle: its size from the target's side and the zoom, its start
// centred on c and moved inside a background side of `source`.
void Side(std::int64_t target, double zoom, std::int64_t c, std::int64_t source,
          std::int32_t* start, std::int32_t* size) {
    // With target 640, zoom 2 and source 800, the size is 320. For c = 100 the start would be -60
    // and becomes 0; for c = 700 it would be 540, but 540 + 320 passes 800, so it becomes 480.
    double real = static_cast<double>(target) / zoom;
    // A huge zoom leaves less than one pixel and a tiny one can overflow to infinity. Both limits
    // must come before the cast, which is undefined for a double outside the integer's range.
    if (!(real >= 1.0)) real = 1.0;
    if (real > kLargestSize) real = kLargestSize;
    std::int64_t w = static_cast<std::int64_t>(real);
    std::int64_t s = c - w / 2;
    if (s < 0) {
        s = 0;
        if (source < w) w = source;
    } else if (s + w > source) {
        s = source - w;
        // The rectangle is longer than the background here, so sliding it back passes the near
        // edge too. The whole side is taken instead.
        if (s < 0) {
            s = 0;
            w = source;
        }
    }
    *start = static_cast<std::int32_t>(s);
    *size = static_cast<std::int32_t>(w);
}

// The isfinite test also refuses NaN. Side divides by the zoom and relies on it being above 0.
bool ZoomRefused(double zoom) { return !std::isfinite(zoom) || !(zoom > 0.0); }

void Put(std::int32_t word, std::int32_t value) {
    if (void* out = EffectWords()->OutWord(static_cast<std::uint32_t>(word), sizeof value))
        *static_cast<std::int32_t*>(out) = value;
}

// Left, top, right, bottom; the far edges held to the int32 range.
RECT Edges(const ZoomRect& r) {
    // The sum is made in 64 bits because an offset plus a size can pass the int32 range before it
    // is held.
    return RECT{r.left, r.top, LayerBetween(std::int64_t{r.left} + r.width, 0, 0.0),
                LayerBetween(std::int64_t{r.top} + r.height, 0, 0.0)};
}

void ShowRect(Canvas* canvas, const RECT& rect) {
    Image* target = canvas->Target();
    canvas->SetSourceRect(0, 0, target->Width(), target->Height(), &rect);
}

}  // namespace

std::int32_t ComputeZoomRect(Canvas* canvas, std::int32_t cx, std::int32_t cy, double zoom,
                             ZoomRect* out) {
    // The zoom is judged first, so a bad zoom answers 1 even when the canvas is null as well.
    if (ZoomRefused(zoom)) return 1;
    if (!canvas || !canvas->Target() || !out) return 2;
    Surface* source = nullptr;
    canvas->GetBackground(&source, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!source) return 2;
    ZoomRect r;
    Side(canvas->Target()->Width(), zoom, cx, source->Width(), &r.left, &r.width);
    Side(canvas->Target()->Height(), zoom, cy, source->Height(), &r.top, &r.height);
    *out = r;
    return 0;
}

std::int32_t XM_CDECL BgZoomAssist(const std::int32_t* words) {
    if (!words) return -1;
    ScreenBuffer* buffer = EffectWords()->ScreenBufferOf(static_cast<std::uint32_t>(words[0]));
    if (!buffer) return -1;
    Canvas* canvas = buffer->GetCanvas();
    double zoom = 1.0;
    // A null word leaves the zoom at 1.0. Text without a number reads as 0.0, which ZoomRefused
    // then turns away.
    if (!ReadEffectRealWord(words[3], 1.0, &zoom)) return 1;
    if (!canvas || ZoomRefused(zoom)) return 1;
    ZoomRect rect;
    // The rectangle is complete before the canvas or an out-word is touched, so a failure changes
    // neither.
    if (ComputeZoomRect(canvas, words[1], words[2], zoom, &rect) != 0) return 2;
    ShowRect(canvas, Edges(rect));
    Put(words[4], rect.left);
    Put(words[5], rect.top);
    Put(words[6], rect.width);
    Put(words[7], rect.height);
    return 0;
}

std::int32_t XM_METHOD BgZoomEffect::Setup(TaskScheduler* scheduler, ScreenBuffer* target,
                                           const std::int32_t* params) {
    // A duration the span refuses (a negative one would be read as weeks).
    if (!scheduler || !target || !params) return 1;
    const std::optional<TimeSpan> duration = TimeSpan::FromWord(params[4]);
    if (!duration) return 1;
    Canvas* canvas = target->GetCanvas();
    double zoom = 1.0;
    double exponent = 0.0;
    if (!ReadEffectRealWord(params[2], 1.0, &zoom) || !ReadEffectRealWord(params[3], 0.0, &exponent)) return 1;
    if (!canvas || ZoomRefused(zoom)) return 1;
    ZoomRect end;
    if (ComputeZoomRect(canvas, params[0], params[1], zoom, &end) != 0) return 2;
    // Answers 1 and 2 are given before any member is written; answer 3 comes after they are
    // filled. The target needs no null test here because ComputeZoomRect has just succeeded with
    // it.
    m_canvas = canvas;
    m_targetWidth = canvas->Target()->Width();
    m_targetHeight = canvas->Target()->Height();
    m_end = end;
    if (canvas->ShowsSourceRect()) {
        const RECT& r = canvas->ShownSourceRect();
        m_start = ZoomRect{r.left, r.top, r.right - r.left, r.bottom - r.top};
    } else {
        // Without a source rectangle the view starts at the background's offset and is as large as
        // the target.
        std::int32_t x = 0;
        std::int32_t y = 0;
        canvas->GetBackground(nullptr, &x, &y, nullptr, nullptr, nullptr);
        m_start = ZoomRect{x, y, m_targetWidth, m_targetHeight};
    }
    m_duration = *duration;
    if (m_duration.IsZero()) {
        Show(Edges(m_end));
        return -1;
    }
    m_exponent = exponent;
    m_started = false;
    // OnCreated comes only after the scheduler has accepted the effect, so a refused one is not
    // counted as busy.
    if (scheduler->Add(this) != TaskScheduler::kAdded) return 3;
    OnCreated();
    return 0;
}

std::int32_t XM_METHOD BgZoomEffect::Step(std::uint32_t word) {
    const TimePoint now = TimePoint::FromClock(word);
    // Time spent between Setup and the first Step does not count: elapsed time is 0 on that call.
    if (!m_started) {
        m_started = true;
        m_startTime = now;
    }
    const Elapsed t = now.Since(m_startTime);
    if (t.Reached(m_duration)) {
        Show(Edges(m_end));
        return 1;
    }
    double f = LayerProgress(t, m_duration, m_exponent);
    // Progress this close to 1 is taken as 1, so the edges land on the end rectangle.
    if (f >= 0.999 && f <= 1.001) f = 1.0;
    const RECT start = Edges(m_start);
    const RECT end = Edges(m_end);
    // The four edges are blended, not the sizes. From 0..640 to 100..420, f = 0.5 gives 50..530.
    const std::int32_t left = LayerBetween(m_start.left, m_end.left, f);
    const std::int32_t top = LayerBetween(m_start.top, m_end.top, f);
    const std::int32_t right = LayerBetween(start.right, end.right, f);
    const std::int32_t bottom = LayerBetween(start.bottom, end.bottom, f);
    Show(RECT{left, top, right, bottom});
    return 0;
}

void BgZoomEffect::Show(const RECT& rect) {
    // m_canvas is null until Setup gets past its checks, so Finish before that does nothing.
    if (m_canvas && m_canvas->Target()) ShowRect(m_canvas, rect);
}

std::int32_t XM_METHOD BgZoomEffect::Control(const std::int32_t* arguments) {
    if (!arguments) return 0;
    // m_end is fixed in Setup, so the answer is the same at any moment of the run.
    Put(arguments[0], m_end.left);
    Put(arguments[1], m_end.top);
    Put(arguments[2], m_end.width);
    Put(arguments[3], m_end.height);
    return 0;
}

void XM_METHOD BgZoomEffect::Finish() { Show(Edges(m_end)); }
