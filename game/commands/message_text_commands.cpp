/*
 * Carries out the script commands that drive the current message text: giving it text and choice
 * blocks, naming its draw targets, drawing, stepping, moving through its history and editing its
 * choices. Most bodies look up the current message text, resolve script words into objects, blocks
 * or texts, call the text and turn its result into a word; MESSAGE_COMMAND wraps the bodies in the
 * guard. CmdSetMessageTargets leaves state behind, two target words and the pins, which
 * ReleaseMessageTargets and MessageTargetsOnObjectDeleting clear again. Commands that replace, add
 * or clear choices also rebuild or clear the choice marks.
 */
#include "game/commands/message_text_commands.h"

#include <string>
#include <vector>

#include "game/commands/choice_list_marks.h"
#include "game/commands/command_args.h"
#include "game/commands/command_guard.h"
#include "game/commands/device_command_services.h"
#include "game/commands/script_string_writer.h"
#include "game/commands/surface_resolution.h"
#include "game/commands/ui_part_pins.h"
#include "game/script/script_engine.h"
#include "game/script/script_memory.h"
#include "graphics/device/screen_device.h"
#include "graphics/interfaces/surface.h"
#include "graphics/text/font.h"
#include "scenario/text/sob_message_text.h"
#include "framework/util/lookup_report.h"

using command_args::Bool;
using command_args::Byte;
using command_args::Int;
using command_args::Result;

namespace {

// The surface and the sprite 470 named as the target and the dirty target, each forgotten (with
// the rest of the targets) when the device deletes it or its owner frees it. A listed target and
// the font are also pinned under the message text as holder (PinnedWord names them), so that no
// release command frees them under the text. A picture another owner keeps (540's strip, 259's
// work image, a lent background 424 names) takes no pin, as no pin would stop its owner: the
// text hears it go by the word kept here.
std::uint32_t g_target = 0;
// 0 stands for no dirty target, which w1 of 470 may ask for.
std::uint32_t g_dirtyTarget = 0;

// A script names an object by its address as a 32-bit word, so this word can be compared with the
// ones 470 stored.
std::uint32_t WordOf(const void* object) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(object)); }

// Defines the exported command for a body of the same name plus "Body", which must be declared
// before the macro is used. The failure value is a template argument, so it has to be a constant.
#define MESSAGE_COMMAND(name, failure)                         \
    std::uint32_t XM_CDECL name(std::uint32_t* arguments) {     \
        return GuardedCommand<name##Body, failure>(arguments); \
    }

// The image a surface word gives the message text: a software image, or the back buffer's image
// of a DirectDraw or GDI screen; null otherwise.
Image* MessageImageOf(std::uint32_t word) {
    // The device's own list decides whether the word is a surface; the word is not used as a
    // pointer before that lookup succeeds. The kind is tested next, because a listed surface of
    // another kind is refused too.
    ScreenDevice* const device = CommandScreenDevice();
    Surface* const surface = device ? device->FindSurface(word) : nullptr;
    if (!surface) return nullptr;
    const SurfaceKind kind = surface->Kind();
    if (!lookup_report::Kind(word, kind == kSurfacePixelBuffer || kind == kSurfaceDirectDrawScreen ||
                                       kind == kSurfaceGdiScreen))
        return nullptr;
    return ImageOfSurface(word);
}

// Null for a missing device, an unlisted word and a font of another kind alike, so callers have
// one refusal to handle.
Font* AntialiasFontOf(std::uint32_t word) {
    ScreenDevice* const device = CommandScreenDevice();
    Font* const font = device ? device->FindFont(word) : nullptr;
    return font && lookup_report::Kind(word, font->Kind() == kFontAntialias) ? font : nullptr;
}

// A compiled block and the bytes from it that the parser may read: to its script-memory region's
// end (a module's image, a variable); 0 for a word in no region.
std::uint32_t BlockBytes(std::uint32_t word) {
    ScriptMemoryRegion region;
    if (word == 0 || !script_memory::Lookup(word, &region)) return 0;
    // The count runs from the word itself, not from the region's start: a word of 0x4F00 in a
    // region that ends at 0x5000 leaves 0x100 bytes. A block in the middle of a region therefore
    // gets only what follows it.
    return static_cast<std::uint32_t>(region.end - word);
}
// Null exactly when BlockBytes answers 0, so a pointer and its byte count passed together always
// agree on whether there is a block.
const std::uint8_t* BlockAt(std::uint32_t word) {
    return BlockBytes(word) == 0 ? nullptr : reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(word));
}

// A text word read inside its memory; false for 0 or a word that reads as no text.
bool ReadText(std::uint32_t word, std::string* text) { return word != 0 && ReadScriptText(word, text); }


// ---- History and text ----

std::uint32_t CmdSetHistorySizeBody(std::uint32_t* w) {
    if (SobMessageText* const text = SobMessageText::Current()) text->SetHistorySize(Byte(w[0]));
    return 0;
}

std::uint32_t CmdSetHistoryRecordingBody(std::uint32_t* w) {
    if (SobMessageText* const text = SobMessageText::Current()) text->SetHistoryEnabled(Bool(w[0]));
    return 0;
}

std::uint32_t CmdSetTextBlockBody(std::uint32_t* w) {
    SobMessageText* const text = SobMessageText::Current();
    if (!text) return Result(-1);
    // Both helpers get the same word. A word outside script memory reaches SetTextBlock as null
    // with 0 bytes, and the text decides on the answer.
    return Result(text->SetTextBlock(BlockAt(w[0]), BlockBytes(w[0])));
}

std::uint32_t CmdSetDefaultReadStateBody(std::uint32_t* w) {
    if (SobMessageText* const text = SobMessageText::Current()) text->SetDefaultReadState(Byte(w[0]));
    return 0;
}

// Every word is resolved before the message text is touched, so a bad surface, font or sprite
// leaves the previous targets, pins and stored words as they were. The answers tell the causes
// apart: 1 for no text, no usable target or an unknown dirty target, 2 for the font, otherwise the
// result of SetTargets.
std::uint32_t CmdSetMessageTargetsBody(std::uint32_t* w) {
    SobMessageText* const text = SobMessageText::Current();
    Image* const target = MessageImageOf(w[0]);
    if (!text || !target) return 1;
    Font* const font = AntialiasFontOf(w[4]);
    if (!font) return 2;
    Drawable* dirtyTarget = nullptr;
    // Only a nonzero word has to name a listed sprite. 0 leaves the pointer null, which means
    // drawing without a dirty target.
    if (w[1] != 0) {
        ScreenDevice* const device = CommandScreenDevice();
        dirtyTarget = device ? device->FindSpriteDrawable(w[1]) : nullptr;
        if (!dirtyTarget) return 1;
    }
    const std::int32_t result = text->SetTargets(target, dirtyTarget, Int(w[2]), Int(w[3]), font, Bool(Byte(w[5])),
                                                 Bool(Byte(w[6])), Int(w[7]));
    // Pins and words change only after SetTargets has accepted the objects. Moving them up would,
    // on a refusal, leave the text drawing with its old target and font while the pins and words
    // described the new ones.
    if (result != 0) return Result(result);
    KeepPinned(text, PinSlot::kMessageTarget, w[0]);
    KeepPinned(text, PinSlot::kFont, w[4]);
    g_target = w[0];
    g_dirtyTarget = w[1];
    return 0;
}

std::uint32_t CmdCopyCurrentMessageTextBody(std::uint32_t* w) {
    SobMessageText* const text = SobMessageText::Current();
    if (!text) return Result(-1);
    // The copy uses only what the script may write there, and never more than it said.
    const std::size_t room = script_memory::WritableRoom(w[0]);
    // A negative length becomes 0 instead of a huge unsigned count. With a length of 100 and 64
    // writable bytes the copy is limited to 64.
    const std::uint32_t length = Int(w[1]) < 0 ? 0 : w[1];
    const std::uint32_t usable = room < length ? static_cast<std::uint32_t>(room) : length;
    char* const buffer = reinterpret_cast<char*>(static_cast<std::uintptr_t>(w[0]));
    // With no usable byte the buffer goes in as null, so the script's address is not handed on
    // when nothing may be written there.
    return Result(text->CopyText(usable != 0 ? buffer : nullptr, usable));
}

// 472 and 504: the surface (0 for the targets' image), the colour mode and the font; -1 and -2
// for words that name neither.
template <class Draw>
std::uint32_t DrawWith(std::uint32_t surface, std::uint32_t modeWord, std::uint32_t fontWord, Draw draw) {
    // The image and the font stay null when the script leaves them to the targets; draw receives
    // those nulls and the mode unchanged. The surface is checked first, so with both words bad the
    // answer is -1, not -2.
    Image* image = nullptr;
    if (surface != 0) {
        image = MessageImageOf(surface);
        if (!image) return Result(-1);
    }
    const std::uint8_t mode = Byte(modeWord);
    Font* font = nullptr;
    // With kModeOfTargets the font word is not looked at, so even a word that names no font is
    // accepted there. In other modes 0 still means no font of its own.
    if (mode != SobMessageText::kModeOfTargets && fontWord != 0) {
        font = AntialiasFontOf(fontWord);
        if (!font) return Result(-2);
    }
    return Result(draw(image, font, mode));
}

std::uint32_t CmdDrawMessageBufferBody(std::uint32_t* w) {
    SobMessageText* const text = SobMessageText::Current();
    if (!text) return Result(-1);
    // The text word is read inside the lambda, so DrawWith can refuse the surface or font before
    // any text is read. The string lives until DrawBuffer returns, and an unreadable word is
    // passed on as null.
    return DrawWith(w[3], w[4], w[5], [&](Image* image, Font* font, std::uint8_t mode) {
        std::string buffer;
        const bool readable = ReadText(w[0], &buffer);
        return text->DrawBuffer(readable ? buffer.c_str() : nullptr, Int(w[1]), Int(w[2]), image, font, mode);
    });
}

std::uint32_t CmdDrawMessageBody(std::uint32_t* w) {
    SobMessageText* const text = SobMessageText::Current();
    if (!text) return Result(-1);
    // Here w0 is a history entry number and goes straight to DrawMessage; no text is read from
    // script memory. The surface, mode and font words sit in the same places as for 472.
    return DrawWith(w[3], w[4], w[5], [&](Image* image, Font* font, std::uint8_t mode) {
        return text->DrawMessage(Int(w[0]), Int(w[1]), Int(w[2]), image, font, mode);
    });
}

std::uint32_t CmdStepMessageBody(std::uint32_t* w) {
    SobMessageText* const text = SobMessageText::Current();
    return text ? Result(text->Step(Byte(w[0]) != 0)) : Result(-1);
}

std::uint32_t CmdRestartMessageBody(std::uint32_t*) {
    SobMessageText* const text = SobMessageText::Current();
    // Reduces the result to a flag: any non-negative result of Restart is 1, while a negative one
    // or a missing text is 0. CmdRestartMessageAt hands the result itself on.
    return text && text->Restart(-1, true) >= 0 ? 1 : 0;
}

std::uint32_t CmdRestartMessageAtBody(std::uint32_t* w) {
    SobMessageText* const text = SobMessageText::Current();
    return text ? Result(text->Restart(Int(w[0]), Byte(w[1]) != 0)) : Result(-1);
}

std::uint32_t CmdRedrawMessageBody(std::uint32_t*) {
    SobMessageText* const text = SobMessageText::Current();
    return text ? Result(text->Redraw()) : 0;
}

std::uint32_t CmdGetMessageSavedValuesBody(std::uint32_t* w) {
    if (SobMessageText* const text = SobMessageText::Current()) {
        // A 0 word skips that value, so a script can ask for either one alone. Without a message
        // text neither word is written.
        if (w[0] != 0) script_memory::WriteWord(w[0], text->SnapshotEntries());
        if (w[1] != 0) script_memory::WriteWord(w[1], text->SnapshotBytes());
    }
    return 0;
}

std::uint32_t CmdGetSpeakerNameBody(std::uint32_t* w) {
    SobMessageText* const text = SobMessageText::Current();
    const char* const name = text && text->HasName() ? text->SpeakerName() : nullptr;
    if (!name) return 0;
    // Only a negative result of the writer counts as failure, so a name cut to the buffer's room
    // still answers 1.
    return WriteScriptString(w[0], name, std::char_traits<char>::length(name)) >= 0 ? 1 : 0;
}

std::uint32_t CmdGetMessageStatusBody(std::uint32_t*) {
    SobMessageText* const text = SobMessageText::Current();
    return text ? Result(text->Status()) : 0;
}

std::uint32_t CmdHasPreviousHistoryBody(std::uint32_t*) {
    SobMessageText* const text = SobMessageText::Current();
    return text && text->HasEarlierEntry() ? 1 : 0;
}

std::uint32_t CmdHasNextHistoryBody(std::uint32_t*) {
    SobMessageText* const text = SobMessageText::Current();
    return text && text->HasLaterEntry() ? 1 : 0;
}

std::uint32_t CmdStripMessageControlsBody(std::uint32_t* w) {
    SobMessageText* const text = SobMessageText::Current();
    if (!text) return 0;
    // The first call has no buffer and only measures; the second fills a buffer of that size. Both
    // must pass the same last argument, or the size would not match the text. The size includes
    // the closing zero.
    const std::uint32_t size = text->StripControls(nullptr, 0, true);
    if (size == 0) return 0;
    std::vector<char> stripped(size);
    text->StripControls(stripped.data(), size, true);
    // The writer takes the length without the zero: a stripped page of 12 characters measures 13
    // and is written as 12. The answer below stays 13 even if the script's buffer took less, so a
    // script can tell that its buffer was too small.
    WriteScriptString(w[0], stripped.data(), size - 1);
    return size;
}

std::uint32_t CmdGetHistoryCountBody(std::uint32_t*) {
    SobMessageText* const text = SobMessageText::Current();
    return text ? Result(text->HistoryEntryCount()) : 0;
}

std::uint32_t CmdGetHistoryIndexBody(std::uint32_t*) {
    SobMessageText* const text = SobMessageText::Current();
    return text ? Result(text->CurrentEntry()) : 0;
}

// A history move; a move that showed an entry brings the choice marks of its choices.
template <class Move>
std::uint32_t ShowHistory(Move move) {
    // The move runs only with a message text present and gets it by reference, so the lambdas
    // below need no null check.
    SobMessageText* const text = SobMessageText::Current();
    if (!text) return Result(-1);
    const std::int32_t result = move(*text);
    // Only 0 refreshes the marks. After any other result the marks on screen are left alone, as no
    // new entry was shown.
    if (result == 0) UpdateChoiceMarks();
    return Result(result);
}

std::uint32_t CmdShowPreviousHistoryBody(std::uint32_t*) {
    return ShowHistory([](SobMessageText& text) { return text.ShowPreviousHistory(); });
}
std::uint32_t CmdShowNextHistoryBody(std::uint32_t*) {
    return ShowHistory([](SobMessageText& text) { return text.ShowNextHistory(); });
}
std::uint32_t CmdShowOldestHistoryBody(std::uint32_t*) {
    return ShowHistory([](SobMessageText& text) { return text.ShowOldestHistory(); });
}
std::uint32_t CmdShowNewestHistoryBody(std::uint32_t*) {
    return ShowHistory([](SobMessageText& text) { return text.ShowNewestHistory(); });
}
std::uint32_t CmdShowHistoryAtBody(std::uint32_t* w) {
    // The entry number is read as signed and passed on unchecked; ShowHistoryAt judges the range
    // and its result goes back to the script.
    return ShowHistory([w](SobMessageText& text) { return text.ShowHistoryAt(Int(w[0])); });
}
std::uint32_t CmdMoveHistoryBody(std::uint32_t* w) {
    return ShowHistory([w](SobMessageText& text) { return text.MoveHistory(Int(w[0])); });
}

std::uint32_t CmdMarkMessagePositionBody(std::uint32_t*) {
    SobMessageText* const text = SobMessageText::Current();
    return text && text->MarkPosition() ? 1 : 0;
}

std::uint32_t CmdRestoreMessagePositionBody(std::uint32_t*) {
    SobMessageText* const text = SobMessageText::Current();
    return text && text->RestorePosition() ? 1 : 0;
}

std::uint32_t CmdReleaseMessageBuffersBody(std::uint32_t*) {
    // The marks are cleared before the buffers go, and also when there is no message text.
    ClearChoiceMarks();
    if (SobMessageText* const text = SobMessageText::Current()) text->ReleaseBuffers();
    return 0;
}

std::uint32_t CmdGetReadStateBody(std::uint32_t*) {
    SobMessageText* const text = SobMessageText::Current();
    return text ? text->ReadState() : 0;
}

std::uint32_t CmdSetTlogFileNameBody(std::uint32_t* w) {
    ScriptEngine* const engine = ScriptEngine::Current();
    if (!engine) return 0;
    std::string name;
    // 0 goes back to the default name; a word that is no text changes nothing.
    if (w[0] != 0 && !ReadText(w[0], &name)) return 0;
    engine->SetVariableGroupFileName(w[0] != 0 ? name.c_str() : nullptr);
    return 0;
}

std::uint32_t CmdLoadTlogFileBody(std::uint32_t*) {
    ScriptEngine* const engine = ScriptEngine::Current();
    // Works on the script engine, not on the message text, so 1 here means that there is no
    // engine, or is the engine's own result.
    return engine ? Result(engine->ReadVariableGroups(nullptr)) : 1;
}

// ---- Choices ----

std::uint32_t CmdSetChoiceBlockBody(std::uint32_t* w) {
    SobMessageText* const text = SobMessageText::Current();
    if (!text) return Result(-1);
    const std::int32_t result = text->SetChoiceBlock(BlockAt(w[0]), BlockBytes(w[0]));
    // Results of 0 and below rebuild the marks. A positive one, such as the 4 for a word in no
    // region, keeps the old marks, because the choices have not changed.
    if (result <= 0) UpdateChoiceMarks();
    return Result(result);
}

std::uint32_t CmdSetChoicesAcceptedBody(std::uint32_t* w) {
    if (SobMessageText* const text = SobMessageText::Current()) text->SetChoicesEnabled(Byte(w[0]) != 0);
    return 0;
}

std::uint32_t CmdSetChoiceCapacityBody(std::uint32_t* w) {
    // The marks are cleared before the capacity is tried, so they are gone even if the text
    // refuses the new capacity or there is no text.
    ClearChoiceMarks();
    SobMessageText* const text = SobMessageText::Current();
    return text ? Result(text->SetChoiceCapacity(Int(w[0]))) : 1;
}

std::uint32_t CmdResetChoiceBlockBody(std::uint32_t*) {
    ClearChoiceMarks();
    if (SobMessageText* const text = SobMessageText::Current()) text->ResetChoiceFlags();
    return 0;
}

std::uint32_t CmdAddChoiceBody(std::uint32_t* w) {
    ClearChoiceMarks();
    SobMessageText* const text = SobMessageText::Current();
    if (!text) return Result(-1);
    std::string choice;
    // A word that reads as no text becomes null and AddChoice gives the answer for it. The marks
    // are already cleared by then, so a refused choice clears them as well.
    return Result(text->AddChoice(ReadText(w[0], &choice) ? choice.c_str() : nullptr));
}

std::uint32_t CmdClearChoicesBody(std::uint32_t*) {
    ClearChoiceMarks();
    if (SobMessageText* const text = SobMessageText::Current()) text->ClearChoices();
    return 0;
}

std::uint32_t CmdGetChoiceCountBody(std::uint32_t*) {
    SobMessageText* const text = SobMessageText::Current();
    return text ? Result(text->ChoiceCount()) : 0;
}

}  // namespace

// The second argument is what the script gets if the guard stops the body. It equals the body's
// own answer when there is no message text (no engine for the two Tlog commands), except for
// CmdAddChoice, where the guard answers 4 and the body -1.
MESSAGE_COMMAND(CmdSetHistorySize, 0)
MESSAGE_COMMAND(CmdSetHistoryRecording, 0)
MESSAGE_COMMAND(CmdSetTextBlock, -1)
MESSAGE_COMMAND(CmdSetDefaultReadState, 0)
MESSAGE_COMMAND(CmdSetMessageTargets, 1)
MESSAGE_COMMAND(CmdCopyCurrentMessageText, -1)
MESSAGE_COMMAND(CmdDrawMessageBuffer, -1)
MESSAGE_COMMAND(CmdStepMessage, -1)
MESSAGE_COMMAND(CmdRestartMessage, 0)
MESSAGE_COMMAND(CmdRestartMessageAt, -1)
MESSAGE_COMMAND(CmdRedrawMessage, 0)
MESSAGE_COMMAND(CmdGetMessageSavedValues, 0)
MESSAGE_COMMAND(CmdGetSpeakerName, 0)
MESSAGE_COMMAND(CmdGetMessageStatus, 0)
MESSAGE_COMMAND(CmdHasPreviousHistory, 0)
MESSAGE_COMMAND(CmdHasNextHistory, 0)
MESSAGE_COMMAND(CmdStripMessageControls, 0)
MESSAGE_COMMAND(CmdGetHistoryCount, 0)
MESSAGE_COMMAND(CmdGetHistoryIndex, 0)
MESSAGE_COMMAND(CmdShowPreviousHistory, -1)
MESSAGE_COMMAND(CmdShowNextHistory, -1)
MESSAGE_COMMAND(CmdShowOldestHistory, -1)
MESSAGE_COMMAND(CmdShowNewestHistory, -1)
MESSAGE_COMMAND(CmdShowHistoryAt, -1)
MESSAGE_COMMAND(CmdMoveHistory, -1)
MESSAGE_COMMAND(CmdMarkMessagePosition, 0)
MESSAGE_COMMAND(CmdRestoreMessagePosition, 0)
MESSAGE_COMMAND(CmdReleaseMessageBuffers, 0)
MESSAGE_COMMAND(CmdGetReadState, 0)
MESSAGE_COMMAND(CmdSetTlogFileName, 0)
MESSAGE_COMMAND(CmdLoadTlogFile, 1)
MESSAGE_COMMAND(CmdSetChoiceBlock, -1)
MESSAGE_COMMAND(CmdSetChoicesAccepted, 0)
MESSAGE_COMMAND(CmdSetChoiceCapacity, 1)
MESSAGE_COMMAND(CmdResetChoiceBlock, 0)
MESSAGE_COMMAND(CmdAddChoice, 4)
MESSAGE_COMMAND(CmdClearChoices, 0)
MESSAGE_COMMAND(CmdGetChoiceCount, 0)
MESSAGE_COMMAND(CmdDrawMessage, -1)

void ReleaseMessageTargets() {
    if (SobMessageText* const text = SobMessageText::Current()) {
        // The text lets go of its target and font first and the pins fall after that. In the
        // opposite order a release could free an object the text still points at.
        text->DropTargets();
        ReleaseAllPins(text);
    }
    // The words are cleared even without a message text, so a later object at the same address is
    // not taken for the old target.
    g_target = 0;
    g_dirtyTarget = 0;
}

void MessageTargetsOnObjectDeleting(ListedObjectFamily family, const void* object) {
    const std::uint32_t word = WordOf(object);
    SobMessageText* const text = SobMessageText::Current();
    // A null object must leave here: its word 0 would match a g_dirtyTarget of 0, which means that
    // none is set.
    if (word == 0 || !text) return;
    // The family is compared along with the word, so a notice counts only for the kind of object
    // 470 stored under that word. The target and the font stay in use after a dirty target goes.
    if (family == ListedObjectFamily::kSprite && word == g_dirtyTarget) {
        text->ForgetDirtyTarget();
        g_dirtyTarget = 0;
        return;
    }
    // The font has no word of its own here; its pin slot names it. Losing either the surface or
    // the font drops all targets, since 470 accepts them only together.
    const bool kept = (family == ListedObjectFamily::kSurface && word == g_target) ||
                      (family == ListedObjectFamily::kFont && word == PinnedWord(text, PinSlot::kFont));
    if (kept) ReleaseMessageTargets();
}
