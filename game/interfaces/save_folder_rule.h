// Where a game keeps its saves and the player's USER.CFG. The game program and Tunewell meet only
// in these files, so both work the place out here, from the same QL_APP.SYS and QL_APP.INF.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "game/interfaces/settings_files.h"

// The shell's folder of a CSIDL; empty when there is none.
using SpecialFolderLookup = std::function<std::string(int csidl)>;

struct SaveFolderPlace {
    // The save-folder mode in effect: the switch turns mode 1 into 0, and every mode above 5 is 5.
    std::uint8_t mode = SettingsFiles::kSaveBesideProgram;
    // With its trailing separator. Mode 1: <base>SAVEDATA\; mode 5: the base folder; modes 0, 3
    // and 4: the folder of USER.CFG; empty in mode 2, where the player's own folder (kept in
    // USER.CFG) holds the saves.
    std::string saveFolder;
    // Modes 0, 2, 3 and 4: the folder that holds USER.CFG, without a trailing separator (it is
    // made on the first run); empty in modes 1 and 5.
    std::string userCfgFolder;
    // Modes 0, 2, 3 and 4: the full path of USER.CFG; modes 1 and 5: "USER.CFG", a name relative
    // to the base folder.
    std::string userCfgPath;
    // False, with the three paths empty, when the special folder the mode needs is unavailable
    // or no path holds the result.
    bool resolved = true;
};

// The folder name under the special folder: QL_APP.INF text 4, else the title followed by
// " SaveData". A text 4 given empty counts as none, so that the saves never land in the bare
// special folder.
std::string SaveFolderName(const std::string& title, const std::string& ownName);

// `appSys`: the QL_APP.SYS record (kAppSysRecordSize bytes); `appInfTexts`: the kAppInfStringCount
// texts of QL_APP.INF, empty for an absent one; `baseFolder`: the base folder with its separator.
SaveFolderPlace LocateSaveFolder(const std::uint8_t* appSys, const std::string* appInfTexts, const std::string& baseFolder,
                                 const SpecialFolderLookup& specialFolder);
