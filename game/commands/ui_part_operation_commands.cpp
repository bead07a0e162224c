/*
 * Carries out script commands on UI parts: they set and read a part's place, state, texts, fonts,
 * sounds and rows. Apart from the settings commands, a body takes a block of 32-bit words whose
 * first names a part, finds that part, converts the remaining words and calls the part or a shared
 * routine with them. The Cmd functions at the end are the entry points and run the bodies through
 * GuardedCommand, each with its own failure word. Answers follow no single convention: 0 means
 * failure in many commands but success in others, such as the sound and hit map ones. Two objects
 * outlive a call, both function statics: the settings record and the copies of texts handed to
 * scripts.
 */
#include "game/commands/ui_part_operation_commands.h"

#include "framework/util/kind_taken.h"
#include "framework/util/lookup_report.h"
#include "game/commands/command_args.h"
#include "game/commands/command_guard.h"
#include "game/commands/command_services.h"
#include "game/commands/handed_texts.h"
#include "game/commands/ui_part_operation_words.h"
#include "game/commands/ui_part_pins.h"
#include "game/commands/ui_part_routines.h"
#include "game/script/script_memory.h"
#include "game/script/script_text_copy.h"
#include "graphics/device/screen_device.h"
#include "game/commands/device_command_services.h"
#include "scenario/text/text_window_part.h"
#include "scenario/ui/button_action.h"
#include "scenario/ui/check_part_base.h"
#include "scenario/ui/frame_button_part_base.h"
#include "scenario/ui/hit_map_part.h"
#include "scenario/ui/hit_rect_part.h"
#include "scenario/ui/list_part.h"
#include "scenario/ui/select_list_part.h"
#include "scenario/ui/slider_arrow_button.h"
#include "scenario/ui/slider_part_base.h"
#include "scenario/ui/text_button_part_base.h"

using command_args::Bool;
using command_args::Byte;
using command_args::HandleWord;
using command_args::Int;
using command_args::Result;
using ui_part_words::IsTextWindow;
using ui_part_words::LivePart;
using ui_part_words::PartOfType;
using ui_part_words::PutOut;
using ui_part_words::Text;
using ui_part_words::TextsOrNone;

namespace {

// The record is created on the first call, so it does not depend on the order in which other
// globals are set up. The setters below write through this reference, and UnusedSettings() shows
// the same object as const.
UnusedPartSettings& Unused() {
    static UnusedPartSettings settings;
    return settings;
}

std::uint32_t FlagByte(bool value) { return value ? 1 : 0; }

// A nonzero font word that names no live font is refused; 0 is "no font".
bool ResolveFont(std::uint32_t word, Font** font) {
    *font = nullptr;
    // A null font comes with two different answers: true for word 0, false for an unknown word. A
    // caller that cannot do without a font must therefore test the pointer as well as the result.
    if (word == 0) return true;
    // With no screen device there is nowhere to look the word up, so a nonzero word is refused
    // just like an unknown one.
    ScreenDevice* const device = CommandScreenDevice();
    *font = device ? device->FindFont(word) : nullptr;
    return *font != nullptr;
}

// --- Every part ---

std::uint32_t SetPartIdBody(std::uint32_t* w) {
    UiPart* const part = LivePart(w[0]);
    if (!part) return 0;
    part->SetId(Int(w[1]));
    return 1;
}

std::uint32_t SetPartTooltipBody(std::uint32_t* w) {
    UiPart* const part = LivePart(w[0]);
    if (!part) return 0;
    // 0 takes the tooltip away; a word that is no text is no such request.
    const char* tooltip = nullptr;
    // The return value reports a bad word, so a null tooltip can still mean "take it away". A
    // refusal comes before SetTooltip and leaves the present tooltip as it was.
    if (!file_script_words::OptionalText(w[1], &tooltip)) return 0;
    part->SetTooltip(tooltip);
    return 1;
}

std::uint32_t SetPartUserDataBody(std::uint32_t* w) {
    UiPart* const part = LivePart(w[0]);
    if (!part) return 0;
    // The four words name the neighbouring parts. A word that names no live part arrives as null
    // for that neighbour, and the command still answers 1.
    part->SetNeighbours(LivePart(w[1]), LivePart(w[2]), LivePart(w[3]), LivePart(w[4]));
    return 1;
}

std::uint32_t SetPartSoundsBody(std::uint32_t* w) {
    UiPart* const part = LivePart(w[0]);
    // The answers here are 0 for done, -1 for no live part and 1 for a type that takes no sounds,
    // so 0 is the success value, unlike in the commands above.
    if (!part) return Result(-1);
    // The buttons' record is made anew: texts, words and names none, only the three numbers.
    ButtonActionSetup setup;
    setup.activateSoundId = Int(w[1]);
    setup.enterSoundId = Int(w[2]);
    setup.leaveSoundId = Int(w[3]);
    // The casts below are static and rest on the type code alone. A new case must pair a code with
    // the class that really reports it, since nothing checks the match at run time.
    switch (lookup_report::KindTaken(w[0], part->TypeCode())) {
        case kUiTextButton:
            static_cast<TextButtonPartBase*>(part)->SetAction(setup);
            return 0;
        case kUiCheck:
            static_cast<CheckPartBase*>(part)->SetAction(setup);
            return 0;
        case kUiFrameButton:
            static_cast<FrameButtonPartBase*>(part)->SetAction(setup);
            return 0;
        case kUiHitRect:
            static_cast<HitRectPart*>(part)->SetAction(setup);
            return 0;
        case kUiSlider:
            // Sliders, lists and hit maps take no setup record. They receive the same three sound
            // numbers directly, with null for the three arguments before them.
            static_cast<SliderPartBase*>(part)->SetSounds(nullptr, nullptr, nullptr, Int(w[1]), Int(w[2]),
                                                          Int(w[3]));
            return 0;
        case kUiList:
            static_cast<ListPartBase*>(part)->SetSounds(nullptr, nullptr, nullptr, Int(w[1]), Int(w[2]), Int(w[3]));
            return 0;
        case kUiHitMap:
            static_cast<HitMapPart*>(part)->SetSounds(nullptr, nullptr, nullptr, Int(w[1]), Int(w[2]), Int(w[3]));
            return 0;
        default:
            lookup_report::Kind(w[0], false);
            return 1;
    }
}

std::uint32_t SetPartEnabledBody(std::uint32_t* w) {
    UiPart* const part = LivePart(w[0]);
    // The answer is SetEnabled's own result, so a 0 can come from a missing part or from the call
    // itself.
    return part ? FlagByte(part->SetEnabled(Bool(w[1]))) : 0;
}

std::uint32_t IsPartEnabledBody(std::uint32_t* w) {
    UiPart* const part = LivePart(w[0]);
    return part ? FlagByte(part->IsEnabled()) : 0;
}

std::uint32_t SetPartVisibleBody(std::uint32_t* w) {
    UiPart* const part = LivePart(w[0]);
    if (!part) return 0;
    part->SetVisible(Bool(w[1]));
    return 1;
}

std::uint32_t IsPartVisibleBody(std::uint32_t* w) {
    UiPart* const part = LivePart(w[0]);
    return part ? FlagByte(part->IsVisible()) : 0;
}

std::uint32_t SetPartPositionBody(std::uint32_t* w) {
    UiPart* const part = LivePart(w[0]);
    return part ? Result(part->SetPosition(Int(w[1]), Int(w[2]))) : 0;
}

std::uint32_t SetPartPriorityBody(std::uint32_t* w) {
    UiPart* const part = LivePart(w[0]);
    // Scripts choose only the priority; the other two arguments are fixed here.
    return part ? Result(part->SetPriority(Int(w[1]), 0, true)) : 0;
}

std::uint32_t SetPartAlphaBody(std::uint32_t* w) {
    UiPart* const part = LivePart(w[0]);
    // The answer is 0 whether or not a part was found, so a script cannot use it to detect a dead
    // part.
    if (part) part->SetAlpha(Byte(w[1]));
    return 0;
}

std::uint32_t GetPartWidthBody(std::uint32_t* w) {
    UiPart* const part = LivePart(w[0]);
    return part ? Result(part->GetWidth()) : 0;
}

std::uint32_t GetPartHeightBody(std::uint32_t* w) {
    UiPart* const part = LivePart(w[0]);
    return part ? Result(part->GetHeight()) : 0;
}

// The part keeps its sprite; lent to the device's tables, the sprite commands take its word until
// the part deletes it.
std::uint32_t GetPartSpriteBody(std::uint32_t* w) {
    Drawable* const sprite = GetPartSprite(w[0], Int(w[1]));
    ScreenDevice* const device = CommandScreenDevice();
    return sprite && device ? device->LendSprite(sprite) : 0;
}
// Scripts read a part's text through the address they get. A part that lends its live text to
// the scripts (a text box) answers it as it is, so that a script reads what the player has typed
// so far. The others get a copy that is script memory, one per part (per row of a list, the only
// type whose text depends on the row), kept no longer than the part lives: their texts are held
// in strings the part replaces whole as they change (a new caption, a row written anew, the
// selection moving on), which would leave a script holding freed memory.
std::uint32_t GetPartTextBody(std::uint32_t* w) {
    // The copies must outlive the call, because the script keeps reading through the returned
    // address afterwards.
    static HandedTexts copies;
    // The block may lie in a copy dropped here: its words are read first.
    const std::uint32_t handle = w[0];
    const std::uint32_t rowWord = w[1];
    // Each call first sweeps out the copies whose part can no longer be found, and all of them if
    // there is no part service. A dead part's copy thus stays until the next call of this command.
    // The shift relies on the key holding the handle in its upper half: for handle 5 and row 2 the
    // key is 0x0000000500000002, and shifting by 32 gives back 5.
    copies.DropWhere([](std::uint64_t key) {
        return !Services().parts || !Services().parts->FindPart(static_cast<std::uint32_t>(key >> 32));
    });
    const char* const text = GetPartText(handle, Int(rowWord));
    if (!text) return 0;
    const std::uint32_t address = HandleWord(text);
    std::size_t length = 0;
    // The order matters: the start address is tested before TextLength walks the text, and the
    // full extent can be tested only once the length is known. A text that passes is handed out
    // live, without a copy.
    if (script_memory::IsReadable(address, 0) && script_memory::TextLength(address, &length) &&
        script_memory::IsReadable(address, ScriptTextWords(length))) {
        return address;
    }
    UiPartContent* const part = Services().parts->FindPart(handle);
    // Parts other than lists use row 0 whatever the script passed, so asking a button for rows 0
    // and 7 uses one key, not two. For a list, the row word becomes part of the key.
    const std::uint32_t row = lookup_report::KindTaken(handle, part->TypeCode()) == kUiList ? rowWord : 0;
    return HandleWord(copies.Hand(HandedTexts::Key(handle, row), text));
}
// These four pass the part's word on unresolved, so whatever the routine answers for a word
// without a live part is also the command's answer.
std::uint32_t SetPartContentBody(std::uint32_t* w) { return Result(SetPartContent(w[0], w[1])); }
std::uint32_t GetPartStateBody(std::uint32_t* w) { return Result(GetPartState(w[0])); }
std::uint32_t SetPartFlagBody(std::uint32_t* w) { return Result(SetPartFlag(w[0], w[1])); }
std::uint32_t SetPartInputLockBody(std::uint32_t* w) { return Result(SetPartInputLock(w[0], w[1])); }

// --- Settings nothing reads ---

std::uint32_t SetUnusedPairBody(std::uint32_t* w) {
    // The setters in this group have no part word: w[0] is already the first value to store.
    Unused().pair[0] = w[0];
    Unused().pair[1] = w[1];
    return 0;
}

std::uint32_t SetUnusedTripleABody(std::uint32_t* w) {
    for (int i = 0; i < 3; ++i) Unused().tripleA[i] = w[i];
    return 0;
}

std::uint32_t SetUnusedTripleBBody(std::uint32_t* w) {
    for (int i = 0; i < 3; ++i) Unused().tripleB[i] = w[i];
    return 0;
}

std::uint32_t SetUnusedByteValueBody(std::uint32_t* w) {
    Unused().byteValue = Byte(w[0]);
    Unused().byteValueWord = w[1];
    return 0;
}

std::uint32_t SetUnusedQuadBody(std::uint32_t* w) {
    // The loop fills three entries; the fourth word is kept apart as a bool in quadFlag.
    for (int i = 0; i < 3; ++i) Unused().quad[i] = w[i];
    Unused().quadFlag = Bool(w[3]);
    return 0;
}

// --- Check parts, sliders, hit rectangles and hit maps ---

std::uint32_t SelectRadioItemBody(std::uint32_t* w) {
    CheckPartBase* const check = PartOfType<CheckPartBase>(w[0], kUiCheck);
    return check ? Result(check->SelectIndex(Int(w[1]))) : Result(-1);
}

std::uint32_t GetRadioSelectionBody(std::uint32_t* w) {
    CheckPartBase* const check = PartOfType<CheckPartBase>(w[0], kUiCheck);
    if (!check) return Result(-1);
    // A check part with a leader answers with the leader's selection, so a script may ask any
    // member of the group. One without a leader answers for itself.
    const CheckPartBase* const leader = check->Leader() ? check->Leader() : check;
    return Result(leader->Selected());
}

std::uint32_t GetSliderArrowButtonsBody(std::uint32_t* w) {
    SliderPartBase* const slider = PartOfType<SliderPartBase>(w[0], kUiSlider);
    // Both outputs are written even when there is no slider, with the word for a null part, so the
    // script's variables do not keep values from an earlier call. The return value tells the cases
    // apart.
    UiPart* const first = slider ? slider->DecArrow() : nullptr;
    UiPart* const second = slider ? slider->IncArrow() : nullptr;
    PutOut(w[1], HandleWord(first));
    PutOut(w[2], HandleWord(second));
    return slider ? 1 : 0;
}

std::uint32_t SetHitRectFocusPointBody(std::uint32_t* w) {
    HitRectPart* const rect = PartOfType<HitRectPart>(w[0], kUiHitRect);
    if (!rect) return 0;
    rect->SetFocusPoint(Int(w[1]), Int(w[2]));
    return 1;
}

std::uint32_t SetHitMapRegionBody(std::uint32_t* w) {
    HitMapPart* const map = PartOfType<HitMapPart>(w[0], kUiHitMap);
    // Answers: 1 for no such hit map, 2 when the enabling failed, 3 when the tooltip was refused
    // or could not be set, 0 when nothing failed.
    if (!map) return 1;
    const std::uint8_t region = Byte(w[1]);
    // A tooltip word that is no text refuses the whole request, the enabling with it.
    if (!TextsOrNone({w[3]})) return 3;
    std::uint32_t result = 0;
    // A negative word leaves the region's enabled state alone, which lets a script change only the
    // tooltip: 0xFFFFFFFF reads as -1 and is skipped, 0 disables, 1 enables.
    if (Int(w[2]) >= 0 && map->SetRegionEnabled(region, Bool(w[2])) != 0) result = 2;
    // A zero word leaves the region's action untouched. This step runs even if the enabling
    // failed, and its code replaces the earlier one: if both fail, the script sees 3, not 2.
    if (w[3] != 0 &&
        map->SetRegionAction(region, nullptr, 0, nullptr, Text(w[3]), CallerWord(), CallerWord(), CallerWord()) != 0) {
        result = 3;
    }
    return result;
}

// --- Text windows and lists ---

std::uint32_t SetPartMarginsBody(std::uint32_t* w) {
    UiPart* const part = LivePart(w[0]);
    if (!part) return 0;
    const std::int32_t type = part->TypeCode();
    // The call only reports whether the type fits and does not end the command; the branches below
    // decide that. The other commands shared by text windows and lists use the same pattern.
    lookup_report::Kind(w[0], IsTextWindow(type) || type == kUiList);
    if (IsTextWindow(type)) {
        TextWindowPart* const window = static_cast<TextWindowPart*>(part);
        window->SetMargins(Int(w[1]), Int(w[2]), Int(w[3]), Int(w[4]), true);
        window->SetItemSpacing(Int(w[5]), Int(w[6]), Int(w[7]), Int(w[8]), true);
        return 1;
    }
    if (type == kUiList) {
        ListPartBase* const list = static_cast<ListPartBase*>(part);
        list->SetMargins(Int(w[1]), Int(w[2]), Int(w[3]), Int(w[4]));
        // A list uses only w[5] and w[6] of the second group; w[7] and w[8] matter to text windows
        // alone.
        list->SetTextOffset(Int(w[5]), Int(w[6]));
        return 1;
    }
    return 0;
}

std::uint32_t SetPartFontBody(std::uint32_t* w) {
    UiPart* const part = LivePart(w[0]);
    if (!part) return Result(-1);
    const std::int32_t type = part->TypeCode();
    lookup_report::Kind(w[0], IsTextWindow(type) || type == kUiList);
    Font* font = nullptr;
    Font* ruby = nullptr;
    if (IsTextWindow(type)) {
        // A font word that names no font is no font.
        if (!ResolveFont(w[1], &font) || !ResolveFont(w[2], &ruby) || !font) return 1;
        // Both words were resolved before this call, so a refusal with 1 changes nothing. The main
        // font is never null here, while the ruby font may be, since word 0 is accepted for it.
        const std::int32_t result = static_cast<TextWindowPart*>(part)->SetFonts(font, ruby, false);
        // Without an image yet the window keeps the fonts all the same.
        if (result == 0 || result == -1) {
            // The pins are updated only when the window has taken the fonts. With any other result
            // it keeps the earlier pins.
            KeepPinned(part, PinSlot::kFont, w[1]);
            KeepPinned(part, PinSlot::kRubyFont, w[2]);
        }
        return Result(result);
    }
    if (type == kUiList) {
        // A list accepts word 0 as "no font", where a text window refuses it as its main font. A
        // bad word answers -1 here but 1 for a window.
        if (!ResolveFont(w[1], &font)) return Result(-1);
        static_cast<ListPartBase*>(part)->SetFont(font);
        KeepPinned(part, PinSlot::kFont, w[1]);
        return 0;
    }
    return Result(-1);
}

std::uint32_t SetPartBackgroundBody(std::uint32_t* w) {
    UiPart* const part = LivePart(w[0]);
    if (!part) return Result(-1);
    const std::int32_t type = part->TypeCode();
    lookup_report::Kind(w[0], IsTextWindow(type) || type == kUiList);
    // The mode is reduced to exactly 0 or 1, whatever nonzero word Bool takes as true.
    const std::uint8_t mode = Bool(w[1]) ? 1 : 0;
    if (IsTextWindow(type)) {
        return Result(static_cast<TextWindowPart*>(part)->SetBackground(mode, w[2], Byte(w[3]), false));
    }
    if (type == kUiList) return Result(static_cast<ListPart*>(part)->SetStyle(mode, w[2], Byte(w[3])));
    return Result(-1);
}

std::uint32_t SetPartHitAlphaBody(std::uint32_t* w) {
    UiPart* const part = LivePart(w[0]);
    if (!part) return 0;
    const std::int32_t type = part->TypeCode();
    lookup_report::Kind(w[0], IsTextWindow(type) || type == kUiList);
    if (IsTextWindow(type)) {
        // A text window stores the whole signed number, while a list gets it through Byte, so a
        // value that does not fit in a byte can reach the two types differently.
        static_cast<TextWindowPart*>(part)->dragAlphaThreshold = Int(w[1]);
        return 1;
    }
    if (type == kUiList) {
        static_cast<ListPartBase*>(part)->SetDragAlpha(Byte(w[1]));
        return 1;
    }
    return 0;
}

std::uint32_t ClearPartTextBody(std::uint32_t* w) {
    UiPart* const part = LivePart(w[0]);
    if (!part) return 0;
    const std::int32_t type = part->TypeCode();
    lookup_report::Kind(w[0], IsTextWindow(type) || type == kUiList);
    if (IsTextWindow(type)) {
        static_cast<TextWindowPart*>(part)->Home(true);
        return 1;
    }
    if (type == kUiList) {
        static_cast<ListPart*>(part)->ClearItems();
        return 1;
    }
    return 0;
}

std::uint32_t GetPartInsertPointBody(std::uint32_t* w) {
    UiPart* const part = LivePart(w[0]);
    if (!part) return 0;
    const std::int32_t type = part->TypeCode();
    lookup_report::Kind(w[0], IsTextWindow(type) || type == kUiList);
    // Both start at 0, so the script gets a defined position even if the part's call leaves one
    // unset.
    std::int32_t x = 0;
    std::int32_t y = 0;
    if (IsTextWindow(type)) {
        static_cast<TextWindowPart*>(part)->GetCharOrigin(&x, &y, Int(w[3]), Int(w[4]));
        PutOut(w[1], x);
        PutOut(w[2], y);
        return 1;
    }
    if (type == kUiList) {
        // For a list w[3] is the row and w[4] is not used. If the row has no position, the command
        // answers 0 and leaves the script's two outputs unwritten.
        if (!static_cast<ListPart*>(part)->GetRowPointerPosition(Int(w[3]), &x, &y)) return 0;
        PutOut(w[1], x);
        PutOut(w[2], y);
        return 1;
    }
    return 0;
}

// --- Select lists ---

std::uint32_t SetSelectListItemsBody(std::uint32_t* w) {
    SelectListPart* const list = PartOfType<SelectListPart>(w[0], kUiSelectList);
    // Both texts are checked before the list is touched, so one bad word adds no item at all.
    if (!list || !TextsOrNone({w[1], w[2]})) return Result(-1);
    return Result(list->AddItem(Text(w[1]), Text(w[2]), Bool(w[3])));
}

std::uint32_t RefreshSelectListBody(std::uint32_t* w) {
    SelectListPart* const list = PartOfType<SelectListPart>(w[0], kUiSelectList);
    if (!list) return 0;
    // The flag chooses one of two calls: true recomputes the scroll range, false only asks for a
    // redraw.
    if (Bool(w[1])) {
        list->UpdateScrollRange();
    } else {
        list->Redraw();
    }
    return 1;
}

std::uint32_t SetSelectListItemFlagBody(std::uint32_t* w) {
    SelectListPart* const list = PartOfType<SelectListPart>(w[0], kUiSelectList);
    return list ? Result(list->SetItemFlag(Int(w[1]), Bool(w[2]) ? 1 : 0, Bool(w[3]))) : Result(-1);
}

std::uint32_t GetSelectListItemFlagBody(std::uint32_t* w) {
    SelectListPart* const list = PartOfType<SelectListPart>(w[0], kUiSelectList);
    return list ? list->GetItemFlag(Int(w[1])) : 0;
}

std::uint32_t GetSelectListHoverRowBody(std::uint32_t* w) {
    SelectListPart* const list = PartOfType<SelectListPart>(w[0], kUiSelectList);
    if (!list) return 0;
    // The cursor on a row's mark (row + row count) highlights that row.
    const std::int32_t cursor = list->Cursor();
    const std::int32_t rows = list->RowCount();
    // With 5 rows, cursor 7 is the mark of row 2 (7 - 5), while cursor 3 is already a row and
    // stays 3. A negative cursor is below the row count and passes through unchanged.
    return Result(cursor >= rows && rows > 0 ? cursor - rows : cursor);
}

}  // namespace

const UnusedPartSettings& UnusedSettings() { return Unused(); }

// The macro pastes Body onto the name, so each command needs a body spelled exactly that way
// above. Body and failure word are template arguments, which means the failure word must be a
// compile-time constant.
#define UI_COMMAND(name, failure)                                            \
    std::uint32_t XM_CDECL Cmd##name(std::uint32_t* arguments) {             \
        return GuardedCommand<name##Body, failure>(arguments);               \
    }

// Where a body looks up its part itself, the failure word given here equals the body's own answer
// for a missing part: 0 for GetPartWidth, -1 for SetPartFont, 1 for SetHitMapRegion. Change the
// two together, or scripts will meet two different failure values from one command.
UI_COMMAND(SetPartId, 0)
UI_COMMAND(SetPartTooltip, 0)
UI_COMMAND(SetPartUserData, 0)
UI_COMMAND(SetPartSounds, -1)
UI_COMMAND(SetPartEnabled, 0)
UI_COMMAND(IsPartEnabled, 0)
UI_COMMAND(SetPartVisible, 0)
UI_COMMAND(IsPartVisible, 0)
UI_COMMAND(SetPartPosition, 0)
UI_COMMAND(SetPartPriority, 0)
UI_COMMAND(SetPartAlpha, 0)
UI_COMMAND(GetPartWidth, 0)
UI_COMMAND(GetPartHeight, 0)
UI_COMMAND(GetPartSprite, 0)
UI_COMMAND(GetPartText, 0)
UI_COMMAND(SetPartContent, -1)
UI_COMMAND(GetPartState, -1)
UI_COMMAND(SetPartFlag, -1)
UI_COMMAND(SetPartInputLock, -1)
UI_COMMAND(SetUnusedPair, 0)
UI_COMMAND(SetUnusedTripleA, 0)
UI_COMMAND(SetUnusedTripleB, 0)
UI_COMMAND(SetUnusedByteValue, 0)
UI_COMMAND(SetUnusedQuad, 0)
UI_COMMAND(SelectRadioItem, -1)
UI_COMMAND(GetRadioSelection, -1)
UI_COMMAND(GetSliderArrowButtons, 0)
UI_COMMAND(SetHitRectFocusPoint, 0)
UI_COMMAND(SetHitMapRegion, 1)
UI_COMMAND(SetPartMargins, 0)
UI_COMMAND(SetPartFont, -1)
UI_COMMAND(SetPartBackground, -1)
UI_COMMAND(SetPartHitAlpha, 0)
UI_COMMAND(ClearPartText, 0)
UI_COMMAND(GetPartInsertPoint, 0)
UI_COMMAND(SetSelectListItems, -1)
UI_COMMAND(RefreshSelectList, 0)
UI_COMMAND(SetSelectListItemFlag, -1)
UI_COMMAND(GetSelectListItemFlag, 0)
UI_COMMAND(GetSelectListHoverRow, 0)

#undef UI_COMMAND
