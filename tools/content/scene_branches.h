// The branch and variable forms of scene sources: conditions of `[if ...]`, the code of
// `[set ...]` and `var:N` operands. A variable is an entry of the game's variable module
// (USER_VAR), `var:0` the first, as the SOB sources name it; the scene reads and writes its
// first word.
//   [if var:N]              runs when var:N is not 0
//   [if var:N OP VALUE]     OP one of == != < <= > >= (signed); VALUE a number or var:M
//   [set var:N = VALUE]     var:N takes VALUE; += and -= add VALUE to it or take it away
// A mistake throws SourceError naming the line.
#pragma once

#include <cstdint>
#include <string>

#include "tools/content/author_checks.h"
#include "tools/content/tob_writer.h"

namespace testsupport {

// True for a word that names a variable (`var:...`); `number` gets its number, and a word that
// names none well is refused, and with `checks` one the game does not have.
bool SceneVariable(int line, const std::string& word, std::uint32_t* number, const AuthorChecks* checks);
// The condition of `[if text]`: an element condition for a bare variable, else a block of SOB
// code that leaves the comparison's 1 or 0 where the executor reads it.
TobCondition SceneCondition(int line, const std::string& text, const AuthorChecks* checks);
// The "[s" block of `[set text]`.
TobCode SceneAssignment(int line, const std::string& text, const AuthorChecks* checks);

}  // namespace testsupport
