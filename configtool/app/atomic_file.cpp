/*
 * The new bytes are written, flushed and closed under a temporary name in the target's own folder,
 * and only then does a single move put them over the target, so a failure at any earlier step
 * leaves the target as it was.
 */
#include "configtool/app/atomic_file.h"

#include <windows.h>

#include <cstring>

#include "framework/files/path_utilities.h"
#include "framework/files/temporary_files.h"

bool WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    char folder[kPathCapacity];
    // The strict bound leaves room for the terminator that the copy below includes.
    if (path.size() >= kPathCapacity) return false;
    std::memcpy(folder, path.c_str(), path.size() + 1);
    if (CutToParentDir(folder) != 0) return false;
    // What a write cut short left in the folder goes before this one adds its own.
    RemoveLeftTemporaryFiles(folder);
    TemporaryFile temporary;
    if (!temporary.Make(folder)) return false;
    HANDLE file = CreateFileA(temporary.Path(), GENERIC_WRITE, TemporaryFile::kWriterShare, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = bytes.empty() || (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                                written == bytes.size());
    // The call stands left of && so that flush and close still run after a failed write; the
    // handle must be closed before the move.
    ok = FlushFileBuffers(file) && ok;
    ok = CloseHandle(file) && ok;
    if (ok) ok = MoveFileExA(temporary.Path(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (ok) temporary.Placed();
    return ok;
}

bool PathExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
