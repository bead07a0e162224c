/*
 * Holds what static and streaming sound buffers share: creating the DirectSound buffer, setting
 * volume, pan and frequency, and timed fades. The stored volume stays on the 0..256 scale and is
 * converted when it is applied. A fade hands a task to a scheduler, and its state, scheduler and
 * task are set together under the buffer's lock. Destruction takes the buffer out of the live
 * table before the going hook runs, and cancels the fade last.
 */
#include "framework/sound/sound_buffer.h"

#include <cmath>
#include <new>

#include "framework/runtime/time_span.h"
#include "framework/sound/buffer_fade_task.h"
#include "framework/sound/direct_sound_device.h"
#include "framework/sound/sound_buffer_going.h"

namespace {

constexpr std::int32_t kPanLimit = 10000;
constexpr std::int32_t kLowestFrequency = 100;
constexpr std::int32_t kHighestFrequency = 100000;
constexpr DWORD kFullControl = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;

std::int32_t Clamp(std::int32_t value, std::int32_t low, std::int32_t high) {
    return value < low ? low : value > high ? high : value;
}

}  // namespace

// Zero is caught first because log10(0) has no finite value. 256 gives 0, full volume; 128 gives
// 2000 x log10(0.5), about -602.06, which the cast cuts to -602; 1 gives -4816.
LONG DirectSoundVolume(std::int32_t volume) {
    if (volume <= 0) return DSBVOLUME_MIN;
    if (volume > SoundBuffer::kFullVolume) volume = SoundBuffer::kFullVolume;
    return static_cast<LONG>(2000.0 * std::log10(volume / 256.0));
}

HandleTable<SoundBuffer>& SoundBuffers() {
    static HandleTable<SoundBuffer> table;
    return table;
}

namespace {
SoundBufferGoingHook g_goingHook = nullptr;
}  // namespace

void SetSoundBufferGoingHook(SoundBufferGoingHook hook) { g_goingHook = hook; }

SoundBuffer::SoundBuffer(DirectSoundDevice* device) {
    if (device) g_currentSoundDevice = device;
    SoundBuffers().Add(this);
}

SoundBuffer::~SoundBuffer() {
    SoundBuffers().Remove(this);
    if (g_goingHook) g_goingHook(this);
    CancelFade();
}

bool SoundBuffer::IsPlaying() {
    DWORD status = 0;
    return m_buffer && SUCCEEDED(m_buffer->GetStatus(&status)) && (status & DSBSTATUS_PLAYING);
}

void SoundBuffer::PlaySilence() {
    if (g_currentSoundDevice) g_currentSoundDevice->PlaySilence(m_buffer);
}

std::int32_t SoundBuffer::CreateDirectSoundBuffer(const WAVEFORMATEX* format, DWORD bytes,
                                                  DWORD extraFlags) {
    IDirectSound* directSound = g_currentSoundDevice ? g_currentSoundDevice->DirectSound() : nullptr;
    if (!directSound) return 1;
    WAVEFORMATEX copy = *format;
    DSBUFFERDESC description = {};
    description.dwSize = sizeof(DSBUFFERDESC1);
    description.dwBufferBytes = bytes;
    description.lpwfxFormat = &copy;
    const DWORD options = g_currentSoundDevice->OptionFlags() | extraFlags;
    // A device without pan and frequency control still plays, at the volume it is given.
    const DWORD controls[] = {kFullControl, DSBCAPS_CTRLVOLUME};
    for (int attempt = 0; attempt < 2; ++attempt) {
        description.dwFlags = controls[attempt] | options;
        IDirectSoundBuffer* buffer = nullptr;
        if (SUCCEEDED(directSound->CreateSoundBuffer(&description, &buffer, nullptr)) && buffer) {
            m_buffer = buffer;
            return attempt == 0 ? 0 : -1;
        }
    }
    return 1;
}

void SoundBuffer::ReleaseDirectSoundBuffer() {
    if (m_buffer) m_buffer->Release();
    m_buffer = nullptr;
}

std::int32_t SoundBuffer::SetVolume(std::int32_t volume) {
    ScopedLock guard(m_lock);
    // Stored before the buffer check, so a later fade or GetVolumePanFrequency sees the new value
    // even when there was nothing to apply it to.
    m_volume = Clamp(volume, 0, kFullVolume);
    if (!m_buffer) return -1;
    return SUCCEEDED(m_buffer->SetVolume(DirectSoundVolume(m_volume))) ? 0 : 1;
}

std::int32_t SoundBuffer::SetPan(std::int32_t pan) {
    if (!m_buffer) return 1;
    return SUCCEEDED(m_buffer->SetPan(pan)) ? 0 : 2;
}

std::int32_t SoundBuffer::SetFrequency(std::int32_t hertz) {
    if (!m_buffer) return 1;
    return SUCCEEDED(m_buffer->SetFrequency(static_cast<DWORD>(hertz))) ? 0 : 2;
}

// Applies volume, pan and frequency in that order and stops at the first refusal, so the changes
// before it stay in force. A change of 0 skips its step and the DirectSound calls in it. From
// volume 200 a change of +100 makes 300, held to 256; from 44100 Hz a change of -50000 makes
// -5900, held to 100.
std::int32_t SoundBuffer::AdjustVolumePanFrequency(std::int32_t volumeChange,
                                                   std::int32_t panChange,
                                                   std::int32_t frequencyChange) {
    if (!m_buffer) return 1;
    if (volumeChange != 0) {
        // Both words may be anything a script passes: the sum is taken wide and held in range.
        const std::int64_t wanted = static_cast<std::int64_t>(m_volume) + volumeChange;
        const auto volume = static_cast<std::int32_t>(wanted < 0 ? 0 : wanted > kFullVolume ? kFullVolume : wanted);
        if (SetVolume(volume) != 0) return 2;
    }
    if (panChange != 0) {
        LONG pan = 0;
        m_buffer->GetPan(&pan);
        const std::int64_t wanted = static_cast<std::int64_t>(pan) + panChange;
        const auto clamped = static_cast<LONG>(wanted < -kPanLimit  ? -kPanLimit
                                               : wanted > kPanLimit ? kPanLimit
                                                                    : wanted);
        if (FAILED(m_buffer->SetPan(clamped))) return 3;
    }
    if (frequencyChange != 0) {
        DWORD frequency = 0;
        m_buffer->GetFrequency(&frequency);
        // The DWORD is widened before the signed change is added: in 32 bits a drop below zero
        // would wrap to a huge value and be clamped to the top of the range instead of the bottom.
        const std::int64_t wanted = static_cast<std::int64_t>(frequency) + frequencyChange;
        const auto clamped = static_cast<DWORD>(wanted < kLowestFrequency    ? kLowestFrequency
                                                : wanted > kHighestFrequency ? kHighestFrequency
                                                                             : wanted);
        if (FAILED(m_buffer->SetFrequency(clamped))) return 4;
    }
    return 0;
}

std::int32_t SoundBuffer::GetVolumePanFrequency(std::int32_t* outVolume, std::int32_t* outPan,
                                                std::int32_t* outFrequency) {
    if (outVolume) *outVolume = m_volume;
    if (!m_buffer) return 1;
    if (outPan) {
        LONG pan = 0;
        if (FAILED(m_buffer->GetPan(&pan))) return 2;
        *outPan = pan;
    }
    if (outFrequency) {
        DWORD frequency = 0;
        if (FAILED(m_buffer->GetFrequency(&frequency))) return 3;
        *outFrequency = static_cast<std::int32_t>(frequency);
    }
    return 0;
}

std::int32_t SoundBuffer::GetFormat(std::int32_t* outChannels, std::int32_t* outRate,
                                    std::int32_t* outBits) {
    if (!m_buffer) return 1;
    WAVEFORMATEX format = {};
    if (FAILED(m_buffer->GetFormat(&format, sizeof format, nullptr))) return 2;
    if (outChannels) *outChannels = format.nChannels;
    if (outRate) *outRate = static_cast<std::int32_t>(format.nSamplesPerSec);
    if (outBits) *outBits = format.wBitsPerSample;
    return 0;
}

// FadeIn and FadeOut call this with the lock already held, so the lock must be recursive. The task
// is let go after Cancel, which still needs it.
void SoundBuffer::CancelFade() {
    ScopedLock guard(m_lock);
    if (m_fadeTask && m_fadeScheduler) m_fadeScheduler->Cancel(m_fadeTask.Get());
    m_fadeTask.Reset();
}

// Works in two locked stages with the start between them. The buffer is silenced first so that it
// is not heard at full volume before the fade begins, and a failed start puts the stored volume
// back. A paused buffer is resumed, and `loop` is then not looked at.
std::int32_t SoundBuffer::FadeIn(TaskScheduler* scheduler, TimeSpan duration, bool loop) {
    bool paused;
    {
        ScopedLock guard(m_lock);
        if (!m_buffer || !scheduler) return 1;
        if (m_fadeState == kFadingIn) return 2;
        if (m_fadeState == kFadingOut) CancelFade();
        // Goes straight to DirectSound, past SetVolume, so that m_volume keeps the level the fade
        // has to reach.
        m_buffer->SetVolume(DSBVOLUME_MIN);
        paused = m_pauseCount > 0;
        // Pauses are counted: after three of them one Resume would not be enough, so the count is
        // cut to 1 for the single call below.
        if (paused) m_pauseCount = 1;
    }
    // Starting a streaming buffer joins its refill thread, which must not wait for our lock.
    const std::int32_t started = paused ? Resume() : loop ? PlayLoop() : Play();
    ScopedLock guard(m_lock);
    if (started != 0) {
        if (m_buffer) m_buffer->SetVolume(DirectSoundVolume(m_volume));
        return paused ? 3 : 4;
    }
    if (m_volume == 0) return -1;
    return StartFadeTask(new (std::nothrow) FadeInTask(this, duration), kFadingIn, scheduler,
                         duration)
               ? 0
               : 5;
}

std::int32_t SoundBuffer::FadeOut(TaskScheduler* scheduler, TimeSpan duration) {
    ScopedLock guard(m_lock);
    if (!m_buffer || !scheduler) return 1;
    if (!IsPlaying()) return 2;
    if (m_fadeState == kFadingOut) return 3;
    if (m_fadeState == kFadingIn) CancelFade();
    // At volume 0 there is nothing to lower, so the pause that would end the fade happens now.
    if (m_volume == 0) {
        Pause();
        return -1;
    }
    return StartFadeTask(new (std::nothrow) FadeOutTask(this, duration), kFadingOut, scheduler,
                         duration)
               ? 0
               : 4;
}

// Both callers hold the lock and have already left when m_volume is 0, so the period is worked out
// from a volume of 1 to 256. The fields are set before Add, so they are in place once the task is
// queued.
bool SoundBuffer::StartFadeTask(BufferFadeTask* task, std::uint8_t state, TaskScheduler* scheduler,
                                TimeSpan duration) {
    if (!task) return false;
    m_fadeState = state;
    m_fadeScheduler = scheduler;
    m_fadeTask.Reset(task);
    scheduler->Add(task, TimeSpan::Zero(), FadePeriod(duration, m_volume));
    return true;
}
