#include "framework/files/author_log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/image_buffer.h"
#include "tests/support/text_mutator.h"
#include "tests/support/win_test_env.h"

namespace {

std::string TextOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fault that comes again is counted, not written again: the count is said at 10, 100... and,
// for every line that came more than once, as the log closes.
TEST(AuthorLog, CountsARepeatedFaultInsteadOfWritingItAgain) {
    testsupport::TempFolder folder;
    const std::string path = folder.File("AUTHOR.LOG");
    {
        AuthorLog log;
        ASSERT_TRUE(log.Open(path.c_str()));
        for (int i = 0; i < 105; ++i) {
            log.Fault("picture not found: BG/ONE.ELG");
            if (i < 3) log.Fault("sound not found: SE/A.WAV");
        }
        log.Fault("scene not found: SCRIPT\\X.TOB");
        EXPECT_EQ("picture not found: BG/ONE.ELG\r\n"
                  "sound not found: SE/A.WAV\r\n"
                  "repeated 10 times: picture not found: BG/ONE.ELG\r\n"
                  "repeated 100 times: picture not found: BG/ONE.ELG\r\n"
                  "scene not found: SCRIPT\\X.TOB\r\n",
                  TextOf(path));
    }
    EXPECT_EQ("picture not found: BG/ONE.ELG\r\n"
              "sound not found: SE/A.WAV\r\n"
              "repeated 10 times: picture not found: BG/ONE.ELG\r\n"
              "repeated 100 times: picture not found: BG/ONE.ELG\r\n"
              "scene not found: SCRIPT\\X.TOB\r\n"
              "in all 105 times: picture not found: BG/ONE.ELG\r\n"
              "in all 3 times: sound not found: SE/A.WAV\r\n",
              TextOf(path));
}

// Past its cap the log takes no more lines, and its last line says why.
TEST(AuthorLog, StopsAtItsCapAndSaysSo) {
    testsupport::TempFolder folder;
    const std::string path = folder.File("AUTHOR.LOG");
    {
        AuthorLog log(200);
        ASSERT_TRUE(log.Open(path.c_str()));
        for (int i = 0; i < 1000; ++i) log.Fault("picture not found: BG/" + std::to_string(i) + ".ELG");
        // A line the log holds, coming again after the cap: no count is written either.
        for (int i = 0; i < 20; ++i) log.Fault("picture not found: BG/0.ELG");
    }
    const std::string text = TextOf(path);
    EXPECT_LT(text.size(), 400u) << text;
    EXPECT_EQ(0u, text.find("picture not found: BG/0.ELG\r\npicture not found: BG/1.ELG\r\n")) << text;
    const std::string last = "AUTHOR.LOG stops here: it has reached its limit of 200 bytes; later faults are not written\r\n";
    ASSERT_GE(text.size(), last.size());
    EXPECT_EQ(last, text.substr(text.size() - last.size())) << text;
}

bool Parse(const std::string& text, SourceLineMap& map) { return ParseSourceLineMap(text.data(), text.size(), map); }

// A map spelled by hand: its source as written, and each offset's line the nearest entry at or
// before it gives; a place before the first entry has no line.
TEST(SourceLineMap, ReadsAMapSpelledByHand) {
    SourceLineMap map;
    ASSERT_TRUE(Parse("source Z:\\games\\mine\\scene.tgs.txt\r\n8 2\n17 5\r\n4294967295 900\n", map));
    EXPECT_EQ("Z:\\games\\mine\\scene.tgs.txt", map.source);
    ASSERT_EQ(3u, map.lines.size());
    const struct {
        std::uint32_t offset;
        std::uint32_t line;
    } rows[] = {{0, 0}, {7, 0}, {8, 2}, {16, 2}, {17, 5}, {4294967294u, 5}, {4294967295u, 900}};
    for (const auto& row : rows) EXPECT_EQ(row.line, map.LineAt(row.offset)) << row.offset;

    ASSERT_TRUE(Parse("source a b.txt\n", map));
    EXPECT_EQ("a b.txt", map.source);
    EXPECT_TRUE(map.lines.empty());
    EXPECT_EQ(0u, map.LineAt(0));
}

TEST(SourceLineMap, RefusesWhatIsNotAMapAndKeepsTheOldOne) {
    const struct {
        const char* name;
        std::string text;
    } rows[] = {
        {"empty", ""},
        {"no source line", "0 1\n"},
        {"a source line cut short", "source a"},
        {"an empty source", "source \n0 1\n"},
        {"a source with a zero", std::string("source a\0b\n0 1\n", 15)},
        {"a pair without its line end", "source a\n0 1"},
        {"a pair with one number", "source a\n0\n"},
        {"a pair with three numbers", "source a\n0 1 2\n"},
        {"two blanks", "source a\n0  1\n"},
        {"a sign", "source a\n+0 1\n"},
        {"a letter", "source a\n0x10 1\n"},
        {"an empty line", "source a\n0 1\n\n"},
        {"line 0", "source a\n0 0\n"},
        {"a line past the largest", "source a\n0 100000000\n"},
        {"an offset past 32 bits", "source a\n4294967296 1\n"},
        {"offsets going back", "source a\n8 1\n4 2\n"},
        {"an offset twice", "source a\n8 1\n8 2\n"},
    };
    for (const auto& row : rows) {
        SourceLineMap map;
        map.source = "kept";
        map.lines = {{3, 4}};
        EXPECT_FALSE(Parse(row.text, map)) << row.name;
        EXPECT_EQ("kept", map.source) << row.name;
        ASSERT_EQ(1u, map.lines.size()) << row.name;
        EXPECT_EQ(4u, map.LineAt(3)) << row.name;
    }
}

// Damaged copies of a good map, each read from memory that ends where the copy ends (a read past
// it faults): each is refused and changes nothing, or is read as a map by the format's rules.
TEST(SourceLineMap, DamagedMapsAreReadWithinTheirBytes) {
    const std::string good = "source C:\\src\\MAIN.sob.txt\n0 3\n12 4\n40 7\n52 12\n";
    for (const std::string& text : testsupport::MutatedTexts(good, 15701, 400)) {
        const testsupport::GuardedBytes bytes(std::vector<std::uint8_t>(text.begin(), text.end()));
        SourceLineMap map;
        map.source = "kept";
        if (!ParseSourceLineMap(reinterpret_cast<const char*>(bytes.Data()), bytes.Size(), map)) {
            EXPECT_EQ("kept", map.source) << text;
            EXPECT_TRUE(map.lines.empty()) << text;
            continue;
        }
        EXPECT_FALSE(map.source.empty()) << text;
        for (std::size_t i = 0; i < map.lines.size(); ++i) {
            EXPECT_GE(map.lines[i].second, 1u) << text;
            EXPECT_LE(map.lines[i].second, kMaxSourceLine) << text;
            if (i > 0) {
                EXPECT_LT(map.lines[i - 1].first, map.lines[i].first) << text;
            }
        }
    }
}

}  // namespace
