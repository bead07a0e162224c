#include "game/commands/string_commands.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/files/path_utilities.h"
#include "game/commands/app_routines.h"
#include "game/commands/command_args.h"
#include "game/commands/command_guard.h"
#include "game/commands/script_formatter.h"
#include "game/commands/script_string_writer.h"
#include "game/script/script_address.h"
#include "game/script/script_fault.h"
#include "game/script/script_memory.h"

namespace {

using command_args::Int;
using command_args::Result;

// Thrown by a body for a bad word where the command has no null result: the guard turns it into
// the script fault.
struct BadWord {};

std::string TextOrFault(std::uint32_t address) {
    std::string text;
    if (!ReadScriptText(address, &text)) throw BadWord{};
    return text;
}

void WriteOrFault(std::uint32_t destination, const std::string& text, std::size_t sizeLimit = SIZE_MAX) {
    if (WriteScriptString(destination, text, sizeLimit) < 0) throw BadWord{};
}

std::uint32_t CopyString(std::uint32_t* a) {
    if (script_memory::WritableRoom(a[0]) == 0) throw BadWord{};
    WriteOrFault(a[0], TextOrFault(a[1]));
    return a[0];
}

// The text at base + offset; the sum wraps as the machine's addresses do.
std::string TextAtOffset(std::uint32_t base, std::uint32_t offset) { return TextOrFault(base + offset); }

std::uint32_t CopySubstring(std::uint32_t* a) {
    if (script_memory::WritableRoom(a[0]) == 0) throw BadWord{};
    const std::int32_t count = Int(a[3]);
    if (count <= 0) {
        WriteOrFault(a[0], std::string());
        return 0;
    }
    std::string text = TextAtOffset(a[2], a[1]);
    if (text.size() > static_cast<std::uint32_t>(count)) text.resize(static_cast<std::uint32_t>(count));
    WriteOrFault(a[0], text);
    return 0;
}

std::uint32_t CopyUntilDelimiter(std::uint32_t* a) {
    if (script_memory::WritableRoom(a[0]) == 0) throw BadWord{};
    std::string text = TextAtOffset(a[2], a[1]);
    const std::size_t delimiter = text.find(static_cast<char>(command_args::Byte(a[3])));
    if (delimiter != std::string::npos) text.resize(delimiter);
    WriteOrFault(a[0], text);
    return 0;
}

std::uint32_t AppendString(std::uint32_t* a) {
    const std::string head = TextOrFault(a[0]);
    if (!script_memory::IsWritable(a[0], head.size() + 1)) throw BadWord{};
    WriteOrFault(a[0] + static_cast<std::uint32_t>(head.size()), TextOrFault(a[1]));
    return a[0];
}

std::uint32_t StringLength(std::uint32_t* a) {
    std::size_t length = 0;
    return script_memory::TextLength(a[0], &length) ? static_cast<std::uint32_t>(length) : 0;
}

std::uint32_t CompareStrings(std::uint32_t* a) {
    return Result(lstrcmpA(TextOrFault(a[0]).c_str(), TextOrFault(a[1]).c_str()));
}

std::uint32_t CompareStringsNoCase(std::uint32_t* a) {
    // name bytes: a script's texts in the system's order, which reads each character whole.
    return Result(lstrcmpiA(TextOrFault(a[0]).c_str(), TextOrFault(a[1]).c_str()));
}

std::uint32_t MatchPrefix(std::uint32_t* a) {
    const std::int32_t count = Int(a[4]);
    if (count <= 0) return Result(count);
    const std::string second = TextAtOffset(a[1], a[3]);
    const std::string first = TextAtOffset(a[2], a[0]);
    std::int32_t equal = 0;
    // Past either text's end the pair holds its terminator, which stops the walk.
    // name bytes: the command counts equal bytes, as it is defined to; it cuts no text.
    while (equal < count && static_cast<std::size_t>(equal) < first.size() &&
           static_cast<std::size_t>(equal) < second.size() && first[equal] == second[equal]) {
        ++equal;
    }
    return Result(count - equal);
}

// Argument words the formatter may take: those after the format that lie in the block's memory.
constexpr std::size_t kMostFormatWords = 4096;

std::uint32_t FormatString(std::uint32_t* a) {
    const std::size_t room = script_memory::WritableRoom(a[0]);
    if (room == 0) throw BadWord{};
    std::string format;
    std::string text;
    const std::uint32_t* words = a + 2;
    const std::size_t wordCount = script_memory::ArgumentWords(a, 2, kMostFormatWords);
    // A refusal leaves the destination as it was.
    if (!ReadScriptText(a[1], &format) || FormatScriptText(format.c_str(), words, wordCount, room - 1, text) < 0) {
        return Result(-1);
    }
    WriteOrFault(a[0], text);
    return 0;
}

// 0 reads as no number; any other word that is no text faults, as in the rest of the family.
std::uint32_t ParseInteger(std::uint32_t* a) {
    if (a[0] == 0) return 0;
    return Result(std::atoi(TextOrFault(a[0]).c_str()));
}

std::uint32_t ParseFloat(std::uint32_t* a) {
    const float value = a[0] == 0 ? 0.0f : static_cast<float>(std::atof(TextOrFault(a[0]).c_str()));
    std::uint32_t word;
    std::memcpy(&word, &value, sizeof(word));
    return word;
}

// In place: the text lower-cased (a fold keeps every character's width).
void LowerCaseText(char* text) {
    const std::string lower = LowerCopy(text);
    std::memcpy(text, lower.data(), lower.size());
}

// In place over a text in writable script memory, by the names' case rule (a script builds
// module and file names with these); nothing for a null or bad word.
template <void (*Fold)(char*)>
std::uint32_t ChangeCase(std::uint32_t* a) {
    std::size_t length = 0;
    if (!script_memory::TextLength(a[0], &length) || !script_memory::IsWritable(a[0], length)) return 0;
    Fold(PointerAt<char>(a[0]));
    return 0;
}

std::uint32_t CopyToClipboard(std::uint32_t* a) {
    std::size_t length = 0;
    const bool readable = a[1] == 0 ? script_memory::TextLength(a[0], &length)
                                    : script_memory::IsReadable(a[0], a[1]);
    if (!readable) return 1;
    return Result(CopyTextToClipboard(PointerAt<const char>(a[0]), a[1]));
}

std::uint32_t SetBase(std::uint32_t* a) {
    SetBaseDirectory(TextOrFault(a[0]).c_str());
    return 0;
}

std::uint32_t GetBase(std::uint32_t*) {
    // Scripts read the base directory through the word they get: its buffer, which lives as
    // long as the program, is read-only script memory from the first time a script asks.
    static const ScriptMemoryRegistration region(GetBaseDirectory(), kPathCapacity, false);
    return AddressOf(GetBaseDirectory());
}

// The guard of this family: a bad word without a null result is the script fault, so is any
// other escaping exception (a text too large for memory).
template <std::uint32_t (*Body)(std::uint32_t*)>
std::uint32_t XM_CDECL Guarded(std::uint32_t* arguments) {
    return GuardedCommand<Body, kFailWithScriptFault>(arguments);
}

}  // namespace

std::uint32_t XM_CDECL CmdCopyString(std::uint32_t* a) { return Guarded<CopyString>(a); }
std::uint32_t XM_CDECL CmdCopySubstring(std::uint32_t* a) { return Guarded<CopySubstring>(a); }
std::uint32_t XM_CDECL CmdCopyUntilDelimiter(std::uint32_t* a) { return Guarded<CopyUntilDelimiter>(a); }
std::uint32_t XM_CDECL CmdAppendString(std::uint32_t* a) { return Guarded<AppendString>(a); }
std::uint32_t XM_CDECL CmdStringLength(std::uint32_t* a) { return Guarded<StringLength>(a); }
std::uint32_t XM_CDECL CmdCompareStrings(std::uint32_t* a) { return Guarded<CompareStrings>(a); }
std::uint32_t XM_CDECL CmdCompareStringsNoCase(std::uint32_t* a) { return Guarded<CompareStringsNoCase>(a); }
std::uint32_t XM_CDECL CmdMatchPrefix(std::uint32_t* a) { return Guarded<MatchPrefix>(a); }
std::uint32_t XM_CDECL CmdFormatString(std::uint32_t* a) { return Guarded<FormatString>(a); }
std::uint32_t XM_CDECL CmdParseInteger(std::uint32_t* a) { return Guarded<ParseInteger>(a); }
std::uint32_t XM_CDECL CmdParseFloat(std::uint32_t* a) { return Guarded<ParseFloat>(a); }
std::uint32_t XM_CDECL CmdUpperCase(std::uint32_t* a) { return GuardedCommand<ChangeCase<&UpperCaseName>, 0>(a); }
std::uint32_t XM_CDECL CmdLowerCase(std::uint32_t* a) { return GuardedCommand<ChangeCase<&LowerCaseText>, 0>(a); }
std::uint32_t XM_CDECL CmdCopyToClipboard(std::uint32_t* a) { return GuardedCommand<CopyToClipboard, 2>(a); }
std::uint32_t XM_CDECL CmdSetBaseDirectory(std::uint32_t* a) { return Guarded<SetBase>(a); }
std::uint32_t XM_CDECL CmdGetBaseDirectory(std::uint32_t* a) { return Guarded<GetBase>(a); }
