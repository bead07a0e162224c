/*
 * Builds the text of SYS_LOG.TXT part by part and writes each finished part to the file. A Write
 * method gathers its values from the application, has a text function turn them into one string
 * with its own line ends, and passes that to Put. The text functions never touch the file; those
 * for devices, screen and refusal are static and depend on their arguments alone. Open has to come
 * before the writers, and the parts stand in the order of the calls: the machine part carries the
 * opening time stamp, the closing part the final one.
 */
#include "framework/app/startup_log.h"

#include "framework/app/framework_app.h"
#include "framework/files/path_utilities.h"
#include "framework/system/cpu_info.h"
#include "framework/system/report_formatters.h"
#include "framework/util/string_format.h"

namespace {

// The values of DirectDraw's DDCAPS_BLTSTRETCH, tested in the driver's caps, and below it
// DDSCAPS_SYSTEMMEMORY, tested in the surfaces' caps.
constexpr std::uint32_t kBltStretch = 0x200;
constexpr std::uint32_t kSystemMemory = 0x800;

const char* Mark(std::uint8_t present) { return present != 0 ? "○" : "×"; }
// The log's yes and no keep one width, except in the Direct3D lines.
const char* YesNo(bool yes) { return yes ? "Yes" : "No "; }
const char* YesNoShort(bool yes) { return yes ? "Yes" : "No"; }
// Whole megabytes, rounded down: 1,610,612,735 bytes, one short of 1536 MB, gives 1535.
int Mb(SIZE_T bytes) { return static_cast<int>(static_cast<std::uint32_t>(bytes) >> 20); }

// The format has to take six integers in the order year, month, day, hour, minute, second. An
// empty localTime falls back on the system's local time, so a replaced source can fix the stamp.
void AppendTime(std::string& out, const char* format, const StartupLogSources& sources) {
    SYSTEMTIME t = {};
    if (sources.localTime) t = sources.localTime();
    else GetLocalTime(&t);
    AppendFormat(out, format, t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

// EnumWindows calls this for each top-level window; data is the address of the vector that
// RealStartupLogSources fills. Hidden windows and windows with an owner, such as dialogs, are
// passed over. It returns TRUE even for those, because FALSE would end the enumeration.
BOOL CALLBACK CollectTitle(HWND window, LPARAM data) {
    if (!IsWindowVisible(window) || GetWindow(window, GW_OWNER) != nullptr) return TRUE;
    char title[257] = {};
    // The count of 256 includes the terminating null, so a longer title is cut to 255 bytes. A
    // window without a title adds no line.
    if (GetWindowTextA(window, title, 256) > 0)
        reinterpret_cast<std::vector<std::string>*>(data)->push_back(title);
    return TRUE;
}

}  // namespace

// Sets only the sources without a usable default. localTime stays empty because AppendTime then
// asks the system, programFolder stays empty because MachineText then takes the application's, and
// drives and processes are already set by their initializers.
StartupLogSources RealStartupLogSources() {
    StartupLogSources sources;
    sources.windowTitles = [] {
        std::vector<std::string> titles;
        // EnumWindows returns only after the last callback, so the address of a local vector is
        // good for the whole enumeration.
        EnumWindows(&CollectTitle, reinterpret_cast<LPARAM>(&titles));
        return titles;
    };
    sources.measureClockMhz = [](Clock& clock) { return MeasureProcessorClock(clock); };
    return sources;
}

// The log goes to the save folder unless saveFolderMode is 1 or SaveFolder gives null; then it
// goes to the current directory.
bool StartupLog::Open() {
    std::string folder;
    const char* save = m_app.Description().saveFolderMode == 1 ? nullptr : m_app.SaveFolder();
    if (save != nullptr) {
        folder = save;
    } else {
        // Zeroed first, so that a failed call leaves an empty string and the folder stays empty.
        char current[MAX_PATH + 1] = {};
        GetCurrentDirectoryA(MAX_PATH, current);
        folder = current;
    }
    // An empty folder gets no separator: the bare file name stays relative instead of pointing at
    // the root of the drive.
    if (!folder.empty()) folder = WithSeparator(std::move(folder));
    return m_file.Create((folder + "SYS_LOG.TXT").c_str(), true) == 0;
}

// The length comes from the string, so no terminating null reaches the file.
void StartupLog::Put(const std::string& text) {
    m_file.Write(text.data(), static_cast<std::uint32_t>(text.size()));
}

void StartupLog::WriteMachine() { Put(MachineText()); }
// The sound outputs come through a callback in the values. If none is set the list stays empty,
// and DevicesText writes "Unknown".
void StartupLog::WriteDevices() {
    DeviceReportValues values;
    m_app.FillDeviceReportValues(values);
    std::vector<ReportSoundOutput> outputs;
    if (values.fillSoundOutputs) values.fillSoundOutputs(outputs);
    Put(DevicesText(values.input, m_app.Settings().block1[kInputMethod], outputs));
}

// Without a screen port the record keeps its initial values and the screen counts as not emulated;
// the part is written all the same.
void StartupLog::WriteScreen() {
    ReportScreenValues screen;
    ScreenPort* port = m_app.Screen();
    if (port != nullptr) port->FillReportValues(screen);
    Put(ScreenText(screen, port != nullptr && port->IsEmulated(), m_app.Settings()));
}
void StartupLog::WriteScreenRefused(bool fullScreen, std::int32_t code) {
    Put(ScreenRefusedText(fullScreen, code));
}
void StartupLog::WriteClosing() { Put(ClosingText()); }

// fullScreen tells which request was refused: true for full screen, false for a window with
// Direct3D. The text ends in a blank line to set it apart from the part that follows.
std::string StartupLog::ScreenRefusedText(bool fullScreen, std::int32_t code) {
    std::string out;
    if (fullScreen) {
        AppendFormat(out, "Full screen could not be set (code %d): the game runs in a window\r\n\r\n",
                     static_cast<int>(code));
    } else {
        AppendFormat(out, "The window could not be set with Direct3D (code %d): it is set without\r\n\r\n",
                     static_cast<int>(code));
    }
    return out;
}

// Time, clock measurement and, if set, the program folder come from logSources. The system lines
// come from the application's SystemInfo and the processor lines from the global g_cpuInfo, so
// replacing the sources leaves those as they are.
std::string StartupLog::MachineText() {
    const StartupLogSources& sources = m_app.logSources;
    const SystemInfo& system = m_app.System();
    const AppDescription& d = m_app.Description();
    std::string out;
    AppendTime(out, "< Initialize Start...  %04d/%02d/%02d  %02d:%02d:%02d >\r\n\r\n", sources);
    AppendFormat(out, "「%s」Version %s\r\n", m_app.ProductName().c_str(),
                 FormatApplicationVersion(d.versionMajor, d.versionMinor, d.versionLetter).c_str());
    if (!m_app.Notice().empty()) out += m_app.Notice() + "\r\n";
    if (!m_app.WebAddress().empty()) out += m_app.WebAddress() + "\r\n";
    const char* language = system.LanguageName();
    AppendFormat(out, "\r\n[ System ]\r\nOS       : %s (%s)\r\nLanguage : %s\r\n", system.OsName().c_str(),
                 system.VersionText().c_str(), language != nullptr ? language : "");
    const MEMORYSTATUS& memory = system.Memory();
    AppendFormat(out, "Memory   : %dMB (Avail %dMB)\r\n", Mb(memory.dwTotalPhys), Mb(memory.dwAvailPhys));
    out += "Display  : ";
    const auto& monitors = m_app.Display().Monitors();
    // With no monitor records, one line is made from the general screen values and marked as such.
    if (monitors.empty()) {
        AppendFormat(out, "%d x %d  %dbit %dHz (Not MonitorInfo)\r\n", system.ScreenWidth(),
                     system.ScreenHeight(), system.BitsPerPixel(), system.RefreshRate());
    } else {
        for (size_t i = 0; i < monitors.size(); ++i) {
            const MonitorRecord& m = monitors[i];
            // Each further monitor starts a new line, indented to stand under the first one's
            // values.
            if (i > 0) out += "\r\n           ";
            // The size is the difference of the edges, since a monitor's rectangle need not start
            // at 0: left 1920 and right 3200 give a width of 1280.
            AppendFormat(out, "%d x %d  %dbit %dHz", static_cast<int>(m.rect.right - m.rect.left),
                         static_cast<int>(m.rect.bottom - m.rect.top), m.depth, m.refresh);
            if (m.primary && monitors.size() > 1) out += " (Primary)";
        }
        out += "\r\n";
    }
    out += "DirectX  : " + FormatDirectXVersion(system.DirectXVersionHigh(), system.DirectXVersionLow());
    AppendFormat(out, "\r\nPageFile : %dMB (Avail %dMB)", Mb(memory.dwTotalPageFile), Mb(memory.dwAvailPageFile));
    const std::string folder = sources.programFolder.empty() ? m_app.ProgramFolder() : sources.programFolder;
    AppendFormat(out, "\r\nModule   : %s\r\nDirectory: %s\r\n\r\n\r\n", ReadProgramPath(m_app.SystemSourceRef()).c_str(), folder.c_str());
    const CpuInfoRecord& cpu = g_cpuInfo;
    out += "[ CPU ]\r\nName    : " + FormatProcessorName(cpu);
    AppendFormat(out, "\r\nVender  : %s\r\n          Type %d / Family %d / Model %d / Stepping %d\r\n", cpu.vendor,
                 cpu.type, cpu.family, cpu.model, cpu.stepping);
    // Timing the processor is done only when the player's settings ask for it; otherwise the
    // CpuClock line is left out, and the processor count with it.
    if (m_app.Settings().block1[kMeasureClock] != 0) {
        const double mhz = sources.measureClockMhz ? sources.measureClockMhz(m_app.AppClock()) : 0.0;
        // Fractions are cut off, so 2999.8 becomes 2999. Zero or a negative result is passed on as
        // 0, because converting a negative double to an unsigned integer is undefined.
        AppendFormat(out, "CpuClock: %s (%d CPU)\r\n", FormatClock(mhz > 0 ? static_cast<std::uint32_t>(mhz) : 0).c_str(),
                     system.ProcessorCount());
    }
    out += "Cache   : " + FormatCaches(cpu);
    AppendFormat(out, "\r\nSupport : FPU %s / TSC %s / CMOV %s\r\n", Mark(cpu.fpu), Mark(cpu.tsc), Mark(cpu.cmov));
    AppendFormat(out,
                 "          MMX %s / SSE %s / SSE2 %s / SSE3 %s / MMX+ %s / 3DNow! %s / 3DNow!+ %s / HTT %s\r\n\r\n\r\n",
                 Mark(cpu.mmx), Mark(cpu.sse), Mark(cpu.sse2), Mark(cpu.sse3), Mark(cpu.amdMmxExt),
                 Mark(cpu.amd3DNow), Mark(cpu.amd3DNowExt), Mark(cpu.hyperThreading));
    return out;
}

// Only method 0 has keyboard and mouse figures to show; 1 and all other values give just a
// heading. None of the branches ends its line, as the joystick text begins with the line break.
std::string StartupLog::DevicesText(const ReportInputValues& input, std::uint8_t inputMethod,
                                    const std::vector<ReportSoundOutput>& outputs) {
    std::string out;
    switch (inputMethod) {
    case 0:
        AppendFormat(out, "[ DirectInput ]\r\nKeyBoard: %d Key\r\nMouse   : %d Axes / %d Button",
                     static_cast<int>(input.keyboardKeys), static_cast<int>(input.mouseAxes),
                     static_cast<int>(input.mouseButtons));
        break;
    case 1: out += "[ Input Windows API ]"; break;
    default: out += "[ Input Window Message ]"; break;
    }
    out += "\r\nJoyStick: ";
    if (input.hasJoystick) {
        AppendFormat(out, "No.%d / %s / %d Axes / %d Button", static_cast<int>(input.joystickNumber),
                     input.joystickName.c_str(), static_cast<int>(input.joystickAxes),
                     static_cast<int>(input.joystickButtons));
    } else {
        out += "None";
    }
    out += "\r\n\r\n\r\n[ DirectSound ]\r\n";
    int number = 0;
    for (const ReportSoundOutput& output : outputs) {
        // Skipped before the number is raised, so the devices stay numbered without gaps: of three
        // outputs whose first has no GUID, the others become 1 and 2.
        if (!output.hasGuid) continue;
        AppendFormat(out, "<Device %d>\r\nDriver Name: %s\r\nDriver File: %s\r\n", ++number,
                     output.description.c_str(), output.module.c_str());
    }
    // "Unknown" stands for an empty list only, not for one whose entries were all skipped.
    out += outputs.empty() ? "Unknown\r\n\r\n\r\n" : "\r\n\r\n";
    return out;
}

// The text grows with what the record holds: the mode, then the driver and video memory if there
// is DirectDraw, the surfaces if there is a primary one, and last a long or short Direct3D
// section.
std::string StartupLog::ScreenText(const ReportScreenValues& s, bool emulated,
                                   const PlayerSettings& settings) {
    std::string out;
    if (s.screenMode == 1) {
        out += "[ FullScreen Mode ]\r\nDisplay : ";
        if (s.usesMonitorRecord) out += s.monitorName + "\r\n          ";
        AppendFormat(out, "%d x %d  %dbit\r\n", static_cast<int>(s.fullScreenWidth),
                     static_cast<int>(s.fullScreenHeight), static_cast<int>(s.fullScreenDepth));
    } else {
        out += "[ Window Mode ]\r\n";
    }
    // Everything below describes DirectDraw or Direct3D, so the part ends here with its own
    // closing blank lines.
    if (!s.hasDirectDraw) {
        out += "< GDI >\r\n\r\n\r\n";
        return out;
    }
    AppendFormat(out, "< DirectDraw >\r\nDriver Name   : %s\r\nDriver File   : %s\r\n", s.adapterDescription.c_str(),
                 s.driverFile.c_str());
    // Each 32-bit half holds two 16-bit numbers, the upper first: 0x0006000E and 0x000A1B58 print
    // as 6.14.10.7000.
    AppendFormat(out, "Driver Version: %d.%d.%d.%d\r\n", static_cast<int>(s.driverVersionHigh >> 16),
                 static_cast<int>(s.driverVersionHigh & 0xFFFF), static_cast<int>(s.driverVersionLow >> 16),
                 static_cast<int>(s.driverVersionLow & 0xFFFF));
    out += "DirectDraw    : ";
    out += emulated ? "HEL" : "HAL";
    AppendFormat(out, "\r\nHAL StretchBlt: %s\r\n", YesNo((s.driverCaps & kBltStretch) != 0));
    // A total of 0 means the amount is not known. Otherwise bytes are divided into megabytes:
    // 268,435,456 prints as 256.000.
    if (s.totalVideoMemory != 0) {
        AppendFormat(out, "VideoMemory   : %.3f MB (free: %.3f MB)\r\n", s.totalVideoMemory / 1048576.0,
                     s.freeVideoMemory / 1048576.0);
    } else {
        out += "VideoMemory   : Unknown\r\n";
    }
    if (s.hasPrimarySurface) {
        // A surface counts as being in video memory when its system-memory bit is clear, hence the
        // test against 0.
        AppendFormat(out, "Primary       : VRAM[%s]  Caps[0x%08x]\r\n", YesNo((s.primaryCaps & kSystemMemory) == 0),
                     static_cast<unsigned>(s.primaryCaps));
        AppendFormat(out, "Secondary     : VRAM[%s]  Caps[0x%08x]\r\n", YesNo((s.backCaps & kSystemMemory) == 0),
                     static_cast<unsigned>(s.backCaps));
        AppendFormat(out, "Pixel         : %dbit  Type[0x%04x]  RGB %d%d%d / %08x:%08x:%08x\r\n",
                     static_cast<int>(s.pixelDepth), static_cast<unsigned>(s.pixelFormatCode),
                     static_cast<int>(s.redBits), static_cast<int>(s.greenBits), static_cast<int>(s.blueBits),
                     static_cast<unsigned>(s.redMask), static_cast<unsigned>(s.greenMask),
                     static_cast<unsigned>(s.blueMask));
    }
    // The setting chooses the full Direct3D report. With it off, the short one appears only when
    // presentMode is 2.
    if (settings.block1[kDirect3DDetail] != 0) {
        static const char* const kKinds[] = {"HEL", "HAL", "T&L"};
        // A kind of 3 or more lies outside the table and prints as an empty name.
        AppendFormat(out, "< Direct3D >\r\nDevice : %s\r\n", s.direct3DKind < 3 ? kKinds[s.direct3DKind] : "");
        if (settings.block1[kDepthBuffer] != 0)
            AppendFormat(out, "ZBuffer: %dbit\r\n", static_cast<int>(settings.block1[kDepthBuffer]));
        out += "\r\n<Support Texture>\r\n";
        // Listed in the order of the printed lines, by pixel depth, not by bit value. A mask of
        // 0x28 prints the 5,6,5 line and the 32bpp RGB line.
        static const struct {
            std::uint32_t bit;
            const char* line;
        } kFormats[] = {{0x4, "16bpp   RGB    5,5,5\r\n"},  {0x8, "16bpp   RGB    5,6,5\r\n"},
                        {0x40, "16bpp  ARGB  1,5,5,5\r\n"}, {0x80, "16bpp  ARGB  4,4,4,4\r\n"},
                        {0x10, "24bpp   RGB    8,8,8\r\n"}, {0x20, "32bpp   RGB    8,8,8\r\n"},
                        {0x100, "32bpp  ARGB  8,8,8,8\r\n"}};
        for (const auto& format : kFormats)
            if (s.textureFormats & format.bit) out += format.line;
        AppendFormat(out, "\r\nMax Texture Stages: %d\r\nMin Texture Size  : %d x %d\r\nMax Texture Size  : %d x %d\r\n\r\n",
                     static_cast<int>(s.textureStages), static_cast<int>(s.minTextureWidth),
                     static_cast<int>(s.minTextureHeight), static_cast<int>(s.maxTextureWidth),
                     static_cast<int>(s.maxTextureHeight));
        AppendFormat(out,
                     "DrawPrimitiveVertex: %s\r\nGouraudAlpha       : %s\r\nAlphaTest          : %s\r\n"
                     "ZBufferLessHSR     : %s\r\n",
                     YesNoShort(s.alphaBlending), YesNoShort(s.gouraudAlpha), YesNoShort(s.alphaTest),
                     YesNoShort(s.hiddenSurfaceRemoval));
        AppendFormat(out,
                     "\r\n<Caps>\r\nTextureCaps  : 0x%08x\r\nTextureOpCaps: 0x%08x\r\nSrcBlendCaps : 0x%08x\r\n"
                     "DestBlendCaps: 0x%08x\r\n",
                     static_cast<unsigned>(s.textureCaps), static_cast<unsigned>(s.textureOpCaps),
                     static_cast<unsigned>(s.sourceBlendCaps), static_cast<unsigned>(s.destBlendCaps));
        out += "\r\n<Texture Limitation>\r\n";
        // The bits are tested independently, so several lines can appear: 0x22 prints both the
        // first and the last.
        if (s.textureCaps & 0x2) out += "The square of 2\r\n";
        if (s.textureCaps & 0x100) out += "No Limitation\r\n";
        if (s.textureCaps & 0x20) out += "Only a square\r\n";
        out += "\r\n\r\n";
    } else if (s.presentMode == 2) {
        AppendFormat(out, "< Direct3D >\r\nTexture       : %d x %d  Type[0x%04x]\r\nDirectBlt     : %s\r\n",
                     static_cast<int>(s.presentTextureWidth), static_cast<int>(s.presentTextureHeight),
                     static_cast<unsigned>(s.presentTextureFormat), YesNo(s.directBlit));
    }
    out += "\r\n\r\n";
    return out;
}

// Both the drives and processes pointers are dereferenced, so a replaced source must not leave
// them null. An empty windowTitles is allowed and leaves its section without entries.
std::string StartupLog::ClosingText() {
    const StartupLogSources& sources = m_app.logSources;
    const SystemInfo& system = m_app.System();
    std::string out = "[ Drive Info ]\r\n";
    for (const DriveReport& drive : ListDrives(system, *sources.drives)) {
        AppendFormat(out, " [%s] ", drive.root.c_str());
        switch (drive.type) {
        case DRIVE_REMOVABLE: out += "Removable Drive\r\n"; break;
        case DRIVE_REMOTE: out += "Network Drive\r\n"; break;
        case DRIVE_CDROM: out += "CD/DVD-ROM Drive\r\n"; break;
        case DRIVE_RAMDISK: out += "RAM-Disk Drive\r\n"; break;
        // A fixed disk shows its free and total space instead of a type name, and the Windows
        // folder if the record has one. With the size unknown, the root may stand alone.
        case DRIVE_FIXED:
            if (drive.sizeKnown) out += FormatDriveFree(drive.freeMb) + FormatDriveTotal(drive.totalMb);
            if (!drive.windowsFolder.empty()) out += " (" + drive.windowsFolder + ")";
            out += "\r\n";
            break;
        default: out += "Unknown\r\n"; break;
        }
    }
    out += "\r\n\r\n[ Application ]\r\n";
    if (sources.windowTitles)
        for (const std::string& title : sources.windowTitles()) out += title + "\r\n";
    out += "\r\n\r\n[ Process ]\r\n";
    std::vector<std::string> names;
    // A failed listing is marked with "Error", and whatever names it had gathered still follow.
    if (!ListProcesses(system.IsNtFamily(), *sources.processes, names)) out += "Error\r\n";
    for (const std::string& name : names) out += name + "\r\n";
    AppendTime(out, "\r\n< Initialize Done...  %04d/%02d/%02d  %02d:%02d:%02d >\r\n", sources);
    return out;
}
