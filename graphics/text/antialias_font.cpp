/*
 * Renders text from GDI glyph outlines into pixel buffers, plain or with a shadow, an outline or a
 * gradient. The setters edit logFont and the effect state; they flush the glyph cache when a
 * change is not part of its key, and call CreateFont when the GDI font itself must change. Drawing
 * goes through WalkText, which splits the string into tokens and hands each character to a lambda
 * that takes a glyph from HeldGlyph, draws it, moves the pen and releases it. GetGlyph tries the
 * cache before MakeGlyph renders, while picture characters come from m_pictures. CreateFont must
 * have succeeded before text is measured or drawn.
 */
#include "graphics/text/antialias_font.h"

#include <algorithm>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <new>

#include "graphics/image/image.h"
#include "graphics/text/glyph_maths.h"
#include "graphics/text/glyph_source.h"
#include "graphics/text/picture_glyph_set.h"
#include "graphics/text/text_syntax.h"

namespace {

class RealGlyphSource final : public GlyphSource {
public:
    DWORD GlyphOutline(HDC dc, UINT code, UINT format, GLYPHMETRICS* metrics, DWORD size,
                       void* buffer, const MAT2* matrix) override {
        return GetGlyphOutlineA(dc, code, format, metrics, size, buffer, matrix);
    }
    BOOL TextExtent(HDC dc, const char* text, int length, SIZE* size) override {
        return GetTextExtentPoint32A(dc, text, length, size);
    }
};

// Drops the 16 fraction bits of a fixed-point product. The shift rounds down, not towards zero: 1
// gives 0 but -1 gives -1, so negating before or after it can differ by one pixel.
std::int32_t Shift16(std::int64_t v) {
    return static_cast<std::int32_t>(v >> 16);
}

// The one or two bytes of a character code.
int CodeBytes(std::uint32_t code, char bytes[2]) {
    // The high byte goes first, as GDI expects a double-byte character: 0x8140 becomes 0x81, 0x40.
    if (code > 0xFF) {
        bytes[0] = static_cast<char>(code >> 8);
        bytes[1] = static_cast<char>(code);
        return 2;
    }
    bytes[0] = static_cast<char>(code);
    return 1;
}

}  // namespace

// One stateless object serves every font that uses it, so a font must not delete its m_source.
GlyphSource& GdiGlyphSource() {
    static RealGlyphSource source;
    return source;
}

AntialiasFont::AntialiasFont() : m_source(&GdiGlyphSource()) { ForgetWidths(); }

AntialiasFont::~AntialiasFont() {
    delete m_pictures;
    ReleaseGdiObjects();
    m_gradient.Free();
    m_cache.Flush();
}

void AntialiasFont::ReleaseRegularFont() {
    // The DC goes first, because GDI does not delete a font that is still selected into a DC.
    if (regularDc != nullptr) {
        DeleteDC(regularDc);
        regularDc = nullptr;
    }
    if (regularFont != nullptr) {
        DeleteObject(regularFont);
        regularFont = nullptr;
    }
}

void AntialiasFont::ReleaseGdiObjects() {
    // The stored widths were measured with the DCs released below, so they go with them.
    ForgetWidths();
    ReleaseRegularFont();
    ReleaseMainFont();
}

// Builds the GDI fonts and DCs from logFont and works out the baseline offset that MakeGlyph adds
// to each glyph. Returns 0 on success; on failure both fonts are released, not just the one that
// failed.
std::int32_t AntialiasFont::CreateFont() {
    ForgetWidths();
    // Bold text also needs the regular font, because MeasureCharWidth derives bold widths from
    // regularDc. At normal weight that second font is dropped.
    if (logFont.lfWeight == FW_BOLD) {
        LOGFONTA regular = logFont;
        regular.lfWeight = FW_NORMAL;
        if (const std::int32_t code = CreateSelected(regular, &regularFont, &regularDc)) {
            ReleaseGdiObjects();
            return code;
        }
    } else {
        ReleaseRegularFont();
    }
    if (const std::int32_t code = CreateSelected(logFont, &font, &dc)) {
        ReleaseGdiObjects();
        // Code 1 becomes 2 for the main font, so a caller can tell it from code 1 for the regular
        // font made above.
        return code == 1 ? 2 : code;
    }
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    std::int32_t ascent = metrics.tmAscent;
    OUTLINETEXTMETRICA outline{};
    // Outline metrics are asked for only when the font has internal leading. The call fails for
    // fonts that are not outline fonts, and tmAscent then stays in use.
    if (metrics.tmInternalLeading > 0 && GetOutlineTextMetricsA(dc, sizeof(outline), &outline)) {
        ascent = outline.otmAscent;
    }
    std::int32_t c = 0;
    // Turns the upright baseline offset (0, ascent) with the text. An index 128 steps away gives
    // the sine in place of the cosine, as in MakeGlyph, so at a quarter turn the ascent moves from
    // baselineY into baselineX. Angle index 0, or an index that TableCos refuses, keeps the
    // upright offset.
    const std::int32_t k = AngleIndex(logFont.lfOrientation);
    if (k != 0 && TableCos(k + 128, &c)) {
        std::int32_t cosK = 0;
        TableCos(k, &cosK);
        // Negated before the shift, as every turned offset is.
        baselineX = Shift16(-(static_cast<std::int64_t>(ascent) * c));
        baselineY = Shift16(static_cast<std::int64_t>(ascent) * cosK);
    } else {
        baselineX = 0;
        baselineY = ascent;
    }
    return 0;
}

std::int32_t AntialiasFont::SetFont(std::int32_t size, bool bold, std::uint8_t italic,
                                    const char* face) {
    // The cache key holds size, bold and italic but not the face, so a flush is needed only when a
    // face is given. Glyphs of the former size or style may stay, as their keys differ.
    if (face != nullptr) {
        m_cache.Flush();
        CopyFaceName(logFont.lfFaceName, face);
    }
    // GDI reads a negative lfHeight as character height without internal leading, so 24 and -24
    // both ask for the same font here.
    const std::int32_t height = -std::abs(size);
    if (logFont.lfHeight != height) {
        logFont.lfHeight = height;
        // The gradient table has CellHeight() entries, so it must follow the new height. If the
        // rebuild fails, SetGradient turns the gradient off and text is drawn in its flat colour;
        // the font is still created.
        if (gradientEnabled) {
            SetGradient(true, gradientTop, gradientBottom, true);
        }
    }
    logFont.lfItalic = italic;
    logFont.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    return CreateFont();
}

std::int32_t AntialiasFont::SetFace(const char* face) {
    if (face == nullptr) {
        return 3;
    }
    // False from AdoptFace ends the call with success, keeping both the cached glyphs and the GDI
    // font.
    if (!AdoptFace(face)) {
        return 0;
    }
    m_cache.Flush();
    return CreateFont();
}

std::int32_t AntialiasFont::SetSize(std::int32_t size) {
    const std::int32_t height = -std::abs(size);
    if (logFont.lfHeight == height) {
        return 0;
    }
    logFont.lfHeight = height;
    if (gradientEnabled) {
        SetGradient(true, gradientTop, gradientBottom, true);
    }
    return CreateFont();
}

std::int32_t AntialiasFont::SetBold(bool bold, std::uint8_t italic) {
    const LONG weight = bold ? FW_BOLD : FW_NORMAL;
    // No flush is needed below, because weight and italic are both part of the glyph key.
    if (logFont.lfWeight == weight && logFont.lfItalic == italic) {
        return 0;
    }
    logFont.lfWeight = weight;
    logFont.lfItalic = italic;
    return CreateFont();
}

std::int32_t AntialiasFont::SetEscapement(std::int32_t angle) {
    if (logFont.lfEscapement == angle) {
        return 0;
    }
    // Cached glyphs carry turned bitmaps and advances, and the angle is not in their key.
    m_cache.Flush();
    logFont.lfEscapement = angle;
    logFont.lfOrientation = angle;
    // Picture glyphs live outside m_cache, so their set has to be told of the angle separately.
    if (m_pictures != nullptr) {
        m_pictures->Reorient(angle);
    }
    return CreateFont();
}

void AntialiasFont::SetLevel(std::uint8_t newLevel) {
    if (level == newLevel) {
        return;
    }
    // The level is not in the glyph key, so glyphs made at the old level would still be found. The
    // GDI font does not depend on it and is kept.
    m_cache.Flush();
    level = newLevel;
}

// Capacity 0 turns caching off, which also changes ownership: GetGlyph then returns glyphs that
// belong to the caller.
void AntialiasFont::SetGlyphCacheCapacity(std::uint32_t n) {
    m_cache.SetCapacity(n);
}

// Stores the two colours and, if rebuild is set, makes the colour table. Disabling leaves colours
// and table in place, so enabling again with the same values needs no build. Enabling without
// rebuild keeps whatever table exists, even if the colours differ. A failed build disables the
// gradient and returns the builder's code.
std::int32_t AntialiasFont::SetGradient(bool enable, std::uint32_t top, std::uint32_t bottom,
                                        bool rebuild) {
    if (enable) {
        gradientTop = top;
        gradientBottom = bottom;
        const std::int32_t count = CellHeight();
        // The table is reused when entry count and both end colours match; a height change alone
        // is enough to need a new one.
        if (rebuild && !(m_gradient.Count() == count &&
                         m_gradient.ColourA() == static_cast<std::int32_t>(top) &&
                         m_gradient.ColourB() == static_cast<std::int32_t>(bottom))) {
            const std::int32_t code = m_gradient.Build(count, static_cast<std::int32_t>(top),
                                                       static_cast<std::int32_t>(bottom), 32);
            if (code != 0) {
                gradientEnabled = 0;
                return code;
            }
        }
    }
    gradientEnabled = enable ? 1 : 0;
    return 0;
}

// Returns false, with nothing changed, for a width beyond kMaxOutlineWidth in either direction.
// Strength and width are not in the glyph key, which holds just whether there is an outline, so a
// real change flushes the cache.
bool AntialiasFont::SetOutline(std::int32_t strength, std::int32_t width) {
    if (width < -kMaxOutlineWidth || width > kMaxOutlineWidth) {
        return false;
    }
    if (strength == outlineStrength && width == outlineWidth) {
        return true;
    }
    m_cache.Flush();
    outlineStrength = strength;
    outlineWidth = width;
    // The sign of the width does not affect the normaliser, so -3 and 3 share one.
    outlineNormaliser = OutlineNormaliser(std::abs(width));
    if (m_pictures != nullptr) {
        m_pictures->SetOutline(strength, width, outlineNormaliser);
    }
    return true;
}

std::int32_t AntialiasFont::LoadImageGlyphs(const char* imageName, std::int32_t count,
                                            std::int32_t cellWidth, std::int32_t cellHeight,
                                            std::uint8_t flags) {
    if (count <= 0 || cellWidth <= 0 || cellHeight <= 0) {
        return -1;
    }
    Image image;
    if (image.LoadIndexed(imageName, nullptr, 0, 0) != 0) {
        return 1;
    }
    return LoadPictureGlyphs(image, count, cellWidth, cellHeight, flags);
}

std::int32_t AntialiasFont::LoadPictureGlyphs(const PixelBuffer& image, std::int32_t count,
                                              std::int32_t cellWidth, std::int32_t cellHeight,
                                              std::uint8_t flags) {
    if (count <= 0 || cellWidth <= 0 || cellHeight <= 0) {
        return -1;
    }
    auto& source = const_cast<PixelBuffer&>(image);
    if (source.Depth() != 8 || source.Bits() == nullptr) {
        return 1;
    }
    // The set is made on first use. SetEscapement and SetOutline pass their values on only to a
    // set that exists, so a new one must be given the current angle and outline here.
    if (m_pictures == nullptr) {
        m_pictures = new (std::nothrow) PictureGlyphSet;
        if (m_pictures == nullptr) {
            return 3;
        }
        m_pictures->escapement = logFont.lfEscapement;
        m_pictures->SetOutline(outlineStrength, outlineWidth, outlineNormaliser);
    }
    return m_pictures->Load(source.Bits(), source.Pitch(), source.Width(), source.Height(), count,
                            cellWidth, cellHeight, flags);
}

void AntialiasFont::ForgetWidths() {
    // -1 marks a width not yet measured, since 0 can be a real width.
    std::fill(std::begin(m_byteWidths), std::end(m_byteWidths), -1);
    m_wideWidths.clear();
}

// Measures a character once and remembers the result until ForgetWidths. Single-byte codes use a
// flat array and longer ones a map. TextExtent and MakeGlyph both come here, so measured and drawn
// advances agree.
std::int32_t AntialiasFont::CharWidth(std::uint32_t code) {
    if (code < 256) {
        std::int32_t& width = m_byteWidths[code];
        if (width < 0) width = MeasureCharWidth(code);
        return width;
    }
    const auto known = m_wideWidths.find(code);
    if (known != m_wideWidths.end()) return known->second;
    const std::int32_t width = MeasureCharWidth(code);
    m_wideWidths.emplace(code, width);
    return width;
}

std::int32_t AntialiasFont::MeasureCharWidth(std::uint32_t code) {
    char bytes[2];
    const int length = CodeBytes(code, bytes);
    SIZE size{0, 0};
    // Bold widths are the regular width plus a fiftieth and one pixel, in integer arithmetic: 100
    // gives 100 + 2 + 1 = 103, and 10 gives 11.
    if (logFont.lfWeight >= FW_BOLD && regularDc != nullptr) {
        m_source->TextExtent(regularDc, bytes, length, &size);
        return size.cx + size.cx / 50 + 1;
    }
    m_source->TextExtent(dc, bytes, length, &size);
    return size.cx;
}

// Renders one glyph from the font selected in dc. It asks GDI for the size, places the glyph,
// fetches the bitmap, then thickens, converts and outlines it in that order. Returns null on
// failure, with nothing left allocated. The size argument affects just the thickening; the real
// size comes from dc.
Glyph* AntialiasFont::MakeGlyph(std::uint32_t code, std::int32_t size, std::uint32_t outline,
                                std::uint32_t bold) {
    static const UINT kFormats[3] = {GGO_BITMAP, GGO_GRAY4_BITMAP, GGO_GRAY8_BITMAP};
    // Levels above 2 are rendered as level 2, which keeps the index inside kFormats.
    const std::int32_t lv = std::min<std::int32_t>(level, 2);
    UINT format = kFormats[lv];
    MAT2 matrix{};
    matrix.eM11.value = 1;
    matrix.eM22.value = 1;
    std::int32_t shift = 0;
    GLYPHMETRICS gm{};
    // With a null buffer GDI returns the number of bytes needed and fills in the metrics.
    DWORD need = m_source->GlyphOutline(dc, code, format, &gm, 0, nullptr, &matrix);
    if (need == GDI_ERROR) {
        // A character without a mono bitmap still yields a glyph with no bits, so the pen moves
        // past it.
        if (format == GGO_BITMAP) {
            gm = GLYPHMETRICS{};
            need = 0;
        } else {
            // Without a grey bitmap the glyph is fetched in mono at 4 or 8 times the size and
            // averaged down later. A 4 by 4 block has 0 to 16 set pixels and an 8 by 8 block 0 to
            // 64, matching the value ranges of GDI's GRAY4 and GRAY8 formats.
            shift = lv == 1 ? 2 : 3;
            matrix.eM11.value = matrix.eM22.value = static_cast<short>(1 << shift);
            format = GGO_BITMAP;
            gm = GLYPHMETRICS{};
            need = m_source->GlyphOutline(dc, code, format, &gm, 0, nullptr, &matrix);
            if (need == GDI_ERROR) {
                return nullptr;
            }
        }
    }
    auto* glyph = new (std::nothrow) Glyph;
    if (glyph == nullptr) {
        return nullptr;
    }
    const std::int32_t w = CharWidth(code);
    const std::int32_t angle = logFont.lfEscapement;
    std::int32_t c = 0;
    // Escapement is in tenths of a degree, so 2700 is text running straight down. These two
    // directions take the exact width; other angles go through the cosine table, and an angle it
    // refuses falls back to a horizontal advance.
    if (angle == 0) {
        glyph->advanceX = w;
    } else if (angle == 2700) {
        glyph->advanceY = w;
    } else if (TableCos(AngleIndex(angle), &c)) {
        std::int32_t s = 0;
        TableCos(AngleIndex(angle) - 128, &s);
        glyph->advanceX = Shift16(static_cast<std::int64_t>(w) * c);
        // Screen y grows downwards while angles turn anticlockwise, hence the minus sign.
        glyph->advanceY = Shift16(-(static_cast<std::int64_t>(w) * s));
    } else {
        glyph->advanceX = w;
    }
    // The origin was measured at the enlarged size, so it is shifted back: with shift 2, an origin
    // y of 43 becomes 10. GDI counts it upwards from the baseline, so it is subtracted from
    // baselineY.
    glyph->x = baselineX + (gm.gmptGlyphOrigin.x >> shift);
    glyph->y = baselineY - (gm.gmptGlyphOrigin.y >> shift);
    // Blank characters such as spaces end here, with an advance and no bits.
    if (need == 0 || gm.gmBlackBoxY == 0) {
        return glyph;
    }
    glyph->width = static_cast<std::int32_t>(gm.gmBlackBoxX);
    glyph->height = static_cast<std::int32_t>(gm.gmBlackBoxY);
    // Rows are padded to 4 bytes. Ten mono pixels take 2 bytes and so a pitch of 4; ten grey
    // pixels, one byte each, take 12.
    glyph->pitch = format == GGO_BITMAP ? ((glyph->width + 7) / 8 + 3) & ~3
                                        : (glyph->width + 3) & ~3;
    // GDI's answer is trusted no further than the rows the box needs.
    const DWORD bytes = std::max<DWORD>(need, static_cast<DWORD>(glyph->pitch * glyph->height));
    // The trailing parentheses zero the buffer, so bytes GDI does not write stay blank.
    glyph->bits = new (std::nothrow) std::uint8_t[bytes]();
    GLYPHMETRICS again{};
    if (glyph->bits == nullptr ||
        m_source->GlyphOutline(dc, code, format, &again, need, glyph->bits, &matrix) ==
            GDI_ERROR) {
        ReleaseGlyph(glyph);
        return nullptr;
    }
    bool ok = true;
    // Strokes are thickened by hand only for enlarged bitmaps or when g_fontSystemIsNt is false.
    // The amount follows the enlarged size: size 24 gives 24 / 50 + 1 = 1, at shift 3 it gives 192
    // / 50 + 1 = 4, and 8 is the limit.
    if (bold && (shift != 0 || !g_fontSystemIsNt)) {
        const std::int32_t n = std::min(8, std::abs(size << shift) / 50 + 1);
        ok = format == GGO_BITMAP ? WidenMono(*glyph, n) : WidenGrey(*glyph, n);
    }
    if (ok && lv == 0) {
        ok = ExpandMono(*glyph);
    } else if (ok) {
        // Reduction follows thickening, so 4 extra pixels at 8 times the size add half a final
        // pixel.
        if (shift != 0) {
            ok = ReduceBlocks(*glyph, 1 << shift);
        }
        if (ok && glyph->bits != nullptr) {
            ScaleLevels(glyph->bits, glyph->pitch, glyph->width, glyph->height, lv);
        }
    }
    // The outline comes last because it works on the finished byte-per-pixel glyph, not on GDI's
    // own formats.
    if (ok && outline && glyph->bits != nullptr) {
        ok = lv == 0 ? HardOutline(*glyph, std::abs(outlineWidth))
                     : SoftOutline(*glyph, outlineStrength, outlineWidth, outlineNormaliser);
    }
    if (!ok) {
        ReleaseGlyph(glyph);
        return nullptr;
    }
    return glyph;
}

// Returns a glyph the caller does not own if it came from the cache or the picture set, and one it
// does own if the capacity is 0; Hold evens this out. The size, bold and italic given must
// describe the current font, as MakeGlyph renders from dc whatever the key says. Failures are not
// cached, so the next request tries again.
Glyph* AntialiasFont::GetGlyph(std::uint32_t code, std::int32_t size, std::uint32_t outline,
                               std::uint32_t bold, std::uint32_t italic, bool picture) {
    if (picture) {
        return m_pictures != nullptr ? m_pictures->Get(code, level, outline != 0) : nullptr;
    }
    const GlyphKey key{code, size, outline, bold, italic};
    if (m_cache.Capacity() != 0) {
        if (Glyph* hit = m_cache.Lookup(key)) {
            return hit;
        }
    }
    Glyph* glyph = MakeGlyph(code, size, outline, bold);
    if (glyph != nullptr && m_cache.Capacity() != 0) {
        m_cache.Insert(key, glyph);
    }
    return glyph;
}

Glyph* AntialiasFont::Hold(Glyph* glyph, bool picture) {
    // An uncached glyph is ours alone already; cached and picture glyphs get a reference.
    if (glyph != nullptr && (picture || m_cache.Capacity() != 0)) {
        AddGlyphRef(glyph);
    }
    return glyph;
}

// Supplies a gradient only for horizontal text, where it runs over rows, and for text running
// straight down, where the height of a letter lies across columns. At other angles, or without a
// 32-bit table, the mode is None and callers use the flat colour.
GradientSource AntialiasFont::Gradient() const {
    GradientSource g{GradientMode::None, nullptr, 0, CellHeight()};
    if (!gradientEnabled || m_gradient.Depth() != 32) {
        return g;
    }
    if (logFont.lfEscapement == 0) {
        g.mode = GradientMode::Rows;
    } else if (logFont.lfEscapement == 2700) {
        g.mode = GradientMode::Columns;
    } else {
        return g;
    }
    g.entries = static_cast<const std::uint32_t*>(m_gradient.Entries());
    g.count = m_gradient.Count();
    return g;
}

// Measures the text as if unrotated and returns the number of lines, at least 1. Null text or a
// missing font gives 0 and leaves the outputs untouched. The offsets tell how far an effect
// reaches left of and above the text origin; count leaves out line breaks.
std::int32_t AntialiasFont::TextExtent(const char* text, std::int32_t size[2],
                                       std::int32_t* offsetX, std::int32_t* offsetY,
                                       bool withEffect, std::int32_t* count) {
    if (text == nullptr || dc == nullptr) {
        return 0;
    }
    const std::int32_t cell = CellHeight();
    std::int32_t lines = 1;
    std::int32_t width = 0;
    std::int32_t line = 0;
    std::int32_t height = 0;
    std::int32_t chars = 0;
    for (;;) {
        const TextToken token = NextTextToken(&text);
        if (token.kind == TextTokenKind::End) {
            break;
        }
        if (token.kind == TextTokenKind::LineBreak) {
            width = std::max(width, line);
            line = 0;
            // Spacing is added per break, and the last line adds only its cell: three lines of 20
            // with spacing 4 make 24 + 24 + 20 = 68.
            height += cell + lineSpacing;
            ++lines;
            continue;
        }
        line += token.kind == TextTokenKind::Picture
                    ? (m_pictures != nullptr ? m_pictures->CellWidth() : 0)
                    : CharWidth(token.code);
        ++chars;
    }
    width = std::max(width, line);
    height += cell;
    if (logFont.lfItalic) {
        // Leaves room for the slant of the last letter, a third of the cell height.
        width += cell / 3;
    }
    std::int32_t ox = 0;
    std::int32_t oy = 0;
    // A shadow enlarges the box by its offset in either direction, but moves the origin only when
    // it falls left or up: an x offset of -3 gives 3 more width and ox -3, while +3 gives 3 more
    // width and ox 0.
    if (withEffect && effect == 1) {
        width += std::abs(effectOffsetX);
        height += std::abs(effectOffsetY);
        ox = std::min(effectOffsetX, 0);
        oy = std::min(effectOffsetY, 0);
    } else if (withEffect && effect == 2) {
        width += 2 * outlineWidth;
        height += 2 * outlineWidth;
        ox = oy = -outlineWidth;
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
        *count = chars;
    }
    return lines;
}

// Picks the drawing routine from pass, level and gradient, and returns the rectangle it reports. A
// gradient needs a 32-bit target; at other depths the flat colour is used. Shadows and outlines
// pass useGradient as false to keep their single colour.
RECT AntialiasFont::DrawOne(PixelBuffer& target, std::int32_t x, std::int32_t y,
                            const Glyph& glyph, std::uint32_t colour, bool useGradient,
                            Pass pass) {
    const GradientSource gradient = useGradient ? Gradient() : GradientSource{};
    const bool withGradient = gradient.mode != GradientMode::None && target.Depth() == 32;
    if (pass == Pass::Over) {
        return withGradient ? DrawGlyphGradient(target, x, y, glyph, gradient, GradientDraw::Over)
                            : DrawGlyphOver(target, x, y, glyph, colour);
    }
    if (level == 0) {
        return withGradient
                   ? DrawGlyphGradient(target, x, y, glyph, gradient, GradientDraw::Threshold)
                   : DrawGlyphThreshold(target, x, y, glyph, colour);
    }
    return withGradient ? DrawGlyphGradient(target, x, y, glyph, gradient, GradientDraw::Blend)
                        : DrawGlyphCoverage(target, x, y, glyph, colour);
}

// Runs drawChar over the characters of the text, letting it move the pen and extend the total
// rectangle. The rectangle starts empty at (x, y), which is also what null text reports. The pen
// handed back is where the next character would go.
template <typename DrawChar>
void AntialiasFont::WalkText(std::int32_t x, std::int32_t y, const char* text, RECT* rect,
                             std::int32_t pen[2], DrawChar drawChar) {
    RECT total{x, y, x, y};
    std::int32_t lineX = x;
    std::int32_t lineY = y;
    std::int32_t penX = x;
    std::int32_t penY = y;
    std::int32_t stepX = 0;
    std::int32_t stepY = 0;
    LineStep(&stepX, &stepY);
    while (text != nullptr) {
        const TextToken token = NextTextToken(&text);
        if (token.kind == TextTokenKind::End) {
            break;
        }
        if (token.kind == TextTokenKind::LineBreak) {
            // A new line starts from the start of the previous one, not from the pen; LineStep
            // supplies the step between lines.
            lineX += stepX;
            lineY += stepY;
            penX = lineX;
            penY = lineY;
            continue;
        }
        drawChar(token.code, token.kind == TextTokenKind::Picture, &penX, &penY, &total);
    }
    if (rect != nullptr) {
        *rect = total;
    }
    if (pen != nullptr) {
        pen[0] = penX;
        pen[1] = penY;
    }
}

// Fetches a glyph for the current font settings that the caller must give back with one
// ReleaseGlyph, whether it was cached or not.
Glyph* AntialiasFont::HeldGlyph(std::uint32_t code, std::uint32_t outline, bool picture) {
    return Hold(GetGlyph(code, CellHeight(), outline, logFont.lfWeight >= FW_BOLD ? 1 : 0,
                         logFont.lfItalic ? 1 : 0, picture),
                picture);
}

// Draws character by character, effect first and letter on top, so the shadow or outline of a
// later character can cover part of an earlier one. Returns 1 without a font or target bits. A
// character whose glyph cannot be made is skipped without moving the pen, and the result is still
// 0.
std::int32_t AntialiasFont::DrawGlyphs(PixelBuffer* target, std::int32_t x, std::int32_t y,
                                       const char* text, RECT* rect, std::int32_t pen[2],
                                       Pass pass) {
    if (font == nullptr || target == nullptr || target->Bits() == nullptr) {
        return 1;
    }
    std::int32_t shadowX = 0;
    std::int32_t shadowY = 0;
    ShadowOffset(false, &shadowX, &shadowY);
    WalkText(x, y, text, rect, pen,
             [&](std::uint32_t code, bool picture, std::int32_t* penX, std::int32_t* penY,
                 RECT* total) {
                 if (effect == 2) {
                     Glyph* outline = HeldGlyph(code, 1, picture);
                     if (outline == nullptr) {
                         return;
                     }
                     UniteRect(total, DrawOne(*target, *penX + outline->x, *penY + outline->y,
                                              *outline, EffectColourValue(), false, pass));
                     ReleaseGlyph(outline);
                 }
                 Glyph* glyph = HeldGlyph(code, 0, picture);
                 if (glyph == nullptr) {
                     return;
                 }
                 if (glyph->bits != nullptr) {
                     if (effect == 1) {
                         UniteRect(total, DrawOne(*target, *penX + glyph->x + shadowX,
                                                  *penY + glyph->y + shadowY, *glyph,
                                                  EffectColourValue(), false, pass));
                     }
                     const RECT drawn = DrawOne(*target, *penX + glyph->x, *penY + glyph->y,
                                                *glyph, ColourValue(), true, pass);
                     // With an outline, its rectangle was already added above and stands for the
                     // letter too.
                     if (effect != 2) {
                         UniteRect(total, drawn);
                     }
                 }
                 *penX += glyph->advanceX;
                 *penY += glyph->advanceY;
                 ReleaseGlyph(glyph);
             });
    return 0;
}

std::int32_t AntialiasFont::BlendString(PixelBuffer* target, std::int32_t x, std::int32_t y,
                                        const char* text, RECT* rect, std::int32_t pen[2]) {
    return DrawGlyphs(target, x, y, text, rect, pen, Pass::Blend);
}

std::int32_t AntialiasFont::DrawText(PixelBuffer* target, std::int32_t x, std::int32_t y,
                                     const char* text, RECT* rect, std::int32_t pen[2]) {
    return DrawGlyphs(target, x, y, text, rect, pen, Pass::Over);
}

// Writes colour and alpha separately into a 32-bit target, so the text can be blended later as a
// picture of its own. Colour goes down first, then GlyphToAlpha records the coverage. Other depths
// return 1.
std::int32_t AntialiasFont::DrawString(PixelBuffer* target, std::int32_t x, std::int32_t y,
                                       const char* text, RECT* rect, std::int32_t pen[2]) {
    if (font == nullptr || target == nullptr || target->Bits() == nullptr ||
        target->Depth() != 32) {
        return 1;
    }
    if (effect != 0) {
        // Zeroed because TextExtent leaves the size alone when the text is null.
        std::int32_t size[2] = {0, 0};
        std::int32_t ox = 0;
        std::int32_t oy = 0;
        TextExtent(text, size, &ox, &oy, true, nullptr);
        RECT box;
        // TextExtent ignores rotation, so its box is turned here before it is moved to the drawing
        // position.
        GetRotatedTextBounds(&box, ox, oy, size[0], size[1]);
        OffsetRect(&box, x, y);
        const std::uint8_t* fill = effect == 1 ? colour : effectColour;
        target->FillRect(fill[0], fill[1], fill[2], &box, nullptr);
    }
    std::int32_t shadowX = 0;
    std::int32_t shadowY = 0;
    ShadowOffset(false, &shadowX, &shadowY);
    const GradientSource gradient = Gradient();
    WalkText(x, y, text, rect, pen, [&](std::uint32_t code, bool picture, std::int32_t* penX,
                                        std::int32_t* penY, RECT* total) {
        // Held while the outline glyph is fetched: with a small cache that fetch could
        // otherwise evict and free this glyph before it is drawn.
        Glyph* glyph = HeldGlyph(code, 0, picture);
        if (glyph == nullptr) {
            return;
        }
        const std::int32_t gx = *penX + glyph->x;
        const std::int32_t gy = *penY + glyph->y;
        if (glyph->bits != nullptr) {
            const Glyph* alphaGlyph = glyph;
            Glyph* outline = nullptr;
            if (effect != 0) {
                if (effect == 2) {
                    outline = HeldGlyph(code, 1, picture);
                }
                // Reached for a shadow, and also for an outline that could not be made, so the
                // effect colour is still painted from the plain glyph.
                if (outline == nullptr) {
                    PaintGlyphColour(*target, gx + shadowX, gy + shadowY, *glyph,
                                     EffectColourValue());
                }
                DrawOne(*target, gx, gy, *glyph, ColourValue(), true, Pass::Blend);
                if (outline != nullptr) {
                    alphaGlyph = outline;
                } else {
                    UniteRect(total,
                              GlyphToAlpha(*target, gx + shadowX, gy + shadowY, *glyph, true));
                }
            } else if (gradient.mode != GradientMode::None) {
                // Without an effect the whole glyph box gets the colour, and the shape of the
                // letter comes from the alpha written below.
                FillGlyphBoxGradient(*target, gx, gy, *glyph, gradient);
            } else {
                FillGlyphBox(*target, gx, gy, *glyph, ColourValue());
            }
            // An outline glyph has its own offset, so the position is worked out again from the
            // pen instead of reusing gx and gy. With an effect the last argument is true, as the
            // shadow's alpha may already lie under this glyph.
            UniteRect(total, GlyphToAlpha(*target, *penX + alphaGlyph->x, *penY + alphaGlyph->y,
                                          *alphaGlyph, effect != 0));
            ReleaseGlyph(outline);
        }
        *penX += glyph->advanceX;
        *penY += glyph->advanceY;
        ReleaseGlyph(glyph);
    });
    return 0;
}
