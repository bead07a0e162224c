/*
 * Identifies the processor from CPUID and measures its clock rate, filling one CpuInfoRecord.
 * Detection reads the leaves the processor reports, splits the signature into family, model and
 * stepping, works out the cache sizes, and only then picks a model name, because many names depend
 * on the cache sizes. The clock measurement counts time stamp ticks over about half a second and
 * needs the record's tsc flag, so detection must come first. The global entry points each do their
 * work once and keep the result in g_cpuInfo; the functions they call take their sources as
 * parameters and can run on any record.
 */
#include "framework/system/cpu_info.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

// Starts zeroed, and detection relies on that: a cache size or brand text that no rule sets keeps
// its zero.
CpuInfoRecord g_cpuInfo = {};
bool g_cpuDetected = false;
bool g_cpuClockMeasured = false;

namespace {

// What the model-name rules look at beyond the record itself.
struct Signature {
    // The two maxima are the highest leaves the processor answers. Every standard or extended leaf
    // above 0 is queried only after a check against them, apart from 0x80000000, which supplies
    // the second one.
    std::uint32_t maxBasic = 0;
    std::uint32_t maxExtended = 0;
    // Leaf 1 EAX bits 20-27, kept apart and not added to the record's family, so the family rules
    // below compare against the 4-bit base value.
    std::uint32_t extendedFamily = 0;
    // Leaf 1 EBX bits 0-7. Intel parts that share family and model are told apart by this number
    // together with the cache sizes.
    std::uint32_t brandIndex = 0;
    std::uint32_t brandId12 = 0;  // leaf 0x80000001 EBX bits 0-11
    bool multiprocessor = false;  // leaf 0x80000001 EDX bit 19
    bool longMode = false;        // leaf 0x80000001 EDX bit 29
    bool mobile = false;          // leaf 0x80000007 EDX bit 2
};

// Translates one descriptor byte of leaf 2 into the single cache size it stands for. Unlisted
// codes change nothing, and if two bytes describe the same cache the later one wins. The family
// must already be in the record, since code 0x40 depends on it.
void StoreIntelDescriptor(std::uint8_t code, CpuInfoRecord& r) {
    switch (code) {
        case 0x06: r.l1CodeKb = 8; break;
        case 0x08:
        case 0x15:
        case 0x77: r.l1CodeKb = 16; break;
        case 0x30: r.l1CodeKb = 32; break;
        case 0x0A:
        case 0x66: r.l1DataKb = 8; break;
        case 0x0C:
        case 0x10:
        case 0x67: r.l1DataKb = 16; break;
        case 0x2C:
        case 0x68: r.l1DataKb = 32; break;
        case 0x70: r.traceCacheKuops = 12; break;
        case 0x71: r.traceCacheKuops = 16; break;
        case 0x72: r.traceCacheKuops = 32; break;
        case 0x1A: r.l2Kb = 96; break;
        case 0x39:
        case 0x3B:
        case 0x41:
        case 0x79:
        case 0x81: r.l2Kb = 128; break;
        case 0x3C:
        case 0x42:
        case 0x7A:
        case 0x7E:
        case 0x82: r.l2Kb = 256; break;
        case 0x43:
        case 0x7B:
        case 0x83:
        case 0x86: r.l2Kb = 512; break;
        case 0x44:
        case 0x7C:
        case 0x84:
        case 0x87: r.l2Kb = 1024; break;
        case 0x45:
        case 0x85: r.l2Kb = 2048; break;
        case 0x22: r.l3Kb = 512; break;
        case 0x23: r.l3Kb = 1024; break;
        case 0x25:
        case 0x88: r.l3Kb = 2048; break;
        case 0x29:
        case 0x89: r.l3Kb = 4096; break;
        case 0x8A: r.l3Kb = 8192; break;
        case 0x8D: r.l3Kb = 3072; break;
        // This code means that a cache level is absent: the third level on family 15, the second
        // level on the others. For a family 6 part it therefore leads to the Celeron name that
        // requires l2Kb to be 0.
        case 0x40:
            if (r.family == 15)
                r.l3Kb = 0;
            else
                r.l2Kb = 0;
            break;
        default: break;
    }
}

// Fills the cache sizes by one of three routes: descriptor bytes for Intel, a small table for
// family 5 of other vendors, and the extended cache leaves for the rest. It needs vendor, family,
// model and stepping in the record, and must run before the name is built.
void DetectCaches(CpuidSource& source, const Signature& sig, const CpuidRegisters& leaf2,
                  CpuInfoRecord& r) {
    const std::string vendor = r.vendor;
    if (vendor == "GenuineIntel") {
        const std::uint32_t regs[4] = {leaf2.eax, leaf2.ebx, leaf2.ecx, leaf2.edx};
        // Starts at 1 because the lowest byte of EAX is a count of how often to query the leaf,
        // not a descriptor. Index 5, for example, is register 5 / 4 = 1 (EBX), shifted by 8 * 1
        // bits, so its second byte. Zero bytes are empty slots.
        for (int i = 1; i < 16; ++i) {
            const std::uint8_t code = static_cast<std::uint8_t>(regs[i / 4] >> (8 * (i % 4)));
            if (code != 0) StoreIntelDescriptor(code, r);
        }
        return;
    }
    // These parts return before leaf 0x80000005 is looked at, so their first-level sizes come from
    // this table alone. Models above 8 keep the first-level sizes the record came with.
    if (r.family == 5) {
        if (r.model == 4 || r.model == 8) {
            r.l1CodeKb = 16;
            r.l1DataKb = 16;
        } else if (r.model <= 7) {
            r.l1CodeKb = 8;
            r.l1DataKb = 8;
        }
        // The fixed table has no second level; the K6-2+ and K6-III+ names need it, and those
        // processors report it through the extended cache leaf.
        if (sig.maxExtended >= 0x80000006)
            r.l2Kb = static_cast<std::int32_t>(source.Query(0x80000006).ecx >> 16);
        return;
    }
    if (sig.maxExtended >= 0x80000005) {
        const CpuidRegisters l1 = source.Query(0x80000005);
        // The top byte of each register is the size in KB: 0x40 in EDX bits 24-31 gives 64 KB of
        // code cache.
        r.l1CodeKb = static_cast<std::int32_t>(l1.edx >> 24);
        r.l1DataKb = static_cast<std::int32_t>(l1.ecx >> 24);
    }
    if (sig.maxExtended >= 0x80000006) {
        const std::uint32_t ecx = source.Query(0x80000006).ecx;
        // These models hold the second-level size in the top 8 bits instead of the top 16, so the
        // general shift below would mix in other fields. A top byte of 0x40 means 64 KB here.
        if (vendor == "CentaurHauls" && r.family == 6 && (r.model == 7 || r.model == 8)) {
            r.l2Kb = static_cast<std::int32_t>(ecx >> 24);
        } else if (vendor == "AuthenticAMD" && r.family == 6 && r.model == 3 && r.stepping == 0) {
            r.l2Kb = 64;
        } else if (vendor == "AuthenticAMD" && r.family == 6 && r.model == 4 && r.stepping <= 1) {
            r.l2Kb = 256;
        } else {
            // The size in KB is the upper half of ECX: 0x0200 there gives 512.
            r.l2Kb = static_cast<std::int32_t>(ecx >> 16);
        }
    }
}

// Returns the name without the vendor prefix. Within a case the order of the tests matters, as a
// later line assumes that the earlier ones did not match. An empty result leaves only the prefix
// in the model name.
const char* IntelName(const CpuInfoRecord& r, const Signature& sig) {
    const int model = r.model, type = r.type, l2 = r.l2Kb, brand = static_cast<int>(sig.brandIndex);
    const bool ht = r.hyperThreading != 0;
    switch (r.family) {
        case 3:
            if (model == 0 && type == 0) return "386DX";
            if (model == 0 && type == 2) return "386SX/CX/EX";
            if ((model == 0 || model == 1) && type == 4) return "386SL";
            if (model == 4 && type == 0) return "RapidCAD coprocessor";
            return "";
        case 4:
            switch (model) {
                case 0:
                case 1: return "486DX";
                case 2: return "486SX";
                case 3: return "486DX2";
                case 4: return "486SL";
                case 5: return "SX2";
                case 7: return "LightbackEnhanced DX2";
                case 8: return "DX4";
                case 9: return "486DX4(WB)";
                default: return "486 Family(Unknown)";
            }
        case 5:
            switch (model) {
                case 0:
                case 3: return "Pentium";
                case 1:
                case 2: return type == 1 ? "Pentium ODP" : "Pentium";
                case 4: return type == 1 ? "Pentium MMX ODP" : "Pentium with MMX(P55C)";
                case 5: return "Pentium(DX4 ODP)";
                case 6: return "Pentium(P5 ODP)";
                case 7: return "Mobile Pentium(P54C)";
                case 8: return "Mobile Pentium MMX(low voltage P55)";
                default: return "Pentium Family(Unknown)";
            }
        case 6:
            switch (model) {
                case 0: return "Pentium Pro(A-step sample)";
                case 1: return "Pentium Pro";
                case 3: return type == 1 ? "Pentium MMX ODP" : "Pentium II(Klamath)";
                case 4: return "ODP";
                case 5:
                    // Family 6 model 5 is split by second-level size alone: 0 and anything below
                    // 512 KB are Celerons, 512 is the Pentium II and more is the Xeon.
                    if (l2 == 0) return "Celeron(Convington)";
                    if (l2 > 512) return "Pentium II Xeon(Deschutes)";
                    if (l2 == 512)
                        return type == 1 ? "Pentium II OverDrive" : "Pentium II(Deschutes)";
                    return "Celeron(Convinton)";
                case 6:
                    // The mobile Dixon parts share this model number with the Mendocino, so both
                    // the stepping and the cache size have to match before one of their names is
                    // used.
                    if ((r.stepping == 10 || r.stepping == 13) && l2 == 256)
                        return "Mobile Pentium II(Dixon)";
                    if ((r.stepping == 10 || r.stepping == 13) && l2 == 128)
                        return "Mobile Celeron(Dixon-128K)";
                    return "Celeron(Mendocino)";
                case 7: return brand == 3 ? "Pentium III Xeon(Tanner)" : "Pentium III(Katmai)";
                case 8:
                    if (brand == 3) return "Pentium III Xeon(Cascades)";
                    return l2 == 256 ? "Pentium III(Coppermine)" : "Celeron(Coppermine-128K)";
                case 9: return l2 == 1024 ? "Mobile Pentium M(Banias)" : "Mobile Celeron(Banias)";
                case 10: return "Pentium III Xeon(Cascades)";
                case 11:
                    // The two mobile brands are tested before the cache size; otherwise a mobile
                    // part with 512 KB would be named Pentium III-S.
                    if (brand == 6) return "Mobile Pentium III-M(Tualatin)";
                    if (brand == 7) return "Mobile Celeron(Tualatin)";
                    if (l2 == 512) return "Pentium III-S(Tualatin)";
                    if (brand == 4) return "Pentium III(Tualatin)";
                    return "Celeron(Tualatin)";
                case 12: return "Mobile Pentium M(Dothan)";
                default: return "P6 Family(Unknown)";
            }
        case 7: return "Itanium(Merced)";
        case 15:
            // Has to precede the model switch, because the Itanium 2 has the same base family, 15,
            // as the Pentium 4 and differs only in the extended family.
            if (sig.extendedFamily == 1) return "Itanium 2(McKinley)";
            switch (model) {
                case 0:
                case 1:
                    if (brand == 12) return "Xeon MP(Foster MP)";
                    if (brand == 14) return "Xeon(Foster)";
                    return l2 == 512 ? "Pentium 4(Willamette)" : "Celeron(Willamette-128K)";
                case 2:
                    if (brand == 12) return "Xeon MP(Gallatin)";
                    if (brand == 11) return r.l3Kb > 0 ? "Xeon(Gallatin)" : "Xeon(Prestonia)";
                    // For brand 9 a third-level cache marks the Extreme Edition; without one, the
                    // hyper-threading flag decides between the two Northwood names.
                    if (brand == 9) {
                        if (r.l3Kb > 0) return "Pentium 4 Extreme Edition(Gallatin)";
                        return ht ? "Pentium 4 HT(Northwood)" : "Pentium 4(Northwood)";
                    }
                    if (brand == 14)
                        return ht ? "Mobile Pentium 4 HT(Northwood)"
                                  : "Mobile Pentium 4-M(Northwood)";
                    // Reached only by brands other than 9, 11, 12 and 14. A size of 256 KB settles
                    // the name before brand 15 is looked at, which then only separates 512 KB from
                    // the rest.
                    if (l2 == 256) return "Mobile Celeron(Northwood-256K)";
                    if (brand == 15)
                        return l2 == 512 ? "Mobile Pentium 4-M ES(Northwood)"
                                         : "Mobile Celeron(Northwood-128K)";
                    return "Celeron(Northwood-128K)";
                case 3: return "Pentium 4 HT(Prescott)";
                default: return "Pentium 4 Family(Unknown)";
            }
        default: return "Unknown Family";
    }
}

// Family 15: the Athlon 64 and Opteron line, named from the brand id with its model number.
std::string HammerName(const CpuInfoRecord& r, const Signature& sig) {
    // A family 15 part without the long mode bit is not a 64-bit model, so its brand id is not
    // interpreted.
    if (!sig.longMode) return "Athlon XP(Paris)";
    // The low 8 bits of the brand id carry the number and the 4 bits above them select the product
    // line.
    const unsigned n = sig.brandId12 & 0xFF;
    char number[32] = "";
    std::string name;
    switch (sig.brandId12 >> 8) {
        case 0:
            name = "Engineering Sample";
            std::snprintf(number, sizeof number, " %u", n);
            break;
        case 1:
            name = "Athlon 64";
            // The rating is n + 22 hundreds: brand id 0x10A has n = 10 and gives "Athlon 64
            // 3200+".
            std::snprintf(number, sizeof number, " %u00+", n + 22);
            break;
        case 2:
            name = "Mobile Athlon 64";
            std::snprintf(number, sizeof number, " %u00+", n + 22);
            break;
        case 3:
            name = "Opteron UP 1";
            // The digits continue the series digit that ends the name: n = 1 gives 2 * 1 + 38 =
            // 40, so "Opteron UP 1" becomes "Opteron UP 140".
            std::snprintf(number, sizeof number, "%u", 2 * n + 38);
            break;
        case 4:
            name = "Opteron DP 2";
            std::snprintf(number, sizeof number, "%u", 2 * n + 38);
            break;
        case 5:
            name = "Opteron MP 8";
            std::snprintf(number, sizeof number, "%u", 2 * n + 38);
            break;
        case 9:
            name = "Athlon 64 FX-";
            // An n of 27 gives 51, so "Athlon 64 FX-51".
            std::snprintf(number, sizeof number, "%u", n + 24);
            break;
        default: name = "Hammer"; break;
    }
    name += number;
    if (r.model < 4)
        name += "(ClawHammer)";
    else if (r.model == 5)
        name += "(SledgeHammer)";
    else
        name += "(Unknown)";
    return name;
}

// Returns a std::string because the family 15 names are composed at run time, while the other
// branches return fixed text. The cache size must be known: it separates the Duron from the Athlon
// and the K6-2+ from the K6-III+.
std::string AmdName(const CpuInfoRecord& r, const Signature& sig) {
    const int model = r.model, l2 = r.l2Kb;
    switch (r.family) {
        case 4:
            switch (model) {
                case 3: return "486DX2/DX4 (2xWT)";
                case 7: return "486DX2/DX2 (2xWB)";
                case 8: return "486DX4/5x86 (3xWT)";
                case 9: return "486DX4 SV8B (3xWB)";
                case 14: return "5x86 (4xWT)";
                case 15: return "5x86 (4xWB)";
                default: return "486 Family(Unknown)";
            }
        case 5:
            switch (model) {
                case 0:
                case 1:
                case 2:
                case 3: return "K5";
                case 6:
                case 7: return "K6";
                case 8: return "K6-2(Chompers)";
                case 9: return "K6-III(Sharptooth)";
                case 13:
                    if (l2 == 128) return "K6-2+";
                    if (l2 == 256) return "K6-III+";
                    return "K6 Family(Unknown)";
                default: return "K5/K6 Family(Unknown)";
            }
        case 6:
            switch (model) {
                case 1: return "Athlon(K7)";
                case 2: return "Athlon(K75)";
                case 3: return "Duron(Spitfire)";
                case 4: return "Athlon(ThunderBird)";
                case 6:
                    // The mobile bit is tested first, since a mobile part may have either cache
                    // size. The desktop names then go by cache size, and only a full-size part is
                    // checked for the multiprocessor bit.
                    if (sig.mobile)
                        return l2 >= 256 ? "Mobile Athlon 4(Palomino)" : "Mobile Duron(Palomino)";
                    if (l2 < 256) return "Duron(Palomino)";
                    if (!sig.multiprocessor) return "Athlon XP(Palomino)";
                    // Among multiprocessor parts, steppings up to 2 are shared by both lines and
                    // cannot be told apart here, hence the double name.
                    return r.stepping <= 2 ? "Athlon XP/MP(Palomino)" : "Athlon MP(Palomino)";
                case 7: return sig.mobile ? "Mobile Duron(Morgan)" : "Duron(Morgan)";
                case 8:
                    if (l2 < 256) return "Duron(Applebred)";
                    if (sig.mobile) return "Mobile Athlon XP-M(Thoroughbred)";
                    return sig.multiprocessor ? "Athlon MP(Thoroughbred)"
                                              : "Athlon XP(Thoroughbred)";
                case 10:
                    if (l2 < 512) return "Athlon XP(Thorton)";
                    if (sig.mobile) return "Mobile Athlon XP-M(Barton)";
                    return sig.multiprocessor ? "Athlon MP(Barton)" : "Athlon XP(Barton)";
                default: return "Athlon Family(Unknown)";
            }
        case 15: return HammerName(r, sig);
        default: return "Unknown Family";
    }
}

// Handles the vendors of the table in BuildModelName that have no function of their own. The
// strings are compared whole, trailing spaces included, as the CPUID vendor text is always 12
// characters. A vendor added to that table needs a branch here too, or its name will be the prefix
// alone.
const char* OtherVendorName(const std::string& vendor, const CpuInfoRecord& r) {
    const int family = r.family, model = r.model, stepping = r.stepping;
    if (vendor == "UMC UMC UMC ") {
        if (family != 4) return "Unknown Family";
        if (model == 1) return "U5D (486DX)";
        if (model == 2) return "U5S (486SX)";
        return "486 Family(Unknown)";
    }
    if (vendor == "CyrixInstead") {
        if (family == 4)
            return model == 4 ? "MediaGX/GXm/GXi" : model == 9 ? "5x86" : "5x86 Family(Unknown)";
        if (family == 5) {
            if (model == 0 || model == 2) return "6x86 / 6x86L";
            return model == 4 ? "MediaGX-MMX" : "6x86 Family(Unknown)";
        }
        if (family == 6) {
            if (model == 0) return "6x86MX / M-II";
            return model == 5 ? "VIA Cyrix III(Joshua)" : "6x86MX / M-II Family(Unknown)";
        }
        return "Unknown Family";
    }
    if (vendor == "NexGenDriven") {
        if (family == 5) return "Nx586";
        return family == 6 ? "Nx686" : "Unknown Family";
    }
    if (vendor == "CentaurHauls") {
        if (family == 5) {
            switch (model) {
                case 4: return "WinChip C6";
                case 8:
                    if (stepping >= 7 && stepping <= 9) return "WinChip 2A";
                    if (stepping >= 10) return "WinChip 2B";
                    return "WinChip 2";
                case 9: return "WinChip 3";
                default: return "IDT C6 Family(Unknown)";
            }
        }
        if (family == 6) {
            switch (model) {
                case 6: return "VIA Cyrix III(Samuel)";
                case 7: return stepping <= 7 ? "VIA C3(Samuel2)" : "VIA C3(Ezra)";
                case 8: return "VIA C3(Ezra-T)";
                case 9: return "VIA C3(Nehemiah)";
                default: return "VIA C3 Family(Unknown)";
            }
        }
        return "Unknown Family";
    }
    if (vendor == "RiseRiseRise") {
        if (family != 5) return "Unknown Family";
        if (model == 0 || model == 2) return "mP6(iDragon)";
        return (model == 8 || model == 9) ? "mP6(iDragon II)" : "mP6 Family(Unknown)";
    }
    if (vendor == "SiS SiS SiS ") return family == 5 ? "55x" : "Unknown Family";
    if (vendor == "Geode by NSC") {
        if (family != 4) return "Unknown Family";
        return model == 4 ? "Geode GXM/GXLV/GX1" : "Geode CPU(Unknown)";
    }
    return "";
}

// Names the part from the vendor's own leaf range at 0x80860000 instead of family and model. The
// first query returns the highest leaf of that range, so the revision is read only if leaf
// 0x80860001 exists.
const char* TransmetaName(CpuidSource& source, const CpuInfoRecord& r) {
    if (source.Query(0x80860000).eax < 0x80860001) return "Unknown Family";
    const std::uint32_t revision = source.Query(0x80860001).ebx;
    const int l2 = r.l2Kb;
    switch (revision >> 16) {
        case 0x0101: return "Crusoe TM3200";
        case 0x0102: return "Crusoe TM5400";
        case 0x0103:
            // The upper half of the revision selects the group and bits 8-15 split group 0x0103.
            // For example, 0x01030000 with 512 KB of second-level cache is a TM5800, and
            // 0x01030200 with the same cache is a TM5600.
            if (((revision >> 8) & 0xFF) == 0) return l2 == 256 ? "Crusoe TM5500" : "Crusoe TM5800";
            return l2 == 256 ? "Crusoe TM5400" : "Crusoe TM5600";
        case 0x0104:
            if (l2 == 256) return "Crusoe TM5500";
            return l2 == 512 ? "Crusoe TM5800" : "";
        case 0x0105: return l2 == 256 ? "Crusoe TM5500" : "Crusoe TM5800";
        default: return l2 == 1024 ? "Efficeon (Astro, TM8000)" : "Unknown Family";
    }
}

// Maps the processor type number that Windows reports to a name. Null for an unlisted type, such
// as 586, tells the caller to keep the name it already has.
const char* SystemTypeName(std::uint32_t type) {
    switch (type) {
        case 103: return "SH3";
        case 104: return "SH4";
        case 386: return "Intel 386";
        case 486: return "Intel 486";
        case 601: return "PowerPC 601";
        case 603: return "PowerPC 603";
        case 604: return "PowerPC 604";
        case 620: return "PowerPC 620";
        case 1824: return "ARM 720";
        case 2000: return "MIPS R2000";
        case 2080: return "ARM 820";
        case 2336: return "ARM 920";
        case 2577: return "StrongARM";
        case 3000: return "MIPS R3000";
        case 4000: return "MIPS R4000";
        case 10003: return "HITACHI SH3";
        case 10004: return "HITACHI SH3E";
        case 10005: return "HITACHI SH4";
        case 21064: return "Alpha 21064";
        case 21066: return "Alpha 21066";
        case 21164: return "Alpha 21164";
        case 70001: return "ARM 7TDMI";
        default: return nullptr;
    }
}

// Joins the vendor prefix to a name chosen by that vendor's rules. If no vendor in the table
// matches, which includes an empty vendor text, the system's processor type is used instead. The
// record's cache sizes and hyper-threading flag must be final by now.
std::string BuildModelName(CpuidSource& source, const Signature& sig, const CpuInfoRecord& r) {
    static const struct {
        const char* vendor;
        const char* prefix;
    } kVendors[] = {
        {"GenuineIntel", "Intel "}, {"AuthenticAMD", "AMD "},       {"UMC UMC UMC ", "UMC "},
        {"CyrixInstead", "Cyrix "}, {"NexGenDriven", "NexGen "},    {"CentaurHauls", "Centaur "},
        {"RiseRiseRise", "Rise "},  {"GenuineTMx86", "Transmeta "}, {"SiS SiS SiS ", "SiS "},
        {"Geode by NSC", "NSC "},
    };
    const std::string vendor = r.vendor;
    std::string name;
    bool bySystemType = true;
    for (const auto& v : kVendors) {
        if (vendor != v.vendor) continue;
        name = v.prefix;
        bySystemType = false;
        if (vendor == "GenuineIntel")
            name += IntelName(r, sig);
        else if (vendor == "AuthenticAMD")
            name += AmdName(r, sig);
        else if (vendor == "GenuineTMx86")
            name += TransmetaName(source, r);
        else
            name += OtherVendorName(vendor, r);
        break;
    }
    if (bySystemType) {
        // These two vendor texts belong to x86 emulators, so the host processor is named. The
        // general name stands unless the system type gives a more exact one.
        if (vendor == "Compaq FX!32")
            name = "Alpha";
        else if (vendor == "ConnectixCPU")
            name = "PowerPC";
        if (const char* system = SystemTypeName(source.SystemProcessorType())) name = system;
    }
    // Only the system-type route can get here with an empty name, because a matching vendor row
    // has already put its prefix in.
    if (name.empty()) name = "Unknown";
    return name;
}

// Cuts the text to fit and always terminates it, so size must be at least 1. A 10-byte buffer
// takes at most 9 characters.
void CopyText(char* out, std::size_t size, const std::string& text) {
    const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

}  // namespace

std::uint64_t SystemProcessorClock::ReadTimeStamp() {
    std::uint32_t lo = 0, hi = 0;
    // The counter arrives split over EDX (high) and EAX (low). Without volatile the compiler could
    // merge two reads into one, as the statement has no inputs, and the measured difference would
    // be zero.
    asm volatile("rdtsc" : "=a"(lo), "=d"(hi));
    return (static_cast<std::uint64_t>(hi) << 32) | lo;
}

// The leading :: selects the Windows function; without it the method would call itself.
void SystemProcessorClock::Sleep(std::uint32_t ms) { ::Sleep(ms); }

// Fills the record from any CPUID source, without touching the globals. It does not clear the
// record first, so pass a zeroed one: sizes and brand text that nothing sets keep their old
// content. Signature fields come first, then caches, then the name, each step using the one
// before.
void DetectProcessorFrom(CpuidSource& source, CpuInfoRecord& r) {
    Signature sig;
    CpuidRegisters leaf1, leaf2, ext1;
    char brandChars[48] = {};
    if (source.HasCpuid()) {
        const CpuidRegisters leaf0 = source.Query(0);
        sig.maxBasic = leaf0.eax;
        CopyVendorText(leaf0, r.vendor);
        r.vendor[12] = '\0';
        // A highest leaf of 0 means that leaf 1, with the signature and feature bits, does not
        // exist.
        if (sig.maxBasic != 0) {
            leaf1 = source.Query(1);
            if (sig.maxBasic >= 2) leaf2 = source.Query(2);
            sig.maxExtended = source.Query(0x80000000).eax;
            if (sig.maxExtended >= 0x80000001) {
                ext1 = source.Query(0x80000001);
                sig.brandId12 = ext1.ebx & 0xFFF;
                sig.multiprocessor = CpuidBit(ext1.edx, 19);
                sig.longMode = CpuidBit(ext1.edx, 29);
            }
            if (sig.maxExtended >= 0x80000004) {
                // The brand text is 48 characters in three leaves of 16 each, at offsets 0, 16 and
                // 32. It is fetched only if the last of them, 0x80000004, is available.
                for (std::uint32_t i = 0; i < 3; ++i)
                    CopyBrandText(source.Query(0x80000002 + i), brandChars + 16 * i);
                if (sig.maxExtended >= 0x80000007)
                    sig.mobile = CpuidBit(source.Query(0x80000007).edx, 2);
            }
        }
    }
    // An EAX of 0x0F29 splits into type 0, family 15, model 2 and stepping 9.
    r.type = static_cast<std::uint8_t>((leaf1.eax >> 12) & 3);
    r.family = static_cast<std::uint8_t>((leaf1.eax >> 8) & 15);
    r.model = static_cast<std::uint8_t>((leaf1.eax >> 4) & 15);
    r.stepping = static_cast<std::uint8_t>(leaf1.eax & 15);
    sig.extendedFamily = (leaf1.eax >> 20) & 0xFF;
    sig.brandIndex = leaf1.ebx & 0xFF;
    // The feature bit alone is not enough: bits 16-23 of EBX, the number of logical processors,
    // must also be at least 2, since the bit can be set on a part that has just one.
    r.hyperThreading = (CpuidBit(leaf1.edx, 28) && ((leaf1.ebx >> 16) & 0xFF) >= 2) ? 1 : 0;

    DetectCaches(source, sig, leaf2, r);
    if (brandChars[0] != 0) {
        // Some processors pad the brand on the left with spaces. With 6 of them, 42 characters are
        // copied and the terminator goes to index 42; with none, it goes to index 48, so the
        // record's field must hold 49 bytes. A text of spaces alone becomes empty.
        int start = 0;
        while (start < 48 && brandChars[start] == ' ') ++start;
        std::memcpy(r.brand, brandChars + start, 48 - start);
        r.brand[48 - start] = '\0';
    }
    CopyText(r.modelName, sizeof r.modelName, BuildModelName(source, sig, r));

    r.fpu = CpuidBit(leaf1.edx, 0);
    r.tsc = CpuidBit(leaf1.edx, 4);
    r.cmov = CpuidBit(leaf1.edx, 15);
    r.mmx = CpuidBit(leaf1.edx, 23);
    r.sse = CpuidBit(leaf1.edx, 25);
    r.sse2 = CpuidBit(leaf1.edx, 26);
    r.sse3 = CpuidBit(leaf1.ecx, 0);
    r.amdMmxExt = CpuidBit(ext1.edx, 22);
    r.amd3DNow = CpuidBit(ext1.edx, 31);
    r.amd3DNowExt = CpuidBit(ext1.edx, 30);
    // SSE includes the extra MMX instructions, which some AMD processors without SSE announce by a
    // bit of their own, so either flag is enough.
    r.mmxExt = (r.sse || r.amdMmxExt) ? 1 : 0;
}

// Only the first call queries the processor; later ones leave g_cpuInfo as it is.
void DetectProcessor() {
    if (g_cpuDetected) return;
    g_cpuDetected = true;
    HardwareCpuid cpu;
    DetectProcessorFrom(cpu, g_cpuInfo);
}

// Returns the clock rate in MHz and stores it in the record. Without a time stamp counter it
// returns 0 and leaves the record alone, because the rdtsc instruction would fault. The call takes
// about half a second.
double MeasureProcessorClockWith(ProcessorClockSource& clock, CpuInfoRecord& record) {
    if (!record.tsc) return 0.0;
    const std::int64_t frequency = clock.QueryFrequency();
    const std::uint64_t t0 = clock.ReadTimeStamp();
    std::int64_t c0 = 0;
    if (frequency != 0) {
        c0 = clock.QueryCounter();
        // Sleep can last longer than asked, which is why the counter is read on both sides and the
        // real duration is used below.
        clock.Sleep(500);
    } else {
        const std::uint32_t start = clock.NowMs();
        // Without a performance counter the overrun cannot be measured, so the loop polls the
        // clock to end as close to 500 ms as it can.
        while (clock.NowMs() - start < 500) {
        }
    }
    const std::uint64_t t1 = clock.ReadTimeStamp();
    // Only the low halves are subtracted. Unsigned arithmetic gives the right difference across
    // one wrap, as long as fewer than 2^32 cycles pass, which over half a second means a clock
    // below about 8590 MHz.
    const std::uint32_t cycles = static_cast<std::uint32_t>(t1) - static_cast<std::uint32_t>(t0);
    double mhz = 0.0;
    if (frequency != 0) {
        const std::int64_t c1 = clock.QueryCounter();
        const std::int64_t half = frequency / 2;
        const std::int64_t extra = c1 - c0 - half;
        // The divisor is the elapsed time in microseconds: the 500000 asked for plus the overrun.
        // With a frequency of 1000000 and 510000 counts elapsed, extra is 10000 and the divisor
        // 510000; 1020000000 cycles then give 2000 MHz.
        mhz = static_cast<double>(cycles) /
              (static_cast<double>(extra) * 500000.0 / static_cast<double>(half) + 500000.0);
    } else {
        // Dividing by 500000 microseconds is the same as multiplying by 0.000002: 1000000000
        // cycles give 2000 MHz.
        mhz = static_cast<double>(cycles) * 0.000002;
    }
    record.clockMhz = static_cast<float>(mhz);
    return mhz;
}

// Call DetectProcessor first. The measurement needs the tsc flag in g_cpuInfo, and as the flag
// here is set on the first call, a call made too early would fix the result at 0 for good. Later
// calls return the stored value without waiting.
double MeasureProcessorClock(Clock& clock) {
    if (g_cpuClockMeasured) return g_cpuInfo.clockMhz;
    g_cpuClockMeasured = true;
    SystemProcessorClock source(clock);
    return MeasureProcessorClockWith(source, g_cpuInfo);
}
