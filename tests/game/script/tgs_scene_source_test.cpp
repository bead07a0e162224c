#include "tools/content/tgs_scene_source.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "game/script/voice_table.h"
#include "scenario/tgs/tgs_module.h"

namespace {

using testsupport::TobCondition;
using testsupport::TobOperand;
using testsupport::TobWriter;

// A scene with every statement and operand form compiles to what the TOB writer makes of the
// same steps: labels and line entries where they stand, text runs around inline instructions,
// numbers as immediates, strings with their escapes, omitted operands, label offsets and an op
// by its name.
TEST(TgsSceneSource, CompilesEveryFormAsTheTobWriterWritesIt) {
    const std::string source =
        "; a comment\n"
        "\n"
        "  *start\n"
        ".line\r\n"
        "[35 \"BG/BG01A.ELG\", 0]\n"
        "[25 \"ソラ\" , _]「こんにちは。」[14]まだ[16]\n"
        "[40 -5,0x10]  [Jump @end]\n"
        "[6 \"a \\\"b\\\" \\\\ c, ] d\"]\n"
        "*end\n"
        "[16]\n";
    TobWriter tob;
    tob.Label("start").Line();
    tob.Instruction(12, TobCondition::Always(), {TobOperand::Number(0)});
    tob.Instruction(35, TobCondition::Always(), {TobOperand::String("BG/BG01A.ELG"), TobOperand::Number(0)});
    tob.Instruction(25, TobCondition::Always(), {TobOperand::String("ソラ"), TobOperand::Omitted()});
    tob.Text("「こんにちは。」");
    tob.Instruction(14, TobCondition::Always(), {});
    tob.Text("まだ");
    tob.Instruction(16, TobCondition::Always(), {});
    tob.Instruction(40, TobCondition::Always(), {TobOperand::Number(-5), TobOperand::Number(16)});
    tob.Text("  ");
    tob.Instruction(8, TobCondition::Always(), {TobOperand::LabelRef("end")});
    tob.Instruction(6, TobCondition::Always(), {TobOperand::String("a \"b\" \\ c, ] d")});
    tob.Label("end");
    tob.Instruction(16, TobCondition::Always(), {});
    EXPECT_EQ(tob.Bytes(), testsupport::CompileTgsScene(source));
}

// Each line with an instruction maps to the text offset of its first '[' (where the scene's
// executor stands when it runs it), a `.line` to the op 12 it makes; text, labels and comments
// make no entry.
TEST(TgsSceneSource, LineMapPointsAtEachLinesFirstInstruction) {
    const std::string source =
        "*start\n"
        "[35 \"BG/BG01A.ELG\", 0]\n"
        "; comment\n"
        "only text\n"
        ".line\n"
        "「あ」[14][16]\n";
    std::vector<testsupport::SourceLine> lines;
    const std::vector<std::uint8_t> file = testsupport::CompileTgsScene(source, &lines);
    TobWriter tob;
    tob.Label("start");
    const std::uint32_t first = tob.TextOffset();
    tob.Instruction(35, TobCondition::Always(), {TobOperand::String("BG/BG01A.ELG"), TobOperand::Number(0)});
    tob.Text("only text");
    const std::uint32_t numbered = tob.TextOffset();
    tob.Line();
    tob.Instruction(12, TobCondition::Always(), {TobOperand::Number(0)});
    tob.Text("「あ」");
    const std::uint32_t second = tob.TextOffset();
    tob.Instruction(14, TobCondition::Always(), {});
    tob.Instruction(16, TobCondition::Always(), {});
    ASSERT_EQ(tob.Bytes(), file);
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ(first, lines[0].offset);
    EXPECT_EQ(2, lines[0].line);
    EXPECT_EQ(numbered, lines[1].offset);
    EXPECT_EQ(5, lines[1].line);
    EXPECT_EQ(second, lines[2].offset);
    EXPECT_EQ(6, lines[2].line);
    EXPECT_EQ('[', file[tob.TextStart() + second]);
    EXPECT_EQ("source scene.tgs\n" + std::to_string(first) + " 2\n" + std::to_string(numbered) + " 5\n" +
                  std::to_string(second) + " 6\n",
              testsupport::SourceLinesFile("scene.tgs", lines));
}

TEST(TgsSceneSource, MistakesNameTheirLine) {
    const struct {
        const char* name;
        const char* source;
        const char* line;
    } rows[] = {
        {"an instruction left open", "*a\n[16\n", "line 2"},
        {"a string left open", "[6 \"abc]\n", "line 1"},
        {"no opcode", "text\n[ 16]\n", "line 2"},
        {"a word that is no number", "[20 12ab]\n", "line 1"},
        {"an empty operand", "[20 1,,2]\n", "line 1"},
        {"operands without a comma", "[25 \"a\" \"b\"]\n", "line 1"},
        {"a label without a name", "\n\n*\n", "line 3"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            testsupport::CompileTgsScene(row.source);
            ADD_FAILURE() << "compiled";
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(0, std::string(error.what()).rfind(row.line, 0)) << error.what();
        }
    }
    EXPECT_THROW(testsupport::CompileTgsScene("[8 @nowhere]\n"), std::invalid_argument) << "a label no line names";
}

TEST(TgsSceneSource, ModuleListUpperCasesItsNames) {
    EXPECT_EQ(testsupport::TgsInitFile({{"SCENE", 1, 0}, {"CH_02", 40, 6}}),
              testsupport::CompileTgsInit("; the modules\nscene = 1, 0\n\n  Ch_02=40,6\n"));
    for (const char* bad : {"SCENE 1, 0\n", "SCENE = 1\n", "= 1, 0\n", "SCENE = x, 0\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(testsupport::CompileTgsInit(bad), std::invalid_argument);
    }
}

// A module list the game would refuse is not written: a module past the per-module flag bound,
// or a list past the bound on all modules' flags together.
TEST(TgsSceneSource, ModuleListStaysWithinWhatTheGameReads) {
    auto modules = [](int count, std::uint32_t reads) {
        std::string lines;
        const std::string counts = std::to_string(reads) + ", " + std::to_string(reads) + "\n";
        for (int i = 0; i < count; ++i) lines += "M" + std::to_string(i) + " = " + counts;
        return lines;
    };
    const std::vector<std::uint8_t> largest = testsupport::CompileTgsInit(modules(64, kTgsMaxFlagCount));
    std::vector<TgsInitRecord> records;
    ASSERT_TRUE(ParseTgsInit(largest.data(), static_cast<std::uint32_t>(largest.size()), records));
    EXPECT_EQ(64u, records.size());
    EXPECT_THROW(testsupport::CompileTgsInit(modules(65, kTgsMaxFlagCount)), std::invalid_argument);
    EXPECT_THROW(testsupport::CompileTgsInit(modules(1, kTgsMaxFlagCount + 1)), std::invalid_argument);
    EXPECT_THROW(testsupport::CompileTgsInit(modules(static_cast<int>(kTgsMaxModules) + 1, 0)), std::invalid_argument);
}

// A text log line sets the taken choices' bits, low bit first, and no read flag; the file is
// stored unpacked.
TEST(TgsSceneSource, TextLogSetsTheTakenChoices) {
    const std::vector<std::uint8_t> expected = {
        'T', 'S', 'L', 'G', 26, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,  // magic, stored size, unpacked, records
        6, 'S', 'C', 'E', 'N', 'E', 0,                              // the name with its NUL
        3, 0, 0, 0, 1, 0, 0, 0, 0,                                  // three read flags, none set
        10, 0, 0, 0, 2, 0, 0, 0, 0x02, 0x02,                        // ten choice flags: 1 and 9
    };
    EXPECT_EQ(expected, testsupport::CompileTextLog("; taken before\nscene = 3, 10 : 1 9\n"));
    for (const char* bad :
         {"SCENE = 3, 10 : 10\n", "SCENE = 3, 10 : -1\n", "SCENE = 3, 10 : x\n", "SCENE 3, 10 : 1\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(testsupport::CompileTextLog(bad), std::invalid_argument);
    }
}

// A voice table source gives the table's bytes, which the game's reader takes: the extension in
// the folder field, each voice's file with no second text, and its names.
TEST(TgsSceneSource, VoiceTableListsTheVoicesAndTheirNames) {
    const std::vector<std::uint8_t> expected = {
        4, 'O', 'G', 'G', 0,                         // the extension with its zero
        3, 0, 0, 0, 2, 0, 0, 0,                      // three names, two voices
        3, 'A', '1', 0, 0, 1, 0, 0, 0, 2, 'A', 0,    // A1: no second text, one name
        3, 'B', '2', 0, 0, 2, 0, 0, 0, 2, 'B', 0, 3, 'B', 'B', 0,  // B2: two names
    };
    const std::vector<std::uint8_t> bytes =
        testsupport::CompileVoiceTable("; voices\n.extension OGG\nA1 = A\n  B2 = B  BB\n");
    EXPECT_EQ(expected, bytes);
    VoiceTable table;
    ASSERT_EQ(kVoiceTableLoaded, ParseVoiceTable(bytes.data(), bytes.size(), table));
    EXPECT_STREQ("OGG", table.folder);
    EXPECT_EQ(1, table.FindVoice("BB"));
    EXPECT_EQ("A1", table.voices[0].fileName);
    EXPECT_EQ(1, table.voices[1].enabled);
    for (const char* bad : {"A1 = A\n", ".extension OGG\n", ".extension OGG\nA1\n", ".extension OGG\nA1 =\n",
                            ".extension OGG\n= A\n", ".extension\nA1 = A\n", ".extension OGG WAV\nA1 = A\n",
                            ".extension OGG\n.extension OGG\nA1 = A\n", ".extension VORBISOGG\nA1 = A\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(testsupport::CompileVoiceTable(bad), std::invalid_argument);
    }
}

}  // namespace
