/*
 * Tests a file object that loads a whole file into memory or opens it as a stream, and that also
 * writes files, reads lines and makes temporary copies. Names are resolved through the virtual
 * file system, so the same calls reach plain files and entries of mounted QPK archives. Loaded
 * data lies in a global memory block filled up with zeros to whole words, and reading by lines
 * needs that block. One object can take several files in turn; an open that fails leaves it
 * without a file, not with the one before.
 */
#include "framework/files/file_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/files/global_alloc_block.h"
#include "tests/framework/vfs_test_fixture.h"

namespace {

class FileStreamTest : public VfsTestBase {
protected:
    // Loads `content` as a plain file of the game folder.
    void LoadText(FileStream& file, const std::string& content) {
        // Each call overwrites the same lines.txt. A failed ASSERT leaves only this helper, and
        // the test goes on with a file that was not loaded.
        ASSERT_TRUE(testsupport::WriteFile(Game("lines.txt"), content));
        ASSERT_EQ(0, file.LoadFile("lines.txt"));
    }
};

// One row: size is the length of the buffer handed to ReadLine, counting the place for the closing
// zero.
struct LineCase {
    const char* name;
    std::string content;
    std::uint32_t size;
    std::vector<std::string> lines;  // what ReadLine delivers until it returns 0
    std::uint32_t stoppedAt;         // the position where reading stopped
};

// A line ends at CR LF or at the end of the data, and a 0x1A as the very last byte is dropped. The
// buffer must hold the line and its zero: with 1024 bytes a line of 1023 passes, and reading then
// stops at 1023 + 2 + 1 = 1026. A line of 1024 gives 0 and leaves the position where it was.
TEST_F(FileStreamTest, ReadLineCases) {
    const std::string long1023(1023, 'L');
    const std::string long1024(1024, 'L');
    const LineCase cases[] = {
        {"lines with CR LF", "ab\r\n\r\ncd\r\n", 16, {"ab", "", "cd"}, 10},
        {"last line without CR LF", "ab\r\ncd", 16, {"ab", "cd"}, 6},
        {"final 0x1A dropped", "ab\r\ncd\x1A", 16, {"ab", "cd"}, 7},
        {"0x1A alone on the last line", "ab\r\n\x1A", 16, {"ab", ""}, 5},
        {"lone CR and LF are characters", "a\rb\nc\r\n", 16, {"a\rb\nc"}, 7},
        {"line of size - 1 fits", long1023 + "\r\nx", 1024, {long1023, "x"}, 1026},
        {"line of size stops the reading", long1024 + "\r\nx", 1024, {}, 0},
        {"line longer than the data left", "abcdef", 4, {}, 0},
        {"empty file", "", 16, {}, 0},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        FileStream file;
        LoadText(file, c.content);
        std::vector<char> buffer(c.size);
        std::vector<std::string> lines;
        for (;;) {
            // A null buffer asks for the bytes the next line needs with its zero, 3 for "ab", and
            // does not move the position. The call after it therefore reads the same line.
            const std::uint32_t needed = file.ReadLine(nullptr, 0);
            const std::uint32_t passed = file.ReadLine(buffer.data(), c.size);
            // 0 means the end of the data as well as a line too long for the buffer; only
            // stoppedAt tells the two apart. An empty line gives more than 0, or the loop would
            // end at it.
            if (passed == 0) break;
            lines.push_back(buffer.data());
            EXPECT_EQ(lines.back().size() + 1, needed);
        }
        EXPECT_EQ(c.lines, lines);
        EXPECT_EQ(c.stoppedAt, static_cast<std::uint32_t>(file.Tell()));
    }
}

// Memory read a word at a time must reach a loaded file's last byte: the block runs on to whole
// words past the file, on zeros, while the size stays the file's own.
TEST_F(FileStreamTest, LoadedDataRunsOnToWholeWordsWithAZeroTail) {
    const std::string content = "\x11\x22\x33\x44\x55\x66";
    // The sizes cover both sides of a word's end: 4 bytes fill their block exactly, while 5 get a
    // block of 8 with three zeros behind them.
    for (std::uint32_t size = 0; size <= 6; ++size) {
        SCOPED_TRACE(size);
        FileStream file;
        LoadText(file, content.substr(0, size));
        EXPECT_EQ(size, file.Size());
        EXPECT_EQ(WholeWordBytes(size), file.DataBytes());
        const auto* const data = static_cast<const std::uint8_t*>(file.Data());
        // An empty file loads with success and still has null data, so null alone is no sign of a
        // failed load.
        if (size == 0) {
            EXPECT_EQ(nullptr, data) << "an empty file has no block";
            continue;
        }
        ASSERT_NE(nullptr, data);
        // GlobalSize takes a handle, and only for fixed memory is the data pointer also the
        // handle, so this relies on the block being a fixed one.
        EXPECT_EQ(WholeWordBytes(size), GlobalSize(const_cast<std::uint8_t*>(data)));
        EXPECT_EQ(content.substr(0, size), std::string(reinterpret_cast<const char*>(data), size));
        for (std::uint32_t i = size; i < WholeWordBytes(size); ++i) EXPECT_EQ(0, data[i]) << i;
    }
}

// A block an archive offers is adopted whole, as the archive trusts the answer: as it is when it
// is whole words long; a ragged one has its bytes moved into a block of the allocator's own with
// a zero tail (the tail cannot be added in place) and is freed there.
TEST(GlobalAllocBlockTest, AdoptsEveryOfferedBlock) {
    // 8 is whole words and stays in place; 6 is ragged and moves into a block of 8.
    for (const std::uint32_t size : {8u, 6u}) {
        SCOPED_TRACE(size);
        auto* const offered = static_cast<char*>(GlobalAlloc(GMEM_FIXED, size));
        ASSERT_NE(nullptr, offered);
        std::memcpy(offered, "abcdefgh", size);
        GlobalBlock pair;
        // From here on the offered block belongs to the allocator and may already be freed; below
        // only its address is compared.
        auto* const answered = static_cast<const char*>(GlobalAllocBlock(size, &pair, offered));
        ASSERT_NE(nullptr, answered);
        EXPECT_EQ(answered, pair.block);
        // The size stays that of the data, 6, even where the block has grown to 8.
        EXPECT_EQ(size, pair.size);
        EXPECT_EQ(size % 4 == 0, answered == offered);
        EXPECT_EQ(WholeWordBytes(size), GlobalSize(pair.block));
        EXPECT_EQ(std::string("abcdefgh", size) + std::string(WholeWordBytes(size) - size, '\0'),
                  std::string(answered, WholeWordBytes(size)));
        GlobalFreeBlock(&pair);
    }
}

TEST_F(FileStreamTest, ReadLineNeedsALoadedFile) {
    ASSERT_TRUE(testsupport::WriteFile(Game("lines.txt"), std::string("ab\r\ncd")));
    FileStream file;
    ASSERT_EQ(0, file.OpenStream("lines.txt"));
    char buffer[16];
    // A stream has no block in memory, so both forms of ReadLine give 0, though Size and Read work
    // as usual.
    EXPECT_EQ(0u, file.ReadLine(buffer, sizeof buffer));
    EXPECT_EQ(0u, file.ReadLine(nullptr, 0));
    EXPECT_EQ(nullptr, file.Data());
    EXPECT_EQ(6u, file.Size());
    EXPECT_EQ(2u, file.Read(buffer, 2));
    // The distance counts back from the end: 1 leads to position 5 of 6, so the read of 8 bytes
    // gets only the 'd'.
    EXPECT_EQ(0, file.SeekEnd(1));
    EXPECT_EQ(1u, file.Read(buffer, 8));
    EXPECT_EQ('d', buffer[0]);
    EXPECT_TRUE(file.IsEof());
}

TEST_F(FileStreamTest, LoadsAndStreamsArchiveEntriesAsTheirFlagsAllow) {
    testsupport::QpkWriter writer;
    writer.Add("packed.txt", std::string(3000, 'p'), testsupport::QpkEntryOptions{true});
    writer.Add("stored.txt", std::string("stored"));
    ASSERT_TRUE(writer.Write(Game("DATA.QPK")));
    ASSERT_EQ(0, m_vfs.MountArchive("DATA.QPK", 4, false, true, nullptr));

    FileStream file;
    // A packed entry cannot be streamed, only loaded, and the refused open leaves no file name
    // behind.
    EXPECT_EQ(3, file.OpenStream("packed.txt"));
    EXPECT_STREQ("", file.FileName());
    ASSERT_EQ(0, file.OpenStream("stored.txt"));
    EXPECT_EQ(6u, file.Size());
    ASSERT_EQ(0, file.LoadFile("PACKED.TXT"));
    EXPECT_EQ(3000u, file.Size());
    EXPECT_EQ(Game("PACKED.TXT"), file.FileName());
    ASSERT_NE(nullptr, file.Data());

    // Detach hands the block over to the caller, who then has to free it with GlobalFree.
    void* block = file.Detach();
    ASSERT_NE(nullptr, block);
    EXPECT_EQ('p', static_cast<char*>(block)[2999]);
    // 3000 is a multiple of 4, so the block has no zeros added.
    EXPECT_EQ(3000u, GlobalSize(block));
    GlobalFree(block);

    // Index 1 in mount 4 is the second entry added, stored.txt. An entry loaded by number gets a
    // name made from that number, in the base folder written in lower case.
    ASSERT_EQ(0, file.LoadFromMount(4, 1, nullptr));
    EXPECT_EQ(LowerCase(GetBaseDirectory()) + "000001.DAT", file.FileName());
    EXPECT_EQ(0, std::memcmp("stored", file.Data(), 6));
    EXPECT_EQ(3, file.LoadFromMount(5, 0, nullptr));
    // The failed load from mount 5, which does not exist, has dropped the file loaded before, so
    // there is no position to tell.
    EXPECT_EQ(-1, file.Tell());
}

TEST_F(FileStreamTest, TempCopyOfAnArchiveEntryIsAPlainFileUntilClosed) {
    testsupport::QpkWriter writer;
    const std::string content(4000, 'z');
    writer.Add("movie.dat", content, testsupport::QpkEntryOptions{true});
    ASSERT_TRUE(writer.Write(Game("DATA.QPK")));
    ASSERT_EQ(0, m_vfs.MountArchive("DATA.QPK", 1, false, true, nullptr));

    FileStream file;
    ASSERT_EQ(0, file.MakeTempCopy("movie.dat"));
    const std::string copy = file.FileName();
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    char longFolder[MAX_PATH];
    char longCopy[MAX_PATH];
    // Either path may come in its short 8.3 form, so both are brought to the long form before they
    // are compared. GetLongPathNameA needs an existing file, so this has to come before Close.
    GetLongPathNameA(folder, longFolder, MAX_PATH);
    GetLongPathNameA(copy.c_str(), longCopy, MAX_PATH);
    EXPECT_EQ(0, lstrcmpiA(longFolder, std::string(longCopy).substr(0, std::strlen(longFolder)).c_str()));
    EXPECT_EQ(0, std::strncmp("ZLF", longCopy + std::strlen(longFolder), 3));
    EXPECT_EQ(4000u, file.Size());
    // The copy is open as a file and not loaded, so it has a size but no data in memory.
    EXPECT_EQ(nullptr, file.Data());
    const std::vector<std::uint8_t> bytes = testsupport::ReadFile(copy);
    EXPECT_EQ(content, std::string(bytes.begin(), bytes.end()));

    // Closing deletes the copy from the disk; its path was put into a string of its own to be
    // checked afterwards.
    file.Close();
    EXPECT_FALSE(testsupport::FileExists(copy));
    EXPECT_EQ(3, file.MakeTempCopy("missing.dat"));
    EXPECT_STREQ("", file.FileName());
}

TEST_F(FileStreamTest, WritingCreatesPlainFilesAndPrintfHasNoLengthLimit) {
    FileStream file;
    ASSERT_EQ(0, file.Create("./log.txt", false));
    EXPECT_EQ(Game("log.txt"), file.FileName());
    const std::string longWord(2000, 'w');
    EXPECT_EQ(3u, file.Write("abc", 3));
    EXPECT_EQ(0u, file.Write(nullptr, 3));
    // The 5 is what surrounds the word: "[", ":", "42" and "]".
    EXPECT_EQ(2000u + 5u, file.Printf("[%s:%d]", longWord.c_str(), 42));
    file.Close();
    const std::vector<std::uint8_t> written = testsupport::ReadFile(Game("log.txt"));
    EXPECT_EQ("abc[" + longWord + ":42]", std::string(written.begin(), written.end()));

    // With false an existing file is refused and not emptied, so what was written above is still
    // there for the checks below.
    EXPECT_EQ(3, file.Create("log.txt", false));
    EXPECT_STREQ("", file.FileName());
    EXPECT_EQ(5, file.Create(std::string(300, 'n').c_str(), true));
    // After the failed Create there is no file to write to, and Printf reports 0 bytes.
    EXPECT_EQ(0u, file.Printf("%d", 1));

    ASSERT_EQ(0, file.OpenReadWrite("log.txt"));
    EXPECT_EQ(written.size(), file.Size());
    // A negative distance goes back from the end just as a positive one does: -2 leaves "2]" to
    // read.
    EXPECT_EQ(0, file.SeekEnd(-2));
    char tail[2];
    EXPECT_EQ(2u, file.Read(tail, 2));
    EXPECT_EQ(']', tail[1]);
    EXPECT_TRUE(file.IsEof());
    EXPECT_EQ(3, file.OpenReadWrite("missing.txt"));
    // The failed open has closed log.txt too, so there is nothing left to seek in.
    EXPECT_EQ(3, file.SeekSet(0));
}

// Code 1 keeps a missing file system apart from a missing file, which gives 3.
TEST_F(FileStreamTest, WithoutAFileSystemEveryLoadFails) {
    g_virtualFileSystem = nullptr;
    FileStream file;
    EXPECT_EQ(1, file.LoadFile("a.txt"));
    EXPECT_EQ(1, file.OpenStream("a.txt"));
    EXPECT_EQ(1, file.LoadFromMount(0, 0, nullptr));
    EXPECT_EQ(1, file.MakeTempCopy("a.txt"));
}

}  // namespace
