#include "game/script/script_engine.h"

#include "scenario/tgs/tgs_frame.h"

#include "game/commands/ui_part_commands.h"
#include "framework/runtime/timer_resolution.h"
#include "game/script/command_table.h"
#include "game/script/game_message_box_host.h"
#include "game/commands/choice_list_marks.h"
#include "game/commands/message_text_commands.h"
#include "effects/objects/effect_base.h"
#include "effects/objects/quake_effect.h"
#include "effects/objects/subtractive_random.h"
#include "effects/register_effects.h"
#include "effects/transitions/screen_filters.h"
#include "framework/plugins/effect_registry.h"
#include "game/commands/device_command_services.h"

ScriptEngine* ScriptEngine::s_current = nullptr;

ScriptEngine::ScriptEngine(TaskScheduler* soundFadeScheduler) {
    s_current = this;
    SetSaveServices(nullptr);
    m_settings.history = &m_historySettings;
    m_settings.defaultFont = &m_defaultFontSettings;
    m_soundManager.SetFadeScheduler(soundFadeScheduler);
    ScriptRandom().Seed(CurrentTimeMs());
    for (std::size_t opcode = kModuleControlCommandCount; opcode < kCommandCount; ++opcode) {
        AddCommand(kCommandTable[opcode].handler);
    }
    RegisterScriptEffects();
    GameMessageBox::Box(0)->Setup(CommandPartGroup(), &GameMessageBoxHostOfApplication());
}

ScriptEngine::~ScriptEngine() {
    // The frame goes first: it writes its text log and frees its modules while the engine it
    // uses is whole.
    EndTgsFrames();
    // The notice's motion and sprite live in the application's scheduler and display list; the
    // group the box was given may end with the engine's owner.
    GameMessageBox::Box(0)->Detach();
    // The choice list's marks point into the engine; the parts scripts made go while the message
    // text the SOB windows read is whole.
    if (s_current == this) ClearChoiceMarks();
    DeleteScriptParts();
    if (s_current == this) {
        // The message text's targets are the device's objects.
        ReleaseMessageTargets();
        s_current = nullptr;
    }
    if (StaffRollMusic() == &m_staffMusic) SetStaffRollMusic(nullptr);
}

void ScriptEngine::EndTgsFrames() {
    if (TgsFrame::Current() && &TgsFrame::Current()->Host() == &m_tgsHost) TgsFrame::DestroyFrame();
    // No run is under way now: a frame a script let go inside one goes too.
    TgsFrame::DeleteLeftFrames();
}

void ScriptEngine::RegisterScriptEffects() {
    // The named effects go into the program's registry once: an engine made again for a new run
    // finds them there (the first entry of a name wins, so a second set would only be dead weight).
    EffectRegistry* const registry = CommandEffectRegistry();
    if (registry && !registry->FindByName(QuakeEffect::kName, nullptr)) RegisterNamedEffects(*registry);
    // The filters themselves are registered at start-up; they draw from the engine's generator,
    // as the screen effects do.
    SetQuakeTransRandom(&ScriptRandom());
    SetZoomFlipTransRandom(&ScriptRandom());
    SetEffectRandom(&ScriptRandom());
    SetStaffRollMusic(&m_staffMusic);
    m_bootNumber = 1;
}

int ScriptEngine::RestartMain(std::uint32_t argument) {
    const std::int32_t boot = m_bootNumber;
    ResetModules(argument != 0 ? boot : -boot);
    return LoadModule("MAIN", nullptr) == kModuleLoaded ? 0 : 1;
}

// The choice list may show the marks of the module that goes: they are taken away first.
void ScriptEngine::BeforeUnload() {
    ClearChoiceMarks();
    m_messageText.RecordChoicesInHistory();
}

void ScriptEngine::BeforeReset() {
    ClearChoiceMarks();
    m_messageText.RecordChoicesInHistory();
}

std::uint32_t ScriptEngine::MessageHistorySettings::Pages() {
    return static_cast<std::uint32_t>(m_text.HistoryCapacity());
}

void ScriptEngine::MessageHistorySettings::SetPages(std::uint32_t pages) {
    // The settings byte gives at most 256 pages; a larger word would read as negative.
    m_text.SetHistorySize(pages > 0x7FFFFFFFu ? 0 : static_cast<std::int32_t>(pages));
}
