/*
 * Opens DirectDraw in steps: pick a driver and Direct3D device, make the COM object, initialise it
 * on that driver, then scan the modes of one size and read the capabilities. What the scan leaves
 * in m_modeDepthMask and m_modeHas60Hz decides later which depths SetFullscreenMode accepts and
 * whether it tries 60 Hz. The cooperative level and display state are remembered so that repeated
 * calls skip work already done. ReleaseDirectDraw goes back to windowed mode before it lets the
 * object go, and it also runs ahead of every new creation or adoption.
 */
#include "graphics/device/direct_draw_device.h"

#include <d3d.h>

#include "framework/runtime/com_init.h"

// held: leaves (the application clears it before its device goes)
DirectDrawDevice* CurrentDirectDrawDevice = nullptr;

namespace {

// Filled by NoteMode over one enumeration; mask uses the same bit order as m_modeDepthMask.
struct ModeScan {
    std::uint8_t mask = 0;
    std::uint8_t has60Hz = 0;
};

HRESULT WINAPI NoteMode(DDSURFACEDESC2* desc, void* context) {
    auto* scan = static_cast<ModeScan*>(context);
    const DWORD depth = desc->ddpfPixelFormat.dwRGBBitCount;
    // The depth test keeps the shift within 0 to 3: 16 bits gives 4 - 2 = 2, so the mask gains the
    // value 4.
    if (depth == 8 || depth == 16 || depth == 24 || depth == 32) scan->mask |= 1u << (4 - depth / 8);
    if (desc->dwRefreshRate == 60) scan->has60Hz = 1;
    return DDENUMRET_OK;
}

// Keeps GetDeviceIdentifier away from NT 4, the platform that is neither 9x nor major version 5; a
// failed version query counts as no.
bool IsWindowsNt5OrLaterOr9x() {
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    if (!GetVersionExA(&version)) return false;
    return version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS || version.dwMajorVersion >= 5;
}

}  // namespace

DirectDrawDevice::DirectDrawDevice() { m_comReady = ComInitForThread() == 0; }

// The COM object must be released while COM is still initialised on the thread, and the
// uninitialise call is made only to balance an initialise that succeeded.
DirectDrawDevice::~DirectDrawDevice() {
    ReleaseDirectDraw();
    if (m_comReady) ComUninitForThread();
    FreeDriverList();
}

void DirectDrawDevice::TakeChoice(const DisplayDeviceChoice& choice) {
    m_driverGuid = choice.adapter;
    // DirectDraw takes a null GUID pointer as the active display driver, so the all-zero GUID
    // becomes null here. Otherwise the pointer refers to this object's own copy, which outlives
    // the driver list.
    m_driverGuidPtr = IsEqualGUID(choice.adapter, GUID{}) ? nullptr : &m_driverGuid;
    m_deviceGuid = choice.device;
    m_deviceGuidPtr = &m_deviceGuid;
    m_deviceRenderDepths = choice.renderBitDepths;
    m_deviceKind = static_cast<std::uint8_t>(choice.deviceClass);
    m_hardwareOnDefaultDriver = choice.flag;
}

std::int32_t DirectDrawDevice::CreateDirectDraw(bool emulationOnly, bool useDirect3D, const GUID* driverGuid,
                                                const GUID* deviceGuid, std::uint32_t renderDepths,
                                                bool hardwareOnDefault, std::int32_t modeWidth,
                                                std::int32_t modeHeight, bool listModes, bool discardDriverList,
                                                bool considerSecondaryDrivers) {
    if (!m_comReady) return 1;
    ReleaseDirectDraw();
    bool chosen = false;
    // Enumerates the drivers, picks one and copies it into the members. The copy comes before the
    // list is freed, and modes are listed only when the list is to be kept.
    auto choose = [&]() {
        DisplayDeviceChoice choice = {};
        EnumerateDrivers(emulationOnly, listModes && !discardDriverList);
        const bool found = ChooseDisplayDevice(choice, considerSecondaryDrivers);
        if (found) TakeChoice(choice);
        if (discardDriverList) FreeDriverList();
        chosen = true;
        return found;
    };
    // The caller's GUIDs are used only if the driver list is not wanted afterwards; a caller who
    // keeps the list goes through the enumeration below, which builds it.
    if (useDirect3D && driverGuid && deviceGuid && discardDriverList) {
        m_driverGuid = *driverGuid;
        m_driverGuidPtr = &m_driverGuid;
        m_deviceGuid = *deviceGuid;
        m_deviceGuidPtr = &m_deviceGuid;
        m_deviceRenderDepths = renderDepths;
        m_hardwareOnDefaultDriver = hardwareOnDefault ? 1 : 0;
        m_deviceKind = IsEqualGUID(*deviceGuid, IID_IDirect3DTnLHalDevice) ? 2 : IsEqualGUID(*deviceGuid, IID_IDirect3DHALDevice) ? 1 : 0;
        chosen = true;
    } else if (useDirect3D) {
        if (!choose()) return 2;
    } else {
        // Without Direct3D no enumeration is needed: a null driver GUID means the default display,
        // and no device GUID is kept.
        m_driverGuid = driverGuid ? *driverGuid : GUID{};
        m_driverGuidPtr = driverGuid ? &m_driverGuid : nullptr;
        m_deviceGuidPtr = nullptr;
    }
    // An object made through COM is not yet tied to a driver, so Initialize has to follow before
    // it can be used.
    if (FAILED(CoCreateInstance(CLSID_DirectDraw, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectDraw7,
                                reinterpret_cast<void**>(&m_directDraw)))) {
        m_directDraw = nullptr;
        return 3;
    }
    // DDCREATE_EMULATIONONLY is a special value passed in place of a pointer, never an address to
    // read.
    GUID* open = emulationOnly ? reinterpret_cast<GUID*>(DDCREATE_EMULATIONONLY) : m_driverGuidPtr;
    HRESULT initialised = m_directDraw->Initialize(open);
    if (FAILED(initialised) && useDirect3D && !chosen && choose())
        initialised = m_directDraw->Initialize(emulationOnly ? open : m_driverGuidPtr);
    if (FAILED(initialised)) return 4;
    m_useDirect3D = useDirect3D ? 1 : 0;
    // With a width of 0 the scan is skipped and the depth mask and 60 Hz flag keep their earlier
    // values.
    if (modeWidth) {
        DDSURFACEDESC2 wanted = {};
        wanted.dwSize = sizeof(wanted);
        wanted.dwFlags = DDSD_WIDTH | DDSD_HEIGHT;
        wanted.dwWidth = static_cast<DWORD>(modeWidth);
        wanted.dwHeight = static_cast<DWORD>(modeHeight);
        ModeScan scan;
        m_directDraw->EnumDisplayModes(DDEDM_REFRESHRATES, &wanted, &scan, NoteMode);
        m_modeDepthMask = scan.mask;
        m_modeHas60Hz = scan.has60Hz;
        // The DDBD_ depth flags shifted down by 8 fall into the mask's bit order: DDBD_16 is
        // 0x400, which becomes 4, bit 2. Depths the device cannot render to are dropped.
        if (useDirect3D) m_modeDepthMask &= static_cast<std::uint8_t>(m_deviceRenderDepths >> 8);
    }
    ReadCaps();
    if (IsWindowsNt5OrLaterOr9x()) {
        DDDEVICEIDENTIFIER2 identifier = {};
        if (SUCCEEDED(m_directDraw->GetDeviceIdentifier(&identifier, 0))) {
            m_driverDescription = identifier.szDescription;
            m_driverName = identifier.szDriver;
            m_driverVersion = identifier.liDriverVersion.QuadPart;
        }
    }
    return 0;
}

void DirectDrawDevice::AdoptDirectDraw(IDirectDraw7* directDraw, bool useDirect3D) {
    ReleaseDirectDraw();
    // Takes a reference of its own, so ReleaseDirectDraw can treat an adopted object just like a
    // created one.
    directDraw->AddRef();
    m_directDraw = directDraw;
    m_useDirect3D = useDirect3D ? 1 : 0;
    ReadCaps();
}

void DirectDrawDevice::ReadCaps() {
    DDCAPS caps = {};
    caps.dwSize = sizeof(caps);
    // On failure the previous figures stay in place.
    if (FAILED(m_directDraw->GetCaps(&caps, nullptr))) return;
    m_hardwareCaps = caps.dwCaps;
    m_hardwareCaps2 = caps.dwCaps2;
    m_videoMemoryTotal = caps.dwVidMemTotal;
    m_videoMemoryFree = caps.dwVidMemFree;
}

void DirectDrawDevice::ReleaseDirectDraw() {
    // Must come first, since restoring the desktop mode needs the object; without an object it
    // does nothing.
    SetWindowedMode(false);
    if (m_directDraw) m_directDraw->Release();
    m_directDraw = nullptr;
    // Back to none, so the next object gets its own SetCooperativeLevel call.
    m_cooperativeLevel = 0;
}

std::int32_t DirectDrawDevice::SetFullscreenMode(HWND window, std::int32_t width, std::int32_t height,
                                                 std::uint8_t depth, bool prefer60Hz) {
    if (!m_directDraw) return 1;
    // Only the depth is compared, so a new size at the same depth needs SetWindowedMode first.
    if (m_displayModeState == 1 && m_displayDepth == depth) return 1;
    // Checked before the mask is tested, because the shift below is only meaningful for these four
    // depths.
    if (depth != 8 && depth != 16 && depth != 24 && depth != 32) return 2;
    if (!(m_modeDepthMask & (1u << (4 - depth / 8)))) return 2;
    if (m_cooperativeLevel != 1) {
        if (FAILED(m_directDraw->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN))) return 3;
        m_cooperativeLevel = 1;
    }
    bool set = false;
    // A refused 60 Hz mode is not an error: the same mode is tried again with rate 0, which leaves
    // the rate to the driver, and m_refreshRate then holds 0.
    if (prefer60Hz && m_modeHas60Hz) {
        set = SUCCEEDED(m_directDraw->SetDisplayMode(width, height, depth, 60, 0));
        if (set) m_refreshRate = 60;
    }
    if (!set) {
        if (FAILED(m_directDraw->SetDisplayMode(width, height, depth, 0, 0))) return 4;
        m_refreshRate = 0;
    }
    m_displayModeState = 1;
    m_displayDepth = depth;
    return 0;
}

std::int32_t DirectDrawDevice::SetWindowedMode(bool requireWindowedHardware) {
    if (!m_directDraw) return 1;
    if (requireWindowedHardware && !m_hardwareOnDefaultDriver) return 2;
    if (m_cooperativeLevel != 2) {
        m_directDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
        m_cooperativeLevel = 2;
    }
    if (m_displayModeState == 1) m_directDraw->RestoreDisplayMode();
    // m_displayDepth is left alone; with state 2 SetFullscreenMode no longer looks at it, so the
    // same depth can be set again.
    m_displayModeState = 2;
    m_refreshRate = 0;
    return 0;
}

std::uint32_t DirectDrawDevice::GetFreeVideoMemory(bool refresh) {
    // Without refresh this is the figure of the last successful ReadCaps, not the present amount.
    if (!refresh) return m_videoMemoryFree;
    if (!m_directDraw) return 0;
    ReadCaps();
    return m_videoMemoryFree;
}

std::int32_t DirectDrawDevice::EnumerateDrivers(bool emulationOnly, bool withModes) {
    return EnumerateDisplayDevices(emulationOnly, withModes);
}

bool DirectDrawDevice::ChooseDevice(GUID& driverGuid, GUID& deviceGuid, std::uint32_t& renderDepths,
                                    std::uint8_t& deviceKind, std::uint8_t& hardwareOnDefault,
                                    bool considerSecondaryDrivers) {
    DisplayDeviceChoice choice = {};
    if (!ChooseDisplayDevice(choice, considerSecondaryDrivers)) return false;
    driverGuid = choice.adapter;
    deviceGuid = choice.device;
    renderDepths = choice.renderBitDepths;
    deviceKind = static_cast<std::uint8_t>(choice.deviceClass);
    hardwareOnDefault = choice.flag;
    return true;
}

void DirectDrawDevice::FreeDriverList() { FreeDisplayDeviceList(); }
