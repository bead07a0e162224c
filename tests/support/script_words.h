// The words the tests hand to scripts and to commands, written once for every test: the word of
// an object's address, and the assembler's operands for a number and for a variable's address.
#pragma once

#include <cstdint>
#include <string>

#include "framework/util/handle_table.h"

namespace testsupport {

// The word under which scripts know the object at `object`: the engine's own.
inline std::uint32_t WordOf(const void* object) { return HandleTable<void>::WordOf(object); }

// The same word as the signed words the effects and the scenes' operations take.
inline std::int32_t SignedWordOf(const void* object) { return static_cast<std::int32_t>(WordOf(object)); }

// An assembler operand for a number; a negative one stands for its two's complement word.
inline std::string Num(std::int64_t value) { return std::to_string(value); }

// An assembler operand for the address of variable `entry`.
inline std::string Var(std::uint32_t entry) { return "var:" + std::to_string(entry); }

}  // namespace testsupport
