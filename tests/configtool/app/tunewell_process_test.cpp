// Tunewell.exe as a player meets it: started on a game folder, or from inside it, its window found
// by caption, one item changed, Save pressed, and the change found in that game's USER.CFG; the
// temporary file a cut write of the engine left beside it is gone, and a file of another name is
// not.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>

#include "configtool/resources/tunewell_resources.h"
#include "framework/files/path_utilities.h"
#include "tools/content/config_description_writer.h"
#include "tools/content/qpk_writer.h"
#include "tools/content/settings_file_writer.h"
#include "tests/support/win_test_env.h"

namespace {

// Bounds, not timings: a second Wine process can take minutes to start on a loaded machine.
constexpr DWORD kStartTimeoutMs = 240000;
constexpr DWORD kStepTimeoutMs = 60000;

// Ends the process when a step does not finish in time, so that the test can never hang.
class ChildProcess {
public:
    // `folder`: the working directory, the caller's when empty.
    bool Start(const std::string& commandLine, const std::string& folder = std::string()) {
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        std::string line = commandLine;
        return CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr,
                              folder.empty() ? nullptr : folder.c_str(), &startup, &m_info) != 0;
    }
    ~ChildProcess() {
        if (!m_info.hProcess) return;
        if (WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(m_info.hProcess, 99);
        WaitForSingleObject(m_info.hProcess, kStepTimeoutMs);
        CloseHandle(m_info.hThread);
        CloseHandle(m_info.hProcess);
    }
    bool WaitForExit() { return WaitForSingleObject(m_info.hProcess, kStepTimeoutMs) == WAIT_OBJECT_0; }
    bool Ended() const { return WaitForSingleObject(m_info.hProcess, 0) == WAIT_OBJECT_0; }
    DWORD Id() const { return m_info.dwProcessId; }

private:
    PROCESS_INFORMATION m_info = {};
};

// The tool's dialog, found by its caption; null, with what the tool said in `message`, when the
// tool showed its message box or ended instead.
HWND WaitForWindow(const ChildProcess& tunewell, const char* caption, std::string& message) {
    for (DWORD waited = 0; waited < kStartTimeoutMs; waited += 50) {
        if (HWND window = FindWindowA(nullptr, caption)) return window;
        HWND box = FindWindowA("#32770", "環境設定");
        DWORD owner = 0;
        if (box) GetWindowThreadProcessId(box, &owner);
        if (box && owner == tunewell.Id() && IsWindowVisible(box)) {
            char text[1024] = "";
            GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
            message = text;
            return nullptr;
        }
        if (tunewell.Ended()) {
            message = "(the tool ended)";
            return nullptr;
        }
        Sleep(50);
    }
    message = "(no window in time)";
    return nullptr;
}

LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kStepTimeoutMs, &result);
    return static_cast<LRESULT>(result);
}

const char kCaption[] = "環境設定 [ Sample Version 1.02b ]";
constexpr std::size_t kVSyncAt = 2 + 72 + 2 + 14 + 2 + 1;

// A game as it ships: its description and application files in SCRIPT.QPK, USER.CFG beside it
// with the VSync item at its second choice.
void WriteGame(const std::string& folder) {
    testsupport::DescriptionGroup group{
        "表示", {testsupport::MakeDescriptionItem(0, 4, 1, 1, "VSync", {"自動", "オフ", "オン"}, 1)}};
    testsupport::QpkWriter script;
    script.Add("config.dat", testsupport::BuildConfigDescription({group}));
    script.Add("ql_app.sys", testsupport::BuildAppSysFile(testsupport::DefaultAppSysRecord()));
    script.Add("ql_app.inf", testsupport::BuildAppInfFile(1, 2, 11, {"Sample"}));
    ASSERT_TRUE(script.Write(folder + "SCRIPT.QPK"));
    testsupport::UserCfgBlocks userCfg = testsupport::PatternedUserCfg();
    userCfg.blocks[2][1] = 1;
    ASSERT_TRUE(testsupport::WriteFile(folder + "USER.CFG", testsupport::BuildUserCfgFile(userCfg)));
}

// The folder of this test program, where the build puts Tunewell.exe.
std::string ProgramFolder() {
    char program[kPathCapacity];
    GetModuleFileNameA(nullptr, program, kPathCapacity);
    CutToParentDir(program);
    return program;
}

// As a player does: the VSync item selected, its third choice picked, Save pressed.
void ChangeAndSave(HWND window) {
    HWND tree = GetDlgItem(window, IDC_ITEM_TREE);
    HTREEITEM groupItem = reinterpret_cast<HTREEITEM>(Send(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    ASSERT_NE(nullptr, groupItem);
    HTREEITEM item = reinterpret_cast<HTREEITEM>(
        Send(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(groupItem)));
    ASSERT_NE(nullptr, item);
    Send(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    HWND combo = GetDlgItem(window, IDC_CHOICE_COMBO);
    EXPECT_EQ(3, Send(combo, CB_GETCOUNT, 0, 0));
    Send(combo, CB_SETCURSEL, 2, 0);
    Send(window, WM_COMMAND, MAKEWPARAM(IDC_CHOICE_COMBO, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
    Send(window, WM_COMMAND, MAKEWPARAM(IDC_SAVE, BN_CLICKED),
         reinterpret_cast<LPARAM>(GetDlgItem(window, IDC_SAVE)));
}

TEST(TunewellProgramTest, APlayerChangesAnItemAndSavesIt) {
    testsupport::TempFolder game;
    WriteGame(game.Path());
    const std::vector<std::uint8_t> left(4096, 0x5A);
    ASSERT_TRUE(testsupport::WriteFile(game.File("~wr51C.tmp"), left));
    ASSERT_TRUE(testsupport::WriteFile(game.File("~wrCFG.tmp"), left));
    ChildProcess tunewell;
    ASSERT_TRUE(tunewell.Start("\"" + ProgramFolder() + "Tunewell.exe\" /P" + game.Path()));
    std::string message;
    HWND window = WaitForWindow(tunewell, kCaption, message);
    ASSERT_NE(nullptr, window) << message;
    ChangeAndSave(window);
    ASSERT_TRUE(tunewell.WaitForExit());

    const std::vector<std::uint8_t> saved = testsupport::ReadFile(game.File("USER.CFG"));
    ASSERT_EQ(2u + 72 + 2 + 14 + 2 + 17 + 2, saved.size());
    EXPECT_EQ(2, saved[kVSyncAt]);
    EXPECT_FALSE(testsupport::FileExists(game.File("~wr51C.tmp")));
    EXPECT_EQ(left, testsupport::ReadFile(game.File("~wrCFG.tmp")));
}

// Tunewell.exe beside its game's folder, started from another folder with the game named as a
// shortcut or a script may name it: against the tool's drive ("/PC:game"), after a blank, or the
// whole switch quoted because the folder's name holds a space. The game's own USER.CFG takes the
// change.
TEST(TunewellProgramTest, ASwitchNamesItsGameHoweverTheFolderIsWritten) {
    const struct {
        const char* what;
        const char* game;  // beside the tool
        std::string (*line)(const std::string& tool, const std::string& game);
    } cases[] = {
        {"/P with the drive and a relative folder", "game\\",
         [](const std::string& tool, const std::string&) { return "/P" + tool.substr(0, 2) + "game"; }},
        {"/P, a blank, the folder", "game\\",
         [](const std::string&, const std::string& game) { return "/P " + game; }},
        {"the switch quoted, a space in the folder", "my game\\",
         [](const std::string&, const std::string& game) { return "\"/P" + game + "\""; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempFolder root;
        const std::string tool = root.File("tool\\");
        const std::string elsewhere = root.File("elsewhere\\");
        const std::string game = tool + c.game;
        for (const std::string& folder : {tool, elsewhere, game}) ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
        WriteGame(game);
        ASSERT_TRUE(CopyFileA((ProgramFolder() + "Tunewell.exe").c_str(), (tool + "Tunewell.exe").c_str(), FALSE));
        ChildProcess tunewell;
        ASSERT_TRUE(tunewell.Start("\"" + tool + "Tunewell.exe\" " + c.line(tool, game), elsewhere));
        std::string message;
        HWND window = WaitForWindow(tunewell, kCaption, message);
        ASSERT_NE(nullptr, window) << message;
        ChangeAndSave(window);
        ASSERT_TRUE(tunewell.WaitForExit());
        const std::vector<std::uint8_t> saved = testsupport::ReadFile(game + "USER.CFG");
        ASSERT_LT(kVSyncAt, saved.size());
        EXPECT_EQ(2, saved[kVSyncAt]);
    }
}

// Tunewell.exe copied into the game folder and started there, as a double-click or a shortcut
// starts it: no switch, a lower-case one (ignored) or a folder relative to its own.
TEST(TunewellProgramTest, StartedFromTheGameFolderItEditsThatGame) {
    const struct {
        const char* what;
        const char* folder;  // inside the test's folder
        const char* switches;
    } cases[] = {
        {"no command line", "game\\", ""},
        {"lower-case /p", "game\\", "/p"},
        // The folder's name ends in a two-byte character whose second byte is a backslash's.
        {"/P. in 才能", "才能\\", "/P."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempFolder root;
        const std::string folder = root.File(c.folder);
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
        WriteGame(folder);
        ASSERT_TRUE(CopyFileA((ProgramFolder() + "Tunewell.exe").c_str(), (folder + "Tunewell.exe").c_str(), FALSE));
        ChildProcess tunewell;
        const std::string line = "\"" + folder + "Tunewell.exe\"" + (*c.switches ? " " : "") + c.switches;
        ASSERT_TRUE(tunewell.Start(line, folder));
        std::string message;
        HWND window = WaitForWindow(tunewell, kCaption, message);
        ASSERT_NE(nullptr, window) << message;
        ChangeAndSave(window);
        ASSERT_TRUE(tunewell.WaitForExit());
        const std::vector<std::uint8_t> saved = testsupport::ReadFile(folder + "USER.CFG");
        ASSERT_LT(kVSyncAt, saved.size());
        EXPECT_EQ(2, saved[kVSyncAt]);
    }
}

}  // namespace
