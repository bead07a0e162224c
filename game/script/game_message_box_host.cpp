/*
 * Supplies a message box with time, frames, sprites, cursor glides and tooltip settings by
 * forwarding to the application, the screen device and the command services. These are looked up
 * anew on each call and not kept, and queries that need the application have a fallback for when
 * there is none.
 */
#include "game/script/game_message_box_host.h"

#include "framework/interfaces/task_scheduling.h"
#include "framework/runtime/clock.h"
#include "framework/runtime/time_span.h"
#include "game/app/application.h"
#include "game/commands/command_services.h"
#include "game/commands/device_command_services.h"
#include "game/dialogs/settings_applies.h"
#include "framework/util/little_endian.h"
#include "graphics/device/screen_device.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/sprites/canvas.h"
#include "graphics/surfaces/gdi_screen.h"

namespace {

// The player settings' defaults when no application holds them.

}  // namespace

std::uint32_t GameMessageBoxAppHost::Now() { return SystemClock().Milliseconds(); }

std::int32_t GameMessageBoxAppHost::RunFrame() {
    Application* const app = Application::Current();
    return app ? app->RunFrame() : 0;
}

TaskScheduler* GameMessageBoxAppHost::MotionScheduler() {
    Application* const app = Application::Current();
    return app ? &app->LayerScheduler() : nullptr;
}

// Each link of the chain from device to canvas may be missing, and the first missing one makes the
// result null.
SpriteList* GameMessageBoxAppHost::ScreenSpriteList() {
    ScreenDevice* const device = CommandScreenDevice();
    GdiScreen* const display = device ? device->GameImage() : nullptr;
    Canvas* const canvas = display ? static_cast<ScreenBuffer*>(display)->GetCanvas() : nullptr;
    return canvas ? &canvas->Sprites() : nullptr;
}

ScheduledTask* GameMessageBoxAppHost::StartCursorGlide(std::int32_t x, std::int32_t y, TimeSpan ms) {
    CursorGlidePort* const glide = Services().glide;
    if (!glide || !glide->GlideSettingOn()) return nullptr;
    ScheduledTask* task = nullptr;
    // StartGlide reports success as 0; after any other result the task is ignored.
    return glide->StartGlide(x, y, ms, 0, &task) == 0 ? task : nullptr;
}

bool GameMessageBoxAppHost::GlideRunning(ScheduledTask* task) {
    Application* const app = Application::Current();
    // Glide tasks are looked up in the sound scheduler, not in the layer scheduler that
    // MotionScheduler hands out.
    return app && app->SoundScheduler().Contains(task);
}

bool GameMessageBoxAppHost::TooltipsOn() {
    Application* const app = Application::Current();
    // Without an application tooltips count as on.
    return !app || app->AppCfg().bytes[SettingsOffsets::kShowHints] != 0;
}

TimeSpan GameMessageBoxAppHost::TooltipDelay() {
    Application* const app = Application::Current();
    return app ? HintDelay(app->AppCfg().bytes) : kDefaultHintDelay;
}

GameMessageBoxAppHost& GameMessageBoxHostOfApplication() {
    static GameMessageBoxAppHost host;
    return host;
}
