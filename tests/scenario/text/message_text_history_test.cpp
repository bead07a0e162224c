/*
 * Follows messages into a ring of past entries and back out again. Setting a message while the
 * ring exists and is enabled adds an entry, and the oldest one drops out when the ring is full;
 * showing an entry makes it the current text with its choices and read state. Saving writes the
 * ring as a counted record, and loading parses a record in full before it replaces the ring, so a
 * damaged one changes nothing. The helpers build rings, save and load through byte cursors and
 * list the bodies, and the later tests cut and damage records.
 */
#include <gtest/gtest.h>

#include <climits>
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
using msgblock::HistoryRecord;
using msgblock::HistoryRecordEntry;
using msgtest::TestMessageText;
using Strings = std::vector<std::string>;

// ASSERT in a helper returns from the helper only, so a failed size would let the calling test go
// on.
void MakeRing(TestMessageText& m, std::int32_t size) {
    ASSERT_EQ(m.SetHistorySize(size), 0);
    m.SetHistoryEnabled(true);
}

// Messages "m0" .. "m<count - 1>", each with the read flag kind 1 and index i.
void AddMessages(TestMessageText& m, int count, int first = 0) {
    for (int i = first; i < first + count; ++i) {
        // The part between # and $ becomes the speaker name: i = 2 gives name "N2" and body "m2".
        ASSERT_EQ(m.Set("#N" + std::to_string(i) + "$m" + std::to_string(i), 1, static_cast<std::uint16_t>(i)), 0);
    }
}

// EXPECT is used because the ASSERT macros need a function returning void.
Bytes Save(TestMessageText& m) {
    Bytes out(m.HistorySaveSize());
    ByteCursor cursor(out.data(), out.size());
    EXPECT_EQ(m.SaveHistory(&cursor), 0);
    EXPECT_EQ(cursor.Remaining(), 0u);  // the size is the bytes written
    return out;
}

// A refused load leaves the cursor where it was, so consumed is then 0; a good one moves it past
// the record and no further.
std::int32_t Load(TestMessageText& m, const Bytes& record, bool apply = true, std::size_t* consumed = nullptr) {
    ByteCursor cursor(static_cast<const void*>(record.data()), record.size());
    const std::int32_t r = m.LoadHistory(&cursor, apply ? 1 : 0);
    if (consumed) *consumed = record.size() - cursor.Remaining();
    return r;
}

// Reading the bodies moves the view: the last entry is the shown one afterwards, and a list still
// waiting is recorded in the newest entry.
Strings Bodies(TestMessageText& m) {
    Strings out;
    for (std::int32_t i = 0; i < m.HistoryEntryCount(); ++i) {
        EXPECT_EQ(m.ShowHistory(i), 0);
        out.push_back(m.Body());
    }
    return out;
}

TEST(MessageTextHistory, RingKeepsTheNewestMessages) {
    TestMessageText m;
    MakeRing(m, 8);
    // Ten messages in eight slots: m0 and m1 are gone, so entry 0 is m2 and entry 7 is m9.
    AddMessages(m, 10);
    EXPECT_EQ(m.HistoryEntryCount(), 8);
    EXPECT_EQ(m.CurrentEntry(), 7);
    ASSERT_EQ(m.ShowOldestHistory(), 0);  // the ring has wrapped: entry 0 lies before writePos
    EXPECT_EQ(m.Body(), "m2");
    EXPECT_EQ(m.Name(), "N2");
    EXPECT_EQ(m.ShowPreviousHistory(), -1);
    EXPECT_EQ(Bodies(m), (Strings{"m2", "m3", "m4", "m5", "m6", "m7", "m8", "m9"}));
    EXPECT_EQ(m.ShowNextHistory(), -1);
    EXPECT_FALSE(m.HasLaterEntry());
    EXPECT_TRUE(m.HasEarlierEntry());
}

TEST(MessageTextHistory, MovesClamp) {
    TestMessageText m;
    MakeRing(m, 8);
    AddMessages(m, 10);
    struct Case {
        const char* what;
        std::int32_t (*move)(TestMessageText&);
        std::int32_t entry;
    };
    // The cases build on each other: from 7, back 3 gives 4, and the later moves start from where
    // the one before ended. The INT_MIN and INT_MAX moves need a clamp that does not overflow when
    // it adds the step to the entry.
    const Case cases[] = {
        {"at below the ring", [](TestMessageText& t) { return t.ShowHistoryAt(-5); }, 0},
        {"at past the ring", [](TestMessageText& t) { return t.ShowHistoryAt(100); }, 7},
        {"move back 3", [](TestMessageText& t) { return t.MoveHistory(-3); }, 4},
        {"move back far", [](TestMessageText& t) { return t.MoveHistory(INT_MIN); }, 0},
        {"move on far", [](TestMessageText& t) { return t.MoveHistory(INT_MAX); }, 7},
        {"previous", [](TestMessageText& t) { return t.ShowPreviousHistory(); }, 6},
        {"next", [](TestMessageText& t) { return t.ShowNextHistory(); }, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.move(m), 0);
        EXPECT_EQ(m.CurrentEntry(), c.entry);
        EXPECT_EQ(m.Body(), "m" + std::to_string(c.entry + 2));
    }
    // ShowHistory takes an exact index and refuses others, unlike ShowHistoryAt, which clamps.
    EXPECT_EQ(m.ShowHistory(8), -1);
    EXPECT_EQ(m.ShowHistory(-1), -1);

    TestMessageText empty;
    MakeRing(empty, 4);
    // With no entry there is nothing to clamp to, so even the clamping moves fail.
    EXPECT_EQ(empty.ShowOldestHistory(), -1);
    EXPECT_EQ(empty.ShowNewestHistory(), -1);
    EXPECT_EQ(empty.ShowHistoryAt(0), -1);
    EXPECT_EQ(empty.MoveHistory(1), -1);
}

TEST(MessageTextHistory, MessagesEnterOnlyAnEnabledRing) {
    TestMessageText m;
    AddMessages(m, 2);  // no ring
    EXPECT_EQ(m.HistoryEntryCount(), 0);
    ASSERT_EQ(m.SetHistorySize(4), 0);
    AddMessages(m, 2);  // not enabled
    EXPECT_EQ(m.HistoryEntryCount(), 0);
    m.SetHistoryEnabled(true);
    AddMessages(m, 1);
    EXPECT_EQ(m.HistoryEntryCount(), 1);
    ASSERT_EQ(m.SetHistorySize(0), 0);
    EXPECT_EQ(m.HistoryEntryCount(), 0);
    EXPECT_EQ(m.HistoryCapacity(), 0);
    AddMessages(m, 1);
    EXPECT_EQ(m.HistoryEntryCount(), 0);
}

TEST(MessageTextHistory, ShownEntryBringsItsChoicesAndReadState) {
    TestMessageText m;
    MakeRing(m, 8);
    ASSERT_EQ(m.Set("question", 1, 5), 0);
    ASSERT_EQ(m.SetChoices(ChoiceBlock(0, 10, {ChoiceEntry("yes"), ChoiceEntry("no")})), 0);
    m.SelectChoice(1);
    m.Set("a&", 1, 5);  // nothing: the same read flag is marked when the next message is read
    m.SkipToStop();
    ASSERT_EQ(m.Set("later", 1, 6), 0);
    EXPECT_FALSE(m.AlreadyRead());

    // One show means one rewind, and the cursor is back at the start of the text, so Rest equals
    // Body.
    const int rewinds = m.rewinds;
    ASSERT_EQ(m.ShowHistory(0), 0);
    EXPECT_EQ(m.rewinds, rewinds + 1);
    EXPECT_EQ(m.Body(), "question");
    EXPECT_EQ(m.Rest(), "question");
    // Flag 5 was clear when this entry was set and got marked later, so the read state follows the
    // flag and is not a copy from that time.
    EXPECT_TRUE(m.AlreadyRead());
    EXPECT_EQ(m.ReadFlagIndex(), 5);
    EXPECT_EQ(m.Choices(), (Strings{"yes", "no"}));
    EXPECT_EQ(m.GetSelectedChoice(), 1);
    EXPECT_EQ(m.ChoiceFlagKind(), 0);
    EXPECT_EQ(m.ChoiceFlagBase(), 10);

    ASSERT_EQ(m.ShowHistory(2), 0);
    EXPECT_EQ(m.Body(), "later");
    EXPECT_FALSE(m.AlreadyRead());
    EXPECT_EQ(m.ChoiceCount(), 0);
    EXPECT_EQ(m.GetSelectedChoice(), MessageText::kNoChoice);
    EXPECT_EQ(m.ChoiceFlagKind(), MessageText::kNoChoiceFlags);
}

// The shown message is a copy: the ring may change under it.
TEST(MessageTextHistory, ShownEntryOutlivesTheRing) {
    TestMessageText m;
    MakeRing(m, 2);
    AddMessages(m, 2);
    ASSERT_EQ(m.ShowHistory(0), 0);
    AddMessages(m, 2, 5);  // both slots replaced
    ASSERT_EQ(m.ShowHistory(0), 0);
    m.ClearHistory();
    EXPECT_EQ(m.Body(), "m5");
    ASSERT_EQ(m.SetHistorySize(3), 0);
    EXPECT_EQ(m.Name(), "N5");
}

TEST(MessageTextHistory, SaveThenLoadIntoASmallerRingKeepsTheNewest) {
    TestMessageText m;
    MakeRing(m, 8);
    AddMessages(m, 5);
    ASSERT_EQ(m.SetChoices(ChoiceBlock(1, 7, {ChoiceEntry("yes"), ChoiceEntry(msgblock::Markup().Text("pad"), false, 3)})), 0);
    m.SelectChoice(0);
    // This sixth message files the choices under m4, which is entry 4 here and entry 2 once the
    // smaller ring has dropped m0 and m1.
    AddMessages(m, 1, 5);
    const Bytes record = Save(m);

    TestMessageText small;
    MakeRing(small, 4);
    std::size_t consumed = 0;
    ASSERT_EQ(Load(small, record, true, &consumed), 0);
    EXPECT_EQ(consumed, record.size());
    EXPECT_EQ(small.HistoryEntryCount(), 4);
    EXPECT_EQ(small.CurrentEntry(), 3);
    EXPECT_EQ(Bodies(small), (Strings{"m2", "m3", "m4", "m5"}));
    ASSERT_EQ(small.ShowHistory(2), 0);
    EXPECT_EQ(small.Name(), "N4");
    EXPECT_EQ(small.ReadFlagIndex(), 4);
    EXPECT_EQ(small.Choices(), (Strings{"yes", "pad"}));
    EXPECT_EQ(small.GetSelectedChoice(), 0);
    EXPECT_EQ(small.ChoiceFlagBase(), 7);

    // The ring is full: the next message replaces the oldest.
    AddMessages(small, 1, 9);
    EXPECT_EQ(Bodies(small), (Strings{"m3", "m4", "m5", "m9"}));

    // Loading the same record into a bigger ring gives the same bytes back.
    TestMessageText big;
    MakeRing(big, 8);
    ASSERT_EQ(Load(big, record), 0);
    EXPECT_EQ(Save(big), record);
    AddMessages(big, 1, 9);
    EXPECT_EQ(big.HistoryEntryCount(), 7);
}

TEST(MessageTextHistory, SavedRecordLayout) {
    TestMessageText m;
    MakeRing(m, 4);
    ASSERT_EQ(m.Set("#Ak$Hi", 1, 0x0203), 0);
    ASSERT_EQ(m.SetChoices(ChoiceBlock(0, 0x0405, {ChoiceEntry("y")})), 0);
    ASSERT_EQ(m.Set("x", 0, 0), 0);
    HistoryRecordEntry first;
    first.named = true;
    first.name = "Ak";
    first.text = "Hi";
    first.readFlagKind = 1;
    first.readFlagIndex = 0x0203;
    first.choices = ChoiceEntry("y");
    first.choiceCount = 1;
    first.choiceFlagKind = 0;
    first.choiceFlagBase = 0x0405;
    HistoryRecordEntry second;
    second.text = "x";
    EXPECT_EQ(Save(m), HistoryRecord({first, second}));
    // Four bytes of count, then per entry 15 fixed bytes (three 4-byte sizes and 3 bytes of read
    // flag) plus its texts with their zeros. The first entry adds 3 for the name, 3 for the text,
    // 4 for the choice and 8 more that come only with choices; in all 4 + 33 + 17 = 54.
    EXPECT_EQ(m.HistorySaveSize(), 4u + (15 + 3 + 3 + 4 + 8) + (15 + 2));

    // A disabled history and a missing ring both still write the four-byte count, set to zero.
    m.SetHistoryEnabled(false);
    EXPECT_EQ(Save(m), (Bytes{0, 0, 0, 0}));
    TestMessageText none;
    EXPECT_EQ(Save(none), (Bytes{0, 0, 0, 0}));
}

TEST(MessageTextHistory, SaveNeedsRoomForTheWholeRecord) {
    TestMessageText m;
    MakeRing(m, 4);
    AddMessages(m, 2);
    // One byte too few. The fill value reveals any write, so the room has to be checked before the
    // first byte goes out.
    Bytes out(m.HistorySaveSize() - 1, 0xAB);
    ByteCursor cursor(out.data(), out.size());
    EXPECT_EQ(m.SaveHistory(&cursor), 2);
    EXPECT_EQ(cursor.Remaining(), out.size());
    EXPECT_EQ(out, Bytes(out.size(), 0xAB));
    EXPECT_EQ(m.SaveHistory(nullptr), 1);
    EXPECT_EQ(m.LoadHistory(nullptr, 1), 1);
}

TEST(MessageTextHistory, LoadWithoutApplyReadsPastAndEmpties) {
    TestMessageText source;
    MakeRing(source, 4);
    AddMessages(source, 3);
    Bytes record = Save(source);
    record.push_back(0x77);  // what follows the record in a save file

    TestMessageText m;
    MakeRing(m, 4);
    AddMessages(m, 2);
    std::size_t consumed = 0;
    // Even without applying, the entries must be walked, since that is what places the cursor at
    // the next data in the file; the old ring is emptied all the same.
    ASSERT_EQ(Load(m, record, false, &consumed), 0);
    EXPECT_EQ(consumed, record.size() - 1);
    EXPECT_EQ(m.HistoryEntryCount(), 0);

    TestMessageText noRing;
    AddMessages(noRing, 1);
    ASSERT_EQ(Load(noRing, record, true, &consumed), 0);
    EXPECT_EQ(consumed, record.size() - 1);
    EXPECT_EQ(noRing.HistoryEntryCount(), 0);
}

TEST(MessageTextHistory, ParseChangesNothingUntilCommitted) {
    TestMessageText source;
    MakeRing(source, 4);
    AddMessages(source, 3, 10);
    const Bytes record = Save(source);

    TestMessageText m;
    MakeRing(m, 4);
    AddMessages(m, 1);
    // Parsing fills a separate object and moves the cursor, while the ring still shows m0; the
    // commit then takes that object over by move, so parsed is not to be reused.
    MessageText::ParsedHistory parsed;
    ByteCursor cursor(static_cast<const void*>(record.data()), record.size());
    ASSERT_EQ(m.ParseHistory(&cursor, true, &parsed), 0);
    EXPECT_EQ(cursor.Remaining(), 0u);
    EXPECT_EQ(Bodies(m), Strings{"m0"});
    m.CommitHistory(std::move(parsed));
    EXPECT_EQ(Bodies(m), (Strings{"m10", "m11", "m12"}));
}

TEST(MessageTextHistory, DamagedRecordsAreRefusedWhole) {
    HistoryRecordEntry good;
    good.named = true;
    good.name = "N";
    good.text = "text";
    good.choices = ChoiceEntry("a");
    good.choiceCount = 1;
    good.choiceFlagKind = 0;
    // The damaged entry comes second, so a loader that stored entries as it read them would leave
    // the good first one behind.
    auto with = [&](auto change) {
        HistoryRecordEntry e = good;
        change(e);
        return HistoryRecord({good, e});
    };
    // Offsets in a record of one good entry: count at 0, name size at 4, name at 8 with its zero
    // at 9, text size at 10, text at 14 with its zero at 18, read flag at 19, choices size at 22.
    // Numbers are little-endian, so 0x40 at offset 3 turns the count 1 into 0x40000001.
    auto patched = [&](std::size_t at, std::uint8_t value) {
        Bytes b = HistoryRecord({good});
        b[at] = value;
        return b;
    };
    struct Case {
        const char* what;
        Bytes record;
    };
    Bytes moreEntries = HistoryRecord({good});
    moreEntries[0] = 2;
    const Case cases[] = {
        {"a count past the entries", moreEntries},
        {"a count no record could hold", patched(3, 0x40)},
        {"a name size past the end", patched(4, 0xF0)},
        {"a name without its zero", patched(9, 'x')},
        {"a name with a zero inside", with([](HistoryRecordEntry& e) { e.name = std::string("a\0b", 3); })},
        {"a text without its zero", patched(18, 'x')},
        {"a text size past the end", patched(10, 0xF0)},
        {"a choices size past the end", patched(22, 0xF0)},
        {"a choice entry below 3 bytes", with([](HistoryRecordEntry& e) { e.choices[0] = 2; })},
        {"a choice entry past its list", with([](HistoryRecordEntry& e) { e.choices[0] = 9; })},
        {"a choice text without its zero", with([](HistoryRecordEntry& e) { e.choices[3] = 'z'; })},
        {"a count that is not the entries'", with([](HistoryRecordEntry& e) { e.choiceCount = 2; })},
        {"a count of nothing", with([](HistoryRecordEntry& e) { e.choiceCount = 0; })},
    };
    TestMessageText m;
    MakeRing(m, 4);
    AddMessages(m, 2);
    ASSERT_EQ(Load(m, HistoryRecord({good, good})), 0);  // the good record reads
    AddMessages(m, 2);
    const Strings before = Bodies(m);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t consumed = 1;
        EXPECT_EQ(Load(m, c.record, true, &consumed), 2);
        EXPECT_EQ(consumed, 0u);
        EXPECT_EQ(Bodies(m), before);
    }
}

TEST(MessageTextHistory, EveryCutOfARecordIsRefused) {
    TestMessageText source;
    MakeRing(source, 4);
    AddMessages(source, 2);
    ASSERT_EQ(source.SetChoices(ChoiceBlock(0, 1, {ChoiceEntry("yes"), ChoiceEntry("no")})), 0);
    // The zeros test that the text is measured by its stored size; in a name, by contrast, an
    // inner zero makes the record bad.
    ASSERT_EQ(source.Set(msgblock::TextBlock(0, 0, msgblock::Markup().Text("a").DataBlock(1, std::string("\0\0", 2)).Text("b"))), 0);
    const Bytes record = Save(source);

    TestMessageText m;
    MakeRing(m, 4);
    AddMessages(m, 1, 7);
    for (std::size_t size = 0; size < record.size(); ++size) {
        SCOPED_TRACE(size);
        const Bytes cut(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_EQ(Load(m, cut), 2);
        EXPECT_EQ(Bodies(m), Strings{"m7"});
    }
    ASSERT_EQ(Load(m, record), 0);
    ASSERT_EQ(m.ShowNewestHistory(), 0);
    EXPECT_EQ(m.TextSize(), 13);  // the data block's zeros are part of the text
}

TEST(MessageTextHistory, MutatedRecords) {
    TestMessageText source;
    MakeRing(source, 8);
    AddMessages(source, 3);
    ASSERT_EQ(source.SetChoices(ChoiceBlock(0, 1, {ChoiceEntry("yes"), ChoiceEntry("no")})), 0);
    ASSERT_EQ(source.Set("#A\\B$<1>x$&y<\"q\">"), 0);
    const Bytes record = Save(source);
    std::mt19937 random(5403);
    int loaded = 0;
    for (int round = 0; round < 1500; ++round) {
        Bytes damaged = record;
        for (int i = 0, n = 1 + static_cast<int>(random() % 3); i < n; ++i) {
            // Small numbers and 0xFF are favoured because they hit counts and sizes harder than
            // evenly random bytes would.
            const std::uint8_t values[] = {0, 1, 2, 3, 0xFF, static_cast<std::uint8_t>(random())};
            damaged[random() % damaged.size()] = values[random() % sizeof values];
        }
        TestMessageText m;
        MakeRing(m, 4);
        const std::int32_t r = Load(m, damaged);
        ASSERT_TRUE(r == 0 || r == 2) << r;
        if (r != 0) {
            ASSERT_EQ(m.HistoryEntryCount(), 0);
            continue;
        }
        ++loaded;
        for (std::int32_t i = 0; i < m.HistoryEntryCount(); ++i) {
            ASSERT_EQ(m.ShowHistory(i), 0);
            // The step limit keeps a text whose cursor stops advancing from hanging the test.
            for (int step = 0; m.Cursor() && step < 100; ++step) {
                const std::int32_t token = m.NextToken();
                if (token == MessageText::kTokenEnd || token == MessageText::kTokenBad) break;
            }
            char name[64];
            m.CopyName(name, sizeof name, 1);
        }
        Save(m);  // the save size agrees with what is written
    }
    // Without at least one record that loads, the token walk above would never run and the test
    // would pass for nothing.
    EXPECT_GT(loaded, 0);
}

TEST(MessageTextHistory, ReleaseBuffersFreesEverything) {
    TestMessageText m;
    MakeRing(m, 4);
    AddMessages(m, 2);
    ASSERT_EQ(m.AddChoice("a"), 0);
    m.NextToken();
    // Releasing drops the texts, entries and choices but not the ring's size or its enabled state,
    // so a message set afterwards is recorded without calling SetHistorySize again.
    m.ReleaseBuffers();
    EXPECT_EQ(m.Text(), nullptr);
    EXPECT_EQ(m.Cursor(), nullptr);
    EXPECT_EQ(m.SpeakerName(), nullptr);
    EXPECT_EQ(m.HistoryEntryCount(), 0);
    EXPECT_EQ(m.ChoiceCount(), 0);
    EXPECT_EQ(m.NextToken(), MessageText::kTokenBad);
    AddMessages(m, 1);  // the ring is still there
    EXPECT_EQ(m.HistoryEntryCount(), 1);
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
