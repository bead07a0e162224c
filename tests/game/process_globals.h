// ProcessGlobals: the process-wide state the game code reads, taken at construction: the
// current DirectDraw and Direct3D devices, the command services (the graphics lookup and the
// devices, screens and parts the commands use), the published movie plug-ins and movie options,
// the math tables, the virtual file system, the desktop port, the running application, and the
// top-level windows of the calling thread.
//
// A fixture that sets any of them holds a ProcessGlobalsScope, which puts back what it found
// when it ends; every game test runs between a snapshot and a check (process_globals_guard.cpp),
// so a test that leaves one changed fails and the next starts from the state before.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/movie/movie_open.h"
#include "game/commands/command_services.h"
#include "game/commands/desktop_commands.h"
#include "game/commands/device_command_services.h"
#include "game/commands/screen_command_services.h"
#include "game/commands/ui_part_commands.h"

class Application;
class Direct3DDevice;
class DirectDrawDevice;
class VirtualFileSystem;
class MathTables;

namespace gametest {

class ProcessGlobals {
public:
    ProcessGlobals();

    // What differs now from the snapshot, one line each; empty when nothing does.
    std::string Changed() const;
    // Puts the values back (windows made since stay: they are reported, not destroyed, as their
    // procedures may belong to objects already gone).
    void Restore() const;

private:
    DirectDrawDevice* m_directDraw;
    Direct3DDevice* m_direct3D;
    CommandServices m_services;
    DeviceCommandServices m_deviceServices;
    ScreenCommandServices m_screenServices;
    UiPartCommandServices m_uiPartServices;
    MoviePlugins m_moviePlugins;
    std::uint8_t m_movieObjectOption;
    void (*m_movieOpenStepProbe)();
    void (*m_movieAllocationProbe)();
    MathTables* m_mathTables;
    VirtualFileSystem* m_fileSystem;
    DesktopPort m_desktop;
    Application* m_application;
    std::vector<HWND> m_windows;
};

class ProcessGlobalsScope {
public:
    ProcessGlobalsScope() = default;
    ~ProcessGlobalsScope() { m_saved.Restore(); }
    ProcessGlobalsScope(const ProcessGlobalsScope&) = delete;
    ProcessGlobalsScope& operator=(const ProcessGlobalsScope&) = delete;

private:
    ProcessGlobals m_saved;
};

}  // namespace gametest
