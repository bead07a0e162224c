// The entry of SORAHANE.exe: the application object lives on this stack for the whole run.
#include <windows.h>
#include <commctrl.h>

#include "framework/display/display_device_list.h"
#include "framework/files/path_utilities.h"
#include "game/app/application.h"
#include "game/commands/screen_command_services.h"
#include "graphics/screen/game_screen_device.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand) {
    // The display drivers are listed while the rest of start-up runs; the screen device's
    // display-mode step takes the list.
    StartDisplayDeviceListing();
    InitCommonControls();
    SetBaseDirectoryFromModule(nullptr);
    // Made before the application, so that it outlives the application's exit.
    GameScreenDevice screen;
    ApplicationSources sources;
    Application::UseGameDialogs(sources);
    Application app(sources);
    app.ConnectGameScreen(screen);
    // A failed start-up ends the process with its code.
    const int code = app.Run(instance, previousInstance, commandLine, showCommand);
    SetCommandScreenDevice(nullptr);
    StopDisplayDeviceListing();
    return code;
}
