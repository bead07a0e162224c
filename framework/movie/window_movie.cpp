/*
 * Runs one movie through the object that a DS_MOVIE factory makes. Open locates the movie, builds
 * the object and gives it the owner window; the commands then go straight to that object, and
 * ProcessEvents drains its event queue and decides between looping and stopping. Without an object
 * Play, Resume and Stop answer -1, and Reset brings the holder back to that state.
 */
#include "framework/movie/window_movie.h"

#include <cstring>

#include "framework/app/screen_port.h"
#include "framework/files/virtual_file_system.h"
#include "framework/movie/movie_dll.h"
#include "framework/movie/movie_open.h"

namespace {

// A DLL that keeps answering with events would hold the window's handler for ever.
constexpr int kMostEventsPerCall = 256;

// A device that gives no id, or an all-zero one, counts as the primary display. Another id must
// equal the primary's, and with no primary id to compare the answer is false.
bool IsPrimaryDisplay(ScreenPort& screen) {
    static const GUID kZero = {};
    const GUID* id = screen.DisplayDeviceId();
    if (!id || std::memcmp(id, &kZero, sizeof(GUID)) == 0) return true;
    const GUID* primary = screen.PrimaryDisplayId();
    return primary && std::memcmp(id, primary, sizeof(GUID)) == 0;
}

}  // namespace

// The object goes before its module reference, since Release runs code in that DLL, and before the
// surface it was given. The loop flag is cleared too, so SetLoop has to follow Open; the stored
// volume stays.
void WindowMovie::Reset() {
    if (m_object) m_object->Release();
    m_object = nullptr;
    if (m_moduleReference) FreeLibrary(m_moduleReference);
    m_moduleReference = nullptr;
    if (m_ownPrimary) m_ownPrimary->Release();
    m_ownPrimary = nullptr;
    m_rect = RECT{0, 0, 0, 0};
    m_owner = nullptr;
    m_loop = 0;
    m_windowless = 0;
    m_width = 0;
    m_height = 0;
}

std::int32_t WindowMovie::Open(HWND owner, const char* name, VirtualFileSystem* fileSystem, ScreenPort* screen) {
    MoviePlugins& plugins = PublishedMoviePlugins();
    MovieDll* dll = plugins.window;
    if (!dll) return kMovieNoDll;
    VirtualFileSystem* files = fileSystem ? fileSystem : plugins.fileSystem;
    if (!name || !files || !owner) return kMovieMissingArgument;
    MovieSource source;
    const std::int32_t located = LocateMovie(*files, name, &source);
    if (located != 0) return located;
    std::int32_t code = kMovieRefused;
    MovieObject* object = nullptr;
    try {
        // The previous movie is closed only here, so a name that cannot be located leaves it
        // untouched.
        Reset();
        ScreenPort* device = screen ? screen : plugins.screen;
        std::uint8_t flag = g_movieObjectOption;
        IDirectDraw7* directDraw = nullptr;
        IDirectDrawSurface7* primary = nullptr;
        if (device && device->HoldsExclusiveLevel() && IsPrimaryDisplay(*device)) {
            directDraw = device->DirectDrawObject();
            primary = device->PrimarySurfaceObject();
            if (directDraw && !primary) {
                DDSURFACEDESC2 desc = {};
                desc.dwSize = sizeof(desc);
                desc.dwFlags = DDSD_CAPS;
                desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
                // Without a primary surface the DLL gets neither pointer and a zero flag; the open
                // itself goes on.
                if (FAILED(directDraw->CreateSurface(&desc, &primary, nullptr)) || !primary) {
                    primary = nullptr;
                    directDraw = nullptr;
                    flag = 0;
                } else {
                    // Kept at once, so that Reset releases it even if a later step fails. A
                    // surface borrowed from the device is never stored here and so never released.
                    m_ownPrimary = primary;
                }
            }
        }
        if (g_movieOpenStepProbe) g_movieOpenStepProbe();
        MovieGetObjectFunc factory = dll->ObjectFactory();
        if (dll->Module() && factory &&
            factory(&object, owner, source.stream, source.kind, source.PathOrNull(), directDraw, primary, flag) == 0 &&
            object)
            code = kMovieOpened;
    } catch (...) {
        code = kMovieFailed;
    }
    if (code != kMovieOpened) {
        ReleaseMovieSource(source);
        Reset();
        return code;
    }
    m_object = object;
    m_moduleReference = dll->AddModuleReference();
    object->SetOwner(owner);
    object->SetNotifyWindow(owner);
    m_owner = owner;
    m_width = object->Width();
    m_height = object->Height();
    m_rect = RECT{0, 0, m_width, m_height};
    object->SetVideoRect(&m_rect);
    m_windowless = object->IsWindowless() == 1 ? 1 : 0;
    return kMovieOpened;
}

std::int32_t WindowMovie::Play() {
    if (!m_object) return -1;
    m_object->Show(1);
    const std::int32_t result = m_object->Run();
    if (m_owner) {
        if (m_object->PaintsThroughDc() != 0) {
            HDC dc = GetDC(m_owner);
            if (dc) {
                m_object->Repaint(dc);
                ReleaseDC(m_owner, dc);
            }
        } else {
            HWND top = GetTopWindow(m_owner);
            // InvalidateRect with a null window would redraw every window on the desktop, so an
            // owner without children is skipped.
            if (top) InvalidateRect(top, nullptr, TRUE);
        }
    }
    return result;
}

std::int32_t WindowMovie::Resume() {
    if (!m_object) return -1;
    const std::int32_t result = m_object->Resume();
    if (result == 0) m_object->Show(1);
    return result;
}

std::int32_t WindowMovie::Stop() {
    if (!m_object) return -1;
    m_object->Show(0);
    return m_object->Stop();
}

// Without a movie this succeeds with position 0, where the playback commands answer -1.
std::int32_t WindowMovie::GetPosition(std::int64_t* position) {
    if (!m_object) {
        if (position) *position = 0;
        return 0;
    }
    return m_object->GetPosition(position);
}

std::int32_t WindowMovie::GetDuration(std::int64_t* duration) {
    if (!m_object) {
        if (duration) *duration = 0;
        return 0;
    }
    return m_object->GetDuration(duration);
}

std::int32_t WindowMovie::SetVolume(std::int32_t volume) {
    if (!m_object) return -1;
    // The volume is stored before the DLL answers, so a refusal does not undo it: 300 is kept as
    // 256 and sent as 0.
    return m_object->SetVolume(MovieVolumeToHundredthsDb(volume, &m_volume));
}

std::int32_t WindowMovie::SetRect(const RECT& rect) {
    if (!m_object) return -1;
    const std::int32_t result = m_object->SetVideoRect(&rect);
    if (result == 0) m_rect = rect;
    return result;
}

bool WindowMovie::ProcessEvents() {
    bool stopped = false;
    for (int taken = 0; m_object && taken < kMostEventsPerCall; ++taken) {
        std::int32_t code = 0;
        std::int32_t first = 0;
        std::int32_t second = 0;
        std::uint8_t got = 0;
        m_object->GetEvent(&code, &first, &second, &got);
        if (!got) break;
        if (code == kMovieEventComplete) {
            std::int32_t state = 0;
            m_object->GetState(&state);
            if (state != 1) continue;
            if (!m_loop) {
                // Stop stands first in the expression so that it runs even when an earlier event
                // already set the result.
                stopped = m_object->Stop() == 0 || stopped;
            } else if (m_object->SetPosition(0) == 0) {
                m_object->Run();
            } else if (m_object->Stop() == 0) {
                // Rewinding was refused, so the movie is stopped and run again; this stop is not
                // reported, because the movie is meant to go on.
                m_object->Run();
            }
        } else if (code == kMovieEventStopRequest) {
            stopped = m_object->Stop() == 0 || stopped;
        }
    }
    return stopped;
}
