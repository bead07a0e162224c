/*
 * Drives the choice list of a message through its three ways in: single adds, whole choice blocks,
 * and entries shown from the history. A list stays live until the next message or a history view
 * records it in the newest entry, after which that entry takes no second list. Adds and blocks
 * share a capacity and a 252-byte text limit. The block tests also check that a refused block
 * leaves the earlier list standing, and the last one feeds randomly damaged blocks to the same
 * call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "framework/util/byte_cursor.h"
#include "tests/scenario/text/message_text_fixture.h"

namespace SORAHANE_TEST_FILE {
namespace {

using msgblock::Bytes;
using msgblock::ChoiceBlock;
using msgblock::ChoiceEntry;
using msgblock::Markup;
using msgtest::TestMessageText;
using Strings = std::vector<std::string>;

// Results seen here: 0 added, 1 null text, 2 list full, 3 text too long, -1 choices disabled. The
// two refused adds take no slot, so seven more fill the default capacity of 8.
TEST(MessageTextChoices, AddChoiceResults) {
    TestMessageText m;
    // 252 is what one size byte leaves: 255 less the size byte, the byte after it and the closing
    // zero.
    EXPECT_EQ(m.AddChoice(std::string(252, 'x').c_str()), 0);
    EXPECT_EQ(m.AddChoice(std::string(253, 'x').c_str()), 3);
    EXPECT_EQ(m.AddChoice(nullptr), 1);
    for (int i = 1; i < 8; ++i) EXPECT_EQ(m.AddChoice("c"), 0);
    EXPECT_EQ(m.AddChoice("ninth"), 2);
    EXPECT_EQ(m.ChoiceCount(), 8);
    m.SetChoicesEnabled(false);
    EXPECT_EQ(m.AddChoice("c"), -1);
    EXPECT_EQ(m.SetChoices(ChoiceBlock(0, 0, {ChoiceEntry("a")})), MessageText::kChoicesDisabled);
    EXPECT_EQ(m.ChoiceCount(), 8);
}

TEST(MessageTextChoices, CopyChoiceResults) {
    TestMessageText m;
    ASSERT_EQ(m.AddChoice("yes"), 0);
    char buffer[8];
    EXPECT_EQ(m.CopyChoice(1, buffer, sizeof buffer), 1);
    EXPECT_EQ(m.CopyChoice(-1, buffer, sizeof buffer), 1);
    // The capacity counts the closing zero, so "yes" needs 4 bytes.
    EXPECT_EQ(m.CopyChoice(0, buffer, 3), 3);
    EXPECT_EQ(m.CopyChoice(0, buffer, 4), 0);
    EXPECT_STREQ(buffer, "yes");
    EXPECT_EQ(m.GetChoice(1), nullptr);
}

// An accepted capacity empties the list; a refused one keeps both the list and the old capacity.
// The range is 0 to 255, and 0 is a valid setting under which an add finds the list full.
TEST(MessageTextChoices, CapacityIsAByteCount) {
    TestMessageText m;
    ASSERT_EQ(m.AddChoice("kept"), 0);
    // Cut to a byte, 256 would pass as 0 and -1 as 255, so the check has to come before any
    // narrowing.
    for (std::int32_t bad : {-1, 256, 0x7FFFFFFF, static_cast<std::int32_t>(0x80000000)}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(m.SetChoiceCapacity(bad), 1);
        EXPECT_EQ(m.ChoiceCapacity(), 8);
        EXPECT_EQ(m.Choices(), Strings{"kept"});
    }
    EXPECT_EQ(m.SetChoiceCapacity(2), 0);
    EXPECT_EQ(m.ChoiceCount(), 0);
    EXPECT_EQ(m.AddChoice("a"), 0);
    EXPECT_EQ(m.AddChoice("b"), 0);
    EXPECT_EQ(m.AddChoice("c"), 2);
    EXPECT_EQ(m.SetChoiceCapacity(0), 0);
    EXPECT_EQ(m.AddChoice("a"), 2);
    EXPECT_EQ(m.SetChoiceCapacity(255), 0);
    for (int i = 0; i < 255; ++i) ASSERT_EQ(m.AddChoice("n"), 0);
    EXPECT_EQ(m.AddChoice("n"), 2);
}

TEST(MessageTextChoices, BlockChoicesAndTheirFlags) {
    TestMessageText m;
    ASSERT_EQ(m.SetChoices(ChoiceBlock(1, 100, {ChoiceEntry("yes"), ChoiceEntry("no")})), 0);
    EXPECT_EQ(m.Choices(), (Strings{"yes", "no"}));
    EXPECT_EQ(m.ChoiceBlockCount(), 2);
    EXPECT_EQ(m.ChoiceFlagKind(), 1);
    EXPECT_EQ(m.ChoiceFlagBase(), 100);
    EXPECT_EQ(m.GetSelectedChoice(), MessageText::kNoChoice);
    // Selecting sets the flag at base plus choice, here 100 + 1, under the block's kind.
    m.SelectChoice(1);
    EXPECT_EQ(m.GetSelectedChoice(), 1);
    EXPECT_EQ(m.choiceFlags, (std::set<std::uint32_t>{TestMessageText::Key(1, 101)}));
    EXPECT_TRUE(m.IsChoiceTaken(1));
    EXPECT_FALSE(m.IsChoiceTaken(0));
    m.SelectChoice(2);  // past the block's count: no flag
    EXPECT_EQ(m.choiceFlags.size(), 1u);
    EXPECT_FALSE(m.IsChoiceTaken(2));

    TestMessageText noFlags;
    ASSERT_EQ(noFlags.SetChoices(ChoiceBlock(2, 100, {ChoiceEntry("a")})), 0);
    noFlags.SelectChoice(0);
    EXPECT_TRUE(noFlags.choiceFlags.empty());
    EXPECT_EQ(noFlags.GetSelectedChoice(), 0);

    // Choices added one at a time bring no block count or flags, and selecting one leaves neither
    // a selection nor a flag.
    TestMessageText added;
    ASSERT_EQ(added.AddChoice("a"), 0);
    added.SelectChoice(0);
    EXPECT_EQ(added.GetSelectedChoice(), MessageText::kNoChoice);
    EXPECT_TRUE(added.choiceFlags.empty());
}

TEST(MessageTextChoices, BlockCountIsLimitedByTheCapacity) {
    TestMessageText m;
    ASSERT_EQ(m.SetChoiceCapacity(2), 0);
    ASSERT_EQ(m.SetChoices(ChoiceBlock(0, 0, {ChoiceEntry("a"), ChoiceEntry("b"), ChoiceEntry("c")})), 0);
    EXPECT_EQ(m.Choices(), (Strings{"a", "b"}));
    // The count from the header is kept as it came, so it can exceed the entries held: 3 against
    // 2. Loops over the choices must use ChoiceCount.
    EXPECT_EQ(m.ChoiceBlockCount(), 3);
}

TEST(MessageTextChoices, VariableChoicesAreExpandedAndCutAtAWholeCharacter) {
    TestMessageText m;
    // Both long values run past the 252-byte limit. The second is one byte followed by 150 pairs,
    // 301 bytes in all, which puts a plain cut at 252 between the bytes of a pair.
    m.values[0x10] = std::string(300, 'v');
    std::string twoByte = "a";
    while (twoByte.size() < 300) twoByte += "\x83\x40";
    m.values[0x20] = twoByte;
    m.values[0x30] = "Aki";
    ASSERT_EQ(m.SetHistorySize(4), 0);
    m.SetHistoryEnabled(true);
    ASSERT_EQ(m.Set("first"), 0);
    ASSERT_EQ(m.SetChoices(ChoiceBlock(0, 0,
                                       {ChoiceEntry(Markup().Variable(0, 0x10), true),
                                        ChoiceEntry(Markup().Variable(0, 0x20), true),
                                        ChoiceEntry(Markup().Text("to ").Variable(0, 0x30).Text("!"), true)},
                                       true)),
              0);
    ASSERT_EQ(m.ChoiceCount(), 3);
    EXPECT_EQ(std::string(m.GetChoice(0)), std::string(252, 'v'));
    EXPECT_EQ(std::string(m.GetChoice(1)), twoByte.substr(0, 251));  // "a" and 125 pairs
    EXPECT_EQ(std::string(m.GetChoice(2)), "to Aki!");

    // Recorded alike, and the entry sizes still fit their byte.
    ASSERT_EQ(m.Set("second"), 0);
    ASSERT_EQ(m.ShowHistory(0), 0);
    EXPECT_EQ(std::string(m.GetChoice(0)), std::string(252, 'v'));
    EXPECT_EQ(std::string(m.GetChoice(1)).size(), 251u);
    std::vector<std::uint8_t> saved(m.HistorySaveSize());
    ByteCursor cursor(saved.data(), saved.size());
    ASSERT_EQ(m.SaveHistory(&cursor), 0);
    // This object gets a ring but does not enable its history: loading and showing need only the
    // ring.
    TestMessageText reloaded;
    ASSERT_EQ(reloaded.SetHistorySize(4), 0);
    ByteCursor reading(static_cast<const void*>(saved.data()), saved.size());
    ASSERT_EQ(reloaded.LoadHistory(&reading, 1), 0);
    ASSERT_EQ(reloaded.ShowHistory(0), 0);
    EXPECT_EQ(reloaded.Choices(), m.Choices());
}

TEST(MessageTextChoices, ChoicesMadeBeforeAMessageGoToThePreviousEntry) {
    TestMessageText m;
    ASSERT_EQ(m.SetHistorySize(8), 0);
    m.SetHistoryEnabled(true);
    ASSERT_EQ(m.Set("question"), 0);
    ASSERT_EQ(m.AddChoice("x"), 0);
    ASSERT_EQ(m.AddChoice("y"), 0);
    // Set files x and y under "question", the newest entry at that moment, before adding its own.
    ASSERT_EQ(m.Set("answer"), 0);
    EXPECT_EQ(m.Choices(), (Strings{"x", "y"}));  // still shown until a new list starts
    ASSERT_EQ(m.AddChoice("z"), 0);               // starts a new list
    EXPECT_EQ(m.Choices(), Strings{"z"});

    ASSERT_EQ(m.ShowHistory(0), 0);
    EXPECT_EQ(m.Body(), "question");
    EXPECT_EQ(m.Choices(), (Strings{"x", "y"}));
    ASSERT_EQ(m.ShowHistory(1), 0);
    EXPECT_EQ(m.Body(), "answer");
    EXPECT_EQ(m.Choices(), Strings{"z"});  // recorded when the history was opened
}

TEST(MessageTextChoices, NewestEntryWithChoicesRefusesANewList) {
    TestMessageText m;
    ASSERT_EQ(m.SetHistorySize(8), 0);
    m.SetHistoryEnabled(true);
    ASSERT_EQ(m.Set("question"), 0);
    ASSERT_EQ(m.SetChoices(ChoiceBlock(0, 0, {ChoiceEntry("a")})), 0);
    ASSERT_EQ(m.ShowNewestHistory(), 0);  // opening the history records the list
    // The newest entry already holds a list, so both ways of starting another are refused until a
    // new message adds an entry.
    EXPECT_EQ(m.AddChoice("b"), -2);
    EXPECT_EQ(m.SetChoices(ChoiceBlock(0, 0, {ChoiceEntry("b")})), MessageText::kChoicesRecorded);
    m.SetSelectedChoice(0);  // goes into that entry
    ASSERT_EQ(m.Set("next"), 0);
    EXPECT_EQ(m.AddChoice("b"), 0);
    ASSERT_EQ(m.ShowHistory(0), 0);
    EXPECT_EQ(m.GetSelectedChoice(), 0);
}

TEST(MessageTextChoices, MalformedChoiceBlocksChangeNothing) {
    struct Case {
        const char* what;
        Bytes block;
        std::uint32_t region;  // 0: the whole block
        std::int32_t result;
    };
    // The entries start at offset 5, after the header. "abc" makes 6 bytes: the size, one more
    // byte, the text and its zero. The changes below damage one of these at a time, so a size of 7
    // reaches one byte past the region.
    Bytes unterminated = ChoiceBlock(0, 0, {ChoiceEntry("abc")});
    unterminated[5 + 5] = 'd';  // the text's zero
    Bytes small = ChoiceBlock(0, 0, {ChoiceEntry("abc")});
    small[5] = 2;
    Bytes past = ChoiceBlock(0, 0, {ChoiceEntry("abc")});
    past[5] = 7;
    Bytes cutVariable = ChoiceBlock(0, 0, {ChoiceEntry(Markup().Variable(0, 0x10), true)});
    cutVariable[5] = 6;  // the entry ends inside the variable
    const Case cases[] = {
        {"shorter than the header", ChoiceBlock(0, 0, {}), 4, MessageText::kBlockMalformed},
        {"more entries than the region holds", ChoiceBlock(0, 0, {ChoiceEntry("a"), ChoiceEntry("b")}), 9, MessageText::kBlockMalformed},
        {"an entry below 3 bytes", small, 0, MessageText::kBlockMalformed},
        {"an entry past the region", past, 0, MessageText::kBlockMalformed},
        {"a text without its zero", unterminated, 0, MessageText::kBlockMalformed},
        {"a variable cut by its entry", cutVariable, 0, MessageText::kBlockMalformed},
        {"a value the lookup cannot give", ChoiceBlock(0, 0, {ChoiceEntry(Markup().Variable(0, 0x99), true)}, true), 0,
         MessageText::kInlineValueUnreadable},
    };
    TestMessageText m;
    m.values[0x10] = "v";
    ASSERT_EQ(m.SetChoices(ChoiceBlock(1, 5, {ChoiceEntry("old")})), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint32_t region = c.region ? c.region : static_cast<std::uint32_t>(c.block.size());
        EXPECT_EQ(m.SetChoiceBlock(c.block.data(), region), c.result);
        EXPECT_EQ(m.Choices(), Strings{"old"});
        EXPECT_EQ(m.ChoiceFlagBase(), 5);
    }
    // Each shorter region of a good block must be refused, even one that ends exactly between the
    // entries, because the header still counts two. The variable's address is readable here, so
    // only the length can fail.
    const Bytes good = ChoiceBlock(0, 0, {ChoiceEntry("yes"), ChoiceEntry(Markup().Variable(0, 0x10), true)}, true);
    for (std::uint32_t region = 0; region < good.size(); ++region) {
        SCOPED_TRACE(region);
        EXPECT_EQ(m.SetChoiceBlock(good.data(), region), MessageText::kBlockMalformed);
        EXPECT_EQ(m.Choices(), Strings{"old"});
    }
}

TEST(MessageTextChoices, MutatedChoiceBlocks) {
    // One object lives through all rounds, so a block meets the list left by an earlier one.
    TestMessageText m;
    m.values[0x10] = std::string(260, 'v');
    const Bytes good = ChoiceBlock(0, 3,
                                   {ChoiceEntry("yes"), ChoiceEntry(Markup().Text("\x83\x40").Variable(0, 0x10), true),
                                    ChoiceEntry(Markup().Text("pad"), false, 4)},
                                   true);
    // A fixed seed makes a failing round repeatable.
    std::mt19937 random(5402);
    for (int round = 0; round < 1500; ++round) {
        Bytes block = good;
        // One to three writes, roughly a quarter forced to zero, which ends texts early and
        // empties sizes and counts.
        for (int i = 0, n = 1 + static_cast<int>(random() % 3); i < n; ++i) {
            block[random() % block.size()] = static_cast<std::uint8_t>(random() % 4 == 0 ? 0 : random());
        }
        const std::int32_t r = m.SetChoiceBlock(block.data(), static_cast<std::uint32_t>(block.size()));
        // Damage may also land where it does no harm, so success is allowed; what must hold then
        // are the limits on count and text length.
        ASSERT_TRUE(r == 0 || r == MessageText::kBlockMalformed || r == MessageText::kInlineValueUnreadable) << r;
        ASSERT_LE(m.ChoiceCount(), m.ChoiceCapacity());
        for (std::int32_t i = 0; i < m.ChoiceCount(); ++i) {
            ASSERT_NE(m.GetChoice(i), nullptr);
            ASSERT_LE(std::strlen(m.GetChoice(i)), MessageText::kMaxChoiceBytes);
        }
    }
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
