/*
 * Runs one per-pixel operation over a rectangle for copies, palette look-ups, alpha blends, mask
 * and alpha transfers, and fills. Each kernel pairs a functor or lambda, which decides what
 * happens to one destination pixel, with a kernel_walk walker, which decides the order of the
 * pixels: plain, stretched, mirrored or both. The destination is passed by reference, so an
 * operation can keep part of it or leave it alone. The wrappers test none of their arguments:
 * clipping, picking the form and copying rows of an image drawn into itself are the caller's work,
 * as DrawBlended does it.
 */
#include "graphics/image/copy_kernels.h"

#include "graphics/compose/blend_tables.h"
#include "graphics/image/kernel_walk.h"

using namespace kernel_walk;

namespace {

// The whole entry replaces the destination, top byte included. The index is not checked against
// the table, so the table must cover each index the picture holds, 256 entries for an arbitrary
// one. SourcePalette can answer null, which has to be caught before a kernel runs.
struct Palette {
    const std::uint32_t* palette;
    void operator()(std::uint32_t& d, std::uint8_t s) const { d = palette[s]; }
};

// The key is compared as an index, before the look-up. With transparent 5, a pixel of 5 leaves the
// destination as it was, while a pixel of 9 is drawn even if both entries hold the same colour.
struct PaletteKeyed {
    const std::uint32_t* palette;
    std::uint8_t transparent;
    void operator()(std::uint32_t& d, std::uint8_t s) const {
        if (s != transparent) d = palette[s];
    }
};

// Blue and red share one multiply, green has its own; each channel's quotient is truncated on
// its own, and since the two weights never add up to more than 256 no channel can overflow.
struct AlphaBlendPixel {
    void operator()(std::uint32_t& d, std::uint32_t s) const {
        // Only the source's alpha steers the mix. The source colour is scaled by it here, so it
        // has to arrive unscaled, not premultiplied.
        const std::uint32_t alpha = s >> 24;
        // 255 is raised to 256 so that the shift by 8 returns an opaque source exactly: 200 * 256
        // >> 8 is 200, where 200 * 255 >> 8 would be 199.
        const std::uint32_t a = alpha == 255 ? 256 : alpha;
        // Alpha 0 keeps the destination colour exactly by the same means. In between, the weights
        // add up to 255, so a colour blended with itself can lose a step: 200 over 200 at alpha
        // 128 gives 100 + 99 = 199.
        const std::uint32_t b = alpha == 0 ? 256 : 255 - alpha;
        // Blue and red lie sixteen bits apart and a product is at most 255 * 256 = 65280, so
        // neither runs into the other. The mask applies after the shift and drops the fraction of
        // red that lands just above blue.
        const std::uint32_t rb =
            (((s & 0x00FF00FF) * a) >> 8 & 0x00FF00FF) + (((d & 0x00FF00FF) * b) >> 8 & 0x00FF00FF);
        // For example, 200 over 100 at alpha 128 has weights 128 and 127 and gives 100 + 49 = 149.
        const std::uint32_t g =
            (((s & 0x0000FF00) * a) >> 8 & 0x0000FF00) + (((d & 0x0000FF00) * b) >> 8 & 0x0000FF00);
        // Neither part has bits 24 to 31, so the pixel written has a top byte of 0 whatever the
        // two alphas were, even where a source alpha of 0 leaves the colour unchanged.
        d = rb | g;
    }
};

struct MaskToAlpha {
    void operator()(std::uint32_t& d, std::uint8_t m) const {
        // The cast comes before the shift because a plain byte would be promoted to a signed int,
        // and a mask of 128 or more would then reach its sign bit. 0x00112233 with mask 0x80
        // becomes 0x80112233.
        d = (d & 0x00FFFFFF) | static_cast<std::uint32_t>(m) << 24;
    }
};

struct AlphaToMask {
    void operator()(std::uint8_t& d, std::uint32_t s) const {
        // The shift already leaves one byte, so the narrowing loses nothing: 0x80112233 gives
        // 0x80.
        d = static_cast<std::uint8_t>(s >> 24);
    }
};

// The destination keeps its own alpha: 0x80112233 receiving 0xFF445566 becomes 0x80445566.
struct CopyColour {
    void operator()(std::uint32_t& d, std::uint32_t s) const {
        d = (d & 0xFF000000) | (s & 0x00FFFFFF);
    }
};

struct CopyColourKeyed {
    std::uint32_t key;
    void operator()(std::uint32_t& d, std::uint32_t s) const {
        // All 32 bits are compared, the top byte too, although only the colour is copied. With key
        // 0x00FF00FF the pixel 0xFFFF00FF does not match and is drawn.
        if (s != key) d = (d & 0xFF000000) | (s & 0x00FFFFFF);
    }
};

// The counterpart of CopyColour: 0x80112233 receiving 0xFF445566 becomes 0xFF112233. Running both
// over the same pixels amounts to a full copy.
struct CopyAlpha {
    void operator()(std::uint32_t& d, std::uint32_t s) const {
        d = (s & 0xFF000000) | (d & 0x00FFFFFF);
    }
};

}  // namespace

// Width counts pixels, but the skips are bytes from the end of one row to the start of the next:
// 100 pixels of 4 bytes in a pitch of 2560 leave 2560 - 400 = 2160.
void KernelCopy(void* dst, const void* src, std::int32_t dstSkip, std::int32_t srcSkip,
                std::int32_t width, std::int32_t height) {
    Rows(static_cast<std::uint32_t*>(dst), static_cast<const std::uint32_t*>(src), dstSkip, srcSkip,
         width, height, CopyPixel<std::uint32_t>{});
}

// Takes the source's whole pitch instead of a skip, negative when the picture is flipped. The step
// must come from the same clipping that gave width and height. The functor is handed a single
// source pixel, so neighbours are not mixed.
void KernelStretchCopy(std::uint32_t* dst, const std::uint32_t* src, std::int32_t dstSkip,
                       std::int32_t srcPitch, std::int32_t width, std::int32_t height,
                       const StretchStep& step) {
    StretchRows(dst, src, dstSkip, srcPitch, width, height, step, CopyPixel<std::uint32_t>{});
}

// src points just past the first pixel read, and rows are read from right to left. The skip
// therefore has to undo the row as well as advance: 100 pixels in a pitch of 2560 need 2560 + 400
// = 2960.
void KernelCopyMirrored(std::uint32_t* dst, const std::uint32_t* src, std::int32_t dstSkip,
                        std::int32_t srcSkip, std::int32_t width, std::int32_t height) {
    MirroredRows(dst, src, dstSkip, srcSkip, width, height, CopyPixel<std::uint32_t>{});
}

void KernelStretchCopyMirrored(std::uint32_t* dst, const std::uint32_t* src, std::int32_t dstSkip,
                               std::int32_t srcPitch, std::int32_t width, std::int32_t height,
                               const StretchStep& step) {
    StretchMirroredRows(dst, src, dstSkip, srcPitch, width, height, step, CopyPixel<std::uint32_t>{});
}

// A source without a key must use the unkeyed form: its key of -1 would arrive here as 0xFFFFFFFF,
// an ordinary opaque white.
void KernelCopyKeyed(std::uint32_t* dst, const std::uint32_t* src, std::int32_t dstSkip,
                     std::int32_t srcSkip, std::int32_t width, std::int32_t height,
                     std::uint32_t key) {
    Rows(dst, src, dstSkip, srcSkip, width, height, CopyPixelKeyed<std::uint32_t>{key});
}

void KernelStretchCopyKeyed(std::uint32_t* dst, const std::uint32_t* src, std::int32_t dstSkip,
                            std::int32_t srcPitch, std::int32_t width, std::int32_t height,
                            const StretchStep& step, std::uint32_t key) {
    StretchRows(dst, src, dstSkip, srcPitch, width, height, step, CopyPixelKeyed<std::uint32_t>{key});
}

void KernelCopyMirroredKeyed(std::uint32_t* dst, const std::uint32_t* src, std::int32_t dstSkip,
                             std::int32_t srcSkip, std::int32_t width, std::int32_t height,
                             std::uint32_t key) {
    MirroredRows(dst, src, dstSkip, srcSkip, width, height, CopyPixelKeyed<std::uint32_t>{key});
}

void KernelStretchCopyMirroredKeyed(std::uint32_t* dst, const std::uint32_t* src,
                                    std::int32_t dstSkip, std::int32_t srcPitch, std::int32_t width,
                                    std::int32_t height, const StretchStep& step,
                                    std::uint32_t key) {
    StretchMirroredRows(dst, src, dstSkip, srcPitch, width, height, step, CopyPixelKeyed<std::uint32_t>{key});
}

// Source pixels are one byte and destination pixels four, so the two skips differ even for equal
// pitches: at width 100 the source's is the pitch less 100, the destination's the pitch less 400.
void KernelCopyPalette(std::uint32_t* dst, const std::uint8_t* src, std::int32_t dstSkip,
                       std::int32_t srcSkip, std::int32_t width, std::int32_t height,
                       const std::uint32_t* palette) {
    Rows(dst, src, dstSkip, srcSkip, width, height, Palette{palette});
}

void KernelStretchCopyPalette(std::uint32_t* dst, const std::uint8_t* src, std::int32_t dstSkip,
                              std::int32_t srcPitch, std::int32_t width, std::int32_t height,
                              const StretchStep& step, const std::uint32_t* palette) {
    StretchRows(dst, src, dstSkip, srcPitch, width, height, step, Palette{palette});
}

void KernelCopyPaletteMirrored(std::uint32_t* dst, const std::uint8_t* src, std::int32_t dstSkip,
                               std::int32_t srcSkip, std::int32_t width, std::int32_t height,
                               const std::uint32_t* palette) {
    MirroredRows(dst, src, dstSkip, srcSkip, width, height, Palette{palette});
}

void KernelStretchCopyPaletteMirrored(std::uint32_t* dst, const std::uint8_t* src,
                                      std::int32_t dstSkip, std::int32_t srcPitch,
                                      std::int32_t width, std::int32_t height,
                                      const StretchStep& step, const std::uint32_t* palette) {
    StretchMirroredRows(dst, src, dstSkip, srcPitch, width, height, step, Palette{palette});
}

void KernelCopyPaletteKeyed(std::uint32_t* dst, const std::uint8_t* src, std::int32_t dstSkip,
                            std::int32_t srcSkip, std::int32_t width, std::int32_t height,
                            const std::uint32_t* palette, std::uint32_t transparentIndex) {
    // The narrowing keeps the low byte, so 0x105 acts as index 5 and a missing key of -1 as index
    // 255. Pictures without a key belong in KernelCopyPalette.
    Rows(dst, src, dstSkip, srcSkip, width, height,
         PaletteKeyed{palette, static_cast<std::uint8_t>(transparentIndex)});
}

void KernelStretchCopyPaletteKeyed(std::uint32_t* dst, const std::uint8_t* src,
                                   std::int32_t dstSkip, std::int32_t srcPitch, std::int32_t width,
                                   std::int32_t height, const StretchStep& step,
                                   const std::uint32_t* palette, std::uint32_t transparentIndex) {
    StretchRows(dst, src, dstSkip, srcPitch, width, height, step,
                PaletteKeyed{palette, static_cast<std::uint8_t>(transparentIndex)});
}

void KernelCopyPaletteMirroredKeyed(std::uint32_t* dst, const std::uint8_t* src,
                                    std::int32_t dstSkip, std::int32_t srcSkip, std::int32_t width,
                                    std::int32_t height, const std::uint32_t* palette,
                                    std::uint32_t transparentIndex) {
    MirroredRows(dst, src, dstSkip, srcSkip, width, height,
                 PaletteKeyed{palette, static_cast<std::uint8_t>(transparentIndex)});
}

void KernelStretchCopyPaletteMirroredKeyed(std::uint32_t* dst, const std::uint8_t* src,
                                           std::int32_t dstSkip, std::int32_t srcPitch,
                                           std::int32_t width, std::int32_t height,
                                           const StretchStep& step, const std::uint32_t* palette,
                                           std::uint32_t transparentIndex) {
    StretchMirroredRows(dst, src, dstSkip, srcPitch, width, height, step,
                        PaletteKeyed{palette, static_cast<std::uint8_t>(transparentIndex)});
}

// The result depends on what the destination already holds, so drawing the same area twice is not
// the same as drawing it once, unlike the copies.
void KernelAlphaBlend(std::uint32_t* dst, const std::uint32_t* src, std::int32_t dstSkip,
                      std::int32_t srcSkip, std::int32_t width, std::int32_t height) {
    Rows(dst, src, dstSkip, srcSkip, width, height, AlphaBlendPixel{});
}

void KernelStretchAlphaBlend(std::uint32_t* dst, const std::uint32_t* src, std::int32_t dstSkip,
                             std::int32_t srcPitch, std::int32_t width, std::int32_t height,
                             const StretchStep& step) {
    StretchRows(dst, src, dstSkip, srcPitch, width, height, step, AlphaBlendPixel{});
}

void KernelAlphaBlendMirrored(std::uint32_t* dst, const std::uint32_t* src, std::int32_t dstSkip,
                              std::int32_t srcSkip, std::int32_t width, std::int32_t height) {
    MirroredRows(dst, src, dstSkip, srcSkip, width, height, AlphaBlendPixel{});
}

void KernelStretchAlphaBlendMirrored(std::uint32_t* dst, const std::uint32_t* src,
                                     std::int32_t dstSkip, std::int32_t srcPitch,
                                     std::int32_t width, std::int32_t height,
                                     const StretchStep& step) {
    StretchMirroredRows(dst, src, dstSkip, srcPitch, width, height, step, AlphaBlendPixel{});
}

// The source bytes are taken as alpha values, not as palette indices, and the destination's colour
// stays.
void KernelMaskToAlpha(std::uint32_t* dst, const std::uint8_t* src, std::int32_t dstSkip,
                       std::int32_t srcSkip, std::int32_t width, std::int32_t height) {
    Rows(dst, src, dstSkip, srcSkip, width, height, MaskToAlpha{});
}

void KernelStretchMaskToAlpha(std::uint32_t* dst, const std::uint8_t* src, std::int32_t dstSkip,
                              std::int32_t srcPitch, std::int32_t width, std::int32_t height,
                              const StretchStep& step) {
    StretchRows(dst, src, dstSkip, srcPitch, width, height, step, MaskToAlpha{});
}

void KernelMaskToAlphaMirrored(std::uint32_t* dst, const std::uint8_t* src, std::int32_t dstSkip,
                               std::int32_t srcSkip, std::int32_t width, std::int32_t height) {
    MirroredRows(dst, src, dstSkip, srcSkip, width, height, MaskToAlpha{});
}

void KernelStretchMaskToAlphaMirrored(std::uint32_t* dst, const std::uint8_t* src,
                                      std::int32_t dstSkip, std::int32_t srcPitch,
                                      std::int32_t width, std::int32_t height,
                                      const StretchStep& step) {
    StretchMirroredRows(dst, src, dstSkip, srcPitch, width, height, step, MaskToAlpha{});
}

void KernelMaskToAlphaScreen(std::uint32_t* dst, const std::uint8_t* src, std::int32_t dstSkip,
                             std::int32_t srcSkip, std::int32_t width, std::int32_t height) {
    Rows(dst, src, dstSkip, srcSkip, width, height, [](std::uint32_t& d, std::uint8_t m) {
        // The first index is the alpha already in the destination, the second the mask, so the new
        // alpha combines both where KernelMaskToAlpha replaces the old one.
        d = (d & 0x00FFFFFF) | static_cast<std::uint32_t>(g_blendTables.screen[d >> 24][m]) << 24;
    });
}

// The destination is the 8-bit side here, so dstSkip has to be worked out with one byte per pixel
// and srcSkip with four.
void KernelAlphaToMask(std::uint8_t* dst, const std::uint32_t* src, std::int32_t dstSkip,
                       std::int32_t srcSkip, std::int32_t width, std::int32_t height) {
    Rows(dst, src, dstSkip, srcSkip, width, height, AlphaToMask{});
}

void KernelStretchAlphaToMask(std::uint8_t* dst, const std::uint32_t* src, std::int32_t dstSkip,
                              std::int32_t srcPitch, std::int32_t width, std::int32_t height,
                              const StretchStep& step) {
    StretchRows(dst, src, dstSkip, srcPitch, width, height, step, AlphaToMask{});
}

void KernelAlphaToMaskMirrored(std::uint8_t* dst, const std::uint32_t* src, std::int32_t dstSkip,
                               std::int32_t srcSkip, std::int32_t width, std::int32_t height) {
    MirroredRows(dst, src, dstSkip, srcSkip, width, height, AlphaToMask{});
}

void KernelStretchAlphaToMaskMirrored(std::uint8_t* dst, const std::uint32_t* src,
                                      std::int32_t dstSkip, std::int32_t srcPitch,
                                      std::int32_t width, std::int32_t height,
                                      const StretchStep& step) {
    StretchMirroredRows(dst, src, dstSkip, srcPitch, width, height, step, AlphaToMask{});
}

// Both pointers must address 32-bit pixels, despite their void type. An 8-bit picture would be
// read four indices at a time.
void KernelCopyColour(void* dst, const void* src, std::int32_t dstSkip, std::int32_t srcSkip,
                      std::int32_t width, std::int32_t height) {
    Rows(static_cast<std::uint32_t*>(dst), static_cast<const std::uint32_t*>(src), dstSkip, srcSkip,
         width, height, CopyColour{});
}

void KernelStretchCopyColour(std::uint32_t* dst, const std::uint32_t* src, std::int32_t dstSkip,
                             std::int32_t srcPitch, std::int32_t width, std::int32_t height,
                             const StretchStep& step) {
    StretchRows(dst, src, dstSkip, srcPitch, width, height, step, CopyColour{});
}

void KernelCopyColourKeyed(std::uint32_t* dst, const std::uint32_t* src, std::int32_t dstSkip,
                           std::int32_t srcSkip, std::int32_t width, std::int32_t height,
                           std::uint32_t key) {
    Rows(dst, src, dstSkip, srcSkip, width, height, CopyColourKeyed{key});
}

// Skipped pixels keep both colour and alpha. The key is tested on the source pixel the walk
// picked.
void KernelStretchCopyColourKeyed(std::uint32_t* dst, const std::uint32_t* src,
                                  std::int32_t dstSkip, std::int32_t srcPitch, std::int32_t width,
                                  std::int32_t height, const StretchStep& step, std::uint32_t key) {
    StretchRows(dst, src, dstSkip, srcPitch, width, height, step, CopyColourKeyed{key});
}

void KernelCopyAlpha(void* dst, const void* src, std::int32_t dstSkip, std::int32_t srcSkip,
                     std::int32_t width, std::int32_t height) {
    Rows(static_cast<std::uint32_t*>(dst), static_cast<const std::uint32_t*>(src), dstSkip, srcSkip,
         width, height, CopyAlpha{});
}

void KernelStretchCopyAlpha(std::uint32_t* dst, const std::uint32_t* src, std::int32_t dstSkip,
                            std::int32_t srcPitch, std::int32_t width, std::int32_t height,
                            const StretchStep& step) {
    StretchRows(dst, src, dstSkip, srcPitch, width, height, step, CopyAlpha{});
}

// Writes value whole, top byte included, so the caller chooses the alpha along with the colour.
void KernelFill32(std::uint32_t* dst, std::int32_t dstSkip, std::int32_t width, std::int32_t height,
                  std::uint32_t value) {
    Rect(dst, dstSkip, width, height, [value](std::uint32_t& d) { d = value; });
}

void KernelFillColourKeepAlpha(std::uint32_t* dst, std::int32_t dstSkip, std::int32_t width,
                               std::int32_t height, std::uint32_t value) {
    // value is not masked, so its top byte must be 0: 0x40AABBCC filled with 0x00112233 becomes
    // 0x40112233, but 0xFF112233 would turn the kept alpha into 0xFF.
    Rect(dst, dstSkip, width, height, [value](std::uint32_t& d) { d = (d & 0xFF000000) | value; });
}
