// The UI-part operation commands of text windows, the SOB message window and lists (763-790);
// the others are in ui_part_operation_commands.cpp.
#include <cstring>

#include "game/commands/command_args.h"
#include "game/commands/command_guard.h"
#include "game/commands/script_object_lists.h"
#include "game/commands/script_string_writer.h"
#include "game/commands/surface_resolution.h"
#include "game/commands/ui_part_operation_commands.h"
#include "game/commands/ui_part_operation_words.h"
#include "game/commands/ui_part_pins.h"
#include "game/script/script_memory.h"
#include "scenario/text/sob_message_window.h"
#include "scenario/text/text_window_part.h"
#include "scenario/ui/list_part.h"
#include "framework/util/lookup_report.h"

using command_args::Bool;
using command_args::Byte;
using command_args::Int;
using command_args::Result;
using ui_part_words::IsTextWindow;
using ui_part_words::LivePart;
using ui_part_words::Name;
using ui_part_words::NamesOrNone;
using ui_part_words::PartOfType;
using ui_part_words::Text;
using ui_part_words::TextsOrNone;

namespace {

// The cast is unchecked, so the type test must come first. Both text window types pass, which lets
// commands 763-769 work on a SOB message window too.
TextWindowPart* TextWindow(std::uint32_t word) {
    UiPart* const part = LivePart(word);
    return part && lookup_report::Kind(word, IsTextWindow(part->TypeCode())) ? static_cast<TextWindowPart*>(part)
                                                                             : nullptr;
}

// Stricter than TextWindow: a plain text window of type 5 gives null.
SobMessageWindow* SobWindow(std::uint32_t word) {
    return PartOfType<SobMessageWindow>(word, kUiSobMessageWindow);
}

ListPart* List(std::uint32_t word) { return PartOfType<ListPart>(word, kUiList); }

// Indexed together with the argument words: slot i belongs to w[1 + i] of
// SetTextWindowSkinImagesBody.
constexpr PinSlot kSkinSlots[] = {PinSlot::kSkinImageA, PinSlot::kSkinImageB, PinSlot::kSkinImageC};

// The window no longer keeps skin images given as objects.
void ReleaseSkinPins(const void* window) {
    for (const PinSlot slot : kSkinSlots) ReleasePinned(window, slot);
}

// --- Text windows ---

std::uint32_t SetTextWindowTypesettingBody(std::uint32_t* w) {
    TextWindowPart* const window = TextWindow(w[0]);
    if (!window) return 0;
    window->centreDoubleByte = Bool(w[1]) ? 1 : 0;
    window->letterSpacing = Int(w[2]);
    window->lineGap = Int(w[3]);
    window->autoWrap = Bool(w[4]) ? 1 : 0;
    window->wrapReserve = Int(w[5]);
    // Comes after the stores to autoWrap and wrapReserve, so that the limit is worked out with the
    // new values in place.
    window->UpdateWrapLimitIfFont();
    window->rubyGap = Int(w[6]);
    return 1;
}

std::uint32_t SetTextWindowMinLineHeightBody(std::uint32_t* w) {
    TextWindowPart* const window = TextWindow(w[0]);
    if (!window) return 0;
    window->minLineHeight = Int(w[1]);
    return 1;
}

std::uint32_t ResizeTextWindowBody(std::uint32_t* w) {
    TextWindowPart* const window = TextWindow(w[0]);
    if (!window) return 4;
    // On result 1 the pins stay, since the window may still point at its skin images and a script
    // could then release them under it. Any other result drops all three.
    const std::int32_t result = window->Recreate(Int(w[1]), Int(w[2]));
    // Made anew, the window let go of its skin.
    if (result != 1) ReleaseSkinPins(window);
    return Result(result);
}

std::uint32_t SetTextWindowSkinBody(std::uint32_t* w) {
    TextWindowPart* const window = TextWindow(w[0]);
    if (!window) return 9;
    // A name word that is no text is no name to load, nor the left-out one.
    if (!NamesOrNone({w[1], w[2], w[3]})) return 1;
    // Name may hand over the address -1 as a marker, which must not be read as a string. The pins
    // go only after this call, so the old images stay pinned while the window can still use them,
    // and they go whatever the result is.
    const std::int32_t result = window->SetSkinImages(Name(w[1]), Name(w[2]), Name(w[3]), Bool(w[4]));
    // Loading by name first lets go of the skin images given as objects.
    ReleaseSkinPins(window);
    return Result(result);
}

std::uint32_t SetTextWindowSkinImagesBody(std::uint32_t* w) {
    TextWindowPart* const window = TextWindow(w[0]);
    // All three words are checked before the window is touched, so one bad word cannot leave a
    // half-changed skin. The answer 9 is shared with a missing window.
    if (!window) return 9;
    // 0 is no picture; a word that names no live picture refuses the call, the skin as it was.
    for (int i = 1; i <= 3; ++i)
        if (w[i] != 0 && !ImageOfSurface(w[i])) return 9;
    const std::int32_t result =
        window->SetSkinImagesFrom(ImageOfSurface(w[1]), ImageOfSurface(w[2]), ImageOfSurface(w[3]), Bool(w[4]));
    // The pins are brought in line with the result. With words A, 0, C and result 0, the first and
    // third slots are pinned and the second is emptied; any other result empties all three.
    // KeepPinned takes the script's word, not the image pointer, because the device pins by word.
    for (int i = 0; i < 3; ++i) {
        if (result == 0 && ImageOfSurface(w[1 + i])) {
            KeepPinned(window, kSkinSlots[i], w[1 + i]);
        } else {
            ReleasePinned(window, kSkinSlots[i]);
        }
    }
    return Result(result);
}

std::uint32_t EnableTextWindowItemMapBody(std::uint32_t* w) {
    TextWindowPart* const window = TextWindow(w[0]);
    return window ? Result(window->EnableItems(Bool(w[1]), false)) : 2;
}

std::uint32_t SetTextWindowVerticalBody(std::uint32_t* w) {
    TextWindowPart* const window = TextWindow(w[0]);
    return window ? Result(window->SetVertical(Bool(w[1]), false)) : 5;
}

// --- The SOB message window ---

std::uint32_t SetSobWindowClickCompletesBody(std::uint32_t* w) {
    SobMessageWindow* const window = SobWindow(w[0]);
    if (!window) return 0;
    window->SetClickCompletesPage(Bool(w[1]));
    return 1;
}

// Zero means yes here: a live SOB window gives 0, and any other word gives 1, a plain text
// window's included.
std::uint32_t CheckSobMessageWindowBody(std::uint32_t* w) { return SobWindow(w[0]) ? 0 : 1; }

std::uint32_t BeginSobMessageBody(std::uint32_t* w) {
    SobMessageWindow* const window = SobWindow(w[0]);
    return window ? Result(window->Begin(Bool(w[1]))) : Result(-1);
}

std::uint32_t RunSobMessageBody(std::uint32_t* w) {
    SobMessageWindow* const window = SobWindow(w[0]);
    return window ? Result(window->Run()) : Result(-1);
}

std::uint32_t StepSobMessageBody(std::uint32_t* w) {
    SobMessageWindow* const window = SobWindow(w[0]);
    return window ? Result(window->StepByMode(Byte(w[1]))) : Result(-1);
}

std::uint32_t SetSobWaitAnimationBody(std::uint32_t* w) {
    SobMessageWindow* const window = SobWindow(w[0]);
    if (!window) return 0;
    // Word 0 passes null on and so takes the animation away, while a nonzero word missing from the
    // list changes nothing. The window is handed a bare pointer, which is why
    // UiPartsForgetCellImage has to run before the image is deleted.
    CellImage* const cells = w[1] != 0 ? CellImageList().Find(w[1]) : nullptr;
    if (w[1] != 0 && !cells) return 0;
    window->SetWaitAnimation(cells);
    return 1;
}

std::uint32_t LinkSobNameWindowBody(std::uint32_t* w) {
    SobMessageWindow* const window = SobWindow(w[0]);
    if (!window) return 1;
    // Only type 5 will do, so a SOB window cannot serve as a name window. Answer 1 blames w[0];
    // answer 2 covers both a wrong w[1] and a refusal by SetNameBox.
    UiPart* const nameWindow = PartOfType<UiPart>(w[1], kUiTextWindow);
    if (!nameWindow) return 2;
    return window->SetNameBox(nameWindow, Byte(w[2])) == 0 ? 0 : 2;
}

std::uint32_t LinkSobSkipCheckPartBody(std::uint32_t* w) {
    SobMessageWindow* const window = SobWindow(w[0]);
    if (!window) return 1;
    // Answers as in LinkSobNameWindowBody: 1 for the window, 2 for the check part or a refusal by
    // SetModePart.
    UiPart* const check = PartOfType<UiPart>(w[1], kUiCheck);
    if (!check) return 2;
    return window->SetModePart(check) == 0 ? 0 : 2;
}

std::uint32_t GetSobStepperStateBody(std::uint32_t* w) {
    SobMessageWindow* const window = SobWindow(w[0]);
    // The stepper can be null even for a live window. Both that and a wrong word answer 0, which a
    // script cannot tell from state 0.
    const SobTextStepper* const stepper = window ? window->Stepper() : nullptr;
    return stepper ? stepper->state : 0;
}

std::uint32_t GetSobAutoAdvanceBody(std::uint32_t* w) {
    SobMessageWindow* const window = SobWindow(w[0]);
    const SobTextStepper* const stepper = window ? window->Stepper() : nullptr;
    return stepper ? stepper->skipping : 0;
}

std::uint32_t GetSobSpeakerTagBody(std::uint32_t* w) {
    SobMessageWindow* const window = SobWindow(w[0]);
    if (!window || w[1] == 0) return 0;
    const char* const tag = window->NameTag();
    // The search is bounded, so a tag that fills its buffer without a terminator is not overrun,
    // and one byte of kNameTagSize is left for the terminator.
    const std::size_t length = strnlen(tag, SobMessageWindow::kNameTagSize - 1);
    if (length == 0) {
        // Four zero bytes, as far as the script's memory reaches.
        const std::size_t room = script_memory::WritableRoom(w[1]);
        std::memset(reinterpret_cast<void*>(static_cast<std::uintptr_t>(w[1])), 0, room < 4 ? room : 4);
        return 0;
    }
    // Answers 1 only when the writer reports that something was written, so an address it cannot
    // write gives 0 as well.
    return WriteScriptString(w[1], tag, length, SobMessageWindow::kNameTagSize) > 0 ? 1 : 0;
}

// --- Lists ---

std::uint32_t SetListRowSizeBody(std::uint32_t* w) {
    ListPart* const list = List(w[0]);
    return list ? Result(list->SetPlainFaces(Int(w[1]), Int(w[2]), Int(w[3]), Int(w[4]))) : 4;
}

std::uint32_t SetListImagesBody(std::uint32_t* w) {
    ListPart* const list = List(w[0]);
    if (!list) return 4;
    // -1 in the header's first name leaves the header and the footer out.
    const bool ends = Int(w[7]) != -1;
    if (!NamesOrNone({w[4], w[5], w[6]}) || (ends && !NamesOrNone({w[7], w[8], w[9], w[10], w[11], w[12]}))) return 1;
    const char* names[9] = {};
    // names[0] to names[2] come from w[4] to w[6] and are read in every case. names[3] to names[8]
    // come from w[7] to w[12], or are null when the ends are left out.
    for (int i = 0; i < 9; ++i) names[i] = i < 3 || ends ? Name(w[4 + i]) : nullptr;
    return Result(list->SetFacesFromFiles(Int(w[1]), Bool(w[2]), Bool(w[3]), names[0], names[1], names[2],
                                          names[3], names[4], names[5], names[6], names[7], names[8]));
}

std::uint32_t SetListHighlightBody(std::uint32_t* w) {
    ListPart* const list = List(w[0]);
    if (!list) return 0;
    list->SetHighlight(Byte(w[1]), w[2]);
    return 1;
}

std::uint32_t SetListTextColoursBody(std::uint32_t* w) {
    ListPart* const list = List(w[0]);
    if (!list) return 0;
    // The script gives three colours; the fourth is fixed and out of its reach.
    list->SetTextColours(w[1], w[2], w[3], 0x909090);
    return 1;
}

std::uint32_t SetListOutlineColoursBody(std::uint32_t* w) {
    ListPart* const list = List(w[0]);
    if (!list) return 0;
    // Six colours come from the script, and the last two are fixed.
    list->SetEdgeColours(w[1], w[2], w[3], w[4], w[5], w[6], 0xB0B0B0, 0x595959);
    return 1;
}

std::uint32_t SetListPressOffsetBody(std::uint32_t* w) {
    ListPart* const list = List(w[0]);
    if (!list) return 0;
    list->SetPressedOffset(Int(w[1]), Int(w[2]));
    return 1;
}

std::uint32_t AddListRowBody(std::uint32_t* w) {
    ListPart* const list = List(w[0]);
    if (!list) return 4;
    // -1 for the inactive flag: an active row without action texts.
    const bool plain = Int(w[3]) == -1;
    // A text word that is no text is refused as a missing row text is, never taken for none.
    if (!TextsOrNone({w[1], w[2]}) || (!plain && !TextsOrNone({w[4], w[6]}))) return 1;
    const char* const text1 = plain ? nullptr : Text(w[4]);
    const std::int32_t actionValue = plain ? -1 : Int(w[5]);
    const char* const text2 = plain ? nullptr : Text(w[6]);
    return Result(list->AddItem(Text(w[1]), Text(w[2]), !plain && Bool(w[3]), -1, text1, actionValue, text2,
                                CallerWord(), CallerWord(), CallerWord()));
}

std::uint32_t SetListRowStateBody(std::uint32_t* w) {
    ListPart* const list = List(w[0]);
    return list ? Result(list->SetRowState(Int(w[1]), Byte(w[2]))) : Result(-1);
}

std::uint32_t SetChoiceListBody(std::uint32_t* w) {
    // The old list is let go before w[0] is looked up. A word that names no list, 0 included,
    // therefore answers 1 but still leaves no current choice list, which is how a script can clear
    // it. The cast holds because this command stores only a ListPart, and the pointer is live
    // because the deletion notice clears it.
    if (UiPart* const current = CurrentChoiceList()) {
        static_cast<ListPartBase*>(current)->SetFlagTarget(nullptr, 0, CallerWord());
        SetCurrentChoiceList(nullptr);
    }
    ListPart* const list = List(w[0]);
    if (!list) return 1;
    SetCurrentChoiceList(list);
    return 0;
}

std::uint32_t CopyChoiceMarkSourceBody(std::uint32_t* w) {
    ListPart* const list = List(w[0]);
    if (!list) return Result(-1);
    // The current choice list is the argument and w[0] the list called. With no current list the
    // cast gives null, and CopyFlagTarget decides the answer.
    return Result(list->CopyFlagTarget(static_cast<ListPartBase*>(CurrentChoiceList())));
}

}  // namespace

void UiPartsForgetCellImage(const CellImage* cells) {
    // The cast gives null when the part service is missing or is no UiPanel, and then there is
    // nothing to do.
    UiPanel* const panel = dynamic_cast<UiPanel*>(Services().parts);
    if (!panel || !cells) return;
    // No record is kept of which window uses which image, so every part is asked.
    for (UiPart* const part : panel->Parts()) part->DropReferencesTo(cells);
}

// Joins a body to its exported command: UI_COMMAND(ResizeTextWindow, 4) defines
// CmdResizeTextWindow around ResizeTextWindowBody. The name must match both the body here and the
// declaration in the header.
#define UI_COMMAND(name, failure)                                \
    std::uint32_t XM_CDECL Cmd##name(std::uint32_t* arguments) { \
        return GuardedCommand<name##Body, failure>(arguments);   \
    }

// Each failure value equals what the body answers when w[0] names no fitting part, for example 9
// for the skin commands and -1 for RunSobMessage. Change the two together, or a script would see
// two different failure values for one command.
UI_COMMAND(SetTextWindowTypesetting, 0)
UI_COMMAND(SetTextWindowMinLineHeight, 0)
UI_COMMAND(ResizeTextWindow, 4)
UI_COMMAND(SetTextWindowSkin, 9)
UI_COMMAND(SetTextWindowSkinImages, 9)
UI_COMMAND(EnableTextWindowItemMap, 2)
UI_COMMAND(SetTextWindowVertical, 5)
UI_COMMAND(SetSobWindowClickCompletes, 0)
UI_COMMAND(CheckSobMessageWindow, 1)
UI_COMMAND(BeginSobMessage, -1)
UI_COMMAND(RunSobMessage, -1)
UI_COMMAND(StepSobMessage, -1)
UI_COMMAND(SetSobWaitAnimation, 0)
UI_COMMAND(LinkSobNameWindow, 1)
UI_COMMAND(LinkSobSkipCheckPart, 1)
UI_COMMAND(GetSobStepperState, 0)
UI_COMMAND(GetSobAutoAdvance, 0)
UI_COMMAND(GetSobSpeakerTag, 0)
UI_COMMAND(SetListRowSize, 4)
UI_COMMAND(SetListImages, 4)
UI_COMMAND(SetListHighlight, 0)
UI_COMMAND(SetListTextColours, 0)
UI_COMMAND(SetListOutlineColours, 0)
UI_COMMAND(SetListPressOffset, 0)
UI_COMMAND(AddListRow, 4)
UI_COMMAND(SetListRowState, -1)
UI_COMMAND(SetChoiceList, 1)
UI_COMMAND(CopyChoiceMarkSource, -1)

#undef UI_COMMAND
