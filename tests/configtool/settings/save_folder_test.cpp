/*
 * Checks how LocateUserCfg turns the save-folder mode, the switch byte and the application strings
 * into a folder and a USER.CFG path. A table runs the modes against FakeFolders, which answers for
 * the Windows special folders, and a second test leaves those folders unknown. The base directory
 * is shared by the whole process, so the fixture saves it before each test and puts it back
 * afterwards.
 */
#include "configtool/settings/save_folder.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include "framework/files/path_utilities.h"
#include "tests/configtool/config_tool_fixture.h"

namespace {

using configtest::FakeFolders;

// The base folder is the program's global; the tool's start-up sets it, here each test does.
class SaveFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Read before the assertion below: a fatal failure there skips the test body, but TearDown
        // still runs and needs this value.
        m_savedBase = GetBaseDirectory();
        ASSERT_EQ(0, SetBaseDirectory("C:\\Game"));
    }
    void TearDown() override { SetBaseDirectory(m_savedBase.c_str()); }

private:
    std::string m_savedBase;
};

TEST_F(SaveFolderTest, ModesFollowTheGamesRules) {
    struct Case {
        const char* what;
        std::uint8_t mode;
        std::uint8_t switchByte;
        bool ownName;
        bool commonFolder;
        const char* saveFolder;
        const char* userCfg;
    } cases[] = {
        {"mode 0", 0, 0, false, true, "C:\\Docs\\Game SaveData", "C:\\Docs\\Game SaveData\\USER.CFG"},
        {"mode 0, own name", 0, 0, true, true, "C:\\Docs\\Own", "C:\\Docs\\Own\\USER.CFG"},
        {"mode 1", 1, 0, false, true, "", "USER.CFG"},
        {"mode 1 with the switch", 1, 1, false, true, "C:\\Docs\\Game SaveData", "C:\\Docs\\Game SaveData\\USER.CFG"},
        {"mode 2", 2, 0, false, true, "C:\\App\\Game SaveData", "C:\\App\\Game SaveData\\USER.CFG"},
        {"mode 2 with the switch", 2, 1, false, true, "C:\\App\\Game SaveData", "C:\\App\\Game SaveData\\USER.CFG"},
        {"mode 3", 3, 0, true, true, "C:\\App\\Own", "C:\\App\\Own\\USER.CFG"},
        {"mode 4", 4, 0, false, true, "C:\\All\\Game SaveData", "C:\\All\\Game SaveData\\USER.CFG"},
        {"mode 4, empty common folder", 4, 0, false, false, "C:\\App\\Game SaveData",
         "C:\\App\\Game SaveData\\USER.CFG"},
        {"mode 5", 5, 1, false, true, "", "USER.CFG"},
        {"mode 9", 9, 0, false, true, "", "USER.CFG"},
    };
    for (const Case& c : cases) {
        FakeFolders folders;
        folders.folders[CSIDL_PERSONAL] = "C:\\Docs";
        // The trailing backslash makes the join matter: the table expects C:\App\Game SaveData,
        // with a single separator.
        folders.folders[CSIDL_APPDATA] = "C:\\App\\";
        // An empty common folder makes mode 4 fall back to the application-data folder.
        folders.folders[CSIDL_COMMON_APPDATA] = c.commonFolder ? "C:\\All" : "";
        SettingsRecords records;
        records.appSys[SettingsFiles::AppSys::kSaveFolderMode] = c.mode;
        records.appSys[SettingsFiles::AppSys::kSaveFolderSwitch] = c.switchByte;
        records.appInfStrings[0] = "Game";
        // Slot 4 wins over the title in slot 0; without it the folder is the title followed by "
        // SaveData".
        if (c.ownName) records.appInfStrings[4] = "Own";
        const SaveFolderPlace location = LocateUserCfg(records, folders);
        // Modes 1, 5 and 9 give an empty folder and a bare USER.CFG, and still count as resolved.
        EXPECT_TRUE(location.resolved) << c.what;
        EXPECT_EQ(c.saveFolder, location.userCfgFolder) << c.what;
        EXPECT_EQ(c.userCfg, location.userCfgPath) << c.what;
    }
}

TEST_F(SaveFolderTest, AMissingSpecialFolderLeavesThePathUnresolved) {
    FakeFolders folders;
    SettingsRecords records;
    records.appSys[SettingsFiles::AppSys::kSaveFolderMode] = 0;
    EXPECT_FALSE(LocateUserCfg(records, folders).resolved);
    // Mode 1 resolves here because it asks for no special folder.
    records.appSys[SettingsFiles::AppSys::kSaveFolderMode] = 1;
    EXPECT_TRUE(LocateUserCfg(records, folders).resolved);
}

}  // namespace
