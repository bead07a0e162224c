#include "scenario/tgs/tgs_frame.h"

#include <cstring>
#include <new>
#include <string>

#include "framework/files/author_log.h"
#include "framework/files/shift_jis.h"
#include "game/interfaces/script_memory.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/sprites/canvas.h"
#include "scenario/screens/tgs_layer_services.h"
#include "scenario/tgs/tgs_wait_services.h"

namespace {

TgsFrame* g_frame = nullptr;  // held: own
// The frames let go while they ran, linked through m_nextLetGo.
TgsFrame* g_letGo = nullptr;  // held: own
TgsFileSource& NewFrameFileSource() {
    static TgsFileSource source;
    return source;
}

const char kNoFrame[] = "TGSフレームが初期化されていません。";
const char kLoadFailedHead[] = "TGSスクリプト「";
const char kLoadFailedTail[] = "」のロードに失敗。";
// The load message holds at most this many bytes of the name, cut at a whole character.
constexpr std::size_t kMessageNameBytes = 200;

std::string CutName(const char* name) {
    return std::string(name ? name : "", ShiftJisWholeWithin(name, kMessageNameBytes));
}

}  // namespace

TgsFrame::TgsFrame(TgsHost& host)
    : TgsScript(host), m_machine(host.CreateMachine(kSobStackWords)), m_waits(host.WaitServices()) {
    if (NewFrameFileSource()) SetFileSource(NewFrameFileSource());
    SetOpTarget(nullptr);
    InstallOpTable();
    InstallTextOutputOps();
}

TgsFrame::~TgsFrame() {
    if (g_frame == this) g_frame = nullptr;
    for (TgsFrame** link = &g_letGo; *link; link = &(*link)->m_nextLetGo) {
        if (*link == this) {
            *link = m_nextLetGo;
            break;
        }
    }
    // The log first: nothing that closing the screen may meet can lose it.
    SaveTextLog(nullptr);
    UnbindScreen();
    // The game's task table keeps our effects through their handles, which go with us.
    if (TgsLayerServices* layers = LayerServices()) layers->ForgetEffects(this);
}

TgsFrame* TgsFrame::Current() { return g_frame; }

void TgsFrame::ScreenPartnerChanged(const ScreenBuffer* screen) {
    if (!screen) return;
    if (g_frame && g_frame->m_screen == screen) g_frame->KeepScreens();
    for (TgsFrame* frame = g_letGo; frame; frame = frame->m_nextLetGo) {
        if (frame->m_screen == screen) frame->KeepScreens();
    }
}

void TgsFrame::ScreenGoing(ScreenBuffer* screen) {
    Canvas* const canvas = screen ? screen->GetCanvas() : nullptr;
    if (!canvas) return;
    auto goes = [canvas](const TgsFrame* frame) {
        return frame->m_partsList && (frame->m_partsList == &canvas->Sprites() || frame->m_partsList == canvas->Overlay());
    };
    if (g_frame && goes(g_frame)) g_frame->LetGoOfPartsList();
    for (TgsFrame* frame = g_letGo; frame; frame = frame->m_nextLetGo) {
        if (goes(frame)) frame->LetGoOfPartsList();
    }
}

void TgsFrame::SetFileSourceForNewFrames(TgsFileSource source) { NewFrameFileSource() = std::move(source); }

TgsFrame::OpWatch TgsFrame::s_opWatch = nullptr;
void TgsFrame::SetOpWatch(OpWatch watch) { s_opWatch = watch; }

std::int32_t TgsFrame::CreateFrame(TgsHost& host, std::uint32_t screenObject) {
    DestroyFrame();
    // A frame still running (this command came from SOB code it runs) has its screen's parts
    // bound in the shared screen services; binding a new frame would free them under it.
    if (g_letGo) return -1;
    std::unique_ptr<TgsFrame> frame(new (std::nothrow) TgsFrame(host));
    if (!frame) return -1;
    if (frame->BindScreen(screenObject) != 0) return 2;
    // The history has its size from the start, so that a state loaded before the first run
    // keeps its lines; the settings-changed mark is left to the runs.
    frame->ApplyUserSettings(false, false, true, false, false);
    frame->CopyStartParameters();
    frame->SetScriptFolder("SCRIPT\\");
    if (frame->LoadInitFile("TGS_INIT.DAT") > 1) return 3;
    frame->SetSaveFolder(host.SaveFolder().c_str());
    frame->SetTextLogName("TEXT_LOG.DAT");
    frame->LoadTextLog(nullptr);
    g_frame = frame.release();
    return 0;
}

std::int32_t TgsFrame::DestroyFrame() {
    TgsFrame* const frame = g_frame;
    g_frame = nullptr;
    if (frame && frame->m_runDepth > 0) {
        frame->m_letGo = true;
        frame->m_nextLetGo = g_letGo;
        g_letGo = frame;
    } else {
        delete frame;
    }
    DeleteLeftFrames();
    return 0;
}

void TgsFrame::DeleteLeftFrames() {
    for (TgsFrame** link = &g_letGo; *link;) {
        TgsFrame* const frame = *link;
        if (frame->m_runDepth > 0) {
            link = &frame->m_nextLetGo;
            continue;
        }
        *link = frame->m_nextLetGo;
        delete frame;
    }
}

std::int32_t TgsFrame::RunScript(TgsHost& host, std::int32_t start, const char* name) {
    TgsFrame* const frame = g_frame;
    if (!frame) {
        host.ShowStopMessage(kNoFrame);
        return 1;
    }
    std::int32_t result = 2;
    if (frame->m_runDepth > 0) {
        // A second run would close the screen and free the modules the first one stands in.
        const std::string message = std::string(kLoadFailedHead) + CutName(name) + kLoadFailedTail;
        host.ShowStopMessage(message.c_str());
    } else {
        RunScope scope(*frame);
        result = frame->RunOpenedScript(host, start, name);
    }
    DeleteLeftFrames();
    return result;
}

std::int32_t TgsFrame::RunOpenedScript(TgsHost& host, std::int32_t start, const char* name) {
    if (start >= 0 && StartScript(name) != 0) {
        const std::string message = std::string(kLoadFailedHead) + CutName(name) + kLoadFailedTail;
        host.ShowStopMessage(message.c_str());
        return 2;
    }
    std::int32_t result = OpenScreen(start < 0);
    if (result == 0) result = Run();
    if (std::uint32_t* symbol = host.Symbol(0)) *symbol = static_cast<std::uint32_t>(result);
    if (result == -1) {
        // The screen stays up for the quit, but SOB code runs from here on (the caller's, and
        // the program's end frees the panel's parts): the bar's fade lets go of the buttons.
        if (!host.ReturnToTitlePending()) {
            EndBarFade();
            return 1;
        }
        ClearNotice();
        RefreshScreen();
        CloseScreen();
        return 0;
    }
    if (result <= 0) {
        CloseScreen();
        return 0;
    }
    if (result != 2) ClearNotice();
    RefreshScreen();
    CloseScreen();
    return 0;
}

// The whole screen is marked for drawing and one frame of the application presents it.
std::int32_t TgsFrame::RefreshScreen() {
    if (!m_screen) return 1;
    m_screen->Invalidate(nullptr);
    if (Canvas* const canvas = m_screen->GetCanvas()) canvas->InvalidateAll();
    m_host.RunFrame();
    return 0;
}

void TgsFrame::ClearNotice() {
    if (m_waits) ShowNotice(nullptr, TimeSpan::Zero());
}

bool TgsFrame::ShowHiddenCursor() {
    if (!m_modes.cursorHidden) return false;
    m_modes.cursorHidden = 0;
    if (m_waits) m_waits->ShowCursor(true);
    return true;
}

void TgsFrame::CopyStartParameters() {
    for (int i = 0; i < 6; ++i) m_start.words[i] = m_host.StartParameter(i);
}

std::uint32_t TgsFrame::ReadStartParameter(int index) {
    if (index < 0 || index >= 6) return 0;
    void* word = m_host.Memory().WritableBytes(m_start.words[index], 4);
    std::uint32_t value = 0;
    if (word) std::memcpy(&value, word, 4);
    return value;
}

void TgsFrame::WriteStartParameter(int index, std::uint32_t value) {
    if (index < 0 || index >= 6) return;
    if (void* word = m_host.Memory().WritableBytes(m_start.words[index], 4)) std::memcpy(word, &value, 4);
}

bool TgsFrame::AppendOutput(const void* bytes, std::uint32_t length) {
    if (length > TgsExecutorState::kOutputSize - m_executor.outputLength) return false;
    std::memcpy(m_executor.output + m_executor.outputLength, bytes, length);
    m_executor.outputLength += length;
    return true;
}

void TgsFrame::CopyCharacter(const std::uint8_t*& from, const std::uint8_t* end) {
    std::uint32_t length = 1;
    if (IsShiftJisLeadByte(from[0]) && (!end || end - from > 1) && from[1] != 0) length = 2;
    AppendOutput(from, length);
    from += length;
}

void TgsFrame::AppendText(const char* text) {
    // Copied while the op runs, and no further than the output holds: the text is the script's
    // and may go once the op has returned.
    const std::uint8_t* from = reinterpret_cast<const std::uint8_t*>(text);
    while (*from != 0 && m_executor.outputLength < TgsExecutorState::kOutputSize) CopyCharacter(from, nullptr);
}

std::int32_t TgsFrame::Run() {
    // A state saved after a jump into a resident module has no call-loaded module but does have
    // a current one: that is enough to run.
    if (!m_modules.current || !m_modules.pc) return -2;
    RunScope scope(*this);
    m_executor.damaged = false;
    for (;;) {
        // Let go by SOB code it ran: the text ends here, as if it had reached its end.
        if (m_letGo) return 0;
        // SOB code it ran loaded a game: the loaded state takes the place of the text, as after
        // a load the player chose.
        if (LoadLanded()) return kRunLoad;
        std::uint8_t* const pc = m_modules.pc;
        const std::uint8_t* const end = m_modules.current->TextEnd();
        if (pc < m_modules.current->Text() || pc >= end) return kTgsDamagedScript;
        if (*pc == 0) return 0;
        if (*pc != '[') {
            const std::uint8_t* from = pc;
            CopyCharacter(from, end);
            m_modules.pc = const_cast<std::uint8_t*>(from);
            continue;
        }
        // The text ends with 0, so the byte after a '[' exists.
        if (pc[1] == ' ') {
            // The faults the op meets name its place in the author's log.
            AuthorPlace place;
            if (AuthorLogOn()) {
                const TgsModule& module = *m_modules.current;
                place.Set(ModuleFile(module.name), static_cast<std::uint32_t>(pc - module.Text()));
            }
            std::uint8_t* next = ExecuteInstruction(pc + 1);
            if (!next) {
                if (m_executor.damaged) return kTgsDamagedScript;
                const std::int32_t result = m_executor.result;
                if (result == 0x7FFFFFFF) return 0;
                return result < -1 ? -4 : result;
            }
            m_modules.pc = next;
        } else if (pc[1] == 's') {
            std::uint8_t* next = RunInlineSystemScript(pc + 1);
            if (!next) return m_executor.damaged ? kTgsDamagedScript : -1;
            m_modules.pc = next;
        } else {
            const std::uint8_t* from = pc + 1;
            if (*from != 0) CopyCharacter(from, end);
            m_modules.pc = const_cast<std::uint8_t*>(from);
        }
    }
}

std::uint32_t TgsFrameQuery(std::uint32_t query, const char* name) {
    TgsFrame* const frame = TgsFrame::Current();
    if (!frame) return 0;
    switch (query) {
    case 0: return frame->FlagTotal(name);
    case 1: return frame->FlagSetCount(name);
    case 2: return frame->AllFlagsSet(name) ? 1 : 0;
    case 3: return frame->Modes().skipMode || frame->Modes().settingSkip ? 1 : 0;
    default: return 0;
    }
}
