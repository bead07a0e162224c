#include "game/script/tgs_game_layer_services.h"

#include "game/commands/device_command_services.h"
#include "game/commands/screen_command_services.h"
#include "game/script/script_engine.h"
#include "game/script/voice_table.h"

EffectRegistry* TgsGameLayerServices::Effects() { return CommandEffectRegistry(); }

TaskScheduler* TgsGameLayerServices::EffectScheduler() { return CommandEffectScheduler(); }

TransitionRegistry* TgsGameLayerServices::Transitions() { return CommandTransitions(); }

bool TgsGameLayerServices::KeepThreadPriority() {
    DeviceCommandPort* settings = CommandDeviceSettings();
    return settings && settings->ContinuousRedrawOff();
}

// A table without voices is no table (as the voice commands read it).
std::int32_t TgsGameLayerServices::CharacterCount() {
    const VoiceTable& table = m_engine.Voices();
    if (table.voices.empty()) return -1;
    return static_cast<std::int32_t>(table.names.size());
}

const char* TgsGameLayerServices::CharacterName(std::int32_t index) {
    const VoiceTable& table = m_engine.Voices();
    if (index < 0 || static_cast<std::size_t>(index) >= table.names.size()) return nullptr;
    return table.names[static_cast<std::size_t>(index)].name.c_str();
}
