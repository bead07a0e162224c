// The game's start-up hook: the built-in formats and the plug-ins of the program's plugin
// folder, the built-in transitions and effects, the base folder of the command line, the
// archives, the application description, the save folder and the player's settings, the install
// values and the display settings; and the settings written at exit.
#include <windows.h>
#include <sddl.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "framework/archive/qpk_archive_format.h"
#include "framework/dialogs/browse_for_folder.h"
#include "framework/files/file_services.h"
#include "framework/files/path_utilities.h"
#include "framework/images/bmp_image_loader.h"
#include "framework/images/elg_image_loader.h"
#include "framework/plugins/spi_plugin_loader.h"
#include "framework/runtime/kept_address_space.h"
#include "framework/sound/ogg_vorbis_dll.h"
#include "game/app/application.h"
#include "game/app/builtin_effects.h"
#include "game/interfaces/save_folder_rule.h"
#include "effects/transitions/transition_routines.h"
#include "graphics/device/transition_effect_port.h"
#include "graphics/sprites/canvas.h"
#include "graphics/sprites/sprite_list.h"
#include "graphics/surfaces/screen_core.h"
#include "game/script/handed_memory.h"
#include "game/script/script_files.h"

namespace {

namespace F = SettingsFiles;

const char kAppSysFailed[] = "アプリケーション設定ファイルの読み込みに失敗";
const char kAppInfFailed[] = "アプリケーション情報ファイルの読み込みに失敗";
const char kUserCfgFailed[] = "環境設定ファイルの読み込みに失敗";
const char kSettingsQuestion[] =
    "%s\nに、「%s」の環境設定データを作成します。\n作成する設定ファイルと同名のファイルが存在する場合、上書きされます。\nよろしいですか？";
const char kSaveDataQuestion[] =
    "%s\nに、「%s」のセーブデータを作成します。\n作成するセーブファイルと同名のファイルが存在する場合、\n上書きされる可能性があります。\nよろしいですか？";
const char kMoveOrRename[] =
    "%s\nを移動させるか名前を変更して、セーブデータを保存できる状態にしてから、\n「%s」を再度、実行して下さい。";
const char kFolderCreationFailed[] =
    "%s\nセーブデータ作成フォルダの作成に失敗しました。\nセーブデータの作成、アプリケーション設定の保存を行うことができません。";
const char kChosenFolderMissing[] =
    "%s\nセーブデータ作成フォルダが見つかりません。\n新しくセーブデータ作成フォルダを設定しますか？";
const char kBrowseCaption[] = "「%s」\nセーブデータ作成フォルダの選択";
const char kNoSaveFolder[] = "セーブデータ作成フォルダがないため、起動できません。";
const char kUserCfgSaveFailed[] = "環境設定ファイルの保存に失敗";
const char kAppCfgSaveFailed[] = "アプリケーション設定ファイルの保存に失敗";
const char kDefaultTitle[] = "ORV DX Application";
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Puts one or two texts into a message format. Both are passed to snprintf even when the format
// has one %s, and the surplus argument is then ignored. Where a message names both, the folder
// comes first and the title second. The result is cut to 2047 bytes.
std::string Format(const char* format, const std::string& a, const std::string& b = std::string()) {
    char text[2048];
    std::snprintf(text, sizeof(text), format, a.c_str(), b.c_str());
    return text;
}

// A missing path and a plain file both give false, so a caller about to create the folder still
// has to check whether CreateDirectoryA succeeds.
bool FolderExists(const std::string& folder) {
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Not the opposite of FolderExists: both give false for a missing path, and a folder with the
// file's name does not count as the file.
bool PlainFileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

const char kPluginFolder[] = "plugin";

void BusyEnterHook() { BusyCounterEnter(); }
void BusyLeaveHook() { BusyCounterLeave(); }

// "<SID>\" of the user running the program, empty when it cannot be found or opened.
std::string UserSidPrefix() {
    // Stays empty on each failure path, which LoadInstallValues takes as the sign to stay with
    // HKEY_LOCAL_MACHINE.
    std::string prefix;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return prefix;
    DWORD size = 0;
    // With no buffer this call fails by design and only reports the size the second call needs.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    // At least one byte is allocated; a size of 0 is tested below, before the buffer is used.
    std::vector<std::uint8_t> buffer(size != 0 ? size : 1);
    char* sidText = nullptr;
    if (size != 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
        ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sidText)) {
        HKEY key = nullptr;
        // Opening the key only proves that the user's hive is reachable under HKEY_USERS, so it is
        // closed again at once. The prefix is set only after that proof.
        if (RegOpenKeyExA(HKEY_USERS, sidText, 0, KEY_READ, &key) == ERROR_SUCCESS) {
            RegCloseKey(key);
            prefix = std::string(sidText) + "\\";
        }
    }
    // ConvertSidToStringSidA allocates the text with LocalAlloc, so it must go back through
    // LocalFree and not delete.
    if (sidText != nullptr) LocalFree(sidText);
    CloseHandle(token);
    return prefix;
}

std::string BaseFolderArgument(const char* line) {
    // The switch must stand at the very start of the line, as /L or /l. Anything else, a leading
    // blank included, gives an empty folder, and the caller then leaves the base folder alone.
    if (line == nullptr || line[0] != '/' || (line[1] != 'L' && line[1] != 'l')) return std::string();
    const char* p = line + 2;
    while (*p == ' ' || *p == '\t') ++p;
    std::string folder;
    if (*p == '"') {
        const char* end = std::strchr(p + 1, '"');
        // An unclosed quote names the rest of the line.
        folder = end != nullptr ? std::string(p + 1, end) : std::string(p + 1);
    } else {
        // Without quotes the whole rest of the line is the folder, inner blanks included, and only
        // trailing blanks go: /L C:\My Game followed by two blanks gives C:\My Game.
        folder = p;
        while (!folder.empty() && (folder.back() == ' ' || folder.back() == '\t')) folder.pop_back();
    }
    return folder;
}

}  // namespace

std::string Application::Special(int csidl) {
    // A specialFolder function set in m_sources replaces the shell query. The empty text stands
    // for a folder that could not be found.
    if (m_sources.specialFolder) return m_sources.specialFolder(csidl);
    char path[MAX_PATH + 1] = {};
    return GetSpecialFolderPath(path, csidl) ? std::string(path) : std::string();
}

// Fills the three hosts with image, archive and sound formats, the built-in ones before the scan
// of the plug-in folder in each case. The folder name is relative, and Startup calls this before a
// /L argument can change the base folder. It also has to come before MountArchives, which needs
// the QPK decoder.
void Application::RegisterFormats() {
    m_imageLoaders.RegisterBuiltin(new ElgImageLoader, ElgImageLoader::kExtensions, ElgImageLoader::kTypeString, 2,
                                   nullptr, nullptr, nullptr);
    m_imageLoaders.RegisterBuiltin(new BmpImageLoader, BmpImageLoader::kExtensions, BmpImageLoader::kTypeString, 1,
                                   nullptr, nullptr, nullptr);
    m_imageLoaders.ScanFolder(kPluginFolder);
    m_fileSystem.RegisterBuiltinDecoder(new QpkArchiveFormat, QpkArchiveFormat::kExtensions,
                                        QpkArchiveFormat::kTypeString, 1, QpkAssistFunc, QpkSetOption, nullptr);
    m_fileSystem.ScanAdlFolder(kPluginFolder);
    OggVorbisDll* ogg = new OggVorbisDll("kqvorbis.dll");
    // Ogg Vorbis is offered only when its DLL could be loaded. The object is handed to the decoder
    // host in that case and deleted here otherwise, so a missing DLL does not stop the start-up.
    if (ogg->IsLoaded()) {
        m_decoderHost.RegisterBuiltin(ogg, OggVorbisDll::kExtensions, OggVorbisDll::kTypeString, 2, nullptr,
                                      nullptr, nullptr);
    } else {
        delete ogg;
    }
    m_decoderHost.ScanFolder(kPluginFolder);
    SpiScanFolder(kPluginFolder, 1, 1);
    // From here on the effect code raises and lowers the busy counter through these two hooks, so
    // they must stay a pair: an enter without its leave would keep the counter up.
    g_effectBeginHook = BusyEnterHook;
    g_effectEndHook = BusyLeaveHook;
    // The game loads no DCP or TCP plug-ins, at start-up or later (no command loads one): its
    // effects and transitions are the built-in ones.
    RegisterBuiltinEffects(m_transitions, m_effects);
    // The transition sprite reaches the routines, and the routines DirectDraw, through these.
    RunTransitionEffectPort = &RunTransitionEffect;
    SetTransitionSurfacePort(&m_transitionPort);
}

void Application::TakeBaseFolderArgument() {
    // The rest of the line after "/L", blanks skipped and one pair of quotes taken off, so that
    // /L "C:\My Game" names C:\My Game. A folder that is missing or cannot be made the base
    // folder leaves the program folder.
    const std::string folder = BaseFolderArgument(CommandLine());
    if (!folder.empty() && FolderExists(folder)) SetBaseDirectory(folder.c_str());
}

// Mounts the patch archives before the script archive. MountArchive gives 0 on success, which both
// tests below rely on.
void Application::MountArchives() {
    VirtualFileSystem& vfs = m_fileSystem;
    if (vfs.MountArchive("PATCH.QPK", -2, false, true, nullptr) == 0) {
        // Numbered patches are tried only when PATCH.QPK itself was mounted, and the first number
        // that fails ends the search. With PATCH2.QPK and PATCH4.QPK present, PATCH4.QPK is not
        // reached because 3 is missing.
        for (int n = 2;; ++n) {
            char name[32];
            std::snprintf(name, sizeof(name), "PATCH%d.QPK", n);
            if (vfs.MountArchive(name, -2, false, false, nullptr) != 0) break;
        }
    }
    // The result is not looked at, so the start-up goes on without this archive.
    vfs.MountArchive("SCRIPT.QPK", -2, true, true, nullptr);
}

// Both description files are required. The result goes straight out of Startup: 1 for the first
// file, 2 for the second, each after its own message box. The save folder and the window title are
// later derived from these records, so this runs before SettleSaveFolder.
std::int32_t Application::LoadDescription() {
    std::vector<std::uint8_t> file;
    if (!ReadWholeFile(F::kAppSysName, file) || ReadAppSysFile(file, m_appSys) != kSettingsRead) {
        ShowDesktopBox(kAppSysFailed, 4);
        return 1;
    }
    if (!ReadWholeFile(F::kAppInfName, file) || ReadAppInfFile(file, m_appInf) != kSettingsRead) {
        ShowDesktopBox(kAppInfFailed, 4);
        return 2;
    }
    return 0;
}

// Reads the player's settings into m_userCfg. A file that cannot be read or is damaged shows a
// message and gives 3, with m_userCfg left as it was.
std::int32_t Application::ReadUserCfgAt(const std::string& path) {
    std::vector<std::uint8_t> file;
    if (!ReadWholeFile(path, file) || ReadUserCfgFile(file, m_userCfg) != kSettingsRead) {
        ShowDesktopBox(kUserCfgFailed, 4);
        return 3;
    }
    // These two bytes are kept apart because SaveSettings puts them back into the file: a change
    // made to them in m_userCfg during the run is not stored.
    m_savedVSync = m_userCfg.block3[F::Block3::kVSync];
    m_savedPreciseWait = m_userCfg.block3[F::Block3::kPreciseWait];
    // With vertical sync switched off, the screen frame, if there is one, is asked to prefer 60
    // Hz.
    if (m_userCfg.block3[F::Block3::kVSync] == 0 && m_screenFrame != nullptr) m_screenFrame->SetPrefer60Hz(true);
    return 0;
}

// Lets the player pick a parent folder and makes the game's own folder inside it. Gives 0 with
// m_chosenFolder set, 4 when no usable folder came out, and -4 when the player refused an existing
// folder. The sign matters: after -4 the player has already been told what to do, so
// SettleSaveFolder shows its own message only for positive results.
std::int32_t Application::ChooseFolder() {
    const std::string title = m_appInf.texts[F::AppInf::kTitle];
    const std::string x = SaveFolderName(title, m_appInf.texts[F::AppInf::kSaveFolderName]);
    const std::string caption = Format(kBrowseCaption, title);
    const std::string documents = Special(CSIDL_PERSONAL);
    std::string answer;
    if (m_sources.browseForFolder) {
        answer = m_sources.browseForFolder(caption.c_str(), documents.c_str());
    } else {
        char path[MAX_PATH + 1] = {};
        if (BrowseForFolder(nullptr, caption.c_str(), documents.c_str(), path)) answer = path;
    }
    if (answer.empty()) return 4;
    const std::string folder = WithSeparator(answer) + x;
    // A folder that would not fit a path counts as no answer.
    if (folder.size() + 1 >= MAX_PATH) return 4;
    // An existing folder may already hold files with the save names, so the player has to agree
    // before it is used. A new folder needs no question.
    if (FolderExists(folder)) {
        if (!AskYesNo(Format(kSaveDataQuestion, folder, title).c_str(), 3, GetDesktopWindow(), nullptr)) {
            ShowDesktopBox(Format(kMoveOrRename, folder, title).c_str(), 1);
            return -4;
        }
    } else if (!CreateDirectoryA(folder.c_str(), nullptr)) {
        // CreateDirectoryA makes a single level, which is enough because the parent is the folder
        // just picked.
        ShowDesktopBox(Format(kFolderCreationFailed, folder).c_str(), 4);
        return 4;
    }
    m_chosenFolder = folder;
    return 0;
}

// Settles where saves go (m_saveFolder) and where the settings are written at exit
// (m_userCfgPath), and reads the settings on the way. A result other than 0 ends the start-up.
// chosenNow is set only when the player picked a folder in this run, and tells Startup to store
// that choice.
std::int32_t Application::SettleSaveFolder(bool& chosenNow) {
    chosenNow = false;
    const std::string base = GetBaseDirectory();
    const std::string title = m_appInf.texts[F::AppInf::kTitle];
    const SaveFolderPlace place =
        LocateSaveFolder(m_appSys.bytes, m_appInf.texts, base, [this](int csidl) { return Special(csidl); });
    const std::uint8_t mode = place.mode;
    m_saveFolderMode = mode;
    m_saveFolder = place.saveFolder;
    // The mode and save folder are already in the members here, but an unresolved place still ends
    // the start-up with 3.
    if (!place.resolved) {
        ShowDesktopBox(kUserCfgFailed, 4);
        return 3;
    }

    if (mode == 1 || mode == 5) {
        if (mode == 1) {
            // A save folder that cannot be created is reported but does not stop the game in this
            // mode.
            if (!FolderExists(m_saveFolder) && !CreateDirectoryA(m_saveFolder.c_str(), nullptr))
                ShowDesktopBox(Format(kFolderCreationFailed, m_saveFolder).c_str(), 4);
            // The path for writing is built from the base folder, while the reading below uses the
            // path LocateSaveFolder gave.
            m_userCfgPath = base + F::kUserCfgName;
        } else {
            // Settings read in the base folder are never written back.
            m_userCfgPath.clear();
        }
        return ReadUserCfgAt(place.userCfgPath);
    }

    const std::string& settingsFolder = place.userCfgFolder;
    m_userCfgPath = place.userCfgPath;

    // No settings file yet, so one is made from the copy in the base folder. If its folder already
    // exists, the player is asked first, because files there may be overwritten. A refusal ends
    // the start-up with 3.
    if (!PlainFileExists(m_userCfgPath)) {
        if (FolderExists(settingsFolder)) {
            const char* question = mode == 2 ? kSettingsQuestion : kSaveDataQuestion;
            if (!AskYesNo(Format(question, settingsFolder, title).c_str(), 3, GetDesktopWindow(), nullptr)) {
                ShowDesktopBox(Format(kMoveOrRename, settingsFolder, title).c_str(), 1);
                return 3;
            }
        } else if (!CreateDirectoryA(settingsFolder.c_str(), nullptr)) {
            // The code goes on after this message. With no folder the copy below fails too, and
            // the reading that follows decides the result.
            ShowDesktopBox(Format(kFolderCreationFailed, settingsFolder).c_str(), 4);
        }
        // FALSE allows an existing file to be overwritten.
        CopyFileA((base + F::kUserCfgName).c_str(), m_userCfgPath.c_str(), FALSE);
        // CopyFileA carries the source's attributes over. Clearing them removes a read-only mark,
        // which would make the write at exit fail.
        SetFileAttributesA(m_userCfgPath.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    if (std::int32_t r = ReadUserCfgAt(m_userCfgPath)) return r;
    // Only mode 2 takes its save folder from the text stored in the settings. The other modes keep
    // the one LocateSaveFolder gave.
    if (mode != 2) return 0;

    m_chosenFolder = m_userCfg.folder;
    std::int32_t chosen = 0;
    if (!m_chosenFolder.empty() && FolderExists(m_chosenFolder)) {
        m_saveFolder = WithSeparator(m_chosenFolder);
        return 0;
    }
    // A stored folder that has disappeared leads to a question before a new one is chosen. An
    // empty text, where nothing was ever chosen, goes straight to the choice.
    if (!m_chosenFolder.empty() &&
        !AskYesNo(Format(kChosenFolderMissing, m_chosenFolder).c_str(), 3, GetDesktopWindow(), nullptr)) {
        chosen = 4;
    } else {
        chosen = ChooseFolder();
    }
    // ChooseFolder's -4 has shown its own message, so only positive results get this one. Both end
    // as 4 for the caller.
    if (chosen != 0) {
        if (chosen > 0) ShowDesktopBox(kNoSaveFolder, 1);
        return 4;
    }
    // The folder is stored without a separator at its end, as ChooseFolder left it. Only
    // m_saveFolder gets one, since file names are appended to it directly.
    m_userCfg.folder = m_chosenFolder;
    m_saveFolder = WithSeparator(m_chosenFolder);
    chosenNow = true;
    return 0;
}

// Needs the folder from SettleSaveFolder, and m_userCfg already read, because the last step
// changes it.
void Application::LoadAppCfg() {
    std::vector<std::uint8_t> file;
    // A damaged file counts as a missing one: the defaults stay.
    if (ReadWholeFile(m_saveFolder + F::kAppCfgName, file)) ReadAppCfgFile(file, m_appCfg);
    // The start-in-window setting turns screen mode 1 into 2. Other modes are left alone, so this
    // has to happen before PublishRecords copies the mode out.
    if (m_appCfg.bytes[F::AppCfg::kStartInWindow] != 0 && m_userCfg.block2[0] == 1) m_userCfg.block2[0] = 2;
}

// Reads two values the installer left in the registry. They are optional: on each failure the
// number stays 0 and the path empty, and no message is shown.
void Application::LoadInstallValues() {
    m_installInfo = 0;
    m_installSourcePath.clear();
    std::vector<std::uint8_t> file;
    SetUpInfo info;
    if (!ReadWholeFile(F::kSetUpName, file) || ReadSetUpFile(file, info) != kSettingsRead) return;
    HKEY root = HKEY_LOCAL_MACHINE;
    std::string prefix;
    // A nonzero scope on the NT family looks under the user's own hive, giving
    // <SID>\Software\...\Uninstall\<key> below HKEY_USERS. Without a SID prefix the search falls
    // back to the machine's hive.
    if (info.scope != 0 && System().IsNtFamily()) {
        prefix = UserSidPrefix();
        if (!prefix.empty()) root = HKEY_USERS;
    }
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, (prefix + kUninstallKey + info.key).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    // Zeroed first, so a value of a single byte still gives 0 for the second byte, the one that is
    // kept. A value longer than four bytes makes the query fail and also leaves 0.
    std::uint8_t installInfo[4] = {};
    DWORD size = sizeof(installInfo);
    if (RegQueryValueExA(key, "OrvInstallInfo", nullptr, nullptr, installInfo, &size) == ERROR_SUCCESS)
        m_installInfo = installInfo[1];
    char path[513] = {};
    // One byte less than the buffer is offered, so the text stays ended even when the registry
    // value has no closing zero.
    size = 512;
    if (RegQueryValueExA(key, "OrvInstallSrcPath", nullptr, nullptr, reinterpret_cast<BYTE*>(path), &size) ==
        ERROR_SUCCESS)
        m_installSourcePath.assign(path, strnlen(path, 512));
    RegCloseKey(key);
}

// Copies the file records into the description and player settings the rest of the program works
// with. TakeBackRecords is the way back for the settings that may change during the run.
void Application::PublishRecords() {
    namespace S = F::AppSys;
    AppDescription& d = Description();
    d.gameWidth = static_cast<std::int32_t>(m_appSys.Half(S::kGameWidth));
    d.gameHeight = static_cast<std::int32_t>(m_appSys.Half(S::kGameHeight));
    d.style = m_appSys.Word(S::kWindowStyle);
    d.exStyle = m_appSys.Word(S::kExtendedStyle);
    d.iconId = static_cast<std::uint16_t>(m_appSys.Half(S::kIconId));
    d.menuId = static_cast<std::uint16_t>(m_appSys.Half(S::kMenuId));
    d.acceleratorId = static_cast<std::uint16_t>(m_appSys.Half(S::kAcceleratorId));
    d.singleInstance = m_appSys.bytes[S::kSingleInstance];
    d.screenMode = m_appSys.bytes[S::kScreenModePolicy];
    d.saveFolderMode = m_saveFolderMode;
    d.menuBarMode = m_appSys.bytes[S::kMenuBarMode];
    d.versionMajor = m_appInf.version[F::AppInf::kVersionMajor];
    d.versionMinor = m_appInf.version[F::AppInf::kVersionMinor];
    d.versionLetter = m_appInf.version[F::AppInf::kVersionLetter];
    const std::string& title = m_appInf.texts[F::AppInf::kTitle];
    // An empty title is replaced for the window only; m_appInf keeps the empty text.
    SetTexts(title.empty() ? kDefaultTitle : title, m_appInf.texts[F::AppInf::kProductName],
             m_appInf.texts[F::AppInf::kNotice], m_appInf.texts[F::AppInf::kWebAddress]);
    PlayerSettings& s = Settings();
    std::memcpy(s.block1, m_userCfg.block1, sizeof(s.block1));
    s.screenMode = m_userCfg.block2[0];
    s.colourDepth = m_userCfg.block2[1];
    s.windowX = m_userCfg.WindowX();
    s.windowY = m_userCfg.WindowY();
    s.placeCursorAfterSwitch = m_userCfg.block2[10];
    // Two bytes, low one first: 0x2C and 0x01 give 0x012C, which is 300.
    s.menuRevealDelay = static_cast<std::uint16_t>(m_userCfg.block2[11] | (m_userCfg.block2[12] << 8));
}

// Brings block1, the screen mode, the colour depth and the window position back. The cursor flag
// and the menu delay (block2 bytes 10 to 12) are not copied, so they go to the file as they were
// read.
void Application::TakeBackRecords() {
    const PlayerSettings& s = Settings();
    std::memcpy(m_userCfg.block1, s.block1, sizeof(s.block1));
    m_userCfg.block2[0] = s.screenMode;
    m_userCfg.block2[1] = s.colourDepth;
    m_userCfg.SetWindowPosition(s.windowX, s.windowY);
}

// A zero in these two bytes counts as not chosen yet and is filled by the Windows version: 1 on
// major version 6, otherwise 2. HandOverDisplaySettings tests for these values, so this must run
// first. The filled bytes are also what the save at exit stores.
void Application::FillDisplayBytes() {
    const std::uint8_t filled = System().MajorVersion() == 6 ? 1 : 2;
    for (std::uint32_t at : {F::AppCfg::kDirectDrawResolution, F::AppCfg::kEnlargedMethod})
        if (m_appCfg.bytes[at] == 0) m_appCfg.bytes[at] = filled;
}

// Passes the display choices to m_display and, if there is a screen, to the screen device. It
// reads Settings(), so PublishRecords must have run.
void Application::HandOverDisplaySettings() {
    m_display.enumerateThroughDirectDraw = m_appCfg.bytes[F::AppCfg::kDirectDrawResolution] == 2;
    m_display.enlargedMethod = m_appCfg.bytes[F::AppCfg::kEnlargedMethod];
    for (int i = 0; i < 4; ++i) m_display.enlargedFlags[i] = m_appCfg.bytes[F::AppCfg::kEnlargedFlags + i] != 0;
    // Screen mode and method are remembered as loaded, apart from the current ones, which may
    // change later.
    m_screenModeAtLoad = Settings().screenMode;
    m_methodAtLoad = m_display.enlargedMethod;
    // Without a screen the values above are still set; only the hand-over to the device is left
    // out.
    if (Screen() == nullptr) return;
    ScreenDisplaySettings s;
    s.changeResolution = m_appCfg.bytes[F::AppCfg::kFullScreenResolution] != 0;
    s.throughDirectDraw = m_display.enumerateThroughDirectDraw;
    s.monitorChoice = m_appCfg.bytes[F::AppCfg::kMonitor];
    s.windowRect.left = Settings().windowX;
    s.windowRect.top = Settings().windowY;
    // The window is the game's size from its stored corner: left 100 and width 640 give right 740.
    s.windowRect.right = s.windowRect.left + m_appSys.Half(F::AppSys::kGameWidth);
    s.windowRect.bottom = s.windowRect.top + m_appSys.Half(F::AppSys::kGameHeight);
    // The stored depth counts only as bits per pixel; anything else leaves the monitor's own.
    const std::uint8_t depth = Settings().colourDepth;
    // The default record holds 3 here, which is none of the four depths and so becomes 0.
    s.depth = depth == 8 || depth == 16 || depth == 24 || depth == 32 ? depth : 0;
    s.enlargedMethod = m_display.enlargedMethod;
    s.methodAlsoInWindow = m_display.enlargedFlags[0];
    s.powerOfTwoTextures = m_display.enlargedFlags[1];
    s.smoothScaling = m_display.enlargedFlags[2];
    s.transferThroughDc = m_display.enlargedFlags[3];
    Screen()->TakeDisplaySettings(s);
}

// Runs the start-up steps in an order they depend on: formats before archives, the base folder
// before files are looked up in it, the description before the save folder, and that before the
// files inside it. The first nonzero result ends the start-up and is returned.
std::int32_t Application::Startup() {
    // Freed script blocks keep their address space out of use until an allocation of the
    // program's finds no room: operator new and the engine's large buffers then ask for it back.
    kept_address_space::SetReleaser(&handed_memory::GiveBackKept);
    std::set_new_handler(&kept_address_space::OnNewFailure);
    PublishScreenDevice();
    g_virtualFileSystem = &m_fileSystem;
    g_imageLoaderHost = &m_imageLoaders;
    g_soundDecoderHost = &m_decoderHost;
    RegisterFormats();
    TakeBaseFolderArgument();
    MountArchives();
    if (std::int32_t r = LoadDescription()) return r;
    bool chosenNow = false;
    if (std::int32_t r = SettleSaveFolder(chosenNow)) return r;
    LoadAppCfg();
    LoadInstallValues();
    PublishRecords();
    // A newly chosen folder is stored at once, so it is known next time even if this run does not
    // end normally. This must follow PublishRecords: SaveSettings first copies Settings() back,
    // and before publishing that would overwrite what was read.
    if (chosenNow) SaveSettings(0);
    FillDisplayBytes();
    HandOverDisplaySettings();
    return 0;
}

void Application::AfterExit(std::int32_t code) { SaveSettings(code); }

void Application::SaveSettings(std::int32_t code) {
    // Nothing is written after a failed run, from mode 5 on, or when no path was settled.
    if (code != 0 || m_saveFolderMode >= 5 || m_userCfgPath.empty()) return;
    TakeBackRecords();
    // Changes for the file are made on a copy, so m_userCfg keeps its window position while -1, -1
    // is written.
    UserCfgRecords records = m_userCfg;
    records.block3[F::Block3::kVSync] = m_savedVSync;
    records.block3[F::Block3::kPreciseWait] = m_savedPreciseWait;
    // A position that is not to be remembered goes out as -1, -1, the same pair UserCfgRecords
    // starts with.
    if (m_appCfg.bytes[F::AppCfg::kRememberPosition] == 0) records.SetWindowPosition(-1, -1);
    // The folder text goes back as it was read (or chosen) in every mode: in the modes that do
    // not use it, it is still the folder the configuration tool stored, and USER.CFG is shared.
    if (!WriteWholeFile(m_userCfgPath, BuildUserCfgFile(records))) {
        // The second file is not tried after this failure, so at most one message appears at exit.
        ShowDesktopBox(kUserCfgSaveFailed, 4);
        return;
    }
    if (!WriteWholeFile(m_saveFolder + F::kAppCfgName, BuildAppCfgFile(m_appCfg)))
        ShowDesktopBox(kAppCfgSaveFailed, 4);
}
