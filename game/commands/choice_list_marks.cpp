/*
 * Connects the current choice list to the flag array that records its choices. Each call looks up
 * the list and the array again and passes a bare pointer into the engine's records, so the marks
 * must be cleared before those records go.
 */
#include "game/commands/choice_list_marks.h"

#include "framework/util/lookup_report.h"
#include "game/commands/command_services.h"
#include "game/commands/ui_part_pins.h"
#include "game/script/script_engine.h"
#include "scenario/interfaces/ui_part.h"
#include "scenario/ui/list_part.h"
#include "scenario/ui/ui_part.h"

namespace {

BitArray* ChoiceFlagsOfKind(std::uint8_t kind) {
    ScriptEngine* const engine = ScriptEngine::Current();
    if (!engine || engine->FlagRecordCount() == 0) return nullptr;
    // The last record holds the global flags: with three records, kind 0 takes record 2.
    if (kind == 0) return &engine->FlagRecord(engine->FlagRecordCount() - 1).choiceFlags;
    if (kind != 1) return nullptr;
    const std::int32_t current = engine->CurrentFlagRecord();
    // No current module, or an index past the records, means no marks.
    if (current < 0 || static_cast<std::size_t>(current) >= engine->FlagRecordCount()) return nullptr;
    return &engine->FlagRecord(static_cast<std::size_t>(current)).choiceFlags;
}

}  // namespace

ListPart* CurrentChoiceListPart() {
    UiPart* const part = CurrentChoiceList();
    UiPartLookup* const lookup = Services().parts;
    const std::uint32_t word = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(part));
    UiPartContent* const content = part && lookup ? lookup->FindPart(word) : nullptr;
    // The cast below is valid only for a list part, so the type code is checked first.
    if (!content || !lookup_report::Kind(word, content->TypeCode() == kUiList)) return nullptr;
    return static_cast<ListPart*>(part);
}

void ClearChoiceMarks() {
    if (ListPart* const list = CurrentChoiceListPart()) list->SetFlagTarget(nullptr, 0, CallerWord());
}

void UpdateChoiceMarks() {
    ListPart* const list = CurrentChoiceListPart();
    if (!list) return;
    SobMessageText* const text = SobMessageText::Current();
    if (!text) {
        // Without message text, earlier marks are removed rather than left standing.
        list->SetFlagTarget(nullptr, 0, CallerWord());
        return;
    }
    list->SetFlagTarget(ChoiceFlagsOfKind(text->ChoiceFlagKind()), text->ChoiceFlagBase(), CallerWord());
}
