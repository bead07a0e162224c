/*
 * Carries a Win32 game application from start-up to exit. Initialize runs the steps in an order
 * where later ones use what earlier ones made: settings, display check, window, input devices,
 * screen mode, devices, and in threaded mode the game thread. Exit takes this down again, stopping
 * the game thread before it releases the screen and the windows. Frames of the threaded mode run
 * in WorkerRun, while the main thread keeps serving the window's messages. The short methods that
 * return 0 or do nothing are the neutral answers at the points where a game can step in.
 */
#include "framework/app/framework_app.h"

#include <cstdio>
#include <cstring>

#include "framework/app/startup_log.h"
#include "framework/files/author_log.h"
#include "framework/files/path_utilities.h"
#include "framework/sound/direct_sound_device.h"
#include "framework/sound/output_devices.h"
#include "framework/system/cpu_info.h"

// Set by the constructor and cleared by the destructor only while it still names that object, so
// the application constructed last holds it.
FrameworkApp* FrameworkApp::s_instance = nullptr;

namespace {

const char kDepthText[] = "画面モードをHighColor(16bit)以上にして起動して下さい";
const char kResolutionText[] = "画面解像度を現在の設定より大きくして起動して下さい";
const char kLogText[] = "ログファイルの作成に失敗";
const char kNoDisplayText[] = "ディスプレイデバイスの情報を取得できません。";
const char kWindowOnlyText[] =
    "ディスプレイデバイスの情報取得に失敗しました。\nウィンドウモードのみ利用可能です。";
const char kCanvasText[] = "ディスプレイキャンバスの作成に失敗";
const char kWindowText[] = "ウィンドウの作成に失敗";
// The number is the result of SwitchScreenMode, put in by SetInitialScreenMode.
const char kScreenText[] = "画面の初期化に失敗 : %d";
// The number is fatalError, shown at the very end of Exit.
const char kFatalText[] = "予期せぬエラーが発生したため、強制終了しました。ErrorCode：%d";
const char kThreadText[] = "ゲームスレッドの開始に失敗";

}  // namespace

// Handles the input method's messages so that its own windows stay out of the game picture, and
// passes the rest to AppWindow. It also keeps candidateOpen in step with the candidate list.
std::int32_t ImeAppWindow::DefaultHandler(WindowMessage& m) {
    switch (m.message) {
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION:
        return 0;
    case WM_IME_COMPOSITION:
        // Only a finished string gets 1; changes within an unfinished composition get 0.
        return (m.lParam & GCS_RESULTSTR) ? 1 : 0;
    case WM_IME_SETCONTEXT:
        // The mask clears the two top bits and the four lowest, which ask the input method to show
        // its composition, guide and candidate windows. The change stays in the message for its
        // further handling.
        m.lParam &= 0x3FFFFFF0u;
        return 1;
    case WM_IME_NOTIFY:
        // The status window is answered differently in full screen, which is screen mode 1.
        if (m.wParam == IMN_OPENSTATUSWINDOW) return m_app.Settings().screenMode == 1 ? 0 : 1;
        if (m.wParam == IMN_CLOSECANDIDATE) {
            m_app.Ime().candidateOpen = false;
            return 1;
        }
        if (m.wParam == IMN_OPENCANDIDATE) {
            ImeContext& ime = m_app.Ime();
            if (ime.Context() != nullptr) {
                CANDIDATEFORM form = {};
                form.dwIndex = 0;
                // CFS_EXCLUDE keeps the candidate list out of rcArea. Its left and top remain 0,
                // so the area runs from the client corner to the current input position.
                form.dwStyle = CFS_EXCLUDE;
                form.ptCurrentPos.x = ime.X();
                form.ptCurrentPos.y = ime.Y();
                form.rcArea.right = ime.X();
                form.rcArea.bottom = ime.Y();
                m_app.ImeApi().SetCandidateWindow(ime.Context(), &form);
            }
            // The list counts as open even when there was no context to position it with.
            ime.candidateOpen = true;
            return 1;
        }
        return 1;
    default:
        return AppWindow::DefaultHandler(m);
    }
}

// The input, clock, winmm, system, display and imm sources are dereferenced here and so must not
// be null. The platform is kept as a pointer and used until exit, so it has to outlive the
// application.
FrameworkApp::FrameworkApp(const FrameworkAppSources& sources)
    : AppCore(true),
      m_platform(sources.platform),
      m_clock(sources.clock),
      m_systemSource(sources.system),
      m_mainWindow(*this),
      m_input(*sources.input, *sources.clock, *sources.winmm),
      m_systemInfo(*sources.system),
      m_displayInfo(*sources.display),
      m_ime(*sources.imm),
      m_imm(sources.imm) {
    s_instance = this;
    const char* base = GetBaseDirectory();
    if (base != nullptr) CopyNameToField(m_programFolder, sizeof(m_programFolder), base);
    m_mainWindow.SetDisplaySource(*sources.display);
    m_menuWindow.SetDisplaySource(*sources.display);
}

// Also serves an application that never reached Exit, so it repeats part of that clean-up; handles
// Exit has already given back are null and are skipped.
FrameworkApp::~FrameworkApp() {
    EndAuthorLog();
    {
        ScopedLock lock(m_textLock);
        // The captured window gets its former procedure back, or it would go on calling into a
        // destroyed object. IsWindow guards against a window that has gone in the meantime; the
        // lock covers the test and the change together.
        if (m_capturedWindow != nullptr && m_previousProc != nullptr && IsWindow(m_capturedWindow))
            SetWindowLongPtrA(m_capturedWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previousProc));
        m_capturedWindow = nullptr;
    }
    m_ime.Release();
    // The thread is joined before the windows go, because WorkerRun sends its last message through
    // the main window.
    m_gameThread.Join();
    m_menuWindow.Destroy();
    m_mainWindow.Destroy();
    RemoveKeyboardHook();
    if (m_mutex != nullptr) {
        ReleaseMutex(m_mutex);
        CloseHandle(m_mutex);
    }
    // The global is cleared only when it points at this object's member, so another application's
    // information is left alone.
    if (g_displayInfo == &m_displayInfo) g_displayInfo = nullptr;
    if (s_instance == this) s_instance = nullptr;
}

// The title is more than a caption: it also names the window class and the single-instance mutex.
// It must be set before ClaimSingleInstance and CreateMainWindow run, and two games with the same
// title count as one.
void FrameworkApp::SetTexts(const std::string& title, const std::string& product,
                            const std::string& notice, const std::string& web) {
    m_title = title;
    m_productName = product;
    m_notice = notice;
    m_webAddress = web;
}

const char* FrameworkApp::ErrorTitle() { return m_title.c_str(); }
// Initialize calls this first and stops on a result other than 0. A game's own start-up has to set
// the texts too, since the window class takes its name from them.
std::int32_t FrameworkApp::Startup() {
    SetTexts("ORV DX Application", "Orvane DX", "Built with the Orvane DX framework.",
             "about:blank");
    return 0;
}
const char* FrameworkApp::SaveFolder() { return nullptr; }
std::int32_t FrameworkApp::BeforeWindow() { return 0; }
std::int32_t FrameworkApp::StartDevices() { return 0; }
void FrameworkApp::BeforeExit(std::int32_t) {}
void FrameworkApp::AfterExit(std::int32_t) {}
std::int32_t FrameworkApp::BeforeMenuWindow() { return 0; }
std::int32_t FrameworkApp::WorkerStart() { return 0; }
std::int32_t FrameworkApp::FrameStep() {
    // The pause keeps the loop of WorkerRun from using up a processor when there is no game work,
    // at roughly 60 rounds a second.
    Sleep(16);
    return 0;
}
void FrameworkApp::WorkerEnd() {}
void FrameworkApp::OnScreenModeSwitching() {}
void FrameworkApp::OnFullScreenEntered() {}
void FrameworkApp::OnWindowModeEntered() {}
void FrameworkApp::OnFramesSuspended() {}
void FrameworkApp::OnFramesResumed() {}
void FrameworkApp::OnFullScreenActivated() {}
void FrameworkApp::OnFullScreenDeactivated() {}
void FrameworkApp::OnWindowActivated() {}
void FrameworkApp::OnWindowDeactivated() {}

// The desktop is the owner because these boxes also appear before the main window exists and after
// Exit has destroyed it.
void FrameworkApp::ShowDesktopBox(const char* text, std::uint8_t type) {
    ShowMessageBox(text, type, GetDesktopWindow(), nullptr);
}

// Reads the settings to choose the handlers, so it runs after Startup has filled them. It also
// runs before CreateMainWindow, so that the handlers are in place for the window's first messages.
void FrameworkApp::InstallHandlers() {
    AppWindow& w = m_mainWindow;
    w.SetMessageHandler(WM_ACTIVATEAPP, BindOperation<&FrameworkApp::OnActivateApp>(this));
    w.SetMessageHandler(WM_ACTIVATE, BindOperation<&FrameworkApp::OnActivate>(this));
    w.SetMessageHandler(WM_DISPLAYCHANGE, BindOperation<&FrameworkApp::OnDisplayChange>(this));
    w.SetMessageHandler(WM_PAINT, BindOperation<&FrameworkApp::OnPaint>(this));
    w.SetMessageHandler(WM_CLOSE, BindOperation<&FrameworkApp::OnClose>(this));
    w.SetMessageHandler(WM_KEYDOWN, BindOperation<&FrameworkApp::OnKeyDown>(this));
    w.SetMessageHandler(WM_SYSKEYUP, BindOperation<&FrameworkApp::OnSysKeyUp>(this));
    w.SetMessageHandler(WM_MOUSEWHEEL, BindOperation<&FrameworkApp::OnMouseWheel>(this));
    w.SetMessageHandler(WM_SETCURSOR, BindOperation<&FrameworkApp::OnSetCursor>(this));
    w.SetMessageHandler(WM_ENTERMENULOOP, BindOperation<&FrameworkApp::OnEnterMenuLoop>(this));
    w.SetMessageHandler(WM_EXITMENULOOP, BindOperation<&FrameworkApp::OnExitMenuLoop>(this));
    // Dragging or sizing a window keeps its thread in a loop inside Windows. That holds up the
    // frames only when they run on the same thread, so threaded mode leaves these two out.
    if (!ThreadedMode()) {
        w.SetMessageHandler(WM_ENTERSIZEMOVE, BindOperation<&FrameworkApp::OnEnterSizeMove>(this));
        w.SetMessageHandler(WM_EXITSIZEMOVE, BindOperation<&FrameworkApp::OnExitSizeMove>(this));
    }
    // Method 2 needs the window's own key and button messages. CreateInputDevices can later change
    // method 0 to 1 but not to or from 2, so the choice made here stays right.
    if (m_settings.block1[kInputMethod] == 2) {
        w.SetMessageHandler(WM_KEYUP, BindOperation<&FrameworkApp::OnKeyUp>(this));
        w.SetMessageHandler(WM_SYSKEYDOWN, BindOperation<&FrameworkApp::OnSysKeyDown>(this));
        w.SetMessageHandler(WM_LBUTTONDOWN, BindOperation<&FrameworkApp::OnLButtonDown>(this));
        w.SetMessageHandler(WM_LBUTTONUP, BindOperation<&FrameworkApp::OnLButtonUp>(this));
        w.SetMessageHandler(WM_RBUTTONDOWN, BindOperation<&FrameworkApp::OnRButtonDown>(this));
        w.SetMessageHandler(WM_RBUTTONUP, BindOperation<&FrameworkApp::OnRButtonUp>(this));
        w.SetMessageHandler(WM_MBUTTONDOWN, BindOperation<&FrameworkApp::OnMButtonDown>(this));
        w.SetMessageHandler(WM_MBUTTONUP, BindOperation<&FrameworkApp::OnMButtonUp>(this));
    }
    w.SetMessageHandler(kMsgShowCursor, BindOperation<&FrameworkApp::OnShowCursorRequest>(this));
    w.SetMessageHandler(kMsgMessageBox, BindOperation<&FrameworkApp::OnMessageBoxRequest>(this));
    w.SetMessageHandler(kMsgScreenMode, BindOperation<&FrameworkApp::OnScreenModeRequest>(this));
    w.SetMessageHandler(kMsgOpenMenu, BindOperation<&FrameworkApp::OnOpenMenuRequest>(this));
    w.SetMessageHandler(kMsgHideMenu, BindOperation<&FrameworkApp::OnHideMenuRequest>(this));
    w.SetMessageHandler(kMsgIme, BindOperation<&FrameworkApp::OnImeRequest>(this));
    // Only WorkerRun's end sends this request, and it runs only in threaded mode.
    if (ThreadedMode())
        w.SetMessageHandler(kMsgDestroy, BindOperation<&FrameworkApp::OnDestroyRequest>(this));
}

// Decides whether a window of the game's size can be shown: the desktop needs more than 8 bits per
// pixel, and a monitor must hold the whole window with its frame, caption and menu. A game that
// has only a window fails here otherwise; one that may use full screen goes on.
std::int32_t FrameworkApp::CheckDisplay() {
    const bool deepEnough = m_systemInfo.BitsPerPixel() > 8;
    RECT outer = {};
    m_mainWindow.ComputeWindowRect(outer, gameWidth, gameHeight, m_description.style,
                                   m_description.exStyle, m_description.menuId != 0, false, 0, 0);
    m_displayInfo.Refresh();
    m_displayInfo.ReadAdapterNames();
    monitorFits = m_displayInfo.FindMonitorFor(outer.right - outer.left, outer.bottom - outer.top)
                      != nullptr;
    if (m_description.screenMode == 0) {
        if (!deepEnough) {
            ShowDesktopBox(kDepthText, 2);
            return kStartDisplayUnfit;
        }
        if (!monitorFits) {
            ShowDesktopBox(kResolutionText, 2);
            return kStartDisplayUnfit;
        }
        // A window-only game overrides the player's choice.
        m_settings.screenMode = 2;
    } else if (m_settings.screenMode == 2 && (!monitorFits || !deepEnough)) {
        // The player's wish for a window is dropped, and 0 lets SetInitialScreenMode take the
        // description's mode.
        m_settings.screenMode = 0;
    }
    return kStartOk;
}

std::int32_t FrameworkApp::CreateMainWindow() {
    WindowCreateParams params;
    params.className = m_title;
    params.title = m_title;
    params.x = m_settings.windowX;
    params.y = m_settings.windowY;
    params.clientWidth = gameWidth;
    params.clientHeight = gameHeight;
    params.style = m_description.style;
    params.exStyle = m_description.exStyle;
    params.iconId = m_description.iconId;
    params.menuId = m_description.menuId;
    // With a canvas the window gets no background brush, so Windows does not blacken the picture
    // before it is painted again.
    params.background = static_cast<HBRUSH>(
        GetStockObject(m_settings.block1[kDisplayCanvas] != 0 ? NULL_BRUSH : BLACK_BRUSH));
    if (m_description.menuId != 0) {
        // The strip is one menu line high; mode 1 adds a caption and a frame above and below. With
        // a menu of 20, a caption of 23 and a frame of 3, that makes 20 + 23 + 6 = 49 pixels.
        menuBarHeight = GetSystemMetrics(SM_CYMENU);
        if (m_description.menuBarMode == 1)
            menuBarHeight += GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYDLGFRAME);
    }
    // The maximise box stays only for a game that allows both modes and still has the flag in
    // windowFlags, which Initialize clears when the display modes cannot be listed.
    if (!(m_description.screenMode >= 2 && (windowFlags & 4) != 0)) params.style &= ~WS_MAXIMIZEBOX;
    if (m_mainWindow.Create(ModuleInstance(), params, nullptr,
                            true, true) != 0) {
        ShowDesktopBox(kWindowText, 4);
        return kStartWindowFailed;
    }
    return kStartOk;
}

void FrameworkApp::CreateInputDevices() {
    // A reference, so that a fall from method 0 to 1 is written back to the settings and the
    // device report names the method really in use.
    std::uint8_t& method = m_settings.block1[kInputMethod];
    if (method == 0 && m_input.InitDirectInput(true, ModuleInstance()) != 0) method = 1;
    m_input.CreateDevices(m_mainWindow.Handle(), method, method);
    if (m_settings.block1[kJoysticks] != 0) m_input.CreateJoysticks(m_mainWindow.Handle());
    // The mouse keeps the game position in this object's gameCursor. The device can be missing,
    // hence the test.
    if (m_input.Mouse() != nullptr) m_input.Mouse()->SetGamePoint(&gameCursor);
}

std::int32_t FrameworkApp::SetInitialScreenMode() {
    // The description's numbers fit the settings here: 1 is full screen, and 2, both, starts as a
    // window. A description of 0 does not arrive with this setting, as CheckDisplay has already
    // made it 2.
    if (m_settings.screenMode == 0) {
        m_settings.screenMode = m_description.screenMode;
        m_settings.colourDepth = m_systemInfo.BitsPerPixel();
    }
    const bool fullScreenAsked = m_settings.screenMode == 1;
    std::int32_t result = SwitchScreenMode(m_settings.screenMode, m_settings.colourDepth, kSwitchInitial);
    // A display that refuses full screen, or Direct3D, still shows the game in a window where
    // the game allows one: the player keeps playing, and the log says why.
    if (result != 0 && m_description.screenMode != 1 && (fullScreenAsked || m_screen->HasDirect3DDevice())) {
        if (m_log) m_log->WriteScreenRefused(fullScreenAsked, result);
        // The choices that use Direct3D are cleared first, or the retry would ask for the same
        // device again.
        if (m_screen->HasDirect3DDevice()) m_screen->ClearAcceleratedChoices();
        m_settings.screenMode = 0;
        m_settings.colourDepth = m_systemInfo.BitsPerPixel();
        // The retry keeps the initial form: the window is still the one start-up made.
        result = SwitchScreenMode(0, m_settings.colourDepth, kSwitchInitial);
    }
    // Reached with a failure when the retry was refused too, or when the game allows only full
    // screen and so had no retry.
    if (result != 0) {
        char text[128];
        std::snprintf(text, sizeof(text), kScreenText, static_cast<int>(result));
        ShowDesktopBox(text, 4);
        return kStartScreenModeFailed;
    }
    return kStartOk;
}

// Remembers what was switched on and turns off only that, so RestoreSystemSavers does not enable
// something the user had off. The last argument of 0 keeps the change out of the user's profile.
void FrameworkApp::SuspendSystemSavers() {
    if (m_settings.block1[kSuspendScreenSaver] != 0) {
        BOOL on = FALSE;
        m_platform->SystemParameters(SPI_GETSCREENSAVEACTIVE, 0, &on, 0);
        m_savedScreenSaver = on ? 1 : 0;
        if (on) m_platform->SystemParameters(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, 0);
    }
    if (m_settings.block1[kSuspendPowerSaving] != 0) {
        BOOL low = FALSE;
        BOOL off = FALSE;
        m_platform->SystemParameters(SPI_GETLOWPOWERACTIVE, 0, &low, 0);
        m_platform->SystemParameters(SPI_GETPOWEROFFACTIVE, 0, &off, 0);
        m_savedLowPower = low ? 1 : 0;
        m_savedPowerOff = off ? 1 : 0;
        if (low) m_platform->SystemParameters(SPI_SETLOWPOWERACTIVE, 0, nullptr, 0);
        if (off) m_platform->SystemParameters(SPI_SETPOWEROFFACTIVE, 0, nullptr, 0);
    }
    // Windows 95 and Windows NT before version 5 do not have the execution state call, so it is
    // left out there, and in the restore as well.
    const bool oldSystem = m_systemInfo.IsWindows95() ||
                           (m_systemInfo.IsNtFamily() && !m_systemInfo.IsNt5OrLater());
    // The call returns the previous state, or 0 when it fails; a 0 makes the restore skip it.
    if (m_settings.block1[kKeepAwake] != 0 && !oldSystem)
        m_savedExecutionState = m_platform->SetExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
}

// Undoes what SuspendSystemSavers recorded. The records are zeroed at the end, so a second call
// changes nothing, and so does a call after a start that failed before the savers were suspended.
void FrameworkApp::RestoreSystemSavers() {
    if (m_savedScreenSaver) m_platform->SystemParameters(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, 0);
    if (m_savedLowPower) m_platform->SystemParameters(SPI_SETLOWPOWERACTIVE, 1, nullptr, 0);
    if (m_savedPowerOff) m_platform->SystemParameters(SPI_SETPOWEROFFACTIVE, 1, nullptr, 0);
    const bool oldSystem = m_systemInfo.IsWindows95() ||
                           (m_systemInfo.IsNtFamily() && !m_systemInfo.IsNt5OrLater());
    if (m_savedExecutionState != 0 && !oldSystem) m_platform->SetExecutionState(m_savedExecutionState);
    m_savedScreenSaver = m_savedLowPower = m_savedPowerOff = 0;
    m_savedExecutionState = 0;
}

// A game that runs once only brings its running copy to the front and stops: 0, or
// kStartAlreadyRunning.
std::int32_t FrameworkApp::ClaimSingleInstance() {
    if (m_description.singleInstance == 0) return 0;
    // The title is part of the name, so copies of the same game find each other while other games
    // on this framework do not.
    std::string name = "Orvane DX" + m_title;
    HANDLE other = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name.c_str());
    if (other != nullptr) {
        // CreateMainWindow uses the title as both class and caption, so both are searched for. A
        // copy that is still starting may have no window yet; this one stops all the same.
        HWND window = FindWindowA(m_title.c_str(), m_title.c_str());
        if (window != nullptr) {
            SetForegroundWindow(window);
            ShowWindow(window, SW_SHOWNORMAL);
        }
        CloseHandle(other);
        return kStartAlreadyRunning;
    }
    // Created as owned and held until Exit or the destructor, which is why both release it before
    // closing the handle.
    m_mutex = CreateMutexA(nullptr, TRUE, name.c_str());
    return 0;
}

// The start-up log, when the settings ask for it, opened with the machine written: 0, or
// kStartLogFailed.
std::int32_t FrameworkApp::OpenStartupLog() {
    if (m_settings.block1[kWriteStartupLog] == 0) return 0;
    m_log = std::make_unique<StartupLog>(*this);
    if (!m_log->Open()) {
        // Dropping the log leaves m_log null, the sign by which other steps know there is nothing
        // to write to.
        m_log.reset();
        ShowDesktopBox(kLogText, 4);
        return kStartLogFailed;
    }
    m_log->WriteMachine();
    m_startupSteps.Mark("log: machine");
    return 0;
}

std::int32_t FrameworkApp::Initialize() {
    // Closes the log on whichever path leaves Initialize, so a failed start still gets its file
    // finished. The success path closes it earlier, and a second reset of an empty pointer does
    // nothing.
    struct LogCloser {
        std::unique_ptr<StartupLog>& log;
        ~LogCloser() { log.reset(); }
    } closer{m_log};

    StartupSteps& steps = m_startupSteps;
    steps.Begin();
    // This comes first because everything below reads the description and settings it fills.
    if (Startup() != 0) return kStartStartupFailed;
    steps.Mark("description and settings");
    // An author playing a game being made gets its faults in AUTHOR.LOG in the game folder.
    StartAuthorLog(GetBaseDirectory());
    // A game that is only full screen cannot honour a player's window setting; 0 falls back to the
    // description.
    if (m_description.screenMode == 1 && m_settings.screenMode == 2) m_settings.screenMode = 0;
    // A width of 0 means that Startup set no size of its own; width and height are then both taken
    // from the description.
    if (gameWidth == 0) {
        gameWidth = m_description.gameWidth;
        gameHeight = m_description.gameHeight;
    }
    // Asked after Startup, which sets the title used in the mutex name, and before the window, log
    // and devices, so a second copy stops without having made them.
    if (std::int32_t r = ClaimSingleInstance()) return r;
    InstallHandlers();
    if (std::int32_t r = CheckDisplay()) return r;
    steps.Mark("display check");
    if (!g_cpuDetected) DetectProcessor();
    steps.Mark("processor");

    if (std::int32_t r = OpenStartupLog()) return r;
    // The log shows what the processor has; the player's choices take features away after.
    if (!m_settings.block1[kAllowCmov]) g_cpuInfo.cmov = 0;
    if (!m_settings.block1[kAllowMmx]) g_cpuInfo.mmx = g_cpuInfo.amdMmxExt = 0;
    if (!m_settings.block1[kAllowSse]) g_cpuInfo.mmxExt = g_cpuInfo.sse = 0;
    if (!m_settings.block1[kAllowSse2]) g_cpuInfo.sse2 = 0;

    if (m_screen->EnumerateDisplayModes(gameWidth, gameHeight) != 0) {
        // Without a list of modes full screen is out of reach. That ends a game which has nothing
        // else; another goes on as window only, with description, settings and windowFlags changed
        // together so that later steps agree.
        if (m_description.screenMode == 1) {
            ShowDesktopBox(kNoDisplayText, 4);
            return kStartDisplayUnfit;
        }
        ShowDesktopBox(kWindowOnlyText, 1);
        m_description.screenMode = 0;
        m_settings.screenMode = 2;
        windowFlags &= ~4;
    }
    steps.Mark("display modes");
    if (m_settings.block1[kDisplayCanvas] != 0) {
        if (m_screen->CreateCanvas(gameWidth, gameHeight, m_settings.block1[kDisplayCanvas] == 2) != 0) {
            ShowDesktopBox(kCanvasText, 4);
            return kStartCanvasFailed;
        }
    } else {
        // Without a canvas the screen still has to learn the game's size.
        m_screen->SetGameSize(gameWidth, gameHeight);
    }
    steps.Mark("canvas");
    if (BeforeWindow() != 0) return kStartBeforeWindowFailed;
    steps.Mark("before the window");
    SetUseMessageLoop(ThreadedMode());
    g_displayInfo = &m_displayInfo;
    if (std::int32_t r = CreateMainWindow()) return r;
    steps.Mark("window");
    // Accelerator keys are tied to the window, so they wait until its handle exists; the input
    // devices below need the same handle.
    if (m_description.acceleratorId != 0 && LoadAccelerators(m_description.acceleratorId))
        SetAcceleratorWindow(m_mainWindow.Handle());
    EnableIme(false);
    CreateInputDevices();
    steps.Mark("input devices");
    if (m_log) m_log->WriteDevices();
    if (std::int32_t r = SetInitialScreenMode()) return r;
    steps.Mark("screen mode");
    m_screen->SetPresentationOption(m_settings.block1[kPresentationOption]);
    if (m_log) m_log->WriteScreen();
    if (StartDevices() != 0) return kStartDevicesFailed;
    steps.Mark("devices");
    // The thread starts after the devices, because WorkerRun may begin drawing frames at once.
    if (ThreadedMode()) {
        if (StartGameThread() != 0) {
            ShowDesktopBox(kThreadText, 4);
            return kStartGameThreadFailed;
        }
        steps.Mark("game thread");
    }
    if (m_log) m_log->WriteClosing();
    m_log.reset();
    steps.WriteTrace();
    // Done last, so a start that fails leaves the desktop's saver and power settings untouched.
    SuspendSystemSavers();
    return kStartOk;
}

std::int32_t FrameworkApp::StartGameThread() {
    return m_gameThread.SetDelegateAndStart(ThreadDelegate::Bind(this, &FrameworkApp::WorkerRun));
}

void FrameworkApp::StopGameThreadPumping() {
    // The game thread may sit in SendMessageA to this thread: pump while it winds down so the
    // send completes, and only then join.
    m_gameThread.RequestStop();
    // The count rises by 10 for each wait of at most 10 ms, which bounds the loop to 1000 rounds
    // and about 10 seconds. Arriving messages end a wait early, so it can also be shorter.
    for (int waited = 0; waited < 10000 && m_gameThread.IsRunning(); waited += 10) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            // A quit message is taken out and dropped, since the application is already on its way
            // out and there is nothing to dispatch it to.
            if (message.message == WM_QUIT) continue;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    m_gameThread.Join();
}

// The code goes only to BeforeExit and AfterExit; the result is 0 whatever it was. BeforeExit
// still finds the screen in place, while AfterExit runs after the windows are gone.
std::int32_t FrameworkApp::Exit(std::int32_t code) {
    if (!ThreadedMode() && m_mainWindow.Exists()) {
        // Without a game thread the window is destroyed here, and messages are pumped until the
        // quit arrives. GetMessageA gives 0 for the quit and -1 for an error, and both must end
        // the loop.
        DestroyWindow(m_mainWindow.Handle());
        MSG message;
        while (!QuitReceived()) {
            BOOL got = GetMessageA(&message, nullptr, 0, 0);
            if (got == 0 || got == -1) break;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    if (ThreadedMode()) StopGameThreadPumping();
    BeforeExit(code);
    RestoreSystemSavers();
    if (m_screen != nullptr) m_screen->Release();
    m_menuWindow.Destroy();
    m_mainWindow.Destroy();
    RemoveKeyboardHook();
    if (m_mutex != nullptr) {
        ReleaseMutex(m_mutex);
        CloseHandle(m_mutex);
        // Null tells the destructor that the mutex has already been given back.
        m_mutex = nullptr;
    }
    AfterExit(code);
    // The list exists only if a report asked for it, so it is freed only then.
    if (m_outputListMade) {
        FreeOutputDevices();
        m_outputListMade = false;
    }
    // Shown after the screen and windows are gone, so that a full-screen picture cannot cover the
    // box.
    if (fatalError != 0) {
        char text[160];
        std::snprintf(text, sizeof(text), kFatalText, static_cast<int>(fatalError));
        ShowDesktopBox(text, 4);
    }
    return 0;
}

// Body of the game thread. WorkerEnd pairs with a WorkerStart that succeeded and is skipped
// otherwise; a frame result other than 0 ends the loop just as a stop request does.
void FrameworkApp::WorkerRun() {
    if (WorkerStart() == 0) {
        while (m_gameThread.KeepRunning()) {
            if (FrameStep() != 0) break;
        }
        WorkerEnd();
    }
    // Sent even when WorkerStart failed, so the main thread learns that the game is over. The send
    // waits for that thread to answer, which is why StopGameThreadPumping keeps handling messages.
    m_mainWindow.Send(kMsgDestroy, 0, 0);
}

// Collects what a device report shows. Devices that are missing leave their values as they were,
// so the method can run before start-up is complete.
void FrameworkApp::FillDeviceReportValues(DeviceReportValues& values) {
    ReportApplicationValues& a = values.application;
    a.versionMajor = m_description.versionMajor;
    a.versionMinor = m_description.versionMinor;
    a.versionLetter = m_description.versionLetter;
    a.productName = m_productName;
    a.notice = m_notice;
    a.webAddress = m_webAddress;
    a.direct3DSetting = m_settings.block1[kDirect3DDetail] != 0;
    a.inputMethod = m_settings.block1[kInputMethod];
    if (m_screen != nullptr) m_screen->FillReportValues(values.screen);
    ReportInputValues& in = values.input;
    if (m_input.Keyboard() != nullptr) in.keyboardKeys = m_input.Keyboard()->KeyCount();
    if (m_input.Mouse() != nullptr) {
        in.mouseAxes = m_input.Mouse()->AxisCount();
        in.mouseButtons = m_input.Mouse()->ButtonCount();
    }
    // Only the first joystick is reported.
    if (JoystickDevice* joystick = m_input.GetJoystick(0)) {
        in.hasJoystick = true;
        in.joystickNumber = joystick->Slot();
        in.joystickName = joystick->Name();
        in.joystickAxes = joystick->AxisCount();
        in.joystickButtons = joystick->ReportedButtonCount();
    }
    values.sound.hasDirectSound = g_currentSoundDevice != nullptr && g_currentSoundDevice->DirectSound() != nullptr;
    // The list as it stands (the short report names its sound card from it); the detailed
    // report and the start-up log have it made when it is not yet.
    if (m_outputListMade) CopyOutputDevices(values.sound.outputs);
    // Listing the outputs is put off until a report wants them and then happens once;
    // m_outputListMade also tells Exit to free the list. The function holds this object, so the
    // values must not be used after it is destroyed.
    values.fillSoundOutputs = [this](std::vector<ReportSoundOutput>& outputs) {
        if (!m_outputListMade) {
            EnumerateOutputDevices();
            m_outputListMade = true;
        }
        CopyOutputDevices(outputs);
    };
}

// Appends to the vector without clearing it, so a caller that wants just this list passes an empty
// one.
void FrameworkApp::CopyOutputDevices(std::vector<ReportSoundOutput>& outputs) {
    for (const OutputDevice* d = OutputDevices(); d != nullptr; d = d->next) {
        ReportSoundOutput out;
        // DirectSound lists its primary driver without a GUID, so a null pointer here is a valid
        // entry.
        out.hasGuid = d->guidPointer != nullptr;
        out.description = d->description;
        out.module = d->module;
        outputs.push_back(out);
    }
}
