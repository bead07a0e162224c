// SOB assembler: writes compiled script files (modules "SOB0", the function library "SOB2", the
// variable module "SOB1" and SOB_INIT.DAT) from small readable descriptions, for tests and test
// games. Every field stays reachable so that tests can break a file on purpose.
//
// Module source, one statement per line, ';' starts a comment:
//   name:                label at the current offset (an instruction may follow on the line)
//   mnemonic op, op...   an instruction (kSobInstructions); `op N, w...` writes opcode N and the words
//   .directive ...       data and the module's layout (kSobDirectives)
// Labels start with a letter or '_' (never a digit: `5:` would read as the number 5); names
// starting with "__" may be those the assembler gives the words of the statements it writes out.
// Operand values: a 32-bit integer (decimal, leading zeros too, -N, 0xN), `label` or `label+N`/`label-N` (internal fixup:
// the address of that image offset), `var:N` (variable entry N), `cmd:N` or `cmd:Name` (command
// N, or the command of that name in the engine's command table, game/script/command_table.h:
// its entry's name without "Cmd"; a number no command has, or a name the table lacks, is
// refused), `sym:N` (named symbol N), `lib:N` (N bytes into the function library).
//
// Commands by name, checked against the command table:
//   Name arg, arg... -> result    calls the command with a block of those arguments (made in the
//   cmd:N arg, arg... -> result   tail); its answer goes to the word `result` (left off: to a
//                        word of the tail). The table lists each described command's arguments
//                        and their kinds (docs/authoring.md); their count and kinds are checked.
//                        An argument is a number, "text" (the address of that text, stored as
//                        Shift-JIS), a label or var:N (its address), or [label] (the number the
//                        word at the label holds when the statement runs: the statement copies
//                        it into the block first). Arguments with a default may be left off;
//                        a list that ends in "..." takes further arguments of any kind.
//       AddSearchDir "SCRIPT\\", 1
//       TgsSetStartParam 0, choice
//       TgsRunScript 0, "SCENE" -> ran
//   cmd Name, block, result   the plain call of any command with a block of the module's own.
//
// The machine's instructions (kSobInstructions), the compare-and-branch statements
// (kSobBranches) and the directives (kSobDirectives) are listed with their operands in
// docs/authoring.md, which game_content writes from the tables below.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/content/author_checks.h"
#include "tools/content/byte_words.h"
#include "tools/content/source_lines.h"

namespace testsupport {

// The fixup lists of a module, in file order.
enum SobFixupKind { kSobFixVariable = 0, kSobFixCommand, kSobFixSymbol, kSobFixLibrary, kSobFixInternal };

struct SobFixup {
    std::uint32_t at;     // byte offset of the patched word in the image
    std::uint32_t value;  // entry, opcode, symbol number or byte offset
};

struct SobModule {
    std::vector<std::uint8_t> image;
    std::uint32_t instructionSize = 0;
    std::vector<SobFixup> fixups[5];
    std::uint32_t terminator = 0;
    // Written in place of the true sizes when set (>= 0), to make broken files.
    std::int64_t fixupSectionSizeField = -1;
    std::int64_t imageSizeField = -1;
    std::map<std::string, std::uint32_t> labels;
    // Where the instructions of each source line start in the image (tools/content/source_lines.h).
    std::vector<SourceLine> lines;

    // Offset of a label; throws when it is unknown.
    std::uint32_t Label(const std::string& name) const;
    // The module body: fixup section size, fixup lists, terminator, X, S, image.
    std::vector<std::uint8_t> Body() const;
    std::vector<std::uint8_t> Sob0() const;  // "SOB0" + body
    std::vector<std::uint8_t> Sob2() const;  // "SOB2" + body
};

// A statement of the source as the assembler knows it, for the assembler and the authors'
// reference alike. `operands`: the operands' names, comma-separated; a last one ending in "..."
// stands for one or more.
struct SobStatement {
    const char* name;
    std::uint32_t opcode;  // the machine's opcode (instructions only)
    const char* operands;
    const char* effect;
};

// The machine's instructions, as written `name a, b, c`: the operands are the words that follow
// the opcode, each a number, a label's address or a fixup (var:N, cmd:N, sym:N, lib:N).
extern const SobStatement kSobInstructions[];
extern const std::size_t kSobInstructionCount;
// The compare-and-branch statements, each written out as a compare and a `jz`.
extern const SobStatement kSobBranches[];
extern const std::size_t kSobBranchCount;
extern const SobStatement kSobDirectives[];
extern const std::size_t kSobDirectiveCount;

// The operands a statement takes: their count, or -1 for one or more.
int SobOperandCount(const SobStatement& statement);

// Assembles a module; throws SourceError (a std::invalid_argument) naming the line of a mistake.
// With `checks` (an author's build), the command word of `cmd` must be a command (cmd:N or its
// name); every `.scene` text, and every text argument a command takes as a scene, must name a
// scene the game loads; every `.script` text and text argument a command takes as a module, a
// script; and every var:N one of the game's variables.
SobModule AssembleSob(const std::string& source, const AuthorChecks* checks = nullptr);

// The compiled message blocks of .msgtext and .choices as bytes, for tests that place them in
// memory themselves: the operands of inline variables must then be numbers (addresses). Throw
// std::invalid_argument for another operand or a choice entry over 255 bytes.
std::vector<std::uint8_t> SobTextBlock(std::uint8_t kind, std::uint16_t index, const std::string& markup);
std::vector<std::uint8_t> SobChoiceBlock(std::uint8_t kind, std::uint16_t base, const std::vector<std::string>& choices);

// The variable module: an area, definitions over it and pointer relocations inside it.
struct SobVariableDefinition {
    std::uint8_t kind;       // 0 number or block, 1 text through a pointer, 2 text in the area
    std::uint8_t attribute;  // class: 0 ordinary, 1 saved, 2 persistent
    std::uint32_t offset;
    std::uint32_t size;
};

struct SobUserVar {
    std::vector<std::uint8_t> area;
    std::vector<SobVariableDefinition> definitions;
    std::vector<SobFixup> relocations;  // area word at `at` = area address + `value`
    std::uint32_t terminator = 0;
    std::int64_t areaSizeField = -1;
    std::int64_t definitionCountField = -1;
    std::int64_t relocationCountField = -1;

    // Appends a variable of `size` bytes (the area grows by size rounded up to 4) holding
    // `initial` at its start; returns its entry number.
    std::uint32_t Add(std::uint8_t kind, std::uint8_t attribute, std::uint32_t size,
                      const std::vector<std::uint8_t>& initial = {});
    std::uint32_t AddNumber(std::uint8_t attribute, std::int32_t initial = 0);
    std::uint32_t AddText(std::uint8_t kind, std::uint8_t attribute, std::uint32_t size, const std::string& initial = "");
    std::vector<std::uint8_t> Bytes() const;  // "SOB1" file
};

// SCRIPT\USER_VAR.SOB from a source of one variable a line, `var:0` first:
//   number CLASS [INITIAL]       a number; CLASS ordinary, saved (save files keep it: a load
//                                brings it back) or persistent
// Throws SourceError naming the line of a mistake. ReadUserVar gives the variables, whose
// definitions are the game's var:0, var:1...
SobUserVar ReadUserVar(const std::string& lines);
std::vector<std::uint8_t> CompileUserVar(const std::string& lines);

struct SobInitRecord {
    std::string name;
    std::uint16_t readFlags;
    std::uint16_t choiceFlags;
    bool terminated = true;  // false: the name's zero is left out of the record
};

// SOB_INIT.DAT; `countField` >= 0 replaces the true record count.
std::vector<std::uint8_t> SobInitFile(const std::vector<SobInitRecord>& records, std::int32_t countField = -1);

}  // namespace testsupport
