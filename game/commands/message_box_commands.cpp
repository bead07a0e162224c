#include "game/commands/message_box_commands.h"

#include "framework/runtime/time_span.h"
#include "game/commands/app_routines.h"
#include "game/commands/command_args.h"
#include "game/commands/command_guard.h"
#include "game/commands/file_script_words.h"
#include "game/commands/sound_routines.h"
#include "game/commands/surface_resolution.h"
#include "game/commands/ui_part_commands.h"
#include "game/script/command_table.h"
#include "game/script/script_engine.h"
#include "game/script/script_memory.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/sprites/canvas.h"
#include "scenario/text/game_message_box.h"
#include "scenario/tgs/tgs_frame.h"

using command_args::Bool;
using command_args::Byte;
using command_args::HandleWord;
using command_args::Int;
using command_args::Result;

namespace {

// 3: the task variable must be a word the script may write; any other word is the null one.
std::uint32_t CancelTaskOf(std::uint32_t variableWord) {
    std::uint32_t task = 0;
    if (!file_script_words::ReadWord(variableWord, &task)) return Result(CancelSoundTask(nullptr));
    std::uint32_t* const variable = reinterpret_cast<std::uint32_t*>(static_cast<std::uintptr_t>(variableWord));
    return static_cast<std::uint8_t>(CancelSoundTask(variable));
}

std::uint32_t GlideTask(const std::uint32_t* w) {
    // A duration the span refuses (a negative one would glide for weeks).
    const std::optional<TimeSpan> duration = TimeSpan::FromWord(Int(w[2]));
    if (!duration) return 0;
    ScheduledTask* task = nullptr;
    const std::int32_t code = StartCursorGlide(Int(w[0]), Int(w[1]), *duration, Bool(w[3]), Byte(w[4]), &task);
    return code == 0 ? HandleWord(task) : 0;
}

// 9: the TGS frame's flag totals and state (0 without a frame). w1 the query, w2 a module name
// or 0 for every module; a name word that is no readable text names nothing, so 0.
std::uint32_t QueryTgsFrame(const std::uint32_t* w) {
    const char* name = nullptr;
    if (w[1] != 0) {
        name = file_script_words::Text(w[1]);
        if (!name) return 0;
    }
    return TgsFrameQuery(w[0], name);
}

// 8: shows the cursor the frame hid while it waits; nothing without a frame.
std::uint32_t ShowFrameCursor() {
    if (TgsFrame* const frame = TgsFrame::Current()) frame->ShowHiddenCursor();
    return 0;
}

GameMessageBox& BoxZero() { return *GameMessageBox::Box(0); }

// 5: a text word that names no readable text cannot be rendered (1); 0 only removes a notice.
// A delay the span refuses (a negative one would keep the notice up for weeks) is 1 before
// anything changes.
std::uint32_t ShowNotice(const std::uint32_t* w) {
    const char* const text = file_script_words::Text(w[0]);
    const std::optional<TimeSpan> delay = TimeSpan::FromWord(Int(w[1]));
    if ((w[0] != 0 && !text) || !delay) return 1;
    return Result(BoxZero().ShowNotice(text, *delay));
}

// 6: a word that names no live part is no part (-2); the task goes to w3 when it is a word the
// script may write.
std::uint32_t GlideToPart(const std::uint32_t* w) {
    UiPanelPort* const panel = CommandPanel();
    UiPart* const part = panel ? panel->FindUiPart(w[0]) : nullptr;
    ScheduledTask* task = nullptr;
    const std::int32_t code = BoxZero().GlideCursorToPart(part, Bool(w[1]), &task);
    file_script_words::PutOptionalOut(w[2], file_script_words::AddressWord(task));
    return Result(code);
}

// 7: the box in the canvas of the screen w6 names; any other word gives the display's list. A
// text word that names no readable text shows no box (-2).
std::uint32_t ShowBox(const std::uint32_t* w) {
    const char* const text = file_script_words::Text(w[1]);
    if (w[1] != 0 && !text) return Result(-2);
    ScreenBuffer* const screen = BackBufferOfScreen(w[5]);
    Canvas* const canvas = screen ? screen->GetCanvas() : nullptr;
    return Result(BoxZero().Show(w[0], text, Int(w[2]), Int(w[3]), Int(w[4]), canvas ? &canvas->Sprites() : nullptr));
}

std::uint32_t VariableIndex(std::uint32_t address) {
    ScriptEngine* const engine = ScriptEngine::Current();
    return Result(engine ? engine->FindVariableIndex(address) : -1);
}

std::uint32_t CmdGameMessageBoxControlBody(std::uint32_t* w) {
    switch (w[0]) {
    case 0: {
        // A fade the span refuses would hold the track's fade, and a wait on it, for weeks.
        const std::optional<TimeSpan> fade = TimeSpan::FromWord(Int(w[2]));
        return fade ? Result(PlayBgmTrack(Int(w[1]), *fade, Bool(w[3]))) : 1;
    }
    case 1:
        return Result(SoundServices().currentTrack);
    case 2:
        return IsSoundTaskScheduled(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(w[1]))) ? 1 : 0;
    case 3:
        return CancelTaskOf(w[1]);
    case 4:
        return GlideTask(w + 1);
    case 5:
        return ShowNotice(w + 1);
    case 6:
        return GlideToPart(w + 1);
    case 7:
        return ShowBox(w + 1);
    case 8:
        return ShowFrameCursor();
    case 9:
        return QueryTgsFrame(w + 1);
    case 10:
        return VariableIndex(w[1]);
    default:
        return 1;
    }
}

std::uint32_t CmdGetGameMessageBoxBody(std::uint32_t* w) {
    if (w[0] != 0) return 0;
    GameMessageBox* const box = GameMessageBox::Box(Int(w[1]));
    return box ? file_script_words::AddressWord(box) : 0;
}

}  // namespace

std::uint32_t XM_CDECL CmdGetGameMessageBox(std::uint32_t* arguments) {
    return GuardedCommand<CmdGetGameMessageBoxBody, 0>(arguments);
}

std::uint32_t XM_CDECL CmdGameMessageBoxControl(std::uint32_t* arguments) {
    return GuardedCommand<CmdGameMessageBoxControlBody, 1>(arguments);
}
