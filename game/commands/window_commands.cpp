/*
 * Lets scripts query and change the window, screen mode, frame timing and message text settings of
 * the running program. A handler that needs the application or the script engine fetches it on
 * every call and gives a fixed answer when there is none. The screen-mode handlers depend on each
 * other: SetWindowFeature sets the bit of windowFlags without which SwitchScreenMode refuses, both
 * obey the same policy byte, and TakeScreenModeChanged reads and clears another bit of those
 * flags. The exported commands at the end only wrap the handlers in GuardedCommand.
 */
#include "game/commands/window_commands.h"

#include <windows.h>

#include "framework/system/cpu_info.h"
#include "framework/util/lookup_report.h"
#include "game/app/application.h"
#include "game/commands/app_routines.h"
#include "game/commands/command_args.h"
#include "game/commands/command_guard.h"
#include "game/commands/device_command_services.h"
#include "game/commands/ui_part_operation_words.h"
#include "game/interfaces/settings_files.h"
#include "game/script/message_settings_targets.h"
#include "game/script/script_engine.h"
#include "graphics/device/screen_device.h"

// A namespace-scope const is local to its file by default; the extern declaration in the header,
// included above, is what makes this one visible elsewhere. SwitchScreenMode also shows it when
// the switch itself fails after a good probe.
const char kScreenModeProbeFailed[] = "画面モード変更設定に失敗";

namespace {

using command_args::Bool;
using command_args::Byte;
using command_args::Int;
using command_args::Result;

// Bits of FrameworkApp::windowFlags.
constexpr std::uint8_t kSystemKeyBits = 0x03;
// Set and cleared by feature 0 of SetWindowFeature; SwitchScreenMode answers 1 while it is clear.
constexpr std::uint8_t kSwitchingEnabled = 0x04;
// Stays set until TakeScreenModeChanged collects it.
constexpr std::uint8_t kModeSwitched = 0x08;

// 0 forbids switching and makes feature 0 a no-op, 1 allows requests for full screen only, and 2
// also allows the window and ties the maximise box to the feature.
std::uint8_t Policy(Application& app) { return app.AppSys().bytes[SettingsFiles::AppSys::kScreenModePolicy]; }

// Changing the style does not repaint the frame, so WM_NCACTIVATE is sent to have the title bar
// drawn again with the button in its new state. It draws the caption as active, whether or not the
// window is.
void SetMaximiseBox(HWND window, bool on) {
    if (window == nullptr) return;
    LONG style = GetWindowLongA(window, GWL_STYLE);
    style = on ? (style | WS_MAXIMIZEBOX) : (style & ~WS_MAXIMIZEBOX);
    SetWindowLongA(window, GWL_STYLE, style);
    SendMessageA(window, WM_NCACTIVATE, TRUE, 0);
}

// Word 0 picks the feature: 0 is screen-mode switching, 1 the system-key bits with the keyboard
// hook. Any other value changes nothing, and the answer is 0 throughout.
std::uint32_t SetWindowFeature(std::uint32_t* a) {
    Application* const app = Application::Current();
    if (!app) return 0;
    if (a[0] == 0) {
        const std::uint8_t policy = Policy(*app);
        if (policy == 0) return 0;
        const bool on = a[1] != 0;
        HWND window = app->MainWindow().Handle();
        HMENU menu = window != nullptr ? GetMenu(window) : nullptr;
        // A window without a menu skips only this step; the maximise boxes and the flag below
        // still follow the request.
        if (menu != nullptr) {
            ::EnableMenuItem(menu, kCmdScreenMode, MF_BYCOMMAND | (on ? MF_ENABLED : MF_DISABLED | MF_GRAYED));
            // Windows does not redraw the menu bar by itself after an item in it changes.
            DrawMenuBar(window);
        }
        if (policy == 2) {
            SetMaximiseBox(app->MainWindow().Handle(), on);
            SetMaximiseBox(app->MenuWindow().Handle(), on);
        }
        app->windowFlags = on ? (app->windowFlags | kSwitchingEnabled) : (app->windowFlags & ~kSwitchingEnabled);
    } else if (a[0] == 1) {
        // Only the two low bits are replaced, so the switching bits survive: flags 0x0D with word
        // 2 become 0x0C | 0x02 = 0x0E.
        app->windowFlags = static_cast<std::uint8_t>((app->windowFlags & ~kSystemKeyBits) | (a[1] & kSystemKeyBits));
        if (a[1] != 0) app->InstallKeyboardHook();
        else app->RemoveKeyboardHook();
    }
    return 0;
}

// The first switch holds the values that come from the screen or the processor, so 7 and 8 are
// answered even without an application. The second is reached only with an application, and an
// unknown index gives 0.
std::uint32_t GetSystemInfo(std::uint32_t* a) {
    Application* const app = Application::Current();
    const std::uint32_t index = a[0];
    switch (index) {
    case 0: case 1: case 2: case 3: case 14: case 15: case 16: case 17: case 18: case 19: case 20: case 22:
        return app && app->Screen() ? app->Screen()->SystemInfoValue(index) : 0;
    case 7: return g_cpuInfo.mmx;
    case 8: return g_cpuInfo.mmxExt;
    default: break;
    }
    if (!app) return 0;
    switch (index) {
    case 4: return app->Settings().block1[kInputMethod];
    case 5: return Result(app->FrameRate().MeasuredRate());
    case 6: return app->Input().JoystickCount() > 0 ? 1 : 0;
    // Shifts the stored mode down by one: 1 (full screen) answers 0 and 2 (window) answers 1. The
    // test keeps a stored 0 from wrapping round to a huge unsigned number.
    case 9: return app->Settings().screenMode == 0 ? 0 : app->Settings().screenMode - 1u;
    case 10: return app->Settings().colourDepth;
    case 11: return app->System().IsNtFamily() ? 0 : 1;
    case 12: return app->System().IsNtFamily() ? 1 : 0;
    case 13: return app->System().IsXpOrLater() ? 1 : 0;
    case 21: return app->PixelOps() != nullptr ? 1 : 0;
    default: return 0;
    }
}

std::uint32_t ApplyTextSettings(std::uint32_t* a) {
    ScriptEngine* const engine = ScriptEngine::Current();
    if (!engine) return 0;
    // The words name live parts of the scripts' panel and fonts of the screen device, or none (0,
    // and -1 for the window); a word that names nothing else (a forged one too) refuses the whole
    // call, which then applies nothing and leaves the sheet's mark as it is.
    const bool noWindow = a[2] == 0 || Int(a[2]) == -1;
    UiPartSettingsTarget window(noWindow ? nullptr : ui_part_words::LivePart(a[2]));
    UiPartSettingsTarget list(a[3] == 0 ? nullptr : ui_part_words::LivePart(a[3]));
    // Without a device the font stays null, so a non-zero font word is then refused by the check
    // below.
    ScreenDevice* const device = CommandScreenDevice();
    FontSettingsTarget font(device && a[4] != 0 ? device->FindFont(a[4]) : nullptr);
    // A null target is fine only where its word asked for none. With a[3] = 0 the list may be
    // null; with any other a[3] a null list means that the word named no live part, and the call
    // stops before anything is applied.
    if ((!noWindow && !window.OrNull()) || (a[3] != 0 && !list.OrNull()) || (a[4] != 0 && !font.OrNull())) return 0;
    // The settings reach only message windows, lists and anti-aliased fonts: a part or font of
    // another kind is left as it is, a refusal of its word that the watch hears.
    if (window.OrNull()) {
        const std::int32_t type = window.TypeCode();
        // This only reports the kind. The part is still handed to ApplyMessageSettings, whatever
        // its type.
        lookup_report::Kind(a[2], type == SettingsTextPart::kTextWindow || type == SettingsTextPart::kSobMessageWindow);
    }
    if (list.OrNull()) lookup_report::Kind(a[3], list.TypeCode() == SettingsTextPart::kList);
    if (font.OrNull()) lookup_report::Kind(a[4], font.IsAntialiased());
    return engine->ApplyMessageSettings(Bool(a[0]), Bool(a[1]), window.OrNull(), list.OrNull(), font.OrNull(),
                                        Bool(a[5]), Bool(a[6]));
}

// Requests below 3 ask for full screen, 3 and above for the window. Answers: 0 done, 1 not
// allowed, 2 the probe failed, 3 the switch failed. On 2 and 3 the stored mode and depth are put
// back, so the settings do not claim a mode that was not reached.
std::uint32_t SwitchScreenMode(std::uint32_t* a) {
    Application* const app = Application::Current();
    if (!app) return 1;
    const std::int32_t request = Int(a[0]);
    const std::uint8_t policy = Policy(*app);
    if (policy == 0 || (app->windowFlags & kSwitchingEnabled) == 0 || (request >= 3 && policy == 1)) return 1;
    PlayerSettings& settings = app->Settings();
    const std::uint8_t oldMode = settings.screenMode;
    const std::uint8_t oldDepth = settings.colourDepth;
    const bool fullScreen = request < 3;
    std::uint8_t depth = oldDepth;
    if (fullScreen) {
        // Turns the request into bits per pixel: 0 gives 16, 1 gives 24, 2 gives 32. A negative
        // request passes 0 instead of a depth.
        const std::uint8_t wanted = request < 0 ? 0 : static_cast<std::uint8_t>((request + 2) * 8);
        if (app->ProbeScreenMode(app->MainWindow().Handle(), wanted) != 0) {
            app->RequestMessageBox(0, kScreenModeProbeFailed, 4, nullptr);
            // Nothing above has changed the settings yet; writing the old values back undoes
            // whatever the probe may have stored.
            settings.screenMode = oldMode;
            settings.colourDepth = oldDepth;
            return 2;
        }
        // Full screen records the depth the system reports after the probe, not the one asked for.
        // A switch to the window keeps the old depth.
        depth = static_cast<std::uint8_t>(app->System().BitsPerPixel());
    }
    const std::uint8_t mode = fullScreen ? 1 : 2;
    settings.screenMode = mode;
    settings.colourDepth = depth;
    if (app->RequestScreenModeSwitch(mode, depth, kSwitchIfChanged) != 0) {
        // The switch kept the game where it was (or set the fatal-error byte when it could not).
        settings.screenMode = oldMode;
        settings.colourDepth = oldDepth;
        // When the fatal-error byte is set, this message is left out, but the answer is still 3.
        if (app->fatalError == 0) app->RequestMessageBox(0, kScreenModeProbeFailed, 4, nullptr);
        return 3;
    }
    if (!fullScreen) {
        HWND window = app->MainWindow().Handle();
        RECT work = {};
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        ScreenPort* const screen = app->Screen();
        // A scaling screen has its own client width, and it is that width which must be compared
        // with the work area.
        const LONG gameWidth = screen && screen->ScalesWindow() ? screen->ScaledClientSize().cx : app->gameWidth;
        // The window is moved only when the game is exactly as wide as the work area; otherwise it
        // stays where it is.
        if (window != nullptr && work.right - work.left == gameWidth) {
            RECT outer = {};
            GetWindowRect(window, &outer);
            const LONG width = outer.right - outer.left;
            const LONG height = outer.bottom - outer.top;
            const LONG workHeight = work.bottom - work.top;
            // The outer width includes the borders, so x can lie left of the work area. With a
            // work area from 0 to 1280 and an outer width of 1286, x is -3, and the borders stick
            // out equally on both sides.
            const LONG x = work.left + (work.right - work.left - width) / 2;
            // A window as tall as the work area or taller is set against its top edge; centring it
            // would push the title bar out of reach. A height of 700 in 1000 gives an offset of
            // 150.
            const LONG y = height < workHeight ? work.top + (workHeight - height) / 2 : work.top;
            SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        }
    }
    // Only a completed switch gets here; refused and failed requests leave the frame timing alone.
    app->ApplyFrameTiming(-1);
    return 0;
}

// Only bit 0 counts, so a word of 2 turns the option off.
std::uint32_t SetFrameYield(std::uint32_t* a) {
    if (Application* app = Application::Current()) app->shortVSyncSleep = a[0] & 1;
    return 0;
}

// Makes a command handler from an Application method without parameters. The method is a template
// argument because GuardedCommand needs a separate function for each command.
template <std::int32_t (Application::*Operation)()>
std::uint32_t AppCall(std::uint32_t*) {
    Application* const app = Application::Current();
    return app ? Result((app->*Operation)()) : 0;
}

// The busy counter is reached through free functions, so neither handler looks for an application.
std::uint32_t BusyEnter(std::uint32_t*) { return Result(BusyCounterEnter()); }
std::uint32_t BusyLeave(std::uint32_t*) { return Result(BusyCounterLeave()); }

std::uint32_t ApplyFrameTiming(std::uint32_t* a) {
    if (Application* app = Application::Current()) app->ApplyFrameTiming(Int(a[0]));
    return 0;
}

// Gives the same value as index 5 of GetSystemInfo.
std::uint32_t GetFrameRate(std::uint32_t*) {
    Application* const app = Application::Current();
    return app ? Result(app->FrameRate().MeasuredRate()) : 0;
}

std::uint32_t SetFrameSkip(std::uint32_t* a) {
    if (Application* app = Application::Current()) app->FrameRate().SetSkipEnabled((a[0] & 1) != 0);
    return 0;
}

// The second word is narrowed before it is compared with 0, so the flag depends on what Byte
// leaves of it.
std::uint32_t PostWindowRequest(std::uint32_t* a) {
    return Result(PostMenuCommand(Byte(a[0]), Byte(a[1]) != 0, 0));
}

std::uint32_t GetOpenDialogKind(std::uint32_t*) {
    Application* const app = Application::Current();
    return app ? app->modalState : 0;
}

// Reading clears the bit, so one switch is reported once: the next call answers 0 until the bit is
// set again. The other window flags are kept.
std::uint32_t TakeScreenModeChanged(std::uint32_t*) {
    Application* const app = Application::Current();
    if (!app) return 0;
    const bool switched = (app->windowFlags & kModeSwitched) != 0;
    app->windowFlags &= ~kModeSwitched;
    return switched ? 1 : 0;
}

}  // namespace

std::uint32_t XM_CDECL CmdSetWindowFeature(std::uint32_t* a) { return GuardedCommand<SetWindowFeature, 0>(a); }
std::uint32_t XM_CDECL CmdGetSystemInfo(std::uint32_t* a) { return GuardedCommand<GetSystemInfo, 0>(a); }
std::uint32_t XM_CDECL CmdApplyTextSettings(std::uint32_t* a) { return GuardedCommand<ApplyTextSettings, 0>(a); }
// The 3 given to the guard equals the handler's own answer for a failed switch, where the other
// commands here give 0.
std::uint32_t XM_CDECL CmdSwitchScreenMode(std::uint32_t* a) { return GuardedCommand<SwitchScreenMode, 3>(a); }
std::uint32_t XM_CDECL CmdSetFrameYield(std::uint32_t* a) { return GuardedCommand<SetFrameYield, 0>(a); }
std::uint32_t XM_CDECL CmdBeginForcedVSync(std::uint32_t* a) {
    return GuardedCommand<AppCall<&Application::ForceVSyncBegin>, 0>(a);
}
std::uint32_t XM_CDECL CmdEndForcedVSync(std::uint32_t* a) {
    return GuardedCommand<AppCall<&Application::ForceVSyncEnd>, 0>(a);
}
std::uint32_t XM_CDECL CmdBeginPreciseWaitSuspension(std::uint32_t* a) {
    return GuardedCommand<AppCall<&Application::SuspendPreciseWaitBegin>, 0>(a);
}
std::uint32_t XM_CDECL CmdEndPreciseWaitSuspension(std::uint32_t* a) {
    return GuardedCommand<AppCall<&Application::SuspendPreciseWaitEnd>, 0>(a);
}
std::uint32_t XM_CDECL CmdBusyEnter(std::uint32_t* a) { return GuardedCommand<BusyEnter, 0>(a); }
std::uint32_t XM_CDECL CmdBusyLeave(std::uint32_t* a) { return GuardedCommand<BusyLeave, 0>(a); }
std::uint32_t XM_CDECL CmdApplyFrameTiming(std::uint32_t* a) { return GuardedCommand<ApplyFrameTiming, 0>(a); }
std::uint32_t XM_CDECL CmdGetFrameRate(std::uint32_t* a) { return GuardedCommand<GetFrameRate, 0>(a); }
std::uint32_t XM_CDECL CmdSetFrameSkip(std::uint32_t* a) { return GuardedCommand<SetFrameSkip, 0>(a); }
std::uint32_t XM_CDECL CmdPostWindowRequest(std::uint32_t* a) { return GuardedCommand<PostWindowRequest, 0>(a); }
std::uint32_t XM_CDECL CmdGetOpenDialogKind(std::uint32_t* a) { return GuardedCommand<GetOpenDialogKind, 0>(a); }
std::uint32_t XM_CDECL CmdTakeScreenModeChanged(std::uint32_t* a) {
    return GuardedCommand<TakeScreenModeChanged, 0>(a);
}
