// What the player keeps across runs of the started program: the folder text of USER.CFG and the
// persistent variable file, each through a whole run as SORAHANE.exe makes it (start-up, the
// scripts, the end of the run).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/app/settings_records.h"
#include "game/script/script_engine.h"
#include "tests/game/app/started_program.h"
#include "tools/content/byte_words.h"
#include "tools/content/voice_table_writer.h"

namespace gameapptest {
namespace {

using Bytes = std::vector<std::uint8_t>;

// USER.CFG holds three blocks, each after its 16-bit length, then the folder text.
constexpr std::size_t kFolderPart = 2 + 72 + 2 + 14 + 2 + 17;

// A folder the configuration tool stored while the game was in another mode stays in USER.CFG
// through a run in save-folder modes 0 and 1, byte for byte.
TEST(ProgramKeptData, UserCfgKeepsItsFolderInModesZeroAndOne) {
    SavedStartupGlobals saved;
    const std::string folder = "C:\\Players\\\x83\x5C\x83\x89 Kept SaveData";  // with a trail byte 0x5C
    for (std::uint8_t mode : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(mode));
        const std::string title = "KeptFolder" + std::to_string(mode);
        std::string userCfg;
        Bytes before;
        Bytes after;
        {
            StartedProgram program(title, 1, [&](GameFolder& game) {
                game.appSys[21] = mode;
                game.user.folder = folder;
                CreateDirectoryA(game.folder.File("docs").c_str(), nullptr);
            });
            ASSERT_EQ(0, program.start);
            ASSERT_EQ(0, program.scripts);
            userCfg = program.App().UserCfgPath();
            before = testsupport::ReadFile(program.game.Game() + "USER.CFG");
            ASSERT_EQ(mode == 0 ? program.game.folder.File("docs\\" + title + " SaveData\\USER.CFG")
                                : program.game.Game() + "USER.CFG",
                      userCfg);
            DeleteFileA(userCfg.c_str());
            program.afterRun = [&] { after = testsupport::ReadFile(userCfg); };
        }  // the run ends: the settings are written
        ASSERT_GT(before.size(), kFolderPart);
        ASSERT_GE(after.size(), kFolderPart);
        EXPECT_EQ(Bytes(before.begin() + kFolderPart, before.end()), Bytes(after.begin() + kFolderPart, after.end()));
        UserCfgRecords written;
        ASSERT_EQ(kSettingsRead, ReadUserCfgFile(after, written));
        EXPECT_EQ(folder, written.folder);
    }
}

// The persistent variable file of an earlier version of the game, written before the game
// gained a persistent variable, is read by the new game: the voices and the variables it holds
// come back, the new variable keeps its first value, and the file written at the end of the
// run holds them all for the next.
TEST(ProgramKeptData, PersistentFileOfAnEarlierVersionKeepsThePlayersData) {
    SavedStartupGlobals saved;
    constexpr std::uint32_t kVoices = 3;
    // Entries: 0 ordinary, 1 persistent number, 2 persistent text through a pointer, 3 the
    // persistent number the new version added.
    auto prepare = [](GameFolder& game) {
        testsupport::SobUserVar vars;
        vars.AddNumber(0, 11);
        vars.AddNumber(2, 22);
        vars.AddText(1, 2, 16, "first");
        vars.AddNumber(2, 33);
        testsupport::WriteFile(game.Game() + "SCRIPT\\USER_VAR.SOB", vars.Bytes());
        testsupport::VoiceInf voices;
        voices.folder = "V";
        for (std::uint32_t i = 0; i < kVoices; ++i) {
            testsupport::VoiceInfVoice voice;
            voice.fileName = "F" + std::to_string(i);
            voice.names = {"N" + std::to_string(i)};
            voices.voices.push_back(voice);
        }
        testsupport::WriteFile(game.Game() + "SCRIPT\\VOICEINF.DAT", voices.Bytes());
    };
    // The earlier version's file: its voices, then its two persistent variables, stored
    // uncompressed.
    Bytes block;
    testsupport::AppendWord(block, kVoices);
    for (std::uint32_t i = 0; i < kVoices; ++i) {
        testsupport::AppendWord(block, 100 + i);
        block.push_back(0);
        block.push_back(1);
    }
    block.push_back(1);  // the class-2 selector
    block.push_back(0);
    testsupport::AppendWord(block, 1234);
    block.push_back(1);
    const char kept[16] = "player's text";
    block.insert(block.end(), kept, kept + sizeof(kept));
    Bytes file;
    testsupport::AppendWord(file, static_cast<std::uint32_t>(block.size()));
    testsupport::AppendWord(file, 0);
    file.insert(file.end(), block.begin(), block.end());

    auto number = [](ScriptEngine& engine, std::uint32_t entry) {
        std::int32_t value;
        std::memcpy(&value, engine.LiveVariables().Data(entry), sizeof(value));
        return value;
    };
    auto expectKept = [&](ScriptEngine& engine) {
        EXPECT_EQ(11, number(engine, 0));
        EXPECT_EQ(1234, number(engine, 1));
        EXPECT_STREQ("player's text", reinterpret_cast<const char*>(engine.LiveVariables().Data(2)));
        EXPECT_EQ(33, number(engine, 3)) << "the new variable keeps its first value";
        ASSERT_EQ(kVoices, engine.Voices().voices.size());
        for (std::uint32_t i = 0; i < kVoices; ++i) {
            EXPECT_EQ(static_cast<std::int32_t>(100 + i), engine.Voices().voices[i].volume) << i;
            EXPECT_EQ(0, engine.Voices().voices[i].enabled) << i;
            EXPECT_EQ(1, engine.Voices().voices[i].marker) << i;
        }
    };

    Bytes written;
    {
        StartedProgram program("KeptPersistent", 1, prepare);
        ASSERT_EQ(0, program.scripts);
        ScriptEngine& engine = *program.App().Engine();
        const std::string persistent = program.App().SaveFolder() + std::string("PERSIST.DAT");
        testsupport::WriteFile(persistent, file);
        engine.SetPersistentFileName("PERSIST.DAT");
        EXPECT_EQ(0, engine.ReadPersistentFile(nullptr));
        expectKept(engine);
        program.afterRun = [&written, persistent] { written = testsupport::ReadFile(persistent); };
    }  // the run ends: the engine writes the file
    ASSERT_FALSE(written.empty());
    ASSERT_NE(file, written) << "written again at the end of the run";
    // The next run, on the save folder as the last one left it.
    StartedProgram next("KeptPersistentNext", 1, prepare);
    ASSERT_EQ(0, next.scripts);
    testsupport::WriteFile(next.App().SaveFolder() + std::string("PERSIST.DAT"), written);
    ScriptEngine& engine = *next.App().Engine();
    engine.SetPersistentFileName("PERSIST.DAT");
    EXPECT_EQ(0, engine.ReadPersistentFile(nullptr));
    expectKept(engine);
}

}  // namespace
}  // namespace gameapptest
