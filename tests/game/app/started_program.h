// A game started as SORAHANE.exe starts it: the program's own screen device connected to the
// application, the framework's whole start-up in a window, then the scripts. The globals the
// start-up and the scripts set are kept by SavedStartupGlobals and put back after.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "effects/objects/effect_base.h"
#include "effects/objects/staff_roll_effect.h"
#include "effects/transitions/screen_filters.h"
#include "effects/transitions/transition_surface_port.h"
#include "framework/app/app_records.h"
#include "framework/display/display_device_list.h"
#include "framework/runtime/kept_address_space.h"
#include "framework/interfaces/task_scheduling.h"
#include "game/commands/screen_command_services.h"
#include "game/interfaces/settings_files.h"
#include "graphics/device/direct3d_device.h"
#include "graphics/device/direct_draw_device.h"
#include "graphics/device/transition_effect_port.h"
#include "graphics/screen/game_screen_device.h"
#include "graphics/surfaces/direct_draw_screen.h"
#include "tests/game/app/game_app_fixture.h"
#include "tests/support/fake_direct_sound.h"
#include "tests/support/fake_display_source.h"

namespace gameapptest {

// The globals the start-up and the scripts set, as they were before the test, put back after.
class SavedStartupGlobals {
public:
    ~SavedStartupGlobals() {
        SetEffectRandom(m_effectRandom);
        SetQuakeTransRandom(m_quakeRandom);
        SetStaffRollMusic(m_staffMusic);
        SetTransitionSurfacePort(m_surfacePort);
        RunTransitionEffectPort = m_runPort;
        CurrentDirectDrawDevice = m_directDraw;
        CurrentDirect3DDevice = m_direct3D;
        DibBackBufferSwitch = m_dib;
        kept_address_space::SetReleaser(m_releaser);
        std::set_new_handler(m_newHandler);
    }

private:
    SubtractiveRandom* m_effectRandom = EffectRandom();
    SubtractiveRandom* m_quakeRandom = QuakeTransRandom();
    StaffMusic* m_staffMusic = StaffRollMusic();
    TransitionSurfacePort* m_surfacePort = CurrentTransitionSurfacePort();
    TransitionEffectFunction m_runPort = RunTransitionEffectPort;
    DirectDrawDevice* m_directDraw = CurrentDirectDrawDevice;
    Direct3DDevice* m_direct3D = CurrentDirect3DDevice;
    std::uint8_t m_dib = DibBackBufferSwitch;
    kept_address_space::Releaser m_releaser = kept_address_space::CurrentReleaser();
    std::new_handler m_newHandler = std::get_new_handler();
};

// A hand inside the started program's frames: a task on one of its schedulers, which the frame
// function runs (inside a scenario run's waits too). `turn` runs at each run of the scheduler and
// answers true when the hand is done; the scheduler owns the task.
class FrameHand final : public ScheduledTask {
public:
    explicit FrameHand(std::function<bool()> turn) : m_turn(std::move(turn)) {}
    void* XM_METHOD DeletingDestructor(std::uint32_t flags) override {
        if (flags & 1) delete this;
        return this;
    }
    std::int32_t XM_METHOD Step(std::uint32_t) override { return m_turn() ? 1 : 0; }
    void XM_METHOD Finish() override {}

private:
    std::function<bool()> m_turn;
};

// Counts the deactivations of one window, seen by a hook on the window's thread before its
// window procedure: whether focus went between posting keys and the frame that read them, even
// when it came back in between. One window at a time; the hook goes with the watch.
class DeactivationWatch {
public:
    explicit DeactivationWatch(HWND window) {
        s_window = window;
        s_count = 0;
        s_hook = SetWindowsHookExA(WH_CALLWNDPROC, Hook, nullptr, GetWindowThreadProcessId(window, nullptr));
    }
    ~DeactivationWatch() {
        if (s_hook) UnhookWindowsHookEx(s_hook);
        s_hook = nullptr;
        s_window = nullptr;
    }
    DeactivationWatch(const DeactivationWatch&) = delete;
    DeactivationWatch& operator=(const DeactivationWatch&) = delete;

    static std::uint32_t Count() { return s_count; }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && message->hwnd == s_window && message->message == WM_ACTIVATE
            && LOWORD(message->wParam) == WA_INACTIVE)
            ++s_count;
        return CallNextHookEx(s_hook, code, wParam, lParam);
    }

    static inline HHOOK s_hook = nullptr;
    static inline HWND s_window = nullptr;
    static inline std::uint32_t s_count = 0;
};

// The width of the monitor the application tests fake, and the tests' own display.
constexpr int kFakeMonitorWidth = 1024;
constexpr RECT kTestDisplay = {0, 0, 1280, 1024};

// The display drivers as start-up lists them, listed once for the test program and held for
// each start-up, which takes them as the program takes the list it made ahead: on Wine a listing
// makes a Direct3D instance with an OpenGL context for each driver, which under the i386
// emulation was two thirds of a start's time.
inline void HoldDriversListedOnce() {
    static const std::pair<std::int32_t, std::vector<DisplayAdapterRecord>> listed = [] {
        const HRESULT com = CoInitialize(nullptr);
        const std::int32_t result = EnumerateDisplayDevices(false, true);
        std::vector<DisplayAdapterRecord> adapters = DisplayDeviceList();
        FreeDisplayDeviceList();
        if (SUCCEEDED(com)) CoUninitialize();
        return std::make_pair(result, std::move(adapters));
    }();
    HoldDisplayDeviceListing(listed.first, listed.second);
}

// MAIN stops once and ends; `presentationOption` is USER.CFG block 1 byte 23. The game draws
// without a display canvas, onto the device's DirectDraw back buffer.
struct StartedProgram {
    GameScreenDevice screen;
    GameFolder game;
    testsupport::FakeDirectSound sound;
    std::unique_ptr<GameApp> app;
    std::int32_t start = -1;

    // `prepare` may change the game folder (MAIN too) before the settings files are written.
    // `clock`: the frames' clock (the system's when null). `sources` may change what the
    // application is made over (its dialogs, its machine) before it is made.
    StartedProgram(const std::string& title, std::uint8_t presentationOption,
                   const std::function<void(GameFolder&)>& prepare = nullptr, Clock* clock = nullptr,
                   const std::function<void(GameApp&)>& sources = nullptr)
        : game(title) {
        game.appSys[18] = 0;
        game.user.blocks[0][kPresentationOption] = presentationOption;
        game.user.blocks[0][kDisplayCanvas] = 0;
        game.WriteModule("MAIN", "stop\nret\n");
        if (prepare) prepare(game);
        game.WriteFiles();
        sound.Install();
        app = std::make_unique<GameApp>(game, clock);
        // A window as wide as the fake monitor (a TGS game's 1024 x 576 with its frame) does not
        // fit there, and the game would start full screen, which the tests' Wine under the i386
        // emulation does not survive: such a game has a monitor of the tests' display's size.
        const int width = game.appSys[SettingsFiles::AppSys::kGameWidth] |
                          game.appSys[SettingsFiles::AppSys::kGameWidth + 1] << 8;
        if (width >= kFakeMonitorWidth) {
            testsupport::FakeMonitor& monitor = app->parts.display.monitors.at(0);
            monitor.rect = monitor.work = kTestDisplay;
        }
        // The program folder is the test program's, where the build puts qmxgl.dll as the
        // game ships it beside SORAHANE.exe.
        char path[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, path, MAX_PATH);
        const std::string module = path;
        app->sources.startup.programFolder = module.substr(0, module.find_last_of('\\') + 1);
        if (sources) sources(*app);
        app->Remake();
        App().ConnectGameScreen(screen);
        HoldDriversListedOnce();
        start = app->Initialize();
        if (start == 0) {
            deactivations = std::make_unique<DeactivationWatch>(App().MainWindow().Handle());
            scripts = App().StartScripts();
        }
    }
    ~StartedProgram() {
        deactivations.reset();
        App().Exit(start);
        app.reset();
        AttachCommandScreenDevice(nullptr);
        testsupport::FakeDirectSound::Uninstall();
        StopDisplayDeviceListing();
        if (afterRun) afterRun();
    }
    Application& App() { return *app->app; }

    // Keys reach the game as window messages (with their scan codes), taken in by the next frame.
    // They are read only while the window is active: another program that takes the foreground
    // (each game another test starts does) deactivates it, and the input manager then lets go of
    // every key it holds. So a test posts keys only when ReadyForKeys (scene_program.h's
    // KeyPress) and asks Deactivations whether focus went before the keys were read.
    void KeyDown(WPARAM key) { PostKey(WM_KEYDOWN, key, 1); }
    void KeyUp(WPARAM key) { PostKey(WM_KEYUP, key, 1 | 1 << 30 | 1u << 31); }
    // True when the game window is in front and its input manager active; else asks for the
    // front, which the next frames' messages bring.
    bool ReadyForKeys() {
        const HWND window = App().MainWindow().Handle();
        if (GetForegroundWindow() == window && App().Input().IsActive()) return true;
        SetForegroundWindow(window);
        SetActiveWindow(window);
        SetFocus(window);
        return false;
    }
    // How often the game window was deactivated since it started.
    std::uint32_t Deactivations() const { return DeactivationWatch::Count(); }
    // Puts a hand into every frame from now on.
    void AddFrameHand(std::function<bool()> turn) {
        App().LayerScheduler().Add(new FrameHand(std::move(turn)));
    }
    // Puts a hand into every turn of the frame loop, on the loop's own (sound) scheduler: unlike a
    // frame hand it goes on while a script has paused or cancelled every layer task (215, 213).
    // A turn comes more often than a frame.
    void AddLoopHand(std::function<bool()> turn) {
        App().SoundScheduler().Add(new FrameHand(std::move(turn)));
    }

    std::int32_t scripts = -1;
    std::unique_ptr<DeactivationWatch> deactivations;
    // Runs when the run has ended and the application is gone, while the game folder is still
    // there (what the end of the run wrote can be read).
    std::function<void()> afterRun;

private:
    void PostKey(UINT message, WPARAM key, LPARAM flags) {
        const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyA(static_cast<UINT>(key), 0)) << 16;
        PostMessageA(App().MainWindow().Handle(), message, key, scan | flags);
    }
};

}  // namespace gameapptest
