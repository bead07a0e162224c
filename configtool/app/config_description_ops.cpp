// The settings description operations of the application: loading a description into the item
// list and the tree, applying the developer overrides, and the developer-mode save.
#include <cstring>
#include <new>

#include "configtool/app/atomic_file.h"
#include "configtool/app/config_message.h"
#include "configtool/app/config_tool_app.h"
#include "configtool/dialogs/config_tree.h"
#include "configtool/settings/config_messages.h"
#include "framework/files/file_stream.h"
#include "framework/files/path_utilities.h"

// The groups hold indexes into m_items and the handle lists run parallel to items and groups, so
// all are emptied together. The tree control is left alone; a caller that wants its rows gone
// deletes them itself.
void ConfigToolApp::ClearConfigItems() {
    m_items.clear();
    m_groups.clear();
    m_itemTreeItems.clear();
    m_groupTreeItems.clear();
    m_adapterItemIndex = -1;
    m_deviceItemIndex = -1;
    m_deviceTreeItem = nullptr;
}

// Returns 0 when loaded, 1 when the path cannot be built or the file not read, 2 on a wrong magic,
// 4 on a description error and -1 when memory runs out. The old items go first, so after any
// failure the item list is empty.
std::int32_t ConfigToolApp::LoadConfigDescription() {
    ClearConfigItems();
    m_shownEditorType = -1;
    FileStream file;
    char fullDescription[kPathCapacity];
    const char* name = kPlayerDescriptionName;
    if (m_developerMode) {
        if (MakeFullPath(fullDescription, kFullDescriptionName, m_toolFolder.c_str()) == 0) return 1;
        name = fullDescription;
    }
    if (file.LoadFile(name) != 0) return 1;
    DescriptionReader magic(file.Data(), file.Size());
    if (!magic.ReadMagic(ConfigFileMagic::kDescription0) && !magic.ReadMagic(ConfigFileMagic::kDescription2)) {
        ShowConfigMessage(ConfigMessages::kBadFile, 1);
        return 2;
    }
    HWND tree = Tree();
    TreeView_DeleteAllItems(tree);
    std::int32_t result = 0;
    try {
        ReadConfigDescription(file.Data(), file.Size(), m_groups, m_items);
        BuildTree();
    } catch (const ConfigMessageError& error) {
        ShowConfigMessage(error.text, 1);
        result = 4;
    } catch (const std::bad_alloc&) {
        result = -1;
    }
    if (result != 0) {
        // The throw may have come after some groups, items or rows were added, so lists and tree
        // are emptied again and nothing half loaded stays.
        ClearConfigItems();
        TreeView_DeleteAllItems(tree);
        return result;
    }
    if (HTREEITEM first = TreeView_GetRoot(tree)) TreeView_EnsureVisible(tree, first);
    return 0;
}

// Expects m_groupTreeItems to be empty, since handles are appended in group order. m_itemTreeItems
// is sized up front and filled by item index instead, so an item that no group lists keeps a null
// handle.
void ConfigToolApp::BuildTree() {
    HWND tree = Tree();
    m_itemTreeItems.assign(m_items.size(), nullptr);
    for (const ConfigGroup& group : m_groups) {
        HTREEITEM groupItem = ConfigTree::Insert(tree, TVI_ROOT, group.title, -1, m_developerMode ? 0 : -1);
        m_groupTreeItems.push_back(groupItem);
        for (std::size_t index : group.items) {
            ConfigItem& item = *m_items[index];
            std::string label;
            if (IsDeviceType(item.type)) {
                // Their choices come from the device list; a developer sees the name alone, a
                // player nothing until the list has been read.
                if (m_developerMode) {
                    item.choices.assign(1, std::string());
                    label = FormatItemText(item);
                }
            } else {
                label = FormatItemText(item);
            }
            // The row carries the item's index as its parameter, which ItemOf turns back into the
            // item. State images count from 1, hence the + 1: treeState 0 shows image 1, and
            // SyncTreeStates subtracts it again.
            m_itemTreeItems[index] = ConfigTree::Insert(tree, groupItem, label, static_cast<LPARAM>(index),
                                                        m_developerMode ? item.treeState + 1 : -1);
        }
        TreeView_Expand(tree, groupItem, TVE_EXPAND);
    }
}

void ConfigToolApp::RelabelItem(std::size_t index) {
    HTREEITEM treeItem = ItemTreeItem(index);
    if (!treeItem) return;
    ConfigTree::SetText(Tree(), treeItem, FormatItemText(*m_items[index]));
}

// Group rows were inserted with -1 and so give nullptr, as does an index beyond the current items.
// The index is written only on success, and the returned item stays owned by m_items.
ConfigItem* ConfigToolApp::ItemOf(HTREEITEM treeItem, std::size_t* index) {
    if (!treeItem) return nullptr;
    const LPARAM param = ConfigTree::Param(Tree(), treeItem);
    if (param < 0 || static_cast<std::size_t>(param) >= m_items.size()) return nullptr;
    if (index) *index = static_cast<std::size_t>(param);
    return m_items[static_cast<std::size_t>(param)].get();
}

// Text items take only the text and ignore value; the other types do the reverse. A null text
// leaves a text item's contents alone. The label is rebuilt only when the contents changed, as the
// state shows in the image and not in the label.
void ConfigToolApp::ApplyOverride(std::size_t index, std::uint8_t treeState, std::int32_t value,
                                  const std::string* text) {
    ConfigItem& item = *m_items[index];
    HTREEITEM treeItem = ItemTreeItem(index);
    HWND tree = Tree();
    if (treeState != item.treeState) {
        item.treeState = treeState;
        if (treeItem) ConfigTree::SetStateImage(tree, treeItem, treeState + 1);
    }
    bool changed = false;
    if (item.type == ConfigText) {
        if (text && *text != item.text) {
            item.text = *text;
            changed = true;
        }
    } else if (value != item.value) {
        item.value = value;
        changed = true;
    }
    if (changed) RelabelItem(index);
}

// Applies the override file first and the player description second, so the second wins for an
// item found in both. Returns 1 outside developer mode or without items, 2 or 3 when the override
// file does not load or open, 4 on bad contents and -1 when memory runs out. Overrides applied
// before an error stay in place.
std::int32_t ConfigToolApp::LoadDeveloperOverrides() {
    if (!m_developerMode || m_items.empty()) return 1;
    FileStream file;
    if (file.LoadFile(kOverridesName) != 0) return 2;
    OverrideReader overrides(file.Data(), file.Size());
    if (!overrides.Open()) return 3;
    // Gives the first item with this key. An unknown key throws, which ends the whole load instead
    // of skipping one record.
    auto find = [this](std::uint8_t record, std::uint32_t offset, std::uint8_t width, std::uint8_t type) {
        for (std::size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i]->MatchesKey(record, offset, width, type)) return i;
        throw ConfigMessageError{ConfigMessages::kUnknownOverrideItem};
    };
    try {
        ConfigOverride record;
        while (overrides.Next(record)) {
            const std::size_t index = find(record.record, record.offset, record.width, record.type);
            ApplyOverride(index, record.treeState, record.value, &record.text);
        }
        // The player description holds the states and values of the items shown to players.
        FileStream defaults;
        // Starts over no data, so a description that fails to load meets the same magic check as
        // one of the wrong kind. The reader works on the stream's buffer, so defaults has to
        // outlive it.
        DescriptionReader reader(nullptr, 0);
        if (defaults.LoadFile(kPlayerDescriptionName) == 0) reader = DescriptionReader(defaults.Data(), defaults.Size());
        if (!reader.ReadMagic(ConfigFileMagic::kDescription2))
            throw ConfigMessageError{ConfigMessages::kDefaultsLoadFailed};
        const std::uint32_t groupCount = reader.Word();
        for (std::uint32_t g = 0; g < groupCount; ++g) {
            // Titles are passed over because items are matched by key, whatever group they stand
            // in.
            reader.SkipString();
            const std::uint32_t itemCount = reader.Word();
            for (std::uint32_t i = 0; i < itemCount; ++i) {
                ConfigItem fields;
                ReadDescriptionItem(reader, fields, false);
                if (fields.type == ConfigText && fields.choices.size() > 1)
                    throw ConfigMessageError{ConfigMessages::kBadDefaultString};
                const std::size_t index = find(fields.record, fields.offset, fields.width, fields.type);
                // The default stored for players becomes the item's current value here.
                ApplyOverride(index, fields.treeState, fields.defaultValue, &fields.text);
            }
        }
    } catch (const ConfigMessageError& error) {
        ShowConfigMessage(error.text, 1);
        return 4;
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return 0;
}

void ConfigToolApp::SyncTreeStates() {
    // The check boxes change the state images; the items follow them here as well as when the
    // tree paints, so that a save never misses a click.
    HWND tree = Tree();
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        ConfigItem& item = *m_items[i];
        HTREEITEM treeItem = ItemTreeItem(i);
        if (!treeItem || item.treeState == kFixedHidden) continue;
        const int image = ConfigTree::StateImage(tree, treeItem);
        // Images 1 and 2 map back to states 0 and 1; any other image leaves the item's state as it
        // was.
        if (image == 1 || image == 2) item.treeState = static_cast<std::uint8_t>(image - 1);
    }
}

bool ConfigToolApp::WriteOrComplain(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    if (WriteFileAtomically(path, bytes)) return true;
    ShowConfigMessage(ConfigMessages::kCannotOpenForWriting, 1);
    return false;
}

// The result tells which step failed: 1 for nothing to save, 2 for either description file, then 2
// or 4 plus the code of the records or user settings step, so a code of 1 from those gives 3 or 5.
// Files written before a failure are not rolled back.
std::int32_t ConfigToolApp::SaveConfigDescription() {
    if (m_groups.empty() && m_items.empty()) {
        ShowConfigMessage(ConfigMessages::kNothingToSave, 1);
        return 1;
    }
    SyncTreeStates();
    // The result is ignored because the call also fails when the folder already exists.
    CreateDirectoryA(BasePath("SCRIPT").c_str(), nullptr);
    // Borrowed pointers in the order the tree shows the items, group by group; an item that no
    // group lists is not in the override file.
    std::vector<const ConfigItem*> treeOrder;
    for (const ConfigGroup& group : m_groups)
        for (std::size_t index : group.items) treeOrder.push_back(m_items[index].get());
    if (!WriteOrComplain(BasePath(kOverridesName), BuildOverrideFile(treeOrder))) return 2;
    if (!WriteOrComplain(BasePath(kPlayerDescriptionName), BuildPlayerDescription(m_groups, m_items))) return 2;
    std::int32_t result = WriteItemsToRecords();
    if (result != 0) return 2 + result;
    result = SaveUserCfg();
    if (result != 0) return 4 + result;
    return 0;
}
