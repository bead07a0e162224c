/*
 * Turns a script's part word into a live part of an accepted type, then does one operation chosen
 * by that type. Each exported routine gives FindPart the types it serves, and the type code that
 * comes back picks the branch. Text for a text window goes on to FeedTextWindow, which drives the
 * window's own PutChar and NewLine until the text or the room ends. Nothing is kept between calls:
 * the part is looked up anew through Services() each time.
 */
#include "game/commands/ui_part_routines.h"

#include <algorithm>
#include <initializer_list>

#include "framework/util/lookup_report.h"
#include "game/commands/command_args.h"
#include "game/commands/command_services.h"
#include "game/commands/file_script_words.h"
#include "scenario/interfaces/ui_part.h"

namespace {

// The live part a word names when its type is one of types, else null.
UiPartContent* FindPart(std::uint32_t word, std::initializer_list<std::int32_t> types,
                 std::int32_t* type) {
    UiPartLookup* const lookup = Services().parts;
    UiPartContent* const part = lookup ? lookup->FindPart(word) : nullptr;
    if (!part) return nullptr;
    // The code is stored before the type is checked, so a refused part also sets type; callers use
    // it only after the null test.
    const std::int32_t code = part->TypeCode();
    *type = code;
    return lookup_report::Kind(word, std::find(types.begin(), types.end(), code) != types.end()) ? part : nullptr;
}

// Needs a terminated, non-null text. PutChar moves p past what it took, so the loop itself steps
// only over line breaks: "A\r\n\nB" gives PutChar, NewLine, NewLine, PutChar. The text is added to
// what the window holds; nothing is cleared here.
void FeedTextWindow(UiPartContent& window, const char* text) {
    const char* p = text;
    while (*p != '\0') {
        bool room = true;
        // Reading p[1] stays inside the text, because *p is not the terminator here.
        if (*p == '\r' || *p == '\n') {
            // A CR LF pair is one line break; LF CR is two.
            if (*p == '\r' && p[1] == '\n') ++p;
            ++p;
            room = window.NewLine();
        } else {
            // Kept to see whether PutChar moved: an answer of true with p unmoved would otherwise
            // loop forever.
            const char* const before = p;
            room = window.PutChar(&p);
            // A window that takes nothing (no font) ends the feed.
            if (p == before) return;
        }
        // A full window drops the rest of the text, and SetPartContent still answers 0.
        if (!room) return;
    }
}

}  // namespace

Drawable* GetPartSprite(std::uint32_t word, std::int32_t row) {
    std::int32_t type = 0;
    UiPartContent* const part = FindPart(word, {kUiTextButton, kUiCheck, kUiFrameButton, kUiTextBox,
                                         kUiImagePart, kUiSelectList, kUiTextWindow,
                                         kUiSobMessageWindow, kUiList},
                                  &type);
    if (!part) return nullptr;
    return type == kUiList ? part->RowObject(row) : part->PartSprite();
}

const char* GetPartText(std::uint32_t word, std::int32_t row) {
    std::int32_t type = 0;
    UiPartContent* const part = FindPart(word, {kUiTextButton, kUiCheck, kUiTextBox, kUiTextWindow,
                                         kUiImagePart, kUiSelectList, kUiHitMap,
                                         kUiSobMessageWindow, kUiList},
                                  &type);
    if (!part) return nullptr;
    return type == kUiList ? part->RowText(row) : part->TextBuffer();
}

std::int32_t SetPartContent(std::uint32_t word, std::uint32_t value) {
    std::int32_t type = 0;
    UiPartContent* const part = FindPart(word, {kUiCheck, kUiTextBox, kUiSlider, kUiTextWindow,
                                         kUiSobMessageWindow, kUiSelectList, kUiHitMap},
                                  &type);
    if (!part) return -1;
    switch (type) {
        case kUiCheck:
            // The one case whose answer comes from the part; the others answer a fixed 0 or 1.
            return part->SetCheckState(command_args::Bool(value));
        case kUiTextBox: {
            // The text is read only where the script may read: 0 empties the box, and any other
            // word that is no text is refused as the box refuses a text it cannot take.
            const char* text = nullptr;
            if (!file_script_words::OptionalText(value, &text)) return 1;
            part->SetText(text);
            return 0;
        }
        case kUiSlider:
            part->SetSliderValue(command_args::Int(value));
            return 0;
        case kUiTextWindow:
        case kUiSobMessageWindow: {
            const char* text = nullptr;
            if (!file_script_words::OptionalText(value, &text)) return 1;
            // Word 0 gives a null text, so nothing is fed and the answer is 0; for a text box the
            // same word passes null to SetText.
            if (text) FeedTextWindow(*part, text);
            return 0;
        }
        // A type added to the FindPart list without a case of its own would end up in Select.
        default:  // select list, hit map
            part->Select(command_args::Int(value));
            return 0;
    }
}

std::int32_t GetPartState(std::uint32_t word) {
    std::int32_t type = 0;
    UiPartContent* const part =
        FindPart(word, {kUiCheck, kUiTextBox, kUiSlider, kUiList, kUiSelectList, kUiHitMap}, &type);
    if (!part) return -1;
    if (type == kUiCheck) {
        const std::int32_t state = part->CheckState();
        // States 3, 4, 5 and 7 answer 1, while 0, 1, 2 and 6 answer 0.
        return state >= 3 && state != 6 ? 1 : 0;
    }
    return part->ValueWord();
}

std::int32_t SetPartFlag(std::uint32_t word, std::uint32_t flag) {
    std::int32_t type = 0;
    UiPartContent* const part = FindPart(word, {kUiTextButton, kUiCheck, kUiSlider}, &type);
    if (!part) return -1;
    part->SetTypeFlag(command_args::Bool(flag));
    return 0;
}

std::int32_t SetPartInputLock(std::uint32_t word, std::uint32_t flag) {
    std::int32_t type = 0;
    UiPartContent* const part = FindPart(
        word, {kUiCheck, kUiTextBox, kUiTextWindow, kUiList, kUiHitMap, kUiSobMessageWindow}, &type);
    if (!part) return -1;
    part->SetInputLock(command_args::Bool(flag));
    return 0;
}
