// docs/authoring.md carries the reference that game_content writes from the engine's tables: a
// change to an op's or a command's name or operands that the document does not show fails here.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/script/command_table.h"
#include "scenario/tgs/tgs_op_table.h"
#include "tools/content/content_files.h"
#include "tools/content/reference_writer.h"
#include "tools/content/sob_assembler.h"

namespace {

TEST(AuthoringReference, TheCheckedInDocumentHoldsTheTablesReference) {
    const std::string path = std::string(SORAHANE_SOURCE_DIR) + "/docs/authoring.md";
    const std::vector<std::uint8_t> bytes = testsupport::ReadFile(path);
    ASSERT_FALSE(bytes.empty()) << path;
    const std::string document(bytes.begin(), bytes.end());
    EXPECT_TRUE(document == testsupport::WithReference(document, path))
        << "docs/authoring.md's reference is not the one the tables give; write it anew with\n"
           "  wine build/bin/game_content.exe reference docs/authoring.md\n"
           "(from the repository's folder, after a build) and commit the file.";
}

TEST(AuthoringReference, ListsEveryOpAndEveryDescribedCommand) {
    const std::string reference = testsupport::AuthoringReference();
    for (const char* row : {"| 104 | `CrossTo` | 1 `text picture`, 2 `number ms`", "| 16 | `EndMessage` | none",
                            "| 46 | `BgZoom` | 1 `text zoom`, 2 `number x=512`",
                            "| 96 | `AddSearchDir` | 1 `text folder`, 2 `number atend` |",
                            "| 793 | `TgsRunScript` | 1 `number start`, 2 `text scene` |",
                            "| 13 | `add` | `a`, `b`, `c` | [c] = a + b |", "| 7 | `jtab` | `a`, `targets...` |",
                            "| 0 | `stop` | none |", "| `jge` | `v`, `x`, `label` |", "| `.scene` | `\"NAME\"` |"})
        EXPECT_NE(std::string::npos, reference.find(row)) << row;
}

// The instructions the reference lists are those the assembler writes: each name with as many
// operands as listed assembles to its opcode and those words, and each directive is one it takes.
TEST(AuthoringReference, TheInstructionsListedAreTheAssemblers) {
    for (std::size_t i = 0; i < testsupport::kSobInstructionCount; ++i) {
        const testsupport::SobStatement& instruction = testsupport::kSobInstructions[i];
        SCOPED_TRACE(instruction.name);
        const int count = testsupport::SobOperandCount(instruction);
        std::string line = instruction.name;
        std::vector<std::uint8_t> expected;
        testsupport::AppendWord(expected, instruction.opcode);
        for (int k = 0; k < (count < 0 ? 2 : count); ++k) {
            line += (k ? ", " : " ") + std::to_string(k + 1);
            testsupport::AppendWord(expected, static_cast<std::uint32_t>(k + 1));
        }
        if (count < 0) testsupport::AppendWord(expected, 0xFFFFFFFFu);  // the end the assembler marks
        EXPECT_EQ(expected, testsupport::AssembleSob(line + "\n").image);
        if (count > 0) EXPECT_THROW(testsupport::AssembleSob(line + ", 9\n"), std::invalid_argument);
    }
    const std::map<std::string, std::string> operands = {{".word", " 1"}, {".text", " \"a\""}, {".scene", " \"A\""},
                                                         {".script", " \"A\""}, {".space", " 4"},
                                                         {".msgtext", " 0, 1, \"a\""}, {".choices", " 0, 1, \"a\", \"b\""}};
    for (std::size_t i = 0; i < testsupport::kSobDirectiveCount; ++i) {
        const std::string name = testsupport::kSobDirectives[i].name;
        const auto given = operands.find(name);
        // The two ends of a tail stand together.
        const std::string line = name == ".tail" || name == ".endtail"
                                     ? ".tail\n.endtail\n"
                                     : name + (given == operands.end() ? "" : given->second) + "\n";
        EXPECT_NO_THROW(testsupport::AssembleSob("ret\n" + line)) << name;
    }
    EXPECT_THROW(testsupport::AssembleSob("ret\n.wrod 1\n"), std::invalid_argument);
}

// A name in a source stands for one op and one command: a second entry of the same name would be
// shadowed by the first.
TEST(AuthoringReference, EachNameStandsForItsOwnEntry) {
    for (std::size_t i = 0; i < kTgsOpTableSize; ++i)
        EXPECT_EQ(&kTgsOpTable[i], FindTgsOpByName(kTgsOpTable[i].name)) << kTgsOpTable[i].name;
    for (std::size_t op = 0; op < kCommandCount; ++op) {
        const int found = FindCommandByName(kCommandTable[op].name + 3);
        ASSERT_GE(found, 0) << kCommandTable[op].name;
        EXPECT_EQ(kCommandTable[op].handler, kCommandTable[found].handler) << kCommandTable[op].name;
        if (kCommandTable[op].operands) EXPECT_EQ(static_cast<int>(op), found) << kCommandTable[op].name;
    }
}

}  // namespace
