/*
 * Follows the data of preload slots through script memory: readable once a batch has loaded it,
 * and unreadable as soon as the slot is counted, claimed again, replaced or freed. PreloadSlots
 * reports to the PreloadScriptMemory it was given, and the script_memory queries show the effect.
 * Files are read through the global file system that the fixture publishes.
 */
#include "game/services/preload_script_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/files/preload_slots.h"
#include "framework/files/virtual_file_system.h"
#include "game/script/script_memory.h"
#include "tests/support/file_tree_writer.h"
#include "tests/support/script_words.h"
#include "tests/support/win_test_env.h"

namespace SORAHANE_TEST_FILE {
namespace {

// Different sizes, so a range registered with another file's length would be noticed.
const std::uint32_t kSizes[] = {1, 100, 4096};
const char* const kNames[] = {"f0.bin", "f1.bin", "f2.bin"};

// A folder of files made the base directory, read through a published file system.
class PreloadScriptMemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedBase = GetBaseDirectory();
        ASSERT_EQ(0, SetBaseDirectory(m_folder.Path().c_str()));
        for (int k = 0; k < 3; ++k) {
            ASSERT_TRUE(testsupport::WriteFile(m_folder.File("frames\\") + kNames[k],
                                               testsupport::SeededBytes(10 + k, kSizes[k])));
        }
        g_virtualFileSystem = &m_vfs;
    }
    void TearDown() override {
        // Withdrawn before m_vfs is destroyed, so the global pointer does not dangle.
        g_virtualFileSystem = nullptr;
        SetBaseDirectory(m_savedBase.c_str());
    }

    testsupport::TempFolder m_folder;
    VirtualFileSystem m_vfs;
    std::string m_savedBase;
};

using testsupport::WordOf;

// The loader's step runs on the test's thread.
TEST_F(PreloadScriptMemoryTest, AFinishedSlotsDataIsScriptMemoryUntilItCanGo) {
    const auto always = [](std::uint16_t) { return true; };
    // Declared before the slots, which keep its address, so it is destroyed after them.
    PreloadScriptMemory memory;
    PreloadSlots slots(&memory);
    slots.Allocate(3);
    slots.SetDirectory(m_folder.File("frames").c_str());
    // Starting at kNames + 1 puts f1.bin (100 bytes) in slot 0 and f2.bin (4096) in slot 1.
    ASSERT_EQ(PreloadSlots::kClaimed, slots.Claim(0, 2, kNames + 1));
    slots.LoadBatch(always);
    const std::uint32_t first = WordOf(slots.Data(0));
    const std::uint32_t second = WordOf(slots.Data(1));
    ASSERT_NE(0u, first);
    EXPECT_TRUE(script_memory::IsWritable(first, kSizes[1]));
    EXPECT_FALSE(script_memory::IsReadable(first, kSizes[1] + 1)) << "not past the data";
    EXPECT_TRUE(script_memory::IsReadable(second, kSizes[2]));
    EXPECT_EQ(0, slots.CountLoaded(0, 1));
    EXPECT_FALSE(script_memory::IsReadable(first, 1)) << "counted: the data went";
    // Claiming slot 1 again ends access to its old data at once, before the next batch runs.
    ASSERT_EQ(PreloadSlots::kClaimed, slots.Claim(1, 1, kNames));
    EXPECT_FALSE(script_memory::IsReadable(second, 1)) << "queued again";
    slots.LoadBatch(always);
    const std::uint32_t again = WordOf(slots.Data(1));
    EXPECT_TRUE(script_memory::IsReadable(again, kSizes[0]));
    // Allocating anew drops the loaded data of the earlier slots.
    slots.Allocate(2);
    EXPECT_FALSE(script_memory::IsReadable(again, 1)) << "replaced";
    ASSERT_EQ(PreloadSlots::kClaimed, slots.Claim(0, 1, kNames));
    slots.LoadBatch(always);
    const std::uint32_t last = WordOf(slots.Data(0));
    EXPECT_TRUE(script_memory::IsReadable(last, kSizes[0]));
    slots.Free();
    EXPECT_FALSE(script_memory::IsReadable(last, 1)) << "freed";
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
