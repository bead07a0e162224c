/*
 * Moves music and sound-channel volumes over time as tasks on a scheduler. A Start method checks
 * its arguments, clears away a competing fade, notes the volumes to move between and queues the
 * task, returning 0 only once it is queued. The scheduler then hands clock words to Step, which
 * turns them into elapsed time for Advance; when Advance reports the end, Finish runs OnFinish,
 * which sets the final volume. A cancelled task goes through Finish as well, so it lands on its
 * final volume too. Ducking keeps its own Step and phases and moves a different level from the
 * fades.
 */
#include "framework/sound/audio_fade_tasks.h"

#include <algorithm>

#include "framework/files/path_utilities.h"
#include "framework/runtime/time_span.h"
#include "framework/sound/sound_manager.h"

namespace {

// A cancelled fade still runs its finish, which sets track volumes, so the Start methods call this
// before they read trackVolume. Ducking is left alone.
void CancelMusicFades(TaskScheduler* scheduler) {
    scheduler->CancelKind(kBgmFadeKind);
    scheduler->CancelKind(kBgmChangeKind);
}

// Moves the current player's track volume: the steps of the music's fade tasks below, which the
// music routines (PlayBgmTrack, the frame's music ops) and the sound commands queue, are its only
// callers.
void SetTrackVolume(SoundManager* manager, std::int32_t volume) {
    manager->SetBgmVolume(volume, -1, true);
}

bool Plays(BgmPlayer* player) { return player->buffer.IsPlaying(); }

// The ducking's ramps, and the quiet after the voice before the music rises (more than a second).
constexpr TimeSpan kDuckDown = TimeSpan::Of<500>();
constexpr TimeSpan kDuckUp = TimeSpan::Of<1000>();
constexpr TimeSpan kQuietAfterVoice = TimeSpan::Of<1001>();

}  // namespace

std::int32_t XM_METHOD AudioFadeTask::Step(std::uint32_t nowWord) {
    const TimePoint now = TimePoint::FromClock(nowWord);
    if (m_state == kFinished) return 1;
    // The fade's time runs from its first step, not from Start, so a wait in the queue costs none
    // of it. That step sees an elapsed time of zero, and a fade of zero length ends on it.
    if (m_state == kRegistered) {
        m_state = kRunning;
        m_startTime = now;
    }
    if (!Advance(now, now.Since(m_startTime))) return 0;
    Finish();
    return 1;
}

void XM_METHOD AudioFadeTask::Finish() {
    if (m_state == kFinished) return;
    // Marked first: the finish may stop the sound, which cancels this very task.
    m_state = kFinished;
    OnFinish();
}

// Music volume fade.

BgmVolumeFadeTask::BgmVolumeFadeTask(std::int32_t target, TimeSpan duration)
    : m_target(std::min(std::max(target, 0), 100)), m_duration(duration) {}

std::int32_t BgmVolumeFadeTask::Start(TaskScheduler* scheduler, SoundManager* manager,
                                      BgmPlayer* player) {
    if (!scheduler || !manager || !player) return 1;
    CancelMusicFades(scheduler);
    m_manager = manager;
    m_player = player;
    m_startVolume = player->trackVolume;
    // Positive when the music falls and negative when it rises, so one subtraction in Advance
    // serves both: from 30 to 80 the delta is -50, and after 250 of 1000 ms the fraction is -12
    // (rounded towards zero) and the volume 42.
    m_delta = m_startVolume - m_target;
    if (scheduler->Add(this) != TaskScheduler::kAdded) return 2;
    manager->SetBgmFadeState(kBgmVolumeFade);
    return 0;
}

bool BgmVolumeFadeTask::Advance(TimePoint, Elapsed elapsed) {
    if (!Plays(m_player) || elapsed.Reached(m_duration)) return true;
    SetTrackVolume(m_manager, m_startVolume - static_cast<std::int32_t>(elapsed.Fraction(m_duration, m_delta)));
    return false;
}

void BgmVolumeFadeTask::OnFinish() {
    SetTrackVolume(m_manager, m_target);
    m_manager->SetBgmFadeState(kBgmNoFade);
}

// Music fade-in.

std::int32_t BgmFadeInTask::Start(TaskScheduler* scheduler, SoundManager* manager,
                                  BgmPlayer* player, const char* track, const char* intro,
                                  bool loop) {
    if (!scheduler || !manager || !player) return 1;
    CancelMusicFades(scheduler);
    m_manager = manager;
    m_player = player;
    // Read before the volume drops to 0, since it is both the fade's goal and what a failed start
    // puts back.
    m_target = player->trackVolume;
    SetTrackVolume(manager, 0);
    const std::int32_t played = manager->PlayBgm(track, intro, loop);
    if (played != 0) {
        SetTrackVolume(manager, m_target);
        return played < 0 ? played : 2;
    }
    if (scheduler->Add(this) != TaskScheduler::kAdded) {
        SetTrackVolume(manager, m_target);
        return 3;
    }
    manager->SetBgmFadeState(kBgmFadingIn);
    return 0;
}

bool BgmFadeInTask::Advance(TimePoint, Elapsed elapsed) {
    if (!Plays(m_player) || elapsed.Reached(m_duration)) return true;
    SetTrackVolume(m_manager, static_cast<std::int32_t>(elapsed.Fraction(m_duration, m_target)));
    return false;
}

void BgmFadeInTask::OnFinish() {
    SetTrackVolume(m_manager, m_target);
    m_manager->SetBgmFadeState(kBgmNoFade);
}

// Music fade-out.

std::int32_t BgmFadeOutTask::Start(TaskScheduler* scheduler, SoundManager* manager,
                                   BgmPlayer* player) {
    if (!scheduler || !manager || !player) return 1;
    CancelMusicFades(scheduler);
    if (!Plays(player)) {
        manager->StopBgm();
        return -1;
    }
    m_manager = manager;
    m_player = player;
    m_startVolume = player->trackVolume;
    if (scheduler->Add(this) != TaskScheduler::kAdded) return 2;
    manager->SetBgmFadeState(kBgmFadingOut);
    return 0;
}

bool BgmFadeOutTask::Advance(TimePoint, Elapsed elapsed) {
    if (!Plays(m_player) || elapsed.Reached(m_duration)) return true;
    SetTrackVolume(m_manager, m_startVolume - static_cast<std::int32_t>(elapsed.Fraction(m_duration, m_startVolume)));
    return false;
}

void BgmFadeOutTask::OnFinish() {
    // Stopped before the volume goes back up, or the restored level would be heard. StopBgm
    // cancels the music's fade tasks, and the kFinished mark set in Finish keeps this one from
    // finishing twice.
    m_manager->StopBgm();
    // Kept for the next track.
    SetTrackVolume(m_manager, m_startVolume);
    m_manager->SetBgmFadeState(kBgmNoFade);
}

// Track change.

std::optional<SpanInParts<2>> BgmChangeTask::Lengths(TimeSpan fade, TimeSpan overlap) {
    // Shorter than the fade, so a span.
    const TimeSpan start =
        *TimeSpan::FromWord(static_cast<std::int32_t>(fade.Ms() - std::min(fade.Ms(), overlap.Ms())));
    // The new track starts `overlap` before the old one's fade ends: a fade of 2000 with an
    // overlap of 500 gives a start at 1500 and 3500 in all. An overlap as long as the fade or
    // longer gives 0, so both begin together.
    return SpanInParts<2>::Of({start, fade});
}

BgmChangeTask::BgmChangeTask(const SpanInParts<2>& startAndRise) : m_startAndRise(startAndRise) {}

std::int32_t BgmChangeTask::Start(TaskScheduler* scheduler, SoundManager* manager,
                                  const char* track, const char* intro, bool loop,
                                  std::int32_t newVolume) {
    if (!scheduler || !manager) return 1;
    if (!track || !*track || !SoundManager::NameFits(track) || !SoundManager::NameFits(intro)) {
        return 2;
    }
    CancelMusicFades(scheduler);
    m_manager = manager;
    ScopedLock hold(manager->Lock());
    BgmPlayer& old = manager->CurrentPlayer();
    if (old.HasTrack() && SameNameIgnoringCase(old.track.c_str(), track) &&
        (!intro || SameNameIgnoringCase(old.intro.c_str(), intro)) && Plays(&old)) {
        return -1;
    }
    m_oldTarget = old.trackVolume;
    m_newTarget = newVolume < 0 ? old.trackVolume : std::min(newVolume, 100);
    m_watched = &old;

    // The volume calls act on the current player, so the new one is made current while it is
    // prepared, and the old one is put back before the task is queued. The early returns settle
    // which one stays current: -2 keeps the new one, a failed open goes back to the old.
    manager->SwapBgmPlayer();
    BgmPlayer& fresh = manager->CurrentPlayer();
    fresh.trackVolume = 0;
    fresh.pauseCount = 0;
    fresh.ForgetNames();
    fresh.track = track;
    if (intro && *intro) fresh.intro = intro;
    fresh.loop = loop;
    if (!manager->IsBgmAudible()) {
        // Nothing to cross-fade: the new track waits as the current one until music is
        // switched on.
        manager->SetBgmVolume(m_newTarget, -1, true);
        return -2;
    }
    if (SoundManager::OpenPlayer(fresh) > 0) {
        fresh.ForgetNames();
        manager->SwapBgmPlayer();
        return 2;
    }
    fresh.buffer.SetPan(manager->BgmPan());
    manager->SetBgmVolume(0, -1, true);
    manager->SwapBgmPlayer();
    m_started = false;
    m_oldFading = true;
    if (scheduler->Add(this) != TaskScheduler::kAdded) {
        manager->OtherPlayer().buffer.Release();
        manager->OtherPlayer().ForgetNames();
        return 3;
    }
    manager->SetBgmFadeState(kBgmChanging);
    return 0;
}

// The old player is current again on return, since Advance goes on fading it as the current one.
// From here m_watched is the new player, so the old one running out no longer ends the change.
void BgmChangeTask::StartNewPlayer() {
    m_manager->SwapBgmPlayer();
    SoundManager::StartPlayer(m_manager->CurrentPlayer());
    m_started = true;
    m_watched = &m_manager->CurrentPlayer();
    m_manager->SwapBgmPlayer();
}

bool BgmChangeTask::Advance(TimePoint now, Elapsed t) {
    // The new track's time: none before the delay has passed.
    const TimeSpan delay = m_startAndRise.Part(0);
    const TimeSpan fade = m_startAndRise.Part(1);
    // Since gives none while the delay's end still lies ahead. With a delay of 1500 and a fade of
    // 2000, the new track starts at 1500, the old one is released at 2000 and the change ends at
    // 3500; at 2000, rising is 500 and a target of 80 has reached 20.
    const Elapsed rising = now.Since(m_startTime.After(delay));
    if (m_started && !rising.Reached(fade)) {
        m_manager->SwapBgmPlayer();
        SetTrackVolume(m_manager, static_cast<std::int32_t>(rising.Fraction(fade, m_newTarget)));
        m_manager->SwapBgmPlayer();
    }
    if (!m_started) {
        // An old track that ended before the delay leaves nothing to cross-fade: the new one
        // starts now, and the finish gives it its volume.
        const bool oldEnded = !Plays(m_watched);
        if (oldEnded || t.Reached(delay)) StartNewPlayer();
        if (oldEnded) return true;
    }
    // The end: the delay and the new track's fade have passed.
    if (!Plays(m_watched) || (t.Reached(delay) && rising.Reached(fade))) return true;
    if (m_oldFading) {
        if (!t.Reached(fade)) {
            SetTrackVolume(m_manager, m_oldTarget - static_cast<std::int32_t>(t.Fraction(fade, m_oldTarget)));
        } else {
            // Not StopBgm: that would cancel this task in the middle of its change.
            m_manager->ReleaseCurrentPlayer();
            SetTrackVolume(m_manager, m_oldTarget);
            m_oldFading = false;
        }
    }
    return false;
}

// Runs after a full change and after a cancel alike. The current player is the old one here, so it
// is released and given back its volume before the swap makes the new one current. A cancel in
// mid-change therefore jumps to the new track's target volume.
void BgmChangeTask::OnFinish() {
    ScopedLock hold(m_manager->Lock());
    m_manager->ReleaseCurrentPlayer();
    SetTrackVolume(m_manager, m_oldTarget);
    // Not started here means cancelled before the delay ran out (StopBgm, a fade, another
    // change, the manager going): the new track stays prepared as the current one and silent;
    // starting it would play music that whoever cancelled meant to end or replace.
    m_manager->SwapBgmPlayer();
    SetTrackVolume(m_manager, m_newTarget);
    m_manager->SetBgmFadeState(kBgmNoFade);
}

// Ducking.

std::int32_t BgmDuckTask::Start(TaskScheduler* scheduler, SoundManager* manager,
                                std::int32_t voiceChannel, float level) {
    // Written so that a level that is not a number is refused too.
    if (!scheduler || !manager || !(level < 1.0f)) return 1;
    if (!manager->IsChannelPlaying(voiceChannel)) return -1;
    if (!manager->IsBgmPlaying()) return -2;
    m_manager = manager;
    m_voiceChannel = voiceChannel;
    BgmDuckTask* running = static_cast<BgmDuckTask*>(scheduler->FindByKind(10003));
    // A running duck has already lowered the user volume, so its restore level is carried over:
    // with 80 ducked to 40, reading the volume again would bring the music back only to 40.
    m_restoreLevel = running ? running->m_restoreLevel : manager->BgmUserVolume();
    // In double the product is exact on x87 and SSE alike, so the truncation never depends on
    // the floating-point unit.
    m_duckedLevel = level < 0.0f ? m_restoreLevel >> 1
                                 : static_cast<std::int32_t>(static_cast<double>(m_restoreLevel) *
                                                             static_cast<double>(level));
    // The music is already down, so the new task skips the ramp and watches its own voice channel;
    // otherwise it ramps from wherever the level stands now.
    if (running && (running->m_phase == kHolding || running->m_phase == kWaiting)) {
        m_phase = kHolding;
    } else {
        m_phase = kStarting;
        m_rampStart = manager->BgmUserVolume();
        m_rampAmount = m_rampStart - m_duckedLevel;
    }
    if (running) {
        // Taken over: it must not bring the music up on its way out.
        running->m_done = true;
        scheduler->Cancel(running);
    }
    if (scheduler->Add(this) != TaskScheduler::kAdded) {
        SetLevel(m_restoreLevel);
        return 2;
    }
    return 0;
}

// Ducking passes the level it read from BgmUserVolume as the second argument, while the fades
// above pass the track volume as the first, so a duck and a fade can run side by side.
void BgmDuckTask::SetLevel(std::int32_t level) { m_manager->SetBgmVolume(-1, level, false); }

std::int32_t XM_METHOD BgmDuckTask::Step(std::uint32_t nowWord) {
    const TimePoint now = TimePoint::FromClock(nowWord);
    if (m_done) return 1;
    // Music that stops ends the ducking in whatever phase it is, so the lowered level does not
    // outlast it.
    if (!m_manager->IsBgmPlaying()) {
        Finish();
        return 1;
    }
    const Elapsed t = now.Since(m_phaseStart);
    switch (m_phase) {
    case kStarting:
        m_phaseStart = now;
        m_phase = kGoingDown;
        break;
    case kGoingDown:
        // Signed, so that a take-over whose music already lies below the new ducked level
        // rises to it over the same 500 ms instead of waiting and jumping.
        if (!t.Reached(kDuckDown)) {
            SetLevel(m_rampStart - static_cast<std::int32_t>(t.Fraction(kDuckDown, m_rampAmount)));
        } else {
            SetLevel(m_rampStart - m_rampAmount);
            m_phase = kHolding;
        }
        break;
    case kHolding:
        if (!m_manager->IsChannelPlaying(m_voiceChannel)) {
            m_phaseStart = now;
            m_phase = kWaiting;
        }
        break;
    case kWaiting:
        if (t.Reached(kQuietAfterVoice)) {
            m_phaseStart = now;
            // Worked out afresh, because the way down may have begun below the restore level: a
            // takeover at 60, with 80 to restore and 40 as the ducked level, went down by 20 but
            // must rise by 40.
            m_rampAmount = m_restoreLevel - m_duckedLevel;
            m_phase = kGoingUp;
        }
        break;
    default:
        if (!t.Reached(kDuckUp)) {
            SetLevel(m_duckedLevel + static_cast<std::int32_t>(t.Fraction(kDuckUp, m_rampAmount)));
        } else {
            Finish();
            return 1;
        }
        break;
    }
    return 0;
}

// Reached from the end of the rise, from music that stopped and from a cancel; m_done keeps the
// level from being restored twice.
void XM_METHOD BgmDuckTask::Finish() {
    if (m_done) return;
    m_done = true;
    SetLevel(m_restoreLevel);
}

// Channel fades.

bool ChannelFadeTask::ChannelPlays() {
    // The buffer is compared as well, because the channel may have been given another sound since
    // the fade began; the fade then ends.
    SoundChannel* channel = m_manager->GetChannel(m_channel);
    return channel && channel->active == m_buffer && m_buffer && m_buffer->IsPlaying();
}

bool ChannelFadeTask::Attach(SoundManager* manager, std::int32_t channel) {
    SoundChannel* record = manager->GetChannel(channel);
    if (!record || !record->active) return false;
    // Cancelled before the callers read the channel's volume, because a fade that is cut short
    // sets its final volume as it finishes. The active buffer is read again afterwards, as a
    // cancelled fade-out stops the channel.
    manager->CancelChannelFade(channel);
    m_manager = manager;
    m_channel = channel;
    m_buffer = record->active;
    return true;
}

bool ChannelFadeTask::Register(TaskScheduler* scheduler, std::uint8_t fadeState) {
    // The channel learns of the task only after the scheduler has taken it, so a refused task
    // leaves neither a pointer nor a fade state behind.
    if (scheduler->Add(this) != TaskScheduler::kAdded) return false;
    m_manager->SetChannelFadeTask(m_channel, this, scheduler);
    m_manager->SetChannelTag(m_channel, fadeState);
    return true;
}

void ChannelFadeTask::SetVolume(std::int32_t volume) {
    m_manager->SetChannelVolume(m_channel, volume, -1);
}

void ChannelFadeTask::ClearFadeState() { m_manager->SetChannelTag(m_channel, kChannelNoFade); }

ChannelVolumeFadeTask::ChannelVolumeFadeTask(std::int32_t target, TimeSpan duration)
    : WithDeletingDestructor(duration), m_target(std::min(std::max(target, 0), 100)) {}

std::int32_t ChannelVolumeFadeTask::Start(TaskScheduler* scheduler, SoundManager* manager,
                                          std::int32_t channel) {
    if (!scheduler || !manager) return 1;
    if (!Attach(manager, channel)) return 2;
    m_startVolume = manager->GetChannel(channel)->volume;
    m_delta = m_startVolume - m_target;
    return Register(scheduler, kChannelVolumeFade) ? 0 : 3;
}

bool ChannelVolumeFadeTask::Advance(TimePoint, Elapsed elapsed) {
    if (!ChannelPlays() || elapsed.Reached(m_duration)) return true;
    SetVolume(m_startVolume - static_cast<std::int32_t>(elapsed.Fraction(m_duration, m_delta)));
    return false;
}

void ChannelVolumeFadeTask::OnFinish() {
    SetVolume(m_target);
    ClearFadeState();
}

std::int32_t ChannelFadeInTask::Start(TaskScheduler* scheduler, SoundManager* manager,
                                      const char* name, std::int32_t channel, bool loop,
                                      bool streaming) {
    if (!scheduler || !manager) return 1;
    // Finished before the load, as the old fade acts on the channel by number and would otherwise
    // reach the new sound: a fade-out would stop it. A null name fades in the sound the channel
    // already holds.
    manager->CancelChannelFade(channel);
    if (name && manager->LoadChannel(channel, name, 0, streaming) != 0) return 2;
    if (!Attach(manager, channel)) return 3;
    m_target = manager->GetChannel(channel)->volume;
    SetVolume(0);
    const std::int32_t played = manager->PlayChannel(channel, loop);
    if (played != 0) {
        SetVolume(m_target);
        return played < 0 ? played : 4;
    }
    if (!Register(scheduler, kChannelFadingIn)) {
        SetVolume(m_target);
        return 5;
    }
    return 0;
}

bool ChannelFadeInTask::Advance(TimePoint, Elapsed elapsed) {
    if (!ChannelPlays() || elapsed.Reached(m_duration)) return true;
    SetVolume(static_cast<std::int32_t>(elapsed.Fraction(m_duration, m_target)));
    return false;
}

void ChannelFadeInTask::OnFinish() {
    SetVolume(m_target);
    ClearFadeState();
}

std::int32_t ChannelFadeOutTask::Start(TaskScheduler* scheduler, SoundManager* manager,
                                       std::int32_t channel) {
    if (!scheduler || !manager) return 1;
    if (!Attach(manager, channel)) return 2;
    if (!manager->IsChannelPlaying(channel)) {
        manager->StopChannel(channel);
        return -1;
    }
    m_startVolume = manager->GetChannel(channel)->volume;
    return Register(scheduler, kChannelFadingOut) ? 0 : 3;
}

bool ChannelFadeOutTask::Advance(TimePoint, Elapsed elapsed) {
    if (!ChannelPlays() || elapsed.Reached(m_duration)) return true;
    SetVolume(m_startVolume - static_cast<std::int32_t>(elapsed.Fraction(m_duration, m_startVolume)));
    return false;
}

void ChannelFadeOutTask::OnFinish() {
    // The stop comes first so that the old volume, put back on the next line, is not heard.
    m_manager->StopChannel(m_channel);
    SetVolume(m_startVolume);
    ClearFadeState();
}
