/*
 * Lists a small known tree through FileList and compares the result with the tree's description
 * and with the disk. The fixture writes the tree once per test; the helpers then check three
 * separate things: which names came back, in what order, and whether each entry's size, time,
 * weekday and flags are right. Two further tests outside the fixture build their own folders, one
 * for the limit on names and one for a folder link that leads back to the top. The base directory
 * is shared by the whole process, so the fixture saves and restores it.
 */
#include "game/services/file_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

#include "framework/files/path_utilities.h"
#include "tests/support/file_tree_writer.h"
#include "tests/support/win_test_env.h"

namespace {

using testsupport::TreeItem;
using testsupport::UtcTime;

// Pairs what is written to disk with the one expected value the item itself does not hold. Days
// count from Sunday as 0, so Saturday 5 April 2003 is 6.
struct Item {
    TreeItem tree;
    int weekday;  // of the UTC date: the tests run with the local time zone UTC
};

TreeItem File(const char* path, std::uint32_t size, std::uint32_t seed, SYSTEMTIME time, DWORD attributes = 0) {
    TreeItem item;
    item.path = path;
    item.size = size;
    item.seed = seed;
    item.lastWrite = time;
    item.attributes = attributes;
    return item;
}

// The path must end in a backslash: the listing names folders that way, and entries are matched to
// items by the exact name.
TreeItem Folder(const char* path, SYSTEMTIME time, DWORD attributes = 0) {
    return File(path, 0, 0, time, attributes);
}

// One static vector serves both the writing of the tree and the later lookups, so iterators from
// separate calls may be compared. Paths are relative to the tree's root. Adding an item changes
// the expected names and counts in the tests below.
const std::vector<Item>& TreeItems() {
    static const std::vector<Item> items = {
        {File("a.txt", 10, 1, UtcTime(2003, 4, 5, 6, 7, 8), FILE_ATTRIBUTE_HIDDEN), 6},
        {File("b.dat", 70000, 2, UtcTime(1999, 12, 31, 23, 59, 58), FILE_ATTRIBUTE_SYSTEM), 5},
        {Folder("sub1\\", UtcTime(2010, 1, 1, 0, 0, 0)), 5},
        {File("sub1\\c.txt", 3, 3, UtcTime(2021, 2, 28, 12, 34, 56), FILE_ATTRIBUTE_READONLY), 0},
        {Folder("sub1\\deep\\", UtcTime(2015, 7, 19, 8, 9, 10)), 0},
        {File("sub1\\deep\\d.txt", 0, 4, UtcTime(2008, 2, 29, 13, 14, 15)), 5},
        {File("sub1\\e.dat", 5, 5, UtcTime(2024, 11, 11, 1, 2, 3)), 1},
        {Folder("sub2\\", UtcTime(2024, 11, 11, 22, 33, 44), FILE_ATTRIBUTE_HIDDEN), 1},
    };
    return items;
}

// Tests for emptiness first, since back() on an empty string is undefined.
bool IsFolderName(const std::string& name) { return !name.empty() && name.back() == '\\'; }

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The flags an entry should carry for what the file system says of the item.
std::uint8_t FlagsOnDisk(const std::string& path) {
    // Read back from the disk, not taken from the TreeItem, because the file system may set
    // attributes of its own, such as archive on a new file. A failed call returns all bits set,
    // which would give 31 here, so the failure is reported separately.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, attributes) << path;
    std::uint8_t flags = 0;
    // The bits add up: a hidden folder without other attributes gives 16 + 2 = 18.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) flags |= 16;
    if (attributes & FILE_ATTRIBUTE_ARCHIVE) flags |= 8;
    if (attributes & FILE_ATTRIBUTE_SYSTEM) flags |= 4;
    if (attributes & FILE_ATTRIBUTE_HIDDEN) flags |= 2;
    if (attributes & FILE_ATTRIBUTE_READONLY) flags |= 1;
    return flags;
}

// The order the listing promises; the file system's order within a folder is its own.
void ExpectListingOrder(const std::vector<std::string>& names) {
    // Gathers every folder that occurs in a name, even one without an entry of its own:
    // "sub1\deep\d.txt" adds "sub1\" and "sub1\deep\". A files-only listing can therefore be
    // checked for grouping too.
    std::set<std::string> folders;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        for (std::size_t cut = name.find('\\'); cut != std::string::npos; cut = name.find('\\', cut + 1)) {
            folders.insert(name.substr(0, cut + 1));
        }
        if (IsFolderName(name)) {
            // A folder's own entry has to precede everything beneath it.
            for (std::size_t j = 0; j < names.size(); ++j) {
                if (j != i && StartsWith(names[j], name)) {
                    EXPECT_LT(i, j) << name << " comes before " << names[j];
                }
            }
        } else {
            // For a name without a backslash rfind gives npos, and npos + 1 wraps to 0, so the
            // parent is the empty string and every name counts as lying under it.
            const std::string parent = name.substr(0, name.rfind('\\') + 1);
            for (std::size_t j = 0; j < names.size(); ++j) {
                // A further backslash after the parent means the name is a subfolder or lies
                // inside one. Those come before the parent's own files, so "sub1\c.txt" precedes
                // "a.txt", and "sub1\deep\d.txt" precedes "sub1\e.dat".
                if (StartsWith(names[j], parent) && names[j].find('\\', parent.size()) != std::string::npos) {
                    EXPECT_LT(j, i) << names[j] << ", in a folder beside it, comes before " << name;
                }
            }
        }
    }
    for (const std::string& folder : folders) {
        std::vector<std::size_t> at;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (StartsWith(names[i], folder)) at.push_back(i);
        }
        // Positions were collected in ascending order, so they are contiguous exactly when last
        // minus first equals the number minus one: 2, 3, 4 gives 4 - 2 = 3 - 1. The vector cannot
        // be empty, as each folder was cut from one of the names.
        EXPECT_EQ(at.size() - 1, at.back() - at.front()) << "what lies under " << folder << " is one run";
    }
}

// Gives each test a fresh copy of the tree in a temporary folder, with m_root as its path. m_root
// ends in a backslash so that an entry's name can be appended directly.
class FileListTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = m_folder.File("tree\\");
        // The root must exist before WriteTree fills it.
        ASSERT_TRUE(CreateDirectoryA(m_folder.File("tree").c_str(), nullptr));
        std::vector<TreeItem> tree;
        for (const Item& item : TreeItems()) tree.push_back(item.tree);
        ASSERT_TRUE(testsupport::WriteTree(m_root, tree));
        m_savedBase = GetBaseDirectory();
    }
    // Some tests move the base directory into the temporary folder; left there, later tests in the
    // process would resolve relative paths against a folder that is gone.
    void TearDown() override { SetBaseDirectory(m_savedBase.c_str()); }

    // Copies the names into strings, so they can be compared after the list is filled again or
    // destroyed. Stopping at Count() matters, because EntryName gives null beyond it and a string
    // cannot be built from null.
    static std::vector<std::string> Names(const FileList& list) {
        std::vector<std::string> names;
        for (std::uint32_t i = 0; i < list.Count(); ++i) names.push_back(list.EntryName(i));
        return names;
    }

    // Every entry against the tree: size, local time, weekday and flags.
    void ExpectEntriesMatchTheTree(const FileList& list) {
        for (std::uint32_t i = 0; i < list.Count(); ++i) {
            const FileListEntry* entry = list.Entry(i);
            // Ends this helper before the null would be dereferenced; the calling test goes on.
            ASSERT_NE(nullptr, entry);
            SCOPED_TRACE(entry->name);
            // Looked up by name, so this check does not depend on the listing's order.
            const auto item = std::find_if(TreeItems().begin(), TreeItems().end(),
                                           [&](const Item& it) { return it.tree.path == entry->name; });
            ASSERT_NE(TreeItems().end(), item);
            const SYSTEMTIME& time = item->tree.lastWrite;
            EXPECT_EQ(item->tree.size, entry->size);
            EXPECT_EQ(time.wYear, entry->year);
            EXPECT_EQ(time.wMonth, entry->month);
            EXPECT_EQ(time.wDay, entry->day);
            EXPECT_EQ(item->weekday, entry->weekday);
            EXPECT_EQ(time.wHour, entry->hour);
            EXPECT_EQ(time.wMinute, entry->minute);
            EXPECT_EQ(time.wSecond, entry->second);
            std::string path = m_root + entry->name;
            // The file system is asked for the folder without its trailing backslash. Appending to
            // m_root first keeps the path non-empty.
            if (IsFolderName(path)) path.pop_back();
            EXPECT_EQ(FlagsOnDisk(path), entry->flags);
        }
    }

    testsupport::TempFolder m_folder;
    std::string m_root;
    std::string m_savedBase;
};

// Each comparison masks the flags with the bits it expects, so an extra attribute such as archive
// does not disturb it. For "sub2" the mask 18 covers folder and hidden together.
TEST_F(FileListTest, TheTreesAttributesReachTheFileSystem) {
    // Otherwise the flag checks below would prove little.
    EXPECT_EQ(2, FlagsOnDisk(m_root + "a.txt") & 2);
    EXPECT_EQ(4, FlagsOnDisk(m_root + "b.dat") & 4);
    EXPECT_EQ(1, FlagsOnDisk(m_root + "sub1\\c.txt") & 1);
    EXPECT_EQ(18, FlagsOnDisk(m_root + "sub2") & 18);
}

TEST_F(FileListTest, ListsByFolderModeAndRecursionInTheListingsOrder) {
    struct Case {
        std::uint8_t foldersMode;
        bool recurse;
        const char* pattern;
        std::set<std::string> names;
    };
    // Mode 0 expects files only, 1 folders and files, 2 folders only. Without recursion only the
    // root's direct children appear, while recursion in mode 0 still descends into folders it does
    // not list.
    const Case cases[] = {
        {0, false, nullptr, {"a.txt", "b.dat"}},
        {0, true, nullptr, {"a.txt", "b.dat", "sub1\\c.txt", "sub1\\deep\\d.txt", "sub1\\e.dat"}},
        {1, false, nullptr, {"a.txt", "b.dat", "sub1\\", "sub2\\"}},
        {1, true, nullptr,
         {"a.txt", "b.dat", "sub1\\", "sub1\\c.txt", "sub1\\deep\\", "sub1\\deep\\d.txt", "sub1\\e.dat", "sub2\\"}},
        {2, false, nullptr, {"sub1\\", "sub2\\"}},
        {2, true, nullptr, {"sub1\\", "sub1\\deep\\", "sub2\\"}},
        // The pattern picks files; folders are looked into whatever their names.
        {0, true, "*.txt", {"a.txt", "sub1\\c.txt", "sub1\\deep\\d.txt"}},
        {1, true, "*.dat", {"b.dat", "sub1\\", "sub1\\deep\\", "sub1\\e.dat", "sub2\\"}},
        {2, true, "*.txt", {"sub1\\", "sub1\\deep\\", "sub2\\"}},
        {1, false, "nothing*", {"sub1\\", "sub2\\"}},
    };
    for (const Case& c : cases) {
        // to_string promotes the mode to int, so the trace shows a digit and not a control
        // character.
        SCOPED_TRACE(std::to_string(c.foldersMode) + (c.recurse ? " recursive " : " flat ") +
                     (c.pattern ? c.pattern : "(no pattern)"));
        FileList list;
        // The returned count is compared as well as the set below, because a set alone would hide
        // a name listed twice.
        EXPECT_EQ(c.names.size(), list.List(m_root.c_str(), c.pattern, c.foldersMode, c.recurse));
        const std::vector<std::string> names = Names(list);
        EXPECT_EQ(c.names, std::set<std::string>(names.begin(), names.end()));
        ExpectListingOrder(names);
        ExpectEntriesMatchTheTree(list);
    }
}

TEST_F(FileListTest, FindsTheFolderAsPathsAreResolved) {
    FileList reference;
    const std::uint32_t count = reference.List(m_root.c_str(), nullptr, 1, true);
    // The whole tree: five files and three folders.
    ASSERT_EQ(8u, count);
    const std::vector<std::string> expected = Names(reference);
    // With the root as base directory, a null folder must list the same tree as the three
    // written-out spellings: without a trailing backslash, with one, and with forward slashes.
    ASSERT_EQ(0, SetBaseDirectory(m_root.c_str()));
    const std::string plain = m_folder.File("tree");
    std::string slashes = m_root;
    std::replace(slashes.begin(), slashes.end(), '\\', '/');
    const char* folders[] = {nullptr, plain.c_str(), m_root.c_str(), slashes.c_str()};
    for (const char* folder : folders) {
        SCOPED_TRACE(folder ? folder : "(null: the base directory)");
        FileList list;
        EXPECT_EQ(count, list.List(folder, nullptr, 1, true));
        EXPECT_EQ(expected, Names(list)) << "one file system, one order";
    }
    // The base moves one level up, so "tree\sub1" is resolved from there. The names come back
    // relative to the listed folder, "c.txt" and not "sub1\c.txt", and "deep" is neither listed
    // nor entered.
    ASSERT_EQ(0, SetBaseDirectory(m_folder.Path().c_str()));
    FileList relative;
    EXPECT_EQ(2u, relative.List("tree\\sub1", nullptr, 0, false));
    const std::vector<std::string> names = Names(relative);
    EXPECT_EQ((std::set<std::string>{"c.txt", "e.dat"}), std::set<std::string>(names.begin(), names.end()));
}

TEST_F(FileListTest, AFolderThatDoesNotResolveGivesNoEntries) {
    const std::string tooLong(kPathCapacity + 10, 'x');
    std::string aboveTheRoot;
    // Sixty-four steps up, 192 characters, lead past the drive's root from a folder nested less
    // deeply than that.
    for (int level = 0; level < 64; ++level) aboveTheRoot += "..\\";
    const char* folders[] = {tooLong.c_str(), aboveTheRoot.c_str()};
    for (const char* folder : folders) {
        FileList list;
        // Fills the list with a.txt, b.dat and the two top folders first; on a new list, the zero
        // count below would not show that a failed call clears earlier entries.
        ASSERT_EQ(4u, list.List(m_root.c_str(), nullptr, 1, false));
        EXPECT_EQ(0u, list.List(folder, nullptr, 1, false));
        EXPECT_EQ(0u, list.Count()) << "the old entries are gone";
        EXPECT_EQ(nullptr, list.Entry(0));
    }
}

TEST_F(FileListTest, EntriesBeyondTheCountAreNullAndClearEmptiesTheList) {
    FileList list;
    ASSERT_EQ(2u, list.List(m_root.c_str(), nullptr, 0, false));
    // Index 1 is the last of two entries and index 2 the first beyond them. 0xFFFFFFFF checks the
    // top of the index range, where adding one would wrap to 0.
    EXPECT_NE(nullptr, list.Entry(1));
    EXPECT_EQ(nullptr, list.Entry(2));
    EXPECT_EQ(nullptr, list.EntryName(2));
    EXPECT_EQ(nullptr, list.EntryName(0xFFFFFFFFu));
    list.Clear();
    EXPECT_EQ(0u, list.Count());
    EXPECT_EQ(nullptr, list.EntryName(0));
}

// The bound on the names looked at: a listing that reaches it fails and keeps no entries; one
// within it lists everything.
TEST(FileListBounds, AListingPastTheNamesBoundFailsAndKeepsNothing) {
    testsupport::TempFolder folder;
    const std::string root = folder.File("many\\");
    ASSERT_TRUE(CreateDirectoryA(folder.File("many").c_str(), nullptr));
    for (int i = 0; i < 11; ++i) {
        const std::string name = root + "f" + std::to_string(i) + ".txt";
        // CREATE_NEW fails if the name exists, so eleven successes mean eleven distinct files.
        // They stay empty, as only the names count.
        HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        CloseHandle(file);
    }
    // The same eleven files under two bounds: 11 lists them all, while 10 answers 0 and not the
    // first ten.
    FileList within(11);
    EXPECT_EQ(11u, within.List(root.c_str(), nullptr, FileList::kFilesOnly, false));
    FileList past(10);
    EXPECT_EQ(0u, past.List(root.c_str(), nullptr, FileList::kFilesOnly, false));
    EXPECT_EQ(0u, past.Count());
    EXPECT_EQ(nullptr, past.Entry(0));
}

// A folder link made on the host, as a player's file system has them: under Wine the Windows
// calls make none (CreateSymbolicLink answers success and makes nothing, a junction's reparse
// point is not supported), but Wine starts a Unix program itself, so "ln -s" makes a Unix
// symbolic link, which Wine shows as a folder with a reparse point. Wine cannot delete one
// either; "rm" takes it away again. Wine hands out no handle of such a process, so each step
// waits for the link to be there or gone.
class HostFolderLink {
public:
    // Starts ln and then polls for the link, so made is true only once the link can be seen. A
    // test must check it before relying on the link.
    HostFolderLink(const std::string& link, const std::string& target) : m_link(link) {
        made = Run("Z:\\bin\\ln", "ln -s \"" + HostPath(target) + "\" \"" + HostPath(link) + "\"") &&
               WaitUntil([this] { return Exists(); });
    }
    // Waits for the link to go, so that a temporary folder declared earlier, and hence destroyed
    // later, no longer finds it. If rm cannot be started there is nothing to wait for.
    ~HostFolderLink() {
        if (Run("Z:\\bin\\rm", "rm \"" + HostPath(m_link) + "\"")) WaitUntil([this] { return !Exists(); });
    }
    bool made = false;

private:
    bool Exists() const { return GetFileAttributesA(m_link.c_str()) != INVALID_FILE_ATTRIBUTES; }
    static std::string HostPath(const std::string& path) {
        using UnixName = char*(CDECL*)(const WCHAR*);
        // Looked up at run time because kernel32 exports this function only under Wine; elsewhere
        // the pointer is null and the path comes back empty.
        const auto unixName =
            reinterpret_cast<UnixName>(GetProcAddress(GetModuleHandleA("kernel32"), "wine_get_unix_file_name"));
        WCHAR wide[MAX_PATH] = {};
        if (!unixName || !MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH)) return std::string();
        char* const name = unixName(wide);
        if (!name) return std::string();
        const std::string host = name;
        // The name was allocated on the process heap and belongs to the caller, so it is freed
        // here, after the copy into a string.
        HeapFree(GetProcessHeap(), 0, name);
        return host;
    }
    // Takes the command line by value because CreateProcessA wants a writable buffer. True means
    // the program was started, not that it did its work; the callers find that out through
    // WaitUntil.
    static bool Run(const char* program, std::string commandLine) {
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        if (!CreateProcessA(program, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
            return false;
        // Started as a host program, the answer's handles and ids are not filled in (Wine leaves
        // whatever the stack held there): closing such a "handle" could close one of ours.
        if (process.dwProcessId != 0 && GetProcessId(process.hProcess) == process.dwProcessId) {
            CloseHandle(process.hProcess);
            // The thread handle is matched with its own id, since a valid process handle says
            // nothing about this one.
            if (GetThreadId(process.hThread) == process.dwThreadId) CloseHandle(process.hThread);
        }
        return true;
    }
    // Tests the condition before the deadline, so one that already holds returns at once.
    // Otherwise it polls every 10 ms for about ten seconds, on a clock that changes to the system
    // time do not affect.
    static bool WaitUntil(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Sleep(10);
        }
        return true;
    }

    std::string m_link;
};

// A folder link inside the listed tree that leads back to the tree's top: the listing shows it as
// a folder and does not enter it, so it ends with each name once.
TEST(FileListBounds, AFolderLinkThatLeadsBackIsListedButNotEntered) {
    testsupport::TempFolder folder;
    const std::string root = folder.File("loop\\");
    ASSERT_TRUE(CreateDirectoryA(folder.File("loop").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(folder.File("loop\\a").c_str(), nullptr));
    HANDLE file = CreateFileA(folder.File("loop\\a\\f.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    CloseHandle(file);
    // Declared after the temporary folder, so the link is removed before the folder is.
    HostFolderLink link(folder.File("loop\\a\\back"), folder.File("loop"));
    ASSERT_TRUE(link.made) << "the host makes no folder link";
    // Reaches f.txt by way of the link. Without this, a link leading nowhere would also yield the
    // expected names, and the test would not show that FileList declines to enter it.
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(folder.File("loop\\a\\back\\a\\f.txt").c_str()))
        << "the link leads back to the top";
    const struct {
        std::uint8_t mode;
        std::vector<std::string> names;
    } cases[] = {
        {FileList::kFoldersAndFiles, {"a\\", "a\\back\\", "a\\f.txt"}},
        {FileList::kFoldersOnly, {"a\\", "a\\back\\"}},
        {FileList::kFilesOnly, {"a\\f.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        FileList list;
        EXPECT_EQ(c.names.size(), list.List(root.c_str(), nullptr, c.mode, true));
        std::vector<std::string> names;
        for (std::uint32_t i = 0; i < list.Count(); ++i) names.push_back(list.EntryName(i));
        // Sorted because only the names matter here; the expected lists are written in sorted
        // order. Comparing vectors, not sets, still exposes a name that was listed twice.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(c.names, names);
    }
}

}  // namespace
