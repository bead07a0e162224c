// The image-set writer moved to the content library, which the sample game's tool shares.
#pragma once

#include "tools/content/qgm_writer.h"
