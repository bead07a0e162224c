/*
 * Turns a name into bytes, a handle or a location, trying plain files on disk before the entries
 * of mounted archives. The name's own full path comes first; when MakeFullPath answers 2, the
 * search folders follow in list order. Mounting asks a registered decoder to open the archive and
 * files it under a lower-cased path prefix, and lookups match that prefix and hand the rest of the
 * path to the archive as the entry name. The folders, mounts and formats share m_lock, while disk
 * searches run on a copy of the folder list without it. A plug-in's library stays loaded through a
 * shared source until its format, its mounts and their tracked streams have let go.
 */
#include "framework/files/virtual_file_system.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "framework/files/global_alloc_block.h"
#include "framework/archive/handle_stream.h"
#include "framework/archive/memory_stream.h"
#include "framework/files/path_utilities.h"
#include "framework/plugins/plugin_folder_scan.h"
#include "framework/plugins/plugin_module.h"
#include "framework/plugins/plugin_object_tracker.h"

VirtualFileSystem* g_virtualFileSystem = nullptr;

// Runs when the last holder of the source lets go. The decoder goes first because deleting it runs
// code inside the library, which must still be loaded at that moment.
AdlFormatSource::~AdlFormatSource() {
    DeleteDecoder(decoder);
    FreePluginLibrary(library);
}

namespace {

// Operations in a byte stream's table.
constexpr std::uint32_t kByteStreamSlots = 9;

// Gives the caller either the whole path or an empty string, not a cut one. `out` must have room
// for kPathCapacity bytes; the longest path that fits has kPathCapacity - 1 characters, since the
// zero is copied with it.
void CopyOut(char* out, const char* path) {
    if (!out) return;
    const std::size_t length = std::strlen(path);
    if (length >= kPathCapacity) {
        out[0] = '\0';
        return;
    }
    std::memcpy(out, path, length + 1);
}

HANDLE OpenForReading(const char* path, DWORD share) {
    return CreateFileA(path, GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// A stream over the plain file at `path`, or null when it does not open.
ByteStream* OpenPlainStream(const char* path) {
    HANDLE file = OpenForReading(path, FILE_SHARE_READ);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    HandleStream* stream = new (std::nothrow) HandleStream;
    if (!stream) {
        CloseHandle(file);
        // The stream does not have the handle yet, hence the close before the throw. Running out
        // of memory ends the whole search, whereas a file that does not open returns null and lets
        // the next candidate be tried.
        throw kAdlOutOfMemory;
    }
    // A size that cannot be read does not stop the open.
    stream->Attach(file);
    return stream;
}

// Reads the plain file at `path` whole through the allocator; kAdlNotFound when it does not
// open.
std::int32_t LoadPlainFile(const char* path, ArchiveAllocator allocator, ArchiveReleaser release,
                           void* argument) {
    HANDLE file = OpenForReading(path, FILE_SHARE_READ);
    if (file == INVALID_HANDLE_VALUE) return kAdlNotFound;
    std::int32_t code = kAdlOk;
    const DWORD size = GetFileSize(file, nullptr);
    if (size == INVALID_FILE_SIZE) {
        // An empty file succeeds without a call to the allocator, so whatever `argument` refers to
        // stays as the caller set it up.
        code = kAdlSizeUnavailable;
    } else if (size > 0) {
        void* destination = allocator(size, argument, nullptr);
        DWORD read = 0;
        if (!destination) {
            code = kAdlOutOfMemory;
        } else if (!ReadFile(file, destination, size, &read, nullptr) || read != size) {
            // The releaser is called here because the allocator has already delivered a block;
            // when the allocation itself fails there is nothing to give back. A short read counts
            // as a failure too.
            release(argument);
            code = kAdlReadFailed;
        }
    }
    CloseHandle(file);
    return code;
}

// Number of leading bytes that two prefixes share.
std::int32_t SharedLength(const std::string& a, const std::string& b) {
    // Compares characters, not whole folders: "c:\game\data\" and "c:\game\save\" share 8, while
    // "c:\game\data\" and "c:\game\demo\" share 9. Zero means that the first characters already
    // differ.
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return static_cast<std::int32_t>(i);
}

// The folder form of a path: resolved, ending in '\', lower-cased; false when it does not
// resolve or fit.
bool NormaliseFolder(const char* folder, std::string* out) {
    char full[kPathCapacity];
    if (MakeFullPath(full, folder, nullptr) == 0) return false;
    // The closing separator keeps a prefix from matching half a folder name: "c:\data\" does not
    // lead "c:\database\x", though "c:\data" would.
    if (!EndsWithSeparator(full) && !AppendToPath(full, "\\")) return false;
    *out = LowerCopy(full);
    return true;
}

// Offers `attempt` the name in each of the search folders, until it takes one (returns true):
// whether one was taken. A folder that the name does not resolve in is passed over.
template <class Attempt>
bool TryInFolders(const char* name, const std::vector<std::string>& folders, Attempt attempt) {
    // One buffer serves every folder, so the path given to `attempt` holds good during that call
    // and has to be copied to be kept.
    char path[kPathCapacity];
    for (const std::string& folder : folders) {
        if (MakeFullPath(path, name, folder.c_str()) != 0 && attempt(path)) return true;
    }
    return false;
}

// The file layer's code for the exception being handled.
std::int32_t CurrentExceptionCode() {
    // Rethrows the exception in flight to sort it by type, so this may be called from inside a
    // catch block only; with no exception being handled, the bare throw would terminate the
    // program.
    try {
        throw;
    } catch (EAdlErrorCode thrown) {
        return thrown;
    } catch (const std::bad_alloc&) {
        return kAdlOutOfMemory;
    } catch (...) {
        return kAdlException;
    }
}

}  // namespace

// Mounts are released before the formats, so that an archive's release still finds its decoder and
// the plug-in code behind it.
VirtualFileSystem::~VirtualFileSystem() {
    ClearSearchDirs();
    RemoveAllMounts();
    UnloadAllAdl();
}

// The copy lets callers walk the folders and touch the disk without holding the lock, and a folder
// added or removed meanwhile does not disturb their walk.
std::vector<std::string> VirtualFileSystem::SearchDirsSnapshot() {
    ScopedLock guard(m_lock);
    return m_searchDirs;
}

// A plain file anywhere on the search path wins over an archive entry: the full path and all
// folders are tried on disk before the same candidates are tried in the mounts. Failure gives null
// with the reason in `outCode`; `outPath` is written for a stream that opened.
ByteStream* VirtualFileSystem::OpenFile(const char* name, char* outPath, std::int32_t* outCode,
                                        bool allowExtraction) {
    std::int32_t code = kAdlOk;
    ByteStream* stream = nullptr;
    try {
        char full[kPathCapacity];
        const std::int32_t resolved = MakeFullPath(full, name, nullptr);
        if (resolved == 0) throw kAdlBadArgument;
        // For any other answer than 2 the list stays empty, which makes the later TryInFolders
        // calls find nothing.
        const std::vector<std::string> folders =
            resolved == 2 ? SearchDirsSnapshot() : std::vector<std::string>();
        auto take = [&](const char* path, ByteStream* opened) {
            stream = opened;
            if (stream) CopyOut(outPath, path);
            return stream != nullptr;
        };
        auto plain = [&](const char* path) { return take(path, OpenPlainStream(path)); };
        if (!plain(full) && !TryInFolders(name, folders, plain)) {
            ScopedLock guard(m_lock);
            auto mounted = [&](const char* path) {
                // Mount prefixes are stored in lower case and compared byte by byte, so the lookup
                // needs a lower-cased copy. The path reported to the caller keeps its own case.
                return take(path, OpenInMounts(LowerCopy(path).c_str(), allowExtraction));
            };
            if (!mounted(full) && !TryInFolders(name, folders, mounted)) throw kAdlNotFound;
        }
    } catch (...) {
        code = CurrentExceptionCode();
    }
    if (code != kAdlOk) {
        ReleaseObject(stream);
        stream = nullptr;
    }
    if (outCode) *outCode = code;
    return stream;
}

// Searches in the order of OpenFile but delivers the whole content through the caller's allocator.
// The releaser must cope with an `argument` that never received a block, because ExtractFromMounts
// calls it after each archive that fails, including one that lacks the entry.
std::int32_t VirtualFileSystem::LoadFile(const char* name, ArchiveAllocator allocator,
                                         ArchiveReleaser release, void* argument, char* outPath) {
    if (!allocator || !release) return kAdlBadArgument;
    try {
        char full[kPathCapacity];
        const std::int32_t resolved = MakeFullPath(full, name, nullptr);
        if (resolved == 0) return kAdlBadArgument;
        const std::vector<std::string> folders =
            resolved == 2 ? SearchDirsSnapshot() : std::vector<std::string>();
        std::int32_t code = kAdlNotFound;
        // The first candidate that is there decides, whether it loads or fails.
        auto take = [&](const char* path, std::int32_t result) {
            // kAdlNotFound is the one code that sends the search on. A plain file that opens but
            // cannot be read therefore ends it with kAdlReadFailed, even if an archive holds the
            // same name.
            code = result;
            if (code == kAdlOk) CopyOut(outPath, path);
            return code != kAdlNotFound;
        };
        auto plain = [&](const char* path) {
            return take(path, LoadPlainFile(path, allocator, release, argument));
        };
        if (plain(full) || TryInFolders(name, folders, plain)) return code;
        ScopedLock guard(m_lock);
        auto mounted = [&](const char* path) {
            return take(path, ExtractFromMounts(LowerCopy(path).c_str(), allocator, release, argument));
        };
        // The result can be ignored: `code` already holds the outcome of the last candidate, which
        // is kAdlNotFound when none had the file.
        if (!mounted(full)) TryInFolders(name, folders, mounted);
        return code;
    } catch (...) {
        return CurrentExceptionCode();
    }
}

// Offers `visit` the archives whose prefix leads the path, in list order, until one accepts. The
// caller must hold m_lock and pass a lower-cased path. InsertMount keeps prefixes with the same
// first character together as one group, which is why one group is enough.
template <class Visit>
bool VirtualFileSystem::VisitCandidates(const char* lowerPath, Visit visit) {
    const std::size_t count = m_mounts.size();
    std::size_t first = 0;
    while (first < count && m_mounts[first].prefix[0] != lowerPath[0]) ++first;
    if (first == count) return false;
    // Only the group of the first record that shares the path's first character is searched.
    std::size_t last = first;
    // A positive marker heads a group that runs to the record marked -1: with markers 3, 0, -1 all
    // three are searched. A marker of 0 here is a record standing alone.
    if (m_mounts[first].marker > 0) {
        while (last + 1 < count && m_mounts[last].marker != -1) ++last;
    }
    for (std::size_t i = first; i <= last; ++i) {
        const MountRecord& record = m_mounts[i];
        if (std::strncmp(record.prefix.c_str(), lowerPath, record.prefix.size()) != 0) continue;
        // The entry name is what follows the prefix: under "c:\game\data\", the path
        // "c:\game\data\bg\a.png" is asked for as "bg\a.png". A refusal passes on to the next
        // archive, so several archives can overlay one folder.
        if (visit(record, lowerPath + record.prefix.size())) return true;
    }
    return false;
}

ByteStream* VirtualFileSystem::OpenInMounts(const char* lowerPath, bool allowExtraction) {
    ByteStream* result = nullptr;
    VisitCandidates(lowerPath, [&](const MountRecord& record, const char* entry) {
        // Preset for each archive, so that one which returns no stream and reports nothing counts
        // as not having the entry.
        std::int32_t code = kAdlNotFound;
        result = record.archive->OpenStreamByName(entry, &code);
        if (result) {
            // A plug-in's stream belongs to the caller and may outlive the plug-in's format.
            if (record.source && !PluginObjectTracker::Track(result, record.source->library,
                                                             kByteStreamSlots, record.source)) {
                ReleaseObject(result);
                result = nullptr;
                throw kAdlOutOfMemory;
            }
            return true;
        }
        // A compressed entry cannot be streamed from the archive, so with the caller's permission
        // it is unpacked whole into memory and served from there. Every other failure moves on to
        // the next archive.
        if (code != kAdlEntryCompressed || !allowExtraction) return false;
        GlobalBlock pair;
        if (record.archive->ExtractByName(entry, GlobalAllocBlock, &pair, nullptr, nullptr) !=
                kAdlOk ||
            !pair.block) {
            GlobalFreeBlock(&pair);
            return false;
        }
        MemoryStream* memory = new (std::nothrow) MemoryStream;
        if (!memory) {
            // Until Attach hands the block to the stream, it belongs to this function and has to
            // be freed on the way out.
            GlobalFreeBlock(&pair);
            throw kAdlOutOfMemory;
        }
        memory->Attach(pair.block, pair.size);
        result = memory;
        return true;
    });
    return result;
}

// Tries each matching archive until one extracts the entry. The caller holds m_lock.
std::int32_t VirtualFileSystem::ExtractFromMounts(const char* lowerPath, ArchiveAllocator allocator,
                                                  ArchiveReleaser release, void* argument) {
    // A candidate that holds the entry but fails to extract it says more than "not found".
    std::int32_t failure = kAdlNotFound;
    const bool found = VisitCandidates(lowerPath, [&](const MountRecord& record, const char* entry) {
        const std::int32_t code =
            record.archive->ExtractByName(entry, allocator, argument, nullptr, nullptr);
        if (code == kAdlOk) return true;
        // Called after every failure, so that the next archive's allocation does not meet a block
        // left by this one.
        release(argument);
        // Keeps the first failure that is more than a missing entry: not found, then read failed,
        // then bad format reports read failed. A later archive that succeeds overrides it.
        if (failure == kAdlNotFound) failure = code;
        return false;
    });
    return found ? kAdlOk : failure;
}

bool VirtualFileSystem::ExistsInMounts(const char* lowerPath) {
    return VisitCandidates(lowerPath, [](const MountRecord& record, const char* entry) {
        return record.archive->Contains(entry);
    });
}

std::int32_t VirtualFileSystem::SearchDirCount() {
    ScopedLock guard(m_lock);
    return static_cast<std::int32_t>(m_searchDirs.size());
}

void VirtualFileSystem::ClearSearchDirs() {
    ScopedLock guard(m_lock);
    m_searchDirs.clear();
}

// Answers 0 when added, 1 when the folder does not resolve or fit, 2 when memory runs out. A
// folder already in the list is added again, and one put at the front is searched before all
// others.
std::int32_t VirtualFileSystem::AddSearchDir(const char* folder, bool atEnd) {
    std::string normal;
    try {
        if (!NormaliseFolder(folder, &normal)) return 1;
        ScopedLock guard(m_lock);
        m_searchDirs.insert(atEnd ? m_searchDirs.end() : m_searchDirs.begin(), normal);
    } catch (const std::bad_alloc&) {
        return 2;
    }
    return 0;
}

// A given folder takes precedence over the index. Answers 0 when one folder was removed, 1 when
// the given one cannot be normalised, -1 when nothing matched.
std::int32_t VirtualFileSystem::RemoveSearchDir(const char* folder, std::int32_t index) {
    ScopedLock guard(m_lock);
    if (folder) {
        std::string normal;
        try {
            if (!NormaliseFolder(folder, &normal)) return 1;
        } catch (const std::bad_alloc&) {
            return 1;
        }
        for (auto it = m_searchDirs.begin(); it != m_searchDirs.end(); ++it) {
            // Takes out the first match alone; a folder that was added twice remains in the list
            // once.
            if (*it == normal) {
                m_searchDirs.erase(it);
                return 0;
            }
        }
        return -1;
    }
    const std::int32_t count = static_cast<std::int32_t>(m_searchDirs.size());
    // Any negative index means the last folder: with three folders, -5 becomes 2. With an empty
    // list it becomes -1, which the next check turns away.
    if (index < 0) index = count - 1;
    if (index < 0 || index >= count) return -1;
    m_searchDirs.erase(m_searchDirs.begin() + index);
    return 0;
}

// The pointer leads into the list itself and holds good only until the folders change; the lock is
// already released when the caller gets it.
const char* VirtualFileSystem::GetSearchDir(std::int32_t index) {
    ScopedLock guard(m_lock);
    const std::int32_t count = static_cast<std::int32_t>(m_searchDirs.size());
    if (index < 0) index = count - 1;
    if (index < 0 || index >= count) return nullptr;
    return m_searchDirs[index].c_str();
}

// Looks on disk alone, not in the mounts. Answers 0 when found, 1 when the name does not resolve,
// 2 when it is missing and no folders apply, 3 when the folders lack it too.
std::int32_t VirtualFileSystem::FindFile(char* outPath, const char* name,
                                         WIN32_FIND_DATAA* outData) {
    char full[kPathCapacity];
    const std::int32_t resolved = MakeFullPath(full, name, nullptr);
    if (resolved == 0) return 1;
    auto found = [&](const char* path) {
        WIN32_FIND_DATAA data;
        // Asks the directory without opening the file, so a file that another process holds
        // exclusively is still found. A folder of that name counts as found as well.
        HANDLE search = FindFirstFileA(path, &data);
        if (search == INVALID_HANDLE_VALUE) return false;
        FindClose(search);
        if (outData) *outData = data;
        CopyOut(outPath, path);
        return true;
    };
    if (found(full)) return 0;
    if (resolved == 1) return 2;
    return TryInFolders(name, SearchDirsSnapshot(), found) ? 0 : 3;
}

// The caller owns the handle and must close it. On failure `*outHandle` is INVALID_HANDLE_VALUE,
// because every failed attempt writes that value; the answer is 2 after the search folders were
// tried and 1 for the other failures.
std::int32_t VirtualFileSystem::OpenRawHandle(HANDLE* outHandle, const char* name, bool shareRead,
                                              char* outPath) {
    if (!outHandle) return 1;
    *outHandle = INVALID_HANDLE_VALUE;
    char full[kPathCapacity];
    const std::int32_t resolved = MakeFullPath(full, name, nullptr);
    if (resolved == 0) return 1;
    // Sharing nothing makes the open fail while anyone else has the file open, and keeps others
    // out until the handle is closed.
    const DWORD share = shareRead ? FILE_SHARE_READ : 0;
    auto open = [&](const char* path) {
        *outHandle = OpenForReading(path, share);
        if (*outHandle == INVALID_HANDLE_VALUE) return false;
        CopyOut(outPath, path);
        return true;
    };
    if (open(full)) return 0;
    if (resolved == 1) return 1;
    return TryInFolders(name, SearchDirsSnapshot(), open) ? 0 : 2;
}

std::int32_t VirtualFileSystem::MountCount() {
    ScopedLock guard(m_lock);
    return static_cast<std::int32_t>(m_mounts.size());
}

void VirtualFileSystem::RemoveAllMounts() {
    ScopedLock guard(m_lock);
    // Archives are released while their records still hold the plug-in source; clearing the list
    // afterwards may unload the library.
    for (MountRecord& record : m_mounts) ReleaseObject(record.archive);
    m_mounts.clear();
}

std::int32_t VirtualFileSystem::MountArchive(const char* name, std::int32_t tag, bool ownFolder,
                                             bool atEnd, Archive** outArchive) {
    char path[kPathCapacity];
    if (FindFile(path, name, nullptr) != 0) return kAdlBadArgument;
    HANDLE file = OpenForReading(path, FILE_SHARE_READ);
    if (file == INVALID_HANDLE_VALUE) return kAdlNotFound;

    ScopedLock guard(m_lock);
    Archive* archive = nullptr;
    try {
        // Every decoder reads from the start, and one that reports nothing has failed.
        std::int32_t code = kAdlBadFormat;
        std::shared_ptr<AdlFormatSource> source;
        auto tryOpen = [&](ArchiveDecoder* decoder) {
            code = kAdlBadFormat;
            SetFilePointer(file, 0, nullptr, FILE_BEGIN);
            archive = decoder->Open(path, file, &code);
            if (!archive && code == kAdlOk) code = kAdlBadFormat;
            return archive != nullptr;
        };
        // A decoder that claims the extension is the only one asked, and its error is the answer.
        // With no such decoder, each format is tried in registration order until one opens the
        // file.
        if (ArchiveDecoder* decoder = FindDecoderLocked(path, &source)) {
            tryOpen(decoder);
        } else {
            for (const ArchiveFormatRecord& format : m_formats) {
                if (tryOpen(format.decoder)) {
                    source = format.source;
                    break;
                }
            }
            // With every format having refused the file, the last decoder's own code would
            // mislead, so the answer is the general one.
            if (!archive) code = kAdlBadFormat;
        }
        if (!archive) {
            // A decoder that returns no archive must leave the handle open, since it is closed
            // here.
            CloseHandle(file);
            return code;
        }
        // The archive owns the handle from here on.
        char prefix[kPathCapacity];
        std::memcpy(prefix, path, std::strlen(path) + 1);
        // With its own folder, "c:\game\bgm.arc" serves its entries under "c:\game\bgm\";
        // otherwise they appear beside the archive in the folder it lies in.
        if (ownFolder) {
            StripExtension(prefix, nullptr);
            if (!AppendToPath(prefix, "\\")) throw kAdlBadArgument;
        } else {
            SplitFileName(prefix, nullptr);
        }
        InsertMount(MountRecord{archive, LowerCopy(prefix), tag, 0, source}, atEnd);
    } catch (...) {
        // Until an archive exists, the handle is still ours to close.
        if (archive) ReleaseObject(archive);
        else CloseHandle(file);
        return CurrentExceptionCode();
    }
    // The archive is lent: the mount list owns it and releases it when the mount is removed.
    if (outArchive) *outArchive = archive;
    return kAdlOk;
}

// Keeps prefixes with a common first character side by side as one group. Its first record's
// marker is a length that all its prefixes share, its last has -1, those between have 0, and a
// record alone has 0. Adding at the end "c:\game\data\", then "c:\game\save\", gives 8, -1; adding
// "c:\movie\" makes that 3, 0, -1. `atEnd` places the record within its group, or in the whole
// list when no group fits.
void VirtualFileSystem::InsertMount(MountRecord record, bool atEnd) {
    // Reserved first, so that no marker changes when the insertion cannot be made.
    m_mounts.reserve(m_mounts.size() + 1);
    const std::size_t count = m_mounts.size();
    for (std::size_t i = 0; i < count; ++i) {
        MountRecord& found = m_mounts[i];
        std::int32_t shared = SharedLength(record.prefix, found.prefix);
        if (shared == 0) {
            // Pass the whole group.
            if (found.marker > 0) {
                while (i + 1 < count && m_mounts[i].marker != -1) ++i;
            }
            continue;
        }
        if (found.marker == 0) {
            if (atEnd) {
                found.marker = shared;
                record.marker = -1;
                m_mounts.insert(m_mounts.begin() + i + 1, record);
            } else {
                // Set before the insertion, which moves this record up one place and leaves the
                // new one where `found` points.
                found.marker = -1;
                record.marker = shared;
                m_mounts.insert(m_mounts.begin() + i, record);
            }
            return;
        }
        // The shared length can only shrink as a group grows, so the smaller of the old marker and
        // the new record's share is kept.
        if (found.marker < shared) shared = found.marker;
        if (atEnd) {
            found.marker = shared;
            std::size_t last = i;
            while (last + 1 < count && m_mounts[last].marker != -1) ++last;
            // The former last record becomes an inner one; left at -1, it would end every walk of
            // the group before the new record.
            m_mounts[last].marker = 0;
            record.marker = -1;
            m_mounts.insert(m_mounts.begin() + last + 1, record);
        } else {
            // The former first record becomes an inner one, and the new record takes over as the
            // group's head.
            found.marker = 0;
            record.marker = shared;
            m_mounts.insert(m_mounts.begin() + i, record);
        }
        return;
    }
    record.marker = 0;
    m_mounts.insert(atEnd ? m_mounts.end() : m_mounts.begin(), record);
}

// Repairs the neighbours' markers before a record is erased. Of 3, 0, -1, removing the first
// leaves 3, -1 and removing the last also leaves 3, -1; of 3, -1, removing either leaves a lone 0.
// An inner or lone record needs no repair.
void VirtualFileSystem::UnlinkMountMarkers(std::size_t index) {
    const std::int32_t marker = m_mounts[index].marker;
    if (marker > 0 && index + 1 < m_mounts.size()) {
        MountRecord& next = m_mounts[index + 1];
        next.marker = next.marker == -1 ? 0 : marker;
    } else if (marker == -1 && index > 0) {
        MountRecord& previous = m_mounts[index - 1];
        previous.marker = previous.marker > 0 ? 0 : -1;
    }
}

// The order matters: the markers are mended while the neighbours are still in place, and the
// archive is released before the erase, which may drop the last hold on its plug-in. Later records
// move down by one index.
void VirtualFileSystem::RemoveMountAt(std::size_t index) {
    UnlinkMountMarkers(index);
    ReleaseObject(m_mounts[index].archive);
    m_mounts.erase(m_mounts.begin() + index);
}

// Works in three ways: a prefix removes every mount with exactly that folder, a tag of -2 removes
// the one at `index` (the last when negative), and any other tag removes the first mount bearing
// it.
void VirtualFileSystem::RemoveMount(const char* prefix, std::int32_t tag, std::int32_t index) {
    ScopedLock guard(m_lock);
    if (prefix) {
        std::string normal;
        try {
            if (!NormaliseFolder(prefix, &normal)) return;
        } catch (const std::bad_alloc&) {
            return;
        }
        // Walks backwards, because each removal shifts the records behind it, which have been
        // checked already.
        for (std::size_t i = m_mounts.size(); i-- > 0;) {
            if (m_mounts[i].prefix == normal) RemoveMountAt(i);
        }
        return;
    }
    if (tag == -2) {
        const std::int32_t count = static_cast<std::int32_t>(m_mounts.size());
        if (index < 0) index = count - 1;
        if (index >= 0 && index < count) RemoveMountAt(static_cast<std::size_t>(index));
        return;
    }
    for (std::size_t i = 0; i < m_mounts.size(); ++i) {
        if (m_mounts[i].tag == tag) {
            RemoveMountAt(i);
            return;
        }
    }
}

// A tag of -1 selects by index here, where RemoveMount uses -2. The pointer leads into the list,
// so it must be used while m_lock is held.
MountRecord* VirtualFileSystem::FindMount(std::int32_t tag, std::int32_t index) {
    if (tag == -1) {
        const std::int32_t count = static_cast<std::int32_t>(m_mounts.size());
        if (index < 0) index = count - 1;
        return index >= 0 && index < count ? &m_mounts[index] : nullptr;
    }
    for (MountRecord& record : m_mounts) {
        if (record.tag == tag) return &record;
    }
    return nullptr;
}

// The text belongs to the record, so the pointer lasts only until the mount list changes.
const char* VirtualFileSystem::GetMountPrefix(std::int32_t tag, std::int32_t index) {
    ScopedLock guard(m_lock);
    const MountRecord* record = FindMount(tag, index);
    return record ? record->prefix.c_str() : nullptr;
}

Archive* VirtualFileSystem::GetMountArchive(std::int32_t tag, std::int32_t index) {
    ScopedLock guard(m_lock);
    const MountRecord* record = FindMount(tag, index);
    return record ? record->archive : nullptr;
}

// Picks the first mount with the tag; `index` chooses the entry inside it, and -1 means to look it
// up by `name`. When both are given the index selects the entry and the name serves for
// `outFullName` alone. Any exception becomes kAdlException, and after a failed extraction the
// releaser is called even if nothing was allocated.
std::int32_t VirtualFileSystem::ExtractFromMount(std::int32_t tag, std::int32_t index,
                                                 const char* name, ArchiveAllocator allocator,
                                                 ArchiveReleaser release, void* argument,
                                                 char* outFullName) {
    if (!allocator || !release) return kAdlBadArgument;
    ScopedLock guard(m_lock);
    MountRecord* record = nullptr;
    for (MountRecord& candidate : m_mounts) {
        if (candidate.tag == tag) {
            record = &candidate;
            break;
        }
    }
    if (!record || !record->archive || (index == -1 && !name)) return kAdlNotFound;
    std::int32_t code;
    try {
        code = index == -1
                   ? record->archive->ExtractByName(name, allocator, argument, nullptr, nullptr)
                   : record->archive->ExtractByIndex(index, allocator, argument, nullptr, nullptr);
    } catch (...) {
        code = kAdlException;
    }
    if (code != kAdlOk) {
        release(argument);
        return code;
    }
    if (outFullName) {
        char entryName[32];
        if (!name) {
            // An entry chosen by index alone gets a made-up name: index 12 becomes "000012.DAT".
            std::snprintf(entryName, sizeof entryName, "%06d.DAT", static_cast<int>(index));
            name = entryName;
        }
        CopyOut(outFullName, record->prefix.c_str());
        // Prefix and name must both fit; otherwise the caller gets an empty string instead of a
        // partial path.
        if (outFullName[0] == '\0' || !AppendToPath(outFullName, name)) outFullName[0] = '\0';
    }
    return kAdlOk;
}

// Tells where a name would be found without opening it: 0 on disk, -1 in a mounted archive, 1 for
// a name that does not resolve, 2 for nowhere. `outData` is filled for a disk file only.
std::int32_t VirtualFileSystem::LocateFile(char* outPath, const char* name,
                                           WIN32_FIND_DATAA* outData) {
    char full[kPathCapacity];
    const std::int32_t resolved = MakeFullPath(full, name, nullptr);
    if (resolved == 0) return 1;
    if (FindFile(outPath, name, outData) == 0) return 0;
    const std::vector<std::string> folders =
        resolved == 2 ? SearchDirsSnapshot() : std::vector<std::string>();
    try {
        ScopedLock guard(m_lock);
        auto mounted = [&](const char* path) {
            if (!ExistsInMounts(LowerCopy(path).c_str())) return false;
            CopyOut(outPath, path);
            return true;
        };
        if (mounted(full) || TryInFolders(name, folders, mounted)) return -1;
    } catch (...) {
        return 2;
    }
    return 2;
}

void VirtualFileSystem::UnloadFormatsWhere(bool all, std::int32_t type) {
    ScopedLock guard(m_lock);
    for (std::size_t i = 0; i < m_formats.size();) {
        if (!all && m_formats[i].type != type) {
            ++i;
            continue;
        }
        // Moved out before the erase, so that this copy keeps the plug-in loaded while its mounts
        // are taken down. The index stays put, as the next format slides into its place.
        const ArchiveFormatRecord format = std::move(m_formats[i]);
        m_formats.erase(m_formats.begin() + i);
        // No source marks a built-in decoder, which is deleted at once; archives it opened stay in
        // the mount list.
        if (!format.source) {
            DeleteDecoder(format.decoder);
            continue;
        }
        // The plug-in's archives leave the mount list now; the source goes with the last of
        // them and of their streams.
        for (std::size_t k = m_mounts.size(); k-- > 0;) {
            if (m_mounts[k].source == format.source) RemoveMountAt(k);
        }
    }
}

void VirtualFileSystem::UnloadAdlByType(std::int32_t type) { UnloadFormatsWhere(false, type); }

void VirtualFileSystem::UnloadAllAdl() { UnloadFormatsWhere(true, 0); }

// Takes the decoder over in every case: if it cannot be registered, it is deleted here and the
// answer is 2. Registration order decides which format wins an extension and which is tried first
// on an unknown one.
std::int32_t VirtualFileSystem::RegisterBuiltinDecoder(ArchiveDecoder* decoder,
                                                       const char* extensions,
                                                       const char* typeString, std::int32_t type,
                                                       AdlAssistFunc assist,
                                                       AdlAssistFunc2 assist2,
                                                       AdlConfigDlgFunc configDlg) {
    if (!decoder) return 1;
    try {
        ScopedLock guard(m_lock);
        m_formats.push_back(ArchiveFormatRecord{type, typeString, ReadExtensionList(extensions), decoder, nullptr,
                                                assist, assist2, configDlg, nullptr});
    } catch (...) {
        DeleteDecoder(decoder);
        return 2;
    }
    return 0;
}

std::int32_t VirtualFileSystem::LoadAdlPlugin(const char* path) {
    static const FormatPluginNames kNames = {"GetAdlType", "GetAdlTypeString", "GetAdlSupportExt",
                                             "AdlAssistFunc", "AdlAssistFunc2",
                                             "GetAdlDecodeObject", "AdlConfigDlg"};
    return LoadFormatPlugin<ArchiveDecoder>(
        path, kNames,
        [this](const FormatPluginEntry<ArchiveDecoder>& entry) {
            ScopedLock guard(m_lock);
            ArchiveFormatRecord record{
                entry.type, entry.typeString, entry.extensions, entry.object, entry.library,
                ExportAs<AdlAssistFunc>(entry.assist), ExportAs<AdlAssistFunc2>(entry.assist2),
                ExportAs<AdlConfigDlgFunc>(entry.configDlg), nullptr};
            // Room is made before the source exists, so the push_back below has no need to
            // allocate.
            m_formats.reserve(m_formats.size() + 1);
            // The source owns the decode object and the library reference once it exists, and
            // nothing after it throws, so the loader never releases them a second time.
            record.source = std::make_shared<AdlFormatSource>(entry.object, entry.library);
            m_formats.push_back(std::move(record));
        },
        [](ArchiveDecoder* decoder) { DeleteDecoder(decoder); });
}

std::int32_t VirtualFileSystem::ScanAdlFolder(const char* folder) {
    return ScanPluginFolder(folder, "*.ADL", [this](const char* path) { return LoadAdlPlugin(path); });
}

// Needs m_lock held by the caller. The first format that lists the extension wins; `outSource`
// lets a mount share in keeping that format's plug-in loaded.
ArchiveDecoder* VirtualFileSystem::FindDecoderLocked(const char* path,
                                                     std::shared_ptr<AdlFormatSource>* outSource) {
    char extension[kPathCapacity];
    GetExtensionPart(path, extension);
    if (extension[0] == '\0') return nullptr;
    // The comparison below is exact, so the path's extension is brought to one case first.
    UpperCaseName(extension);
    for (const ArchiveFormatRecord& format : m_formats) {
        for (const std::string& item : format.extensions) {
            if (item == extension) {
                if (outSource) *outSource = format.source;
                return format.decoder;
            }
        }
    }
    return nullptr;
}

// The decoder is lent and lasts until its format is unloaded.
ArchiveDecoder* VirtualFileSystem::FindDecoderByExtension(const char* path) {
    if (!path) return nullptr;
    ScopedLock guard(m_lock);
    return FindDecoderLocked(path, nullptr);
}

// Null can mean an unknown type or a format without this function; the first format of the type
// decides.
AdlAssistFunc2 VirtualFileSystem::FindAdlAssistFunc2(std::int32_t type) {
    ScopedLock guard(m_lock);
    for (const ArchiveFormatRecord& format : m_formats) {
        if (format.type == type) return format.assist2;
    }
    return nullptr;
}

// The copies' decoder and library pointers own nothing and are good only while the format stays
// registered.
std::vector<ArchiveFormatRecord> VirtualFileSystem::Formats() {
    ScopedLock guard(m_lock);
    std::vector<ArchiveFormatRecord> formats = m_formats;
    // A description only: it keeps no plug-in loaded.
    for (ArchiveFormatRecord& format : formats) format.source.reset();
    return formats;
}

// Shows the group structure in list order: a lone mount followed by a group of three might read 0,
// 3, 0, -1.
std::vector<std::int32_t> VirtualFileSystem::MountMarkers() {
    ScopedLock guard(m_lock);
    std::vector<std::int32_t> markers;
    for (const MountRecord& record : m_mounts) markers.push_back(record.marker);
    return markers;
}
