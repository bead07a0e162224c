// The text window's skin: the composite made from a colour, the two alpha masks and the
// decoration, the background drawn from it (whole or as a nine-slice frame), and the frame
// hit test and resizing that follow from it.
#include <algorithm>
#include <new>

#include "graphics/sprites/fill_rect_sprite.h"
#include "scenario/ui/ui_part_group.h"
#include "scenario/text/text_window_part.h"

namespace {

// The pointer value scripts pass for "no mask, but build the skin as with one".
const char* const kNoMaskName = reinterpret_cast<const char*>(-1);

// An image object can exist before anything is loaded into it, so a null pointer and an image
// without bits are both treated as no image.
bool HasPixels(Image* image) {
    return image != nullptr && image->Bits() != nullptr;
}

}  // namespace

// Deletes just the images the ownership flags claim and forgets the rest, so pictures lent through
// SetSkinImagesFrom stay with the caller. The pointers, flags and names are all reset, which makes
// a second call harmless.
void TextWindowPart::ReleaseSkinImages(bool redraw) {
    if (m_ownsFrame) {
        delete m_frameImage;
    }
    if (m_ownsDecoration) {
        delete m_decorationImage;
    }
    if (m_ownsMasks) {
        delete m_maskA;
        delete m_maskB;
    }
    m_frameImage = nullptr;
    m_decorationImage = nullptr;
    m_maskA = nullptr;
    m_maskB = nullptr;
    m_ownsFrame = m_ownsDecoration = m_ownsMasks = false;
    m_decorationName.clear();
    m_maskAName.clear();
    m_maskBName.clear();
    // The window still shows the old skin at this point; homing it with a clear repaints it
    // without one. The setters pass false, since they go on to build a new skin.
    if (redraw && HasImage()) {
        Home(true);
    }
}

// Loads the skin by name. Returns 0, or 1 when no name is given, which just removes the skin.
// Failures are -1 for memory, 2 or 4 when mask A or B does not load, 3 or 5 when the composite
// cannot be made at that mask's size, 6 or 8 for the decoration, 7 when no composite could be
// sized or made, and 9 when the rebuild fails. The previous skin is released before anything is
// loaded, so a failure leaves the window with no skin.
std::int32_t TextWindowPart::SetSkinImages(const char* decorationName, const char* maskAName,
                                           const char* maskBName, bool rebuild) {
    // The decoration has no marker of its own: in its place "no mask" means none, as 0 does,
    // since a decoration name is read as text.
    if (decorationName == kNoMaskName) {
        decorationName = nullptr;
    }
    ReleaseSkinImages(false);
    if (decorationName == nullptr && maskAName == nullptr && maskBName == nullptr) {
        return 1;
    }
    m_frameImage = new (std::nothrow) Image;
    if (m_frameImage == nullptr) {
        return -1;
    }
    // Claimed before the images exist, so that a failure half way through releases whatever was
    // made so far; deleting the pointers that are still null does nothing.
    m_ownsFrame = true;
    m_ownsDecoration = true;
    m_ownsMasks = true;
    bool haveSize = false;
    const bool anyMask = maskAName != nullptr || maskBName != nullptr;
    auto fail = [this](std::int32_t code) {
        ReleaseSkinImages(false);
        return code;
    };
    const char* maskNames[2] = {maskAName, maskBName};
    Image** masks[2] = {&m_maskA, &m_maskB};
    std::string* names[2] = {&m_maskAName, &m_maskBName};
    for (int n = 0; n < 2; ++n) {
        if (maskNames[n] == nullptr || maskNames[n] == kNoMaskName) {
            continue;
        }
        *names[n] = maskNames[n];
        *masks[n] = new (std::nothrow) Image;
        if (*masks[n] == nullptr) {
            return fail(-1);
        }
        // The codes follow the loop index: mask A (n = 0) gives 2 for the load and 3 for the
        // composite, mask B (n = 1) gives 4 and 5.
        if ((*masks[n])->LoadIndexed(maskNames[n], nullptr, 0, 0) != 0) {
            return fail(2 + 2 * n);
        }
        // The first mask that loads decides the composite's size. Mask B does so when mask A is
        // absent or is the marker.
        if (!haveSize) {
            if (m_frameImage->Create((*masks[n])->Width(), (*masks[n])->Height(), 32, 0) != 0) {
                return fail(3 + 2 * n);
            }
            haveSize = true;
        }
    }
    if (decorationName != nullptr) {
        m_decorationName = decorationName;
        // With a mask, or just the marker, the decoration is kept as a separate image, so
        // ComposeFrame can mix it in again whenever colour or opacity changes. With neither, it is
        // loaded straight into the frame image, and ComposeFrame then finds nothing to compose and
        // leaves it as loaded.
        if (anyMask) {
            m_decorationImage = new (std::nothrow) Image;
            if (m_decorationImage == nullptr) {
                return fail(-1);
            }
            if (m_decorationImage->Load(decorationName, nullptr, 0, 0) != 0) {
                return fail(6);
            }
            if (!haveSize) {
                if (m_frameImage->Create(m_decorationImage->Width(), m_decorationImage->Height(),
                                         32, 0) != 0) {
                    return fail(7);
                }
                haveSize = true;
            }
            // Clear looks at this flag when there are no masks, so a skin made from the marker and
            // a decoration is still copied with its alpha.
            m_frameImage->SetHasAlpha(true);
        } else {
            if (m_frameImage->Load(decorationName, nullptr, 0, 0) != 0) {
                return fail(8);
            }
            haveSize = true;
        }
    }
    if (!haveSize) {
        // Only "no mask" markers: there is nothing to size a composite by.
        return fail(7);
    }
    // The right and bottom slices are what remains after the near slice and one tile: a composite
    // 64 wide with a left slice of 16 and a tile of 32 has a right slice of 16. They need the
    // composite's size, so they can be worked out no earlier than here.
    if (NineSlice()) {
        m_sliceRight = m_frameImage->Width() - m_sliceLeft - m_sliceTileWidth;
        m_sliceBottom = m_frameImage->Height() - m_sliceTop - m_sliceTileHeight;
    }
    ComposeFrame(true, true, true);
    if (rebuild && HasImage() && Rebuild() != 0) {
        return fail(9);
    }
    return 0;
}

// Takes images the caller keeps owning; they must outlive their use as this window's skin. A
// composite is made, and owned, when at least one mask has pixels. Otherwise the frame image is
// the decoration itself, and ComposeFrame leaves it alone rather than paint into the caller's
// picture. Returns 0, 1 when no image has pixels, 2 when the composite cannot be made, 9 when the
// rebuild fails.
std::int32_t TextWindowPart::SetSkinImagesFrom(Image* decoration, Image* maskA, Image* maskB,
                                               bool rebuild) {
    ReleaseSkinImages(false);
    if (!HasPixels(decoration) && !HasPixels(maskA) && !HasPixels(maskB)) {
        return 1;
    }
    m_decorationImage = HasPixels(decoration) ? decoration : nullptr;
    m_maskA = HasPixels(maskA) ? maskA : nullptr;
    m_maskB = HasPixels(maskB) ? maskB : nullptr;
    if (m_maskA != nullptr || m_maskB != nullptr) {
        Image* sizer = m_maskA != nullptr ? m_maskA : m_maskB;
        auto* composite = new (std::nothrow) Image;
        if (composite == nullptr ||
            composite->Create(sizer->Width(), sizer->Height(), 32, 0) != 0) {
            delete composite;
            ReleaseSkinImages(false);
            return 2;
        }
        composite->SetHasAlpha(true);
        m_frameImage = composite;
        m_ownsFrame = true;
    } else {
        m_frameImage = m_decorationImage;
    }
    if (NineSlice()) {
        m_sliceRight = m_frameImage->Width() - m_sliceLeft - m_sliceTileWidth;
        m_sliceBottom = m_frameImage->Height() - m_sliceTop - m_sliceTileHeight;
    }
    ComposeFrame(true, true, true);
    if (rebuild && HasImage() && Rebuild() != 0) {
        ReleaseSkinImages(false);
        return 9;
    }
    return 0;
}

// Returns -1 when nothing changes, -2 when the values were stored and composed but there is no
// window image yet, else 0. The mode is reduced to 0 or 1 and the colour to its low 24 bits before
// comparing, so 0xFF102030 equals a stored 0x102030.
std::int32_t TextWindowPart::SetBackground(std::uint8_t frameMode, std::uint32_t colour,
                                           std::uint8_t alpha, bool redraw) {
    const bool modeChanged = (frameMode != 0) != (m_frameMode != 0);
    const bool colourChanged = (colour & 0xFFFFFF) != m_backgroundColour;
    const bool alphaChanged = alpha != m_backgroundAlpha;
    if (!modeChanged && !colourChanged && !alphaChanged) {
        return -1;
    }
    m_frameMode = frameMode != 0 ? 1 : 0;
    m_backgroundColour = colour & 0xFFFFFF;
    m_backgroundAlpha = alpha;
    ComposeFrame(modeChanged, colourChanged, alphaChanged);
    if (!HasImage()) {
        return -2;
    }
    if (redraw) {
        Home(true);
    }
    return 0;
}

// Paints the composite from the current colour, opacity and mode. Frame mode uses mask A with the
// decoration over it; the other mode uses mask B without a decoration. The three flags say what
// changed, so that a colour change alone can skip copying the mask again.
void TextWindowPart::ComposeFrame(bool modeChanged, bool colourChanged, bool alphaChanged) {
    if (!HasPixels(m_frameImage) || (!m_ownsFrame && m_frameImage == m_decorationImage)) {
        // Without a composite of our own there is nothing to compose into.
        return;
    }
    const bool onlyColour = colourChanged && !modeChanged && !alphaChanged;
    const std::int32_t r = (m_backgroundColour >> 16) & 0xFF;
    const std::int32_t g = (m_backgroundColour >> 8) & 0xFF;
    const std::int32_t b = m_backgroundColour & 0xFF;
    Image& composite = *m_frameImage;
    // The mask's alpha is copied afresh before the opacity is applied. Scaling the composite's
    // present alpha instead would pile one opacity change on top of the last.
    auto fillWithMask = [&](Image* mask) {
        composite.FillRect(r, g, b, nullptr);
        composite.CopyAlphaChannel(mask, 0, 0, nullptr, false);
        if (m_backgroundAlpha < 255) {
            composite.AlphaLevel(m_backgroundAlpha, nullptr);
        }
    };
    if (m_frameMode) {
        if (HasPixels(m_maskA)) {
            if (onlyColour) {
                composite.FillColourKeepAlpha(r, g, b, nullptr);
            } else if (m_decorationImage != nullptr || colourChanged || alphaChanged) {
                // A new opacity alone rescales the mask too; left out, it would not show.
                fillWithMask(m_maskA);
            }
            if (HasPixels(m_decorationImage)) {
                composite.BlendOpacity(m_decorationImage, 255, 0, 0, nullptr);
            }
        } else if (alphaChanged && HasPixels(m_decorationImage)) {
            // Without mask A there is no shape for the colour to fill, so the decoration is the
            // whole frame. It is copied again with its own alpha, and the new opacity starts from
            // that.
            composite.Blit(m_decorationImage, 0, 0, nullptr, false);
            composite.CopyAlpha(m_decorationImage, 0, 0, nullptr);
            if (m_backgroundAlpha < 255) {
                composite.AlphaLevel(m_backgroundAlpha, nullptr);
            }
        }
    } else if (HasPixels(m_maskB)) {
        if (onlyColour) {
            composite.FillColourKeepAlpha(r, g, b, nullptr);
        } else if (modeChanged || colourChanged || alphaChanged) {
            fillWithMask(m_maskB);
        }
    }
}

// Has to be called before the skin is set: the right and bottom slices are derived from these
// values when the skin is built, so changing them under an existing frame image is refused with
// false.
bool TextWindowPart::SetNineSlice(std::int32_t left, std::int32_t top, std::int32_t tileWidth,
                                  std::int32_t tileHeight) {
    if (m_frameImage != nullptr) {
        return false;
    }
    m_sliceLeft = left;
    m_sliceTop = top;
    m_sliceTileWidth = tileWidth;
    m_sliceTileHeight = tileHeight;
    return true;
}

// Paints the window from the composite's nine parts: each corner once, the edges repeated along
// their side, the centre repeated both ways. It needs a frame image and slice values that match
// it. Here right and bottom are the window positions where the far edge pieces begin.
void TextWindowPart::DrawNineSlice() {
    Image& c = *m_frameImage;
    const std::int32_t cw = c.Width();
    const std::int32_t ch = c.Height();
    // The loops below step by the tile size, so a size of 0 would keep them from ending.
    const std::int32_t tw = std::max(1, m_sliceTileWidth);
    const std::int32_t th = std::max(1, m_sliceTileHeight);
    const std::int32_t right = m_width - m_sliceRight;
    const std::int32_t bottom = m_height - m_sliceBottom;
    auto piece = [&](std::int32_t sx, std::int32_t sy, std::int32_t w, std::int32_t h,
                     std::int32_t x, std::int32_t y) {
        // A slice of zero width or height is allowed and has nothing to copy.
        if (w <= 0 || h <= 0) {
            return;
        }
        RECT source{sx, sy, sx + w, sy + h};
        m_image.Blit(&c, x, y, &source, false);
    };
    // Repeated tiles stop at the far edge pieces: a size that is no whole number of tiles
    // cuts the last tile instead of painting over the right and bottom edges.
    auto across = [&](std::int32_t x) { return std::min(tw, right - x); };
    // With bottom at 100 and a tile of 16, a row starting at 96 is cut to a height of 4.
    auto down = [&](std::int32_t y) { return std::min(th, bottom - y); };
    piece(0, 0, m_sliceLeft, m_sliceTop, 0, 0);
    for (std::int32_t x = m_sliceLeft; x < right; x += tw) {
        piece(m_sliceLeft, 0, across(x), m_sliceTop, x, 0);
        piece(m_sliceLeft, ch - m_sliceBottom, across(x), m_sliceBottom, x, bottom);
    }
    piece(cw - m_sliceRight, 0, m_sliceRight, m_sliceTop, right, 0);
    piece(0, ch - m_sliceBottom, m_sliceLeft, m_sliceBottom, 0, bottom);
    piece(cw - m_sliceRight, ch - m_sliceBottom, m_sliceRight, m_sliceBottom, right, bottom);
    for (std::int32_t y = m_sliceTop; y < bottom; y += th) {
        piece(0, m_sliceTop, m_sliceLeft, down(y), 0, y);
        piece(cw - m_sliceRight, m_sliceTop, m_sliceRight, down(y), right, y);
    }
    // A one-pixel tile would mean one copy for each pixel of the centre, so its colour is read
    // once and used to fill the whole rectangle.
    if (m_sliceTileWidth == 1 && m_sliceTileHeight == 1) {
        RECT centre{m_sliceLeft, m_sliceTop, right, bottom};
        m_image.FillValue(c.GetPixel(m_sliceLeft, m_sliceTop), &centre);
    } else {
        for (std::int32_t y = m_sliceTop; y < bottom; y += th) {
            for (std::int32_t x = m_sliceLeft; x < right; x += tw) {
                piece(m_sliceLeft, m_sliceTop, across(x), down(y), x, y);
            }
        }
    }
}

// Repaints the background and forgets what belonged to the old text: the previous character, the
// items and the last-line mark. The pen is not moved, so a caller that wants it back at the start
// uses Home. Returns 1 without a window image.
std::int32_t TextWindowPart::Clear() {
    if (!HasImage()) {
        return 1;
    }
    if (Group() != nullptr) {
        Group()->GetCursorPos(&m_pointerX, &m_pointerY);
    }
    m_previousChar[0] = m_previousChar[1] = 0;
    m_untouched = 1;
    const bool composite = HasPixels(m_frameImage);
    const bool withAlpha =
        composite && (m_maskA != nullptr || m_maskB != nullptr || m_frameImage->HasAlpha());
    if (composite && NineSlice()) {
        if (!withAlpha) {
            m_image.FillValue(0xFF000000u, nullptr);
        }
        DrawNineSlice();
        if (!withAlpha) {
            m_image.Invert(2, nullptr);
        }
    } else if (!composite) {
        // Without a skin the window is plain colour with the opacity in the top byte: colour
        // 0x102030 at opacity 128 gives 0x80102030. Opacity 0 writes plain 0, so no colour stays
        // behind in transparent pixels.
        m_image.FillValue(m_backgroundAlpha == 0
                              ? 0u
                              : (m_backgroundColour | (static_cast<std::uint32_t>(
                                                           m_backgroundAlpha) << 24)),
                          nullptr);
    } else if (withAlpha) {
        m_image.Blit(m_frameImage, 0, 0, nullptr, false);
    } else {
        m_image.FillValue(0xFF000000u, nullptr);
        m_image.Blit(m_frameImage, 0, 0, nullptr, false);
        m_image.Invert(2, nullptr);
    }
    m_sprite.InvalidateArea(RECT{0, 0, m_width, m_height});
    // The item map, the highlight and the hovered index are reset before the items go, so none of
    // them refers to an item that no longer exists.
    if (m_itemCount != 0 || !m_items.empty()) {
        ClearItemMap();
        m_locked = 0;
        ShowItemHighlight(-1, false);
        m_hoveredItem = -1;
        ClearItems();
    }
    m_lastLine = 0;
    return 0;
}

// Finds the composite pixel behind a window point, undoing the layout of DrawNineSlice. The caller
// makes sure there is a frame image. The outputs are written just when it returns true.
bool TextWindowPart::CompositePoint(std::int32_t x, std::int32_t y, std::int32_t* cx,
                                    std::int32_t* cy) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
        return false;
    }
    const std::int32_t cw = m_frameImage->Width();
    const std::int32_t ch = m_frameImage->Height();
    if (NineSlice()) {
        // The window repeats the composite's edge and centre tiles: map back to the tile.
        const std::int32_t tw = std::max(1, m_sliceTileWidth);
        const std::int32_t th = std::max(1, m_sliceTileHeight);
        // Take a window 200 wide and a composite 64 wide with slices 16, 32 and 16. Point 190 lies
        // in the right slice and maps to 190 - 136 = 54. Point 100 lies among the tiles and maps
        // to 16 + 84 % 32 = 36.
        if (x >= m_width - m_sliceRight) {
            x -= m_width - cw;
        } else if (x >= m_sliceLeft) {
            x = m_sliceLeft + (x - m_sliceLeft) % tw;
        }
        if (y >= m_height - m_sliceBottom) {
            y -= m_height - ch;
        } else if (y >= m_sliceTop) {
            y = m_sliceTop + (y - m_sliceTop) % th;
        }
    }
    // Without slices the composite is drawn once at its own size, so a larger window has points
    // with no composite behind them.
    if (x < 0 || y < 0 || x >= cw || y >= ch) {
        return false;
    }
    *cx = x;
    *cy = y;
    return true;
}

// A point counts as frame when it is outside the margins' text area and the composite's alpha
// there reaches dragAlphaThreshold. At threshold 0 even fully transparent pixels count.
bool TextWindowPart::HitTestFrame(std::int32_t x, std::int32_t y) {
    if (!HasPixels(m_frameImage)) {
        return false;
    }
    const bool inText = x >= m_marginLeft && x < m_width - m_marginRight && y >= m_marginTop &&
                        y < m_height - m_marginBottom;
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    if (inText || !CompositePoint(x, y, &cx, &cy)) {
        return false;
    }
    const auto alpha = static_cast<std::int32_t>(m_frameImage->GetPixel(cx, cy) >> 24);
    return alpha >= dragAlphaThreshold;
}

// Works just for a nine-slice window with a skin and an image; anything else, or a size below 1,
// returns 1. Later failures are 2 or 3 for the window image and 4 or 5 for the item map, with the
// second of each pair for resizing in place. The final size can be larger than asked, so callers
// should read Width and Height afterwards.
std::int32_t TextWindowPart::Resize(std::int32_t width, std::int32_t height, bool inPlace) {
    if (width < 1 || height < 1 || !NineSlice() || !HasPixels(m_frameImage) || !HasImage()) {
        return 1;
    }
    DeleteHighlights();
    auto fit = [](std::int32_t size, std::int32_t tile, std::int32_t composite) {
        // Raises the size to a whole number of tiles. With a composite of 64 and a tile of 16, 96
        // stays as it is, while 100 gives 52 / 16 = 3 and so 64 + 48 = 112. A tile of 1 fits any
        // size.
        if (tile > 1 && (size + tile - composite) % tile != 0) {
            return composite + tile * ((size + tile - composite) / tile);
        }
        return size;
    };
    width = fit(width, m_sliceTileWidth, m_frameImage->Width());
    height = fit(height, m_sliceTileHeight, m_frameImage->Height());
    const std::int32_t x = GetX();
    const std::int32_t y = GetY();
    const std::uint8_t alpha = m_sprite.Alpha();
    if (inPlace) {
        if (m_image.Resize(width, height) != 0) {
            return 3;
        }
    } else {
        m_image.Free();
        if (m_image.Create(width, height, 32, 0) != 0) {
            return 2;
        }
    }
    m_sprite.SetImage(&m_image, nullptr, x, y);
    m_sprite.SetAlpha(alpha);
    m_width = width;
    m_height = height;
    // The item map is looked up by window position, so it has to follow the new size, and its old
    // contents are dropped.
    if (m_itemMap != nullptr) {
        if (inPlace) {
            if (m_itemMap->Resize(width, height) != 0) {
                return 5;
            }
            ClearItemMap();
        } else if (!MakeItemMap()) {
            return 4;
        }
    }
    // The wrap limit follows the new size and is set before the window is homed. Home is virtual:
    // a message window also empties its speaker names there, which FitWindowToLines allows for.
    UpdateWrapLimitIfFont();
    Home(true);
    return 0;
}
