// Rectangle fills and copies (words 2-8) and the two clipping patterns every rectangle
// operation shares.
#include <cstring>

#include "pixelops/interfaces/pixel_op_words.h"
#include "pixelops/rects/rect_operations.h"
#include "pixelops/rects/rect_support.h"

namespace pixelops {

// Fills rectangles of a bitmap, copies pixels between bitmaps and supplies the clipping and
// overlap tests behind both. The fills cut the given rectangle to the surface's clip rectangle
// and, except for the 8-bit one, run a row kernel from the slots over what is left. Both copy
// entry points lead to CopyClipped, which clips source and destination together, compares their
// byte ranges and takes a buffered path for overlapping memory or a direct one otherwise.
// g_copyRect starts out as CopyRectOwn and can hold either entry point, as the two share a
// signature.
CopyRectOp g_copyRect = CopyRectOwn;

namespace {

// Compared with a pixel count, not bytes: 128 x 128 is exactly 16384 and takes the large-fill
// kernel, 128 x 127 still takes the ordinary one.
constexpr std::int64_t kLargeFillPixels = 0x4000;

// One axis of the copy clipping: the source span [lo, hi) against the source size, then the
// destination span [pos, pos + hi - lo) against the destination size. 64-bit, since script
// commands pass arbitrary numbers.
bool ClipCopyAxis(std::int64_t srcSize, std::int64_t destSize, std::int32_t& pos, LONG& lo,
                  LONG& hi) {
    // With srcSize 100, destSize 50, pos -10 and span [-5, 60): the source cut gives p = -5, l =
    // 0; the destination's near edge gives l = 5, p = 0; the far edge sees end = 55 and trims h to
    // 55. The result is span [5, 55) at position 0.
    std::int64_t p = pos, l = lo, h = hi;
    if (l < 0) {
        // What is cut from the near end of the source moves the destination by the same amount, so
        // the remaining pixels land where they would have without clipping.
        p -= l;
        l = 0;
    }
    if (h > srcSize) h = srcSize;
    bool visible = l < h;
    if (visible) {
        if (p < 0) {
            l -= p;
            p = 0;
        }
        // A position beyond destSize needs no case of its own: h then drops below l and the test
        // after it reports nothing visible.
        const std::int64_t end = p + (h - l);
        if (end > destSize) h -= end - destSize;
        visible = l < h;
    }
    // Written back even when nothing is visible, so a caller must go by the result and not by the
    // values. Saturated because the shifts above can leave the 32-bit range.
    lo = SaturateToInt32(l);
    hi = SaturateToInt32(h);
    pos = SaturateToInt32(p);
    return visible;
}

// Never called on overlapping rows (those go through CopyRowOverlapping's buffer).
void CopyPixels(Pixel* dst, const Pixel* src, std::int32_t count) {
    // The guard keeps a negative count from turning into an enormous size_t.
    if (count > 0) std::memcpy(dst, src, static_cast<std::size_t>(count) * sizeof(Pixel));
}

// One row of a copy of the given type, its source apart from it (the overlapping rows come
// from CopyRowOverlapping's buffer).
void CopyRow(Pixel* dst, const Pixel* src, std::int32_t count, std::uint32_t type) {
    if (type == kCopyColour)
        RowSlot<RowKernel>(kWordCopyColorLine, true)(dst, src, count);
    else if (type == kCopyAlpha)
        RowSlot<RowKernel>(kWordCopyAlphaLine, true)(dst, src, count);
    else
        CopyPixels(dst, src, count);
}

// A row whose source and destination may overlap: through a small buffer, in chunks taken from
// the end that the destination moves away from.
void CopyRowOverlapping(Pixel* dst, const Pixel* src, std::int32_t count, std::uint32_t type) {
    constexpr std::int32_t kChunk = 256;
    Pixel buffer[kChunk];
    // With dst above src, the high end goes first: what it overwrites are source pixels already
    // read or already in the buffer. For 600 pixels the chunks start at 344, 88 and 0; forward
    // they start at 0, 256 and 512.
    const bool backward = dst > src;
    for (std::int32_t done = 0; done < count;) {
        const std::int32_t n = count - done < kChunk ? count - done : kChunk;
        const std::int32_t start = backward ? count - done - n : done;
        CopyPixels(buffer, src + start, n);
        CopyRow(dst + start, buffer, n, type);
        done += n;
    }
}

std::int32_t CopyClipped(Surface* dest, Surface* src, std::int32_t x, std::int32_t y, RECT* srcRect,
                         std::uint32_t type, bool hostRoutines) {
    // Only the low byte of the type counts, so the upper bits of the argument may hold anything.
    type &= 0xFF;
    // A type that copies nothing must not answer as a finished copy.
    if (type != kCopyColour && type != kCopyAlpha && type != kCopyPixels) return kRectRefused;
    RECT local;
    // A given srcRect is bound by reference, so the clipping below changes the caller's rectangle.
    // With null, the source's own rectangle is used and the caller sees nothing of the clipping.
    RECT& r = srcRect ? *srcRect : *src->GetRect(&local);
    if (!ClipCopyRects(dest, src, x, y, r)) return kRectCopyNothingVisible;

    const std::int32_t w = r.right - r.left, h = r.bottom - r.top;
    const std::int32_t dp = dest->Pitch(), sp = src->Pitch();
    Pixel* d = PixelAt(dest, x, y);
    const Pixel* s = PixelAt(src, r.left, r.top);
    // The spans run from the lowest to the highest byte of each rectangle, so two rectangles side
    // by side in one bitmap also count as overlapping. That costs only the detour through the
    // buffer; the pixels come out the same.
    const bool overlap = SpanOf(d, dp, 4 * w, h).Meets(SpanOf(s, sp, 4 * w, h));

    if (overlap) {
        // Rows are taken in the order in which no source row is overwritten before it is read.
        const std::intptr_t ahead =
            reinterpret_cast<std::intptr_t>(d) - reinterpret_cast<std::intptr_t>(s);
        // Last row first when the destination lies further along in row order. Two rows down at
        // pitch 400 gives ahead = 800; in a bottom-up bitmap of pitch -400 it gives -800, and the
        // signs agree again. At distance 0 either order would do.
        const bool lastRowFirst = (ahead > 0) == (dp > 0) && ahead != 0;
        for (std::int32_t i = 0; i < h; ++i) {
            const std::int32_t row = lastRowFirst ? h - 1 - i : i;
            CopyRowOverlapping(NextRow(d, dp * row), NextRow(s, sp * row), w, type);
        }
    } else if (hostRoutines) {
        // Reached only when the memory is apart; overlapping copies stay on the buffered path even
        // in the host form. The entries of g_hostCopyRoutines are called directly, so they must be
        // filled in before this form is used.
        const HostCopyRoutine routine = type == kCopyColour  ? g_hostCopyRoutines.copyColor
                                        : type == kCopyAlpha ? g_hostCopyRoutines.copyAlpha
                                                             : g_hostCopyRoutines.copyPixels;
        // The routines take the gap from a row's end to the next row's start instead of the pitch:
        // w = 100 with pitch 1024 gives 624, with pitch -1024 it gives -1424.
        routine(d, s, dp - 4 * w, sp - 4 * w, w, h);
    } else {
        for (std::int32_t i = 0; i < h; ++i, d = NextRow(d, dp), s = NextRow(s, sp))
            CopyRow(d, s, w, type);
    }
    SetLastUpdated(x, y, x + w, y + h);
    return kRectDone;
}

}  // namespace

// The half-open byte range touched by all rows, whichever way they run. Four rows of 16 bytes from
// address 1000 at pitch -64 give [808, 1016). The height must be at least 1, since height - 1 rows
// are stepped over.
ByteSpan SpanOf(const void* firstRow, std::int32_t pitch, std::int32_t rowBytes,
                std::int32_t height) {
    const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(firstRow);
    const std::uintptr_t b = a + static_cast<std::intptr_t>(pitch) * (height - 1);
    const std::uintptr_t low = a < b ? a : b, high = a < b ? b : a;
    return ByteSpan{low, high + static_cast<std::uintptr_t>(rowBytes)};
}

// True only if dest has pixels and none of the sources shares memory with it. Null sources are
// skipped, while a source without bits or rows makes the answer false.
bool PicturesApart(Surface* dest, std::initializer_list<Surface*> sources) {
    auto span = [](Surface* s) {
        // Whole pitches: a row's padding is as good as its pixels for this.
        const std::int32_t pitch = s->Pitch();
        return SpanOf(s->Bits(), pitch, pitch < 0 ? -pitch : pitch, s->Height());
    };
    if (!dest->Bits() || dest->Height() <= 0) return false;
    const ByteSpan d = span(dest);
    for (Surface* s : sources) {
        if (!s) continue;
        // The order matters: the span is taken only once bits and a positive height are known, as
        // SpanOf requires.
        if (s == dest || !s->Bits() || s->Height() <= 0 || d.Meets(span(s))) return false;
    }
    return true;
}

// Cuts rect to the clip rectangle; a null rect means the whole clip rectangle. The bitmap's size
// is not consulted here, so the bounds are those of the clip rectangle. On false, out is written
// but empty or inverted and must not be used.
bool ClipToClipRect(Surface* surface, const RECT* rect, RECT& out) {
    const RECT* clip = surface->ClipRectPtr();
    if (rect) {
        out.left = rect->left > clip->left ? rect->left : clip->left;
        out.top = rect->top > clip->top ? rect->top : clip->top;
        out.right = rect->right < clip->right ? rect->right : clip->right;
        out.bottom = rect->bottom < clip->bottom ? rect->bottom : clip->bottom;
    } else {
        surface->GetClipRect(&out);
    }
    // Differences in 64 bits: a rectangle from a script may span more than 2^31.
    return static_cast<std::int64_t>(out.right) - out.left >= 1 &&
           static_cast<std::int64_t>(out.bottom) - out.top >= 1;
}

// Adjusts x, y and srcRect in place. If the horizontal axis has nothing visible, the vertical one
// is not evaluated and keeps its unclipped values.
bool ClipCopyRects(Surface* dest, Surface* src, std::int32_t& x, std::int32_t& y, RECT& srcRect) {
    return ClipCopyAxis(src->Width(), dest->Width(), x, srcRect.left, srcRect.right) &&
           ClipCopyAxis(src->Height(), dest->Height(), y, srcRect.top, srcRect.bottom);
}

std::int32_t QMXGL_CALL FillRectArgb(Surface* dest, std::uint32_t colour, const RECT* rect) {
    RECT r;
    if (!ClipToClipRect(dest, rect, r)) return 0;
    const std::int64_t area = static_cast<std::int64_t>(r.right - r.left) * (r.bottom - r.top);
    const ValueKernel fill =
        Slot<ValueKernel>(area < kLargeFillPixels ? kWordFillArgbLine : kWordFillArgbLineLarge);
    return ForEachRow(dest, r, [&](Pixel* row, std::int32_t n) { fill(row, n, colour); });
}

std::int32_t QMXGL_CALL FillRect8(Surface* dest, std::uint32_t value, const RECT* rect) {
    RECT r;
    if (!ClipToClipRect(dest, rect, r)) return 0;
    const std::uint8_t byte = static_cast<std::uint8_t>(value);
    // Repeats the byte four times: 0x7F becomes 0x7F7F7F7F.
    const std::uint32_t word = byte * 0x01010101u;
    const std::int32_t width = r.right - r.left;
    const std::int32_t pitch = dest->Pitch();
    std::uint8_t* row = BytesAt(dest, r.left, r.top, 1);
    for (std::int32_t y = r.top; y < r.bottom; ++y, row = NextRow(row, pitch)) {
        std::uint8_t* p = row;
        // A width of 10 is two words and two single bytes. memcpy is used because a row of
        // one-byte pixels may begin at an address that is not a multiple of 4.
        for (std::int32_t i = 0; i < width / 4; ++i, p += 4) std::memcpy(p, &word, 4);
        for (std::int32_t i = 0; i < width % 4; ++i) p[i] = byte;
    }
    SetLastUpdated(r);
    return 1;
}

std::int32_t QMXGL_CALL FillRectColor(Surface* dest, std::uint32_t colour, std::uint32_t opacity,
                                      const RECT* rect) {
    opacity &= 0xFF;
    // Answers as done before the rectangle is looked at, so zero opacity succeeds even where
    // nothing is visible. An argument of 256 is masked to 0 and ends here too.
    if (opacity == 0) return 1;
    if (opacity == 255) {
        const ValueKernel fill = Slot<ValueKernel>(kWordFillColorLine);
        return ForEachClippedRow(dest, rect,
                                 [&](Pixel* row, std::int32_t n) { fill(row, n, colour); });
    }
    const ColourOpacityKernel blend = Slot<ColourOpacityKernel>(kWordConstColorAlphaBlendLine);
    return ForEachClippedRow(dest, rect,
                             [&](Pixel* row, std::int32_t n) { blend(row, n, colour, opacity); });
}

std::int32_t QMXGL_CALL FillRectColorWithAlpha(Surface* dest, std::uint32_t colour,
                                               std::uint32_t opacity, const RECT* rect,
                                               std::uint32_t additiveAlpha) {
    opacity &= 0xFF;
    if (opacity == 0) return 1;
    if (opacity == 255) {
        const ValueKernel fill = Slot<ValueKernel>(kWordFillArgbLine);
        // The fill kernel writes whole pixels, so the alpha byte has to be set here: 0x00123456
        // becomes 0xFF123456. additiveAlpha plays no part at full opacity; it only selects the
        // blend kernel below.
        const std::uint32_t opaque = colour | 0xFF000000;
        return ForEachClippedRow(dest, rect,
                                 [&](Pixel* row, std::int32_t n) { fill(row, n, opaque); });
    }
    const ColourOpacityKernel blend = Slot<ColourOpacityKernel>(
        (additiveAlpha & 0xFF) ? kWordConstColorAlphaBlendLineOntoAdditiveAlpha
                               : kWordConstColorAlphaBlendLineOntoAlpha);
    return ForEachClippedRow(dest, rect,
                             [&](Pixel* row, std::int32_t n) { blend(row, n, colour, opacity); });
}

std::int32_t QMXGL_CALL RemoveRectOpacity(Surface* dest, std::uint32_t opacity, const RECT* rect) {
    opacity &= 0xFF;
    if (opacity == 0) return 1;
    // Removing everything is a plain fill of the alpha with 0, so the kernel and its value must be
    // switched together: the fill takes the new alpha, the other kernel the amount to remove.
    const bool all = opacity == 255;
    const ValueKernel kernel = Slot<ValueKernel>(all ? kWordFillAlphaLine : kWordRemoveOpacityLine);
    const std::uint32_t value = all ? 0 : opacity;
    return ForEachClippedRow(dest, rect,
                             [&](Pixel* row, std::int32_t n) { kernel(row, n, value); });
}

std::int32_t QMXGL_CALL SetRectAlpha(Surface* dest, std::uint32_t alpha, const RECT* rect) {
    const ValueKernel fill = Slot<ValueKernel>(kWordFillAlphaLine);
    const std::uint32_t value = alpha & 0xFF;
    return ForEachClippedRow(dest, rect, [&](Pixel* row, std::int32_t n) { fill(row, n, value); });
}

std::int32_t QMXGL_CALL CopyRectOwn(Surface* dest, Surface* src, std::int32_t x, std::int32_t y,
                                    RECT* srcRect, std::uint32_t type) {
    return CopyClipped(dest, src, x, y, srcRect, type, false);
}

std::int32_t QMXGL_CALL CopyRectWithHostRoutines(Surface* dest, Surface* src, std::int32_t x,
                                                 std::int32_t y, RECT* srcRect,
                                                 std::uint32_t type) {
    return CopyClipped(dest, src, x, y, srcRect, type, true);
}

}  // namespace pixelops
