// The message text's copy of its body, the read state scripts give each message, and what the
// last save or load of the history left for scripts to read (its entries, its bytes and the
// status word).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/util/byte_cursor.h"
#include "tests/scenario/text/message_text_fixture.h"

namespace {

using msgtest::TestMessageText;

// This character occurs in none of the texts used here, so a byte that still holds it was not
// written.
constexpr char kUntouched = '~';

// CopyText returns the bytes copied without the zero and steps back to a whole character when the
// size cuts one. With size 4, three bytes are left for text; the third would be the lead byte 0x82
// alone, so the result is 2 and "ab" is copied.
TEST(MessageTextCopy, CopiesTheBodyWithinTheSizeAtAWholeCharacter) {
    TestMessageText m;
    // "ab", a two-byte character, "<3>": eight bytes and the zero; the markup stays.
    ASSERT_EQ(0, m.Set("#Name$ab\x82\xA0<3>"));
    const struct {
        const char* name;
        std::uint32_t size;
        std::int32_t result;
        std::string copied;  // with its zero; the bytes after it stay untouched
    } cases[] = {
        {"size 0 writes nothing", 0, 0, ""},
        {"size 1 holds the zero alone", 1, 0, std::string(1, '\0')},
        {"a cut that would split the two-byte character", 4, 2, std::string("ab\0", 3)},
        {"a cut right before it", 3, 2, std::string("ab\0", 3)},
        {"a cut after it", 5, 4, std::string("ab\x82\xA0\0", 5)},
        {"the exact size", 8, 7, std::string("ab\x82\xA0<3>\0", 8)},
        {"room to spare", 12, 7, std::string("ab\x82\xA0<3>\0", 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[16];
        std::memset(buffer, kUntouched, sizeof buffer);
        EXPECT_EQ(c.result, m.CopyText(buffer, c.size));
        // Comparing by length takes the zero into the comparison, which a C string compare would
        // stop at.
        EXPECT_EQ(c.copied, std::string(buffer, c.copied.size()));
        EXPECT_EQ(kUntouched, buffer[c.copied.size()]);
    }
    EXPECT_EQ(0, m.CopyText(nullptr, 8));
}

TEST(MessageTextCopy, WithoutAMessageNothingIsWritten) {
    TestMessageText m;
    char buffer[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
    EXPECT_EQ(-1, m.CopyText(buffer, sizeof buffer));
    EXPECT_EQ(kUntouched, buffer[0]);
    ASSERT_EQ(0, m.Set("x"));
    // Releasing the buffers leads back to the state without a message, so the result is -1 again
    // and not 0.
    m.ReleaseBuffers();
    EXPECT_EQ(-1, m.CopyText(buffer, sizeof buffer));
    EXPECT_EQ(kUntouched, buffer[0]);
}

TEST(MessageTextReadState, EachTextBlockTakesTheDefaultAndNothingElseChangesIt) {
    TestMessageText m;
    ASSERT_EQ(0, m.SetHistorySize(4));
    m.SetHistoryEnabled(true);
    ASSERT_EQ(0, m.Set("first", 1, 3));
    EXPECT_EQ(0, m.ReadState());
    m.SetDefaultReadState(7);
    EXPECT_EQ(0, m.ReadState()) << "the current message keeps its state";
    // The flag is set before the block, so AlreadyRead() is true while ReadState() comes from the
    // default: the two are kept apart.
    m.readFlags.insert(TestMessageText::Key(1, 4));
    ASSERT_EQ(0, m.Set("second", 1, 4));
    EXPECT_EQ(7, m.ReadState());
    EXPECT_TRUE(m.AlreadyRead()) << "the read flags stay the flags'";
    // The default changes before the refused block. If a refusal took the default, the state would
    // turn from 7 to 2.
    m.SetDefaultReadState(2);
    const msgblock::Bytes cut = {1, 4, 0, 'x'};  // no zero before the region's end
    EXPECT_EQ(MessageText::kBlockMalformed, m.Set(cut));
    EXPECT_EQ(7, m.ReadState());
    // The entry shown was set while the default was still 0, yet the state stays 7: going back in
    // the history brings no state with it.
    ASSERT_EQ(0, m.ShowOldestHistory());
    EXPECT_EQ(7, m.ReadState());
    ASSERT_EQ(0, m.Set("third"));
    EXPECT_EQ(2, m.ReadState());
}

// The room is the exact size of the buffer, so a test can make a save fail by asking for one byte
// less.
std::int32_t SaveInto(TestMessageText& m, std::size_t room) {
    std::vector<std::uint8_t> out(room);
    ByteCursor cursor(out.data(), out.size());
    return m.SaveHistory(&cursor);
}

TEST(MessageTextSnapshot, TheLastSaveLeavesItsEntriesBytesAndStatus) {
    TestMessageText m;
    EXPECT_EQ(0u, m.SnapshotEntries());
    EXPECT_EQ(0u, m.SnapshotBytes());
    EXPECT_EQ(0, m.Status());

    EXPECT_EQ(0, SaveInto(m, 4)) << "a disabled ring saves its empty record";
    EXPECT_EQ(0u, m.SnapshotEntries());
    EXPECT_EQ(4u, m.SnapshotBytes());

    ASSERT_EQ(0, m.SetHistorySize(4));
    m.SetHistoryEnabled(true);
    // The ring holds four entries, so all three texts stay and the count below is 3.
    for (const char* text : {"#A$one", "two", "three"}) ASSERT_EQ(0, m.Set(text));
    const std::uint32_t size = m.HistorySaveSize();
    EXPECT_EQ(0, SaveInto(m, size));
    EXPECT_EQ(3u, m.SnapshotEntries());
    EXPECT_EQ(size, m.SnapshotBytes());
    EXPECT_EQ(0, m.Status());

    // One byte short gives 2. The status takes the result of the failed save, while the entries
    // and bytes still describe the save before it.
    EXPECT_EQ(2, SaveInto(m, size - 1));
    EXPECT_EQ(2, m.Status());
    EXPECT_EQ(3u, m.SnapshotEntries()) << "a save that did not fit keeps the last values";
    EXPECT_EQ(size, m.SnapshotBytes());
    EXPECT_EQ(1, m.SaveHistory(nullptr));
    EXPECT_EQ(1, m.Status());
}

TEST(MessageTextSnapshot, LoadsSetTheStatusAndAParseAloneChangesNothing) {
    TestMessageText m;
    ASSERT_EQ(0, m.SetHistorySize(4));
    m.SetHistoryEnabled(true);
    // The record holds two entries. Without its last byte it ends inside the record, which a load
    // reports as 2.
    const msgblock::Bytes good = msgblock::HistoryRecord({{}, {}});
    msgblock::Bytes cut = good;
    cut.pop_back();

    ByteCursor bad(static_cast<const void*>(cut.data()), cut.size());
    EXPECT_EQ(2, m.LoadHistory(&bad, 1));
    EXPECT_EQ(2, m.Status());

    ByteCursor fine(static_cast<const void*>(good.data()), good.size());
    EXPECT_EQ(0, m.LoadHistory(&fine, 1));
    EXPECT_EQ(0, m.Status());
    EXPECT_EQ(2, m.HistoryEntryCount());

    // The program's restore parses first and commits only when everything read.
    EXPECT_EQ(1, m.SaveHistory(nullptr));
    // The status is 1 from the save above, a value that neither the failing parse (2) nor the
    // commit (0) gives. It therefore shows that the parse left it alone and that the commit set
    // it.
    ByteCursor parsedBad(static_cast<const void*>(cut.data()), cut.size());
    MessageText::ParsedHistory parsed;
    EXPECT_EQ(2, m.ParseHistory(&parsedBad, true, &parsed));
    EXPECT_EQ(1, m.Status());
    ByteCursor parsedGood(static_cast<const void*>(good.data()), good.size());
    ASSERT_EQ(0, m.ParseHistory(&parsedGood, true, &parsed));
    m.CommitHistory(std::move(parsed));
    EXPECT_EQ(0, m.Status());
}

}  // namespace
