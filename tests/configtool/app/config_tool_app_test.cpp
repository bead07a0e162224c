/*
 * Starts the settings tool inside the test process through the shared fixture and checks what a
 * command line, or the state of the game folder, makes of the start: its result, the mode, the
 * base directory, the messages and the tree. A test writes a game, starts the tool, then reads
 * `app`, Dialog() and ShownMessages(). Results asserted here are 0 for a dialog that opened, 1
 * when another instance holds the mutex and 3 when the command line or the files are refused.
 * Tests that start more than once reset `app` before the next start.
 */
#include <shlobj.h>

#include "configtool/settings/config_messages.h"
#include "framework/files/virtual_file_system.h"
#include "tests/configtool/config_tool_fixture.h"
#include "tools/content/qpk_writer.h"

namespace {

using namespace configtest;
using testsupport::DescriptionGroup;
using testsupport::MakeDescriptionItem;

// A single group with a single choice item: type 0, record 4, offset 1, width 1. Its value 1 is
// the second choice, オフ.
std::vector<DescriptionGroup> OneChoice(const std::string& name = "VSync") {
    return {DescriptionGroup{"表示", {MakeDescriptionItem(0, 4, 1, 1, name, {"自動", "オフ", "オン"}, 1)}}};
}

using ConfigToolStartTest = ConfigToolTest;

TEST_F(ConfigToolStartTest, PlayerSwitchNamesTheGameFolder) {
    WriteGame(OneChoice());
    ASSERT_EQ(0, StartPlayer());
    EXPECT_FALSE(app->DeveloperMode());
    EXPECT_EQ(game.Path(), GetBaseDirectory());
    ASSERT_EQ(1u, app->Items().size());
    EXPECT_TRUE(ShownMessages().empty());
    EXPECT_TRUE(IsWindowVisible(Dialog()));
    char caption[256];
    GetWindowTextA(Dialog(), caption, sizeof caption);
    EXPECT_STREQ("環境設定 [ Sample Version 1.02b ]", caption);
}

TEST_F(ConfigToolStartTest, CommandLinesChooseTheModeAndBaseFolder) {
    // The base folder before the start is a folder of neither, so that a start that leaves it
    // alone shows.
    testsupport::TempFolder elsewhere;
    std::string gameWithoutSeparator = game.Path();
    gameWithoutSeparator.pop_back();
    // 300 characters on top of the tool's folder pass Windows' MAX_PATH of 260.
    std::string tooLong = tool.Path() + std::string(300, 'x');
    const std::string drive = tool.Path().substr(0, 1);
    const std::string otherDrive = drive == "C" || drive == "c" ? "Z" : "C";
    std::string toolParent = tool.Path();
    // CutToParentDir shortens the characters in place and leaves the string's size as it was;
    // without the resize below, the old tail would stay in the string and the comparison with
    // GetBaseDirectory() would fail.
    CutToParentDir(&toolParent[0]);
    toolParent.resize(std::strlen(toolParent.c_str()));
    // `developer` counts only for accepted lines. This test writes no game, so an accepted line is
    // judged by its mode and base folder and not by the start's result.
    struct Case {
        const char* what;
        std::string line;
        bool developer;
        std::string base;  // empty: the line is refused
    } cases[] = {
        {"/C", "/C" + game.Path(), true, game.Path()},
        {"/P", "/P" + game.Path(), false, game.Path()},
        {"/P without the folder's separator", "/P" + gameWithoutSeparator, false, game.Path()},
        {"lower-case c", "/c" + game.Path(), false, tool.Path()},
        {"lower-case p", "/p" + game.Path(), false, tool.Path()},
        {"empty", "", false, tool.Path()},
        {"/P alone", "/P", false, tool.Path()},
        {"/P.", "/P.", false, tool.Path()},
        {"/P..", "/P..", false, toolParent},
        {"/P relative", "/PGame", false, tool.Path() + "Game\\"},
        {"/C relative", "/C.\\Game", true, tool.Path() + "Game\\"},
        {"/P too long for a path", "/P" + tooLong, false, ""},
        // A folder on the tool's drive named against that drive's current folder is the tool's
        // folder's; on another drive, whose current folder the tool cannot know, it is refused.
        {"/P drive-relative", "/P" + drive + ":Game", false, tool.Path() + "Game\\"},
        {"/C the drive alone", "/C" + drive + ":", true, tool.Path()},
        {"/P drive-relative on another drive", "/P" + otherDrive + ":Game", false, ""},
        {"/P, blanks, the folder", "/P  " + game.Path(), false, game.Path()},
        {"/P and a quoted folder", "/P\"" + gameWithoutSeparator + "\"", false, game.Path()},
        {"the whole switch quoted", "\"/C" + game.Path() + "\"", true, game.Path()},
    };
    for (const Case& c : cases) {
        ShownMessages().clear();
        // Set anew for each row, because the start before it may have moved the base folder; of
        // two neighbouring rows that expect tool.Path(), the second could otherwise pass on what
        // the first one left.
        ASSERT_EQ(0, SetBaseDirectory(elsewhere.Path().c_str()));
        const std::int32_t result = Start(c.line);
        if (c.base.empty()) {
            // Refused, and not opened on the tool's own folder instead.
            EXPECT_EQ(3, result) << c.what;
            ASSERT_EQ(1u, ShownMessages().size()) << c.what;
            EXPECT_EQ(ConfigMessages::kDescriptionLoadFailed, ShownMessages()[0].text) << c.what;
            EXPECT_EQ(nullptr, Dialog()) << c.what;
        } else {
            EXPECT_EQ(c.developer, app->DeveloperMode()) << c.what;
            EXPECT_EQ(c.base, GetBaseDirectory()) << c.what;
        }
        app.reset();
    }
}

TEST_F(ConfigToolStartTest, StartedInTheGameFolderItOpensThatGame) {
    // As a player starts it: Tunewell.exe in the game folder, nothing or a switch without a folder.
    WriteGame(OneChoice());
    // In the test above these four lines led to tool.Path(). Here the second argument makes the
    // game folder the tool's own, so the same rule finds the game: without a usable folder in the
    // switch the tool's folder is taken, and "/P." resolves against it.
    for (const char* line : {"", "/p", "/P", "/P."}) {
        ShownMessages().clear();
        ASSERT_EQ(0, Start(line, game.Path())) << line;
        EXPECT_EQ(game.Path(), GetBaseDirectory()) << line;
        EXPECT_EQ(1u, app->Items().size()) << line;
        EXPECT_TRUE(ShownMessages().empty()) << line;
        EXPECT_TRUE(IsWindowVisible(Dialog())) << line;
        app.reset();
    }
}

TEST_F(ConfigToolStartTest, ASecondInstanceEndsAtOnceWithoutAMessage) {
    // Plays the running tool. A complete game is written as well, so that only the mutex can be
    // what ends the start with 1.
    HANDLE other = CreateMutexA(nullptr, TRUE, ConfigToolApp::kMutexName);
    ASSERT_NE(nullptr, other);
    WriteGame(OneChoice());
    EXPECT_EQ(1, StartPlayer());
    EXPECT_EQ(nullptr, Dialog());
    EXPECT_TRUE(ShownMessages().empty());
    ReleaseMutex(other);
    // The name lives as long as some handle to it is open; left open, it would end later starts in
    // this process with 1.
    CloseHandle(other);
}

TEST_F(ConfigToolStartTest, TheInstanceMutexIsHeldUntilTheExitStep) {
    WriteGame(OneChoice());
    ASSERT_EQ(0, StartPlayer());
    HANDLE probe = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, ConfigToolApp::kMutexName);
    EXPECT_NE(nullptr, probe);
    // The probe's own handle would keep the mutex in existence, and the second OpenMutexA would
    // then succeed whatever ReleaseInstanceMutex did.
    if (probe) CloseHandle(probe);
    app->ReleaseInstanceMutex();
    probe = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, ConfigToolApp::kMutexName);
    EXPECT_EQ(nullptr, probe);
    if (probe) CloseHandle(probe);
}

TEST_F(ConfigToolStartTest, LoadFailuresExplainThemselves) {
    struct Case {
        const char* what;
        bool appSys;
        bool userCfg;
        std::uint8_t mode;
        std::string text;
        std::int32_t type;
    } cases[] = {
        {"USER.CFG missing", true, false, 1, ConfigMessages::kDescriptionLoadFailed, 4},
        {"save folder missing", true, true, 0,
         "環境設定情報ファイルをロード出来ません。\n「Sample」を\n一度でも実行してからでないと、環境設定は行えません。", 1},
        {"QL_APP.SYS missing", false, true, 0, ConfigMessages::kDescriptionLoadFailed, 4},
    };
    for (const Case& c : cases) {
        testsupport::TempFolder folder;
        ShownMessages().clear();
        ASSERT_TRUE(testsupport::WriteFile(folder.File("SCRIPT/CONFIG.DAT"),
                                           testsupport::BuildConfigDescription(OneChoice())));
        std::vector<std::uint8_t> sys = testsupport::DefaultAppSysRecord();
        // Byte 21 settles which step fails in the first two rows. The documents folder is missing
        // in both, yet with 1 the start gets past that and misses USER.CFG, while with 0 it stops
        // at the save folder although USER.CFG is there.
        sys[21] = c.mode;
        if (c.appSys) testsupport::WriteFile(folder.File("SCRIPT/QL_APP.SYS"), testsupport::BuildAppSysFile(sys));
        testsupport::WriteFile(folder.File("SCRIPT/QL_APP.INF"), testsupport::BuildAppInfFile(1, 0, 0, {"Sample"}));
        if (c.userCfg)
            testsupport::WriteFile(folder.File("USER.CFG"),
                                   testsupport::BuildUserCfgFile(testsupport::PatternedUserCfg()));
        folders.folders[CSIDL_PERSONAL] = folder.File("no such documents");
        EXPECT_EQ(3, Start("/P" + folder.Path())) << c.what;
        ASSERT_EQ(1u, ShownMessages().size()) << c.what;
        EXPECT_EQ(c.text, ShownMessages()[0].text) << c.what;
        EXPECT_EQ(c.type, ShownMessages()[0].type) << c.what;
        EXPECT_EQ(GetDesktopWindow(), ShownMessages()[0].owner) << c.what;
        EXPECT_EQ("環境設定", ShownMessages()[0].caption) << c.what;
        EXPECT_TRUE(app->Items().empty()) << c.what;
        app.reset();
    }
}

// Developer mode takes its description from 環境設定.inf in the tool's folder, which this test does
// not write.
TEST_F(ConfigToolStartTest, DeveloperModeWithoutTheFullDescriptionFails) {
    EXPECT_EQ(3, Start("/C" + game.Path()));
    ASSERT_EQ(1u, ShownMessages().size());
    EXPECT_EQ(ConfigMessages::kDescriptionLoadFailed, ShownMessages()[0].text);
    EXPECT_EQ(4, ShownMessages()[0].type);
}

TEST_F(ConfigToolStartTest, ABrokenDescriptionIsExplainedTwice) {
    std::vector<std::uint8_t> description = testsupport::BuildConfigDescription(OneChoice());
    description.resize(description.size() - 3);
    WriteGame(OneChoice());
    // Replaces the description of the game just written, so it has to come after WriteGame.
    ASSERT_TRUE(testsupport::WriteFile(game.File("SCRIPT/CONFIG.DAT"), description));
    EXPECT_EQ(3, StartPlayer());
    ASSERT_EQ(2u, ShownMessages().size());
    EXPECT_EQ(ConfigMessages::kBadFile, ShownMessages()[0].text);
    EXPECT_EQ(1, ShownMessages()[0].type);
    EXPECT_EQ(Dialog(), ShownMessages()[0].owner);
    EXPECT_EQ(0, TreeView_GetCount(app->Tree()));
}

TEST_F(ConfigToolStartTest, EmptyGroupsShowAloneAndNoGroupsEndTheStart) {
    WriteGame({DescriptionGroup{"空", {}}, OneChoice()[0]});
    ASSERT_EQ(0, StartPlayer());
    HWND tree = app->Tree();
    HTREEITEM empty = TreeView_GetRoot(tree);
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ("空", ConfigTree::Text(tree, empty));
    EXPECT_EQ(nullptr, TreeView_GetChild(tree, empty));
    // Two groups and one item: the empty group keeps its own node.
    EXPECT_EQ(3, TreeView_GetCount(tree));
    app.reset();

    ShownMessages().clear();
    WriteGame({});
    EXPECT_EQ(3, StartPlayer());
    EXPECT_TRUE(app->Items().empty());
    ASSERT_EQ(1u, ShownMessages().size());
    EXPECT_EQ(ConfigMessages::kDescriptionLoadFailed, ShownMessages()[0].text);
}

// Patches mount as the game mounts them: the newest patch first, SCRIPT.QPK last.
TEST_F(ConfigToolStartTest, ArchivesAreSearchedInTheGamesOrder) {
    auto description = [](const std::string& name) {
        std::vector<std::uint8_t> bytes = testsupport::BuildConfigDescription(OneChoice(name));
        return bytes;
    };
    auto appInf = [](const std::string& title) { return testsupport::BuildAppInfFile(1, 0, 0, {title}); };
    testsupport::QpkWriter script;
    // SCRIPT.QPK names its entries from within SCRIPT, the patches from the game folder, so
    // config.dat here and script\config.dat in a patch both answer for SCRIPT/CONFIG.DAT.
    script.Add("config.dat", description("古い項目"));
    script.Add("ql_app.inf", appInf("Old"));
    script.Add("ql_app.sys", testsupport::BuildAppSysFile(testsupport::DefaultAppSysRecord()));
    ASSERT_TRUE(script.Write(game.File("SCRIPT.QPK")));
    testsupport::QpkWriter patch;
    patch.Add("script\\config.dat", description("新しい項目"));
    patch.Add("script\\ql_app.inf", appInf("Middle"));
    testsupport::QpkWriter patch2;
    patch2.Add("script\\ql_app.inf", appInf("Newest"));
    ASSERT_TRUE(patch2.Write(game.File("PATCH2.QPK")));
    ASSERT_TRUE(testsupport::WriteFile(game.File("USER.CFG"),
                                       testsupport::BuildUserCfgFile(testsupport::PatternedUserCfg())));

    // Without PATCH.QPK, PATCH2.QPK is not mounted either.
    ASSERT_EQ(0, StartPlayer());
    EXPECT_EQ("古い項目", Item(0).name);
    EXPECT_EQ("Old", app->Records().Title());
    EXPECT_EQ(1, app->FileSystem().MountCount());
    app.reset();

    ASSERT_TRUE(patch.Write(game.File("PATCH.QPK")));
    ASSERT_EQ(0, StartPlayer());
    // Each archive now supplies one part: PATCH2.QPK the title, PATCH.QPK the description and, as
    // neither patch has it, SCRIPT.QPK the ql_app.sys. The title Middle in PATCH.QPK loses to the
    // newer patch.
    EXPECT_EQ(3, app->FileSystem().MountCount());
    EXPECT_EQ("新しい項目", Item(0).name);
    EXPECT_EQ("Newest", app->Records().Title());
}

}  // namespace
