/*
 * Checks how a text block becomes a name and a body, and how the body is then read as tokens. The
 * tests set markup on a TestMessageText, whose maps stand for the inline values, pointers and read
 * flags outside the message. NextToken, SkipToStop and SkipCommands all move the same cursor, and
 * Rest() gives what lies behind it, so the order of calls within a test matters. Other tests copy
 * the name or the text without controls, or show that a refused block leaves the earlier message
 * in place. The last ones run the markup scanner alone and feed in randomly damaged blocks.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/scenario/text/message_text_fixture.h"

namespace {

using msgblock::Markup;
using msgblock::TextBlock;
using msgtest::TestMessageText;

// Every token until the end or a failure, each followed by "*" when the read flag is set by then.
std::string Tokens(TestMessageText& m) {
    std::string out;
    // The limit ends a walk that would not stop by itself, so such a fault shows as a wrong string
    // and not as a hanging test.
    for (int step = 0; step < 64; ++step) {
        const std::int32_t token = m.NextToken();
        if (!out.empty()) out += ' ';
        out += std::to_string(token);
        // The flags are looked at after the token was read, so the first star stands at the token
        // that set the flag, and the later tokens carry it too.
        if (!m.readFlags.empty()) out += '*';
        if (token == MessageText::kTokenEnd || token == MessageText::kTokenBad) break;
    }
    return out;
}

TEST(MessageTextTokens, TokenTable) {
    struct Case {
        const char* what;
        std::string markup;
        const char* tokens;
        std::string restAfterFirst;
    };
    // A wait gives 1 before more text, 2 before a page and 3 at the end. In "ab$&cd" the two
    // letters give 0 0, the "$" sees the "&" and gives 2 while setting the flag, and the "&"
    // itself then gives 4.
    const Case cases[] = {
        {"a wait before more text leaves the flag alone", "ab$cd", "0 0 1 0 0 5*", "b$cd"},
        {"a wait before a page sets it, cursor on the &", "ab$&cd", "0 0 2* 4* 0* 0* 5*", "b$&cd"},
        {"a page", "a&b", "0 4* 0* 5*", "&b"},
        {"a wait at the end, cursor on the zero", "ab$", "0 0 3* 5*", "b$"},
        {"the end alone", "", "5*", ""},
        {"<< is one character", "<<x", "0 0 5*", "x"},
        {"[[ is one character", "[[x", "0 0 5*", "x"},
        {"a quoted string", "<\"hi\">x", "6 0 5*", "x"},
        {"empty quotes are bad, the cursor stays", "<\"\">x", "-1", "<\"\">x"},
        {"unclosed quotes are bad", "<\"ab", "-1", "<\"ab"},
        {"a hex number tag takes the \\ after it", "<0x10>\\x", "7 0 5*", "x"},
        {"blanks and commas before the >", "<5 ,>x", "7 0 5*", "x"},
        {"parentheses around the number", "<(7)>x", "7 0 5*", "x"},
        {"a tag that is no number is bad", "<abc>x", "-1", "<abc>x"},
        {"a number tag without > is bad", "<5x", "-1", "<5x"},
        {"a line break is a character", "a\\b", "0 0 0 5*", "\\b"},
        {"trail bytes 0x5C and 0x5B are no markup", "\x83\x5C\x83\x5B$", "0 0 3* 5*", "\x83\x5B$"},
        {"a lead byte before the end stands alone", "a\x83", "0 0 5*", "\x83"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestMessageText m;
        ASSERT_EQ(m.Set(c.markup), 0);
        std::string restAfterFirst;
        {
            // A second message takes the first step, so that the walk of m below still begins at
            // the start.
            TestMessageText probe;
            probe.Set(c.markup);
            probe.NextToken();
            restAfterFirst = probe.Rest();
        }
        EXPECT_EQ(restAfterFirst, c.restAfterFirst);
        EXPECT_EQ(Tokens(m), c.tokens);
    }
}

TEST(MessageTextTokens, TokenValues) {
    TestMessageText m;
    ASSERT_EQ(m.Set(TextBlock(0, 0, Markup().Text("<\"say\">").Text("<-12>").DataBlock(0x04030201, "xyz").Text("\\b"))), 0);
    EXPECT_EQ(m.NextToken(), MessageText::kTokenQuoted);
    EXPECT_EQ(m.QuotedText(), "say");
    EXPECT_EQ(m.NextToken(), MessageText::kTokenNumber);
    EXPECT_EQ(m.TagValue(), -12);
    EXPECT_EQ(m.NextToken(), MessageText::kTokenData);
    ASSERT_NE(m.BlockData(), nullptr);
    // The data begins behind the "[" and its zero: four bytes of the number, lowest first, two
    // bytes of length (3), then the three bytes "xyz", nine in all.
    EXPECT_EQ(std::string(m.BlockData(), 9), std::string("\x01\x02\x03\x04\x03\x00xyz", 9));
    EXPECT_EQ(m.Rest(), "b");  // the "\" after the block belongs to it
    EXPECT_EQ(m.NextToken(), MessageText::kTokenChar);
    EXPECT_EQ(m.NextToken(), MessageText::kTokenEnd);
}

TEST(MessageTextTokens, ReadMessageIsNotMarkedAgain) {
    TestMessageText m;
    m.readFlags.insert(TestMessageText::Key(1, 300));
    // The flag is there before the first token, so every token has its star. The walk passes
    // places that would set the flag, but a message already read causes no write.
    ASSERT_EQ(m.Set("a$&b", 1, 300), 0);
    EXPECT_TRUE(m.AlreadyRead());
    EXPECT_EQ(Tokens(m), "0* 2* 4* 0* 5*");
    EXPECT_EQ(m.readFlagWrites, 0);

    TestMessageText fresh;
    // The index 300 does not fit in one byte, so the key checked below is right only if both bytes
    // of the index are used.
    ASSERT_EQ(fresh.Set("a&", 1, 300), 0);
    EXPECT_FALSE(fresh.AlreadyRead());
    fresh.SkipToStop();
    EXPECT_EQ(fresh.readFlags.count(TestMessageText::Key(1, 300)), 1u);
}

TEST(MessageTextTokens, SkipToStopPassesCharactersAndEscapes) {
    TestMessageText m;
    // The skip runs over "a", "<<", "b", "[[", the line break and "c", and stops behind the "$".
    // The next one passes "d" and stops at the tag.
    ASSERT_EQ(m.Set("a<<b[[\\c$d<7>e"), 0);
    EXPECT_EQ(m.SkipToStop(), MessageText::kTokenWait);
    EXPECT_EQ(m.Rest(), "d<7>e");
    EXPECT_EQ(m.SkipToStop(), MessageText::kTokenNumber);
    EXPECT_EQ(m.SkipToStop(), MessageText::kTokenEnd);
}

TEST(MessageTextTokens, SpeakerNameIsSplitFromTheBody) {
    struct Case {
        std::string markup;
        const char* name;
        const char* body;
    };
    // A "#" starts a name only at the very beginning. The "$" and "&" directly behind the name go
    // with it, so "#Aki$$&&$Hi$" leaves "Hi$", whose last "$" belongs to the body.
    const Case cases[] = {
        {"#Aki$&Hello", "Aki", "Hello"},
        {"#Aki", "Aki", ""},
        {"#Aki$$&&$Hi$", "Aki", "Hi$"},
        {"Hello #Aki", "<none>", "Hello #Aki"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        TestMessageText m;
        ASSERT_EQ(m.Set(c.markup), 0);
        EXPECT_EQ(m.Name(), c.name);
        EXPECT_EQ(m.Body(), c.body);
        EXPECT_EQ(m.Rest(), c.body);
        // The size counts the zero: "Hello" gives 6 and an empty body 1.
        EXPECT_EQ(m.TextSize(), static_cast<std::int32_t>(std::strlen(c.body) + 1));
    }
}

TEST(MessageTextTokens, CopyNameGivesTheBackslashParts) {
    TestMessageText m;
    ASSERT_EQ(m.Set("#A\\B$x"), 0);
    struct Case {
        std::int32_t part;
        std::uint32_t size;
        const char* text;
    };
    // Part 0 is the whole name, and 1 and 2 are the pieces around the backslash. The sizes count
    // the zero, so the three characters of the whole name need 4 bytes; a part that does not exist
    // needs 0.
    const Case cases[] = {{0, 4, "A\\B"}, {1, 2, "A"}, {2, 2, "B"}, {3, 0, ""}, {-1, 0, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(m.CopyName(nullptr, 0, c.part), c.size);  // measuring
        EXPECT_EQ(m.CopyName(buffer, sizeof buffer, c.part), c.size);
        // With size 0 nothing is written and the buffer holds sixteen "#" without a zero, so a
        // string compare would read past its end.
        if (c.size) EXPECT_STREQ(buffer, c.text);
    }
    char small[2] = {'#', '#'};
    // The result is the size needed, not the size written, so a caller has to compare it with its
    // buffer before using the text.
    EXPECT_EQ(m.CopyName(small, 2, 0), 4u);  // too small: nothing written
    EXPECT_EQ(small[0], '#');

    TestMessageText sjis;
    ASSERT_EQ(sjis.Set("#\x83\x5C\\B$x"), 0);  // the trail byte 0x5C separates nothing
    EXPECT_EQ(sjis.Name(1), "\x83\x5C");
    EXPECT_EQ(sjis.Name(2), "B");

    TestMessageText nameless;
    ASSERT_EQ(nameless.Set("x"), 0);
    EXPECT_EQ(nameless.CopyName(nullptr, 0, 0), 0u);
}

TEST(MessageTextTokens, InlineVariablesAreExpandedAndTheirMarkupRead) {
    TestMessageText m;
    m.values[0x1000] = "Aki";
    m.values[0x2000] = "x$y";
    m.pointers[0x3000] = 0x2000;
    // The variable with 0 names the value's address, the one with 3 goes through a pointer: 0x3000
    // leads to 0x2000 and so to "x$y" as well. The "$" that came in with a value is read as a
    // wait, giving 0 1 0 for each copy, with a 0 for the "|" between them.
    ASSERT_EQ(m.Set(TextBlock(0, 0, Markup().Text("#").Variable(0, 0x1000).Text("$").Variable(0, 0x2000).Text("|").Variable(3, 0x3000))),
              0);
    EXPECT_EQ(m.Name(), "Aki");
    EXPECT_EQ(m.Body(), "x$y|x$y");
    EXPECT_EQ(Tokens(m), "0 1 0 0 0 1 0 5*");
}

TEST(MessageTextTokens, PercentInsideQuotesOrDataIsNoVariable) {
    TestMessageText m;  // no values at all: an expansion would fail
    ASSERT_EQ(m.Set(TextBlock(0, 0, Markup().Text("<\"5%\">").DataBlock(0, "%ab"))), 0);
    EXPECT_EQ(m.NextToken(), MessageText::kTokenQuoted);
    EXPECT_EQ(m.QuotedText(), "5%");
    EXPECT_EQ(m.NextToken(), MessageText::kTokenData);
    // The six bytes skipped are the block's four-byte number and its two-byte length.
    EXPECT_EQ(std::string(m.BlockData() + 6, 3), "%ab");
}

// The block belongs to the module: setting it must not write into it, and the message must not
// depend on it once set.
TEST(MessageTextTokens, BlocksAreCopiedNeverWritten) {
    TestMessageText m;
    msgblock::Bytes block = TextBlock(0, 7, "#Aki$Hello");
    const msgblock::Bytes original = block;
    ASSERT_EQ(m.Set(block), 0);
    EXPECT_EQ(block, original);
    ASSERT_EQ(m.Set(block), 0);  // set again: the body is still there
    EXPECT_EQ(m.Name(), "Aki");
    EXPECT_EQ(m.Body(), "Hello");

    // Overwriting comes first because shrink_to_fit is only a request: even if the memory stays
    // allocated, the old text is gone from it.
    std::fill(block.begin(), block.end(), 'X');  // the module is unloaded
    block.clear();
    block.shrink_to_fit();
    EXPECT_EQ(m.Name(), "Aki");
    EXPECT_EQ(m.Body(), "Hello");
    EXPECT_EQ(Tokens(m), "0 0 0 0 0 5*");
}

TEST(MessageTextTokens, BlocksAreReadOnlyInsideTheirRegion) {
    TestMessageText m;
    m.values[0x1000] = "v";
    struct Case {
        const char* what;
        msgblock::Bytes block;
        std::uint32_t region;  // 0: the whole block
        std::int32_t result;
    };
    // Without its last byte the block ends in "c", so the whole block can be given as the region
    // and still lacks a zero.
    const msgblock::Bytes noZero = [] {
        msgblock::Bytes b = TextBlock(0, 0, "abc");
        b.pop_back();
        return b;
    }();
    // The region sizes count from the start of a three-byte header. "#Aki" ends at 3 + 4 = 7, just
    // before its zero. The data block needs 3 + 8 bytes before its contents, so a region of 12
    // holds one of its six bytes.
    const Case cases[] = {
        {"shorter than the header", TextBlock(0, 0, ""), 3, MessageText::kBlockMalformed},
        {"no zero before the region ends", noZero, 0, MessageText::kBlockMalformed},
        {"a name without its end", TextBlock(0, 0, "#Aki"), 7, MessageText::kBlockMalformed},
        {"a variable cut by the region", TextBlock(0, 0, Markup().Text("a").Variable(0, 0x1000)), 7, MessageText::kBlockMalformed},
        {"a data block longer than the region", TextBlock(0, 0, Markup().DataBlock(0, "abcdef")), 12, MessageText::kBlockMalformed},
        {"quotes running to the region's end", TextBlock(0, 0, "<\"abc"), 8, MessageText::kBlockMalformed},
        {"a value the lookup cannot give", TextBlock(0, 0, Markup().Variable(0, 0x9999)), 0, MessageText::kInlineValueUnreadable},
        {"a pointer the lookup cannot give", TextBlock(0, 0, Markup().Variable(1, 0x1000)), 0, MessageText::kInlineValueUnreadable},
    };
    // An earlier message with both a name and a body lets each refusal show that neither part was
    // replaced.
    ASSERT_EQ(m.Set("#Old$kept"), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint32_t region = c.region ? c.region : static_cast<std::uint32_t>(c.block.size());
        EXPECT_EQ(m.SetTextBlock(c.block.data(), region), c.result);
        EXPECT_EQ(m.Name(), "Old");
        EXPECT_EQ(m.Body(), "kept");
    }
    EXPECT_EQ(m.SetTextBlock(nullptr, 100), MessageText::kBlockMalformed);
}

TEST(MessageTextTokens, EveryCutOfABlockIsRefused) {
    TestMessageText m;
    m.values[0x1000] = "val";
    // The block mixes a name with parts, a variable, a quoted string, a data block, a tag and a
    // line break, so the cuts below fall inside units of different kinds.
    const msgblock::Bytes block =
        TextBlock(2, 9, Markup().Text("#N\\M$&a").Variable(0, 0x1000).Text("<\"q\">b").DataBlock(1, "zz").Text("<3>\\c$"));
    ASSERT_EQ(m.Set(block), 0);
    const std::string body = m.Body();
    // The loop stops before the full size, so even the longest region lacks the final zero and
    // must be refused.
    for (std::uint32_t region = 0; region < block.size(); ++region) {
        SCOPED_TRACE(region);
        EXPECT_EQ(m.SetTextBlock(block.data(), region), MessageText::kBlockMalformed);
        EXPECT_EQ(m.Body(), body);
    }
}

TEST(MessageTextTokens, DisabledTextRefusesBlocks) {
    TestMessageText m;
    ASSERT_EQ(m.Set("first"), 0);
    m.SetTextEnabled(false);
    EXPECT_EQ(m.Set("second"), MessageText::kTextDisabled);
    EXPECT_EQ(m.Body(), "first");
}

TEST(MessageTextTokens, SkipCommandsCountsTagsAndBlocks) {
    struct Case {
        const char* what;
        msgblock::Bytes block;
        std::int32_t n;
        std::int32_t result;
        std::string rest;
    };
    const msgblock::Bytes tags = TextBlock(0, 0, "ab<1>c$d<2>ef&gh");
    // Tags, quoted strings and data blocks count as commands; "$" does not. In the first block n 1
    // passes <1>, runs over the "$" and stops behind <2>. With n 5 there are only two tags, so the
    // "&" ends the walk with 1. In the last case <abc> uses up the one command, and the walk stops
    // at <1>.
    const Case cases[] = {
        {"n 0 stops at the first number tag", tags, 0, 4, "c$d<2>ef&gh"},
        {"n 1 passes one tag", tags, 1, 4, "ef&gh"},
        {"n -1 runs to the page end", tags, -1, 1, "gh"},
        {"more commands than tags stop at the page end", tags, 5, 1, "gh"},
        {"the end", TextBlock(0, 0, "a$b"), -1, 2, ""},
        {"a quoted string", TextBlock(0, 0, "a<\"s\">b"), 0, 3, "b"},
        {"a data block", TextBlock(0, 0, Markup().Text("a").DataBlock(0, "d").Text("b")), 0, 8, "b"},
        {"a data block counts one", TextBlock(0, 0, Markup().DataBlock(0, "d").Text("<9>b")), 1, 4, "b"},
        {"a tag that is no number stops with n 0", TextBlock(0, 0, "a<abc>b"), 0, -1, "<abc>b"},
        {"and is passed otherwise", TextBlock(0, 0, "a<abc>b<1>"), 1, 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestMessageText m;
        ASSERT_EQ(m.Set(c.block), 0);
        EXPECT_EQ(m.SkipCommands(c.n), c.result);
        EXPECT_EQ(m.Rest(), c.rest);
    }
    TestMessageText tagged;
    ASSERT_EQ(tagged.Set(tags), 0);
    // Stopping at a tag keeps its value for TagValue() and sets no read flag. The next call finds
    // no more tags, and reaching the page end is what sets it.
    tagged.SkipCommands(1);
    EXPECT_EQ(tagged.TagValue(), 2);
    EXPECT_TRUE(tagged.readFlags.empty());
    EXPECT_EQ(tagged.SkipCommands(0), 1);
    EXPECT_FALSE(tagged.readFlags.empty());

    TestMessageText none;
    // Without a message the calls fail with their own values and there is no cursor to move.
    EXPECT_EQ(none.SkipCommands(0), -1);
    EXPECT_EQ(none.NextToken(), MessageText::kTokenBad);
}

TEST(MessageTextTokens, StripControlsTable) {
    struct Case {
        const char* what;
        msgblock::Bytes block;
        bool lineBreaks;
        std::string text;
    };
    // The text ends at the first "$" as well as at the first "&", which is why the "D" is missing
    // from the first two results. A line break takes two bytes, CR and LF, or none when line
    // breaks are off.
    const Case cases[] = {
        {"tags out, CR LF for \\", TextBlock(0, 0, "A<3>B\\C$D"), true, "AB\r\nC"},
        {"no line breaks", TextBlock(0, 0, "A<3>B\\C$D"), false, "ABC"},
        {"@@ gives @", TextBlock(0, 0, "@@x"), true, "@x"},
        {"pictures and lone @ are left out", TextBlock(0, 0, "a@12b@c"), true, "abc"},
        {"[ before a character gives it", TextBlock(0, 0, "[x[["), true, "x["},
        {"<< gives <", TextBlock(0, 0, "<<a"), true, "<a"},
        {"quoted strings and data blocks are left out", TextBlock(0, 0, Markup().Text("<\"q\">a").DataBlock(0, "zz").Text("b")), true, "ab"},
        {"the first page only", TextBlock(0, 0, "ab&cd"), true, "ab"},
        {"two-byte characters whole", TextBlock(0, 0, "\x83\x5C\x83\x5B"), true, "\x83\x5C\x83\x5B"},
        {"the name is not part of it", TextBlock(0, 0, "#N$x"), true, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestMessageText m;
        ASSERT_EQ(m.Set(c.block), 0);
        char buffer[32];
        const std::uint32_t size = m.StripControls(buffer, sizeof buffer, c.lineBreaks);
        EXPECT_EQ(size, c.text.size() + 1);
        EXPECT_EQ(std::string(buffer), c.text);
        // A null buffer measures: it must give the same size, zero included, as the call that
        // wrote the text.
        EXPECT_EQ(m.StripControls(nullptr, 0, c.lineBreaks), size);
    }
    TestMessageText m;
    ASSERT_EQ(m.Set("A<3>B\\C$D"), 0);
    // "AB", CR, LF and "C" are five bytes and fill the array, leaving no room for the zero, so six
    // are needed.
    char small[5];
    std::memset(small, '#', sizeof small);
    EXPECT_EQ(m.StripControls(small, 5, true), 6u);  // does not fit: nothing written
    EXPECT_EQ(small[0], '#');
    TestMessageText empty;
    EXPECT_EQ(empty.StripControls(nullptr, 0, true), 0u);
}

// The scanner on its own: kinds, lengths and that a unit cut by the range's end does not read.
TEST(MessageTextTokens, ScannerStopsAtItsEnd) {
    const std::string text("a[\0\x01\x02\x03\x04\x09\x00", 9);  // a data block claiming 9 bytes
    MarkupItem item;
    // The range runs from the "[" up to the last byte and holds seven bytes, one less than the
    // fixed part of a data block. The item is marked malformed, and its next pointer stays at the
    // end and does not follow the claimed length.
    MessageText::ScanMarkup(text.data() + 1, text.data() + text.size() - 1, &item);
    EXPECT_EQ(item.kind, MarkupItem::kDataBlock);
    EXPECT_TRUE(item.malformed);
    EXPECT_EQ(item.next, text.data() + text.size() - 1);

    const std::string picture("@1234567", 8);
    MessageText::ScanMarkup(picture.data(), picture.data() + picture.size(), &item);
    EXPECT_TRUE(item.picture);
    EXPECT_EQ(item.glyphLength, 7u);  // "@" and 6 digits
    // An empty range is allowed and gives the end kind without a byte to look at.
    MessageText::ScanMarkup(picture.data() + 8, picture.data() + 8, &item);
    EXPECT_EQ(item.kind, MarkupItem::kEnd);
}

// Damaged blocks: whatever the bytes, a block is refused or gives a message whose every walk
// ends inside it.
TEST(MessageTextTokens, MutatedTextBlocks) {
    TestMessageText m;
    m.values[0x1000] = "v<1>";
    const msgblock::Bytes good =
        TextBlock(0, 5, Markup().Text("#A\\B$a").Variable(0, 0x1000).Text("<\"q\">\x83\x5C<<[[$b&c<0x2>\\").DataBlock(3, "dd").Text("@@@1$"));
    // A fixed seed gives the same numbers in each run, so a round that fails can be repeated.
    std::mt19937 random(5401);
    for (int round = 0; round < 1500; ++round) {
        msgblock::Bytes block = good;
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < flips; ++i) {
            // Most of the choices are bytes with a meaning in the markup, which damage the
            // structure far more often than evenly spread random bytes would.
            const std::uint8_t choices[] = {0, '$', '&', '<', '>', '"', '[', '\\', '%', '#', '@', 0x83, 0xFF,
                                            static_cast<std::uint8_t>(random())};
            block[random() % block.size()] = choices[random() % sizeof choices];
        }
        // Up to two bytes are cut off the end, so the final zero is often outside the region.
        const std::uint32_t region = static_cast<std::uint32_t>(block.size() - random() % 3);
        const std::int32_t r = m.SetTextBlock(block.data(), region);
        // A changed byte can also hit a variable's address, so an unreadable value is as valid an
        // outcome here as a malformed block.
        ASSERT_TRUE(r == 0 || r == MessageText::kBlockMalformed || r == MessageText::kInlineValueUnreadable) << r;
        if (r != 0) continue;
        const char* text = m.Text();
        const char* end = m.TextEnd();
        ASSERT_EQ(*end, 0);
        for (int step = 0;; ++step) {
            // The bound turns a walk that makes no progress into a failure.
            ASSERT_LT(step, 400);
            const std::int32_t token = m.NextToken();
            ASSERT_GE(m.Cursor(), text);
            // The cursor may stand on the final zero, so the end itself is allowed.
            ASSERT_LE(m.Cursor(), end);
            if (token == MessageText::kTokenEnd || token == MessageText::kTokenBad) break;
        }
        // The token walk has used up the cursor, so without this the skip would not begin at the
        // start of the text.
        m.Rewind();
        m.SkipCommands(-1);
        ASSERT_LE(m.Cursor(), end);
        char buffer[512];
        // The call returns the size needed even when it does not fit, so this check is what shows
        // that the buffer was large enough.
        ASSERT_LE(m.StripControls(buffer, sizeof buffer, true), sizeof buffer);
        m.CopyName(buffer, sizeof buffer, 2);
    }
}

}  // namespace
