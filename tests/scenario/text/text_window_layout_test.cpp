// Where characters go: line metrics, automatic breaks with the line-break rules in both
// directions, the full page, the "@" escapes and the pen operations.
#include <string>

#include "tests/scenario/text/text_window_fixture.h"

namespace texttest {
namespace SORAHANE_TEST_FILE {
namespace {

// Puts characters into a window and checks where the pen and pixels end up, in horizontal and
// vertical text. PutChar takes a pointer to the text pointer and reports 0 for a character placed
// on the line, -1 for one that broke to a new line and 1 for one refused by a full page, leaving
// the pointer where it was. Drawing is checked by painting the expected image with the same fonts
// and counting differing pixels. Tests reuse one window for many cases, so Home or Clear must
// reset the pen between them.
const std::string kA = "あ";

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The prefix brings the pen past the wrap limit, then one PutChar call handles the probe. A probe
// that hangs is drawn on the same line beyond the limit; otherwise it starts the next line.
struct BreakCase {
    const char* name;
    std::string prefix;
    const char* probe;
    bool hangs;
};

// Width 200, margins 8, size 16, two-byte cells: the wrap limit is 160 and ten two-byte
// characters fill a line up to the pen position 168.
const BreakCase kBreaks[] = {
    {"full stop hangs", Repeat(kA, 10), "。", true},
    {"closing bracket hangs", Repeat(kA, 10), "」", true},
    {"small tsu hangs", Repeat(kA, 10), "っ", true},
    {"half-width closing parenthesis hangs", Repeat(kA, 10), ")", true},
    {"half-width exclamation hangs", Repeat(kA, 10), "!", true},
    {"ordinary character breaks", Repeat(kA, 10), "あ", false},
    {"second closing character past the margin breaks", Repeat(kA, 10) + "。", "」", false},
    {"after an opening bracket the next hangs", Repeat(kA, 9) + "「", "あ", true},
    {"after a half-width parenthesis the next hangs", Repeat(kA, 9) + "a(", "b", true},
    {"after a full-width parenthesis the next hangs", Repeat(kA, 9) + "（", "あ", true},
    {"a picture is character 0 and breaks", Repeat(kA, 10), "@1", false},
};

class TextWindowBreakTest : public TextWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TextWindowBreakTest, LineBreakRulesInBothDirections) {
    // The parameter picks the direction. "Along" is the axis the text runs on, y in vertical text,
    // and the line start is the pen on the other axis.
    const bool vertical = GetParam();
    MakeWindow(200, 200);
    ASSERT_EQ(0, window.SetVertical(vertical, true));
    EXPECT_EQ(window.WrapLimit(), 160);
    EXPECT_EQ(window.LineHeight(), 16);
    EXPECT_EQ(window.LinePitch(), 20);
    const std::int32_t lineStart = vertical ? window.PenX() : window.PenY();
    EXPECT_EQ(lineStart, vertical ? 193 : 8);
    for (const BreakCase& c : kBreaks) {
        SCOPED_TRACE(c.name);
        window.Home(true);
        EXPECT_EQ(0, Put(c.prefix.c_str()));
        const std::int32_t along = vertical ? window.PenY() : window.PenX();
        // Confirms that the prefix really ended past the limit; otherwise a probe would stay on
        // the line without any rule having been applied.
        ASSERT_GT(along, window.WrapLimit());
        const char* probe = c.probe;
        const std::int32_t result = window.PutChar(&probe);
        EXPECT_EQ(*probe, 0) << "the character was consumed";
        if (c.hangs) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(window.LastCharPos(), along);
            EXPECT_EQ(vertical ? window.PenX() : window.PenY(), lineStart);
        } else {
            EXPECT_EQ(result, -1);
            // A broken character sits at the margin of the new line, 8. Lines go down by the pitch
            // of 20 in horizontal text, 8 to 28, and columns go left by it in vertical text, 193
            // to 173.
            EXPECT_EQ(window.LastCharPos(), 8);
            EXPECT_EQ(vertical ? window.PenX() : window.PenY(),
                      vertical ? lineStart - 20 : lineStart + 20);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Directions, TextWindowBreakTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Vertical" : "Horizontal");
                         });

TEST_F(TextWindowTest, CharactersDrawWhereTheSameFontDrawsThem) {
    MakeWindow(200, 80);
    const std::string text = Repeat(kA, 10) + "。" + "い";
    // Ten cells end at 168, the full stop hangs there, and the last character breaks, so the
    // result is -1.
    EXPECT_EQ(-1, Put(text.c_str()));
    EXPECT_EQ(0, Put("a"));
    Image expected;
    Blank(&expected);
    const std::int32_t w = Measure(kGothic, 16, "あ");
    for (int i = 0; i < 10; ++i) {
        // A two-byte character is centred in its 16-pixel cell: half of what its width leaves free
        // is added to the left.
        font.DrawText(&expected, 8 + 16 * i + (16 - w) / 2, 8, "あ", nullptr, nullptr);
    }
    font.DrawText(&expected, 168 + (16 - Measure(kGothic, 16, "。")) / 2, 8, "。", nullptr,
                  nullptr);
    font.DrawText(&expected, 8 + (16 - Measure(kGothic, 16, "い")) / 2, 28, "い", nullptr,
                  nullptr);
    // A single-byte character gets no cell: it is drawn straight at the pen, 8 + 16 = 24, and
    // moves the pen by its own measured width.
    font.DrawText(&expected, 24, 28, "a", nullptr, nullptr);
    EXPECT_EQ(Differences(window.WindowImage(), expected), 0);
    EXPECT_EQ(window.PenX(), 24 + Measure(kGothic, 16, "a"));
    EXPECT_FALSE(window.Untouched());
}

TEST_F(TextWindowTest, AFullPageMovesNothingAndKeepsTheCharacter) {
    // With margins of 8 the text area ends at 60. Lines start at 8 and 28; a third would run from
    // 48 to 64.
    MakeWindow(200, 68);
    EXPECT_FALSE(window.LastLine());
    const std::string text = Repeat(kA, 20);
    // Twenty cells fill both lines. The result is 0 although the eleventh character broke the
    // line, because the last one was placed without a break.
    EXPECT_EQ(0, Put(text.c_str()));
    EXPECT_TRUE(window.LastLine()) << "the second line is the last that fits";
    EXPECT_EQ(window.PenY(), 28);
    const std::int32_t penX = window.PenX();
    const char* next = "い";
    // The text pointer is left on the refused character, so a caller can clear the page and put
    // the same character again.
    EXPECT_EQ(window.PutChar(&next), 1);
    EXPECT_STREQ(next, "い");
    EXPECT_EQ(window.PenX(), penX);
    EXPECT_EQ(window.PenY(), 28);
    // On the last line NewLine returns true and the pen stays, so repeated calls cannot push text
    // below the page.
    EXPECT_TRUE(window.NewLine());
    EXPECT_EQ(window.PenY(), 28);
    EXPECT_EQ(window.LinePitch(), 20);
    window.Clear();
    EXPECT_FALSE(window.LastLine());
}

TEST_F(TextWindowTest, EscapesAndALeadByteBeforeTheTerminator) {
    MakeWindow(300, 60);
    const std::int32_t at = Measure(kGothic, 16, "@");
    const std::int32_t x = Measure(kGothic, 16, "x");
    struct Case {
        const char* text;
        std::int32_t advance;
        std::size_t consumed;
        std::uint8_t drawn;  // what the image must show: 1 "@", 2 "@x", 0 nothing
    };
    const Case cases[] = {
        {"@@", at, 2, 1},
        {"@x", at + x, 2, 2},
        {"@12", 0, 3, 0},          // no pictures loaded: cell width 0
        {"@12345678", 0, 9, 0},    // seven digits make the picture; "8" is text again
        {"\x82", 0, 1, 0},         // lead byte before the terminator
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        window.Home(true);
        const char* p = c.text;
        // Ends only because PutChar moves the pointer on in each call; a full page would return 1
        // without moving it, but these texts are far too short to fill one.
        while (*p != 0) {
            window.PutChar(&p);
        }
        EXPECT_EQ(static_cast<std::size_t>(p - c.text), c.consumed);
        if (c.drawn != 0) {
            Image expected;
            Blank(&expected);
            // DrawText also reads "@@" as one "@", so the expected picture of "@x" has to be
            // spelled "@@x".
            font.DrawText(&expected, 8, 8, c.drawn == 1 ? "@@" : "@@x", nullptr, nullptr);
            EXPECT_EQ(Differences(window.WindowImage(), expected), 0);
        }
        // The pen is not compared for the picture escapes, since after seven digits the "8" is
        // drawn as text and moves it.
        if (c.text[1] != '1') {
            EXPECT_EQ(window.PenX(), 8 + c.advance);
        }
    }
    // Bytes after a lone lead byte's terminator are never read as its trail nor drawn.
    window.Home(true);
    const char buffer[] = "\x82\0Zz";
    const char* p = buffer;
    // The call consumes the lead byte and stops on the terminator at offset 1, so a loop that
    // tests for 0 ends there and never reaches "Zz".
    EXPECT_EQ(window.PutChar(&p), 0);
    EXPECT_EQ(p, buffer + 1);
    EXPECT_EQ(window.PenX(), 8);
    Image blank;
    Blank(&blank);
    EXPECT_EQ(Differences(window.WindowImage(), blank), 0);
}

TEST_F(TextWindowTest, LineMetricsWithRubyBandAndMinimumHeight) {
    AntialiasFont ruby;
    ASSERT_EQ(0, ruby.SetFont(8, false, 0, kMincho));
    window.rubyGap = 1;
    MakeWindow(200, 100, &ruby);
    struct Case {
        std::uint8_t band;
        std::int32_t minimum;
        std::int32_t height;
    };
    // Ruby of size 8 plus a gap of 1 makes 16 + 9 = 25. The minimum wins where it is larger, 30
    // over 25, and has no effect where it is smaller, 12 under 16.
    for (const Case& c : {Case{1, 0, 25}, Case{0, 0, 16}, Case{1, 30, 30}, Case{0, 12, 16}}) {
        window.rubyBand = c.band;
        window.minLineHeight = c.minimum;
        // The return value is the pitch: line height plus 2 before and 2 after. The base offset
        // counts the spacing before alone.
        EXPECT_EQ(window.UpdateLineMetrics(), c.height + 4);
        EXPECT_EQ(window.LineHeight(), c.height);
        EXPECT_EQ(window.GetLineBaseOffset(), 2 + c.height);
    }
    // Vertical text reserves no ruby band.
    window.rubyBand = 1;
    window.minLineHeight = 0;
    ASSERT_EQ(0, window.SetVertical(true, true));
    EXPECT_EQ(window.LineHeight(), 16);
}

TEST_F(TextWindowTest, RubyIsCentredOverItsCharacterOnce) {
    AntialiasFont ruby;
    ASSERT_EQ(0, ruby.SetFont(8, false, 0, kMincho));
    window.rubyGap = 1;
    MakeWindow(200, 100, &ruby);
    // The ruby is set before its text and is used up by the next character, so the second one gets
    // the band above it but nothing in it.
    ASSERT_TRUE(window.SetRuby("かん"));
    EXPECT_EQ(0, Put("漢字"));
    Image expected;
    Blank(&expected);
    const std::int32_t rubyWidth = Measure(kMincho, 8, "かん");
    // The character sits under the band of 8 + 1.
    font.DrawText(&expected, 8 + (16 - Measure(kGothic, 16, "漢")) / 2, 8 + 9, "漢", nullptr,
                  nullptr);
    font.DrawText(&expected, 24 + (16 - Measure(kGothic, 16, "字")) / 2, 8 + 9, "字", nullptr,
                  nullptr);
    // The ruby's middle is put 8 pixels, half the font size, right of where the character is
    // drawn. Its top is the character's top 17 less the gap 1 and the ruby size 8, which is 8.
    ruby.DrawText(&expected, 8 + (16 - Measure(kGothic, 16, "漢")) / 2 + 8 - rubyWidth / 2,
                  17 - 1 - 8, "かん", nullptr, nullptr);
    EXPECT_EQ(Differences(window.WindowImage(), expected), 0);
    TextWindowPart noRuby;
    EXPECT_FALSE(noRuby.SetRuby("x")) << "no ruby font";
}

TEST_F(TextWindowTest, PenOperations) {
    MakeWindow(200, 100);
    window.MoveTo(20, 30);
    // Positions given to MoveTo count from the margins, so 20 becomes 28. A coordinate of -1
    // leaves that axis as it is.
    EXPECT_EQ(window.PenX(), 28);
    EXPECT_EQ(window.PenY(), 38);
    window.MoveTo(-1, 4);
    EXPECT_EQ(window.PenX(), 28);
    EXPECT_EQ(window.PenY(), 12);
    window.MoveTo(5, -1);
    EXPECT_EQ(window.PenX(), 13);
    EXPECT_EQ(window.PenY(), 12);
    std::int32_t x = 0;
    std::int32_t y = 0;
    window.GetCharOrigin(&x, &y, 10, 6);
    EXPECT_EQ(x, 13);
    // In horizontal text a glyph stands on the bottom of the line: pen 12 plus line height 16 less
    // its height 6 is 22.
    EXPECT_EQ(y, 12 + 16 - 6);
    window.SetIndentHere();
    // The indent is kept relative to the margin, 13 - 8 = 5. HomeKeepIndent goes back to it,
    // whereas Home clears it.
    EXPECT_EQ(window.Indent(), 5);
    window.HomeKeepIndent(false);
    EXPECT_EQ(window.PenX(), 13);
    EXPECT_EQ(window.PenY(), 8);
    EXPECT_EQ(window.Indent(), 5);
    // From 13 the tenth character starts at 157, still within the limit of 160, and the eleventh
    // breaks. It lands at the indent, so the pen ends at 13 + 16.
    EXPECT_EQ(-1, Put(Repeat(kA, 11).c_str()));
    EXPECT_EQ(window.PenX(), 13 + 16) << "new lines start at the indent";
    window.Home(false);
    EXPECT_EQ(window.PenX(), 8);
    EXPECT_EQ(window.Indent(), 0);
    ASSERT_EQ(0, window.SetVertical(true, true));
    EXPECT_EQ(window.PenX(), 193);
    window.GetCharOrigin(&x, &y, 10, 6);
    // In vertical text the glyph is placed to the left of the pen, 193 - 3 - 10 = 180, and y is
    // the pen's own position.
    EXPECT_EQ(x, 193 - 3 - 10);
    EXPECT_EQ(y, 8);
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace texttest
