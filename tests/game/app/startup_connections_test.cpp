// What the running program has connected once it has started as SORAHANE.exe starts
// (started_program.h), and each port, service and published pointer is
// read back from where the program's parts look for it. Whoever adds a port or a service that the
// start-up sets extends this list.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "effects/objects/subtractive_random.h"
#include "effects/transitions/transition_routines.h"
#include "framework/plugins/effect_registry.h"
#include "tests/game/app/started_program.h"

namespace gameapptest {
namespace {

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
