/*
 * Lists the display drivers ddraw.dll names, opens each to read its capabilities, modes and
 * Direct3D devices, and picks a rendering device from such a list. EnumerateDisplayDevices fills
 * g_adapters from the first source it finds: the listing an EarlyListing thread made, the one
 * parked in g_held, or ListDrivers run there and then. The DirectDraw callbacks hand results back
 * through their context pointer, which is the record or vector being filled. The globals have no
 * lock: the early thread writes only its own object's members, read after Join, but it does call
 * g_watch, so a watch should be in place before that thread starts.
 */
#include "framework/display/display_device_list.h"

#include <cstring>
#include <memory>
#include <utility>

#include "framework/runtime/com_init.h"
#include "framework/runtime/thread.h"

namespace {

std::vector<DisplayAdapterRecord> g_adapters;
DisplayListingWatch g_watch = nullptr;

void Watch(DisplayListingStep step, bool begins) {
    if (g_watch) g_watch(step, begins);
}

HRESULT WINAPI KeepMode(DDSURFACEDESC2* desc, void* context) {
    const DWORD wanted = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
    // A mode whose pixel format lacks the RGB flag is left out; the enumeration goes on either
    // way.
    if ((desc->dwFlags & wanted) && (desc->ddpfPixelFormat.dwFlags & DDPF_RGB)) {
        static_cast<DisplayAdapterRecord*>(context)->modes.push_back(
            {desc->dwWidth, desc->dwHeight, desc->ddpfPixelFormat.dwRGBBitCount, desc->dwRefreshRate});
    }
    return DDENUMRET_OK;
}

// The name and description belong to the enumeration and are copied here, since the record
// outlives the callback.
HRESULT WINAPI KeepDevice(char*, char* name, D3DDEVICEDESC7* desc, void* context) {
    DisplayDeviceRecord device = {};
    device.id = desc->deviceGUID;
    device.name = name ? name : "";
    device.renderBitDepths = desc->dwDeviceRenderBitDepth;
    // The hardware rasterisation bit is what ChooseDisplayDevice later uses to tell HAL devices
    // from the software and reference ones.
    device.hardware = (desc->dwDevCaps & D3DDEVCAPS_HWRASTERIZATION) != 0;
    device.description = *desc;
    static_cast<DisplayAdapterRecord*>(context)->devices.push_back(device);
    return D3DENUMRET_OK;
}

// A driver as the enumeration names it, before it is opened.
struct NamedDriver {
    bool primary;  // no GUID: the primary display driver
    GUID id;
    std::string description;
    std::string driverName;
    HMONITOR monitor;
};

// A null GUID gives an all-zero id with `primary` set; GuidOrNull turns that id back into null
// later. TRUE asks for the next driver.
BOOL WINAPI NoteDriver(GUID* guid, char* description, char* name, void* context, HMONITOR monitor) {
    static_cast<std::vector<NamedDriver>*>(context)->push_back(
        {guid == nullptr, guid ? *guid : GUID{}, description ? description : "", name ? name : "", monitor});
    return TRUE;
}

// Opens a driver (null: the primary one) and reads its capabilities, its display modes (with
// withModes) and its Direct3D devices into `adapter`; false when it cannot be opened. COM must
// be initialised on the calling thread.
bool OpenDriver(const GUID* guid, bool emulationOnly, bool withModes, DisplayAdapterRecord& adapter) {
    IDirectDraw7* directDraw = nullptr;
    if (FAILED(CoCreateInstance(CLSID_DirectDraw, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectDraw7,
                                reinterpret_cast<void**>(&directDraw))))
        return false;
    // DDCREATE_EMULATIONONLY is a special pointer value, not the address of a GUID, and it
    // replaces the driver's own GUID. With emulationOnly every named driver is therefore opened as
    // the emulation.
    GUID* open = emulationOnly ? reinterpret_cast<GUID*>(DDCREATE_EMULATIONONLY) : const_cast<GUID*>(guid);
    IDirect3D7* direct3D = nullptr;
    // An object made through CoCreateInstance must be initialised before its other methods work.
    // If either step fails there is no Direct3D interface yet, so only directDraw is released.
    if (FAILED(directDraw->Initialize(open)) ||
        FAILED(directDraw->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&direct3D)))) {
        directDraw->Release();
        return false;
    }
    // GetCaps reads dwSize to learn which structure it was given, so both sizes are set before the
    // call.
    adapter.hardwareCaps.dwSize = sizeof(DDCAPS);
    adapter.emulationCaps.dwSize = sizeof(DDCAPS);
    directDraw->GetCaps(&adapter.hardwareCaps, &adapter.emulationCaps);
    // Tests `guid`, not `open`, so the primary driver can keep its flag under emulationOnly. A
    // driver with a GUID gets 0 whatever its capabilities are.
    adapter.flag = !guid && (adapter.hardwareCaps.dwCaps2 & DDCAPS2_CANRENDERWINDOWED) ? 1 : 0;
    // With DDEDM_REFRESHRATES one resolution appears once per refresh rate: 640x480 at 60 and at
    // 75 Hz makes two records.
    if (withModes) directDraw->EnumDisplayModes(DDEDM_REFRESHRATES, nullptr, &adapter, KeepMode);
    direct3D->EnumDevices(KeepDevice, &adapter);
    direct3D->Release();
    directDraw->Release();
    return true;
}

// The list as EnumerateDisplayDevices makes it, into `out`.
std::int32_t ListDrivers(bool emulationOnly, bool withModes, std::vector<DisplayAdapterRecord>& out) {
    // Cleared first, so the early returns 1, 2 and 3 leave an empty list and not a stale one.
    out.clear();
    HMODULE ddraw = LoadLibraryA("ddraw.dll");
    if (!ddraw) return 1;
    // Only the presence of this export is tested; the objects themselves come from COM in
    // OpenDriver.
    if (!GetProcAddress(ddraw, "DirectDrawCreateEx")) {
        FreeLibrary(ddraw);
        return 2;
    }
    auto enumerate = reinterpret_cast<HRESULT(WINAPI*)(LPDDENUMCALLBACKEXA, void*, DWORD)>(
        reinterpret_cast<void*>(GetProcAddress(ddraw, "DirectDrawEnumerateExA")));
    if (!enumerate) {
        FreeLibrary(ddraw);
        return 3;
    }
    // One DirectDraw object at a time: on Wine each makes a Direct3D instance with an OpenGL
    // context, and Wine under qemu's i386 emulation does not survive two being made at once.
    // Made side by side they saved natively only about a tenth of a second of start-up.
    std::vector<NamedDriver> named;
    Watch(kListingEnumeration, true);
    // Without these flags only the primary display driver would be named. The callback runs inside
    // this call, so `named` is complete when it returns; if nothing was named the function ends
    // with -1.
    enumerate(NoteDriver, &named,
              DDENUM_ATTACHEDSECONDARYDEVICES | DDENUM_DETACHEDSECONDARYDEVICES | DDENUM_NONDISPLAYDEVICES);
    Watch(kListingEnumeration, false);
    for (const NamedDriver& driver : named) {
        DisplayAdapterRecord adapter;
        Watch(kListingDriver, true);
        const bool opened = OpenDriver(driver.primary ? nullptr : &driver.id, emulationOnly, withModes, adapter);
        Watch(kListingDriver, false);
        // One driver that does not open does not spoil the list: with three named and one failing,
        // the list holds two and the answer is 0.
        if (!opened) continue;
        adapter.id = driver.id;
        adapter.description = driver.description;
        adapter.driverName = driver.driverName;
        adapter.monitor = driver.monitor;
        out.push_back(std::move(adapter));
    }
    FreeLibrary(ddraw);
    return out.empty() ? -1 : 0;
}

// The list made ahead on a thread of its own, with every driver's display modes.
class EarlyListing : public Thread {
public:
    // The thread writes to `result` and `adapters`, so it has to finish before they are destroyed.
    // A join in the base destructor would come too late, as these members are gone by then.
    ~EarlyListing() override { Join(); }
    void Run() override {
        // COM is entered per thread, and left only if entering succeeded. When it fails, the
        // result is -1 with an empty list, and the call that takes this listing answers just that.
        const bool com = ComInitForThread() == 0;
        result = com ? ListDrivers(false, true, adapters) : -1;
        if (com) ComUninitForThread();
    }
    std::int32_t result = -1;
    std::vector<DisplayAdapterRecord> adapters;
};

// Set only while a started listing waits to be taken; its thread may still be running.
std::unique_ptr<EarlyListing> g_early;

// A listing handed over by HoldDisplayDeviceListing.
struct HeldListing {
    std::int32_t result;
    std::vector<DisplayAdapterRecord> adapters;
};
std::unique_ptr<HeldListing> g_held;

// The list a listing of the real drivers with their modes made, as a call asks for it.
std::int32_t TakeListing(std::int32_t result, std::vector<DisplayAdapterRecord>&& adapters, bool withModes) {
    g_adapters = std::move(adapters);
    if (!withModes)
        for (DisplayAdapterRecord& adapter : g_adapters) adapter.modes.clear();
    return result;
}

// Both pointers lead into the adapter list being searched and are set together, so testing
// `device` alone tells whether a candidate was found.
struct Candidate {
    const DisplayAdapterRecord* adapter = nullptr;
    const DisplayDeviceRecord* device = nullptr;
};

}  // namespace

const GUID* DisplayAdapterRecord::GuidOrNull() const {
    static const GUID kZero = {};
    return std::memcmp(&id, &kZero, sizeof(GUID)) == 0 ? nullptr : &id;
}

// The reference stays the same, but the records in it are replaced by the next enumeration.
const std::vector<DisplayAdapterRecord>& DisplayDeviceList() { return g_adapters; }

std::int32_t EnumerateDisplayDevices(bool emulationOnly, bool withModes) {
    FreeDisplayDeviceList();
    // Moving g_early out means a listing serves one call at most. Emulation only also joins and
    // discards it, which keeps its DirectDraw objects from overlapping those ListDrivers is about
    // to make.
    if (std::unique_ptr<EarlyListing> early = std::move(g_early)) {
        early->Join();
        if (!emulationOnly) return TakeListing(early->result, std::move(early->adapters), withModes);
    }
    // Reached when no early listing was taken; otherwise the held one stays for a later call.
    // Emulation only drops it and lists anew.
    if (std::unique_ptr<HeldListing> held = std::move(g_held)) {
        if (!emulationOnly) return TakeListing(held->result, std::move(held->adapters), withModes);
    }
    return ListDrivers(emulationOnly, withModes, g_adapters);
}

void StartDisplayDeviceListing() {
    if (g_early) return;
    auto early = std::make_unique<EarlyListing>();
    // If the thread does not start, g_early stays null and the next enumeration simply lists on
    // its caller's thread.
    if (early->Start() == Thread::kStarted) g_early = std::move(early);
}

void StopDisplayDeviceListing() {
    // The destructor joins, so this can block until the running listing is done.
    g_early.reset();
    g_held.reset();
}

void HoldDisplayDeviceListing(std::int32_t result, std::vector<DisplayAdapterRecord> adapters) {
    g_held = std::make_unique<HeldListing>(HeldListing{result, std::move(adapters)});
}

bool DisplayDeviceListingHeld() { return g_early != nullptr || g_held != nullptr; }

DisplayListingWatch SetDisplayListingWatch(DisplayListingWatch watch) {
    const DisplayListingWatch previous = g_watch;
    g_watch = watch;
    return previous;
}

// Each candidate is overwritten as the loops go, so the last match of a class wins. On an empty
// list `out` is untouched.
bool ChooseDisplayDevice(const std::vector<DisplayAdapterRecord>& adapters, bool considerSecondaryDrivers,
                         DisplayDeviceChoice& out) {
    if (adapters.empty()) return false;
    Candidate tnl, hal, software, reference;
    std::uint8_t halOnDefault = 1;
    // Secondary drivers are searched first so that a HAL device of the flagged primary replaces
    // theirs. If only a secondary has one, the choice is class 1 with flag 0; if both do, the
    // primary's wins and the flag returns to 1. A T&L device on a secondary counts as plain HAL
    // here.
    if (considerSecondaryDrivers) {
        for (const DisplayAdapterRecord& adapter : adapters) {
            if (adapter.flag) continue;
            for (const DisplayDeviceRecord& device : adapter.devices) {
                if (!device.hardware) continue;
                hal = {&adapter, &device};
                halOnDefault = 0;
            }
        }
    }
    for (const DisplayAdapterRecord& adapter : adapters) {
        if (!adapter.flag) continue;
        for (const DisplayDeviceRecord& device : adapter.devices) {
            if (device.hardware && IsEqualGUID(device.id, IID_IDirect3DTnLHalDevice)) {
                tnl = {&adapter, &device};
            } else if (device.hardware) {
                hal = {&adapter, &device};
                halOnDefault = 1;
            } else if (IsEqualGUID(device.id, IID_IDirect3DRefDevice)) {
                reference = {&adapter, &device};
            } else {
                software = {&adapter, &device};
            }
        }
    }
    // Defaults for the T&L, software and reference choices; only the HAL branch can change the
    // flag to 0. Both fields are already written when the function answers false for lack of a
    // device.
    out.flag = 1;
    out.deviceClass = 0;
    Candidate chosen = reference;
    if (tnl.device) {
        chosen = tnl;
        out.deviceClass = 2;
    } else if (hal.device) {
        chosen = hal;
        out.deviceClass = 1;
        out.flag = halOnDefault;
    } else if (software.device) {
        chosen = software;
    }
    if (!chosen.device) return false;
    // The ids are copied, so the choice remains usable after the list is freed.
    out.adapter = chosen.adapter->id;
    out.device = chosen.device->id;
    out.renderBitDepths = chosen.device->renderBitDepths;
    return true;
}

bool ChooseDisplayDevice(DisplayDeviceChoice& out, bool considerSecondaryDrivers) {
    return ChooseDisplayDevice(g_adapters, considerSecondaryDrivers, out);
}

void FreeDisplayDeviceList() { g_adapters.clear(); }
