// The command table of the SOB script machine: the opcode of a command is its index, and
// compiled modules are linked against those numbers. The engine fills its slots from this one
// list, opcodes 0-2 in ScriptEngineBase and 3 onwards in ScriptEngine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/script/command_handler.h"

struct CommandTableEntry {
    const char* name;
    CommandHandler handler;
};

constexpr std::size_t kCommandCount = 809;
// Opcodes below this one belong to ScriptEngineBase (module control).
constexpr std::size_t kModuleControlCommandCount = 3;

extern const CommandTableEntry kCommandTable[kCommandCount];

// The one handler of the opcodes that do nothing (37, 55, 56, 795, 800, 801): returns 0.
std::uint32_t XM_CDECL CmdNoOperation(std::uint32_t* arguments);
