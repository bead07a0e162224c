// What the player keeps across runs of the started program: the folder text of USER.CFG through a
// whole run as SORAHANE.exe makes it (start-up, the scripts, the end of the run).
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
namespace SORAHANE_TEST_FILE {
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

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace gameapptest
