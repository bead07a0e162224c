/*
 * Turns a string and a font into a Direct3D texture and keeps the string, so that the picture can
 * be drawn again when the surface is lost. SetText stores the text and format code and calls
 * Render, which runs RenderUnguarded and drops text and surface on failure; Restore enters at
 * Render with what was stored. RenderUnguarded measures the text, creates the surface, has
 * RenderInto draw, and sets the colour key last. RenderInto picks a route by font kind, font level
 * and whether the format has alpha. Outer layers add an offset to the codes of inner ones, so a
 * new step code must fit those ranges.
 */
#include "graphics/text/texture_text.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "framework/util/kind_taken.h"
#include "framework/util/lookup_report.h"
#include "graphics/compose/pixel_format.h"
#include "graphics/device/direct3d_device.h"
#include "graphics/image/image.h"
#include "graphics/image/plane_kernels.h"
#include "graphics/surfaces/dib_surface_conversion.h"
#include "graphics/surfaces/surface_effects.h"
#include "graphics/surfaces/texture_image.h"
#include "graphics/text/antialias_font.h"
#include "graphics/text/default_font.h"
#include "graphics/text/gdi_font.h"

namespace {

// A drawing step's code for a format with alpha the converters cannot write (13 in all).
constexpr std::int32_t kNoConverter = 9;

// One 8-bit channel placed into a mask of a pixel format.
DWORD PackChannel(std::uint8_t value, DWORD mask) {
    // A channel the format lacks has an empty mask; without this return the search for its lowest
    // set bit would find none.
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    // Scales 0 to 255 onto the mask's own range, with 127 added to round to nearest. For mask
    // 0x7C00 the shift is 10 and top is 31, so 128 becomes (3968 + 127) / 255 = 16, placed as
    // 0x4000.
    const DWORD top = mask >> shift;
    return ((static_cast<DWORD>(value) * top + 127) / 255) << shift;
}

// Writes a 32-bit top-down DIB section (colour and alpha) into locked texture memory.
bool WriteWithAlpha(Image& picture, std::uint8_t* bits, std::int32_t pitch, std::int32_t formatCode) {
    const std::int32_t w = picture.Width();
    const std::int32_t h = picture.Height();
    // The pixels already have the layout of this format. Rows are copied singly because the locked
    // pitch may be wider than w * 4.
    if (formatCode == kPixelFormatArgb32) {
        for (std::int32_t y = 0; y < h; ++y) std::memcpy(bits + y * pitch, picture.Row(y), static_cast<std::size_t>(w) * 4);
        return true;
    }
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // A negative height tells GDI-style readers that the first row in memory is the top one.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const RECT rect = {0, 0, w, h};
    const POINT origin = {0, 0};
    if (formatCode == kPixelFormatArgb1555)
        return ConvertDibTo1555(bits, rect, pitch, &info, picture.Bits(), picture.Pitch(), origin) == 1;
    if (formatCode == kPixelFormatArgb4444)
        return ConvertDibTo4444(bits, rect, pitch, &info, picture.Bits(), picture.Pitch(), origin) == 1;
    return false;
}

}  // namespace

TextureText::TextureText(Direct3DDevice* device) {
    // The device is not kept in the object: SetText and RenderUnguarded read the global, so a
    // device made current later is the one used.
    if (device) CurrentDirect3DDevice = device;
}

TextureText::~TextureText() = default;

void* TextureText::DeletingDestructor(std::uint32_t flags) {
    this->~TextureText();
    // The destructor runs in either case; the flag decides only whether the memory goes too. After
    // that the returned pointer is just an address.
    if (flags & xm::kDeleteMemory) ::operator delete(this);
    return this;
}

float TextureText::TexCoordU(std::int32_t x) const { return TextureCoordinate(x, m_width, m_textWidth); }
float TextureText::TexCoordV(std::int32_t y) const { return TextureCoordinate(y, m_height, m_textHeight); }

// The old text and surface are given up before the new text is copied, so a failure from there on
// does not bring the old picture back. A null font leaves m_font as it stands, and RenderUnguarded
// falls back to DefaultFont when that is null.
std::int32_t TextureText::SetText(std::int32_t formatCode, const char* text, Font* font) {
    if (!CurrentDirectDrawDevice || !text || !CurrentDirect3DDevice) return 1;
    FreeText();
    Free();
    const std::size_t length = std::strlen(text);
    m_text = new (std::nothrow) char[length + 1];
    if (!m_text) return 2;
    std::memcpy(m_text, text, length + 1);
    if (font) m_font = font;
    m_formatCode = formatCode;
    const std::int32_t result = Render();
    // The offset keeps Render's codes apart from the 1 and 2 above: a missing texture format, 2
    // there, comes out as 4.
    return result != 0 ? result + 2 : 0;
}

std::int32_t TextureText::Restore(bool onlyIfLost) {
    if (!m_surface) return 0;
    // IsLost succeeds while the surface is still usable. With onlyIfLost false the text is drawn
    // again regardless, for instance after the font has changed.
    if (onlyIfLost && SUCCEEDED(m_surface->IsLost())) return 0;
    return Render() != 0 ? 1 : 0;
}

std::int32_t TextureText::Render() {
    std::int32_t result;
    try {
        result = RenderUnguarded();
    } catch (...) {
        result = 13;
    }
    // The text goes as well as the surface, so a failed render cannot be retried through Restore;
    // SetText has to be called again.
    if (result != 0) {
        FreeText();
        Free();
        m_textWidth = m_textHeight = 0;
    }
    return result;
}

std::int32_t TextureText::RenderUnguarded() {
    Font* font = m_font ? m_font : DefaultFont;
    if (!m_text || !font) return 1;
    const FontKind kind = font->Kind();
    if (!lookup_report::KindOf(font, kind == kFontGdi || kind == kFontAntialias)) return 1;
    Direct3DDevice* device = CurrentDirect3DDevice;
    const DDPIXELFORMAT* format = device ? device->TextureFormatFor(m_formatCode) : nullptr;
    if (!format) return 2;
    // Held across Create and put back after it, because RenderInto reads m_formatCode to choose
    // its route and converter.
    const std::int32_t formatCode = m_formatCode;
    std::int32_t size[2] = {0, 0};
    std::int32_t ox = 0;
    std::int32_t oy = 0;
    font->TextExtent(m_text, size, &ox, &oy, true, nullptr);
    // Drawing starts at the negated origin so that parts reaching left of or above it stay inside
    // the surface: an ox of -3 starts the text at x = 3.
    std::int32_t x = -ox;
    std::int32_t y = -oy;
    // This kind can be rotated, so the box around the turned text replaces the plain extent. A box
    // from -5 to 40 gives a width of 45 and a start at x = 5.
    if (kind == kFontAntialias) {
        RECT box;
        font->GetRotatedTextBounds(&box, ox, oy, size[0], size[1]);
        size[0] = box.right - box.left;
        size[1] = box.bottom - box.top;
        x = -box.left;
        y = -box.top;
    }
    const TextureSize texture = TextureSizeFor(size[0], size[1], *device);
    const std::int32_t made = Create(texture.width, texture.height, false, true, format);
    if (made != 0) return made + 2;
    m_formatCode = formatCode;
    // The size of the text, not of the texture: the two differ when the texture is rounded up or
    // the text is scaled down.
    m_textWidth = size[0];
    m_textHeight = size[1];

    std::int32_t drawn;
    if (texture.tooLarge) {
        DirectDrawImage full;
        const std::int32_t fullMade = full.Create(size[0], size[1], false, true, format);
        if (fullMade != 0) return fullMade + 2;
        drawn = RenderInto(full.GetSurface(), size[0], size[1], font, x, y, *format);
        // Null rectangles make the blit stretch the whole full-size picture over the whole
        // texture.
        if (drawn == 0 && FAILED(m_surface->Blt(nullptr, full.GetSurface(), nullptr, DDBLT_WAIT, nullptr))) return 15;
    } else {
        drawn = RenderInto(m_surface, size[0], size[1], font, x, y, *format);
    }
    if (drawn != 0) return drawn + 4;

    const std::uint8_t r = font->background[0];
    const std::uint8_t g = font->background[1];
    const std::uint8_t b = font->background[2];
    const bool isGdi = lookup_report::KindTaken(font, font->Kind()) == kFontGdi;
    // A GDI font decides by its background mode, any other font by the format: codes below 64 have
    // no alpha and need a key to make the background transparent. The key is the same background
    // colour that RenderInto fills with, so the two must change together.
    const bool keyed = isGdi ? static_cast<GdiFont*>(font)->backgroundMode == 1 : formatCode < 64;
    if (keyed) {
        if (SetColourKeyRgb(r, g, b) != 0) return 8 + 4;
    } else if (isGdi) {
        ClearColourKey();
    }
    return 0;
}

// Three routes: a GDI font at a nonzero level into alpha goes to RenderGdiWithAlpha; other text
// not at GDI level 0 is drawn into a 32-bit picture and transferred; GDI level 0 draws straight on
// the surface.
std::int32_t TextureText::RenderInto(IDirectDrawSurface7* target, std::int32_t w, std::int32_t h, Font* font,
                                     std::int32_t x, std::int32_t y, const DDPIXELFORMAT& format) {
    const bool withAlpha = m_formatCode >= 64;
    const std::uint8_t r = font->background[0];
    const std::uint8_t g = font->background[1];
    const std::uint8_t b = font->background[2];
    const std::uint32_t backgroundValue = (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
    RECT rect;
    std::int32_t pen[2];
    auto copyByDc = [&](Image& picture) -> std::int32_t {
        HDC dc = nullptr;
        if (FAILED(target->GetDC(&dc))) return 3;
        // Going through device contexts lets GDI convert the 32-bit pixels to the surface's
        // format.
        BitBlt(dc, 0, 0, w, h, picture.MemoryDc(), 0, 0, SRCCOPY);
        if (FAILED(target->ReleaseDC(dc))) return 4;
        return 0;
    };
    auto writeLocked = [&](Image& picture) -> std::int32_t {
        DDSURFACEDESC2 locked = {};
        locked.dwSize = sizeof(locked);
        if (FAILED(target->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr))) return 6;
        const bool written =
            WriteWithAlpha(picture, static_cast<std::uint8_t*>(locked.lpSurface), locked.lPitch, m_formatCode);
        // Unlocked before the conversion result is looked at, so a format without a converter does
        // not leave the surface locked.
        if (FAILED(target->Unlock(nullptr))) return 7;
        return written ? 0 : kNoConverter;
    };

    const bool isGdi = lookup_report::KindTaken(font, font->Kind()) == kFontGdi;
    const bool gdiLevel0 = isGdi && font->level == 0;
    if (withAlpha && isGdi && !gdiLevel0)
        return RenderGdiWithAlpha(target, w, h, *static_cast<GdiFont*>(font), x, y, format);
    if (!gdiLevel0) {
        Image picture;
        if (picture.Create(w, h, 32, kImageDibSection) != 0) return 1;
        if (withAlpha) {
            if (font->effect == 0) picture.FillValue(0, nullptr);
            if (font->DrawString(&picture, x, y, m_text, &rect, pen) != 0) return 2;
            // GDI may still hold batched drawing; it must be finished before the picture's memory
            // is read directly.
            GdiFlush();
            return writeLocked(picture);
        }
        // Blending mixes the glyph edges with what is already there, so the background colour has
        // to be laid first.
        picture.FillValue(backgroundValue, nullptr);
        std::int32_t blended;
        if (isGdi) {
            auto* gdi = static_cast<GdiFont*>(font);
            const std::uint8_t mode = gdi->backgroundMode;
            gdi->SetBackground(0, r, g, b);
            blended = font->BlendString(&picture, x, y, m_text, &rect, pen);
            // The font is shared with its other users, so its mode is put back before the result
            // is checked.
            gdi->SetBackground(mode, r, g, b);
        } else {
            blended = font->BlendString(&picture, x, y, m_text, &rect, pen);
        }
        if (blended != 0) return 2;
        GdiFlush();
        return copyByDc(picture);
    }

    // GDI at level 0 draws on the texture itself. GDI clears the alpha of what it draws, so in a
    // format with alpha the background is laid opaque and the alpha bits are flipped after.
    auto* gdi = static_cast<GdiFont*>(font);
    DDBLTFX fx = {};
    fx.dwSize = sizeof(fx);
    // A colour fill takes a raw pixel in the surface's own format, hence the packing by its masks.
    fx.dwFillColor = PackChannel(r, format.dwRBitMask) | PackChannel(g, format.dwGBitMask) |
                     PackChannel(b, format.dwBBitMask) | (withAlpha ? format.dwRGBAlphaBitMask : 0);
    if (FAILED(target->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx))) return 5;
    HDC dc = nullptr;
    if (FAILED(target->GetDC(&dc))) return 3;
    const std::uint8_t mode = gdi->backgroundMode;
    gdi->SetBackground(1, 0, 0, 0);
    const std::int32_t drawn = gdi->DrawLines(dc, x, y, m_text);
    // The font's settings and the device context are both given back before drawn is tested, so a
    // failed drawing leaves neither changed nor held.
    gdi->SetBackground(mode, r, g, b);
    if (FAILED(target->ReleaseDC(dc))) return 4;
    if (drawn != 0) return 2;
    if (!withAlpha) return 0;
    DDSURFACEDESC2 locked = {};
    locked.dwSize = sizeof(locked);
    if (FAILED(target->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr))) return 6;
    // The whole surface was laid opaque, so all of it is flipped, not only the text's part:
    // what lies beyond the text in a larger texture ends up clear like the text's background.
    const RECT whole = {0, 0, static_cast<LONG>(locked.dwWidth), static_cast<LONG>(locked.dwHeight)};
    // In a 1555 format a background pixel goes from alpha 1 to 0, and a pixel GDI drew goes from 0
    // to 1.
    InvertSurfaceMemory(kInvertAlpha, m_formatCode, static_cast<std::uint8_t*>(locked.lpSurface), locked.lPitch,
                        &whole, nullptr);
    if (FAILED(target->Unlock(nullptr))) return 7;
    return 0;
}

std::int32_t TextureText::RenderGdiWithAlpha(IDirectDrawSurface7* target, std::int32_t w, std::int32_t h,
                                             GdiFont& font, std::int32_t x, std::int32_t y,
                                             const DDPIXELFORMAT& format) {
    if (font.effect != 0) {
        Image picture;
        if (picture.Create(w, h, 32, kImageDibSection) != 0) return 2;
        RECT rect;
        std::int32_t pen[2];
        if (font.DrawString(&picture, x, y, m_text, &rect, pen) != 0) return 2;
        GdiFlush();
        HDC dc = nullptr;
        if (FAILED(target->GetDC(&dc))) return 3;
        BitBlt(dc, 0, 0, w, h, picture.MemoryDc(), 0, 0, SRCCOPY);
        if (FAILED(target->ReleaseDC(dc))) return 4;
    } else {
        DDBLTFX fx = {};
        fx.dwSize = sizeof(fx);
        // The alpha bits stay zero here, so whatever the plane does not cover remains transparent.
        // Colour is uniform, and the glyph shapes come from the alpha alone.
        fx.dwFillColor = PackChannel(font.colour[0], format.dwRBitMask) | PackChannel(font.colour[1], format.dwGBitMask) |
                         PackChannel(font.colour[2], format.dwBBitMask);
        if (FAILED(target->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx))) return 5;
    }
    const std::int32_t formatCode = m_formatCode;
    return font.WithAlphaPlane(m_text, [&](const std::uint8_t* plane, std::int32_t pitch, std::int32_t width,
                                           std::int32_t height) -> std::int32_t {
        DDSURFACEDESC2 locked = {};
        locked.dwSize = sizeof(locked);
        if (FAILED(target->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr))) return 6;
        // The plane has its own size, so the copy is cut to the smaller of the two: a plane 70
        // wide into a w of 64 writes 64 columns.
        WriteAlphaPlane(static_cast<std::uint32_t>(formatCode), static_cast<std::uint8_t*>(locked.lpSurface), 0, 0,
                        std::min(width, w), std::min(height, h), locked.lPitch, plane, 0, 0, pitch);
        if (FAILED(target->Unlock(nullptr))) return 7;
        return 0;
    });
}
