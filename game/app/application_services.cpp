// The application's side of the command services: the main window and its menu state, and the
// pointer glide, filled in where the devices are made and taken back when the application goes.
#include "game/app/application_services.h"

#include "framework/app/cursor_glide_task.h"
#include "framework/runtime/time_span.h"
#include "game/app/application.h"
#include "game/commands/input_commands.h"

namespace {

// USER.CFG block 2 byte 10: the cursor is placed (and glides) automatically.
constexpr std::uint32_t kCursorPlacement = 10;

// APP_CFG.DAT bytes of the message display.
constexpr std::uint32_t kSkipReadOnly = 5;
// Bytes 24 to 27 form two pairs, instant then interval, first for unread text and then for read
// text.
constexpr std::uint32_t kUnreadInstant = 24;
constexpr std::uint32_t kUnreadInterval = 25;
constexpr std::uint32_t kReadInstant = 26;
constexpr std::uint32_t kReadInterval = 27;
constexpr std::uint32_t kSkipReadText = 28;
constexpr std::uint32_t kFastForwardReadOnly = 131;

}  // namespace

// Both settings commands depend on the same feature. A command not listed here counts as enabled,
// so a new entry that can be switched off needs its own case.
bool ApplicationWindowPort::MenuEntryEnabled(std::uint32_t commandId) {
    switch (commandId) {
    case kCmdSettings:
    case kCmdSettings2: return m_app.Feature(kFeatureSettings) != 0;
    case kCmdSave: return m_app.Feature(kFeatureSave) != 0;
    case kCmdLoad: return m_app.Feature(kFeatureLoad) != 0;
    case kCmdReturnToTitle: return m_app.Feature(kFeatureReturnToTitle) != 0;
    default: return true;
    }
}

bool ApplicationWindowPort::ModeChangeAllowed() { return m_app.Feature(kFeatureScreenMode) != 0; }

// Waits until the window has handled the message, with the frames suspended meanwhile. The window
// test comes first, so without a window the frame state is not touched. The message's result is
// discarded.
void ApplicationWindowPort::SendToMainWindow(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = MainWindow();
    if (window == nullptr) return;
    m_app.framesEnabled = 0;
    m_app.OnFramesSuspended();
    SendMessageA(window, message, wParam, lParam);
    m_app.framesEnabled = 1;
    m_app.OnFramesResumed();
}

// Returns at once and leaves the frames running. The message is handled later, so wParam and
// lParam must not point at the caller's locals, as they may in SendToMainWindow.
void ApplicationWindowPort::PostToMainWindow(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = MainWindow();
    if (window != nullptr) PostMessageA(window, message, wParam, lParam);
}

HWND ApplicationWindowPort::MainWindow() { return m_app.MainWindow().Exists() ? m_app.MainWindow().Handle() : nullptr; }

bool ApplicationGlidePort::GlideSettingOn() { return m_app.UserCfg().block2[kCursorPlacement] != 0; }

POINT ApplicationGlidePort::CursorGamePoint() { return m_app.gameCursor; }

SIZE ApplicationGlidePort::GameSize() { return {m_app.gameWidth, m_app.gameHeight}; }

// Returns 0 on success. The caller may pass null for started; otherwise it receives the task, or
// null after a failure, so it never keeps a stale pointer.
std::int32_t ApplicationGlidePort::StartGlide(std::int32_t x, std::int32_t y, TimeSpan duration,
                                              std::uint8_t mode, ScheduledTask** started) {
    CursorGlideTask* task = nullptr;
    // A straight glide: the command gives no easing.
    const std::int32_t result = CursorGlideTask::Start(&m_app.SoundScheduler(), &m_app, x, y, duration, 0.0, mode, &task);
    if (started != nullptr) *started = result == 0 ? task : nullptr;
    return result;
}

// Copies the bytes afresh on each call, so a change made in the settings sheet shows up the next
// time this is asked, while a copy already taken stays as it was.
SobMessageSettings ApplicationSobMessagePlayer::MessageSettings() {
    const std::uint8_t* const bytes = m_app.AppCfg().bytes;
    SobMessageSettings settings;
    settings.unread.instant = bytes[kUnreadInstant];
    settings.unread.intervalMs = bytes[kUnreadInterval];
    settings.read.instant = bytes[kReadInstant];
    settings.read.intervalMs = bytes[kReadInterval];
    settings.skipReadText = bytes[kSkipReadText];
    settings.fastForwardOnlyRead = bytes[kFastForwardReadOnly];
    settings.stopSkipAtUnread = bytes[kSkipReadOnly];
    return settings;
}

// Asks through the script command's own function, so the message player and a script get the same
// answer. The command takes an argument array, and one zero word fills that place.
bool ApplicationSobMessagePlayer::IsPointerButton0Pressed() {
    std::uint32_t unread[1] = {0};
    return CmdIsMouseButton0Down(unread) != 0;
}

bool ApplicationSobMessagePlayer::IsFastForwardKeyHeld() {
    std::uint32_t unread[1] = {0};
    return CmdIsFastForwardKeyDown(unread) != 0;
}

// The frame code draws under the screen lock too, so taking it here keeps the three values from
// changing in the middle of a frame's drawing.
void ApplicationTooltips::SetTooltipTiming(bool enabled, TimeSpan delay, TimeSpan duration) {
    ScopedLock lock(m_app.ScreenLock());
    m_app.PartGroup().SetTooltipTiming(enabled, delay, duration);
}
