// The game and Tunewell meet only in files: for every save-folder mode and every form of
// QL_APP.INF's own folder name, the game's whole start-up (which makes the folder and copies
// USER.CFG there on its first run) and Tunewell's look-up over the same files name one USER.CFG
// and one save folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "configtool/settings/save_folder.h"
#include "configtool/settings/settings_records.h"
#include "tests/game/app/game_app_fixture.h"

namespace gameapptest {
namespace SORAHANE_TEST_FILE {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Tunewell's special folders are the game's of the test.
class GameSpecialFolders final : public SpecialFolderProvider {
public:
    explicit GameSpecialFolders(const GameFolder& game) : m_game(game) {}
    bool GetSpecialFolderPath(char* buffer, std::int32_t csidl) override {
        const std::string folder = m_game.Special(csidl);
        if (folder.empty()) return false;
        std::memcpy(buffer, folder.c_str(), folder.size() + 1);
        return true;
    }

private:
    const GameFolder& m_game;
};

TEST(SaveFolderAgreement, TheGameAndTunewellNameOneSaveFolder) {
    const struct {
        const char* name;
        std::uint8_t mode;
        std::uint8_t switchByte;
        bool commonAppData;
    } modes[] = {
        {"mode 0", 0, 0, true},
        {"mode 1", 1, 0, true},
        {"mode 1 with the switch", 1, 1, true},
        {"mode 2", 2, 0, true},
        {"mode 2 with the switch", 2, 1, true},
        {"mode 3", 3, 0, true},
        {"mode 4", 4, 0, true},
        {"mode 4 without common application data", 4, 0, false},
        {"mode 5", 5, 0, true},
        {"mode 8", 8, 0, true},
    };
    // QL_APP.INF text 4 as its length byte and bytes.
    const struct {
        const char* name;
        Bytes text;
    } names[] = {
        {"no own name", {0}},
        {"an own name", {4, 'O', 'w', 'n', 0}},
        {"an own name given empty", {1, 0}},
        // "才能": the second byte of its last character is a backslash's.
        {"an own name ending in 0x5C as a second byte", {5, 0x8D, 0xCB, 0x94, 0x5C, 0}},
    };
    int serial = 0;
    for (const auto& mode : modes) {
        for (const auto& name : names) {
            SCOPED_TRACE(std::string(mode.name) + ", " + name.name);
            GameFolder game("Agreement" + std::to_string(serial++));
            game.appSys[SettingsFiles::AppSys::kSaveFolderMode] = mode.mode;
            game.appSys[SettingsFiles::AppSys::kSaveFolderSwitch] = mode.switchByte;
            game.commonAppData = mode.commonAppData;
            game.user.folder = game.folder.File("chosen");
            for (const char* folder : {"chosen", "docs", "appdata", "common"})
                CreateDirectoryA(game.folder.File(folder).c_str(), nullptr);
            game.WriteFiles();
            Bytes appInf = testsupport::BuildAppInfFile(1, 0, 0, {game.title, "Product"});
            appInf.pop_back();
            appInf.insert(appInf.end(), name.text.begin(), name.text.end());
            ASSERT_TRUE(testsupport::WriteFile(game.Game() + SettingsFiles::kAppInfName, appInf));

            std::string gameUserCfg;
            std::string gameSaveFolder;
            {
                GameApp app(game);
                ASSERT_EQ(0, app.app->Startup());
                EXPECT_TRUE(app.Boxes().empty()) << app.Boxes().front().text;
                gameUserCfg = app.app->UserCfgPath();
                gameSaveFolder = app.app->SaveFolder();
            }

            SettingsRecords records;
            const Bytes appSys = testsupport::ReadFile(game.Game() + SettingsFiles::kAppSysName);
            ASSERT_TRUE(ReadAppSys(appSys.data(), static_cast<std::uint32_t>(appSys.size()), records));
            ASSERT_TRUE(ReadAppInf(appInf.data(), static_cast<std::uint32_t>(appInf.size()), records));
            GameSpecialFolders folders(game);
            const SaveFolderPlace tool = LocateUserCfg(records, folders);
            ASSERT_TRUE(tool.resolved);
            char toolUserCfg[kPathCapacity];
            ASSERT_NE(0, MakeFullPath(toolUserCfg, tool.userCfgPath.c_str(), nullptr));
            // The game never writes the USER.CFG it reads in the base folder in mode 5.
            EXPECT_EQ(gameUserCfg.empty() ? game.Game() + SettingsFiles::kUserCfgName : gameUserCfg,
                      std::string(toolUserCfg));
            // Tunewell finds what the game's first run left there.
            EXPECT_TRUE(testsupport::FileExists(toolUserCfg));
            // Mode 2 keeps its saves in the player's folder, which only the game asks for.
            if (tool.mode != SettingsFiles::kSaveInChosenFolder) EXPECT_EQ(gameSaveFolder, tool.saveFolder);
            // Neither program puts its files into a bare special folder.
            for (const char* special : {"docs", "appdata", "common"})
                EXPECT_FALSE(testsupport::FileExists(game.folder.File(special) + "\\USER.CFG")) << special;
        }
    }
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace gameapptest
