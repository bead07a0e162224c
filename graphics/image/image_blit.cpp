// The copy blits: one picture into this image, plain, keyed, through a palette, stretched,
// mirrored or flipped, and the bilinear scaler.
#include <cstring>
#include <new>

#include "graphics/compose/blit_clip.h"
#include "graphics/image/blit_source.h"
#include "graphics/image/copy_kernels.h"
#include "graphics/image/effect_kernels.h"
#include "graphics/image/image.h"
#include "graphics/image/kernel_form.h"
#include "graphics/image/library_calls.h"
#include "graphics/image/plane_kernels.h"
#include "pixelops/interfaces/pixel_op_rect_operations.h"
#include "pixelops/interfaces/pixel_op_words.h"

namespace {

// Draws another picture into this image, at its own size or stretched, in one pass from clipping
// to kernel. The public blits turn their arguments into a size plus mirror and flip flags and hand
// over to DrawCopy, which clips, works out start addresses and row skips, and picks one of three
// Run helpers by the two depths. Clipping leaves its result in m_blitDestRect and
// m_blitSourceRect, so they are read only after it succeeds. StretchBlitSmooth has a clip and
// kernels of its own and falls back to DrawCopy for sizes it does not interpolate. A result of 0
// covers both a finished draw and most cases where nothing was visible.
void RunCopy32(const KernelArgs& a, const BlitSource& s, const StretchStep* step, bool mirror) {
    auto* dst = static_cast<std::uint32_t*>(a.dst);
    const auto* src = reinterpret_cast<const std::uint32_t*>(a.src);
    const bool mmx = UseMmxKernels();
    const std::uint32_t key = static_cast<std::uint32_t>(s.key);
    if (step) {
        // A key of -1 means no key. The keyed forms have no MMX variant to choose from, so the
        // processor check matters only on the unkeyed branches.
        if (s.key != -1) {
            (mirror ? KernelStretchCopyMirroredKeyed : KernelStretchCopyKeyed)(
                dst, src, a.dstSkip, a.srcPitch, a.width, a.height, *step, key);
        } else if (mirror) {
            (mmx ? KernelStretchCopyMirroredMmx : KernelStretchCopyMirrored)(
                dst, src, a.dstSkip, a.srcPitch, a.width, a.height, *step);
        } else {
            (mmx ? KernelStretchCopyMmx : KernelStretchCopy)(dst, src, a.dstSkip, a.srcPitch,
                                                              a.width, a.height, *step);
        }
    } else if (s.key != -1) {
        (mirror ? KernelCopyMirroredKeyed : KernelCopyKeyed)(dst, src, a.dstSkip, a.srcSkip,
                                                             a.width, a.height, key);
    } else if (mirror) {
        (mmx ? KernelCopyMirroredMmx : KernelCopyMirrored)(dst, src, a.dstSkip, a.srcSkip,
                                                           a.width, a.height);
    } else {
        (mmx ? KernelCopyMmx : KernelCopy)(dst, src, a.dstSkip, a.srcSkip, a.width, a.height);
    }
}

// The key is compared as a palette index here, before the lookup, not as a 32-bit colour.
// Stretched kernels take the full source pitch because their error term decides when to change
// row; unstretched ones take the skip from row end to next row.
void RunPalette(const KernelArgs& a, const BlitSource& s, const std::uint32_t* palette,
                const StretchStep* step, bool mirror) {
    auto* dst = static_cast<std::uint32_t*>(a.dst);
    const std::uint8_t* src = a.src;
    const std::uint32_t index = static_cast<std::uint32_t>(s.key);
    if (step) {
        if (s.key != -1) {
            (mirror ? KernelStretchCopyPaletteMirroredKeyed : KernelStretchCopyPaletteKeyed)(
                dst, src, a.dstSkip, a.srcPitch, a.width, a.height, *step, palette, index);
        } else {
            (mirror ? KernelStretchCopyPaletteMirrored : KernelStretchCopyPalette)(
                dst, src, a.dstSkip, a.srcPitch, a.width, a.height, *step, palette);
        }
    } else if (s.key != -1) {
        (mirror ? KernelCopyPaletteMirroredKeyed : KernelCopyPaletteKeyed)(
            dst, src, a.dstSkip, a.srcSkip, a.width, a.height, palette, index);
    } else {
        (mirror ? KernelCopyPaletteMirrored : KernelCopyPalette)(dst, src, a.dstSkip, a.srcSkip,
                                                                 a.width, a.height, palette);
    }
}

void RunPlane(const KernelArgs& a, const BlitSource& s, const StretchStep* step, bool mirror) {
    auto* dst = static_cast<std::uint8_t*>(a.dst);
    const std::uint32_t key = static_cast<std::uint32_t>(s.key);
    if (step) {
        if (s.key != -1) {
            (mirror ? KernelPlaneStretchMirroredKeyed : KernelPlaneStretchKeyed)(
                dst, a.src, a.dstSkip, a.srcPitch, a.width, a.height, *step, key);
        } else {
            (mirror ? KernelPlaneStretchMirrored : KernelPlaneStretch)(
                dst, a.src, a.dstSkip, a.srcPitch, a.width, a.height, *step);
        }
        return;
    }
    // The plane kernels read a mirrored row from its rightmost byte, one step at a time.
    const std::uint8_t* src = mirror ? a.src - 1 : a.src;
    // A mirrored a.src arrives one past the right edge. For source columns 10 to 13 it points at
    // 14, so the first byte read must be 13. The stretched mirrored kernels above get the pointer
    // without this adjustment.
    const std::int32_t pixelStep = mirror ? -1 : 1;
    if (s.key != -1) {
        KernelPlaneCopyKeyed(dst, src, a.dstSkip, a.srcSkip, a.width, a.height, pixelStep, key);
    } else {
        KernelPlaneCopy(dst, src, a.dstSkip, a.srcSkip, a.width, a.height, pixelStep);
    }
}

}  // namespace

std::int32_t Image::Blit(Surface* source, std::int32_t x, std::int32_t y, const RECT* sourceRect,
                         bool flip) {
    return DrawCopy(source, nullptr, x, y, sourceRect, false, flip, false);
}

std::int32_t Image::StretchBlit(Surface* source, const SIZE* size, std::int32_t x,
                                std::int32_t y, const RECT* sourceRect, bool flip) {
    // With no size given, the picture is stretched over this image's full bitmap, not over its
    // clip rectangle, which only cuts the result.
    const SIZE whole = {m_width, m_height};
    return DrawCopy(source, size ? size : &whole, x, y, sourceRect, false, flip, false);
}

// Mode 0 reverses each row left to right, mode 1 turns the row order upside down, and mode 2 does
// both.
std::int32_t Image::BlitMirrored(Surface* source, std::uint8_t mode, std::int32_t x,
                                 std::int32_t y, const RECT* sourceRect) {
    // Modes above 2 have no meaning of their own; they act as 2, as the other mirrored blits
    // treat them.
    return DrawCopy(source, nullptr, x, y, sourceRect, mode != 1, mode != 0, false);
}

std::int32_t Image::StretchBlitMirrored(Surface* source, std::uint8_t mode, const SIZE* size,
                                        std::int32_t x, std::int32_t y, const RECT* sourceRect) {
    const SIZE whole = {m_width, m_height};
    return DrawCopy(source, size ? size : &whole, x, y, sourceRect, mode != 1, mode != 0, false);
}

// Returns 1 when either side has no usable pixels and 2 when the pair of depths, a palette, memory
// or the library stops the draw. The order of steps matters: the members written by the clip feed
// everything after it.
std::int32_t Image::DrawCopy(Surface* source, const SIZE* size, std::int32_t x, std::int32_t y,
                             const RECT* sourceRect, bool mirror, bool flip, bool ignoreKey) {
    BlitSource s;
    if (!m_bits || !DescribeSource(source, ignoreKey, s)) return 1;
    // Drawing an image into itself is recognised by the shared pixel pointer, so it also holds
    // when the source is a different object over the same bits.
    const bool self = s.bits == m_bits;

    // A plain stretch between 32-bit pictures is the library's whole job when it is bound: it
    // gets the size, position and source rectangle as given, keeps to both bitmaps and to this
    // image's clip rectangle, and refuses what it cannot draw, nothing visible included.
    auto library = BoundLibraryOp<pixelops::StretchBlendRectOp>(pixelops::kWordStretchBlendRect);
    if (size && library && !mirror && !flip && m_depth == 32 && s.depth == 32 && s.key == -1) {
        // The library reads as it writes: an image drawn into itself goes from a copy.
        Image copy;
        Surface* from = source;
        if (self) {
            if (copy.CopyFrom(this, 0) != 0) return 2;
            from = &copy;
        }
        // The library cuts the rectangle it is given in place; the caller's stays as it was.
        RECT rect = sourceRect ? *sourceRect : RECT{};
        const std::int32_t destSize[2] = {size->cx, size->cy};
        // Cleared before the call so that the rectangle read back afterwards belongs to this draw
        // alone.
        ResetLastUpdated();
        const std::int32_t result = library(pixelops::StretchBlendParams{
            this, from, destSize, x, y, sourceRect ? &rect : nullptr, pixelops::BlendCopy, 0, 255,
            0});
        // Every refusal becomes 2, so a stretch with nothing visible returns 2 on this path, while
        // the clip further down returns 0 for the same case.
        if (result != 0) return 2;
        RECT drawn;
        if (LastUpdated(&drawn)) MarkChanged(drawn);
        return 0;
    }

    RECT wanted;
    if (sourceRect) {
        wanted = *sourceRect;
    } else {
        // Without a rectangle the source contributes only its clip rectangle, not its full area.
        source->GetClipRect(&wanted);
    }
    StretchStep step;
    // The step is passed whenever a size is, so the clip's complaint about a missing step cannot
    // arise, and any nonzero result means there is nothing to draw.
    if (ClipBlitOriented(source, x, y, &wanted, size, size ? &step : nullptr, nullptr, mirror,
                         flip) != 0) {
        return 0;
    }
    // Depths are judged only once something is to be drawn.
    if (m_depth == 8 && s.depth != 8) return 2;
    if (m_depth != 8 && m_depth != 32) return 2;
    if (s.depth != 8 && s.depth != 32) return 2;
    const RECT d = m_blitDestRect;
    const RECT r = m_blitSourceRect;

    const std::int32_t sourceBytes = s.depth / 8;
    const std::uint32_t* palette = nullptr;
    if (m_depth == 32 && s.depth == 8) {
        palette = SourcePalette(s.buffer);
        if (!palette) return 2;
        // A plain BitBlt knows no key, mirroring, flipping or scaling, so any of these sends the
        // draw to the kernels instead.
        if (!size && !mirror && !flip && s.key == -1 && m_memoryDc && s.buffer->MemoryDc()) {
            // Between two DIB sections the platform copies: its pixels carry alpha 0, whatever
            // the palette's fourth bytes hold.
            BitBlt(m_memoryDc, d.left, d.top, d.right - d.left, d.bottom - d.top,
                   s.buffer->MemoryDc(), r.left, r.top, SRCCOPY);
            // GDI may batch its calls. The flush makes the pixels arrive before anyone reads
            // m_bits directly.
            GdiFlush();
            MarkChanged(d);
            return 0;
        }
    }

    RowSnapshot snapshot;
    auto sourceRow = [&](std::int32_t row) {
        return self ? snapshot.Row(row) : s.bits + static_cast<std::ptrdiff_t>(row) * s.pitch;
    };
    // The rows are copied before the first write, because the kernels would otherwise read pixels
    // they have already overwritten. Rows are asked for by the same absolute number with or
    // without the snapshot.
    if (self && !snapshot.Take(s.bits, s.pitch, r.top, r.bottom)) return 2;

    KernelArgs a;
    a.width = d.right - d.left;
    a.height = d.bottom - d.top;
    const std::int32_t destBytes = m_depth / 8;
    a.dst = m_bits + static_cast<std::ptrdiff_t>(d.top) * m_pitch + d.left * destBytes;
    a.dstSkip = m_pitch - a.width * destBytes;
    // Flipping is only a negative pitch with a start on the last source row; the kernels need no
    // form of their own for it.
    a.srcPitch = flip ? -s.pitch : s.pitch;
    a.src = sourceRow(flip ? r.bottom - 1 : r.top) + (mirror ? r.right : r.left) * sourceBytes;
    const std::int32_t rowBytes = a.width * sourceBytes;
    // A forward row leaves the pointer rowBytes further on, a mirrored one rowBytes back. With a
    // pitch of 400 and ten 32-bit pixels, the skip is 360 forward and 440 mirrored; flipped as
    // well, these become -440 and -360. Only unstretched kernels use it, since width counts
    // destination pixels.
    a.srcSkip = mirror ? a.srcPitch + rowBytes : a.srcPitch - rowBytes;

    const StretchStep* stretch = size ? &step : nullptr;
    // The depth checks above leave three pairs: 8 to 8, 8 to 32 through a palette, and 32 to 32.
    if (m_depth == 8) {
        RunPlane(a, s, stretch, mirror);
    } else if (s.depth == 8) {
        RunPalette(a, s, palette, stretch, mirror);
    } else {
        RunCopy32(a, s, stretch, mirror);
    }
    MarkChanged(d);
    return 0;
}

// Scales with interpolation where the size allows it and otherwise passes the same rectangle to
// DrawCopy, always asking for the key to be ignored.
std::int32_t Image::StretchBlitSmooth(Surface* source, const SIZE* size, std::int32_t x,
                                      std::int32_t y, const RECT* sourceRect) {
    BlitSource s;
    if (!m_bits || !DescribeSource(source, true, s)) return 1;
    RECT src;
    if (sourceRect) {
        src = *sourceRect;
    } else {
        // Takes the full picture, unlike DrawCopy; the source's clip rectangle is applied later as
        // a cut, so it does not change the scale.
        source->GetRect(&src);
    }
    const SIZE whole = {m_width, m_height};
    const SIZE dest = size ? *size : whole;
    const std::int64_t srcW = static_cast<std::int64_t>(src.right) - src.left;
    const std::int64_t srcH = static_cast<std::int64_t>(src.bottom) - src.top;
    // Nothing to scale: also no path to choose.
    if (srcW <= 0 || srcH <= 0 || dest.cx <= 0 || dest.cy <= 0) return 0;
    if (dest.cx == srcW && dest.cy == srcH) return DrawCopy(source, nullptr, x, y, &src, false,
                                                            false, true);
    // The destination's right and bottom edges are added in 32 bits below. Positions that would
    // overflow go to DrawCopy, whose clip works in 64 bits.
    const bool fitsRect = static_cast<std::int64_t>(x) + dest.cx <= INT32_MAX &&
                          static_cast<std::int64_t>(y) + dest.cy <= INT32_MAX;
    // Shrinking to half or less is left to the plain stretch: 100 pixels drawn as 50 go there, as
    // 51 they are interpolated. A source one pixel wide or high goes there too, because its
    // inclusive length would be 0 and the bilinear clip rejects that.
    if (srcW <= 1 || srcH <= 1 || dest.cx <= srcW / 2 || dest.cy <= srcH / 2 || !fitsRect)
        return DrawCopy(source, &dest, x, y, &src, false, false, true);

    if (m_depth == 8 && s.depth != 8) return 2;
    const std::uint32_t* palette = nullptr;
    if (m_depth == 32 && s.depth == 8) {
        palette = SourcePalette(s.buffer);
        if (!palette) return 2;
    }
    // The bilinear clip names the last source pixel inclusive.
    RECT last = {src.left, src.top, src.right - 1, src.bottom - 1};
    RECT sourceClip;
    source->GetClipRect(&sourceClip);
    // Made inclusive to match the source rectangle it is compared with.
    sourceClip.right -= 1;
    sourceClip.bottom -= 1;
    RECT d = {x, y, x + dest.cx, y + dest.cy};
    // Inclusive bounds make the walk end short of the last pixel. Four source pixels drawn as six
    // give a length of 3 and a step of 0.5, so the sixth reads position 2.5 and blends pixels 2
    // and 3, both inside the rectangle.
    BilinearStep step;
    // Cuts d and last in place and fills the step, so widths and start addresses must be taken
    // after it.
    if (!ClipBlitBilinear(d, last, sourceClip, step)) return 0;

    RowSnapshot snapshot;
    const bool self = s.bits == m_bits;
    // The kernels read one row below the last position.
    if (self && !snapshot.Take(s.bits, s.pitch, last.top, last.bottom + 1)) return 2;
    const std::uint8_t* srcRow =
        self ? snapshot.Row(last.top) : s.bits + static_cast<std::ptrdiff_t>(last.top) * s.pitch;
    const std::int32_t width = d.right - d.left;
    const std::int32_t height = d.bottom - d.top;
    const std::int32_t destBytes = m_depth / 8;
    std::uint8_t* dst = m_bits + static_cast<std::ptrdiff_t>(d.top) * m_pitch + d.left * destBytes;
    const std::int32_t dstSkip = m_pitch - width * destBytes;
    const bool mmx = UseMmxKernels();
    if (m_depth == 8) {
        KernelPlaneBilinear(dst, srcRow + last.left, dstSkip, s.pitch, width, height, step);
    } else if (s.depth == 8) {
        (mmx ? KernelBilinearPaletteMmx : KernelBilinearPalette)(
            reinterpret_cast<std::uint32_t*>(dst), srcRow + last.left, dstSkip, s.pitch, width,
            height, palette, step);
    } else {
        (mmx ? KernelBilinearMmx : KernelBilinear)(
            reinterpret_cast<std::uint32_t*>(dst),
            reinterpret_cast<const std::uint32_t*>(srcRow) + last.left, dstSkip, s.pitch, width,
            height, step);
    }
    // The bilinear clip is const and works on locals, so the drawn rectangle is recorded here by
    // hand.
    m_blitDestRect = d;
    MarkChanged(d);
    return 0;
}
