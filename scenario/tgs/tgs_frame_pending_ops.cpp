// The frame operations of parts not built yet. Each answers "nothing done" as tgs_frame.h
// documents, so the opcode handlers and the waits already run through them; the parts that
// build them replace these bodies.
#include "scenario/tgs/tgs_frame.h"
#include "scenario/tgs/tgs_screen_parts.h"

void TgsFrame::SetCharacterTint(bool on) { m_scenario.characterTint = on ? 1 : 0; }
std::int32_t TgsFrame::AnimateMessageWindow(const char*, std::int32_t, std::int32_t) { return 0; }
std::int32_t TgsFrame::ApplyWindowPanime(const char*, std::int32_t) { return 0; }
std::int32_t TgsFrame::WaitWindowEffect(std::int32_t, bool) { return 0; }
std::int32_t TgsFrame::StopWindowEffect(std::int32_t) { return 0; }
std::int32_t TgsFrame::CrossFadeSlot(std::int32_t, const char*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) { return 0; }
std::int32_t TgsFrame::StartSlotPanime(std::int32_t, const char*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) { return 0; }
std::int32_t TgsFrame::ApplySlotPanime(std::int32_t, const char*, std::int32_t, std::int32_t) { return 0; }
std::int32_t TgsFrame::ChangeSlotImage(std::int32_t, const char*, const char*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) { return 0; }
std::int32_t TgsFrame::StartSlotParts(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) { return 0; }
std::int32_t TgsFrame::WaitSlotEffect(std::int32_t, bool, std::int32_t, std::int32_t) { return 0; }
std::int32_t TgsFrame::StopSlotEffect(std::int32_t, std::int32_t, std::int32_t, bool) { return 0; }
std::int32_t TgsFrame::PreloadImage(const char*) { return 0; }
// The switches are kept; the cached rule image comes with the transitions.
void TgsFrame::SetRuleMirror(std::int32_t axis, bool on) {
    (axis == 0 ? m_scenario.ruleMirrorH : m_scenario.ruleMirrorV) = on ? 1 : 0;
}
std::int32_t TgsFrame::CopyFrontToBack() { return 0; }
std::int32_t TgsFrame::WaitTransition(bool) { return 0; }
void TgsFrame::FinishTransition() {}
std::int32_t TgsFrame::CrossTransition(std::int32_t) { return 0; }
std::int32_t TgsFrame::RuleTransition(std::int32_t, std::int32_t, std::int32_t) { return 0; }
std::int32_t TgsFrame::TransTransition(std::int32_t, std::int32_t, std::int32_t) { return 0; }
std::int32_t TgsFrame::FilterTransition(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) { return 0; }
std::int32_t TgsFrame::ScrollTransition(std::int32_t, std::int32_t, std::int32_t, const char*) { return 0; }
std::int32_t TgsFrame::RippleTransition(std::int32_t, const char*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, const char*) { return 0; }
std::int32_t TgsFrame::StartQuakeFilter(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) { return 0; }
std::int32_t TgsFrame::RebuildAfterLoad() { return 0; }
void TgsFrame::ShowNotice(const char*, std::uint32_t) {}
std::int32_t TgsFrame::ShowHistoryScreen() { return 0; }
std::int32_t TgsFrame::MoveChoicesOnto(std::int32_t) { return 0; }


std::int32_t TgsFrame::ShowSystemMenu() { return -1; }
