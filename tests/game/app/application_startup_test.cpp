// The game's start-up over its settings files: the save-folder modes, the first run, the
// player's folder choice, damaged files, and the settings written at the end.
#include <gtest/gtest.h>
#include <windows.h>

#include <sddl.h>

#include "game/app/settings_records.h"
#include "tests/game/app/game_app_fixture.h"

namespace gameapptest {
namespace SORAHANE_TEST_FILE {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each test builds a game folder with real files, runs the application's start over it and judges
// the outcome by the result code, the recorded message boxes, the paths and the files left on
// disk. The order matters: records such as appSys and user are changed first, WriteFiles puts them
// on disk, and only then do GameApp and Startup read them. Tests that replace a system source
// after GameApp exists call Remake before starting. The settings tests go on to SaveSettings and
// read the written files back. The install tests also create real registry keys and remove them at
// their end.
TEST(GameStartup, SaveFolderModes) {
    const struct {
        const char* name;
        std::uint8_t mode;
        std::uint8_t switchByte;
        bool commonAppData;
        const char* saveFolder;  // relative to the test folder
        const char* userCfg;     // relative to the test folder; empty: never written
    } cases[] = {
        {"mode 0: documents", 0, 0, true, "docs\\%X\\", "docs\\%X\\USER.CFG"},
        {"mode 1: beside the program", 1, 0, true, "game\\SAVEDATA\\", "game\\USER.CFG"},
        {"mode 1 with byte 22: as mode 0", 1, 1, true, "docs\\%X\\", "docs\\%X\\USER.CFG"},
        {"mode 2: the chosen folder", 2, 0, true, "chosen\\", "appdata\\%X\\USER.CFG"},
        {"mode 3: application data", 3, 0, true, "appdata\\%X\\", "appdata\\%X\\USER.CFG"},
        {"mode 4: common application data", 4, 0, true, "common\\%X\\", "common\\%X\\USER.CFG"},
        {"mode 4 without it: application data", 4, 0, false, "appdata\\%X\\", "appdata\\%X\\USER.CFG"},
        {"mode 5: the base folder", 5, 0, true, "game\\", ""},
        {"mode 6: read as 5", 6, 0, true, "game\\", ""},
    };
    int serial = 0;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The serial gives every row a folder and title of its own, so files left by one mode
        // cannot make the next row look like a later run.
        GameFolder game("ModeGame" + std::to_string(serial++));
        game.appSys[21] = row.mode;
        // This byte matters to the third row: with 1 there, mode 1 lands in docs exactly as mode 0
        // does.
        game.appSys[20] = row.switchByte;
        game.commonAppData = row.commonAppData;
        game.user.folder = game.folder.File("chosen");
        // The chosen folder has to exist, because a named but missing one makes mode 2 ask a
        // question, and this test expects no boxes.
        CreateDirectoryA(game.folder.File("chosen").c_str(), nullptr);
        // Only the parents are made. A title folder already present below them would bring up the
        // first-run question instead of a silent start.
        for (const char* special : {"docs", "appdata", "common"}) CreateDirectoryA(game.folder.File(special).c_str(), nullptr);
        game.WriteFiles();
        GameApp app(game);
        ASSERT_EQ(0, app.app->Startup());
        // Fills in the title's folder name: for the first row, "docs\%X\USER.CFG" becomes
        // "docs\ModeGame0 SaveData\USER.CFG". Paths without %X pass through unchanged.
        auto expand = [&](std::string path) {
            const std::size_t x = path.find("%X");
            if (x != std::string::npos) path.replace(x, 2, game.title + " SaveData");
            return path;
        };
        EXPECT_EQ(game.folder.File(expand(row.saveFolder)), app.app->SaveFolder());
        // In modes 5 and 6 the path itself is empty, which is stronger than a file that merely was
        // not written.
        EXPECT_EQ(*row.userCfg ? game.folder.File(expand(row.userCfg)) : std::string(), app.app->UserCfgPath());
        EXPECT_EQ('\\', std::string(app.app->SaveFolder()).back());
        // The streamed text is evaluated only when the check fails, so front() is never called on
        // an empty list.
        EXPECT_TRUE(app.Boxes().empty()) << app.Boxes().front().text;
    }
}

// Mode 3 keeps USER.CFG under the application data folder, so the first start has to bring the
// file over from beside the program.
TEST(GameStartup, FirstRunCopiesUserCfgWithNormalAttributes) {
    GameFolder game("FirstRunCopy");
    game.appSys[21] = 3;
    // A marker value: blocks counts from 0 and block3 from 1, so blocks[2][9] must come back as
    // block3[9].
    game.user.blocks[2][9] = 77;
    game.WriteFiles();
    // Set after WriteFiles, since a read-only file could not be written. A plain Windows file copy
    // carries this attribute along, which is what the check on the copy guards against.
    SetFileAttributesA((game.Game() + "USER.CFG").c_str(), FILE_ATTRIBUTE_READONLY);
    CreateDirectoryA(game.folder.File("appdata").c_str(), nullptr);
    GameApp app(game);
    ASSERT_EQ(0, app.app->Startup());
    const std::string copy = game.folder.File("appdata\\FirstRunCopy SaveData\\USER.CFG");
    EXPECT_EQ(testsupport::ReadFile(game.Game() + "USER.CFG"), testsupport::ReadFile(copy));
    // The source is read-only; the copy is not, so that the game can write it back.
    EXPECT_EQ(0u, GetFileAttributesA(copy.c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(77, app.app->UserCfg().block3[9]);
    // Windows refuses to delete or overwrite a read-only file, so the attribute is taken off again
    // before the test leaves the folder.
    SetFileAttributesA((game.Game() + "USER.CFG").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(GameStartup, FirstRunIntoAnExistingFolderAsksAndNoEndsTheStart) {
    GameFolder game("FirstRunNo");
    game.appSys[21] = 0;
    game.WriteFiles();
    CreateDirectoryA(game.folder.File("docs").c_str(), nullptr);
    // The name must be the title plus " SaveData" exactly. The folder holds no USER.CFG, so this
    // is still a first run, but into a folder that something else may own.
    CreateDirectoryA(game.folder.File("docs\\FirstRunNo SaveData").c_str(), nullptr);
    GameApp app(game);
    // The one answer goes to the question. The second box only tells the player what to do, and
    // the start then ends with 3.
    app.Answers() = {IDNO};
    EXPECT_EQ(3, app.app->Startup());
    ASSERT_EQ(2u, app.Boxes().size());
    EXPECT_NE(std::string::npos, app.Boxes()[0].text.find("のセーブデータを作成します"));
    EXPECT_NE(std::string::npos, app.Boxes()[1].text.find("を移動させるか名前を変更して"));
    EXPECT_FALSE(testsupport::FileExists(game.folder.File("docs\\FirstRunNo SaveData\\USER.CFG")));
}

// Covers mode 2 when no usable folder is known. A missing named folder is asked about first, and
// No ends the start before the folder browser opens, hence 0 in the browsed column.
TEST(GameStartup, ChosenFolderAnswers) {
    const struct {
        const char* name;
        bool namedFolder;  // USER.CFG names a folder that does not exist
        std::vector<int> answers;
        // The overlong row has over 300 characters, beyond the 260 of Windows' MAX_PATH, and must
        // end like an empty answer rather than be cut to a shorter path.
        std::string browserAnswer;  // "%T" = the test folder
        std::int32_t result;
        std::size_t browsed;
    } cases[] = {
        {"no folder, empty answer", false, {}, "", 4, 1},
        {"missing folder, no", true, {IDNO}, "", 4, 0},
        {"missing folder, yes, empty answer", true, {IDYES}, "", 4, 1},
        {"an answer too long for a path", false, {}, "%T" + std::string(300, 'x'), 4, 1},
        {"a new folder", false, {}, "%T", 0, 1},
    };
    int serial = 0;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        GameFolder game("Chooser" + std::to_string(serial++));
        game.appSys[21] = 2;
        if (row.namedFolder) game.user.folder = game.folder.File("gone");
        game.WriteFiles();
        for (const char* special : {"docs", "appdata"}) CreateDirectoryA(game.folder.File(special).c_str(), nullptr);
        GameApp app(game);
        app.Answers() = row.answers;
        app.browserAnswer = row.browserAnswer;
        // Path() already ends with a separator, so the x's of the overlong row join on as one long
        // folder name. An empty answer does not match and stays empty.
        if (app.browserAnswer.compare(0, 2, "%T") == 0) app.browserAnswer.replace(0, 2, game.folder.Path());
        EXPECT_EQ(row.result, app.app->Startup());
        EXPECT_EQ(row.browsed, app.browserCaptions.size());
        if (row.result != 0) {
            ASSERT_FALSE(app.Boxes().empty());
            // The last box is compared because the rows with a missing folder show their question
            // before this message.
            EXPECT_EQ("セーブデータ作成フォルダがないため、起動できません。", app.Boxes().back().text);
            continue;
        }
        // The player picks the parent; the start makes the title's own folder inside it and uses
        // that one.
        const std::string chosen = game.folder.Path() + game.title + " SaveData";
        EXPECT_EQ(chosen + "\\", app.app->SaveFolder());
        // The choice is written at once, so that USER.CFG records it.
        UserCfgRecords written;
        ASSERT_EQ(kSettingsRead,
                  ReadUserCfgFile(testsupport::ReadFile(game.folder.File("appdata\\" + game.title + " SaveData\\USER.CFG")), written));
        // The record holds the folder without the closing backslash that SaveFolder() adds, so the
        // two are compared in different forms.
        EXPECT_EQ(chosen, written.folder);
        EXPECT_TRUE(testsupport::FileExists(chosen + "\\APP_CFG.DAT"));
    }
}

TEST(GameStartup, DamagedFilesEndTheStartWithTheirMessages) {
    const struct {
        const char* name;
        const char* file;
        // Empty bytes mean that the file is deleted; otherwise they replace its whole content.
        Bytes bytes;
        std::int32_t result;
        const char* message;
    } cases[] = {
        {"QL_APP.SYS missing", "SCRIPT\\QL_APP.SYS", {}, 1, "アプリケーション設定ファイルの読み込みに失敗"},
        {"QL_APP.SYS cut in its record", "SCRIPT\\QL_APP.SYS", {23, 0, 1, 2}, 1, "アプリケーション設定ファイルの読み込みに失敗"},
        {"QL_APP.INF cut in a text", "SCRIPT\\QL_APP.INF", {1, 0, 0, 9, 'A'}, 2, "アプリケーション情報ファイルの読み込みに失敗"},
        {"USER.CFG with a block past its end", "USER.CFG", {72, 0, 1, 2, 3}, 3, "環境設定ファイルの読み込みに失敗"},
    };
    int serial = 0;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        GameFolder game("Damaged" + std::to_string(serial++));
        // A full valid set is written first, so the one file damaged below is the only possible
        // cause of the result.
        game.WriteFiles();
        if (row.bytes.empty()) DeleteFileA((game.Game() + row.file).c_str());
        else testsupport::WriteFile(game.Game() + row.file, row.bytes);
        GameApp app(game);
        EXPECT_EQ(row.result, app.app->Startup());
        // Exactly one box shows that the start stops at the first bad file and does not go on to
        // report others.
        ASSERT_EQ(1u, app.Boxes().size());
        EXPECT_EQ(row.message, app.Boxes()[0].text);
    }
}

TEST(GameStartup, WithoutTheModesSpecialFolderTheStartEndsAndWritesNothing) {
    GameFolder game("NoSpecialFolder");
    game.appSys[21] = 3;
    game.WriteFiles();
    GameApp app(game);
    // Every special folder now answers with an empty path, as if Windows knew none of them.
    app.sources.specialFolder = [](int) { return std::string(); };
    app.Remake();
    EXPECT_EQ(3, app.app->Startup());
    ASSERT_EQ(1u, app.Boxes().size());
    EXPECT_EQ("環境設定ファイルの読み込みに失敗", app.Boxes()[0].text);
    // Not the root of the current drive in place of the missing folder.
    char root[kPathCapacity] = "";
    GetCurrentDirectoryA(kPathCapacity, root);
    // Keeps the drive part only: "D:\work\test" becomes "D:\". An empty folder joined to
    // "\NoSpecialFolder SaveData" would be resolved by Windows against exactly this root.
    root[3] = '\0';
    EXPECT_FALSE(testsupport::FileExists(std::string(root) + "NoSpecialFolder SaveData\\USER.CFG"));
}

TEST(GameStartup, DamagedAppCfgCountsAsMissing) {
    GameFolder game("DamagedAppCfg");
    game.WriteFiles();
    Bytes block = testsupport::DefaultAppCfgBlock();
    // The 0 is a marker. If the start took this block from the damaged file, byte 82 would read 0
    // below; the 1 expected there shows that it did not.
    block[82] = 0;
    Bytes file = testsupport::BuildAppCfgFile(block, 500);
    testsupport::WriteFile(game.Game() + "SAVEDATA\\APP_CFG.DAT", file);
    GameApp app(game);
    ASSERT_EQ(0, app.app->Startup());
    EXPECT_EQ(1, app.app->AppCfg().bytes[82]);
    // Unlike a damaged USER.CFG, this file neither ends the start nor tells the player anything.
    EXPECT_TRUE(app.Boxes().empty());
}

TEST(GameSettings, SaveSettingsWritesWhatTheRunEndedWith) {
    GameFolder game("SaveSettings");
    game.user.blocks[1][2] = 10;  // window position 10, ...
    game.WriteFiles();
    GameApp app(game);
    ASSERT_EQ(0, app.app->Startup());
    Application& a = *app.app;
    a.UserCfg().block3[SettingsFiles::Block3::kAllowForcedVSync] = 1;
    a.Settings().block1[kDisplayCanvas] = 0;
    // Forcing VSync raises block3[1] from 1 to 2 for the running game only. The later check for 1
    // in the written file proves that the save puts the player's own value back.
    EXPECT_EQ(1, a.ForceVSyncBegin());
    EXPECT_EQ(2, a.UserCfg().block3[1]);
    a.Settings().windowX = 40;
    a.Settings().windowY = 50;
    a.AppCfg().bytes[SettingsFiles::AppCfg::kRememberPosition] = 0;

    const std::string userCfg = game.Game() + "USER.CFG";
    const Bytes before = testsupport::ReadFile(userCfg);
    // The argument is the start's result. Anything saved after a failed start could replace good
    // settings with ones that were never fully loaded.
    a.SaveSettings(1);
    EXPECT_EQ(before, testsupport::ReadFile(userCfg)) << "nothing after a failed start";

    a.SaveSettings(0);
    UserCfgRecords written;
    ASSERT_EQ(kSettingsRead, ReadUserCfgFile(testsupport::ReadFile(userCfg), written));
    EXPECT_EQ(1, written.block3[1]) << "the forced VSync is not stored";
    // With remembering off, -1 stands in the file for both coordinates instead of 40 and 50.
    EXPECT_EQ(-1, written.WindowX());
    EXPECT_EQ(-1, written.WindowY());
    EXPECT_EQ(200u, testsupport::ReadFile(game.Game() + "SAVEDATA\\APP_CFG.DAT").size());
    // No file with the .new ending may stay behind beside USER.CFG after a save.
    EXPECT_FALSE(testsupport::FileExists(userCfg + ".new"));

    // The position is not set again here: 40 and 50 coming back show that the -1 of the previous
    // save went into the file and left the running settings alone.
    a.AppCfg().bytes[SettingsFiles::AppCfg::kRememberPosition] = 1;
    a.SaveSettings(0);
    ASSERT_EQ(kSettingsRead, ReadUserCfgFile(testsupport::ReadFile(userCfg), written));
    EXPECT_EQ(40, written.WindowX());
    EXPECT_EQ(50, written.WindowY());
}

TEST(GameSettings, ModeFiveNeverWrites) {
    GameFolder game("ModeFiveWrites");
    game.appSys[21] = 5;
    game.WriteFiles();
    GameApp app(game);
    ASSERT_EQ(0, app.app->Startup());
    // With the file gone, any write by SaveSettings would show as a new file. The argument 0 is
    // the one that does write in the test above.
    DeleteFileA((game.Game() + "USER.CFG").c_str());
    app.app->SaveSettings(0);
    EXPECT_FALSE(testsupport::FileExists(game.Game() + "USER.CFG"));
    // Mode 5 has the game folder itself as save folder, so a stray APP_CFG.DAT would land here and
    // not in SAVEDATA.
    EXPECT_FALSE(testsupport::FileExists(game.Game() + "APP_CFG.DAT"));
}

// Ends with a backslash so that the install name can be appended. It is relative, and serves under
// the machine root as well as below a user's SID.
const std::string kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

TEST(GameSettings, InstallValuesComeFromTheMachineKey) {
    GameFolder game("InstallValues");
    game.WriteFiles();
    testsupport::WriteFile(game.Game() + "SET_UP.IFG", testsupport::BuildSetUpFile("SorahaneTestInstall", 0));
    HKEY key = nullptr;
    // Creating this key needs write access to the machine's part of the registry; without it the
    // test stops here.
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\SorahaneTestInstall", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    // InstallInfo() must return the second byte. The differing 9 in front would show up if the
    // first were read.
    const BYTE info[2] = {9, 4};
    RegSetValueExA(key, "OrvInstallInfo", 0, REG_BINARY, info, sizeof(info));
    // 512 bytes without a NUL: the path ends inside its buffer.
    const std::string path(512, 'p');
    // Written as binary with an exact size, so no terminator is stored and the reader has to stop
    // at 512 characters by count.
    RegSetValueExA(key, "OrvInstallSrcPath", 0, REG_BINARY, reinterpret_cast<const BYTE*>(path.data()), 512);
    RegCloseKey(key);
    GameApp app(game);
    ASSERT_EQ(0, app.app->Startup());
    EXPECT_EQ(4, app.app->InstallInfo());
    EXPECT_EQ(path, app.app->InstallSourcePath());
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\SorahaneTestInstall");
}

// The current user's SID as text, found here on its own.
std::string CurrentUserSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::string();
    // Holds the TOKEN_USER structure and the SID it points to. A SID takes at most 68 bytes, so
    // 256 are enough.
    std::uint8_t buffer[256] = {};
    DWORD size = sizeof(buffer);
    char* text = nullptr;
    std::string sid;
    // The conversion runs only once the buffer is filled. If either call fails the result stays
    // empty, which the calling test rejects.
    if (GetTokenInformation(token, TokenUser, buffer, size, &size) &&
        ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) {
        sid = text;
        // ConvertSidToStringSidA allocates the text, and its caller has to release it with
        // LocalFree.
        LocalFree(text);
    }
    CloseHandle(token);
    return sid;
}

// Writes the two install values under `root`\`prefix`...\Uninstall\`name`.
void WriteInstallKey(HKEY root, const std::string& prefix, const std::string& name, BYTE info,
                     const std::string& path) {
    HKEY key = nullptr;
    // A fatal assertion returns from this helper only, and the calling test runs on. It also
    // requires the helper to return void.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, (prefix + kUninstallKey + name).c_str(), 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    const BYTE value[2] = {9, info};
    RegSetValueExA(key, "OrvInstallInfo", 0, REG_BINARY, value, sizeof(value));
    // The size counts the terminator, as REG_SZ expects: "D:\USER" has 7 characters and is stored
    // as 8 bytes.
    RegSetValueExA(key, "OrvInstallSrcPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>(path.size() + 1));
    RegCloseKey(key);
}

TEST(GameSettings, InstallValuesFollowTheScope) {
    const std::string sid = CurrentUserSid();
    ASSERT_FALSE(sid.empty());
    const std::string user = sid + "\\";
    const struct {
        const char* name;
        std::uint8_t scope;
        bool ntFamily;
        bool userKey;  // the installer also wrote the user's key
        std::uint8_t info;
        const char* path;
    } cases[] = {
        {"machine scope", 0, true, true, 4, "C:\\MACHINE"},
        {"user scope: the user's key", 1, true, true, 7, "D:\\USER"},
        {"user scope, no user's key: nothing, the machine's key is not asked", 1, true, false, 0, ""},
        {"user scope outside the NT family: the machine's key", 1, false, true, 4, "C:\\MACHINE"},
    };
    int serial = 0;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Uses the serial before the next line raises it, so the key and the game folder of a row
        // carry the same number.
        const std::string name = "SorahaneScope" + std::to_string(serial);
        GameFolder game("InstallScope" + std::to_string(serial++));
        game.WriteFiles();
        testsupport::WriteFile(game.Game() + "SET_UP.IFG", testsupport::BuildSetUpFile(name, row.scope));
        // The machine's key exists in every row, so the empty answer of the third row proves that
        // user scope does not fall back to it.
        WriteInstallKey(HKEY_LOCAL_MACHINE, "", name, 4, "C:\\MACHINE");
        if (row.userKey) WriteInstallKey(HKEY_USERS, user, name, 7, "D:\\USER");
        GameApp app(game);
        if (!row.ntFamily) {
            // Reports a system of the Windows 9x family, where user scope reads the machine's key.
            // Remake builds the application again over the changed version.
            app.parts.system.SetVersion(VER_PLATFORM_WIN32_WINDOWS, 4, 10, 2222, " A");
            app.Remake();
        }
        // Not a fatal check, so that a failed start still reaches the deletion of the registry
        // keys below.
        EXPECT_EQ(0, app.app->Startup());
        EXPECT_EQ(row.info, app.app->InstallInfo());
        EXPECT_EQ(row.path, app.app->InstallSourcePath());
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, (kUninstallKey + name).c_str());
        // In the row without a user's key this call finds nothing to delete, and its error is
        // ignored.
        RegDeleteKeyA(HKEY_USERS, (user + kUninstallKey + name).c_str());
    }
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace gameapptest
