// The background records of both pages and the operations of ops 35-37.
#include "scenario/tgs/tgs_frame.h"

void TgsFrame::PreparePage(std::int32_t, bool) {}
std::int32_t TgsFrame::SetBackgroundImage(const char*, std::int32_t) { return 0; }
std::int32_t TgsFrame::ShowBackgroundImage(std::int32_t) { return 0; }
std::int32_t TgsFrame::ClearBackground(std::uint32_t, std::int32_t) { return 0; }
std::int32_t TgsFrame::SetBackgroundColour(std::uint32_t, std::int32_t) { return 0; }
std::int32_t TgsFrame::TintClassOf(const char*) const { return 0; }
