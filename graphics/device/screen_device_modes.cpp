// The screen device's display modes: monitors, the full-screen depth, letterbox geometry and
// the display-settings change made for full screen.
#include <cstring>

#include "graphics/device/screen_device.h"
#include "graphics/surfaces/gdi_screen.h"

// Both the switch to a new mode and the return to the old one go through this pointer, so a
// replacement must also expect the registry reset, which arrives with a null mode and flags 0.
LONG(WINAPI* ScreenDisplaySettingsCall)(LPCSTR, DEVMODEA*, HWND, DWORD, LPVOID) = ChangeDisplaySettingsExA;

// The member is set only in the last step. The old clipper goes first, even when an argument turns
// out to be missing, so every nonzero code leaves the holder empty.
std::int32_t ClipperHolder::Attach(IDirectDraw7* directDraw, IDirectDrawSurface7* surface, HWND window) {
    Release();
    if (!directDraw || !surface || !window) return 1;
    IDirectDrawClipper* made = nullptr;
    if (FAILED(directDraw->CreateClipper(0, &made, nullptr)) || !made) return 2;
    if (FAILED(made->SetHWnd(0, window))) {
        made->Release();
        return 3;
    }
    if (FAILED(surface->SetClipper(made))) {
        made->Release();
        return 4;
    }
    m_clipper = made;
    return 0;
}

void ClipperHolder::Release() {
    // Clearing the pointer lets the destructor and Attach call this again without releasing the
    // same clipper twice.
    if (m_clipper) m_clipper->Release();
    m_clipper = nullptr;
}

std::int32_t ScreenDevice::SetGameSize(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return 1;
    gameRect = RECT{0, 0, width, height};
    return 0;
}

std::int32_t ScreenDevice::AttachGameImage(GdiScreen* image) {
    ScopedLock hold(m_lock);
    // The old canvas gives up its pin while m_gameImage still names it. The word is built from the
    // Surface base because that is the face the surface table is keyed by.
    if (m_gameImage && m_gameImage != image) Unpin(HandleTable<Surface>::WordOf(static_cast<Surface*>(m_gameImage)));
    // Pins count, so the same canvas attached again keeps its one pin.
    const bool alreadyAttached = image && image == m_gameImage;
    m_gameImage = image;
    // With null the device just forgets the canvas, and gameRect keeps the last size.
    if (image) {
        if (!alreadyAttached) Pin(HandleTable<Surface>::WordOf(static_cast<Surface*>(image)));
        m_transferWhole = true;
        gameRect = RECT{0, 0, image->Width(), image->Height()};
    }
    return 0;
}

std::int32_t ScreenDevice::EnumDisplayModes(const std::vector<MonitorRecord>& displays, std::int32_t gameWidth,
                                            std::int32_t gameHeight, bool useModes) {
    // This has to run first, as the driver list handed on in the next call is the one it fills.
    EnumerateDrivers(false, useModes);
    return EnumDisplayModesFrom(displays, DisplayDeviceList(), gameWidth, gameHeight, useModes, ListDisplaySettings);
}

std::int32_t ScreenDevice::EnumDisplayModesFrom(const std::vector<MonitorRecord>& displays,
                                                const std::vector<DisplayAdapterRecord>& drivers,
                                                std::int32_t gameWidth, std::int32_t gameHeight, bool useModes,
                                                DisplayModeLister lister) {
    // The pointer aims into m_monitors, which is about to be rebuilt, so it would dangle.
    // SelectMonitor has to be called again after each enumeration.
    m_currentMonitor = nullptr;
    const std::int32_t result =
        BuildMonitorEntries(displays, drivers, gameWidth, gameHeight, useModes, lister, m_monitors);
    useDirectDrawModes = useModes ? 1 : 0;
    return result;
}

std::int32_t ScreenDevice::ProbeDesktop(bool changeResolution, HMONITOR monitor, std::int32_t index,
                                        std::uint8_t depth) const {
    const MonitorModeEntry* entry = nullptr;
    if (monitor) {
        for (const MonitorModeEntry& e : m_monitors) {
            if (e.monitor == monitor) entry = &e;
        }
    }
    if (!entry && !monitor && index >= 0 && index < static_cast<std::int32_t>(m_monitors.size()))
        entry = &m_monitors[index];
    // As SelectMonitor, a handle the list does not hold stands for the first monitor.
    if (!entry && monitor && !m_monitors.empty()) entry = &m_monitors[0];
    if (!entry) return 1;
    const std::uint32_t usable = ModeDepthBit(16) | ModeDepthBit(24) | ModeDepthBit(32);
    // A requested depth outside 16, 24 and 32 leaves no bit in the mask, so both tests below
    // answer 2.
    const std::uint32_t wanted = depth != 0 ? ModeDepthBit(depth) & usable : usable;
    // An entry without a usable mode (modeWidth 0) falls through to the desktop test even when the
    // player chose to change the resolution.
    if (changeResolution && entry->modeWidth != 0) return (entry->depthMask & wanted) != 0 ? 0 : 2;
    std::uint32_t current = entry->currentDepth;
    // Depth 0 means the enumeration did not learn it, so the screen's own device context is asked
    // instead.
    if (current == 0) {
        HDC screen = GetDC(nullptr);
        current = screen ? static_cast<std::uint32_t>(GetDeviceCaps(screen, BITSPIXEL)) : 0;
        if (screen) ReleaseDC(nullptr, screen);
    }
    return (ModeDepthBit(current) & wanted) != 0 ? 0 : 2;
}

// Needs gameRect to be set already, since the letterbox is worked out against it. The chosen entry
// stays current even when a later step answers 3 or 4.
std::int32_t ScreenDevice::SelectMonitor(bool stretchToMode, HMONITOR monitor, std::int32_t index,
                                         std::uint8_t depth, const std::vector<MonitorRecord>* displays) {
    if (m_monitors.empty()) return 1;
    const MonitorModeEntry* entry = nullptr;
    if (monitor) {
        for (const MonitorModeEntry& e : m_monitors) {
            if (e.monitor == monitor) entry = &e;
        }
    }
    // A handle that matches no entry also lands here and falls back to the index. With two
    // monitors, index 2 is out of range and picks entry 0.
    if (!entry) {
        entry = index >= 0 && index < static_cast<std::int32_t>(m_monitors.size()) ? &m_monitors[index]
                                                                                    : &m_monitors[0];
    }
    if (entry != m_currentMonitor) {
        m_currentMonitor = entry;
        m_modeDepthMask = static_cast<std::uint8_t>((entry->depthMask >> 8) & 0x0F);
        m_modeHas60Hz = entry->has60Hz;
    }
    const bool changesMode = stretchToMode && entry->modeWidth != 0;
    changeModeForFullScreen = changesMode ? 1 : 0;

    std::uint8_t chosen = 0;
    if (changesMode && depth != 0) {
        chosen = depth;
        // A depth the monitor lacks is replaced by the deepest one it has: asking for 16 where
        // only 24 and 32 are offered gives 32.
        if ((entry->depthMask & ModeDepthBit(depth)) == 0) {
            if (entry->depthMask & ModeDepthBit(32)) chosen = 32;
            else if (entry->depthMask & ModeDepthBit(24)) chosen = 24;
            else if (entry->depthMask & ModeDepthBit(16)) chosen = 16;
            else return 3;
        }
    } else {
        chosen = entry->currentDepth;
        if (chosen == 0) {
            HDC screen = GetDC(nullptr);
            chosen = static_cast<std::uint8_t>(screen ? GetDeviceCaps(screen, BITSPIXEL) : 0);
            if (screen) ReleaseDC(nullptr, screen);
        }
    }
    fullScreenDepth = chosen;
    if (displays) monitorHandle = entry->monitor;

    std::int32_t width = 0;
    std::int32_t height = 0;
    if (changesMode) {
        // The mode matches the game exactly, so there is nothing to scale and no bars to compute.
        if (entry->modeIsGameSize) {
            ClearLetterbox();
            return 0;
        }
        width = entry->modeWidth;
        height = entry->modeHeight;
    } else {
        const MonitorRecord* record = nullptr;
        if (displays) {
            for (const MonitorRecord& r : *displays) {
                if (r.monitor == entry->monitor) record = &r;
            }
        }
        if (record) {
            // The rectangle may start away from zero, so its size is a difference: left 1920 and
            // right 3840 give a width of 1920.
            width = record->rect.right - record->rect.left;
            height = record->rect.bottom - record->rect.top;
        } else {
            width = GetSystemMetrics(SM_CXSCREEN);
            height = GetSystemMetrics(SM_CYSCREEN);
        }
    }
    // Only a positive code is a failure; -1 merely says that no letterbox is needed.
    return SetLetterbox(width, height, false) > 0 ? 4 : 0;
}

std::int32_t ScreenDevice::SetLetterbox(std::int32_t width, std::int32_t height, bool allowSameShape) {
    LetterboxGeometry g;
    const std::int32_t result =
        ComputeLetterbox(g, width, height, gameRect.right - gameRect.left, gameRect.bottom - gameRect.top,
                         allowSameShape);
    // A rejected size leaves the previous geometry untouched, while -1 still stores what was
    // computed.
    if (result == 1) return 1;
    displaySize = SIZE{g.displayWidth, g.displayHeight};
    letterbox = g.letterbox;
    letterboxDest = g.dest;
    letterboxBars = g.bars;
    bar1 = g.bar1;
    bar2 = g.bar2;
    return result;
}

// letterboxDest, bar1 and bar2 keep their old values, so they mean something only while letterbox
// and letterboxBars say so.
void ScreenDevice::ClearLetterbox() {
    displaySize = SIZE{gameRect.right - gameRect.left, gameRect.bottom - gameRect.top};
    letterbox = 0;
    letterboxBars = 0;
}

std::int32_t ScreenDevice::ChangeDisplaySettings(std::int32_t width, std::int32_t height, const char* deviceName) {
    // Going back first makes the mode read below the player's own. On a 1920x1080 desktop switched
    // to 800x600 and then to 640x480, the remembered mode is 1920x1080, not 800x600.
    RestoreDisplaySettings();
    DEVMODEA mode;
    std::memset(&mode, 0, sizeof(mode));
    mode.dmSize = 156;
    mode.dmPelsWidth = static_cast<DWORD>(width);
    mode.dmPelsHeight = static_cast<DWORD>(height);
    // Only width and height are named, so depth and refresh rate are left to the system.
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    const LPCSTR name = deviceName && deviceName[0] ? deviceName : nullptr;
    DEVMODEA before;
    std::memset(&before, 0, sizeof(before));
    before.dmSize = sizeof(before);
    const bool haveBefore = EnumDisplaySettingsExA(name, ENUM_CURRENT_SETTINGS, &before, 0) != FALSE;
    // Nothing is recorded until the change succeeds, so a refused one leaves
    // RestoreDisplaySettings with nothing to undo.
    if (ScreenDisplaySettingsCall(name, &mode, nullptr, CDS_FULLSCREEN, nullptr) != DISP_CHANGE_SUCCESSFUL) return 1;
    m_changedDeviceName = name ? name : "";
    m_displayChanged = true;
    m_haveModeBefore = haveBefore;
    if (haveBefore) {
        m_modeBefore = before;
        // Names the members the restore applies, so depth and refresh rate return along with the
        // size.
        m_modeBefore.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL | DM_DISPLAYFREQUENCY;
    }
    return 0;
}

std::int32_t ScreenDevice::RestoreDisplaySettings() {
    if (!m_displayChanged) return 1;
    const LPCSTR name = m_changedDeviceName.empty() ? nullptr : m_changedDeviceName.c_str();
    // The null mode resets to the registry's settings, and is used when no earlier mode was read
    // or putting it back was refused. The change counts as undone either way.
    if (!m_haveModeBefore ||
        ScreenDisplaySettingsCall(name, &m_modeBefore, nullptr, 0, nullptr) != DISP_CHANGE_SUCCESSFUL)
        ScreenDisplaySettingsCall(name, nullptr, nullptr, 0, nullptr);
    m_haveModeBefore = false;
    m_displayChanged = false;
    m_changedDeviceName.clear();
    return 0;
}

std::uint8_t ScreenDevice::GetPresentMode() const {
    // Tested first because the scaler draws onto the back surface, so both exist while it is in
    // use.
    if (scalerTexture) return 2;
    return backSurface ? 1 : 0;
}
