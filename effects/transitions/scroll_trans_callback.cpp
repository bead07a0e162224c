/*
 * Slides one picture over another, or both together, in one of four directions, with an optional
 * fade of the upper one. Setup splits the style word into a slide style and a fade flag and takes
 * the travel distance from the back buffer. Update turns the clock, bent by an optional exponent,
 * into a distance and an opacity, and Draw places the two pictures from these and cuts them to the
 * area being drawn.
 */
#include <algorithm>
#include <cmath>

#include "effects/transitions/builtin_transitions.h"
#include "effects/transitions/copy_rect.h"
#include "effects/transitions/transition_draw.h"
#include "graphics/image/image.h"
#include "graphics/interfaces/screen_buffer.h"
#include "pixelops/interfaces/pixel_op_rect_operations.h"
#include "pixelops/interfaces/pixel_op_words.h"

namespace {

// Where the picture lies, and the part of the area it covers in screen coordinates.
bool Placed(std::int32_t ox, std::int32_t oy, std::int32_t w, std::int32_t h,
            const TransitionBlit& b, RECT* out) {
    // A 640 wide picture at -480 over an area from 0 to 640 leaves 0 to 160. False means no
    // overlap, and the rectangle is then not to be used.
    out->left = std::max(ox, b.areaX);
    out->top = std::max(oy, b.areaY);
    out->right = std::min(ox + w, b.areaX + b.width);
    out->bottom = std::min(oy + h, b.areaY + b.height);
    return out->left < out->right && out->top < out->bottom;
}

}  // namespace

std::int32_t XM_METHOD ScrollTransCallback::Setup(ScreenBuffer* target,
                                                  const std::int32_t* params) {
    const std::int32_t code = CheckCommon(target, params, true);
    if (code != 0) return code;
    Image* back = target->GetImage();
    if (!back) return kTransSetupBadTarget;
    const std::uint8_t direction = static_cast<std::uint8_t>(params[1]);
    const std::uint32_t style = static_cast<std::uint32_t>(params[2]);
    // Styles 0 to 2 are the slide style itself, without fading. Style 4 fades the from picture as
    // it slides out; the others, 3 and negative words included, fade the to picture as it slides
    // in. So with a fade one picture always stays still.
    bool fade = true;
    std::uint8_t slide = 0;
    if (style <= 2) {
        slide = static_cast<std::uint8_t>(style);
        fade = false;
    } else if (style == 4) {
        slide = 1;
    }
    if (fade && !PixelLibraryLoaded()) return kTransSetupNoTable;
    m_direction = direction;
    m_slideStyle = slide;
    m_fade = fade;
    m_range = (direction == 0 || direction == 2) ? back->Width() : back->Height();
    m_exponent = ReadParameterReal(params[3], 0.0);
    Armed();
    return 0;
}

std::int32_t XM_METHOD ScrollTransCallback::Update(std::uint32_t now) {
    // The first call only starts the clock and sets the opening state: no travel, with the upper
    // picture opaque if it is the one leaving.
    if (StartIfFirst(now)) {
        m_progress = 0;
        m_fadeOpacity = m_slideStyle == 1 ? 255 : 0;
        return 0;
    }
    const TimeSpan duration = Duration();
    const Elapsed elapsed = ElapsedAt(now);
    // How far along the duration the picture is: the time itself, or where the curve moved it.
    TimeSpan along = elapsed.Reached(duration) ? duration : elapsed.AsSpan();
    // A positive exponent starts slowly, a negative one quickly: halfway through 1000 ms, 2 gives
    // 250 and -2 gives 750. Once the duration is reached the curve is skipped, so the end is
    // exact.
    if (!elapsed.Reached(duration) && m_exponent != 0) {
        const double d = duration.Ms(), x = elapsed.Part(duration);
        const double eased = m_exponent < 0 ? d * (1 - std::pow(1 - x, -m_exponent))
                                            : d * std::pow(x, m_exponent);
        // Within [0, the duration], so the span takes it.
        along = *TimeSpan::FromWord(static_cast<std::int32_t>(std::clamp(eased, 0.0, d)));
    }
    m_progress = static_cast<std::int32_t>(
        ClockProgress(along, static_cast<std::uint32_t>(m_range), duration));
    // The opacity uses the same bent time as the distance, which keeps fade and movement in step.
    if (m_fade) {
        const std::uint8_t opacity = static_cast<std::uint8_t>(ClockProgress(along, 255, duration));
        m_fadeOpacity = m_slideStyle == 1 ? 255 - opacity : opacity;
    }
    return 0;
}

std::int32_t XM_METHOD ScrollTransCallback::Draw(const TransitionBlit* b) {
    const std::int32_t w = b->from->Width(), h = b->from->Height(), p = m_progress;
    POINT from = {0, 0}, to = {0, 0};
    // Where each picture lies: the to picture slides in, the from picture slides out, or both.
    POINT in, out;
    // In the first case, w = 640 and p = 160 put the to picture at -480 and the from picture at
    // 160, so they meet edge to edge.
    switch (m_direction) {
        case 0: in = {p - w, 0}; out = {p, 0}; break;
        case 1: in = {0, p - h}; out = {0, p}; break;
        case 2: in = {w - p, 0}; out = {-p, 0}; break;
        default: in = {0, h - p}; out = {0, -p}; break;
    }
    if (m_slideStyle != 1) to = in;
    if (m_slideStyle != 0) from = out;
    Image* lower = m_slideStyle == 1 ? b->to : b->from;
    Image* upper = m_slideStyle == 1 ? b->from : b->to;
    const POINT lowerAt = m_slideStyle == 1 ? to : from;
    const POINT upperAt = m_slideStyle == 1 ? from : to;
    auto copy = [&](Image* picture, POINT at) {
        RECT r;
        if (!Placed(at.x, at.y, w, h, *b, &r)) return;
        // Subtracting the area's origin turns screen into target coordinates; subtracting the
        // picture's position gives the source rectangle.
        CopyRect(b->target, b->targetX + r.left - b->areaX, b->targetY + r.top - b->areaY,
                 picture, RECT{r.left - at.x, r.top - at.y, r.right - at.x, r.bottom - at.y});
    };
    if (!m_fade) {
        copy(lower, lowerAt);
        copy(upper, upperAt);
        return 0;
    }
    // Looked up before anything is copied, so an answer of 5 leaves the target untouched.
    auto blend = BoundLibraryOp<pixelops::BlendRectOp>(pixelops::kWordBlendRect);
    if (!blend) return 5;
    copy(lower, lowerAt);
    RECT r;
    if (Placed(upperAt.x, upperAt.y, w, h, *b, &r)) {
        RECT source = {r.left - upperAt.x, r.top - upperAt.y, r.right - upperAt.x,
                       r.bottom - upperAt.y};
        blend(b->target, upper, b->targetX + r.left - b->areaX, b->targetY + r.top - b->areaY,
              &source, 0, m_fadeOpacity, 0);
    }
    return 0;
}
