// The names and operands of the TGS opcodes: the frame dispatches only the opcodes this table
// describes (`TgsFrame::InstallOpTable`), and the scene compiler (game_content) checks each
// instruction of a scene source against it and offers the names in place of the numbers.
//
// An operand list is a comma-separated list of `kind name`, `kind name=default` (the value the op
// takes when the operand is omitted or left off) and, last, `...` (further operands the op reads
// in a form of its own, not checked). Kinds:
//   number   an immediate number
//   text     a text (a file name, a speaker, a decimal such as "1.25")
//   target   a label: @name in the same scene, or its name as a text (with a module operand)
//   any      either; the op does not read it
// Any operand may be omitted (`_`) or left off at the end: the op then takes its default, 0 for a
// number and none for a text.
#pragma once

#include <cstddef>
#include <cstdint>

struct TgsOpDescriptor {
    std::uint32_t opcode;
    const char* name;
    const char* operands;
    const char* effect;  // what the op does, and what it answers where that ends the run
};

extern const TgsOpDescriptor kTgsOpTable[];
extern const std::size_t kTgsOpTableSize;

// The opcode's entry, or null for an opcode the frame does not run.
const TgsOpDescriptor* FindTgsOp(std::uint32_t opcode);
// The entry of that name (as written, case counts), or null.
const TgsOpDescriptor* FindTgsOpByName(const char* name);
