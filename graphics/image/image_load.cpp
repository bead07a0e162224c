// Image files into images, through the image-loader host and its cache, and images into files
// through the host's encoders. Decode also has a direct path for ELG files that fill the image
// from its top-left corner, which needs neither a loader nor the cache.
#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/images/elg_decoder.h"
#include "framework/files/author_log.h"
#include "framework/files/file_stream.h"
#include "framework/images/image_loader_host.h"
#include "framework/files/path_utilities.h"
#include "framework/files/virtual_file_system.h"
#include "framework/images/dib_conversion.h"
#include "graphics/image/image.h"
#include "framework/runtime/kept_address_space.h"

namespace {

// A full table of 256 entries at 4 bytes each, 1024 bytes, which is the size of the
// std::uint32_t[256] tables it is decoded into.
constexpr std::uint32_t kPaletteBytes = 256 * 4;

// What the allocation and release callbacks of a load work on.
struct ImageLoadContext {
    Image* image;  // held: call
    // Handed to Image::Create when the loader asks for the pixels.
    std::uint8_t flags;
    // Null until the loader asks for a palette. The free callback deletes it and clears the
    // pointer; otherwise LoadThroughHost deletes it after the decode.
    std::uint32_t* palette;
};

// Called by the host once it knows the picture's size: it creates the image and gives the loader
// its pixels and pitch, so the decoder writes straight into the image. Null tells the loader that
// the allocation failed.
void* XM_CDECL ImageAllocCallback(std::int32_t width, std::int32_t height,
                                  std::int32_t bitsPerPixel, std::int32_t hasAlpha,
                                  std::int32_t* outPitch, std::uint32_t** outPalette,
                                  void* argument) {
    auto* context = static_cast<ImageLoadContext*>(argument);
    Image* image = context->image;
    // The range is tested before the depth is narrowed to 8 bits; 264 would otherwise arrive at
    // Create as 8.
    if (bitsPerPixel < 0 || bitsPerPixel > 255 ||
        image->Create(width, height, static_cast<std::uint8_t>(bitsPerPixel), context->flags) !=
            0) {
        return nullptr;
    }
    image->SetHasAlpha(hasAlpha != 0);
    if (outPalette) {
        // The parentheses zero the table, so entries the loader does not write are 0 and not
        // leftover memory.
        context->palette = new (std::nothrow) std::uint32_t[256]();
        if (!context->palette) return nullptr;
        *outPalette = context->palette;
    }
    *outPitch = image->Pitch();
    return image->Bits();
}

// Undoes the allocation callback. Clearing the pointer matters because LoadThroughHost deletes the
// palette again afterwards, which does nothing on null.
void XM_CDECL ImageFreeCallback(void* argument) {
    auto* context = static_cast<ImageLoadContext*>(argument);
    context->image->Free();
    delete[] context->palette;
    context->palette = nullptr;
}

// The host's extra-data block (GlobalAlloc) as a block of the image's own.
void AdoptGlobalExtra(Image& image, void* block, std::uint32_t size) {
    if (!block) return;
    void* copy = size ? kept_address_space::Retrying([size] { return std::malloc(size); }) : nullptr;
    if (copy) std::memcpy(copy, block, size);
    // The host's block is freed whether or not the copy succeeded, so the caller must not use it
    // afterwards.
    GlobalFree(block);
    // If no copy could be made, the image gets null with size 0; the load itself does not fail
    // over it.
    image.AdoptExtraData(copy, copy ? static_cast<std::int32_t>(size) : 0);
}

// The picture's full path for the cache: 0, or 2 without a file system or when it is missing.
std::int32_t CachePath(const char* name, char* path) {
    // A positive answer from LocateFile means not found. Otherwise path holds the full path, so it
    // needs room for kPathCapacity characters.
    if (!g_virtualFileSystem || g_virtualFileSystem->LocateFile(path, name, nullptr) > 0) {
        ReportMissingFile("picture", name);
        return 2;
    }
    return 0;
}

// The size is tested first, so shorter data, or a negative size, is never read.
bool IsElg(const std::uint8_t* data, std::int32_t size) {
    return size >= 3 && data[0] == 'E' && data[1] == 'L' && data[2] == 'G';
}

POINT TopLeft(const RECT& r) { return POINT{r.left, r.top}; }

// Releases a decoded picture on every way out.
struct DecodedReference {
    // Holds one reference, which the destructor gives up. Copying this object would release the
    // same picture twice.
    DecodedImage* image = nullptr;
    ~DecodedReference() { ReleaseObject(image); }
};

}  // namespace

// A picture taken from the cache becomes a 32-bit image here; one that is decoded gets the depth
// its loader asks for.
std::int32_t Image::Load(const char* name, const std::uint8_t* data, std::int32_t size,
                         std::uint8_t flags) {
    return LoadThroughHost(name, data, size, flags, false);
}

// Asks for palette indices: a cached picture becomes an 8-bit image, and a decoder is passed the
// wish through its indexed argument.
std::int32_t Image::LoadIndexed(const char* name, const std::uint8_t* data, std::int32_t size,
                                std::uint8_t flags) {
    return LoadThroughHost(name, data, size, flags, true);
}

// A name takes precedence over data. The picture either comes from the cache and is converted, or
// is decoded through the callbacks directly into this image. Answers 1 without a host or input, 4
// for a missing file, 6 when creating the image, its palette or its extra data fails, 9 for a
// failed conversion, and otherwise the host's own code.
std::int32_t Image::LoadThroughHost(const char* name, const std::uint8_t* data,
                                    std::int32_t size, std::uint8_t flags, bool indexed) {
    ImageLoaderHost* host = g_imageLoaderHost;
    if (!host) return 1;
    std::int32_t originX = 0, originY = 0;
    std::int32_t result;
    // With the cache on, a picture the cache holds is converted from there; any other is decoded
    // by its full path like an uncached one. A miss enters the cache only where a plug-in decodes
    // to buffers (answers -2 to the callback decode): the host keeps that picture under its path.
    char path[kPathCapacity] = "";
    DecodedReference decoded;
    if (name && host->Cache().Enabled()) {
        if (CachePath(name, path) != 0) return 4;
        decoded.image = host->CacheLookup(path);
        // From here on name points into path, so path has to live until DecodeByName has returned.
        if (!decoded.image) name = path;
    }
    if (!decoded.image) {
        ImageLoadContext context = {this, flags, nullptr};
        void* extra = nullptr;
        std::uint32_t extraSize = 0;
        if (!name) {
            if (!data || size <= 0) return 1;
            result = host->DecodeWithCallbacks(data, static_cast<std::uint32_t>(size),
                                               ImageAllocCallback, ImageFreeCallback, &context,
                                               indexed, nullptr, nullptr, nullptr, &originX,
                                               &originY, &extra, &extraSize);
        } else {
            result = host->DecodeByName(name, ImageAllocCallback, ImageFreeCallback, &context,
                                        indexed, nullptr, nullptr, &originX, &originY, &extra,
                                        &extraSize);
        }
        if (result == 0) {
            // A palette is of use only to an 8-bit image; for other depths it is dropped with the
            // delete below.
            if (context.palette && m_depth == 8) SetPalette(context.palette, 256, 0);
            AdoptGlobalExtra(*this, extra, extraSize);
        } else if (extra) {
            // On failure nobody adopts the extra block, so it is freed here.
            GlobalFree(extra);
        }
        // Covers success and failure alike; where the free callback has already run, the pointer
        // is null.
        delete[] context.palette;
    } else {
        const DecodedImage& dib = *decoded.image;
        const RECT whole = {0, 0, dib.Width(), dib.Height()};
        // The cached picture's own depth does not matter here: the target is 8 or 32 bits, and the
        // matching converter is chosen below.
        if (Create(dib.Width(), dib.Height(), indexed ? 8 : 32, flags) != 0) return 6;
        std::int32_t converted;
        if (indexed) {
            // The count the decoded picture reports: a header's 0 means a full table.
            const std::uint32_t colours = dib.Colours() < 256 ? dib.Colours() : 256;
            // A picture without colours skips the palette step and goes on to the conversion; only
            // a refused palette ends the load.
            if (colours > 0 &&
                SetPalette(reinterpret_cast<const std::uint32_t*>(dib.Info()->bmiColors),
                           static_cast<std::int32_t>(colours), 0) != 0) {
                return 6;
            }
            converted = ConvertDibTo8(m_bits, whole, m_pitch, dib.Info(), dib.Bits(),
                                      dib.Stride(), POINT{0, 0});
        } else if (dib.BitCount() == 32) {
            converted = ConvertDibToArgb(reinterpret_cast<std::uint32_t*>(m_bits), whole, m_pitch,
                                         dib.Info(), dib.Bits(), dib.Stride(), POINT{0, 0});
            // Of the cached pictures converted to 32 bits, only one that is itself 32-bit is
            // marked as having alpha. On the decoding path the allocation callback sets this
            // instead.
            m_hasAlpha = 1;
        } else {
            converted = ConvertDibTo32(reinterpret_cast<std::uint32_t*>(m_bits), whole, m_pitch,
                                       dib.Info(), dib.Bits(), dib.Stride(), POINT{0, 0});
        }
        if (!converted) return 9;
        originX = dib.OriginX();
        originY = dib.OriginY();
        if (dib.ExtraDataSize() != 0) {
            void* copy = kept_address_space::Retrying([&dib] { return std::malloc(dib.ExtraDataSize()); });
            if (!copy) return 6;
            // The extra data is copied into a block of the image's own, because the cached picture
            // may serve further loads.
            std::memcpy(copy, decoded.image->TakeExtraData(false), dib.ExtraDataSize());
            AdoptExtraData(copy, static_cast<std::int32_t>(dib.ExtraDataSize()));
        }
        result = 0;
    }
    if (result == 0) {
        // The origin and the change mark are set only after success, for both the cached and the
        // decoded path.
        m_originX = originX;
        m_originY = originY;
        MarkChanged(RECT{0, 0, m_width, m_height});
    }
    return result;
}

// Decodes over the existing pixels. It relies on the checks in Decode: the header's width equals
// the image's and its height is no greater, so 640 by 400 fits into 640 by 480. Each decoder
// returns the place where its part ended, and the next part starts there, so the calls must keep
// the order of the stream.
std::int32_t Image::DecodeElgInPlace(const ElgHeader& header, const std::uint8_t* data,
                                     std::int32_t size, bool keepPalette) {
    const std::uint8_t* stream = data + header.streamOffset;
    const std::uint8_t* end = data + size;
    const std::uint32_t count = header.width * header.height;
    if (m_depth == 32) {
        auto* pixels = reinterpret_cast<std::uint32_t*>(m_bits);
        if (header.depth == 8) {
            // An 8-bit picture starts with its palette. For a 32-bit image it is unpacked into a
            // zeroed local table, and the indices are turned into colours while they are decoded.
            std::uint32_t table[256] = {};
            stream = ElgDecode(stream, end, reinterpret_cast<std::uint8_t*>(table),
                               kPaletteBytes);
            stream = ElgDecodeIndexed32(stream, end, pixels, count, table, 0);
        } else if (header.depth == 24 || header.depth == 32) {
            stream = ElgDecodeRgb32(stream, end, m_bits, header.width, header.height,
                                    m_pitch);
            // A 32-bit picture stores its alpha after the colours, so this second pass goes over
            // pixels the first has already written.
            if (header.depth == 32) stream = ElgDecodeAlpha(stream, end, pixels, count);
        } else {
            return 3;
        }
    } else if (header.depth == 8) {
        std::uint32_t local[256];
        std::uint32_t* table = local;
        // The palette comes before the indices and has to be decoded even when it is not wanted.
        // With keepPalette it goes directly into the image's palette, otherwise into a table that
        // is thrown away.
        if (keepPalette) {
            if (!AllocatePalette()) return 4;
            table = m_palette;
        }
        stream = ElgDecode(stream, end, reinterpret_cast<std::uint8_t*>(table),
                           kPaletteBytes);
        // With the pitch equal to the width the rows touch and can be decoded as one run. A width
        // of 101 with a pitch of 104 needs the row decoder, which has to pass over 3 bytes after
        // each row.
        stream = header.width == static_cast<std::uint32_t>(m_pitch)
                     ? ElgDecode(stream, end, m_bits, count)
                     : ElgDecodeRows(stream, end, m_bits, header.width, header.height,
                                     m_pitch);
        if (keepPalette) {
            // Comes after the decoding, because only then does the palette hold the new colours
            // for the colour table.
            DropSavedPalette();
            WriteColourTable();
        }
    } else if (header.depth == 24 || header.depth == 32) {
        // Colour pictures become grey levels in an 8-bit image; the choice between one run and
        // separate rows is the same as above.
        stream = header.width == static_cast<std::uint32_t>(m_pitch)
                     ? ElgDecodeGray(stream, end, m_bits, header.width, header.height)
                     : ElgDecodeGrayRows(stream, end, m_bits, header.width,
                                         header.height, m_pitch);
    } else {
        return 3;
    }
    // A broken stream has written part of the picture: that part is shown too.
    MarkChanged(RECT{0, 0, static_cast<LONG>(header.width),
                     static_cast<LONG>(header.height)});
    // A null from the last decoder means a broken stream and answers 5.
    return stream ? 0 : 5;
}

// Draws a decoded picture at x, y through ClipBlit, which leaves the clipped rectangles in
// m_blitDestRect and m_blitSourceRect. Answers -1 when ClipBlit refuses, 3 without memory for the
// palette and 4 when the conversion fails.
std::int32_t Image::DrawDecoded(const DecodedImage& dib, std::int32_t x, std::int32_t y,
                                bool keepPalette) {
    const RECT picture = {0, 0, dib.Width(), dib.Height()};
    if (ClipBlit(nullptr, x, y, &picture, nullptr, nullptr, nullptr) != 0) return -1;
    // A reference to the member, not a copy: another ClipBlit before MarkChanged would change the
    // area that is converted and marked.
    const RECT& to = m_blitDestRect;
    const POINT from = TopLeft(m_blitSourceRect);
    std::int32_t converted;
    if (m_depth == 32) {
        converted =
            dib.BitCount() == 32
                ? ConvertDibToArgb(reinterpret_cast<std::uint32_t*>(m_bits), to, m_pitch,
                                   dib.Info(), dib.Bits(), dib.Stride(), from)
                : ConvertDibTo32(reinterpret_cast<std::uint32_t*>(m_bits), to, m_pitch,
                                 dib.Info(), dib.Bits(), dib.Stride(), from);
    } else {
        if (keepPalette && dib.Colours() > 0) {
            DropSavedPalette();
            if (!AllocatePalette()) return 3;
            // Limits the copy to the palette's 256 entries, 1024 bytes. A picture of 16 colours
            // replaces only the first 64 bytes.
            const std::uint32_t colours = dib.Colours() < 256 ? dib.Colours() : 256;
            std::memcpy(m_palette, dib.Info()->bmiColors, colours * 4);
            WriteColourTable();
        }
        converted = ConvertDibTo8(m_bits, to, m_pitch, dib.Info(), dib.Bits(), dib.Stride(), from);
    }
    // The converters answer nonzero for success, the opposite of the codes this class returns.
    if (!converted) return 4;
    MarkChanged(to);
    return 0;
}

// Draws a picture into the existing image without changing its size or depth. The sources are
// tried in order: the cache, the direct ELG path, then a loader. Answers 1 without pixels, 2 for a
// missing file or no data, 3 without a host or when nothing can decode it, 5 for a bad ELG header,
// and otherwise the code of the drawing step.
std::int32_t Image::Decode(const char* name, const std::uint8_t* data, std::int32_t size,
                           std::int32_t x, std::int32_t y, bool keepPalette) {
    if (!m_bits) return 1;
    ImageLoaderHost* host = g_imageLoaderHost;
    if (!host) return 3;
    DecodedReference decoded;
    // Declared at this level because data points into its buffer until the decoding is done.
    FileStream file;
    char path[kPathCapacity] = "";
    if (name) {
        if (host->Cache().Enabled()) {
            if (CachePath(name, path) != 0) return 2;
            decoded.image = host->CacheLookup(path);
        }
        if (!decoded.image) {
            // On a cache hit the file is not opened at all. After a miss its bytes replace the
            // data and size arguments.
            if (file.LoadFile(name) != 0 || !file.Data()) {
                ReportMissingFile("picture", name);
                return 2;
            }
            data = static_cast<const std::uint8_t*>(file.Data());
            size = static_cast<std::int32_t>(file.Size());
        }
    } else if (!data || size <= 0) {
        return 2;
    }

    // An ELG picture of the image's width, drawn at the origin, decodes straight into it.
    ElgHeader header;
    // A cached picture must be ruled out first, since data has then not been read from the file.
    if (!decoded.image && x == 0 && y == 0 && IsElg(data, size)) {
        const std::int32_t code = ElgReadHeader(data, static_cast<std::uint32_t>(size), &header);
        // Data with the ELG mark but an unreadable header ends here and is not offered to the
        // loaders.
        if (code != 0) return 5;
        // A picture of another width, or one taller than the image, goes on to the loader below,
        // where DrawDecoded clips it.
        if (header.width == static_cast<std::uint32_t>(m_width) &&
            header.height <= static_cast<std::uint32_t>(m_height))
            return DecodeElgInPlace(header, data, size, keepPalette);
    }

    if (!decoded.image) {
        ImageLoadObject* loader = name ? host->FindByExtension(name, false) : nullptr;
        decoded.image =
            host->DecodeFromMemory(data, static_cast<std::uint32_t>(size), loader, name);
        // The loader chosen by extension may not suit the contents, so a second try names no
        // loader. If none was found the first try was already that one, and it is not repeated.
        if (!decoded.image && loader) {
            decoded.image =
                host->DecodeFromMemory(data, static_cast<std::uint32_t>(size), nullptr, name);
        }
        if (!decoded.image) return 3;
        // Kept under the full path when the cache lookup filled it in, otherwise under the name as
        // given. Pictures from memory have no name and are not kept.
        if (name) host->CacheInsert(decoded.image, path[0] ? path : name);
    }
    return DrawDecoded(*decoded.image, x, y, keepPalette);
}

// Answers -4 without pixels and 1 without a host; any other code comes from the encoder. The
// pixels are handed over in place with their pitch, and the palette pointer goes along whatever
// the depth.
std::int32_t Image::SaveFile(const char* fileName, std::int32_t option,
                             std::int32_t encoderType) {
    if (!m_bits) return -4;
    if (!g_imageLoaderHost) return 1;
    return g_imageLoaderHost->Encode(fileName, option, m_bits, m_width, m_height, m_depth,
                                     m_pitch, m_palette, encoderType, nullptr, nullptr);
}
