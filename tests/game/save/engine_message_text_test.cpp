// The engine's SOB message text: its history in the save files (written with the snapshot, read
// back whole or not at all), the first page of the message as the comment, the choices recorded
// before unload and reset, and the ring sized by the message settings.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "game/save/save_slots.h"
#include "tests/game/save/save_test_game.h"
#include "tools/content/sob_assembler.h"

namespace {

using gametest::SaveGame;

// Adds to SaveGame a message ring of 8 entries, more than any test here fills, with the history
// switched on and kept in saves. The tests show messages with Show() and read them back with
// Ring().
class EngineMessageText : public SaveGame {
protected:
    void SetUp() override {
        SaveGame::SetUp();
        m_engine->SetSaveServices(nullptr);
        m_appCfg.bytes[SaveAppCfg::kTextHistory] = 1;
        Text().SetHistorySize(8);
        Text().SetHistoryEnabled(true);
    }

    SobMessageText& Text() { return m_engine->SobText(); }
    std::size_t SerializedVariablesSize() { return m_engine->SerializedVariablesSize(0, false); }

    // Shows a message from a compiled block that lives only for the call, as a module's would.
    void Show(const std::string& markup) {
        std::vector<std::uint8_t> block = testsupport::SobTextBlock(1, 3, markup);
        ASSERT_EQ(0, Text().SetTextBlock(block.data(), static_cast<std::uint32_t>(block.size())));
    }

    // The bodies of the ring from the oldest on.
    std::vector<std::string> Ring() {
        std::vector<std::string> bodies;
        // ShowHistory makes the entry the current text, so reading the ring changes what is shown.
        // An entry that can't be shown gets a marker, which keeps the others at their positions.
        for (std::int32_t i = 0; i < Text().HistoryEntryCount(); ++i) {
            if (Text().ShowHistory(i) != 0) {
                bodies.push_back("<slot " + std::to_string(i) + " empty>");
                continue;
            }
            bodies.push_back(Text().Text());
        }
        return bodies;
    }
};

// In "#Aki$one" the name runs up to the $ and the body is "one". The choices belong to the message
// shown when they were added, so both must come back with the first entry.
TEST_F(EngineMessageText, TheHistoryComesBackFromTheSaveFileWithItsChoices) {
    Show("#Aki$one");
    ASSERT_EQ(0, Text().AddChoice("left"));
    ASSERT_EQ(0, Text().AddChoice("right"));
    Show("two$");
    Show("three");
    ASSERT_EQ(0, m_engine->WriteSaveFile(1, 1));

    // The ring is given other content first, so that what is found afterwards can only come from
    // the file.
    Text().ClearHistory();
    Show("other");
    ASSERT_EQ(kSaveRead, m_engine->LoadSaveSlot(1, 1));
    EXPECT_EQ((std::vector<std::string>{"one", "two$", "three"}), Ring());
    // Ring() ended on the newest entry; the name and the choices are read from the entry shown, so
    // the oldest has to be shown again.
    ASSERT_EQ(0, Text().ShowOldestHistory());
    char name[8] = {};
    // The count includes the closing zero: three letters and one more byte.
    EXPECT_EQ(4u, Text().CopyName(name, sizeof name, 0));
    EXPECT_STREQ("Aki", name);
    ASSERT_EQ(2, Text().ChoiceCount());
    EXPECT_STREQ("right", Text().GetChoice(1));
}

TEST_F(EngineMessageText, ALoadWithoutKeepingTheHistoryEmptiesTheRing) {
    Show("one");
    ASSERT_EQ(0, m_engine->WriteSaveFile(1, 1));
    // Switched off only after the save, so the file does hold a history and it is the setting at
    // load time that empties the ring.
    m_appCfg.bytes[SaveAppCfg::kTextHistory] = 0;
    ASSERT_EQ(kSaveRead, m_engine->LoadSaveSlot(1, 1));
    EXPECT_EQ(0, Text().HistoryEntryCount());
}

TEST_F(EngineMessageText, ADamagedHistoryLeavesTheGameAsItWas) {
    Show("one");
    Show("two");
    std::vector<std::uint8_t> snapshot;
    ASSERT_TRUE(m_engine->BuildStateSnapshot(true, snapshot));
    Text().ClearHistory();
    Show("kept");
    // Makes the variables differ from those in the snapshot. They are stored before the history,
    // so a restore that applied them as it read would show up in the comparison below.
    Fill(0, 0x11);
    const std::vector<std::vector<std::uint8_t>> values = AllValues();
    // Byte H = 1, the history record (its entry count, then per entry 15 bytes and the 4 of the
    // unnamed text), and the choice snapshot's size 0 end the snapshot.
    const std::size_t history = snapshot.size() - 4 - (4 + 2 * (15 + 4));
    // Checks the computed offset against the bytes, so a change of layout fails here and not as a
    // puzzling result in the rows below.
    ASSERT_EQ(1, snapshot[history - 1]);
    ASSERT_EQ(2u, testsupport::WordAt(snapshot, history));
    struct Damage {
        const char* name;
        std::size_t keep;         // bytes kept of the snapshot
        std::uint32_t entries;    // entry count written in
    } damages[] = {
        {"cut inside the record", history + 9, 2},
        {"cut before the choice snapshot's size", snapshot.size() - 4, 2},
        {"more entries than it holds", snapshot.size(), 3},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        std::vector<std::uint8_t> broken(snapshot.begin(), snapshot.begin() + damage.keep);
        // Rows one and two write back the true count of 2, so there only the cut does the damage;
        // the last row claims a third entry that has no bytes.
        testsupport::PutWord(broken, history, damage.entries);
        EXPECT_EQ(3, m_engine->RestoreStateSnapshot(broken.data(), broken.size()));
        EXPECT_EQ((std::vector<std::string>{"kept"}), Ring());
        EXPECT_EQ(values, AllValues());
    }
    // The undamaged snapshot still loads, so the refusals above came from the damage.
    EXPECT_EQ(0, m_engine->RestoreStateSnapshot(snapshot.data(), snapshot.size()));
    EXPECT_EQ((std::vector<std::string>{"one", "two"}), Ring());
}

TEST_F(EngineMessageText, MutatedHistoriesRestoreWholeOrNotAtAll) {
    Show("#Aki$one");
    ASSERT_EQ(0, Text().AddChoice("left"));
    Show("two");
    std::vector<std::uint8_t> snapshot;
    ASSERT_TRUE(m_engine->BuildStateSnapshot(true, snapshot));
    // The same offset counted from the front: the variables, then one byte, then the record.
    const std::size_t history = SerializedVariablesSize() + 1;
    // A fixed seed gives the same mutations on each run, so the run number in a failure is enough
    // to find the case again.
    std::mt19937 random(541);
    for (int run = 0; run < 200; ++run) {
        std::vector<std::uint8_t> mutated = snapshot;
        const int flips = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < flips; ++i) {
            mutated[history + random() % (mutated.size() - history)] = static_cast<std::uint8_t>(random());
        }
        // About one run in four is also cut short, at or after the start of the record; the
        // variables before it stay whole.
        if (random() % 4 == 0) mutated.resize(history + random() % (mutated.size() - history));
        Text().ClearHistory();
        Show("kept");
        const int result = m_engine->RestoreStateSnapshot(mutated.data(), mutated.size());
        // A mutation may still form a valid history, so 0 is accepted as well. The ring is checked
        // only on a refusal, when it must be untouched.
        ASSERT_TRUE(result == 0 || result == 3) << run;
        if (result == 3) ASSERT_EQ((std::vector<std::string>{"kept"}), Ring()) << run;
    }
}

TEST_F(EngineMessageText, TheCommentIsTheFirstPageWithoutMarkup) {
    m_appCfg.bytes[SaveAppCfg::kSaveComment] = 1;
    // The name is dropped, <3> vanishes, the backslash becomes a line break and the $ after C ends
    // the page, so D stays out.
    Show("#Aki$A<3>B\\C$D");
    ASSERT_EQ(0, m_engine->WriteSaveFile(1, 1));
    char comment[144] = {};
    ASSERT_EQ(0, m_engine->Saves().ReadSaveSlotInfo(1, 1, nullptr, nullptr, comment, false, nullptr, nullptr));
    EXPECT_STREQ("AB\r\nC", comment);
}

}  // namespace

namespace {

// The last row does nothing between the two choices and still gets 0, which shows that the -2
// comes from the unload or the reset.
TEST_F(EngineMessageText, ChoicesGoIntoTheHistoryBeforeAModuleIsUnloadedOrTheModulesReset) {
    const struct {
        const char* name;
        void (*act)(ScriptEngine&);
        std::int32_t addAfter;  // AddChoice once the choices are recorded: -2
    } rows[] = {
        {"unload", [](ScriptEngine& engine) { engine.UnloadModule(); }, -2},
        {"reset", [](ScriptEngine& engine) { engine.ResetModules(1); }, -2},
        {"neither", [](ScriptEngine&) {}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Text().ClearHistory();
        Show("one");
        ASSERT_EQ(0, Text().AddChoice("a"));
        row.act(*m_engine);
        EXPECT_EQ(row.addAfter, Text().AddChoice("b"));
    }
}

TEST_F(EngineMessageText, TheMessageSettingsSizeTheRing) {
    m_engine->SettingsServices().appCfg = m_appCfg.bytes;
    // The ring holds one entry more than the setting: 40 gives 41.
    m_appCfg.bytes[29] = 40;
    // Puts an entry into the ring, so that the count of 0 below shows that applying the settings
    // emptied it.
    Show("one");
    m_engine->ApplyMessageSettings(false, false, nullptr, nullptr, nullptr, false, true);
    EXPECT_EQ(41, Text().HistoryCapacity());
    EXPECT_EQ(0, Text().HistoryEntryCount());
}

}  // namespace
