/*
 * Provides two pixel stores: one in a block of global memory, the other in a DirectDraw surface in
 * system memory. MemoryPixelSurface computes its own row pitch and keeps the block across a Resize
 * that still fits. VideoFrameSurface takes pitch and address from a short lock in Create and keeps
 * them with the surface. Its Restore repeats Create under m_frameLock, because that replaces the
 * surface and the address together.
 */
#include "graphics/surfaces/frame_surfaces.h"

#include "graphics/compose/pixel_format.h"
#include "graphics/device/direct_draw_device.h"
#include "framework/runtime/kept_address_space.h"

namespace {

// Bytes of a row of width pixels, rounded up to four; -1 beyond what a row may hold.
std::int64_t RowPitch(std::int32_t width, std::int32_t bitsPerPixel) {
    // Computed in 64 bits since width times depth can exceed an int32. Five pixels of 24 bits are
    // 120 bits: (120 + 31) / 32 gives 4, so the row takes 16 bytes for 15 used.
    const std::int64_t pitch = (static_cast<std::int64_t>(width) * bitsPerPixel + 31) / 32 * 4;
    return pitch > 0x7FFFFFFF ? -1 : pitch;
}

// The block stays below 2 GiB so that every offset into it fits the int32 fields.
constexpr std::int64_t kLargestBlock = 0x7FFFFFFF;

}  // namespace

MemoryPixelSurface::~MemoryPixelSurface() { FreeBlock(); }

// Height, depth and pitch keep their old values, so a null m_pixels is what marks the surface as
// empty.
void MemoryPixelSurface::FreeBlock() {
    if (m_pixels) GlobalFree(m_pixels);
    m_pixels = nullptr;
    m_colourKey = -1;
    m_width = 0;
    m_allocatedSize = 0;
}

std::int32_t MemoryPixelSurface::Create(std::int32_t width, std::int32_t height,
                                        std::int32_t bitsPerPixel) {
    FreeBlock();
    // The depth must fit the uint8 field it is stored in, hence the limit of 255.
    if (width <= 0 || height <= 0 || bitsPerPixel < 8 || bitsPerPixel > 255) return 1;
    const std::int64_t pitch = RowPitch(width, bitsPerPixel);
    const std::int64_t size = pitch * height;
    // A pitch of -1 makes size negative, which would pass the size test, so the pitch is tested as
    // well.
    if (pitch < 0 || size > kLargestBlock) return 2;
    // GMEM_FIXED makes the returned handle the address itself. The block is not zeroed, so the
    // pixels are undefined until written.
    m_pixels = static_cast<std::uint8_t*>(
        kept_address_space::Retrying([size] { return GlobalAlloc(GMEM_FIXED, static_cast<SIZE_T>(size)); }));
    if (!m_pixels) return 2;
    m_bitsPerPixel = static_cast<std::uint8_t>(bitsPerPixel);
    m_width = width;
    m_height = height;
    m_pitch = static_cast<std::int32_t>(pitch);
    m_allocatedSize = static_cast<std::int32_t>(size);
    m_clipRect = RECT{0, 0, width, height};
    return 0;
}

// A block that is large enough is reused, with the colour key kept; otherwise Create replaces it
// and the key is lost. At 32 bits, 640x480 takes 1,228,800 bytes, so shrinking to 320x240 and
// growing back needs no allocation. Existing pixels are not rearranged for the new pitch, so the
// picture must be drawn again. An unchanged size also leaves the clip rectangle alone.
std::int32_t MemoryPixelSurface::Resize(std::int32_t width, std::int32_t height) {
    if (!m_pixels || width <= 0 || height <= 0) return 1;
    if (width == m_width && height == m_height) return 0;
    const std::int64_t pitch = RowPitch(width, m_bitsPerPixel);
    if (pitch < 0 || pitch * height > m_allocatedSize) return Create(width, height, m_bitsPerPixel);
    m_width = width;
    m_height = height;
    m_pitch = static_cast<std::int32_t>(pitch);
    m_clipRect = RECT{0, 0, width, height};
    return 0;
}

std::uint8_t* MemoryPixelSurface::Row(std::int32_t y) {
    // The unsigned comparison also rejects negative rows, since -1 becomes 0xFFFFFFFF.
    if (!m_pixels || static_cast<std::uint32_t>(y) >= static_cast<std::uint32_t>(m_height))
        return nullptr;
    return m_pixels + static_cast<std::int64_t>(y) * m_pitch;
}

std::int32_t MemoryPixelSurface::GetPixel(std::int32_t x, std::int32_t y) {
    if (!m_pixels || x < 0 || y < 0 || x >= m_width || y >= m_height) return -1;
    const std::uint8_t* row = Row(y);
    switch (m_bitsPerPixel) {
    case 8:
        return row[x];
    case 16:
        return reinterpret_cast<const std::uint16_t*>(row)[x];
    case 32:
        return static_cast<std::int32_t>(reinterpret_cast<const std::uint32_t*>(row)[x]);
    default:
        return -1;
    }
}

std::int32_t MemoryPixelSurface::SetColourKeyRgb(std::int32_t r, std::int32_t g, std::int32_t b) {
    r &= 0xFF;
    g &= 0xFF;
    b &= 0xFF;
    switch (m_bitsPerPixel) {
    case 8:
        // At 8 bits the red argument is the raw key value; green and blue are ignored.
        m_colourKey = r;
        return 0;
    case 16:
        // Packed as 5-6-5: 255, 0, 255 becomes 31 << 11 | 31, which is 0xF81F.
        m_colourKey = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
        return 0;
    case 32:
        m_colourKey = (r << 16) | (g << 8) | b;
        return 0;
    default:
        return m_colourKey == -1 ? 1 : 0;
    }
}

std::int32_t MemoryPixelSurface::SetColourKeyFromPixel(std::int32_t x, std::int32_t y) {
    // A pixel that cannot be read also removes the previous key.
    m_colourKey = GetPixel(x, y);
    return m_colourKey == -1 ? 1 : 0;
}

VideoFrameSurface::VideoFrameSurface(DirectDrawDevice* device) {
    if (device) CurrentDirectDrawDevice = device;
    // The device is fixed here; Create keeps using it even if another becomes current later.
    m_device = CurrentDirectDrawDevice;
}

VideoFrameSurface::~VideoFrameSurface() { ReleaseSurface(); }

void VideoFrameSurface::ReleaseSurface() {
    if (m_surface) m_surface->Release();
    m_surface = nullptr;
    // The address points into the surface, so it is dropped with it and never freed separately.
    m_memory = nullptr;
    m_formatCode = 0;
}

std::int32_t VideoFrameSurface::Create(std::int32_t width, std::int32_t height) {
    ReleaseSurface();
    if (!m_device || width < 1 || height < 1) return 1;
    IDirectDraw7* directDraw = m_device->DirectDraw();
    if (!directDraw) return 2;
    DDSURFACEDESC2 desc = {};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    // System memory is requested because m_memory goes on being used after the lock has ended.
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    desc.dwWidth = static_cast<DWORD>(width);
    desc.dwHeight = static_cast<DWORD>(height);
    // Odd rows of three-byte pixels would not end on a word.
    if ((width & 1) && m_device->m_displayDepth == 24) desc.dwWidth += 1;
    IDirectDrawSurface7* surface = nullptr;
    if (FAILED(directDraw->CreateSurface(&desc, &surface, nullptr)) || !surface) return 3;

    DDSURFACEDESC2 locked = {};
    locked.dwSize = sizeof(locked);
    if (FAILED(surface->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr)) || !locked.lpSurface) {
        surface->Release();
        return 4;
    }
    // Members are set once both the creation and the lock have succeeded, so a failure leaves the
    // object without a surface.
    m_surface = surface;
    m_pitch = locked.lPitch;
    m_memory = static_cast<std::uint8_t*>(locked.lpSurface);
    surface->Unlock(nullptr);

    // The size asked for is recorded, without the extra column: width 5 on a 24-bit display gives
    // a surface 6 wide but m_width 5.
    m_width = width;
    m_height = height;
    m_clipRect = RECT{0, 0, width, height};
    // locked is a local copy of the description, so its pixel format can still be read after
    // Unlock.
    m_formatCode = ClassifyPixelFormat(nullptr, nullptr, &locked.ddpfPixelFormat);
    if (m_formatCode == kPixelFormatArgb1555) m_formatCode = kPixelFormatRgb555;
    if (m_formatCode == kPixelFormatArgb32) m_formatCode = kPixelFormatXrgb32;
    FillSurfaceRect(m_surface, nullptr, 0, 0, 0, nullptr, 0);
    return 0;
}

std::int32_t VideoFrameSurface::Restore(bool onlyIfLost) {
    if (!m_surface) return 0;
    if (onlyIfLost && m_surface->IsLost() == DD_OK) return 0;
    // Held while Create releases the old surface and sets the new m_memory and m_pitch, so code
    // holding the same lock does not see them change midway. The old frame is not copied: the
    // surface comes back black.
    ScopedLock hold(m_frameLock);
    return Create(m_width, m_height) == 0 ? 0 : 1;
}
