#include "scenario/tgs/tgs_frame.h"

#include "scenario/tgs/tgs_wait_services.h"

std::uint8_t TgsFrame::SettingByte(std::uint32_t index) { return m_waits ? m_waits->SettingByte(index) : 0; }
std::int32_t TgsFrame::WaitMs(std::uint32_t, bool) { return 0; }
std::int32_t TgsFrame::WaitMsUncut(std::uint32_t) { return 0; }
std::int32_t TgsFrame::WaitTaskDone(void**, bool, bool) { return 0; }
std::int32_t TgsFrame::GlideCursorTo(std::int32_t, std::int32_t) { return 0; }
bool TgsFrame::IsSkipRequested(std::uint32_t) { return false; }
std::int32_t TgsFrame::StopSkip() { return 0; }
void TgsFrame::SetAutoMode(bool on) { m_modes.autoMode = on ? 1 : 0; }
std::int32_t TgsFrame::CheckSettingSkip() { return 0; }
std::int32_t TgsFrame::ClickWait(std::int32_t, bool) { return 0; }
std::int32_t TgsFrame::ChoiceWait() { return 0; }
std::int32_t TgsFrame::ShowChoices(const char* const*, std::int32_t, std::int32_t) { return 0; }
void TgsFrame::StopVoice(bool) {}
bool TgsFrame::UpdateBarByPointer() { return false; }
void TgsFrame::ResetPointerTracking() {}
void TgsFrame::PauseWindowTimers() {}
void TgsFrame::ResumeWindowTimers() {}
void TgsFrame::SetButtonState(std::int32_t n, std::int32_t state) {
    if (n >= 0 && n < 10) m_buttonStates[n] = state;
}
std::int32_t TgsFrame::ButtonState(std::int32_t n) const { return n >= 0 && n < 10 ? m_buttonStates[n] : 0; }
std::int32_t TgsFrame::VoicePan(std::int32_t) { return 0; }
