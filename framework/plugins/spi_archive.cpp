/*
 * Presents an archive whose contents a plug-in's get-file function reads as an object that lists,
 * finds and extracts entries. Build turns the plug-in's file records into an index by name and,
 * when asked, a table by position; lookups answer from these two. Extraction hands the position
 * kept from the record back to the plug-in, which either fills a memory block or writes into a
 * folder. Build runs once, before any other call, because it also takes the module reference that
 * keeps the plug-in's code loaded until the destructor.
 */
#include "framework/plugins/spi_archive.h"

#include <cstring>
#include <memory>
#include <new>

#include "framework/files/path_utilities.h"
#include "framework/files/shift_jis.h"
#include "framework/plugins/spi_support.h"

namespace {

constexpr std::uint8_t kSpiEntryKind = 8;

// Archive progress has no result: a plug-in calling through the thunk is told to go on.
struct ArchiveProgressPair {
    // Not null when called through ForwardArchiveProgress: both extraction methods pass that
    // function on only when the caller gave a progress function.
    ArchiveProgress function;
    void* argument;  // held: call
};

std::int32_t XM_CDECL ForwardArchiveProgress(std::int32_t done, std::int32_t total, void* pair) {
    const auto* progress = static_cast<const ArchiveProgressPair*>(pair);
    progress->function(done, total, progress->argument);
    return 0;
}

// The entry's name: the folder path with '/' as '\', then the file name.
std::string EntryName(const SpiFileInfo& record) {
    // Nothing is put between path and file name, so the path must end in its own separator:
    // "bg/day/" and "sky.bmp" give "bg\day\sky.bmp", while "bg" and "sky.bmp" give "bgsky.bmp".
    // Slashes in the file name itself stay as they are.
    const std::string folder = SpiFieldText(record.path, sizeof record.path);
    std::string name;
    ForEachShiftJisCharacter(folder.c_str(), [&name](const char* at, std::size_t bytes) {
        if (bytes == 1 && *at == '/') {
            name += '\\';
        } else {
            name.append(at, bytes);
        }
    });
    name += SpiFieldText(record.fileName, sizeof record.fileName);
    return name;
}

}  // namespace

// Takes no hold on the plug-in yet: until Build has succeeded in getting its reference, the caller
// must keep the DLL loaded.
SpiArchive::SpiArchive(std::string path, SpiGetFileFunc getFile)
    : m_path(std::move(path)), m_getFile(getFile) {}

SpiArchive::~SpiArchive() {
    // The table's rows point at names and entries held by the index, so it is emptied first. The
    // library goes last, and is null when Build got no reference.
    m_table.clear();
    m_index.Clear();
    if (m_library) FreeLibrary(m_library);
}

// Fails with kAdlException when no module holds the function, kSpiDuplicateName when the index
// refuses a name, or kAdlOutOfMemory. Entries inserted before a failure stay until the archive is
// destroyed.
std::int32_t SpiArchive::Build(const SpiFileInfo* records, std::uint32_t count, bool withTable) {
    // The archive calls the plug-in as long as it lives, whatever becomes of the format.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCSTR>(m_getFile), &m_library)) {
        m_library = nullptr;
        return kAdlException;
    }
    try {
        if (withTable) {
            // Sized in full beforehand, so that row i belongs to record i and filling it cannot
            // move the others.
            m_table.assign(count, ArchiveEntryTableItem{nullptr, nullptr});
            m_hasTable = true;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            const SpiFileInfo& record = records[i];
            // Owned here until the index has accepted it, so a refused name or a failed allocation
            // frees it.
            std::unique_ptr<ArchiveEntryInfo> entry(new ArchiveEntryInfo{});
            entry->index = static_cast<std::int32_t>(i);
            entry->storedSize = record.compressedSize;
            entry->unpackedSize = record.fileSize;
            entry->timeStamp = record.timeStamp;
            entry->crc = record.crc;
            // Passed back unchanged to the plug-in on extraction; nothing here seeks to it.
            entry->fileOffset = record.position;
            entry->kind = kSpiEntryKind;
            // Judged by the sizes alone: 700 stored and 1000 unpacked give 1, 1000 and 1000 give
            // 0.
            entry->hasUnpackedSize = record.compressedSize != record.fileSize ? 1 : 0;
            const std::string name = EntryName(record);
            if (m_index.Insert(name.c_str(), SpiNameHash(name.c_str()), entry.get()) != 0) {
                return kSpiDuplicateName;
            }
            ArchiveEntryInfo* stored = entry.release();
            if (withTable) {
                const char* storedName = nullptr;
                // The local name dies with this pass, so the row takes the pointer to the name the
                // index keeps.
                m_index.Find(name.c_str(), &storedName);
                m_table[i] = ArchiveEntryTableItem{storedName, stored};
            }
        }
    } catch (const std::bad_alloc&) {
        return kAdlOutOfMemory;
    }
    return kAdlOk;
}

std::uint32_t XM_METHOD SpiArchive::EntryCount() { return m_index.Count(); }

ArchiveEntryTableItem* XM_METHOD SpiArchive::EntryTable() {
    return m_hasTable ? m_table.data() : nullptr;
}

bool XM_METHOD SpiArchive::Contains(const char* name) { return m_index.Find(name) != nullptr; }

// The entry stays the archive's: the pointer is good until the archive is destroyed.
ArchiveEntryInfo* XM_METHOD SpiArchive::FindEntry(const char* name) { return m_index.Find(name); }

// Uses the table when Build made one, and otherwise asks the index. An index out of range leaves
// outName untouched.
ArchiveEntryInfo* SpiArchive::EntryAt(std::int32_t index, const char** outName) {
    // Scripts reach these indexes: a negative one is as far out of range as a large one.
    if (index < 0 || static_cast<std::uint32_t>(index) >= m_index.Count()) return nullptr;
    if (m_hasTable) {
        if (outName) *outName = m_table[index].name;
        return m_table[index].info;
    }
    return m_index.FindByIndex(index, outName);
}

ArchiveEntryInfo* XM_METHOD SpiArchive::EntryInfo(std::int32_t index, const char** outName) {
    return EntryAt(index, outName);
}

std::int32_t XM_METHOD SpiArchive::ExtractByName(const char* name, ArchiveAllocator allocator,
                                                 void* allocatorArgument, ArchiveProgress progress,
                                                 void* progressArgument) {
    const ArchiveEntryInfo* entry = m_index.Find(name);
    if (!entry) return kAdlNotFound;
    return ExtractEntry(entry, allocator, allocatorArgument, progress, progressArgument);
}

std::int32_t XM_METHOD SpiArchive::ExtractByIndex(std::int32_t index, ArchiveAllocator allocator,
                                                  void* allocatorArgument, ArchiveProgress progress,
                                                  void* progressArgument) {
    const ArchiveEntryInfo* entry = EntryAt(index, nullptr);
    if (!entry) return kAdlNotFound;
    return ExtractEntry(entry, allocator, allocatorArgument, progress, progressArgument);
}

std::int32_t XM_METHOD SpiArchive::ExtractToFileByName(const char* name, const char* targetPath,
                                                       ArchiveProgress progress,
                                                       void* progressArgument) {
    const ArchiveEntryInfo* entry = m_index.Find(name);
    if (!entry) return kAdlNotFound;
    return ExtractToFile(entry, targetPath, progress, progressArgument);
}

std::int32_t XM_METHOD SpiArchive::ExtractToFileByIndex(std::int32_t index, const char* targetPath,
                                                        ArchiveProgress progress,
                                                        void* progressArgument) {
    const ArchiveEntryInfo* entry = EntryAt(index, nullptr);
    if (!entry) return kAdlNotFound;
    return ExtractToFile(entry, targetPath, progress, progressArgument);
}

// No stream is ever opened: an entry that exists is reported as compressed even when its two sizes
// are equal, and the result is null either way.
ByteStream* XM_METHOD SpiArchive::OpenStreamByName(const char* name, std::int32_t* outCode) {
    if (outCode) *outCode = m_index.Find(name) ? kAdlEntryCompressed : kAdlNotFound;
    return nullptr;
}

ByteStream* XM_METHOD SpiArchive::OpenStreamByIndex(std::int32_t index, std::int32_t* outCode) {
    if (outCode) *outCode = EntryAt(index, nullptr) ? kAdlEntryCompressed : kAdlNotFound;
    return nullptr;
}

std::int32_t SpiArchive::ExtractEntry(const ArchiveEntryInfo* entry, ArchiveAllocator allocator,
                                      void* allocatorArgument, ArchiveProgress progress,
                                      void* progressArgument) {
    if (!allocator) return kAdlBadArgument;
    // An empty entry is refused before the plug-in is called; ExtractToFile has no such test.
    if (entry->unpackedSize == 0) return kAdlEmptyEntry;
    // Both pairs live on this stack frame, so the pointer given to the plug-in holds only during
    // the call. Without a progress function the thunk is still passed, with a null function in its
    // pair.
    ArchiveProgressPair inner = {progress, progressArgument};
    SpiProgressPair pair = {progress ? ForwardArchiveProgress : nullptr, &inner};
    HANDLE handle = nullptr;
    if (m_getFile(m_path.c_str(), static_cast<std::int32_t>(entry->fileOffset), &handle,
                  kSpiToMemory, SpiProgressThunk, reinterpret_cast<std::intptr_t>(&pair)) != 0) {
        // A plug-in may fail after it has set the handle; the block is then freed here.
        if (handle) GlobalFree(handle);
        return kAdlBadFormat;
    }
    if (!handle) return kAdlBadFormat;
    HGLOBAL block = SpiTakeFixedBlock(handle);
    if (!block) return kAdlOutOfMemory;
    // The size comes from the block itself, not from the entry's recorded unpacked size, so the
    // two can differ.
    const SIZE_T size = GlobalSize(block);
    void* destination = size != 0 ? allocator(static_cast<std::uint32_t>(size), allocatorArgument, block)
                                  : nullptr;
    if (!destination) {
        // A null answer leaves the block with this method, which frees it. A block of size 0 never
        // reaches the allocator and counts as bad format, not as lack of memory.
        GlobalFree(block);
        return size != 0 ? kAdlOutOfMemory : kAdlBadFormat;
    }
    // A nonzero answer means the block was taken, wherever its bytes now lie.
    return kAdlOk;
}

std::int32_t SpiArchive::ExtractToFile(const ArchiveEntryInfo* entry, const char* targetPath,
                                       ArchiveProgress progress, void* progressArgument) {
    if (!targetPath) return kAdlBadArgument;
    char folder[kPathCapacity];
    const std::size_t length = std::strlen(targetPath);
    // The terminator must fit too: the longest path taken is kPathCapacity - 1 characters, which
    // fills the buffer exactly.
    if (length >= kPathCapacity) return kAdlBadArgument;
    std::memcpy(folder, targetPath, length + 1);
    // The split changes its buffer in place, hence the copy of the caller's path.
    SplitFileName(folder, nullptr);
    ArchiveProgressPair inner = {progress, progressArgument};
    SpiProgressPair pair = {progress ? ForwardArchiveProgress : nullptr, &inner};
    // With 0 in place of kSpiToMemory the third argument is the folder's text instead of the
    // address of a handle, so there is no block to free afterwards.
    return m_getFile(m_path.c_str(), static_cast<std::int32_t>(entry->fileOffset), folder, 0,
                     SpiProgressThunk, reinterpret_cast<std::intptr_t>(&pair)) == 0
               ? kAdlOk
               : kAdlBadFormat;
}
