/*
 * Glides the system pointer to a point of the game picture. Start maps the point to the screen,
 * cancels a glide already running and hands a new task to the scheduler; Step then places the
 * pointer by the time passed until it returns 1. Finish settles a glide that ends early, and state
 * 2 marks one that has already landed or been settled.
 */
#include "framework/app/cursor_glide_task.h"

#include <cmath>

#include "framework/app/framework_app.h"
#include "framework/runtime/time_span.h"

std::int32_t CursorGlideTask::Start(TaskScheduler* scheduler, FrameworkApp* app, std::int32_t gameX,
                                    std::int32_t gameY, TimeSpan duration, double exponent,
                                    std::uint8_t mode, CursorGlideTask** started) {
    if (started) *started = nullptr;
    if (scheduler == nullptr || app == nullptr) return 1;
    POINT target = {gameX, gameY};
    app->MapGamePointToScreen(target);
    if (!app->active) {
        if (mode == 2) app->Platform().SetCursor(target.x, target.y);
        return -1;
    }
    // This comes before the pointer is read: a cancelled glide may land on its own target, and the
    // new one has to start from there.
    scheduler->CancelKind(kKind);
    auto* task = new CursorGlideTask();
    POINT start = {};
    app->Platform().GetCursor(start);
    task->m_app = app;
    task->m_startX = start.x;
    task->m_startY = start.y;
    task->m_distanceX = target.x - start.x;
    task->m_distanceY = target.y - start.y;
    task->m_duration = duration;
    task->m_exponent = exponent;
    task->m_mode = mode;
    if (scheduler->Add(task) != 0) {
        // A refused task still belongs to this method, so it is destroyed here.
        task->DeletingDestructor(xm::kDeleteMemory);
        return 2;
    }
    if (started) *started = task;
    return 0;
}

std::int32_t CursorGlideTask::Step(std::uint32_t nowWord) {
    const TimePoint now = TimePoint::FromClock(nowWord);
    // Time counts from the first step, so a wait in the scheduler takes nothing off the glide.
    if (m_state == 0) {
        m_startTime = now;
        m_state = 1;
    }
    const Elapsed elapsed = now.Since(m_startTime);
    std::int64_t offsetX = m_distanceX;
    std::int64_t offsetY = m_distanceY;
    // A glide of no duration lands on its first step.
    if (!m_duration.IsZero()) {
        const std::int64_t whole = m_duration.Ms();
        // The time passed within the glide, eased.
        const double d = static_cast<double>(whole);
        const double t = static_cast<double>(elapsed.Fraction(m_duration, whole));
        double eased = t;
        // A negative exponent starts fast and slows down, a positive one starts slowly. Halfway
        // through 1000 ms, exponent 2 gives 250 and -2 gives 750, a quarter and three quarters of
        // the distance.
        if (m_exponent < 0) eased = d * (1.0 - std::pow(1.0 - t / d, -m_exponent));
        else if (m_exponent > 0) eased = d * std::pow(t / d, m_exponent);
        const auto easedMs = static_cast<std::int64_t>(eased);
        offsetX = static_cast<std::int64_t>(m_distanceX) * easedMs / whole;
        offsetY = static_cast<std::int64_t>(m_distanceY) * easedMs / whole;
    }
    // The state stays 1 here, so Finish can still decide by the mode.
    if (!m_app->active && m_mode != 2) return 1;
    m_app->Platform().SetCursor(m_startX + static_cast<std::int32_t>(offsetX),
                                m_startY + static_cast<std::int32_t>(offsetY));
    if (elapsed.Reached(m_duration)) {
        m_state = 2;
        return 1;
    }
    return 0;
}

void CursorGlideTask::Finish() {
    if (m_state == 2) return;
    m_state = 2;
    if ((m_mode == 1 && m_app->active) || m_mode == 2)
        m_app->Platform().SetCursor(m_startX + m_distanceX, m_startY + m_distanceY);
}
