#include "graphics/image/tile_drawer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "graphics/image/copy_kernels.h"
#include "graphics/image/image.h"
#include "graphics/image/kernel_form.h"
#include "graphics/image/library_calls.h"
#include "pixelops/interfaces/pixel_op_words.h"

namespace {

RECT ClipWithin(const RECT* clip, std::int32_t width, std::int32_t height) {
    return RECT{std::max<LONG>(clip->left, 0), std::max<LONG>(clip->top, 0),
                std::min<LONG>(clip->right, width), std::min<LONG>(clip->bottom, height)};
}

// One axis of an unstretched piece: the source span [lo, hi) drawn from pos, cut to the
// destination clip [clipLo, clipHi) and the source clip [srcClipLo, srcClipHi). Answers the
// first and end offsets into the span; nothing is left when first >= end.
void ClipSpan(std::int64_t pos, std::int64_t lo, std::int64_t hi, std::int64_t clipLo,
              std::int64_t clipHi, std::int64_t srcClipLo, std::int64_t srcClipHi,
              std::int64_t* first, std::int64_t* end) {
    *first = std::max<std::int64_t>({0, clipLo - pos, srcClipLo - lo});
    *end = std::min<std::int64_t>({hi - lo, clipHi - pos, srcClipHi - lo});
}

// Up to this many rows a piece costs less in row calls than in the rectangle blend's set-up.
constexpr std::int32_t kRowsBlendedByRow = 8;

}  // namespace

TileDrawer::TileDrawer(Image* destination, Surface* source, bool alphaBlend)
    : m_destination(destination), m_source(source), m_alphaBlend(alphaBlend) {
    if (!destination || !source || !destination->Bits() || destination->Depth() != 32) return;
    if (source->Kind() != kSurfacePixelBuffer) return;
    auto* buffer = static_cast<PixelBuffer*>(source);
    if (buffer->Depth() != 32 || !buffer->Bits()) return;
    // An image drawn into itself: each piece reads what it showed before, as a blit reads its
    // copy; only the piece is copied, not the whole picture for every piece.
    m_self = buffer->Bits() == destination->Bits();
    m_dstBits = destination->Bits();
    m_srcBits = buffer->Bits();
    m_dstPitch = destination->Pitch();
    m_srcPitch = buffer->Pitch();
    m_dstClip = ClipWithin(destination->ClipRectPtr(), destination->Width(), destination->Height());
    m_srcClip = ClipWithin(buffer->ClipRectPtr(), buffer->Width(), buffer->Height());
    // AlphaBlend ignores the key; it draws through the library's blend row while one is bound.
    m_key = alphaBlend ? -1 : buffer->ColourKey();
    if (alphaBlend) {
        m_blendRow = BoundLibraryOp<pixelops::RowKernel>(pixelops::kWordAlphaBlendLine);
        m_blendRect = BoundLibraryOp<pixelops::BlendRectOp>(pixelops::kWordBlendRect);
    }
    // Through the library an alpha blend leaves both clip rectangles out: only the pictures'
    // own bounds limit it, as they limit the library.
    if (m_blendRow) {
        m_dstClip = RECT{0, 0, destination->Width(), destination->Height()};
        m_srcClip = RECT{0, 0, buffer->Width(), buffer->Height()};
    }
    m_mmx = UseMmxKernels();
    m_quick = true;
}

void TileDrawer::DrawThroughBlits(const RECT& rect, std::int32_t x, std::int32_t y) {
    RECT r = rect;
    if (m_alphaBlend) {
        m_destination->AlphaBlend(m_source, x, y, &r, false);
    } else {
        m_destination->Blit(m_source, x, y, &r, false);
    }
}

void TileDrawer::Draw(const RECT& rect, std::int32_t x, std::int32_t y) {
    if (!m_quick) {
        DrawThroughBlits(rect, x, y);
        return;
    }
    std::int64_t left, right, top, bottom;
    ClipSpan(x, rect.left, rect.right, m_dstClip.left, m_dstClip.right, m_srcClip.left,
             m_srcClip.right, &left, &right);
    if (left >= right) return;
    ClipSpan(y, rect.top, rect.bottom, m_dstClip.top, m_dstClip.bottom, m_srcClip.top,
             m_srcClip.bottom, &top, &bottom);
    if (top >= bottom) return;
    // Inside both clip rectangles, so everything below fits in 32 bits.
    const std::int32_t width = static_cast<std::int32_t>(right - left);
    const std::int32_t height = static_cast<std::int32_t>(bottom - top);
    const RECT drawn = {static_cast<LONG>(x + left), static_cast<LONG>(y + top),
                        static_cast<LONG>(x + right), static_cast<LONG>(y + bottom)};
    std::uint8_t* dst = m_dstBits + static_cast<std::ptrdiff_t>(drawn.top) * m_dstPitch +
                        static_cast<std::ptrdiff_t>(drawn.left) * 4;
    const std::uint8_t* src =
        m_srcBits + static_cast<std::ptrdiff_t>(rect.top + top) * m_srcPitch +
        static_cast<std::ptrdiff_t>(rect.left + left) * 4;
    std::int32_t srcPitch = m_srcPitch;
    if (m_self) {
        const std::size_t rowPixels = static_cast<std::size_t>(width);
        try {
            m_piece.resize(rowPixels * static_cast<std::size_t>(height));
        } catch (const std::bad_alloc&) {
            // The blits answer the want of memory for their copy themselves.
            DrawThroughBlits(rect, x, y);
            return;
        }
        for (std::int32_t row = 0; row < height; ++row)
            std::memcpy(&m_piece[row * rowPixels], src + static_cast<std::ptrdiff_t>(row) * m_srcPitch, rowPixels * 4);
        src = reinterpret_cast<const std::uint8_t*>(m_piece.data());
        srcPitch = width * 4;
    }
    auto* d32 = reinterpret_cast<std::uint32_t*>(dst);
    const auto* s32 = reinterpret_cast<const std::uint32_t*>(src);
    const std::int32_t dstSkip = m_dstPitch - width * 4;
    const std::int32_t srcSkip = srcPitch - width * 4;
    if (m_blendRow && m_blendRect && !m_self && height > kRowsBlendedByRow) {
        // Clipped already, so the library draws exactly these pixels.
        RECT from = {static_cast<LONG>(rect.left + left), static_cast<LONG>(rect.top + top),
                     static_cast<LONG>(rect.left + right), static_cast<LONG>(rect.top + bottom)};
        m_blendRect(m_destination, m_source, drawn.left, drawn.top, &from, pixelops::BlendAlpha,
                    255, 0);
    } else if (m_blendRow) {
        for (std::int32_t row = 0; row < height; ++row, dst += m_dstPitch, src += srcPitch)
            m_blendRow(reinterpret_cast<pixelops::Pixel*>(dst),
                       reinterpret_cast<const pixelops::Pixel*>(src), width);
    } else if (m_alphaBlend) {
        (m_mmx ? KernelAlphaBlendMmx : KernelAlphaBlend)(d32, s32, dstSkip, srcSkip, width,
                                                           height);
    } else if (m_key != -1) {
        KernelCopyKeyed(d32, s32, dstSkip, srcSkip, width, height,
                        static_cast<std::uint32_t>(m_key));
    } else {
        (m_mmx ? KernelCopyMmx : KernelCopy)(dst, src, dstSkip, srcSkip, width, height);
    }
    m_destination->MarkChanged(drawn);
}
