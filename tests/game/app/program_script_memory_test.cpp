// Addresses the engine hands to the scripts of a started game name script memory: the scripts
// read (and where they may, write) through them with the machine's own instructions, in the
// interpreted and in the compiled machine, and the run ends without the invalid-script message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "framework/archive/qpk_archive_format.h"
#include "framework/files/path_utilities.h"
#include "game/interfaces/settings_files.h"
#include "game/script/script_engine.h"
#include "tests/game/app/game_app_fixture.h"
#include "tools/content/qpk_writer.h"
#include "tools/content/voice_table_writer.h"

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

// The texts that commands 11 (the voice table's), 95 (the base directory), 135 (a file object's
// name), 150 (a listed name), 98 (a search folder), 112 (an archive entry's name) and 506 (a
// choice) answer: MAIN reads the first word of each through the answered address into variable 0
// and keeps the address in variable 1.
TEST(ProgramScriptMemory, TextsTheEngineAnswersAreReadThrough) {
    const struct {
        const char* name;
        std::string calls;
        std::string text;  // how the text ends; empty: the base directory
    } rows[] = {
        {"a voice's file name", "cmd cmd:11, voiceA3, p\n", "VOICE_A"},
        {"a voice's second text", "cmd cmd:11, voiceB4, p\n", "second"},
        {"the text of a marked voice without a second text", "cmd cmd:11, voiceA5, p\n", "\x81\x48\x81\x48\x81\x48"},
        {"a voice's first name", "cmd cmd:11, voiceB6, p\n", "bob"},
        {"the base directory", "cmd cmd:95, voiceA3, p\n", ""},
        {"a file object's name",
         "cmd cmd:124, voiceA3, fileArgs\ncmd cmd:127, fileArgs, r\ncmd cmd:135, fileArgs, p\n", "MAIN.SOB"},
        {"a listed name", "cmd cmd:149, listArgs, r\ncmd cmd:150, zero, p\n", "MAIN.SOB"},
        {"a search folder", "cmd cmd:96, folderArgs, r\ncmd cmd:98, last, p\n", "\\script\\"},
        {"an archive entry's name",
         "cmd cmd:106, namesOption, r\ncmd cmd:107, mountArgs, r\ncmd cmd:112, entryArgs, p\n", "dir\\b.txt"},
        {"a choice", "cmd cmd:501, choiceArgs, r\ncmd cmd:501, otherChoiceArgs, r\ncmd cmd:506, one, p\n",
         "second choice"},
    };
    int serial = 0;
    for (const bool compiled : {false, true}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (compiled ? ", compiled" : ", interpreted"));
            const std::string main = row.calls +
                                     "copyptr p, var:0\n"
                                     "copy p, var:1\n"
                                     "ret\n"
                                     ".data\n"
                                     "voiceA3: .word 0, 3\n"
                                     "voiceA5: .word 0, 5\n"
                                     "voiceB4: .word 1, 4\n"
                                     "voiceB6: .word 1, 6\n"
                                     "fileArgs: .word 0, mainFile\n"
                                     "listArgs: .word scriptFolder, mainPattern, 0, 0\n"
                                     "zero: .word 0\n"
                                     "one: .word 1\n"
                                     "last: .word -1\n"
                                     "folderArgs: .word scriptFolder, 1\n"
                                     "namesOption: .word 1, 0, 1\n"  // QPK archives are type 1 in the program
                                     "mountArgs: .word packFile, 5, 0, 1\n"
                                     "entryArgs: .word 5, 1\n"
                                     "choiceArgs: .word firstChoice\n"
                                     "otherChoiceArgs: .word secondChoice\n"
                                     "p: .word 0\n"
                                     "r: .word 0\n"
                                     "mainFile: .text \"SCRIPT\\\\MAIN.SOB\"\n"
                                     "scriptFolder: .text \"SCRIPT\"\n"
                                     "mainPattern: .text \"MAIN.*\"\n"
                                     "packFile: .text \"SCRIPT\\\\PACK.QPK\"\n"
                                     "firstChoice: .text \"first choice\"\n"
                                     "secondChoice: .text \"second choice\"\n";
            RanGame ran("HandedTexts" + std::to_string(serial++), compiled, main, [](GameFolder& game) {
                testsupport::SobUserVar vars;
                vars.AddNumber(0);
                vars.AddNumber(0);
                testsupport::WriteFile(game.Game() + "SCRIPT\\USER_VAR.SOB", vars.Bytes());
                testsupport::VoiceInf voices;
                voices.folder = "VOICE";
                voices.voices.push_back({"VOICE_A", 1, "", {"alice"}});
                voices.voices.push_back({"VOICE_B", -1, "second", {"bob", "robert"}});
                testsupport::WriteFile(game.Game() + "SCRIPT\\VOICEINF.DAT", voices.Bytes());
                testsupport::QpkWriter pack;
                pack.Add("a.txt", std::string("alpha"));
                pack.Add("dir\\b.txt", std::string("beta"));
                ASSERT_TRUE(pack.Write(game.Game() + "SCRIPT\\PACK.QPK"));
            });
            // The load-names option of QPK archives, which MAIN sets, is process-wide.
            const std::uint32_t noNames[2] = {0, 0};
            QpkSetOption(noNames);
            EXPECT_TRUE(ran.app->Boxes().empty()) << ran.app->Boxes().front().text;
            ScriptEngine* const engine = ran.Engine();
            ASSERT_NE(nullptr, engine);
            EXPECT_EQ(compiled, engine->Context().UsesCompiled());
            const std::uint32_t address = static_cast<std::uint32_t>(NumberIn(&engine->LiveVariables(), 1));
            ASSERT_NE(0u, address);
            const std::string text = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(address));
            const std::string ending = row.text.empty() ? std::string(GetBaseDirectory()) : row.text;
            ASSERT_GE(text.size(), ending.size());
            EXPECT_EQ(ending, text.substr(text.size() - ending.size()));
            std::uint32_t firstWord = 0;
            std::memcpy(&firstWord, text.c_str(), std::min<std::size_t>(4, text.size() + 1));
            EXPECT_EQ(firstWord, static_cast<std::uint32_t>(NumberIn(&engine->LiveVariables(), 0)));
        }
    }
}

}  // namespace
}  // namespace gameapptest
