#include "scenario/tgs/tgs_frame.h"

#include "scenario/tgs/tgs_wait_services.h"

std::int32_t TgsFrame::RunButtonAction(std::int32_t) { return 0; }
