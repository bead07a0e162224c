/*
 * Works out which instruction sets the processor offers and publishes them in CpuFeatureFlags.
 * ComposeCpuFeatureFlags either translates a ready CpuInfoRecord or runs DetectCpuFeatures, which
 * questions a ProcessorProbe step by step and fills a ProcessorIdentity. The hardware probe runs
 * CPUID and one SSE instruction under a temporary exception handler, so a fault becomes a plain
 * failure result. ReadTimeStampCounter depends on the published flags and returns 0 until they
 * include the time-stamp bit.
 */
#include "pixelops/library/cpu_features.h"

#include <windows.h>

#include <cstring>

#include "framework/system/cpu_info.h"

// The two instructions that may fault sit at known addresses, each with a place to resume:
// the vectored handler below moves a faulting thread there, and the routine then reports 0.
extern "C" {
// Both routines return 1 when their instruction ran and 0 when it faulted; out receives eax, ebx,
// ecx and edx in that order.
std::int32_t qmxglGuardedCpuid(std::uint32_t leaf, std::uint32_t* out);
std::int32_t qmxglGuardedSseProbe();
extern char qmxglCpuidSite[];
extern char qmxglCpuidResume[];
extern char qmxglSseSite[];
extern char qmxglSseResume[];
}

// Each site label must stand directly on the instruction that may fault, because the handler
// compares the exception address with it. The CPUID resume path pops the same two registers as the
// normal path, since the fault comes after both pushes. ecx is cleared to ask for sub-leaf 0.
asm(R"(
    .text
    .globl _qmxglGuardedCpuid
    .globl _qmxglCpuidSite
    .globl _qmxglCpuidResume
_qmxglGuardedCpuid:
    pushl %ebx
    pushl %edi
    movl 12(%esp), %eax
    movl 16(%esp), %edi
    xorl %ecx, %ecx
_qmxglCpuidSite:
    cpuid
    movl %eax, (%edi)
    movl %ebx, 4(%edi)
    movl %ecx, 8(%edi)
    movl %edx, 12(%edi)
    movl $1, %eax
    popl %edi
    popl %ebx
    ret
_qmxglCpuidResume:
    xorl %eax, %eax
    popl %edi
    popl %ebx
    ret

    .globl _qmxglGuardedSseProbe
    .globl _qmxglSseSite
    .globl _qmxglSseResume
_qmxglGuardedSseProbe:
_qmxglSseSite:
    xorps %xmm0, %xmm0
    movl $1, %eax
    ret
_qmxglSseResume:
    xorl %eax, %eax
    ret
)");

namespace pixelops {

std::uint32_t CpuFeatureFlags = 0;

namespace {

// A vectored handler sees exceptions from the whole process, so it acts on the two known addresses
// and passes everything else on.
LONG CALLBACK ProbeFaultHandler(EXCEPTION_POINTERS* info) {
    const void* at = info->ExceptionRecord->ExceptionAddress;
    if (at == qmxglCpuidSite) {
        // Changing Eip in the saved context makes the thread continue at the resume label instead
        // of repeating the faulting instruction.
        info->ContextRecord->Eip = reinterpret_cast<DWORD>(qmxglCpuidResume);
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    if (at == qmxglSseSite) {
        info->ContextRecord->Eip = reinterpret_cast<DWORD>(qmxglSseResume);
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

class ScopedProbeHandler {
public:
    // The argument 1 puts this handler ahead of the vectored handlers already registered.
    ScopedProbeHandler() : m_handle(AddVectoredExceptionHandler(1, ProbeFaultHandler)) {}
    ~ScopedProbeHandler() {
        if (m_handle) RemoveVectoredExceptionHandler(m_handle);
    }
    ScopedProbeHandler(const ScopedProbeHandler&) = delete;
    ScopedProbeHandler& operator=(const ScopedProbeHandler&) = delete;

private:
    void* m_handle;  // held: own
};

// Looks at the last four letters of the vendor text, which CPUID leaf 0 returns in ecx:
// "GenuineIntel" ends in "ntel". The bytes compare directly because x86 stores the lowest byte
// first.
std::uint32_t VendorCode(std::uint32_t ecx) {
    static const struct {
        char tail[5];
        std::uint32_t code;
    } kVendors[] = {
        {"ntel", kVendorIntel}, {"cAMD", kVendorAmd},     {"TTER", kVendorAmd},
        {"tead", kVendorCyrix}, {"auls", kVendorCentaur}, {"iven", kVendorNexGen},
        {"Rise", kVendorRise},  {"UMC ", kVendorUmc},     {"Mx86", kVendorTransmeta},
    };
    for (const auto& v : kVendors)
        if (std::memcmp(&ecx, v.tail, 4) == 0) return v.code;
    return kVendorNone;
}

}  // namespace

bool HardwareProcessorProbe::FpuPresent() {
    // Preset to a failing value: without an FPU the store leaves it untouched and the low-byte
    // test fails. After fninit the status is 0 and the control word 0x37F, which masks to 0x3F.
    // The caller's control word is saved first and reloaded last.
    std::uint16_t status = 0xFFFF;
    std::uint16_t control = 0;
    std::uint16_t saved = 0;
    asm volatile(
        "fnstcw %2\n\t"
        "fninit\n\t"
        "fnstsw %0\n\t"
        "fnstcw %1\n\t"
        "fldcw %2"
        : "=m"(status), "=m"(control), "=m"(saved));
    return (status & 0xFF) == 0 && (control & 0x103F) == 0x3F;
}

bool HardwareProcessorProbe::HasCpuid() {
    return EflagsIdBitToggles();
}

bool HardwareProcessorProbe::Cpuid(std::uint32_t leaf, CpuidRegisters& out) {
    std::uint32_t regs[4] = {};
    ScopedProbeHandler handler;
    // On a fault, out keeps its previous contents.
    if (!qmxglGuardedCpuid(leaf, regs)) return false;
    out.eax = regs[0];
    out.ebx = regs[1];
    out.ecx = regs[2];
    out.edx = regs[3];
    return true;
}

bool HardwareProcessorProbe::DivisionKeepsFlags() {
    std::uint32_t flags = 0;
    asm volatile(
        "xorl %%eax, %%eax\n\t"
        "sahf\n\t"
        "movl $5, %%eax\n\t"
        "movb $2, %%cl\n\t"
        "divb %%cl\n\t"
        "lahf\n\t"
        "movzbl %%ah, %0"
        : "=r"(flags)
        :
        : "eax", "ecx", "cc");
    // The flags are cleared before 5 is divided by 2. Bit 1 of the flags byte always reads as 1,
    // so exactly 2 means the division set none of the arithmetic flags.
    return flags == 2;
}

bool HardwareProcessorProbe::SseInstructionRuns() {
    // CPUID reports what the processor has, not whether the operating system has enabled the SSE
    // registers; if it has not, the probe instruction faults.
    ScopedProbeHandler handler;
    return qmxglGuardedSseProbe() != 0;
}

bool DetectCpuFeatures(ProcessorProbe& probe, ProcessorIdentity& id) {
    // Clearing first gives every early return defined contents. Features are stored just before a
    // successful return, so after a failed CPUID they remain 0.
    std::memset(&id, 0, sizeof id);
    if (!probe.FpuPresent()) return true;
    std::uint32_t word = kCpuFpu;
    if (!probe.HasCpuid()) {
        // The 4 goes into the low bits that otherwise hold the CPUID family, marking a processor
        // without CPUID as family 4.
        word |= (probe.DivisionKeepsFlags() ? kVendorCyrix : kVendorIntel) | 4;
        id.features = word;
        return true;
    }
    CpuidRegisters leaf0, leaf1, ext0;
    if (!probe.Cpuid(0, leaf0)) return false;
    CopyVendorText(leaf0, id.vendor);
    word |= VendorCode(leaf0.ecx);
    if (!probe.Cpuid(1, leaf1)) return false;
    id.signature = leaf1.eax;
    id.leaf1Ebx = leaf1.ebx;
    // Bits 8 to 11 of the signature: 0x673 gives 6. The extended family field is not added.
    const std::uint32_t family = (leaf1.eax >> 8) & 15;
    word |= family;
    if (family == 4) {
        id.features = word;
        return true;
    }
    if (!probe.Cpuid(0x80000000, ext0)) return false;
    // Leaf 0x80000000 returns the highest extended leaf, so the later ones are read only when it
    // covers them.
    if (ext0.eax >= 0x80000001) {
        CpuidRegisters ext1;
        if (!probe.Cpuid(0x80000001, ext1)) return false;
        if (CpuidBit(ext1.edx, 31)) word |= kCpu3DNow;
        if (CpuidBit(ext1.edx, 15)) word |= kCpuCmov;
        if (CpuidBit(ext1.edx, 30)) word |= kCpu3DNowExt;
        if (CpuidBit(ext1.edx, 22)) word |= kCpuMmxExt;
    }
    if (CpuidBit(leaf1.edx, 23)) word |= kCpuMmx;
    if (CpuidBit(leaf1.edx, 15)) word |= kCpuCmov;
    // SSE brings the MMX extensions with it, so one bit sets both flags.
    if (CpuidBit(leaf1.edx, 25)) word |= kCpuSse | kCpuMmxExt;
    if (CpuidBit(leaf1.edx, 26)) word |= kCpuSse2;
    if (CpuidBit(leaf1.edx, 4)) word |= kCpuTimeStamp;
    // Three leaves of 16 bytes each fill the brand text at offsets 0, 16 and 32.
    if (ext0.eax >= 0x80000004) {
        for (std::uint32_t i = 0; i < 3; ++i) {
            CpuidRegisters b;
            if (!probe.Cpuid(0x80000002 + i, b)) return false;
            CopyBrandText(b, id.brand + 16 * i);
        }
    }
    id.features = word;
    return true;
}

std::uint32_t FeatureBitsOfRecord(const CpuInfoRecord& r) {
    std::uint32_t bits = 0;
    if (r.fpu) bits |= kCpuFpu;
    if (r.mmx) bits |= kCpuMmx;
    if (r.amd3DNow) bits |= kCpu3DNow;
    if (r.sse) bits |= kCpuSse;
    if (r.cmov) bits |= kCpuCmov;
    if (r.amd3DNowExt) bits |= kCpu3DNowExt;
    if (r.mmxExt || r.amdMmxExt) bits |= kCpuMmxExt;
    if (r.sse2) bits |= kCpuSse2;
    if (r.tsc) bits |= kCpuTimeStamp;
    return bits;
}

bool ComposeCpuFeatureFlags(const CpuInfoRecord* record, ProcessorProbe& probe) {
    if (record) {
        // The record's bits are added to those already set, and no vendor or family is filled in;
        // the detection path below replaces the whole word.
        CpuFeatureFlags |= FeatureBitsOfRecord(*record);
        return true;
    }
    ProcessorIdentity identity;
    if (!DetectCpuFeatures(probe, identity)) return false;
    // SSE2 goes too, as it needs the same registers. The MMX extensions stay, since they work on
    // MMX registers.
    if ((identity.features & kCpuSse) && !probe.SseInstructionRuns())
        identity.features &= ~(kCpuSse | kCpuSse2);
    CpuFeatureFlags = identity.features;
    return true;
}

std::uint64_t ReadTimeStampCounter() {
    if (!(CpuFeatureFlags & kCpuTimeStamp)) return 0;
    std::uint32_t low, high;
    asm volatile("rdtsc" : "=a"(low), "=d"(high));
    // Widening before the shift keeps the high half, which a 32-bit shift by 32 could not.
    return (std::uint64_t{high} << 32) | low;
}

}  // namespace pixelops
