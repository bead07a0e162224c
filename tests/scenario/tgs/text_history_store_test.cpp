// The text history store: the ring and its resizing, the choice protocol and the taken choice
// by sequence number, texts cut at a whole character at every length around the limits,
// snapshots in drawing order with their field images at their offsets, saving a range, and
// loading whole or not at all (hand-built records, every cut length, fixed-seed damaged copies).
#include "scenario/tgs/text_history_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "framework/util/byte_cursor.h"
#include "tests/support/text_history_writer.h"

namespace SORAHANE_TEST_FILE {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::TextHistoryWriter;

// The highest possible sequence number, so a range from 0 to it takes in every entry.
constexpr std::uint32_t kAll = 0xFFFFFFFFu;

// SaveSize and Save must be given the same range: the buffer is sized by the first and has to be
// filled to its last byte by the second.
Bytes SaveRange(TextHistoryStore& store, std::uint32_t first = 0, std::uint32_t last = kAll) {
    Bytes out(store.SaveSize(first, last));
    // The cast to a non-const pointer makes this a cursor that Save can write to. With one made
    // over const bytes Save returns 1.
    ByteCursor cursor(static_cast<void*>(out.data()), out.size());
    EXPECT_EQ(0, store.Save(&cursor, first, last));
    EXPECT_EQ(0u, cursor.Remaining()) << "SaveSize is exactly what Save writes";
    return out;
}

// The count put in left tells the outcomes apart: 0 once a whole ring has been read, the full size
// when the load was refused and the cursor stayed where it was.
std::int32_t LoadBytes(TextHistoryStore& store, const Bytes& bytes, std::int32_t keep = 1,
                       std::size_t* left = nullptr) {
    ByteCursor cursor(static_cast<const void*>(bytes.data()), bytes.size());
    const std::int32_t code = store.Load(&cursor, keep);
    if (left) *left = cursor.Remaining();
    return code;
}

void AddLine(TextHistoryStore& store, const std::string& text, const char* name = nullptr,
             const char* voice = nullptr) {
    // The 20 and the 1 return as the last two numbers of the saved text line, which the range test
    // compares. A failed assertion here leaves only this helper, and the calling test goes on.
    ASSERT_EQ(0, store.AddTextLine(text.c_str(), static_cast<std::uint32_t>(text.size()), 20,
                                   name, voice, 1));
}

// The message of a text line without its two closing zeros.
std::string Message(const HistoryEntry* e) {
    // A missing entry or a message too short for its zeros gives a marker text, so the comparison
    // fails with a readable message instead of reading through null.
    if (!e || e->message.size() < 2) return "<none>";
    return e->message.substr(0, e->message.size() - 2);
}

// A ring of capacity 4 that has wrapped, holding every kind (sequences 2..5).
void FillMixed(TextHistoryStore& store) {
    // Six entries go into four places, so "zero" and "one" (0 and 1) drop out. What stays is the
    // voiced line as 2, the choice list as 3, the snapshot as 4 and the line with an empty message
    // as 5.
    store.Resize(4);
    AddLine(store, "zero");
    AddLine(store, "one", "Aoi");
    AddLine(store, "two \x82\xa0", "Aoi", "v_001");
    ASSERT_EQ(0, store.BeginChoiceList(2));
    ASSERT_EQ(0, store.AddChoice("go left", 1));
    ASSERT_EQ(0, store.AddChoice("go right", 0));
    std::uint32_t sequence = 0;
    ASSERT_EQ(0, store.EndChoiceList(&sequence));
    // The list has to be closed first, since EndChoiceList is what hands out the number used here.
    ASSERT_TRUE(store.SetTakenChoice(sequence, 1));
    HistoryBackground background;
    background.name = "BG01";
    background.fields.colour = 0x112233;
    // Only the middle slot gets a name and a valid position, so the snapshot holds one sprite. Its
    // saved x is 600 - 100 = 500.
    HistorySlot slots[3];
    slots[1].name = "CH_A";
    slots[1].positionValid = true;
    slots[1].x = 600;
    slots[1].anchorX = 100;
    ASSERT_EQ(0, store.AddSceneSnapshot(&background, nullptr, slots, nullptr));
    AddLine(store, "", nullptr, "v_002");
}

TEST(TextHistoryStore, AFullRingKeepsTheNewestEntries) {
    TextHistoryStore store;
    store.Resize(3);
    for (int i = 1; i <= 5; ++i) AddLine(store, "line " + std::to_string(i));
    ASSERT_EQ(3, store.Count());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ("line " + std::to_string(i + 3), Message(store.Entry(i)));
        EXPECT_EQ(static_cast<std::uint32_t>(i + 2), store.Entry(i)->sequence);
    }
    EXPECT_EQ(nullptr, store.Entry(3));
    EXPECT_EQ(nullptr, store.Entry(-1));
}

TEST(TextHistoryStore, ResizingKeepsTheNewestInOrder) {
    struct Case {
        const char* name;
        int capacity;
        int added;
        int newCapacity;
        // The numbers of the lines that must remain, oldest first. Eight lines in a ring of 5
        // leave 4 to 8, and resizing that to 3 leaves 6, 7 and 8.
        std::vector<int> kept;
    };
    const Case cases[] = {
        {"10 entries into 4", 10, 10, 4, {7, 8, 9, 10}},
        {"a wrapped ring into 3", 5, 8, 3, {6, 7, 8}},
        {"a wrapped ring into more room", 3, 5, 6, {3, 4, 5}},
        {"0 frees everything", 3, 2, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextHistoryStore store;
        store.Resize(c.capacity);
        for (int i = 1; i <= c.added; ++i) AddLine(store, std::to_string(i));
        store.Resize(c.newCapacity);
        EXPECT_EQ(c.newCapacity, store.Capacity());
        ASSERT_EQ(static_cast<int>(c.kept.size()), store.Count());
        for (std::size_t i = 0; i < c.kept.size(); ++i)
            EXPECT_EQ(std::to_string(c.kept[i]), Message(store.Entry(static_cast<int>(i))));
        // The next entry goes after the kept ones.
        if (c.newCapacity > 0) {
            // A resize must also set the place for the next write. If that were wrong, this line
            // would land among the kept entries and not come out last.
            AddLine(store, "next");
            EXPECT_EQ("next", Message(store.Entry(store.Count() - 1)));
        } else {
            EXPECT_EQ(2, store.AddTextLine("x", 1, 0, nullptr, nullptr, 0));
        }
    }
}

TEST(TextHistoryStore, ChoiceProtocolCodes) {
    // A new store has capacity 0 until Resize is called, and the calls that add entries then
    // return 2.
    TextHistoryStore off;
    EXPECT_EQ(2, off.BeginChoiceList(2)) << "capacity 0";
    TextHistoryStore store;
    store.Resize(4);
    std::uint32_t sequence = 99;
    EXPECT_EQ(1, store.BeginChoiceList(0));
    EXPECT_EQ(2, store.AddChoice("a", 1)) << "no list open";
    EXPECT_EQ(1, store.EndChoiceList(&sequence)) << "no list open";
    ASSERT_EQ(0, store.BeginChoiceList(2));
    EXPECT_EQ(3, store.BeginChoiceList(1)) << "nested";
    // Closing an empty list returns the same code as closing none, but it does end the list: the
    // next BeginChoiceList succeeds instead of reporting a nested one.
    EXPECT_EQ(1, store.EndChoiceList(&sequence)) << "no choice added";
    EXPECT_EQ(0, store.Count()) << "an empty list does not enter";
    EXPECT_FALSE(store.ChoiceListOpen());
    ASSERT_EQ(0, store.BeginChoiceList(2));
    // A refused null text uses up no place, so both choices after it still fit into the list of
    // two.
    EXPECT_EQ(1, store.AddChoice(nullptr, 1));
    EXPECT_EQ(0, store.AddChoice("a", 1));
    EXPECT_EQ(0, store.AddChoice("b", 0));
    EXPECT_EQ(3, store.AddChoice("c", 1)) << "full";
    ASSERT_EQ(0, store.EndChoiceList(&sequence));
    // The list given up above took no number, so the first one that enters is 0. The 99 set at the
    // start proves that the number was written.
    EXPECT_EQ(0u, sequence);
    const HistoryEntry* e = store.Entry(0);
    ASSERT_NE(nullptr, e);
    ASSERT_EQ(2u, e->choices.size());
    EXPECT_EQ("b", e->choices[1].text);
    EXPECT_EQ(0, e->choices[1].flag);
    // -1 means no choice has been taken yet. It stays so until SetTakenChoice finds the entry.
    EXPECT_EQ(-1, e->taken);
}

TEST(TextHistoryStore, TheTakenChoiceGoesByNumberAndOnlyToAnEntryStillThere) {
    struct Case {
        const char* name;
        // Runs after the list is closed and before the choice is recorded. The lambdas capture
        // nothing, which lets them convert to a plain function pointer.
        void (*between)(TextHistoryStore&);
        bool recorded;
    };
    const Case cases[] = {
        {"the list still there", [](TextHistoryStore&) {}, true},
        {"resized away", [](TextHistoryStore& s) {
             // The ring now holds "before", the list and "after". Shrinking it to one place keeps
             // only "after".
             AddLine(s, "after");
             s.Resize(1);
         }, false},
        {"cleared", [](TextHistoryStore& s) { s.Clear(); }, false},
        {"its place reused", [](TextHistoryStore& s) {
             // The first line fills the third place, and the next two push out "before" and then
             // the list.
             AddLine(s, "a");
             AddLine(s, "b");
             AddLine(s, "c");
         }, false},
        {"a load since, whose entry has the same number",
         [](TextHistoryStore& s) {
             // Loading numbers its entries from 0, so the text line becomes 0 and the loaded list
             // 1, the very number the test still holds. The number alone therefore cannot decide:
             // a choice made before the load must not be written into a list that came with it.
             const Bytes saved =
                 TextHistoryWriter().TextLine(nullptr, nullptr, "x", 0, 0).ChoiceList(-1, {{1, "p"}, {1, "q"}}).Bytes();
             ASSERT_EQ(0, LoadBytes(s, saved));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextHistoryStore store;
        store.Resize(3);
        // This line takes sequence 0 so that the list gets 1, which the loaded ring in the last
        // case has to match.
        AddLine(store, "before");
        ASSERT_EQ(0, store.BeginChoiceList(2));
        ASSERT_EQ(0, store.AddChoice("p", 1));
        ASSERT_EQ(0, store.AddChoice("q", 1));
        std::uint32_t sequence = 0;
        ASSERT_EQ(0, store.EndChoiceList(&sequence));
        ASSERT_EQ(1u, sequence);
        c.between(store);
        EXPECT_EQ(c.recorded, store.SetTakenChoice(sequence, 1));
        // Looks at the entries as well as the returned value. After the load a list with the same
        // number is present, and its taken choice must still be -1.
        for (int i = 0; i < store.Count(); ++i) {
            const HistoryEntry* e = store.Entry(i);
            if (e->kind == TextHistoryStore::kChoiceList) {
                EXPECT_EQ(c.recorded ? 1 : -1, e->taken);
            }
        }
    }
    TextHistoryStore store;
    store.Resize(2);
    ASSERT_EQ(0, store.BeginChoiceList(2));
    ASSERT_EQ(0, store.AddChoice("p", 1));
    std::uint32_t sequence = 0;
    ASSERT_EQ(0, store.EndChoiceList(&sequence));
    // Choices count from 0 and the bound is the number added, not the number announced: the list
    // was opened for two but holds one, so only 0 is accepted.
    EXPECT_FALSE(store.SetTakenChoice(sequence, 1)) << "only one choice";
    EXPECT_FALSE(store.SetTakenChoice(sequence + 1, 0)) << "another number";
    EXPECT_TRUE(store.SetTakenChoice(sequence, 0));
}

// A text of `length` bytes: ASCII, or one ASCII byte and then two-byte characters (so that the
// limit falls in the middle of one at every other length).
std::string LongText(std::size_t length, bool shiftJis) {
    if (!shiftJis) return std::string(length, 'a');
    // The Shift-JIS text has 1 + 2n bytes, so its size is odd and an even length gives one byte
    // less: 254 gives 253. Its two-byte characters start at odd offsets, on which the check for a
    // split character below relies.
    std::string text = "a";
    while (text.size() + 2 <= length) text += "\x82\xa0";
    return text;
}

TEST(TextHistoryStore, LongTextsAreCutAtAWholeCharacterAndStillSaveAndLoad) {
    for (bool shiftJis : {false, true}) {
        // Every length around both limits, and 300 bytes (a TOB string may hold more than 255).
        std::vector<std::size_t> lengths = {300};
        // The limits are 253 and 254 bytes, so these lengths cover texts that fit, texts that just
        // fit and texts that are cut.
        for (std::size_t length = 249; length <= 259; ++length) lengths.push_back(length);
        for (std::size_t length : lengths) {
            SCOPED_TRACE(std::to_string(length) + (shiftJis ? " Shift-JIS" : " ASCII"));
            const std::string text = LongText(length, shiftJis);
            TextHistoryStore store;
            store.Resize(4);
            AddLine(store, "m", text.c_str(), text.c_str());
            ASSERT_EQ(0, store.BeginChoiceList(1));
            ASSERT_EQ(0, store.AddChoice(text.c_str(), 1));
            // The caller may pass null when it has no use for the sequence number.
            ASSERT_EQ(0, store.EndChoiceList(nullptr));
            HistoryBackground background;
            background.name = text.c_str();
            ASSERT_EQ(0, store.AddSceneSnapshot(&background, nullptr, nullptr, nullptr));
            // Works out the expected text apart from the store. An even cut falls between the two
            // bytes of a character, so 254 becomes 253, while 253 stays. A text within the limit
            // is not shortened.
            auto whole = [&](std::size_t limit) {
                std::size_t cut = std::min(text.size(), limit);
                if (shiftJis && cut < text.size() && cut % 2 == 0) --cut;  // inside a character
                return text.substr(0, cut);
            };
            EXPECT_EQ(whole(254), store.Entry(0)->name);
            EXPECT_EQ(whole(254), store.Entry(0)->voice);
            EXPECT_EQ(whole(253), store.Entry(1)->choices[0].text);
            EXPECT_EQ(whole(254), store.Entry(2)->name);
            // The count of entries takes four bytes and the kind one, which puts the first name's
            // length at byte 5. A name of 254 bytes gives 255, the most that a byte can hold.
            const Bytes saved = SaveRange(store);
            // The name's length byte holds its length + 1 without wrapping.
            EXPECT_EQ(whole(254).size() + 1, saved[5]);
            // The cut texts must come back unchanged. Comparing the saved bytes covers the name,
            // the voice, the choice and the background name at once.
            TextHistoryStore loaded;
            loaded.Resize(4);
            ASSERT_EQ(0, LoadBytes(loaded, saved));
            EXPECT_EQ(saved, SaveRange(loaded));
        }
    }
}

TEST(TextHistoryStore, SnapshotsKeepTheVisibleSlotsInDrawingOrder) {
    TextHistoryStore store;
    store.Resize(2);
    HistorySlot group0[5], group1[3], group2[3];
    // The priority also goes into x, so sprites in a group differ in position as well as in name,
    // and a position kept with the wrong name would show.
    auto slot = [](HistorySlot& s, const char* name, bool valid, std::uint32_t z) {
        s.name = name;
        s.positionValid = valid;
        s.priority = z;
        s.x = 512 + static_cast<std::int32_t>(z % 1000);
        s.y = 576;
        s.anchorX = 500;
        s.anchorY = 570;
    };
    slot(group0[0], "G0_A", true, 20000);
    // Has a valid position and the highest priority of its group, yet is left out because its name
    // is empty. The null name in group1 is left out in the same way.
    slot(group0[1], "", true, 20400);
    slot(group0[2], "G0_C", true, 20200);
    // Named, but without a valid position, so it must not enter the snapshot either.
    slot(group0[3], "G0_D", false, 20300);
    slot(group0[4], "G0_E", true, 20100);
    slot(group1[0], "G1_A", true, 10100);
    slot(group1[1], "G1_B", true, 10200);
    slot(group1[2], nullptr, true, 10000);
    slot(group2[0], "G2_A", true, 30000);
    slot(group2[1], "G2_B", true, 30200);
    slot(group2[2], "G2_C", true, 30100);
    HistoryBackground background;
    // A snapshot needs a background. This refused call enters nothing, so the snapshot made by the
    // next call is entry 0.
    ASSERT_EQ(1, store.AddSceneSnapshot(nullptr, group0, group1, group2));
    ASSERT_EQ(0, store.AddSceneSnapshot(&background, group0, group1, group2));
    const HistoryEntry* e = store.Entry(0);
    ASSERT_NE(nullptr, e);
    // The background was given without a name, which is allowed and is recorded as having none.
    EXPECT_FALSE(e->hasName);
    // The names come out by falling priority: 30200, 30100, 30000 from group2, then 20200, 20100,
    // 20000 from group0, then 10200, 10100 from group1. The order within the arrays plays no part.
    std::vector<std::string> names;
    for (const HistorySnapshotSlot& s : e->slots) names.push_back(s.name);
    EXPECT_EQ((std::vector<std::string>{"G2_B", "G2_C", "G2_A", "G0_C", "G0_E", "G0_A", "G1_B",
                                        "G1_A"}),
              names);
    // G2_B has priority 30200, so its x is 512 + 200 = 712 and its corner 712 - 500 = 212. For y
    // it is 576 - 570 = 6.
    EXPECT_EQ(512 + 200 - 500, e->slots[0].x) << "the sprite's corner: x - anchorX";
    EXPECT_EQ(6, e->slots[0].y);
    TextHistoryStore off;
    EXPECT_EQ(2, off.AddSceneSnapshot(&background, group0, group1, group2));
}

TEST(TextHistoryStore, FieldImagesLieAtTheirOffsets) {
    TextHistoryStore store;
    store.Resize(1);
    HistoryBackground background;
    background.name = "BG";
    // Nearly every field gets a value of its own, so two fields swapped in the image would change
    // the bytes. The reference also serves for the comparison after loading.
    HistoryLayerFields& f = background.fields;
    f.colour = 0x00A1B2C3;
    f.frozen = 1;
    f.filter = 2;
    f.flipH = 3;
    f.flipV = 4;
    f.letterbox = 5;
    f.blur = 6;
    f.x = -7;
    f.y = 8;
    f.rect[0] = 9;
    f.rect[1] = 10;
    f.rect[2] = 11;
    f.rect[3] = -12;
    f.zoom = 1.5f;
    f.angle = 256;
    HistorySlot slots[3];
    slots[0].name = "S";
    slots[0].positionValid = true;
    slots[0].x = 40;
    slots[0].y = 50;
    slots[0].fields.filter = 1;
    slots[0].fields.flipH = 2;
    slots[0].fields.flipV = 3;
    slots[0].fields.blur = 4;
    slots[0].fields.alpha = 128;
    // The effect state is held as raw 32-bit words, so a float goes in as its bit pattern and must
    // come out bit for bit.
    slots[0].fields.effectState[0] = 0x3F800000;  // 1.0f
    slots[0].fields.effectState[1] = 7;
    slots[0].fields.effectState[2] = 0xFFFFFFFE;
    slots[0].fields.effectState[3] = 9;
    ASSERT_EQ(0, store.AddSceneSnapshot(&background, nullptr, nullptr, slots));

    // The background's image is 44 bytes long. Bytes 6 and 7 are not set by any field here and
    // must be saved as 0, or equal snapshots could give different files.
    Bytes layer(44, 0);
    TextHistoryWriter::PutU32(layer, 0, 0x00A1B2C3);
    layer[4] = 1;
    layer[5] = 2;
    layer[8] = 3;
    layer[9] = 4;
    layer[10] = 5;
    layer[11] = 6;
    // Negative numbers are stored in two's complement, so -7 is written as 0xFFFFFFF9.
    TextHistoryWriter::PutU32(layer, 12, static_cast<std::uint32_t>(-7));
    TextHistoryWriter::PutU32(layer, 16, 8);
    TextHistoryWriter::PutU32(layer, 20, 9);
    TextHistoryWriter::PutU32(layer, 24, 10);
    TextHistoryWriter::PutU32(layer, 28, 11);
    TextHistoryWriter::PutU32(layer, 32, static_cast<std::uint32_t>(-12));
    TextHistoryWriter::PutU32(layer, 36, 0x3FC00000);  // 1.5f
    TextHistoryWriter::PutU32(layer, 40, 256);
    // A sprite's image is 28 bytes long. The bytes between its fields (1 to 3, 7 and 9 to 11) must
    // be 0 as well.
    Bytes slot(28, 0);
    slot[0] = 1;
    slot[4] = 2;
    slot[5] = 3;
    slot[6] = 4;
    slot[8] = 128;
    TextHistoryWriter::PutU32(slot, 12, 0x3F800000);
    TextHistoryWriter::PutU32(slot, 16, 7);
    TextHistoryWriter::PutU32(slot, 20, 0xFFFFFFFE);
    TextHistoryWriter::PutU32(slot, 24, 9);
    // No anchor was set for this slot, and the saved corner is its plain x and y, 40 and 50.
    const Bytes expected = TextHistoryWriter().Snapshot("BG", layer, {{"S", 40, 50, slot}}).Bytes();
    EXPECT_EQ(expected, SaveRange(store));

    // Reads the hand-built bytes back, so that an offset wrong in both Save and Load cannot cancel
    // itself out.
    TextHistoryStore loaded;
    loaded.Resize(1);
    ASSERT_EQ(0, LoadBytes(loaded, expected));
    EXPECT_TRUE(loaded.Entry(0)->layer == f);
    EXPECT_TRUE(loaded.Entry(0)->slots[0].fields == slots[0].fields);
}

TEST(TextHistoryStore, SavingARangeWritesItsEntriesOldestFirst) {
    TextHistoryStore store;
    FillMixed(store);  // sequences 2..5 left of 0..5
    ASSERT_EQ(4, store.Count());
    EXPECT_EQ(2u, store.Entry(0)->sequence);
    const Bytes all = SaveRange(store);
    const Bytes expected =
        TextHistoryWriter()
            .TextLine("Aoi", "v_001", "two \x82\xa0", 20, 1)
            .ChoiceList(1, {{1, "go left"}, {0, "go right"}})
            .Snapshot("BG01",
                      [] {
                          Bytes layer(44, 0);
                          TextHistoryWriter::PutU32(layer, 0, 0x112233);
                          // Offset 20 is the first number of the rectangle. The test sets only the
                          // name and the colour, so the -1 here is the default that a background's
                          // fields start with.
                          TextHistoryWriter::PutU32(layer, 20, static_cast<std::uint32_t>(-1));
                          return layer;
                      }(),
                      {{"CH_A", 500, 0, [] {
                            Bytes slot(28, 0);
                            // Offset 8 is the alpha, which starts at 255 when the caller does not
                            // set it.
                            slot[8] = 255;
                            return slot;
                        }()}})
            .TextLine(nullptr, "v_002", "", 20, 1)
            .Bytes();
    EXPECT_EQ(expected, all);

    // Entries 3-5 of the ring: three entries, oldest first.
    const Bytes part = SaveRange(store, 3, 5);
    ASSERT_GE(part.size(), 4u);
    // The file begins with its count in four bytes, lowest byte first, so a small count can be
    // read from byte 0.
    EXPECT_EQ(3, part[0]);
    TextHistoryStore loaded;
    loaded.Resize(8);
    ASSERT_EQ(0, LoadBytes(loaded, part));
    ASSERT_EQ(3, loaded.Count());
    // Of the entries 2 to 5 the range 3 to 5 leaves out the first text line, so the choice list
    // now comes first, then the snapshot and the last line.
    EXPECT_EQ(TextHistoryStore::kChoiceList, loaded.Entry(0)->kind);
    EXPECT_EQ(TextHistoryStore::kSceneSnapshot, loaded.Entry(1)->kind);
    EXPECT_EQ("v_002", loaded.Entry(2)->voice);
    EXPECT_EQ(0u, loaded.Entry(0)->sequence) << "numbered from 0 again";
    // A range that matches nothing is still a valid file: just the four-byte count.
    EXPECT_EQ(4u, SaveRange(store, 6, 9).size()) << "no entry in the range";
}

TEST(TextHistoryStore, LoadingWithoutKeepConsumesTheBytesAndEmpties) {
    TextHistoryStore source;
    FillMixed(source);
    const Bytes saved = SaveRange(source);
    TextHistoryStore store;
    FillMixed(store);
    std::size_t left = 99;
    // With keep 0 the bytes are still read to their end, so whatever follows in the same stream
    // starts at the right place. The store loses its entries and counts from 0 again but keeps its
    // capacity.
    ASSERT_EQ(0, LoadBytes(store, saved, 0, &left));
    EXPECT_EQ(0u, left);
    EXPECT_EQ(0, store.Count());
    EXPECT_EQ(0u, store.NextSequence());
    EXPECT_EQ(4, store.Capacity());
    TextHistoryStore off;
    // Here keep is 1, but a store without places cannot hold anything. It must still move the
    // cursor past the whole ring and report success.
    ASSERT_EQ(0, LoadBytes(off, saved, 1, &left)) << "capacity 0 only skips";
    EXPECT_EQ(0u, left);
    EXPECT_EQ(0, off.Count());
}

TEST(TextHistoryStore, DamagedRecordsChangeNothing) {
    const Bytes good = TextHistoryWriter().TextLine("n", "v", "ok", 1, 2).Bytes();
    struct Case {
        const char* name;
        Bytes bytes;
        std::int32_t code;
    };
    // A raw record starts with its kind: 0 for a text line, 1 for a choice list, 2 for a snapshot.
    // A 3 is unknown and gives code 2, while wrong lengths, missing zeros or a taken choice out of
    // range give 3. A name's length counts its closing zero, and 0 means no name: {0, 9, 'a', 0}
    // claims nine bytes where two are left.
    const Case cases[] = {
        {"an unknown kind", TextHistoryWriter().CountOneMore().Raw({3, 0, 0}).Bytes(), 2},
        {"a count past the data", TextHistoryWriter().CountOneMore().CountOneMore().TextLine(nullptr, nullptr, "a", 0, 0).Bytes(), 3},
        {"a name length past the end", TextHistoryWriter().CountOneMore().Raw({0, 9, 'a', 0}).Bytes(), 3},
        {"a name without its zero", TextHistoryWriter().CountOneMore().Raw({0, 2, 'a', 'b', 0, 3, 0, 0, 0, 'x', 0, 0, 0, 0, 0, 0, 0}).Bytes(), 3},
        {"a message length past the end", TextHistoryWriter().CountOneMore().Raw({0, 0, 0, 200, 0, 0, 0, 'x', 0, 0}).Bytes(), 3},
        {"a message without its two zeros", TextHistoryWriter().CountOneMore().Raw({0, 0, 0, 3, 0, 0, 0, 'x', 'y', 0, 0, 0, 0, 0, 0}).Bytes(), 3},
        {"a message shorter than its zeros", TextHistoryWriter().CountOneMore().Raw({0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}).Bytes(), 3},
        {"a choice text without its zero", TextHistoryWriter().CountOneMore().Raw({1, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 3, 1, 'a', 'b'}).Bytes(), 3},
        {"a taken choice outside the list", TextHistoryWriter().ChoiceList(2, {{1, "a"}, {1, "b"}}).Bytes(), 3},
        {"a snapshot slot without a name", [] {
             // Kind 2 and an absent background name, then 44 bytes of background image, the slot
             // count and the slot. After the slot's name come 36 bytes: x and y with four each,
             // and the image of 28. Only the missing slot name is wrong.
             Bytes record = {2, 0};
             record.resize(2 + 44, 0);
             record.push_back(1);  // one slot
             record.push_back(0);  // its name absent
             record.resize(record.size() + 36, 0);
             return TextHistoryWriter().CountOneMore().Raw(record).Bytes();
         }(), 3},
        {"a cut record after a good one", [&] {
             // The first record is a complete text line with an empty message, whose length 2
             // covers just its two zeros. The fault lies in the second one.
             Bytes b = TextHistoryWriter().CountOneMore().CountOneMore().Raw({0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).Bytes();
             // Skips the count of the good file and drops its last byte, so the second record ends
             // one byte early. The first can be read by then, yet it must not enter the store.
             b.insert(b.end(), good.begin() + 4, good.end() - 1);
             return b;
         }(), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextHistoryStore store;
        FillMixed(store);
        const Bytes before = SaveRange(store);
        // The next number is compared too, because a refused load that had already started
        // counting from 0 would not show in the saved bytes.
        const std::uint32_t next = store.NextSequence();
        std::size_t left = 0;
        EXPECT_EQ(c.code, LoadBytes(store, c.bytes, 1, &left));
        if (c.code != 0) {
            EXPECT_EQ(c.bytes.size(), left) << "the cursor stays";
            EXPECT_EQ(before, SaveRange(store));
            EXPECT_EQ(next, store.NextSequence());
        }
    }
    TextHistoryStore store;
    // Code 1 stands for a call that cannot work at all, such as one with a null cursor, as opposed
    // to data that is damaged.
    EXPECT_EQ(1, store.Load(nullptr, 1));
    ByteCursor cursor(static_cast<const void*>(good.data()), good.size());
    EXPECT_EQ(1, store.Save(&cursor, 0, kAll)) << "no array";
    EXPECT_EQ(1, store.Save(nullptr, 0, kAll));
}

TEST(TextHistoryStore, EveryCutOfASavedRingIsRefusedWhole) {
    TextHistoryStore source;
    FillMixed(source);
    const Bytes saved = SaveRange(source);
    TextHistoryStore store;
    store.Resize(3);
    AddLine(store, "mine");
    const Bytes before = SaveRange(store);
    // Starts with no bytes at all, where even the count is missing, and goes up to one byte short
    // of the whole. Each part must give 3, leave the cursor at its start and leave the line "mine"
    // in place.
    for (std::size_t cut = 0; cut < saved.size(); ++cut) {
        SCOPED_TRACE(cut);
        const Bytes part(saved.begin(), saved.begin() + cut);
        std::size_t left = 0;
        ASSERT_EQ(3, LoadBytes(store, part, 1, &left));
        EXPECT_EQ(cut, left);
        ASSERT_EQ(before, SaveRange(store));
    }
    // The same store takes the complete bytes after all the refusals. The loaded entries replace
    // "mine" and the oldest of the four finds no room.
    ASSERT_EQ(0, LoadBytes(store, saved));
    EXPECT_EQ(3, store.Count()) << "the newest three of four";
}

TEST(TextHistoryStore, FixedSeedDamagedCopiesLoadWholeOrNotAtAll) {
    TextHistoryStore source;
    FillMixed(source);
    const Bytes saved = SaveRange(source);
    // A fixed seed repeats the same damage in each run, so a copy number in a failure message can
    // be looked up again.
    std::mt19937 random(53);
    int refused = 0;
    for (int copy = 0; copy < 600; ++copy) {
        Bytes damaged = saved;
        // One to four bytes are overwritten. A new byte may equal the old one, so a copy can also
        // stay intact.
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i)
            damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
        // About a quarter of the copies are also cut, to any length from 0 to one byte short.
        if (random() % 4 == 0) damaged.resize(random() % damaged.size());
        TextHistoryStore store;
        store.Resize(5);
        AddLine(store, "mine");
        const Bytes before = SaveRange(store);
        const std::int32_t code = LoadBytes(store, damaged);
        // Code 1 is not accepted here: the cursor is a proper one, so a refusal has to come from
        // the data, as an unknown kind (2) or a broken record (3).
        ASSERT_TRUE(code == 0 || code == 2 || code == 3) << "copy " << copy << " code " << code;
        if (code != 0) {
            ++refused;
            ASSERT_EQ(before, SaveRange(store)) << "copy " << copy;
            continue;
        }
        // What loaded saves and loads again to the same bytes.
        const Bytes again = SaveRange(store);
        // Changed letters or numbers can still form a valid ring, so there is no fixed result to
        // compare with. What the first store saves is the measure, and a second store must load it
        // and save the same bytes.
        TextHistoryStore other;
        other.Resize(5);
        ASSERT_EQ(0, LoadBytes(other, again)) << "copy " << copy;
        ASSERT_EQ(again, SaveRange(other)) << "copy " << copy;
    }
    // Makes sure that the damage really reaches the refusing paths. If nearly all copies loaded,
    // the checks for an unchanged store would hardly have run.
    EXPECT_GT(refused, 100);
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
