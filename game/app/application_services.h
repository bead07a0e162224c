// The command services the Application serves: its main window with the menu state, the
// pointer glide on its first task scheduler, what SOB message windows read of the player, and
// the UI part group's pop-up hints for the script's settings operations.
#pragma once

#include "framework/runtime/time_span.h"
#include "game/commands/command_services.h"
#include "game/interfaces/script_settings_targets.h"
#include "scenario/interfaces/sob_message_player.h"

class Application;

class ApplicationWindowPort : public AppWindowPort {
public:
    explicit ApplicationWindowPort(Application& app) : m_app(app) {}
    // Settings, save, load and return-to-title follow the application's menu features.
    bool MenuEntryEnabled(std::uint32_t commandId) override;
    bool ModeChangeAllowed() override;
    // Frames are suspended while the window thread handles the message.
    void SendToMainWindow(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostToMainWindow(UINT message, WPARAM wParam, LPARAM lParam) override;
    HWND MainWindow() override;

private:
    Application& m_app;
};

class ApplicationGlidePort : public CursorGlidePort {
public:
    explicit ApplicationGlidePort(Application& app) : m_app(app) {}
    bool GlideSettingOn() override;
    POINT CursorGamePoint() override;
    SIZE GameSize() override;
    std::int32_t StartGlide(std::int32_t x, std::int32_t y, TimeSpan duration, std::uint8_t mode,
                            ScheduledTask** started) override;

private:
    Application& m_app;
};

// The player's message settings from APP_CFG.DAT (read when a message begins, so a change in the
// settings sheet holds from the next message on), and the pointer's first button and the
// fast-forward key as the input commands read them.
class ApplicationSobMessagePlayer : public SobMessageSettingsSource, public SobMessageInput {
public:
    explicit ApplicationSobMessagePlayer(Application& app) : m_app(app) {}
    SobMessageSettings MessageSettings() override;
    bool IsPointerButton0Pressed() override;
    bool IsFastForwardKeyHeld() override;

private:
    Application& m_app;
};

class ApplicationTooltips : public SettingsTooltips {
public:
    explicit ApplicationTooltips(Application& app) : m_app(app) {}
    void SetTooltipTiming(bool enabled, TimeSpan delay, TimeSpan duration) override;

private:
    Application& m_app;
};
