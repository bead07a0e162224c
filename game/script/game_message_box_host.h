// The game program's side of the in-game message box: the application's clock, frame function
// and schedulers, the display canvas of the screen device as the list notices (and boxes given
// no list) draw in, the pointer glide and the player's tooltip settings. Each answers "none"
// while the application or the screen device is missing.
#pragma once

#include "framework/runtime/time_span.h"
#include "scenario/text/game_message_box.h"

class GameMessageBoxAppHost : public GameMessageBoxHost {
public:
    std::uint32_t Now() override;
    std::int32_t RunFrame() override;
    TaskScheduler* MotionScheduler() override;
    SpriteList* ScreenSpriteList() override;
    ScheduledTask* StartCursorGlide(std::int32_t x, std::int32_t y, TimeSpan ms) override;
    bool GlideRunning(ScheduledTask* task) override;
    bool TooltipsOn() override;
    TimeSpan TooltipDelay() override;
};

// The host the script engine gives box 0.
GameMessageBoxAppHost& GameMessageBoxHostOfApplication();
