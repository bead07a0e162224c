// QAG and QAD animation files and CellImage: the edge cases of sequences and ranges, the text
// pointers, files cut at every field boundary, fixed-seed damaged copies, a load on a second
// thread, and the cell strips.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <vector>

#include "framework/images/elg_image_loader.h"
#include "framework/images/image_loader_host.h"
#include "graphics/data/cell_image.h"
#include "graphics/data/qad_animation.h"
#include "graphics/data/qag_animation.h"
#include "graphics/sprites/sprite.h"
#include "tests/framework/vfs_test_fixture.h"
#include "tests/graphics/pixel_configs.h"
#include "tests/support/animation_file_writer.h"
#include "tools/content/elg_writer.h"
#include "tests/support/image_buffer.h"

namespace SORAHANE_TEST_FILE {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::QadFrameSpec;
using testsupport::QagImageSpec;
using testsupport::QagItemSpec;

Bytes Elg(std::uint8_t depth, std::uint16_t w, std::uint16_t h, std::uint32_t colour) {
    return testsupport::EncodeElgPicture(depth, w, h, std::vector<std::uint32_t>(w * h, colour));
}

// QAG pictures and cell strips are decoded through the global g_imageLoaderHost, so the fixture
// gives it a host with the ELG loader registered. Files that a test writes with Game() can then be
// loaded by their plain name.
class AnimationDataTest : public VfsTestBase {
protected:
    void SetUp() override {
        VfsTestBase::SetUp();
        ASSERT_EQ(0, m_host.RegisterBuiltin(new ElgImageLoader, ElgImageLoader::kExtensions,
                                            ElgImageLoader::kTypeString, 1, nullptr, nullptr,
                                            nullptr));
        g_imageLoaderHost = &m_host;
    }
    // The global is cleared before the host unloads its loaders, and the file system of the base
    // class goes last, the reverse of SetUp.
    void TearDown() override {
        g_imageLoaderHost = nullptr;
        m_host.UnloadAll();
        VfsTestBase::TearDown();
    }
    ImageLoaderHost m_host;
};

// Two pictures: a 32-bit one with alpha and a 24-bit one.
std::vector<QagImageSpec> TwoImages(std::int16_t firstKeyX, std::int16_t secondKeyX) {
    // The numbers after the picture bytes are the key position. Negative x values are commands
    // rather than positions: -1 clears the alpha flag and -2 sets it.
    return {{Elg(32, 4, 3, 0x80102030), firstKeyX, 0}, {Elg(24, 2, 2, 0x00405060), secondKeyX, 1}};
}

// An item whose image is -1 closes a sequence, and the loader appends one such item to the list.
// With {0, 1, -1, 1, -1} the second sequence starts at item 3, just after the first end. With {0,
// 1} the appended item closes one sequence, so a header that asks for two gives code 6. A header
// with no sequences is refused with code 2.
TEST_F(AnimationDataTest, QagSequencesFromTheItemList) {
    struct Case {
        std::uint16_t sequences;
        std::vector<std::int32_t> images;
        std::int32_t code;
        std::vector<std::int32_t> starts;
    };
    const Case cases[] = {
        {2, {0, 1, -1, 1, -1}, 0, {0, 3}},
        {2, {0, -1}, 0, {0, 2}},  // the appended end item ends the second, empty sequence
        {2, {0, 1}, 6, {}},
        {1, {0, 1}, 0, {0}},      // closed by the appended end item
        {0, {0, -1}, 2, {}},
    };
    for (const Case& c : cases) {
        std::vector<QagItemSpec> items;
        for (std::int32_t image : c.images) items.push_back({image, 100, 3, -4});
        const auto file = testsupport::WriteQag(7, 9, c.sequences, 5, items, TwoImages(-1, -1));
        QagAnimation qag;
        ASSERT_EQ(c.code, qag.LoadFromMemory(file.bytes.data(), file.bytes.size(), false));
        // A failed load leaves the animation empty instead of half filled.
        if (c.code != 0) {
            EXPECT_EQ(0, qag.ItemCount());
            EXPECT_EQ(0, qag.ImageCount());
            continue;
        }
        std::vector<std::int32_t> starts;
        for (std::int32_t i = 0; i < qag.SequenceCount(); ++i) starts.push_back(qag.SequenceStart(i));
        EXPECT_EQ(c.starts, starts);
        // The extra item is the appended end, which is there even when the file's own list already
        // ends with one.
        EXPECT_EQ(static_cast<std::int32_t>(c.images.size()) + 1, qag.ItemCount());
        EXPECT_EQ(-1, qag.Item(qag.ItemCount() - 1).image);
        EXPECT_EQ(-4, qag.Item(0).y);
        EXPECT_EQ(7, qag.G0());
        EXPECT_EQ(9, qag.G1());
    }
}

// The key x of each picture decides how it becomes transparent: -1 drops the alpha flag, -2 sets
// it even on a 24-bit picture, and a position such as (1, 1) makes the colour of that pixel the
// colour key.
TEST_F(AnimationDataTest, QagKeysAndAlphaOfThePictures) {
    const std::vector<QagItemSpec> items = {{0, 50, 0, 0}, {1, 50, 0, 0}};
    const auto file = testsupport::WriteQag(0, 0, 1, 0, items, {{Elg(32, 4, 3, 0x80102030), -1, 0},
                                                                 {Elg(24, 2, 2, 0x00405060), -2, 0},
                                                                 {Elg(24, 2, 2, 0x00405060), 1, 1}});
    ASSERT_TRUE(testsupport::WriteFile(Game("anim.qag"), file.bytes));
    QagAnimation qag;
    ASSERT_EQ(0, qag.Load("anim.qag", false));
    ASSERT_EQ(3, qag.ImageCount());
    EXPECT_FALSE(qag.ImageAt(0).HasAlpha());  // -1 clears what the decoder set
    EXPECT_TRUE(qag.ImageAt(1).HasAlpha());   // -2 sets it
    // Clearing the alpha flag leaves the pixels alone: the alpha byte 0x80 is still stored.
    EXPECT_EQ(0x80102030u, qag.ImageAt(0).GetPixel(3, 2));
    EXPECT_EQ(static_cast<std::int32_t>(qag.ImageAt(2).GetPixel(1, 1)), qag.ImageAt(2).ColourKey());
    // Loading again into the same object replaces its pictures. With the second argument true, the
    // 24-bit picture comes out 8 bits deep.
    ASSERT_EQ(0, qag.Load("anim.qag", true));
    EXPECT_EQ(8, qag.ImageAt(1).Depth());
    EXPECT_EQ(1, qag.Load("missing.qag", false));
    EXPECT_EQ(1, qag.Load(nullptr, false));
}

// The code a QAG load gives when the file ends right after field k (-1: before the first).
std::int32_t QagCutCode(int k, bool skip) {
    // A cut after field k makes field k + 1 the first one missing. Field 6 is the last one before
    // the skipped bytes, so a cut there fails while skipping, with code 4, and other cuts from
    // field 0 on fail while reading, with code 3.
    if (k < 0) return 2;              // the magic
    if (k == 6 && skip) return 4;     // the skipped bytes run past the end
    return 3;
}

TEST_F(AnimationDataTest, QagCutAtEveryFieldBoundaryOrWithHugeCounts) {
    const std::vector<QagItemSpec> items = {{0, 10, 1, 1}, {-1, 0, 0, 0}};
    const auto file = testsupport::WriteQag(1, 2, 1, 3, items, TwoImages(-1, 0));
    // The last field end is left out, because a cut there would give the complete file.
    for (std::size_t k = 0; k + 1 < file.fieldEnds.size(); ++k) {
        const Bytes cut(file.bytes.begin(), file.bytes.begin() + file.fieldEnds[k]);
        QagAnimation qag;
        EXPECT_EQ(QagCutCode(static_cast<int>(k), true), qag.LoadFromMemory(cut.data(), cut.size(), false))
            << "cut after field " << k;
        EXPECT_EQ(0, qag.ItemCount());
        EXPECT_EQ(0, qag.ImageCount());
    }
    // Counts that would overflow 16 x count on i686, or ask for more than the file holds.
    const std::uint32_t itemCountAt = 20 + 3;
    // Skips the item count itself and two items of 16 bytes: 23 + 4 + 32 = 59.
    const std::uint32_t imageCountAt = itemCountAt + 4 + 16 * 2;
    for (std::uint32_t at : {itemCountAt, imageCountAt}) {
        // With 32-bit arithmetic 0x10000001 x 16 wraps round to 16, so a check made on the product
        // would accept the count as a single item. The limit has to be tested before multiplying.
        for (std::uint32_t count : {0x10000001u, 0x7FFFFFFFu, 0x80000000u, 40u}) {
            Bytes damaged = file.bytes;
            // Counts are stored low byte first.
            for (int i = 0; i < 4; ++i) damaged[at + i] = static_cast<std::uint8_t>(count >> (8 * i));
            QagAnimation qag;
            EXPECT_EQ(3, qag.LoadFromMemory(damaged.data(), damaged.size(), false)) << count;
        }
    }
    // A record pointing past the end, and a picture that does not decode.
    Bytes pastEnd = file.bytes;
    pastEnd[imageCountAt + 4 + 4] = 0xFF;
    pastEnd[imageCountAt + 4 + 5] = 0xFF;
    QagAnimation qag;
    // A bad data range gives 4 and a picture that the decoder rejects gives 5, so the two faults
    // can be told apart.
    EXPECT_EQ(4, qag.LoadFromMemory(pastEnd.data(), pastEnd.size(), false));
    const auto broken = testsupport::WriteQag(1, 2, 1, 0, items, {{Bytes{'X', 'Y', 'Z', 0}, -1, 0}});
    EXPECT_EQ(5, qag.LoadFromMemory(broken.bytes.data(), broken.bytes.size(), false));
}

// Damage may or may not be noticed, so both results are accepted, but a failure has to leave the
// object empty and a success has to leave it consistent.
TEST_F(AnimationDataTest, QagDamagedCopiesFailCleanlyOrLoadConsistently) {
    const std::vector<QagItemSpec> items = {{0, 10, 1, 1}, {1, 20, 2, 2}, {-1, 0, 0, 0}, {0, 5, 0, 0}};
    const auto file = testsupport::WriteQag(1, 2, 2, 2, items, TwoImages(-2, 0));
    // The seed is fixed, so a failing copy comes up again on the next run. It goes up by one per
    // round, which gives the second round different damage.
    std::uint32_t seed = 0x9A61;
    for (int round = 0; round < 2; ++round) {
        for (const Bytes& damaged : testsupport::MutatedCopies(file.bytes, seed++, 150)) {
            const testsupport::GuardedBytes data(damaged);
            QagAnimation qag;
            const std::int32_t code = qag.LoadFromMemory(data.Data(), data.Size(), false);
            if (code != 0) {
                // Code 1 is not expected here: it belongs to Load, for a file that is missing or
                // not named.
                EXPECT_TRUE(code >= 2 && code <= 6) << code;
                EXPECT_EQ(0, qag.ItemCount());
                EXPECT_EQ(0, qag.ImageCount());
                continue;
            }
            for (std::int32_t i = 0; i < qag.SequenceCount(); ++i)
                EXPECT_LE(qag.SequenceStart(i), qag.ItemCount());
            for (std::int32_t i = 0; i < qag.ImageCount(); ++i)
                EXPECT_NE(nullptr, qag.ImageAt(i).Bits());
        }
    }
}

// Runs the second load and leaves its code in the pair. The checks stay on the main thread, which
// reads the pair after the thread has ended.
DWORD WINAPI LoadOnThread(void* context) {
    auto* job = static_cast<std::pair<QagAnimation*, std::int32_t>*>(context);
    job->second = job->first->Load("threaded.qag", false);
    return 0;
}

TEST_F(AnimationDataTest, AQagLoadOnASecondThreadGivesTheSameResult) {
    const std::vector<QagItemSpec> items = {{0, 10, 1, 1}, {1, 20, 2, 2}};
    const auto file = testsupport::WriteQag(4, 5, 1, 0, items, TwoImages(-2, 0));
    ASSERT_TRUE(testsupport::WriteFile(Game("threaded.qag"), file.bytes));
    QagAnimation first, second;
    // The start value -99 is not a load code, so a thread that never stored its result would fail
    // the comparison below.
    std::pair<QagAnimation*, std::int32_t> job(&second, -99);
    HANDLE thread = CreateThread(nullptr, 0, &LoadOnThread, &job, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    // This load may overlap the one on the thread. Both read the same file and decode through the
    // same g_imageLoaderHost, but each fills its own object.
    const std::int32_t code = first.Load("threaded.qag", false);
    // The wait has to come before job is read, and before it goes out of scope, because the thread
    // holds its address.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    EXPECT_EQ(0, code);
    EXPECT_EQ(code, job.second);
    ASSERT_EQ(first.ImageCount(), second.ImageCount());
    for (std::int32_t i = 0; i < first.ImageCount(); ++i)
        EXPECT_EQ(first.ImageAt(i).GetPixel(1, 1), second.ImageAt(i).GetPixel(1, 1));
    EXPECT_EQ(first.ItemCount(), second.ItemCount());
}

// The six header words of a QAD file. The word at index 3 is the number of ranges, here 2; the
// others are different numbers so that a mixed-up index shows.
const std::uint16_t kTwoRanges[6] = {1, 2, 3, 2, 4, 5};

// Frames [p, p, end, p, end]; the picture frames name "a" and "bc" in the text block.
testsupport::AnimationFile TwoRangeQad(std::uint32_t lastPictureText = 2,
                                       std::uint32_t controlText = 0) {
    // Each frame is picture, time, x, y and text offset. The text block is four bytes long, so
    // offset 2 names "bc", which has no terminator in the file. The two parameters let a test put
    // a bad offset into a picture frame or into a control frame.
    const std::vector<QadFrameSpec> frames = {
        {0, 40, 1, 2, 0}, {1, 40, 3, 4, 2}, {-1, 0, 0, 0, controlText},
        {0, 40, 5, 6, lastPictureText}, {-1, -3, 0, 0, 0}};
    return testsupport::WriteQad(kTwoRanges, {'a', 0, 'b', 'c'}, frames,
                                 {{Elg(24, 2, 2, 0x102030), 11, 12}, {Bytes{1, 2, 3}, 13, 14}});
}

// A range runs from its first frame up to and including its end record. The five frames and the
// appended end make six: range 0 covers frames 0 to 2 and range 1 covers 3 to 5, so the longest
// has 3. Lookups outside the ranges give -1.
TEST_F(AnimationDataTest, QadRangesAndTheirLookups) {
    const auto file = TwoRangeQad();
    QadAnimation qad;
    ASSERT_EQ(0, qad.LoadFromMemory(file.bytes.data(), file.bytes.size()));
    EXPECT_EQ(6, qad.FrameCount());
    EXPECT_EQ(3, qad.LongestRange());
    EXPECT_EQ(0, qad.RangeFirstFrame(0));
    EXPECT_EQ(3, qad.RangeFirstFrame(1));
    EXPECT_EQ(-1, qad.RangeFirstFrame(2));
    EXPECT_EQ(2, qad.RangeLastFrame(0));
    EXPECT_EQ(5, qad.RangeLastFrame(1));  // the appended end record
    EXPECT_EQ(-1, qad.RangeLastFrame(-1));
    std::int32_t offset = -7;
    // Frame 4 is one past the start of range 1, which is frame 3, so the offset is 1.
    EXPECT_EQ(1, qad.FindRange(4, &offset));
    EXPECT_EQ(1, offset);
    EXPECT_EQ(0, qad.FindRange(2, &offset));
    EXPECT_EQ(2, offset);
    EXPECT_EQ(-1, qad.FindRange(6, &offset));
    EXPECT_STREQ("a", qad.Frame(0).text);
    EXPECT_STREQ("bc", qad.Frame(1).text);  // the kept block ends with a zero
    EXPECT_EQ(2, qad.PictureCount());
    EXPECT_EQ(13, qad.Picture(1).p0);
    EXPECT_EQ(14, qad.Picture(1).p1);
    // The picture bytes are kept as they are and not decoded, so three bytes that are no picture
    // still load.
    EXPECT_EQ(Bytes({1, 2, 3}), qad.Picture(1).data);
    EXPECT_EQ(4, qad.Header(4));
    EXPECT_EQ(-1, qad.Frame(5).picture);

    // Commands 1 and 2 do not end a range.
    const std::vector<QadFrameSpec> frames = {{0, 40, 0, 0, 0}, {-1, 1, 0, 0, 0}, {-1, 2, 0, 0, 0},
                                              {-1, 0, 0, 0, 0}};
    const auto commands = testsupport::WriteQad(kTwoRanges, {'x', 0}, frames, {});
    ASSERT_EQ(0, qad.LoadFromMemory(commands.bytes.data(), commands.bytes.size()));
    // Frames 1 and 2 stay inside range 0, which therefore has four frames, 0 to 3. Range 1 starts
    // at 4 and consists of the appended end record alone.
    EXPECT_EQ(4, qad.RangeFirstFrame(1));
    EXPECT_EQ(4, qad.LongestRange());
    // The header asks for three ranges, but the frames and the appended end close just two, so the
    // load gives 10. The failed load also drops what the object held before, and FindRange finds
    // nothing.
    const std::uint16_t three[6] = {0, 0, 0, 3, 0, 0};
    const auto few = testsupport::WriteQad(three, {'x', 0}, frames, {});
    EXPECT_EQ(10, qad.LoadFromMemory(few.bytes.data(), few.bytes.size()));
    EXPECT_EQ(-1, qad.FindRange(0, nullptr));
}

// The block has four bytes, so offset 4 is the first one outside, although the loader keeps a zero
// there. A picture frame needs its text and fails the load with 5. A control frame does not, so
// its text becomes null and the file loads.
TEST_F(AnimationDataTest, QadTextOffsetsOutsideTheBlock) {
    QadAnimation qad;
    for (std::uint32_t offset : {4u, 5u, 0xFFFFFFFFu}) {
        const auto picture = TwoRangeQad(offset);
        EXPECT_EQ(5, qad.LoadFromMemory(picture.bytes.data(), picture.bytes.size())) << offset;
        EXPECT_EQ(0, qad.FrameCount());
        const auto control = TwoRangeQad(2, offset);
        ASSERT_EQ(0, qad.LoadFromMemory(control.bytes.data(), control.bytes.size())) << offset;
        EXPECT_EQ(nullptr, qad.Frame(2).text);
    }
}

// The code a QAD load gives when the file ends right after field k of TwoRangeQad. The picture
// count is first checked against the bytes left (6 at least a record): too few give 6 at once.
std::int32_t QadCutCode(int k, const testsupport::AnimationFile& file) {
    static const std::int32_t kNextField[] = {
        2,                 // magic
        3, 3, 3, 3, 3, 3,  // header words
        4, 4,              // text size, text
        5,                 // frame count
    };
    // The table is indexed by the first field that is missing, not by the last one present.
    const int next = k + 1;
    if (next < 10) return kNextField[next];
    // Five frames of five fields follow the ten leading fields, so fields 10 to 34 belong to
    // frames, field 35 is the picture count and the picture records start at 36.
    if (next < 10 + 5 * 5) return 5;  // the frames' fields
    if (next == 35) return 6;         // picture count
    // Two records of at least 6 bytes need 12 bytes after the count. With fewer left the load
    // stops at the count, whichever record field the cut is in.
    if (file.fieldEnds[k] - file.fieldEnds[35] < 2 * 6) return 6;
    static const std::int32_t kPictureField[] = {6, 7, 8, 9};
    // Each picture record has four fields with a code of their own.
    return kPictureField[(next - 36) % 4];
}

TEST_F(AnimationDataTest, QadCutAtEveryFieldBoundary) {
    const auto file = TwoRangeQad();
    // QadCutCode has these positions built in: 36 fields up to the picture count and four for each
    // of the two pictures. If the writer or TwoRangeQad changes, this stops the test before the
    // expected codes become misleading.
    ASSERT_EQ(36u + 8u, file.fieldEnds.size());
    // One object is reused for the cuts, although none of them loads, so each failure has to
    // return it to the empty state.
    QadAnimation qad;
    EXPECT_EQ(2, qad.LoadFromMemory(file.bytes.data(), 0));
    for (std::size_t k = 0; k + 1 < file.fieldEnds.size(); ++k) {
        const Bytes cut(file.bytes.begin(), file.bytes.begin() + file.fieldEnds[k]);
        EXPECT_EQ(QadCutCode(static_cast<int>(k), file), qad.LoadFromMemory(cut.data(), cut.size()))
            << "cut after field " << k;
        EXPECT_EQ(0, qad.FrameCount());
        EXPECT_EQ(0, qad.PictureCount());
        EXPECT_TRUE(qad.Text().empty());
    }
    for (std::uint32_t count : {0x10000001u, 0x7FFFFFFFu, 0x80000000u}) {
        Bytes damaged = file.bytes;
        // The text size is at byte 16 and the text starts at 20. Four bytes of text follow, which
        // puts the frame count at 24.
        const std::uint32_t frameCountAt = 20 + 4;
        for (int i = 0; i < 4; ++i) damaged[frameCountAt + i] = static_cast<std::uint8_t>(count >> (8 * i));
        EXPECT_EQ(5, qad.LoadFromMemory(damaged.data(), damaged.size())) << count;
        Bytes text = file.bytes;
        for (int i = 0; i < 4; ++i) text[16 + i] = static_cast<std::uint8_t>(count >> (8 * i));
        EXPECT_EQ(4, qad.LoadFromMemory(text.data(), text.size())) << count;
    }
}

// A frame's time past a day would hold an animation (and every wait on it) for weeks: the file is
// refused as one whose frames are bad, whether a picture or a control record holds it.
TEST_F(AnimationDataTest, QadFrameTimesPastADayAreRefused) {
    const std::int32_t day = 24 * 60 * 60 * 1000;
    // The limit is inclusive: 86400000 ms loads and one more is refused with 5. Negative picture
    // times such as -5 pass. In a control record the same field holds the command, and the upper
    // limit applies to it as well.
    const struct {
        std::int32_t pictureTime;
        std::int32_t controlTime;
        std::int32_t code;
    } cases[] = {{day, 1, 0}, {day + 1, 1, 5}, {0x7FFFFFFF, 1, 5}, {40, day + 1, 5}, {-5, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pictureTime << ", " << c.controlTime);
        const auto file = testsupport::WriteQad(
            kTwoRanges, {'x', 0}, {{0, c.pictureTime, 0, 0, 0}, {-1, c.controlTime, 0, 0, 0}, {-1, 0, 0, 0, 0}}, {});
        QadAnimation qad;
        EXPECT_EQ(c.code, qad.LoadFromMemory(file.bytes.data(), file.bytes.size()));
    }
}

// As for QAG, a damaged file may fail with a known code and an empty object or load into something
// consistent. The checks below are the rules a player of the frames depends on.
TEST_F(AnimationDataTest, QadDamagedCopiesFailCleanlyOrLoadConsistently) {
    const auto file = TwoRangeQad();
    std::uint32_t seed = 0x0AD1;
    for (int round = 0; round < 2; ++round) {
        for (const Bytes& damaged : testsupport::MutatedCopies(file.bytes, seed++, 200)) {
            const testsupport::GuardedBytes data(damaged);
            QadAnimation qad;
            const std::int32_t code = qad.LoadFromMemory(data.Data(), data.Size());
            if (code != 0) {
                EXPECT_TRUE(code >= 2 && code <= 10) << code;
                EXPECT_EQ(0, qad.FrameCount());
                continue;
            }
            // Frame texts are pointers into the text block kept by the object, not copies, so they
            // have to lie inside it and last no longer than the block does.
            const char* begin = qad.Text().data();
            const char* end = begin + qad.Text().size();
            for (std::int32_t i = 0; i < qad.FrameCount(); ++i) {
                const QadFrame& f = qad.Frame(i);
                if (f.picture >= 0) ASSERT_NE(nullptr, f.text);
                if (f.text) EXPECT_TRUE(f.text >= begin && f.text < end);
            }
            for (std::int32_t r = 0; r < qad.RangeCount(); ++r) {
                EXPECT_LT(qad.RangeLastFrame(r), qad.FrameCount());
                // The + 1 allows for a range whose last frame lies just before its first, that is,
                // an empty one.
                EXPECT_LE(qad.RangeFirstFrame(r), qad.RangeLastFrame(r) + 1);
            }
            // The closing zero bounds the texts: a string that starts anywhere in the block ends
            // inside it.
            EXPECT_EQ('\0', qad.Text().back());
        }
    }
}

// A strip holds its cells side by side, so the cell width is the strip width divided by the cell
// count, with the remainder unused: 102 / 4 gives 25 and leaves two columns. With 101 cells on 100
// columns the width would be 0, so that count is refused along with zero and negative ones.
TEST_F(AnimationDataTest, CellImageSetupAndStrips) {
    Image target, strip100, strip102, grey;
    ASSERT_EQ(0, target.Create(50, 40, 32, 0));
    ASSERT_EQ(0, strip100.Create(100, 10, 32, 0));
    ASSERT_EQ(0, strip102.Create(102, 10, 32, 0));
    ASSERT_EQ(0, grey.Create(100, 10, 8, 0));
    struct Case {
        Image* strip;
        std::int32_t cellCount;
        std::int32_t frameTime;
        std::int32_t code;
        std::int32_t cellWidth;
    };
    const Case cases[] = {
        {&strip100, 4, 50, 0, 25}, {&strip102, 4, 50, 0, 25}, {&strip100, 100, 50, 0, 1},
        {&strip100, 0, 50, 1, 0},  {&strip100, -2, 50, 1, 0}, {&strip100, 101, 50, 1, 0},
        {&strip100, 4, 0, 1, 0},   {nullptr, 4, 50, 1, 0},
        // A cell time the span refuses would hold a cell for weeks.
        {&strip100, 4, -1, 1, 0},  {&strip100, 4, 0x7FFFFFFF, 1, 0}, {&strip100, 4, 24 * 60 * 60 * 1000 + 1, 1, 0},
        {&strip100, 4, 24 * 60 * 60 * 1000, 0, 25},
    };
    for (const Case& c : cases) {
        CellImage cells;
        EXPECT_EQ(c.code, cells.Attach(c.strip, c.cellCount, c.frameTime, nullptr, &target, 3, 4,
                                       1, 0, 0))
            << c.cellCount;
        if (c.code == 0) EXPECT_EQ(c.cellWidth, cells.CellWidth());
    }
    CellImage cells;
    strip100.SetOriginX(7);
    strip100.SetOriginY(8);
    // An x of 0xFFFF takes the position from the strip's origin, for both axes: y is passed as 0
    // but becomes 8.
    ASSERT_EQ(0, cells.Attach(&strip100, 4, 50, nullptr, &target, 0xFFFF, 0, 1, 2, 0));
    EXPECT_EQ(7, cells.X());
    EXPECT_EQ(8, cells.Y());
    ASSERT_NE(nullptr, cells.Scratch());  // state 2 keeps what lies under the cell
    EXPECT_EQ(25, cells.Scratch()->Width());
    EXPECT_EQ(32, cells.Scratch()->Depth());
    // A replacement has to match the strip in depth and size. The grey strip differs in depth and
    // the 102-column one in width, although its cells would also be 25 wide. After a refusal the
    // old strip stays attached.
    EXPECT_EQ(2, cells.SwapImage(&grey));
    EXPECT_EQ(&strip100, cells.Strip());
    EXPECT_EQ(2, cells.SwapImage(&strip102));
    Image same;
    ASSERT_EQ(0, same.Create(100, 10, 32, 0));
    EXPECT_EQ(0, cells.SwapImage(&same));
    EXPECT_EQ(&same, cells.Strip());
    EXPECT_EQ(1, cells.SwapImage(nullptr));

    // Sprites take pictures only with the library bound.
    testsupport::PixelConfigScope library(testsupport::PixelConfig::LibraryPortable);
    ASSERT_TRUE(library.Ready());
    Sprite withImage, empty;
    ASSERT_EQ(0, withImage.SetImage(&target, nullptr, 0, 0));
    // A sprite without a picture gives no image to draw on, which is code 3. With a picture, the
    // sprite's image becomes the target.
    EXPECT_EQ(3, cells.Attach(&strip100, 4, 50, &empty, nullptr, 0, 0, 0, 0, 0));
    ASSERT_EQ(0, cells.Attach(&strip100, 4, 50, &withImage, nullptr, 0, 0, 0, 0, 0));
    EXPECT_EQ(&target, cells.Target());
    // The sprite passed to Attach and then added ends up in the list once, and null is ignored.
    // The empty sprite is accepted here although Attach refuses it.
    cells.AddTarget(&withImage);
    cells.AddTarget(&empty);
    cells.AddTarget(nullptr);
    EXPECT_EQ(2u, cells.Targets().size());
    cells.RemoveTarget(&withImage);
    ASSERT_EQ(1u, cells.Targets().size());
    EXPECT_EQ(&empty, cells.Targets().front());
    // A colour key on the strip overrides the requested draw mode: 1 is passed and 2 is used.
    strip100.SetColourKeyRgb(1, 2, 3);
    ASSERT_EQ(0, cells.Attach(&strip100, 4, 50, nullptr, &target, 0, 0, 0, 0, 1));
    EXPECT_EQ(2, cells.DrawMode());
    // Release drops the target and the list of sprites together, so no pointers to them remain in
    // the object.
    cells.Release();
    EXPECT_EQ(nullptr, cells.Target());
    EXPECT_TRUE(cells.Targets().empty());
}

// Load reads the strip from a file and then sets it up as Attach does. A missing name gives 1 and
// a file that cannot be found gives 2.
TEST_F(AnimationDataTest, CellImageLoadsAStripWithAColourKey) {
    ASSERT_TRUE(testsupport::WriteFile(Game("strip.elg"), Elg(24, 8, 2, 0x00102030)));
    Image target;
    ASSERT_EQ(0, target.Create(20, 20, 32, 0));
    CellImage cells;
    EXPECT_EQ(2, cells.Load("none.elg", 2, 50, nullptr, &target, 0, 0, 0, 0, 0, false, -1));
    EXPECT_EQ(1, cells.Load(nullptr, 2, 50, nullptr, &target, 0, 0, 0, 0, 0, false, -1));
    // The last argument is the colour key, with -1 for none. Giving one makes the draw mode 2
    // although 0 was passed, while the load further down has no key and keeps the mode 1 it asked
    // for.
    ASSERT_EQ(0, cells.Load("strip.elg", 2, 50, nullptr, &target, 0, 0, 0, 0, 0, false, 0x102030));
    EXPECT_EQ(4, cells.CellWidth());
    EXPECT_EQ(2, cells.DrawMode());
    EXPECT_NE(-1, cells.Strip()->ColourKey());
    ASSERT_EQ(0, cells.Load("strip.elg", 2, 50, nullptr, &target, 0, 0, 0, 0, 1, true, -1));
    EXPECT_EQ(1, cells.DrawMode());
    ASSERT_NE(nullptr, cells.Scratch());
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
