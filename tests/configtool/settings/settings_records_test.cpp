/*
 * Checks the in-memory settings records against the three settings files and against the tool's
 * items. Files made by the content writers are read into a SettingsRecords, written out again and
 * compared byte for byte, also after random damage. The other half drives ReadItemFromRecords and
 * WriteItemToRecords, which address a value by record, offset, width and type. Every test starts
 * from a default-constructed SettingsRecords, so bytes that no file or item has set are expected
 * to keep their defaults.
 */
#include "configtool/settings/settings_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "configtool/settings/config_messages.h"
#include "tools/content/settings_file_writer.h"

namespace {

using namespace testsupport;

ConfigItem NumberItem(std::uint8_t record, std::uint32_t offset, std::uint8_t width, std::uint8_t type = 1) {
    ConfigItem item;
    item.record = record;
    item.offset = offset;
    item.width = width;
    item.type = type;
    item.name = "n";
    return item;
}

// A text item has no width; its type alone makes the offset name a string rather than bytes.
ConfigItem TextItem(std::uint8_t record, std::uint32_t offset) {
    ConfigItem item = NumberItem(record, offset, 0, ConfigText);
    return item;
}

// Gives the text of the refusal, or null when the write went through. The pointer is used after
// the exception is gone, so it must point to text that outlives it.
const char* WriteError(SettingsRecords& records, const ConfigItem& item) {
    try {
        WriteItemToRecords(records, item);
    } catch (const ConfigMessageError& error) {
        return error.text;
    }
    return nullptr;
}

TEST(SettingsRecordsTest, DefaultsAreThoseOfAFreshGame) {
    SettingsRecords records;
    EXPECT_EQ(BuildAppSysFile(DefaultAppSysRecord()), BuildAppSys(records));
    const std::vector<std::uint8_t> userCfg = BuildUserCfg(records);
    // Three blocks of 72, 14 and 17 bytes, each behind a two-byte length, then the folder's
    // length, which stands alone while the folder is empty: 111 bytes in all. Block 2 therefore
    // starts at 2 + 72 + 2 = 76 and block 3 at 76 + 14 + 2 = 92.
    ASSERT_EQ(2u + 72 + 2 + 14 + 2 + 17 + 2, userCfg.size());
    const std::uint8_t block1[27] = {0, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 2, 1, 1, 0, 1, 2, 1, 1, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(block1, userCfg.data() + 2, sizeof block1));
    const std::uint8_t block2[14] = {0, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(block2, userCfg.data() + 76, sizeof block2));
    const std::uint8_t block3[17] = {0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 0, 0x00, 0x02, 1, 1, 0, 1};
    EXPECT_EQ(0, std::memcmp(block3, userCfg.data() + 92, sizeof block3));
    // Three header bytes, then one zero length byte for each of the five empty strings.
    EXPECT_EQ((std::vector<std::uint8_t>{1, 0, 0, 0, 0, 0, 0, 0}), BuildAppInf(records));
}

TEST(SettingsRecordsTest, FilesReadBackAsTheyWereWritten) {
    UserCfgBlocks content = PatternedUserCfg();
    content.folder = "D:\\セーブ";
    const std::vector<std::uint8_t> userCfg = BuildUserCfgFile(content);
    std::vector<std::uint8_t> sys = DefaultAppSysRecord();
    // Byte 21 of the record is the save-folder mode, which SaveFolderMode() gives back below.
    sys[21] = 3;
    // The empty strings between the filled ones check that a slot keeps its place: "Own" must come
    // back in slot 4, not move up.
    const std::vector<std::uint8_t> appInf = BuildAppInfFile(1, 2, 11, {"Sample", "", "注意", "", "Own"});
    SettingsRecords records;
    // 25 bytes are the two-byte length and the 23 bytes of the record.
    ASSERT_TRUE(ReadAppSys(BuildAppSysFile(sys).data(), 25, records));
    ASSERT_TRUE(ReadAppInf(appInf.data(), static_cast<std::uint32_t>(appInf.size()), records));
    ReadUserCfg(userCfg.data(), static_cast<std::uint32_t>(userCfg.size()), records);
    EXPECT_EQ(3, records.SaveFolderMode());
    EXPECT_EQ("Sample", records.Title());
    EXPECT_EQ("Own", records.appInfStrings[4]);
    EXPECT_EQ(userCfg, BuildUserCfg(records));
    EXPECT_EQ(appInf, BuildAppInf(records));
    EXPECT_EQ(BuildAppSysFile(sys), BuildAppSys(records));
}

// A folder longer than a path is cut to 259 bytes between two characters: a two-byte character
// whose first byte would be byte 259 goes whole.
TEST(SettingsRecordsTest, ALongFolderIsCutBetweenCharacters) {
    // With 258 single bytes, byte 259 would be a lead byte, so 258 are kept. With 257, a character
    // fills bytes 258 and 259 and all 259 stay. With none, 129 pairs make 258 bytes and the next
    // pair would be split.
    const struct {
        const char* what;
        std::size_t singles;  // single-byte characters before the two-byte ones
        std::size_t kept;
    } cases[] = {{"a lead byte as byte 259", 258, 258}, {"a character as bytes 258 and 259", 257, 259},
                 {"two-byte characters from the start", 0, 258}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> file = BuildUserCfg(SettingsRecords());
        // Drops the two length bytes of the empty folder, so that a folder with its own length can
        // be appended.
        file.resize(file.size() - 2);
        std::string folder(c.singles, 'a');
        // 0x81 is valid as both the first and the second byte of a Shift-JIS character, so a cut
        // cannot be judged by looking at one byte; the characters have to be walked from the
        // start.
        for (int i = 0; i < 140; ++i) folder += "\x81\x81";
        // The length counts the closing NUL. With no single bytes it is 280 + 1 = 281, stored as
        // 0x19, 0x01.
        const std::size_t length = folder.size() + 1;
        file.push_back(static_cast<std::uint8_t>(length));
        file.push_back(static_cast<std::uint8_t>(length >> 8));
        file.insert(file.end(), folder.begin(), folder.end());
        file.push_back(0);
        SettingsRecords records;
        ReadUserCfg(file.data(), static_cast<std::uint32_t>(file.size()), records);
        EXPECT_EQ(folder.substr(0, c.kept), records.folder);
        // The cut folder has to survive a further round: what is written from it must not be cut
        // again.
        SettingsRecords again;
        const std::vector<std::uint8_t> written = BuildUserCfg(records);
        ReadUserCfg(written.data(), static_cast<std::uint32_t>(written.size()), again);
        EXPECT_EQ(records.folder, again.folder);
    }
}

TEST(SettingsRecordsTest, LengthsNeverCopyMoreThanARecordOrReadPastTheData) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
    };
    std::vector<std::uint8_t> longBlock = BuildUserCfgFile(PatternedUserCfg());
    // A first block that claims 300 bytes and a file that ends inside it.
    longBlock[0] = 300 & 0xFF;
    // 300 is 0x012C, so the two length bytes are 0x2C and 0x01.
    longBlock[1] = 300 >> 8;
    std::vector<std::uint8_t> shortFile = BuildUserCfgFile(PatternedUserCfg());
    // Two length bytes and 38 of the 72 bytes of block 1 are left.
    shortFile.resize(40);
    const Case cases[] = {{"block length above the record and the data", longBlock},
                          {"file ends inside the first block", shortFile},
                          {"only a length", {0x48, 0x00}},
                          {"one byte", {0x48}},
                          {"nothing", {}}};
    for (const Case& c : cases) {
        SettingsRecords records;
        // Copies of exactly the file's size, so that an over-read reads past the allocation.
        std::vector<std::uint8_t> copy(c.file);
        // An empty file is passed as a null pointer with size 0, which the reader must accept.
        ReadUserCfg(copy.empty() ? nullptr : copy.data(), static_cast<std::uint32_t>(copy.size()), records);
        SettingsRecords defaults;
        if (copy.size() > 2) {
            // What the file does hold is still taken: 38 bytes from the 40-byte file, and 72, the
            // size of the block, where the length claims 300.
            EXPECT_EQ(0, std::memcmp(records.block1, copy.data() + 2, std::min<std::size_t>(copy.size() - 2, 72)))
                << c.what;
        }
        // Once the data has run out inside block 1, the later blocks must keep their defaults.
        EXPECT_EQ(0, std::memcmp(records.block2, defaults.block2, 14)) << c.what;
        EXPECT_EQ(0, std::memcmp(records.block3, defaults.block3, 17)) << c.what;
    }
    SettingsRecords records;
    // The length says 40 while the record has 23 bytes; index 22 is the last that may be filled.
    std::vector<std::uint8_t> sys = BuildAppSysFile(std::vector<std::uint8_t>(40, 9), 40);
    ASSERT_TRUE(ReadAppSys(sys.data(), static_cast<std::uint32_t>(sys.size()), records));
    EXPECT_EQ(9, records.appSys[22]);
    // The length claims 65535 bytes and one follows. That byte is taken, and byte 2 keeps its
    // default, the low byte of 480 (0xE0).
    std::vector<std::uint8_t> tiny = {0xFF, 0xFF, 7};
    SettingsRecords other;
    ASSERT_TRUE(ReadAppSys(tiny.data(), 3, other));
    EXPECT_EQ(7, other.appSys[0]);
    EXPECT_EQ(480 & 0xFF, other.appSys[2]);
    // One byte is too short for the length field, and two are too short for the three-byte header
    // of the application file; both are refused instead of read as defaults.
    EXPECT_FALSE(ReadAppSys(tiny.data(), 1, other));
    EXPECT_FALSE(ReadAppInf(tiny.data(), 2, other));
}

TEST(SettingsRecordsTest, DamagedSettingsFilesLoadConsistently) {
    UserCfgBlocks content = PatternedUserCfg();
    content.folder = "C:\\x";
    const std::vector<std::uint8_t> userCfg = BuildUserCfgFile(content);
    const std::vector<std::uint8_t> appInf = BuildAppInfFile(1, 0, 0, {"T", "P", "N", "W", "S"});
    // A fixed seed makes the sequence of damage the same on every run, so a failing round can be
    // repeated.
    std::mt19937 random(104);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::uint8_t> user = userCfg;
        std::vector<std::uint8_t> inf = appInf;
        user[random() % user.size()] = static_cast<std::uint8_t>(random());
        inf[random() % inf.size()] = static_cast<std::uint8_t>(random());
        // About half of the rounds also cut the file, to any size from 0 to one byte less than
        // whole.
        if (random() % 2) user.resize(random() % user.size());
        if (random() % 2) inf.resize(random() % inf.size());
        SettingsRecords records;
        ReadUserCfg(user.data(), static_cast<std::uint32_t>(user.size()), records);
        // The result is not checked, since a shortened file may be refused. The records must be
        // fit to write either way, and the file written from them must be accepted.
        ReadAppInf(inf.data(), static_cast<std::uint32_t>(inf.size()), records);
        // Whatever was read writes out in the proper layouts and reads back the same.
        SettingsRecords again;
        const std::vector<std::uint8_t> writtenUser = BuildUserCfg(records);
        const std::vector<std::uint8_t> writtenInf = BuildAppInf(records);
        ReadUserCfg(writtenUser.data(), static_cast<std::uint32_t>(writtenUser.size()), again);
        ASSERT_TRUE(ReadAppInf(writtenInf.data(), static_cast<std::uint32_t>(writtenInf.size()), again));
        EXPECT_EQ(writtenUser, BuildUserCfg(again));
        EXPECT_EQ(writtenInf, BuildAppInf(again));
    }
}

TEST(SettingsRecordsTest, ItemsReadAndWriteTheirBytesLittleEndian) {
    SettingsRecords records;
    ConfigItem item = NumberItem(kUserCfgBlock3, 11, 2);
    EXPECT_TRUE(ReadItemFromRecords(records, item));
    // Bytes 11 and 12 of the default block 3 are 0x00 and 0x02, low byte first: 0x0200 = 512.
    EXPECT_EQ(512, item.value);
    item.value = 0x1234;
    WriteItemToRecords(records, item);
    EXPECT_EQ(0x34, records.block3[11]);
    EXPECT_EQ(0x12, records.block3[12]);
    ConfigItem wide = NumberItem(kAppSysRecord, 4, 4);
    ReadItemFromRecords(records, wide);
    // Default bytes 4 to 7 are 00 00 CA 00.
    EXPECT_EQ(0x00CA0000, wide.value);
}

// Reading and writing treat a bad item differently: a read gives 0 without complaint, while a
// write throws and must leave the record as it was. The huge offset shows why the range test
// cannot simply add: 0xFFFFFFFE + 4 wraps to 2 in 32 bits and would look valid. Null as the error
// means that the item is accepted.
TEST(SettingsRecordsTest, ItemsOutsideTheirRecordReadZeroAndAreRefusedOnSave) {
    struct Case {
        const char* what;
        ConfigItem item;
        const char* error;
    } cases[] = {
        {"width 0", NumberItem(kUserCfgBlock1, 0, 0), ConfigMessages::kBadIndex},
        {"width 5", NumberItem(kUserCfgBlock1, 0, 5), ConfigMessages::kBadIndex},
        {"past the end of block 2", NumberItem(kUserCfgBlock2, 13, 2), ConfigMessages::kBadIndex},
        {"huge offset", NumberItem(kUserCfgBlock3, 0xFFFFFFFE, 4), ConfigMessages::kBadIndex},
        {"number in the folder record", NumberItem(kUserCfgFolder, 0, 1), ConfigMessages::kBadIndex},
        {"record 6", NumberItem(6, 0, 1), ConfigMessages::kBadIndex},
        {"text in record 6", TextItem(6, 0), ConfigMessages::kBadIndex},
        {"text in block 1", TextItem(kUserCfgBlock1, 0), ConfigMessages::kBadStringItem},
        {"last byte of block 2", NumberItem(kUserCfgBlock2, 13, 1), nullptr},
        {"header of QL_APP.INF", NumberItem(kAppInfRecord, 0, 3), nullptr},
    };
    for (Case& c : cases) {
        SettingsRecords records;
        std::memset(records.block2, 0x5A, sizeof records.block2);
        // A value other than 0 beforehand, so that a 0 afterwards was really stored by the read.
        c.item.value = 77;
        ReadItemFromRecords(records, c.item);
        if (c.error && c.item.type != ConfigText) {
            EXPECT_EQ(0, c.item.value) << c.what;
        }
        const SettingsRecords before = records;
        c.item.value = 0x01020304;
        // Both sides are plain character pointers, so EXPECT_EQ compares addresses: the exception
        // must carry the constant itself, not a copy of its text.
        EXPECT_EQ(c.error, WriteError(records, c.item)) << c.what;
        if (c.error) {
            EXPECT_EQ(0, std::memcmp(&before.block2, &records.block2, 14)) << c.what;
        }
    }
}

// A screen-mode item has offset 0 and width 1 but covers two bytes of block 2, the mode and the
// colour depth. The read values fit depth / 8 - 2, so 16 gives 0, 32 gives 2 and 0 gives -2,
// except that a depth of 3 reads as 3.
TEST(SettingsRecordsTest, ScreenModesReadAndWriteBothBytes) {
    struct Case {
        std::uint8_t depth;
        std::int32_t read;
    } reads[] = {{16, 0}, {24, 1}, {32, 2}, {3, 3}, {0, -2}};
    for (const Case& c : reads) {
        SettingsRecords records;
        records.block2[1] = c.depth;
        ConfigItem item = NumberItem(kUserCfgBlock2, 0, 1, ConfigScreenMode);
        item.value = 99;
        ReadItemFromRecords(records, item);
        EXPECT_EQ(c.read, item.value) << int(c.depth);
    }
    struct Write {
        std::int32_t value;
        std::uint8_t mode;
        std::uint8_t depth;
    } writes[] = {{0, 1, 16}, {1, 1, 24}, {2, 1, 32}, {3, 2, 3}, {9, 1, 77}};
    for (const Write& w : writes) {
        SettingsRecords records;
        records.block2[0] = 0;
        records.block2[1] = 77;
        ConfigItem item = NumberItem(kUserCfgBlock2, 0, 1, ConfigScreenMode);
        item.value = w.value;
        WriteItemToRecords(records, item);
        EXPECT_EQ(w.mode, records.block2[0]) << w.value;
        EXPECT_EQ(w.depth, records.block2[1]) << w.value;
    }
}

// In the application record, text offsets 3 to 7 name string slots 0 to 4. Offsets below 3 fall in
// the header, where a text item reads as empty and a write changes nothing.
TEST(SettingsRecordsTest, TextItemsNameTheirStringSlots) {
    SettingsRecords records;
    records.appInfStrings[0] = "Title";
    records.folder = "F:\\saves";
    ConfigItem title = TextItem(kAppInfRecord, 3);
    ConfigItem folder = TextItem(kUserCfgFolder, 0);
    ConfigItem header = TextItem(kAppInfRecord, 2);
    header.text = "kept";
    EXPECT_TRUE(ReadItemFromRecords(records, title));
    EXPECT_EQ("Title", title.text);
    ReadItemFromRecords(records, folder);
    EXPECT_EQ("F:\\saves", folder.text);
    ReadItemFromRecords(records, header);
    EXPECT_EQ("", header.text);

    header.text = "never";
    WriteItemToRecords(records, header);
    EXPECT_EQ(1, records.appInfHeader[0]);
    ConfigItem saveName = TextItem(kAppInfRecord, 7);
    saveName.text = "My Saves";
    WriteItemToRecords(records, saveName);
    EXPECT_EQ("My Saves", records.appInfStrings[4]);
    title.text = "";
    WriteItemToRecords(records, title);
    // Byte 3 of the file is the length of the first string; an empty title is stored as 0, with no
    // NUL counted.
    EXPECT_EQ(0, BuildAppInf(records)[3]);
}

TEST(SettingsRecordsTest, ApplicationStringsOver254CharactersNeverWrapTheirLength) {
    SettingsRecords records;
    // A two-byte character straddles the limit, so the cut falls before it.
    ConfigItem title = TextItem(kAppInfRecord, 3);
    // 253 + 2 bytes make 255, one over the limit of 254.
    title.text = std::string(253, 'a') + "表";
    WriteItemToRecords(records, title);
    EXPECT_EQ(std::string(253, 'a'), records.appInfStrings[0]);
    // Set directly in the record, past the item writer's cut, so that BuildAppInf has to apply the
    // limit itself.
    records.appInfStrings[1] = std::string(259, 'b');
    const std::vector<std::uint8_t> inf = BuildAppInf(records);
    // Lengths count the closing NUL: 253 + 1 here, and 254 + 1 = 255 for the next string. One more
    // byte would make 256, which a length byte would hold as 0.
    EXPECT_EQ(254, inf[3]);
    EXPECT_EQ(255, inf[3 + 1 + 254]);
    SettingsRecords again;
    ASSERT_TRUE(ReadAppInf(inf.data(), static_cast<std::uint32_t>(inf.size()), again));
    EXPECT_EQ(std::string(254, 'b'), again.appInfStrings[1]);
}

}  // namespace
