/*
 * Derives the paths for saves and USER.CFG from the mode byte of the QL_APP.SYS record.
 * LocateSaveFolder first settles the mode, then either builds on the base folder or asks the
 * lookup for a shell folder and appends the name from SaveFolderName. Paths are put together by
 * JoinPath, and when a join fails, Unresolved replaces the whole answer.
 */
#include "game/interfaces/save_folder_rule.h"

#include <shlobj.h>

#include <cstring>

#include "framework/files/path_utilities.h"

namespace {

namespace F = SettingsFiles;

const char kBesideProgramFolder[] = "SAVEDATA\\";

// `folder`, a separator when it ends without one, and `tail`; false when no path holds it.
bool JoinPath(const std::string& folder, const char* tail, std::string& out) {
    char path[kPathCapacity];
    // A folder of kPathCapacity characters would leave no room for the NUL copied with it.
    if (folder.empty() || folder.size() >= kPathCapacity) return false;
    std::memcpy(path, folder.c_str(), folder.size() + 1);
    if (!EndsWithSeparator(path) && !AppendToPath(path, "\\")) return false;
    if (!AppendToPath(path, tail)) return false;
    out = path;
    return true;
}

// Starts from a fresh place, so paths filled in before the failure are dropped.
SaveFolderPlace Unresolved(std::uint8_t mode) {
    SaveFolderPlace place;
    place.mode = mode;
    place.resolved = false;
    return place;
}

}  // namespace

std::string SaveFolderName(const std::string& title, const std::string& ownName) {
    return ownName.empty() ? title + F::kSaveDataSuffix : ownName;
}

SaveFolderPlace LocateSaveFolder(const std::uint8_t* appSys, const std::string* appInfTexts, const std::string& baseFolder,
                                 const SpecialFolderLookup& specialFolder) {
    std::uint8_t mode = appSys[F::AppSys::kSaveFolderMode];
    if (mode == F::kSaveBesideProgram && appSys[F::AppSys::kSaveFolderSwitch] != 0) mode = F::kSaveInDocuments;
    if (mode > F::kSaveInBaseFolder) mode = F::kSaveInBaseFolder;
    SaveFolderPlace place;
    place.mode = mode;
    if (mode == F::kSaveBesideProgram || mode == F::kSaveInBaseFolder) {
        place.userCfgPath = F::kUserCfgName;
        const char* tail = mode == F::kSaveBesideProgram ? kBesideProgramFolder : "";
        if (!JoinPath(baseFolder, tail, place.saveFolder)) return Unresolved(mode);
        return place;
    }
    std::string special;
    switch (mode) {
    case F::kSaveInDocuments: special = specialFolder(CSIDL_PERSONAL); break;
    case F::kSaveInCommonAppData:
        special = specialFolder(CSIDL_COMMON_APPDATA);
        if (special.empty()) special = specialFolder(CSIDL_APPDATA);
        break;
    // Modes 2 and 3; modes 1 and 5 have returned above.
    default: special = specialFolder(CSIDL_APPDATA); break;
    }
    const std::string name = SaveFolderName(appInfTexts[F::AppInf::kTitle], appInfTexts[F::AppInf::kSaveFolderName]);
    // The order matters, since both later joins build on userCfgFolder. An empty special folder
    // already fails the first one. Mode 2 skips the last, so saveFolder stays empty while the
    // place still counts as resolved.
    if (!JoinPath(special, name.c_str(), place.userCfgFolder) ||
        !JoinPath(place.userCfgFolder, F::kUserCfgName, place.userCfgPath) ||
        (mode != F::kSaveInChosenFolder && !JoinPath(place.userCfgFolder, "", place.saveFolder))) {
        return Unresolved(mode);
    }
    return place;
}
