#include "framework/files/path_utilities.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "tests/framework/plugin_test_files.h"

namespace {

// "表" (0x95 0x5C), "ソ" (0x83 0x5C) and "能" (0x94 0x5C) end in the byte of '\'.
static_assert(sizeof("表") == 3 && "表"[1] == '\\', "sources must be compiled to Shift-JIS");

struct FullPathCase {
    const char* name;
    std::string input;
    const char* base;
    std::int32_t result;
    std::string expected;
};

TEST(PathUtilitiesTest, MakeFullPathCases) {
    const FullPathCase cases[] = {
        {"parent folder", "..\\SAVE", "C:\\GAME\\DATA\\", 2, "C:\\GAME\\SAVE"},
        {"drive name taken as it is", "D:/X/Y", "C:\\GAME\\", 1, "D:\\X\\Y"},
        {"UNC name", "\\\\server/share/a", "C:\\GAME\\", 1, "\\\\server\\share\\a"},
        {"current folder and slashes", "./a/b.txt", "C:\\G\\", 2, "C:\\G\\a\\b.txt"},
        {"leading separator stays relative", "/a", "C:\\G\\", 2, "C:\\G\\a"},
        {"base without its separator", "a", "C:\\G", 2, "C:\\G\\a"},
        {"above the root", "..\\..\\x", "C:\\G\\", 0, ""},
        {"empty base", "a", "", 0, ""},
        {"Shift-JIS trail bytes untouched", "表/ソ.txt", "C:\\G\\", 2, "C:\\G\\表\\ソ.txt"},
        {"Shift-JIS base cut at real separators", "..\\b", "C:\\ゲーム表\\", 2, "C:\\b"},
        {"Shift-JIS drive name", "C:/能/x", nullptr, 1, "C:\\能\\x"},
        {"name too long", std::string(300, 'n'), "C:\\G\\", 0, ""},
        {"join too long", std::string(250, 'n'), "C:\\0123456789\\", 0, ""},
        {"join that just fits", std::string(259 - 5, 'n'), "C:\\G\\", 2,
         "C:\\G\\" + std::string(254, 'n')},
        {"absolute name too long", "C:\\" + std::string(300, 'n'), nullptr, 0, ""},
    };
    for (const FullPathCase& c : cases) {
        SCOPED_TRACE(c.name);
        char out[kPathCapacity] = "garbage";
        EXPECT_EQ(c.result, MakeFullPath(out, c.input.c_str(), c.base));
        EXPECT_EQ(c.expected, out);
    }
    char out[kPathCapacity];
    EXPECT_EQ(0, MakeFullPath(out, nullptr, "C:\\"));
}

// A name is a caller's text, which may run on with no 0 up to memory no one can read (a scene's
// name whose 0 a script wrote over, at the end of its module): the name is refused once it is
// longer than any path, and nothing reads on to the page that ends it.
TEST(PathUtilitiesTest, ANameWithoutItsZeroIsRefusedBeforeTheUnreadablePageAfterIt) {
    char* const pages = static_cast<char*>(VirtualAlloc(nullptr, 2 * 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(nullptr, pages);
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(pages + 4096, 4096, PAGE_NOACCESS, &old));
    const struct {
        const char* what;
        char first;
        const char* base;
    } rows[] = {
        {"a relative name", 'n', "C:\\G\\"},
        {"a name with a drive", 'C', nullptr},
        {"a UNC name", '\\', "C:\\G\\"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::memset(pages, 'n', 4096);
        char* const name = pages + 4096 - 2 * kPathCapacity;
        name[0] = row.first;
        if (row.first == 'C') name[1] = ':';
        if (row.first == '\\') name[1] = '\\';
        char out[kPathCapacity] = "garbage";
        EXPECT_EQ(0, MakeFullPath(out, name, row.base));
        EXPECT_STREQ("", out);
    }
    VirtualFree(pages, 0, MEM_RELEASE);
}

struct CutCase {
    const char* input;
    std::int32_t result;
    const char* expected;
};

TEST(PathUtilitiesTest, CutToParentDirCases) {
    const CutCase cases[] = {
        {"C:\\A\\B\\file", 0, "C:\\A\\B\\"},
        {"C:\\A\\B\\", 0, "C:\\A\\"},
        {"C:/A/", 0, "C:/"},
        {"C:", 1, "C:"},
        {"abc", 1, "abc"},
        {"C:\\", 1, "C:\\"},
        {"C:\\ソ", 0, "C:\\"},
        {"C:\\表\\", 0, "C:\\"},
        {"ソ表", 1, "ソ表"},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.input);
        char path[kPathCapacity];
        std::strcpy(path, c.input);
        EXPECT_EQ(c.result, CutToParentDir(path));
        EXPECT_STREQ(c.expected, path);
    }
}

struct SplitCase {
    const char* input;
    const char* folder;     // SplitFileName: what stays of the path
    const char* fileName;   // SplitFileName: the name copied out
    const char* part0;      // SplitPathPart mode 0
    const char* part1;      // SplitPathPart mode 1
    const char* extension;  // GetExtensionPart
    const char* stripped;   // StripExtension: what stays of the path
};

TEST(PathUtilitiesTest, SplittingKeepsShiftJisPairsWhole) {
    const SplitCase cases[] = {
        {"C:\\表\\ソ.txt", "C:\\表\\", "ソ.txt", "ソ.txt", "ソ.txt", "txt", "C:\\表\\ソ"},
        {"C:\\A\\能\\", "C:\\A\\能\\", "", "", "能", "", "C:\\A\\能\\"},
        {"C:\\a.b\\表", "C:\\a.b\\", "表", "表", "表", "", "C:\\a.b\\表"},
        {"表", "", "表", "表", "表", "", "表"},
        {"d/x.tar.gz", "d/", "x.tar.gz", "x.tar.gz", "x.tar.gz", "gz", "d/x.tar"},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.input);
        char path[kPathCapacity];
        char out[kPathCapacity];
        std::strcpy(path, c.input);
        SplitFileName(path, out);
        EXPECT_STREQ(c.folder, path);
        EXPECT_STREQ(c.fileName, out);
        SplitPathPart(c.input, out, 0);
        EXPECT_STREQ(c.part0, out);
        SplitPathPart(c.input, out, 1);
        EXPECT_STREQ(c.part1, out);
        GetExtensionPart(c.input, out);
        EXPECT_STREQ(c.extension, out);
        std::strcpy(path, c.input);
        StripExtension(path, out);
        EXPECT_STREQ(c.stripped, path);
        EXPECT_STREQ(c.extension, out);
    }
}

TEST(PathUtilitiesTest, BaseDirectoryFollowsTheModuleOrTheGivenFolder) {
    const std::string saved = GetBaseDirectory();
    ASSERT_EQ(0, SetBaseDirectoryFromModule(nullptr));
    EXPECT_EQ(plugintest::BinaryFolder(), GetBaseDirectory());

    ASSERT_EQ(0, SetBaseDirectory("C:/games/表"));
    EXPECT_STREQ("C:\\games\\表\\", GetBaseDirectory());
    ASSERT_EQ(0, SetBaseDirectory("..\\save"));
    EXPECT_STREQ("C:\\games\\save\\", GetBaseDirectory());
    char out[kPathCapacity];
    EXPECT_EQ(2, MakeFullPath(out, "a.txt", nullptr));
    EXPECT_STREQ("C:\\games\\save\\a.txt", out);
    EXPECT_EQ(1, SetBaseDirectory(std::string(300, 'x').c_str()));
    EXPECT_STREQ("C:\\games\\save\\", GetBaseDirectory());
    ASSERT_EQ(0, SetBaseDirectory(saved.c_str()));
}

// The operations that look inside a name keep a pair whole: a second byte 0x5C is no separator,
// a second byte 'A' or 'a' is no letter, and no cut ends between the bytes of a pair.
TEST(PathUtilitiesTest, NameOperationsKeepShiftJisPairsWhole) {
    EXPECT_EQ("C:\\才能\\", WithSeparator("C:\\才能"));
    EXPECT_EQ("C:\\A\\", WithSeparator("C:\\A\\"));
    EXPECT_EQ("C:\\A/", WithSeparator("C:\\A/"));
    EXPECT_EQ("\\", WithSeparator(""));

    const struct {
        const char* path;
        std::size_t folder;
        std::size_t separators;
    } parts[] = {
        {"C:\\能力.DAT", 3, 1}, {"SYS/表.TXT", 4, 1}, {"能力.DAT", 0, 0}, {"C:\\表\\", 6, 2}, {"", 0, 0},
    };
    for (const auto& row : parts) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(row.folder, FolderPartLength(row.path));
        EXPECT_STREQ(row.path + row.folder, FilePart(row.path));
        EXPECT_EQ(row.separators, CountSeparators(row.path));
    }

    const struct {
        const char* a;
        const char* b;
        int order;
    } compared[] = {
        {"bgm01.ogg", "BGM01.OGG", 0},
        {"\x83\x41.ogg", "\x83\x61.OGG", -1},  // two katakana whose second bytes differ in case
        {"\x83\x61", "\x83\x41", 1},
        {"\x82\x81.sob", "\x82\x60.SOB", 0},  // full-width "ａ" and "Ａ" fold as the platform folds them
        {"\x82\x81\x82\x9A", "\x82\x60\x82\x79", 0},  // "ａｚ" and "ＡＺ"
        {"\x82\x60", "\x82\x61", -1},  // "Ａ" and "Ｂ" stay two names
        {"abc", "abd", -1},
        {"ab", "abc", -1},
        {"", "", 0},
    };
    for (const auto& row : compared) {
        SCOPED_TRACE(std::string(row.a) + " / " + row.b);
        const int order = CompareNamesIgnoringCase(row.a, row.b);
        EXPECT_EQ(row.order, order < 0 ? -1 : order > 0 ? 1 : 0);
        EXPECT_EQ(row.order == 0, SameNameIgnoringCase(row.a, row.b));
    }
    EXPECT_TRUE(StartsWithIgnoringCase("Bg12a", "bg"));
    EXPECT_FALSE(StartsWithIgnoringCase("\x83\x42g", "\x83\x62"));
    EXPECT_FALSE(StartsWithIgnoringCase("b", "bg"));

    EXPECT_TRUE(StartsWithIgnoringCase("\x82\x81\x82\x82.SOB", "\x82\x60"));

    // Each name is folded by the platform one whole character at a time: a second byte in the
    // letter range stays as it is, full-width letters fold, and a lead byte a damaged name ends on
    // is kept.
    const struct {
        const char* name;
        const char* upper;
        const char* lower;
    } folded[] = {
        {"a\x83\x61" "b.tsn", "A\x83\x61" "B.TSN", "a\x83\x61" "b.tsn"},
        {"\x83\x41Z", "\x83\x41Z", "\x83\x41z"},
        {"\x82\x81.sob", "\x82\x60.SOB", "\x82\x81.sob"},
        {"\x82\x60x", "\x82\x60X", "\x82\x81x"},
        {"ab\x83", "AB\x83", "ab\x83"},
        {"", "", ""},
    };
    for (const auto& row : folded) {
        SCOPED_TRACE(row.name);
        char upper[16];
        std::strcpy(upper, row.name);
        UpperCaseName(upper);
        EXPECT_STREQ(row.upper, upper);
        EXPECT_EQ(row.lower, LowerCopy(row.name));
    }
}

TEST(PathUtilitiesTest, ANameThatDoesNotFitItsFieldIsRefusedAndACutEndsAtAWholeCharacter) {
    char field[8];
    std::memset(field, 'x', sizeof field);
    EXPECT_TRUE(CopyNameToField(field, sizeof field, "ABCDEFG"));
    EXPECT_EQ(std::string("ABCDEFG\0", 8), std::string(field, 8));
    EXPECT_FALSE(CopyNameToField(field, sizeof field, "ABCDEFGH"));
    EXPECT_STREQ("ABCDEFG", field) << "the field as it was";
    EXPECT_TRUE(CopyNameToField(field, sizeof field, nullptr));
    EXPECT_EQ(std::string(8, '\0'), std::string(field, 8));
    EXPECT_TRUE(FitsField("ABCDEFG", 8));
    EXPECT_FALSE(FitsField("ABCDEFGH", 8));

    const struct {
        const char* text;
        const char* kept;
    } cuts[] = {
        {"ABCDEFGH", "ABCDEFG"},
        {"ABCDEF能", "ABCDEF"},  // the pair would end past the field: it goes whole
        {"ABCDE能", "ABCDE能"},
        {"能力表", "能力表"},
        {"能力表ソ", "能力表"},
    };
    for (const auto& row : cuts) {
        SCOPED_TRACE(row.text);
        std::memset(field, 'x', sizeof field);
        CopyCutToField(field, sizeof field, row.text);
        EXPECT_STREQ(row.kept, field);
        EXPECT_EQ('\0', field[sizeof field - 1]);
    }
}

}  // namespace
