// Addresses the engine hands to the scripts of a started game name script memory: the scripts
// read (and where they may, write) through them with the machine's own instructions, in the
// interpreted and in the compiled machine, and the run ends without the invalid-script message.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "game/interfaces/settings_files.h"
#include "game/script/script_engine.h"
#include "tests/game/app/game_app_fixture.h"

namespace gameapptest {
namespace {

std::int32_t NumberIn(VariableTable* table, std::uint32_t entry) {
    std::int32_t value = 0;
    if (table != nullptr && table->Data(entry) != nullptr) std::memcpy(&value, table->Data(entry), sizeof(value));
    return value;
}

// A game whose MAIN has run to its end (in the compiled machine when asked); `prepare` adds
// files to the game folder first.
struct RanGame {
    GameFolder game;
    std::unique_ptr<GameApp> app;

    RanGame(const std::string& title, bool compiled, const std::string& main,
            const std::function<void(GameFolder&)>& prepare)
        : game(title) {
        game.user.blocks[2][SettingsFiles::Block3::kCompiledScripts] = compiled ? 1 : 0;
        game.WriteFiles();
        game.WriteModule("MAIN", main);
        prepare(game);
        app = std::make_unique<GameApp>(game);
        EXPECT_EQ(0, app->app->Startup());
        app->app->RunOnce();  // starts the scripts and runs MAIN to its end
    }
    ScriptEngine* Engine() { return app->app->Engine(); }
};

// Variable 0 is a saved number (class 1) starting at 5, variable 1 an ordinary word the variable
// module relocates to point at variable 0, variable 2 where MAIN puts what it read through it.
// MAIN ends by storing 11 through variable 1, into the copy it points at.
TEST(ProgramScriptMemory, AWordRestoredFromAVariableCopyIsReadAndWrittenThrough) {
    const std::string tail =
        "copyptr var:1, var:2\n"
        "stptr 11, var:1\n"
        "ret\n"
        ".data\n"
        "classOne: .word 2, 0\n"
        "classZero: .word 1, 0\n"
        "one: .word var:1\n"
        "r: .word 0\n";
    const struct {
        const char* name;
        std::string main;
        bool saveCopy;  // else the choice copy
        std::int32_t read;
    } rows[] = {
        {"command 26: the save copy's ordinary variables", "mov 9, var:0\ncmd cmd:26, classZero, r\n" + tail, true, 5},
        {"command 29: the choice copy's ordinary variables",
         "mov 7, var:0\ncmd cmd:28, classOne, r\nmov 9, var:0\ncmd cmd:29, classZero, r\n" + tail, false, 7},
        {"command 30: one variable from the choice copy",
         "mov 7, var:0\ncmd cmd:28, classOne, r\nmov 9, var:0\ncmd cmd:30, one, r\n" + tail, false, 7},
    };
    int serial = 0;
    for (const bool compiled : {false, true}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (compiled ? ", compiled" : ", interpreted"));
            RanGame ran("VariableCopies" + std::to_string(serial++), compiled, row.main, [](GameFolder& game) {
                testsupport::SobUserVar vars;
                vars.AddNumber(1, 5);
                vars.AddNumber(0);
                vars.AddNumber(0);
                vars.relocations.push_back({4, 0});
                testsupport::WriteFile(game.Game() + "SCRIPT\\USER_VAR.SOB", vars.Bytes());
            });
            EXPECT_TRUE(ran.app->Boxes().empty()) << ran.app->Boxes().front().text;
            ScriptEngine* const engine = ran.Engine();
            ASSERT_NE(nullptr, engine);
            EXPECT_EQ(compiled, engine->Context().UsesCompiled());
            EXPECT_EQ(row.read, NumberIn(&engine->LiveVariables(), 2));
            EXPECT_EQ(9, NumberIn(&engine->LiveVariables(), 0));
            EXPECT_EQ(11, NumberIn(row.saveCopy ? engine->SaveCopy() : engine->AutoSaveCopy(), 0));
        }
    }
}

}  // namespace
}  // namespace gameapptest
