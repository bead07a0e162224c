#include "framework/files/temporary_files.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "framework/files/path_utilities.h"

namespace {

// "~wr" followed by up to four hexadecimal digits and ".tmp", as GetTempFileNameA names its
// files: a name no reader or "*.SAV" listing looks for.
const char kPrefix[] = "~wr";
constexpr std::size_t kPrefixLength = sizeof kPrefix - 1;
constexpr std::size_t kMaxDigits = 4;
const char kExtension[] = ".tmp";
constexpr std::uint32_t kNumbers = 0x10000;

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

static_assert(TemporaryFile::kWriterShare == FILE_SHARE_DELETE, "a writer shares the hold's access");

// The hold has the access a delete needs, and shares everything: the writer opens the file for
// its bytes and renames it while the hold is open, but a cleanup, which opens a file for its
// delete only when no one else has it open, meets a sharing violation and leaves it.
bool TemporaryFile::Make(const char* folder) {
    if (m_hold) return false;
    const char* const in = folder && folder[0] ? folder : ".";
    const std::size_t folderLength = std::strlen(in);
    // A number that differs between two instances starting at once, as GetTempFileNameA's does.
    const std::uint32_t first = (GetTickCount() ^ (GetCurrentProcessId() << 4)) % kNumbers;
    for (std::uint32_t tried = 0; tried < kNumbers; ++tried) {
        const std::uint32_t number = (first + tried) % kNumbers;
        if (number == 0) continue;
        char name[16];
        // name bytes: the engine's own ASCII name, which fits.
        std::snprintf(name, sizeof name, "%s%X%s", kPrefix, static_cast<unsigned>(number), kExtension);
        if (folderLength + 1 + std::strlen(name) >= kPathCapacity) return false;
        std::memcpy(m_path, in, folderLength + 1);
        if (!EndsWithSeparator(m_path)) std::strcat(m_path, "\\");
        std::strcat(m_path, name);
        const HANDLE hold = CreateFileA(m_path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (hold != INVALID_HANDLE_VALUE) {
            m_hold = hold;
            return true;
        }
        const DWORD error = GetLastError();
        // Taken by another file (or one being deleted): the next number. Any other failure (a
        // folder that is missing or cannot be written) would meet every number.
        const bool taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
                           ((error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) &&
                            GetFileAttributesA(m_path) != INVALID_FILE_ATTRIBUTES);
        if (!taken) break;
    }
    m_path[0] = 0;
    return false;
}

TemporaryFile::~TemporaryFile() {
    if (!m_hold) return;
    // Deleted while still held, so that it is this file that goes: the name is free again only
    // once the hold is let go.
    if (!m_placed) DeleteFileA(m_path);
    CloseHandle(m_hold);
}

bool IsTemporaryFileName(const char* name) {
    if (!name || !StartsWithIgnoringCase(name, kPrefix)) return false;
    const char* at = name + kPrefixLength;
    std::size_t digits = 0;
    while (IsHexDigit(at[digits])) ++digits;
    return digits >= 1 && digits <= kMaxDigits && SameNameIgnoringCase(at + digits, kExtension);
}

std::int32_t RemoveLeftTemporaryFiles(const char* folder) {
    char pattern[kPathCapacity];
    if (!folder || !folder[0] || std::strlen(folder) >= kPathCapacity) return 0;
    std::strcpy(pattern, folder);
    if (!EndsWithSeparator(pattern) && !AppendToPath(pattern, "\\")) return 0;
    const std::size_t folderLength = std::strlen(pattern);
    if (!AppendToPath(pattern, kPrefix) || !AppendToPath(pattern, "*") || !AppendToPath(pattern, kExtension)) return 0;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    std::int32_t removed = 0;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !IsTemporaryFileName(found.cFileName)) continue;
        char path[kPathCapacity];
        std::memcpy(path, pattern, folderLength);
        path[folderLength] = 0;
        if (!AppendToPath(path, found.cFileName)) continue;
        // Opened for its delete with nothing shared: a file its writer still holds is refused.
        const HANDLE file = CreateFileA(path, DELETE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file == INVALID_HANDLE_VALUE) continue;
        CloseHandle(file);
        ++removed;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return removed;
}
