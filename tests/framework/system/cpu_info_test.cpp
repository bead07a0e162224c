/*
 * Tests processor detection and clock measurement against scripted hardware, and in one test
 * against the real processor. A test fills a CannedCpuid with register answers, mostly through
 * Processor, and Detect runs DetectProcessorFrom over it into a zeroed record whose fields are
 * then compared. CannedClock plays the same part for MeasureProcessorClockWith and hands out
 * prepared readings in call order. A leaf counts only if the highest-leaf value of its range
 * reaches it, so tests set that limit along with the data. The test on the real processor works on
 * the shared g_cpuInfo and puts back the byte it changes.
 */
#include "framework/system/cpu_info.h"

#include <gtest/gtest.h>

#include <cpuid.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/support/fake_clock.h"

namespace {

// Canned CPUID answers; leaves not listed answer all zero.
class CannedCpuid : public CpuidSource {
public:
    // When this is false, detection has to do without any leaf and can go only by systemType.
    bool hasCpuid = true;
    std::uint32_t systemType = 586;
    std::map<std::uint32_t, CpuidRegisters> leaves;
    // Holds each queried leaf in call order, repeats included, so a test can prove that a leaf was
    // not even asked for, which a look at the record alone could not show.
    std::vector<std::uint32_t> queried;

    bool HasCpuid() override { return hasCpuid; }
    CpuidRegisters Query(std::uint32_t leaf) override {
        queried.push_back(leaf);
        auto it = leaves.find(leaf);
        // Because an unlisted leaf gives zeros instead of failing, a test that leaves out
        // 0x80000000 has a processor that announces no extended leaves.
        return it == leaves.end() ? CpuidRegisters{} : it->second;
    }
    std::uint32_t SystemProcessorType() override { return systemType; }
};

// Packs four characters the way a CPUID register carries text, with the first one in the lowest
// byte on x86: "Genu" becomes 0x756E6547. Exactly four bytes are read and no terminator is looked
// for.
std::uint32_t Chars(const char* four) {
    std::uint32_t v = 0;
    std::memcpy(&v, four, 4);
    return v;
}

// Leaf 0 with a 12-character vendor text, leaf 1 with the signature fields.
CannedCpuid Processor(const char* vendor, std::uint32_t maxBasic, std::uint32_t family,
                      std::uint32_t model, std::uint32_t stepping, std::uint32_t type = 0) {
    CannedCpuid cpu;
    // The initialiser order is EAX, EBX, ECX, EDX, but the vendor text runs EBX, EDX, ECX. That is
    // why characters 8 to 11 come before characters 4 to 7 here. The vendor text must have at
    // least 12 characters.
    cpu.leaves[0] = {maxBasic, Chars(vendor), Chars(vendor + 8), Chars(vendor + 4)};
    // Family 6, model 8, stepping 3 gives 0x683. The values are not masked, so each must stay
    // below 16 or it would spill into the field above it.
    cpu.leaves[1] = {(type << 12) | (family << 8) | (model << 4) | stepping, 0, 0, 0};
    return cpu;
}

// Spreads a brand text over leaves 0x80000002 to 0x80000004, 16 bytes each, and fills the rest
// with zeros. The text may have at most 48 bytes, because the copy is as long as the text. Leaf
// 0x80000000 is not touched, so the test itself has to announce the brand leaves.
void SetBrand(CannedCpuid& cpu, const char* text48) {
    char padded[48] = {};
    std::memcpy(padded, text48, std::strlen(text48));
    for (std::uint32_t i = 0; i < 3; ++i) {
        const char* p = padded + 16 * i;
        cpu.leaves[0x80000002 + i] = {Chars(p), Chars(p + 4), Chars(p + 8), Chars(p + 12)};
    }
}

// The record starts zeroed, so a field that detection leaves alone reads as 0 or as an empty text.
// The source is taken by reference, which lets the caller look at its queried list afterwards.
CpuInfoRecord Detect(CannedCpuid& cpu) {
    CpuInfoRecord record = {};
    DetectProcessorFrom(cpu, record);
    return record;
}

}  // namespace

// The offsets are fixed numbers because the record has to keep an agreed memory layout. They also
// show the room for the texts: vendor takes 13 bytes (12 characters and a terminator) and brand 62
// - 13 = 49 (48 and a terminator). Inserting, reordering or resizing a field shifts the ones
// behind it and fails here.
TEST(CpuInfoRecord, LayoutMatchesTheLibraryOffsets) {
    struct Field {
        std::size_t offset;
        std::size_t expected;
    };
    const Field fields[] = {
        {offsetof(CpuInfoRecord, vendor), 0},
        {offsetof(CpuInfoRecord, brand), 13},
        {offsetof(CpuInfoRecord, modelName), 62},
        {offsetof(CpuInfoRecord, clockMhz), 112},
        {offsetof(CpuInfoRecord, l1CodeKb), 116},
        {offsetof(CpuInfoRecord, traceCacheKuops), 120},
        {offsetof(CpuInfoRecord, l1DataKb), 124},
        {offsetof(CpuInfoRecord, l2Kb), 128},
        {offsetof(CpuInfoRecord, l3Kb), 132},
        {offsetof(CpuInfoRecord, type), 136},
        {offsetof(CpuInfoRecord, family), 137},
        {offsetof(CpuInfoRecord, model), 138},
        {offsetof(CpuInfoRecord, stepping), 139},
        {offsetof(CpuInfoRecord, fpu), 140},
        {offsetof(CpuInfoRecord, tsc), 141},
        {offsetof(CpuInfoRecord, cmov), 142},
        {offsetof(CpuInfoRecord, mmx), 143},
        {offsetof(CpuInfoRecord, mmxExt), 144},
        {offsetof(CpuInfoRecord, sse), 145},
        {offsetof(CpuInfoRecord, sse2), 146},
        {offsetof(CpuInfoRecord, sse3), 147},
        {offsetof(CpuInfoRecord, amdMmxExt), 148},
        {offsetof(CpuInfoRecord, amd3DNow), 149},
        {offsetof(CpuInfoRecord, amd3DNowExt), 150},
        {offsetof(CpuInfoRecord, hyperThreading), 151},
    };
    for (const Field& f : fields) EXPECT_EQ(f.expected, f.offset);
}

// Without CPUID the model name is looked up from the system's processor type alone. 12345 matches
// no known type and so shows the fallback name.
TEST(DetectProcessor, WithoutCpuidNamesTheSystemProcessorType) {
    const struct {
        std::uint32_t systemType;
        const char* name;
    } cases[] = {{386, "Intel 386"}, {486, "Intel 486"}, {2577, "StrongARM"}, {12345, "Unknown"}};
    for (const auto& c : cases) {
        CannedCpuid cpu;
        cpu.hasCpuid = false;
        cpu.systemType = c.systemType;
        const CpuInfoRecord r = Detect(cpu);
        EXPECT_STREQ(c.name, r.modelName) << c.systemType;
        EXPECT_STREQ("", r.vendor);
        EXPECT_STREQ("", r.brand);
        EXPECT_EQ(0, r.fpu + r.mmx + r.sse + r.tsc + r.family + r.l2Kb);
        // An empty list proves that the instruction was not tried at all, which matters on a
        // processor that does not have it.
        EXPECT_TRUE(cpu.queried.empty());
    }
}

// Leaf 1 holds family 6 and leaf 0x80000000 announces brand leaves, yet neither may be read once
// leaf 0 answers 0 as the highest leaf. The family therefore stays 0, and the name falls back to
// the vendor's unknown family.
TEST(DetectProcessor, HighestBasicLeafZeroReadsNothingFurther) {
    CannedCpuid cpu = Processor("GenuineIntel", 0, 6, 8, 3);
    cpu.leaves[0x80000000] = {0x80000004, 0, 0, 0};
    const CpuInfoRecord r = Detect(cpu);
    EXPECT_STREQ("GenuineIntel", r.vendor);
    EXPECT_EQ(0, r.family);
    EXPECT_STREQ("Intel Unknown Family", r.modelName);
    EXPECT_EQ(std::vector<std::uint32_t>{0}, cpu.queried);
}

TEST(DetectProcessor, FeatureBytesFollowTheirBits) {
    CannedCpuid cpu = Processor("AuthenticAMD", 1, 6, 10, 0);
    // FPU, TSC, CMOV, MMX, HTT with 2 logical processors; SSE3 in ECX.
    cpu.leaves[1].edx = (1u << 0) | (1u << 4) | (1u << 15) | (1u << 23) | (1u << 28);
    // The count of logical processors sits in bits 16 to 23 of EBX. Bit 28 of EDX by itself is not
    // enough for hyperThreading, as the next test shows with a count of 1.
    cpu.leaves[1].ebx = 2u << 16;
    cpu.leaves[1].ecx = 1;
    // 0x80000001 is the lowest limit that still makes the extended feature flags readable.
    cpu.leaves[0x80000000] = {0x80000001, 0, 0, 0};
    // Bit 22 feeds amdMmxExt, bit 30 amd3DNowExt and bit 31 amd3DNow. Since the SSE bits of leaf 1
    // are clear, mmxExt can come only from bit 22.
    cpu.leaves[0x80000001] = {0, 0, 0, (1u << 22) | (1u << 30) | (1u << 31)};
    const CpuInfoRecord r = Detect(cpu);
    EXPECT_EQ(1, r.fpu);
    EXPECT_EQ(1, r.tsc);
    EXPECT_EQ(1, r.cmov);
    EXPECT_EQ(1, r.mmx);
    EXPECT_EQ(0, r.sse);
    EXPECT_EQ(0, r.sse2);
    EXPECT_EQ(1, r.sse3);
    EXPECT_EQ(1, r.amdMmxExt);
    EXPECT_EQ(1, r.mmxExt);  // from AMD's extensions alone
    EXPECT_EQ(1, r.amd3DNow);
    EXPECT_EQ(1, r.amd3DNowExt);
    EXPECT_EQ(1, r.hyperThreading);
}

// The processor has the feature bit set but reports one logical processor, so the byte must stay
// 0.
TEST(DetectProcessor, HyperThreadingNeedsTwoLogicalProcessors) {
    CannedCpuid cpu = Processor("GenuineIntel", 1, 15, 2, 9);
    cpu.leaves[1].edx = 1u << 28;
    cpu.leaves[1].ebx = 1u << 16;
    EXPECT_EQ(0, Detect(cpu).hyperThreading);
}

// This is the other way to mmxExt: SSE includes the MMX extensions, so bit 25 sets it. No extended
// leaf is announced here, hence amdMmxExt stays 0.
TEST(DetectProcessor, SseSetsExtendedMmx) {
    CannedCpuid cpu = Processor("GenuineIntel", 1, 6, 8, 3);
    cpu.leaves[1].edx = (1u << 25) | (1u << 26);
    const CpuInfoRecord r = Detect(cpu);
    EXPECT_EQ(1, r.sse);
    EXPECT_EQ(1, r.sse2);
    EXPECT_EQ(1, r.mmxExt);
    EXPECT_EQ(0, r.amdMmxExt);
}

// The six blanks at the front must go while the single blanks inside the text stay.
TEST(DetectProcessor, BrandTextLosesLeadingBlanks) {
    CannedCpuid cpu = Processor("GenuineIntel", 1, 15, 2, 9);
    cpu.leaves[0x80000000] = {0x80000004, 0, 0, 0};
    SetBrand(cpu, "      Intel(R) Pentium(R) 4 CPU 2.40GHz");
    EXPECT_STREQ("Intel(R) Pentium(R) 4 CPU 2.40GHz", Detect(cpu).brand);
}

// The brand leaves are announced but not listed, so all 48 bytes arrive as zeros and the result
// must be an empty text.
TEST(DetectProcessor, BrandStartingWithZeroIsEmpty) {
    CannedCpuid cpu = Processor("GenuineIntel", 1, 15, 2, 9);
    cpu.leaves[0x80000000] = {0x80000004, 0, 0, 0};
    EXPECT_STREQ("", Detect(cpu).brand);
}

// Each register is read byte by byte from the lowest, EAX first. In the first row 0x43080406 gives
// 0x08 (16 KB L1 code) and 0x43 (512 KB L2), and EBX adds 0x0C (16 KB L1 data). In "third level"
// 0x22 and 0x29 each set an L3 size before 0x8D in EBX replaces it with 3072. Descriptor 0x40
// clears a size already found, L3 on family 15 and L2 on family 6, so its place after the others
// matters.
TEST(DetectProcessor, IntelDescriptorsSetCacheSizes) {
    const struct {
        const char* name;
        std::uint32_t family;
        CpuidRegisters leaf2;
        int l1Code, trace, l1Data, l2, l3;
    } cases[] = {
        // Byte 0 of EAX is the iteration count and is skipped, even when it looks like 0x06.
        {"Pentium III descriptors", 6, {0x43080406, 0x0C, 0, 0}, 16, 0, 16, 512, 0},
        {"Pentium 4 with trace cache", 15, {0x665B5001, 0, 0, 0x007A7000}, 0, 12, 8, 256, 0},
        {"later descriptor of a kind wins", 6, {0x44430001, 0, 0, 0}, 0, 0, 0, 1024, 0},
        {"third level", 15, {0x00292201, 0x8D, 0, 0}, 0, 0, 0, 0, 3072},
        {"0x40 on family 15 clears L3", 15, {0x40422901, 0, 0, 0}, 0, 0, 0, 256, 0},
        {"0x40 on family 6 clears L2", 6, {0x40422901, 0, 0, 0}, 0, 0, 0, 0, 4096},
        {"unknown descriptors ignored", 6, {0x00FFEE01, 0xDD, 0, 0}, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // The highest basic leaf has to be 2, or the descriptors in leaf 2 would not be read.
        CannedCpuid cpu = Processor("GenuineIntel", 2, c.family, 2, 0);
        cpu.leaves[2] = c.leaf2;
        const CpuInfoRecord r = Detect(cpu);
        EXPECT_EQ(c.l1Code, r.l1CodeKb) << c.name;
        EXPECT_EQ(c.trace, r.traceCacheKuops) << c.name;
        EXPECT_EQ(c.l1Data, r.l1DataKb) << c.name;
        EXPECT_EQ(c.l2, r.l2Kb) << c.name;
        EXPECT_EQ(c.l3, r.l3Kb) << c.name;
    }
}

// The L2 size is the upper half of ECX in leaf 0x80000006: 0x02008140 gives 0x0200 = 512 KB. Some
// models override it: AMD model 3 stepping 0 becomes 64, and model 4 with 0x0400 = 1024 becomes
// 256 at stepping 1 but not at stepping 2. Centaur model 7 uses the top byte alone, so 0x40008140
// gives 0x40 = 64 instead of 16384. The two family 5 rows take their L1 sizes by family and model.
TEST(DetectProcessor, OtherVendorsReadTheExtendedCacheLeaves) {
    const struct {
        const char* name;
        const char* vendor;
        std::uint32_t family, model, stepping;
        std::uint32_t ext6Ecx;
        int l1Code, l1Data, l2;
    } cases[] = {
        {"AMD Athlon", "AuthenticAMD", 6, 10, 0, 0x02008140, 64, 32, 512},
        {"AMD model 3 stepping 0", "AuthenticAMD", 6, 3, 0, 0x02008140, 64, 32, 64},
        {"AMD model 4 stepping 1", "AuthenticAMD", 6, 4, 1, 0x04008140, 64, 32, 256},
        {"AMD model 4 stepping 2", "AuthenticAMD", 6, 4, 2, 0x04008140, 64, 32, 1024},
        {"Centaur model 7", "CentaurHauls", 6, 7, 0, 0x40008140, 64, 32, 64},
        {"AMD family 5 fixed table", "AuthenticAMD", 5, 8, 0, 0x00808140, 16, 16, 128},
        {"Cyrix family 5 model 2", "CyrixInstead", 5, 2, 0, 0, 8, 8, 0},
    };
    for (const auto& c : cases) {
        CannedCpuid cpu = Processor(c.vendor, 1, c.family, c.model, c.stepping);
        // A row without an L2 value announces no extended leaf beyond 0x80000000. The L1 answers
        // below are still filled in, so the Cyrix row also proves that they are ignored: it
        // expects 8 and 8, not 64 and 32.
        cpu.leaves[0x80000000] = {c.ext6Ecx ? 0x80000006u : 0x80000000u, 0, 0, 0};
        // The L1 sizes in KB are the top bytes: 0x20 = 32 for data in ECX and 0x40 = 64 for code
        // in EDX.
        cpu.leaves[0x80000005] = {0, 0, 0x20000000, 0x40000000};
        cpu.leaves[0x80000006] = {0, 0, c.ext6Ecx, 0};
        const CpuInfoRecord r = Detect(cpu);
        EXPECT_EQ(c.l1Code, r.l1CodeKb) << c.name;
        EXPECT_EQ(c.l1Data, r.l1DataKb) << c.name;
        EXPECT_EQ(c.l2, r.l2Kb) << c.name;
        EXPECT_EQ(0, r.l3Kb) << c.name;
    }
}

TEST(DetectProcessor, ModelNames) {
    struct Case {
        const char* vendor;
        std::uint32_t family, model, stepping, type;
        int l2;                // via leaf-2 descriptor (Intel) or leaf 0x80000006 (others)
        std::uint32_t brand;   // leaf 1 EBX bits 0-7
        std::uint32_t extEdx;  // leaf 0x80000001 EDX
        std::uint32_t extEbx;  // leaf 0x80000001 EBX
        const char* name;
    };
    // Names are compared exactly, blanks at the end included: family 3 model 9 has no name of its
    // own and keeps just "Intel ". Rows with equal signatures show what else decides. Intel 6/5
    // goes by the L2 size and the type, and AMD family 15 by bit 29 of extEdx. With that bit set,
    // extEbx holds a name index above bit 5 and a number in bits 0 to 5: 0x10A is index 4 with
    // number 10 and gives 3200+, 0x003 is index 0 with number 3 and gives Engineering Sample 3.
    const Case cases[] = {
        {"GenuineIntel", 3, 0, 0, 2, 0, 0, 0, 0, "Intel 386SX/CX/EX"},
        {"GenuineIntel", 3, 9, 0, 0, 0, 0, 0, 0, "Intel "},
        {"GenuineIntel", 4, 8, 0, 0, 0, 0, 0, 0, "Intel DX4"},
        {"GenuineIntel", 5, 4, 0, 1, 0, 0, 0, 0, "Intel Pentium MMX ODP"},
        {"GenuineIntel", 6, 5, 0, 0, 0, 0, 0, 0, "Intel Celeron(Convington)"},
        {"GenuineIntel", 6, 5, 0, 0, 128, 0, 0, 0, "Intel Celeron(Convinton)"},
        {"GenuineIntel", 6, 5, 0, 1, 512, 0, 0, 0, "Intel Pentium II OverDrive"},
        {"GenuineIntel", 6, 5, 0, 0, 512, 0, 0, 0, "Intel Pentium II(Deschutes)"},
        {"GenuineIntel", 6, 5, 0, 0, 1024, 0, 0, 0, "Intel Pentium II Xeon(Deschutes)"},
        {"GenuineIntel", 6, 8, 3, 0, 256, 0, 0, 0, "Intel Pentium III(Coppermine)"},
        {"GenuineIntel", 6, 8, 3, 0, 128, 3, 0, 0, "Intel Pentium III Xeon(Cascades)"},
        {"GenuineIntel", 6, 11, 1, 0, 512, 6, 0, 0, "Intel Mobile Pentium III-M(Tualatin)"},
        {"GenuineIntel", 6, 13, 0, 0, 0, 0, 0, 0, "Intel P6 Family(Unknown)"},
        {"GenuineIntel", 15, 2, 9, 0, 512, 9, 0, 0, "Intel Pentium 4(Northwood)"},
        {"GenuineIntel", 15, 2, 9, 0, 256, 0, 0, 0, "Intel Mobile Celeron(Northwood-256K)"},
        {"GenuineIntel", 15, 1, 0, 0, 128, 0, 0, 0, "Intel Celeron(Willamette-128K)"},
        {"GenuineIntel", 15, 3, 0, 0, 1024, 0, 0, 0, "Intel Pentium 4 HT(Prescott)"},
        {"GenuineIntel", 9, 0, 0, 0, 0, 0, 0, 0, "Intel Unknown Family"},
        {"AuthenticAMD", 5, 13, 0, 0, 128, 0, 0, 0, "AMD K6-2+"},
        {"AuthenticAMD", 5, 13, 0, 0, 256, 0, 0, 0, "AMD K6-III+"},
        {"AuthenticAMD", 6, 6, 2, 0, 256, 0, 1u << 19, 0, "AMD Athlon XP/MP(Palomino)"},
        {"AuthenticAMD", 6, 6, 3, 0, 256, 0, 1u << 19, 0, "AMD Athlon MP(Palomino)"},
        {"AuthenticAMD", 6, 6, 3, 0, 64, 0, 0, 0, "AMD Duron(Palomino)"},
        {"AuthenticAMD", 6, 10, 0, 0, 256, 0, 0, 0, "AMD Athlon XP(Thorton)"},
        {"AuthenticAMD", 15, 4, 0, 0, 512, 0, 0, 0, "AMD Athlon XP(Paris)"},
        {"AuthenticAMD", 15, 4, 0, 0, 512, 0, 1u << 29, 0x10A, "AMD Athlon 64 3200+(Unknown)"},
        {"AuthenticAMD", 15, 5, 0, 0, 1024, 0, 1u << 29, 0x306, "AMD Opteron UP 150(SledgeHammer)"},
        {"AuthenticAMD", 15, 3, 0, 0, 1024, 0, 1u << 29, 0x905, "AMD Athlon 64 FX-29(ClawHammer)"},
        {"AuthenticAMD", 15, 3, 0, 0, 1024, 0, 1u << 29, 0x003,
         "AMD Engineering Sample 3(ClawHammer)"},
        {"AuthenticAMD", 15, 3, 0, 0, 1024, 0, 1u << 29, 0x700, "AMD Hammer(ClawHammer)"},
        {"CentaurHauls", 5, 8, 8, 0, 0, 0, 0, 0, "Centaur WinChip 2A"},
        {"CentaurHauls", 6, 7, 8, 0, 64, 0, 0, 0, "Centaur VIA C3(Ezra)"},
        {"CyrixInstead", 6, 5, 0, 0, 0, 0, 0, 0, "Cyrix VIA Cyrix III(Joshua)"},
        {"UMC UMC UMC ", 4, 2, 0, 0, 0, 0, 0, 0, "UMC U5S (486SX)"},
        {"NexGenDriven", 5, 0, 0, 0, 0, 0, 0, 0, "NexGen Nx586"},
        {"RiseRiseRise", 5, 8, 0, 0, 0, 0, 0, 0, "Rise mP6(iDragon II)"},
        {"SiS SiS SiS ", 5, 0, 0, 0, 0, 0, 0, 0, "SiS 55x"},
        {"Geode by NSC", 4, 4, 0, 0, 0, 0, 0, 0, "NSC Geode GXM/GXLV/GX1"},
        {"Geode by NSC", 5, 4, 0, 0, 0, 0, 0, 0, "NSC Unknown Family"},
        {"Compaq FX!32", 6, 0, 0, 0, 0, 0, 0, 0, "Alpha"},
        {"SomeoneElse!", 6, 0, 0, 0, 0, 0, 0, 0, "Unknown"},
    };
    // An Intel row can use only the L2 sizes listed here, since at() throws for another one. A new
    // size needs its descriptor added first.
    const std::map<int, std::uint8_t> intelL2Descriptor = {
        {0, 0}, {128, 0x41}, {256, 0x42}, {512, 0x43}, {1024, 0x44}};
    for (const Case& c : cases) {
        CannedCpuid cpu = Processor(c.vendor, 2, c.family, c.model, c.stepping, c.type);
        cpu.leaves[1].ebx = c.brand;
        if (std::string(c.vendor) == "GenuineIntel") {
            // Byte 0 is the iteration count and byte 1 the descriptor, so 512 KB becomes 0x4301. A
            // size of 0 leaves descriptor 0, which sets no cache.
            cpu.leaves[2] = {0x01u | (static_cast<std::uint32_t>(intelL2Descriptor.at(c.l2)) << 8),
                             0, 0, 0};
        } else {
            cpu.leaves[0x80000006] = {0, 0, static_cast<std::uint32_t>(c.l2) << 16, 0};
        }
        // The limit covers the L2 leaf but stops short of 0x80000007, so no row can be named as a
        // mobile part through that leaf.
        cpu.leaves[0x80000000] = {0x80000006, 0, 0, 0};
        cpu.leaves[0x80000001] = {0, c.extEbx, 0, c.extEdx};
        // 586 is no Alpha type, so the "Compaq FX!32" row keeps the plain name "Alpha".
        cpu.systemType = 586;
        EXPECT_STREQ(c.name, Detect(cpu).modelName)
            << c.vendor << " " << c.family << "/" << c.model;
    }
}

// The same vendor gave just "Alpha" with type 586. With a type that has a name of its own, that
// name takes the whole field and is not appended to the prefix.
TEST(DetectProcessor, SystemTypeReplacesTheAlphaPrefix) {
    CannedCpuid cpu = Processor("Compaq FX!32", 1, 6, 0, 0);
    cpu.systemType = 21164;
    EXPECT_STREQ("Alpha 21164", Detect(cpu).modelName);
}

// The name comes from the revision in EBX of leaf 0x80860001, readable only if 0x80860000
// announces it. The first row stops one leaf short and gets the unknown family. A leading byte of
// 1 leads to the Crusoe names and 2 to Efficeon, while 0x01040000 matches no entry and leaves the
// prefix alone.
TEST(DetectProcessor, TransmetaReadsItsOwnLeaves) {
    const struct {
        std::uint32_t highest, revision;
        int l2;
        const char* name;
    } cases[] = {
        {0x80860000, 0, 256, "Transmeta Unknown Family"},
        {0x80860001, 0x01010000, 256, "Transmeta Crusoe TM3200"},
        {0x80860001, 0x01030000, 256, "Transmeta Crusoe TM5500"},
        {0x80860001, 0x01030100, 512, "Transmeta Crusoe TM5600"},
        {0x80860001, 0x01040000, 128, "Transmeta "},
        {0x80860001, 0x02000000, 1024, "Transmeta Efficeon (Astro, TM8000)"},
    };
    for (const auto& c : cases) {
        CannedCpuid cpu = Processor("GenuineTMx86", 1, 6, 4, 0);
        cpu.leaves[0x80000000] = {0x80000006, 0, 0, 0};
        cpu.leaves[0x80000006] = {0, 0, static_cast<std::uint32_t>(c.l2) << 16, 0};
        cpu.leaves[0x80860000] = {c.highest, 0, 0, 0};
        cpu.leaves[0x80860001] = {0, c.revision, 0, 0};
        EXPECT_STREQ(c.name, Detect(cpu).modelName) << std::hex << c.revision;
    }
}

// Bit 2 in EDX of leaf 0x80000007 marks the mobile part. The second half lowers just the announced
// limit and keeps the leaf's answer, so the name changes because the leaf is out of range.
TEST(DetectProcessor, MobileAthlonNeedsTheVoltageLeaf) {
    CannedCpuid cpu = Processor("AuthenticAMD", 1, 6, 7, 0);
    cpu.leaves[0x80000000] = {0x80000007, 0, 0, 0};
    cpu.leaves[0x80000007] = {0, 0, 0, 1u << 2};
    EXPECT_STREQ("AMD Mobile Duron(Morgan)", Detect(cpu).modelName);
    cpu.leaves[0x80000000] = {0x80000006, 0, 0, 0};
    EXPECT_STREQ("AMD Duron(Morgan)", Detect(cpu).modelName);
}

TEST(DetectProcessor, RunsOnceAndTheRealProcessorPassesThrough) {
    DetectProcessor();
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // The real instruction is asked directly, so the expected values do not depend on the code
    // being tested. __get_cpuid returns 0 if the leaf is not supported.
    ASSERT_TRUE(__get_cpuid(0, &eax, &ebx, &ecx, &edx));
    char vendor[13] = {};
    std::memcpy(vendor, &ebx, 4);
    std::memcpy(vendor + 4, &edx, 4);
    std::memcpy(vendor + 8, &ecx, 4);
    EXPECT_STREQ(vendor, g_cpuInfo.vendor);
    ASSERT_TRUE(__get_cpuid(1, &eax, &ebx, &ecx, &edx));
    EXPECT_EQ((edx >> 23) & 1, g_cpuInfo.mmx);
    EXPECT_EQ((edx >> 26) & 1, g_cpuInfo.sse2);
    EXPECT_NE('\0', g_cpuInfo.modelName[0]);

    // The start-up clears bytes the settings forbid; a second call must not bring them back.
    const std::uint8_t mmx = g_cpuInfo.mmx;
    // Detection would set this byte again on a processor with MMX, so a 0 that survives the second
    // call shows that nothing ran. The saved value goes back at the end because other tests share
    // the record, and EXPECT_EQ lets that line run even after a failure.
    g_cpuInfo.mmx = 0;
    DetectProcessor();
    EXPECT_EQ(0, g_cpuInfo.mmx);
    g_cpuInfo.mmx = mmx;
}

namespace {

class CannedClock : public ProcessorClockSource {
public:
    std::vector<std::uint64_t> stamps;
    std::int64_t frequency = 0;
    // One value is used up by each QueryCounter call. A test must supply as many as the
    // measurement reads, because front() on an empty vector is undefined.
    std::vector<std::int64_t> counters;
    std::uint32_t now = 1000;
    std::uint32_t slept = 0;
    int stampReads = 0;

    // at() throws when the measurement takes more stamps than the test prepared, so an extra
    // reading cannot go unnoticed.
    std::uint64_t ReadTimeStamp() override { return stamps.at(stampReads++); }
    std::int64_t QueryFrequency() override { return frequency; }
    std::int64_t QueryCounter() override {
        const std::int64_t c = counters.front();
        counters.erase(counters.begin());
        return c;
    }
    void Sleep(std::uint32_t ms) override { slept += ms; }
    // Time moves 100 ms with each reading, the first one giving 1100. A loop that waits for the
    // clock therefore ends without real waiting.
    std::uint32_t NowMs() override { return now += 100; }
};

}  // namespace

// The zeroed record has tsc at 0, and no stamps are prepared, so even one reading would throw.
TEST(MeasureProcessorClock, WithoutTimeStampCounterAnswersZeroWithoutMeasuring) {
    CannedClock clock;
    CpuInfoRecord record = {};
    EXPECT_EQ(0.0, MeasureProcessorClockWith(clock, record));
    EXPECT_EQ(0, clock.stampReads);
    EXPECT_EQ(0.0f, record.clockMhz);
}

// 510,000 ticks at 1,000,000 per second are 0.51 s, and 1,020,000,000 / 0.51 is 2,000,000,000
// cycles per second. Dividing by the requested 0.5 s instead would give 2040 MHz.
TEST(MeasureProcessorClock, PerformanceCounterCorrectsForTheOversleep) {
    CannedClock clock;
    clock.frequency = 1000000;
    // The sleep lasted 510 ms: 1,020,000,000 cycles give 2000 MHz.
    clock.counters = {5000000, 5510000};
    clock.stamps = {0x500000000ull, 0x500000000ull + 1020000000ull};
    CpuInfoRecord record = {};
    record.tsc = 1;
    EXPECT_DOUBLE_EQ(2000.0, MeasureProcessorClockWith(clock, record));
    EXPECT_EQ(500u, clock.slept);
    EXPECT_FLOAT_EQ(2000.0f, record.clockMhz);
}

TEST(MeasureProcessorClock, WithoutPerformanceCounterWaitsOnTheMillisecondClock) {
    CannedClock clock;
    // The low 32 bits wrap between the two readings.
    clock.stamps = {0x1FFFFFFF0ull, 0x1FFFFFFF0ull + 600000000ull};
    CpuInfoRecord record = {};
    record.tsc = 1;
    // 600,000,000 cycles in half a second are 1200 MHz: the factor is 2 for the half second
    // divided by 1,000,000. The product is written out so that it rounds as the measurement's
    // does.
    EXPECT_DOUBLE_EQ(600000000.0 * 0.000002, MeasureProcessorClockWith(clock, record));
    EXPECT_EQ(0u, clock.slept);
    // Starting from 1000, the clock must have been read at least five times, which proves that the
    // wait polled NowMs and did not call Sleep.
    EXPECT_GE(clock.now, 1500u);
}

// Without a performance counter the measurement waits on the program's millisecond clock, the
// one every timing of the program reads.
TEST(MeasureProcessorClock, TheMachinesSourceReadsTheProgramsMillisecondClock) {
    SystemProcessorClock machine;
    // Comparing addresses shows that it is the very same clock object and not another one with
    // equal readings.
    EXPECT_EQ(&SystemClock(), &machine.MillisecondClock());
    testsupport::FakeClock milliseconds(4242);
    SystemProcessorClock source(milliseconds);
    EXPECT_EQ(4242u, source.NowMs());
    // The clock moves on after the source was built, so the source must hold a reference to it and
    // not a value taken at construction.
    milliseconds.AdvanceMs(500);
    EXPECT_EQ(4742u, source.NowMs());
}
