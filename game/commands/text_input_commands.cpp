#include "game/commands/text_input_commands.h"

#include <windows.h>

#include <string>

#include "game/app/application.h"
#include "game/commands/command_args.h"
#include "game/commands/command_guard.h"
#include "game/commands/command_services.h"
#include "game/commands/script_string_writer.h"
#include "game/script/script_address.h"
#include "game/script/script_memory.h"

namespace {

using command_args::Byte;
using command_args::Int;

std::uint32_t AskText(std::uint32_t* a) {
    // The dialog reads the initial text from a copy: the script's buffer is only written, and
    // only through the bounded writer.
    std::string initial;
    const bool usable = script_memory::WritableRoom(a[0]) != 0 && ReadScriptText(a[0], &initial);
    // A word that is neither 0 nor a text the answer can replace asks the player nothing: an
    // answer typed there could never reach the script.
    if (a[0] != 0 && !usable) return 2;
    Application* const app = Application::Current();
    AppWindowPort* const window = Services().window;
    if (app) app->TextInput().result.clear();
    if (window) {
        window->SendToMainWindow(WM_COMMAND, kCmdTextInput,
                                 static_cast<LPARAM>(reinterpret_cast<std::uintptr_t>(initial.c_str())));
    }
    if (!usable) return 2;
    const std::string answer = app ? app->TextInput().result : std::string();
    if (answer.empty()) return 1;
    WriteScriptString(a[0], answer);
    return 0;
}

// The text a title or prompt word gives; false for a null word or one that is no readable text.
bool TextOf(std::uint32_t address, std::string& text) { return address != 0 && ReadScriptText(address, &text); }

std::uint32_t SetUpTextInput(std::uint32_t* a) {
    Application* const app = Application::Current();
    if (!app) return 0;
    std::string title;
    std::string prompt;
    const bool hasTitle = TextOf(a[0], title);
    const bool hasPrompt = TextOf(a[1], prompt);
    // A word that is neither 0 nor a text is no title or prompt to keep: the request is left as it
    // was rather than set up with its text left out.
    if ((a[0] != 0 && !hasTitle) || (a[1] != 0 && !hasPrompt)) return 0;
    app->TextInput().Setup(hasTitle ? title.c_str() : nullptr, hasPrompt ? prompt.c_str() : nullptr, Byte(a[2]),
                           Byte(a[3]), Byte(a[4]), Int(a[5]), Int(a[6]), Int(a[7]));
    return 0;
}

}  // namespace

std::uint32_t XM_CDECL CmdAskText(std::uint32_t* a) { return GuardedCommand<AskText, 2>(a); }
std::uint32_t XM_CDECL CmdSetUpTextInput(std::uint32_t* a) { return GuardedCommand<SetUpTextInput, 0>(a); }
