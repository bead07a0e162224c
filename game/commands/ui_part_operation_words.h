// How the UI-part operation commands read their words: parts through the panel's table of live
// parts, texts and names by the script memory's rules, outs into writable script memory only.
// Shared by the files of those commands.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "game/commands/command_services.h"
#include "game/commands/file_script_words.h"
#include "scenario/ui/ui_panel.h"
#include "scenario/ui/ui_part.h"
#include "framework/util/lookup_report.h"

namespace ui_part_words {

// The live part of the commands' panel a word names, or null (0, deleted, forged, or no panel).
inline UiPart* LivePart(std::uint32_t word) {
    UiPanel* const panel = dynamic_cast<UiPanel*>(Services().parts);
    return panel && word != 0 ? panel->FindUiPart(word) : nullptr;
}

// The part when it is live and of the type, else null.
template <class T>
T* PartOfType(std::uint32_t word, std::int32_t type) {
    UiPart* const part = LivePart(word);
    return part && lookup_report::Kind(word, part->TypeCode() == type) ? static_cast<T*>(part) : nullptr;
}

inline bool IsTextWindow(std::int32_t type) { return type == kUiTextWindow || type == kUiSobMessageWindow; }

// A text word; null for 0 and for a word that is no readable, terminated text.
inline const char* Text(std::uint32_t word) { return file_script_words::Text(word); }

// A picture name: as Text, except that -1 stands for the parts' "no mask" name. Each name it
// may reach takes the marker: the masks as no mask, a list's faces and a text window's decoration
// as none.
inline const char* Name(std::uint32_t word) {
    if (word == 0xFFFFFFFFu) return reinterpret_cast<const char*>(static_cast<std::intptr_t>(-1));
    return Text(word);
}

// Whether each word is 0 (none) or a text: any other word is no text the command may take for
// none, and the command refuses it.
inline bool TextsOrNone(std::initializer_list<std::uint32_t> words) {
    const char* text = nullptr;
    for (const std::uint32_t word : words)
        if (!file_script_words::OptionalText(word, &text)) return false;
    return true;
}
// The same for picture names, which may also be the -1 marker (Name).
inline bool NamesOrNone(std::initializer_list<std::uint32_t> words) {
    const char* text = nullptr;
    for (const std::uint32_t word : words)
        if (word != 0xFFFFFFFFu && !file_script_words::OptionalText(word, &text)) return false;
    return true;
}

// An optional out: nothing for 0 or a word that is no writable script memory.
template <class T>
void PutOut(std::uint32_t word, T value) {
    file_script_words::PutOptionalOut(word, value);
}

}  // namespace ui_part_words
