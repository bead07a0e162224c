/*
 * Builds a motion, gives it its points and starts it, handing it back only once the scheduler has
 * it; until then these functions own it and delete it on failure.
 */
#include "effects/interfaces/sprite_motions.h"

#include <new>

#include "effects/motion/motion_tasks.h"

ScheduledTask* StartSpritePath(TaskScheduler* scheduler, Drawable* sprite, TimeSpan segment, TimeSpan delay,
                               std::int32_t count, const std::int32_t* points,
                               std::int32_t* failure) {
    PathMotion* const motion = new (std::nothrow) PathMotion(segment, delay, true, 0.0, 1, false, false, 0);
    std::int32_t code = motion ? 0 : 2;
    if (code == 0 && motion->SetPoints(count, points) != 0) code = 2;
    // A segment time of 0 also ends here as 3: the start sets the final state and returns -2, so
    // nothing is queued and the motion is deleted below.
    if (code == 0 && motion->StartOnSprite(scheduler, sprite) != 0) code = 3;
    if (failure) *failure = code;
    if (code == 0) return motion;
    if (motion) motion->DeletingDestructor(xm::kDeleteMemory);
    return nullptr;
}

ScheduledTask* StartSpriteSizeTrack(TaskScheduler* scheduler, Drawable* sprite, TimeSpan segment,
                                    std::int32_t count, const std::int32_t* points) {
    TrackMotion* const motion = new (std::nothrow) TrackMotion(segment, TimeSpan::Zero(), false, 0.0, 1, 1, true, false, false, 0);
    if (motion && motion->SetPoints(count, points) == 0 && motion->Start(scheduler, sprite) == 0) return motion;
    if (motion) motion->DeletingDestructor(xm::kDeleteMemory);
    return nullptr;
}
