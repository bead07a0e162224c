/*
 * Draws text a whole line at a time with TextOutA, either straight onto a DC (DrawLines) or into
 * pictures by way of an 8-bit mask. For pictures, MakeMask measures the text, allocates the mask
 * and has RedrawMask paint it with a temporary GdiFont; BlendString, DrawString and WithAlphaPlane
 * then treat the mask as one large glyph and colour it or hand it on. The setters change logFont
 * and rebuild the GDI font through CreateFont, and the drawing methods answer 1 until a font
 * exists.
 */
#include "graphics/text/gdi_font.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "graphics/image/pixel_buffer.h"
#include "graphics/image/plane_kernels.h"
#include "graphics/text/glyph_draw.h"
#include "graphics/text/glyph_maths.h"
#include "graphics/text/text_syntax.h"

namespace {

// Calls f(start, length) for each "\n"-separated line, measured in place (script lines are
// longer than any fixed buffer); a lead byte before the terminator ends the text.
template <typename F>
void ForEachLine(const char* text, F f) {
    const char* start = text;
    const char* cursor = text;
    for (;;) {
        // Remembers where the token began, so the length passed to f leaves out the line break
        // itself. "ab\nc" gives lengths 2 and 1; empty text, or a break at the very end, still
        // gives a line of length 0.
        const char* before = cursor;
        const TextToken token = NextTextToken(&cursor, false);
        if (token.kind == TextTokenKind::End) {
            f(start, static_cast<int>(before - start));
            return;
        }
        if (token.kind == TextTokenKind::LineBreak) {
            f(start, static_cast<int>(before - start));
            start = cursor;
        }
    }
}

// The mask as a glyph, to reuse the glyph primitives.
Glyph MaskGlyph(PixelBuffer& mask, std::int32_t width, std::int32_t height) {
    // The glyph borrows the mask's bits and owns nothing. A later RedrawMask on the same mask
    // therefore changes what this glyph shows, which the drawing methods rely on.
    Glyph g;
    g.bits = mask.Bits();
    g.pitch = mask.Pitch();
    g.width = width;
    g.height = height;
    return g;
}

// The soft one-pixel outline of the text in a mask: the mask's inner (w - 2) x (h - 2) spread
// over the whole w x h, into new bits the caller frees.
bool MaskOutline(const Glyph& mask, Glyph* outline) {
    *outline = mask;
    // With effect 2 TextExtent adds 2 to each dimension while the plain text is painted at the
    // mask's top left, so the text itself fills only the inner size. The lower bound of 1 keeps
    // the size positive for empty text.
    outline->width = std::max(mask.width - 2, 1);
    outline->height = std::max(mask.height - 2, 1);
    outline->bits = new (std::nothrow) std::uint8_t[mask.pitch * outline->height];
    if (outline->bits == nullptr) {
        return false;
    }
    // The pitch stays the mask's, so the rows can be copied as one block. SoftOutline works on
    // this copy because the callers still need the plain mask.
    std::memcpy(outline->bits, mask.bits, mask.pitch * outline->height);
    if (!SoftOutline(*outline, 512, 1, 6553)) {
        delete[] outline->bits;
        return false;
    }
    return true;
}

COLORREF Colour(const std::uint8_t rgb[3]) {
    return RGB(rgb[0], rgb[1], rgb[2]);
}

}  // namespace

// Width, height and offsets are in target pixels, while the buffer is scale times larger each way.
// After RedrawMask has reduced it, the usable plane is the top left width x height of the buffer,
// still at the full buffer's pitch.
struct GdiFont::Mask {
    PixelBuffer buffer;
    std::int32_t width = 0;   // measured size
    std::int32_t height = 0;
    std::int32_t offsetX = 0;
    std::int32_t offsetY = 0;
    std::int32_t scale = 1;
    RECT box{0, 0, 0, 0};  // where the measured text lies in the target
};

GdiFont::~GdiFont() {
    // RedrawMask's temporary painter also depends on this to give back its font and DC.
    ReleaseGdiObjects();
}

void GdiFont::ReleaseGdiObjects() {
    ReleaseMainFont();
}

std::int32_t GdiFont::CreateFont() {
    const std::int32_t code = CreateSelected(logFont, &font, &dc);
    // CreateSelected would leave the previous font in place; dropping it here makes font null, so
    // drawing after a failure answers 1 instead of using the old style.
    if (code != 0) {
        ReleaseGdiObjects();
    }
    return code;
}

std::int32_t GdiFont::SetFont(std::int32_t size, bool bold, std::uint8_t italic,
                              const char* face) {
    if (face != nullptr) {
        CopyFaceName(logFont.lfFaceName, face);
    }
    // The height is stored negative whatever the sign of size, which makes GDI match the character
    // height rather than the cell height. SetSize compares in the same form, so 24 and -24 are the
    // same size.
    logFont.lfHeight = -std::abs(size);
    logFont.lfItalic = italic;
    logFont.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    return CreateFont();
}

std::int32_t GdiFont::SetFace(const char* face) {
    if (face == nullptr) {
        return 2;
    }
    return AdoptFace(face) ? CreateFont() : 0;
}

std::int32_t GdiFont::SetSize(std::int32_t size) {
    if (logFont.lfHeight == -std::abs(size)) {
        return 0;
    }
    logFont.lfHeight = -std::abs(size);
    return CreateFont();
}

std::int32_t GdiFont::SetBold(bool bold, std::uint8_t italic) {
    logFont.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    logFont.lfItalic = italic;
    return CreateFont();
}

std::int32_t GdiFont::SetEscapement(std::int32_t angle) {
    if (logFont.lfEscapement == angle) {
        return 0;
    }
    logFont.lfEscapement = angle;
    // GDI's default graphics mode needs orientation and escapement to be equal, so both are set
    // together.
    logFont.lfOrientation = angle;
    return CreateFont();
}

std::int32_t GdiFont::SetOption(std::uint8_t underline, std::uint8_t strikeOut) {
    logFont.lfUnderline = underline;
    logFont.lfStrikeOut = strikeOut;
    return CreateFont();
}

std::int32_t GdiFont::SetOption2(std::uint8_t quality) {
    logFont.lfQuality = quality;
    return CreateFont();
}

void GdiFont::SetBackground(std::uint8_t mode, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    backgroundMode = mode;
    background[0] = r;
    background[1] = g;
    background[2] = b;
}

std::int32_t GdiFont::LineHeight(const char* line, std::int32_t length, SIZE* size) {
    *size = SIZE{0, 0};
    GetTextExtentPoint32A(dc, line, length, size);
    // An empty line has no extent of its own; the font's height is used so that blank lines still
    // take up room.
    if (length == 0 || size->cy == 0) {
        TEXTMETRICA metrics{};
        GetTextMetricsA(dc, &metrics);
        size->cy = metrics.tmHeight;
    }
    return size->cy;
}

std::int32_t GdiFont::TextExtent(const char* text, std::int32_t size[2], std::int32_t* offsetX,
                                 std::int32_t* offsetY, bool withEffect, std::int32_t* count) {
    // Answers 0 lines and leaves all the outputs untouched.
    if (text == nullptr || dc == nullptr) {
        return 0;
    }
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t lines = 0;
    ForEachLine(text, [&](const char* line, int length) {
        SIZE extent;
        // Spacing counts only between lines: three lines of 16 with spacing 4 give 16 + 20 + 20 =
        // 56.
        height += LineHeight(line, length, &extent) + (lines > 0 ? lineSpacing : 0);
        width = std::max<std::int32_t>(width, extent.cx);
        ++lines;
    });
    if (logFont.lfItalic) {
        // Room for the slant of italic letters, which can lean past the measured width; a cell of
        // 24 adds 8. DrawLines widens its background box by the same amount.
        width += CellHeight() / 3;
    }
    std::int32_t ox = 0;
    std::int32_t oy = 0;
    if (withEffect && effect == 1) {
        // The size grows by the shadow's distance, but the offset is set only when the shadow goes
        // left or up. A shadow of (-2, 3) adds 2 and 3 and gives offsets (-2, 0).
        width += std::abs(effectOffsetX);
        height += std::abs(effectOffsetY);
        ox = std::min(effectOffsetX, 0);
        oy = std::min(effectOffsetY, 0);
    } else if (withEffect && effect == 2) {
        width += 2;
        height += 2;
        ox = oy = -1;
    }
    size[0] = width;
    size[1] = height;
    if (offsetX != nullptr) {
        *offsetX = ox;
    }
    if (offsetY != nullptr) {
        *offsetY = oy;
    }
    if (count != nullptr) {
        std::int32_t chars = 0;
        const char* cursor = text;
        for (TextToken t; (t = NextTextToken(&cursor, false)).kind != TextTokenKind::End;) {
            chars += t.kind == TextTokenKind::Character ? 1 : 0;
        }
        *count = chars;
    }
    return lines;
}

std::int32_t GdiFont::DrawLines(HDC target, std::int32_t x, std::int32_t y, const char* text) {
    if (font == nullptr || text == nullptr) {
        return 1;
    }
    HGDIOBJ previous = SelectObject(target, font);
    HBRUSH brush = nullptr;
    // With an effect the same line is written several times, and opaque text would wipe out the
    // copies beneath it. The background is then filled once per line by brush instead, but only
    // for unturned text, where an upright box fits the line.
    if (backgroundMode == 1 || (effect != 0 && logFont.lfEscapement != 0)) {
        SetBkMode(target, TRANSPARENT);
    } else if (effect != 0) {
        brush = CreateSolidBrush(Colour(background));
        SetBkMode(target, TRANSPARENT);
    } else {
        SetBkMode(target, OPAQUE);
        SetBkColor(target, Colour(background));
    }
    std::int32_t stepX = 0;
    std::int32_t stepY = 0;
    LineStep(&stepX, &stepY);
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    ShadowOffset(true, &dx, &dy);
    ForEachLine(text, [&](const char* line, int length) {
        if (brush != nullptr) {
            SIZE extent;
            LineHeight(line, length, &extent);
            RECT box{x, y, x + extent.cx, y + extent.cy};
            // The box grows towards the shadow: dx = -2 moves the left edge, dx = 3 the right one.
            if (effect == 1) {
                (dx < 0 ? box.left : box.right) += dx;
                (dy < 0 ? box.top : box.bottom) += dy;
            } else {
                InflateRect(&box, 1, 1);
            }
            if (logFont.lfItalic) {
                box.right += CellHeight() / 3;
            }
            FillRect(target, &box, brush);
        }
        // The shadow or outline goes down first so that the text in its own colour lies on top.
        if (effect != 0) {
            SetTextColor(target, Colour(effectColour));
            if (effect == 1) {
                TextOutA(target, x + dx, y + dy, line, length);
            } else {
                static const int kAround[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1},
                                                  {0, 1},   {1, -1}, {1, 0},  {1, 1}};
                for (const auto& o : kAround) {
                    TextOutA(target, x + o[0], y + o[1], line, length);
                }
            }
        }
        SetTextColor(target, Colour(colour));
        TextOutA(target, x, y, line, length);
        x += stepX;
        y += stepY;
    });
    if (brush != nullptr) {
        DeleteObject(brush);
    }
    // Puts the DC's own font back, so that this one is not left selected when it is later deleted.
    SelectObject(target, previous);
    return 0;
}

std::int32_t GdiFont::RedrawMask(const char* text, Mask* mask, std::uint8_t maskEffect) {
    // A separate font object carries the scaled height and the mask ink, so this font's settings
    // and GDI objects stay as they are. Text and effect get the same ink, so the mask holds their
    // joined shape.
    GdiFont painter;
    painter.logFont = logFont;
    painter.logFont.lfHeight = logFont.lfHeight * mask->scale;
    painter.lineSpacing = lineSpacing * mask->scale;
    const std::uint8_t ink = mask->scale == 1 ? 255 : 15;
    std::memset(painter.colour, ink, 3);
    std::memset(painter.effectColour, ink, 3);
    painter.effect = maskEffect;
    painter.effectOffsetX = effectOffsetX * mask->scale;
    painter.effectOffsetY = effectOffsetY * mask->scale;
    if (painter.CreateFont() != 0) {
        return 3;
    }
    PixelBuffer& b = mask->buffer;
    std::memset(b.Bits(), 0, static_cast<std::size_t>(b.Pitch()) * b.Height());
    // With an effect the text moves in by the negative offset, so a shadow reaching left or up
    // still lands inside the mask: offset -2 at scale 4 starts the text at 8. Such a mask belongs
    // at the box's corner, one painted without an effect at the pen position.
    const bool shifted = maskEffect != 0;
    if (painter.DrawLines(b.MemoryDc(), shifted ? -mask->offsetX * mask->scale : 0,
                          shifted ? -mask->offsetY * mask->scale : 0, text) != 0) {
        return 3;
    }
    // GDI may hold drawing calls back in a batch; they must be finished before the bits are read
    // directly.
    GdiFlush();
    if (mask->scale != 1) {
        ReducePlane4x4(b.Bits(), b.Pitch(), mask->width, mask->height);
    }
    return 0;
}

std::int32_t GdiFont::MakeMask(const char* text, std::int32_t x, std::int32_t y, Mask* mask,
                              RECT* rect, std::int32_t pen[2]) {
    std::int32_t size[2] = {0, 0};
    // Always measured with the effect, so the one buffer is large enough for a later RedrawMask
    // with or without it.
    TextExtent(text, size, &mask->offsetX, &mask->offsetY, true, nullptr);
    mask->width = std::max(size[0], 1);
    mask->height = std::max(size[1], 1);
    // Smoothing comes from painting at four times the size and reducing: 100 x 20 text is painted
    // at 400 x 80.
    mask->scale = level != 0 ? 4 : 1;
    if (mask->buffer.Create(mask->width * mask->scale, mask->height * mask->scale, 8, true) != 0) {
        return 2;
    }
    mask->box = {x + mask->offsetX, y + mask->offsetY, x + mask->offsetX + mask->width,
                 y + mask->offsetY + mask->height};
    if (rect != nullptr) {
        *rect = mask->box;
    }
    if (pen != nullptr) {
        // The pen ends at the right edge of the whole box, effect included, and keeps y even after
        // several lines. Box and pen are filled in before painting, so they are set even when
        // RedrawMask then fails.
        pen[0] = mask->box.right;
        pen[1] = y;
    }
    // Only the unsmoothed outline is painted into the mask by GDI; the smoothed one is derived
    // from the plain text by MaskOutline.
    return RedrawMask(text, mask, level == 0 && effect == 2 ? 2 : 0);
}

std::int32_t GdiFont::BlendString(PixelBuffer* target, std::int32_t x, std::int32_t y,
                                  const char* text, RECT* rect, std::int32_t pen[2]) {
    if (font == nullptr || target == nullptr || target->Bits() == nullptr || text == nullptr) {
        return 1;
    }
    Mask mask;
    if (const std::int32_t code = MakeMask(text, x, y, &mask, rect, pen)) {
        return code;
    }
    const RECT& box = mask.box;
    if (backgroundMode == 0) {
        target->FillRect(background[0], background[1], background[2], &box, nullptr);
    }
    Glyph glyph = MaskGlyph(mask.buffer, mask.width, mask.height);
    if (level != 0) {
        if (effect == 2) {
            Glyph outline;
            if (!MaskOutline(glyph, &outline)) {
                return 2;
            }
            // The outline glyph starts at the box's corner, one pixel left of and above the pen,
            // while the text is drawn at the pen itself.
            DrawGlyphCoverage(*target, box.left, box.top, outline, EffectColourValue());
            delete[] outline.bits;
        } else if (effect == 1) {
            DrawGlyphCoverage(*target, x + effectOffsetX, y + effectOffsetY, glyph,
                              EffectColourValue());
        }
        DrawGlyphCoverage(*target, x, y, glyph, ColourValue());
        return 0;
    }
    if (effect == 2) {
        DrawGlyphThreshold(*target, box.left, box.top, glyph, EffectColourValue());
        // The mask held the outlined shape; painting it again without the effect lets the same
        // glyph serve for the text drawn below.
        if (RedrawMask(text, &mask, 0) != 0) {
            return 3;
        }
    } else if (effect == 1) {
        DrawGlyphThreshold(*target, x + effectOffsetX, y + effectOffsetY, glyph,
                           EffectColourValue());
    }
    DrawGlyphThreshold(*target, x, y, glyph, ColourValue());
    return 0;
}

std::int32_t GdiFont::DrawString(PixelBuffer* target, std::int32_t x, std::int32_t y,
                                 const char* text, RECT* rect, std::int32_t pen[2]) {
    if (font == nullptr || target == nullptr || target->Bits() == nullptr ||
        target->Depth() != 32 || text == nullptr) {
        return 1;
    }
    Mask mask;
    if (const std::int32_t code = MakeMask(text, x, y, &mask, rect, pen)) {
        return code;
    }
    const RECT& box = mask.box;
    Glyph glyph = MaskGlyph(mask.buffer, mask.width, mask.height);
    // The box gets a solid colour first and the shape comes from the alpha written last, so partly
    // covered edge pixels already have the right colour. With an outline, the surroundings of the
    // text must be in the effect colour.
    const std::uint8_t* fill = effect == 2 ? effectColour : colour;
    target->FillRect(fill[0], fill[1], fill[2], &box, nullptr);
    if (effect == 0) {
        GlyphToAlpha(*target, box.left, box.top, glyph, false);
        return 0;
    }
    if (effect == 1) {
        PaintGlyphColour(*target, x + effectOffsetX, y + effectOffsetY, glyph,
                         EffectColourValue());
        DrawGlyphCoverage(*target, x, y, glyph, ColourValue());
        // The alpha has to cover text and shadow together, so the mask is painted again with both
        // and placed at the box's corner.
        if (RedrawMask(text, &mask, 1) != 0) {
            return 3;
        }
        GlyphToAlpha(*target, box.left, box.top, glyph, false);
        return 0;
    }
    DrawGlyphCoverage(*target, x, y, glyph, ColourValue());
    if (level != 0) {
        Glyph outline;
        if (!MaskOutline(glyph, &outline)) {
            return 3;
        }
        GlyphToAlpha(*target, box.left, box.top, outline, false);
        delete[] outline.bits;
        return 0;
    }
    if (RedrawMask(text, &mask, 2) != 0) {
        return 3;
    }
    GlyphToAlpha(*target, box.left, box.top, glyph, false);
    return 0;
}

std::int32_t GdiFont::WithAlphaPlane(const char* text, const AlphaPlaneUse& use) {
    if (font == nullptr || text == nullptr) {
        return 1;
    }
    Mask mask;
    // Only the shape matters here, so the text is placed at (0, 0) and neither box nor pen is
    // asked for.
    if (const std::int32_t code = MakeMask(text, 0, 0, &mask, nullptr, nullptr)) {
        return code;
    }
    if (effect == 1 || (effect == 2 && level == 0)) {
        if (RedrawMask(text, &mask, effect) != 0) {
            return 3;
        }
    } else if (effect == 2) {
        Glyph outline;
        if (!MaskOutline(MaskGlyph(mask.buffer, mask.width, mask.height), &outline)) {
            return 2;
        }
        // For empty text the mask is 2 wide, the inner size is held at 1, and one pixel added on
        // each side makes 3; the minimum keeps the plane within the measured size.
        const std::int32_t code = use(outline.bits, outline.pitch, std::min(outline.width, mask.width),
                                      std::min(outline.height, mask.height));
        delete[] outline.bits;
        return code;
    }
    // The bits belong to the local mask, so use must finish with them before it returns. Its
    // answer is passed on as the result.
    return use(mask.buffer.Bits(), mask.buffer.Pitch(), mask.width, mask.height);
}
