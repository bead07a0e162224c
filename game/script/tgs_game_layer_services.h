// The game's side of the TGS frame's layer operations: the command services' effect registry and
// effect scheduler (the application's, unless a test put others there), the setting that turns
// busy counting off, and the script engine's voice table, whose names form the character list.
// The frame's effects go into the command task table beside the commands' own.
#pragma once

#include <utility>
#include <vector>

#include "scenario/screens/tgs_layer_services.h"

class ScriptEngine;

class TgsGameLayerServices : public TgsLayerServices {
public:
    explicit TgsGameLayerServices(ScriptEngine& engine) : m_engine(engine) {}
    EffectRegistry* Effects() override;
    TaskScheduler* EffectScheduler() override;
    TransitionRegistry* Transitions() override;
    bool KeepThreadPriority() override;
    std::int32_t CharacterCount() override;
    const char* CharacterName(std::int32_t index) override;
    // Enters the effect, held through the handle, with its page screen (both faces of the pair
    // it may draw on and the canvases they show) and what it keeps through the word resolver.
    std::int32_t SetupEffect(const void* holder, EffectObject* effect, void** handle, ScreenBuffer* target,
                             const std::int32_t* words) override;
    // Files the picture under the effect in the program's task table.
    void EffectKeeps(EffectObject* effect, Surface* picture) override;
    void ForgetEffects(const void* holder) override;

private:
    ScriptEngine& m_engine;
    // Every handle the task table may still read, with its holder; a handle is listed once.
    // The frame that holds the handles has them forgotten (ForgetEffects) in its destructor. held: owner-ends
    std::vector<std::pair<const void*, void**>> m_handles;
};
