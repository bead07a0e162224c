/*
 * Reads whole files into byte vectors, replaces plain files on disk, and packs or unpacks single
 * blocks with LZSS. A write goes through g_steps in a fixed order: create, write, flush, close,
 * replace; the target keeps its old content until the last of these succeeds. PackBlock and
 * UnpackBlock are joined by the unpacked length, where 0 marks bytes stored as they are. Failures
 * come back as false, though growing a vector can still throw std::bad_alloc.
 */
#include "game/script/script_files.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include <windows.h>

#include "framework/files/file_stream.h"
#include "framework/files/path_utilities.h"
#include "framework/files/temporary_files.h"
#include "framework/archive/lzss_codec.h"

bool ReadWholeFile(const std::string& name, std::vector<std::uint8_t>& bytes) {
    FileStream file;
    if (file.LoadFile(name.c_str()) != 0) {
        return false;
    }
    const std::uint8_t* data = static_cast<const std::uint8_t*>(file.Data());
    // A load that succeeds without data gives an empty vector and true, so emptiness alone is no
    // sign of failure.
    bytes.assign(data, data + (data ? file.Size() : 0));
    return true;
}

bool ReadPlainFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const DWORD size = GetFileSize(file, nullptr);
    DWORD read = 0;
    bool ok = size != INVALID_FILE_SIZE;
    if (ok) {
        bytes.resize(size);
        // An empty file needs no ReadFile, and a read shorter than the reported size fails; the
        // vector is already resized then, so its content means nothing.
        ok = size == 0 || (ReadFile(file, bytes.data(), size, &read, nullptr) && read == size);
    }
    CloseHandle(file);
    return ok;
}

namespace {

WholeFileSteps g_win32Steps;
WholeFileSteps* g_steps = &g_win32Steps;

// Bytes handed to WriteFile at a time, so that huge writes never meet a platform limit.
constexpr std::uint32_t kWriteChunk = 1u << 20;

}  // namespace

void* WholeFileSteps::Create(const char* path) {
    return CreateFileA(path, GENERIC_WRITE, TemporaryFile::kWriterShare, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

bool WholeFileSteps::Write(void* file, const std::uint8_t* bytes, std::uint32_t size) {
    while (size != 0) {
        // A write of 2,621,440 bytes goes out as 1,048,576, 1,048,576 and 524,288; a size of 0
        // skips the loop and succeeds.
        const DWORD chunk = size < kWriteChunk ? size : kWriteChunk;
        DWORD written = 0;
        if (!WriteFile(file, bytes, chunk, &written, nullptr) || written != chunk) {
            return false;
        }
        bytes += chunk;
        size -= chunk;
    }
    return true;
}

bool WholeFileSteps::Flush(void* file) { return FlushFileBuffers(file) != 0; }

void WholeFileSteps::Close(void* file) { CloseHandle(file); }

bool WholeFileSteps::Replace(const char* temporary, const char* target) {
    // Without MOVEFILE_COPY_ALLOWED, a move to another volume fails instead of turning into a
    // copy.
    return MoveFileExA(temporary, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// The pointer is kept but not owned: the steps must outlive their use, and a swap during a write
// would split that write between two sets.
void SetWholeFileSteps(WholeFileSteps* steps) { g_steps = steps ? steps : &g_win32Steps; }

bool WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    char target[MAX_PATH + 1];
    if (MakeFullPath(target, path.c_str(), nullptr) == 0) {
        return false;
    }
    // The temporary file lies in the target's folder, so that the replace is a rename within one
    // volume; it is held until then, and deleted when the write or the replace fails.
    const std::string folder(target, FolderPartLength(target));
    TemporaryFile temporary;
    if (!temporary.Make(folder.c_str())) {
        return false;
    }
    void* const file = g_steps->Create(temporary.Path());
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool written = g_steps->Write(file, bytes.data(), static_cast<std::uint32_t>(bytes.size())) &&
                         g_steps->Flush(file);
    // Closed on both outcomes, so that neither the replace nor the deletion of a failed temporary
    // file meets this handle still open.
    g_steps->Close(file);
    if (!written || !g_steps->Replace(temporary.Path(), target)) {
        return false;
    }
    temporary.Placed();
    return true;
}

bool HasMagic(const std::vector<std::uint8_t>& file, const char* magic) {
    return file.size() >= 4 && std::memcmp(file.data(), magic, 4) == 0;
}

bool PackBlock(const std::vector<std::uint8_t>& block, PackedBlock& packed) {
    std::unique_ptr<LzssCodec> codec(new (std::nothrow) LzssCodec);
    if (!codec) {
        return false;
    }
    std::uint8_t* compressed = nullptr;
    std::uint32_t compressedSize = 0;
    if (!block.empty() &&
        codec->Encode(block.data(), &compressed, static_cast<std::uint32_t>(block.size()), &compressedSize, true) ==
            LzssCodec::kDone) {
        packed.stored.assign(compressed, compressed + compressedSize);
        packed.unpackedLength = static_cast<std::uint32_t>(block.size());
        std::free(compressed);
        return true;
    }
    // Reached for an empty block or when the encoder does not report done; length 0 tells
    // UnpackBlock to copy.
    packed.stored = block;
    packed.unpackedLength = 0;
    return true;
}

bool UnpackBlock(const std::uint8_t* stored, std::uint32_t storedLength, std::uint32_t unpackedLength,
                 std::vector<std::uint8_t>& block) {
    if (unpackedLength == 0) {
        block.assign(stored, stored + storedLength);
        return true;
    }
    // A flag byte and eight two-byte references give at most 8 * 18 bytes: a length beyond nine
    // times the packed bytes cannot be true, and is refused before it is allocated.
    if (unpackedLength / 9 > storedLength) {
        // With 10 stored bytes, 98 / 9 = 10 passes and 99 / 9 = 11 is refused; dividing avoids the
        // overflow that storedLength * 9 could cause.
        return false;
    }
    std::unique_ptr<LzssCodec> codec(new (std::nothrow) LzssCodec);
    if (!codec) {
        return false;
    }
    std::uint8_t* output = nullptr;
    if (codec->Decode(stored, storedLength, &output, unpackedLength, true) != LzssCodec::kDone) {
        return false;
    }
    block.assign(output, output + unpackedLength);
    std::free(output);
    return true;
}
