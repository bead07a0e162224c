// The guards in front of the processor forms that read a source row.
//
// A processor form reads several source pixels before it stores any, so over a destination that
// shares pixels with the source it reads, shifted (a picture blended onto itself a few pixels
// over), its pixels would depend on how far it had got. Every slot whose processor form reads a
// source row is therefore served by a guard: rows that are apart, or exactly the same pixels, go
// to the processor form after a few comparisons; a destination that overlaps its source shifted
// is written by the same form into a copy of the destination, put back afterwards, so the form
// gives the pixels it gives from a separate copy of the picture. Only a row too long for a copy
// of it is walked in place by the portable kernel (the plain rule transition's guard hands it the
// form's weights in the portable table format).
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
