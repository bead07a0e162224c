#include "game/script/tgs_game_layer_services.h"

#include <algorithm>

#include "effects/interfaces/effect_word_resolver.h"
#include "framework/interfaces/deleting_destructor.h"
#include "framework/interfaces/effect_plugin.h"
#include "game/commands/command_task_table.h"
#include "game/commands/device_command_services.h"
#include "game/commands/screen_command_services.h"
#include "game/script/script_engine.h"
#include "game/script/voice_table.h"
#include "graphics/interfaces/screen_buffer.h"

namespace {

std::uint32_t WordOf(const void* object) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(object));
}

// The frame hands its effects live objects, so the words are taken as the trusting resolver
// takes them; what they name, and what an effect keeps beyond the call, goes into the effect's
// entry.
class FrameEffectWords final : public WithDeletingDestructor<FrameEffectWords, EffectWordResolver> {
public:
    explicit FrameEffectWords(const ScheduledTask* task)
        : m_task(task), m_words(TrustingEffectWords()), m_previous(InstallEffectWordResolver(this)) {}
    ~FrameEffectWords() { InstallEffectWordResolver(m_previous); }
    FrameEffectWords(const FrameEffectWords&) = delete;
    FrameEffectWords& operator=(const FrameEffectWords&) = delete;

    Sprite* XM_METHOD ImageSprite(std::uint32_t word) override { return Kept(m_words->ImageSprite(word)); }
    ScreenBuffer* XM_METHOD ScreenBufferOf(std::uint32_t word) override {
        Record(word);
        return Kept(m_words->ScreenBufferOf(word));
    }
    QadAnimation* XM_METHOD Animation(std::uint32_t word) override { return m_words->Animation(word); }
    const char* XM_METHOD Text(std::uint32_t word) override { return m_words->Text(word); }
    void* XM_METHOD OutWord(std::uint32_t word, std::uint32_t bytes) override { return m_words->OutWord(word, bytes); }
    Image* XM_METHOD Picture(std::uint32_t word) override {
        Record(word);
        return m_words->Picture(word);
    }
    bool XM_METHOD CanTakeOver(Sprite* sprite) override { return m_words->CanTakeOver(sprite); }
    void XM_METHOD TakeOver(Sprite* sprite) override { m_words->TakeOver(sprite); }
    void XM_METHOD KeepSurface(Surface* surface) override { Record(WordOf(surface)); }

private:
    template <class T>
    T* Kept(T* object) {
        Record(WordOf(object));
        return object;
    }
    void Record(std::uint32_t word) { CommandTasks().AddObject(m_task, word); }

    const ScheduledTask* m_task;  // held: call
    EffectWordResolver* m_words;
    EffectWordResolver* m_previous;
};

}  // namespace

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

std::int32_t TgsGameLayerServices::SetupEffect(const void* holder, EffectObject* effect, void** handle,
                                              ScreenBuffer* target, const std::int32_t* words) {
    TaskScheduler* const scheduler = EffectScheduler();
    // An effect with no page (a fade of the frame's own parts) holds nothing a script can
    // release; its handle may also live only as long as one call of the frame.
    if (!target || !scheduler) return TgsLayerServices::SetupEffect(holder, effect, handle, target, words);
    const auto listed = std::make_pair(holder, handle);
    if (std::find(m_handles.begin(), m_handles.end(), listed) == m_handles.end()) m_handles.push_back(listed);
    CommandTaskTable& tasks = CommandTasks();
    tasks.EnterHeldTask(*scheduler, effect, handle);
    // Both pages: an effect may read the partner (a cross of the pages, the transition work).
    for (ScreenBuffer* const screen : {target, target->GetAlternate()}) {
        if (!screen) continue;
        tasks.AddObject(effect, WordOf(screen));
        tasks.AddObject(effect, WordOf(screen->GetCanvas()));
    }
    std::int32_t code;
    {
        FrameEffectWords resolver(effect);
        code = effect->Setup(scheduler, target, words);
    }
    if (code != 0) tasks.ForgetTask(effect);
    return code;
}

void TgsGameLayerServices::EffectKeeps(EffectObject* effect, Surface* picture) {
    if (effect && picture) CommandTasks().AddObject(effect, WordOf(picture));
}

void TgsGameLayerServices::ForgetEffects(const void* holder) {
    for (auto it = m_handles.begin(); it != m_handles.end();) {
        if (it->first != holder) {
            ++it;
            continue;
        }
        CommandTasks().ForgetHolder(it->second);
        it = m_handles.erase(it);
    }
}
