// ScriptEffectWords: the effect word resolver that the effect commands (218-221) install around
// each call into an effect. It checks every word an effect reads from a script's parameter
// block: sprites against the screen device's sprites, screens against its surfaces (giving the
// back buffer), QAD animations against the script's animation list, pictures against its
// surfaces (an image, or a screen's back-buffer image), texts and out words by the script
// memory's rules. Each object it resolves for a task it enters in the command task table,
// so that deleting the object cancels the task first.
#pragma once

#include <cstdint>

#include "effects/interfaces/effect_word_resolver.h"
#include "framework/interfaces/deleting_destructor.h"

class ScheduledTask;

class ScriptEffectWords final : public WithDeletingDestructor<ScriptEffectWords, EffectWordResolver> {
public:
    // task: the entered task the resolved objects are recorded for, or null.
    explicit ScriptEffectWords(const ScheduledTask* task) : m_task(task) {}
    ~ScriptEffectWords() = default;

    Sprite* XM_METHOD ImageSprite(std::uint32_t word) override;
    ScreenBuffer* XM_METHOD ScreenBufferOf(std::uint32_t word) override;
    QadAnimation* XM_METHOD Animation(std::uint32_t word) override;
    const char* XM_METHOD Text(std::uint32_t word) override;
    void* XM_METHOD OutWord(std::uint32_t word, std::uint32_t bytes) override;
    Image* XM_METHOD Picture(std::uint32_t word) override;
    // A device sprite and its image pass to the effect only when the device can give both away;
    // they stay findable until the effect deletes them, so their users are cancelled then.
    bool XM_METHOD CanTakeOver(Sprite* sprite) override;
    void XM_METHOD TakeOver(Sprite* sprite) override;
    // Recorded by the surface's address: a screen's deletion ends the users of its picture too.
    void XM_METHOD KeepSurface(Surface* surface) override;

    // Whether the effect read a word as a text that is neither 0 nor a text: the effect took it
    // for its left-out value, and the command refuses what it was asked.
    bool RefusedText() const { return m_refusedText; }

private:
    void Record(const void* object, std::uint32_t word);

    const ScheduledTask* m_task;  // held: call
    bool m_refusedText = false;
};

// Installs a ScriptEffectWords for the task for its lifetime, then puts back the resolver that
// was installed before.
class ScopedScriptEffectWords {
public:
    explicit ScopedScriptEffectWords(const ScheduledTask* task);
    ~ScopedScriptEffectWords();
    bool RefusedText() const { return m_resolver.RefusedText(); }
    ScopedScriptEffectWords(const ScopedScriptEffectWords&) = delete;
    ScopedScriptEffectWords& operator=(const ScopedScriptEffectWords&) = delete;

private:
    ScriptEffectWords m_resolver;
    EffectWordResolver* m_previous;
};
