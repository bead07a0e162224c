// The frame operations of parts not built yet. Each answers "nothing done" as tgs_frame.h
// documents, so the opcode handlers and the waits already run through them; the parts that
// build them replace these bodies.
#include "scenario/tgs/tgs_frame.h"
#include "scenario/tgs/tgs_screen_parts.h"

void TgsFrame::SetCharacterTint(bool on) { m_scenario.characterTint = on ? 1 : 0; }
std::int32_t TgsFrame::StartBgZoom(const char*, std::int32_t, std::int32_t, std::int32_t, const char*, std::int32_t) { return 0; }
std::int32_t TgsFrame::StartBgRot(std::int32_t, const char*, std::int32_t, std::int32_t, std::int32_t, const char*, std::int32_t) { return 0; }
std::int32_t TgsFrame::StartBgPanime(std::int32_t, const char*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) { return 0; }
std::int32_t TgsFrame::ApplyBgPanime(const char*, std::int32_t) { return 0; }
std::int32_t TgsFrame::StartBgBlur(const TgsBgBlurArgs&) { return 0; }
std::int32_t TgsFrame::StartBgBlurPath(const TgsBgBlurArgs&) { return 0; }
std::int32_t TgsFrame::ApplyBgBlurText(std::int32_t, std::int32_t, const char*, const char*, std::int32_t) { return 0; }
std::int32_t TgsFrame::WaitPageEffect(std::int32_t, bool) { return 0; }
void TgsFrame::StopPageEffect(std::int32_t) {}
std::int32_t TgsFrame::StartNoise(std::int32_t, std::int32_t, std::int32_t, std::int32_t) { return 0; }
std::int32_t TgsFrame::StartBgRastHaze(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) { return 0; }
std::int32_t TgsFrame::StartBgLoop(std::int32_t, std::int32_t, std::int32_t, std::int32_t) { return 0; }
std::int32_t TgsFrame::StartScreenParts(const char*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) { return 0; }
std::int32_t TgsFrame::StartBgCross(std::int32_t, std::int32_t, std::int32_t, std::int32_t) { return 0; }
std::int32_t TgsFrame::StartWeather(std::int32_t, std::int32_t, std::int32_t, std::int32_t, const char*, std::int32_t, std::int32_t) { return 0; }
std::int32_t TgsFrame::ChangeScreenEffect(std::int32_t, std::int32_t, std::int32_t) { return 0; }
std::int32_t TgsFrame::StopScreenEffect(std::int32_t, bool) { return 0; }
std::int32_t TgsFrame::WaitScreenEffect(std::int32_t, bool) { return 0; }
std::int32_t TgsFrame::StartQuakeEffect(std::int32_t, std::int32_t, std::int32_t, std::int32_t, const char*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) { return 0; }
std::int32_t TgsFrame::WaitQuakeEffect(std::int32_t, bool) { return 0; }
void TgsFrame::StopQuakeEffect(std::int32_t) {}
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
