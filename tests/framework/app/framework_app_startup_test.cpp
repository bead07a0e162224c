/*
 * Runs an application's start-up from end to end with fakes behind the screen, the platform calls
 * and the joystick driver, while the window and the log file are real. Each test arranges the
 * fakes and the app's description and settings first, because start-up reads them as it goes, then
 * calls Run or Initialize. Run brings the app down itself and returns its code; after a successful
 * Initialize the window stays up, so the test can look at it and must then call Exit. The checks
 * read what the fakes recorded, such as boxes and screen calls, and the written files, which are
 * opened after Exit.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/app/startup_steps.h"
#include "framework/files/path_utilities.h"
#include "framework/input/joystick_slot_table.h"
#include "framework/system/cpu_info.h"
#include "tests/framework/app/app_test_fixture.h"
#include "tests/framework/app/file_settings_app.h"
#include "tools/content/settings_file_writer.h"
#include "tests/support/fake_winmm_joystick.h"
#include "tests/support/win_test_env.h"

using apptest::AppParts;
using apptest::TestApp;
using apptest::Watchdog;

namespace {

// Puts the process's processor record back when a test that changed it ends.
struct CpuRecordGuard {
    // Copied when the guard is built, so the guard has to stand before the first change to
    // g_cpuInfo.
    CpuInfoRecord saved = g_cpuInfo;
    ~CpuRecordGuard() { g_cpuInfo = saved; }
};

// The flags expected on every start-up box next to its icon.
constexpr UINT kDesktopBox = MB_SYSTEMMODAL | MB_SETFOREGROUND;

// One failing start: arrange runs between building the app and Run, code is what Run must return,
// and the last two fields describe the single box the player sees.
struct StartCase {
    const char* name;
    // A plain function pointer, so a row's lambda captures nothing and reaches its fakes and app
    // through the two parameters.
    void (*arrange)(AppParts&, TestApp&);
    std::int32_t code;
    // Empty: no box.
    const char* box;
    // The icon bits alone; the test adds the common flags. Rows without a box leave it 0 and it is
    // not read.
    UINT boxType;
};

// The refusals by hooks end with 1, 8 or 13 and show nothing; the other rows expect exactly one
// box.
const StartCase kStartCases[] = {
    {"startup hook fails", [](AppParts&, TestApp& a) { a.startupResult = 1; }, 1, "", 0},
    {"before-window hook fails", [](AppParts&, TestApp& a) { a.beforeWindowResult = 1; }, 8, "", 0},
    {"device hook fails", [](AppParts&, TestApp& a) { a.startDevicesResult = 1; }, 13, "", 0},
    {"window only at 8 bits",
     [](AppParts& p, TestApp& a) {
         // The fake's depth changes after the app was built, so ReadScreen has to run again for
         // the app to see 8 bits.
         p.system.bitsPerPixel = 8;
         a.System().ReadScreen();
         a.Description().screenMode = 0;
     },
     5, "画面モードをHighColor(16bit)以上にして起動して下さい", MB_ICONINFORMATION},
    {"window only without a monitor that holds it",
     [](AppParts&, TestApp& a) {
         a.Description().screenMode = 0;
         // Wider than the fake's one monitor, which is 1024 x 768, so a game that may only run in
         // a window fits nowhere.
         a.Description().gameWidth = 2000;
     },
     5, "画面解像度を現在の設定より大きくして起動して下さい", MB_ICONINFORMATION},
    {"no display modes while full screen is required",
     [](AppParts& p, TestApp& a) {
         // With 1 the game accepts full screen only, so missing display modes end the start here;
         // a game that also accepts a window falls back to one instead.
         a.Description().screenMode = 1;
         p.screen.enumerateResult = 1;
     },
     5, "ディスプレイデバイスの情報を取得できません。", MB_ICONHAND},
    {"canvas cannot be made",
     [](AppParts& p, TestApp& a) {
         // A canvas is made when this setting asks for one, so without it the fake's canvasResult
         // would not come into play.
         a.Settings().block1[kDisplayCanvas] = 1;
         p.screen.canvasResult = 1;
     },
     7, "ディスプレイキャンバスの作成に失敗", MB_ICONHAND},
    {"screen mode refused", [](AppParts& p, TestApp&) { p.screen.changeResults = {2}; }, 12,
     "画面の初期化に失敗 : 3", MB_ICONHAND},
    {"full screen refused to a game that is full screen only",
     [](AppParts& p, TestApp& a) {
         // The same refusal that a player's own choice of full screen survives is fatal here,
         // since this description leaves no window to fall back to. The fake's result 2 appears as
         // 3 in the box.
         a.Description().screenMode = 1;
         p.screen.changeResults = {2};
     },
     12, "画面の初期化に失敗 : 3", MB_ICONHAND},
    {"game thread cannot start",
     [](AppParts&, TestApp& a) {
         // The thread is started in threaded mode, so the failure flag needs this setting to
         // matter.
         a.Settings().block1[kThreadedMode] = 1;
         a.failThreadStart = true;
     },
     14, "ゲームスレッドの開始に失敗", MB_ICONHAND},
};

TEST(FrameworkAppStartup, FailuresEndWithTheirCodeAndBox) {
    // Each row gets new fakes and a new app, so boxes and calls recorded for one row cannot count
    // for the next.
    for (const StartCase& c : kStartCases) {
        SCOPED_TRACE(c.name);
        AppParts parts;
        Watchdog watchdog(120000);
        {
            // The app lives in an inner scope: its tear-down is over before the boxes are counted,
            // so a box shown that late would fail the row too. The fakes and the watchdog stand
            // outside and outlive it.
            TestApp app(parts);
            c.arrange(parts, app);
            // The command line parameter is a non-const char*, as in WinMain, hence the cast.
            EXPECT_EQ(c.code, app.Run(GetModuleHandleA(nullptr), nullptr, const_cast<char*>(""), SW_SHOW));
            // Codes 12 to 14 come after the window was created, so for those rows this shows that
            // Run destroyed it again.
            EXPECT_FALSE(app.MainWindow().Exists());
        }
        if (c.box[0] == '\0') {
            EXPECT_TRUE(parts.platform.boxes.empty());
        } else {
            // An ASSERT, because the lines below index the first box and must not run on an empty
            // list.
            ASSERT_EQ(1u, parts.platform.boxes.size());
            EXPECT_EQ(c.box, parts.platform.boxes[0].text);
            // The desktop owns the box even in rows where the game's window had already been
            // created.
            EXPECT_EQ(GetDesktopWindow(), parts.platform.boxes[0].owner);
            EXPECT_EQ(c.boxType | MB_OK | kDesktopBox, parts.platform.boxes[0].type);
        }
    }
}

// The app registers its window class under its own title. Taking that name first makes its
// registration fail, which ends Run with 11.
TEST(FrameworkAppStartup, TitleClassAlreadyRegisteredFailsWith11) {
    AppParts parts;
    Watchdog watchdog(120000);
    TestApp app(parts);
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = app.title.c_str();
    ASSERT_NE(0, RegisterClassExA(&wc));
    EXPECT_EQ(11, app.Run(GetModuleHandleA(nullptr), nullptr, const_cast<char*>(""), SW_SHOW));
    ASSERT_EQ(1u, parts.platform.boxes.size());
    EXPECT_EQ("ウィンドウの作成に失敗", parts.platform.boxes[0].text);
}

// The player asks for full screen but the display modes cannot be listed. As the description does
// not insist on full screen, start-up shows a warning, narrows both screen modes to a window and
// goes on with 0.
TEST(FrameworkAppStartup, MissingDisplayModesFallBackToWindowOnly) {
    AppParts parts;
    Watchdog watchdog(120000);
    TestApp app(parts);
    parts.screen.enumerateResult = 1;
    app.Settings().screenMode = 1;
    ASSERT_EQ(0, app.Initialize());
    ASSERT_EQ(1u, parts.platform.boxes.size());
    EXPECT_EQ("ディスプレイデバイスの情報取得に失敗しました。\nウィンドウモードのみ利用可能です。",
              parts.platform.boxes[0].text);
    EXPECT_EQ(UINT(MB_ICONEXCLAMATION | kDesktopBox), parts.platform.boxes[0].type);
    // The two fields count differently: in the description 0 is window only and 1 full screen
    // only, while in the player's settings 1 is full screen and 2 a window.
    EXPECT_EQ(0, app.Description().screenMode);
    EXPECT_EQ(2, app.Settings().screenMode);
    EXPECT_EQ(0, app.windowFlags & 4);
    EXPECT_TRUE(parts.screen.Called("ChangeMode window"));
    app.Exit(0);
}

// When description and player disagree, the description wins, and the player's setting is
// rewritten from 2 to 1 to match what runs.
TEST(FrameworkAppStartup, FullScreenOnlyDescriptionOverridesAWindowedPlayer) {
    AppParts parts;
    Watchdog watchdog(120000);
    TestApp app(parts);
    app.Description().screenMode = 1;
    app.Settings().screenMode = 2;
    ASSERT_EQ(0, app.Initialize());
    EXPECT_TRUE(parts.screen.Called("ChangeMode full"));
    EXPECT_EQ(1, app.Settings().screenMode);
    app.Exit(0);
}

// A display that refuses full screen (set by the player) or Direct3D: the game starts in a
// window, runs on, and the log says why, just before its screen part.
TEST(FrameworkAppStartup, ARefusedScreenStartsInAWindowAndTheLogSaysWhy) {
    // Each row gives the player's mode and whether Direct3D is on, then the exact mode changes
    // expected, whether the accelerated choices are cleared, and the log text.
    const struct {
        const char* name;
        std::uint8_t playerMode;
        bool direct3D;
        std::vector<std::string> changes;
        bool clearsAcceleration;
        // The section heading is part of the text, so finding it proves that nothing stands
        // between the reason and the screen part.
        const char* logged;
    } rows[] = {
        {"full screen refused", 1, false, {"ChangeMode full", "ChangeMode window"}, false,
         "Full screen could not be set (code 3): the game runs in a window\r\n\r\n[ Window Mode ]\r\n"},
        {"full screen with Direct3D refused", 1, true, {"ChangeMode full", "ChangeMode window"}, true,
         "Full screen could not be set (code 3): the game runs in a window\r\n\r\n[ Window Mode ]\r\n"},
        {"a window with Direct3D refused", 2, true, {"ChangeMode window", "ChangeMode window"}, true,
         "The window could not be set with Direct3D (code 3): it is set without\r\n\r\n[ Window Mode ]\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        AppParts parts;
        Watchdog watchdog(120000);
        testsupport::TempFolder folder;
        std::string log;
        {
            TestApp app(parts);
            app.Settings().block1[kWriteStartupLog] = 1;
            app.Description().saveFolderMode = 0;
            app.saveFolder = folder.Path();
            app.Settings().screenMode = row.playerMode;
            parts.screen.direct3D = row.direct3D;
            // One refusal is listed: the first ChangeMode gets 2, logged as code 3, and the second
            // goes through. That is why each row expects two changes.
            parts.screen.changeResults = {2};
            ASSERT_EQ(0, app.Initialize());
            std::vector<std::string> changes;
            // Only the mode changes matter here. rfind with position 0 looks at the start of the
            // string alone, so it works as a prefix test.
            for (const std::string& call : parts.screen.calls)
                if (call.rfind("ChangeMode", 0) == 0) changes.push_back(call);
            EXPECT_EQ(row.changes, changes);
            EXPECT_EQ(row.clearsAcceleration, parts.screen.Called("ClearAcceleratedChoices"));
            // The setting ends as 2 in each row, also where the player had chosen 1.
            EXPECT_EQ(2, app.Settings().screenMode);
            EXPECT_FALSE(parts.screen.fullScreen);
            EXPECT_TRUE(IsWindowVisible(app.MainWindow().Handle()));
            EXPECT_EQ(0, app.fatalError);
            app.Exit(0);
        }
        // A refusal that start-up can work around is told in the log alone; the player gets no
        // box.
        EXPECT_TRUE(parts.platform.boxes.empty());
        // Opened as binary so that the \r\n pairs reach the comparison unchanged.
        std::ifstream file(folder.File("SYS_LOG.TXT"), std::ios::binary);
        std::stringstream content;
        content << file.rdbuf();
        EXPECT_NE(std::string::npos, content.str().find(row.logged)) << content.str();
    }
}

// The slot table and the fake winmm controllers, empty for one test and after it.
struct FreshControllers {
    // The table and the fake driver belong to the whole process, so they are cleared on the way
    // in, against leftovers, and on the way out, for the next test.
    FreshControllers() { Clear(); }
    ~FreshControllers() { Clear(); }
    static void Clear() {
        ResetJoystickSlotTable();
        testsupport::TheFakeWinmm().Reset();
    }
};

// With the joystick setting on, start-up opens every pad that answers: one that is connected
// but cannot be read is passed over, and the pads after it are opened.
TEST(FrameworkAppStartup, JoystickSearchGoesOnPastAPadThatFailsToOpen) {
    // Built first and so destroyed last: the slots are cleared after the app that uses them is
    // gone.
    FreshControllers fresh;
    testsupport::FakeWinmm& winmm = testsupport::TheFakeWinmm();
    // The driver claims 16 devices, but only ids 0 to 2 are set up to answer, so the search also
    // meets ids with nothing behind them.
    winmm.deviceCount = 16;
    for (int id = 0; id < 3; ++id) {
        winmm.devices[id].capsOk = true;
        winmm.devices[id].name = "Pad " + std::to_string(id);
    }
    // Pad 0 still reports its capabilities but cannot give a position, so it is found and then
    // fails to open.
    winmm.devices[0].positionOk = false;
    AppParts parts;
    // Set before the app is built from these parts.
    parts.winmm = &testsupport::FakeWinmmApi();
    Watchdog watchdog(120000);
    TestApp app(parts);
    app.Settings().block1[kJoysticks] = 1;
    ASSERT_EQ(0, app.Initialize());
    std::vector<std::string> names;
    // Names are taken by index: Pad 1 is expected at 0 and Pad 2 at 1, so the failed pad must
    // leave no gap.
    for (std::int32_t i = 0; i < app.Input().JoystickCount(); ++i) names.push_back(app.Input().GetJoystick(i)->Name());
    EXPECT_EQ((std::vector<std::string>{"Pad 1", "Pad 2"}), names);
    app.Exit(0);
}

TEST(FrameworkAppStartup, LogThatCannotBeCreatedFailsWith6) {
    AppParts parts;
    Watchdog watchdog(120000);
    testsupport::TempFolder folder;
    // A folder where the file should be stops every user, root included.
    ASSERT_TRUE(CreateDirectoryA(folder.File("SYS_LOG.TXT").c_str(), nullptr));
    TestApp app(parts);
    app.Settings().block1[kWriteStartupLog] = 1;
    // Mode 0 together with a save folder sends the log to the temporary folder, where its name is
    // already taken by the directory.
    app.Description().saveFolderMode = 0;
    app.saveFolder = folder.Path();
    EXPECT_EQ(6, app.Run(GetModuleHandleA(nullptr), nullptr, const_cast<char*>(""), SW_SHOW));
    ASSERT_EQ(1u, parts.platform.boxes.size());
    EXPECT_EQ("ログファイルの作成に失敗", parts.platform.boxes[0].text);
}

// Looks at three moments of one run: the window and platform state after Initialize, the same
// state put back after Exit, and the text of the finished log.
TEST(FrameworkAppStartup, RealWindowStartupWritesTheLogAndExitsCleanly) {
    AppParts parts;
    Watchdog watchdog(180000);
    testsupport::TempFolder folder;
    TestApp app(parts);
    app.Settings().block1[kWriteStartupLog] = 1;
    app.Description().saveFolderMode = 0;
    app.saveFolder = folder.Path();
    // The features the player turned off are still shown as the processor has them.
    DetectProcessor();
    CpuRecordGuard cpuGuard;
    // Both are forced to 1 so that the result does not hang on the test machine. The settings
    // below then switch them off for the program, while the log must still mark them as present.
    g_cpuInfo.mmx = g_cpuInfo.sse = 1;
    app.Settings().block1[kAllowMmx] = 0;
    app.Settings().block1[kAllowSse] = 0;
    ASSERT_EQ(0, app.Initialize());
    HWND window = app.MainWindow().Handle();
    char text[128] = {};
    GetClassNameA(window, text, sizeof(text));
    EXPECT_EQ(app.title, text);
    GetWindowTextA(window, text, sizeof(text));
    EXPECT_EQ(app.title, text);
    // The client area is measured, since the game size of 320 x 240 does not count the frame and
    // title bar.
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(320, client.right);
    EXPECT_EQ(240, client.bottom);
    // Screen saver and low power are off while the game runs; Exit must turn both on again.
    EXPECT_EQ(FALSE, parts.platform.screenSaver);
    EXPECT_EQ(FALSE, parts.platform.lowPower);
    ASSERT_EQ(1u, parts.platform.executionStates.size());
    EXPECT_EQ(EXECUTION_STATE(ES_CONTINUOUS | ES_SYSTEM_REQUIRED), parts.platform.executionStates[0]);
    // What the program may use now follows the player's settings and no longer the processor.
    EXPECT_EQ(0, g_cpuInfo.mmx);
    EXPECT_EQ(0, g_cpuInfo.sse);

    app.Exit(0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(TRUE, parts.platform.screenSaver);
    EXPECT_EQ(TRUE, parts.platform.lowPower);
    EXPECT_EQ(FALSE, parts.platform.powerOff);
    ASSERT_EQ(2u, parts.platform.executionStates.size());
    EXPECT_EQ(EXECUTION_STATE(ES_CONTINUOUS | ES_DISPLAY_REQUIRED), parts.platform.executionStates[1]);
    EXPECT_TRUE(parts.platform.boxes.empty());

    std::ifstream file(folder.File("SYS_LOG.TXT"), std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    const std::string log = content.str();
    // Position 0 means that the log begins with this line, with nothing before it.
    EXPECT_EQ(0u, log.find("< Initialize Start...  "));
    EXPECT_NE(std::string::npos, log.find("[ Input Window Message ]\r\nJoyStick: None\r\n"));
    EXPECT_NE(std::string::npos, log.find("[ Window Mode ]\r\n< GDI >\r\n"));
    EXPECT_NE(std::string::npos, log.find("\r\n< Initialize Done...  "));
    // The mark after SSE2 is left out because it depends on the processor running the test.
    EXPECT_NE(std::string::npos, log.find("          MMX ○ / SSE ○ / SSE2 "));
    // The log holds only the machine and start-up's choices: the step times go to the trace.
    EXPECT_EQ(std::string::npos, log.find("Start-up Time"));
    // The step lines of the trace end in this text, so its absence shows that none of them leaked
    // into the log.
    EXPECT_EQ(std::string::npos, log.find(" ms\r\n"));
    const std::size_t processes = log.find("\r\n\r\n[ Process ]\r\n");
    ASSERT_NE(std::string::npos, processes);
    // The search starts one character further on, or it would find the heading of the process
    // section itself.
    EXPECT_EQ(std::string::npos, log.find("\r\n\r\n[", processes + 1)) << "no section after the processes";
}

// An environment variable of the test process, set for one test and put back as it was.
class ScopedEnvironmentVariable {
public:
    // Only the pointer to the name is kept, so the name must outlive this object; the value is
    // handed to the system at once.
    ScopedEnvironmentVariable(const char* name, const std::string& value) : m_name(name) {
        char old[MAX_PATH];
        const DWORD length = GetEnvironmentVariableA(name, old, sizeof(old));
        // GetEnvironmentVariableA returns 0 for a missing variable and the needed size when the
        // buffer is too small, so a length from 1 to 259 tells that old holds the value.
        m_had = length != 0 && length < sizeof(old);
        if (m_had) m_old = old;
        SetEnvironmentVariableA(name, value.c_str());
    }
    // A null value removes the variable, which is how one that was not there before is put back.
    ~ScopedEnvironmentVariable() { SetEnvironmentVariableA(m_name, m_had ? m_old.c_str() : nullptr); }

private:
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

TEST(FrameworkAppStartup, StepTimesGoToTheTraceFileTheEnvironmentNames) {
    AppParts parts;
    Watchdog watchdog(180000);
    testsupport::TempFolder folder;
    const std::string tracePath = folder.File("startup_times.txt");
    TestApp app(parts);
    app.Settings().block1[kWriteStartupLog] = 1;
    app.Description().saveFolderMode = 0;
    app.saveFolder = folder.Path();
    {
        // The variable exists just for Initialize. The scope also restores it when the ASSERT
        // leaves the test early.
        ScopedEnvironmentVariable trace(StartupSteps::kTraceVariable, tracePath);
        ASSERT_EQ(0, app.Initialize());
    }
    app.Exit(0);
    std::ifstream file(tracePath, std::ios::binary);
    ASSERT_TRUE(file.is_open());
    std::stringstream content;
    content << file.rdbuf();
    const std::string trace = content.str();
    // Every step start-up took, in order, each on a line of its own, then the total.
    std::size_t at = 0;
    // Position at only moves forward, so a step that is missing or out of order is not found.
    for (const char* step : {"description and settings", "display check", "processor", "log: machine",
                             "display modes", "canvas", "before the window", "window", "input devices",
                             "screen mode", "devices", "total"}) {
        // The search goes on from the end of the previous line's time. So "window" cannot match
        // inside "before the window", which has already been passed.
        at = trace.find(std::string(step) + " ", at);
        ASSERT_NE(std::string::npos, at) << step;
        // A step name must open the file or follow a line end directly; the first test keeps at -
        // 2 from going below zero.
        EXPECT_TRUE(at == 0 || trace.compare(at - 2, 2, "\r\n") == 0) << step;
        at = trace.find(" ms\r\n", at);
        ASSERT_NE(std::string::npos, at) << step;
    }
    // Position at stands on the last " ms\r\n", which is 5 characters long, so 5 further must be
    // the end of the file.
    EXPECT_EQ(trace.size(), at + 5) << "the total closes the trace";
}

// Both settings files are written with values unlike the defaults, and each value is then looked
// for in the running app: in the window's size and place, the screen calls and the log.
TEST(FrameworkAppStartup, DescriptionAndSettingsComeFromTheProgramFolder) {
    testsupport::TempFolder folder;
    std::vector<std::uint8_t> record = testsupport::DefaultAppSysRecord();
    // Sizes are stored low byte first: 400 is 0x190, so 0x90 then 0x01; 300 is 0x12C, so 0x2C then
    // 0x01.
    record[0] = 400 & 0xFF;
    record[1] = 400 >> 8;
    record[2] = 300 & 0xFF;
    record[3] = 300 >> 8;
    record[18] = 0;  // no single-instance mutex
    record[21] = 0;  // the start-up log goes into the save folder
    ASSERT_TRUE(testsupport::WriteFile(folder.File("SCRIPT\\QL_APP.SYS"), testsupport::BuildAppSysFile(record)));
    testsupport::UserCfgBlocks cfg;
    const PlayerSettings defaults;
    // Starting from the defaults leaves each setting not named below at its normal value; the
    // block is then brought to exactly 72 bytes.
    cfg.blocks[0].assign(defaults.block1, defaults.block1 + sizeof(defaults.block1));
    cfg.blocks[0].resize(72, 0);
    // Method 1 is the plain Windows API, which the heading of the log's input section confirms at
    // the end.
    cfg.blocks[0][kInputMethod] = 1;
    cfg.blocks[0][kJoysticks] = 0;
    cfg.blocks[0][kWriteStartupLog] = 1;
    cfg.blocks[0][kDisplayCanvas] = 2;
    // Window mode at (30, 40), a menu delay of 250 ms.
    cfg.blocks[1] = {2, 3, 30, 0, 0, 0, 40, 0, 0, 0, 1, 250, 0, 0};
    cfg.blocks[2].assign(17, 0);
    ASSERT_TRUE(testsupport::WriteFile(folder.File("USER.CFG"), testsupport::BuildUserCfgFile(cfg)));

    AppParts parts;
    Watchdog watchdog(180000);
    const std::string savedBase = GetBaseDirectory();
    // The base directory must point at the folder before the app is built, because it is put back
    // straight afterwards. ProgramFolder still names the folder later, so the app settles it while
    // being built.
    ASSERT_EQ(0, SetBaseDirectory(folder.Path().c_str()));
    apptest::FileSettingsApp app(parts);
    SetBaseDirectory(savedBase.c_str());
    app.saveFolder = folder.Path();
    ASSERT_EQ(0, app.Initialize());
    EXPECT_EQ(folder.Path(), app.ProgramFolder());
    HWND window = app.MainWindow().Handle();
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(400, client.right);
    EXPECT_EQ(300, client.bottom);
    RECT outer;
    GetWindowRect(window, &outer);
    // The stored position is that of the window's outer corner, so it is compared with
    // GetWindowRect and not with the client area.
    EXPECT_EQ(30, outer.left);
    EXPECT_EQ(40, outer.top);
    EXPECT_EQ(0, app.Description().singleInstance);
    EXPECT_EQ(250, app.Settings().menuRevealDelay);
    EXPECT_TRUE(parts.screen.Called("CreateCanvas 2"));
    EXPECT_TRUE(parts.screen.Called("ChangeMode window"));
    app.Exit(0);

    const std::vector<std::uint8_t> bytes = testsupport::ReadFile(folder.File("SYS_LOG.TXT"));
    const std::string log(bytes.begin(), bytes.end());
    EXPECT_NE(std::string::npos, log.find("[ Input Windows API ]\r\n"));
    EXPECT_NE(std::string::npos, log.find("Directory: " + folder.Path() + "\r\n"));
}

// Sends the same window messages under different run modes and input methods and checks which of
// them the app acts on.
TEST(FrameworkAppStartup, HandlersFollowTheRunMode) {
    struct ModeCase {
        std::uint8_t threaded;
        std::uint8_t inputMethod;
    };
    for (const ModeCase& c : {ModeCase{0, 2}, ModeCase{0, 1}, ModeCase{1, 1}}) {
        SCOPED_TRACE(testing::Message() << "threaded " << int(c.threaded) << " input " << int(c.inputMethod));
        AppParts parts;
        Watchdog watchdog(120000);
        TestApp app(parts);
        app.Settings().block1[kThreadedMode] = c.threaded;
        app.Settings().block1[kInputMethod] = c.inputMethod;
        ASSERT_EQ(0, app.Initialize());
        HWND window = app.MainWindow().Handle();
        // SendMessageA returns after the window procedure has handled the message, so the effect
        // can be checked on the next line. Size-move is tracked only when the game shares the
        // window's thread.
        SendMessageA(window, WM_ENTERSIZEMOVE, 0, 0);
        EXPECT_EQ(c.threaded ? 0 : 1, app.inSizeMove);
        app.gameCursor = {1, 1};
        SendMessageA(window, WM_LBUTTONDOWN, 0, 0);
        MouseDevice* mouse = app.Input().Mouse();
        ASSERT_NE(nullptr, mouse);
        // Only method 2 takes the mouse buttons from window messages; for method 1 the state is
        // not checked here.
        if (c.inputMethod == 2) {
            EXPECT_TRUE(mouse->IsDown(0));
        }
        // 0x9005 destroys the window only in the threaded mode.
        if (!c.threaded) {
            SendMessageA(window, kMsgDestroy, 0, 0);
            EXPECT_TRUE(IsWindow(window));
        }
        app.Exit(0);
    }
}

// Both instances live in one process and on one thread here. The second must stop with 3, show no
// box and bring the first window back.
TEST(FrameworkAppStartup, SecondInstanceEndsWith3AndRestoresTheFirst) {
    AppParts parts;
    Watchdog watchdog(120000);
    TestApp first(parts);
    first.Description().singleInstance = 1;
    ASSERT_EQ(0, first.Initialize());
    HWND window = first.MainWindow().Handle();
    // Minimised first, so that the restoring by the second instance can be seen.
    ShowWindow(window, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(window));

    // Separate fakes keep the second instance's boxes apart from those of the first.
    AppParts otherParts;
    TestApp second(otherParts);
    // The second app must carry the first one's title to count as the same program.
    second.title = first.title;
    second.Description().singleInstance = 1;
    EXPECT_EQ(3, second.Initialize());
    EXPECT_TRUE(otherParts.platform.boxes.empty());
    EXPECT_FALSE(IsIconic(window));
    first.Exit(0);
}

}  // namespace
