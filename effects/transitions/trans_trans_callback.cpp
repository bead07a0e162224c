/*
 * Copies the from picture's area to the target, then runs one numbered routine that draws the to
 * picture over it. Setup checks the words and arms the clock, Update turns the time into a
 * progress of 0 to 256, and Draw reads that stored progress.
 */
#include "effects/transitions/builtin_transitions.h"
#include "effects/transitions/copy_rect.h"
#include "effects/transitions/transition_draw.h"
#include "effects/transitions/transition_routines.h"
#include "graphics/image/image.h"

std::int32_t XM_METHOD TransTransCallback::Setup(ScreenBuffer* target,
                                                 const std::int32_t* params) {
    const std::int32_t code = CheckCommon(target, params, true);
    if (code != 0) return code;
    // The routine number is a byte field: word 300 runs routine 44.
    m_routine = static_cast<std::uint8_t>(params[1]);
    m_reverse = params[2] != 0;
    Armed();
    return 0;
}

std::int32_t XM_METHOD TransTransCallback::Update(std::uint32_t now) {
    const std::int32_t p = static_cast<std::int32_t>(Advance(now, 256));
    // Reversed, the first frame gets 256 and the last 0.
    m_progress = m_reverse ? 256 - p : p;
    return 0;
}

std::int32_t XM_METHOD TransTransCallback::Draw(const TransitionBlit* b) {
    CopyRect(b->target, b->targetX, b->targetY, b->from, FromArea(*b));
    // A number past the table answers 5, after the from picture is already copied.
    if (static_cast<std::uint32_t>(m_routine) >= kTransitionRoutineCount) return 5;
    return RunTransitionEffect(m_routine, b->target, b->to, m_progress, b->areaX, b->areaY,
                               kDrawCopy, nullptr) == 0
               ? 0
               : 5;
}
