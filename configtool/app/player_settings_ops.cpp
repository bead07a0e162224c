// The player settings operations of the application: reading the records and giving the items
// their values, the device items, and writing the records back.
#include <new>

#include "configtool/app/atomic_file.h"
#include "configtool/app/config_message.h"
#include "configtool/app/config_tool_app.h"
#include "configtool/dialogs/config_tree.h"
#include "configtool/settings/config_messages.h"
#include "configtool/settings/device_choices.h"
#include "configtool/settings/save_folder.h"
#include "framework/files/file_stream.h"
#include "framework/files/path_utilities.h"
#include "framework/runtime/com_init.h"

// Fills the records from three files in turn, then hands each grouped item its value. The result 0
// means loaded; 2, 3 and 5 name the file that failed, 4 a save folder that does not exist, and 1
// developer mode, where nothing is read. On any other result than 0 the main dialog clears the
// items.
std::int32_t ConfigToolApp::LoadUserCfg() {
    if (m_developerMode) return 1;
    FileStream file;
    if (file.LoadFile(SettingsFiles::kAppSysName) != 0 || !ReadAppSys(file.Data(), file.Size(), m_records)) return 2;
    if (file.LoadFile(SettingsFiles::kAppInfName) != 0 || !ReadAppInf(file.Data(), file.Size(), m_records)) return 3;
    // The place of the user file is worked out from the records, so both application files have to
    // be read before this. An empty folder skips the existence check.
    const SaveFolderPlace location = LocateUserCfg(m_records, *m_specialFolders);
    if (!location.resolved || (!location.userCfgFolder.empty() && !PathExists(location.userCfgFolder))) return 4;
    if (file.LoadFile(location.userCfgPath.c_str()) != 0) return 5;
    // Save writes where this read, whatever the items later do to the description's record.
    m_userCfgPath = location.userCfgPath;
    ReadUserCfg(file.Data(), file.Size(), m_records);

    std::int32_t adapterIndex = -1;
    std::int32_t deviceIndex = -1;
    // Only items that belong to a group get a value here. If several adapter or device items
    // exist, the last one met is the one set up below.
    for (const ConfigGroup& group : m_groups) {
        for (std::size_t index : group.items) {
            ConfigItem& item = *m_items[index];
            if (item.type == ConfigAdapter) adapterIndex = static_cast<std::int32_t>(index);
            if (item.type == ConfigDevice) deviceIndex = static_cast<std::int32_t>(index);
            if (ReadItemFromRecords(m_records, item)) RelabelItem(index);
        }
    }
    if (adapterIndex >= 0 || deviceIndex >= 0) SetUpDeviceItems(adapterIndex, deviceIndex);
    return 0;
}

// Either index may be -1 for an item the description does not have. When no device can be chosen
// or no choices can be built, both items leave the tree and the member indexes stay as they were.
void ConfigToolApp::SetUpDeviceItems(std::int32_t adapterIndex, std::int32_t deviceIndex) {
    // COM is initialised at most once per application object. m_comCounted keeps whether that call
    // returned 0, apart from the fact that it was made.
    if (!m_comTaken) {
        m_comTaken = true;
        m_comCounted = ComInitForThread() == 0;
    }
    // The enumeration is reused while it holds adapters, so a later call does not repeat it.
    if (m_displayDevices->Adapters().empty()) m_displayDevices->EnumerateDisplayDevices(false, false);
    DisplayDeviceChoice chosen = {};
    ConfigItem* adapterItem = adapterIndex >= 0 ? m_items[static_cast<std::size_t>(adapterIndex)].get() : nullptr;
    ConfigItem* deviceItem = deviceIndex >= 0 ? m_items[static_cast<std::size_t>(deviceIndex)].get() : nullptr;
    if (!m_displayDevices->ChooseDisplayDevice(chosen, false) ||
        !BuildDeviceChoices(m_displayDevices->Adapters(), chosen, m_records, adapterItem, deviceItem,
                            &m_defaultDeviceIndex)) {
        DropDeviceItems(adapterIndex, deviceIndex);
        return;
    }
    if (adapterIndex >= 0) RelabelItem(static_cast<std::size_t>(adapterIndex));
    if (deviceIndex >= 0) RelabelItem(static_cast<std::size_t>(deviceIndex));
    m_adapterItemIndex = adapterIndex;
    m_deviceItemIndex = deviceIndex;
    m_deviceTreeItem = deviceIndex >= 0 ? ItemTreeItem(static_cast<std::size_t>(deviceIndex)) : nullptr;
}

void ConfigToolApp::DropDeviceItems(std::int32_t adapterIndex, std::int32_t deviceIndex) {
    // The items stay in the list, out of the tree.
    for (std::int32_t index : {adapterIndex, deviceIndex}) {
        if (index < 0) continue;
        // A reference into the table, so that the null below clears the stored handle and a
        // deleted tree item is not deleted again.
        HTREEITEM& treeItem = m_itemTreeItems[static_cast<std::size_t>(index)];
        if (treeItem) TreeView_DeleteItem(Tree(), treeItem);
        treeItem = nullptr;
    }
}

// The callers pass the adapter item's new choice index as k. The device label is redrawn only when
// the refill succeeded.
bool ConfigToolApp::RefreshDeviceChoices(const ConfigItem& adapterItem, std::int32_t k) {
    ConfigItem* deviceItem = DeviceItem();
    if (!FillDeviceChoices(m_displayDevices->Adapters(), adapterItem, k, deviceItem, m_defaultDeviceIndex))
        return false;
    RelabelItem(static_cast<std::size_t>(m_deviceItemIndex));
    return true;
}

// Turns exceptions into results: 1 after showing the error's own text, 2 without a message. Items
// written before the throw stay written in the records.
std::int32_t ConfigToolApp::WriteItemsToRecords() {
    try {
        for (const auto& item : m_items) WriteItemToRecords(m_records, *item);
    } catch (const ConfigMessageError& error) {
        ShowConfigMessage(error.text, 1);
        return 1;
    } catch (...) {
        return 2;
    }
    return 0;
}

// The leading :: selects the free function; without it the name would find this member, which
// takes no arguments.
void ConfigToolApp::StoreDeviceSelection() {
    ::StoreDeviceSelection(m_displayDevices->Adapters(), AdapterItem(), DeviceItem(), m_records);
}

// Player mode writes only the user file, developer mode all three. The first failure ends the
// save, and files already written by then stay written.
std::int32_t ConfigToolApp::SaveUserCfg() {
    if (m_developerMode) {
        if (!WriteOrComplain(BasePath(SettingsFiles::kAppSysName), BuildAppSys(m_records))) return 1;
        if (!WriteOrComplain(BasePath(SettingsFiles::kAppInfName), BuildAppInf(m_records))) return 2;
    }
    char path[kPathCapacity];
    // Player mode goes back to the path LoadUserCfg kept; developer mode uses the plain file name,
    // which MakeFullPath completes.
    const char* name = m_developerMode ? SettingsFiles::kUserCfgName : m_userCfgPath.c_str();
    if (MakeFullPath(path, name, nullptr) == 0) {
        ShowConfigMessage(ConfigMessages::kCannotOpenForWriting, 1);
        return 3;
    }
    if (!WriteOrComplain(path, BuildUserCfg(m_records))) return 3;
    return 0;
}
