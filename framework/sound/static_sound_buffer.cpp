/*
 * Decodes a sound whole into one DirectSound buffer and plays, pauses and positions it from there.
 * Load resolves the name and hands the path to Decode, which fills the buffer and, when asked,
 * keeps a second copy of the samples for GetLevelAt and GetSampleAt. Start and Resume both play
 * through PlayAsMode, which calls Restore when DirectSound has lost the buffer; Restore in turn
 * can run Decode again. m_playMode and m_pauseCount carry the state between these calls, and
 * Release clears them along with the sound.
 */
#include "framework/files/author_log.h"
#include "framework/sound/static_sound_buffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/files/path_utilities.h"
#include "framework/files/virtual_file_system.h"
#include "framework/sound/direct_sound_device.h"
#include "framework/sound/sound_decoder_host.h"

namespace {

constexpr std::uint32_t kEnvelopeBlock = 32;

// Turns level data into its envelope: every whole block of 32 samples within the bytes read gets
// the block's mean distance from silence. Returns the largest block value.
std::uint32_t MakeEnvelope(std::uint8_t* data, std::uint32_t bytesRead, bool sixteenBit) {
    std::uint32_t peak = 0;
    if (sixteenBit) {
        auto* samples = reinterpret_cast<std::int16_t*>(data);
        // Samples behind the last whole block stay as they are: 200 bytes of 16-bit data are 100
        // samples, so three blocks are averaged and the last 4 samples are left alone.
        const std::uint32_t blocks = bytesRead / 2 / kEnvelopeBlock;
        for (std::uint32_t b = 0; b < blocks; ++b) {
            std::int16_t* block = samples + b * kEnvelopeBlock;
            std::uint32_t sum = 0;
            for (std::uint32_t i = 0; i < kEnvelopeBlock; ++i) sum += std::abs(block[i]);
            const std::uint32_t mean = sum / kEnvelopeBlock;
            for (std::uint32_t i = 0; i < kEnvelopeBlock; ++i) block[i] = static_cast<std::int16_t>(mean);
            if (mean > peak) peak = mean;
        }
    } else {
        const std::uint32_t blocks = bytesRead / kEnvelopeBlock;
        for (std::uint32_t b = 0; b < blocks; ++b) {
            std::uint8_t* block = data + b * kEnvelopeBlock;
            std::uint32_t sum = 0;
            for (std::uint32_t i = 0; i < kEnvelopeBlock; ++i) sum += std::abs(block[i] - 128);
            const std::uint32_t mean = sum / kEnvelopeBlock;
            std::memset(block, static_cast<int>(mean), kEnvelopeBlock);
            if (mean > peak) peak = mean;
        }
    }
    return peak;
}

}  // namespace

StaticSoundBuffer::StaticSoundBuffer(DirectSoundDevice* device) : SoundBuffer(device) {}

StaticSoundBuffer::~StaticSoundBuffer() {
    // StopAndRewind returns before its own CancelFade when there is no buffer, so the fade is
    // ended here first.
    CancelFade();
    Release();
}

// Stops before it lets the buffer go, since StopAndRewind does nothing without one. With the name
// cleared, the next Load cannot take its shortcut for a file that is already here.
void StaticSoundBuffer::Release() {
    StopAndRewind();
    ReleaseDirectSoundBuffer();
    m_fileName.clear();
    m_length = 0;
    m_playMode = 0;
    m_presetPosition = false;
    m_pauseCount = 0;
    m_levelData.reset();
    m_levelWidth = 0;
    m_levelPeak = 0;
    m_levelMode = kNoLevelData;
}

std::int32_t StaticSoundBuffer::Load(const char* name, std::int32_t levelMode) {
    if (!name) return 1;
    if (!g_currentSoundDevice || !g_currentSoundDevice->DirectSound()) {
        // Nothing is read without a device, yet the author still learns of a misspelled sound.
        ReportFileIfMissing("sound", name);
        return 1;
    }
    if (!g_virtualFileSystem) return 2;
    char path[kPathCapacity] = "";
    if (g_virtualFileSystem->LocateFile(path, name, nullptr) > 0) {
        ReportMissingFile("sound", name);
        return 2;
    }
    // The same file in the same mode is already here; another mode needs other level data.
    if (!m_fileName.empty() && m_fileName == path && m_levelMode == levelMode) return 0;
    return Decode(path, levelMode);
}

// Each step throws its result code, so that one place at the end unlocks and releases whatever had
// been reached.
std::int32_t StaticSoundBuffer::Decode(const std::string& path, std::int32_t levelMode) {
    Release();
    std::int32_t code = 0;
    // Kept outside the try block for the cleanup: a pointer that is not null there means the
    // buffer is still locked.
    void* part = nullptr;
    DWORD partBytes = 0;
    try {
        if (!g_soundDecoderHost) throw 2;
        SoundDecoderPtr decoder(g_soundDecoderHost->OpenDecoder(path.c_str(), nullptr, true, nullptr));
        if (!decoder || !decoder->Format()) throw 2;
        const WAVEFORMATEX format = *decoder->Format();
        const std::uint32_t size = decoder->DataSize();
        const std::int32_t created = CreateDirectSoundBuffer(&format, size, 0);
        if (created > 0) throw 3;
        const HRESULT locked = RetryIfLost(
            [&] { return m_buffer->Lock(0, size, &part, &partBytes, nullptr, nullptr, 0); },
            [&] { return SUCCEEDED(m_buffer->Restore()); });
        if (FAILED(locked) || !part || partBytes < size) throw 4;
        // 8-bit samples are unsigned with their middle at 0x80; wider ones are signed around 0.
        const int silence = format.wBitsPerSample == 8 ? 0x80 : 0;
        const std::uint32_t room = size;
        std::uint32_t read = 0;
        if (levelMode != kNoLevelData && format.wBitsPerSample <= 16) {
            std::unique_ptr<std::uint8_t[]> level(new std::uint8_t[room]);
            read = decoder->Read(level.get(), room);
            if (read > room) read = 0;
            std::memset(level.get() + read, silence, room - read);
            // The buffer gets its copy before MakeEnvelope runs, because that overwrites the
            // samples in place.
            std::memcpy(part, level.get(), room);
            m_levelPeak = 0;
            if (levelMode == kLevelEnvelope) {
                // The stored peak is a quarter of the loudest block. A 16-bit mean is at most
                // 32768, and 32768 / 4 = 8192 fits the field.
                m_levelPeak = static_cast<std::uint16_t>(
                    MakeEnvelope(level.get(), read, format.wBitsPerSample == 16) / 4);
            }
            m_levelWidth = format.wBitsPerSample == 8 ? 1 : 2;
            m_levelData = std::move(level);
        } else {
            read = decoder->Read(part, room);
            // A count above the room is taken as nothing read and ends in result 5.
            if (read > room) read = 0;
            std::memset(static_cast<std::uint8_t*>(part) + read, silence, room - read);
        }
        const void* unlockPart = part;
        // Cleared before either Unlock below, so that the cleanup does not unlock the same region
        // twice.
        part = nullptr;
        if (read == 0) {
            m_buffer->Unlock(const_cast<void*>(unlockPart), partBytes, nullptr, 0);
            throw 5;
        }
        if (FAILED(m_buffer->Unlock(const_cast<void*>(unlockPart), partBytes, nullptr, 0))) throw 6;
        m_fileName = path;
        m_levelMode = levelMode;
        m_length = size;
        SetVolume(m_volume);
        // A negative value (volume control only) passes through as success; only positive codes
        // release the sound.
        code = created;
    } catch (int failure) {
        code = failure;
    } catch (...) {
        code = 7;
    }
    if (code > 0) {
        if (part) m_buffer->Unlock(part, partBytes, nullptr, 0);
        Release();
    }
    return code;
}

// Takes over the length but neither file name nor level data, so the level queries give 0 for a
// duplicate and Restore leaves its recovery to DirectSound.
std::int32_t StaticSoundBuffer::Duplicate(StaticSoundBuffer* other) {
    IDirectSound* directSound = g_currentSoundDevice ? g_currentSoundDevice->DirectSound() : nullptr;
    if (!directSound || !other || !other->m_buffer) return 1;
    Release();
    IDirectSoundBuffer* copy = nullptr;
    if (FAILED(directSound->DuplicateSoundBuffer(other->m_buffer, &copy)) || !copy) return 2;
    m_buffer = copy;
    m_length = other->m_length;
    SetVolume(m_volume);
    return 0;
}

std::int32_t StaticSoundBuffer::Restore() {
    if (!m_buffer) return 1;
    DWORD status = 0;
    if (FAILED(m_buffer->GetStatus(&status)) || !(status & DSBSTATUS_BUFFERLOST)) return 0;
    if (m_fileName.empty()) return SUCCEEDED(m_buffer->Restore()) ? 0 : 1;
    // A copy is needed: Decode takes its path by reference and its Release clears m_fileName
    // before the path is used.
    const std::string path = m_fileName;
    const std::uint8_t playMode = m_playMode;
    const std::int32_t code = Decode(path, kNoLevelData);
    // Decode has reset the mode to 0; without this Loops, Pause and Resume would take the playing
    // sound for one that was not started.
    m_playMode = playMode;
    return code > 0 ? code : 0;
}

std::int32_t StaticSoundBuffer::PlayAsMode() {
    const DWORD flags = m_playMode == 2 ? DSBPLAY_LOOPING : 0;
    // Restore may put a new object into m_buffer, so the retry reads the member again instead of a
    // saved pointer.
    const HRESULT played = RetryIfLost([&] { return m_buffer->Play(0, 0, flags); },
                                       [&] { return Restore() == 0 && m_buffer; });
    return SUCCEEDED(played) ? 0 : 1;
}

std::int32_t StaticSoundBuffer::Start(bool loop) {
    ScopedLock guard(m_lock);
    if (!m_buffer) return 1;
    // A position set while the sound was stopped is used for one start only; later starts begin at
    // 0 again.
    if (m_presetPosition) {
        m_presetPosition = false;
    } else {
        if (m_playMode != 0) m_buffer->Stop();
        m_buffer->SetCurrentPosition(0);
    }
    m_playMode = loop ? 2 : 1;
    m_pauseCount = 0;
    return PlayAsMode() == 0 ? 0 : 2;
}

std::int32_t StaticSoundBuffer::Pause() {
    ScopedLock guard(m_lock);
    if (!m_buffer) return 1;
    if (m_playMode == 0) return 2;
    // Pauses nest, and only the first one stops the buffer: after two calls the count is 2, and
    // the sound goes on at the second Resume.
    if (m_pauseCount == 0) {
        if (!IsPlaying()) return 3;
        PlaySilence();
        if (FAILED(m_buffer->Stop())) return 2;
    }
    ++m_pauseCount;
    return 0;
}

std::int32_t StaticSoundBuffer::Resume() {
    ScopedLock guard(m_lock);
    if (!m_buffer) return 1;
    if (m_pauseCount == 0) return 2;
    if (--m_pauseCount > 0 || m_playMode == 0) return 0;
    return PlayAsMode() == 0 ? 0 : 3;
}

std::int32_t StaticSoundBuffer::StopAndRewind() {
    ScopedLock guard(m_lock);
    if (!m_buffer) return 1;
    PlaySilence();
    const HRESULT stopped = m_buffer->Stop();
    m_buffer->Stop();
    m_buffer->SetCurrentPosition(0);
    m_presetPosition = false;
    m_playMode = 0;
    m_pauseCount = 0;
    CancelFade();
    return SUCCEEDED(stopped) ? 0 : 2;
}

std::uint32_t StaticSoundBuffer::BytesPerSecond() {
    WAVEFORMATEX format = {};
    // Asked from the buffer itself, so it works for duplicates too, which never saw a decoder.
    if (!m_buffer || FAILED(m_buffer->GetFormat(&format, sizeof format, nullptr))) return 0;
    return format.nAvgBytesPerSec;
}

std::uint32_t StaticSoundBuffer::LengthMs() {
    const std::uint32_t perSecond = BytesPerSecond();
    if (perSecond == 0) return 0;
    // The product needs 64 bits: at 176400 bytes per second, length times 1000 passes the 32-bit
    // range after about 24 seconds.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(m_length) * 1000 / perSecond);
}

std::int32_t StaticSoundBuffer::SetPositionMs(std::uint32_t milliseconds) {
    ScopedLock guard(m_lock);
    if (!m_buffer) return 1;
    const std::uint32_t perSecond = BytesPerSecond();
    if (perSecond == 0) return 2;
    // A sound that plays without a fade is moved while it runs. Otherwise it is stopped, which
    // also drops its pauses, and the position waits for the next Start. The flag is set after
    // StopAndRewind because that clears it.
    if (m_fadeState != kFadeNone || !IsPlaying()) {
        StopAndRewind();
        m_presetPosition = true;
    }
    const std::uint64_t offset = static_cast<std::uint64_t>(milliseconds) * perSecond / 1000;
    if (offset >= m_length) return 3;
    return SUCCEEDED(m_buffer->SetCurrentPosition(static_cast<DWORD>(offset))) ? 0 : 3;
}

std::int32_t StaticSoundBuffer::PositionMs() {
    const std::uint32_t perSecond = BytesPerSecond();
    DWORD play = 0;
    // A missing buffer is covered by the first test, since BytesPerSecond gives 0 for it.
    if (perSecond == 0 || FAILED(m_buffer->GetCurrentPosition(&play, nullptr))) return 0;
    return static_cast<std::int32_t>(static_cast<std::uint64_t>(play) * 1000 / perSecond);
}

bool StaticSoundBuffer::GetPlayState(DWORD* outPlay, DWORD* outWrite) {
    DWORD play = 0;
    DWORD write = 0;
    if (m_buffer) m_buffer->GetCurrentPosition(&play, &write);
    if (outPlay) *outPlay = play;
    if (outWrite) *outWrite = write;
    return IsPlaying();
}

std::uint32_t StaticSoundBuffer::GetLevelAt(std::uint32_t offset, std::uint32_t range) {
    if (!m_levelData || offset >= m_length) return 0;
    std::uint32_t level;
    std::uint32_t scaled;
    if (m_levelWidth == 1) {
        level = static_cast<std::uint32_t>(std::abs(m_levelData[offset] - 128));
        scaled = level * 2;
    } else {
        if (offset + 1 >= m_length) return 0;
        std::int16_t sample;
        std::memcpy(&sample, &m_levelData[offset], sizeof sample);
        level = static_cast<std::uint32_t>(std::abs(sample));
        // Brings both widths to one scale: a 16-bit sample of -16384 gives 16384 / 128 = 128, as
        // does an 8-bit sample 64 steps from the middle. Full scale gives 256, hence the limit of
        // 255 below.
        scaled = level / 128;
    }
    if (range == 0) return scaled < 255 ? scaled : 255;
    // The peak is set only in envelope mode, so plain copies give 0 for every range but 0. A
    // loudest block below 4 also leaves it at 0.
    if (m_levelPeak == 0) return 0;
    // With a loudest block of 8000 the peak is 2000: range 4 and level 1000 give step 2, while
    // level 8000 gives 16 and is held at 3.
    const std::uint32_t step = range * level / m_levelPeak;
    return step < range - 1 ? step : range - 1;
}

std::int32_t StaticSoundBuffer::GetSampleAt(std::uint32_t offset) {
    if (!m_levelData || offset >= m_length) return 0;
    if (m_levelWidth == 1) return m_levelData[offset];
    if (offset + 1 >= m_length) return 0;
    std::int16_t sample;
    // Copied bytewise because the offset may be odd, where a direct 16-bit read would be
    // misaligned.
    std::memcpy(&sample, &m_levelData[offset], sizeof sample);
    return sample;
}
