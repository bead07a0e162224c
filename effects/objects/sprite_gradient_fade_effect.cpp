/*
 * Uncovers a sprite from one of its four sides by growing its source rectangle over time, with an
 * optional soft edge. The soft edge is a strip whose alpha is scaled by a ramp directly in the
 * sprite's own 32-bit picture, while the untouched values wait in m_kept. Step turns the clock
 * into an eased time and Reveal places the edge; each new strip may be written only after
 * RestoreStrip has put the last one back, or the ramp would be applied twice to the same pixels.
 * Complete restores the picture, source rectangle and position that Setup recorded.
 */
#include "effects/objects/sprite_gradient_fade_effect.h"

#include <algorithm>

#include "effects/interfaces/effect_word_resolver.h"
#include "effects/motion/easing.h"
#include "framework/runtime/time_span.h"
#include "framework/util/lookup_report.h"
#include "graphics/image/pixel_buffer.h"
#include "graphics/sprites/sprite.h"

namespace {

// The sprite's picture when its pixels are 32-bit and can be reached, else null.
PixelBuffer* AlphaPixels(Sprite* sprite) {
    Surface* image = sprite->GetImage();
    // The kind has to be checked before the cast, since depth and bits are read through the pixel
    // buffer type.
    if (!image || !lookup_report::KindOf(image, image->Kind() == kSurfacePixelBuffer)) return nullptr;
    auto* pixels = static_cast<PixelBuffer*>(image);
    return pixels->Depth() == 32 && pixels->Bits() ? pixels : nullptr;
}

}  // namespace

std::int32_t XM_METHOD SpriteGradientFadeEffect::Setup(TaskScheduler* scheduler, ScreenBuffer*,
                                                       const std::int32_t* params) {
    // A duration the span refuses (a negative one would be read as weeks).
    if (!scheduler || !params) return 1;
    const std::optional<TimeSpan> duration = TimeSpan::FromWord(params[1]);
    if (!duration) return 1;
    double exponent = 0.0;
    if (!ReadEffectRealWord(params[4], 0.0, &exponent)) return 1;
    Sprite* sprite = EffectWords()->ImageSprite(static_cast<std::uint32_t>(params[0]));
    if (!sprite) return 1;
    m_duration = *duration;
    // Nothing to animate: the sprite is shown and the effect never joins the scheduler. This also
    // keeps a zero duration out of the division in Reveal.
    if (m_duration.IsZero()) {
        sprite->SetVisible(1);
        return -1;
    }
    // Read as unsigned, so a negative direction becomes a huge value and ends up as 3, like other
    // values above 3.
    const auto direction = static_cast<std::uint32_t>(params[2]);
    m_direction = static_cast<std::uint8_t>(direction > 3 ? 3 : direction);
    m_width = static_cast<std::uint16_t>(params[3]);
    m_exponent = exponent;
    m_source = sprite->SourceRect();
    m_x = sprite->X();
    m_y = sprite->Y();
    const bool horizontal = m_direction < 2;
    m_length = horizontal ? m_source.right - m_source.left : m_source.bottom - m_source.top;
    // The edge travels the strip's width beyond the sprite, so that the ramp leaves it completely:
    // length 100 and width 20 make 120. The sum is 64-bit and cannot overflow.
    m_travel = std::int64_t{m_length} + m_width;
    if (m_width > 0) {
        // The ramp's first entry is the leftmost or topmost one. When uncovering from the left or
        // top that is the finished side, so the ramp falls from 255; from the right or bottom it
        // is the leading edge, so it rises from 0.
        const bool falling = m_direction == 0 || m_direction == 2;
        m_picture = AlphaPixels(sprite);
        if (!m_picture || m_ramp.Build(m_width, falling ? 255 : 0, falling ? 0 : 255, 8) != 0) {
            m_picture = nullptr;
            return 3;
        }
        m_pictureBits = m_picture->Bits();
        const std::int32_t across =
            horizontal ? m_source.bottom - m_source.top : m_source.right - m_source.left;
        // Holds one alpha byte for each pixel of a full strip: m_width along the direction and the
        // whole source across it.
        if (m_kept.Create(horizontal ? m_width : across, horizontal ? across : m_width, 8, 0) != 0)
            return 3;
    }
    m_sprite = sprite;
    // Hidden before the effect is queued, so the whole sprite is not seen before the edge starts
    // to move; a refusal shows it again.
    sprite->SetVisible(0);
    if (scheduler->Add(this) != TaskScheduler::kAdded) {
        sprite->SetVisible(1);
        m_sprite = nullptr;
        m_picture = nullptr;
        return 5;
    }
    // The strip is put back into this picture even after the sprite has let go of it.
    if (m_picture) EffectWords()->KeepSurface(m_picture);
    // Word 4 does two things: it carries the exponent, and any non-null address there also
    // counts the effect in the busy counter, as the effect has always done.
    if (params[4]) OnCreated();
    return 0;
}

std::int32_t XM_METHOD SpriteGradientFadeEffect::Step(std::uint32_t word) {
    const TimePoint now = TimePoint::FromClock(word);
    if (!m_sprite) return 1;
    if (!m_started) {
        m_started = true;
        m_start = now;
    }
    const Elapsed elapsed = now.Since(m_start);
    // With a soft edge the effect also ends early when the sprite has been given another picture
    // or the pixels have moved, because the strip would no longer match. A hard edge touches no
    // pixels and needs no such check.
    if (elapsed.Reached(m_duration) || (m_width > 0 && !SpriteShowsStripPixels())) {
        Complete();
        return 1;
    }
    // The eased time, in ms of the duration, places the strip.
    const double eased = EaseFraction(elapsed.Part(m_duration), m_exponent);
    Reveal(static_cast<std::uint32_t>(m_duration.Ms() * eased));
    return 0;
}

PixelBuffer* SpriteGradientFadeEffect::StripPixels() const {
    // The kept alpha values fit only the pixels they were read from, so a changed depth or a new
    // pixel address rules the picture out.
    if (!m_picture || m_picture->Depth() != 32 || m_picture->Bits() != m_pictureBits)
        return nullptr;
    return m_picture;
}

bool SpriteGradientFadeEffect::SpriteShowsStripPixels() const {
    // Stricter than StripPixels: the picture can still be restored after the sprite has switched
    // to another one, but then the sprite needs no redraw for it.
    return StripPixels() && m_sprite->GetImage() == m_picture;
}

void SpriteGradientFadeEffect::RestoreStrip() {
    const RECT strip = m_strip;
    // Forgotten before anything else, so a second call finds an empty rectangle and writes
    // nothing.
    m_strip = {0, 0, 0, 0};
    PixelBuffer* pixels = StripPixels();
    if (!pixels) return;
    const RECT inside = {std::max<LONG>(strip.left, 0), std::max<LONG>(strip.top, 0),
                         std::min<LONG>(strip.right, pixels->Width()),
                         std::min<LONG>(strip.bottom, pixels->Height())};
    if (inside.right <= inside.left || inside.bottom <= inside.top) return;
    for (std::int32_t y = inside.top; y < inside.bottom; ++y) {
        std::uint8_t* row = pixels->Row(y);
        // Indexed from the corner of the strip as it was saved and not from the clamped rectangle,
        // so each value returns to its own pixel.
        const std::uint8_t* kept = m_kept.Row(y - strip.top);
        for (std::int32_t x = inside.left; x < inside.right; ++x)
            row[4 * x + 3] = kept[x - strip.left];
    }
    if (SpriteShowsStripPixels()) m_sprite->InvalidateArea(inside);
}

void SpriteGradientFadeEffect::Reveal(std::uint32_t eased) {
    if (!m_sprite || m_done) return;
    // The edge's distance in pixels, multiplied in 64 bits: 500 ms eased out of 1000 with a travel
    // of 120 gives 60. A step that does not move the edge by a whole pixel is skipped.
    const std::int64_t b = std::int64_t{eased} * m_travel / m_duration.Ms();
    if (b <= 0 || b == m_last) return;
    if (!m_shown) {
        m_sprite->SetVisible(1);
        m_shown = true;
    } else if (m_width > 0) {
        RestoreStrip();
    }
    const RECT& s = m_source;
    const bool horizontal = m_direction < 2;
    const std::int64_t w = m_width;
    if (m_width > 0) {
        // Where the ramp's first entry lies along the direction.
        std::int64_t first = 0;
        // With direction 0, left at 0, b = 60 and w = 20 the ramp starts at 40: pixels up to 39
        // are fully shown, 40 to 59 fade out and nothing from 60 on is shown yet.
        switch (m_direction) {
        case 0: first = s.left + b - w; break;
        case 1: first = s.right - b; break;
        case 2: first = s.top + b - w; break;
        default: first = s.bottom - b; break;
        }
        PixelBuffer* pixels = SpriteShowsStripPixels() ? m_picture : nullptr;
        // The source rectangle may reach past the picture (a scrolled source): the strip keeps
        // to the picture's pixels.
        const RECT inside = pixels ? RECT{std::max<LONG>(s.left, 0), std::max<LONG>(s.top, 0),
                                          std::min<LONG>(s.right, pixels->Width()),
                                          std::min<LONG>(s.bottom, pixels->Height())}
                                   : RECT{0, 0, 0, 0};
        const std::int64_t low = horizontal ? inside.left : inside.top;
        const std::int64_t high = horizontal ? inside.right : inside.bottom;
        // Cuts off the part of the strip outside the picture: with b = 10 and w = 20 the ramp
        // starts at -10 and the strip covers only 0 to 9.
        const auto from = static_cast<std::int32_t>(std::max(first, low));
        const auto to = static_cast<std::int32_t>(std::min(first + w, high));
        if (pixels && from < to && inside.left < inside.right && inside.top < inside.bottom) {
            m_strip = horizontal ? RECT{from, inside.top, to, inside.bottom}
                                 : RECT{inside.left, from, inside.right, to};
            const auto* ramp = static_cast<const std::uint8_t*>(m_ramp.Entries());
            for (std::int32_t y = m_strip.top; y < m_strip.bottom; ++y) {
                std::uint8_t* row = pixels->Row(y);
                std::uint8_t* kept = m_kept.Row(y - m_strip.top);
                for (std::int32_t x = m_strip.left; x < m_strip.right; ++x) {
                    const std::uint8_t alpha = row[4 * x + 3];
                    kept[x - m_strip.left] = alpha;
                    // Counted from the ramp's uncut start, so a strip cut at -10 begins with ramp
                    // entry 10 and not with entry 0.
                    const std::uint32_t weight = ramp[(horizontal ? x : y) - first];
                    // Adding 127 rounds to the nearest value: weight 128 on alpha 200 gives 25727
                    // / 255 = 100. A weight of 255 leaves the alpha exactly as it was.
                    row[4 * x + 3] = static_cast<std::uint8_t>((weight * alpha + 127) / 255);
                }
            }
            m_sprite->InvalidateArea(m_strip);
        }
        // Past the full length the source rectangle below no longer changes, only the strip's
        // alpha does, so the redraw is asked for explicitly.
        if (b > m_length) m_sprite->SetDirty(1);
    }
    const auto shown = static_cast<std::int32_t>(std::min<std::int64_t>(b, m_length));
    RECT cut = s;
    std::int32_t x = m_x, y = m_y;
    switch (m_direction) {
    case 0: cut.right = s.left + shown; break;
    // Cutting the left side would shift the rest to the left, so the sprite moves right by the
    // hidden amount: at x 50 with 60 of 100 shown it stands at 90. Direction 3 does the same with
    // y.
    case 1: cut.left = s.right - shown; x = m_x + m_length - shown; break;
    case 2: cut.bottom = s.top + shown; break;
    default: cut.top = s.bottom - shown; y = m_y + m_length - shown; break;
    }
    m_sprite->SetSourceRect(&cut);
    m_sprite->SetPosition(x, y);
    m_last = b;
}

void SpriteGradientFadeEffect::Complete() {
    if (!m_sprite || m_done) return;
    m_done = true;
    // Before the first Reveal neither the source rectangle, the position nor the pixels have been
    // changed, so there is nothing to put back.
    if (m_shown) {
        m_sprite->SetSourceRect(&m_source);
        m_sprite->SetPosition(m_x, m_y);
        if (m_width > 0) RestoreStrip();
        m_sprite->SetDirty(1);
    }
    // Shown even when the edge never moved far enough to show a first line.
    m_sprite->SetVisible(1);
}
