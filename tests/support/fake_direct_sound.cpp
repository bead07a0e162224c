/*
 * Simulates DirectSound in memory, with a play cursor that moves only when a test moves it.
 * Install makes the factory hand out this fake, whose CreateSoundBuffer and DuplicateSoundBuffer
 * make buffers over byte vectors. The code under test fills them through Lock and starts them with
 * Play, perhaps from its own thread, while the test drives time with Advance, Skip or MoveCursor
 * and waits for reactions. A critical section in each buffer guards its cursor and play state, and
 * an event wakes the waits. The fake must outlive the use of its buffers, which refer back to it.
 */
#include "tests/support/fake_direct_sound.h"

#include <cstring>

#include "framework/sound/direct_sound_device.h"

namespace testsupport {

namespace {

FakeDirectSound* g_installed = nullptr;

// The factory given to SetDirectSoundFactory. It is a plain function without context, so it finds
// the fake through g_installed, and it adds the reference that the caller will release.
HRESULT MakeInstalled(IDirectSound** out) {
    if (!g_installed) return E_FAIL;
    g_installed->AddRef();
    *out = g_installed;
    return S_OK;
}

// The largest buffer the fake makes, far above any test's.
constexpr DWORD kMaxBufferBytes = 64u << 20;

// Holds the section for a scope, so that early returns release it too.
class SectionGuard {
public:
    explicit SectionGuard(CRITICAL_SECTION& section) : m_section(section) {
        EnterCriticalSection(&m_section);
    }
    ~SectionGuard() { LeaveCriticalSection(&m_section); }

private:
    CRITICAL_SECTION& m_section;
};

// Waits (bounded) until `done` holds, woken by `changed`.
template <class Done>
bool WaitUntil(HANDLE changed, DWORD ms, Done done) {
    const DWORD start = GetTickCount();
    while (!done()) {
        // Unsigned subtraction stays right when GetTickCount wraps past zero.
        const DWORD spent = GetTickCount() - start;
        // One last check, so that a change arriving right at the deadline still counts.
        if (spent >= ms) return done();
        // Sleeps at most 20 ms at a time, because not every change sets the event: Advance and
        // Skip can end playback without it. With ms = 50 and no wake-ups the waits are about 20,
        // 20 and 10 ms.
        WaitForSingleObject(changed, ms - spent < 20 ? ms - spent : 20);
    }
    return true;
}

}  // namespace

// The notification interface of a buffer. It has no count of its own: references and queries go to
// the buffer, so both live equally long.
class FakeSoundBuffer::Notify final : public IDirectSoundNotify {
public:
    explicit Notify(FakeSoundBuffer* buffer) : m_buffer(buffer) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        return m_buffer->QueryInterface(riid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return m_buffer->AddRef(); }
    // This may delete the buffer and this view with it, so no member may be touched after the
    // call.
    ULONG STDMETHODCALLTYPE Release() override { return m_buffer->Release(); }
    HRESULT STDMETHODCALLTYPE SetNotificationPositions(DWORD count,
                                                       LPCDSBPOSITIONNOTIFY positions) override {
        if (m_buffer->m_owner->refuseNotifications || !positions) return DSERR_INVALIDPARAM;
        SectionGuard guard(m_buffer->m_section);
        // Copies the array, as the caller's may go away; a count of 0 clears the list.
        m_buffer->m_positions.assign(positions, positions + count);
        return DS_OK;
    }

private:
    FakeSoundBuffer* m_buffer;
};

FakeSoundBuffer::FakeSoundBuffer(FakeDirectSound* owner, const DSBUFFERDESC& description,
                                 std::shared_ptr<std::vector<std::uint8_t>> memory)
    : m_owner(owner), m_memory(std::move(memory)), m_flags(description.dwFlags) {
    InitializeCriticalSection(&m_section);
    // Auto-reset and initially unset: one signal releases one wait, after which the condition is
    // checked again.
    m_changed = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // The format is optional, since a primary buffer is described without one and gets it later
    // through SetFormat.
    if (description.lpwfxFormat) m_format = *description.lpwfxFormat;
    m_frequency = m_format.nSamplesPerSec;
}

FakeSoundBuffer::~FakeSoundBuffer() {
    CloseHandle(m_changed);
    DeleteCriticalSection(&m_section);
}

HRESULT FakeSoundBuffer::QueryInterface(REFIID riid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (IsEqualGUID(riid, IID_IDirectSoundNotify)) {
        if (!(m_flags & DSBCAPS_CTRLPOSITIONNOTIFY) || m_owner->noNotifyInterface) {
            return E_NOINTERFACE;
        }
        // One view per request; it holds a reference on the buffer and deletes itself with it.
        *out = new Notify(this);
        AddRef();
        // Remembered so that the last Release can delete it. The cast back is valid because the
        // pointer was stored as a Notify.
        m_notifyViews.push_back(static_cast<Notify*>(*out));
        return S_OK;
    }
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IDirectSoundBuffer)) {
        AddRef();
        *out = static_cast<IDirectSoundBuffer*>(this);
        return S_OK;
    }
    return E_NOINTERFACE;
}

ULONG FakeSoundBuffer::AddRef() { return ++m_references; }

ULONG FakeSoundBuffer::Release() {
    // The result is kept in a local because the object may be gone by the return.
    const LONG left = --m_references;
    if (left == 0) {
        for (Notify* view : m_notifyViews) delete view;
        delete this;
    }
    return static_cast<ULONG>(left);
}

HRESULT FakeSoundBuffer::GetCaps(LPDSBCAPS caps) {
    if (!caps) return DSERR_INVALIDPARAM;
    caps->dwFlags = m_flags;
    caps->dwBufferBytes = Size();
    return DS_OK;
}

HRESULT FakeSoundBuffer::GetCurrentPosition(LPDWORD play, LPDWORD write) {
    SectionGuard guard(m_section);
    const DWORD size = Size();
    if (play) *play = m_play;
    // The write cursor runs m_writeLead bytes ahead and wraps: with size 1000, play 900 and lead
    // 200 it is 100. A primary buffer has size 0, where the modulo would divide by zero.
    if (write) *write = size ? (m_play + m_writeLead) % size : 0;
    // Reads from the thread in m_makingThread are left out, so the count shows only other threads'
    // polling, which WaitForOtherThreadsPositionReadOrStop relies on.
    if (GetCurrentThreadId() != m_makingThread) {
        ++m_positionReads;
        SetEvent(m_changed);
    }
    return DS_OK;
}

HRESULT FakeSoundBuffer::GetFormat(LPWAVEFORMATEX format, DWORD size, LPDWORD written) {
    if (!format) return DSERR_INVALIDPARAM;
    const DWORD copied = size < sizeof(WAVEFORMATEX) ? size : sizeof(WAVEFORMATEX);
    std::memcpy(format, &m_format, copied);
    if (written) *written = copied;
    return DS_OK;
}

HRESULT FakeSoundBuffer::GetVolume(LPLONG volume) {
    if (volume) *volume = m_volume;
    return DS_OK;
}

HRESULT FakeSoundBuffer::GetPan(LPLONG pan) {
    if (!(m_flags & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    if (pan) *pan = m_pan;
    return DS_OK;
}

HRESULT FakeSoundBuffer::GetFrequency(LPDWORD frequency) {
    if (!(m_flags & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
    if (frequency) *frequency = m_frequency;
    return DS_OK;
}

HRESULT FakeSoundBuffer::GetStatus(LPDWORD status) {
    if (!status) return DSERR_INVALIDPARAM;
    SectionGuard guard(m_section);
    *status = (m_playing ? DSBSTATUS_PLAYING : 0) | (m_playing && m_looping ? DSBSTATUS_LOOPING : 0) |
              (m_lost ? DSBSTATUS_BUFFERLOST : 0);
    return DS_OK;
}

HRESULT FakeSoundBuffer::Initialize(LPDIRECTSOUND, LPCDSBUFFERDESC) {
    return DSERR_ALREADYINITIALIZED;
}

HRESULT FakeSoundBuffer::Lock(DWORD offset, DWORD bytes, LPVOID* first, LPDWORD firstBytes,
                              LPVOID* second, LPDWORD secondBytes, DWORD) {
    SectionGuard guard(m_section);
    // Injected loss: each call uses up one count and marks the buffer lost. With a count of 2,
    // Lock fails, fails again after a Restore, and can succeed after the second Restore.
    if (m_loseOnLock > 0) {
        --m_loseOnLock;
        m_lost = true;
    }
    if (m_lost) return DSERR_BUFFERLOST;
    const DWORD size = Size();
    if (!first || !firstBytes || offset >= size || bytes == 0 || bytes > size) {
        return DSERR_INVALIDPARAM;
    }
    // Bytes up to the end of the buffer; the rest wraps to the start. With size 100, offset 80 and
    // 50 bytes, the first part is 20 bytes at 80 and the second 30 bytes at 0.
    const DWORD head = bytes < size - offset ? bytes : size - offset;
    *first = m_memory->data() + offset;
    *firstBytes = head;
    if (head < bytes) {
        if (!second || !secondBytes) return DSERR_INVALIDPARAM;
        *second = m_memory->data();
        *secondBytes = bytes - head;
    } else {
        // Without a wrap the second part is reported as empty, so callers can test it for null.
        if (second) *second = nullptr;
        if (secondBytes) *secondBytes = 0;
    }
    return DS_OK;
}

HRESULT FakeSoundBuffer::Play(DWORD, DWORD, DWORD flags) {
    SectionGuard guard(m_section);
    if (m_loseOnPlay > 0) {
        --m_loseOnPlay;
        m_lost = true;
    }
    if (m_lost) return DSERR_BUFFERLOST;
    // The cursor stays where it is, so playback resumes from there. Playing an already playing
    // buffer only updates the looping flag and the count.
    m_playing = true;
    m_looping = (flags & DSBPLAY_LOOPING) != 0;
    ++m_plays;
    SetEvent(m_changed);
    return DS_OK;
}

HRESULT FakeSoundBuffer::SetCurrentPosition(DWORD position) {
    SectionGuard guard(m_section);
    if (position >= Size()) return DSERR_INVALIDPARAM;
    m_play = position;
    return DS_OK;
}

HRESULT FakeSoundBuffer::SetFormat(LPCWAVEFORMATEX format) {
    if (!(m_flags & DSBCAPS_PRIMARYBUFFER)) return DSERR_INVALIDCALL;
    if (!format || m_owner->failSetFormat) return DSERR_BADFORMAT;
    m_format = *format;
    // Copied to the fake as well, so a test can check the primary format without finding the
    // buffer.
    m_owner->primaryFormat = *format;
    return DS_OK;
}

HRESULT FakeSoundBuffer::SetVolume(LONG volume) {
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    m_volume = volume;
    return DS_OK;
}

HRESULT FakeSoundBuffer::SetPan(LONG pan) {
    if (!(m_flags & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
    m_pan = pan;
    return DS_OK;
}

HRESULT FakeSoundBuffer::SetFrequency(DWORD frequency) {
    if (!(m_flags & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
    if (frequency != 0 && (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX)) {
        return DSERR_INVALIDPARAM;
    }
    // A frequency of 0 restores the format's own sample rate, as DirectSound defines it.
    m_frequency = frequency ? frequency : m_format.nSamplesPerSec;
    return DS_OK;
}

HRESULT FakeSoundBuffer::Stop() {
    SectionGuard guard(m_section);
    // The cursor keeps its place, and stopping a stopped buffer is still counted.
    m_playing = false;
    ++m_stops;
    SetEvent(m_changed);
    return DS_OK;
}

HRESULT FakeSoundBuffer::Unlock(LPVOID, DWORD, LPVOID, DWORD) {
    // Lock gave out pointers into the memory itself, so there is nothing to copy back; the count
    // and the signal serve WaitForUnlocksOrStop.
    ++m_unlocks;
    SetEvent(m_changed);
    return DS_OK;
}

HRESULT FakeSoundBuffer::Restore() {
    SectionGuard guard(m_section);
    // Only the lost flag changes; the bytes and the cursor stay as they were.
    m_lost = false;
    ++m_restores;
    return DS_OK;
}

// Plays byte by byte and appends each to m_played. With size 4 and the cursor at 2, five bytes of
// a looping buffer play positions 2, 3, 0, 1, 2 and leave the cursor at 3; without looping it
// plays 2 and 3, then stops at 0.
void FakeSoundBuffer::Advance(std::uint32_t bytes) {
    SectionGuard guard(m_section);
    const DWORD size = Size();
    if (!m_playing || size == 0) return;
    for (std::uint32_t i = 0; i < bytes; ++i) {
        m_played.push_back((*m_memory)[m_play]);
        m_play = (m_play + 1) % size;
        if (m_play == 0 && !m_looping) {
            m_playing = false;
            break;
        }
    }
}

// Moves time on as Advance does, but without recording the bytes, so large steps cost nothing.
void FakeSoundBuffer::Skip(std::uint32_t bytes) {
    SectionGuard guard(m_section);
    const DWORD size = Size();
    if (!m_playing || size == 0) return;
    // Written as a subtraction because m_play + bytes could overflow; the cursor is below size, so
    // this cannot go negative.
    if (!m_looping && bytes >= size - m_play) {
        m_play = 0;
        m_playing = false;
        return;
    }
    // The sum is taken in 64 bits for the same reason, then wrapped.
    m_play = static_cast<DWORD>((m_play + static_cast<std::uint64_t>(bytes)) % size);
}

// Works on a stopped buffer too, and wraps the position where SetCurrentPosition would refuse it.
void FakeSoundBuffer::MoveCursor(DWORD position) {
    SectionGuard guard(m_section);
    if (Size() != 0) m_play = position % Size();
}

// The count is a total over the buffer's life, not from this call on. True may also mean that the
// buffer is not playing, so the caller must tell the two apart; false means the time ran out.
bool FakeSoundBuffer::WaitForUnlocksOrStop(std::uint32_t count, DWORD ms) {
    return WaitUntil(m_changed, ms, [&] { return m_unlocks >= count || !m_playing; });
}

bool FakeSoundBuffer::WaitForStop(DWORD ms) {
    return WaitUntil(m_changed, ms, [&] { return !m_playing; });
}

// Here reads is a count taken earlier, and at least one more read must follow it.
bool FakeSoundBuffer::WaitForOtherThreadsPositionReadOrStop(std::uint32_t reads, DWORD ms) {
    return WaitUntil(m_changed, ms, [&] { return m_positionReads > reads || !m_playing; });
}

std::vector<std::uint8_t> FakeSoundBuffer::Played() {
    SectionGuard guard(m_section);
    return m_played;
}

// A duplicate shares its bytes with the original, so this returns the same content for both.
std::vector<std::uint8_t> FakeSoundBuffer::Memory() {
    SectionGuard guard(m_section);
    return *m_memory;
}

std::vector<DSBPOSITIONNOTIFY> FakeSoundBuffer::NotifyPositions() {
    SectionGuard guard(m_section);
    return m_positions;
}

FakeDirectSound::FakeDirectSound() = default;

FakeDirectSound::~FakeDirectSound() {
    // Comes first so that the factory cannot hand out a dying fake. If another fake was installed
    // since, that one stays.
    if (g_installed == this) Uninstall();
    // Drops the fake's own reference, which kept each buffer open to inspection after the client
    // released it.
    for (FakeSoundBuffer* buffer : m_buffers) buffer->Release();
}

void FakeDirectSound::Install() {
    g_installed = this;
    SetDirectSoundFactory(MakeInstalled);
}

void FakeDirectSound::Uninstall() {
    g_installed = nullptr;
    SetDirectSoundFactory(nullptr);
}

HRESULT FakeDirectSound::QueryInterface(REFIID riid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IDirectSound)) {
        AddRef();
        *out = static_cast<IDirectSound*>(this);
        return S_OK;
    }
    return E_NOINTERFACE;
}

// The fake lives on the test's stack: references are only counted.
ULONG FakeDirectSound::AddRef() { return static_cast<ULONG>(++m_references); }

ULONG FakeDirectSound::Release() { return static_cast<ULONG>(--m_references); }

HRESULT FakeDirectSound::CreateSoundBuffer(LPCDSBUFFERDESC description, LPLPDIRECTSOUNDBUFFER out,
                                           IUnknown*) {
    if (!description || !out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    // The next failCreates calls fail, then creation works again.
    if (failCreates > 0) {
        --failCreates;
        return DSERR_OUTOFMEMORY;
    }
    const DWORD flags = description->dwFlags;
    if (volumeControlOnly && (flags & (DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY))) {
        return DSERR_CONTROLUNAVAIL;
    }
    // A primary buffer keeps 0 bytes of memory and ignores the size asked for.
    DWORD bytes = 0;
    if (!(flags & DSBCAPS_PRIMARYBUFFER)) {
        if (!description->lpwfxFormat || description->dwBufferBytes == 0 ||
            description->dwBufferBytes > kMaxBufferBytes) {
            return DSERR_INVALIDPARAM;
        }
        bytes = description->dwBufferBytes;
    }
    // The filler is not zero, so bytes that were never written do not pass for written zeros.
    auto memory = std::make_shared<std::vector<std::uint8_t>>(bytes, 0xEE);
    FakeSoundBuffer* buffer = new FakeSoundBuffer(this, *description, std::move(memory));
    m_buffers.push_back(buffer);
    // The caller's reference, apart from the one the fake gives up in its destructor.
    buffer->AddRef();
    *out = buffer;
    return DS_OK;
}

HRESULT FakeDirectSound::GetCaps(LPDSCAPS caps) {
    if (!caps) return DSERR_INVALIDPARAM;
    std::memset(caps, 0, sizeof *caps);
    caps->dwSize = sizeof *caps;
    return DS_OK;
}

HRESULT FakeDirectSound::DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original,
                                              LPLPDIRECTSOUNDBUFFER out) {
    if (!original || !out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (failDuplicate) return DSERR_OUTOFMEMORY;
    // The original must be one of this fake's buffers; another implementation would make this cast
    // invalid.
    auto* source = static_cast<FakeSoundBuffer*>(original);
    DSBUFFERDESC description = {};
    description.dwSize = sizeof(DSBUFFERDESC1);
    description.dwFlags = source->Flags();
    description.dwBufferBytes = source->Size();
    WAVEFORMATEX format = source->Format();
    // A pointer to a local is enough, as the constructor copies the format.
    description.lpwfxFormat = &format;
    // Passing the same memory makes a write through either buffer audible in both, while each has
    // its own cursor and play state.
    FakeSoundBuffer* buffer = new FakeSoundBuffer(this, description, source->m_memory);
    m_buffers.push_back(buffer);
    buffer->AddRef();
    *out = buffer;
    return DS_OK;
}

HRESULT FakeDirectSound::SetCooperativeLevel(HWND, DWORD level) {
    // Each level has its own switch, so a test can refuse priority and let a fallback to normal
    // succeed. Only an accepted level is recorded.
    if ((level == DSSCL_PRIORITY && refusePriority) || (level == DSSCL_NORMAL && refuseNormal)) {
        return DSERR_INVALIDPARAM;
    }
    cooperativeLevel = level;
    return DS_OK;
}

HRESULT FakeDirectSound::GetSpeakerConfig(LPDWORD config) {
    if (config) *config = DSSPEAKER_STEREO;
    return DS_OK;
}

HRESULT FakeDirectSound::Initialize(LPCGUID) {
    return failInitialize ? DSERR_NODRIVER : DS_OK;
}

}  // namespace testsupport
