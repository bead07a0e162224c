// Where the player's USER.CFG lies: the game program's own rule over the records the tool read.
#pragma once

#include "configtool/settings/settings_records.h"
#include "configtool/settings/special_folders.h"
#include "game/interfaces/save_folder_rule.h"

// Player mode's place, against the current base folder; developer mode always uses "USER.CFG" in
// the base folder.
SaveFolderPlace LocateUserCfg(const SettingsRecords& records, SpecialFolderProvider& folders);
