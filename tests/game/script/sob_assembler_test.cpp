/*
 * Small SOB sources go through the assembler, and the resulting images, fixups, labels and file
 * bytes are compared with bytes worked out by hand. A reference to a label, variable, command or
 * symbol stands as a zero word in the image, while a fixup pairs that word's byte offset with the
 * value to resolve there. The tests share only the two helpers that build expected bytes.
 */
#include "tools/content/sob_assembler.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace SORAHANE_TEST_FILE {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Words(std::initializer_list<std::uint32_t> words) {
    Bytes bytes;
    for (std::uint32_t word : words) {
        testsupport::AppendWord(bytes, word);
    }
    return bytes;
}

// Parts are joined without alignment, so an expected block can hold a word at an odd offset;
// padding must be spelled out as zeros.
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

TEST(SobAssembler, ModuleFileLayout) {
    const testsupport::SobModule module = testsupport::AssembleSob(
        "push 5   ; a comment\n"
        "ret\n"
        ".data\n"
        "x: .word x, var:2, cmd:7, sym:1, lib:16\n"
        ".text \"ab\"\n");
    // The instructions take 12 bytes, so the five words of x stand at 12 to 28 and the text at 32,
    // zero-filled to a whole word.
    const Bytes image = Join({Words({8, 5, 1, 0, 0, 0, 0, 0}), {'a', 'b', 0, 0}});
    // Each list is a count followed by offset and value pairs; an empty list is still written as a
    // lone zero, as at the end.
    const Bytes section = Words({1, 16, 2,    // variables
                                 1, 20, 7,    // commands
                                 1, 24, 1,    // named symbols
                                 1, 28, 16,   // function library
                                 1, 12, 12,   // internal
                                 0});
    const Bytes expected = Join({{'S', 'O', 'B', '0'}, Words({static_cast<std::uint32_t>(section.size())}), section,
                                 Words({12, static_cast<std::uint32_t>(image.size())}), image});
    EXPECT_EQ(expected, module.Sob0());
    Bytes library = expected;
    library[3] = '2';
    EXPECT_EQ(library, module.Sob2());
}

TEST(SobAssembler, TableJumpEndsItsTableAndRawOpcodes) {
    const testsupport::SobModule module = testsupport::AssembleSob("jtab 1, t\nt: op 47, -1\n");
    // The table's closing 0xFFFFFFFF at offset 12 is what puts t at 16.
    EXPECT_EQ(Words({7, 1, 0, 0xFFFFFFFFu, 47, 0xFFFFFFFFu}), module.image);
    EXPECT_EQ(16u, module.Label("t"));
}

TEST(SobAssembler, TailLinesGoToTheEndOfTheImage) {
    const testsupport::SobModule module = testsupport::AssembleSob(
        "push a\n.tail\na: .word b\n.endtail\nret\n.data\nb: .word 9\n.tail\n.text \"x\"\n.endtail\n");
    // Tail lines wait until the rest is laid out: push and ret fill 0 to 11, b goes to 12, then a
    // to 16 and the text to 20.
    EXPECT_EQ(Words({8, 0, 1, 9, 0, 'x'}), module.image);
    EXPECT_EQ(12u, module.instructionSize);
    EXPECT_EQ(16u, module.Label("a"));
    EXPECT_EQ(12u, module.Label("b"));
    ASSERT_EQ(2u, module.fixups[testsupport::kSobFixInternal].size());
    EXPECT_EQ(4u, module.fixups[testsupport::kSobFixInternal][0].at);
    EXPECT_EQ(16u, module.fixups[testsupport::kSobFixInternal][0].value);
    EXPECT_EQ(16u, module.fixups[testsupport::kSobFixInternal][1].at);
    EXPECT_EQ(12u, module.fixups[testsupport::kSobFixInternal][1].value);
}

// Each line that makes an instruction maps to where it starts in the image, one in a tail
// included; directives, labels alone and comments make no entry. The map file lists them in
// offset order under the source's name.
TEST(SobAssembler, LineMapPointsAtEachLinesInstruction) {
    const testsupport::SobModule module = testsupport::AssembleSob(
        "; comment\n"
        "start: push 5\n"
        ".tail\n"
        "late: op 47, -1\n"
        ".endtail\n"
        "\n"
        "ret\n"
        ".data\n"
        ".word 3\n");
    ASSERT_EQ(3u, module.lines.size());
    const std::string file = testsupport::SourceLinesFile("Z:\\src\\MAIN.sob.txt", module.lines);
    EXPECT_EQ("source Z:\\src\\MAIN.sob.txt\n0 2\n8 7\n16 4\n", file);
    for (const testsupport::SourceLine& line : module.lines) {
        const std::uint32_t opcode = line.line == 2 ? 8 : line.line == 7 ? 1 : 47;
        EXPECT_EQ(opcode, testsupport::WordAt(module.image, line.offset)) << "line " << line.line;
    }
}

TEST(SobAssembler, TextEscapes) {
    const testsupport::SobModule module = testsupport::AssembleSob(".text \"\\x83\\x41\\\"\\x5c\\xZ\"\n");
    // With no hex digits after it, \xZ loses only its backslash; the six bytes are then filled to
    // eight.
    const std::vector<std::uint8_t> expected = {0x83, 0x41, '"', 0x5C, 'x', 'Z', 0, 0};
    EXPECT_EQ(expected, module.image);
}

TEST(SobAssembler, VariableModuleAndInitFileLayouts) {
    testsupport::SobUserVar vars;
    EXPECT_EQ(0u, vars.AddNumber(1, 7));
    EXPECT_EQ(1u, vars.AddText(1, 2, 6, "ab"));
    vars.relocations.push_back({8, 4});
    // The text's entry keeps its size of 6, but its data is padded to 8 bytes, which with the
    // number's 4 makes the 12 in the header.
    const Bytes expected = Join({{'S', 'O', 'B', '1'}, Words({12, 7}), {'a', 'b', 0, 0, 0, 0, 0, 0},
                                 Words({2}), {0, 1}, Words({0, 4}), {1, 2}, Words({4, 6}), Words({1, 8, 4, 0})});
    EXPECT_EQ(expected, vars.Bytes());
    // The length byte counts the terminator: MAIN gives 5, while END, passed false, is written
    // without one and gives 3.
    EXPECT_EQ((Bytes{2, 0, 5, 'M', 'A', 'I', 'N', 0, 0x2C, 0x01, 2, 0, 3, 'E', 'N', 'D', 1, 0, 0, 0}),
              testsupport::SobInitFile({{"MAIN", 300, 2}, {"END", 1, 0, false}}));
}

TEST(SobAssembler, TextBlockCarriesItsReadFlagAndInlineVariablesAtAnyOffset) {
    const testsupport::SobModule module =
        testsupport::AssembleSob("ret\n.tail\nm: .msgtext 1, 0x1234, \"#A$x%{0:var:3}, y%{2:m}\"\n.endtail\n");
    // The block starts at 4, after ret. Its flag, two-byte number, four characters, '%' and index
    // byte take 9 bytes, so the variable's word falls at 13 and the next one at 22, neither a
    // multiple of four.
    const Bytes expected = Join({Words({1}), {1, 0x34, 0x12, '#', 'A', '$', 'x', '%', 0}, Words({0}),
                                 {',', ' ', 'y', '%', 2}, Words({0}), {0, 0}});
    EXPECT_EQ(expected, module.image);
    EXPECT_EQ(4u, module.Label("m"));
    ASSERT_EQ(1u, module.fixups[testsupport::kSobFixVariable].size());
    EXPECT_EQ(13u, module.fixups[testsupport::kSobFixVariable][0].at);
    EXPECT_EQ(3u, module.fixups[testsupport::kSobFixVariable][0].value);
    ASSERT_EQ(1u, module.fixups[testsupport::kSobFixInternal].size());
    EXPECT_EQ(22u, module.fixups[testsupport::kSobFixInternal][0].at);
    EXPECT_EQ(4u, module.fixups[testsupport::kSobFixInternal][0].value);
}

TEST(SobAssembler, ChoiceBlockSizesEachEntryAndMarksVariables) {
    const testsupport::SobModule module =
        testsupport::AssembleSob(".choices 0, 7, \"yes\", \"n%{1:var:0}\", \"\"\n");
    // An entry's size byte counts itself, the flag, the text and the terminator: "yes" makes
    // 1+1+3+1 = 6, and the variable entry makes 10 because its '%', index and four-byte word count
    // too.
    const Bytes expected = Join({{0, 7, 0, 3, 1}, {6, 0, 'y', 'e', 's', 0}, {10, 1, 'n', '%', 1}, Words({0}), {0},
                                 {3, 0, 0}});
    EXPECT_EQ(expected, module.image);
    ASSERT_EQ(1u, module.fixups[testsupport::kSobFixVariable].size());
    EXPECT_EQ(16u, module.fixups[testsupport::kSobFixVariable][0].at);
    EXPECT_EQ((Bytes{2, 1, 0, 1, 0, 5, 0, 'a', 'b', 0}), testsupport::SobChoiceBlock(2, 1, {"ab"}));
    EXPECT_EQ((Bytes{0, 2, 0, 'x', '%', 0, 0x78, 0x56, 0x34, 0x12, 0}),
              testsupport::SobTextBlock(0, 2, "x%{0:0x12345678}"));
}

TEST(SobAssembler, MistakesNameTheirLine) {
    // The value 70000 is refused because a text block stores that number in two bytes, which end
    // at 65535.
    for (const char* source : {"push\n", "nope 1\n", "jmp missing\n", "x: ret\nx: ret\n", ".word cmd:x\n", ".tail\nret\n",
                               ".endtail\n", ".tail\n.data\n.endtail\n", ".msgtext 0, 1\n", ".msgtext 0, 70000, \"a\"\n",
                               ".msgtext 0, 1, \"a%{x}\"\n", ".choices 0, 1, \"a\" b\n", ".msgtext 0, 1, \"a\", \"b\"\n"}) {
        EXPECT_THROW(testsupport::AssembleSob(source), std::invalid_argument) << source;
    }
    // A standalone block is returned as bare bytes with no fixup list, so a variable reference is
    // refused where a literal number is accepted.
    EXPECT_THROW(testsupport::SobTextBlock(0, 0, "%{0:var:1}"), std::invalid_argument);
    // 253 letters need an entry of 256 bytes, one more than its size byte can hold.
    EXPECT_THROW(testsupport::SobChoiceBlock(0, 0, {std::string(253, 'a')}), std::invalid_argument);
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
