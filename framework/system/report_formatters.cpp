/*
 * Turns raw numbers and records into the short texts of the reports, and walks drives and
 * processes into plain lists. The text functions keep no state and depend only on their arguments.
 * ListDrives joins three questions to the drive source with the size query of SystemInfo, while
 * ListProcesses chooses between names and module paths by the Windows family. Both take their
 * source as an argument, so they run equally on a faked machine.
 */
#include "framework/system/report_formatters.h"

#include "framework/util/string_format.h"

namespace {

// The three widths of a size in groups of thousands; `tail` follows the number.
std::string FormatThousands(std::uint32_t mb, const char* tail) {
    // The three layouts are all 11 characters wide before the tail, so columns line up: 12345
    // gives thousands 12 and units 345, printed as four blanks, " 12" and ",345". Inner groups
    // need %03d, or 1005 would read "1,  5".
    const int millions = static_cast<int>(mb / 1000000);
    const int thousands = static_cast<int>(mb / 1000 % 1000);
    const int units = static_cast<int>(mb % 1000);
    if (mb >= 1000000) return FormatString("%3d,%03d,%03d%s", millions, thousands, units, tail);
    if (mb >= 1000) return FormatString("    %3d,%03d%s", thousands, units, tail);
    return FormatString("        %3d%s", units, tail);
}

// name bytes: a drive letter, the first byte of a root or of the Windows folder.
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string FormatClock(std::uint32_t mhz) {
    // Cut, not rounded: 2398 gives 2 and 398 / 10 = 39, so "2.39GHz".
    if (mhz > 999) return FormatString("%d.%02dGHz", static_cast<int>(mhz / 1000), static_cast<int>(mhz % 1000 / 10));
    if (mhz > 0) return FormatString("%dMHz", static_cast<int>(mhz));
    return "？？MHz";
}

std::string FormatCaches(const CpuInfoRecord& cpu) {
    std::string out;
    // The separator depends on what is already in out, so a missing first cache leaves no leading
    // " / ".
    auto add = [&out](const char* format, std::int32_t value) {
        if (!out.empty()) out += " / ";
        AppendFormat(out, format, static_cast<int>(value));
    };
    if (cpu.traceCacheKuops != 0) {
        add("L1 T-Cache %dKμOPs", cpu.traceCacheKuops);
    } else if (cpu.l1CodeKb != 0) {
        add("L1 C-Cache %dKB", cpu.l1CodeKb);
    }
    if (cpu.l1DataKb != 0) add("L1 D-Cache %dKB", cpu.l1DataKb);
    if (cpu.l2Kb != 0) add("L2 Cache %dKB", cpu.l2Kb);
    if (cpu.l3Kb != 0) add("L3 Cache %dKB", cpu.l3Kb);
    return out;
}

std::string FormatDriveFree(std::uint32_t mb) { return FormatThousands(mb, " / "); }

std::string FormatDriveTotal(std::uint32_t mb) { return FormatThousands(mb, " MB"); }

std::string FormatDirectXVersion(std::uint32_t high, std::uint32_t low) {
    if (high == 0) return "Unknown";
    // The leading number is the second part of the version: high 0x00040009 and low 0x00000388
    // give 9, then 4.09.00.0904.
    return FormatString("DirectX %d (%d.%02d.%02d.%04d)", static_cast<int>(high & 0xFFFF),
                        static_cast<int>(high >> 16), static_cast<int>(high & 0xFFFF),
                        static_cast<int>(low >> 16), static_cast<int>(low & 0xFFFF));
}

std::string FormatProcessorName(const CpuInfoRecord& cpu) {
    if (cpu.brand[0] != '\0') return FormatString("%s [ %s ]", cpu.brand, cpu.modelName);
    return cpu.modelName;
}

std::string FormatApplicationVersion(std::uint8_t major, std::uint8_t minor, std::uint8_t letter) {
    std::string out = FormatString("%d.%02d", major, minor);
    // Letter 10 prints as "a", so 1, 5, 10 becomes "1.05a".
    if (letter != 0) AppendFormat(out, "%x", letter);
    return out;
}

std::vector<DriveReport> ListDrives(const SystemInfo& system, DriveSource& drives) {
    const std::string windowsFolder = drives.WindowsFolder();
    const char windowsLetter = windowsFolder.empty() ? '\0' : UpperAscii(windowsFolder[0]);
    std::vector<DriveReport> out;
    for (const std::string& root : drives.LogicalDrives()) {
        DriveReport drive = {root, drives.DriveType(root.c_str()), false, 0, 0, std::string()};
        // Size queries are kept to fixed drives; other types keep sizeKnown false and zero sizes.
        if (drive.type == DRIVE_FIXED) {
            std::uint64_t available = 0, total = 0;
            drive.sizeKnown = system.GetDiskSpace(root.c_str(), available, total, drives);
            // These are zero when the query fails, so readers must test sizeKnown to tell a full
            // drive from an unknown one.
            drive.freeMb = static_cast<std::uint32_t>(available >> 20);
            drive.totalMb = static_cast<std::uint32_t>(total >> 20);
            if (windowsLetter != '\0' && !root.empty() && UpperAscii(root[0]) == windowsLetter) {
                drive.windowsFolder = windowsFolder;
            }
        }
        out.push_back(drive);
    }
    return out;
}

bool ListProcesses(bool ntFamily, ProcessSource& processes, std::vector<std::string>& out) {
    std::vector<ProcessEntry> entries;
    if (!processes.Processes(entries)) return false;
    for (const ProcessEntry& entry : entries) {
        if (!ntFamily) {
            out.push_back(entry.exeName);
            continue;
        }
        std::string path;
        // Tool Help takes process id 0 to mean the calling process, so without the first test the
        // idle entry would be listed under this program's own path.
        if (entry.id != 0 && processes.FirstModulePath(entry.id, path)) out.push_back(path);
    }
    return true;
}
