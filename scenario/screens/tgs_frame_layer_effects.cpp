// The effect handles of the frame: every layer, slot, message window and screen-effect slot keeps
// its running effect in a handle the effect empties when it is deleted. Effects are made by name
// from the game's effect registry and run on its second scheduler.
#include "effects/interfaces/effect_runs_until_stopped.h"
#include "framework/interfaces/effect_plugin.h"
#include "framework/interfaces/task_scheduling.h"
#include "framework/plugins/effect_registry.h"
#include "scenario/screens/tgs_layer_services.h"
#include "scenario/tgs/tgs_screen_services.h"
#include "scenario/tgs/tgs_frame.h"

std::int32_t TgsLayerServices::SetupEffect(const void*, EffectObject* effect, void**, ScreenBuffer* target,
                                          const std::int32_t* words) {
    return effect->Setup(EffectScheduler(), target, words);
}

// The host's services until a screen is bound (ops run on the windows before that).
TgsLayerServices* TgsFrame::LayerServices() const {
    TgsScreenServices* const services = m_screenServices ? m_screenServices : m_host.ScreenServices();
    return services ? services->LayerServices() : nullptr;
}

TaskScheduler* TgsFrame::LayerScheduler() const {
    TgsLayerServices* services = LayerServices();
    return services ? services->EffectScheduler() : nullptr;
}

bool TgsFrame::IsSkipping() {
    return m_modes.skipMode || m_modes.settingSkip || IsSkipRequested(2);
}

bool TgsFrame::WaitCutShort() {
    return m_modes.skipMode || m_modes.settingSkip || IsSkipRequested(3);
}

std::int32_t TgsFrame::CreateLayerEffect(void** handle, const char* name, ScreenBuffer* target,
                                         const std::int32_t* words) {
    TgsLayerServices* services = LayerServices();
    EffectRegistry* registry = services ? services->Effects() : nullptr;
    EffectObject* effect = registry && name ? registry->CreateByName(name) : nullptr;
    if (!effect) return 1;
    if (services->KeepThreadPriority() && effect->BusyState() == 1) effect->SetBusyState(0);
    // Owned through the handle before Setup: Setup queues the effect, and the game enters it in
    // its task table as held there.
    *handle = effect;
    effect->SetOwner(handle);
    if (services->SetupEffect(this, effect, handle, target, words) == 0) return 0;
    effect->DropOwner();
    *handle = nullptr;
    ReleaseObject(effect);
    return 2;
}

std::int32_t TgsFrame::WaitLayerEffect(void** handle, bool mayCutShort) {
    if (!handle || !*handle) return 0;
    TaskScheduler* scheduler = LayerScheduler();
    for (;;) {
        if (!Turn()) return -1;
        EffectObject* effect = static_cast<EffectObject*>(*handle);
        // An effect that ended was deleted by its scheduler; the handle is never read through.
        if (!effect || !scheduler || !scheduler->Contains(effect)) {
            *handle = nullptr;
            return 0;
        }
        // A block paused it (215): it stays where the pause holds it until a block resumes it,
        // and no block runs while the scene waits.
        if (effect->PauseCount() > 0) return 0;
        // One that only a stop ends (a figure with a looped or still part, a looping motion, an
        // endless wave or quake) is stopped, as a screen-effect slot's or a sprite slot's
        // persistent effect is: the wait never waits for what never ends.
        if (EffectRunsUntilStopped(effect)) {
            StopLayerEffect(handle);
            return 0;
        }
        if (mayCutShort && WaitCutShort()) {
            // The effect forgets the handle before cancelling deletes it.
            effect->DropOwner();
            scheduler->Cancel(effect);
            *handle = nullptr;
            return 1;
        }
    }
}

void TgsFrame::StopLayerEffect(void** handle) {
    if (!handle || !*handle) return;
    ScheduledTask* effect = static_cast<ScheduledTask*>(*handle);
    TaskScheduler* scheduler = LayerScheduler();
    // Cancelling finishes the effect and deletes it, which empties the handle; one the scheduler
    // still keeps for its next run forgets the handle instead. An effect the scheduler no longer
    // holds is gone: its handle is emptied without reading through it.
    if (scheduler && scheduler->Contains(effect)) {
        scheduler->Cancel(effect);
        if (*handle && effect->IsOwnedThrough(handle)) effect->DropOwner();
    }
    *handle = nullptr;
}
