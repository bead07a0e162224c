// DATA/BG.TXT: the background list's lines and results, and the tint classes it gives names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenario/tgs/background_list.h"
#include "tests/support/text_mutator.h"

namespace {

using List = std::vector<std::int32_t>;

// The length travels beside the pointer, so an end-of-file byte 0x1A or an empty text reaches the
// parser exactly as written in the row.
std::int32_t Parse(const std::string& text, List* out) {
    return ParseBackgroundList(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), out);
}

struct ListCase {
    const char* what;
    std::string text;
    std::int32_t result;
    // The list expected afterwards, closing 0 included. Rows with a code other than 0 expect it
    // empty.
    List entries;
};

TEST(BackgroundList, LinesGiveEntriesOrTheirStepsCode) {
    // A header enters as its number negated and a plain number as itself, so "[A] 1", "3", "4"
    // give -1, 3, 4 and the closing 0. The codes part the refusals: 2 for no entry at all, 3 for a
    // 0, 4 for a '*' with nothing before it, 5 for a '*' after a number, -1 for a line that cannot
    // be read.
    const ListCase cases[] = {
        {"numbers in three notations", "12\r\n0x10\r\n0b101\r\n", 0, {12, 16, 5, 0}},
        {"a header and its numbers", "[A] 1\r\n3\r\n4\r\n", 0, {-1, 3, 4, 0}},
        {"a long header word", "[" + std::string(63, 'H') + " 2\r\n7", 0, {-2, 7, 0}},
        {"'*' after a header repeats it", "[B] 2\r\n*\r\n", 0, {-2, -2, 0}},
        {"'*' after '*'", "[C] 3\r\n*\r\n*\r\n", 0, {-3, -3, -3, 0}},
        {"blanks, comments and empty lines", "  \r\n// a note\r\n\t  5\r\n\r\n   // more\r\n", 0, {5, 0}},
        {"the last line without CR LF and an end-of-file mark", "8\r\n9\x1A", 0, {8, 9, 0}},
        {"no entry line", "// only a comment\r\n\r\n", 2, {}},
        {"an empty file", "", 2, {}},
        {"a header with 0", "[A] 0\r\n", 3, {}},
        // A 0 would end the list where it stands and hide every entry after it.
        {"a line \"0\"", "[A] 1\r\n5\r\n0\r\n6\r\n", 3, {}},
        {"'*' first", "*\r\n[A] 1\r\n", 4, {}},
        {"'*' after a number", "[A] 1\r\n5\r\n*\r\n", 5, {}},
        {"a header word over 64 bytes", "[" + std::string(64, 'H') + " 2\r\n", -1, {}},
        {"a header without its number", "[A]\r\n", -1, {}},
        {"a line that is no number", "5\r\nbg\r\n", -1, {}},
        {"a line of 1024 characters", std::string(1024, '1') + "\r\n", -1, {}},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The 99 shows that the parser replaces what the list held: it must be gone after a
        // success and after a failure alike.
        List out = {99};
        EXPECT_EQ(c.result, Parse(c.text, &out));
        EXPECT_EQ(c.entries, out);
    }
}

TEST(BackgroundList, ALineOfTheLongestLengthIsRead) {
    List out;
    // 1022 blanks and one digit make 1023 characters, one fewer than the line refused above. The
    // CR LF is not counted.
    EXPECT_EQ(0, Parse(std::string(1022, ' ') + "7\r\n", &out));
    EXPECT_EQ((List{7, 0}), out);
}

struct TintCase {
    const char* what;
    // Written in the form the parser gives: negative headers, positive numbers, then 0.
    List list;
    const char* name;
    std::int32_t tint;
};

TEST(BackgroundList, TintClassesOfNames) {
    // For "BG12B" the letter picks the header -2 and 12 is looked up among the entries behind it,
    // up to the next negative entry or the 0.
    const TintCase cases[] = {
        {"a number in section B", {-2, 12, 0}, "BG12B", 2},
        {"section B with its '*' line", {-2, -2, 0}, "BG12B", 2},
        {"the number only in section A", {-1, 12, -2, 5, 0}, "BG12B", 0},
        {"section A gives 1", {-1, 12, 0}, "bg12a.elg", 1},
        {"section C gives 2", {-3, 7, 0}, "bg7c", 2},
        {"the folder is not part of the name", {-1, 3, 0}, "BG\\BG3A.ELG", 1},
        {"a sign before the number", {-1, 3, 0}, "BG+3A", 1},
        {"a negative number never matches", {-1, 3, 0}, "BG-3A", 0},
        {"letter D has no section", {-4, 3, 0}, "BG3D", 0},
        {"no number", {-1, 3, 0}, "BGA", 0},
        {"not a background name", {-1, 3, 0}, "EV3A", 0},
        {"the next header ends the section", {-1, 4, -2, 3, 0}, "BG3A", 0},
        // Any negative entry straight after the opening one stands for every number, the '*'
        // line's repeat or the next header alike, as the lists games ship were read.
        {"an empty section before another header", {-1, -2, 3, 0}, "BG5A", 1},
        {"a header after numbers matches nothing", {-2, 4, -3, 0}, "BG5B", 0},
        {"entries after the terminator do not count", {-1, 4, 0, 5}, "BG5A", 0},
        {"no list", {}, "BG5A", 0},
    };
    for (const TintCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.tint, BackgroundTintClass(c.list, c.name));
    }
}

TEST(BackgroundList, DamagedFilesGiveAListOrACodeWithNoList) {
    const std::string good = "// tints\r\n[A] 1\r\n1\r\n0x2\r\n[B] 2\r\n*\r\n[C] 3\r\n0b11\r\n";
    int read = 0;
    for (const std::string& text : testsupport::MutatedTexts(good, 0x5EED55u, 400)) {
        List out = {99};
        const std::int32_t result = Parse(text, &out);
        if (result == 0) {
            ++read;
            ASSERT_FALSE(out.empty());
            EXPECT_EQ(0, out.back());
            // The last entry is left out because it is the terminator. A 0 any earlier would cut
            // the list short for its readers.
            for (std::size_t i = 0; i + 1 < out.size(); ++i) EXPECT_NE(0, out[i]) << text;
        } else {
            EXPECT_TRUE(result == -1 || (result >= 2 && result <= 5)) << result;
            EXPECT_TRUE(out.empty()) << text;
        }
    }
    // Without this the test would also pass if every damaged text were refused and the branch for
    // good lists never ran.
    EXPECT_GT(read, 0);
}

}  // namespace
