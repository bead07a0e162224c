// The application on its window: started through the framework's whole start-up with an
// in-memory DirectSound and the fake screen, then driven by messages.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "framework/runtime/time_span.h"
#include "tests/game/app/game_app_fixture.h"
#include "tests/game/app/window_game.h"
#include "framework/sound/sound_manager.h"
#include "tests/support/fake_direct_sound.h"
#include "tools/content/content_files.h"

namespace gameapptest {
namespace {

TEST(GameWindow, MenuFeaturesGreyTheirItems) {
    WindowGame w("MenuItems");
    Application& a = w.App();
    EXPECT_EQ(0, a.EnableMenuItem(kFeatureSettings, false));
    EXPECT_TRUE(w.Grey(kCmdSettings));
    EXPECT_TRUE(w.Grey(kCmdSettings2));
    EXPECT_EQ(0, a.EnableMenuItem(kFeatureSave, true));
    EXPECT_FALSE(w.Grey(kCmdSave));
    EXPECT_EQ(0, a.EnableMenuItem(kFeatureScreenMode, false));
    EXPECT_TRUE(w.Grey(kCmdScreenMode));
    EXPECT_FALSE(w.MaximizeBox());
    EXPECT_EQ(0, a.EnableMenuItem(kFeatureScreenMode, true));
    EXPECT_FALSE(w.Grey(kCmdScreenMode));
    EXPECT_TRUE(w.MaximizeBox());
}

TEST(GameWindow, MaximizeSwitchesTheScreenMode) {
    WindowGame w("Maximize");
    // The switch to full screen: the fake device takes it.
    SendMessageA(w.Window(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_TRUE(w.app->parts.screen.Called("ChangeMode full"));
    EXPECT_EQ(1, w.App().Settings().screenMode);
    EXPECT_FALSE(IsZoomed(w.Window()));
}

// Alt+Enter (the screen-mode menu) on a display that refuses full screen: the game stays in its
// window, with its frame, its menu and its surfaces made again, and a box says why.
TEST(GameWindow, ScreenModeMenuRefusedStaysInTheWindow) {
    WindowGame w("MenuRefused", [](GameFolder& g, GameApp&) {
        g.appSys[SettingsFiles::AppSys::kScreenModePolicy] = 2;
    });
    Application& a = w.App();
    w.app->parts.screen.calls.clear();
    w.app->parts.screen.changeResults = {2};
    SendMessageA(w.Window(), WM_COMMAND, kCmdScreenMode, 0);
    EXPECT_TRUE(w.app->parts.screen.Called("ChangeMode full"));
    EXPECT_TRUE(w.app->parts.screen.Called("ChangeMode window"));
    EXPECT_FALSE(w.app->parts.screen.fullScreen);
    EXPECT_EQ(2, a.Settings().screenMode);
    EXPECT_EQ(0, a.fatalError);
    const LONG style = GetWindowLongA(w.Window(), GWL_STYLE);
    EXPECT_EQ(LONG(WS_CAPTION), style & WS_CAPTION);
    EXPECT_EQ(0, style & WS_POPUP);
    ASSERT_EQ(1u, w.app->Boxes().size());
    EXPECT_EQ("画面モード変更に失敗", w.app->Boxes()[0].text);
}

// Full screen chosen in the player's settings (Tunewell) on a display that refuses it: the game's
// whole start-up goes on in a window, no box stops it, and the start-up log says why.
TEST(GameWindow, FullScreenRefusedAtStartPlaysInAWindowAndTheLogSaysWhy) {
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, folder);
    const std::string logPath = std::string(folder) + "\\SYS_LOG.TXT";
    DeleteFileA(logPath.c_str());
    std::string log;
    {
        WindowGame w("StartRefused", [](GameFolder& g, GameApp& a) {
            g.appSys[SettingsFiles::AppSys::kScreenModePolicy] = 2;
            g.user.blocks[0][14] = 1;  // the start-up log
            g.user.blocks[1][0] = 1;   // the player chose full screen
            a.parts.screen.changeResults = {2};
        });
        Application& a = w.App();
        std::vector<std::string> changes;
        for (const std::string& call : w.app->parts.screen.calls)
            if (call.rfind("ChangeMode", 0) == 0) changes.push_back(call);
        EXPECT_EQ((std::vector<std::string>{"ChangeMode full", "ChangeMode window"}), changes);
        EXPECT_EQ(2, a.Settings().screenMode);
        EXPECT_TRUE(IsWindowVisible(w.Window()));
        EXPECT_EQ(0, a.fatalError);
        EXPECT_TRUE(w.app->Boxes().empty());
        w.End();
        const std::vector<std::uint8_t> bytes = testsupport::ReadFile(logPath);
        log.assign(bytes.begin(), bytes.end());
    }
    DeleteFileA(logPath.c_str());
    EXPECT_NE(std::string::npos,
              log.find("Full screen could not be set (code 3): the game runs in a window\r\n\r\n[ Window Mode ]"))
        << log;
}

// The screen-mode menu: when the device gave up its enlarged-drawing method in the switch, the
// settings file asks for DirectDraw from then on, and no longer for the method in a window once
// the switch went to window mode.
TEST(GameWindow, ScreenModeMenuRecordsAMethodTheDeviceGaveUp) {
    namespace AC = SettingsFiles::AppCfg;
    const struct {
        const char* name;
        bool startFull;
        std::int32_t after;
        std::uint8_t method;  // APP_CFG byte 160 after the switch
        std::uint8_t flag;    // byte 161
    } cases[] = {
        {"to full screen, method kept", false, 3, 3, 1},
        {"to full screen, method given up", false, 0, 2, 1},
        {"to a window, method kept", true, 3, 3, 1},
        {"to a window, method given up", true, 0, 2, 0},
    };
    int serial = 0;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        WindowGame w("MenuMethod" + std::to_string(serial++), [&row](GameFolder& g, GameApp& a) {
            g.appSys[SettingsFiles::AppSys::kScreenModePolicy] = 2;
            if (row.startFull) g.user.blocks[1][0] = 1;  // the player chose full screen
            a.parts.screen.settledMethod = 3;
        });
        Application& a = w.App();
        a.AppCfg().bytes[AC::kEnlargedMethod] = 3;
        a.AppCfg().bytes[AC::kEnlargedFlags] = 1;
        w.app->parts.screen.methodAfterChange = row.after;
        SendMessageA(w.Window(), WM_COMMAND, kCmdScreenMode, 0);
        EXPECT_EQ(row.startFull ? 2 : 1, a.Settings().screenMode);
        EXPECT_EQ(row.method, a.AppCfg().bytes[AC::kEnlargedMethod]);
        EXPECT_EQ(row.flag, a.AppCfg().bytes[AC::kEnlargedFlags]);
        w.app->parts.screen.fullScreen = false;
    }
}

// A change of the desktop's display mode: in a window the program takes the new desktop size and
// depth, and in the threaded mode gets its surfaces back; a failure there is fatal. Full screen
// ignores it.
TEST(GameWindow, DisplayChangeTakesTheDesktopAndRestoresTheSurfaces) {
    const struct {
        const char* name;
        bool fullScreen;
        bool threaded;
        std::int32_t restoreResult;
        bool taken;
        bool restored;
        std::uint8_t fatal;
    } cases[] = {
        {"window, threaded, surfaces back", false, true, 0, true, true, 0},
        {"window, threaded, surfaces lost", false, true, 1, true, true, 1},
        {"window, one thread", false, false, 1, true, false, 0},
        {"full screen", true, true, 1, false, false, 0},
    };
    int serial = 0;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        WindowGame w("DisplayChange" + std::to_string(serial++), [&row](GameFolder& g, GameApp& a) {
            g.user.blocks[0][kThreadedMode] = row.threaded ? 1 : 0;
            a.parts.screen.primarySurface = true;
            a.parts.screen.restoreResult = row.restoreResult;
        });
        Application& a = w.App();
        const std::uint16_t width = a.System().ScreenWidth();
        w.app->parts.screen.fullScreen = row.fullScreen;
        w.app->parts.screen.calls.clear();
        SendMessageA(w.Window(), WM_DISPLAYCHANGE, 8, MAKELPARAM(width + 16, 360));
        EXPECT_EQ(row.taken ? width + 16 : width, a.System().ScreenWidth());
        if (row.taken) {
            EXPECT_EQ(360, a.System().ScreenHeight());
            EXPECT_EQ(8, a.System().BitsPerPixel());
        }
        EXPECT_EQ(row.restored, w.app->parts.screen.Called("RestoreLostSurfaces"));
        EXPECT_EQ(row.fatal, a.fatalError);
        a.fatalError = 0;
        w.app->parts.screen.fullScreen = false;
    }
}

TEST(GameWindow, CloseInFullScreenWaitsForActivation) {
    WindowGame w("CloseLater");
    Application& a = w.App();
    w.app->parts.screen.fullScreen = true;
    a.active = 0;
    w.app->Answers() = {IDNO};
    SendMessageA(w.Window(), WM_CLOSE, 0, 0);
    EXPECT_EQ(1, a.closePending);
    EXPECT_TRUE(w.app->Boxes().empty());
    a.OnFullScreenActivated();
    EXPECT_EQ(0, a.closePending);
    a.active = 1;
    testsupport::PumpMessagesFor(200);
    ASSERT_EQ(1u, w.app->Boxes().size());
    EXPECT_NE(std::string::npos, w.app->Boxes()[0].text.find("を終了しますか？"));
    EXPECT_TRUE(IsWindow(w.Window()));
    w.app->parts.screen.fullScreen = false;
}

TEST(GameWindow, QueryEndSessionWritesThePersistentFileAndTheSettings) {
    WindowGame w("EndSession");
    w.game.WriteModule("MAIN", "stop\nret\n");
    Application& a = w.App();
    ASSERT_EQ(0, a.StartScripts());
    a.Engine()->SetPersistentFileName("PERSIST.DAT");
    const std::string save = a.SaveFolder();
    const std::string persistent = save + "PERSIST.DAT";
    DeleteFileA(a.UserCfgPath().c_str());
    DeleteFileA((save + "APP_CFG.DAT").c_str());
    EXPECT_EQ(1, SendMessageA(w.Window(), WM_QUERYENDSESSION, 0, 0));
    EXPECT_TRUE(testsupport::FileExists(persistent));
    EXPECT_EQ(111u, testsupport::ReadFile(a.UserCfgPath()).size());
    EXPECT_EQ(200u, testsupport::ReadFile(save + "APP_CFG.DAT").size());
}

// A task of the music-fade kind on the sound scheduler: the engine's end cancels it (its sound
// manager ends the fades it left), the scheduler's own end would delete it unfinished. It notes
// what of the application was still there when it was ended.
class EndWitness final : public ScheduledTask {
public:
    struct Notes {
        bool finished = false;
        bool deleted = false;
        bool applicationCurrent = false;
        bool soundDeviceCurrent = false;
        bool decoderHostCurrent = false;
    };
    EndWitness(Application& app, Notes& notes) : m_app(app), m_notes(notes) {}
    void* XM_METHOD DeletingDestructor(std::uint32_t flags) override {
        m_notes.deleted = true;
        if (flags & 1) delete this;
        return this;
    }
    std::int32_t XM_METHOD Kind() override { return kBgmFadeKind; }
    std::int32_t XM_METHOD Step(std::uint32_t) override { return 0; }
    void XM_METHOD Finish() override {
        m_notes.finished = true;
        m_notes.applicationCurrent = Application::Current() == &m_app;
        m_notes.soundDeviceCurrent = g_currentSoundDevice == &m_app.Sound();
        m_notes.decoderHostCurrent = g_soundDecoderHost != nullptr;
    }

private:
    Application& m_app;
    Notes& m_notes;
};

TEST(GameWindow, TheEngineEndsBeforeWhatItsEndUses) {
    WindowGame w("EngineFirst");
    w.game.WriteModule("MAIN", "stop\nret\n");
    Application& a = w.App();
    ASSERT_EQ(0, a.StartScripts());
    a.Engine()->SetPersistentFileName("PERSIST.DAT");
    ASSERT_EQ(&a.Sound(), g_currentSoundDevice);
    EndWitness::Notes notes;
    ASSERT_EQ(TaskScheduler::kAdded, a.SoundScheduler().Add(new EndWitness(a, notes), TimeSpan::Of<1000000>()));
    const std::string persistent = std::string(a.SaveFolder()) + "PERSIST.DAT";
    DeleteFileA(persistent.c_str());
    w.End();
    // Ended by the engine, while the scheduler, the sound device and the application were all
    // still in place; deleted later by the scheduler.
    EXPECT_TRUE(notes.finished);
    EXPECT_TRUE(notes.applicationCurrent);
    EXPECT_TRUE(notes.soundDeviceCurrent);
    EXPECT_TRUE(notes.decoderHostCurrent);
    EXPECT_TRUE(notes.deleted);
    // The persistent file lands in the save folder, whole.
    const std::vector<std::uint8_t> written = testsupport::ReadFile(persistent);
    ASSERT_GE(written.size(), 8u);
    EXPECT_EQ(written.size() - 8, written[0] | written[1] << 8 | written[2] << 16 | written[3] << 24);
}

TEST(GameWindow, ScriptMessageDialogsComeThroughTheWindow) {
    WindowGame w("DialogMessage");
    Application& a = w.App();
    std::uint8_t state = 0;
    a.Dialogs().messageDialog = [&](HWND owner, MessageDialogRequest& request) {
        state = a.modalState;
        EXPECT_EQ(w.Window(), owner);
        request.result = 1;
        return true;
    };
    MessageDialogRequest request;
    request.kind = 2;
    request.text = "Go on?";
    request.result = 0;
    SendMessageA(w.Window(), kMsgDialogRequest, reinterpret_cast<WPARAM>(&request), 0);
    EXPECT_EQ(kModalScriptDialog, state);
    EXPECT_EQ(1, request.result);
    EXPECT_EQ(kModalNone, a.modalState);
}

// Holds the Ctrl key down in this thread's key state while it lives.
class CtrlHeld {
public:
    CtrlHeld() {
        GetKeyboardState(m_saved);
        BYTE keys[256];
        std::memcpy(keys, m_saved, sizeof(keys));
        keys[VK_CONTROL] = 0x80;
        SetKeyboardState(keys);
    }
    ~CtrlHeld() { SetKeyboardState(m_saved); }

private:
    BYTE m_saved[256] = {};
};

TEST(GameWindow, CtrlHeldAtTheStartGivesAWindow) {
    for (const bool ctrl : {false, true}) {
        SCOPED_TRACE(ctrl ? "Ctrl held" : "no key");
        std::unique_ptr<CtrlHeld> held;
        if (ctrl) held = std::make_unique<CtrlHeld>();
        WindowGame w(ctrl ? "CtrlWindow" : "NoCtrl", [](GameFolder& game, GameApp&) {
            game.appSys[SettingsFiles::AppSys::kScreenModePolicy] = 2;  // both modes
            game.user.blocks[1][0] = 1;                                 // the player chose full screen
        });
        EXPECT_EQ(ctrl ? 2 : 1, w.App().Settings().screenMode);
        EXPECT_EQ(!ctrl, w.app->parts.screen.Called("ChangeMode full"));
        w.app->parts.screen.fullScreen = false;
    }
}

TEST(GameWindow, StartDevicesPublishesTheDevicesAndAppliesTheFrameTiming) {
    WindowGame w("Devices", [](GameFolder& game, GameApp& app) {
        game.user.blocks[2][SettingsFiles::Block3::kVSync] = 2;
        game.user.blocks[2][SettingsFiles::Block3::kVSyncVariant] = 1;
        app.frame.hardwareVSync = true;
    });
    Application& a = w.App();
    EXPECT_EQ(&a.FileSystem(), g_virtualFileSystem);
    EXPECT_EQ(&a.Sound(), g_currentSoundDevice);
    ASSERT_NE(nullptr, g_soundDecoderHost);
    // The surface effects run on the second scheduler.
    EXPECT_EQ(&a.SurfaceEffects(), CurrentSurfaceEffectFactory());
    EXPECT_EQ(&a.LayerScheduler(), a.SurfaceEffects().Scheduler());
    // The player's VSync choice reached the screen device, and the frames wait for it.
    EXPECT_EQ(2, w.app->frame.vsyncMode);
    EXPECT_FALSE(a.FrameRate().UsesCounter());
    // The handlers of the game's window messages are in the window's map.
    w.app->Answers() = {IDNO};
    SendMessageA(w.Window(), WM_COMMAND, kCmdExit, 0);
    EXPECT_EQ(1u, w.app->Boxes().size());
}

TEST(GameWindow, MissingInputDevicesEndTheStart) {
    WindowGame w("NoInput", [](GameFolder& game, GameApp&) { game.user.blocks[0][16] = 9; }, 13);
    ASSERT_EQ(1u, w.app->Boxes().size());
    EXPECT_EQ("入力デバイスの初期化に失敗", w.app->Boxes()[0].text);
}

}  // namespace
}  // namespace gameapptest
