/*
 * Applies the save folder rule to the loaded records and base folder; a special folder that cannot
 * be found is passed as an empty string.
 */
#include "configtool/settings/save_folder.h"

#include <windows.h>

#include "framework/files/path_utilities.h"

SaveFolderPlace LocateUserCfg(const SettingsRecords& records, SpecialFolderProvider& folders) {
    return LocateSaveFolder(records.appSys, records.appInfStrings, GetBaseDirectory(), [&folders](int csidl) {
        char buffer[MAX_PATH] = "";
        return folders.GetSpecialFolderPath(buffer, csidl) ? std::string(buffer) : std::string();
    });
}
