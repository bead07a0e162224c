// The application's side of the game's own dialogs: the message dialogs from any thread, the
// version dialog, the settings sheet with its applies, the text input, and the wiring that makes
// the game program use them.
#include <windows.h>

#include <mmsystem.h>
#include <shlobj.h>

#include <memory>

#include "framework/input/async_key_keyboard.h"
#include "framework/input/winmm_joystick.h"
#include "framework/system/cpu_info.h"
#include "framework/system/system_report.h"
#include "game/app/application.h"
#include "game/commands/movie_commands.h"
#include "game/dialogs/information_dialog.h"
#include "game/dialogs/message_dialog.h"
#include "game/dialogs/settings_sheet.h"
#include "game/dialogs/text_input_dialog.h"

namespace {

namespace AI = SettingsFiles::AppInf;

// USER.CFG block 2 byte 10: put the cursor on a dialog's default button.
constexpr std::uint32_t kCursorPlacement = 10;

// Lets a page of the settings sheet ask for a pressed key without knowing the device;
// ShowSettingsSheet hands out a new one from each makeKeyboard call.
class KeyboardPageDevice : public SettingsPageDevice {
public:
    // This poll gives the keyboard a state to start from, so the page's first PollFirstPressed is
    // already the second reading.
    KeyboardPageDevice() { m_keyboard.Poll(); }
    std::int32_t PollFirstPressed() override {
        m_keyboard.Poll();
        return m_keyboard.FirstTriggered();
    }

private:
    AsyncKeyKeyboard m_keyboard;
};

class JoystickPageDevice : public SettingsPageDevice {
public:
    // Must succeed before the first PollFirstPressed. The joystick's Open reports success as 0,
    // which becomes true here, and the baseline poll is done only then.
    bool Open(std::int32_t id) {
        if (m_joystick.Open(id, true, false) != 0) return false;
        m_joystick.Poll();
        return true;
    }
    std::int32_t PollFirstPressed() override {
        m_joystick.Poll();
        return m_joystick.FirstTriggered();
    }

private:
    WinmmJoystick m_joystick;
};

}  // namespace

// Built anew for each dialog, so a changed cursor setting counts from the next one on. The center
// callback captures this, so a host must not outlive the application.
DialogHost Application::MakeDialogHost() {
    DialogHost host;
    host.instance = ModuleInstance();
    host.title = Title();
    host.placeCursor = m_userCfg.block2[kCursorPlacement] != 0;
    host.center = [this](HWND dialog) { CenterWindow(dialog); };
    return host;
}

// Has the main window show the dialog and waits for the answer. Without a window or a text it
// returns 0 and leaves the frames alone. The result is preset to 1, and ShowMessageDialogRequest
// overwrites it only for kinds from 2 up, so a plain message of kind 0 or 1 comes back as 1.
std::uint8_t Application::RequestMessageDialog(const char* text, std::uint8_t kind, std::uint8_t* flag,
                                               const char* caption, bool fit) {
    HWND window = MainWindow().Handle();
    if (window == nullptr || !IsWindow(window) || text == nullptr) return 0;
    MessageDialogRequest request;
    request.kind = kind;
    request.text = text;
    request.caption = caption;
    request.flag = flag;
    request.fit = fit ? 1 : 0;
    request.result = 1;
    // Frames stay suspended for the whole send, because this thread is blocked in it until the
    // dialog has been answered.
    framesEnabled = 0;
    OnFramesSuspended();
    // SendMessageA returns only after the window procedure has dealt with the message, even from
    // another thread. That is why a pointer to the local request may be passed; a posted message
    // would outlive it.
    SendMessageA(window, kMsgDialogRequest, reinterpret_cast<WPARAM>(&request), 0);
    framesEnabled = 1;
    OnFramesResumed();
    return request.result;
}

// The return value says whether the request was taken, 0 for yes and 1 for a null request or text.
// The user's answer travels in request->result instead.
std::int32_t Application::ShowMessageDialogRequest(MessageDialogRequest* request) {
    if (request == nullptr || request->text == nullptr) return 1;
    HWND owner = MainWindow().Exists() ? MainWindow().Handle() : GetDesktopWindow();
    // With a modal already open, the pause belongs to whoever opened it. Resuming here would set
    // the game running again beneath that outer dialog.
    const bool own = modalOpen == 0;
    if (own) PauseForModal();
    const DialogHost host = MakeDialogHost();
    const std::int32_t answer =
        RunMessageDialog(host, owner, request->kind, request->text, request->caption, request->flag, request->fit != 0);
    if (own) ResumeAfterModal();
    // Not shown: a question nobody saw is no "はい".
    if (request->kind >= 2) request->result = answer == 1 ? 1 : 0;
    return 0;
}

// The direct way, without a window message. Only a question, kind 2 or higher, can return 1:
// answer 1 gives 1 for kind 2 but 0 for kind 1. RequestMessageDialog differs here, as its plain
// messages return 1.
std::int32_t Application::ShowMessageDialog(const char* text, std::uint8_t kind, std::uint8_t* flag,
                                            const char* caption, bool fit, HWND owner) {
    if (text == nullptr) return 0;
    if (owner == nullptr) owner = MainWindow().Exists() ? MainWindow().Handle() : GetDesktopWindow();
    const bool own = modalOpen == 0;
    if (own) PauseForModal();
    const DialogHost host = MakeDialogHost();
    const std::int32_t answer = RunMessageDialog(host, owner, kind, text, caption, flag, fit);
    if (own) ResumeAfterModal();
    return kind >= 2 && answer == 1 ? 1 : 0;
}

void Application::ShowInformationDialog(HWND owner) {
    const DialogHost host = MakeDialogHost();
    InformationDialogContext context;
    // The context points at the local host and at bytes inside m_appCfg, so it is good only during
    // this call, and a write through confirmWeb or detailed lands directly in the settings.
    context.host = &host;
    context.major = m_appInf.version[AI::kVersionMajor];
    context.minor = m_appInf.version[AI::kVersionMinor];
    context.build = m_appInf.version[AI::kVersionLetter];
    context.icon = LoadIconA(ModuleInstance(), MAKEINTRESOURCEA(103));
    context.confirmWeb = &m_appCfg.bytes[SettingsOffsets::kConfirmWeb];
    context.detailed = &m_appCfg.bytes[SettingsOffsets::kDetailedReport];
    context.webAddress = WebAddress();
    context.fullScreen = Settings().screenMode == 1;
    // The device values are gathered when the report is asked for, not when the dialog opens, so
    // each request describes the current state.
    context.report = [this](bool detailed) {
        DeviceReportValues values;
        FillDeviceReportValues(values);
        return FormatSystemReport(detailed, System(), g_cpuInfo, values, FrameRate(), &Display());
    };
    // The information dialog itself becomes the owner of its messages, not the main window. Note
    // that kind and text swap places on the way to ShowMessageDialog.
    context.message = [this](HWND dialog, std::uint8_t kind, const char* text, std::uint8_t* flag) {
        return ShowMessageDialog(text, kind, flag, nullptr, true, dialog);
    };
    context.documentsFolder = [this] { return Special(CSIDL_PERSONAL); };
    RunInformationDialog(context, owner);
}

void Application::ShowTextInputDialog(HWND owner, TextInputRequest& request, const char* initialText) {
    const DialogHost host = MakeDialogHost();
    RunTextInputDialog(host, owner, request, initialText);
}

// The sheet works on the application's own settings block, and the apply callbacks read that same
// block, so they take no values of their own. What must wait until the sheet has closed is done
// from the applied and hintsChanged flags.
void Application::ShowSettingsSheet(HWND owner) {
    const DialogHost host = MakeDialogHost();
    SettingsSheetContext context;
    context.host = &host;
    context.block = m_appCfg.bytes;
    context.makeKeyboard = [] { return std::unique_ptr<SettingsPageDevice>(new KeyboardPageDevice); };
    // Gives null when there is no joystick 0 or its device does not open, so the caller has to
    // allow for a page without a joystick.
    context.makeJoystick = [this]() -> std::unique_ptr<SettingsPageDevice> {
        JoystickDevice* joystick = Input().GetJoystick(0);
        if (joystick == nullptr) return nullptr;
        // Through the multimedia functions the page takes the first device that answers; else
        // the device the input manager's joystick 0 uses.
        const std::int32_t id = Input().DirectInput() == nullptr ? -1 : joystick->Slot();
        std::unique_ptr<JoystickPageDevice> device(new JoystickPageDevice);
        if (!device->Open(id)) return nullptr;
        return device;
    };
    // The high bit tells whether the key is down at this moment. The other bits are masked off
    // because they do not describe the current state.
    context.deleteDown = [] { return (GetAsyncKeyState(VK_DELETE) & 0x8000) != 0; };
    context.applyKeyboardBindings = [this] { ApplyKeyboardBindings(); };
    context.applyPadAndMouseBindings = [this] { ApplyPadAndMouseBindings(); };
    context.setMovieVolume = [](std::int32_t volume) { SetScriptMovieVolume(volume); };
    context.directShowPlugins = m_userCfg.block3[SettingsFiles::Block3::kDirectShow] != 0;
    for (const MonitorRecord& monitor : Display().Monitors()) context.monitors.push_back(monitor.adapter);
    context.windowsMajor6 = System().MajorVersion() == 6;
    context.applyEnlargedDrawing = [this](std::uint8_t method, const std::uint8_t flags[4]) {
        ApplyEnlargedDrawing(method, flags);
    };
    context.setFullScreenTopmost = [this](bool on) { keepTopmost = on ? 1 : 0; };
    RunSettingsSheet(context, owner);
    // Only ever set here, so closing the sheet without applying does not cancel an earlier change
    // that is still pending.
    if (context.applied) settingsChanged = 1;
    if (context.hintsChanged && m_engine) m_engine->ApplyHintSettings();
}

// Needs the script engine, which owns the sound manager, and returns false before there is one.
// StartScripts calls it right after creating the engine. The leading :: picks the free function;
// the bare name would find this member.
bool Application::ApplySoundSettings() {
    if (!m_engine) return false;
    SoundManagerSettingsPort port(m_engine->Sound());
    return ::ApplySoundSettings(&port, m_appCfg.bytes);
}

// A null map means the application's current one, and with neither there is nothing to do. The
// screen lock is the one DueFrame holds while polling input, so a frame on another thread cannot
// poll halfway through the change.
void Application::ApplyKeyboardBindings(ActionMap* map) {
    if (map == nullptr) map = m_actionMap;
    if (map == nullptr) return;
    ScopedLock lock(ScreenLock());
    ::ApplyKeyboardBindings(*map, m_appCfg.bytes);
}

void Application::ApplyPadAndMouseBindings(ActionMap* map) {
    if (map == nullptr) map = m_actionMap;
    if (map == nullptr) return;
    ScopedLock lock(ScreenLock());
    // This switches the application's own input manager, whichever map was passed in, and does so
    // under the same lock as the bindings.
    Input().SetJoystickPolling(m_appCfg.bytes[SettingsOffsets::kUseJoystick] != 0);
    ::ApplyPadAndMouseBindings(*map, m_appCfg.bytes, m_appliedMouse);
}

// The lambdas capture nothing and look up Application::Current() when called, so the wiring itself
// needs no current application, but every call through it does.
void Application::UseGameDialogs(ApplicationSources& sources) {
    GameDialogs& dialogs = sources.dialogs;
    dialogs.version = [](HWND owner) { Application::Current()->ShowInformationDialog(owner); };
    dialogs.settingsSheet = [](HWND owner) { Application::Current()->ShowSettingsSheet(owner); };
    dialogs.textInput = [](HWND owner, TextInputRequest& request, const char* initialText) {
        Application::Current()->ShowTextInputDialog(owner, request, initialText);
    };
    // True means the request was handled, not that the user agreed. The window argument goes
    // unused because ShowMessageDialogRequest picks the owner itself.
    dialogs.messageDialog = [](HWND, MessageDialogRequest& request) {
        return Application::Current()->ShowMessageDialogRequest(&request) == 0;
    };
    StartupSeams& startup = sources.startup;
    // Returns the state of the check box, not the button pressed: kind 1 always answers 0, so that
    // value is dropped. Naming the desktop as owner keeps ShowMessageDialog from choosing the main
    // window.
    startup.messageWithCheckBox = [](const char* text, bool checked) {
        std::uint8_t flag = checked ? 1 : 0;
        Application::Current()->ShowMessageDialog(text, 1, &flag, nullptr, true, GetDesktopWindow());
        return flag != 0;
    };
    startup.applyKeyboardBindings = [](ActionMap& map) { Application::Current()->ApplyKeyboardBindings(&map); };
    startup.applyPadAndMouseBindings = [](ActionMap& map) { Application::Current()->ApplyPadAndMouseBindings(&map); };
}
