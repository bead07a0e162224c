/*
 * Owns the DirectSound object and a short silent buffer, both made in one pass by Create and given
 * up together by Release. Create runs in a fixed order, object, initialisation, cooperative level,
 * options, silent buffer, and a step that fails after the object exists goes through Release, so
 * no half-made device remains. The factory in use is shared by all devices and is read at each
 * Create.
 */
#include "framework/sound/direct_sound_device.h"

#include <cstring>

#include "framework/interfaces/sound_plugin.h"
#include "framework/runtime/com_init.h"

DirectSoundDevice* g_currentSoundDevice = nullptr;

namespace {

HRESULT CreateWithCom(IDirectSound** out) {
    return CoCreateInstance(CLSID_DirectSound, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectSound,
                            reinterpret_cast<void**>(out));
}

DirectSoundFactory g_factory = CreateWithCom;

// 100 ms of 8-bit mono silence at 8000 samples per second.
constexpr DWORD kSilentBytes = 800;

}  // namespace

void SetDirectSoundFactory(DirectSoundFactory factory) {
    g_factory = factory ? factory : CreateWithCom;
}

// Remembers whether COM was initialised here, because Create refuses to work without it and the
// destructor must undo only an initialisation that succeeded.
DirectSoundDevice::DirectSoundDevice() { m_comReady = ComInitForThread() == 0; }

DirectSoundDevice::~DirectSoundDevice() {
    // The DirectSound objects must go while COM is still up on this thread.
    Release();
    if (m_comReady) ComUninitForThread();
    if (g_currentSoundDevice == this) g_currentSoundDevice = nullptr;
}

DWORD DirectSoundDevice::OptionFlags() const {
    return (m_globalFocus ? DSBCAPS_GLOBALFOCUS : 0) |
           (m_softwareBuffers ? DSBCAPS_LOCSOFTWARE : 0);
}

std::int32_t DirectSoundDevice::Create(HWND window, bool globalFocus, bool softwareBuffers,
                                       const GUID* deviceGuid) {
    if (!m_comReady) return kSoundDeviceNoCom;
    Release();
    IDirectSound* object = nullptr;
    if (FAILED(g_factory(&object)) || !object) return kSoundDeviceCreateFailed;
    // Stored before it is initialised, so that Release frees it if the next call fails.
    m_directSound = object;
    // An object made through CoCreateInstance must be initialised before its other methods will
    // work.
    if (FAILED(object->Initialize(deviceGuid))) {
        Release();
        return kSoundDeviceInitializeFailed;
    }
    m_window = window;
    // Normal level is tried only when priority is refused; the member keeps whichever level was
    // granted.
    if (SetCooperativeLevel(DSSCL_PRIORITY) != 0 && SetCooperativeLevel(DSSCL_NORMAL) != 0) {
        Release();
        return kSoundDeviceNoCooperativeLevel;
    }
    // Set before the silent buffer is made, since its description takes its flags from these two
    // options.
    m_globalFocus = globalFocus;
    m_softwareBuffers = softwareBuffers;
    if (CreateSilentBuffer() != 0) {
        Release();
        return kSoundDeviceNoSilentBuffer;
    }
    return kSoundDeviceOk;
}

std::int32_t DirectSoundDevice::SetCooperativeLevel(DWORD level) {
    if (!m_directSound) return 1;
    if (FAILED(m_directSound->SetCooperativeLevel(m_window, level))) return 2;
    m_cooperativeLevel = level;
    return 0;
}

std::int32_t DirectSoundDevice::CreateSilentBuffer() {
    if (m_silentBuffer) m_silentBuffer->Release();
    m_silentBuffer = nullptr;
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = 8000;
    format.nAvgBytesPerSec = 8000;
    format.nBlockAlign = 1;
    format.wBitsPerSample = 8;
    format.cbSize = kPcmFormatRecordBytes;
    DSBUFFERDESC description = {};
    // The size of the older, shorter description, which ends before the 3D algorithm field.
    description.dwSize = sizeof(DSBUFFERDESC1);
    description.dwFlags = OptionFlags();
    description.dwBufferBytes = kSilentBytes;
    description.lpwfxFormat = &format;
    IDirectSoundBuffer* buffer = nullptr;
    if (FAILED(m_directSound->CreateSoundBuffer(&description, &buffer, nullptr)) || !buffer) {
        return 2;
    }
    void* part = nullptr;
    DWORD partBytes = 0;
    const HRESULT locked = RetryIfLost(
        [&] { return buffer->Lock(0, kSilentBytes, &part, &partBytes, nullptr, nullptr, 0); },
        [&] { return SUCCEEDED(buffer->Restore()); });
    if (FAILED(locked)) {
        buffer->Release();
        return 3;
    }
    // 8-bit PCM is unsigned with its midpoint at 0x80, so zero bytes would be full negative swing,
    // not silence.
    if (part) std::memset(part, 0x80, partBytes);
    if (FAILED(buffer->Unlock(part, partBytes, nullptr, 0))) {
        buffer->Release();
        return 4;
    }
    // Kept only once filled and unlocked; the failure paths above release the local buffer and
    // leave the member null.
    m_silentBuffer = buffer;
    return 0;
}

std::int32_t DirectSoundDevice::PlaySilence(IDirectSoundBuffer* buffer) {
    if (!m_silentBuffer || !buffer) return 1;
    DWORD status = 0;
    if (SUCCEEDED(buffer->GetStatus(&status)) && (status & DSBSTATUS_PLAYING)) {
        // Without the looping flag the buffer plays through once and stops by itself.
        m_silentBuffer->Play(0, 0, 0);
    }
    return 0;
}

void DirectSoundDevice::Release() {
    if (m_silentBuffer) m_silentBuffer->Release();
    m_silentBuffer = nullptr;
    if (m_directSound) m_directSound->Release();
    m_directSound = nullptr;
    m_window = nullptr;
    m_cooperativeLevel = 0;
}
