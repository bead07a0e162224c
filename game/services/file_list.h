// FileList: the scripts' folder listing. Each entry names a file or folder relative to the listed
// folder (folders end with '\'), with its last-write time in local time, its size and its
// attribute flags. A command hands scripts the names by address (EntryName).
//
// Order: a scan lists the sub-folders first, each followed at once by what the scan of it finds,
// then the files; within one folder, entries come in the order the file system gives them.
//
// Bounds: a script may list a drive root, where folder links can lead back up the tree, so a
// listing goes at most kMaxDepth folders below the listed one and looks at most at a set number
// of the names the file system gives (both searches of a folder count); past either bound it fails as a folder that cannot be resolved does (0,
// no entries). Folders that are links (reparse points), or that are one of the folders the
// scan is already inside, are listed but not looked into.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/script/script_text_copy.h"

struct FileListEntry {
    // Flags.
    enum : std::uint8_t { kReadOnly = 1, kHidden = 2, kSystem = 4, kArchive = 8, kFolder = 16 };

    std::string name;
    std::uint16_t year = 0;
    std::uint8_t month = 0;
    std::uint8_t day = 0;
    // 0 Sunday .. 6 Saturday.
    std::uint8_t weekday = 0;
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
    // The low 32 bits of the size; 0 for folders.
    std::uint32_t size = 0;
    std::uint8_t flags = 0;
};

class FileList {
public:
    // Folder modes of List.
    enum : std::uint8_t { kFilesOnly = 0, kFoldersAndFiles = 1, kFoldersOnly = 2 };

    static constexpr std::uint32_t kMaxDepth = 32;
    static constexpr std::uint32_t kMaxLooked = 65536;

    // `maxLooked`: the bound on the names the file system gives in one listing.
    explicit FileList(std::uint32_t maxLooked = kMaxLooked) : m_maxLooked(maxLooked) {}
    virtual ~FileList() = default;
    FileList(const FileList&) = delete;
    FileList& operator=(const FileList&) = delete;

    // Replaces the entries with a listing of `folder` (resolved against the base directory;
    // null: the base directory) and, with recurse, of every folder below it. Files match
    // `pattern` (null: "*.*"); folders are always all looked at. foldersMode 0 lists files,
    // 1 folders and files, 2 folders only. Returns the entry count; 0 when the folder cannot
    // be resolved or a bound is passed. A folder whose search path would not fit in a path is
    // not looked into.
    std::uint32_t List(const char* folder, const char* pattern, std::uint8_t foldersMode, bool recurse);
    // Null when i is not below the count.
    const FileListEntry* Entry(std::uint32_t i) const;
    // The entry's name as a copy in read-only script memory, which lives as long as the
    // listing; null when i is not below the count or the copy could not be made.
    const char* EntryName(std::uint32_t i) const;
    std::uint32_t Count() const { return static_cast<std::uint32_t>(m_entries.size()); }
    void Clear();

private:
    // The identity of a folder on its volume; false when it cannot be opened.
    struct FolderId {
        DWORD volume;
        DWORD high;
        DWORD low;
        bool operator==(const FolderId& other) const {
            return volume == other.volume && high == other.high && low == other.low;
        }
    };
    static bool IdOf(const std::string& path, FolderId& id);

    // False when a bound was passed.
    bool Scan(const std::string& base, const std::string& sub, const char* pattern, std::uint8_t foldersMode,
              bool recurse);
    bool Look();
    void Add(const std::string& name, const WIN32_FIND_DATAA& found, bool folder);

    std::vector<FileListEntry> m_entries;
    // The entries' names as scripts read them, one per entry.
    std::vector<ScriptTextCopy> m_nameTexts;
    std::uint32_t m_maxLooked;
    std::uint32_t m_looked = 0;
    // The folders the scan is inside, outermost first (those that could be opened).
    std::vector<FolderId> m_inside;
};
