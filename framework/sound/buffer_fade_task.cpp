/*
 * Computes each volume afresh from the time since the first step, so a late or missed pass makes a
 * fade coarser but not longer. A step takes the buffer's lock, checks that the fade state still
 * names its own direction, and ends in the shared finish step once the time is up or the buffer no
 * longer plays.
 */
#include "framework/sound/buffer_fade_task.h"

#include "framework/runtime/time_span.h"
#include "framework/sound/sound_buffer.h"

TimeSpan FadePeriod(TimeSpan duration, std::int32_t volume) {
    // A 5000 ms fade from volume 100 steps every 50 ms; a 1000 ms one would give 10 ms and is held
    // at 20.
    const TimeSpan period = volume > 0 ? duration.Share(1, static_cast<std::uint32_t>(volume)) : TimeSpan::Zero();
    return period.Ms() > 20 ? period : TimeSpan::Of<20>();
}

BufferFadeTask::BufferFadeTask(SoundBuffer* buffer, TimeSpan duration)
    : m_buffer(buffer), m_duration(duration), m_target(buffer->m_volume) {}

void BufferFadeTask::BeginAt(TimePoint now) {
    if (!m_firstStep) return;
    m_firstStep = false;
    m_start = now;
    m_target = m_buffer->m_volume;
}

std::int32_t BufferFadeTask::Risen(TimePoint now) const {
    return static_cast<std::int32_t>(now.Since(m_start).Fraction(m_duration, m_target));
}

void XM_METHOD BufferFadeTask::Finish() {
    // The steps call this with the lock already held, so the lock must let its own thread enter
    // again.
    ScopedLock guard(m_buffer->m_lock);
    // Always applied: a fade-in that ends at its first step has the stored volume already, but
    // DirectSound still plays it silent.
    m_buffer->SetVolume(m_target);
    m_buffer->m_fadeState = kFadeNone;
}

std::int32_t XM_METHOD FadeInTask::Step(std::uint32_t nowWord) {
    const TimePoint now = TimePoint::FromClock(nowWord);
    ScopedLock guard(m_buffer->m_lock);
    if (m_buffer->m_fadeState != kFadingIn) return 1;
    if (m_buffer->IsPlaying()) {
        BeginAt(now);
        if (!m_duration.IsZero()) {
            const std::int32_t volume = Risen(now);
            if (volume == m_buffer->m_volume) return 0;
            if (volume < m_target) {
                m_buffer->SetVolume(volume);
                return 0;
            }
        }
    }
    // Reached, or the buffer stopped.
    Finish();
    return 1;
}

std::int32_t XM_METHOD FadeOutTask::Step(std::uint32_t nowWord) {
    const TimePoint now = TimePoint::FromClock(nowWord);
    ScopedLock guard(m_buffer->m_lock);
    if (m_buffer->m_fadeState != kFadingOut) return 1;
    if (m_buffer->IsPlaying()) {
        BeginAt(now);
        if (!m_duration.IsZero()) {
            // With a target of 80 and 250 of 1000 ms gone, 20 has risen and the volume is 60.
            const std::int32_t volume = m_target - Risen(now);
            if (volume == m_buffer->m_volume) return 0;
            if (volume > 0) {
                m_buffer->SetVolume(volume);
                return 0;
            }
        }
        // Silence and pause come before the finish step, which puts the full volume back; the
        // other order would let it be heard.
        m_buffer->SetVolume(0);
        m_buffer->Pause();
    }
    Finish();
    return 1;
}
