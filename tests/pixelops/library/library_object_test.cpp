/*
 * Tests how the library object comes into being: processor detection, the global feature word it
 * feeds, and the table of function words filled from that word. Canned probes stand in for the
 * processor, so vendors, faults and missing instructions can be played through on one machine.
 * Creation takes either a processor record, whose bits are added to the feature word, or a null
 * record, in which case the probe is asked and the word replaced. The feature word, the host copy
 * routines and the current copy operation are globals, so the tests set them up and put them back
 * around each use.
 */
#include "pixelops/library/library_object.h"

#include <gtest/gtest.h>

#include <cstring>

#include "framework/system/cpu_info.h"
#include "pixelops/interfaces/pixel_op_words.h"
#include "pixelops/library/kernel_dispatch.h"
#include "pixelops/library/overlap_guards.h"
#include "pixelops/rects/rect_operations.h"
#include "tests/pixelops/library/canned_probe.h"
#include "tests/pixelops/kernels/form_library.h"

using namespace pixelops;
using pixelopstest::CannedProbe;
using pixelopstest::LibraryPtr;

namespace {

constexpr std::uint32_t kEdxFpu = 1u << 0, kEdxTsc = 1u << 4, kEdxCmov = 1u << 15,
                        kEdxMmx = 1u << 23, kEdxSse = 1u << 25, kEdxSse2 = 1u << 26;

}  // namespace

TEST(DetectCpuFeatures, FeatureWordFromCannedProcessors) {
    struct Case {
        const char* name;
        const char* vendor;
        std::uint32_t family, edx, ext1Edx, maxExtended;
        std::uint32_t expected;
    };
    // The x87 bit in the expected word comes from the probe's own answer, not from EDX: the
    // Pentium 4 row leaves kEdxFpu out and still expects kCpuFpu. SSE brings kCpuMmxExt with it,
    // while AMD rows get that bit from bit 22 of the extended leaf.
    const Case cases[] = {
        {"Pentium III", "GenuineIntel", 6, kEdxFpu | kEdxTsc | kEdxCmov | kEdxMmx | kEdxSse, 0, 0,
         kCpuFpu | kVendorIntel | 6 | kCpuTimeStamp | kCpuCmov | kCpuMmx | kCpuSse | kCpuMmxExt},
        {"Pentium 4", "GenuineIntel", 15, kEdxMmx | kEdxSse | kEdxSse2, 0, 0x80000004,
         kCpuFpu | kVendorIntel | 15 | kCpuMmx | kCpuSse | kCpuMmxExt | kCpuSse2},
        {"Athlon", "AuthenticAMD", 6, kEdxMmx | kEdxCmov, (1u << 31) | (1u << 30) | (1u << 22),
         0x80000001,
         kCpuFpu | kVendorAmd | 6 | kCpuMmx | kCpuCmov | kCpu3DNow | kCpu3DNowExt | kCpuMmxExt},
        {"CMOV from the extended leaf", "AuthenticAMD", 6, 0, 1u << 15, 0x80000001,
         kCpuFpu | kVendorAmd | 6 | kCpuCmov},
        {"early AMD vendor text", "AMD ISBETTER", 5, kEdxMmx, 0, 0,
         kCpuFpu | kVendorAmd | 5 | kCpuMmx},
        {"Centaur", "CentaurHauls", 6, kEdxMmx, 0, 0, kCpuFpu | kVendorCentaur | 6 | kCpuMmx},
        {"Transmeta", "GenuineTMx86", 6, 0, 0, 0, kCpuFpu | kVendorTransmeta | 6},
        {"unknown vendor still reads features", "SomeoneElse!", 6, kEdxMmx, 0, 0,
         kCpuFpu | 6 | kCpuMmx},
        {"family 4 with CPUID reads no features", "GenuineIntel", 4, kEdxMmx | kEdxSse, 0, 0,
         kCpuFpu | kVendorIntel | 4},
        {"extended leaf below 0x80000001 is not read", "AuthenticAMD", 6, 0, 1u << 31, 0x80000000,
         kCpuFpu | kVendorAmd | 6},
    };
    for (const Case& c : cases) {
        CannedProbe probe;
        probe.SetProcessor(c.vendor, c.family, c.edx);
        probe.leaves[0x80000000] = CpuidRegisters{c.maxExtended, 0, 0, 0};
        // Filled even where the highest extended leaf is lower, so the last row can show that the
        // limit is honoured: its bit 31 would otherwise appear as kCpu3DNow.
        probe.leaves[0x80000001] = CpuidRegisters{0, 0, 0, c.ext1Edx};
        ProcessorIdentity id;
        ASSERT_TRUE(DetectCpuFeatures(probe, id)) << c.name;
        EXPECT_EQ(c.expected, id.features) << c.name;
        EXPECT_EQ(0, std::memcmp(id.vendor, c.vendor, 12)) << c.name;
    }
}

TEST(DetectCpuFeatures, WithoutFpuOrCpuid) {
    CannedProbe noFpu;
    noFpu.fpu = false;
    ProcessorIdentity id;
    // A missing FPU still counts as a successful detection, but with an empty word, although this
    // probe would answer CPUID.
    ASSERT_TRUE(DetectCpuFeatures(noFpu, id));
    EXPECT_EQ(0u, id.features);

    CannedProbe intel486;
    intel486.cpuid = false;
    // Without CPUID the family is taken as 4 and the vendor is decided by whether a division
    // leaves the flags alone. The same id is reused throughout, so the exact comparisons also show
    // that each call replaces the earlier word.
    ASSERT_TRUE(DetectCpuFeatures(intel486, id));
    EXPECT_EQ(kCpuFpu | kVendorIntel | 4, id.features);

    CannedProbe cyrix;
    cyrix.cpuid = false;
    cyrix.divisionKeepsFlags = true;
    ASSERT_TRUE(DetectCpuFeatures(cyrix, id));
    EXPECT_EQ(kCpuFpu | kVendorCyrix | 4, id.features);
}

TEST(DetectCpuFeatures, KeepsTheBrandText) {
    CannedProbe probe;
    probe.SetProcessor("GenuineIntel", 15, 0);
    // The brand text lies in leaves 0x80000002 to 0x80000004, so the reported maximum has to reach
    // the last of them.
    probe.leaves[0x80000000] = CpuidRegisters{0x80000004, 0, 0, 0};
    const char brand[49] = "Intel(R) Pentium(R) 4 CPU 3.00GHz               ";
    // Each leaf carries 16 bytes in the order EAX, EBX, ECX, EDX, unlike the vendor text, which
    // runs EBX, EDX, ECX. The third pass covers bytes 32 to 47.
    for (std::uint32_t i = 0; i < 3; ++i) {
        CpuidRegisters r;
        std::memcpy(&r.eax, brand + 16 * i, 4);
        std::memcpy(&r.ebx, brand + 16 * i + 4, 4);
        std::memcpy(&r.ecx, brand + 16 * i + 8, 4);
        std::memcpy(&r.edx, brand + 16 * i + 12, 4);
        probe.leaves[0x80000002 + i] = r;
    }
    ProcessorIdentity id;
    ASSERT_TRUE(DetectCpuFeatures(probe, id));
    EXPECT_EQ(0, std::memcmp(id.brand, brand, 48));
    EXPECT_EQ('\0', id.brand[48]);
}

TEST(DetectCpuFeatures, RealProcessorAgreesWithItsRecord) {
    // Fills g_cpuInfo, which the comparisons below read as a second opinion on the same processor.
    DetectProcessor();
    HardwareProcessorProbe probe;
    ProcessorIdentity id;
    ASSERT_TRUE(DetectCpuFeatures(probe, id));
    EXPECT_EQ(0, std::memcmp(id.vendor, g_cpuInfo.vendor, 12));
    EXPECT_EQ(g_cpuInfo.family, id.features & 15);
    // Feature bits occupy the upper half of the word; the family and vendor lie below and have no
    // counterpart in the record's bits.
    const std::uint32_t featureBits = id.features & 0xFFFF0000;
    const std::uint32_t fromRecord = FeatureBitsOfRecord(g_cpuInfo);
    // The record adds CMOV from the basic leaf only; detection also takes AMD's bit 15.
    EXPECT_EQ(fromRecord & ~kCpuCmov, featureBits & ~kCpuCmov);
    EXPECT_TRUE(probe.SseInstructionRuns());
}

class LibraryObjectTest : public ::testing::Test {
protected:
    // Creation from a record only adds bits to the global word, so a leftover from one test would
    // change which kernels the next one gets.
    void SetUp() override { CpuFeatureFlags = 0; }
    void TearDown() override { CpuFeatureFlags = 0; }
};

// The counter is read only where the feature word credits the processor with it, whatever the
// processor itself has; every other bit leaves it alone.
TEST_F(LibraryObjectTest, TimeStampCounterIsReadOnlyUnderItsFeatureBit) {
    // Sets every other bit, so a zero answer can only be due to the missing time-stamp bit.
    CpuFeatureFlags = ~static_cast<std::uint32_t>(kCpuTimeStamp);
    EXPECT_EQ(0u, ReadTimeStampCounter());
    HardwareProcessorProbe probe;
    ProcessorIdentity id;
    ASSERT_TRUE(DetectCpuFeatures(probe, id));
    if (!(id.features & kCpuTimeStamp)) GTEST_SKIP() << "this processor has no time-stamp counter";
    CpuFeatureFlags = kCpuTimeStamp;
    EXPECT_NE(0u, ReadTimeStampCounter());
}

TEST_F(LibraryObjectTest, FaultingDetectionGivesNoObject) {
    for (std::uint32_t leaf : {0u, 1u, 0x80000000u}) {
        CannedProbe probe;
        probe.SetProcessor("GenuineIntel", 6, kEdxMmx);
        probe.leaves[0x80000000] = CpuidRegisters{0x80000001, 0, 0, 0};
        probe.faultingLeaf = leaf;
        // An arbitrary marker: the word may be written only after detection has succeeded, so a
        // fault at any of these leaves must keep it intact.
        CpuFeatureFlags = 0x12345;
        EXPECT_EQ(nullptr, CreatePixelOpLibrary(nullptr, probe)) << leaf;
        EXPECT_EQ(0x12345u, CpuFeatureFlags) << leaf;
    }
}

TEST_F(LibraryObjectTest, FaultingSseProbeClearsSseAndSse2Only) {
    CannedProbe probe;
    probe.SetProcessor("GenuineIntel", 15, kEdxMmx | kEdxSse | kEdxSse2);
    probe.sseRuns = false;
    LibraryPtr library(CreatePixelOpLibrary(nullptr, probe));
    ASSERT_NE(nullptr, library);
    // kCpuMmxExt stays although it was credited through the SSE bit; the failed trial instruction
    // takes away only kCpuSse and kCpuSse2.
    EXPECT_EQ(kCpuFpu | kVendorIntel | 15 | kCpuMmx | kCpuMmxExt, CpuFeatureFlags);
}

TEST_F(LibraryObjectTest, DetectionReplacesTheFlagWord) {
    CannedProbe probe;
    probe.SetProcessor("GenuineIntel", 6, kEdxMmx);
    // Bits the canned processor lacks. They must be gone afterwards, which tells replacement from
    // the adding that a record does.
    CpuFeatureFlags = kCpuSse2 | kCpu3DNow;
    LibraryPtr library(CreatePixelOpLibrary(nullptr, probe));
    ASSERT_NE(nullptr, library);
    EXPECT_EQ(kCpuFpu | kVendorIntel | 6 | kCpuMmx, CpuFeatureFlags);
}

TEST_F(LibraryObjectTest, RecordBitsAccumulateWithoutProbing) {
    CannedProbe probe;
    CpuInfoRecord record = {};
    record.mmx = 1;
    record.amdMmxExt = 1;
    LibraryPtr first(CreatePixelOpLibrary(&record, probe));
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(kCpuMmx | kCpuMmxExt, CpuFeatureFlags);

    CpuInfoRecord second = {};
    second.sse = 1;
    second.sse3 = 1;  // not used
    LibraryPtr other(CreatePixelOpLibrary(&second, probe));
    EXPECT_EQ(kCpuMmx | kCpuMmxExt | kCpuSse, CpuFeatureFlags);
    // A record makes the probe unnecessary, so not one of its methods may have been called.
    EXPECT_EQ(0, probe.calls);
}

TEST_F(LibraryObjectTest, EveryRecordByteMapsToItsBit) {
    // Each case sets a single byte and compares the whole result, so a byte that brought extra
    // bits along would fail. The SSE byte therefore yields kCpuSse alone, whereas detection from
    // CPUID adds kCpuMmxExt; two different bytes lead to that bit here.
    const struct {
        std::uint8_t CpuInfoRecord::*byte;
        std::uint32_t bit;
    } cases[] = {
        {&CpuInfoRecord::fpu, kCpuFpu},
        {&CpuInfoRecord::mmx, kCpuMmx},
        {&CpuInfoRecord::amd3DNow, kCpu3DNow},
        {&CpuInfoRecord::sse, kCpuSse},
        {&CpuInfoRecord::cmov, kCpuCmov},
        {&CpuInfoRecord::amd3DNowExt, kCpu3DNowExt},
        {&CpuInfoRecord::mmxExt, kCpuMmxExt},
        {&CpuInfoRecord::amdMmxExt, kCpuMmxExt},
        {&CpuInfoRecord::sse2, kCpuSse2},
        {&CpuInfoRecord::tsc, kCpuTimeStamp},
        {&CpuInfoRecord::sse3, 0},
        {&CpuInfoRecord::hyperThreading, 0},
    };
    for (const auto& c : cases) {
        CpuInfoRecord record = {};
        record.*c.byte = 1;
        EXPECT_EQ(c.bit, FeatureBitsOfRecord(record));
    }
}

TEST_F(LibraryObjectTest, ObjectCarriesTheRectangleAndEveryKernel) {
    CannedProbe probe;
    CpuInfoRecord record = {};
    // An empty record on a cleared feature word selects the portable forms, which the loop below
    // relies on.
    LibraryPtr library(CreatePixelOpLibrary(&record, probe));
    ASSERT_NE(nullptr, library);
    // Reads the object as raw 32-bit words, which presumes pointers of that size; word 1 holds the
    // address of the last-updated rectangle.
    const std::uint32_t* words = reinterpret_cast<const std::uint32_t*>(library.get());
    EXPECT_EQ(reinterpret_cast<std::uint32_t>(&g_lastUpdatedRect), words[1]);
    // A portable kernel that reads a source row is reached through its overlap guard.
    for (int word = kFirstKernelWord; word < kPixelOpWordCount; ++word) {
        const PixelOperation guard = OverlapGuard(word, kFormPortable);
        const PixelOperation portable = kPortableKernels[word - kFirstKernelWord].kernel;
        EXPECT_EQ(guard ? guard : portable, library->Word(word)) << word;
    }
    // Fixed samples on both sides, because the loop above would also pass if OverlapGuard returned
    // null for every word.
    EXPECT_NE(nullptr, OverlapGuard(27, kFormPortable));
    EXPECT_NE(nullptr, OverlapGuard(101, kFormPortable));
    EXPECT_EQ(nullptr, OverlapGuard(150, kFormPortable));
}

TEST_F(LibraryObjectTest, RectangleWordsHoldTheOperationsAndTheCopyFormOfFillingTime) {
    CannedProbe probe;
    CpuInfoRecord record = {};
    // Registration is global, so it is cleared first; the copy word is chosen from it while the
    // object is being filled.
    g_hostCopyRoutines = HostCopyRoutines{0, nullptr, nullptr, nullptr};
    LibraryPtr own(CreatePixelOpLibrary(&record, probe));
    ASSERT_NE(nullptr, own);
    EXPECT_EQ(reinterpret_cast<PixelOperation>(CopyRectOwn), own->Word(kWordCopyRect));
    EXPECT_EQ(reinterpret_cast<PixelOperation>(BlendRect), own->Word(kWordBlendRect));
    EXPECT_EQ(reinterpret_cast<PixelOperation>(RuleTransitionRect),
              own->Word(kWordRuleTransitionRect));
    for (int word = kFirstOperationWord; word < kFirstKernelWord; ++word)
        EXPECT_NE(nullptr, own->Word(word)) << word;

    // Does nothing and captures nothing, so it converts to a plain function pointer; only its
    // address matters here.
    HostCopyRoutine routine = [](void*, const void*, std::int32_t, std::int32_t, std::int32_t,
                                 std::int32_t) {};
    const HostCopyRoutines routines = {0, routine, routine, routine};
    ASSERT_EQ(0, RegisterHostCopyRoutines(&routines));
    // Registration after filling leaves the earlier object alone; the next one takes it.
    EXPECT_EQ(reinterpret_cast<PixelOperation>(CopyRectOwn), own->Word(kWordCopyRect));
    LibraryPtr host(CreatePixelOpLibrary(&record, probe));
    EXPECT_EQ(reinterpret_cast<PixelOperation>(CopyRectWithHostRoutines),
              host->Word(kWordCopyRect));
    // Creation also sets the global copy operation, so it follows the newest object even while
    // older ones keep their own word.
    EXPECT_EQ(CopyRectWithHostRoutines, g_copyRect);
    g_hostCopyRoutines = HostCopyRoutines{0, nullptr, nullptr, nullptr};
    // Clearing the routines does not touch g_copyRect by itself; building another object brings it
    // back to the library's own copy for later tests.
    LibraryPtr again(CreatePixelOpLibrary(&record, probe));
    EXPECT_EQ(CopyRectOwn, g_copyRect);
}

TEST_F(LibraryObjectTest, TwoObjectsMatchAndOutliveEachOther) {
    CannedProbe probe;
    CpuInfoRecord record = {};
    record.mmx = 1;
    // Held as a raw pointer because it is deleted halfway through, while the second object is
    // still in use.
    PixelOpLibrary* first = CreatePixelOpLibrary(&record, probe);
    LibraryPtr second(CreatePixelOpLibrary(&record, probe));
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_NE(first, second.get());
    // Compares 234 words starting at word 1. Equal contents mean both objects were filled with the
    // same addresses and neither points into itself.
    EXPECT_EQ(0, std::memcmp(reinterpret_cast<const std::uint32_t*>(first) + 1,
                             reinterpret_cast<const std::uint32_t*>(second.get()) + 1, 234 * 4));
    PixelOpLibraryDelete(first);
    Pixel dst = 0x00000000, src = 0xFF204060;
    // Calls through the surviving object after the first is gone. Word returns a general function
    // type, so it must be cast to the row signature before the call; the count of 1 handles a
    // single pixel.
    reinterpret_cast<RowKernel>(second->Word(kFirstKernelWord))(&dst, &src, 1);
    // The record chose the MMX form, which copies an opaque pixel handled on its own.
    EXPECT_EQ(0xFF204060u, dst);
}

TEST(HostCopyRoutines, RegistrationNeedsVersionZeroAndThreeRoutines) {
    HostCopyRoutine routine = [](void*, const void*, std::int32_t, std::int32_t, std::int32_t,
                                 std::int32_t) {};
    const struct {
        const char* name;
        HostCopyRoutines record;
        std::int32_t answer;
    } cases[] = {
        {"version 1", {1, routine, routine, routine}, 1},
        {"no pixel copy", {0, nullptr, routine, routine}, 1},
        {"no colour copy", {0, routine, nullptr, routine}, 1},
        {"no alpha copy", {0, routine, routine, nullptr}, 1},
        {"complete", {0, routine, routine, routine}, 0},
    };
    for (const auto& c : cases) {
        // Cleared for each case so that a rejected record can be seen to leave nothing behind;
        // otherwise routines from an earlier success would hide it.
        g_hostCopyRoutines = HostCopyRoutines{0, nullptr, nullptr, nullptr};
        EXPECT_EQ(c.answer, RegisterHostCopyRoutines(&c.record)) << c.name;
        // Acceptance is all or nothing: with a valid pixel copy but no alpha copy, the answer is 1
        // and copyPixels stays null.
        EXPECT_EQ(c.answer == 0 ? routine : nullptr, g_hostCopyRoutines.copyPixels) << c.name;
    }
    // A null record is answered with 1, like an incomplete one, rather than clearing the
    // registration.
    EXPECT_EQ(1, RegisterHostCopyRoutines(nullptr));
    // The last case that succeeded left its routines registered, and objects created later would
    // pick them up.
    g_hostCopyRoutines = HostCopyRoutines{0, nullptr, nullptr, nullptr};
}
