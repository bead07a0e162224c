/*
 * Holds a copy of one string and draws it into a DirectDraw surface, again whenever the surface is
 * lost. SetText stores string and font and calls Render, which runs RenderUnguarded and discards
 * text and surface if it fails. Anti-aliased fonts and GDI fonts with a nonzero level are blended
 * into a 32-bit DIB section and copied over; a GDI font at level 0 draws straight onto the
 * surface's device context. Restore renders again and then puts back the colour key that rendering
 * replaced.
 */
#include "graphics/text/text_bitmap_image.h"

#include <windows.h>

#include <cstring>
#include <new>

#include "framework/util/lookup_report.h"
#include "graphics/device/direct_draw_device.h"
#include "graphics/image/image.h"
#include "graphics/text/antialias_font.h"
#include "graphics/text/default_font.h"
#include "graphics/text/gdi_font.h"

TextBitmapImage::TextBitmapImage(Font* font, DirectDrawDevice* device) : DirectDrawImage(device) {
    // m_font stays null, so the image follows whatever DefaultFont is at each rendering.
    if (font) DefaultFont = font;
}

TextBitmapImage::~TextBitmapImage() { FreeText(); }

void* TextBitmapImage::DeletingDestructor(std::uint32_t flags) {
    this->~TextBitmapImage();
    if (flags & xm::kDeleteMemory) ::operator delete(this);
    return this;
}

void TextBitmapImage::FreeText() {
    delete[] m_text;
    m_text = nullptr;
}

void TextBitmapImage::ForgetFont(const Font* font) {
    if (font && m_font == font) m_font = nullptr;
}

std::int32_t TextBitmapImage::SetColourKeyRgb(std::int32_t red, std::int32_t green, std::int32_t blue) {
    const std::int32_t result = DirectDrawImage::SetColourKeyRgb(red, green, blue);
    // Kept only when the key was accepted, packed so that 255, 128, 0 becomes 0xFF8000.
    if (result == 0) m_keyColour = ((red & 0xFF) << 16) | ((green & 0xFF) << 8) | (blue & 0xFF);
    return result;
}

std::int32_t TextBitmapImage::SetColourKeyFromPixel(std::int32_t x, std::int32_t y) {
    const std::int32_t result = DirectDrawImage::SetColourKeyFromPixel(x, y);
    // Restore prefers a remembered colour to the key pixel, so the old colour has to go.
    if (result == 0) m_keyColour = -1;
    return result;
}

std::int32_t TextBitmapImage::ClearColourKey() {
    if (m_keyValue == -1 && m_keyColour == -1) return 0;
    const std::int32_t result = DirectDrawImage::ClearColourKey();
    if (result == 0) m_keyColour = -1;
    return result;
}

std::int32_t TextBitmapImage::SetText(const char* text, Font* font) {
    if (!CurrentDirectDrawDevice || !text) return 1;
    // The old string is freed before the new one is read, so text must not be this image's own
    // Text().
    FreeText();
    Free();
    const std::size_t length = std::strlen(text);
    m_text = new (std::nothrow) char[length + 1];
    if (!m_text) return 2;
    std::memcpy(m_text, text, length + 1);
    // A null font keeps the one set earlier.
    if (font) m_font = font;
    const std::int32_t result = Render();
    // Shifted past SetText's own 1 and 2: a Render code of 3 arrives as 5.
    if (result != 0) return result + 2;
    return 0;
}

std::int32_t TextBitmapImage::MakeSurface(std::int32_t width, std::int32_t height) {
    const std::int32_t result = Create(width, height, false, false, nullptr);
    if (result == 0) return 0;
    return result == 1 ? 1 : 2;
}

std::int32_t TextBitmapImage::CopyThroughDc(Image& picture) {
    HDC dc = nullptr;
    if (FAILED(m_surface->GetDC(&dc))) return 3;
    BitBlt(dc, 0, 0, picture.Width(), picture.Height(), picture.MemoryDc(), 0, 0, SRCCOPY);
    if (FAILED(m_surface->ReleaseDC(dc))) return 4;
    return 0;
}

std::int32_t TextBitmapImage::Render() {
    Font* font = m_font ? m_font : DefaultFont;
    std::int32_t result;
    try {
        result = RenderUnguarded(font);
    } catch (...) {
        // Exceptions thrown while measuring or drawing end here as a code, so callers need handle
        // only numbers.
        result = 11;
    }
    if (result != 0) {
        // With the text gone too, a further Render answers 3 until SetText supplies a new string.
        FreeText();
        Free();
    }
    return result;
}

// Drawing steps, answered + 3 by Render: 1 no DIB section, 2 drawing failed, 3 no device
// context, 4 it cannot be given back, 5 the fill failed, 6 the key cannot be set, 7 nor cleared.
std::int32_t TextBitmapImage::RenderUnguarded(Font* font) {
    if (!m_text || !font) return 3;
    const FontKind kind = font->Kind();
    if (!lookup_report::KindOf(font, kind == kFontGdi || kind == kFontAntialias)) return 3;
    std::int32_t size[2] = {0, 0};
    std::int32_t ox = 0;
    std::int32_t oy = 0;
    font->TextExtent(m_text, size, &ox, &oy, true, nullptr);
    const std::uint8_t r = font->background[0];
    const std::uint8_t g = font->background[1];
    const std::uint8_t b = font->background[2];
    const std::uint32_t backgroundValue = (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;

    if (kind == kFontAntialias) {
        RECT box;
        // The box is relative to the pen and may start below zero: left -12 and right 88 make a
        // surface 100 wide with the text drawn at x = 12.
        font->GetRotatedTextBounds(&box, ox, oy, size[0], size[1]);
        const std::int32_t made = MakeSurface(box.right - box.left, box.bottom - box.top);
        if (made != 0) return made;
        Image picture;
        if (picture.Create(Width(), Height(), 32, kImageDibSection) != 0) return 1 + 3;
        // Filled first so that partly covered edge pixels mix with the background, the same colour
        // that becomes the key below.
        picture.FillValue(backgroundValue, nullptr);
        RECT rect;
        std::int32_t pen[2];
        if (font->BlendString(&picture, -box.left, -box.top, m_text, &rect, pen) != 0) return 2 + 3;
        GdiFlush();
        const std::int32_t copied = CopyThroughDc(picture);
        if (copied != 0) return copied + 3;
        if (SetColourKeyRgb(r, g, b) != 0) return 6 + 3;
        return 0;
    }

    // The kind test above and the returning branch leave only GDI fonts here, which the cast
    // relies on.
    auto* gdi = static_cast<GdiFont*>(font);
    const std::int32_t made = MakeSurface(size[0], size[1]);
    if (made != 0) return made;
    // SetBackground overwrites the font's mode and colour, so both are read beforehand and put
    // back after drawing, before the result is tested.
    const std::uint8_t mode = gdi->backgroundMode;
    if (font->level != 0) {
        Image picture;
        if (picture.Create(Width(), Height(), 32, kImageDibSection) != 0) return 1 + 3;
        gdi->SetBackground(0, r, g, b);
        RECT rect;
        std::int32_t pen[2];
        const std::int32_t drawn = font->BlendString(&picture, -ox, -oy, m_text, &rect, pen);
        gdi->SetBackground(mode, r, g, b);
        if (drawn != 0) return 2 + 3;
        GdiFlush();
        const std::int32_t copied = CopyThroughDc(picture);
        if (copied != 0) return copied + 3;
    } else {
        if (FillColour(r, g, b) != 0) return 5 + 3;
        // The text is rebuilt from the string, never refilled.
        m_fillColour = -1;
        HDC dc = nullptr;
        if (FAILED(m_surface->GetDC(&dc))) return 3 + 3;
        gdi->SetBackground(1, 0, 0, 0);
        const std::int32_t drawn = gdi->DrawLines(dc, -ox, -oy, m_text);
        gdi->SetBackground(mode, r, g, b);
        // Given back before the drawing result is looked at, so a failed draw does not leave the
        // surface with its context still out.
        if (FAILED(m_surface->ReleaseDC(dc))) return 4 + 3;
        if (drawn != 0) return 2 + 3;
    }
    // Only mode 1 makes the background transparent; for other modes a key still set is removed.
    if (mode == 1) {
        if (SetColourKeyRgb(r, g, b) != 0) return 6 + 3;
    } else if (ClearColourKey() != 0) {
        return 7 + 3;
    }
    return 0;
}

std::int32_t TextBitmapImage::Restore(bool onlyIfLost) {
    if (!m_surface) return 0;
    if (onlyIfLost && SUCCEEDED(m_surface->IsLost())) return 0;
    // Saved first because Render sets or clears the key itself.
    const std::int32_t keyColour = m_keyColour;
    const std::int32_t keyX = m_keyPixelX;
    const std::int32_t keyY = m_keyPixelY;
    const bool keyed = m_keyValue != -1;
    if (Render() != 0) return 1;
    // The remembered colour wins over the pixel; a key known by neither stays as Render left it.
    if (keyColour != -1) {
        if (SetColourKeyRgb((keyColour >> 16) & 0xFF, (keyColour >> 8) & 0xFF, keyColour & 0xFF) != 0) return 5;
    } else if (keyed && keyX != -1) {
        if (SetColourKeyFromPixel(keyX, keyY) != 0) return 6;
    } else if (!keyed) {
        // A key cleared before the loss stays cleared: rendering alone would key the background.
        if (ClearColourKey() != 0) return 5;
    }
    return 0;
}
