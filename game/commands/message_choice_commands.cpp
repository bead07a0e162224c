/*
 * Answers script commands about the choices of the current message text. Each exported command
 * runs its body through GuardedCommand, whose second template argument is the answer on failure.
 * The bodies look SobMessageText::Current() up anew on every call, so no pointer to it is kept
 * between commands. Choice texts reach the script either copied into its own buffer or as the
 * address of a kept copy.
 */
#include "game/commands/message_choice_commands.h"

#include <cstring>

#include "game/commands/command_args.h"
#include "game/commands/command_guard.h"
#include "game/commands/handed_texts.h"
#include "game/script/script_memory.h"
#include "scenario/text/sob_message_text.h"

using command_args::Byte;
using command_args::Int;
using command_args::Result;

namespace {

constexpr std::uint32_t kNoChoice = 0xFF;

std::uint32_t CopyChoiceTextBody(std::uint32_t* w) {
    SobMessageText* const text = SobMessageText::Current();
    if (!text) return 1;
    // The copy may use only what the script may write there, and never more than it said.
    const std::size_t room = script_memory::WritableRoom(w[1]);
    const std::int32_t size = Int(w[2]) < 0 ? 0 : Int(w[2]);
    // The smaller limit wins: a room of 10 with a size of 32 gives 10, and a negative size has
    // already become 0. The narrowing cast loses nothing, because room is below a non-negative
    // int32 there.
    const std::int32_t usable = room < static_cast<std::size_t>(size) ? static_cast<std::int32_t>(room) : size;
    char* const buffer = reinterpret_cast<char*>(static_cast<std::uintptr_t>(w[1]));
    return Result(text->CopyChoice(Int(w[0]), buffer, static_cast<std::uint32_t>(usable)));
}

// Scripts read a choice through the address they get: they get a copy that is script memory,
// one per choice number.
std::uint32_t GetChoiceTextBody(std::uint32_t* w) {
    // Static, so that an address handed to a script outlives the command that answered it.
    static HandedTexts copies;
    SobMessageText* const text = SobMessageText::Current();
    const char* const choice = text ? text->GetChoice(Int(w[0])) : nullptr;
    return command_args::HandleWord(copies.Hand(w[0], choice));
}

std::uint32_t SelectChoiceBody(std::uint32_t* w) {
    if (SobMessageText* const text = SobMessageText::Current()) text->SelectChoice(Byte(w[0]));
    return 1;
}

std::uint32_t GetSelectedChoiceBody(std::uint32_t*) {
    SobMessageText* const text = SobMessageText::Current();
    return text ? text->GetSelectedChoice() : kNoChoice;
}

std::uint32_t IsChoiceTakenBody(std::uint32_t* w) {
    SobMessageText* const text = SobMessageText::Current();
    return text && text->IsChoiceTaken(Byte(w[0])) ? 1 : 0;
}

}  // namespace

std::uint32_t XM_CDECL CmdCopyChoiceText(std::uint32_t* arguments) {
    return GuardedCommand<CopyChoiceTextBody, 1>(arguments);
}

std::uint32_t XM_CDECL CmdGetChoiceText(std::uint32_t* arguments) {
    return GuardedCommand<GetChoiceTextBody, 0>(arguments);
}

std::uint32_t XM_CDECL CmdSelectChoice(std::uint32_t* arguments) {
    return GuardedCommand<SelectChoiceBody, 1>(arguments);
}

// 0xFF is both the body's answer without a message text and the guard's failure answer, so a
// script sees one value for either.
std::uint32_t XM_CDECL CmdGetSelectedChoice(std::uint32_t* arguments) {
    return GuardedCommand<GetSelectedChoiceBody, kNoChoice>(arguments);
}

std::uint32_t XM_CDECL CmdIsChoiceTaken(std::uint32_t* arguments) {
    return GuardedCommand<IsChoiceTakenBody, 0>(arguments);
}
