// The frame operations of parts not built yet. Each answers "nothing done" as tgs_frame.h
// documents, so the opcode handlers and the waits already run through them; the parts that
// build them replace these bodies.
#include "scenario/tgs/tgs_frame.h"
#include "scenario/tgs/tgs_screen_parts.h"

void TgsFrame::SetCharacterTint(bool on) { m_scenario.characterTint = on ? 1 : 0; }
std::int32_t TgsFrame::MoveChoicesOnto(std::int32_t) { return 0; }
