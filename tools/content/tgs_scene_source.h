// TGS scene sources: a small readable form of a scenario module that game_content.exe compiles
// into a .TOB file through the TOB writer (the sample game keeps its scene this way).
//
// One statement per line; leading blanks are skipped, and so are empty lines and lines that
// start with ';'. The text is the source as source_lines.h reads it (UTF-8).
//   *name            a named label at this point of the text (stored in Shift-JIS, at most 254
//                    bytes; a name defined twice is refused)
//   .line            the next line entry at this point (where a restored game resumes the
//                    text whose read-flag number is the entry's index); it takes nothing, and
//                    any other line that starts with '.' and a letter is refused
//   anything else    message text (UTF-8, stored as Shift-JIS), in which [op operand, ...] is an
//                    instruction (condition "always"); the line's end adds nothing to the text
// The op is its number or its name in the engine's op table (scenario/tgs/tgs_op_table.h, which
// docs/authoring.md lists): `[104 "BG/HILL.ELG", 800]` and `[CrossTo "BG/HILL.ELG", 800]` are one
// instruction. Operands: a 32-bit number (decimal, leading zeros too, -N or 0xN; stored as an
// immediate), "text" (the escapes \" and \\; stored as an inline string), _ (omitted), @name
// (the text offset of a label of this scene; Call, Jump and Return name a label of the scene
// their module operand names by its name as a text). Each instruction is checked against the op
// table: an op it does not list, more operands than the op takes, an operand of the wrong kind
// (a number where a text is due), a label no line defines and text that Shift-JIS has no
// character for are refused, and so is a text longer than the game keeps it: a text operand past
// 65534 bytes (its length is 16 bits), a picture's name past 31 bytes, a Speaker's name past 16
// bytes and its voice past 15, a SceneTitle past 40 characters; and a fade of 0 in SoundFadeIn
// and FadeOutSound, which the game takes as 1000 ms. A text target is refused where the op jumps
// inside this scene (Goto), which takes @name only.
// Variables (the entries of USER_VAR, `var:0` the first; tools/content/scene_branches.h):
//   var:N as an operand  the variable's number when the op runs (where a number is due)
//   [set var:N = 2]      sets a variable (also `= var:M`, `+= 1`, `-= 1`) where it stands
//   [if COND] rest       the rest of the line runs only when COND holds: var:N (not 0), or
//                        var:N OP VALUE with OP one of == != < <= > >= and VALUE a number or var:M
//   [if COND]            alone on its line: the lines up to [end] run only when COND holds, and
//   [else] ... [end]     those after an [else] only when it does not (blocks nest)
//
//     *start
//     [Background "BG/BG01A.ELG"]
//     [Speaker "ソラ"]「こんにちは。」[EndMessage]
//     [Choices _, "野原へ", "丘へ"][ChoiceWait]
//
// TGS_INIT.DAT lines, for the module list beside the scenes: `NAME = read flags, choice flags`.
// TEXT_LOG.DAT lines, the flags a player's earlier runs left: `NAME = read flags, choice flags`
// as in TGS_INIT.DAT, then `: n ...`, the numbers of the choice flags that are set.
// VOICEINF.DAT lines: `.extension EXT` (the voice files' extension, which the table keeps in its
// folder field) and then one `FILE = name ...` line a voice, the names the scene calls it by;
// all stored in Shift-JIS, as the scenes send the names.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tools/content/author_checks.h"
#include "tools/content/source_lines.h"
#include "tools/content/tob_writer.h"

namespace testsupport {

// Throws SourceError (a std::invalid_argument) naming the line of a mistake. `lines`, when given,
// receives where each line's first instruction lies in the text. With `checks` (an author's
// build), every scene an op names must be one the game loads, a label of another scene one that
// scene has, and every var:N one of the game's variables.
std::vector<std::uint8_t> CompileTgsScene(const std::string& source, std::vector<SourceLine>* lines = nullptr,
                                          const AuthorChecks* checks = nullptr);
// The labels the scene defines (Shift-JIS); throws as CompileTgsScene.
std::set<std::string> TgsSceneLabels(const std::string& source);
// `NAME = reads, choices` lines (blank and ';' lines skipped); names are stored in Shift-JIS,
// upper-cased as the game folds a module's name. A name listed twice is refused, and with
// `sceneExists` (given the stored name) a name the game has no scene of.
std::vector<std::uint8_t> CompileTgsInit(const std::string& lines,
                                         const std::function<bool(const std::string&)>& sceneExists = nullptr);
// The entries CompileTgsInit writes.
std::vector<TgsInitEntry> TgsInitEntries(const std::string& lines,
                                         const std::function<bool(const std::string&)>& sceneExists = nullptr);
// `NAME = reads, choices : taken...` lines; stored unpacked, no read flag set.
std::vector<std::uint8_t> CompileTextLog(const std::string& lines);
// `.extension EXT` and `FILE = names...` lines; every voice starts switched on at full volume.
std::vector<std::uint8_t> CompileVoiceTable(const std::string& lines);

}  // namespace testsupport
