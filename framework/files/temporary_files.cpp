#include "framework/files/temporary_files.h"

#include <windows.h>

#include <cstring>

#include "framework/files/path_utilities.h"

namespace {

// GetTempFileNameA names the files "~wr" followed by up to four hexadecimal digits and ".tmp":
// a name no reader or "*.SAV" listing looks for.
const char kPrefix[] = "~wr";
constexpr std::size_t kPrefixLength = sizeof kPrefix - 1;
constexpr std::size_t kMaxDigits = 4;
const char kExtension[] = ".tmp";

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

bool MakeTemporaryFile(const char* folder, char* temporary) {
    return GetTempFileNameA(folder && folder[0] ? folder : ".", kPrefix, 0, temporary) != 0;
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
        if (AppendToPath(path, found.cFileName) && DeleteFileA(path)) ++removed;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return removed;
}
