// Sprite motions the scenario screen's parts start: made by the motion library and queued on a
// scheduler, which owns a started motion and deletes it once it has run.
#pragma once

#include <cstdint>

#include "framework/runtime/time_span.h"

class Drawable;
class ScheduledTask;
class TaskScheduler;

// A path through count (x, y, opacity) points, segment apart after delay, the sprite shown
// while it runs. The queued motion, or null with *failure 2 (not made, or the points refused) or
// 3 (not started); nothing is left behind on failure.
ScheduledTask* StartSpritePath(TaskScheduler* scheduler, Drawable* sprite, TimeSpan segment, TimeSpan delay,
                               std::int32_t count, const std::int32_t* points,
                               std::int32_t* failure);

// A size track through count (width, height, opacity) points, a segment each, that keeps the
// sprite's centre where it is. The queued motion, or null (nothing left behind).
ScheduledTask* StartSpriteSizeTrack(TaskScheduler* scheduler, Drawable* sprite, TimeSpan segment,
                                    std::int32_t count, const std::int32_t* points);
