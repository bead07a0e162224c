/*
 * Turns the words of an effect's parameters into objects, texts and writable memory, giving null
 * for a word that fails its lookup. Objects found are recorded for the current task through
 * Record. ScopedScriptEffectWords makes such a resolver the installed one for the length of a
 * scope.
 */
#include "game/commands/script_effect_words.h"

#include "game/commands/command_services.h"
#include "game/commands/command_task_table.h"
#include "game/commands/device_command_services.h"
#include "game/commands/file_script_words.h"
#include "game/commands/script_object_lists.h"
#include "game/commands/surface_resolution.h"
#include "game/script/script_memory.h"
#include "graphics/device/screen_device.h"
#include "graphics/interfaces/graphics_object_lookup.h"
#include "graphics/interfaces/screen_buffer.h"

namespace {

std::uint32_t WordOf(const void* object) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(object));
}

}  // namespace

Sprite* XM_METHOD ScriptEffectWords::ImageSprite(std::uint32_t word) {
    GraphicsObjectLookup* const lookup = Services().graphics;
    Sprite* const sprite = lookup ? lookup->FindSprite(word) : nullptr;
    Record(sprite, word);
    return sprite;
}

ScreenBuffer* XM_METHOD ScriptEffectWords::ScreenBufferOf(std::uint32_t word) {
    // Recorded under three keys, the script's word, the buffer and its canvas, so the task is
    // found whichever of them is deleted.
    ScreenBuffer* const buffer = BackBufferOfScreen(word);
    Record(buffer, word);
    if (buffer) Record(buffer, WordOf(buffer));
    // An effect may keep the screen's canvas, which a canvas swap moves to another screen.
    if (buffer) Record(buffer->GetCanvas(), WordOf(buffer->GetCanvas()));
    return buffer;
}

QadAnimation* XM_METHOD ScriptEffectWords::Animation(std::uint32_t word) {
    QadAnimation* const animation = QadList().Find(word);
    Record(animation, word);
    return animation;
}

const char* XM_METHOD ScriptEffectWords::Text(std::uint32_t word) {
    const char* text = nullptr;
    // The flag is never cleared here, so one refused text marks the resolver for the rest of its
    // life.
    if (!file_script_words::OptionalText(word, &text)) m_refusedText = true;
    return text;
}

void* XM_METHOD ScriptEffectWords::OutWord(std::uint32_t word, std::uint32_t bytes) {
    // The whole range of bytes must be writable, not just its first word.
    if (word == 0 || bytes == 0 || !script_memory::IsWritable(word, bytes)) return nullptr;
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(word));
}

Image* XM_METHOD ScriptEffectWords::Picture(std::uint32_t word) {
    Image* const image = ImageOfSurface(word);
    Record(image, word);
    return image;
}

bool XM_METHOD ScriptEffectWords::CanTakeOver(Sprite* sprite) {
    ScreenDevice* const device = CommandScreenDevice();
    // False only asks whether the sprite can be handed over; TakeOver passes true to do it and
    // drops the answer, so ask here first.
    return device && device->HandOverSprite(sprite, false);
}

void XM_METHOD ScriptEffectWords::TakeOver(Sprite* sprite) {
    if (ScreenDevice* const device = CommandScreenDevice()) device->HandOverSprite(sprite, true);
}

void XM_METHOD ScriptEffectWords::KeepSurface(Surface* surface) { Record(surface, WordOf(surface)); }

void ScriptEffectWords::Record(const void* object, std::uint32_t word) {
    // A failed lookup or a resolver without a task records nothing, which lets callers pass their
    // result unchecked.
    if (object && m_task) CommandTasks().AddObject(m_task, word);
}

ScopedScriptEffectWords::ScopedScriptEffectWords(const ScheduledTask* task)
    : m_resolver(task), m_previous(InstallEffectWordResolver(&m_resolver)) {}

// Runs before m_resolver is destroyed, so the installed pointer never dangles. Nested scopes must
// end in reverse order, or an older resolver is put back too early.
ScopedScriptEffectWords::~ScopedScriptEffectWords() { InstallEffectWordResolver(m_previous); }
