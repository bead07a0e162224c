// The program's readers and writers of the five settings files, against bytes spelled from the
// file tables and files from the content writers.
#include "game/app/settings_records.h"
#include "game/interfaces/save_folder_rule.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>

#include "tests/support/image_buffer.h"
#include "tools/content/settings_file_writer.h"

namespace SORAHANE_TEST_FILE {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The slice is taken by iterator arithmetic, so length must not exceed file.size().
Bytes Prefix(const Bytes& file, std::size_t length) { return Bytes(file.begin(), file.begin() + length); }

// Turns a raw record array into a vector, so that a failed comparison prints the bytes on both
// sides.
Bytes Record(const std::uint8_t* data, std::size_t size) { return Bytes(data, data + size); }

// USER.CFG of a fresh game, spelled from the table: u16 72 and block 1, u16 14 and block 2,
// u16 17 and block 3, u16 0 (no chosen folder).
Bytes GoldenUserCfg() {
    // The length 72 and the first 27 bytes of block 1; the other 45 bytes are zeros, which the
    // resize to 74 adds.
    Bytes file = {72, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 2, 1, 1, 0, 1, 2, 1, 1, 0, 0, 0};
    file.resize(2 + 72, 0);
    // Each length counts only the block after it, so the 14 is followed by 14 bytes and the 17 by
    // 17. The last two zeros are the folder's length, which the folder tests below cut off and
    // replace.
    const Bytes rest = {14, 0, 0, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0,
                        17, 0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 0, 0x00, 0x02, 1, 1, 0, 1, 0, 0};
    file.insert(file.end(), rest.begin(), rest.end());
    return file;
}

TEST(SettingsFiles, DefaultUserCfgIsTheTablesBytes) {
    const Bytes file = BuildUserCfgFile(UserCfgRecords());
    // 2 + 72, 2 + 14 and 2 + 17 bytes for the three blocks, then 2 for the empty folder, make 111.
    ASSERT_EQ(111u, file.size());
    EXPECT_EQ(GoldenUserCfg(), file);
    // The content writer spells the same defaults on its own.
    EXPECT_EQ(testsupport::BuildUserCfgFile(testsupport::DefaultUserCfg()), file);
}

TEST(SettingsFiles, DefaultAppCfgIsTheTablesBytes) {
    const Bytes file = BuildAppCfgFile(AppCfgBlock());
    // A four-byte length and the block of 196 bytes.
    ASSERT_EQ(200u, file.size());
    EXPECT_EQ(testsupport::BuildAppCfgFile(testsupport::DefaultAppCfgBlock()), file);
    // Offsets are into the file, so each adds the 4 bytes of the length to the place in the block.
    // Numbers are spelled low byte first: 750 is 0x02EE and stands as EE 02. The spelled bytes
    // also catch a wrong default on which both writers agree.
    const struct {
        const char* name;
        std::size_t at;
        Bytes bytes;
    } fields[] = {
        {"block length 196", 0, {196, 0, 0, 0}},
        {"hint delay 750", 4 + 20, {0xEE, 0x02, 0, 0}},
        {"history option 1000", 4 + 32, {0xE8, 0x03, 0, 0}},
        {"font face", 4 + 36, {0x82, 0x6C, 0x82, 0x72, 0x20, 0x83, 0x53, 0x83, 0x56, 0x83, 0x62, 0x83, 0x4E, 0}},
        {"text colour", 4 + 76, {0xA4, 0x95, 0xFD, 0x00}},
        {"master and BGM volumes", 4 + 88, {0, 1, 0, 0, 130, 0, 0, 0, 160, 0, 0, 0, 170, 0, 0, 0, 0, 1, 0, 0}},
        {"key codes", 4 + 113, {65, 44, 45, 30, 65, 66, 67, 68, 57, 50, 46, 210, 31, 14, 20, 201, 209, 1}},
        {"display bytes", 4 + 154, {0, 1, 0, 0, 0, 1, 0, 0, 1, 1, 0}},
        {"movie volume", 4 + 168, {0, 1, 0, 0}},
        {"tail", 4 + 186, {0, 0, 0, 0, 1, 1, 5, 0, 0, 0}},
    };
    for (const auto& field : fields) {
        SCOPED_TRACE(field.name);
        EXPECT_EQ(field.bytes, Bytes(file.begin() + field.at, file.begin() + field.at + field.bytes.size()));
    }
}

TEST(SettingsFiles, UserCfgAndAppCfgRoundTrip) {
    // Patterned blocks are used because a reader that stored nothing would still pass with default
    // ones.
    testsupport::UserCfgBlocks content = testsupport::PatternedUserCfg();
    content.folder = "D:\\Saves\\Game SaveData";
    const Bytes userFile = testsupport::BuildUserCfgFile(content);
    UserCfgRecords records;
    ASSERT_EQ(kSettingsRead, ReadUserCfgFile(userFile, records));
    EXPECT_EQ(content.folder, records.folder);
    // Comparing whole files also covers the block lengths and the folder's length, which the
    // records do not hold as fields of the blocks.
    EXPECT_EQ(userFile, BuildUserCfgFile(records));

    Bytes block(196);
    // 13 is odd, so no value comes twice within 196 bytes (7, 20, 33 and so on, modulo 256), and a
    // byte stored at the wrong place cannot go unseen.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 13 + 7);
    // The face ends with its zero within its field, as the game writes it; the bytes after the
    // zero come back too.
    block[SettingsFiles::AppCfg::kFontFace + 20] = 0;
    const Bytes appFile = testsupport::BuildAppCfgFile(block);
    AppCfgBlock app;
    ASSERT_EQ(kSettingsRead, ReadAppCfgFile(appFile, app));
    EXPECT_EQ(appFile, BuildAppCfgFile(app));
}

TEST(SettingsFiles, AFolderLongerThanAPathIsCutSoWhatIsWrittenReadsBackTheSame) {
    // One folder as the file gives it. The length counts the NUL if there is one, so 260 bytes are
    // 259 characters and lose nothing, while 261 bytes lose their last character. 0xFFFF is the
    // largest length the two-byte field can state.
    struct Case {
        const char* what;
        std::uint32_t length;  // L4
        bool nul;              // the last of the L4 bytes is the NUL
        std::size_t kept;
    };
    const Case cases[] = {
        {"259 characters", 260, true, 259},
        {"260 characters", 261, true, 259},
        {"65,535 bytes without a NUL", 0xFFFF, false, 259},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = GoldenUserCfg();
        // Takes off the two zero bytes of the empty folder's length, so that the length and text
        // appended next stand in their place as block 4.
        file.resize(file.size() - 2);
        file.push_back(static_cast<std::uint8_t>(c.length));
        file.push_back(static_cast<std::uint8_t>(c.length >> 8));
        // The running alphabet makes a folder read from a shifted start differ from the expected
        // one at its first character.
        for (std::uint32_t i = 0; i < c.length; ++i) file.push_back(static_cast<std::uint8_t>('a' + i % 26));
        if (c.nul) file.back() = 0;
        UserCfgRecords records;
        ASSERT_EQ(kSettingsRead, ReadUserCfgFile(file, records));
        ASSERT_EQ(c.kept, records.folder.size());
        // The folder's bytes are the last c.length bytes of the file, so this index is its first
        // character: the cut must keep the beginning of the text.
        EXPECT_EQ(0, std::memcmp(records.folder.data(), &file[file.size() - c.length], c.kept));

        const Bytes written = BuildUserCfgFile(records);
        // The folder's block is the end of the file: two length bytes, then 259 characters and the
        // NUL. 260 is 0x0104, hence the 4 and the 1 checked below.
        const Bytes tail(written.end() - 2 - 260, written.end());
        EXPECT_EQ(4u, tail[0]);  // L4 = 260
        EXPECT_EQ(1u, tail[1]);
        EXPECT_EQ(0u, tail.back());
        UserCfgRecords again;
        // The second reading must find nothing more to cut; otherwise the folder would change each
        // time the settings are read and written.
        ASSERT_EQ(kSettingsRead, ReadUserCfgFile(written, again));
        EXPECT_EQ(records.folder, again.folder);
        EXPECT_EQ(written, BuildUserCfgFile(again));
    }
}

// A folder longer than a path whose cut would fall inside a two-byte character loses the whole
// character, so the folder written is whole text and reads back the same.
TEST(SettingsFiles, TheFolderCutKeepsTwoByteCharactersWhole) {
    // 257 single bytes put the character that follows on bytes 258 and 259, the last place where
    // it still fits whole.
    const Bytes kAs(257, 'a');
    // At most 259 bytes are kept, one fewer when byte 259 is a lead byte. In 140 pairs of 0x81
    // 0x81, byte 259 is odd and so begins a pair: 258 remain. After a single 'D' the pairs end on
    // odd bytes, 1 + 2 * 129 = 259, and nothing more is dropped. Since 0x81 can be either half,
    // only counting from the start of the text tells which it is.
    const struct Case {
        const char* what;
        Bytes folder;  // the text before its NUL
        std::size_t kept;
    } cases[] = {
        {"a lead byte as byte 259", [&] { Bytes b(258, 'a'); b.insert(b.end(), {0x82, 0xA0, 'b'}); return b; }(), 258},
        {"a character as bytes 258 and 259", [&] { Bytes b = kAs; b.insert(b.end(), {0x82, 0xA0, 'b'}); return b; }(),
         259},
        {"two-byte characters whose second byte is a lead byte too",
         [] { Bytes b; for (int i = 0; i < 140; ++i) b.insert(b.end(), {0x81, 0x81}); return b; }(), 258},
        {"one single byte, then two-byte characters",
         [] { Bytes b{'D'}; for (int i = 0; i < 140; ++i) b.insert(b.end(), {0x83, 0x5A}); return b; }(), 259},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = GoldenUserCfg();
        file.resize(file.size() - 2);
        // The stated length includes the NUL: the first case has 258 + 3 bytes of text and states
        // 262.
        const std::size_t length = c.folder.size() + 1;
        file.push_back(static_cast<std::uint8_t>(length));
        file.push_back(static_cast<std::uint8_t>(length >> 8));
        file.insert(file.end(), c.folder.begin(), c.folder.end());
        file.push_back(0);
        UserCfgRecords records;
        ASSERT_EQ(kSettingsRead, ReadUserCfgFile(file, records));
        EXPECT_EQ(Bytes(c.folder.begin(), c.folder.begin() + c.kept), Bytes(records.folder.begin(), records.folder.end()));

        const Bytes written = BuildUserCfgFile(records);
        // Counted back from the end of the file, so it begins at the folder's length only if
        // exactly c.kept characters and a NUL were written.
        const Bytes tail(written.end() - 2 - (c.kept + 1), written.end());
        // The length is put together low byte first: for 258 kept characters it is 259, bytes 3
        // and 1.
        EXPECT_EQ(c.kept + 1, tail[0] | (tail[1] << 8u));
        EXPECT_EQ(0u, tail.back());
        UserCfgRecords again;
        ASSERT_EQ(kSettingsRead, ReadUserCfgFile(written, again));
        EXPECT_EQ(records.folder, again.folder);
    }
}

TEST(SettingsFiles, ShortAndLongBlocksKeepDefaultsAndFindLaterBlocks) {
    testsupport::UserCfgBlocks content = testsupport::PatternedUserCfg();
    // Block 1 gives 40 of its 72 bytes, and block 3 below gives 5 of 17; the record's defaults
    // must fill the rest.
    content.blocks[0].resize(40);
    content.blocks[1].resize(20, 0xEE);  // six bytes more than the record: skipped
    content.blocks[2].resize(5);
    Bytes file = testsupport::BuildUserCfgFile(content);
    file.resize(file.size() - 2);  // no block 4
    UserCfgRecords records;
    // Set beforehand to show that a file ending before block 4 leaves the folder as it was instead
    // of emptying it.
    records.folder = "C:\\Kept\\";
    ASSERT_EQ(kSettingsRead, ReadUserCfgFile(file, records));
    const UserCfgRecords defaults;
    Bytes expected1 = content.blocks[0];
    // 40 bytes from the file and the last 32 of the defaults.
    expected1.insert(expected1.end(), defaults.block1 + 40, defaults.block1 + 72);
    EXPECT_EQ(expected1, Record(records.block1, 72));
    // The next block is found by the stated length, 20, not by the record's 14. A reader going on
    // from byte 14 would take two 0xEE bytes as the length of block 3.
    EXPECT_EQ(Prefix(content.blocks[1], 14), Record(records.block2, 14));
    Bytes expected3 = content.blocks[2];
    expected3.insert(expected3.end(), defaults.block3 + 5, defaults.block3 + 17);
    EXPECT_EQ(expected3, Record(records.block3, 17));
    EXPECT_EQ("C:\\Kept\\", records.folder);
}

TEST(SettingsFiles, AppSysLengthsAndForcedValues) {
    Bytes given = testsupport::DefaultAppSysRecord();
    testsupport::SetField(given, 0, 2, 800);
    testsupport::SetField(given, 2, 2, 600);
    // This value and the 7, 55 and 66 below appear in none of the expectations: the reader must
    // put its own style and resource numbers in place of the file's.
    testsupport::SetField(given, 4, 4, 0x12345678);
    testsupport::SetField(given, 12, 2, 7);
    testsupport::SetField(given, 14, 2, 55);
    testsupport::SetField(given, 16, 2, 66);
    given[21] = 3;
    // With L = 10 the menu and the save mode lie beyond the given bytes, so the menu stays 0 and
    // the save mode is the default 1. Once the file reaches them, the menu is forced to 101
    // whatever was stored, but the save mode is the file's 3.
    const struct {
        const char* name;
        std::size_t length;
        std::uint32_t width;
        std::uint32_t menu;
        std::uint8_t saveMode;
    } cases[] = {
        {"L = 10: the first ten bytes, defaults after", 10, 800, 0, 1},
        {"L = 23: the whole record", 23, 800, 101, 3},
        {"L = 30: the record, the rest skipped", 30, 800, 101, 3},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Bytes record = given;
        // Cuts the record for the first row and pads it with 0x5A for the last, where the added
        // bytes must not show up in any field.
        record.resize(row.length, 0x5A);
        AppSysRecord read;
        ASSERT_EQ(kSettingsRead, ReadAppSysFile(testsupport::BuildAppSysFile(record), read));
        EXPECT_EQ(row.width, read.Half(SettingsFiles::AppSys::kGameWidth));
        EXPECT_EQ(0xCB0000u, read.Word(SettingsFiles::AppSys::kWindowStyle));
        EXPECT_EQ(103u, read.Half(SettingsFiles::AppSys::kIconId));
        EXPECT_EQ(row.menu, read.Half(SettingsFiles::AppSys::kMenuId));
        // The accelerator number follows the menu: 102 beside menu 101, and 0 where the file is
        // too short to give either.
        EXPECT_EQ(row.menu != 0 ? 102u : 0u, read.Half(SettingsFiles::AppSys::kAcceleratorId));
        EXPECT_EQ(row.saveMode, read.bytes[SettingsFiles::AppSys::kSaveFolderMode]);
    }
}

TEST(SettingsFiles, AppInfTextsEndInsideTheirBuffers) {
    AppInfTexts texts;
    ASSERT_EQ(kSettingsRead, ReadAppInfFile(testsupport::BuildAppInfFile(1, 2, 'a', {"Title", "Product"}), texts));
    // Text 4 is empty here, so the folder's name is made from the title with " SaveData" after it.
    EXPECT_EQ("Title SaveData", SaveFolderName(texts.texts[0], texts.texts[4]));
    EXPECT_EQ("Product", texts.texts[1]);
    // A text without its NUL ends where its length says; the next text is still found.
    Bytes file = {1, 0, 0, 3, 'A', 'B', 'C', 2, 'P', 0};
    // The file stops after its second text, which is a valid end: the texts that are left out are
    // no damage.
    ASSERT_EQ(kSettingsRead, ReadAppInfFile(file, texts));
    EXPECT_EQ("ABC", texts.texts[0]);
    EXPECT_EQ("P", texts.texts[1]);
    EXPECT_EQ("ABC SaveData", SaveFolderName(texts.texts[0], texts.texts[4]));
    ASSERT_EQ(kSettingsRead, ReadAppInfFile(testsupport::BuildAppInfFile(1, 0, 0, {"T", "", "", "", "Own"}), texts));
    // An own name is taken as it stands, with nothing added and without regard to the title.
    EXPECT_EQ("Own", SaveFolderName(texts.texts[0], texts.texts[4]));
}

// One reader over its file and the cut lengths at which the file reads as "the rest left out".
struct ReaderCase {
    const char* name;
    Bytes file;
    // Lengths shorter than the whole file; an empty set means that every cut must be refused.
    std::set<std::size_t> boundaries;
    // Reads into a fresh record; returns the result and the record's bytes.
    std::function<std::pair<int, Bytes>(const Bytes&)> read;
};

template <class Record>
Bytes BytesOf(const Record& record) {
    // Copies the object's own memory, so it suits plain arrays and numbers only. A record holding
    // std::string would give pointers instead of text, which is why such records are flattened by
    // hand below.
    return Bytes(reinterpret_cast<const std::uint8_t*>(&record), reinterpret_cast<const std::uint8_t*>(&record) + sizeof(record));
}

std::vector<ReaderCase> ReaderCases() {
    // The file may end before any block: at 0, at 2 + 72 = 74, at 74 + 16 = 90 and at 90 + 19 =
    // 109. The folder is not empty, so cuts after 109 fall inside block 4 and count as damage.
    testsupport::UserCfgBlocks user = testsupport::PatternedUserCfg();
    user.folder = "E:\\Folder";
    // Three bytes come first, then each text with its length byte and NUL: 3 + 7 = 10 after
    // "Title", + 9 = 19, + 8 = 27, + 5 = 32. These are the cuts allowed for QL_APP.INF below.
    const Bytes inf = testsupport::BuildAppInfFile(1, 2, 3, {"Title", "Product", "Notice", "Web", "Save"});
    return {
        {"QL_APP.SYS", testsupport::BuildAppSysFile(testsupport::DefaultAppSysRecord()), {},
         [](const Bytes& f) {
             AppSysRecord r;
             const int result = ReadAppSysFile(f, r);
             return std::make_pair(result, BytesOf(r.bytes));
         }},
        {"QL_APP.INF", inf, {3, 10, 19, 27, 32},
         [](const Bytes& f) {
             AppInfTexts r;
             const int result = ReadAppInfFile(f, r);
             Bytes out = BytesOf(r.version);
             for (const std::string& t : r.texts) out.insert(out.end(), t.begin(), t.end() + 1);
             return std::make_pair(result, out);
         }},
        {"USER.CFG", testsupport::BuildUserCfgFile(user), {0, 74, 90, 109},
         [](const Bytes& f) {
             UserCfgRecords r;
             const int result = ReadUserCfgFile(f, r);
             // The writer serves to flatten the records, folder included, into bytes that can be
             // compared.
             Bytes out = BuildUserCfgFile(r);
             return std::make_pair(result, out);
         }},
        {"APP_CFG.DAT", testsupport::BuildAppCfgFile(testsupport::DefaultAppCfgBlock()), {},
         [](const Bytes& f) {
             AppCfgBlock r;
             // The file holds the default block, and a fresh record holds the same defaults, so a
             // partly stored block would look untouched. Filling the record with 0x33 makes each
             // stored byte visible.
             std::memset(r.bytes, 0x33, sizeof(r.bytes));
             const int result = ReadAppCfgFile(f, r);
             return std::make_pair(result, BytesOf(r.bytes));
         }},
        {"SET_UP.IFG", testsupport::BuildSetUpFile("Key", 1), {},
         [](const Bytes& f) {
             SetUpInfo r;
             // A mark that differs from the file's "Key", so that a key stored by a failed read is
             // noticed.
             r.key = "none";
             const int result = ReadSetUpFile(f, r);
             Bytes out(r.key.begin(), r.key.end());
             out.push_back(r.scope);
             return std::make_pair(result, out);
         }},
    };
}

TEST(SettingsFiles, EveryCutReadsTheBlocksBeforeItOrNothing) {
    for (const ReaderCase& c : ReaderCases()) {
        SCOPED_TRACE(c.name);
        // The record as it stands when nothing could be read. For QL_APP.INF, for example, the
        // bytes after the first three state a text of 255 bytes where only four are left.
        const auto untouched = c.read(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}).second;
        // The uncut file must read, or the refusals below would prove nothing about the cuts.
        ASSERT_EQ(kSettingsRead, c.read(c.file).first);
        for (std::size_t length = 0; length < c.file.size(); ++length) {
            SCOPED_TRACE(length);
            const auto [result, record] = c.read(Prefix(c.file, length));
            if (c.boundaries.count(length) != 0) {
                EXPECT_EQ(kSettingsRead, result);
            } else {
                EXPECT_EQ(kSettingsDamaged, result);
                // A reader must not store the blocks it has passed before it knows the rest is
                // sound: USER.CFG cut at 80 has a whole block 1, yet the record must keep its
                // defaults.
                EXPECT_EQ(untouched, record);
            }
        }
    }
}

TEST(SettingsFiles, DamagedCopiesAreReadWholeOrLeftAlone) {
    for (const ReaderCase& c : ReaderCases()) {
        SCOPED_TRACE(c.name);
        // What the reader's fresh record holds when nothing is read.
        const Bytes fresh = c.read(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}).second;
        for (const Bytes& copy : testsupport::MutatedCopies(c.file, 2201, 300)) {
            const auto [result, record] = c.read(copy);
            EXPECT_TRUE(result == kSettingsRead || result == kSettingsDamaged || result == kSettingsNothing);
            // A changed copy may still be well formed, with only a value altered, so a successful
            // read is accepted whatever it holds. The other two results must leave the record as
            // it was.
            if (result != kSettingsRead) {
                EXPECT_EQ(fresh, record);
            }
        }
    }
}

TEST(SettingsFiles, SetUpFileForms) {
    SetUpInfo info;
    // Another mark at the start, or an empty key in the next line, means there is nothing to read;
    // a length of 200 that runs past the end of the file is damage.
    EXPECT_EQ(kSettingsNothing, ReadSetUpFile(testsupport::BuildSetUpFile("Key", 0, -1, "IFG0"), info));
    EXPECT_EQ(kSettingsNothing, ReadSetUpFile(testsupport::BuildSetUpFile("", 0, 0), info));
    EXPECT_EQ(kSettingsDamaged, ReadSetUpFile(testsupport::BuildSetUpFile("Key", 0, 200), info));
    ASSERT_EQ(kSettingsRead, ReadSetUpFile(testsupport::BuildSetUpFile("Game_is1", 1), info));
    EXPECT_EQ("Game_is1", info.key);
    EXPECT_EQ(1, info.scope);
    // A key whose length leaves out the NUL still ends inside it; the scope is the next byte.
    Bytes file = {'I', 'F', 'G', '1', 3, 'K', 'e', 'y', 0};
    ASSERT_EQ(kSettingsRead, ReadSetUpFile(file, info));
    EXPECT_EQ("Key", info.key);
    // The read before left the scope at 1, so a reader that did not store the last byte would fail
    // here.
    EXPECT_EQ(0, info.scope);
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
