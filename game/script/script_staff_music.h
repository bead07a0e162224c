// ScriptStaffMusic: the staff roll's music, played by the script engine's sound manager as its
// background music. The engine owns one and hands it to the staff roll while it lives; fades run
// on the manager's fade scheduler.
#pragma once

#include <cstdint>

#include "effects/objects/staff_roll_effect.h"
#include "framework/runtime/time_span.h"

class SoundManager;

class ScriptStaffMusic : public StaffMusic {
public:
    explicit ScriptStaffMusic(SoundManager& manager) : m_manager(manager) {}

    void Start(const char* name) override;
    void Stop() override;
    bool Playing() override;
    std::uint32_t Length() override;
    void FadeOut(TimeSpan fade) override;

private:
    SoundManager& m_manager;
};
