/*
 * Moves a canvas's background zoom from its present turn to an end turn over a set time. Setup
 * checks the words and stores both turns before it joins the scheduler. Each Step then makes a
 * fraction of the elapsed time, blends the two turns with it and hands the result to the canvas
 * through Show. Time runs from the first Step, not from Setup.
 */
#include "effects/objects/bg_rot_effect.h"

#include <cmath>

#include "effects/objects/layer_progress.h"
#include "framework/runtime/time_span.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/sprites/canvas.h"

std::int32_t XM_METHOD BgRotEffect::Setup(TaskScheduler* scheduler, ScreenBuffer* target,
                                          const std::int32_t* params) {
    // A duration the span refuses (a negative one would be read as weeks).
    if (!scheduler || !target || !params) return 1;
    const std::optional<TimeSpan> duration = TimeSpan::FromWord(params[5]);
    if (!duration) return 1;
    Canvas* canvas = target->GetCanvas();
    double zoom = 1.0;
    double exponent = 0.0;
    if (!ReadEffectRealWord(params[3], 1.0, &zoom) || !ReadEffectRealWord(params[4], 0.0, &exponent)) return 1;
    if (!canvas || zoom == 0.0 || !std::isfinite(zoom)) return 1;
    Surface* source = nullptr;
    canvas->GetBackground(&source, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!source) return 2;
    m_canvas = canvas;
    // An angle and a factor that are both 0 count as no turn, so the blend starts at zoom 1.0 and
    // not at 0.
    if (canvas->ZoomAngle() != 0 || canvas->ZoomFactor() != 0.0) {
        const POINT at = canvas->ZoomOffset();
        m_start = LayerTurn{at.x, at.y, canvas->ZoomAngle(), canvas->ZoomFactor()};
    } else {
        m_start = LayerTurn{0, 0, 0, 1.0};
    }
    m_end = LayerTurn{params[0], params[1], params[2], zoom};
    m_duration = *duration;
    // No Step follows in this case, so the end turn has to be shown here.
    if (m_duration.IsZero()) {
        Show(m_end);
        return -1;
    }
    m_exponent = exponent;
    m_started = false;
    if (scheduler->Add(this) != TaskScheduler::kAdded) return 3;
    OnCreated();
    return 0;
}

std::int32_t XM_METHOD BgRotEffect::Step(std::uint32_t word) {
    const TimePoint now = TimePoint::FromClock(word);
    if (!m_started) {
        m_started = true;
        m_startTime = now;
    }
    const Elapsed t = now.Since(m_startTime);
    // Shows the stored end turn itself, so the last picture does not depend on how the blend
    // rounds.
    if (t.Reached(m_duration)) {
        Show(m_end);
        return 1;
    }
    const double f = LayerProgress(t, m_duration, m_exponent);
    // A zoom going from 1.0 to 3.0 stands at 1.5 when f is 0.25.
    Show(LayerTurn{LayerBetween(m_start.x, m_end.x, f), LayerBetween(m_start.y, m_end.y, f),
                   LayerBetween(m_start.angle, m_end.angle, f),
                   m_start.zoom + f * (m_end.zoom - m_start.zoom)});
    return 0;
}

void BgRotEffect::Show(const LayerTurn& turn) {
    if (m_canvas) m_canvas->SetZoom(turn.x, turn.y, turn.angle, turn.zoom);
}
