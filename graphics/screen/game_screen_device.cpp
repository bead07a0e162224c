/*
 * Adapts one ScreenDevice to the framework's screen and frame interfaces, mostly by translating
 * arguments, rectangles and result codes. TakeDisplaySettings keeps the player's choices, which
 * EnumerateDisplayModes later reads to pick a monitor, so the settings have to arrive first.
 * CreateCanvas attaches the canvas as the device's game image, and its presence decides which way
 * PresentGdi presents. The remaining methods read device state, for layout or for the system
 * report.
 */
#include "graphics/screen/game_screen_device.h"

#include "framework/display/display_device_list.h"
#include "framework/system/display_info.h"
#include "framework/system/report_values.h"
#include "graphics/compose/pixel_format.h"
#include "graphics/surfaces/gdi_screen.h"

bool GameScreenDevice::FullScreenModeHeld() {
    return m_device.DisplaySettingsChanged() || m_device.m_displayModeState == 1;
}

// Until the device has a display width above 0, the game size stands in. The game rectangle's
// right and bottom serve as width and height, which relies on its origin being (0, 0).
SIZE GameScreenDevice::DisplaySize() {
    if (m_device.displaySize.cx > 0) return m_device.displaySize;
    return SIZE{m_device.gameRect.right, m_device.gameRect.bottom};
}

// These metrics describe the primary monitor in its current mode, whichever monitor the device has
// selected.
SIZE GameScreenDevice::DisplayModeSize() {
    return SIZE{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// The letterbox destination keeps a width and height in right and bottom, so they are added to the
// origin to make real edges: {160, 0, 1600, 1200} becomes {160, 0, 1760, 1200}.
RECT GameScreenDevice::GameArea() {
    if (!m_device.letterboxInUse) return m_device.gameRect;
    const RECT& d = m_device.letterboxDest;
    return RECT{d.left, d.top, d.left + d.right, d.top + d.bottom};
}

SIZE GameScreenDevice::ScaledClientSize() { return SIZE{m_device.gameRect.right, m_device.gameRect.bottom}; }

// When it returns false the caller's array is left unwritten, so the bars may be read only after
// true.
bool GameScreenDevice::LetterboxBars(RECT bars[2]) {
    if (!m_device.letterboxInUse || !m_device.letterboxBars) return false;
    bars[0] = m_device.bar1;
    bars[1] = m_device.bar2;
    return true;
}

void GameScreenDevice::TakeDisplaySettings(const ScreenDisplaySettings& settings) {
    m_settings = settings;
    // The order is a contract with SetEnlargedDrawing, which picks the flags by index; a swapped
    // pair would compile and silently exchange two settings.
    const bool flags[4] = {settings.methodAlsoInWindow, settings.powerOfTwoTextures, settings.smoothScaling,
                           settings.transferThroughDc};
    SetEnlargedDrawing(settings.enlargedMethod, flags);
}

void GameScreenDevice::SetEnlargedDrawing(std::uint8_t method, const bool flags[4]) {
    m_device.hardwareCanvasMode = method;
    m_device.windowedHardwareCanvas = flags[0] ? 1 : 0;
    m_device.powerOfTwoTextures = flags[1] ? 1 : 0;
    m_device.smoothScaling = flags[2] ? 1 : 0;
    m_device.transferThroughDc = flags[3] ? 1 : 0;
}

std::int32_t GameScreenDevice::EnumerateDisplayModes(std::int32_t width, std::int32_t height) {
    // The game size is set before the modes are listed, and the same monitor list goes to both the
    // listing and the selection, so an index means the same monitor in each.
    m_device.SetGameSize(width, height);
    DisplayInfo displays;
    const std::vector<MonitorRecord>& monitors = displays.Monitors();
    if (m_device.EnumDisplayModes(monitors, width, height, m_settings.throughDirectDraw) != 0) return 1;
    HMONITOR monitor = nullptr;
    std::int32_t index = 0;
    // The setting counts from 1, with 0 for no explicit choice: 2 selects index 1 with a null
    // monitor handle.
    if (m_settings.monitorChoice != 0) {
        index = m_settings.monitorChoice - 1;
    } else {
        // The nearest-monitor flag yields a monitor even when the window rectangle lies outside
        // every screen.
        monitor = MonitorFromRect(&m_settings.windowRect, MONITOR_DEFAULTTONEAREST);
    }
    return m_device.SelectMonitor(m_settings.changeResolution, monitor, index, m_settings.depth, &monitors) != 0
               ? 1
               : 0;
}

std::int32_t GameScreenDevice::CreateCanvas(std::int32_t width, std::int32_t height, bool secondKind) {
    // The second kind composites sprites (its own list and an overlay list); the first is a plain
    // image the device presents.
    GdiScreen* canvas = nullptr;
    if (m_device.CreateGdiScreen(&canvas, width, height, 32, secondKind ? 2 : 0) != 0) return 1;
    // From here on PresentGdi finds a game image and presents this canvas instead of the back
    // buffer.
    m_device.AttachGameImage(canvas);
    return 0;
}

// The device takes the opposite sense, windowed rather than full screen, hence the negation.
std::int32_t GameScreenDevice::ChangeMode(HWND window, bool fullScreen, std::uint8_t displayChoice,
                                         std::uint8_t depthBuffer) {
    // The display choice asks for a triple-buffered flip chain in exclusive full screen.
    return m_device.ChangeMode(window, !fullScreen, displayChoice != 0, depthBuffer != 0);
}

// When the settings do not ask for a mode change this returns 0, so the caller goes on as after a
// successful switch. Without a current monitor record the device name passed is null.
std::int32_t GameScreenDevice::SetFullscreenMode(std::int32_t width, std::int32_t height) {
    if (!m_device.changeModeForFullScreen) return 0;
    const MonitorModeEntry* monitor = m_device.CurrentMonitor();
    return m_device.ChangeDisplaySettings(width, height, monitor ? monitor->deviceName.c_str() : nullptr);
}

std::int32_t GameScreenDevice::SetWindowedMode() {
    m_device.RestoreDisplaySettings();
    return 0;
}

void GameScreenDevice::PresentRect(const RECT& rect) {
    if (!m_device.window) return;
    HDC dc = GetDC(m_device.window);
    if (!dc) return;
    // Stands in for what BeginPaint would supply, so the device's paint routine can run outside a
    // paint message. Only the rectangle is filled in; the device context is passed separately, and
    // the window's update region is not validated.
    PAINTSTRUCT paint = {};
    paint.rcPaint = rect;
    m_device.PresentRect(dc, paint);
    ReleaseDC(m_device.window, dc);
}

// Folds the device's results into 0 for success, 2, and 1 for other failures. The two paths differ
// for a result of 1: from Present it becomes 2, from PresentBackBuffer it stays 1.
std::int32_t GameScreenDevice::PresentGdi() {
    if (m_device.GameImage()) {
        const std::int32_t r = m_device.Present();
        return r == 1 || r == 2 ? 2 : r == 0 ? 0 : 1;
    }
    const std::int32_t r = m_device.PresentBackBuffer();
    // Cleared only after the buffer has been presented, and whatever the result was, so the next
    // frame starts on a cleared surface.
    m_device.ClearBackSurface();
    return r == 2 ? 2 : r == 0 ? 0 : 1;
}

// Without a back surface the last known format stays in place.
void GameScreenDevice::UpdatePixelFormat() {
    if (m_device.backSurface) {
        m_device.backFormat = ClassifyPixelFormat(m_device.backSurface, &m_device.backPixelFormat, nullptr);
    }
}

void GameScreenDevice::FillReportValues(ReportScreenValues& values) {
    values.hasDirectDraw = m_device.DirectDraw() != nullptr;
    values.totalVideoMemory = m_device.m_videoMemoryTotal;
    // Free memory is queried from the device only while a DirectDraw object exists; otherwise 0 is
    // reported.
    values.freeVideoMemory = m_device.DirectDraw() ? m_device.GetFreeVideoMemory(true) : 0;
    values.presentationSet = true;
    values.presentMode = m_device.GetPresentMode();
    values.adapterDescription = m_device.m_driverDescription;
    values.driverFile = m_device.m_driverName;
    // The 64-bit version is split into halves: 0x0004000900000387 gives high 0x00040009 and low
    // 0x00000387.
    values.driverVersionHigh = static_cast<std::uint32_t>(m_device.m_driverVersion >> 32);
    values.driverVersionLow = static_cast<std::uint32_t>(m_device.m_driverVersion);
    values.driverCaps = m_device.m_hardwareCaps;
    values.hasPrimarySurface = m_device.primarySurface != nullptr;
    values.primaryCaps = m_device.primaryCaps;
    values.backCaps = m_device.backCaps;
    values.vsyncMode = m_device.presentWait;
    values.fullScreenModeHeld = FullScreenModeHeld();
    values.screenMode = ScreenMode();
    const MonitorModeEntry* monitor = m_device.CurrentMonitor();
    values.usesMonitorRecord = monitor != nullptr;
    if (monitor) values.monitorName = monitor->description;
    values.fullScreenWidth = static_cast<std::uint32_t>(DisplaySize().cx);
    values.fullScreenHeight = static_cast<std::uint32_t>(DisplaySize().cy);
    values.fullScreenDepth = m_device.fullScreenDepth;
    // Depth and format code first come from the device's stored values. If there is a primary
    // surface, the block below replaces them with what that surface really has; the channel bits
    // and masks are written only in that case.
    values.pixelDepth = m_device.displayDepth;
    values.pixelFormatCode = static_cast<std::uint32_t>(m_device.backFormat);
    if (m_device.primarySurface) {
        PixelFormatInfo format = {};
        values.pixelFormatCode =
            static_cast<std::uint32_t>(ClassifyPixelFormat(m_device.primarySurface, &format, nullptr));
        values.pixelDepth = format.bitCount;
        values.redBits = format.bits[0];
        values.greenBits = format.bits[1];
        values.blueBits = format.bits[2];
        values.redMask = format.masks[0];
        values.greenMask = format.masks[1];
        values.blueMask = format.masks[2];
    }
    values.direct3DKind = m_device.m_deviceKind;
    values.alphaBlending = m_device.m_canDrawTLVertex != 0;
    values.gouraudAlpha = m_device.m_alphaGouraud != 0;
    values.alphaTest = m_device.m_alphaCompare != 0;
    values.hiddenSurfaceRemoval = m_device.m_zBufferlessHsr != 0;
    values.textureStages = m_device.m_maxTextureBlendStages;
    values.minTextureWidth = m_device.m_minTextureWidth;
    values.minTextureHeight = m_device.m_minTextureHeight;
    values.maxTextureWidth = m_device.m_maxTextureWidth;
    values.maxTextureHeight = m_device.m_maxTextureHeight;
    values.textureCaps = m_device.m_textureCaps;
    values.textureOpCaps = m_device.m_textureOpCaps;
    values.sourceBlendCaps = m_device.m_srcBlendCaps;
    values.destBlendCaps = m_device.m_destBlendCaps;
    values.textureFormats = m_device.m_textureFormatMask;
    // The presentation texture's fields are written only when the texture exists; otherwise they
    // keep what the caller put there.
    if (m_device.scalerTexture) {
        values.presentTextureWidth = static_cast<std::uint32_t>(m_device.scalerTextureSize.cx);
        values.presentTextureHeight = static_cast<std::uint32_t>(m_device.scalerTextureSize.cy);
        values.presentTextureFormat = static_cast<std::uint32_t>(m_device.scalerFormat);
        // As the presentation decides: the canvas is written into the texture's own pixels
        // unless it goes through a device context, by the setting or for a texture that did not
        // get its 32-bit format.
        values.directBlit = m_device.scalerTextureIs32Bit != 0 && m_device.transferThroughDc == 0;
    }
}

// Indexes not listed return 0, so a caller cannot tell an unknown index from a real value of 0.
std::uint32_t GameScreenDevice::SystemInfoValue(std::uint32_t index) {
    switch (index) {
    case 0: return m_device.NoHardware() ? 0 : 1;
    case 1: return m_device.m_deviceKind;
    case 2: return m_device.presentWait != 0 ? 1 : 0;
    // Needs both wait mode 2 and a held full-screen mode, whereas index 2 reports 1 for any
    // nonzero wait mode.
    case 3: return m_device.presentWait == 2 && FullScreenModeHeld() ? 1 : 0;
    case 14: return m_device.m_modeDepthMask;
    case 15: return m_device.m_videoMemoryTotal;
    case 16: return m_device.DirectDraw() ? m_device.GetFreeVideoMemory(true) : 0;
    case 17: return m_device.Device() != nullptr ? 1 : 0;
    case 18: return m_device.m_textureFormatMask;
    case 19: return m_device.m_maxTextureWidth;
    case 20: return m_device.m_maxTextureHeight;
    case 22: return m_device.m_cooperativeLevel;
    default: return 0;
    }
}

// The pointer leads into the front record of the list, so the caller must not free it; it is null
// when no adapter was listed.
const GUID* GameScreenDevice::PrimaryDisplayId() {
    // Enumeration lists the primary display's driver first.
    const std::vector<DisplayAdapterRecord>& adapters = DisplayDeviceList();
    return adapters.empty() ? nullptr : &adapters.front().id;
}
