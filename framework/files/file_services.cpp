/*
 * Answers questions about plain files, copies them and starts programs, with result codes whose
 * meaning differs from function to function. Existence, size and time lookups need
 * g_virtualFileSystem, while time comparison and copying resolve names with MakeFullPath and call
 * Win32 directly. A conditional copy compares write times, fills a temporary file beside the
 * target and then moves it into place. The drive search and the program start go through the
 * shared, replaceable table g_platform.
 */
#include "framework/files/file_services.h"

#include <shlobj.h>

#include <cstring>
#include <vector>

#include "framework/files/path_utilities.h"
#include "framework/files/temporary_files.h"
#include "framework/files/virtual_file_system.h"

namespace {

FileServicePlatform g_platform = DefaultFileServicePlatform();

constexpr std::int32_t kNoFileSystem = 3;

// `outCode` is written on both paths, so GetFileTimeParts can pass it straight on. FileExists
// gives a null `outData`, as it wants only the answer.
bool FindWithFileSystem(const char* name, WIN32_FIND_DATAA* outData, std::int32_t* outCode) {
    if (!g_virtualFileSystem) {
        *outCode = kNoFileSystem;
        return false;
    }
    *outCode = g_virtualFileSystem->FindFile(nullptr, name, outData);
    return *outCode == 0;
}

// The last-write time of the plain file `name` resolves to; false when it does not resolve or
// the file is missing.
bool ReadWriteTime(const char* name, FILETIME* out) {
    // Only the path from MakeFullPath is tried, without g_virtualFileSystem, so a name that
    // FileExists finds in a search folder may be missing here.
    char path[kPathCapacity];
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (MakeFullPath(path, name, nullptr) == 0 ||
        !GetFileAttributesExA(path, GetFileExInfoStandard, &data)) {
        return false;
    }
    *out = data.ftLastWriteTime;
    return true;
}

// Joins the halves so that times compare as one number: high 1 and low 5 give 4294967301, above
// any time whose high half is 0.
std::uint64_t Ticks(const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

void SetOut(std::int32_t* out, std::int32_t value) {
    if (out) *out = value;
}

}  // namespace

FileServicePlatform DefaultFileServicePlatform() {
    return FileServicePlatform{CreateProcessA, GetLogicalDrives, GetDriveTypeA, GetFileAttributesA};
}

// The old table comes back by value, so a test restores it by passing the result in again.
FileServicePlatform SetFileServicePlatform(const FileServicePlatform& platform) {
    const FileServicePlatform previous = g_platform;
    g_platform = platform;
    return previous;
}

std::int32_t FindCdromWithFile(const char* relativePath, char* outRoot) {
    if (relativePath) {
        while (IsPathSeparator(*relativePath)) ++relativePath;
    }
    const DWORD drives = g_platform.getLogicalDrives();
    bool examined = false;
    for (int letter = 0; letter < 26; ++letter) {
        // Bit 0 stands for A:, so a mask of 0x0C means C: and D:, tried in that order.
        if (!(drives & (1u << letter))) continue;
        const char root[4] = {static_cast<char>('A' + letter), ':', '\\', '\0'};
        if (g_platform.getDriveType(root) != DRIVE_CDROM) continue;
        // Set before the file is looked for: a CD-ROM drive that is empty or lacks the file leads
        // to 2 at the end, not 1.
        examined = true;
        if (relativePath) {
            char path[kPathCapacity];
            std::memcpy(path, root, sizeof root);
            // A path too long to join cannot be on the disc.
            if (!AppendToPath(path, relativePath) ||
                g_platform.getFileAttributes(path) == INVALID_FILE_ATTRIBUTES) {
                continue;
            }
        }
        // Four bytes include the terminator. `outRoot` stays untouched when no drive matches.
        if (outRoot) std::memcpy(outRoot, root, sizeof root);
        return 0;
    }
    return examined ? 2 : 1;
}

bool FileExists(const char* name) {
    std::int32_t code;
    return FindWithFileSystem(name, nullptr, &code);
}

std::int32_t GetPlainFileSize(const char* name) {
    WIN32_FIND_DATAA data;
    std::int32_t code;
    if (!FindWithFileSystem(name, &data, &code)) return -1;
    // The low half is reinterpreted as signed: a 3 GB file gives -1073741824, which cast back to
    // unsigned is 3221225472.
    return static_cast<std::int32_t>(data.nFileSizeLow);
}

std::int32_t GetFileTimeParts(const char* name, std::int32_t* year, std::int32_t* month,
                              std::int32_t* day, std::int32_t* hour, std::int32_t* minute,
                              std::int32_t* second, std::int32_t* dayOfWeek) {
    WIN32_FIND_DATAA data;
    std::int32_t code;
    if (!FindWithFileSystem(name, &data, &code)) return code;
    // Both conversions finish before any output is written, so a failure leaves the caller's
    // values as they were.
    FILETIME local;
    SYSTEMTIME parts;
    if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) ||
        !FileTimeToSystemTime(&local, &parts)) {
        return kNoFileSystem;
    }
    SetOut(year, parts.wYear);
    SetOut(month, parts.wMonth);
    SetOut(day, parts.wDay);
    SetOut(hour, parts.wHour);
    SetOut(minute, parts.wMinute);
    SetOut(second, parts.wSecond);
    SetOut(dayOfWeek, parts.wDayOfWeek);
    return 0;
}

std::int32_t IsFileNewer(const char* firstName, const char* secondName, const FILETIME* firstTime,
                         const FILETIME* secondTime) {
    FILETIME first;
    // A name wins over a time given beside it. The first side is settled before the second is
    // looked at, so two missing files give -1, not 1.
    if (firstName) {
        if (!ReadWriteTime(firstName, &first)) return -1;
    } else if (firstTime) {
        first = *firstTime;
    } else {
        return -1;
    }
    FILETIME second;
    if (secondName) {
        if (!ReadWriteTime(secondName, &second)) return 1;
    } else if (secondTime) {
        second = *secondTime;
    } else {
        return 1;
    }
    return Ticks(first) > Ticks(second) ? 1 : 0;
}

namespace {

// The bytes of `sourcePath` into the existing file `copyPath`, which takes the source's write
// time: false when a read or a write failed.
bool CopyBytes(const char* sourcePath, const char* copyPath) {
    // Sharing only reads makes this open fail while another handle is writing to the source, so a
    // half-written file is not copied.
    const HANDLE source = CreateFileA(sourcePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (source == INVALID_HANDLE_VALUE) return false;
    // TRUNCATE_EXISTING does not create a file, so the temporary one must already be there.
    const HANDLE copy = CreateFileA(copyPath, GENERIC_WRITE, TemporaryFile::kWriterShare, nullptr, TRUNCATE_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    bool copied = copy != INVALID_HANDLE_VALUE;
    static constexpr DWORD kChunk = 1u << 16;
    std::vector<char> chunk(copied ? kChunk : 0);
    while (copied) {
        DWORD read = 0;
        if (!ReadFile(source, chunk.data(), kChunk, &read, nullptr)) copied = false;
        // A read of 0 bytes is the end of the source; an empty source therefore copies
        // successfully.
        if (!copied || read == 0) break;
        DWORD written = 0;
        copied = WriteFile(copy, chunk.data(), read, &written, nullptr) && written == read;
    }
    // The copy keeps the source's write time, as a copy made by the system would: the
    // "copy if newer" commands compare the two times (the platform's own SetFileTime).
    FILETIME created, accessed, written;
    // This comes after the last write, which would otherwise renew the time. A source time that
    // cannot be read is passed over, but one that cannot be set fails the copy.
    if (copied && GetFileTime(source, &created, &accessed, &written)) {
        copied = SetFileTime(copy, nullptr, nullptr, &written) != FALSE;
    }
    // The bytes are pushed to disk before the caller lets this file replace the old target.
    if (copied) copied = FlushFileBuffers(copy) != FALSE;
    if (copy != INVALID_HANDLE_VALUE) CloseHandle(copy);
    CloseHandle(source);
    return copied;
}

// Copies source to a temporary file in the target's folder, which then takes the target's place
// in one step: a copy that fails half-way (a full disk, a source that cannot be read) leaves the
// old target as it was. A read-only target is replaced too. The bytes are copied here, into the
// held temporary file, with the source's write time and attributes, as CopyFileA gives them.
bool CopyBesideAndReplace(const char* sourcePath, const char* targetPath, bool targetExists) {
    char folder[kPathCapacity];
    std::strcpy(folder, targetPath);
    // Using the target's own folder keeps both files on one volume. The move below does not pass
    // MOVEFILE_COPY_ALLOWED, so it would fail across volumes.
    if (CutToParentDir(folder) != 0) return false;
    TemporaryFile temporary;
    if (!temporary.Make(folder)) return false;
    if (!CopyBytes(sourcePath, temporary.Path())) return false;
    // MoveFileExA cannot replace a read-only file, so the attributes are cleared just before the
    // move and put back if it fails.
    const DWORD oldAttributes = targetExists ? GetFileAttributesA(targetPath) : INVALID_FILE_ATTRIBUTES;
    if (oldAttributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesA(targetPath, FILE_ATTRIBUTE_NORMAL);
    if (!MoveFileExA(temporary.Path(), targetPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        if (oldAttributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesA(targetPath, oldAttributes);
        return false;
    }
    // Called only after the move has succeeded; until then the file is still a temporary one.
    temporary.Placed();
    // The result of setting the attributes is not checked: the new target is already in place, and
    // the copy counts as made.
    const DWORD sourceAttributes = GetFileAttributesA(sourcePath);
    if (sourceAttributes != INVALID_FILE_ATTRIBUTES && sourceAttributes != FILE_ATTRIBUTE_NORMAL) {
        SetFileAttributesA(targetPath, sourceAttributes & ~FILE_ATTRIBUTE_DIRECTORY);
    }
    return true;
}

}  // namespace

std::int32_t CopyFileIfNewer(const char* target, const char* source, std::int32_t mode) {
    char targetPath[kPathCapacity];
    char sourcePath[kPathCapacity];
    if (MakeFullPath(targetPath, target, nullptr) == 0 ||
        MakeFullPath(sourcePath, source, nullptr) == 0) {
        return 2;
    }
    WIN32_FILE_ATTRIBUTE_DATA existing;
    const bool targetExists =
        GetFileAttributesExA(targetPath, GetFileExInfoStandard, &existing) != FALSE;
    if (targetExists) {
        // The same code as for a name that does not resolve, so a caller cannot tell the two
        // apart.
        if (mode == 2) return 2;
        // Equal times give 0 and a missing source gives -1, and both end here as 1. In mode 1, or
        // without a target, a missing source shows up only when the copy fails, as -1.
        if (mode != 1 &&
            IsFileNewer(sourcePath, nullptr, nullptr, &existing.ftLastWriteTime) != 1) {
            return 1;
        }
    }
    return CopyBesideAndReplace(sourcePath, targetPath, targetExists) ? 0 : -1;
}

std::int32_t RunProgram(const char* commandLine, std::int32_t waitMode, std::int32_t x, std::int32_t y) {
    if (!commandLine) return 1;
    // CreateProcessA may write into the command line.
    std::vector<char> line(commandLine, commandLine + std::strlen(commandLine) + 1);
    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwX = static_cast<DWORD>(x);
    startup.dwY = static_cast<DWORD>(y);
    // Zeroed because a replaced createProcess may report success without filling in handles; the
    // null checks below then skip the closing.
    PROCESS_INFORMATION process = {};
    if (!g_platform.createProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                  &startup, &process)) {
        return 1;
    }
    // Both waits have no time limit and block the calling thread. The program's exit code is not
    // read, so a program that ends with an error still gives 0.
    if (waitMode == 1) WaitForSingleObject(process.hProcess, INFINITE);
    else if (waitMode == 2) WaitForInputIdle(process.hProcess, INFINITE);
    // Closing these handles does not end the program; it only gives up this process's hold on it.
    if (process.hThread) CloseHandle(process.hThread);
    if (process.hProcess) CloseHandle(process.hProcess);
    return 0;
}

std::int32_t OpenFolderInExplorer(const char* folder) {
    char path[kPathCapacity];
    if (MakeFullPath(path, folder, nullptr) == 0) return 1;
    char line[kPathCapacity] = "explorer ";
    if (!AppendToPath(line, path)) return 1;
    // A failed start is 1 in RunProgram and becomes 2 here, because 1 already stands for a folder
    // that does not resolve.
    return RunProgram(line, 0, 0, 0) == 0 ? 0 : 2;
}

bool GetSpecialFolderPath(char* outPath, std::int32_t csidl) {
    if (!outPath) return false;
    // Emptied first so that the caller has a terminated string even when the call fails without
    // writing one.
    outPath[0] = '\0';
    return SHGetSpecialFolderPathA(nullptr, outPath, csidl, TRUE) != FALSE;
}
