// The fills: solid, colour-only, blended, additive and subtractive, and gradients. The solid
// and colour fills run as library operations while the pixel-operation library is bound.
#include <cstring>

#include "graphics/compose/blit_clip.h"
#include "graphics/compose/gradient_table.h"
#include "graphics/image/copy_kernels.h"
#include "graphics/image/effect_kernels.h"
#include "graphics/image/image.h"
#include "graphics/image/kernel_form.h"
#include "graphics/image/library_calls.h"
#include "graphics/image/pixel_area.h"
#include "pixelops/interfaces/pixel_op_rect_operations.h"
#include "pixelops/interfaces/pixel_op_words.h"

namespace {

// Packs the channels as 0x00RRGGBB, so 1, 2, 3 gives 0x010203. Each channel is cut to its low 8
// bits, not clamped: 256 becomes 0 and -1 becomes 255. The top byte stays 0.
std::uint32_t ColourOf(std::int32_t r, std::int32_t g, std::int32_t b) {
    return ((static_cast<std::uint32_t>(r) & 0xFF) << 16) |
           ((static_cast<std::uint32_t>(g) & 0xFF) << 8) | (static_cast<std::uint32_t>(b) & 0xFF);
}

// {x, y, x + w, y + h} with the sums taken in 64 bits: script numbers near the ends of the
// range must give a rectangle that still lies where they point, not one that wrapped.
RECT RectOf(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    return RECT{x, y, NarrowToLong(static_cast<std::int64_t>(x) + w),
                NarrowToLong(static_cast<std::int64_t>(y) + h)};
}

// Runs a library fill and hands on what it drew; false when it drew nothing.
template <class Call>
bool LibraryFill(Call call, RECT* changed) {
    // Cleared before the call, so that a rectangle left by an earlier library operation is not
    // taken for this one's.
    ResetLastUpdated();
    RECT drawn;
    const bool answer = call() != 0;
    if (!LastUpdated(&drawn)) return false;
    if (changed) *changed = drawn;
    return answer;
}

}  // namespace

// At 8 bits value1 is the palette index and g and b are ignored; at 32 bits value1 is the red
// channel. The caller learns through changed which area was really filled, and marking it is left
// to the Image method of the same name.
bool PixelBuffer::FillRect(std::uint32_t value1, std::int32_t g, std::int32_t b,
                           const RECT* rect, RECT* changed) {
    if (!m_bits || (m_depth != 8 && m_depth != 32)) return false;
    if (CurrentPixelOpLibrary()) {
        if (m_depth == 8) {
            auto fill = BoundLibraryOp<pixelops::FillRect8Op>(pixelops::kWordFillRect8);
            return LibraryFill([&] { return fill(this, value1 & 0xFF, rect); }, changed);
        }
        auto fill = BoundLibraryOp<pixelops::FillRectArgbOp>(pixelops::kWordFillRectArgb);
        const std::uint32_t colour = ColourOf(static_cast<std::int32_t>(value1), g, b);
        return LibraryFill([&] { return fill(this, colour, rect); }, changed);
    }
    // The library is handed the rectangle as it came, null included; this path has to replace a
    // null by the clip rectangle and cut the area itself before it touches memory.
    RECT area = rect ? *rect : m_clipRect;
    if (!ClipToClipRect(&area)) return false;
    if (m_depth == 8) {
        for (std::int32_t y = area.top; y < area.bottom; ++y)
            std::memset(m_bits + static_cast<std::ptrdiff_t>(y) * m_pitch + area.left,
                        static_cast<int>(value1 & 0xFF), area.right - area.left);
    } else {
        const PixelArea32 a(*this, area);
        KernelFill32(a.first, a.skip, a.width, a.height,
                     ColourOf(static_cast<std::int32_t>(value1), g, b));
    }
    if (changed) *changed = area;
    return true;
}

// Takes a finished 32-bit pixel, so unlike FillRect it lets the caller choose the top byte. When
// the library operation is not bound, the kernel below does the same job.
bool PixelBuffer::FillValue(std::uint32_t pixel, const RECT* rect, RECT* changed) {
    if (!m_bits || m_depth != 32) return false;
    if (auto fill = BoundLibraryOp<pixelops::FillRectArgbOp>(pixelops::kWordFillRectArgb))
        return LibraryFill([&] { return fill(this, pixel, rect); }, changed);
    RECT area = rect ? *rect : m_clipRect;
    if (!ClipToClipRect(&area)) return false;
    const PixelArea32 a(*this, area);
    KernelFill32(a.first, a.skip, a.width, a.height, pixel);
    if (changed) *changed = area;
    return true;
}

// Gives the area an operation may touch: the rectangle asked for, or the clip rectangle for null,
// cut to the clip. False means nothing is left; FillColourKeepAlpha passes that on as false, while
// the fills with numeric codes answer 0, nothing to do.
bool Image::ClipToOperation(const RECT* rect, RECT* out) {
    *out = rect ? *rect : m_clipRect;
    return ClipToClipRect(out);
}

// Adds the change marking to the PixelBuffer fill. The rectangle in changed is read only after a
// true answer, since a refused fill may leave it unset.
bool Image::FillRect(std::int32_t r, std::int32_t g, std::int32_t b, const RECT* rect) {
    RECT changed;
    if (!PixelBuffer::FillRect(static_cast<std::uint32_t>(r), g, b, rect, &changed)) return false;
    MarkChanged(changed);
    return true;
}

bool Image::FillRectXywh(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                         std::int32_t r, std::int32_t g, std::int32_t b) {
    // Turns position and size into edges: x 10 and w 20 give left 10 and right 30, with the right
    // edge outside the filled area.
    const RECT rect = RectOf(x, y, w, h);
    return FillRect(r, g, b, &rect);
}

bool Image::FillValue(std::uint32_t pixel, const RECT* rect) {
    RECT changed;
    if (!PixelBuffer::FillValue(pixel, rect, &changed)) return false;
    MarkChanged(changed);
    return true;
}

bool Image::FillValueXywh(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                          std::uint32_t pixel) {
    const RECT rect = RectOf(x, y, w, h);
    return FillValue(pixel, &rect);
}

// Sets the colour and leaves the alpha of each pixel alone. The colour key is not consulted here,
// so pixels of the key colour are filled like the others.
bool Image::FillColourKeepAlpha(std::int32_t r, std::int32_t g, std::int32_t b,
                                const RECT* rect) {
    if (!m_bits || m_depth != 32) return false;
    const std::uint32_t colour = ColourOf(r, g, b);
    RECT changed;
    if (auto fill = BoundLibraryOp<pixelops::FillRectColorOp>(pixelops::kWordFillRectColor)) {
        // Opacity 255 asks the library's colour fill for the full colour; FillAlpha uses the same
        // operation with a lower one.
        if (!LibraryFill([&] { return fill(this, colour, 255, rect); }, &changed)) return false;
    } else {
        // Here changed serves first as the clipped area to fill and then as the area to mark.
        if (!ClipToOperation(rect, &changed)) return false;
        const PixelArea32 a(*this, changed);
        (UseMmxKernels() ? KernelFillColourKeepAlphaMmx : KernelFillColourKeepAlpha)(
            a.first, a.skip, a.width, a.height, colour);
    }
    MarkChanged(changed);
    return true;
}

// Answers 1 for an image it cannot draw on, 2 when the library refuses, and 0 for success, for
// opacity 0 and for an area clipped away.
std::int32_t Image::FillAlpha(std::int32_t r, std::int32_t g, std::int32_t b,
                              std::uint8_t opacity, const RECT* rect) {
    if (!m_bits || m_depth != 32) return 1;
    if (opacity == 0) return 0;
    RECT area;
    // Clipped here for both paths: the library answers false for an empty area too, which is
    // nothing to do, not a refusal.
    if (!ClipToOperation(rect, &area)) return 0;
    if (auto fill = BoundLibraryOp<pixelops::FillRectColorOp>(pixelops::kWordFillRectColor)) {
        RECT changed;
        if (!LibraryFill([&] { return fill(this, ColourOf(r, g, b), opacity, &area); },
                         &changed)) {
            return 2;
        }
        MarkChanged(changed);
        return 0;
    }
    const PixelArea32 a(*this, area);
    const auto rr = static_cast<std::uint8_t>(r);
    const auto gg = static_cast<std::uint8_t>(g);
    const auto bb = static_cast<std::uint8_t>(b);
    // A key of -1 means the image has none. The two blend kernels take the full pitch, where the
    // fill kernels take a.skip; the two values must not be exchanged.
    if (m_colourKey != -1) {
        KernelBlendColourKeyed(a.first, a.pitch, a.width, a.height, opacity, rr, gg, bb,
                               static_cast<std::uint32_t>(m_colourKey));
    } else {
        KernelBlendColour(a.first, a.pitch, a.width, a.height, opacity, rr, gg, bb);
    }
    MarkChanged(area);
    return 0;
}

// The four forms of one operation, chosen by FillSaturating. The members are filled by position,
// and plain and mmx have the same signature, as have the two keyed ones, so a swapped pair would
// still compile.
struct SaturatingKernels {
    void (*plain)(std::uint32_t*, std::int32_t, std::int32_t, std::int32_t, std::uint32_t);
    void (*mmx)(std::uint32_t*, std::int32_t, std::int32_t, std::int32_t, std::uint32_t);
    void (*keyed)(std::uint32_t*, std::int32_t, std::int32_t, std::int32_t, std::uint32_t,
                  std::uint32_t);
    void (*keyedMmx)(std::uint32_t*, std::int32_t, std::int32_t, std::int32_t, std::uint32_t,
                     std::uint32_t);
};

// Shared body of FillAdd and FillSubtract, which differ only in the kernels they pass. It picks
// one of the four by colour key and by whether MMX is in use.
std::int32_t Image::FillSaturating(std::int32_t r, std::int32_t g, std::int32_t b,
                                   const RECT* rect, const SaturatingKernels& kernels) {
    if (!m_bits || m_depth != 32) return 1;
    const std::uint32_t colour = ColourOf(r, g, b);
    RECT area;
    // Adding or subtracting zero changes nothing, so black ends here without marking. Because
    // channels are masked, a red of 256 alone counts as black too.
    if (colour == 0 || !ClipToOperation(rect, &area)) return 0;
    const PixelArea32 a(*this, area);
    const bool mmx = UseMmxKernels();
    if (m_colourKey != -1) {
        (mmx ? kernels.keyedMmx : kernels.keyed)(a.first, a.skip, a.width, a.height, colour,
                                                 static_cast<std::uint32_t>(m_colourKey));
    } else {
        (mmx ? kernels.mmx : kernels.plain)(a.first, a.skip, a.width, a.height, colour);
    }
    MarkChanged(area);
    return 0;
}

// A negative channel does not darken: -1 is masked to 255 and added as such. Darkening is what
// FillSubtract is for.
std::int32_t Image::FillAdd(std::int32_t r, std::int32_t g, std::int32_t b, const RECT* rect) {
    return FillSaturating(r, g, b, rect,
                          SaturatingKernels{KernelAddColour, KernelAddColourMmx,
                                            KernelAddColourKeyed, KernelAddColourKeyedMmx});
}

std::int32_t Image::FillSubtract(std::int32_t r, std::int32_t g, std::int32_t b,
                                 const RECT* rect) {
    return FillSaturating(r, g, b, rect,
                          SaturatingKernels{KernelSubColour, KernelSubColourMmx,
                                            KernelSubColourKeyed, KernelSubColourKeyedMmx});
}

// Direction 0 runs the ramp from left to right, 1 from top to bottom. The direction is checked
// after the clipping, so a bad one answers 3 only when there is something to fill.
std::int32_t Image::FillGradient(std::uint8_t direction, std::uint32_t colourFrom,
                                 std::uint32_t colourTo, const RECT* rect) {
    if (!m_bits) return 1;
    RECT area;
    if (!ClipToOperation(rect, &area)) return 0;
    if (direction > 1) return 3;
    const std::int32_t width = area.right - area.left;
    const std::int32_t height = area.bottom - area.top;
    GradientTable table;
    // The table is sized by the clipped area, not by the rectangle asked for: a width of 200 cut
    // to 100 gives 100 entries, so the whole ramp falls into the visible part.
    if (table.Build(direction == 1 ? height : width, static_cast<std::int32_t>(colourFrom),
                    static_cast<std::int32_t>(colourTo), m_depth) != 0) {
        return 2;
    }
    const std::int32_t bytes = m_depth / 8;
    const auto* entries = static_cast<const std::uint8_t*>(table.Entries());
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = Row(area.top + y) + area.left * bytes;
        if (direction == 0) {
            // The entries have the image's own pixel format, so for a horizontal ramp the table is
            // a finished row and is copied as it stands.
            std::memcpy(row, entries, static_cast<std::size_t>(width) * bytes);
        } else if (m_depth == 8) {
            std::memset(row, entries[y], width);
        } else {
            std::uint32_t value;
            // Entry y lies 4 * y bytes into the table, and the whole row takes that one value.
            // Skip 0 and height 1 confine the kernel to this row.
            std::memcpy(&value, entries + y * 4, 4);
            KernelFill32(reinterpret_cast<std::uint32_t*>(row), 0, width, 1, value);
        }
    }
    // The gradient drops the colour key, so later keyed operations no longer skip pixels that
    // happen to match it. The early returns above leave the key in place.
    m_colourKey = -1;
    MarkChanged(area);
    return 0;
}
