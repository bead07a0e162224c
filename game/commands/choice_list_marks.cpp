#include "game/commands/choice_list_marks.h"

#include "game/commands/command_services.h"
#include "game/script/script_engine.h"
#include "scenario/interfaces/ui_part.h"
#include "scenario/ui/list_part.h"
#include "scenario/ui/ui_part.h"

namespace {

std::uint32_t g_choiceList = 0;

BitArray* ChoiceFlagsOfKind(std::uint8_t kind) {
    ScriptEngine* const engine = ScriptEngine::Current();
    if (!engine || engine->FlagRecordCount() == 0) return nullptr;
    if (kind == 0) return &engine->FlagRecord(engine->FlagRecordCount() - 1).choiceFlags;
    if (kind != 1) return nullptr;
    const std::int32_t current = engine->CurrentFlagRecord();
    if (current < 0 || static_cast<std::size_t>(current) >= engine->FlagRecordCount()) return nullptr;
    return &engine->FlagRecord(static_cast<std::size_t>(current)).choiceFlags;
}

ListPart* LiveList(std::uint32_t word) {
    UiPartLookup* const lookup = Services().parts;
    UiPartContent* const content = lookup && word != 0 ? lookup->FindPart(word) : nullptr;
    if (!content || content->TypeCode() != kUiList) return nullptr;
    // The panel's words are the addresses of its parts.
    return static_cast<ListPart*>(reinterpret_cast<UiPart*>(static_cast<std::uintptr_t>(word)));
}

}  // namespace

bool SetCurrentChoiceList(std::uint32_t part) {
    ClearChoiceMarks();
    g_choiceList = LiveList(part) ? part : 0;
    return g_choiceList != 0;
}

ListPart* CurrentChoiceList() {
    ListPart* const list = LiveList(g_choiceList);
    if (!list) g_choiceList = 0;
    return list;
}

void ClearChoiceMarks() {
    if (ListPart* const list = CurrentChoiceList()) list->SetFlagTarget(nullptr, 0, CallerWord());
}

void UpdateChoiceMarks() {
    ListPart* const list = CurrentChoiceList();
    if (!list) return;
    SobMessageText* const text = SobMessageText::Current();
    if (!text) {
        list->SetFlagTarget(nullptr, 0, CallerWord());
        return;
    }
    list->SetFlagTarget(ChoiceFlagsOfKind(text->ChoiceFlagKind()), text->ChoiceFlagBase(), CallerWord());
}
