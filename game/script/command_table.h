// The command table of the SOB script machine: the opcode of a command is its index, and
// compiled modules are linked against those numbers. The engine fills its slots from this one
// list, opcodes 0-2 in ScriptEngineBase and 3 onwards in ScriptEngine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/script/command_handler.h"

// `operands` lists the words of a command's argument block, as the assembler's named commands
// take them (tools/content/sob_assembler.h): a comma-separated list of `kind name` or
// `kind name=default`, kinds `number` (a value), `text` (the address of a zero-terminated text),
// `address` (the address of a word or block the command reads or writes) and `any` (a word of any
// kind, or one the command does not read); a list ending in `...` takes further words of any kind.
// Null: the command's arguments are not described, and it is called only with a block of the
// script's own. `answers` says what the command returns.
struct CommandTableEntry {
    const char* name;
    CommandHandler handler;
    const char* operands = nullptr;
    const char* answers = nullptr;
};

constexpr std::size_t kCommandCount = 809;
// Opcodes below this one belong to ScriptEngineBase (module control).
constexpr std::size_t kModuleControlCommandCount = 3;

extern const CommandTableEntry kCommandTable[kCommandCount];

// The opcode of the command named (its table name without "Cmd": "AddSearchDir"; the first of
// the entries that share a name), or -1.
int FindCommandByName(const char* name);

// The one handler of the opcodes that do nothing (37, 55, 56, 795, 800, 801): returns 0.
std::uint32_t XM_CDECL CmdNoOperation(std::uint32_t* arguments);
