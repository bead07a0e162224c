// docs/authoring.md carries the reference that game_content writes from the engine's tables: a
// change to an op's or a command's name or operands that the document does not show fails here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/script/command_table.h"
#include "scenario/tgs/tgs_op_table.h"
#include "tools/content/content_files.h"
#include "tools/content/reference_writer.h"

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
                            "| 793 | `TgsRunScript` | 1 `number start`, 2 `text scene` |"})
        EXPECT_NE(std::string::npos, reference.find(row)) << row;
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
