/*
 * Reads BMP data into bottom-up, uncompressed DIBs and writes pixel buffers out as BMP. ReadLayout
 * checks the headers and derives the sizes; Expand allocates an info block and a pixel block from
 * them and fills the pixels by copying rows, reducing bit fields to 24 bits or running the RLE
 * walk. DecodeToBuffers keeps the blocks in the object until SettleBuffers, while
 * DecodeWithCallbacks works on local blocks, copies them through the caller's allocator and frees
 * them. Encode shares only the row padding with this and streams header, colour table and rows to
 * the writer in file order.
 */
#include "framework/images/bmp_image_loader.h"

#include <cstring>
#include <new>
#include <vector>

#include "framework/images/dib_to_allocator.h"
#include "framework/util/little_endian.h"
#include "framework/runtime/kept_address_space.h"

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kHeadersSize = kFileHeaderSize + kInfoHeaderSize;

// Rounds a row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, so (120 + 31) / 32 = 4
// words or 16 bytes. The 64-bit type keeps width times depth from wrapping.
std::uint64_t PaddedRow(std::uint64_t bits) { return ((bits + 31) / 32) * 4; }

// What the headers of a file say, checked against the file.
struct BmpLayout {
    BITMAPINFOHEADER header;
    std::uint32_t width;
    std::uint32_t height;
    bool topDown;
    std::uint32_t depth;
    std::uint32_t colours;      // entries of the colour table (depths below 16)
    // Differs from the decoded stride only for bit fields, whose pixels change depth.
    std::uint32_t sourceStride;
    std::uint32_t stride;       // of the decoded rows
    std::uint32_t infoSize;
    std::uint32_t imageBytes;
};

// 0, 1 not a BMP this loader reads, 3 broken or unsupported headers, 6 too large.
std::int32_t ReadLayout(const std::uint8_t* data, std::uint32_t size, BmpLayout* out) {
    // The extra 4 bytes cover the header size field that the next line reads.
    if (size < kFileHeaderSize + 4 || data[0] != 'B' || data[1] != 'M') return kGllNotThisFormat;
    if (LittleEndian::Load32(data + kFileHeaderSize) != kInfoHeaderSize) return kGllNotThisFormat;
    if (size < kHeadersSize) return kGllBadData;
    BmpLayout l;
    std::memcpy(&l.header, data + kFileHeaderSize, kInfoHeaderSize);
    const BITMAPINFOHEADER& h = l.header;
    // INT32_MIN has no positive counterpart, so the negation below would overflow.
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return kGllBadData;
    l.width = static_cast<std::uint32_t>(h.biWidth);
    // A negative height marks rows stored from the top: -2 gives topDown with a height of 2.
    l.topDown = h.biHeight < 0;
    l.height = static_cast<std::uint32_t>(l.topDown ? -h.biHeight : h.biHeight);
    l.depth = h.biBitCount;
    switch (l.depth) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return kGllBadData;
    }
    switch (h.biCompression) {
    case BI_RGB: break;
    // The RLE walk writes rows in the order it meets them and cannot flip them, so top-down files
    // are refused for both codes.
    case BI_RLE8: if (l.depth != 8 || l.topDown) return kGllBadData; break;
    case BI_RLE4: if (l.depth != 4 || l.topDown) return kGllBadData; break;
    case BI_BITFIELDS:
        // The three 32-bit channel masks follow the headers, in bytes 54 to 65.
        if (l.depth < 16 || size < kHeadersSize + 12) return kGllBadData;
        break;
    default: return kGllBadData;
    }
    l.colours = 0;
    if (l.depth < 16) {
        const std::uint32_t most = 1u << l.depth;
        // A zero count means the full table, 16 entries at depth 4 for example.
        l.colours = h.biClrUsed ? h.biClrUsed : most;
        // A table longer than the depth can index would overrun every 256-entry palette.
        if (l.colours > most) return kGllBadData;
        // The size was checked against the headers above, so the subtraction cannot wrap, and at
        // most 256 entries keep the product small.
        if (size - kHeadersSize < l.colours * 4) return kGllBadData;
    }
    l.sourceStride = static_cast<std::uint32_t>(PaddedRow(static_cast<std::uint64_t>(l.width) * l.depth));
    // Bit fields are decoded to 24 bits: two 16-bit pixels take a 4-byte source row but an 8-byte
    // decoded row (48 bits, padded).
    const std::uint32_t outDepth = h.biCompression == BI_BITFIELDS ? 24 : l.depth;
    const std::uint64_t stride = PaddedRow(static_cast<std::uint64_t>(l.width) * outDepth);
    const std::uint64_t imageBytes = stride * l.height;
    // The second test counts four bytes per pixel whatever the depth, so a 1-bit image is held to
    // the size it would have at 32 bits.
    if (imageBytes > kGllMaxImageBytes ||
        static_cast<std::uint64_t>(l.width) * l.height * 4 > kGllMaxImageBytes) {
        return kGllOutOfMemory;
    }
    l.stride = static_cast<std::uint32_t>(stride);
    l.imageBytes = static_cast<std::uint32_t>(imageBytes);
    // Without a colour table the block is 44 bytes, a BITMAPINFO with its single colour slot.
    l.infoSize = l.depth < 16 ? kInfoHeaderSize + 4 * l.colours : 44;
    *out = l;
    return 0;
}

// The shift and width of a bit-field mask.
struct Field {
    std::uint32_t mask;
    std::uint32_t shift;
    std::uint32_t bits;
    // Brings a channel to 8 bits: narrow ones shift up, so a 5-bit 31 becomes 248, and wide ones
    // drop their low bits, so a 10-bit 1023 becomes 255. An empty mask gives 0.
    std::uint8_t Take(std::uint32_t pixel) const {
        const std::uint32_t value = (pixel & mask) >> shift;
        if (bits == 0) return 0;
        return static_cast<std::uint8_t>(bits <= 8 ? value << (8 - bits) : value >> (bits - 8));
    }
};

// For mask 0xF800 the shift is 11 and the width 5. A zero mask must leave first, since the search
// for its lowest set bit would never end.
Field MakeField(std::uint32_t mask) {
    Field f{mask, 0, 0};
    if (mask == 0) return f;
    while (!((mask >> f.shift) & 1)) ++f.shift;
    for (std::uint32_t m = mask >> f.shift; m; m >>= 1) f.bits += m & 1;
    return f;
}

// The even pixel of a pair sits in the high half of the byte; the other half is preserved, so
// neighbours can be written in any order.
void WriteNibble(std::uint8_t* row, std::uint32_t x, std::uint8_t value) {
    std::uint8_t& byte = row[x / 2];
    byte = (x & 1) ? static_cast<std::uint8_t>((byte & 0xF0) | (value & 0x0F))
                   : static_cast<std::uint8_t>((byte & 0x0F) | (value << 4));
}

// Shared walk of the two RLE codes; `put(row, x, value, i)` writes pixel i of a code at x.
template <class PutRun, class PutLiteral>
std::int32_t DecodeRle(std::uint8_t* bits, std::int32_t stride,
                       std::int32_t height, const std::uint8_t* data, const std::uint8_t* end,
                       bool nibbles, PutRun putRun, PutLiteral putLiteral) {
    // Encoders write runs into the row's padding (ImageMagick pads every row that way), so a
    // row holds as many pixels as its padded bytes do.
    const std::int32_t rowPixels = nibbles ? stride * 2 : stride;
    std::int32_t x = 0;
    std::int32_t y = 0;
    while (end - data >= 2) {
        const std::uint32_t n = data[0];
        const std::uint32_t v = data[1];
        data += 2;
        if (n > 0) {
            // Every advance of x is checked like this first, so x never passes rowPixels and the
            // difference stays non-negative for the unsigned cast.
            if (y >= height || n > static_cast<std::uint32_t>(rowPixels - x)) return kGllBadData;
            putRun(bits + static_cast<std::ptrdiff_t>(y) * stride, x, n, static_cast<std::uint8_t>(v));
            x += static_cast<std::int32_t>(n);
        } else if (v == 0) {
            // End of line may carry y to height or beyond; only a later code that writes pixels is
            // refused there, so a line end after the last row does no harm.
            ++y;
            x = 0;
        } else if (v == 1) {
            // End of bitmap: pixels no code reached keep the zero that Expand allocated them with.
            return 0;
        } else if (v == 2) {
            return kGllUnsupportedVariant;
        } else {
            // Literal data is padded to an even byte count: 5 nibble pixels need 3 bytes and
            // occupy 4, and the bounds test below uses the padded count.
            std::uint32_t bytes = nibbles ? (v + 1) / 2 : v;
            bytes += bytes & 1;
            if (static_cast<std::uint32_t>(end - data) < bytes || y >= height ||
                v > static_cast<std::uint32_t>(rowPixels - x)) {
                return kGllBadData;
            }
            putLiteral(bits + static_cast<std::ptrdiff_t>(y) * stride, x, v, data);
            x += static_cast<std::int32_t>(v);
            data += bytes;
        }
    }
    // The data ran out before an end-of-bitmap code, which fails even if every row was filled.
    return kGllBadData;
}

}  // namespace

BmpImageLoader::~BmpImageLoader() { FreeBuffers(); }

// Tests the signature only, so ReadLayout may still refuse data accepted here, such as a file with
// another info header size.
bool XM_METHOD BmpImageLoader::IsSupported(const void* data, std::uint32_t size, const char*) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return bytes && size >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}

std::int32_t BmpImageLoader::DecodeRle8(std::uint8_t* bits, std::int32_t stride,
                                        std::int32_t height,
                                        const std::uint8_t* data, const std::uint8_t* end) {
    return DecodeRle(
        bits, stride, height, data, end, false,
        [](std::uint8_t* row, std::int32_t x, std::uint32_t n, std::uint8_t v) {
            std::memset(row + x, v, n);
        },
        [](std::uint8_t* row, std::int32_t x, std::uint32_t n, const std::uint8_t* from) {
            std::memcpy(row + x, from, n);
        });
}

std::int32_t BmpImageLoader::DecodeRle4(std::uint8_t* bits, std::int32_t stride,
                                        std::int32_t height,
                                        const std::uint8_t* data, const std::uint8_t* end) {
    return DecodeRle(
        bits, stride, height, data, end, true,
        [](std::uint8_t* row, std::int32_t x, std::uint32_t n, std::uint8_t v) {
            // The two colours alternate by position in the run, not by column: value 0x12 with n =
            // 3 writes 1, 2, 1 even when x starts odd.
            for (std::uint32_t i = 0; i < n; ++i) {
                WriteNibble(row, static_cast<std::uint32_t>(x) + i,
                            static_cast<std::uint8_t>((i & 1) ? v & 0x0F : v >> 4));
            }
        },
        [](std::uint8_t* row, std::int32_t x, std::uint32_t n, const std::uint8_t* from) {
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::uint8_t byte = from[i / 2];
                // The source half follows i while the target half follows x, so a literal starting
                // at an odd column is shifted by half a byte.
                WriteNibble(row, static_cast<std::uint32_t>(x) + i,
                            static_cast<std::uint8_t>((i & 1) ? byte & 0x0F : byte >> 4));
            }
        });
}

// On success the caller owns both blocks; on failure nothing is left allocated and the out
// parameters are untouched.
std::int32_t BmpImageLoader::Expand(const std::uint8_t* data, std::uint32_t size,
                                    HGLOBAL* outInfo, HGLOBAL* outBits, std::uint32_t* outTotal,
                                    std::int32_t* outStride) {
    BmpLayout l;
    const std::int32_t layoutCode = ReadLayout(data, size, &l);
    if (layoutCode != 0) return layoutCode;
    const std::uint32_t fileOffset = LittleEndian::Load32(data + 10);
    const std::uint32_t compression = l.header.biCompression;
    // Where the pixels lie in the file, checked before anything is allocated.
    const std::uint64_t sourceBytes = static_cast<std::uint64_t>(l.sourceStride) * l.height;
    // Testing the offset first keeps the subtraction from wrapping. RLE data has no length known
    // beforehand, so its decoder checks bounds code by code.
    if ((compression == BI_RGB || compression == BI_BITFIELDS) &&
        (fileOffset > size || size - fileOffset < sourceBytes)) {
        return kGllBadData;
    }

    HGLOBAL info = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, l.infoSize);
    if (!info) return kGllOutOfMemory;
    HGLOBAL bitsBlock = kept_address_space::Retrying(
        [&l] { return GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, l.imageBytes ? l.imageBytes : 1); });
    if (!bitsBlock) {
        GlobalFree(info);
        return kGllOutOfMemory;
    }
    auto* header = static_cast<BITMAPINFOHEADER*>(info);
    *header = l.header;
    // The header must describe the decoded pixels, not the file: positive height for bottom-up
    // rows, no compression, and the size of the decoded rows.
    header->biHeight = static_cast<LONG>(l.height);
    header->biCompression = BI_RGB;
    header->biSizeImage = l.imageBytes;
    if (l.depth < 16) {
        // Stores the resolved count, so a file's 0 becomes the full table size.
        header->biClrUsed = l.colours;
        std::memcpy(header + 1, data + kHeadersSize, l.colours * 4);
    } else {
        // The block holds no colour table; a count kept from the file would send readers of
        // the header past its end.
        header->biClrUsed = 0;
        header->biClrImportant = 0;
    }
    auto* bits = static_cast<std::uint8_t*>(bitsBlock);
    std::int32_t code = 0;
    if (compression == BI_RGB) {
        // Rows go out bottom-up whatever order the file keeps them in.
        for (std::uint32_t y = 0; y < l.height; ++y) {
            // With 3 top-down rows, output row 0 takes file row 2.
            const std::uint32_t fileRow = l.topDown ? l.height - 1 - y : y;
            // For BI_RGB both strides are equal, so this fills the whole row, padding included.
            std::memcpy(bits + static_cast<std::size_t>(y) * l.stride,
                        data + fileOffset + static_cast<std::size_t>(fileRow) * l.sourceStride,
                        l.sourceStride);
        }
    } else if (compression == BI_BITFIELDS) {
        // Must agree with the 24-bit depth that ReadLayout used for the stride.
        header->biBitCount = 24;
        const Field red = MakeField(LittleEndian::Load32(data + 54));
        const Field green = MakeField(LittleEndian::Load32(data + 58));
        const Field blue = MakeField(LittleEndian::Load32(data + 62));
        const std::uint32_t bytesPerPixel = l.depth / 8;
        for (std::uint32_t y = 0; y < l.height; ++y) {
            const std::uint32_t fileRow = l.topDown ? l.height - 1 - y : y;
            const std::uint8_t* from = data + fileOffset + static_cast<std::size_t>(fileRow) * l.sourceStride;
            std::uint8_t* to = bits + static_cast<std::size_t>(y) * l.stride;
            for (std::uint32_t x = 0; x < l.width; ++x, from += bytesPerPixel, to += 3) {
                std::uint32_t pixel = 0;
                // Builds the pixel from little-endian bytes, 2, 3 or 4 of them: 0x34, 0x12 gives
                // 0x1234.
                for (std::uint32_t b = 0; b < bytesPerPixel; ++b) pixel |= static_cast<std::uint32_t>(from[b]) << (8 * b);
                // 24-bit DIB pixels are stored blue, green, red.
                to[0] = blue.Take(pixel);
                to[1] = green.Take(pixel);
                to[2] = red.Take(pixel);
            }
        }
    } else {
        const std::uint8_t* rle = data + kHeadersSize + l.colours * 4;
        const auto stride = static_cast<std::int32_t>(l.stride);
        const auto height = static_cast<std::int32_t>(l.height);
        code = compression == BI_RLE8 ? DecodeRle8(bits, stride, height, rle, data + size)
                                      : DecodeRle4(bits, stride, height, rle, data + size);
    }
    if (code != 0) {
        GlobalFree(info);
        GlobalFree(bitsBlock);
        return code;
    }
    *outInfo = info;
    *outBits = bitsBlock;
    *outTotal = l.infoSize + l.imageBytes;
    *outStride = static_cast<std::int32_t>(l.stride);
    return 0;
}

std::int32_t XM_METHOD BmpImageLoader::DecodeToBuffers(const void* data, std::uint32_t size,
                                                       HGLOBAL* outInfo, HGLOBAL* outBits,
                                                       GllProgress progress,
                                                       void* progressArgument) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (!bytes) return kGllBadData;
    // The caller asks for both blocks or for neither; one alone is an error.
    if ((outInfo == nullptr) != (outBits == nullptr)) return kGllMissingArgument;
    BmpLayout layout;
    std::int32_t code = ReadLayout(bytes, size, &layout);
    // Data of another format leaves before FreeBuffers, so a previously decoded image survives it;
    // any later failure has already dropped that image.
    if (code == kGllNotThisFormat) return code;
    FreeBuffers();
    // Broken headers give no usable height, so the closing progress call then reports 0 of 0.
    const auto height = static_cast<std::int32_t>(code == 0 ? layout.height : 0);
    if (code == 0 && progress && progress(0, height, progressArgument)) code = kGllCancelled;
    if (code == 0) code = Expand(bytes, size, &m_info, &m_bits, &m_totalSize, &m_stride);
    // Runs for failures and cancellation too, with the code telling it the outcome.
    SettleBuffers(code, outInfo, outBits);
    if (progress) progress(height, height, progressArgument);
    return code;
}

// Leaves the object's own buffers alone, so an image kept by DecodeToBuffers stays. Header errors
// return before any progress call.
std::int32_t XM_METHOD BmpImageLoader::DecodeWithCallbacks(const void* data, std::uint32_t size,
                                                           GllAllocator allocator, void* argument,
                                                           std::uint8_t want8Bit,
                                                           GllProgress progress,
                                                           void* progressArgument) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (!bytes) return kGllBadData;
    if (!allocator) return kGllMissingArgument;
    BmpLayout l;
    std::int32_t code = ReadLayout(bytes, size, &l);
    if (code != 0) return code;
    const auto height = static_cast<std::int32_t>(l.height);
    if (progress && progress(0, height, progressArgument)) {
        code = kGllCancelled;
    } else {
        HGLOBAL infoBlock = nullptr;
        HGLOBAL bitsBlock = nullptr;
        std::uint32_t total = 0;
        std::int32_t sourceStride = 0;
        code = Expand(bytes, size, &infoBlock, &bitsBlock, &total, &sourceStride);
        if (code == 0) {
            code = CopyDibToAllocator(static_cast<const BITMAPINFO*>(infoBlock),
                                      static_cast<const std::uint8_t*>(bitsBlock), sourceStride,
                                      l.colours, want8Bit != 0, allocator, argument);
            // Freed whether or not the copy succeeded; when Expand fails it has already released
            // them itself.
            GlobalFree(infoBlock);
            GlobalFree(bitsBlock);
        }
    }
    if (progress) progress(height, height, progressArgument);
    return code;
}

// Mode 0 writes 8-bit input as it is and 24- or 32-bit input as 24 bits; mode 1 keeps all 32 bits;
// mode 2 writes the fourth byte of each pixel as an 8-bit image. A positive height means the
// source starts with the top row, a negative one with the bottom row.
std::int32_t XM_METHOD BmpImageLoader::Encode(std::int32_t mode, const void* pixels,
                                              std::int32_t width, std::int32_t height,
                                              std::int32_t bitDepth, std::int32_t sourceStride,
                                              GllWriter write, void* writeArgument,
                                              const std::uint32_t* palette, GllProgress progress,
                                              void* progressArgument) {
    if (!pixels) return kGllBadData;
    if (bitDepth != 8 && bitDepth != 24 && bitDepth != 32) return kGllBadData;
    if (!write) return kGllMissingArgument;
    if (mode != 0 && bitDepth != 32) return kGllUnsupportedVariant;
    if (mode < 0 || mode > 2) return kGllUnsupportedVariant;
    if (width <= 0 || height == 0 || height == INT32_MIN) return kGllBadData;
    const std::uint32_t rows = static_cast<std::uint32_t>(height < 0 ? -height : height);
    const std::uint32_t outDepth = mode == 1 ? 32 : (mode == 2 || bitDepth == 8 ? 8 : 24);
    const std::uint64_t rowSize = PaddedRow(static_cast<std::uint64_t>(width) * outDepth);
    const std::uint64_t imageSize = rowSize * rows;
    const std::uint32_t colours = outDepth == 8 ? 256 : 0;
    // The pixels start at 54 + 4 * 256 = 1078 with a colour table, otherwise at 54.
    const std::uint32_t offBits = kHeadersSize + 4 * colours;
    if (imageSize + offBits > kGllMaxImageBytes) return kGllOutOfMemory;
    const std::uint64_t sourceRowBytes = static_cast<std::uint64_t>(width) * (bitDepth / 8);
    // A single row may come with any non-negative stride, because no second row is read through
    // it.
    if (sourceStride < 0 || (rows > 1 && static_cast<std::uint64_t>(sourceStride) < sourceRowBytes)) {
        return kGllBadData;
    }
    const auto total = static_cast<std::int32_t>(rows);
    // Cancelling here leaves the writer untouched and skips the closing progress call.
    if (progress && progress(0, total, progressArgument)) return kGllCancelled;

    std::int32_t code = 0;
    // Once a write falls short, later calls do nothing, so the first error is the one returned.
    auto put = [&](const void* bytes, std::uint32_t count) {
        if (code == 0 && count != 0 && write(bytes, count, writeArgument) != count) code = kGllBadData;
    };
    std::uint8_t headers[kHeadersSize] = {'B', 'M'};
    const auto fileSize = static_cast<std::uint32_t>(offBits + imageSize);
    std::memcpy(headers + 2, &fileSize, 4);
    std::memcpy(headers + 10, &offBits, 4);
    BITMAPINFOHEADER info = {};
    info.biSize = kInfoHeaderSize;
    info.biWidth = width;
    info.biHeight = static_cast<LONG>(rows);
    info.biPlanes = 1;
    info.biBitCount = static_cast<WORD>(outDepth);
    info.biCompression = BI_RGB;
    info.biSizeImage = static_cast<DWORD>(imageSize);
    info.biClrUsed = colours;
    std::memcpy(headers + kFileHeaderSize, &info, kInfoHeaderSize);
    put(headers, kHeadersSize);
    if (colours) {
        std::uint32_t table[256];
        for (std::uint32_t i = 0; i < 256; ++i) {
            // Without a palette the table is a grey ramp: entry 128 becomes 0x808080. A given
            // palette must hold 256 entries.
            table[i] = palette ? palette[i] : i * 0x010101u;
        }
        put(table, sizeof(table));
    }

    std::vector<std::uint8_t> row;
    try {
        // The loop never writes the padding, so it goes out as zero: an 8-bit row of 5 pixels ends
        // in 3 zero bytes.
        row.assign(static_cast<std::size_t>(rowSize), 0);
    } catch (const std::bad_alloc&) {
        return kGllOutOfMemory;
    }
    const auto* source = static_cast<const std::uint8_t*>(pixels);
    // The file wants the bottom row first: with a positive height, 3 rows and stride 100, reading
    // starts at offset 200 and steps by -100.
    const std::ptrdiff_t step = height > 0 ? -static_cast<std::ptrdiff_t>(sourceStride) : sourceStride;
    const std::uint8_t* from = height > 0 ? source + static_cast<std::ptrdiff_t>(rows - 1) * sourceStride : source;
    for (std::uint32_t y = 0; y < rows && code == 0; ++y, from += step) {
        const auto w = static_cast<std::uint32_t>(width);
        if (bitDepth == 32 && mode == 0) {
            for (std::uint32_t x = 0; x < w; ++x) {
                row[x * 3] = from[x * 4];
                row[x * 3 + 1] = from[x * 4 + 1];
                row[x * 3 + 2] = from[x * 4 + 2];
            }
        } else if (mode == 2) {
            for (std::uint32_t x = 0; x < w; ++x) row[x] = from[x * 4 + 3];
        } else {
            // Here source and output depth agree, so the unpadded row is copied unchanged.
            std::memcpy(row.data(), from, static_cast<std::size_t>(sourceRowBytes));
        }
        put(row.data(), static_cast<std::uint32_t>(rowSize));
        // Cancelling after a row leaves the output already written in place; even after the last
        // row the result is kGllCancelled.
        if (code == 0 && progress && progress(static_cast<std::int32_t>(y + 1), total, progressArgument)) {
            code = kGllCancelled;
        }
    }
    if (progress) progress(total, total, progressArgument);
    return code;
}
