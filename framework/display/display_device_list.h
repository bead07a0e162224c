// The process-wide list of display drivers (DirectDraw adapters) with their display modes and
// Direct3D devices, and the choice of the device to render with. The game's DirectDraw device
// and the configuration tool both read it; whoever enumerates frees it again (the next
// enumeration frees the previous list). COM must be initialised on the calling thread.
#pragma once

#include <windows.h>
#include <ddraw.h>
#include <d3d.h>

#include <cstdint>
#include <string>
#include <vector>

struct DisplayModeRecord {
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t bitsPerPixel;
    std::uint32_t refreshRate;
};

struct DisplayDeviceRecord {
    GUID id;
    std::string name;
    std::uint32_t renderBitDepths;  // the DDBD flags of the device description
    bool hardware;                  // D3DDEVCAPS_HWRASTERIZATION
    D3DDEVICEDESC7 description = {};
};

struct DisplayAdapterRecord {
    GUID id;  // all zero for the primary display driver
    std::string description;
    std::string driverName;
    std::uint8_t flag;  // 1 for the primary driver whose hardware can render in a window
    std::vector<DisplayDeviceRecord> devices;  // in enumeration order
    HMONITOR monitor = nullptr;
    DDCAPS hardwareCaps = {};
    DDCAPS emulationCaps = {};
    std::vector<DisplayModeRecord> modes = {};

    // The GUID to open the driver with: null for the primary display driver.
    const GUID* GuidOrNull() const;
};

// The adapter and device chosen by default.
struct DisplayDeviceChoice {
    GUID adapter;
    GUID device;
    std::uint32_t renderBitDepths;
    std::int32_t deviceClass;  // 2 T&L HAL, 1 other hardware, 0 software or reference
    std::uint8_t flag;         // the hardware device belongs to the primary driver
};

// The list filled by the last enumeration.
const std::vector<DisplayAdapterRecord>& DisplayDeviceList();

// Rebuilds the list: 0 when it holds a driver, -1 when none could be opened, 1 ddraw.dll
// missing, 2 DirectDrawCreateEx missing, 3 DirectDrawEnumerateExA missing. The enumeration names
// the drivers, then each is opened in turn, on the calling thread. After StartDisplayDeviceListing,
// the first call takes the list made ahead, once it is finished, when it asks for the real
// drivers (without their display modes unless withModes), and lists anew for emulation only.
std::int32_t EnumerateDisplayDevices(bool emulationOnly, bool withModes);

// Start-up starts listing the real drivers with their display modes on a thread of its own
// (COM is entered there), so that the listing, which on Wine makes a Direct3D instance for the
// enumeration and one for each driver, overlaps what start-up does before it needs the list. A
// second start while one is held does nothing. Stop waits for a listing no call took and drops
// it; whoever starts one stops it before the process ends.
void StartDisplayDeviceListing();
void StopDisplayDeviceListing();
// Holds a listing made before (an earlier call's answer and list, with the display modes) for the
// next call, which takes it as it takes the list made ahead: a process that starts the game many
// times over lists the drivers once (on Wine each listing makes a Direct3D instance with an
// OpenGL context per driver). Stop drops it as well; a listing started ahead comes first.
void HoldDisplayDeviceListing(std::int32_t result, std::vector<DisplayAdapterRecord> adapters);
// Whether a listing made ahead or held is waiting for the next call (the program never asks; its
// tests do, since on Wine the listing for emulation only reports what the real one does).
bool DisplayDeviceListingHeld();

// What a listing is doing, told as each of its DirectDraw objects is made (begins) and released:
// the enumeration's, then one per driver. Tests watch that no two are made at once. The program
// sets no watch: it has nothing to do at those moments, and a watch is only a way to observe
// the listing's order from outside. Answers the previous watch.
enum DisplayListingStep { kListingEnumeration, kListingDriver };
using DisplayListingWatch = void (*)(DisplayListingStep step, bool begins);
DisplayListingWatch SetDisplayListingWatch(DisplayListingWatch watch);

// T&L HAL before HAL before software before the reference rasteriser, the last of a class
// winning; with considerSecondaryDrivers the hardware devices of drivers other than the
// windowed primary count as HAL candidates. False on an empty list or without a device.
bool ChooseDisplayDevice(const std::vector<DisplayAdapterRecord>& adapters, bool considerSecondaryDrivers,
                         DisplayDeviceChoice& out);
bool ChooseDisplayDevice(DisplayDeviceChoice& out, bool considerSecondaryDrivers);

void FreeDisplayDeviceList();
