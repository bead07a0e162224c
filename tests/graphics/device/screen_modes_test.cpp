// The screen device's display-mode decisions on records: letterbox geometry, the search for the
// game's full-screen mode, the monitor list and the choice of monitor and depth.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/device/screen_device.h"
#include "graphics/device/screen_modes.h"
#include "graphics/surfaces/gdi_screen.h"
#include "tests/graphics/rect_helpers.h"

namespace SORAHANE_TEST_FILE {
namespace {

using graphicstest::SameRect;

// One row: display size w by h, game size gw by gh, then the expected answer and geometry. dest is
// compared only when letterbox is set, and the two bars only when bars is set. In dest the last
// two fields hold width and height, while the bars are ordinary rectangles with right and bottom
// edges.
struct LetterboxCase {
    std::int32_t w, h, gw, gh;
    bool allowSame;
    std::int32_t result;
    std::uint8_t letterbox, bars;
    RECT dest, bar1, bar2;
};

TEST(ScreenLetterbox, Cases) {
    // The smaller of the two scales wins. For 1280x1024 and a 640x480 game the scales are 2 and
    // 2.13, so the picture is 1280x960 and the 64 spare rows split into 32 above and 32 below. For
    // 1920x1080 the height decides with 2.25: 1440 wide, 240 columns on each side. 1024x768 has
    // the game's shape, so it gets no bars, and allowSame turns the letterbox off there
    // altogether. In the last row 1 >> 1 is 0, so the top bar is empty and the bottom one takes
    // the single spare row.
    const LetterboxCase cases[] = {
        {1280, 1024, 640, 480, false, 0, 1, 1, {0, 32, 1280, 960}, {0, 0, 1280, 32}, {0, 992, 1280, 1024}},
        {1920, 1080, 640, 480, false, 0, 1, 1, {240, 0, 1440, 1080}, {0, 0, 240, 1080}, {1680, 0, 1920, 1080}},
        {640, 480, 640, 480, false, -1, 0, 0, {}, {}, {}},
        {1024, 768, 640, 480, false, 0, 1, 0, {0, 0, 1024, 768}, {}, {}},
        {1024, 768, 640, 480, true, 0, 0, 0, {}, {}, {}},
        // Odd remainders split by an arithmetic shift.
        {640, 481, 640, 480, false, 0, 1, 1, {0, 0, 640, 480}, {0, 0, 640, 0}, {0, 480, 640, 481}},
    };
    for (const LetterboxCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        LetterboxGeometry g;
        ASSERT_EQ(c.result, ComputeLetterbox(g, c.w, c.h, c.gw, c.gh, c.allowSame));
        EXPECT_EQ(c.letterbox, g.letterbox);
        EXPECT_EQ(c.bars, g.bars);
        if (c.letterbox) {
            EXPECT_TRUE(SameRect(c.dest, g.dest));
            EXPECT_EQ(c.w, g.displayWidth);
            EXPECT_EQ(c.h, g.displayHeight);
        } else {
            // The row that answers -1 comes here too: although no letterbox is made, the display
            // size is still filled in with the game's size.
            EXPECT_EQ(c.gw, g.displayWidth);
            EXPECT_EQ(c.gh, g.displayHeight);
        }
        if (c.bars) {
            EXPECT_TRUE(SameRect(c.bar1, g.bar1));
            EXPECT_TRUE(SameRect(c.bar2, g.bar2));
        }
    }
}

TEST(ScreenLetterbox, NonPositiveSizesChangeNothing) {
    const std::int32_t sizes[][4] = {{0, 480, 640, 480}, {640, -1, 640, 480}, {640, 480, 0, 480}, {640, 480, 640, 0}};
    for (const auto& s : sizes) {
        LetterboxGeometry g;
        // 77 is a value none of the sizes would produce, so finding it again shows that a rejected
        // call wrote nothing.
        g.displayWidth = 77;
        EXPECT_EQ(1, ComputeLetterbox(g, s[0], s[1], s[2], s[3], false));
        EXPECT_EQ(77, g.displayWidth);
    }
    ScreenDevice device;
    ASSERT_EQ(0, device.SetGameSize(640, 480));
    ASSERT_EQ(0, device.SetLetterbox(1280, 1024, false));
    EXPECT_EQ(1, device.SetLetterbox(0, 1024, false));
    EXPECT_EQ(1280, device.displaySize.cx) << "a rejected size keeps the geometry";
    EXPECT_EQ(1, device.letterbox);
    // A rejected game size must likewise leave the earlier 640x480 in place, since the letterbox
    // was computed from it.
    EXPECT_EQ(1, device.SetGameSize(0, 480));
    EXPECT_EQ(640, device.gameRect.right);
}

// The 60 Hz default matters to the search tests: a row expects has60 unless its matching modes
// name another rate.
DisplayModeRecord Mode(std::uint32_t w, std::uint32_t h, std::uint32_t bits, std::uint32_t hz = 60) {
    return DisplayModeRecord{w, h, bits, hz};
}

// The search looks at modes of the game's width only and settles on one height: the aspect height
// if offered, else the game's height, else the last one listed. The depth mask and the 60 Hz flag
// are then gathered from the modes of that height alone. In the first row the 640x512 mode wins at
// 32 bits and 75 Hz, so neither 16 bits nor 60 Hz is reported although the 640x480 modes have
// them.
TEST(ScreenModeSearch, AspectHeightWinsElseGameHeightElseLastSeen) {
    struct Case {
        const char* name;
        std::vector<DisplayModeRecord> modes;
        std::int32_t aspect;
        std::int32_t height;
        std::uint32_t mask;
        std::uint8_t gameSize, has60;
    } cases[] = {
        {"aspect first", {Mode(640, 480, 16), Mode(640, 512, 32, 75), Mode(640, 480, 32)}, 512, 512,
         ModeDepthBit(32), 0, 0},
        {"game height", {Mode(640, 480, 16), Mode(640, 400, 32), Mode(800, 512, 32)}, 512, 480,
         ModeDepthBit(16), 1, 1},
        {"last seen", {Mode(640, 350, 8), Mode(640, 400, 32, 70), Mode(640, 400, 16)}, 512, 400,
         ModeDepthBit(32) | ModeDepthBit(16), 0, 1},
        {"no width", {Mode(800, 480, 32)}, 512, 0, 0, 0, 0},
        {"no known depth", {Mode(640, 480, 15)}, 512, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonitorModeEntry e;
        // A stale width shows that a search without a match resets the entry to 0 and does not
        // leave the old value standing.
        e.modeWidth = 5;
        SearchGameMode(c.modes, 640, 480, c.aspect, e);
        EXPECT_EQ(c.height, e.modeHeight);
        EXPECT_EQ(c.height ? 640 : 0, e.modeWidth);
        EXPECT_EQ(c.mask, e.depthMask);
        EXPECT_EQ(c.gameSize, e.modeIsGameSize);
        EXPECT_EQ(c.has60, e.has60Hz);
    }
}

MonitorRecord Monitor(std::uintptr_t handle, RECT rect, bool primary, const char* device, const char* adapter,
                      std::uint8_t depth = 32) {
    MonitorRecord r = {};
    r.monitor = reinterpret_cast<HMONITOR>(handle);
    r.depth = depth;
    r.rect = rect;
    r.work = rect;
    // The record starts zeroed and the copy stops one byte short of the buffer, so a name that is
    // too long is still terminated.
    std::strncpy(r.deviceName, device, sizeof(r.deviceName) - 1);
    std::strncpy(r.adapter, adapter, sizeof(r.adapter) - 1);
    r.primary = primary;
    return r;
}

// Builds a driver record; guidByte 0 makes the default driver, whose flag is 1 and ends up as
// driverWindowed in the entry. The software device stands before the hardware one, so a choice
// that simply took the first device would be noticed. guidByte is also written into the hardware
// device's GUID.
DisplayAdapterRecord Driver(std::uintptr_t monitor, unsigned char guidByte, std::vector<DisplayModeRecord> modes) {
    DisplayAdapterRecord d;
    d.id = GUID{};
    d.id.Data4[0] = guidByte;
    d.flag = guidByte == 0 ? 1 : 0;
    d.monitor = reinterpret_cast<HMONITOR>(monitor);
    d.modes = std::move(modes);
    DisplayDeviceRecord soft{GUID{1, 0, 0, {}}, "soft", 0x100, false};
    DisplayDeviceRecord hal{GUID{2, 0, 0, {guidByte}}, "hal", 0x500, true};
    d.devices = {soft, hal};
    return d;
}

// Filled by RecordingLister, which is a free function and has no object to keep its calls in. A
// test clears the list before it counts.
std::vector<std::string> listedNames;
std::vector<DisplayModeRecord> RecordingLister(const char* name) {
    listedNames.push_back(name);
    return {Mode(640, 480, 32)};
}

TEST(ScreenMonitors, EntriesPerMonitorWithTheirDrivers) {
    const std::vector<MonitorRecord> monitors = {
        Monitor(0x10, {0, 0, 1280, 1024}, true, "\\\\.\\DISPLAY1", "Card A"),
        Monitor(0x20, {1280, 0, 3200, 1080}, false, "\\\\.\\DISPLAY2", "Card B", 16),
        Monitor(0x30, {-800, 0, 0, 600}, false, "\\\\.\\DISPLAY3", "Card C"),
    };
    // The first driver has no monitor handle and serves the monitors that have no driver of their
    // own, here 0x10 and 0x30. The aspect heights come from the monitor's shape: 640 * 1024 / 1280
    // is 512 and 640 * 1080 / 1920 is 360, so the second monitor takes 360 although its driver
    // also lists the game's 480.
    const std::vector<DisplayAdapterRecord> drivers = {
        Driver(0, 0, {Mode(640, 512, 32), Mode(640, 512, 16)}),
        Driver(0x20, 7, {Mode(640, 360, 32), Mode(640, 480, 16)}),
    };
    ScreenDevice device;
    ASSERT_EQ(0, device.EnumDisplayModesFrom(monitors, drivers, 640, 480, true, nullptr));
    const std::vector<MonitorModeEntry>& e = device.Monitors();
    ASSERT_EQ(3u, e.size());
    EXPECT_EQ("Card A (Primary)", e[0].description);
    EXPECT_EQ("Card B", e[1].description);
    EXPECT_EQ(0, e[0].driverGuid.Data4[0]) << "no own driver: the default one";
    EXPECT_EQ(7, e[1].driverGuid.Data4[0]);
    EXPECT_EQ(2u, e[1].deviceGuid.Data1) << "the first hardware device";
    EXPECT_EQ(0x500u, e[1].deviceRenderDepths);
    EXPECT_EQ(1, e[0].driverWindowed);
    EXPECT_EQ(0, e[1].driverWindowed);
    EXPECT_EQ(512, e[0].modeHeight) << "aspect height of 1280x1024";
    EXPECT_EQ(360, e[1].modeHeight) << "aspect height of 1920x1080";
    EXPECT_EQ(16, e[1].currentDepth);
    EXPECT_EQ(1, device.useDirectDrawModes);

    // One monitor: no " (Primary)"; the modes by device name through the lister.
    listedNames.clear();
    ASSERT_EQ(0, device.EnumDisplayModesFrom({monitors[0]}, drivers, 640, 480, false, RecordingLister));
    EXPECT_EQ("Card A", device.Monitors()[0].description);
    ASSERT_EQ(1u, listedNames.size());
    EXPECT_EQ("\\\\.\\DISPLAY1", listedNames[0]);
    // The lister offers 640x480 alone, so the aspect height 512 is not found and the game's own
    // height is taken.
    EXPECT_EQ(480, device.Monitors()[0].modeHeight);
    EXPECT_EQ(0, device.useDirectDrawModes);

    // No default driver for a monitor without its own, or no monitors: -1 and an empty list.
    EXPECT_EQ(-1, device.EnumDisplayModesFrom(monitors, {drivers[1]}, 640, 480, true, nullptr));
    EXPECT_TRUE(device.Monitors().empty());
    EXPECT_EQ(-1, device.EnumDisplayModesFrom({}, drivers, 640, 480, true, nullptr));
    // An emptied list leaves nothing to choose from, and the selection reports that with 1 instead
    // of falling back to a first entry.
    EXPECT_EQ(1, device.SelectMonitor(true, nullptr, 0, 32, nullptr));
}

// Two monitors with a driver each. A is a 32-bit desktop offering the game's size at 16 and 32
// bits; B is a 16-bit desktop whose one mode of the game's width has 8 bits. The game size is set
// before the enumeration because the selection fits the letterbox to it.
class ScreenSelectMonitor : public ::testing::Test {
protected:
    void SetUp() override {
        m_monitors = {Monitor(0x10, {0, 0, 1280, 1024}, true, "\\\\.\\DISPLAY1", "A"),
                      Monitor(0x20, {1280, 0, 3200, 1080}, false, "\\\\.\\DISPLAY2", "B", 16)};
        m_drivers = {Driver(0x10, 1, {Mode(640, 480, 16), Mode(640, 480, 32)}),
                     Driver(0x20, 2, {Mode(640, 360, 8)})};
        ASSERT_EQ(0, m_device.SetGameSize(640, 480));
        ASSERT_EQ(0, m_device.EnumDisplayModesFrom(m_monitors, m_drivers, 640, 480, true, nullptr));
    }
    std::vector<MonitorRecord> m_monitors;
    std::vector<DisplayAdapterRecord> m_drivers;
    ScreenDevice m_device;
};

TEST_F(ScreenSelectMonitor, DepthFallsBackToThe32BitMode) {
    // A null handle with index 0 picks monitor A. It has no 24-bit mode, so the choice goes to 32
    // bits. Bits 0 and 2 of the mask checked below belong to the two depths A does offer.
    ASSERT_EQ(0, m_device.SelectMonitor(true, nullptr, 0, 24, &m_monitors));
    EXPECT_EQ(32, m_device.fullScreenDepth);
    EXPECT_EQ(1, m_device.changeModeForFullScreen);
    EXPECT_EQ(0, m_device.letterbox) << "a game-size mode needs no letterbox";
    EXPECT_EQ(640, m_device.displaySize.cx);
    EXPECT_EQ((1u << 0) | (1u << 2), m_device.m_modeDepthMask);
    EXPECT_EQ(1, m_device.m_modeHas60Hz);
    EXPECT_EQ(reinterpret_cast<HMONITOR>(0x10), m_device.monitorHandle);
}

TEST_F(ScreenSelectMonitor, NoUsableDepthOnlyMattersWithAModeChange) {
    // Monitor B offers 640x360 at 8 bits only.
    EXPECT_EQ(3, m_device.SelectMonitor(true, reinterpret_cast<HMONITOR>(0x20), 0, 32, &m_monitors));
    // Without a mode change the desktop's depth is used and the monitor's shape is fitted.
    ASSERT_EQ(0, m_device.SelectMonitor(false, reinterpret_cast<HMONITOR>(0x20), 0, 32, &m_monitors));
    EXPECT_EQ(0, m_device.changeModeForFullScreen);
    EXPECT_EQ(16, m_device.fullScreenDepth);
    // Without a mode change the letterbox is fitted to the desktop's 1920x1080: scale 2.25 gives a
    // picture 1440 wide that starts at column 240.
    EXPECT_EQ(1920, m_device.displaySize.cx);
    EXPECT_EQ(1, m_device.letterbox);
    EXPECT_TRUE(SameRect(RECT{240, 0, 1440, 1080}, m_device.letterboxDest));
}

// Index 1 is valid and shows that the index is used at all; 5 and -1 lie outside the two entries
// and fall back to entry 0. ProbeDesktop is stricter and answers 1 for an index past the end.
TEST_F(ScreenSelectMonitor, IndexOutOfRangePicksTheFirstEntry) {
    ASSERT_EQ(0, m_device.SelectMonitor(false, nullptr, 1, 0, &m_monitors));
    EXPECT_EQ(&m_device.Monitors()[1], m_device.CurrentMonitor());
    ASSERT_EQ(0, m_device.SelectMonitor(false, nullptr, 5, 0, &m_monitors));
    EXPECT_EQ(&m_device.Monitors()[0], m_device.CurrentMonitor());
    EXPECT_EQ(1280, m_device.displaySize.cx);
    EXPECT_TRUE(SameRect(RECT{0, 32, 1280, 960}, m_device.letterboxDest));
    ASSERT_EQ(0, m_device.SelectMonitor(false, nullptr, -1, 0, &m_monitors));
    EXPECT_EQ(&m_device.Monitors()[0], m_device.CurrentMonitor());
}

// ProbeDesktop answers 0 when the desktop can be used, 1 when there is no such monitor and 2 when
// the depth cannot be shown.
TEST_F(ScreenSelectMonitor, ProbeRefusesADepthTheMonitorCannotShow) {
    // Monitor A: a 32-bit desktop with 640x480 modes at 16 and 32 bits. Monitor B: a 16-bit
    // desktop whose only game-width mode is 640x360 at 8 bits. Monitor C (added): a palette desktop.
    m_monitors.push_back(Monitor(0x30, {-800, 0, 0, 600}, false, "\\\\.\\DISPLAY3", "C", 8));
    m_drivers.push_back(Driver(0x30, 3, {}));
    // The list made in SetUp does not hold monitor C, so it is built again.
    ASSERT_EQ(0, m_device.EnumDisplayModesFrom(m_monitors, m_drivers, 640, 480, true, nullptr));
    const HMONITOR a = reinterpret_cast<HMONITOR>(0x10);
    const HMONITOR b = reinterpret_cast<HMONITOR>(0x20);
    const HMONITOR c = reinterpret_cast<HMONITOR>(0x30);
    // Depth 0 accepts any usable depth. A handle goes before the index: the rows for B pass index
    // 0 and still get B's answers, for instance 0 for 16 bits, which A's 32-bit desktop refuses.
    // Where a mode change is asked for but the monitor has no mode of the game's width, as with C,
    // the desktop's own depth is judged, and 8 bits is refused even when 8 is what was asked for.
    const struct {
        const char* name;
        bool change;
        HMONITOR monitor;
        std::int32_t index;
        std::uint8_t depth;
        std::int32_t result;
    } rows[] = {
        {"a mode change to a depth the monitor offers", true, a, 0, 16, 0},
        {"a mode change at any depth", true, a, 0, 0, 0},
        {"a mode change to a depth it does not offer", true, a, 0, 24, 2},
        {"a mode change where only 8 bits are offered", true, b, 0, 0, 2},
        {"the desktop as it is at its own depth", false, b, 0, 16, 0},
        {"the desktop as it is at any usable depth", false, a, 0, 0, 0},
        {"the desktop as it is at another depth", false, a, 0, 16, 2},
        {"a palette desktop", false, c, 0, 0, 2},
        {"no mode of the game's size: the desktop decides", true, c, 0, 8, 2},
        {"by index", false, nullptr, 1, 16, 0},
        {"an index out of range", false, nullptr, 3, 0, 1},
        {"a handle the list does not hold: the first monitor", false, reinterpret_cast<HMONITOR>(0x99), 0, 32, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.result, m_device.ProbeDesktop(row.change, row.monitor, row.index, row.depth));
    }
    EXPECT_EQ(1, ScreenDevice().ProbeDesktop(false, a, 0, 0)) << "no monitors enumerated";
}

TEST(ScreenSelectMonitorDesktop, ModelessFullScreenOnThePlainDesktop) {
    // The real display: one monitor, no mode of an unusual width; without a mode change the
    // choice still succeeds with the desktop's own depth.
    HDC screen = GetDC(nullptr);
    const int desktopBits = GetDeviceCaps(screen, BITSPIXEL);
    ReleaseDC(nullptr, screen);
    ScreenDevice device;
    // 642 is a width that display modes are not expected to have, so the search finds nothing and
    // the mode change asked for below is dropped.
    ASSERT_EQ(0, device.SetGameSize(642, 480));
    std::vector<MonitorRecord> one = {Monitor(0x10, {0, 0, 1024, 768}, true, "", "X", 0)};
    ASSERT_EQ(0, device.EnumDisplayModesFrom(one, {Driver(0, 0, {})}, 642, 480, false, ListDisplaySettings));
    ASSERT_EQ(0, device.SelectMonitor(true, nullptr, 0, 16, nullptr));
    EXPECT_EQ(0, device.changeModeForFullScreen);
    EXPECT_EQ(desktopBits, device.fullScreenDepth);
    // No monitor records are passed to the selection, and the size is the real screen's, not the
    // 1024x768 of the record used for the listing.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), device.displaySize.cx);
}

std::vector<std::string> settingsNames;
// Per call: the width asked for, 0 for a reset to the registry's mode.
std::vector<DWORD> settingsWidths;
DWORD settingsWidth = 0;
LONG settingsAnswer = DISP_CHANGE_SUCCESSFUL;
// Takes the place of the system call and logs each request. settingsAnswer applies only to
// requests that carry a mode; a reset succeeds whatever it holds, so a refusal can be set up
// without also breaking the undo.
LONG WINAPI RecordingSettings(LPCSTR name, DEVMODEA* mode, HWND, DWORD, LPVOID) {
    settingsNames.push_back(name ? name : "(null)");
    settingsWidths.push_back(mode ? mode->dmPelsWidth : 0);
    if (mode) settingsWidth = mode->dmPelsWidth;
    return mode ? settingsAnswer : DISP_CHANGE_SUCCESSFUL;
}

// A change already in force is undone before the next one is tried, and an undo happens once. The
// log below is therefore: 800, its undo (0), 1024, its undo (0), the refused 640, then 800 on the
// other display and its undo by the destructor.
TEST(ScreenDisplaySettings, ChangeNamesTheDeviceAndIsUndoneOnce) {
    ScreenDisplaySettingsCall = RecordingSettings;
    settingsNames.clear();
    settingsWidths.clear();
    {
        ScreenDevice device;
        // With nothing changed there is nothing to undo: the answer is 1 and no request is made,
        // as the log begins with 800.
        EXPECT_EQ(1, device.RestoreDisplaySettings());
        ASSERT_EQ(0, device.ChangeDisplaySettings(800, 600, "\\\\.\\DISPLAY2"));
        EXPECT_EQ(800u, settingsWidth);
        ASSERT_EQ(0, device.ChangeDisplaySettings(1024, 768, "\\\\.\\DISPLAY2"));
        settingsAnswer = DISP_CHANGE_BADMODE;
        EXPECT_EQ(1, device.ChangeDisplaySettings(640, 480, "\\\\.\\DISPLAY2"));
        settingsAnswer = DISP_CHANGE_SUCCESSFUL;
        EXPECT_EQ(1, device.RestoreDisplaySettings()) << "the refused change left nothing to undo";
        ASSERT_EQ(0, device.ChangeDisplaySettings(800, 600, "\\\\.\\DISPLAY1"));
    }  // the destructor undoes the last change
    // The real call is put back only after the device is gone; otherwise the destructor's undo
    // would reach the actual display and be absent from the log.
    ScreenDisplaySettingsCall = ChangeDisplaySettingsExA;
    // Undoing puts back the mode in force before the change (the display itself never changed
    // here), not a reset to the registry's mode; for a device whose mode cannot be read (no
    // DISPLAY2 here) it resets.
    const DWORD before = static_cast<DWORD>(GetSystemMetrics(SM_CXSCREEN));
    const std::vector<DWORD> widths = {800, 0, 1024, 0, 640, 800, before};
    EXPECT_EQ(widths, settingsWidths);
    ASSERT_EQ(7u, settingsNames.size());
    EXPECT_EQ("\\\\.\\DISPLAY2", settingsNames[1]);
    EXPECT_EQ("\\\\.\\DISPLAY1", settingsNames[6]);
}

// Attaching a canvas sets the game size from it and pins it: a single release is refused with 3,
// and the releases of whole groups pass over it. Only attaching another canvas lifts the pin.
TEST(ScreenGameImage, AttachedCanvasSurvivesScriptReleasesUntilReplaced) {
    ScreenDevice device;
    GdiScreen* first = nullptr;
    GdiScreen* second = nullptr;
    ASSERT_EQ(0, device.CreateGdiScreen(&first, 40, 30, 32, 0));
    ASSERT_EQ(0, device.CreateGdiScreen(&second, 20, 10, 32, 0));
    ASSERT_EQ(0, device.AttachGameImage(first));
    EXPECT_EQ(40, device.gameRect.right);
    EXPECT_EQ(30, device.gameRect.bottom);
    EXPECT_EQ(3, device.ReleaseImage(static_cast<Surface*>(first))) << "pinned while attached";
    device.ReleaseDrawablesByOwner(0, 1);
    device.DestroyAllObjects();
    ASSERT_EQ(1, device.SurfaceCount()) << "only the attached canvas is left";
    EXPECT_EQ(first, device.GameImage());

    // The second canvas was not attached and went with the others, so its pointer is stale and
    // must be filled anew before use.
    ASSERT_EQ(0, device.CreateGdiScreen(&second, 20, 10, 32, 0));
    ASSERT_EQ(0, device.AttachGameImage(second));
    EXPECT_EQ(20, device.gameRect.right);
    EXPECT_EQ(0, device.ReleaseImage(static_cast<Surface*>(first))) << "the replaced canvas is unpinned";
    EXPECT_EQ(3, device.ReleaseImage(static_cast<Surface*>(second)));
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
