// DATA/BG.TXT: the background list that gives backgrounds their tint class.
#include "scenario/tgs/tgs_frame.h"

std::int32_t TgsFrame::ReadBackgroundList(const char*) { return 1; }
