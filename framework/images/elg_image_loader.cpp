/*
 * Turns ELG data into a picture along two paths: into the loader's own DIB header and bits blocks,
 * or into memory that a caller's allocator supplies. Both check the signature, drop the extra data
 * of an earlier load, read the header, offer the progress callback a chance to cancel, and then
 * run the decoders. The streams lie back to back, so each decoder's return value is where the next
 * one starts and the calls must follow stream order. A null position at the end becomes
 * kGllBadData.
 */
#include "framework/images/elg_image_loader.h"

#include <cstring>

#include "framework/runtime/kept_address_space.h"

namespace {

constexpr std::uint32_t kPaletteBytes = 256 * 4;

// Rounds a row up to a multiple of four bytes, as DIB rows require: 5 pixels at depth 24 take 15
// bytes, and (15 + 3) & ~3 gives 16.
std::uint32_t RowStride(std::uint32_t width, std::uint32_t depth) {
    return ((width * (depth / 8)) + 3) & ~3u;
}

}  // namespace

ElgImageLoader::~ElgImageLoader() { FreeBuffers(); }

// Tests the signature only, so true does not promise that the depth or the streams will decode.
bool XM_METHOD ElgImageLoader::IsSupported(const void* data, std::uint32_t size, const char*) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return bytes && size >= 4 && bytes[0] == 'E' && bytes[1] == 'L' && bytes[2] == 'G';
}

void XM_METHOD ElgImageLoader::FreeBuffers() {
    ImageLoadObject::FreeBuffers();
    FreeExtraData();
}

std::int32_t XM_METHOD ElgImageLoader::Encode(std::int32_t, const void*, std::int32_t,
                                              std::int32_t, std::int32_t, std::int32_t, GllWriter,
                                              void*, const std::uint32_t*, GllProgress, void*) {
    return kGllNotOffered;
}

// Overwrites m_extraData without freeing it, so callers must release the earlier block first. The
// origin changes only once the header has been accepted.
std::int32_t ElgImageLoader::ReadHeader(const std::uint8_t* data, std::uint32_t size,
                                        ElgHeader* header) {
    const std::int32_t code = ElgReadHeader(data, size, header);
    if (code != 0) return code;
    m_originX = header->originX;
    m_originY = header->originY;
    if (header->extraSize != 0) {
        // The header's pointer leads into the caller's data, so the loader keeps a copy of its
        // own. GMEM_FIXED makes the returned handle usable directly as a pointer.
        m_extraData = GlobalAlloc(GMEM_FIXED, header->extraSize);
        if (!m_extraData) return kGllOutOfMemory;
        std::memcpy(m_extraData, header->extraData, header->extraSize);
        m_extraSize = header->extraSize;
    }
    return 0;
}

std::int32_t XM_METHOD ElgImageLoader::DecodeToBuffers(const void* data, std::uint32_t size,
                                                       HGLOBAL* outInfo, HGLOBAL* outBits,
                                                       GllProgress progress,
                                                       void* progressArgument) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (!bytes) return kGllBadData;
    // The two outputs go together: both or neither. The argument and signature checks come before
    // FreeBuffers, so a call refused here leaves the earlier picture in place.
    if ((outInfo == nullptr) != (outBits == nullptr)) return kGllMissingArgument;
    if (size < 3 || std::memcmp(bytes, "ELG", 3) != 0) return kGllNotThisFormat;
    FreeBuffers();
    ElgHeader header;
    std::int32_t code = ReadHeader(bytes, size, &header);
    if (code == 0) {
        // A nonzero answer cancels, before any picture block has been allocated.
        if (progress && progress(0, static_cast<std::int32_t>(header.height), progressArgument)) {
            code = kGllCancelled;
        } else {
            code = DecodeBlocks(bytes, size, header);
        }
    }
    // Runs after success, failure and cancellation alike, because DecodeBlocks can return with
    // m_info or m_bits already allocated.
    SettleBuffers(code, outInfo, outBits);
    if (progress) {
        const auto height = static_cast<std::int32_t>(header.height);
        progress(height, height, progressArgument);
    }
    return code;
}

// Stores each block in its member as soon as it is allocated and frees nothing on failure; that is
// left to the caller.
std::int32_t ElgImageLoader::DecodeBlocks(const std::uint8_t* data, std::uint32_t size,
                                          const ElgHeader& header) {
    const std::uint32_t stride = RowStride(header.width, header.depth);
    // Multiplied in 64 bits, since a stride of 65536 and a height of 65536 would wrap to 0 in 32.
    const std::uint64_t imageBytes = static_cast<std::uint64_t>(stride) * header.height;
    // A header may claim any size whatever its streams hold, since a stream that ends early
    // leaves the rest of the picture 0: only a picture larger than any block this process can
    // hold is refused before it is asked for; the allocation answers for the rest.
    if (imageBytes > kGllMaxImageBytes) return kGllOutOfMemory;
    // Depth 8 needs the 40-byte header plus 1024 palette bytes, 1064 in all; the other depths get
    // the header and one 4-byte colour entry.
    const std::uint32_t infoSize = header.depth == 8 ? 40 + kPaletteBytes : 44;
    m_info = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, infoSize);
    if (!m_info) return kGllOutOfMemory;
    auto* info = static_cast<BITMAPINFOHEADER*>(m_info);
    info->biSize = sizeof(BITMAPINFOHEADER);
    info->biWidth = static_cast<LONG>(header.width);
    // A positive height marks the DIB as bottom-up, which is the row order the Dib decoders write.
    info->biHeight = static_cast<LONG>(header.height);
    info->biPlanes = 1;
    info->biBitCount = static_cast<WORD>(header.depth);
    info->biCompression = BI_RGB;
    info->biSizeImage = static_cast<DWORD>(imageBytes);
    // Padding bytes at the row ends are zero, not whatever the heap held.
    m_bits = kept_address_space::Retrying(
        [imageBytes] { return GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, imageBytes ? imageBytes : 1); });
    if (!m_bits) return kGllOutOfMemory;
    m_totalSize = infoSize + static_cast<std::uint32_t>(imageBytes);
    m_stride = static_cast<std::int32_t>(stride);

    const std::uint8_t* end = data + size;
    const std::uint8_t* stream = data + header.streamOffset;
    auto* bits = static_cast<std::uint8_t*>(m_bits);
    const auto pitch = static_cast<std::int32_t>(stride);
    if (header.depth == 8) {
        info->biClrUsed = 256;
        // The palette follows the 40-byte header directly, and its stream comes before the index
        // stream.
        auto* palette = reinterpret_cast<std::uint8_t*>(info + 1);
        stream = ElgDecode(stream, end, palette, kPaletteBytes);
        stream = ElgDecodeIndexedDib(stream, end, bits, header.width, header.height, pitch);
    } else if (header.depth == 24) {
        stream = ElgDecodeRgb24Dib(stream, end, bits, header.width, header.height, pitch);
    } else {
        // The two passes fill the same pixels: colour first, leaving alpha bytes alone, then
        // alpha. Rows of width × 4 bytes need no padding, so no pitch is passed.
        auto* pixels = reinterpret_cast<std::uint32_t*>(bits);
        stream = ElgDecodeRgb32Dib(stream, end, pixels, header.width, header.height);
        stream = ElgDecodeAlphaDib(stream, end, pixels, header.width, header.height);
    }
    return stream ? 0 : kGllBadData;
}

// Decodes top-down into the allocator's buffer and leaves m_info and m_bits alone. The buffer is
// not released here, even when decoding fails.
std::int32_t XM_METHOD ElgImageLoader::DecodeWithCallbacks(const void* data, std::uint32_t size,
                                                           GllAllocator allocator, void* argument,
                                                           std::uint8_t want8Bit,
                                                           GllProgress progress,
                                                           void* progressArgument) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (!bytes) return kGllBadData;
    if (!allocator) return kGllMissingArgument;
    if (size < 3 || std::memcmp(bytes, "ELG", 3) != 0) return kGllNotThisFormat;
    FreeExtraData();
    ElgHeader header;
    std::int32_t code = ReadHeader(bytes, size, &header);
    if (code != 0) {
        FreeExtraData();
        return code;
    }
    const auto height = static_cast<std::int32_t>(header.height);
    const std::uint32_t width = header.width;
    // Counts four bytes per pixel even when 8-bit output is wanted, so both kinds of output meet
    // the same size limit.
    const std::uint64_t pixelBytes = static_cast<std::uint64_t>(width) * header.height * 4;
    if (progress && progress(0, height, progressArgument)) {
        code = kGllCancelled;
    } else if (pixelBytes > kGllMaxImageBytes) {
        code = kGllOutOfMemory;
    } else {
        // Starts as the gapless row size; the allocator receives its address and may change it.
        std::int32_t stride = static_cast<std::int32_t>(want8Bit ? width : width * 4);
        std::uint32_t* palette = nullptr;
        const bool wantPalette = want8Bit && header.depth == 8;
        auto* buffer = static_cast<std::uint8_t*>(
            allocator(static_cast<std::int32_t>(width), height, want8Bit ? 8 : 32,
                      header.depth == 32, &stride, wantPalette ? &palette : nullptr, argument));
        const std::uint8_t* end = bytes + size;
        const std::uint8_t* stream = bytes + header.streamOffset;
        if (!buffer) {
            code = kGllOutOfMemory;
        } else if (header.height > 1 && (want8Bit ? stride < static_cast<std::int32_t>(width)
                                                  : stride != static_cast<std::int32_t>(width * 4))) {
            // 8-bit rows may lie apart; 32-bit output lies row after row without gaps.
            code = kGllMissingArgument;
        } else if (!want8Bit) {
            auto* pixels = reinterpret_cast<std::uint32_t*>(buffer);
            const std::uint32_t count = width * header.height;
            if (header.depth == 8) {
                std::uint32_t table[256] = {};
                stream = ElgDecode(stream, end, reinterpret_cast<std::uint8_t*>(table), kPaletteBytes);
                stream = ElgDecodeIndexed32(stream, end, pixels, count, table, 0);
            } else {
                stream = ElgDecodeRgb32(stream, end, buffer, width, header.height,
                                        static_cast<std::int32_t>(width * 4));
                // Must follow the colour pass, which sets every alpha byte to 0. Depth 24 keeps
                // that 0.
                if (header.depth == 32) stream = ElgDecodeAlpha(stream, end, pixels, count);
            }
            code = stream ? 0 : kGllBadData;
        } else if (header.depth == 8) {
            std::uint32_t ownTable[256];
            // The allocator may leave the palette pointer null. The palette must still be decoded
            // somewhere, because only its end tells where the indexes start.
            auto* table = reinterpret_cast<std::uint8_t*>(palette ? palette : ownTable);
            stream = ElgDecode(stream, end, table, kPaletteBytes);
            stream = ElgDecodeRows(stream, end, buffer, width, header.height, stride);
            code = stream ? 0 : kGllBadData;
        } else {
            // Colour pictures become grey: pure red gives 77 × 255 >> 8 = 76. At depth 32 the
            // alpha stream is not read, so damage there goes unnoticed.
            stream = ElgDecodeGrayRows(stream, end, buffer, width, header.height, stride);
            code = stream ? 0 : kGllBadData;
        }
    }
    // Extra data survives only a successful load.
    if (code != 0) FreeExtraData();
    if (progress) progress(height, height, progressArgument);
    return code;
}
