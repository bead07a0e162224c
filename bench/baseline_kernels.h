// The pixel benchmark's reference loops (built with MMX in their own file).
#pragma once

#include <cstdint>

#include "pixelops/interfaces/pixel_op_library.h"

namespace bench {

// A plain 64-bit MMX load/store copy, four pixels per step.
void MmxCopyLoop(pixelops::Pixel* dst, const pixelops::Pixel* src, std::int32_t count);

// The extended-MMX alpha blend (word 27) before its rows went two pairs per step.
void PreviousAlphaBlendMmxExt(pixelops::Pixel* dst, const pixelops::Pixel* src,
                              std::int32_t count);

// The MMX bilinear stretched copy (word 138) before it went through pmulhw: three four-lane
// interpolations a pixel. Natively it ran at 0.94 x pixman's MMX bilinear path.
void PreviousBilinearCopyMmx(pixelops::Pixel* dst, std::int32_t count, const pixelops::Pixel* row0,
                             const pixelops::Pixel* row1, std::uint32_t blendY, std::int32_t x,
                             std::int32_t step);

}  // namespace bench
