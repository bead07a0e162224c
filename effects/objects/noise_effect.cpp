/*
 * Fills a working image with pixels copied from a picture at a random starting point, and shows it
 * through two sprites on two canvases. Setup builds the images and sprites, draws once and then
 * asks the scheduler for steps; Step draws again as long as a generator is set. Both sprites show
 * the same m_working, so one fill serves both canvases, and m_shown decides which of them are
 * marked dirty.
 */
#include "effects/objects/noise_effect.h"

#include <exception>

#include "effects/objects/subtractive_random.h"
#include "framework/interfaces/task_scheduling.h"
#include "framework/runtime/time_span.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/sprites/canvas.h"

std::int32_t XM_METHOD NoiseEffect::Setup(TaskScheduler* scheduler, ScreenBuffer* target,
                                          const std::int32_t* params) {
    if (!EffectRandom() || !scheduler || !target || !params) return 1;
    Canvas* canvas0 = target->GetCanvas();
    ScreenBuffer* linked = target->GetAlternate();
    Canvas* canvas1 = linked ? linked->GetCanvas() : nullptr;
    Image* picture = target->GetImage();
    if (!canvas0 || !canvas1) return 2;
    try {
        if (m_noise.Load(kPicture, nullptr, 0, 0) != 0 || !m_noise.Bits()) return 3;
        // The ring is read as 32-bit pixels.
        if (m_noise.Depth() != 32 && m_noise.ConvertDepth(32) != 0) return 3;
        m_target = target;
        m_shown[0] = params[2] != 0;
        m_shown[1] = params[3] != 0;
        if (!picture || m_working.Create(picture->Width(), picture->Height(), 32, 0) != 0)
            return 4;
        Canvas* canvases[2] = {canvas0, canvas1};
        for (int n = 0; n < 2; ++n) {
            Sprite& sprite = m_sprite[n];
            if (sprite.SetImage(&m_working, nullptr, 0, 0) != 0) return 4;
            sprite.SetAlpha(static_cast<std::uint8_t>(params[0]));
            // A hidden sprite is added too, so that ChangeParams can show it later by its
            // visibility alone.
            if (canvases[n]->Sprites().Add(&sprite, static_cast<std::uint32_t>(params[1]), 0) != 0)
                return 4;
            sprite.SetVisible(m_shown[n] ? 1 : 0);
        }
        // Drawn before scheduling, so the sprites hold grain before the first Step.
        Render();
        if (scheduler->Add(this, TimeSpan::Of<100>(), TimeSpan::Of<100>()) != TaskScheduler::kAdded) return 5;
    } catch (const std::exception&) {
        return 5;
    }
    return 0;
}

void NoiseEffect::Render() {
    const std::int32_t ringWidth = m_noise.Width();
    const std::uint32_t ring = static_cast<std::uint32_t>(ringWidth) *
                               static_cast<std::uint32_t>(m_noise.Height());
    // An empty picture would make the modulo below divide by zero.
    if (ring == 0) return;
    std::uint32_t index = EffectRandom()->Next() % ring;
    for (std::int32_t y = 0; y < m_working.Height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(m_working.Row(y));
        for (std::int32_t x = 0; x < m_working.Width(); ++x) {
            // The index counts pixels through the whole ring: with a ring of 4 x 2 pixels, index 6
            // is row 1, column 2, and after 7 it returns to 0. It carries on from one working row
            // to the next, so the two widths need not match.
            const auto* from = reinterpret_cast<const std::uint32_t*>(
                m_noise.Row(static_cast<std::int32_t>(index / ringWidth)));
            row[x] = from[index % ringWidth];
            if (++index == ring) index = 0;
        }
    }
    for (int n = 0; n < 2; ++n)
        if (m_shown[n]) m_sprite[n].SetDirty(1);
}

std::int32_t XM_METHOD NoiseEffect::Step(std::uint32_t) {
    // Without a generator the last grain stays in the working image.
    if (EffectRandom()) Render();
    return 0;
}

void XM_METHOD NoiseEffect::Finish() {
    for (int n = 0; n < 2; ++n)
        if (m_shown[n]) m_sprite[n].SetVisible(0);
}

std::int32_t XM_METHOD NoiseEffect::ChangeParams(const std::int32_t* params) {
    if (!params) return -1;
    // Canvases may have been swapped between the two screens since Setup: the sprite in the
    // target's canvas takes word 0 whichever it is.
    Canvas* canvas0 = m_target ? m_target->GetCanvas() : nullptr;
    const bool swapped = canvas0 && m_sprite[1].List() == &canvas0->Sprites();
    // With swapped canvases and the words 1 and 0, m_shown[1] becomes true and m_shown[0] false.
    m_shown[swapped ? 1 : 0] = params[0] != 0;
    m_shown[swapped ? 0 : 1] = params[1] != 0;
    for (int n = 0; n < 2; ++n) m_sprite[n].SetVisible(m_shown[n] ? 1 : 0);
    return 0;
}
