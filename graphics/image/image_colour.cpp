// Colour operations and effects in place (brightness, grey, colour balance, inversion, alpha
// level and balance, blur, mosaic) and the copies from device surfaces through GDI.
#include <ddraw.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "framework/util/kind_taken.h"
#include "framework/util/lookup_report.h"
#include "graphics/compose/blend_tables.h"
#include "graphics/image/direct_draw_backed.h"
#include "graphics/image/effect_kernels.h"
#include "graphics/image/image.h"
#include "graphics/image/kernel_form.h"
#include "graphics/image/pixel_area.h"
#include "graphics/image/pixel_math.h"
#include "graphics/image/plane_kernels.h"
#include "graphics/interfaces/screen_buffer.h"

namespace {

// Changes an image's colours or alpha in place and copies pictures in from device surfaces. Each
// operation clips its rectangle first. 32-bit pixels then go to a kernel, while colour changes on
// 8-bit images mostly rewrite the palette, which is why those refuse a rectangle: one palette
// serves every pixel. Palette edits end in PaletteChanged, except brightness, which keeps a saved
// palette to start from. Result codes differ between methods, so check each one before testing for
// success. The surface copies at the end reuse the blits for pictures held in memory and GDI for
// the rest.
std::uint8_t Multiply(std::uint32_t i, std::uint32_t j) { return g_blendTables.multiply[i][j]; }

// The offset lets negative values index the table. With the ranges the callers check, Balance
// produces -255 to 765, and the table has to cover that span.
std::uint8_t Clamp(std::int32_t v) { return g_blendTables.clamp[v + kClampOffset]; }

// level 0..255 scales towards 0; 256.. moves towards 255 by level - base.
std::uint8_t Level(std::uint32_t level, std::uint32_t base, std::uint32_t v) {
    if (level < base) return Multiply(level, v);
    // k must stay within 0 to 255, since 255 - k indexes the table. The callers' upper limits keep
    // this: 510 with base 255, and 511 with base 256.
    const std::uint32_t k = level - base;
    return static_cast<std::uint8_t>(Multiply(255 - k, v) + k);
}

// Factors are in 128ths, so 128 leaves a value alone and 256 doubles it. Factor 192 with offset
// -20 turns 100 into 150 and then 130.
std::uint8_t Balance(std::int32_t factor, std::int32_t offset, std::uint32_t v) {
    return Clamp(((factor * static_cast<std::int32_t>(v)) >> 7) + offset);
}

// Applies f to the colour bytes of each palette entry; the reserved byte stays.
template <class F>
void MapPaletteColours(const std::uint32_t* from, std::uint32_t* to, F f) {
    // Each entry is read whole before it is written, so from and to may be the same array. The
    // first argument of f names the channel: 2 for bits 16 to 23, 1 for bits 8 to 15, 0 for the
    // low byte.
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t e = from[i];
        to[i] = (e & 0xFF000000u) | (static_cast<std::uint32_t>(f(2, (e >> 16) & 0xFF)) << 16) |
                (static_cast<std::uint32_t>(f(1, (e >> 8) & 0xFF)) << 8) | f(0, e & 0xFF);
    }
}

// Applies f to one byte of every pixel of an area: the alpha byte of 32-bit pixels, the index
// of 8-bit ones.
template <class F>
void MapAreaBytes(std::uint8_t* bits, std::int32_t pitch, std::uint8_t depth, const RECT& area,
                  F f) {
    const std::int32_t bytes = depth / 8;
    const std::int32_t offset = depth == 32 ? 3 : 0;
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
        std::uint8_t* p = bits + static_cast<std::ptrdiff_t>(y) * pitch + area.left * bytes + offset;
        for (std::int32_t x = area.left; x < area.right; ++x, p += bytes) *p = f(*p);
    }
}

}  // namespace

// Common ending for edits that replace the palette for good. The colour table is rewritten so that
// GDI sees the new entries too, and the key is dropped along with the old colours.
void Image::PaletteChanged(const RECT& marked) {
    // The next brightness change starts from the palette as it now is.
    DropSavedPalette();
    WriteColourTable();
    m_colourKey = -1;
    MarkChanged(marked);
}

// Returns 1 on success and 0 on refusal, the reverse of Greyscale and the other operations that
// return codes. Level 255 is neutral, lower levels darken towards black and higher ones blend
// towards white.
std::int32_t Image::ApplyBrightness(std::uint16_t level, const RECT* rect) {
    if (!m_bits || level > 510) return 0;
    RECT area;
    if (m_depth == 32) {
        if (!ClipToOperation(rect, &area)) return 0;
        // Neutral for 32-bit pixels, so nothing is touched or marked, yet it counts as success.
        if (level == 255) return 1;
        const PixelArea32 a(*this, area);
        if (level < 255) {
            KernelScaleColour(a.first, a.pitch, a.width, a.height,
                              static_cast<std::uint8_t>(level));
        } else {
            // The excess over 255 is the strength of the blend with white: level 300 blends by 45.
            KernelBlendColour(a.first, a.pitch, a.width, a.height,
                              static_cast<std::uint8_t>(level - 255), 255, 255, 255);
        }
    } else {
        if (rect || !m_palette) return 0;
        area = m_clipRect;
        // Every change starts from the colours before the first one, so steps do not add up.
        if (!m_savedPalette) {
            m_savedPalette = new (std::nothrow) std::uint32_t[256];
            if (!m_savedPalette) return 0;
            std::memcpy(m_savedPalette, m_palette, 256 * sizeof(std::uint32_t));
        }
        // Level 255 is not skipped here as it is for 32-bit pixels, because the palette may still
        // hold an earlier step and has to be computed again from the saved colours.
        MapPaletteColours(m_savedPalette, m_palette,
                          [&](int, std::uint32_t v) { return Level(level, 255, v); });
        // Calling PaletteChanged instead would drop the saved palette, and the next step would
        // then build on this one.
        WriteColourTable();
    }
    MarkChanged(area);
    return 1;
}

// Returns 0 when done or when there is nothing to change, 1 without pixels, 2 when memory runs out
// and 3 when a rectangle is given for an 8-bit image.
std::int32_t Image::Greyscale(const RECT* rect) {
    if (!m_bits) return 1;
    RECT area;
    if (!ClipToOperation(rect, &area)) return 0;
    if (m_depth == 8) {
        if (rect) return 3;
        if (!m_palette) return 0;
        // Allocated before the palette is touched, so a failure leaves the image as it was.
        std::uint8_t* grey = new (std::nothrow) std::uint8_t[256];
        if (!grey) return 2;
        // Builds a grey ramp as the new palette and a table from old index to grey value. If entry
        // 7 had a grey value of 90, pixels holding 7 will hold 90. The top byte stays with its
        // slot and does not follow the colour.
        for (int i = 0; i < 256; ++i) {
            const std::uint32_t e = m_palette[i];
            grey[i] = static_cast<std::uint8_t>(
                pixel_math::Grey((e >> 16) & 0xFF, (e >> 8) & 0xFF, e & 0xFF));
            m_palette[i] = (e & 0xFF000000u) | GreyEntry(static_cast<std::uint32_t>(i));
        }
        // The new palette applies to the full bitmap, so every pixel has to be remapped, including
        // those outside the clip rectangle.
        const RECT whole = {0, 0, m_width, m_height};
        MapAreaBytes(m_bits, m_pitch, 8, whole, [&](std::uint8_t v) { return grey[v]; });
        delete[] grey;
        PaletteChanged(whole);
        return 0;
    }
    const PixelArea32 a(*this, area);
    // Keyed images use a separate kernel that is given the key; it has no MMX form.
    if (m_colourKey != -1) {
        KernelGreyscaleKeyed(a.first, a.skip, a.width, a.height,
                             static_cast<std::uint32_t>(m_colourKey));
    } else {
        (UseMmxKernels() ? KernelGreyscaleMmx : KernelGreyscale)(a.first, a.skip, a.width,
                                                                 a.height);
    }
    MarkChanged(area);
    return 0;
}

std::int32_t Image::ColourBalance(std::uint16_t rFactor, std::uint16_t gFactor,
                                  std::uint16_t bFactor, std::int16_t rOffset,
                                  std::int16_t gOffset, std::int16_t bOffset, const RECT* rect) {
    if (!m_bits) return 1;
    // These limits, with the offset check below, bound the index into the clamp table, so widening
    // them means widening the table.
    if (rFactor > 256 || gFactor > 256 || bFactor > 256) return 3;
    for (std::int16_t offset : {rOffset, gOffset, bOffset}) {
        if (offset < -255 || offset > 255) return 3;
    }
    RECT area;
    if (!ClipToOperation(rect, &area)) return 0;
    if (m_depth == 8) {
        if (rect) return 2;
        if (!m_palette) return 1;
        // Blue comes first because MapPaletteColours numbers the low byte 0 and the byte at bits
        // 16 to 23 as 2.
        const std::int32_t factors[3] = {bFactor, gFactor, rFactor};
        const std::int32_t offsets[3] = {bOffset, gOffset, rOffset};
        MapPaletteColours(m_palette, m_palette, [&](int k, std::uint32_t v) {
            return Balance(factors[k], offsets[k], v);
        });
        PaletteChanged(m_clipRect);
        return 0;
    }
    const PixelArea32 a(*this, area);
    if (m_colourKey != -1) {
        KernelColourBalanceKeyed(a.first, a.skip, a.width, a.height, rFactor, gFactor, bFactor,
                                 rOffset, gOffset, bOffset,
                                 static_cast<std::uint32_t>(m_colourKey));
    } else {
        (UseMmxKernels() ? KernelColourBalanceMmx : KernelColourBalance)(
            a.first, a.skip, a.width, a.height, rFactor, gFactor, bFactor, rOffset, gOffset,
            bOffset);
    }
    MarkChanged(area);
    return 0;
}

// On an 8-bit image mode 0 inverts the palette and leaves the pixels alone, while any other mode
// inverts the pixel bytes and leaves the palette alone. For 32-bit pixels the mode is passed on to
// the kernel.
std::int32_t Image::Invert(std::uint8_t mode, const RECT* rect) {
    if (!m_bits) return 1;
    RECT area;
    if (!ClipToOperation(rect, &area)) return 0;
    if (m_depth == 8 && mode == 0) {
        if (rect) return 2;
        if (!m_palette) return 1;
        MapPaletteColours(m_palette, m_palette, [](int, std::uint32_t v) { return 255 - v; });
        PaletteChanged(m_clipRect);
        return 0;
    }
    if (m_depth == 8) {
        MapAreaBytes(m_bits, m_pitch, 8, area,
                     [](std::uint8_t v) { return static_cast<std::uint8_t>(255 - v); });
        // The indices have moved, so the old key no longer names the same pixels: those that held
        // 10 now hold 245.
        m_colourKey = -1;
    } else {
        const PixelArea32 a(*this, area);
        if (m_colourKey != -1) {
            KernelInvertKeyed(a.first, a.skip, a.width, a.height, mode,
                              static_cast<std::uint32_t>(m_colourKey));
        } else {
            (UseMmxKernels() ? KernelInvertMmx : KernelInvert)(a.first, a.skip, a.width, a.height,
                                                               mode);
        }
    }
    MarkChanged(area);
    return 0;
}

// Uses base 256, so 0 to 255 scale down and 256 to 511 raise towards 255; at 511 every byte
// becomes 255. An 8-bit image has its pixel bytes changed in the same way. False also covers an
// area that clips to nothing.
bool Image::AlphaLevel(std::uint16_t level, const RECT* rect) {
    if (!m_bits || level > 511) return false;
    RECT area;
    if (!ClipToOperation(rect, &area)) return false;
    // Neither marked nor flagged modified: the caller says what it wants redrawn.
    MapAreaBytes(m_bits, m_pitch, m_depth, area,
                 [&](std::uint8_t v) { return Level(level, 256, v); });
    return true;
}

// Works on the same bytes as AlphaLevel, with the factor in 128ths: factor 64 and offset 10 turn
// 200 into 110.
bool Image::AlphaBalance(std::uint16_t factor, std::int16_t offset, const RECT* rect) {
    if (!m_bits || factor > 256 || offset < -255 || offset > 255) return false;
    RECT area;
    if (!ClipToOperation(rect, &area)) return false;
    // As AlphaLevel: neither marked nor flagged modified.
    MapAreaBytes(m_bits, m_pitch, m_depth, area,
                 [&](std::uint8_t v) { return Balance(factor, offset, v); });
    return true;
}

std::int32_t Image::Blur(std::uint8_t mode, const RECT* rect) {
    if (!m_bits) return 1;
    RECT area;
    if (!ClipToOperation(rect, &area)) return 0;
    const std::int32_t width = area.right - area.left;
    const std::int32_t height = area.bottom - area.top;
    const std::int32_t bytes = m_depth / 8;
    std::uint8_t* first = Row(area.top) + area.left * bytes;
    const std::int32_t failure =
        m_depth == 32 ? KernelBlur3x3(reinterpret_cast<std::uint32_t*>(first),
                                      m_pitch - width * 4, m_pitch, width, height, mode)
                      : KernelPlaneBlur3x3(first, m_pitch, width, height);
    // Kernel failures are shifted up by one so that they cannot be confused with 1, which means no
    // pixels.
    if (failure != 0) return failure + 1;
    // Blending neighbours changes pixel values, so a key that matched before cannot be relied on
    // afterwards.
    m_colourKey = -1;
    MarkChanged(area);
    return 0;
}

std::int32_t Image::Mosaic(std::uint32_t cellSize, std::uint8_t alignment, const RECT* rect) {
    if (!m_bits) return 1;
    // Cells of 0 or 1 pixel would leave the picture as it is, and this counts as success.
    if (cellSize <= 1) return 0;
    RECT area;
    if (!ClipToOperation(rect, &area)) return 0;
    const std::int32_t width = area.right - area.left;
    const std::int32_t height = area.bottom - area.top;
    // A cell larger than the area covers it all anyway; the kernels take a signed size.
    const std::int32_t cell =
        static_cast<std::int32_t>(std::min<std::uint32_t>(cellSize, std::max(width, height)));
    // The limit is applied while the size is still unsigned: 4000000000 on a 40 by 30 area becomes
    // 40, where a direct cast would turn negative.
    const std::int32_t bytes = m_depth / 8;
    std::uint8_t* first = Row(area.top) + area.left * bytes;
    if (m_depth == 32) {
        KernelMosaic(reinterpret_cast<std::uint32_t*>(first), m_pitch - width * 4, m_pitch, width,
                     height, cell, alignment);
    } else {
        KernelPlaneMosaic(first, m_pitch, width, height, cell, alignment);
    }
    m_colourKey = -1;
    MarkChanged(area);
    return 0;
}

std::int32_t Image::BltFromSurface(Surface* source, std::int32_t x, std::int32_t y,
                                   const RECT* sourceRect) {
    return CopyFromDeviceSurface(source, nullptr, x, y, sourceRect);
}

std::int32_t Image::StretchFromSurface(Surface* source, const SIZE* size, std::int32_t x,
                                       std::int32_t y, const RECT* sourceRect) {
    const SIZE whole = {m_width, m_height};
    return CopyFromDeviceSurface(source, size ? size : &whole, x, y, sourceRect);
}

// Picks one of three routes by the kind of source: the ordinary blits for a pixel buffer, the same
// blits on the back buffer for a screen, and GDI for pictures in DirectDraw surfaces.
std::int32_t Image::CopyFromDeviceSurface(Surface* source, const SIZE* size, std::int32_t x,
                                          std::int32_t y, const RECT* sourceRect) {
    if (!m_memoryDc || !m_bits || !source) return 1;
    const SurfaceKind kind = source->Kind();
    // Kinds that cannot be copied stop here. The static_cast further down relies on this, together
    // with the two branches before it, to leave only DirectDraw-backed sources.
    if (!lookup_report::KindOf(source, CopiesFrom(kind))) return 1;
    if (kind == kSurfacePixelBuffer) {
        return size ? StretchBlit(source, size, x, y, sourceRect, false)
                    : Blit(source, x, y, sourceRect, false);
    }
    // The screens shown through a DirectDraw surface or a texture are read from their back
    // buffers, which hold what the surface shows once updated.
    if (kind == kSurfaceDirectDrawScreen || kind == kSurfaceTextureScreen) {
        auto* screen = lookup_report::KindTaken(source, dynamic_cast<ScreenBuffer*>(source));
        // A screen may have no back buffer, or one without pixels; both end in 1 before any
        // drawing.
        Image* backBuffer = screen ? screen->GetImage() : nullptr;
        if (!backBuffer || !backBuffer->Bits()) return 1;
        return size ? StretchBlit(backBuffer, size, x, y, sourceRect, false)
                    : Blit(backBuffer, x, y, sourceRect, false);
    }
    // Pictures in DirectDraw surfaces (images, text bitmaps, textures) are read through the
    // surface's device context.
    IDirectDrawSurface7* surface = static_cast<DirectDrawBacked*>(source)->GetSurface();
    if (!surface) return 1;

    RECT wanted;
    if (sourceRect) {
        wanted = *sourceRect;
    } else {
        source->GetRect(&wanted);
    }
    // The platform copy keeps to the surface's own pixels; its clip rectangle takes no part.
    StretchStep step;
    // A null source means no source clip rectangle is applied. The step is filled only because the
    // clip demands one with a size; the platform copy uses just the two rectangles.
    if (ClipBlitOriented(nullptr, x, y, &wanted, size, size ? &step : nullptr, nullptr, false,
                         false) != 0) {
        return 0;
    }
    HDC dc = nullptr;
    // The device context must be given back, so nothing between here and ReleaseDC may return
    // early.
    if (FAILED(surface->GetDC(&dc)) || !dc) return 2;
    // These refer to the members themselves, so no other blit on this image may run before
    // MarkChanged has read d.
    const RECT& s = m_blitSourceRect;
    const RECT& d = m_blitDestRect;
    if (size) {
        StretchBlt(m_memoryDc, d.left, d.top, d.right - d.left, d.bottom - d.top, dc, s.left,
                   s.top, s.right - s.left, s.bottom - s.top, SRCCOPY);
    } else {
        BitBlt(m_memoryDc, d.left, d.top, d.right - d.left, d.bottom - d.top, dc, s.left, s.top,
               SRCCOPY);
    }
    surface->ReleaseDC(dc);
    // Finishes batched GDI work before the image's pixels are next read or written through m_bits.
    GdiFlush();
    MarkChanged(d);
    return 0;
}
