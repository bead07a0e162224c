// Every game test runs between a snapshot of the process-wide state and a check of it (see
// process_globals.h): a test that leaves something changed fails, and the state is put back
// before the next test starts.
#include <gtest/gtest.h>

#include "framework/files/virtual_file_system.h"
#include "game/app/application.h"
#include "game/commands/movie_commands.h"
#include "graphics/compose/math_tables.h"
#include "graphics/device/direct3d_device.h"
#include "graphics/device/direct_draw_device.h"
#include "tests/game/process_globals.h"

namespace gametest {

namespace {

// The calling thread's top-level windows of classes this program registered (Wine's own helper
// windows, made once on first use, stay out).
BOOL CALLBACK AddProgramWindow(HWND window, LPARAM list) {
    // The module that registered the window's class is compared with the running executable, so
    // windows of classes registered by system libraries are passed over.
    if (reinterpret_cast<HMODULE>(GetClassLongPtrA(window, GCLP_HMODULE)) == GetModuleHandleA(nullptr))
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    // Returning FALSE would end the enumeration at the first window.
    return TRUE;
}

// The address of the local vector travels through the LPARAM. That works because EnumThreadWindows
// makes its callbacks before it returns.
std::vector<HWND> ProgramWindows() {
    std::vector<HWND> windows;
    EnumThreadWindows(GetCurrentThreadId(), &AddProgramWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

// These overloads compare field by field, so a field added to one of the structs must be added
// here as well, or a change to it goes unreported.
bool Same(const CommandServices& a, const CommandServices& b) {
    return a.graphics == b.graphics && a.parts == b.parts && a.sprites == b.sprites && a.window == b.window &&
           a.glide == b.glide;
}
bool Same(const DeviceCommandServices& a, const DeviceCommandServices& b) {
    return a.screen == b.screen && a.fonts == b.fonts && a.images == b.images &&
           a.effectScheduler == b.effectScheduler && a.effects == b.effects && a.settings == b.settings;
}
bool Same(const ScreenCommandServices& a, const ScreenCommandServices& b) {
    return a.device == b.device && a.transitions == b.transitions;
}
bool Same(const UiPartCommandServices& a, const UiPartCommandServices& b) {
    return a.panel == b.panel && a.group == b.group && a.app == b.app && a.captureWindow == b.captureWindow;
}
bool Same(const MoviePlugins& a, const MoviePlugins& b) {
    return a.sprite == b.sprite && a.prim == b.prim && a.window == b.window && a.fileSystem == b.fileSystem &&
           a.screen == b.screen;
}

// Holds one snapshot per test. GoogleTest calls OnTestStart before it builds the fixture and
// OnTestEnd after it has destroyed it, so a ProcessGlobalsScope in the fixture has already put its
// values back when the check runs.
class ProcessGlobalsGuard final : public ::testing::EmptyTestEventListener {
public:
    // The constructor of ProcessGlobals is what takes the snapshot, so each test needs a new
    // object.
    void OnTestStart(const ::testing::TestInfo&) override { m_saved = new ProcessGlobals; }
    void OnTestEnd(const ::testing::TestInfo&) override {
        if (!m_saved) return;
        // The comparison has to come before Restore(), which would wipe out the differences to be
        // reported.
        const std::string changed = m_saved->Changed();
        if (!changed.empty()) ADD_FAILURE() << "the test left process-wide state changed:\n" << changed;
        m_saved->Restore();
        delete m_saved;
        m_saved = nullptr;
    }

private:
    ProcessGlobals* m_saved = nullptr;
};

// The initialiser runs before main, so linking this file in is enough to install the guard, and
// GoogleTest owns the listener from then on. End events reach listeners in reverse order, so the
// guard, appended after the default printer, adds its failure before the printer gives the test's
// verdict.
const bool kGuardInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessGlobalsGuard);
    return true;
}();

}  // namespace

// The service structs are copied by value, but the pointers in them and the device pointers are
// copied as they are: a change inside an object they point to is not noticed.
ProcessGlobals::ProcessGlobals()
    : m_directDraw(CurrentDirectDrawDevice),
      m_direct3D(CurrentDirect3DDevice),
      m_services(Services()),
      m_deviceServices(DeviceServices()),
      m_screenServices(ScreenServices()),
      m_uiPartServices(UiPartServices()),
      m_moviePlugins(PublishedMoviePlugins()),
      m_movieObjectOption(g_movieObjectOption),
      m_movieOpenStepProbe(g_movieOpenStepProbe),
      m_movieAllocationProbe(g_movieAllocationProbe),
      m_mathTables(g_mathTables),
      m_fileSystem(g_virtualFileSystem),
      m_desktop(DesktopOfCommands()),
      m_application(Application::Current()),
      m_windows(ProgramWindows()) {}

std::string ProcessGlobals::Changed() const {
    std::string changed;
    // Adds the name on a line of its own when the comparison failed. An empty string therefore
    // means that nothing differed.
    const auto note = [&changed](bool same, const char* name) {
        if (!same) changed += std::string(name) + "\n";
    };
    note(m_directDraw == CurrentDirectDrawDevice, "CurrentDirectDrawDevice");
    note(m_direct3D == CurrentDirect3DDevice, "CurrentDirect3DDevice");
    note(Same(m_services, Services()), "Services()");
    note(Same(m_deviceServices, DeviceServices()), "DeviceServices()");
    note(Same(m_screenServices, ScreenServices()), "ScreenServices()");
    note(Same(m_uiPartServices, UiPartServices()), "UiPartServices()");
    note(Same(m_moviePlugins, PublishedMoviePlugins()), "PublishedMoviePlugins()");
    note(m_movieObjectOption == g_movieObjectOption, "g_movieObjectOption");
    note(m_movieOpenStepProbe == g_movieOpenStepProbe, "g_movieOpenStepProbe");
    note(m_movieAllocationProbe == g_movieAllocationProbe, "g_movieAllocationProbe");
    note(m_mathTables == g_mathTables, "g_mathTables");
    note(m_fileSystem == g_virtualFileSystem, "g_virtualFileSystem");
    note(m_application == Application::Current(), "Application::Current()");
    // Only windows missing from the snapshot are reported; one that has been closed since then is
    // no difference.
    for (HWND window : ProgramWindows()) {
        bool before = false;
        for (HWND old : m_windows) before = before || old == window;
        if (before) continue;
        // GetClassNameA cuts a longer name to fit and ends it with a zero, so the text can be
        // appended as it is.
        char className[64] = {};
        GetClassNameA(window, className, sizeof(className));
        changed += std::string("a window of class ") + className + " left open\n";
    }
    return changed;
}

// Plain assignments, so a second call changes nothing more; a scope and the guard may both restore
// after one test. An object that a test published is replaced here, not freed.
void ProcessGlobals::Restore() const {
    CurrentDirectDrawDevice = m_directDraw;
    CurrentDirect3DDevice = m_direct3D;
    Services() = m_services;
    DeviceServices() = m_deviceServices;
    ScreenServices() = m_screenServices;
    UiPartServices() = m_uiPartServices;
    PublishedMoviePlugins() = m_moviePlugins;
    g_movieObjectOption = m_movieObjectOption;
    g_movieOpenStepProbe = m_movieOpenStepProbe;
    g_movieAllocationProbe = m_movieAllocationProbe;
    g_mathTables = m_mathTables;
    g_virtualFileSystem = m_fileSystem;
    DesktopOfCommands() = m_desktop;
}

}  // namespace gametest
