// The portable walk for rows that read their own destination.
//
// A processor form reads several source pixels before it stores any, while the portable kernel
// walks pixel by pixel: where a destination shares pixels with the source it reads, shifted (a
// picture blended onto itself a few pixels over), the two give different pixels. Every slot
// whose processor form reads a source row is therefore served by a guard: rows that are apart,
// or exactly the same pixels, go to the processor form after a few comparisons; a destination
// that overlaps its source shifted goes to the portable kernel, whose pixels are the reference.
// The plain rule transition's forms read a table in their own format; their guard hands the
// portable kernel the same weights in the portable format.
#pragma once

#include "pixelops/interfaces/pixel_op_library.h"
#include "pixelops/library/simd_selection.h"

namespace pixelops {

// The guard serving `word` in front of its processor form of `form`, or null for a slot that
// reads no source row (its processor form is installed as it is) and for the CMOV form.
PixelOperation OverlapGuard(int word, KernelForm form);

// Where each form's guards find the processor forms they serve (index = word - 27). A slot's
// entry is the same for every library object, so objects made for different forms side by side
// keep their own kernels.
constexpr int kFormCount = kFormCmov + 1;
extern PixelOperation GuardedForms[kFormCount][kKernelSlotCount];

}  // namespace pixelops
