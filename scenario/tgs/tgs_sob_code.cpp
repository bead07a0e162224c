/*
 * Runs SOB code for the frame, either a block embedded in the scenario text or a whole system
 * script loaded by name. Both ways meet in one loop that alternates between the machine and the
 * host's request word: the code runs until it ends or yields, and the request then decides whether
 * a frame turns, a module is called or jumped to, or the run quits. Called modules nest, and each
 * level holds one loaded module and one saved return, which are given back together.
 */
#include "scenario/tgs/tgs_frame.h"

namespace {

const char kCallFailed[] = "Call命令でスクリプトのロードに失敗";
const char kJumpFailed[] = "Jump命令でスクリプトのロードに失敗";
const char kJumpRefused[] = "システムスクリプト中でJump命令は使用できません";

}  // namespace

std::uint8_t* TgsFrame::RunInlineSystemScript(std::uint8_t* at) {
    RunScope scope(*this);
    CodeBlock block;
    if (!m_machine || !ParseBlock(at + 1, true, block) || !LinkBlock(block)) return Damaged();
    // The SOB code about to run may delete the bar's buttons (711, 714, 715).
    EndBarFade();
    const std::uint32_t result = m_machine->Call(reinterpret_cast<std::uint32_t>(block.code));
    if (result == TgsSobMachine::kInvalid) return Damaged();
    // Call has already run the first stretch, so the loop starts from the yielded state and looks
    // at the request before it interprets again. A jump is refused here, and a result other than 0
    // or damage ends the run with null.
    if (result == TgsSobMachine::kYielded) {
        const std::int32_t outcome = RunSobCode(false, true);
        if (outcome == kTgsDamagedScript) return Damaged();
        if (outcome != 0) return nullptr;
    }
    return block.end;
}

std::int32_t TgsFrame::RunSobCode(bool allowJump, bool alreadyStarted) {
    if (!m_machine) return 1;
    std::uint32_t& request = m_host.RequestWord();
    std::uint32_t state = alreadyStarted ? static_cast<std::uint32_t>(TgsSobMachine::kYielded) : m_machine->Interpret();
    std::uint32_t depth = 0;
    // Modules a call loaded are freed again whatever ends the run.
    auto finish = [&](std::int32_t result) {
        // Each level counted in depth owns one module and one return entry, so both go in the same
        // turn.
        for (; depth > 0; --depth) {
            m_host.UnloadSobModule();
            m_machine->PopReturn();
        }
        return result;
    };
    for (;;) {
        if (state == TgsSobMachine::kInvalid) {
            request = TgsHost::kRequestNone;
            return finish(kTgsDamagedScript);
        }
        const bool running = state == TgsSobMachine::kYielded;
        switch (request) {
        case TgsHost::kRequestNone:
            if (running) {
                if (m_host.RunFrame() == 0) return finish(-1);
            } else if (depth == 0) {
                return 0;
            } else {
                // A called module has ended: it is freed and the caller resumes. The level is
                // uncounted before the return is popped, so that finish does not unload it a
                // second time.
                m_host.UnloadSobModule();
                --depth;
                if (m_machine->PopReturn() != 0) return finish(kTgsDamagedScript);
            }
            break;
        case TgsHost::kRequestCall:
            request = TgsHost::kRequestNone;
            // The return is saved before the load gets the machine. A failed load drops it by
            // hand, because depth does not count this level yet.
            if (m_machine->PushReturn() != 0) return finish(kTgsDamagedScript);
            if (m_host.LoadSobModule(nullptr, *m_machine) != 0) {
                m_host.ShowStopMessage(kCallFailed);
                m_machine->PopReturn();
                return finish(1);
            }
            ++depth;
            break;
        case TgsHost::kRequestJump:
            request = TgsHost::kRequestNone;
            if (!allowJump) {
                m_host.ShowStopMessage(kJumpRefused);
                return finish(3);
            }
            // A jump replaces the module at its own level: depth and the saved returns stay, so a
            // module jumped to at depth 2 still returns to the caller at depth 1.
            m_host.UnloadSobModule();
            if (m_host.LoadSobModule(nullptr, *m_machine) != 0) {
                m_host.ShowStopMessage(kJumpFailed);
                // The jump freed the module the run stood in: nothing is left to unload at its level.
                if (depth > 0) {
                    --depth;
                    m_machine->PopReturn();
                } else {
                    m_executor.sobModuleFreed = true;
                }
                return finish(2);
            }
            break;
        case TgsHost::kRequestQuit:
            request = TgsHost::kRequestNone;
            return finish(-1);
        default:
            // An unknown request is dropped; the code goes on as with none.
            request = TgsHost::kRequestNone;
            continue;
        }
        state = m_machine->Interpret();
    }
}

std::int32_t TgsFrame::RunSystemScript(const char* name) {
    if (!m_machine) return 1;
    RunScope scope(*this);
    m_machine->Reset();
    if (m_host.LoadSobModule(name, *m_machine) != 0) return kSystemScriptMissing;
    EndBarFade();
    m_executor.sobModuleFreed = false;
    // The answer is 0 when the script ended, -1 on a quit or a failed frame, 1 for a failed call,
    // 2 for a failed jump, or the damaged-script result.
    const std::int32_t result = RunSobCode(true, false);
    // A jump that failed to load freed the system script's module already.
    if (!m_executor.sobModuleFreed) m_host.UnloadSobModule();
    return result;
}
