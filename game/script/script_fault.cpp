/*
 * Keeps one fault mark per thread, so taking it clears only the calling thread's.
 */
#include "game/script/script_fault.h"

namespace {
thread_local bool t_scriptFault = false;
}

void RaiseScriptFault() { t_scriptFault = true; }

bool TakeScriptFault() {
    const bool raised = t_scriptFault;
    t_scriptFault = false;
    return raised;
}

bool* ThisThreadsScriptFault() { return &t_scriptFault; }
