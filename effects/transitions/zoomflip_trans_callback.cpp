/*
 * Changes one picture into another by stretching rectangles. Modes 0 to 3 share the area between
 * the two pictures along one axis, mode 6 fades in the new picture from a growing centred part of
 * it, and the other modes zoom into the old picture's centre and then back out of the new one's.
 * Setup picks a progress range to suit the mode, Update maps the clock onto it, and Draw reads the
 * progress as a size in pixels or as a zoom in 256ths.
 */
#include <algorithm>

#include "effects/transitions/copy_rect.h"
#include "effects/transitions/screen_filters.h"
#include "effects/transitions/transition_draw.h"
#include "graphics/interfaces/screen_buffer.h"
#include "pixelops/interfaces/pixel_op_rect_operations.h"
#include "pixelops/interfaces/pixel_op_words.h"

namespace {

// Stretches a rectangle of a picture to (width, height) at (x, y) of the target; a size of 0
// draws nothing. False when the library refused the call.
bool Stretch(pixelops::StretchBlendRectOp stretch, Image* target, Image* picture,
             const RECT& source, std::int32_t x, std::int32_t y, std::int32_t width,
             std::int32_t height, std::uint8_t filter, std::int32_t opacity) {
    if (width <= 0 || height <= 0) return true;
    const std::int32_t size[2] = {width, height};
    const std::int32_t result = stretch(pixelops::StretchBlendParams{
        target, picture, size, x, y, &source, 0, filter, opacity, 0});
    // A stretch that had nothing visible to draw counts as success, so a clipped picture does not
    // fail the frame.
    return result == pixelops::kRectDone || result == pixelops::kRectNothingVisible;
}

// The centred part of relative size z / 256 of a width x height area at (x, y); at least one
// pixel either way, so that the smallest zoom still draws.
RECT Centred(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
             std::int32_t z) {
    // The product is taken in 64 bits before the shift. For a width of 640, z = 64 gives 160
    // pixels, placed 240 in from the left; z = 1 gives 2.
    const std::int32_t w = std::max(1, static_cast<std::int32_t>(std::int64_t{width} * z >> 8));
    const std::int32_t h = std::max(1, static_cast<std::int32_t>(std::int64_t{height} * z >> 8));
    const std::int32_t left = x + ((width - w) >> 1), top = y + ((height - h) >> 1);
    return RECT{left, top, left + w, top + h};
}

}  // namespace

std::int32_t XM_METHOD ZoomFlipTransCallback::Setup(ScreenBuffer* target,
                                                    const std::int32_t* params) {
    const std::int32_t code = CheckCommon(target, params, true);
    if (code != 0) return code;
    // The mode is cut to a byte before the range is chosen, so the range and the drawing agree on
    // it: a script value of 257 acts as mode 1.
    const std::uint8_t mode = static_cast<std::uint8_t>(params[1]);
    Image* back = target->GetImage();
    if (!back) return kTransSetupBadTarget;
    if (!PixelLibraryLoaded()) return kTransSetupNoTable;
    m_mode = mode;
    m_filter = static_cast<std::uint8_t>(params[2]);
    // For modes 0 to 3 the range is a size in pixels, so the progress is directly the new
    // picture's width or height. Mode 6 runs once through the zoom, and the rest run through it
    // twice, in and out.
    switch (mode) {
        case 0: case 2: m_range = back->Width(); break;
        case 1: case 3: m_range = back->Height(); break;
        case 6: m_range = 256; break;
        default: m_range = 512; break;
    }
    m_progress = 0;
    // -1 marks that nothing has been drawn yet, since the progress starts at 0.
    m_previous = -1;
    Armed();
    return 0;
}

std::int32_t XM_METHOD ZoomFlipTransCallback::Update(std::uint32_t now) {
    m_progress = static_cast<std::int32_t>(Advance(now, static_cast<std::uint32_t>(m_range)));
    return 0;
}

std::int32_t XM_METHOD ZoomFlipTransCallback::Draw(const TransitionBlit* b) {
    auto stretch =
        BoundLibraryOp<pixelops::StretchBlendRectOp>(pixelops::kWordStretchBlendRect);
    if (!stretch) return 5;
    const std::int32_t w = b->width, h = b->height, x = b->targetX, y = b->targetY;
    const std::int32_t p = m_progress;
    const RECT from = FromArea(*b), to = ToArea(*b);
    bool ok = true;
    auto draw = [&](Image* picture, const RECT& source, std::int32_t dx, std::int32_t dy,
                    std::int32_t dw, std::int32_t dh, std::int32_t opacity) {
        // Stretch stands before && so that a refusal of the first picture does not skip the
        // second, while the failure is still remembered.
        ok = Stretch(stretch, b->target, picture, source, x + dx, y + dy, dw, dh, m_filter,
                     opacity) && ok;
    };
    switch (m_mode) {
        case 0:
            draw(b->to, to, 0, 0, p, h, 255);
            draw(b->from, from, p, 0, w - p, h, 255);
            break;
        case 1:
            draw(b->to, to, 0, 0, w, p, 255);
            draw(b->from, from, 0, p, w, h - p, 255);
            break;
        case 2:
            draw(b->from, from, 0, 0, w - p, h, 255);
            draw(b->to, to, w - p, 0, p, h, 255);
            break;
        case 3:
            draw(b->from, from, 0, 0, w, h - p, 255);
            draw(b->to, to, 0, h - p, w, p, 255);
            break;
        case 6: {
            // From 255 on, the new picture is drawn at full opacity over the whole area, so the
            // old one need not be copied beneath it.
            if (p < 255) CopyRect(b->target, x, y, b->from, from);
            // Nothing of the new picture yet at 0.
            if (p == 0) break;
            const RECT source = Centred(b->toX, b->toY, w, h, p);
            draw(b->to, source, 0, 0, w, h, p < 255 ? p : 255);
            break;
        }
        default: {
            // Modes above 6 have no drawing of their own: they zoom as mode 4 does, over the
            // same range.
            if (m_mode == 5) {
                // Mode 5 draws faintly over what the target already shows; repeating a step would
                // strengthen it, so an unchanged progress draws nothing.
                if (p == m_previous) return 0;
            }
            const bool first = p <= 256;
            // The part shrinks over 0 to 256 and grows over 257 to 512. Progress 100 shows 156/256
            // of the old picture, 300 shows 44/256 of the new one, and 256 uses 1 in place of an
            // empty part.
            const std::int32_t z = first ? (p == 256 ? 1 : 256 - p) : p - 256;
            // In mode 5 the steps between are laid on at opacity 8, leaving traces of earlier
            // frames. The first draw and the full-size ends, z = 256, are opaque. This must be
            // read before m_previous is updated.
            const std::int32_t opacity = m_mode == 5 && m_previous != -1 && z != 256 ? 8 : 255;
            m_previous = p;
            const RECT source = first ? Centred(b->fromX, b->fromY, w, h, z)
                                      : Centred(b->toX, b->toY, w, h, z);
            draw(first ? b->from : b->to, source, 0, 0, w, h, opacity);
            break;
        }
    }
    return ok ? 0 : 5;
}
