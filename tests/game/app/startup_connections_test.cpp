// What the running program has connected once it has started: the game is started as
// SORAHANE.exe starts it (the program's own screen device connected to the application, the
// framework's whole start-up, then the scripts), and each port, service and published pointer is
// read back from where the program's parts look for it. Whoever adds a port or a service that the
// start-up sets extends this list.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "effects/objects/effect_base.h"
#include "effects/objects/staff_roll_effect.h"
#include "effects/objects/subtractive_random.h"
#include "effects/transitions/screen_filters.h"
#include "effects/transitions/transition_routines.h"
#include "effects/transitions/transition_surface_port.h"
#include "framework/app/app_records.h"
#include "framework/plugins/effect_registry.h"
#include "game/commands/screen_command_services.h"
#include "graphics/device/direct3d_device.h"
#include "graphics/device/direct_draw_device.h"
#include "graphics/device/transition_effect_port.h"
#include "graphics/screen/game_screen_device.h"
#include "graphics/surfaces/direct_draw_screen.h"
#include "tests/game/app/game_app_fixture.h"
#include "tests/support/fake_direct_sound.h"

namespace gameapptest {
namespace {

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
};

// A game started in a window on the program's own screen device, through the framework's
// start-up, with its scripts started as the run starts them.
struct StartedProgram {
    GameScreenDevice screen;
    GameFolder game;
    testsupport::FakeDirectSound sound;
    std::unique_ptr<GameApp> app;
    std::int32_t start = -1;

    StartedProgram(const std::string& title, std::uint8_t presentationOption) : game(title) {
        game.appSys[18] = 0;
        game.user.blocks[0][kPresentationOption] = presentationOption;
        game.WriteFiles();
        game.WriteModule("MAIN", "stop\nret\n");
        sound.Install();
        app = std::make_unique<GameApp>(game);
        App().ConnectGameScreen(screen);
        start = App().Initialize();
        if (start == 0) scripts = App().StartScripts();
    }
    ~StartedProgram() {
        App().Exit(start);
        app.reset();
        AttachCommandScreenDevice(nullptr);
        testsupport::FakeDirectSound::Uninstall();
    }
    Application& App() { return *app->app; }

    std::int32_t scripts = -1;
};

std::vector<std::string> EffectNames(const EffectRegistry& registry) {
    std::vector<std::string> names;
    for (const EffectEntry& e : registry.Entries()) names.push_back(e.name);
    return names;
}

TEST(StartupConnections, TheRunningProgramConnectsItsPortsAndServices) {
    SavedStartupGlobals saved;
    for (const std::uint8_t option : {0, 1}) {
        SCOPED_TRACE("presentation option " + std::to_string(option));
        // The opposite of what the player chose, so that only the start-up can set it.
        DibBackBufferSwitch = option ? 0 : 1;
        {
            StartedProgram program("Connections" + std::to_string(option), option);
            ASSERT_EQ(0, program.start);
            ASSERT_EQ(0, program.scripts);
            Application& a = program.App();

            // The ten effects of the start-up, then the thirteen the script machine adds.
            const std::vector<std::string> names = {
                "bg_zoom", "bg_rot",   "bg_blur",   "bg_rast",   "bg_haze",  "bg_loop", "bg_cross", "bg_panime",
                "sp_panime", "bg_anime", "quake",   "noise",     "sp_cfade", "sp_change", "sp_parts", "sp_fade",
                "sp_gfade", "sp_loop",  "staff",    "paper",     "light",    "snow",    "rain"};
            EXPECT_EQ(names, EffectNames(a.Effects()));
            for (const std::string& name : names) {
                EffectObject* made = a.Effects().CreateByName(name.c_str());
                ASSERT_NE(nullptr, made) << name;
                EXPECT_STREQ(name.c_str(), made->Name());
                ReleaseObject(made);
            }
            EXPECT_EQ(&ScriptRandom(), EffectRandom());
            EXPECT_EQ(&ScriptRandom(), QuakeTransRandom());
            EXPECT_NE(nullptr, StaffRollMusic());

            EXPECT_NE(nullptr, CurrentTransitionSurfacePort());
            EXPECT_EQ(&RunTransitionEffect, RunTransitionEffectPort);

            EXPECT_EQ(&program.screen.Device(), CurrentDirectDrawDevice);
            EXPECT_EQ(&program.screen.Device(), CurrentDirect3DDevice);

            EXPECT_EQ(option, DibBackBufferSwitch) << "USER.CFG block 1 byte 23";
        }
        // The program's exit lets go of what points into it.
        EXPECT_EQ(nullptr, StaffRollMusic());
        EXPECT_EQ(nullptr, CurrentTransitionSurfacePort());
        EXPECT_EQ(nullptr, RunTransitionEffectPort);
        EXPECT_EQ(nullptr, CurrentDirectDrawDevice);
        EXPECT_EQ(nullptr, CurrentDirect3DDevice);
    }
}

TEST(StartupConnections, ANewRunFindsTheNamedEffectsOnce) {
    SavedStartupGlobals saved;
    StartedProgram program("ConnectionsRestart", 1);
    ASSERT_EQ(0, program.scripts);
    const std::size_t count = program.App().Effects().Entries().size();
    ASSERT_EQ(0, program.App().StartScripts()) << "a second engine, as after a restart of the run";
    EXPECT_EQ(count, program.App().Effects().Entries().size());
    EXPECT_NE(nullptr, StaffRollMusic()) << "the new engine's music";
}

}  // namespace
}  // namespace gameapptest
