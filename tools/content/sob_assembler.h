// SOB assembler: writes compiled script files (modules "SOB0", the function library "SOB2", the
// variable module "SOB1" and SOB_INIT.DAT) from small readable descriptions, for tests and test
// games. Every field stays reachable so that tests can break a file on purpose.
//
// Module source, one statement per line, ';' starts a comment:
//   name:                label at the current offset (an instruction may follow on the line)
//   mnemonic op, op...   an instruction (table below); `op N, w...` writes opcode N and the words
//   .data                the instruction stream ends here (X); without it X is the whole image
//   .word v, v...        data words
//   .text "..."          a zero-terminated byte string (\" \\ \n \0 \xHH escapes), padded to 4 bytes;
//                        one text a line
//   .scene "NAME"        a .text that names one of the game's scenes (NAME.tgs.txt): the content
//                        tool refuses a name the game has no scene of
//   .space n             n zero bytes (0 to 16 MiB), padded to 4
//   .tail / .endtail     the lines between go to the very end of the image, after everything
//                        else (the named commands' blocks too): data that a helper's lines keep
//                        out of the instruction stream, or words whose module ends with them
//   .msgtext k, i, "..."  a compiled text block: u8 read-flag kind k, u16 read-flag index i,
//                        the message markup and its zero; padded to 4
//   .choices k, b, "...", "..."  a compiled choice block: u8 choice-flag kind k, u16 flag base
//                        b, u8 count, u8 any-variables, then per choice u8 entry size (the whole
//                        entry), u8 has-variables, the text and its zero; padded to 4
//                        Inside the texts of both, "%{k:operand}" is an inline variable: "%",
//                        the kind byte k (0: the word addresses the characters, else a pointer
//                        to them) and a 4-byte word filled like any operand, at any offset.
//   .text, .msgtext and .choices texts are UTF-8 (stored as Shift-JIS; a character Shift-JIS
//                        has no character for is refused) or bytes of their own (\xHH)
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
// Compare and branch, on the machine's own compare (41-46) and jz:
//   jeq v, x, label      goes to label when the word at v equals x; jne (not equal), jlt (less
//   jne jlt jle jgt jge  than), jle, jgt, jge (signed). x is a number or label address, or [w]
//                        for the word at w. The statement copies the word at v (and at w) into
//                        the compare's operands, the compare writes its flag into the jz's
//                        operand, as the machine's compiled code passes values on; the source
//                        itself holds no code that changes code.
//       jeq choice, 0, first      ; the first answer
//       jmp second
//
// Mnemonics (a, b, c are the operands; [x] a memory word, S(k) the stack word k bytes below the
// stack pointer):
//    0 stop           1 ret            2 retv a         3 sta a ([a]=acc)  4 call a
//    5 cmd a, b, c    6 jmp a          7 jtab a, t1, t2... (the -1 end is appended)
//    8 push a         9 pushm a       10 pop a         11 addsp a        12 subsp a
//   13 add           14 sub           15 mul           16 div            17 rem
//   18 mod           19 and           20 or            21 xor   (a, b, c: [c] = a op b)
//   22 not a, b      23 lnot a, b     24 sar a, b, c   25 shl a, b, c
//   26 inc a         27 dec a         28 incs a        29 decs a         30 jz a, b
//   31 mov a, b ([b]=a)               32 copy a, b ([b]=[a])             33 stptr a, b ([[b]]=a)
//   34 sets a, b (S(b)=a)             35 gets a, b ([b]=S(a))            36 copys a, b (S(b)=[a])
//   37 movs a, b (S(b)=S(a))          38 getsptr a, b ([b]=[S(a)])       39 copyptr a, b ([b]=[[a]])
//   40 lea a, b ([b]=sp-a)
//   41 lt  42 le  43 gt  44 ge  45 eq  46 ne (a, b, c: [c] = 1 when a op b)
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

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

// The checks made on an author's module (game_content) beyond those of its form. Without them
// the assembler writes what tests of broken scripts ask for, a plain number as a command too.
struct SobAuthorChecks {
    // Whether the game has a scene of this name (Shift-JIS, as written).
    std::function<bool(const std::string&)> sceneExists;
};

// Assembles a module; throws SourceError (a std::invalid_argument) naming the line of a mistake.
// With `checks`, the command word of `cmd` must be a command (cmd:N or its name) and every
// `.scene` text, and every text argument a command takes as a scene, must name a scene.
SobModule AssembleSob(const std::string& source, const SobAuthorChecks* checks = nullptr);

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
// Throws SourceError naming the line of a mistake.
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
