// The process-wide kernel slots: one pointer per row-kernel word (27-234), in word order.
//
// Rectangle operations call row kernels only through these pointers; each new library object
// receives a copy of them in its words 27-234.
#pragma once

#include "pixelops/interfaces/pixel_op_library.h"

namespace pixelops {

extern PixelOperation KernelDispatch[kKernelSlotCount];

// The same kernels without their overlap guards (index as KernelDispatch). A rectangle operation
// that has found its destination apart from every picture it reads checks that once, not once
// a row: a transition's one-pixel columns would otherwise pay a guard for every pixel.
extern PixelOperation UnguardedDispatch[kKernelSlotCount];

// What a slot's kernel reads, told by its type (pixel_op_library.h): the rows of pixels a
// destination row could share, by the kernel's signature, or Other for a kernel that reads none
// (fills, in-place conversions, tables, sums, byte masks, the swaps that write both rows).
enum class KernelSignature : std::uint8_t {
    Other,
    Row,
    RowOpacity,
    Stretch,
    StretchOpacity,
    Bilinear,
    BilinearOpacity,
    Affine,
    AffineOpacity,
    Crossfade,
    RuleLine,
    RuleSwitch,
    LineDouble,
    AverageLines,
};

struct PortableKernel {
    PixelOperation kernel;
    KernelSignature signature;
};

// The portable kernel of every slot (slot 98 shares 97's builder, slot 151 150's fill), with
// its signature.
extern const PortableKernel kPortableKernels[kKernelSlotCount];

inline PixelOperation& KernelSlot(int word) {
    return KernelDispatch[word - kFirstKernelWord];
}

// Points every slot at its portable kernel and builds the shared tables.
void InitPortableKernels();

}  // namespace pixelops
