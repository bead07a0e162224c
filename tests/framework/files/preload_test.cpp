/*
 * Loads small generated files into numbered slots and compares the slots byte for byte, first with
 * the slot table alone and then with the loader on its own thread. The fixture writes two folders
 * whose files share names and sizes but differ in bytes, so a comparison tells which folder and
 * which file a slot was filled from. A test allocates slots, sets the folder, claims or queues
 * names, lets the batch run and looks at the slots. In the slot tests LoadBatch runs on the test's
 * thread; in the thread tests a gate holds the loader at a chosen slot, so that the outcome does
 * not hang on timing.
 */
#include "framework/files/preload_slots.h"
#include "framework/files/preload_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/files/path_utilities.h"
#include "framework/files/virtual_file_system.h"
#include "tests/framework/files/gated_preload.h"
#include "tests/support/file_tree_writer.h"
#include "tests/support/win_test_env.h"

namespace {

using testsupport::SeededBytes;

// Sizes of frames\f<k>.bin; other\f<k>.bin has the same sizes and other bytes.
const std::uint32_t kSizes[] = {1, 100, 4096, 70000, 3};
// The index is the k of Frame(k) and OtherFrame(k). A batch takes names from the start of the
// array it is given, whatever its first slot is.
const char* const kNames[] = {"f0.bin", "f1.bin", "f2.bin", "f3.bin", "f4.bin"};

// Seeds 10 to 14 here and 20 to 24 below do not meet, so no two files are made from the same seed.
std::vector<std::uint8_t> Frame(int k) { return SeededBytes(10 + k, kSizes[k]); }
std::vector<std::uint8_t> OtherFrame(int k) { return SeededBytes(20 + k, kSizes[k]); }

// A folder of files made the base directory, read through a published file system.
class PreloadFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before the first assertion, because TearDown also runs after a fatal failure in
        // SetUp and puts this value back.
        m_savedBase = GetBaseDirectory();
        ASSERT_EQ(0, SetBaseDirectory(m_folder.Path().c_str()));
        for (int k = 0; k < 5; ++k) {
            ASSERT_TRUE(testsupport::WriteFile(m_folder.File("frames\\") + kNames[k], Frame(k)));
            ASSERT_TRUE(testsupport::WriteFile(m_folder.File("other\\") + kNames[k], OtherFrame(k)));
        }
        g_virtualFileSystem = &m_vfs;
    }
    void TearDown() override {
        // The test body has ended by now, and a GatedPreload declared in it has stopped its loader
        // in its destructor, so no loader is reading through the pointer when it is cleared. m_vfs
        // itself is destroyed later, with the fixture.
        g_virtualFileSystem = nullptr;
        SetBaseDirectory(m_savedBase.c_str());
    }

    // No data gives an empty vector. The smallest test file has 1 byte, so an empty or busy slot
    // cannot compare equal to a Frame.
    static std::vector<std::uint8_t> Bytes(const void* data, std::uint32_t size) {
        const std::uint8_t* bytes = static_cast<const std::uint8_t*>(data);
        return data ? std::vector<std::uint8_t>(bytes, bytes + size) : std::vector<std::uint8_t>();
    }
    static std::vector<std::uint8_t> SlotBytes(PreloadSlots& slots, std::uint16_t i) {
        return Bytes(slots.Data(i), slots.Size(i));
    }
    static std::vector<std::uint8_t> SlotBytes(PreloadThread& thread, std::uint16_t i) {
        return Bytes(thread.SlotData(i), thread.SlotSize(i));
    }

    testsupport::TempFolder m_folder;
    VirtualFileSystem m_vfs;
    std::string m_savedBase;
};

// LoadBatch asks this before each slot's file: true loads the file, false ends the batch there.
const auto kAlways = [](std::uint16_t) { return true; };

// The slots and batches without the thread: the loader's step runs on the test's thread.
using PreloadSlotsTest = PreloadFolder;

TEST_F(PreloadSlotsTest, ABatchLoadsEachFileByteForByteIntoItsSlot) {
    PreloadSlots slots;
    slots.Allocate(6);
    slots.SetDirectory(m_folder.File("frames").c_str());
    // Slot i gets kNames[i - 1]: slot 1 takes f0.bin and slot 4 takes f3.bin. Slots 0 and 5 lie on
    // either side of the range and must stay empty.
    ASSERT_EQ(PreloadSlots::kClaimed, slots.Claim(1, 4, kNames));
    EXPECT_TRUE(slots.BatchRunning());
    for (std::uint16_t i = 1; i <= 4; ++i) {
        EXPECT_TRUE(slots.IsBusy(i)) << i;
        EXPECT_EQ(nullptr, slots.Data(i)) << "slot " << i << " is still loading";
        EXPECT_EQ(0u, slots.Size(i)) << i;
    }
    slots.LoadBatch(kAlways);
    EXPECT_FALSE(slots.BatchRunning());
    for (std::uint16_t i = 1; i <= 4; ++i) {
        EXPECT_FALSE(slots.IsBusy(i)) << i;
        EXPECT_EQ(Frame(i - 1), SlotBytes(slots, i)) << "slot " << i;
    }
    EXPECT_EQ(nullptr, slots.Data(0));
    EXPECT_EQ(nullptr, slots.Data(5));
    EXPECT_EQ(nullptr, slots.Data(6)) << "beyond the slots";
}

TEST_F(PreloadSlotsTest, TheNamesAreCopiedWhenTheBatchIsClaimed) {
    PreloadSlots slots;
    slots.Allocate(3);
    slots.SetDirectory(m_folder.File("frames\\").c_str());
    char names[3][16];
    const char* pointers[3];
    for (int k = 0; k < 3; ++k) {
        std::strcpy(names[k], kNames[k]);
        pointers[k] = names[k];
    }
    ASSERT_EQ(PreloadSlots::kClaimed, slots.Claim(0, 3, pointers));
    // The script changes its texts at once.
    std::strcpy(names[0], "f4.bin");
    std::strcpy(names[1], "missing.bin");
    // This leaves no terminating 0 in the array, so a loader that still read the caller's text
    // would run past its end.
    std::memset(names[2], 'x', sizeof names[2]);
    slots.LoadBatch(kAlways);
    for (std::uint16_t i = 0; i < 3; ++i) EXPECT_EQ(Frame(i), SlotBytes(slots, i)) << "slot " << i;
}

TEST_F(PreloadSlotsTest, AClaimWhileABatchRunsIsRefusedAndChangesNothing) {
    PreloadSlots slots;
    slots.Allocate(4);
    slots.SetDirectory(m_folder.File("frames").c_str());
    ASSERT_EQ(PreloadSlots::kClaimed, slots.Claim(0, 2, kNames));
    const char* const later[] = {"f2.bin", "f3.bin"};
    // Slots 2 and 3 are free, yet the claim is refused: the running batch decides, not an overlap
    // of slots. The next claim does overlap and gets the same answer.
    EXPECT_EQ(PreloadSlots::kBatchRunning, slots.Claim(2, 2, later));
    EXPECT_EQ(PreloadSlots::kBatchRunning, slots.Claim(0, 2, later));
    EXPECT_FALSE(slots.IsBusy(2));
    EXPECT_FALSE(slots.IsBusy(3));
    slots.LoadBatch(kAlways);
    // f0.bin and f1.bin, not the f2.bin and f3.bin of the refused claim on the same two slots.
    EXPECT_EQ(Frame(0), SlotBytes(slots, 0));
    EXPECT_EQ(Frame(1), SlotBytes(slots, 1));
    EXPECT_EQ(nullptr, slots.Data(2));
    EXPECT_EQ(nullptr, slots.Data(3));
    // Once it has ended, the next batch is taken.
    EXPECT_EQ(PreloadSlots::kClaimed, slots.Claim(2, 2, later));
    slots.LoadBatch(kAlways);
    EXPECT_EQ(Frame(3), SlotBytes(slots, 3));
}

TEST_F(PreloadSlotsTest, ABadRangeIsRefused) {
    struct Case {
        const char* name;
        std::uint16_t slotCount;
        std::uint16_t first;
        std::uint16_t count;
        bool names;
    };
    // With 4 slots the valid indexes are 0 to 3, so first 2 with count 3 would reach slot 4. In
    // the 16-bit row 0xFFFF + 2 is 0x10001, which cut to 16 bits is 1 and would pass a check
    // against 4; the sum has to be compared at a greater width.
    const Case cases[] = {
        {"no slots", 0, 0, 1, true},
        {"count 0", 4, 0, 0, true},
        {"one past the end", 4, 2, 3, true},
        {"first at the end", 4, 4, 1, true},
        {"first + count past 16 bits", 4, 0xFFFF, 2, true},
        {"no names", 4, 0, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreloadSlots slots;
        slots.Allocate(c.slotCount);
        const char* const names[] = {"f0.bin", "f1.bin", "f2.bin"};
        // The last row passes a null array, which is refused as a whole; a null entry inside an
        // array is accepted and gives an empty slot.
        EXPECT_EQ(PreloadSlots::kBadRange, slots.Claim(c.first, c.count, c.names ? names : nullptr));
        EXPECT_FALSE(slots.BatchRunning());
        for (std::uint16_t i = 0; i < c.slotCount; ++i) EXPECT_FALSE(slots.IsBusy(i)) << i;
    }
}

TEST_F(PreloadSlotsTest, CountingReleasesTheFinishedSlotsOfItsRangeAndCountsTheBusyOnes) {
    PreloadSlots slots;
    // -1 means that there is no slot table. A range beyond an existing table gives 0 instead, as
    // the last line of this test shows.
    EXPECT_EQ(-1, slots.CountLoaded(0, 1)) << "no slots";
    slots.Allocate(5);
    slots.SetDirectory(m_folder.File("frames").c_str());
    ASSERT_EQ(PreloadSlots::kClaimed, slots.Claim(0, 4, kNames));
    // Slots 0 to 3 are claimed and busy; slot 4 is in the range but was not claimed, so it does
    // not count.
    EXPECT_EQ(4, slots.CountLoaded(0, 5));
    std::vector<std::int32_t> countsAtSlot2;
    // The callback runs before the slot's file is loaded, so at slot 2 the slots 0 and 1 are
    // finished while 2 and 3 are busy.
    slots.LoadBatch([&](std::uint16_t slot) {
        if (slot == 2) {
            // The game thread looks while slots 2 and 3 are still to come.
            EXPECT_EQ(Frame(1), SlotBytes(slots, 1));
            // The count of 100 is cut at the last slot, which leaves slot 3: 1 busy. The next call
            // covers slots 1 and 2, releases the finished slot 1 and counts slot 2: 1. The third
            // covers the whole table, releases slot 0 and counts slots 2 and 3: 2. Slot 1 has to
            // be compared before these calls, since counting frees its bytes.
            countsAtSlot2.push_back(slots.CountLoaded(3, 100));
            countsAtSlot2.push_back(slots.CountLoaded(1, 2));
            countsAtSlot2.push_back(slots.CountLoaded(0, 5));
            EXPECT_EQ(nullptr, slots.Data(0)) << "counted: released";
            EXPECT_EQ(nullptr, slots.Data(1));
        }
        return true;
    });
    EXPECT_EQ((std::vector<std::int32_t>{1, 1, 2}), countsAtSlot2);
    EXPECT_EQ(Frame(2), SlotBytes(slots, 2)) << "not counted since it finished";
    // Slot 3 has finished, so this call counts 0 and releases it, while slot 2 outside the range
    // keeps its bytes.
    EXPECT_EQ(0, slots.CountLoaded(3, 1));
    EXPECT_EQ(nullptr, slots.Data(3));
    EXPECT_EQ(Frame(2), SlotBytes(slots, 2)) << "outside the range";
    EXPECT_EQ(0, slots.CountLoaded(7, 2)) << "beyond the slots";
}

TEST_F(PreloadSlotsTest, ABatchStoppedBetweenFilesEndsWithItsOtherSlotsEmpty) {
    PreloadSlots slots;
    slots.Allocate(4);
    slots.SetDirectory(m_folder.File("frames").c_str());
    ASSERT_EQ(PreloadSlots::kClaimed, slots.Claim(0, 4, kNames));
    std::vector<std::uint16_t> asked;
    slots.LoadBatch([&](std::uint16_t slot) {
        asked.push_back(slot);
        // Slots 0 and 1 load. Slot 2 is asked about and refused, which ends the batch, so slot 3
        // is not even asked about.
        return slot < 2;
    });
    EXPECT_EQ((std::vector<std::uint16_t>{0, 1, 2}), asked);
    EXPECT_FALSE(slots.BatchRunning());
    EXPECT_EQ(Frame(1), SlotBytes(slots, 1));
    for (std::uint16_t i = 2; i < 4; ++i) {
        EXPECT_FALSE(slots.IsBusy(i)) << i;
        EXPECT_EQ(nullptr, slots.Data(i)) << i;
    }
    // 0 and not 4: the slots that the stop left unloaded are no longer busy, so a caller polling
    // this count comes to an end.
    EXPECT_EQ(0, slots.CountLoaded(0, 4));
}

TEST_F(PreloadSlotsTest, NamesAreTakenInTheFolderAsItIsWritten) {
    const std::string frames = m_folder.File("frames");
    // The rows below keep pointers into these strings, so the strings must live as long as the
    // rows.
    const std::string backslashed = frames + "\\";
    const std::string slashed = frames + "/";
    const std::string absolute = frames + "\\f3.bin";
    struct Case {
        const char* folder;
        const char* name;
    };
    // Each row spells the same file, frames\f3.bin. With a null or empty folder the name stands
    // alone: an absolute one is taken as it is, a relative one is resolved against the base
    // directory that the fixture set.
    const Case cases[] = {
        {frames.c_str(), "f3.bin"},
        {backslashed.c_str(), "f3.bin"},
        {slashed.c_str(), "f3.bin"},
        {"frames", "f3.bin"},  // resolved against the base directory
        {nullptr, absolute.c_str()},
        {"", absolute.c_str()},
        {nullptr, "frames\\f3.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder ? c.folder : "(null)") + " + " + c.name);
        PreloadSlots slots;
        slots.Allocate(1);
        slots.SetDirectory(c.folder);
        // The address of one pointer serves as an array of one name.
        ASSERT_EQ(PreloadSlots::kClaimed, slots.Claim(0, 1, &c.name));
        slots.LoadBatch(kAlways);
        EXPECT_EQ(Frame(3), SlotBytes(slots, 0));
    }
}

TEST_F(PreloadSlotsTest, AMissingOrNullNameFinishesItsSlotEmpty) {
    PreloadSlots slots;
    slots.Allocate(4);
    slots.SetDirectory(m_folder.File("frames").c_str());
    const char* const names[] = {"f0.bin", "missing.bin", nullptr, "f4.bin"};
    ASSERT_EQ(PreloadSlots::kClaimed, slots.Claim(0, 4, names));
    slots.LoadBatch(kAlways);
    EXPECT_EQ(Frame(0), SlotBytes(slots, 0));
    for (std::uint16_t i = 1; i <= 2; ++i) {
        EXPECT_FALSE(slots.IsBusy(i)) << i;
        EXPECT_EQ(nullptr, slots.Data(i)) << i;
        EXPECT_EQ(0u, slots.Size(i)) << i;
    }
    // The two slots without a file do not end the batch: the slot after them still loads.
    EXPECT_EQ(Frame(4), SlotBytes(slots, 3));
}

TEST_F(PreloadSlotsTest, AllocatingReplacesTheSlotsWithEmptyOnes) {
    PreloadSlots slots;
    slots.Allocate(2);
    slots.SetDirectory(m_folder.File("frames").c_str());
    ASSERT_EQ(PreloadSlots::kClaimed, slots.Claim(0, 2, kNames));
    slots.LoadBatch(kAlways);
    // The two loaded slots are not carried over, although the new table is larger. Allocating 0
    // further down leaves no table at all, so counting gives -1 again.
    slots.Allocate(3);
    EXPECT_EQ(3, slots.Count());
    for (std::uint16_t i = 0; i < 3; ++i) EXPECT_EQ(nullptr, slots.Data(i)) << i;
    slots.Allocate(0);
    EXPECT_EQ(0, slots.Count());
    EXPECT_EQ(-1, slots.CountLoaded(0, 1));
}

// The loader on its own thread.
using PreloadThreadTest = PreloadFolder;

TEST_F(PreloadThreadTest, QueuedFilesArriveInTheBackground) {
    GatedPreload preload(1);
    EXPECT_EQ(PreloadThread::kBadRange, preload.Queue(0, 1, kNames)) << "no slots";
    EXPECT_EQ(0, preload.AllocateSlots(5));
    preload.SetDirectory(m_folder.File("frames").c_str());
    // Set before the batch is queued, so the gate at slot 1 stays shut until WaitIdle waits. A
    // loader running freely could finish first, and WaitIdle would then return 0 instead of 1.
    preload.OpenOnWait();
    ASSERT_EQ(PreloadThread::kQueued, preload.Queue(0, 5, kNames));
    EXPECT_EQ(1, preload.WaitIdle());
    for (std::uint16_t i = 0; i < 5; ++i) EXPECT_EQ(Frame(i), SlotBytes(preload, i)) << "slot " << i;
    EXPECT_EQ(0, preload.WaitIdle()) << "no batch";
    // A second batch on the same object.
    preload.SetDirectory(m_folder.File("other").c_str());
    // The gate's events stay set once signalled, so without this the second batch would run
    // straight through the gate and WaitIdle might find it already over.
    preload.Close();
    preload.OpenOnWait();
    ASSERT_EQ(PreloadThread::kQueued, preload.Queue(1, 2, kNames));
    EXPECT_EQ(1, preload.WaitIdle());
    EXPECT_EQ(OtherFrame(0), SlotBytes(preload, 1));
    EXPECT_EQ(OtherFrame(1), SlotBytes(preload, 2));
    // Slot 0 was not in the second batch and keeps the bytes from the first folder.
    EXPECT_EQ(Frame(0), SlotBytes(preload, 0));
}

TEST_F(PreloadThreadTest, QueuingWhileABatchIsHeldIsRefusedAndChangesNothing) {
    GatedPreload preload(0);
    preload.AllocateSlots(4);
    preload.SetDirectory(m_folder.File("frames").c_str());
    ASSERT_EQ(PreloadThread::kQueued, preload.Queue(0, 2, kNames));
    // From here the loader stands before slot 0, so both queued slots stay busy through the checks
    // below.
    ASSERT_TRUE(preload.WaitEntered());
    EXPECT_EQ(nullptr, preload.SlotData(0)) << "busy";
    EXPECT_EQ(0u, preload.SlotSize(1));
    const char* const later[] = {"f2.bin", "f3.bin"};
    EXPECT_EQ(PreloadThread::kBatchRunning, preload.Queue(2, 2, later));
    EXPECT_EQ(PreloadThread::kBatchRunning, preload.Queue(0, 1, later));
    EXPECT_EQ(2, preload.CountLoaded(0, 4)) << "slots 2 and 3 were not queued";
    // Without this WaitIdle would not return, since nothing else opens the gate before the
    // destructor.
    preload.OpenOnWait();
    EXPECT_EQ(1, preload.WaitIdle());
    EXPECT_EQ(Frame(0), SlotBytes(preload, 0));
    EXPECT_EQ(Frame(1), SlotBytes(preload, 1));
    EXPECT_EQ(nullptr, preload.SlotData(2));
    EXPECT_EQ(nullptr, preload.SlotData(3));
}

TEST_F(PreloadThreadTest, NamesOverwrittenRightAfterQueuingDoNotReachTheLoader) {
    GatedPreload preload(0);
    preload.AllocateSlots(3);
    preload.SetDirectory(m_folder.File("frames").c_str());
    char names[3][16];
    const char* pointers[3];
    for (int k = 0; k < 3; ++k) {
        std::strcpy(names[k], kNames[k]);
        pointers[k] = names[k];
    }
    ASSERT_EQ(PreloadThread::kQueued, preload.Queue(0, 3, pointers));
    // The loader is held before its first file, so the texts change before any file is read. A
    // loader that used them late would put f4.bin into all three slots.
    for (int k = 0; k < 3; ++k) std::strcpy(names[k], "f4.bin");
    preload.OpenOnWait();
    EXPECT_EQ(1, preload.WaitIdle());
    for (std::uint16_t i = 0; i < 3; ++i) EXPECT_EQ(Frame(i), SlotBytes(preload, i)) << "slot " << i;
}

TEST_F(PreloadThreadTest, StopAndFreeInTheMiddleOfABatchJoinsTheLoader) {
    // With true the loader waits at slot 1 for a stop request instead of the release event, so
    // StopAndFree has to ask it to stop; merely joining it would hang.
    GatedPreload preload(1, true);
    preload.AllocateSlots(3);
    preload.SetDirectory(m_folder.File("frames").c_str());
    ASSERT_EQ(PreloadThread::kQueued, preload.Queue(0, 3, kNames));
    ASSERT_TRUE(preload.WaitEntered());
    preload.StopAndFree();
    EXPECT_EQ(nullptr, preload.Handle()) << "joined";
    // The loader fills this list without a lock, so it may be read here because the thread has
    // been joined. Slot 0 was loaded, slot 1 was reached when the stop came, and slot 2 was not
    // reached.
    EXPECT_EQ((std::vector<std::uint16_t>{0, 1}), preload.Reached()) << "no file after the stop";
    EXPECT_EQ(-1, preload.CountLoaded(0, 3)) << "freed";
    EXPECT_EQ(nullptr, preload.SlotData(0));
    EXPECT_EQ(0, preload.WaitIdle());
}

TEST_F(PreloadThreadTest, SetDirectoryWaitsForTheRunningBatch) {
    GatedPreload preload(0);
    preload.AllocateSlots(3);
    preload.SetDirectory(m_folder.File("frames").c_str());
    ASSERT_EQ(PreloadThread::kQueued, preload.Queue(0, 3, kNames));
    ASSERT_TRUE(preload.WaitEntered());
    // The batch is held until SetDirectory waits for it.
    preload.OpenOnWait();
    preload.SetDirectory(m_folder.File("other").c_str());
    // There is no WaitIdle before this loop: the slots must be finished when SetDirectory returns,
    // with bytes from the folder that was set when they were queued.
    for (std::uint16_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Frame(i), SlotBytes(preload, i)) << "slot " << i << " finished before SetDirectory returned";
    }
    EXPECT_EQ(0, preload.WaitIdle());
    preload.Close();
    preload.OpenOnWait();
    ASSERT_EQ(PreloadThread::kQueued, preload.Queue(0, 1, kNames));
    EXPECT_EQ(1, preload.WaitIdle());
    // The new folder holds for the batch queued after it.
    EXPECT_EQ(OtherFrame(0), SlotBytes(preload, 0));
}

TEST_F(PreloadThreadTest, AllocatingAgainStopsTheBatchAndGivesEmptySlots) {
    GatedPreload preload(0, true);
    preload.AllocateSlots(2);
    preload.SetDirectory(m_folder.File("frames").c_str());
    ASSERT_EQ(PreloadThread::kQueued, preload.Queue(0, 2, kNames));
    ASSERT_TRUE(preload.WaitEntered());
    // The loader is held until it is asked to stop, so an AllocateSlots that only waited for the
    // batch would not return.
    EXPECT_EQ(0, preload.AllocateSlots(3));
    EXPECT_EQ(0, preload.WaitIdle());
    for (std::uint16_t i = 0; i < 3; ++i) EXPECT_EQ(nullptr, preload.SlotData(i)) << i;
    EXPECT_EQ(0, preload.CountLoaded(0, 3)) << "three finished, empty slots";
}

}  // namespace
