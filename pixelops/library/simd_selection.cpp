/*
 * Decides which processor form serves each kernel slot and installs the result. PlanKernelForms
 * turns feature flags into a plan without touching shared state; SelectSimdKernels walks that
 * plan, fetches kernels through SimdKernel and falls back to the portable one when it has none.
 * The outcome lands in process-wide tables, and the choice reads CpuFeatureFlags, so detection has
 * to come first.
 */
#include "pixelops/library/simd_selection.h"

#include <initializer_list>

#include "pixelops/library/cpu_features.h"
#include "pixelops/library/kernel_dispatch.h"
#include "pixelops/library/overlap_guards.h"
#include "pixelops/kernels/simd_kernels.h"

namespace pixelops {

namespace {

enum FormMask : std::uint8_t {
    kHasMmx = 1,
    kHasMmxExt = 2,
    kHasSse = 4,
    kHasCmov = 8,
};

// Both ends are inclusive and are word numbers, not table indices.
struct FormRange {
    std::int16_t first;
    std::int16_t last;
    std::uint8_t forms;
};

// The slots that have processor-specific forms; every other slot stays portable.
constexpr FormRange kForms[] = {
    {27, 29, kHasMmx | kHasMmxExt},
    {31, 31, kHasMmx | kHasMmxExt},
    {36, 38, kHasMmx | kHasMmxExt},
    {40, 40, kHasMmx | kHasMmxExt},
    {44, 44, kHasMmx},
    {52, 53, kHasMmx},
    {56, 56, kHasMmx},
    {69, 69, kHasMmx},
    {72, 72, kHasMmx},
    {77, 77, kHasMmx | kHasMmxExt},
    {82, 83, kHasMmx},
    {88, 89, kHasMmx},
    {93, 93, kHasMmx | kHasMmxExt},
    {96, 96, kHasMmx},
    {99, 100, kHasMmx | kHasMmxExt},
    {105, 107, kHasMmx},
    {109, 120, kHasMmx},
    {125, 126, kHasMmx},
    {129, 130, kHasMmx},
    {133, 141, kHasMmx},
    {143, 144, kHasMmx},
    {146, 146, kHasCmov},
    {150, 150, kHasMmx | kHasSse},
    {151, 151, kHasSse},
    {152, 152, kHasMmx},
    {154, 157, kHasMmx | kHasMmxExt},
    {158, 159, kHasMmx | kHasMmxExt | kHasSse},
    {160, 161, kHasMmx | kHasMmxExt},
    {170, 170, kHasMmx},
    {171, 234, kHasMmx},
};

}  // namespace

// The order of the tests is the order of preference, since a later match overwrites an earlier
// one. With MMX, MMX-ext and SSE, word 158 goes from MMX to MMX-ext to SSE; without MMX-ext it
// stops at MMX.
void PlanKernelForms(std::uint32_t flags, KernelChoice plan[kKernelSlotCount]) {
    const bool mmx = (flags & kCpuMmx) != 0;
    // An MMX-ext flag without the MMX flag counts for nothing.
    const bool mmxExt = mmx && (flags & kCpuMmxExt) != 0;
    const bool sse = (flags & kCpuSse) != 0;
    const bool cmov = (flags & kCpuCmov) != 0;
    for (int i = 0; i < kKernelSlotCount; ++i)
        plan[i] = KernelChoice{kFormPortable, static_cast<std::int16_t>(kFirstKernelWord + i)};
    for (const FormRange& range : kForms) {
        for (int word = range.first; word <= range.last; ++word) {
            KernelChoice& choice = plan[word - kFirstKernelWord];
            if (mmx && (range.forms & kHasMmx)) choice.form = kFormMmx;
            if (mmxExt && (range.forms & kHasMmxExt)) choice.form = kFormMmxExt;
            // The fills need SSE alone; the box-blur averages build on the MMX-ext forms.
            const bool sseApplies =
                (range.forms & kHasMmx) && (range.forms & kHasMmxExt) ? sse && mmxExt : sse;
            if ((range.forms & kHasSse) && sseApplies) choice.form = kFormSse;
            if (cmov && (range.forms & kHasCmov)) choice.form = kFormCmov;
        }
    }
    // The hold-alpha opacity add and subtract share the MMX form of their opacity neighbour.
    for (int word : {112, 116}) {
        // Only sourceWord moves: word 112 keeps its own plan entry, index 85, while its kernel is
        // looked up as word 111.
        KernelChoice& choice = plan[word - kFirstKernelWord];
        if (choice.form == kFormMmx) choice.sourceWord = static_cast<std::int16_t>(word - 1);
    }
}

// A linear search where the first match wins. A null result is no error: SelectSimdKernels then
// keeps the slot portable.
PixelOperation SimdKernel(int word, KernelForm form) {
    static const SimdKernelGroup groups[] = {
        LayerModeMmxKernels(),
        ArithmeticMmxKernels(),
        BlendMmxKernels(),
        FillGammaMmxKernels(),
        BoxBlurMmxKernels(),
        TransitionMmxKernels(),
        ResampleMmxKernels(),
        SseKernels(),
        CmovKernels(),
    };
    for (const SimdKernelGroup& group : groups)
        for (int i = 0; i < group.count; ++i)
            if (group.entries[i].word == word && group.entries[i].form == form)
                return group.entries[i].kernel;
    return nullptr;
}

void SelectSimdKernels() {
    KernelChoice plan[kKernelSlotCount];
    PlanKernelForms(CpuFeatureFlags, plan);
    for (int i = 0; i < kKernelSlotCount; ++i) {
        KernelForm form = plan[i].form;
        PixelOperation kernel =
            form == kFormPortable ? nullptr : SimdKernel(plan[i].sourceWord, form);
        if (kernel) {
            // Filed under slot i, not under sourceWord, because the guard of word 112 looks in its
            // own entry.
            GuardedForms[form][i] = kernel;
        } else {
            // The form must go back to portable together with the kernel; otherwise the guard
            // chosen below would call through a GuardedForms entry that this pass has not filled.
            form = kFormPortable;
            kernel = kPortableKernels[i].kernel;
        }
        // The portable kernels too: over its own source a row must come out as from a copy of
        // the picture whatever the processor, also in the slots whose processor forms draw the
        // portable pixels.
        const PixelOperation guard = OverlapGuard(kFirstKernelWord + i, form);
        // A null guard means the kernel goes in bare.
        KernelDispatch[i] = guard ? guard : kernel;
        UnguardedDispatch[i] = kernel;
    }
}

}  // namespace pixelops
