// MotionCursor: plays a parsed motion script (MotionPath) from key to key for an effect that
// shows it. Between two keys it reads the commands (duration, easing, spline on/off, the step
// values), times each move with the current duration, carries the time a move overran into the
// next one, and past the last record starts again at record 1 while it loops. A looping script
// that holds no key after record 0 ends instead of being read round for ever.
//
// Record kinds the cursor does not know (random durations, priorities, pivots) go to the
// caller's handler, which may set the duration through SetDuration.
#pragma once

#include <cstdint>

#include "effects/motion/motion_path.h"
#include "effects/motion/move_progress.h"

class MotionCursor {
public:
    // Back to the move from record 0 to the first key after it.
    void Start(TimeSpan defaultDuration, bool loop) {
        m_index = 1;
        m_startRecord = 0;
        m_running = false;
        m_fromEnd = false;
        m_duration = defaultDuration;
        m_loop = loop ? 1 : 0;
        m_powerEasing = 1;
        m_exponent = 0.0;
        m_spline = 0;
        m_stepValue[0] = 25;
        m_stepValue[1] = 50;
    }

    // Moves the script on to `now`. While a move runs, calls show(keyRecord, easedProgress) and
    // answers true; false once the script has ended (nothing shown then).
    template <class OtherRecord, class Show>
    bool Step(const MotionPath& path, TimePoint now, OtherRecord&& other, Show&& show) {
        for (;;) {
            if (!m_running && !FindKey(path, now, other)) return false;
            const Elapsed elapsed = now.Since(m_moveStart);
            if (!elapsed.Reached(m_duration)) {
                show(m_index, MoveProgress(m_powerEasing != 0, m_exponent, elapsed, m_duration));
                return true;
            }
            m_startRecord = m_index;
            m_running = false;
            // The time the move overran is carried: the next move starts where this one ended.
            m_moveEnd = m_moveStart.After(m_duration);
            m_fromEnd = true;
            if (!Advance(path)) return false;
        }
    }

    void StopLooping() { m_loop = 0; }
    bool Loops() const { return m_loop != 0; }
    // A duration of 0 counts as 1 ms.
    void SetDuration(TimeSpan duration) { m_duration = duration.IsZero() ? TimeSpan::Of<1>() : duration; }

    // The record the running move starts from.
    std::int32_t StartRecord() const { return m_startRecord; }
    bool Spline() const { return m_spline != 0; }
    std::int32_t StepValue(int n) const { return m_stepValue[n]; }

private:
    // Reads records from the current one up to the next key. False when the script ended.
    template <class OtherRecord>
    bool FindKey(const MotionPath& path, TimePoint now, OtherRecord& other) {
        const MotionRecord* records = path.Records();
        if (!records || m_index >= path.RecordCount()) return false;
        for (std::int32_t read = 0; read < path.RecordCount(); ++read) {
            const MotionRecord& r = records[m_index];
            switch (r.kind) {
            case kMotionKey:
                m_moveStart = m_fromEnd ? m_moveEnd : now;
                m_running = true;
                return true;
            case kMotionDuration:
                // The parser refused a length past the longest span.
                if (const std::optional<TimeSpan> duration = TimeSpan::FromWord(r.a)) SetDuration(*duration);
                break;
            case kMotionEasing:
                m_powerEasing = r.byte;
                m_exponent = r.zoom;
                break;
            case kMotionSplineOn: m_spline = path.HasSpline() ? 1 : 0; break;
            case kMotionSplineOff: m_spline = 0; break;
            // The parser has already applied these step changes to the positions.
            case kMotionMoveStep: m_stepValue[0] = r.a; break;
            case kMotionBounceStep: m_stepValue[1] = r.a; break;
            default: other(r, *this); break;
            }
            if (!Advance(path)) return false;
        }
        return false;
    }

    // Past the last record: back to record 1 when looping; false when the script ended.
    bool Advance(const MotionPath& path) {
        if (++m_index < path.RecordCount()) return true;
        if (!m_loop) return false;
        m_index = 1;
        return true;
    }

    std::int32_t m_index = 1;
    std::int32_t m_startRecord = 0;
    bool m_running = false;
    TimePoint m_moveStart = TimePoint::FromClock(0);
    TimePoint m_moveEnd = TimePoint::FromClock(0);
    bool m_fromEnd = false;
    TimeSpan m_duration = TimeSpan::Of<1>();
    std::uint8_t m_loop = 0;
    std::uint8_t m_powerEasing = 1;
    double m_exponent = 0.0;
    std::uint8_t m_spline = 0;
    std::int32_t m_stepValue[2] = {25, 50};
};
