/*
 * Passes the staff roll's music calls on to the sound manager and keeps no playing state itself;
 * only the fade-out chooses, between a fade task and an immediate stop.
 */
#include "game/script/script_staff_music.h"

#include <new>

#include "framework/runtime/time_span.h"
#include "framework/sound/audio_fade_tasks.h"
#include "framework/sound/sound_manager.h"

void ScriptStaffMusic::Start(const char* name) { m_manager.PlayBgm(name, nullptr, false); }

void ScriptStaffMusic::Stop() { m_manager.StopBgm(); }

bool ScriptStaffMusic::Playing() { return m_manager.IsBgmPlaying(); }

std::uint32_t ScriptStaffMusic::Length() { return m_manager.CurrentPlayer().buffer.LengthMs(); }

void ScriptStaffMusic::FadeOut(TimeSpan fade) {
    // Without a scheduler nothing could step the fade: the music stops at once instead.
    TaskScheduler* const scheduler = m_manager.FadeScheduler();
    auto* const task = scheduler ? new (std::nothrow) BgmFadeOutTask(fade) : nullptr;
    // Also null when the nothrow allocation fails, which ends in the same immediate stop.
    if (!task) {
        m_manager.StopBgm();
        return;
    }
    // Nonzero means the task did not start, so it is still owned here; after 0 it must not be
    // deleted here.
    if (task->Start(scheduler, &m_manager, &m_manager.CurrentPlayer()) != 0) delete task;
}
