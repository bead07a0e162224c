/*
 * Wraps one DirectDraw surface and remembers enough about it to build it again after a loss. Load
 * takes a file or memory block through ReadPicture, sizes the surface with Create, and fills it by
 * decoding ELG data straight into the locked memory or by writing a DecodedImage. Create starts
 * with Free, so names, keys and fill colour are recorded only after it. Restore relies on that
 * record: it saves the key fields, reloads the file or recreates and refills the surface, then
 * sets the key again. Pixel access goes through LockWaiting paired with SurfaceUnlock.
 */
#include "graphics/surfaces/direct_draw_image.h"

#include <cstring>
#include <new>

#include "framework/files/author_log.h"
#include "framework/files/file_stream.h"
#include "framework/files/path_utilities.h"
#include "framework/files/virtual_file_system.h"
#include "framework/images/decoded_image.h"
#include "framework/images/dib_conversion.h"
#include "framework/images/elg_decoder.h"
#include "framework/images/image_loader_host.h"
#include "graphics/compose/pixel_format.h"
#include "graphics/compose/surface_transfer.h"
#include "graphics/device/direct_draw_device.h"
#include "graphics/image/image.h"
#include "graphics/surfaces/dib_surface_conversion.h"

namespace {

// The type under which start-up registers the built-in ELG loader.
constexpr std::int32_t kElgLoaderType = 2;
// 256 palette entries of four bytes each, the size of the array DecodeElgInPlace decodes into.
constexpr std::uint32_t kPaletteBytes = 256 * 4;

bool IsElg(const std::uint8_t* data, std::uint32_t size) {
    // The size test comes first so that a shorter block is not read past its end.
    return size >= 3 && data[0] == 'E' && data[1] == 'L' && data[2] == 'G';
}

std::int32_t PackRgb(std::int32_t red, std::int32_t green, std::int32_t blue) {
    // Red 255, green 128, blue 0 give 0x00FF8000. The result is never negative, which leaves -1
    // free to mean no colour.
    return ((red & 0xFF) << 16) | ((green & 0xFF) << 8) | (blue & 0xFF);
}

// Unlocks a locked surface on every way out.
struct SurfaceUnlock {
    // Create one only after a successful lock. The null rectangle matches LockWaiting, which locks
    // the whole surface.
    IDirectDrawSurface7* surface;
    ~SurfaceUnlock() { surface->Unlock(nullptr); }
};

}  // namespace

DirectDrawImage::DirectDrawImage(DirectDrawDevice* device) {
    // The device is shared through a global, not kept per image; a null argument leaves the
    // current one in place.
    if (device) CurrentDirectDrawDevice = device;
}

DirectDrawImage::~DirectDrawImage() { Free(); }

// May be called on an empty image, and leaves one behind. m_systemMemory and the origin are not
// reset here.
void DirectDrawImage::Free() {
    if (m_surface) m_surface->Release();
    m_surface = nullptr;
    delete[] m_fileName;
    m_fileName = nullptr;
    m_formatCode = 0;
    m_colourKey = -1;
    m_keyPixelX = -1;
    m_keyPixelY = -1;
    m_keyValue = -1;
    m_fillColour = -1;
    m_inVideoMemory = 0;
    m_width = 0;
    m_height = 0;
    m_pitch = 0;
    m_clipRect = RECT{0, 0, 0, 0};
}

bool DirectDrawImage::LockWaiting(DDSURFACEDESC2* locked, DWORD flags) {
    std::memset(locked, 0, sizeof(*locked));
    // DirectDraw rejects a description whose dwSize is not set, so the structure is prepared again
    // for each lock.
    locked->dwSize = sizeof(*locked);
    // DDLOCK_WAIT makes the call wait while the surface is busy drawing instead of failing at
    // once.
    return SUCCEEDED(m_surface->Lock(nullptr, locked, flags | DDLOCK_WAIT, nullptr)) &&
           locked->lpSurface;
}

bool DirectDrawImage::KeepFileName(const char* name) {
    const std::size_t length = std::strlen(name);
    // The copy is complete before the old name is deleted, so a failed allocation keeps the old
    // name.
    char* copy = new (std::nothrow) char[length + 1];
    if (!copy) return false;
    std::memcpy(copy, name, length + 1);
    delete[] m_fileName;
    m_fileName = copy;
    return true;
}

std::int32_t DirectDrawImage::Create(std::int32_t width, std::int32_t height, bool systemMemory,
                                     bool texture, const DDPIXELFORMAT* pixelFormat) {
    // From here on the previous picture is gone, even if a check below fails. Results: 1 bad
    // arguments or no device, 2 no DirectDraw object, 3 surface not created, 4 its description not
    // readable.
    Free();
    DirectDrawDevice* device = CurrentDirectDrawDevice;
    if (!device || width <= 0 || height <= 0 || (texture && !pixelFormat)) return 1;
    IDirectDraw7* directDraw = device->DirectDraw();
    if (!directDraw) return 2;

    DDSURFACEDESC2 desc = {};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    if (texture) {
        desc.dwFlags |= DDSD_TEXTURESTAGE;
        desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    } else {
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    }
    if (pixelFormat) {
        desc.dwFlags |= DDSD_PIXELFORMAT;
        desc.ddpfPixelFormat = *pixelFormat;
    }
    desc.dwWidth = static_cast<DWORD>(width);
    desc.dwHeight = static_cast<DWORD>(height);
    // Odd rows of three-byte pixels would not end on a word.
    if (!texture && (width & 1) && device->m_displayDepth == 24) desc.dwWidth += 1;
    if (systemMemory) {
        desc.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
    } else if (texture) {
        // Without a request for system memory, a texture is left to the texture manager where the
        // device has one, and goes to system memory otherwise.
        if (device->ManagesTextures()) {
            desc.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
        } else {
            desc.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
        }
    }

    IDirectDrawSurface7* surface = nullptr;
    if (FAILED(directDraw->CreateSurface(&desc, &surface, nullptr)) || !surface) return 3;
    // The surface becomes a member before the next check, so that Free can release it on failure.
    m_surface = surface;
    // The driver chooses the pitch, the memory and, without a requested format, the pixel layout;
    // the members are taken from what it made.
    DDSURFACEDESC2 made = {};
    made.dwSize = sizeof(made);
    if (FAILED(m_surface->GetSurfaceDesc(&made))) {
        Free();
        return 4;
    }
    // This is the requested width: on a 24-bit display a width of 101 gets a surface of 102, but
    // the image still reports 101.
    m_width = width;
    m_height = height;
    m_pitch = made.lPitch;
    m_inVideoMemory = (made.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY) ? 1 : 0;
    m_formatCode = ClassifyPixelFormat(nullptr, nullptr, &made.ddpfPixelFormat);
    // Outside textures the alpha bits are not used, so the format is renamed to its opaque
    // counterpart. That steers ConvertDecoded to the opaque converters and lets LoadUnguarded
    // decode ELG in place.
    if (!texture) {
        if (m_formatCode == kPixelFormatArgb1555) m_formatCode = kPixelFormatRgb555;
        if (m_formatCode == kPixelFormatArgb32) m_formatCode = kPixelFormatXrgb32;
    }
    m_systemMemory = systemMemory ? 1 : 0;
    m_clipRect = RECT{0, 0, width, height};
    return 0;
}

// Results: 1 no input, 2 not decodable, 3 no surface, 4 or 5 pixels not written, 6 out of memory
// or an exception. After any failure the image is empty. source.fileName must not be m_fileName
// itself, since Create deletes that string while the name is still needed.
std::int32_t DirectDrawImage::Load(LoadSource source) {
    std::int32_t result;
    try {
        // The plain new expressions in ReadPicture can throw; the handler turns that into a result
        // code, and the PictureSource has already cleaned up by then.
        result = LoadUnguarded(source);
    } catch (...) {
        result = 6;
    }
    if (result != 0) Free();
    return result;
}

DirectDrawImage::PictureSource::~PictureSource() {
    // The picture gives up its hold on the decoded image, whether it came from the cache or from a
    // decoder.
    ReleaseObject(decoded);
    delete header;
    delete static_cast<FileStream*>(file);
}

// Leaves picture in one of two states: decoded is set, or elg is set with header filled and the
// data still packed. Both carry width and height, which is what LoadUnguarded needs to create the
// surface.
std::int32_t DirectDrawImage::ReadPicture(const LoadSource& source, PictureSource& picture) {
    ImageLoaderHost* host = g_imageLoaderHost;
    if (!host) return 2;
    const char* name = source.fileName;
    picture.name = name;
    const bool cacheOn = host->Cache().Enabled();
    picture.data = source.data;
    picture.size = source.size;
    if (name) {
        // With the cache on, the name is first resolved to a path, which serves as the cache key;
        // otherwise the name is opened as given.
        if (cacheOn) {
            if (!g_virtualFileSystem ||
                g_virtualFileSystem->LocateFile(picture.path, name, nullptr) > 0) {
                ReportMissingFile("picture", name);
                return 1;
            }
            picture.decoded = host->CacheLookup(picture.path);
        }
        if (!picture.decoded) {
            auto* file = new FileStream;
            // The stream is stored before it is used, so the destructor deletes it on every
            // return. picture.data points into it, so it has to outlive decoding.
            picture.file = file;
            if (file->LoadFile(cacheOn ? picture.path : name) != 0 || !file->Data()) {
                ReportMissingFile("picture", name);
                return 1;
            }
            picture.data = static_cast<const std::uint8_t*>(file->Data());
            picture.size = file->Size();
        }
    } else if (!picture.data || picture.size == 0) {
        return 1;
    }
    picture.cacheName = picture.path[0] ? picture.path : name;

    // After a cache hit there may be no data to look at, so decoded is tested first.
    picture.elg = !picture.decoded && IsElg(picture.data, picture.size);
    if (picture.decoded) {
        picture.width = picture.decoded->Width();
        picture.height = picture.decoded->Height();
    } else if (picture.elg) {
        // The header is checked against the data; its size need not match what the streams
        // hold (a stream that ends early leaves the rest of the picture 0), so the surface it
        // asks for is the caller's to bound.
        picture.header = new ElgHeader;
        if (ElgReadHeader(picture.data, picture.size, picture.header) != 0) return 2;
        picture.width = static_cast<std::int32_t>(picture.header->width);
        picture.height = static_cast<std::int32_t>(picture.header->height);
    } else {
        // The extension only suggests a loader. If that one fails, the second call passes no
        // loader, so a file whose content does not suit its extension gets another chance.
        ImageLoadObject* loader = name ? host->FindByExtension(name, false) : nullptr;
        picture.decoded = host->DecodeFromMemory(picture.data, picture.size, loader, name);
        if (!picture.decoded && loader)
            picture.decoded = host->DecodeFromMemory(picture.data, picture.size, nullptr, name);
        if (!picture.decoded) return 2;
        if (name) host->CacheInsert(picture.decoded, picture.cacheName);
        picture.width = picture.decoded->Width();
        picture.height = picture.decoded->Height();
    }
    return 0;
}

// The route for ELG data that cannot go straight into the surface. It fills picture.decoded, so
// the caller continues as with any other format, and a named picture enters the cache.
std::int32_t DirectDrawImage::DecodeElgByHost(PictureSource& picture) {
    ImageLoaderHost* host = g_imageLoaderHost;
    ImageLoadObject* loader = host ? host->FindByType(kElgLoaderType) : nullptr;
    if (!loader) return 2;
    picture.decoded = host->DecodeFromMemory(picture.data, picture.size, loader, picture.name);
    if (!picture.decoded) return 2;
    if (picture.name) host->CacheInsert(picture.decoded, picture.cacheName);
    return 0;
}

std::int32_t DirectDrawImage::LoadUnguarded(const LoadSource& source) {
    PictureSource picture;
    const std::int32_t read = ReadPicture(source, picture);
    if (read != 0) return read;
    // A surface no block of this process could hold at four bytes a pixel is not asked for.
    const std::uint64_t pixels = static_cast<std::uint64_t>(picture.width) * picture.height;
    if (picture.elg && pixels * 4 > kGllMaxImageBytes) return 3;
    if (Create(picture.width, picture.height, source.systemMemory != 0, false, nullptr) != 0)
        return 3;

    if (picture.elg) {
        // The indexed decoder receives a pixel count but no pitch, so rows must follow each other
        // without padding. For a width of 100 the pitch has to be exactly 400.
        if (m_formatCode == kPixelFormatXrgb32 && m_pitch == 4 * picture.width) {
            const std::int32_t code = DecodeElgInPlace(*picture.header, picture.data, picture.size);
            if (code != 0) return code;
        } else if (DecodeElgByHost(picture) != 0) {
            return 2;
        }
    }
    // This also runs after DecodeElgByHost; it is skipped only when the pixels were decoded in
    // place.
    if (picture.decoded) {
        const std::int32_t code = WriteDecoded(*picture.decoded);
        if (code != 0) return code;
    }

    // Comes after Create, which would have deleted the name. Pictures from memory get no name, so
    // Restore cannot reload them.
    if (picture.name && !KeepFileName(picture.cacheName)) return 6;
    if (picture.decoded) {
        m_originX = picture.decoded->OriginX();
        m_originY = picture.decoded->OriginY();
    } else {
        // Decoding in place produces no DecodedImage, so the origin comes from the ELG header.
        m_originX = picture.header->originX;
        m_originY = picture.header->originY;
    }
    return 0;
}

std::int32_t DirectDrawImage::DecodeElgInPlace(const ElgHeader& header, const std::uint8_t* data,
                                               std::uint32_t size) {
    DDSURFACEDESC2 locked;
    if (!LockWaiting(&locked, DDLOCK_WRITEONLY)) return 4;
    SurfaceUnlock unlock{m_surface};
    const std::uint8_t* stream = data + header.streamOffset;
    const std::uint8_t* end = data + size;
    auto* pixels = static_cast<std::uint8_t*>(locked.lpSurface);
    if (header.depth == 8) {
        std::uint32_t palette[256] = {};
        // Each decoder returns where the next stream begins, or null on failure: the palette comes
        // first, then the indices.
        stream = ElgDecode(stream, end, reinterpret_cast<std::uint8_t*>(palette), kPaletteBytes);
        if (stream) {
            stream = ElgDecodeIndexed32(stream, end, reinterpret_cast<std::uint32_t*>(pixels),
                                        header.width * header.height, palette, 0);
        }
    } else if (header.depth == 24 || header.depth == 32) {
        // Only the colour stream: the surface has no alpha to take the alpha stream.
        stream = ElgDecodeRgb32(stream, end, pixels, header.width, header.height, locked.lPitch);
    } else {
        stream = nullptr;
    }
    // A failure part way may leave some pixels written; Load then frees the surface.
    return stream ? 0 : 2;
}

std::int32_t DirectDrawImage::WriteDecoded(const DecodedImage& picture) {
    // Formats from kPixelFormatRgb555 upwards have a converter; for lower codes GDI draws the
    // picture and matches the colours to the surface.
    if (m_formatCode >= kPixelFormatRgb555) {
        const std::int32_t code = ConvertDecoded(&picture);
        // Shifts the codes 1 and 2 to 4 and 5, the same values the GDI path returns for no access
        // and for failed drawing.
        return code == 0 ? 0 : code + 3;
    }
    HDC dc = nullptr;
    if (FAILED(m_surface->GetDC(&dc)) || !dc) return 4;
    const int lines = SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(m_width),
                                        static_cast<DWORD>(m_height), 0, 0, 0,
                                        static_cast<UINT>(m_height), picture.Bits(),
                                        picture.Info(), DIB_RGB_COLORS);
    // The DC is returned before the result is tested, so no path keeps it. The surface also cannot
    // be locked for ClearNonColourBits while a DC is out.
    m_surface->ReleaseDC(dc);
    if (lines == 0) return 5;
    // GDI may leave values in the unused bits, while colour keys and GetPixel work with colour
    // bits alone.
    ClearNonColourBits();
    return 0;
}

std::int32_t DirectDrawImage::ConvertDecoded(const DecodedImage* picture) {
    DDSURFACEDESC2 locked;
    if (!m_surface || !LockWaiting(&locked, DDLOCK_WRITEONLY)) return 1;
    SurfaceUnlock unlock{m_surface};
    auto* bits = static_cast<std::uint32_t*>(locked.lpSurface);
    // The picture is as large as the image, which the surface holds.
    const RECT area = {0, 0, picture->Width(), picture->Height()};
    // The bound keeps the converters, which are not told the surface's size, inside the locked
    // memory.
    if (area.right > m_width || area.bottom > m_height) return 2;
    const BITMAPINFO* info = picture->Info();
    const std::uint8_t* source = picture->Bits();
    const std::int32_t stride = picture->Stride();
    auto* bytes = static_cast<std::uint8_t*>(locked.lpSurface);
    const POINT origin = {0, 0};
    std::int32_t converted;
    switch (m_formatCode) {
    case kPixelFormatRgb555:
        converted = ConvertDibTo555(bytes, area, locked.lPitch, info, source, stride, origin);
        break;
    case kPixelFormatRgb565:
        converted = ConvertDibTo565(bytes, area, locked.lPitch, info, source, stride, origin);
        break;
    case kPixelFormatRgb24:
        converted = ConvertDibTo24(bytes, area, locked.lPitch, info, source, stride, origin);
        break;
    case kPixelFormatArgb1555:
        converted = ConvertDibTo1555(bytes, area, locked.lPitch, info, source, stride, origin);
        break;
    case kPixelFormatArgb4444:
        converted = ConvertDibTo4444(bytes, area, locked.lPitch, info, source, stride, origin);
        break;
    case kPixelFormatXrgb32:
        converted = ConvertDibTo32(bits, area, locked.lPitch, info, source, stride, origin);
        break;
    case kPixelFormatArgb32:
        converted = ConvertDibToArgb(bits, area, locked.lPitch, info, source, stride, origin);
        break;
    default:
        return 2;
    }
    return converted ? 0 : 2;
}

// Zeroes the bits that no colour mask covers. In a 5-5-5 surface the masks join to 0x7FFF, so bit
// 15 is cleared; in 5-6-5 they cover all 16 bits and nothing is touched.
std::int32_t DirectDrawImage::ClearNonColourBits() {
    if (!m_surface) return 1;
    DDSURFACEDESC2 locked;
    if (!LockWaiting(&locked, 0)) return 2;
    SurfaceUnlock unlock{m_surface};
    const DDPIXELFORMAT& format = locked.ddpfPixelFormat;
    const DWORD bits = format.dwRGBBitCount;
    const std::uint32_t colour = format.dwRBitMask | format.dwGBitMask | format.dwBBitMask;
    if (bits < 16) return 0;
    // Shifting a 32-bit value by 32 is undefined, so that width gets its mask directly.
    const std::uint32_t all = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    if ((colour & all) == all) return 0;
    if (bits != 16 && bits != 32) return 3;
    for (DWORD y = 0; y < locked.dwHeight; ++y) {
        std::uint8_t* row = static_cast<std::uint8_t*>(locked.lpSurface) + y * locked.lPitch;
        if (bits == 16) {
            auto* pixels = reinterpret_cast<std::uint16_t*>(row);
            for (DWORD x = 0; x < locked.dwWidth; ++x) pixels[x] &= static_cast<std::uint16_t>(colour);
        } else {
            auto* pixels = reinterpret_cast<std::uint32_t*>(row);
            for (DWORD x = 0; x < locked.dwWidth; ++x) pixels[x] &= colour;
        }
    }
    return 0;
}

// Returns the raw surface value, not RGB; on an 8-bit surface it is the palette index. -1 reports
// failure.
std::int32_t DirectDrawImage::GetPixel(std::int32_t x, std::int32_t y) {
    // Tested against the image's width, so the extra column of a padded surface is out of reach.
    if (!m_surface || x < 0 || y < 0 || x >= m_width || y >= m_height) return -1;
    DDSURFACEDESC2 locked;
    if (!LockWaiting(&locked, DDLOCK_READONLY)) return -1;
    SurfaceUnlock unlock{m_surface};
    const DDPIXELFORMAT& format = locked.ddpfPixelFormat;
    const std::uint32_t colour = format.dwRBitMask | format.dwGBitMask | format.dwBBitMask;
    const std::uint8_t* row = static_cast<const std::uint8_t*>(locked.lpSurface) + y * locked.lPitch;
    switch (format.dwRGBBitCount) {
    case 8:
        return row[x];
    case 16:
        // Bits outside the colour masks are dropped, so the value can serve directly as a colour
        // key.
        return reinterpret_cast<const std::uint16_t*>(row)[x] & colour;
    case 24: {
        const std::uint8_t* p = row + 3 * x;
        return static_cast<std::int32_t>((p[0] | (p[1] << 8) | (p[2] << 16)) & colour);
    }
    case 32:
        return static_cast<std::int32_t>(reinterpret_cast<const std::uint32_t*>(row)[x] & colour);
    default:
        return -1;
    }
}

std::int32_t DirectDrawImage::SetColourKeyRgb(std::int32_t red, std::int32_t green,
                                              std::int32_t blue) {
    if (!m_surface) return 1;
    // The record is cleared first, so a failure below leaves no key for Restore to set again.
    m_colourKey = -1;
    m_keyValue = -1;
    m_keyPixelX = -1;
    PixelFormatInfo info;
    if (ClassifyPixelFormat(m_surface, &info, nullptr) == 0) return 2;
    std::uint32_t key = 0;
    if (info.bitCount > 8) {
        const std::int32_t channels[3] = {red & 0xFF, green & 0xFF, blue & 0xFF};
        for (int i = 0; i < 3; ++i) {
            // A channel with such a shift contributes nothing, and shifting by 32 or more would be
            // undefined.
            if (info.shifts[i] >= 32) continue;
            // Scales eight bits to the channel's width: green 200 in 5-6-5 keeps six bits, 200 >>
            // 2 = 50, and adds 50 << 5 = 0x640 to the key.
            const std::uint32_t value = info.bits[i] <= 8
                                            ? static_cast<std::uint32_t>(channels[i]) >> (8 - info.bits[i])
                                            : static_cast<std::uint32_t>(channels[i]) << (info.bits[i] - 8);
            key |= value << info.shifts[i];
        }
    } else {
        // On palette surfaces red is taken as the palette index; green and blue do not affect the
        // key.
        key = static_cast<std::uint32_t>(red & 0xFF);
    }
    DDCOLORKEY colourKey = {key, key};
    if (FAILED(m_surface->SetColorKey(DDCKEY_SRCBLT, &colourKey))) return 3;
    m_keyValue = static_cast<std::int32_t>(key);
    // The full RGB is kept beside the packed key, so Restore can pack it again for whatever format
    // the new surface has.
    m_colourKey = PackRgb(red, green, blue);
    return 0;
}

std::int32_t DirectDrawImage::SetColourKeyFromPixel(std::int32_t x, std::int32_t y) {
    const std::int32_t key = GetPixel(x, y);
    if (key == -1) return 1;
    m_colourKey = -1;
    m_keyPixelX = -1;
    m_keyValue = -1;
    DDCOLORKEY colourKey = {static_cast<DWORD>(key), static_cast<DWORD>(key)};
    if (FAILED(m_surface->SetColorKey(DDCKEY_SRCBLT, &colourKey))) return 2;
    // m_colourKey stays -1, which tells Restore to read the key again from this position instead
    // of using an RGB colour.
    m_keyValue = key;
    m_keyPixelX = x;
    m_keyPixelY = y;
    return 0;
}

std::int32_t DirectDrawImage::ClearColourKey() {
    if (!m_surface) return 1;
    if (FAILED(m_surface->SetColorKey(DDCKEY_SRCBLT, nullptr))) return 2;
    m_colourKey = -1;
    m_keyPixelX = -1;
    m_keyPixelY = -1;
    m_keyValue = -1;
    return 0;
}

std::int32_t DirectDrawImage::FillColour(std::int32_t red, std::int32_t green,
                                         std::int32_t blue) {
    if (!m_surface) return 1;
    if (FillSurfaceRect(m_surface, nullptr, red, green, blue, nullptr, 0) != 0) return 2;
    // The file no longer describes the pixels; with the name gone, Restore refills with this
    // colour instead of reloading.
    delete[] m_fileName;
    m_fileName = nullptr;
    m_fillColour = PackRgb(red, green, blue);
    return 0;
}

// Results: 0 done, nothing lost or no surface, 1 reload failed, 2 no memory for the name, 3 no new
// surface, 4 refill failed, 5 or 6 key not set.
std::int32_t DirectDrawImage::Restore(bool onlyIfLost) {
    if (!m_surface) return 0;
    if (onlyIfLost && SUCCEEDED(m_surface->IsLost())) return 0;
    // Load and Create both reset these through Free, so they are saved before either runs.
    const std::int32_t colourKey = m_colourKey;
    const std::int32_t keyPixelX = m_keyPixelX;
    const std::int32_t keyPixelY = m_keyPixelY;
    if (m_fileName) {
        const std::size_t length = std::strlen(m_fileName);
        // Load needs a name of its own, because m_fileName is deleted on the way.
        char* name = new (std::nothrow) char[length + 1];
        if (!name) return 2;
        std::memcpy(name, m_fileName, length + 1);
        const std::int32_t loaded = Load(LoadSource{name, nullptr, 0, m_systemMemory});
        delete[] name;
        if (loaded != 0) return 1;
    } else {
        // Create forgets the fill colour with the old surface; the refill needs it.
        const std::int32_t fillColour = m_fillColour;
        // The arguments are passed by value, so Free clearing the members inside Create does not
        // disturb them.
        if (Create(m_width, m_height, m_systemMemory != 0, false, nullptr) != 0) return 3;
        if (fillColour != -1 &&
            FillColour((fillColour >> 16) & 0xFF, (fillColour >> 8) & 0xFF, fillColour & 0xFF) != 0) {
            return 4;
        }
        m_fillColour = fillColour;
    }
    // The key comes last: a key taken from a pixel can only be read once the picture is back.
    if (colourKey != -1) {
        if (SetColourKeyRgb((colourKey >> 16) & 0xFF, (colourKey >> 8) & 0xFF, colourKey & 0xFF) != 0)
            return 5;
    } else if (keyPixelX >= 0) {
        if (SetColourKeyFromPixel(keyPixelX, keyPixelY) != 0) return 6;
    }
    return 0;
}

std::int32_t DirectDrawImage::CopyFromImage(Image* image, std::int32_t x, std::int32_t y,
                                            const RECT* sourceRect,
                                            const DDSURFACEDESC2* lockedDescription) {
    if (!m_surface || !image || !image->Bits()) return 1;
    // A caller that already holds the lock passes its description, and no second lock is
    // attempted. The caller then also does the unlocking.
    if (lockedDescription) {
        return CopyImageToSurface(m_surface, m_formatCode, &m_clipRect, image, x, y, sourceRect,
                                  lockedDescription);
    }
    DDSURFACEDESC2 locked;
    if (!LockWaiting(&locked, DDLOCK_WRITEONLY)) return 2;
    SurfaceUnlock unlock{m_surface};
    return CopyImageToSurface(m_surface, m_formatCode, &m_clipRect, image, x, y, sourceRect,
                              &locked);
}
