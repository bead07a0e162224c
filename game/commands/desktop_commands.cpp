/*
 * Carries out the script commands that show boxes and reach the Windows desktop. Each body reads
 * its arguments from the word array, checks them, and then acts through the application, the
 * replaceable DesktopPort, or direct registry, profile and file calls. The macro wraps each body
 * in GuardedCommand with the value to return if it throws. Result codes differ by command: for
 * some 0 is the refusal, while for opening a folder and extracting a file a nonzero value is the
 * failure.
 */
#include "game/commands/desktop_commands.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/files/file_services.h"
#include "framework/files/path_utilities.h"
#include "game/app/application.h"
#include "game/commands/command_args.h"
#include "game/commands/command_guard.h"
#include "game/commands/file_script_words.h"
#include "game/script/script_files.h"

using command_args::Byte;
using command_args::Int;
using command_args::Result;
using file_script_words::Text;

DesktopPort SystemDesktop() {
    DesktopPort port;
    port.openDocument = [](const char* path) {
        ShellExecuteA(nullptr, nullptr, path, nullptr, nullptr, SW_SHOWNORMAL);
    };
    port.openFolder = [](const char* folder) { return OpenFolderInExplorer(folder); };
    port.folder = [](std::int32_t which, char* out) -> bool {
        static const int kFolders[] = {CSIDL_PERSONAL, CSIDL_MYPICTURES, CSIDL_APPDATA, CSIDL_DESKTOP};
        out[0] = '\0';
        if (which == 0) {
            const UINT length = GetWindowsDirectoryA(out, MAX_PATH);
            // GetWindowsDirectoryA returns 0 on failure and the size it needs when the buffer is
            // too small, so only a length from 1 to 259 means that the path was written.
            return length != 0 && length < MAX_PATH;
        }
        // Index 0 of the table belongs to folder 1, so 2 picks CSIDL_MYPICTURES. The caller must
        // keep the number within 0 to 4, as nothing here checks it. FALSE means that a missing
        // folder is not created.
        return SHGetSpecialFolderPathA(nullptr, out, kFolders[which - 1], FALSE) != FALSE;
    };
    port.postToDesktop = [](UINT message, WPARAM wParam, LPARAM lParam) {
        PostMessageA(GetDesktopWindow(), message, wParam, lParam);
    };
    return port;
}

DesktopPort& DesktopOfCommands() {
    // Filled on first use and returned by reference, so a replaced function stays in force for
    // later commands.
    static DesktopPort port = SystemDesktop();
    return port;
}

namespace {

// The name is pasted onto Body, so CmdOpenFolder wraps CmdOpenFolderBody; a new command needs a
// body named that way.
#define DESKTOP_COMMAND(name, failure)                                       \
    std::uint32_t XM_CDECL name(std::uint32_t* arguments) {                  \
        return GuardedCommand<name##Body, failure>(arguments);               \
    }

// The Windows folder plus the four entries of kFolders; it must grow together with that table.
constexpr std::int32_t kFolderKinds = 5;

BOOL SystemParameters(UINT action, UINT parameter, void* value, UINT winIni) {
    DesktopPort& port = DesktopOfCommands();
    if (port.systemParameters) return port.systemParameters(action, parameter, value, winIni);
    if (Application* app = Application::Current()) return app->Platform().SystemParameters(action, parameter, value, winIni);
    return SystemParametersInfoA(action, parameter, value, winIni);
}

bool ScreenSaverActive() {
    // Starts as FALSE, so a query that fails counts as an inactive screen saver.
    BOOL active = FALSE;
    return SystemParameters(SPI_GETSCREENSAVEACTIVE, 0, &active, 0) && active;
}

// 0 OK box, 1 yes/no, 2 OK/Cancel.
std::uint32_t Box(std::uint8_t kind, std::uint32_t* w) {
    Application* const app = Application::Current();
    if (app == nullptr) return 0;
    // A text word that is neither 0 nor a text shows no box (refused with 0), not an empty one.
    const char* const text = file_script_words::TextOrNone(w[1]);
    const bool answer = app->RequestMessageBox(kind, text != nullptr ? text : "", Byte(w[2]), nullptr);
    // The plain OK box has no answer to give, so its result is 0 whatever the request returned.
    return kind == 0 ? 0 : (answer ? 1 : 0);
}

std::uint32_t CmdMessageBoxBody(std::uint32_t* w) { return Box(0, w); }
std::uint32_t CmdAskYesNoBody(std::uint32_t* w) { return Box(1, w); }
std::uint32_t CmdAskOkCancelBody(std::uint32_t* w) { return Box(2, w); }

std::uint32_t CmdMessageDialogBody(std::uint32_t* w) {
    Application* const app = Application::Current();
    const char* const text = Text(w[2]);
    const char* title = nullptr;
    // The title may be absent, in which case it stays null, but a title word that OptionalText
    // rejects stops the dialog.
    if (app == nullptr || text == nullptr || !file_script_words::OptionalText(w[1], &title)) return 0;
    return app->RequestMessageDialog(text, w[0] != 0 ? 2 : 0, nullptr, title, true);
}

std::uint32_t CmdOpenDocumentBody(std::uint32_t* w) {
    const char* const path = Text(w[0]);
    DesktopPort& port = DesktopOfCommands();
    if (path != nullptr && port.openDocument) port.openDocument(path);
    return 0;
}

std::uint32_t CmdGetSystemFolderBody(std::uint32_t* w) {
    file_script_words::RequireOut(w[0]);
    const std::int32_t which = Int(w[1]);
    DesktopPort& port = DesktopOfCommands();
    if (which < 0 || which >= kFolderKinds || !port.folder) return 0;
    // One byte longer than the MAX_PATH the port may fill, so the terminator set below at index
    // 260 is in bounds even if the port left none.
    char folder[MAX_PATH + 1] = {};
    if (!port.folder(which, folder)) return 0;
    folder[MAX_PATH] = '\0';
    if (!EndsWithSeparator(folder) && !AppendToPath(folder, "\\")) return 0;
    // Tested on the finished text, separator included, before the first byte is written to the
    // script's buffer.
    if (!file_script_words::FitsWhole(w[0], folder)) return 0;
    file_script_words::WriteWholeText(w[0], folder);
    return 1;
}

std::uint32_t CmdOpenFolderBody(std::uint32_t* w) {
    const char* const folder = Text(w[0]);
    DesktopPort& port = DesktopOfCommands();
    if (folder == nullptr || !port.openFolder) return 1;
    return Result(port.openFolder(folder));
}

std::uint32_t CmdExtractFileBody(std::uint32_t* w) {
    const char* const source = Text(w[0]);
    std::vector<std::uint8_t> bytes;
    // The source is read in full before the target is resolved, so a bad source gives 1 even if
    // the target is bad too, and no target is touched in that case.
    if (source == nullptr || !ReadWholeFile(source, bytes)) return 1;
    char target[kPathCapacity];
    if (MakeFullPath(target, Text(w[1]), nullptr) == 0) return 2;
    return WriteWholeFile(target, bytes) ? 0 : 2;
}

bool SetDesktopText(HKEY key, const char* name, const char* value) {
    // The size of a REG_SZ value counts its terminator, hence the added one: the text "0" is
    // stored as two bytes.
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                          static_cast<DWORD>(std::strlen(value) + 1)) == ERROR_SUCCESS;
}

std::uint32_t CmdSetWallpaperBody(std::uint32_t* w) {
    const char* const path = Text(w[0]);
    if (path == nullptr) return 0;
    const std::uint8_t style = Byte(w[1]);
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\desktop", 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS)
        return 0;
    // Style 1 writes tile 1 and style 0, style 2 writes tile 0 and style 2, and other values write
    // 0 for both, which centres the picture. They are written before the wallpaper is set, because
    // the system reads them at that moment. A failed write does not stop the command.
    SetDesktopText(key, "TileWallpaper", style == 1 ? "1" : "0");
    SetDesktopText(key, "WallpaperStyle", style == 2 ? "2" : "0");
    RegCloseKey(key);
    // The parameter is a non-const pointer because other actions write through it; this action
    // only reads the path.
    return SystemParameters(SPI_SETDESKWALLPAPER, 0, const_cast<char*>(path),
                            SPIF_UPDATEINIFILE | SPIF_SENDCHANGE)
               ? 1
               : 0;
}

std::uint32_t CmdSetScreenSaverBody(std::uint32_t* w) {
    const char* const program = Text(w[0]);
    if (program == nullptr) return 0;
    WritePrivateProfileStringA("boot", "SCRNSAVE.EXE", program, "system.ini");
    // The program is stored first, so it is already in place when a saver that was off is switched
    // on.
    if (!ScreenSaverActive()) SystemParameters(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
    return 0;
}

std::uint32_t CmdStartScreenSaverBody(std::uint32_t*) {
    DesktopPort& port = DesktopOfCommands();
    // A disabled saver is not started. The message is posted, so the script goes on without
    // waiting for the saver.
    if (ScreenSaverActive() && port.postToDesktop) port.postToDesktop(WM_SYSCOMMAND, SC_SCREENSAVE, 0);
    return 0;
}

}  // namespace

// Each failure value must fit its body's codes, since scripts see an exception as that result: 1
// for opening a folder, and 2 for extracting a file even if the exception came while the source
// was being read.
DESKTOP_COMMAND(CmdMessageBox, 0)
DESKTOP_COMMAND(CmdAskYesNo, 0)
DESKTOP_COMMAND(CmdAskOkCancel, 0)
DESKTOP_COMMAND(CmdMessageDialog, 0)
DESKTOP_COMMAND(CmdOpenDocument, 0)
DESKTOP_COMMAND(CmdGetSystemFolder, 0)
DESKTOP_COMMAND(CmdOpenFolder, 1)
DESKTOP_COMMAND(CmdExtractFile, 2)
DESKTOP_COMMAND(CmdSetWallpaper, 0)
DESKTOP_COMMAND(CmdSetScreenSaver, 0)
DESKTOP_COMMAND(CmdStartScreenSaver, 0)
