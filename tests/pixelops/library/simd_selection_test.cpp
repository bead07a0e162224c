/*
 * Checks how processor feature bits decide which form of each pixel kernel is used.
 * PlanKernelForms is tested as a calculation from a flag word to one choice per slot, with no
 * processor involved. SelectSimdKernels is then run on a crafted value of the global
 * CpuFeatureFlags, and the tables it fills are compared with that plan. Slots are counted from
 * zero while operations go by word number, so an index is the word less kFirstKernelWord.
 */
#include "pixelops/library/simd_selection.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "pixelops/library/cpu_features.h"
#include "pixelops/library/kernel_dispatch.h"
#include "pixelops/library/overlap_guards.h"

using namespace pixelops;

namespace {

// One crafted flag word with its expected plan. The four totals cover all slots, so a slot that
// changes form by mistake shows up even if it is not listed in words.
struct Expectation {
    const char* name;
    std::uint32_t flags;
    int mmx, mmxExt, sse, cmov;
    std::vector<std::pair<int, KernelForm>> words;  // particular slots and their forms
};

// The plan must hold kKernelSlotCount entries. A form that no slot uses is missing from the map,
// and reading it with [] in the tests then yields 0.
std::map<KernelForm, int> CountForms(const KernelChoice* plan) {
    std::map<KernelForm, int> counts;
    for (int i = 0; i < kKernelSlotCount; ++i) ++counts[plan[i].form];
    return counts;
}

}  // namespace

TEST(PlanKernelForms, WhichSlotsChangeForCraftedFeatureWords) {
    const std::uint32_t mmx = kCpuMmx, ext = kCpuMmxExt, sse = kCpuSse, cmov = kCpuCmov;
    // The totals can be checked against each other. MMX with MMX-ext gives 108 and 20. On the
    // Pentium III row SSE takes 150 from MMX, leaving 107, takes 158 and 159 from MMX-ext, leaving
    // 18, and adds 151, which was portable, for 4 in all; CMOV takes 146. Without MMX-ext, SSE
    // takes just 150 and 151, so MMX drops from 128 to 127.
    const Expectation cases[] = {
        {"nothing", 0, 0, 0, 0, 0, {{27, kFormPortable}, {150, kFormPortable}}},
        {"MMX only",
         mmx,
         128,
         0,
         0,
         0,
         {{27, kFormMmx},
          {96, kFormMmx},
          {97, kFormPortable},
          {98, kFormPortable},
          {150, kFormMmx},
          {151, kFormPortable},
          {146, kFormPortable},
          {171, kFormMmx},
          {234, kFormMmx},
          {30, kFormPortable},
          {153, kFormPortable}}},
        {"MMX and MMX-ext: every layer mode takes its MMX form",
         mmx | ext,
         108,
         20,
         0,
         0,
         {{27, kFormMmxExt},
          {44, kFormMmx},
          {198, kFormMmx},
          {199, kFormMmx},
          {207, kFormMmx},
          {214, kFormMmx},
          {215, kFormMmx},
          {158, kFormMmxExt},
          {161, kFormMmxExt},
          {100, kFormMmxExt},
          {96, kFormMmx}}},
        {"MMX-ext without MMX", ext, 0, 0, 0, 0, {{27, kFormPortable}}},
        {"SSE alone takes only the fills",
         sse,
         0,
         0,
         2,
         0,
         {{150, kFormSse}, {151, kFormSse}, {158, kFormPortable}, {27, kFormPortable}}},
        {"CMOV alone", cmov, 0, 0, 0, 1, {{146, kFormCmov}}},
        {"Pentium III",
         kCpuFpu | mmx | ext | sse | cmov | kCpuTimeStamp,
         107,
         18,
         4,
         1,
         {{150, kFormSse},
          {151, kFormSse},
          {158, kFormSse},
          {159, kFormSse},
          {160, kFormMmxExt},
          {146, kFormCmov}}},
        {"SSE probe faulted: SSE and SSE2 gone, MMX-ext kept",
         mmx | ext | cmov,
         108,
         20,
         0,
         1,
         {{150, kFormMmx}, {151, kFormPortable}, {158, kFormMmxExt}, {159, kFormMmxExt}}},
        {"SSE with MMX but no MMX-ext",
         mmx | sse,
         127,
         0,
         2,
         0,
         {{150, kFormSse}, {158, kFormMmx}, {199, kFormMmx}}},
        {"bits that choose nothing",
         kCpuFpu | kCpu3DNow | kCpu3DNowExt | kCpuSse2 | kCpuTimeStamp | 0x26,
         0,
         0,
         0,
         0,
         {}},
    };
    for (const Expectation& c : cases) {
        KernelChoice plan[kKernelSlotCount];
        PlanKernelForms(c.flags, plan);
        std::map<KernelForm, int> counts = CountForms(plan);
        EXPECT_EQ(c.mmx, counts[kFormMmx]) << c.name;
        EXPECT_EQ(c.mmxExt, counts[kFormMmxExt]) << c.name;
        EXPECT_EQ(c.sse, counts[kFormSse]) << c.name;
        EXPECT_EQ(c.cmov, counts[kFormCmov]) << c.name;
        // Listed by word number, so each is shifted down to its slot index before the lookup.
        for (const auto& w : c.words)
            EXPECT_EQ(w.second, plan[w.first - kFirstKernelWord].form)
                << c.name << ", word " << w.first;
    }
}

TEST(PlanKernelForms, HoldAlphaOpacityAddAndSubtractShareTheirNeighboursMmxForm) {
    KernelChoice plan[kKernelSlotCount];
    PlanKernelForms(kCpuMmx, plan);
    for (int word = kFirstKernelWord; word < kPixelOpWordCount; ++word) {
        // Under MMX, word 112 borrows the kernel of 111 and word 116 that of 115; every other word
        // names itself as its source.
        const int expected = word == 112 ? 111 : word == 116 ? 115 : word;
        EXPECT_EQ(expected, plan[word - kFirstKernelWord].sourceWord) << word;
    }
    // The same array is planned again with no features, so the borrowed source 111 left in slot
    // 112 must be overwritten with its own word.
    PlanKernelForms(0, plan);
    EXPECT_EQ(112, plan[112 - kFirstKernelWord].sourceWord);
}

TEST(SelectSimdKernels, StartsFromPortableEveryTime) {
    // The portable table has to be filled before its entries are compared. Words 150 and 151 share
    // one portable kernel, as do 97 and 98, although the plan can give the two words of a pair
    // different forms.
    InitPortableKernels();
    EXPECT_EQ(kPortableKernels[150 - kFirstKernelWord].kernel,
              kPortableKernels[151 - kFirstKernelWord].kernel);
    EXPECT_EQ(kPortableKernels[97 - kFirstKernelWord].kernel,
              kPortableKernels[98 - kFirstKernelWord].kernel);
    // The flags are a global that other code reads, so the real value is kept and put back at the
    // end.
    const std::uint32_t saved = CpuFeatureFlags;
    CpuFeatureFlags = kCpuMmx | kCpuMmxExt | kCpuSse | kCpuCmov;
    SelectSimdKernels();
    // Slots whose processor form this build lacks keep their portable kernel; a kernel of any
    // form that reads a source row is reached through its slot's overlap guard, and without it
    // through the unguarded table.
    for (int i = 0; i < kKernelSlotCount; ++i) {
        KernelChoice plan[kKernelSlotCount];
        PlanKernelForms(CpuFeatureFlags, plan);
        // The kernel is looked up by sourceWord, so that a slot borrowing its neighbour's form
        // finds it, but the guard by the slot's own word. A null form means this build has no such
        // kernel.
        const PixelOperation form = SimdKernel(plan[i].sourceWord, plan[i].form);
        const PixelOperation guard = OverlapGuard(kFirstKernelWord + i, plan[i].form);
        const PixelOperation portableGuard = OverlapGuard(kFirstKernelWord + i, kFormPortable);
        // The unguarded table holds the bare kernel in every case, whether or not the slot has a
        // guard.
        EXPECT_EQ(form ? form : kPortableKernels[i].kernel, UnguardedDispatch[i])
            << kFirstKernelWord + i;
        // With a guard, callers reach the guard through KernelDispatch, and GuardedForms keeps the
        // kernel of that form for the same slot.
        if (form && guard) {
            EXPECT_EQ(guard, KernelDispatch[i]) << kFirstKernelWord + i;
            EXPECT_EQ(form, GuardedForms[plan[i].form][i]) << kFirstKernelWord + i;
        } else if (form) {
            EXPECT_EQ(form, KernelDispatch[i]) << kFirstKernelWord + i;
        } else {
            // The fallback is guarded in the same way: the portable guard if the slot has one,
            // otherwise the portable kernel itself.
            EXPECT_EQ(portableGuard ? portableGuard : kPortableKernels[i].kernel, KernelDispatch[i])
                << kFirstKernelWord + i;
        }
    }
    // Only the flags go back; the dispatch tables keep the selection made above.
    CpuFeatureFlags = saved;
}
