/*
 * Scrolls a picture through a window by cutting the window's part out of it with source
 * rectangles, so no pixels are copied. Setup loads the picture and hands it to Place, which fixes
 * the geometry, puts both sprites on the canvas and shows offset 0; the scheduler is asked last.
 * Step turns the clock into an offset along the picture and Draw turns that offset into one or two
 * rectangles. ChangeParams works on the same offset and flags, so it answers 1 until Place has set
 * a picture.
 */
#include "effects/objects/sprite_loop_effect.h"

#include "effects/interfaces/effect_word_resolver.h"
#include "effects/objects/effect_spans.h"
#include "framework/runtime/time_span.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/sprites/canvas.h"

std::int32_t XM_METHOD SpriteLoopEffect::Setup(TaskScheduler* scheduler, ScreenBuffer* target,
                                               const std::int32_t* params) {
    if (!scheduler || !target || !params) return 1;
    const char* name = EffectWords()->Text(static_cast<std::uint32_t>(params[0]));
    // A period the span refuses (a negative one would be read as weeks) cannot be placed.
    const std::optional<TimeSpan> period = TimeSpan::FromWord(params[7]);
    // The load is judged before the period, so a missing picture answers 2 even when the period is
    // bad too.
    if (!name || m_ownImage.Load(name, nullptr, 0, 0) != 0 || !m_ownImage.Bits()) return 2;
    if (!period || Place(target->GetCanvas(), &m_ownImage, params[1], params[2], params[3],
                         static_cast<std::uint8_t>(params[4]), params[5], static_cast<std::uint8_t>(params[6]),
                         *period, params[8]) != 0) {
        return 3;
    }
    if (scheduler->Add(this) != TaskScheduler::kAdded) return 4;
    // Counted only once the scheduler has taken the effect, so a failed Setup leaves no count
    // behind.
    if (params[9]) OnCreated();
    return 0;
}

std::int32_t XM_METHOD SpriteLoopEffect::Place(Canvas* canvas, Image* image, std::int32_t x,
                                               std::int32_t y, std::int32_t window,
                                               std::uint8_t opacity, std::int32_t priority,
                                               std::uint8_t direction, TimeSpan period,
                                               std::int32_t repeat) {
    if (!canvas || !image || !image->Bits()) return 1;
    // Set before the length, because Horizontal() reads it to choose between width and height.
    m_direction = direction > 3 ? 3 : direction;
    m_length = Horizontal() ? image->Width() : image->Height();
    if (window <= 0) window = m_length;
    // A window no longer than the picture passes its end at most once, which is why two sprites
    // are enough.
    if (window > m_length) return 2;
    // Counted cycles are one length, through the checked product; 0 or less runs until stopped.
    const TimeSpan cycle = period.IsZero() ? TimeSpan::Of<1>() : period;
    if (!EffectCycles(cycle, repeat)) return 2;
    m_image = image;
    m_x = x;
    m_y = y;
    m_window = window;
    m_period = cycle;
    m_repeat = repeat;
    for (Sprite& sprite : m_sprite) {
        if (sprite.SetImage(image, nullptr, x, y) != 0) return 3;
        sprite.SetAlpha(opacity);
        if (canvas->Sprites().Add(&sprite, static_cast<std::uint32_t>(priority), 0) != 0)
            return 3;
    }
    // At offset 0 the window fits inside the picture, so the second sprite starts hidden; Draw
    // shows it when a wrap needs it.
    m_sprite[1].SetVisible(0);
    m_drawn = false;
    Draw(0);
    return 0;
}

std::int32_t XM_METHOD SpriteLoopEffect::Step(std::uint32_t word) {
    const TimePoint now = TimePoint::FromClock(word);
    if (!m_image) return 5;
    // Time counts from the first step, so a wait between Setup and that step takes nothing from
    // the cycle.
    if (!m_started) {
        m_started = true;
        m_start = now;
    }
    Elapsed elapsed = now.Since(m_start);
    if (elapsed.Reached(m_period)) {
        // With a repeat of 3, the first two steps that find the period reached lower it to 2 and
        // 1, and the third ends the effect.
        if (m_repeat > 0) {
            if (m_repeat == 1) return -1;
            --m_repeat;
        } else if (m_stop) {
            return -1;
        }
        // Whole periods at once; the cycle goes on from where it is within the present one.
        m_start = PresentCycleStart(m_start, now, elapsed, m_period);
        elapsed = elapsed.Within(m_period);
    }
    Draw(elapsed.Fraction(m_period, m_length));
    return 0;
}

void SpriteLoopEffect::Draw(std::int64_t offset) {
    if (!m_image) return;
    if (!m_visible) {
        // Drawn when shown again.
        m_offset = offset;
        m_drawn = false;
        return;
    }
    // Slow scrolls give the same offset on many steps; the sprites are then left alone. Clearing
    // m_drawn forces a redraw at an unchanged offset.
    if (m_drawn && offset == m_offset) return;
    m_offset = offset;
    m_drawn = true;
    std::int64_t c = offset == m_length ? 0 : offset;
    // Reversed directions count back from the end: with a length of 100, offset 30 starts the
    // window at 70.
    if (m_direction & 1) c = m_length - c;
    if (c >= m_length) c = 0;  // the reversed start shows the same picture as offset 0
    const auto from = static_cast<std::int32_t>(c);
    // With a length of 100, a window of 40 and c at 70, end is 110: the first sprite shows 70 to
    // 100, and the second shows 0 to 10, placed 30 pixels further on.
    const std::int64_t end = c + m_window;
    const bool split = end > m_length;
    const std::int32_t W = m_image->Width(), H = m_image->Height();
    const auto first = static_cast<std::int32_t>(split ? m_length : end);
    const RECT part = Horizontal() ? RECT{from, 0, first, H} : RECT{0, from, W, first};
    m_sprite[0].SetSourceRect(&part);
    m_sprite[0].SetPosition(m_x, m_y);
    if (!split) {
        m_sprite[1].SetVisible(0);
        return;
    }
    const auto rest = static_cast<std::int32_t>(end - m_length);
    const RECT wrap = Horizontal() ? RECT{0, 0, rest, H} : RECT{0, 0, W, rest};
    m_sprite[1].SetSourceRect(&wrap);
    const std::int32_t after = m_length - from;
    if (Horizontal()) m_sprite[1].SetPosition(m_x + after, m_y);
    else m_sprite[1].SetPosition(m_x, m_y + after);
    m_sprite[1].SetVisible(1);
}

std::int32_t XM_METHOD SpriteLoopEffect::ChangeParams(const std::int32_t* params) {
    if (!m_image || !params) return 1;
    switch (params[0]) {
    case 0: m_stop = true; break;
    case 1:
        m_visible = params[1] != 0;
        if (m_visible) {
            m_sprite[0].SetVisible(1);
            m_drawn = false;
            // Draw decides whether the second sprite is needed, so only the first is shown
            // directly above.
            Draw(m_offset < 0 ? 0 : m_offset);
        } else {
            m_sprite[0].SetVisible(0);
            m_sprite[1].SetVisible(0);
        }
        break;
    case 2:
        m_x = params[1];
        m_y = params[2];
        m_drawn = false;
        // While hidden, this only keeps the offset; the new place is used when the effect is shown
        // again.
        Draw(m_offset < 0 ? 0 : m_offset);
        break;
    case 3:
        // Both sprites get the opacity, the hidden one too, so no seam appears at the next wrap.
        for (Sprite& sprite : m_sprite) sprite.SetAlpha(static_cast<std::uint8_t>(params[1]));
        break;
    default: break;
    }
    return 0;
}
