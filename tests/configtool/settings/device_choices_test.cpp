/*
 * Checks how the adapter and device items get their choices and how the chosen pair is stored in
 * the first settings block. BuildDeviceChoices fills both items from the adapter list, taking the
 * stored selection if it is still present and the default choice otherwise. It also hands back the
 * default device index, which FillDeviceChoices needs later when the adapter changes.
 * StoreDeviceSelection goes the other way, from item values to ids, flags and depth bits in the
 * block.
 */
#include "configtool/settings/device_choices.h"

#include <gtest/gtest.h>

#include <cstring>

#include "framework/util/little_endian.h"

namespace SORAHANE_TEST_FILE {
namespace {

using namespace SettingsFiles;

// Repeats one byte over the whole id, so different seeds give different ids. Id(0) is all zeros
// yet belongs to a real adapter here, so an id of zeros cannot be read as "none".
GUID Id(std::uint8_t seed) {
    GUID id;
    std::memset(&id, seed, sizeof id);
    return id;
}

// The adapters differ in the number of their devices, in the flag before the device list and in
// the depth values, so a mix-up between them shows in the results.
std::vector<DisplayAdapterRecord> TwoAdapters() {
    DisplayAdapterRecord primary{Id(0), "Primary", "display", 1,
                                 {{Id(10), "RGB", 0x400, false}, {Id(11), "HAL", 0x500, true}}};
    DisplayAdapterRecord second{Id(2), "Second", "drv2", 0, {{Id(20), "Other HAL", 0x600, true}}};
    return {primary, second};
}

// Adapter 0 with its second device, so the expected default device index is 1 and not the 0 a
// plain first-entry rule would give.
DisplayDeviceChoice DefaultChoice() { return DisplayDeviceChoice{Id(0), Id(11), 0x500, 1, 1}; }

ConfigItem Item(std::uint8_t type) {
    ConfigItem item;
    item.type = type;
    item.name = type == ConfigAdapter ? "アダプタ" : "デバイス";
    return item;
}

// Writes a complete stored selection: both ids and both set words. The ids need not exist in the
// adapter list, which the fallback test uses.
void Select(SettingsRecords& records, std::uint8_t adapter, std::uint8_t device) {
    const GUID adapterId = Id(adapter);
    const GUID deviceId = Id(device);
    std::memcpy(records.block1 + DeviceSelection::kAdapterId, &adapterId, 16);
    std::memcpy(records.block1 + DeviceSelection::kDeviceId, &deviceId, 16);
    LittleEndian::Store32(records.block1 + DeviceSelection::kAdapterSet, 1);
    LittleEndian::Store32(records.block1 + DeviceSelection::kDeviceSet, 1);
}

TEST(DeviceChoicesTest, WithoutASelectionTheDefaultsAreChosen) {
    SettingsRecords records;
    ConfigItem adapter = Item(ConfigAdapter);
    ConfigItem device = Item(ConfigDevice);
    // Starts at -1, so the final check proves that the call wrote the index.
    std::int32_t defaultDevice = -1;
    ASSERT_TRUE(BuildDeviceChoices(TwoAdapters(), DefaultChoice(), records, &adapter, &device, &defaultDevice));
    EXPECT_EQ((std::vector<std::string>{"Primary(display)", "Second(drv2)"}), adapter.choices);
    EXPECT_EQ(0, adapter.value);
    EXPECT_EQ(0, adapter.defaultValue);
    EXPECT_EQ((std::vector<std::string>{"RGB", "HAL"}), device.choices);
    EXPECT_EQ(1, device.value);
    EXPECT_EQ(1, device.defaultValue);
    EXPECT_EQ(1, defaultDevice);
}

TEST(DeviceChoicesTest, TheStoredSelectionIsChosenWhenItIsStillPresent) {
    SettingsRecords records;
    // Names the second adapter and its single device, which must win over the default choice.
    Select(records, 2, 20);
    ConfigItem adapter = Item(ConfigAdapter);
    ConfigItem device = Item(ConfigDevice);
    std::int32_t defaultDevice = 0;
    ASSERT_TRUE(BuildDeviceChoices(TwoAdapters(), DefaultChoice(), records, &adapter, &device, &defaultDevice));
    EXPECT_EQ(1, adapter.value);
    EXPECT_EQ((std::vector<std::string>{"Other HAL"}), device.choices);
    EXPECT_EQ(0, device.value);
}

TEST(DeviceChoicesTest, AnAdapterNoLongerPresentFallsBackToTheDefaults) {
    SettingsRecords records;
    // Neither 7 nor 70 is in the list, so adapter and device both return to the defaults, 0 and 1.
    Select(records, 7, 70);
    ConfigItem adapter = Item(ConfigAdapter);
    ConfigItem device = Item(ConfigDevice);
    std::int32_t defaultDevice = 0;
    ASSERT_TRUE(BuildDeviceChoices(TwoAdapters(), DefaultChoice(), records, &adapter, &device, &defaultDevice));
    EXPECT_EQ(0, adapter.value);
    EXPECT_EQ(1, device.value);
}

TEST(DeviceChoicesTest, NothingToChooseTakesBothItemsAway) {
    SettingsRecords records;
    ConfigItem adapter = Item(ConfigAdapter);
    std::int32_t defaultDevice = 0;
    EXPECT_FALSE(BuildDeviceChoices({}, DefaultChoice(), records, &adapter, nullptr, &defaultDevice));
    std::vector<DisplayAdapterRecord> deviceless = TwoAdapters();
    // The second adapter still has a device, but the first is the one the defaults lead to; its
    // empty list makes the call fail instead of moving on to the next adapter.
    deviceless[0].devices.clear();
    EXPECT_FALSE(BuildDeviceChoices(deviceless, DefaultChoice(), records, &adapter, nullptr, &defaultDevice));
}

TEST(DeviceChoicesTest, ChangingTheAdapterRebuildsTheDeviceChoices) {
    const std::vector<DisplayAdapterRecord> adapters = TwoAdapters();
    SettingsRecords records;
    ConfigItem adapter = Item(ConfigAdapter);
    ConfigItem device = Item(ConfigDevice);
    std::int32_t defaultDevice = 0;
    ASSERT_TRUE(BuildDeviceChoices(adapters, DefaultChoice(), records, &adapter, &device, &defaultDevice));
    // The second adapter has one device, so the default index of 1 does not apply to it and the
    // value becomes 0.
    ASSERT_TRUE(FillDeviceChoices(adapters, adapter, 1, &device, defaultDevice));
    EXPECT_EQ((std::vector<std::string>{"Other HAL"}), device.choices);
    EXPECT_EQ(0, device.value);
    ASSERT_TRUE(FillDeviceChoices(adapters, adapter, 0, &device, defaultDevice));
    // Back on the default adapter the default device is chosen again, through the index that
    // BuildDeviceChoices stored.
    EXPECT_EQ(1, device.value);
    // With two adapters the valid indexes are 0 and 1; one beyond either end is refused, as is a
    // missing device item.
    EXPECT_FALSE(FillDeviceChoices(adapters, adapter, 2, &device, defaultDevice));
    EXPECT_FALSE(FillDeviceChoices(adapters, adapter, -1, &device, defaultDevice));
    EXPECT_FALSE(FillDeviceChoices(adapters, adapter, 0, nullptr, defaultDevice));
    ConfigItem single = adapter;
    // With a single adapter to offer there is nothing to switch between, so the refill is refused
    // even for the valid index 0.
    single.choices.resize(1);
    EXPECT_FALSE(FillDeviceChoices(adapters, single, 0, &device, defaultDevice));
}

TEST(DeviceChoicesTest, SaveStoresTheChosenAdapterAndDevice) {
    const std::vector<DisplayAdapterRecord> adapters = TwoAdapters();
    SettingsRecords records;
    ConfigItem adapter = Item(ConfigAdapter);
    ConfigItem device = Item(ConfigDevice);
    // The items have no choices here: storing uses their values as indexes into the adapter list
    // and does not need the texts.
    adapter.value = 0;
    device.value = 1;
    StoreDeviceSelection(adapters, &adapter, &device, records);
    EXPECT_EQ(0, std::memcmp(records.block1 + DeviceSelection::kAdapterId, &adapters[0].id, 16));
    EXPECT_NE(0u, LittleEndian::Load32(records.block1 + DeviceSelection::kAdapterSet));
    // Taken from the chosen adapter's record, where the first adapter has 1.
    EXPECT_EQ(1, records.block1[DeviceSelection::kAdapterFlag]);
    EXPECT_EQ(0, std::memcmp(records.block1 + DeviceSelection::kDeviceId, &adapters[0].devices[1].id, 16));
    EXPECT_NE(0u, LittleEndian::Load32(records.block1 + DeviceSelection::kDeviceSet));
    EXPECT_EQ(0x500u, LittleEndian::Load32(records.block1 + DeviceSelection::kRenderBitDepths));
}

TEST(DeviceChoicesTest, ByteEightOrAMissingChoiceStoresNoSelection) {
    const std::vector<DisplayAdapterRecord> adapters = TwoAdapters();
    ConfigItem adapter = Item(ConfigAdapter);
    ConfigItem device = Item(ConfigDevice);
    SettingsRecords withByte8;
    // A full selection is stored first, so the zeros expected below show that the set words were
    // cleared and not merely left alone.
    Select(withByte8, 0, 11);
    withByte8.block1[DeviceSelection::kNoSelection] = 1;
    StoreDeviceSelection(adapters, &adapter, &device, withByte8);
    EXPECT_EQ(0u, LittleEndian::Load32(withByte8.block1 + DeviceSelection::kAdapterSet));
    EXPECT_EQ(0u, LittleEndian::Load32(withByte8.block1 + DeviceSelection::kDeviceSet));

    SettingsRecords pastTheList;
    Select(pastTheList, 0, 11);
    // The first adapter has two devices, so 5 is past the end. The two halves are judged
    // separately: the adapter is still stored, and just the device's set word is cleared.
    device.value = 5;
    StoreDeviceSelection(adapters, &adapter, &device, pastTheList);
    EXPECT_NE(0u, LittleEndian::Load32(pastTheList.block1 + DeviceSelection::kAdapterSet));
    EXPECT_EQ(0u, LittleEndian::Load32(pastTheList.block1 + DeviceSelection::kDeviceSet));
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
