/*
 * Lets one object read through m_stream, which is a file loaded into memory or a stream from
 * g_virtualFileSystem, or work on a plain file through m_handle. Openers copy the name, call Close
 * and then set at most one of the two; position and read calls try m_stream first. Loads end in
 * FinishLoad, which wraps the block in a MemoryStream and records in m_blockFrom which memory must
 * free it. MakeTempCopy ends with neither stream nor handle, only a name, a size and the duty to
 * delete the file.
 */
#include "framework/files/file_stream.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "framework/files/global_alloc_block.h"
#include "framework/archive/memory_stream.h"
#include "framework/files/virtual_file_system.h"
#include "framework/runtime/kept_address_space.h"

namespace {

// A name copied before the object closes: it may lie in the data the close frees, or be the
// object's own name. A name too long for any path is no name.
class NameCopy {
public:
    // Get answers null both for a null name and for one that does not fit with its terminator;
    // kPathCapacity - 1 characters is the longest kept.
    explicit NameCopy(const char* name) {
        if (!name) return;
        const std::size_t length = std::strlen(name);
        if (length >= kPathCapacity) return;
        std::memcpy(m_text, name, length + 1);
        m_valid = true;
    }
    const char* Get() const { return m_valid ? m_text : nullptr; }

private:
    char m_text[kPathCapacity];
    bool m_valid = false;
};

}  // namespace

FileStream::~FileStream() { Close(); }

// Detach(0) leaves the block with the stream, so the pointer holds only until Close or Detach.
// Detach(1), used below, takes the block away from the stream.
void* XM_METHOD FileStream::Data() { return m_stream ? m_stream->Detach(0) : nullptr; }

std::uint32_t FileStream::DataBytes() const { return m_loadedBlock ? WholeWordBytes(m_size) : m_size; }

void XM_METHOD FileStream::Release() { Close(); }

void XM_METHOD FileStream::Close() {
    // A block from a LoadedBlockMemory must leave the stream before the stream is released, or the
    // stream would free it as a GlobalAlloc block. m_blockFrom decides, because SetBlockMemory may
    // have changed m_blockMemory since the load.
    if (m_blockFrom && m_stream) m_blockFrom->free(m_stream->Detach(1));
    m_blockFrom = nullptr;
    ReleaseObject(m_stream);
    m_stream = nullptr;
    if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
    // The deletion needs m_name, so the name is emptied afterwards. With these fields reset, a
    // second Close does nothing.
    if (m_deleteOnClose) DeleteFileA(m_name);
    m_deleteOnClose = false;
    m_name[0] = '\0';
    m_size = 0;
    m_loadedBlock = false;
}

std::int32_t FileStream::FinishLoad(std::int32_t code, void* block, std::uint32_t size) {
    if (code != kAdlOk) {
        Close();
        return code;
    }
    MemoryStream* stream = new (std::nothrow) MemoryStream;
    // Own memory is requested only when there is a stream to hold it, so the failure branch has
    // just the stream and the GlobalAlloc block to give back.
    void* own = block && stream && m_blockMemory ? m_blockMemory->allocate(WholeWordBytes(size)) : nullptr;
    if (!stream || (block && m_blockMemory && !own)) {
        ReleaseObject(stream);
        if (block) GlobalFree(block);
        Close();
        return kAdlOutOfMemory;
    }
    if (own) {
        // The tail past the data is zero already, as GlobalAllocBlock leaves it.
        std::memcpy(own, block, size);
        GlobalFree(block);
        block = own;
        m_blockFrom = m_blockMemory;
    }
    // An empty file has no block: the stream then reads nothing.
    if (block) stream->Attach(block, size);
    m_stream = stream;
    m_size = size;
    m_loadedBlock = block != nullptr;
    return kAdlOk;
}

std::int32_t XM_METHOD FileStream::LoadFile(const char* name) {
    const NameCopy copy(name);
    Close();
    if (!g_virtualFileSystem) return 1;
    GlobalBlock pair;
    const std::int32_t code =
        g_virtualFileSystem->LoadFile(copy.Get(), GlobalAllocBlock, GlobalFreeBlock, &pair, m_name);
    return FinishLoad(code, pair.block, pair.size);
}

std::int32_t XM_METHOD FileStream::LoadFromMount(std::int32_t tag, std::int32_t index,
                                              const char* name) {
    const NameCopy copy(name);
    Close();
    // NameCopy turns a null name and an overlong one both into null; only the overlong one is
    // refused here, and a null name goes on with `tag` and `index`.
    if (name && !copy.Get()) return kAdlBadArgument;
    if (!g_virtualFileSystem) return 1;
    GlobalBlock pair;
    const std::int32_t code = g_virtualFileSystem->ExtractFromMount(
        tag, index, copy.Get(), GlobalAllocBlock, GlobalFreeBlock, &pair, m_name);
    return FinishLoad(code, pair.block, pair.size);
}

std::int32_t XM_METHOD FileStream::OpenStream(const char* name) {
    const NameCopy copy(name);
    Close();
    if (!g_virtualFileSystem) return 1;
    // Preset so that a null stream returned without a code still reports a failure.
    std::int32_t code = kAdlNotFound;
    m_stream = g_virtualFileSystem->OpenFile(copy.Get(), m_name, &code, false);
    if (!m_stream) {
        Close();
        return code;
    }
    m_size = m_stream->Size();
    return kAdlOk;
}

std::int32_t XM_METHOD FileStream::Tell() {
    if (m_stream) return static_cast<std::int32_t>(m_stream->Tell());
    if (m_handle != INVALID_HANDLE_VALUE) {
        // Moving by 0 changes nothing and returns the current position.
        return static_cast<std::int32_t>(SetFilePointer(m_handle, 0, nullptr, FILE_CURRENT));
    }
    return -1;
}

bool XM_METHOD FileStream::IsEof() {
    if (m_stream) return m_stream->IsEof();
    if (m_handle != INVALID_HANDLE_VALUE) {
        return SetFilePointer(m_handle, 0, nullptr, FILE_CURRENT) == m_size;
    }
    return true;
}

namespace {

std::int32_t SeekHandle(HANDLE handle, std::int32_t distance, DWORD method) {
    if (handle == INVALID_HANDLE_VALUE) return 3;
    return SetFilePointer(handle, distance, nullptr, method) == INVALID_SET_FILE_POINTER ? 6 : 0;
}

}  // namespace

std::int32_t XM_METHOD FileStream::SeekSet(std::int32_t distance) {
    if (m_stream) return m_stream->SeekSet(static_cast<std::uint32_t>(distance));
    return SeekHandle(m_handle, distance, FILE_BEGIN);
}

std::int32_t XM_METHOD FileStream::SeekCur(std::int32_t distance) {
    if (m_stream) return m_stream->SeekCur(distance);
    return SeekHandle(m_handle, distance, FILE_CURRENT);
}

// The two modes count in opposite directions: in 100 bytes, SeekEnd(10) goes to 90 on a stream but
// to 110 on a handle.
std::int32_t XM_METHOD FileStream::SeekEnd(std::int32_t distance) {
    if (m_stream) return m_stream->SeekEnd(static_cast<std::uint32_t>(distance));
    return SeekHandle(m_handle, distance, FILE_END);
}

// With a handle, 0 stands alike for the end of the file and a failed read.
std::uint32_t XM_METHOD FileStream::Read(void* destination, std::uint32_t count) {
    if (m_stream) return m_stream->Read(destination, count);
    DWORD read = 0;
    if (m_handle == INVALID_HANDLE_VALUE || !destination ||
        !ReadFile(m_handle, destination, count, &read, nullptr)) {
        return 0;
    }
    return read;
}

void* XM_METHOD FileStream::Detach() {
    if (!m_stream) return nullptr;
    if (m_blockFrom && m_loadedBlock) {
        // The copy is made before anything is given up, so a failure leaves the file loaded. It
        // takes DataBytes rather than m_size to carry the zero tail along.
        void* const copy = kept_address_space::Retrying([this] { return GlobalAlloc(GMEM_FIXED, DataBytes()); });
        if (!copy) return nullptr;
        std::memcpy(copy, m_stream->Detach(0), DataBytes());
        m_blockFrom->free(m_stream->Detach(1));
        m_blockFrom = nullptr;
        ReleaseObject(m_stream);
        m_stream = nullptr;
        return copy;
    }
    // The block itself goes to the caller, who must free it. Name, size and m_loadedBlock stay set
    // until the next Close, so DataBytes still describes the block.
    void* block = m_stream->Detach(1);
    ReleaseObject(m_stream);
    m_stream = nullptr;
    return block;
}

std::uint32_t XM_METHOD FileStream::ReadLine(char* destination, std::uint32_t size) {
    const char* data = static_cast<const char*>(Data());
    if (!data) return 0;
    const std::uint32_t start = m_stream->Tell();
    const std::uint32_t end = m_stream->Size();
    if (start >= end) return 0;
    std::uint32_t i = start;
    // Only CR followed by LF ends a line; either one alone is text. Checking k + 1 < end keeps the
    // look-ahead inside the data when CR is the last byte.
    auto atLineEnd = [&](std::uint32_t k) {
        return k >= end || (data[k] == '\r' && k + 1 < end && data[k + 1] == '\n');
    };
    if (!destination) {
        while (!atLineEnd(i)) ++i;
        const std::uint32_t length = i - start;
        const bool endsInEof = length > 0 && data[i - 1] == '\x1A';
        return length + 1 - (endsInEof ? 1 : 0);
    }
    if (size == 0) return 0;
    std::uint32_t copied = 0;
    while (!atLineEnd(i)) {
        // This leaves before SeekSet, so the position stays, but the characters copied so far
        // remain in `destination` without a terminator.
        if (copied == size - 1) return 0;
        destination[copied++] = data[i++];
    }
    if (copied > 0 && destination[copied - 1] == '\x1A') --copied;
    destination[copied] = '\0';
    // For "ab\r\ncd" read from 0 this is 2 + 2 = 4, so the next call starts at "cd", which passes
    // 2. An empty line also passes 2, so a line that was read never gives 0.
    const std::uint32_t passed = i - start + (i < end ? 2 : 0);
    m_stream->SeekSet(start + passed);
    return passed;
}

std::int32_t FileStream::OpenHandle(const char* name, DWORD access, DWORD disposition) {
    const NameCopy copy(name);
    Close();
    // The path is built directly in m_name, so both failure branches empty it again.
    if (MakeFullPath(m_name, copy.Get(), nullptr) == 0) {
        m_name[0] = '\0';
        return kAdlBadArgument;
    }
    // Share mode 0 keeps others, this process included, from opening the file until Close.
    m_handle = CreateFileA(m_name, access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_handle == INVALID_HANDLE_VALUE) {
        m_name[0] = '\0';
        return kAdlNotFound;
    }
    return kAdlOk;
}

// CREATE_NEW fails on an existing file, which OpenHandle reports as kAdlNotFound like other failed
// opens. The handle is write-only, so Read on it gives 0.
std::int32_t XM_METHOD FileStream::Create(const char* name, bool replace) {
    return OpenHandle(name, GENERIC_WRITE, replace ? CREATE_ALWAYS : CREATE_NEW);
}

std::int32_t XM_METHOD FileStream::OpenReadWrite(const char* name) {
    const std::int32_t opened = OpenHandle(name, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    if (opened != kAdlOk) return opened;
    const DWORD size = GetFileSize(m_handle, nullptr);
    if (size == INVALID_FILE_SIZE) {
        Close();
        return kAdlSizeUnavailable;
    }
    m_size = size;
    return kAdlOk;
}

// A short write is no error here; the caller must compare the count, as MakeTempCopy does.
std::uint32_t XM_METHOD FileStream::Write(const void* source, std::uint32_t count) {
    DWORD written = 0;
    if (m_handle == INVALID_HANDLE_VALUE || !source ||
        !WriteFile(m_handle, source, count, &written, nullptr)) {
        return 0;
    }
    return written;
}

std::uint32_t XM_CDECL FileStream::Printf(const char* format, ...) {
    if (m_handle == INVALID_HANDLE_VALUE || !format) return 0;
    va_list arguments;
    va_start(arguments, format);
    va_list measure;
    va_copy(measure, arguments);
    // Measuring uses up its argument list, hence the copy. For "%d" with 42 the length is 2, the
    // buffer takes 3 with the terminator, and 2 bytes are written.
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::uint32_t written = 0;
    if (length > 0) {
        // Caught here so that va_end still runs and a lack of memory comes out as 0 bytes.
        try {
            std::vector<char> text(static_cast<std::size_t>(length) + 1);
            std::vsnprintf(text.data(), text.size(), format, arguments);
            written = Write(text.data(), static_cast<std::uint32_t>(length));
        } catch (const std::bad_alloc&) {
            written = 0;
        }
    }
    va_end(arguments);
    return written;
}

std::int32_t XM_METHOD FileStream::MakeTempCopy(const char* name) {
    const std::int32_t loaded = LoadFile(name);
    if (loaded != kAdlOk) return loaded;
    char folder[kPathCapacity];
    char temporary[kPathCapacity];
    // GetTempPathA returns the size it needs when the buffer is too small, hence the upper check.
    // Given 0 as its number, GetTempFileNameA creates the file, so Create below must be allowed to
    // replace it.
    const DWORD folderLength = GetTempPathA(kPathCapacity, folder);
    if (folderLength == 0 || folderLength >= kPathCapacity ||
        GetTempFileNameA(folder, "ZLF", 0, temporary) == 0) {
        Close();
        return kAdlSizeUnavailable;
    }
    // Saved because Close sets m_size to 0. The data is this object's own, so it is written out
    // before that Close.
    const std::uint32_t size = m_size;
    const void* data = Data();
    std::int32_t code = kAdlOk;
    {
        // The scope closes the copy's unshared handle, which would otherwise block both
        // DeleteFileA and outside code that opens the path.
        FileStream copy;
        if (copy.Create(temporary, true) != kAdlOk) {
            code = kAdlNotFound;
        } else if (size > 0 && copy.Write(data, size) != size) {
            // A short copy is no copy.
            code = kAdlNotFound;
        }
    }
    Close();
    if (code != kAdlOk) {
        DeleteFileA(temporary);
        return code;
    }
    // These three are set after Close, which would have reset them.
    std::memcpy(m_name, temporary, std::strlen(temporary) + 1);
    m_size = size;
    m_deleteOnClose = true;
    return kAdlOk;
}
