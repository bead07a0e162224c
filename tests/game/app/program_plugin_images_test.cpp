// A plug-in's image holds texts for the scripts only while the plug-in is loaded as one. Each
// plug-in host is asked by a script to load a module the process already has and that offers no
// plug-in's exports (the program itself, the system's kernel32.dll): the load fails, and the
// module's bytes stay no text to the scripts (63 answers 0 for its "MZ", 67 refuses it as a
// format). The test sound plug-in is the control: its text is read while it is loaded, and no
// longer once the script unloads it.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "game/script/script_engine.h"
#include "tests/framework/plugin_test_files.h"
#include "tests/game/app/started_program.h"
#include "tests/game/commands/script_call_program.h"
#include "tools/content/content_files.h"
#include "tools/content/sob_assembler.h"

namespace gameapptest {
namespace {

constexpr int kVariables = 8;

std::string ModuleFile(HMODULE module) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(module, path, MAX_PATH);
    return path;
}

// The call program as the game's MAIN, with kVariables number variables for its answers.
void WritePlugInMain(GameFolder& game, const commandtest::CallProgram& program, testsupport::SobModule* module) {
    testsupport::SobUserVar vars;
    for (int i = 0; i < kVariables; ++i) vars.AddNumber(0);
    testsupport::WriteFile(game.Game() + "SCRIPT\\USER_VAR.SOB", vars.Bytes());
    *module = testsupport::AssembleSob(program.Source());
    testsupport::WriteFile(game.Game() + "SCRIPT\\MAIN.SOB", module->Sob0());
}

std::int32_t Number(StartedProgram& started, std::uint32_t entry) {
    std::int32_t value = 0;
    std::memcpy(&value, started.App().Engine()->LiveVariables().Data(entry), sizeof value);
    return value;
}

// Starts a game whose MAIN loads `file` with the host's command `load` into var:0, then probes
// `probe` (the module's first bytes, "MZ"): 63's answer into var:1, 67's into var:2.
void PlayFailedLoad(const char* title, int load, const std::string& file, HMODULE probe, std::int32_t* loaded,
                    std::int32_t* length, std::int32_t* formatted) {
    SavedStartupGlobals saved;
    testsupport::SobModule module;
    StartedProgram started(title, 1, [&](GameFolder& game) {
        commandtest::CallProgram p;
        const std::string word = std::to_string(reinterpret_cast<std::uintptr_t>(probe));
        p.Call(load, {p.Text(file)}, "var:0");
        p.Call(63, {word}, "var:1");
        p.Call(67, {p.Buffer(64), word}, "var:2");
        p.Line("stop");
        WritePlugInMain(game, p, &module);
    });
    ASSERT_EQ(0, started.start);
    ASSERT_EQ(0, started.scripts);
    ASSERT_EQ(kStepYielded, started.App().Engine()->Step());
    *loaded = Number(started, 0);
    *length = Number(started, 1);
    *formatted = Number(started, 2);
}

TEST(ProgramPluginImages, AFailedLoadLeavesTheModuleItNamedNoText) {
    const HMODULE program = GetModuleHandleA(nullptr);
    const HMODULE kernel = GetModuleHandleA("kernel32.dll");
    ASSERT_NE(nullptr, kernel);
    const struct {
        int load;
        const char* host;
    } hosts[] = {{103, "archive"}, {116, "Susie"}, {205, "image"}, {598, "sound"}};
    const struct {
        const char* what;
        HMODULE module;
    } modules[] = {{"the program", program}, {"kernel32.dll", kernel}};
    for (const auto& host : hosts) {
        for (const auto& named : modules) {
            SCOPED_TRACE(std::string(host.host) + " host, " + named.what);
            std::int32_t loaded = 0;
            std::int32_t length = -1;
            std::int32_t formatted = 0;
            const std::string title = "FailedLoad" + std::to_string(host.load) + (named.module == program ? "P" : "K");
            PlayFailedLoad(title.c_str(), host.load, ModuleFile(named.module), named.module, &loaded, &length,
                           &formatted);
            EXPECT_EQ(3, loaded) << "the module loads, and lacks the plug-in's exports";
            EXPECT_EQ(0, length) << "63 of its first bytes";
            EXPECT_EQ(-1, formatted) << "67 with its first bytes as the format";
        }
    }
}

// The control of the probes: a plug-in that loaded answers a text of its own image, read while it
// stays loaded and refused once the script unloaded it (600 of its type).
TEST(ProgramPluginImages, APlugInsTextIsReadWhileItIsLoadedAndRefusedOnceUnloaded) {
    SavedStartupGlobals saved;
    testsupport::SobModule module;
    StartedProgram started("PlugInUnloaded", 1, [&](GameFolder& game) {
        CreateDirectoryA((game.Game() + "plugin").c_str(), nullptr);
        ASSERT_TRUE(plugintest::CopyPlugin("test_sound.SLL", game.Game() + "plugin\\test_sound.SLL"));
        commandtest::CallProgram p;
        p.Call(601, {"100", "-1"}, "var:0");
        p.Call(63, {"@var:0"}, "var:1");
        p.Call(600, {"100"});
        p.Call(63, {"@var:0"}, "var:2");
        p.Line("stop");
        WritePlugInMain(game, p, &module);
    });
    ASSERT_EQ(0, started.start);
    ASSERT_EQ(0, started.scripts);
    ASSERT_EQ(kStepYielded, started.App().Engine()->Step());
    ASSERT_NE(-2, Number(started, 0)) << "the plug-in is loaded";
    EXPECT_EQ(static_cast<std::int32_t>(std::strlen("from the plug-in")), Number(started, 1)) << "while loaded";
    EXPECT_EQ(0, Number(started, 2)) << "once unloaded";
}

}  // namespace
}  // namespace gameapptest
