// The guards in front of the row kernels that read a source row.
//
// A processor form reads several source pixels before it stores any, and the portable kernels
// walk pixel by pixel, so over a destination that shares pixels with the source it reads (a
// picture blended onto itself a few pixels over, or mirrored onto its own row) a kernel's
// pixels would depend on how far it had got, and so on the processor. Every slot that reads a
// source row is therefore served by a guard, whichever form it takes: rows that are apart, or
// read pixel for pixel from the very same pixels, go to the kernel after a few comparisons; a
// destination that shares pixels with what the kernel reads is written by the same kernel into
// a copy of the destination, put back afterwards, so the kernel gives the pixels it gives from a
// separate copy of the picture. Only a row too long for a copy of it is walked in place by the
// portable kernel (the plain rule transition's guard hands it the form's weights in the
// portable table format).
//
// The library's own rectangle operations look once a rectangle: a destination apart from every
// picture it reads has its rows run by the kernels without their guards (UnguardedDispatch);
// only a picture drawn onto itself goes row by row through the guards.
#pragma once

#include "pixelops/interfaces/pixel_op_library.h"
#include "pixelops/library/simd_selection.h"

namespace pixelops {

// The guard serving `word` in front of its kernel of `form`, or null for a slot that reads no
// source row (its kernel is installed as it is) and for the CMOV form.
PixelOperation OverlapGuard(int word, KernelForm form);

// Where each processor form's guards find the kernels they serve (index = word - 27; the
// portable guards take kPortableKernels). A slot's entry is the same for every library object,
// so objects made for different forms side by side keep their own kernels.
constexpr int kFormCount = kFormCmov + 1;
extern PixelOperation GuardedForms[kFormCount][kKernelSlotCount];

}  // namespace pixelops
