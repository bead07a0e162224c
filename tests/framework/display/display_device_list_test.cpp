#include "framework/display/display_device_list.h"

#include <gtest/gtest.h>
#include <objbase.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace SORAHANE_TEST_FILE {
namespace {

const GUID kTnL = {0xf5049e78, 0x4861, 0x11d2, {0xa4, 0x07, 0x00, 0xa0, 0xc9, 0x06, 0x29, 0xa8}};
const GUID kHal = {0x84e63de0, 0x46aa, 0x11cf, {0x81, 0x6f, 0x00, 0x00, 0xc0, 0x20, 0x15, 0x6e}};
const GUID kRgb = {0xa4665c60, 0x2673, 0x11cf, {0xa3, 0x1a, 0x00, 0xaa, 0x00, 0xb9, 0x33, 0x56}};
const GUID kRef = {0x50936643, 0x13e9, 0x11d1, {0x89, 0xaa, 0x00, 0xa0, 0xc9, 0x05, 0x41, 0x29}};

GUID Adapter(std::uint8_t seed) {
    GUID id;
    std::memset(&id, seed, sizeof id);
    return id;
}

DisplayDeviceRecord Device(const GUID& id, bool hardware, std::uint32_t depths) {
    DisplayDeviceRecord device = {};
    device.id = id;
    device.hardware = hardware;
    device.renderBitDepths = depths;
    return device;
}

DisplayAdapterRecord Driver(const GUID& id, std::uint8_t windowedDefault, std::vector<DisplayDeviceRecord> devices) {
    DisplayAdapterRecord adapter = {};
    adapter.id = id;
    adapter.flag = windowedDefault;
    adapter.devices = std::move(devices);
    return adapter;
}

struct ChoiceCase {
    const char* name;
    std::vector<DisplayAdapterRecord> adapters;
    bool considerSecondary;
    bool chosen;
    GUID adapter;
    GUID device;
    std::uint32_t depths;
    std::int32_t kind;
    std::uint8_t hardwareOnDefault;
};

TEST(ChooseDisplayDevice, TakesTheBestClassAndTheLastOfItsClass) {
    const GUID primary = {};
    const GUID second = Adapter(2);
    const std::vector<ChoiceCase> cases = {
        {"TnL before HAL and software",
         {Driver(primary, 1, {Device(kRgb, false, 0x100), Device(kHal, true, 0x200), Device(kTnL, true, 0x300)})},
         false, true, primary, kTnL, 0x300, 2, 1},
        {"HAL alone on the default driver",
         {Driver(primary, 1, {Device(kRgb, false, 0x100), Device(kHal, true, 0x200)})},
         false, true, primary, kHal, 0x200, 1, 1},
        {"a secondary adapter's HAL when secondary drivers count",
         {Driver(primary, 1, {Device(kRgb, false, 0x100)}), Driver(second, 0, {Device(kHal, true, 0x400)})},
         true, true, second, kHal, 0x400, 1, 0},
        {"the default's software device otherwise",
         {Driver(primary, 1, {Device(kRgb, false, 0x100)}), Driver(second, 0, {Device(kHal, true, 0x400)})},
         false, true, primary, kRgb, 0x100, 0, 1},
        {"the reference rasteriser as the last resort",
         {Driver(primary, 1, {Device(kRef, false, 0x500)})}, false, true, primary, kRef, 0x500, 0, 1},
        {"the last software device wins",
         {Driver(primary, 1, {Device(Adapter(7), false, 0x10), Device(Adapter(8), false, 0x20)})},
         false, true, primary, Adapter(8), 0x20, 0, 1},
        {"drivers without the windowed flag are not walked otherwise",
         {Driver(second, 0, {Device(kTnL, true, 0x300)})}, false, false, {}, {}, 0, 0, 0},
        {"an empty list", {}, true, false, {}, {}, 0, 0, 0},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayDeviceChoice out = {};
        ASSERT_EQ(ChooseDisplayDevice(c.adapters, c.considerSecondary, out), c.chosen);
        if (!c.chosen) continue;
        EXPECT_TRUE(IsEqualGUID(out.adapter, c.adapter));
        EXPECT_TRUE(IsEqualGUID(out.device, c.device));
        EXPECT_EQ(out.renderBitDepths, c.depths);
        EXPECT_EQ(out.deviceClass, c.kind);
        EXPECT_EQ(out.flag, c.hardwareOnDefault);
    }
}

// Wine on the test display: the primary driver (null GUID) and the adapter, and the primary's
// T&L HAL chosen; the primary reports the one mode of the screen.
TEST(EnumerateDisplayDevices, ListsWinesDriversAndChoosesTheDefaultTnLHal) {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_EQ(EnumerateDisplayDevices(false, true), 0);
    const std::vector<DisplayAdapterRecord>& adapters = DisplayDeviceList();
    ASSERT_GE(adapters.size(), 1u);
    EXPECT_EQ(adapters[0].GuidOrNull(), nullptr);
    EXPECT_EQ(adapters[0].flag, 1);
    EXPECT_FALSE(adapters[0].description.empty());
    EXPECT_FALSE(adapters[0].devices.empty());
    EXPECT_FALSE(adapters[0].modes.empty());
    for (std::size_t i = 1; i < adapters.size(); ++i) EXPECT_NE(adapters[i].GuidOrNull(), nullptr);
    const int width = GetSystemMetrics(SM_CXSCREEN);
    bool screenMode = false;
    for (const DisplayModeRecord& mode : adapters[0].modes)
        screenMode |= mode.width == static_cast<std::uint32_t>(width) && mode.bitsPerPixel == 32;
    EXPECT_TRUE(screenMode);
    DisplayDeviceChoice out = {};
    ASSERT_TRUE(ChooseDisplayDevice(out, false));
    EXPECT_TRUE(IsEqualGUID(out.adapter, GUID{}));
    EXPECT_TRUE(IsEqualGUID(out.device, kTnL));
    EXPECT_EQ(out.deviceClass, 2);
    FreeDisplayDeviceList();
    EXPECT_TRUE(DisplayDeviceList().empty());
    CoUninitialize();
}

// What a listing reports of each driver, for comparing two listings.
std::string Describe(const std::vector<DisplayAdapterRecord>& adapters) {
    std::string out;
    auto guid = [&](const GUID& id) {
        char text[40];
        std::snprintf(text, sizeof text, "%08lx-%04x-%04x", static_cast<unsigned long>(id.Data1), id.Data2,
                      id.Data3);
        out += text;
        for (unsigned char b : id.Data4) out += std::to_string(b) + ".";
    };
    for (const DisplayAdapterRecord& a : adapters) {
        out += "[";
        guid(a.id);
        out += " " + a.description + " / " + a.driverName + " flag " + std::to_string(a.flag) + " monitor " +
               std::to_string(reinterpret_cast<std::uintptr_t>(a.monitor)) + " caps " +
               std::to_string(a.hardwareCaps.dwCaps) + "," + std::to_string(a.hardwareCaps.dwCaps2) + " devices";
        for (const DisplayDeviceRecord& d : a.devices) {
            out += " ";
            guid(d.id);
            out += " " + d.name + (d.hardware ? " hw " : " sw ") + std::to_string(d.renderBitDepths);
        }
        out += " modes";
        for (const DisplayModeRecord& m : a.modes)
            out += " " + std::to_string(m.width) + "x" + std::to_string(m.height) + "x" +
                   std::to_string(m.bitsPerPixel) + "@" + std::to_string(m.refreshRate);
        out += "]";
    }
    return out;
}

std::string ListNow(bool emulationOnly, bool withModes) {
    EXPECT_EQ(EnumerateDisplayDevices(emulationOnly, withModes), 0);
    return Describe(DisplayDeviceList());
}

// The list start-up has made ahead on its thread is the list a listing at that call makes: with
// the modes or without, as the call asks. A call for emulation only lists anew, and a listing
// nobody took is dropped by Stop, leaving the list as it was.
TEST(EnumerateDisplayDevices, TheListMadeAheadIsTheListTheCallWouldMake) {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    const std::string withoutModes = ListNow(false, false);
    const std::string withModes = ListNow(false, true);
    const std::string emulation = ListNow(true, false);
    EXPECT_NE(withoutModes, withModes);
    EXPECT_FALSE(DisplayDeviceListingHeld());

    StartDisplayDeviceListing();
    EXPECT_TRUE(DisplayDeviceListingHeld());
    EXPECT_EQ(ListNow(false, false), withoutModes);
    EXPECT_FALSE(DisplayDeviceListingHeld());
    StartDisplayDeviceListing();
    StartDisplayDeviceListing();  // one listing at a time: the second start changes nothing
    EXPECT_EQ(ListNow(false, true), withModes);
    EXPECT_FALSE(DisplayDeviceListingHeld());
    StartDisplayDeviceListing();
    EXPECT_EQ(ListNow(true, false), emulation);
    EXPECT_FALSE(DisplayDeviceListingHeld());

    StartDisplayDeviceListing();
    StopDisplayDeviceListing();
    EXPECT_FALSE(DisplayDeviceListingHeld());
    EXPECT_EQ(Describe(DisplayDeviceList()), emulation);
    StopDisplayDeviceListing();
    FreeDisplayDeviceList();
    CoUninitialize();
}

// A listing held for the next call is what that call answers, once, with the modes or without as
// it asks, its answer too; a call for emulation only lists anew (the held listing goes, as the
// list made ahead does); Stop drops it; a listing started ahead comes before it.
TEST(EnumerateDisplayDevices, AListingHeldIsTakenAsTheListMadeAhead) {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    const std::string withoutModes = ListNow(false, false);
    const std::string emulation = ListNow(true, false);
    ASSERT_EQ(0, EnumerateDisplayDevices(false, true));
    const std::vector<DisplayAdapterRecord> listed = DisplayDeviceList();
    ASSERT_FALSE(listed.empty());
    const std::string withModes = Describe(listed);

    HoldDisplayDeviceListing(0, listed);
    EXPECT_TRUE(DisplayDeviceListingHeld());
    EXPECT_EQ(ListNow(true, false), emulation);
    EXPECT_FALSE(DisplayDeviceListingHeld());
    HoldDisplayDeviceListing(0, listed);
    EXPECT_EQ(ListNow(false, false), withoutModes);
    EXPECT_FALSE(DisplayDeviceListingHeld());
    EXPECT_EQ(ListNow(false, true), withModes);

    // One adapter and a failed answer: the call answers what was held, not a listing of its own.
    const std::vector<DisplayAdapterRecord> first(listed.begin(), listed.begin() + 1);
    HoldDisplayDeviceListing(-1, first);
    EXPECT_EQ(-1, EnumerateDisplayDevices(false, true));
    EXPECT_EQ(Describe(first), Describe(DisplayDeviceList()));

    HoldDisplayDeviceListing(-1, {});
    StopDisplayDeviceListing();
    EXPECT_FALSE(DisplayDeviceListingHeld());
    EXPECT_EQ(ListNow(false, true), withModes);

    HoldDisplayDeviceListing(-1, {});
    StartDisplayDeviceListing();
    EXPECT_EQ(ListNow(false, true), withModes);
    EXPECT_TRUE(DisplayDeviceListingHeld()) << "the held listing waits for the call after";
    EXPECT_EQ(-1, EnumerateDisplayDevices(false, true));
    EXPECT_TRUE(DisplayDeviceList().empty());
    FreeDisplayDeviceList();
    CoUninitialize();
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE

namespace SORAHANE_TEST_FILE {
namespace {

// What the listings' watch saw: each step with the thread it ran on.
struct WatchedStep {
    DWORD thread;
    DisplayListingStep step;
    bool begins;
};
CRITICAL_SECTION g_watchedLock;
std::vector<WatchedStep> g_watched;

void NoteStep(DisplayListingStep step, bool begins) {
    EnterCriticalSection(&g_watchedLock);
    g_watched.push_back({GetCurrentThreadId(), step, begins});
    LeaveCriticalSection(&g_watchedLock);
}

// The steps of one listing: the enumeration first, then each driver, every DirectDraw object made
// and released before the next is made, all on one thread; answers that thread.
DWORD CheckOneAtATime(const std::vector<WatchedStep>& steps) {
    EXPECT_GE(steps.size(), 4u) << "the enumeration and at least one driver";
    if (steps.empty()) return 0;
    EXPECT_EQ(kListingEnumeration, steps[0].step);
    int drivers = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(steps[0].thread, steps[i].thread) << "every object of a listing is made on its thread";
        EXPECT_EQ(i % 2 == 0, steps[i].begins) << "no object is made while another is held";
        if (i % 2 == 1) EXPECT_EQ(steps[i - 1].step, steps[i].step);
        if (i > 1 && steps[i].begins) {
            EXPECT_EQ(kListingDriver, steps[i].step);
            ++drivers;
        }
    }
    EXPECT_GE(drivers, 1);
    return steps[0].thread;
}

// Start-up's listing ahead and a listing on the caller's thread each make their DirectDraw
// objects one at a time, on one thread: Wine under qemu's emulation does not survive two being
// made at once.
TEST(EnumerateDisplayDevices, MakesOneDirectDrawObjectAtATime) {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    InitializeCriticalSection(&g_watchedLock);
    const DisplayListingWatch previous = SetDisplayListingWatch(NoteStep);

    StartDisplayDeviceListing();
    EXPECT_EQ(0, EnumerateDisplayDevices(false, true));
    EnterCriticalSection(&g_watchedLock);
    const std::vector<WatchedStep> ahead = g_watched;
    g_watched.clear();
    LeaveCriticalSection(&g_watchedLock);
    EXPECT_NE(GetCurrentThreadId(), CheckOneAtATime(ahead)) << "the listing ahead runs on a thread of its own";

    EXPECT_EQ(0, EnumerateDisplayDevices(false, false));
    EXPECT_EQ(GetCurrentThreadId(), CheckOneAtATime(g_watched));

    SetDisplayListingWatch(previous);
    g_watched.clear();
    DeleteCriticalSection(&g_watchedLock);
    FreeDisplayDeviceList();
    CoUninitialize();
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
