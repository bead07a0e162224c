/*
 * Walks a folder, and on request the folders below it, with the Win32 find functions and keeps
 * what it finds as entries. List resolves the path, resets the shared scan state and starts Scan,
 * which calls itself for each sub-folder it enters and records results through Add. A false from a
 * visit means a bound was passed; it travels up through every level, and List then drops the
 * partial listing. The name copies for scripts are built only once the scan has succeeded.
 */
#include "game/services/file_list.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "framework/files/path_utilities.h"

namespace {

std::uint8_t Flags(DWORD attributes, bool folder) {
    std::uint8_t flags = folder ? FileListEntry::kFolder : 0;
    if (attributes & FILE_ATTRIBUTE_ARCHIVE) flags |= FileListEntry::kArchive;
    if (attributes & FILE_ATTRIBUTE_SYSTEM) flags |= FileListEntry::kSystem;
    if (attributes & FILE_ATTRIBUTE_HIDDEN) flags |= FileListEntry::kHidden;
    if (attributes & FILE_ATTRIBUTE_READONLY) flags |= FileListEntry::kReadOnly;
    return flags;
}

bool IsDotEntry(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Every entry FindFirstFileA and FindNextFileA give for `search`, to visit(found) while it
// answers true; nothing when the search path does not fit in a path. False when a visit said
// to stop.
template <typename Visit>
bool ForEachFound(const std::string& search, Visit visit) {
    // The size must stay below the capacity to leave room for the closing zero. A search that is
    // too long, or finds nothing, answers true, so the rest of the scan goes on.
    if (search.size() >= kPathCapacity) return true;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(search.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return true;
    bool going = true;
    do {
        // A visit that answers false ends the loop before another name is fetched, yet the find
        // handle is still closed below. Running out of names leaves `going` true.
        going = visit(found);
    } while (going && FindNextFileA(find, &found));
    FindClose(find);
    return going;
}

}  // namespace

std::uint32_t FileList::List(const char* folder, const char* pattern, std::uint8_t foldersMode, bool recurse) {
    // Both may be names this listing handed out, which Clear frees.
    char full[kPathCapacity];
    const bool resolved = MakeFullPath(full, folder ? folder : GetBaseDirectory(), nullptr);
    const std::string match = pattern ? pattern : "*.*";
    Clear();
    if (!resolved) return 0;
    std::string base = full;
    // Scan joins base, sub-folder and pattern by plain appending, so the base must end with a
    // separator.
    if (!EndsWithSeparator(full)) base += '\\';
    m_looked = 0;
    m_inside.clear();
    FolderId top;
    // The listed folder itself goes in first, so a link further down that leads back to it is
    // recognised.
    if (recurse && IdOf(base, top)) m_inside.push_back(top);
    const bool within = Scan(base, std::string(), match.c_str(), foldersMode, recurse);
    m_inside.clear();
    if (!within) {
        Clear();
        return 0;
    }
    m_nameTexts.reserve(m_entries.size());
    for (const FileListEntry& entry : m_entries) {
        m_nameTexts.emplace_back(entry.name.c_str(), entry.name.size());
    }
    return Count();
}

bool FileList::IdOf(const std::string& path, FolderId& id) {
    // Access 0 is enough to query the identity, and FILE_FLAG_BACKUP_SEMANTICS is what lets
    // CreateFileA open a folder at all.
    HANDLE folder = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(folder, &info) != 0;
    CloseHandle(folder);
    if (!known) return false;
    id = FolderId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return true;
}

// Counts before comparing: with a bound of 2, the third name fails. Dot entries are skipped before
// they get here and cost nothing.
bool FileList::Look() { return ++m_looked <= m_maxLooked; }

bool FileList::Scan(const std::string& base, const std::string& sub, const char* pattern,
                    std::uint8_t foldersMode, bool recurse) {
    if (foldersMode != kFilesOnly || recurse) {
        // Folders are searched with "*.*" whatever the file pattern is, so a pattern such as
        // "*.sav" still reaches files in folders that do not match it. `sub` is empty at the top
        // and otherwise ends with a separator, as in "a\b\".
        const bool within = ForEachFound(base + sub + "*.*", [&](const WIN32_FIND_DATAA& found) {
            if (IsDotEntry(found.cFileName)) return true;
            if (!Look()) return false;
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
            const std::string name = sub + found.cFileName + '\\';
            if (foldersMode != kFilesOnly) Add(name, found, true);
            if (!recurse || (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
            FolderId id;
            if (!IdOf(base + name, id)) return true;
            for (const FolderId& outer : m_inside) {
                // Leaves only this visit: the folder is passed over and the search continues with
                // its next name.
                if (outer == id) return true;
            }
            // Each level adds one separator, so "a\b\" is depth 2; a folder at depth 33 fails the
            // whole listing instead of being skipped.
            if (CountSeparators(name.c_str()) > kMaxDepth) return false;
            // The identity stays in the list only while its own scan runs. Push and pop must pair
            // up, or a sibling reached later could be mistaken for an enclosing folder.
            m_inside.push_back(id);
            const bool inner = Scan(base, name, pattern, foldersMode, recurse);
            m_inside.pop_back();
            return inner;
        });
        if (!within) return false;
        if (foldersMode == kFoldersOnly) return true;
    }
    return ForEachFound(base + sub + pattern, [&](const WIN32_FIND_DATAA& found) {
        if (IsDotEntry(found.cFileName)) return true;
        if (!Look()) return false;
        // Folders matching the pattern were dealt with by the first search when they were wanted,
        // but they still count as looked at here.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return true;
        Add(sub + found.cFileName, found, false);
        return true;
    });
}

void FileList::Add(const std::string& name, const WIN32_FIND_DATAA& found, bool folder) {
    FileListEntry entry;
    entry.name = name;
    FILETIME local;
    SYSTEMTIME time;
    // When either conversion fails, the date and time fields keep their zeros and the entry is
    // still added.
    if (FileTimeToLocalFileTime(&found.ftLastWriteTime, &local) && FileTimeToSystemTime(&local, &time)) {
        entry.year = time.wYear;
        entry.month = static_cast<std::uint8_t>(time.wMonth);
        entry.day = static_cast<std::uint8_t>(time.wDay);
        entry.weekday = static_cast<std::uint8_t>(time.wDayOfWeek);
        entry.hour = static_cast<std::uint8_t>(time.wHour);
        entry.minute = static_cast<std::uint8_t>(time.wMinute);
        entry.second = static_cast<std::uint8_t>(time.wSecond);
    }
    entry.size = folder ? 0 : found.nFileSizeLow;
    entry.flags = Flags(found.dwFileAttributes, folder);
    m_entries.push_back(std::move(entry));
}

const FileListEntry* FileList::Entry(std::uint32_t i) const {
    return i < m_entries.size() ? &m_entries[i] : nullptr;
}

const char* FileList::EntryName(std::uint32_t i) const {
    // Checked against the copies rather than the entries, because the copies are filled in last.
    return i < m_nameTexts.size() ? m_nameTexts[i].Text() : nullptr;
}

void FileList::Clear() {
    // Swapping with an empty vector frees the storage as well, so pointers from Entry and
    // EntryName are dead after this.
    std::vector<ScriptTextCopy>().swap(m_nameTexts);
    std::vector<FileListEntry>().swap(m_entries);
}
