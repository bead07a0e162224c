// The frame's sound commands (ops 119-129): music by track number and the waits for its fade and
// its end, the sound-effect channels 8-11 with their rotation, fades and waits, and voices by
// name. Channels go to the game's sound manager (the screen's services give it); music by track
// number, the voice table and the player's switches come through the wait services.
//
// Script channel numbers: n >= 0 names channel n + 8. The loads (ops 122, 123) take the next
// channel of the rotation 8, 9, 10, 11 for any n < 0 (the rotation moves on even while sound
// effects are off); the ops that name a sound already there (124, 125, 127, 128) read n < 0 as
// channel -n, so -6 is the voice channel. A number that maps outside 0-11 (n >= 4, n <= -12) is
// refused before any arithmetic can overflow: loads answer 1, waits end at once with 0, nothing
// is stopped or unloaded.
//
// Loop memory: a looping sound of channels 8-11 keeps its file (an owned copy) and streaming
// flag, which the state save writes so that a load starts it again. Whatever stops the loop (ops
// 124, 125, 126, op 128 on a looping channel, op 122 without loop) forgets the file, so a saved
// state never starts a sound the script had stopped; the files are forgotten when the screen
// closes. Whether a channel loops now is asked of its buffer alone: a block or a command on the
// buffer makes it loop as well as the frame's own ops.
//
// Op 123 always loops: its fourth operand reaches the fade-in as the streaming flag, and is what
// the loop memory keeps as that flag.
#include <new>

#include "framework/runtime/time_span.h"
#include "framework/sound/audio_fade_tasks.h"
#include "framework/sound/sound_manager.h"
#include "scenario/tgs/tgs_frame.h"
#include "scenario/tgs/tgs_wait_services.h"

namespace {

constexpr std::int32_t kVoiceChannel = 6;
constexpr TimeSpan kDefaultFade = TimeSpan::Of<1000>();
constexpr std::uint32_t kFastModeByte = 3;
constexpr std::uint32_t kSoundEffectsByte = 84;
constexpr std::uint32_t kVoicesByte = 86;
// What SoundManager::PlayVoice answers when the sound settings refuse the voice.
constexpr std::int32_t kVoiceRefused = -2;
// Every cut of a music wait; the channel waits take the click alone and add their own.
constexpr std::uint32_t kAllCuts = 3;
constexpr std::uint32_t kClickCut = 1;

bool IsEffectChannel(std::int32_t channel) {
    return channel >= TgsFrame::kFirstEffectChannel &&
           channel < TgsFrame::kFirstEffectChannel + TgsFrame::kEffectChannels;
}

// The channel an op on a sound already there names: n + 8, or -n; -1 when refused.
std::int32_t NamedChannel(std::int32_t n) {
    if (n >= 0) return n < TgsFrame::kEffectChannels ? TgsFrame::kFirstEffectChannel + n : -1;
    return n > -TgsFrame::kSoundChannels ? -n : -1;
}

// The channel a load takes: n + 8, or the rotation's next for n < 0; -1 when refused. A rotation
// word a damaged state brought in still names one of the four channels.
std::int32_t LoadingChannel(TgsScenarioState& state, std::int32_t n) {
    if (n >= 0) return NamedChannel(n);
    const std::int32_t turn = state.channelRotation & (TgsFrame::kEffectChannels - 1);
    state.channelRotation = (turn + 1) & (TgsFrame::kEffectChannels - 1);
    return TgsFrame::kFirstEffectChannel + turn;
}

// A fade's length: 0 the default; a word the span refuses (a negative one would fade for weeks)
// none.
std::optional<TimeSpan> FadeOf(std::int32_t ms) { return ms == 0 ? kDefaultFade : TimeSpan::FromWord(ms); }

}  // namespace

// ---- music ----

std::int32_t TgsFrame::PlayBgmTrack(std::int32_t track, TimeSpan fade, std::int32_t flag) {
    m_scenario.bgmTrack = track;
    if (m_waits) m_waits->PlayBgmTrack(track, fade, flag != 0);
    return 0;
}

std::int32_t TgsFrame::WaitBgmFade(bool cuttable) {
    if (!m_sounds) return 0;
    for (;;) {
        if (m_sounds->BgmFadeState() == kBgmNoFade) return 0;
        if (cuttable && WaitCutShort()) {
            StopBgm();
            return 1;
        }
        if (!Turn()) return -1;
    }
}

std::int32_t TgsFrame::WaitBgmEnd(bool cuttable) {
    std::int32_t result = 0;
    if (m_sounds) {
        // Asked at every turn: a music change starts its new, repeating track after the old
        // one's fade, while the wait runs.
        for (;;) {
            if (m_sounds->IsBgmLooping()) {
                result = 2;
                break;
            }
            if (!m_sounds->IsBgmPlaying()) break;
            if (cuttable && WaitCutShort()) {
                result = 1;
                break;
            }
            if (!Turn()) {
                result = -1;
                break;
            }
        }
    }
    EndBgmTrack();
    return result;
}

void TgsFrame::StopBgm() {
    if (m_waits && m_waits->KeepBgmOnCut()) return;
    if (m_sounds) m_sounds->StopBgm();
}

void TgsFrame::EndBgmTrack() { PlayBgmTrack(0, TimeSpan::Zero(), 1); }

// ---- sound-effect channels ----

std::int32_t TgsFrame::LoadSoundChannel(const char* file, std::int32_t n, std::int32_t streaming) {
    const std::int32_t channel = LoadingChannel(m_scenario, n);
    if (channel < 0 || !m_sounds) return -1;
    if (m_sounds->LoadChannel(channel, file, StaticSoundBuffer::kNoLevelData, streaming != 0) != 0) return -1;
    return channel;
}

std::int32_t TgsFrame::PlaySound(const char* file, std::int32_t n, std::int32_t streaming, std::int32_t loop) {
    std::int32_t channel;
    if (SettingByte(kSoundEffectsByte)) {
        channel = LoadSoundChannel(file, n, streaming);
        if (channel < 0) return 1;
        m_sounds->PlayChannel(channel, loop != 0);
    } else {
        // Only the channel is chosen; a looping sound is still remembered, so a state saved now
        // starts it once sound effects are on again.
        channel = LoadingChannel(m_scenario, n);
        if (channel < 0) return 1;
        if (!loop) return 0;
    }
    KeepLoop(channel, loop != 0, file, streaming);
    return 0;
}

std::int32_t TgsFrame::PlaySoundFadeIn(const char* file, std::int32_t ms, std::int32_t n, std::int32_t loop) {
    const std::optional<TimeSpan> fade = FadeOf(ms);
    if (!fade) return 1;
    const std::int32_t channel = LoadingChannel(m_scenario, n);
    if (channel < 0) return 1;
    if (SettingByte(kSoundEffectsByte)) {
        if (!m_sounds) return 1;
        ChannelFadeInTask* const task = new (std::nothrow) ChannelFadeInTask(*fade);
        if (!task) return 1;
        if (task->Start(m_sounds->FadeScheduler(), m_sounds, file, channel, true, loop != 0) != 0) {
            delete task;
            return 1;
        }
    }
    KeepLoop(channel, true, file, loop);
    return 0;
}

std::int32_t TgsFrame::FadeOutChannel(std::int32_t ms, std::int32_t n) {
    const std::int32_t channel = NamedChannel(n);
    const std::optional<TimeSpan> fade = FadeOf(ms);
    if (channel < 0 || !fade) return 1;
    ForgetLoop(channel);
    if (!m_sounds) return 1;
    ChannelFadeOutTask* const task = new (std::nothrow) ChannelFadeOutTask(*fade);
    if (!task) return 1;
    if (task->Start(m_sounds->FadeScheduler(), m_sounds, channel) != 0) {
        delete task;
        return 1;
    }
    return 0;
}

void TgsFrame::StopSoundChannel(std::int32_t n) {
    const std::int32_t channel = NamedChannel(n);
    if (channel < 0) return;
    ForgetLoop(channel);
    if (m_sounds) m_sounds->StopChannel(channel);
}

void TgsFrame::HaltSoundChannel(std::int32_t n) {
    const std::int32_t channel = NamedChannel(n);
    if (channel >= 0 && m_sounds) m_sounds->StopChannel(channel);
}

void TgsFrame::UnloadSoundChannels() {
    for (std::int32_t channel = kFirstEffectChannel; channel < kFirstEffectChannel + kEffectChannels; ++channel) {
        if (m_sounds) m_sounds->UnloadChannel(channel);
        ForgetLoop(channel);
    }
    m_scenario.channelRotation = 0;
}

bool TgsFrame::ChannelWaitCut(bool skipSettingCuts) {
    if (m_modes.skipMode || m_modes.settingSkip || IsSkipRequested(kClickCut)) return true;
    if (skipSettingCuts && SettingByte(kFastModeByte)) return true;
    return m_waits && m_waits->FastForwardKeyDown();
}

std::int32_t TgsFrame::WaitChannelTag(std::int32_t n, bool cuttable, bool stopWhenCut, bool skipSettingCuts) {
    const std::int32_t channel = NamedChannel(n);
    if (channel < 0 || !m_sounds) return 0;
    for (;;) {
        if (m_sounds->GetChannelTag(channel) == 0) return 0;
        if (cuttable && ChannelWaitCut(skipSettingCuts)) {
            if (stopWhenCut) m_sounds->StopChannel(channel);
            return 1;
        }
        if (!Turn()) return -1;
    }
}

std::int32_t TgsFrame::WaitChannelEnd(std::int32_t n, bool cuttable, bool skipSettingCuts) {
    const std::int32_t channel = NamedChannel(n);
    if (channel < 0) return 0;
    for (;;) {
        // A looping sound would never end: it stops now, whether the frame's own op, a block or
        // a command on its buffer made it loop; the buffer alone knows. Asked at every turn, as a
        // task may start the sound again while the wait runs.
        if (m_sounds && m_sounds->IsChannelLooping(channel)) {
            m_sounds->StopChannel(channel);
            ForgetLoop(channel);
            return 2;
        }
        if (!m_sounds || !m_sounds->IsChannelPlaying(channel)) return 0;
        if (cuttable && ChannelWaitCut(skipSettingCuts)) {
            m_sounds->StopChannel(channel);
            return 1;
        }
        if (!Turn()) return -1;
    }
}

// ---- voices ----

std::int32_t TgsFrame::PlayVoiceByName(const char* name, std::int32_t loop) {
    if (!m_waits || !SettingByte(kVoicesByte)) return 1;
    // No slot lists a speaking character: the voice is looked up by its name alone.
    const std::int32_t noCharacters[5] = {-1, -1, -1, -1, -1};
    const std::int32_t code = m_waits->LoadVoice(name, noCharacters);
    if (code == kVoiceRefused) return 2;
    if (code < -1) return 3;
    if (m_sounds) m_sounds->PlayChannel(kVoiceChannel, loop != 0);
    return 0;
}

// ---- loop memory ----

void TgsFrame::KeepLoop(std::int32_t channel, bool loop, const char* file, std::int32_t streaming) {
    if (!IsEffectChannel(channel)) return;
    LoopingSound& kept = m_loopingSounds[channel - kFirstEffectChannel];
    if (!loop) {
        kept = LoopingSound{};
        return;
    }
    // The rebuild after a load passes the kept file itself: copy it before the old one goes.
    std::string copy(file ? file : "");
    kept.file.swap(copy);
    kept.streaming = streaming != 0 ? 1 : 0;
}

void TgsFrame::ForgetLoop(std::int32_t channel) {
    if (IsEffectChannel(channel)) m_loopingSounds[channel - kFirstEffectChannel] = LoopingSound{};
}

const TgsFrame::LoopingSound& TgsFrame::LoopingSoundOf(std::int32_t channel) const {
    static const LoopingSound kNone;
    return IsEffectChannel(channel) ? m_loopingSounds[channel - kFirstEffectChannel] : kNone;
}

void TgsFrame::SetLoopingSound(std::int32_t channel, const char* file, std::uint8_t streaming) {
    if (!IsEffectChannel(channel)) return;
    LoopingSound& kept = m_loopingSounds[channel - kFirstEffectChannel];
    kept.file = file ? file : "";
    kept.streaming = streaming != 0 ? 1 : 0;
}

void TgsFrame::RestartLoopingSounds() {
    for (std::int32_t i = 0; i < kEffectChannels; ++i) {
        const LoopingSound& kept = m_loopingSounds[i];
        if (!kept.file.empty()) PlaySound(kept.file.c_str(), i, kept.streaming, 1);
    }
}


void TgsFrame::ForgetLoopingSounds() {
    for (LoopingSound& kept : m_loopingSounds) kept = LoopingSound{};
}
