/*
 * Tests the reading of a voice table from bytes, its loading at script start, and the keeping of
 * per-voice settings across runs. The parser tests build files in memory, change one thing at a
 * time and check either the full table or an empty one with the damaged code. The later tests
 * write VOICEINF.DAT into a test game, which has to happen before the engine starts because the
 * table is loaded then. The persistence tests run engines one after another in one game folder, so
 * that the persistent file one leaves is what the next reads.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "game/script/script_start.h"
#include "game/script/voice_table.h"
#include "tests/game/app/game_app_fixture.h"
#include "tests/game/script/script_game.h"
#include "tests/support/image_buffer.h"
#include "tools/content/byte_words.h"
#include "tools/content/voice_table_writer.h"

namespace {

using gametest::ScriptGame;
using testsupport::VoiceInf;
using testsupport::VoiceInfVoice;

// The base file of the parser tests. Its voices take the three forms of second text: length 0,
// length 1 without any text, and a real text. They hold 2, 1 and 3 names, so the name count of the
// file is 6; the damage cases below are measured against that sum.
VoiceInf ThreeVoices() {
    VoiceInf file;
    file.folder = "VOICE";
    VoiceInfVoice none;
    none.fileName = "V_AKI";
    none.names = {"aki", "Akiko"};
    VoiceInfVoice empty;
    empty.fileName = "V_BEN";
    // Sets the length without giving a text, which a plain empty secondText would not do: the
    // voice then counts as having a second-text field but no second text.
    empty.secondLength = 1;
    empty.names = {"ben"};
    VoiceInfVoice second;
    second.fileName = "V_CHO";
    second.secondText = "ab";  // e = 3
    second.names = {"cho", "C", "\x82\xA0\x82\xA2"};
    file.voices = {none, empty, second};
    return file;
}

// Checks both halves of the table: the flat name list, whose entries lead to a voice index, and
// the voices in file order. Lookup ignores the case of Latin letters, so "AKIKO" finds the voice
// stored with "Akiko", and a name that is not there gives -1.
TEST(VoiceTable, NamesFindTheirVoices) {
    const std::vector<std::uint8_t> bytes = ThreeVoices().Bytes();
    VoiceTable table;
    ASSERT_EQ(kVoiceTableLoaded, ParseVoiceTable(bytes.data(), bytes.size(), table));
    EXPECT_STREQ("VOICE", table.folder);
    ASSERT_EQ(3u, table.voices.size());
    // Names of all voices share one list: 2 + 1 + 3 = 6.
    ASSERT_EQ(6u, table.names.size());
    const struct {
        const char* name;
        std::int32_t voice;
    } names[] = {{"aki", 0}, {"AKIKO", 0}, {"ben", 1}, {"cho", 2}, {"c", 2}, {"\x82\xA0\x82\xA2", 2}, {"dan", -1}};
    for (const auto& row : names) {
        EXPECT_EQ(row.voice, table.FindVoice(row.name)) << row.name;
    }
    const struct {
        const char* fileName;
        bool hasSecond;
        const char* second;
        std::uint8_t marker;
    } voices[] = {{"V_AKI", false, "", 0}, {"V_BEN", false, "", 1}, {"V_CHO", true, "ab", 1}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(voices[i].fileName, table.voices[i].fileName);
        EXPECT_EQ(voices[i].hasSecond, table.voices[i].hasSecondText);
        EXPECT_EQ(voices[i].second, table.voices[i].secondText);
        // The marker follows the second-text length and not the text: length 0 gives 0, while
        // V_BEN with length 1 gives 1 although hasSecondText is false, and V_CHO with length 3
        // gives 1 with the text "ab".
        EXPECT_EQ(voices[i].marker, table.voices[i].marker);
        // Volume and enabled have no bytes in the file; 256 and 1 are the values a newly parsed
        // voice starts with, and the persistence tests below rely on them.
        EXPECT_EQ(256, table.voices[i].volume);
        EXPECT_EQ(1, table.voices[i].enabled);
    }
}

// A file with zero voices is a valid table, not a damaged one, and its folder text must still be
// taken over.
TEST(VoiceTable, NoVoicesKeepsTheFolderText) {
    VoiceInf file;
    file.folder = "VOX";
    const std::vector<std::uint8_t> bytes = file.Bytes();
    VoiceTable table;
    ASSERT_EQ(kVoiceTableLoaded, ParseVoiceTable(bytes.data(), bytes.size(), table));
    EXPECT_STREQ("VOX", table.folder);
    EXPECT_TRUE(table.voices.empty());
    EXPECT_TRUE(table.names.empty());
}

// Each case breaks one rule of the layout. The name count must equal the sum over the voices, so
// with 6 names both 7 and 5 are refused. A first voice claiming 5 names would bring the sum to 5 +
// 1 + 3 = 9, past the 6 of the header. File name length 5 covers the letters of "V_BEN" but not
// the zero that has to end the text.
TEST(VoiceTable, FilesThatDisagreeWithThemselvesAreRefused) {
    // Every change is made to a fresh copy of the base file, so a refusal can come only from that
    // one change.
    auto with = [](auto change) {
        VoiceInf file = ThreeVoices();
        change(file);
        return file.Bytes();
    };
    std::vector<std::uint8_t> cut = ThreeVoices().Bytes();
    // Takes away the zero that ends the last name, leaving all counts and lengths as they were.
    cut.pop_back();
    const struct {
        const char* name;
        std::vector<std::uint8_t> file;
    } cases[] = {
        {"name count above the sum", with([](VoiceInf& f) { f.nameCountField = 7; })},
        {"name count below the sum", with([](VoiceInf& f) { f.nameCountField = 5; })},
        {"a voice's count past the name count", with([](VoiceInf& f) { f.voices[0].nameCountField = 5; })},
        {"folder text of 8 characters", with([](VoiceInf& f) { f.folder = "VOICES_8"; })},
        {"folder length past the end", with([](VoiceInf& f) { f.folderLengthField = 255; })},
        {"more voices than the file holds", with([](VoiceInf& f) { f.voiceCountField = 4; })},
        {"a huge voice count", with([](VoiceInf& f) { f.voiceCountField = 0x7FFFFFFF; })},
        {"a huge name count", with([](VoiceInf& f) { f.nameCountField = 0xFFFFFFFF; })},
        {"a file name without its zero", with([](VoiceInf& f) { f.voices[1].fileNameLengthField = 5; })},
        {"names without their zero", with([](VoiceInf& f) { f.voices[2].terminateNames = false; })},
        {"second text past the end", with([](VoiceInf& f) { f.voices[2].secondLength = 200; })},
        {"cut by a byte", cut},
        {"empty", {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        VoiceTable table;
        EXPECT_EQ(kVoiceTableDamaged, ParseVoiceTable(row.file.data(), row.file.size(), table));
        // A refusal must leave nothing half read: when the last voice is the bad one, as with
        // second length 200, the two voices before it must not stay in the table.
        EXPECT_TRUE(table.voices.empty());
        EXPECT_TRUE(table.names.empty());
        EXPECT_STREQ("", table.folder);
    }
}

// A changed byte may still give a valid file, for instance another letter in a name, so both
// results are accepted. What is checked is that the table is consistent with the result.
TEST(VoiceTable, MutatedFilesLoadOrAreRefusedWithinTheirBytes) {
    const std::vector<std::uint8_t> file = ThreeVoices().Bytes();
    for (const std::vector<std::uint8_t>& mutated : testsupport::MutatedCopies(file, 111, 400)) {
        const testsupport::GuardedBytes guarded(mutated);
        VoiceTable table;
        const int result = ParseVoiceTable(guarded.Data(), guarded.Size(), table);
        ASSERT_TRUE(result == kVoiceTableLoaded || result == kVoiceTableDamaged);
        if (result == kVoiceTableDamaged) {
            ASSERT_TRUE(table.voices.empty() && table.names.empty());
        } else {
            // A name's voice is used as an index into the voices, so each one in a loaded table
            // must lie below their number.
            for (const VoiceName& name : table.names) {
                ASSERT_LT(name.voice, table.voices.size());
            }
        }
    }
}

// A VOICEINF.DAT spelled byte by byte from the layout: a voice without a second text, one whose
// second-text length is 1 (its one byte follows) and one with the text "ab".
const std::vector<std::uint8_t> kSpelledVoiceFile = {
    6, 'V', 'O', 'I', 'C', 'E', 0,  // folder text
    4, 0, 0, 0,                     // name count
    3, 0, 0, 0,                     // voice count
    6, 'V', '_', 'A', 'K', 'I', 0, 0, 1, 0, 0, 0, 4, 'a', 'k', 'i', 0,
    6, 'V', '_', 'B', 'E', 'N', 0, 1, 0, 2, 0, 0, 0, 4, 'b', 'e', 'n', 0, 2, 'B', 0,
    6, 'V', '_', 'C', 'H', 'O', 0, 3, 'a', 'b', 0, 1, 0, 0, 0, 4, 'c', 'h', 'o', 0,
};

// The started program loads the spelled file with every voice in step, and the content writer
// writes the same bytes for the same voices.
TEST(VoiceTable, TheProgramReadsAFileSpelledFromTheLayout) {
    gameapptest::StartedGame started("VoiceBytes", "stop\nret\n");
    // The file has to be in place before StartScripts, which loads the table.
    testsupport::WriteFile(started.game.Game() + "SCRIPT\\VOICEINF.DAT", kSpelledVoiceFile);
    Application& app = started.App();
    ASSERT_EQ(0, app.StartScripts());
    const VoiceTable& table = app.Engine()->Voices();
    EXPECT_STREQ("VOICE", table.folder);
    ASSERT_EQ(3u, table.voices.size());
    // The four names are 1 + 2 + 1. Had the reader skipped the single byte after V_BEN's
    // second-text length, or failed to skip it, the name count behind it and everything in V_CHO
    // would be read from the wrong place.
    ASSERT_EQ(4u, table.names.size());
    const struct {
        const char* name;
        std::int32_t voice;
    } names[] = {{"aki", 0}, {"ben", 1}, {"b", 1}, {"cho", 2}};
    for (const auto& row : names) EXPECT_EQ(row.voice, table.FindVoice(row.name)) << row.name;
    const struct {
        const char* fileName;
        bool hasSecond;
        const char* second;
        std::uint8_t marker;
    } voices[] = {{"V_AKI", false, "", 0}, {"V_BEN", false, "", 1}, {"V_CHO", true, "ab", 1}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(voices[i].fileName, table.voices[i].fileName);
        EXPECT_EQ(voices[i].hasSecond, table.voices[i].hasSecondText);
        EXPECT_EQ(voices[i].second, table.voices[i].secondText);
        EXPECT_EQ(voices[i].marker, table.voices[i].marker);
    }

    // The same voices given to the content writer. The count fields are left alone, so the writer
    // has to work out 4 names and 3 voices itself.
    VoiceInf file;
    file.folder = "VOICE";
    file.voices.resize(3);
    file.voices[0].fileName = "V_AKI";
    file.voices[0].names = {"aki"};
    file.voices[1].fileName = "V_BEN";
    // Must come out as a length of 1 followed by one zero byte, as in the spelled file.
    file.voices[1].secondLength = 1;
    file.voices[1].names = {"ben", "B"};
    file.voices[2].fileName = "V_CHO";
    file.voices[2].secondText = "ab";
    file.voices[2].names = {"cho"};
    EXPECT_EQ(kSpelledVoiceFile, file.Bytes());
}

// The least a script start needs from its host: stop messages are dropped and compiled scripts are
// turned down, so the MAIN module written by the test is what runs.
class VoiceStartHost : public ScriptStartHost {
public:
    const char* SaveFolder() override { return "C:\\SAVE\\"; }
    void ShowStopMessage(const char*) override {}
    bool UseCompiledScripts() override { return false; }
};

// A damaged or missing voice table must not stop the game: the start still returns 0 and the
// engine simply has no voices.
TEST(VoiceTable, TheScriptStartLoadsItAndGoesOnWithoutIt) {
    VoiceInf damaged = ThreeVoices();
    // Claims 2 names where the voices hold 6, which the parser refuses.
    damaged.nameCountField = 2;
    const struct {
        const char* name;
        std::vector<std::uint8_t> file;
        std::size_t voices;
        int reload;
    } cases[] = {
        {"loaded", ThreeVoices().Bytes(), 3, kVoiceTableLoaded},
        {"damaged", damaged.Bytes(), 0, kVoiceTableDamaged},
        {"missing", {}, 0, kVoiceTableMissing},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ScriptGame game;
        game.WriteModule("MAIN", "ret\n");
        // Empty bytes stand for no file at all here. Writing them would make an empty file, which
        // the parser reports as damaged and not as missing.
        if (!row.file.empty()) {
            game.Write("VOICEINF.DAT", row.file);
        }
        VoiceStartHost host;
        std::unique_ptr<ScriptEngine> engine;
        ASSERT_EQ(0, StartScriptEngine(host, engine));
        EXPECT_EQ(row.voices, engine->Voices().voices.size());
        // The start does not pass on how the table load went, so the load is repeated to see its
        // code. The voice count checked afterwards also shows that a second load replaces the
        // voices and does not add to them.
        EXPECT_EQ(row.reload, engine->LoadVoiceTable("SCRIPT\\VOICEINF.DAT"));
        EXPECT_EQ(row.voices, engine->Voices().voices.size());
    }
}

// A script game's engine as the script start makes it: the variables of USER_VAR.SOB, the save
// folder SAVE\ and the voice table.
std::unique_ptr<ScriptEngine> StartVoiceEngine(ScriptGame& game) {
    std::unique_ptr<ScriptEngine> engine(new ScriptEngine);
    // Expects USER_VAR.SOB and VOICEINF.DAT to be written already. The checks are EXPECT and not
    // ASSERT because ASSERT returns without a value and cannot be used in a function that returns
    // one.
    EXPECT_EQ(0, engine->LoadInitFiles("SCRIPT\\SOB_INIT.DAT", "SCRIPT\\USER_VAR.SOB", nullptr, false, false));
    engine->SetSaveFolder(game.Folder().File("SAVE\\").c_str());
    EXPECT_EQ(0, engine->LoadVoiceTable("SCRIPT\\VOICEINF.DAT"));
    return engine;
}

// A persistent file keeps each voice's volume, enabled and marker; one written with another
// number of voices restores the variables but leaves the voices as they are.
TEST(VoiceTable, VoiceFieldsPersistForTheSameTable) {
    // Builds a table of the given size with file names F0, F1 and so on and names N0, N1 and so
    // on, so that two tables differ only in how many voices follow.
    auto voices = [](int count) {
        VoiceInf file;
        file.folder = "V";
        for (int i = 0; i < count; ++i) {
            VoiceInfVoice voice;
            voice.fileName = "F" + std::to_string(i);
            voice.names = {"N" + std::to_string(i)};
            file.voices.push_back(voice);
        }
        return file.Bytes();
    };
    const struct {
        const char* name;
        int written;
        int read;
        bool voicesRestored;
    } cases[] = {{"120 and 120", 120, 120, true}, {"120 read with 121", 120, 121, false}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ScriptGame game;
        testsupport::SobUserVar vars;
        vars.AddNumber(2, 5);
        game.Write("USER_VAR.SOB", vars.Bytes());
        CreateDirectoryA(game.Folder().File("SAVE").c_str(), nullptr);
        auto start = [&](int count) {
            // Replaces the voice table in the same game folder, so the second engine may see
            // another number of voices while PERSIST.DAT stays as written.
            game.Write("VOICEINF.DAT", voices(count));
            return StartVoiceEngine(game);
        };
        {
            auto engine = start(row.written);
            VoiceEntry& voice = engine->Voices().voices[7];
            // All three values differ from those of a fresh table (256, 1 and 0), so each field
            // shows by itself whether it was restored. Voice 7 exists in both table sizes, so a
            // partial restore would be noticed too.
            voice.volume = 100;
            voice.enabled = 0;
            voice.marker = 1;
            *reinterpret_cast<std::int32_t*>(engine->LiveVariables().Data(0)) = 1234;
            ASSERT_EQ(0, engine->WritePersistentFile("PERSIST.DAT"));
        }
        auto engine = start(row.read);
        ASSERT_EQ(0, engine->ReadPersistentFile("PERSIST.DAT"));
        // The variable starts at 5, so 1234 can only come from the file. It is expected in both
        // cases, as a different voice count must not cost the player the variables.
        EXPECT_EQ(1234, gametest::NumberOf(*engine, 0));
        const VoiceEntry& voice = engine->Voices().voices[7];
        EXPECT_EQ(row.voicesRestored ? 100 : 256, voice.volume);
        EXPECT_EQ(row.voicesRestored ? 0 : 1, voice.enabled);
        EXPECT_EQ(row.voicesRestored ? 1 : 0, voice.marker);
        // Voice 6 was never changed; a restore shifted by one entry would show here.
        EXPECT_EQ(256, engine->Voices().voices[6].volume);
    }
}

// A persistent file written by an earlier version of the game, before a class-2 variable was
// added: the new game reads it back (voices and the variables the file holds; the new one keeps
// its first value), and the file it writes when the engine goes holds them all for the next run.
TEST(VoiceTable, PersistentFileOfAnEarlierVersionKeepsThePlayersData) {
    ScriptGame game;
    CreateDirectoryA(game.Folder().File("SAVE").c_str(), nullptr);
    VoiceInf voices;
    voices.folder = "V";
    for (int i = 0; i < 3; ++i) {
        VoiceInfVoice voice;
        voice.fileName = "F" + std::to_string(i);
        voice.names = {"N" + std::to_string(i)};
        voices.voices.push_back(voice);
    }
    game.Write("VOICEINF.DAT", voices.Bytes());
    // Entries: 0 ordinary, 1 a persistent number, 2 a persistent text through a pointer, and in
    // the new version 3, the persistent number it added.
    auto variables = [](bool added) {
        // The added number goes last, so entries 0 to 2 keep their indexes in both versions.
        testsupport::SobUserVar vars;
        vars.AddNumber(0, 11);
        vars.AddNumber(2, 22);
        vars.AddText(1, 2, 16, "first");
        if (added) vars.AddNumber(2, 33);
        return vars.Bytes();
    };
    auto start = [&](bool added) {
        game.Write("USER_VAR.SOB", variables(added));
        auto engine = StartVoiceEngine(game);
        // With this name set, the engine writes the file by itself when it is destroyed; no test
        // step below calls the write.
        engine->SetPersistentFileName("PERSIST.DAT");
        return engine;
    };
    {
        // The braces matter: the engine has to be gone, and its file written, before the next one
        // starts and reads.
        auto earlier = start(false);
        *reinterpret_cast<std::int32_t*>(earlier->LiveVariables().Data(1)) = 1234;
        // Takes 14 bytes with its zero, within the 16 of the variable.
        std::strcpy(reinterpret_cast<char*>(earlier->LiveVariables().Data(2)), "player's text");
        for (VoiceEntry& voice : earlier->Voices().voices) {
            // The distance from the first element is the voice's index, so the volumes become 100,
            // 101 and 102 and a mix-up between voices would show.
            voice.volume = 100 + static_cast<std::int32_t>(&voice - earlier->Voices().voices.data());
            voice.enabled = 0;
            voice.marker = 1;
        }
    }  // the earlier version writes its file as it ends
    // Used after both later runs, since the same values must survive reading the old file and then
    // the rewritten one.
    auto expectKept = [](ScriptEngine& engine) {
        EXPECT_EQ(11, gametest::NumberOf(engine, 0));
        EXPECT_EQ(1234, gametest::NumberOf(engine, 1));
        EXPECT_STREQ("player's text", reinterpret_cast<const char*>(engine.LiveVariables().Data(2)));
        EXPECT_EQ(33, gametest::NumberOf(engine, 3)) << "the added variable keeps its first value";
        // Stops here on a wrong count, so that the loop does not index past the voices.
        ASSERT_EQ(3u, engine.Voices().voices.size());
        for (std::int32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(100 + i, engine.Voices().voices[i].volume) << i;
            EXPECT_EQ(0, engine.Voices().voices[i].enabled) << i;
            EXPECT_EQ(1, engine.Voices().voices[i].marker) << i;
        }
    };
    {
        auto newer = start(true);
        // A null name means the one given to SetPersistentFileName.
        EXPECT_EQ(0, newer->ReadPersistentFile(nullptr));
        expectKept(*newer);
    }  // and the new version writes it again as it ends
    // Third run: the file now comes from an engine that knew all four variables, so this shows
    // that reading an older file and writing it again loses nothing.
    auto next = start(true);
    EXPECT_EQ(0, next->ReadPersistentFile(nullptr));
    expectKept(*next);
}

}  // namespace
