// The game's side of the TGS frame's layer operations: the command services' effect registry and
// effect scheduler (the application's, unless a test put others there), the setting that turns
// busy counting off, and the script engine's voice table, whose names form the character list.
#pragma once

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

private:
    ScriptEngine& m_engine;
};
