/*
 * Checks save files from both ends: the tests write slots through the engine and take the bytes
 * apart with the layout constants, or build files with SaveFileContent and SaveSnapshot and have
 * the engine read them. The SaveFiles tests go through real files at SavePath, while the
 * SaveRefusal tests hand byte vectors straight to the reader and compare the game state before and
 * after. The stub m_services supplies the frame, history and message text and records what the
 * engine asked of it, and the bytes of m_appCfg switch features and hold the quick-save rotation.
 * The SaveTexts tests cover the text cutting and wrapping alone and need no engine.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "framework/archive/lzss_codec.h"
#include "game/save/save_file_format.h"
#include "game/script/tgs_wait_services_impl.h"
#include "tests/game/save/save_test_game.h"
#include "tests/support/image_buffer.h"
#include "tools/content/byte_words.h"

namespace {

using gametest::SaveGame;
using gametest::TestPicture;
using testsupport::ReadFile;
using testsupport::SaveFileContent;
using testsupport::SaveSnapshot;
using testsupport::WordAt;
namespace S = testsupport::SaveLayout;

// Gets the snapshot bytes out of a written file without the engine's reader, so that the writer is
// checked independently. An unpacked length of 0 marks data stored as it is, and then the stored
// length alone says how much to take. The file must hold at least the header up to kData, as
// nothing is checked before the fields are read.
std::vector<std::uint8_t> Unpacked(const std::vector<std::uint8_t>& file) {
    const std::uint32_t stored = WordAt(file, S::kStoredLength);
    const std::uint32_t unpacked = WordAt(file, S::kUnpackedLength);
    const std::uint8_t* data = file.data() + S::kData;
    if (unpacked == 0) {
        return std::vector<std::uint8_t>(data, data + stored);
    }
    LzssCodec codec;
    std::uint8_t* out = nullptr;
    EXPECT_EQ(LzssCodec::kDone, codec.Decode(data, stored, &out, unpacked, true));
    // The decoder hands over a buffer that is released with free, so the bytes are copied into a
    // vector first.
    std::vector<std::uint8_t> bytes(out, out + unpacked);
    std::free(out);
    return bytes;
}

// A field that is full to its last byte has no zero, so the search stops at size and the whole
// field is returned instead of running on into the next one.
std::string TextAt(const std::vector<std::uint8_t>& file, std::uint32_t at, std::uint32_t size) {
    const char* text = reinterpret_cast<const char*>(file.data() + at);
    return std::string(text, strnlen(text, size));
}

class SaveFiles : public SaveGame {};

// Dates the file Thursday 29 February 2024, 13:05 (UTC, as the tests run).
bool WrittenOnALeapDay(const std::string& path) {
    // SYSTEMTIME puts the weekday before the day: the 4 is Thursday and the 29 the day of the
    // month. The 30 seconds do not appear in any caption the tests expect.
    SYSTEMTIME when = {2024, 2, 4, 29, 13, 5, 30, 0};
    FILETIME time;
    SystemTimeToFileTime(&when, &time);
    // The right to write attributes is enough for SetFileTime. OPEN_EXISTING makes a missing save
    // fail with false instead of creating an empty file in its place.
    HANDLE handle = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool set = SetFileTime(handle, nullptr, nullptr, &time) != 0;
    CloseHandle(handle);
    return set;
}

// Each row writes one file and checks it field by field, then compares the unpacked snapshot with
// one built by hand. The rows differ in whether the data packs, whether a TGS frame supplies
// screen and title, and which way the rows of its screen run.
TEST_F(SaveFiles, WrittenFileHasTheLayout) {
    const struct {
        const char* name;
        bool random;  // variables that do not pack
        bool frame;
        bool bottomUp;  // the screen's rows run upwards in memory
    } cases[] = {{"packed", false, false, false},
                 {"stored as it is", true, false, false},
                 {"with a TGS frame", false, true, false},
                 {"rows in the screen's own order", false, true, true}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        TestPicture frameScreen(360, 204, 0x33);
        if (row.bottomUp) {
            frameScreen.SeeBottomUp();
        }
        m_services.hasFrame = row.frame;
        m_services.frameScreen = frameScreen.picture;
        m_services.frameTitle = "Frame title";
        // Byte 180 lets the message text be stored as the save's comment. Without it the comment
        // field stays empty.
        m_appCfg.bytes[180] = 1;
        m_services.hasMessageText = true;
        m_services.messageText = "A comment";
        Fill(0, 0);
        // A fixed seed repeats the same 64 bytes on each run, so whether they pack does not change
        // from one run to the next.
        std::srand(7);
        for (std::uint32_t i = 0; row.random && i < 64; ++i) {
            m_engine->LiveVariables().Data(0)[i] = static_cast<std::uint8_t>(std::rand());
        }
        // The random variables would pack as the choice snapshot repeats them.
        if (row.random) {
            m_engine->DropChoiceSnapshot();
        } else {
            m_engine->TakeChoiceSnapshot();
        }
        // The choice snapshot taken above has the same variables and frame state as the save but
        // no history. Its bytes are later expected whole inside the outer snapshot.
        SaveSnapshot choice;
        choice.variables = SnapshotVariables();
        if (row.frame) {
            choice.tgsState = {'T', 'G', 'S', 7};
        }
        ASSERT_EQ(0, m_engine->WriteSaveFile(1, 2));
        const std::vector<std::uint8_t> file = ReadFile(SavePath(1, 2));
        ASSERT_GE(file.size(), S::kData);
        EXPECT_EQ("HNQ0", std::string(file.begin(), file.begin() + 4));
        EXPECT_EQ(0u, WordAt(file, 4));
        // With a frame the thumbnail shows the frame's screen, otherwise the engine's own. The two
        // have different seeds, 0x33 and 0x5A, so a thumbnail taken from the wrong one does not
        // match.
        const TestPicture& shown = row.frame ? frameScreen : m_screen;
        // The thumbnail takes one pixel out of each step in both directions and does not average.
        // The frame's screen of 360 by 204 gives step 3, and 204 / 3 is just the 68 rows needed.
        const std::int32_t step = shown.picture.width / 120;
        bool thumbnailMatches = true;
        for (std::int32_t y = 0; y < 68; ++y) {
            for (std::int32_t x = 0; x < 120; ++x) {
                // Counted from the top as seen. When the rows run upwards in memory, seen row 3 of
                // the 204 is memory row 204 - 1 - 3 = 200, so the thumbnail stands upright in both
                // cases.
                const std::int32_t seenRow = y * step;
                const std::uint32_t pixel = TestPicture::Pixel(
                    x * step, row.bottomUp ? shown.picture.height - 1 - seenRow : seenRow, row.frame ? 0x33 : 0x5A);
                // Three bytes to a pixel, lowest byte first, with no padding between rows. The
                // pixel's top byte is not stored.
                const std::uint8_t* stored = file.data() + S::kThumbnail + (y * 120 + x) * 3;
                // Gathered into one flag so that a wrong thumbnail reports one failure instead of
                // up to 8160.
                thumbnailMatches = thumbnailMatches && stored[0] == (pixel & 0xFF) &&
                                   stored[1] == ((pixel >> 8) & 0xFF) && stored[2] == ((pixel >> 16) & 0xFF);
            }
        }
        EXPECT_TRUE(thumbnailMatches);
        EXPECT_EQ(row.frame ? "Frame title" : "Title", TextAt(file, S::kTitle, 44));
        EXPECT_EQ("A comment", TextAt(file, S::kComment, 144));
        EXPECT_EQ(0, file[S::kFlag]);
        EXPECT_EQ(file.size() - S::kData, WordAt(file, S::kStoredLength));
        // The random bytes do not get smaller by packing, so the writer stores them as they are
        // and says so with an unpacked length of 0.
        EXPECT_EQ(row.random, WordAt(file, S::kUnpackedLength) == 0);
        // The checksum is the sum modulo 256 of the data as it lies in the file, packed or not.
        // The header is not part of it, so a title or comment can change without a new checksum.
        std::uint8_t sum = 0;
        for (std::size_t i = S::kData; i < file.size(); ++i) {
            sum = static_cast<std::uint8_t>(sum + file[i]);
        }
        EXPECT_EQ(sum, file[S::kChecksum]);
        SaveSnapshot expected;
        expected.variables = SnapshotVariables();
        expected.withHistory = true;
        // The history as the stub saves it: a tag byte, the length, then the text. The 10 is the
        // length of "first page".
        expected.history = {'H', 10};
        expected.history.insert(expected.history.end(), m_services.history.begin(), m_services.history.end());
        // The random row dropped its choice snapshot, so its file must carry none.
        if (!row.random) {
            expected.choice = choice.Bytes();
        }
        if (row.frame) {
            expected.tgsState = {'T', 'G', 'S', 7};
        }
        EXPECT_EQ(expected.Bytes(), Unpacked(file));
    }
}

// With byte 30 at 0 the choice snapshot is left out along with the history, even though one has
// just been taken. The expected snapshot therefore holds the variables alone.
TEST_F(SaveFiles, WithoutTextHistoryTheFileCarriesNoHistoryAndNoChoice) {
    m_appCfg.bytes[30] = 0;
    m_engine->TakeChoiceSnapshot();
    ASSERT_EQ(0, m_engine->WriteSaveFile(0, 0));
    SaveSnapshot expected;
    expected.variables = SnapshotVariables();
    EXPECT_EQ(expected.Bytes(), Unpacked(ReadFile(SavePath(0, 0))));
}

TEST_F(SaveFiles, ReadingRestoresVariablesHistoryChoiceAndTgsState) {
    for (bool pack : {true, false}) {
        SCOPED_TRACE(pack ? "packed" : "stored");
        m_services.hasFrame = true;
        // The second pass would otherwise start with a choice from before, and the check below
        // could not tell whether the file brought one.
        m_engine->DropChoiceSnapshot();
        SaveSnapshot choice;
        // The choice and the snapshot around it differ in every value, 0xC0 against 0xA0 and frame
        // state 8 against 42. Each restore therefore shows which of the two it read.
        choice.variables = {{0, std::vector<std::uint8_t>(64, 0xC0)}, {1, std::vector<std::uint8_t>(16, 0xC1)}};
        choice.tgsState = {'T', 'G', 'S', 8};
        SaveSnapshot snapshot;
        snapshot.variables = {{0, std::vector<std::uint8_t>(64, 0xA0)}, {1, std::vector<std::uint8_t>(16, 0xA1)}};
        snapshot.withHistory = true;
        snapshot.history = {'H', 5, 'p', 'a', 'g', 'e', '2'};
        snapshot.choice = choice.Bytes();
        snapshot.tgsState = {'T', 'G', 'S', 42};
        SaveFileContent save;
        save.snapshot = snapshot.Bytes();
        save.pack = pack;
        const std::vector<std::uint8_t> file = save.Bytes();
        // Makes sure the built file is of the kind this pass is about, as the same checks would
        // pass for either kind.
        ASSERT_EQ(pack, WordAt(file, S::kUnpackedLength) != 0);
        testsupport::WriteFile(SavePath(3, 4), file);
        // Variables of kind 2 are not part of a snapshot, so this value has to outlast the load.
        Fill(2, 0x77);
        const int released = m_services.releasedBuffers;
        ASSERT_EQ(0, m_engine->LoadSaveSlot(3, 4));
        EXPECT_EQ(std::vector<std::uint8_t>(64, 0xA0), Value(0));
        EXPECT_EQ(std::vector<std::uint8_t>(16, 0xA1), Value(1));
        EXPECT_EQ(std::vector<std::uint8_t>(8, 0x77), Value(2)) << "kind 2 is not in snapshots";
        EXPECT_EQ("page2", m_services.history);
        EXPECT_EQ(42, m_services.tgsState);
        EXPECT_EQ(released + 1, m_services.releasedBuffers);
        // The list of flags is not cleared between the passes, so only its last entry, the one
        // from this load, is looked at.
        EXPECT_EQ(std::vector<bool>{true}, std::vector<bool>(m_services.keepHistoryFlags.end() - 1,
                                                             m_services.keepHistoryFlags.end()));
        // The choice snapshot came with the file.
        ASSERT_TRUE(m_engine->HasChoiceSnapshot());
        EXPECT_EQ(0, m_engine->ReturnToChoice());
        EXPECT_EQ(std::vector<std::uint8_t>(64, 0xC0), Value(0));
        EXPECT_EQ(8, m_services.tgsState);
        EXPECT_FALSE(m_engine->HasChoiceSnapshot()) << "a snapshot without history drops the choice";
        EXPECT_EQ(-1, m_engine->ReturnToChoice());
    }
}

TEST_F(SaveFiles, WriteThenReadRoundTrips) {
    Fill(0, 0x10);
    ASSERT_EQ(0, m_engine->WriteSaveFile(2, 0));
    Fill(0, 0x20);
    m_services.history = "changed";
    ASSERT_EQ(0, m_engine->LoadSaveSlot(2, 0));
    EXPECT_EQ(std::vector<std::uint8_t>(64, 0x10), Value(0));
    EXPECT_EQ("first page", m_services.history);
}

// Slot -1 in bank 10 or 11 means a quick save: writing picks the next slot of the rotation and
// loading picks the newest file. Bank 10 turns through slots 0 to 9 and bank 11 through 5 to 9,
// each with its own pair of configuration bytes.
TEST_F(SaveFiles, QuickSavesRotateAndTheNewestLoads) {
    const struct {
        int bank;
        std::vector<int> slots;
        std::uint32_t counter;
        std::uint32_t last;
    } cases[] = {
        {10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0}, 177, 187},
        {11, {5, 6, 7, 8, 9, 5}, 178, 188},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.bank);
        m_appCfg.bytes[186] = 0;
        for (std::size_t i = 0; i < row.slots.size(); ++i) {
            // Each save is filled with its number in the order of writing, so the value read back
            // tells which save it was.
            Fill(0, static_cast<std::uint8_t>(i + 1));
            ASSERT_EQ(0, m_engine->WriteSaveFile(row.bank, -1));
            const std::vector<std::uint8_t> file = ReadFile(SavePath(row.bank, row.slots[i]));
            ASSERT_GT(file.size(), S::kData) << "slot " << row.slots[i];
            // Offset 2 of the snapshot already lies in the variables of kind 0, so this byte is
            // the fill value of the pass.
            EXPECT_EQ(i + 1, Unpacked(file).at(2)) << "slot " << row.slots[i];
            // The last byte holds the slot just written, while the counter checked after the loop
            // holds the one to be written next.
            EXPECT_EQ(row.slots[i], m_appCfg.bytes[row.last]);
            EXPECT_EQ(1, m_appCfg.bytes[186]);
        }
        // The list ends one save after the wrap, so the next slot is its second entry. After
        // eleven saves in bank 10 that is slot 1, and after six in bank 11 slot 6.
        EXPECT_EQ(row.slots[1], m_appCfg.bytes[row.counter]);
        Fill(0, 0);
        ASSERT_EQ(0, m_engine->LoadSaveSlot(row.bank, -1));
        EXPECT_EQ(std::vector<std::uint8_t>(64, static_cast<std::uint8_t>(row.slots.size())), Value(0));
        // The newest file gone, the one before it is the newest.
        ASSERT_TRUE(DeleteFileA(SavePath(row.bank, row.slots.back()).c_str()));
        // In bank 10 slot 0 held save 11, which had replaced save 1. With it deleted, slot 9 with
        // save 10 is the newest, so the search has to go back across the wrap.
        ASSERT_EQ(0, m_engine->LoadSaveSlot(row.bank, -1));
        EXPECT_EQ(std::vector<std::uint8_t>(64, static_cast<std::uint8_t>(row.slots.size() - 1)), Value(0));
    }
    // Every bank-11 file gone: ten tries in bank 10 find its files, five in bank 11 find none.
    for (int slot = 5; slot <= 9; ++slot) {
        DeleteFileA(SavePath(11, slot).c_str());
    }
    std::string path;
    // The result of FormatSaveFileName tells how the name was found: 0 a quick save in bank 10, 1
    // none in bank 10, 2 none in bank 11, and 3 for a slot given by number. A 3 is no failure, and
    // the file need not exist: slot 3 has been deleted by the time its path is asked for below.
    EXPECT_EQ(2, m_engine->Saves().FormatSaveFileName(&path, 11, -1));
    EXPECT_EQ(0, m_engine->Saves().FormatSaveFileName(&path, 10, -1));
    // Slot -1 has a meaning in the two quick-save banks alone. The neighbours 9 and 12 check both
    // edges of that range.
    for (int bank : {0, 9, 12}) {
        EXPECT_EQ(-1, m_engine->WriteSaveFile(bank, -1)) << bank;
        EXPECT_EQ(-1, m_engine->LoadSaveSlot(bank, -1)) << bank;
    }
    for (int slot = 0; slot <= 9; ++slot) {
        DeleteFileA(SavePath(10, slot).c_str());
    }
    EXPECT_EQ(1, m_engine->Saves().FormatSaveFileName(&path, 10, -1));
    EXPECT_EQ(-1, m_engine->LoadSaveSlot(10, -1));
    EXPECT_EQ(3, m_engine->Saves().FormatSaveFileName(&path, 10, 3));
    EXPECT_EQ(SavePath(10, 3), path);
    EXPECT_EQ(1, m_engine->LoadSaveSlot(10, 3));
}

TEST_F(SaveFiles, FailedWritesLeaveTheOldFileAndTheRotation) {
    // The next quick save would go to slot 4. A failed one must neither create that file nor move
    // the counter on.
    m_appCfg.bytes[177] = 4;
    ASSERT_EQ(0, m_engine->WriteSaveFile(10, 3));
    const std::vector<std::uint8_t> old = ReadFile(SavePath(10, 3));
    // Cleared after the good write, so that a value other than 0 in the checks below can only come
    // from a write that failed.
    m_appCfg.bytes[186] = 0;
    m_appCfg.bytes[187] = 0;
    const TestPicture noPixels(0, 0);
    const struct {
        const char* name;
        int renderResult;
        bool refuseHistory;
        bool noScreen;
        bool loadHeld;
        int expected;
    } cases[] = {
        {"no thumbnail image", 2, false, false, false, 2},
        {"no work image", 3, false, false, false, 3},
        {"the history does not save", 0, true, false, false, 6},
        {"no screen", 0, false, true, false, 1},
        {"a load waits for the frame's run to return", 0, false, false, true, 6},
    };
    // Every row tries a quick save and a save to slot 3, and both must give the same code. A
    // render result of 2 or 3 is passed on unchanged, while a refused history and a held load both
    // give 6.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        m_services.renderResult = row.renderResult;
        m_services.refuseHistorySave = row.refuseHistory;
        m_services.loadHeld = row.loadHeld;
        // Set anew for each row, as the row without a screen would otherwise leave its empty
        // picture to the next one.
        m_engine->SetSaveSource(row.noScreen ? noPixels.picture : m_screen.picture, "", "Title");
        // The old file was written with other values, so a file replaced in spite of the error
        // would differ from it.
        Fill(0, 0x99);
        EXPECT_EQ(row.expected, m_engine->WriteSaveFile(10, -1));
        EXPECT_EQ(row.expected, m_engine->WriteSaveFile(10, 3));
        EXPECT_EQ(old, ReadFile(SavePath(10, 3)));
        EXPECT_FALSE(testsupport::FileExists(SavePath(10, 4)));
        EXPECT_EQ(4, m_appCfg.bytes[177]);
        EXPECT_EQ(0, m_appCfg.bytes[186]);
        EXPECT_EQ(0, m_appCfg.bytes[187]);
    }
}

// The choice snapshot there while a load is held came with the load: a new one would join the
// loaded variables to the frame's state from before the load.
TEST_F(SaveFiles, WhileALoadIsHeldTheChoiceSnapshotStays) {
    Fill(0, 0x11);
    ASSERT_EQ(0, m_engine->TakeChoiceSnapshot());
    // Had the refused snapshot replaced the first one, the return to the choice would bring back
    // 0x22 instead of 0x11.
    Fill(0, 0x22);
    m_services.loadHeld = true;
    EXPECT_EQ(1, m_engine->TakeChoiceSnapshot());
    m_services.loadHeld = false;
    ASSERT_TRUE(m_engine->HasChoiceSnapshot());
    ASSERT_EQ(0, m_engine->ReturnToChoice());
    EXPECT_EQ(std::vector<std::uint8_t>(64, 0x11), Value(0));
}

// A system image serves as the thumbnail if it covers 120 by 68 pixels in the right depth,
// otherwise the screen does. The narrow picture is one column short, and the shallow one differs
// from the exact one in its depth of 24.
TEST_F(SaveFiles, SysImageIsTheThumbnailOnlyWhenItHoldsOne) {
    TestPicture exact(120, 68, 0x11);
    TestPicture larger(130, 70, 0x22);
    TestPicture narrow(119, 68, 0x33);
    TestPicture shallow(120, 68, 0x44, 24);
    m_services.sysImages = {{"SYS_EXACT", exact.picture}, {"SYS_LARGER", larger.picture},
                            {"SYS_NARROW", narrow.picture}, {"SYS_SHALLOW", shallow.picture}};
    // A larger image is taken from its top left corner at step 1: the last thumbnail pixel of the
    // 130 by 70 picture is (119, 67), not its own corner (129, 69). The fallback is the screen at
    // step 2, where the same thumbnail pixel is (238, 134).
    const struct {
        const char* frameImage;
        std::uint8_t seed;  // of the picture the thumbnail shows
        std::int32_t step;
    } cases[] = {
        {"SYS\\EXACT", 0x11, 1}, {"LARGER", 0x22, 1}, {"NARROW", 0x5A, 2}, {"SHALLOW", 0x5A, 2}, {"MISSING", 0x5A, 2},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.frameImage);
        m_engine->SetSaveSource(m_screen.picture, row.frameImage, "");
        ASSERT_EQ(0, m_engine->WriteSaveFile(0, 1));
        const std::vector<std::uint8_t> file = ReadFile(SavePath(0, 1));
        const std::uint32_t corner = TestPicture::Pixel(119 * row.step, 67 * row.step, row.seed);
        // The last of the 8160 pixels is enough to tell the cases apart, since both the seed and
        // the step go into its value.
        const std::uint8_t* last = file.data() + S::kThumbnail + (67 * 120 + 119) * 3;
        EXPECT_EQ(corner & 0xFFFFFF, last[0] | (last[1] << 8) | (last[2] << 16));
    }
    // The lookup turns the backslash into an underscore. A bare name such as LARGER gets the SYS_
    // prefix, as the picture is listed under SYS_LARGER.
    EXPECT_EQ("SYS_EXACT", m_services.sysImagesAsked.front());
    // The last render flag is set exactly when APP_CFG byte 183 is 0.
    m_services.renderFinalFlags.clear();
    m_engine->SetSaveSource(m_screen.picture, "", "");
    for (std::uint8_t value : {0, 1}) {
        m_appCfg.bytes[183] = value;
        ASSERT_EQ(0, m_engine->WriteSaveFile(0, 1));
    }
    EXPECT_EQ((std::vector<bool>{true, false}), m_services.renderFinalFlags);
}

// At most 139 bytes are kept, and a two-byte character is kept or dropped whole. Seventy such
// characters are 140 bytes, so 69 of them, 138 bytes, remain. A lead byte at the very end has no
// second byte and goes too.
TEST(SaveTexts, CommentKeepsWhatFitsTheBudget) {
    const std::string kanji = "\x88\x9F";  // one two-byte character
    std::string seventy;
    for (int i = 0; i < 70; ++i) seventy += kanji;
    const struct {
        const char* name;
        std::string text;
        std::string expected;
    } cases[] = {
        {"139 single bytes kept", std::string(139, 'a'), std::string(139, 'a')},
        {"140 single bytes: the last dropped", std::string(140, 'a'), std::string(139, 'a')},
        {"70 two-byte characters: 69 kept", seventy, seventy.substr(0, 138)},
        {"a character straddling the limit dropped", std::string(138, 'a') + kanji, std::string(138, 'a')},
        {"a lead byte without its second byte", "ab\x88", "ab"},
        {"empty", "", ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.expected, CutSaveComment(row.text.c_str()));
    }
}

// The limit of 40 bytes includes the last one: 38 bytes and a two-byte character end at 40 and
// stay, while 39 bytes and such a character would end at 41, so the character goes and 39 bytes
// are left.
TEST(SaveTexts, TitleIsAtMostFortyBytesOfWholeCharacters) {
    const std::string kanji = "\x82\xA0";
    const struct {
        const char* name;
        std::string title;
        std::string expected;
    } cases[] = {
        {"40 bytes kept", std::string(40, 't'), std::string(40, 't')},
        {"41 cut to 40", std::string(41, 't'), std::string(40, 't')},
        {"a character over byte 40 dropped whole", std::string(39, 't') + kanji, std::string(39, 't')},
        {"a character ending at byte 40 kept", std::string(38, 't') + kanji + "t", std::string(38, 't') + kanji},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.expected, CutSaveTitle(row.title.c_str()));
    }
}

// Lines hold up to 34 bytes and there are at most four of them. Of 139 single bytes 4 * 34 = 136
// are shown and the last 3 dropped. Line breaks in the stored text start a new line, and a
// carriage return before one disappears.
TEST(SaveTexts, WrappedCommentKeepsCharactersWhole) {
    const std::string kanji = "\x88\x9F";
    // Twenty characters are 40 bytes, and the last row below uses them twice. Its 80 bytes break
    // into 34, 34 and 12, which is why the expected text is pieced together across the seam of the
    // two halves.
    std::string kanjis;
    for (int i = 0; i < 20; ++i) kanjis += kanji;
    const struct {
        const char* name;
        std::string comment;
        std::string expected;
    } cases[] = {
        {"short", "short", "short"},
        {"broken at 34 bytes", std::string(40, 'x'), std::string(34, 'x') + "\n" + std::string(6, 'x')},
        {"a character that would pass byte 34 starts the next line", std::string(33, 'x') + kanji,
         std::string(33, 'x') + "\n" + kanji},
        {"stored breaks kept", "one\r\ntwo\nthree", "one\ntwo\nthree"},
        {"at most four lines", std::string(139, 'y'),
         std::string(34, 'y') + "\n" + std::string(34, 'y') + "\n" + std::string(34, 'y') + "\n" + std::string(34, 'y')},
        {"two-byte lines", kanjis + kanjis, kanjis.substr(0, 34) + "\n" + kanjis.substr(34) + kanjis.substr(0, 28) + "\n" +
                                                kanjis.substr(28)},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.expected, WrapSaveComment(row.comment.c_str()));
    }
}

TEST_F(SaveFiles, CommentsThroughTheWriterAndTheRewrite) {
    m_appCfg.bytes[180] = 1;
    m_services.hasMessageText = true;
    m_services.messageText = std::string(150, 'c');
    ASSERT_EQ(0, m_engine->WriteSaveFile(1, 1));
    std::vector<std::uint8_t> file = ReadFile(SavePath(1, 1));
    EXPECT_EQ(std::string(139, 'c'), TextAt(file, S::kComment, 144));
    ASSERT_EQ(0, m_engine->Saves().RewriteSaveComment(1, 1, "new"));
    std::vector<std::uint8_t> rewritten = ReadFile(SavePath(1, 1));
    std::vector<std::uint8_t> expected = file;
    // Four bytes, so the ending zero is copied too. The 135 bytes of the old comment behind it
    // stay in the file, where readers stop at the zero.
    std::memcpy(expected.data() + S::kComment, "new", 4);
    EXPECT_EQ(expected, rewritten) << "only the new text and its zero change";
    // Without byte 180 no comment is stored.
    m_appCfg.bytes[180] = 0;
    ASSERT_EQ(0, m_engine->WriteSaveFile(1, 2));
    EXPECT_EQ("", TextAt(ReadFile(SavePath(1, 2)), S::kComment, 144));
    EXPECT_EQ(1, m_engine->Saves().RewriteSaveComment(1, 7, "x"));
    // Long enough for a header but without the magic: the rewrite refuses it with 2 and must not
    // touch a byte. A missing file gives 1.
    testsupport::WriteFile(SavePath(1, 8), std::vector<std::uint8_t>(S::kData, 'X'));
    EXPECT_EQ(2, m_engine->Saves().RewriteSaveComment(1, 8, "x"));
    EXPECT_EQ(std::vector<std::uint8_t>(S::kData, 'X'), ReadFile(SavePath(1, 8)));
}

TEST_F(SaveFiles, SlotInfoAndCaption) {
    SaveFileContent save;
    save.title = "Chapter \x88\x9F";
    save.comment = std::string(40, 'w');
    save.flag = 9;
    for (int i = 0; i < 120 * 68; ++i) {
        // Pixel i holds its own number in the two low bytes, so a shifted row or column shows. The
        // last one, 8159 or 0x1FDF, is stored as DF 1F 42.
        save.thumbnail.insert(save.thumbnail.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), 0x42});
    }
    SaveSnapshot snapshot;
    snapshot.variables = SnapshotVariables();
    save.snapshot = snapshot.Bytes();
    testsupport::WriteFile(SavePath(5, 6), save.Bytes());
    ASSERT_TRUE(WrittenOnALeapDay(SavePath(5, 6)));

    // Separator 0 is a space and 1 a bare line feed. The 7 shows that a value beyond 2 is treated
    // like 2.
    const struct {
        std::int32_t separator;
        const char* text;
    } separators[] = {{0, " "}, {1, "\n"}, {2, "\r\n"}, {7, "\r\n"}};
    for (const auto& row : separators) {
        std::string caption;
        ASSERT_EQ(0, m_engine->Saves().FormatSaveSlotCaption(&caption, 5, 6, row.separator));
        EXPECT_EQ("『Chapter \x88\x9F』" + std::string(row.text) + "【記録日時 2024/02/29(木) 13:05】", caption);
    }
    std::string caption;
    EXPECT_EQ(1, m_engine->Saves().FormatSaveSlotCaption(nullptr, 5, 6, 0));
    EXPECT_EQ(2, m_engine->Saves().FormatSaveSlotCaption(&caption, 5, 7, 0));
    EXPECT_EQ(-1, m_engine->Saves().FormatSaveSlotCaption(&caption, 9, -1, 0));

    TestPicture image(120, 68, 0);
    char title[44];
    char comment[144];
    std::uint8_t flag = 0;
    std::string date;
    ASSERT_EQ(0, m_engine->Saves().ReadSaveSlotInfo(5, 6, &image.picture, title, comment, true, &flag, &date));
    // The file stores three bytes to a pixel, so the reader fills in the top byte as 0xFF.
    EXPECT_EQ(0xFF420000u, image.pixels[0]);
    EXPECT_EQ(0x42u << 16 | ((120 * 68 - 1) & 0xFFFF), image.pixels[120 * 68 - 1] & 0xFFFFFFu);
    EXPECT_STREQ("Chapter \x88\x9F", title);
    EXPECT_EQ(std::string(34, 'w') + "\n" + std::string(6, 'w'), std::string(comment));
    EXPECT_EQ(9, flag);
    EXPECT_EQ("2024/02/29(木) 13:05", date);
    // Outputs that are not wanted may be null. With the wrap flag false the comment comes back as
    // stored, without the break after 34 bytes.
    ASSERT_EQ(0, m_engine->Saves().ReadSaveSlotInfo(5, 6, nullptr, nullptr, comment, false, nullptr, nullptr));
    EXPECT_EQ(save.comment, std::string(comment));

    SaveFileContent empty = save;
    empty.comment = "";
    testsupport::WriteFile(SavePath(5, 7), empty.Bytes());
    // Filled beforehand to show how much is written for an empty comment: four zero bytes, and the
    // byte after them is left alone.
    std::memset(comment, 'z', sizeof(comment));
    ASSERT_EQ(0, m_engine->Saves().ReadSaveSlotInfo(5, 7, nullptr, nullptr, comment, true, nullptr, nullptr));
    EXPECT_EQ(std::vector<char>(4, 0), std::vector<char>(comment, comment + 4));
    EXPECT_EQ('z', comment[4]);

    const TestPicture noPixels(0, 0);
    EXPECT_EQ(1, m_engine->Saves().ReadSaveSlotInfo(5, 6, &noPixels.picture, nullptr, nullptr, false, nullptr, nullptr));
    // Slot 8 must still be missing at this point to give 2. The file with the wrong magic is
    // written there afterwards and gives 3.
    EXPECT_EQ(2, m_engine->Saves().ReadSaveSlotInfo(5, 8, nullptr, title, nullptr, false, nullptr, nullptr));
    SaveFileContent wrong = save;
    wrong.magic = "HNQ1";
    testsupport::WriteFile(SavePath(5, 8), wrong.Bytes());
    EXPECT_EQ(3, m_engine->Saves().ReadSaveSlotInfo(5, 8, nullptr, title, nullptr, false, nullptr, nullptr));
    EXPECT_EQ(3, m_engine->Saves().FormatSaveSlotCaption(&caption, 5, 8, 0));
}

// A damaged save whose title or comment field is full, with no zero: the caption (45), the title
// and the comment (46) end at the last whole character that leaves room for the zero, never on a
// lead byte that would take the caption's closing bracket for its second byte.
TEST_F(SaveFiles, AFieldWithoutItsZeroEndsAtAWholeCharacter) {
    // Each field is 44 bytes long, the full size of the title, and one byte of it is needed for
    // the zero. A character ending at byte 44 is therefore dropped, and one ending at byte 43
    // stays.
    const struct {
        const char* name;
        std::string field, text;
    } rows[] = {
        {"a lead byte last", std::string(43, 'a') + "\x88", std::string(43, 'a')},
        {"a whole character over the zero's room", std::string(42, 'a') + "\x88\x9F", std::string(42, 'a')},
        {"a whole character before the zero's room", std::string(41, 'a') + "\x88\x9F" + "b",
         std::string(41, 'a') + "\x88\x9F"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SaveFileContent save;
        save.title = row.field;
        // With 100 bytes in front the same 44 bytes fill the comment field of 144 exactly, so the
        // rows also hold for the comment.
        save.comment = std::string(100, 'c') + row.field;
        testsupport::WriteFile(SavePath(5, 6), save.Bytes());
        std::string caption;
        ASSERT_EQ(0, m_engine->Saves().FormatSaveSlotCaption(&caption, 5, 6, 1));
        // Separator 1 puts a line feed before the date. The comparison stops there because the
        // file's time is that of the test run.
        EXPECT_EQ("『" + row.text + "』", caption.substr(0, caption.find('\n')));
        char title[44];
        char comment[144];
        ASSERT_EQ(0, m_engine->Saves().ReadSaveSlotInfo(5, 6, nullptr, title, comment, false, nullptr, nullptr));
        EXPECT_EQ(row.text, std::string(title));
        EXPECT_EQ(std::string(100, 'c') + row.text, std::string(comment));
    }
}

// The scenario frame's quick-load question names the newest quick save by this caption: the
// title, and the date on a line of its own.
TEST_F(SaveFiles, TheQuickLoadQuestionsCaptionPutsTheDateOnALineOfItsOwn) {
    SaveFileContent save;
    save.title = "Chapter 2";
    SaveSnapshot snapshot;
    snapshot.variables = SnapshotVariables();
    save.snapshot = snapshot.Bytes();
    testsupport::WriteFile(SavePath(11, 5), save.Bytes());
    ASSERT_TRUE(WrittenOnALeapDay(SavePath(11, 5)));

    TgsGameWaitServices waits(*m_engine);
    std::string caption;
    ASSERT_EQ(0, waits.FormatSaveSlotCaption(&caption, 11, -1));
    EXPECT_EQ("『Chapter 2』\n【記録日時 2024/02/29(木) 13:05】", caption);
    DeleteFileA(SavePath(11, 5).c_str());
    EXPECT_NE(0, waits.FormatSaveSlotCaption(&caption, 11, -1)) << "no quick save";
}

TEST_F(SaveFiles, CopyAndDelete) {
    ASSERT_EQ(0, m_engine->WriteSaveFile(1, 1));
    const std::vector<std::uint8_t> file = ReadFile(SavePath(1, 1));
    // The target already exists with other content, so the copy has to replace it.
    testsupport::WriteFile(SavePath(2, 2), std::vector<std::uint8_t>{1, 2, 3});
    EXPECT_EQ(0, m_engine->Saves().CopySaveFile(1, 1, 2, 2));
    EXPECT_EQ(file, ReadFile(SavePath(2, 2)));
    EXPECT_EQ(1, m_engine->Saves().CopySaveFile(1, 9, 2, 2));
    EXPECT_EQ(0, m_engine->Saves().DeleteSaveFile(1, 1));
    EXPECT_FALSE(testsupport::FileExists(SavePath(1, 1)));
    EXPECT_EQ(1, m_engine->Saves().DeleteSaveFile(1, 1));
}

// The game state a failed load must leave alone.
struct GameState {
    std::vector<std::vector<std::uint8_t>> variables;
    std::string history;
    std::uint8_t tgsState;
    // A load that succeeds raises this count by one. Comparing it catches a refused load that had
    // already let go of the buffers.
    int releasedBuffers;
    bool hasChoice;
    bool operator==(const GameState& other) const {
        return variables == other.variables && history == other.history && tgsState == other.tgsState &&
               releasedBuffers == other.releasedBuffers && hasChoice == other.hasChoice;
    }
};

// Starts from a state in which each part can be seen to change: a frame is present, the variables
// are filled, and a choice snapshot exists that a load without one would drop.
class SaveRefusal : public SaveGame {
protected:
    void SetUp() override {
        SaveGame::SetUp();
        m_services.hasFrame = true;
        Fill(0, 0x31);
        m_engine->TakeChoiceSnapshot();
    }
    GameState State() {
        return {AllValues(), m_services.history, m_services.tgsState, m_services.releasedBuffers,
                m_engine->HasChoiceSnapshot()};
    }
    // Holds values unlike those of the fixture and no choice snapshot. When it loads, the
    // variables, history and frame state change and the choice is gone.
    static SaveSnapshot GoodSnapshot() {
        SaveSnapshot snapshot;
        snapshot.variables = {{0, std::vector<std::uint8_t>(64, 0xA0)}, {1, std::vector<std::uint8_t>(16, 0xA1)}};
        snapshot.withHistory = true;
        snapshot.history = {'H', 3, 'n', 'e', 'w'};
        snapshot.tgsState = {'T', 'G', 'S', 99};
        return snapshot;
    }
};

TEST_F(SaveRefusal, DamagedFilesChangeNothing) {
    SaveFileContent good;
    good.snapshot = GoodSnapshot().Bytes();
    // Applies one change to a fresh copy of the good file, so the rows do not affect each other.
    // The second helper changes the snapshot before the file is built around it, so the faults
    // inside it lie in an otherwise consistent file.
    auto with = [&](auto change) {
        SaveFileContent save = good;
        change(save);
        return save.Bytes();
    };
    auto snapshotWith = [&](auto change) {
        SaveSnapshot snapshot = GoodSnapshot();
        change(snapshot);
        SaveFileContent save = good;
        save.snapshot = snapshot.Bytes();
        return save.Bytes();
    };
    std::vector<std::uint8_t> damagedPacking = good.Bytes();
    damagedPacking.resize(damagedPacking.size() - 3);
    // Brings the lengths into line with the shortened data, so that this row is more than a repeat
    // of the stored length reaching past the file.
    testsupport::RepairSaveLengths(damagedPacking);
    // The code shows how far the reader got: 5 for the word at 4, 3 for a fault in the file around
    // the snapshot, 4 for a snapshot that one of its parts refuses.
    const struct {
        const char* name;
        std::vector<std::uint8_t> file;
        int expected;
        int refuse;  // 1 the history stub refuses, 2 the TGS stub
    } cases[] = {
        {"wrong magic", with([](SaveFileContent& s) { s.magic = "HNQ1"; }), 3, 0},
        {"word at 4 not 0", with([](SaveFileContent& s) { s.headerWord = 1; }), 5, 0},
        {"wrong checksum", with([](SaveFileContent& s) { s.checksumField = 0x5A; }), 3, 0},
        {"damaged packing", damagedPacking, 3, 0},
        {"stored length past the file", with([](SaveFileContent& s) { s.storedLengthField = 100000; }), 3, 0},
        {"unpacked length beyond any packing", with([](SaveFileContent& s) { s.unpackedLengthField = 0x7FFFFFFF; }), 3, 0},
        {"history refused", good.Bytes(), 4, 1},
        {"TGS state refused", good.Bytes(), 4, 2},
        {"kind mismatch", snapshotWith([](SaveSnapshot& s) { s.variables[1].kind = 0; }), 4, 0},
        {"variable bytes missing", snapshotWith([](SaveSnapshot& s) {
             // The parts behind the variables are taken out as well, or their bytes could fill the
             // gap left by the 13 missing ones.
             s.variables[1].bytes.resize(3);
             s.withHistory = false;
             s.historyByte = -1;
             s.tgsState.clear();
         }),
         4, 0},
        {"history byte 2", snapshotWith([](SaveSnapshot& s) { s.historyByte = 2; }), 4, 0},
        {"TGS state missing", snapshotWith([](SaveSnapshot& s) { s.tgsState.clear(); }), 4, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        m_services.refuseHistoryRead = row.refuse == 1;
        m_services.refuseTgsRead = row.refuse == 2;
        const GameState before = State();
        EXPECT_EQ(row.expected, m_engine->ReadSaveFileBytes(row.file.data(), row.file.size(), 0));
        EXPECT_TRUE(before == State());
    }
    m_services.refuseHistoryRead = false;
    m_services.refuseTgsRead = false;
    const std::vector<std::uint8_t> file = good.Bytes();
    // The unchanged file loads, which shows that the refusals above came from the changes and not
    // from the file they start with.
    EXPECT_EQ(0, m_engine->ReadSaveFileBytes(file.data(), file.size(), 0));
    EXPECT_EQ("new", m_services.history);
    EXPECT_FALSE(m_engine->HasChoiceSnapshot());
}

TEST_F(SaveRefusal, AChoiceSnapshotPastTheEndIsRefused) {
    SaveSnapshot snapshot = GoodSnapshot();
    // Without the frame's state the length of the choice snapshot is the last word of the bytes,
    // where it can be overwritten. The frame is switched off to match, so that the missing state
    // is not the reason for the refusal.
    snapshot.tgsState.clear();
    std::vector<std::uint8_t> bytes = snapshot.Bytes();
    testsupport::PutWord(bytes, bytes.size() - 4, 5);  // m = 5 with no bytes after it
    m_services.hasFrame = false;
    const GameState before = State();
    EXPECT_EQ(3, m_engine->RestoreStateSnapshot(bytes.data(), bytes.size()));
    EXPECT_TRUE(before == State());
    EXPECT_EQ(1, m_engine->RestoreStateSnapshot(nullptr, 0));
}

TEST_F(SaveRefusal, AFileCutAtEveryLengthIsRefused) {
    SaveFileContent save;
    save.snapshot = GoodSnapshot().Bytes();
    const std::vector<std::uint8_t> file = save.Bytes();
    const GameState before = State();
    bool allRefused = true;
    // The file is cut at each length from 0 to one byte short. Which of the two codes comes back
    // depends on where the cut falls, so either is accepted, and the state is compared once at the
    // end.
    for (std::size_t length = 0; length < file.size(); ++length) {
        const int result = m_engine->ReadSaveFileBytes(file.data(), length, 0);
        allRefused = allRefused && (result == 3 || result == 4);
    }
    EXPECT_TRUE(allRefused);
    EXPECT_TRUE(before == State());
}

TEST_F(SaveRefusal, OffsetFieldsAreCheckedToo) {
    SaveFileContent save;
    save.snapshot = GoodSnapshot().Bytes();
    const std::vector<std::uint8_t> file = save.Bytes();
    // The length fields read at an offset: the save's own fields, or beyond the file.
    const GameState before = State();
    EXPECT_EQ(3, m_engine->ReadSaveFileBytes(file.data(), file.size(), static_cast<std::uint32_t>(file.size()) - 8));
    // Adding 16 to this offset wraps to 0 in 32 bits, so a bounds check that adds first would take
    // it for one inside the file.
    EXPECT_EQ(3, m_engine->ReadSaveFileBytes(file.data(), file.size(), 0xFFFFFFF0u));
    std::vector<std::uint8_t> longer = file;
    testsupport::PutWord(longer, S::kStoredLength, WordAt(file, S::kStoredLength) + 1);
    EXPECT_EQ(3, m_engine->ReadSaveFileBytes(longer.data(), longer.size(), S::kStoredLength));
    EXPECT_TRUE(before == State());
    // Embedded behind other bytes, a save reads from its fields alone.
    std::vector<std::uint8_t> embedded(S::kStoredLength, 'x');
    // The bytes from the stored length on keep their place and the header before them is replaced.
    // The load still succeeds, so with an offset the magic and the word at 4 are not looked at.
    embedded.insert(embedded.end(), file.begin() + S::kStoredLength, file.end());
    EXPECT_EQ(0, m_engine->ReadSaveFileBytes(embedded.data(), embedded.size(), S::kStoredLength));
    EXPECT_EQ("new", m_services.history);
}

TEST_F(SaveRefusal, MutatedFilesGiveACodeOrACleanLoad) {
    SaveFileContent save;
    save.snapshot = GoodSnapshot().Bytes();
    for (bool pack : {true, false}) {
        save.pack = pack;
        const std::vector<std::uint8_t> file = save.Bytes();
        // The mutations aim at the fields from the flag byte on and at the snapshot.
        const std::vector<std::uint8_t> head(file.begin(), file.begin() + S::kFlag);
        const std::vector<std::uint8_t> tail(file.begin() + S::kFlag, file.end());
        int index = 0;
        for (const std::vector<std::uint8_t>& mutated : testsupport::MutatedCopies(tail, pack ? 24 : 25, 300)) {
            std::vector<std::uint8_t> copy = head;
            copy.insert(copy.end(), mutated.begin(), mutated.end());
            // Every other copy gets its lengths repaired, so that it comes past the length checks
            // and tries the code behind them. The rest try the checks themselves. As the index is
            // raised here, the messages below count copies from 1.
            if (index++ % 2 == 0) {
                testsupport::RepairSaveLengths(copy);
            }
            // Taken anew for each copy, because a mutation that still loads changes the state by
            // right.
            const GameState before = State();
            const testsupport::GuardedBytes guarded(copy);
            const int result = m_engine->ReadSaveFileBytes(guarded.Data(), guarded.Size(), 0);
            // A 5 is not accepted, as the word at 4 belongs to the unchanged head.
            ASSERT_TRUE(result == 0 || result == 3 || result == 4) << index << ": " << result;
            if (result != 0) {
                ASSERT_TRUE(before == State()) << index;
            }
        }
    }
}

}  // namespace
