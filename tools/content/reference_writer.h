// The authors' reference of the scene ops, the script commands and the script machine's
// instructions, made from the tables the engine and the assembler work from
// (scenario/tgs/tgs_op_table.h, game/script/command_table.h and tools/content/sob_assembler.h):
// docs/authoring.md carries it
// between its reference markers, and `game_content reference docs/authoring.md` writes it there.
#pragma once

#include <string>

namespace testsupport {

extern const char kReferenceBegin[];
extern const char kReferenceEnd[];

// The reference as Markdown, the markers not included.
std::string AuthoringReference();
// The document with the lines between its markers replaced by the reference; throws
// std::runtime_error naming `name` when the markers are not there.
std::string WithReference(const std::string& document, const std::string& name);

}  // namespace testsupport
