/*
 * Feeds pictures built in memory to image plug-ins and checks the pixels, row strides, memory
 * blocks and codes that come back. A test loads a plug-in first; the picture then goes either
 * through the image host, m_images, or straight to the adapter that ImageAdapter returns. One
 * plug-in also exports functions that tell what its own code received last, which is how the tests
 * see the far side of a call. Decoded blocks belong to the test once it has asked for them, and it
 * frees them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/plugins/spi_image_decoder.h"
#include "tests/framework/plugins/spi_test_fixture.h"
#include "tests/support/image_buffer.h"
#include "tests/support/spi_test_content.h"

using testsupport::ImageBuffer;

namespace SORAHANE_TEST_FILE {
namespace {

using Bytes = std::vector<std::uint8_t>;

// 3 x 2 pixels 0xRRGGBB, top row first.
const std::vector<std::uint32_t> kRgb = {0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0, 0x010203};

// As with the archives, one plug-in returns moveable blocks and the other fixed ones, and both
// must give equal results.
const char* const kImagePlugins[] = {"test_spi_image.SPI", "test_spi_image_fixed.SPI"};

// Finds a function in a plug-in that is already loaded. GetModuleHandleA takes no reference, so
// asking does not keep the DLL in memory. The step through a plain function pointer keeps
// compilers from warning about the cast. The result is null if the module or the export is absent,
// which callers check.
template <class F>
F PluginExport(const char* plugin, const char* name) {
    HMODULE module = GetModuleHandleA(plugin);
    return module ? reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name))) : nullptr;
}

class SpiImageDecoderTest : public SpiTestBase {
protected:
    // What the plug-in's IsSupported saw last: its file name and head.
    std::string LastName(Bytes* head) {
        auto last = PluginExport<int (*)(char*, int, std::uint8_t*)>("test_spi_image.SPI", "TestLastIsSupported");
        char name[MAX_PATH] = "";
        // Filled with a value the tests do not expect, so that zeros found later were really
        // delivered by the plug-in and are not left over from here.
        head->assign(kSpiHeadSize, 0xEE);
        if (last) last(name, sizeof name, head->data());
        return name;
    }

    int LastProgressResult() {
        auto last = PluginExport<int (*)()>("test_spi_image.SPI", "TestLastProgressResult");
        // A value that no test expects, so a missing export fails the comparison.
        return last ? last() : -100;
    }

    // A picture of black pixels at any bit count.
    static Bytes Picture(std::int32_t width, std::int32_t height, std::uint16_t bitCount) {
        // Pixels are supplied for 24 bits only; at other bit counts the list passed on is empty.
        // The width is widened first so that the product is formed in size_t.
        const std::size_t pixels = bitCount == 24 ? static_cast<std::size_t>(width) * height : 0;
        return spitest::MakeSpiPicture(width, height, std::vector<std::uint32_t>(pixels), bitCount);
    }

    // Decodes without asking for the blocks. Leaving out both is allowed, while leaving out one of
    // them gives code 4. Stride can still be read afterwards.
    std::int32_t DecodeKept(const Bytes& file) {
        return ImageAdapter()->DecodeToBuffers(file.data(), static_cast<std::uint32_t>(file.size()), nullptr,
                                               nullptr, nullptr, nullptr);
    }
};

TEST_F(SpiImageDecoderTest, PicturesDecodeThroughTheHostWithExactPixels) {
    for (const char* plugin : kImagePlugins) {
        SCOPED_TRACE(plugin);
        ASSERT_EQ(0, LoadPlugin(plugin));
        ASSERT_TRUE(testsupport::WriteFile(Game("pic.tsp"), spitest::MakeSpiPicture(3, 2, kRgb)));
        ASSERT_TRUE(testsupport::WriteFile(Game("pic.bin"), spitest::MakeSpiPicture(3, 2, kRgb)));
        // The same bytes under two names. The plug-in lists the extensions TSP and TSQ, so for the
        // .BIN name the host cannot pick the loader by extension.
        for (const char* name : {"pic.tsp", "PIC.BIN"}) {
            ImageBuffer out;
            ASSERT_EQ(0, m_images.DecodeByName(name, ImageBuffer::Allocate, ImageBuffer::Release, &out, false,
                                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr))
                << name;
            ASSERT_EQ(3, out.width);
            ASSERT_EQ(2, out.height);
            for (std::int32_t i = 0; i < 6; ++i) {
                // Index 4 is column 1 of row 1, 0xD0E0F0. The mask drops the top byte, which is
                // not part of the colour.
                EXPECT_EQ(kRgb[i], out.Pixel32(i % 3, i / 3) & 0xFFFFFF) << name << " pixel " << i;
            }
        }
        m_images.Unload(kSpiImageType);
    }
}

TEST_F(SpiImageDecoderTest, BlocksAreHandedOutFixedWhateverKindThePluginMade) {
    const Bytes file = spitest::MakeSpiPicture(3, 2, kRgb);
    for (const char* plugin : kImagePlugins) {
        SCOPED_TRACE(plugin);
        ASSERT_EQ(0, LoadPlugin(plugin));
        HGLOBAL info = nullptr;
        HGLOBAL bits = nullptr;
        ASSERT_EQ(0, ImageAdapter()->DecodeToBuffers(file.data(), static_cast<std::uint32_t>(file.size()), &info,
                                                     &bits, nullptr, nullptr));
        ASSERT_NE(nullptr, info);
        ASSERT_NE(nullptr, bits);
        // The handle equals the pointer only for fixed memory, so the blocks can be used as
        // pointers without locking, as the next lines do.
        EXPECT_EQ(info, GlobalHandle(info));
        EXPECT_EQ(bits, GlobalHandle(bits));
        EXPECT_EQ(kRgb, testsupport::DibPixels(static_cast<const BITMAPINFO*>(info),
                                               static_cast<const std::uint8_t*>(bits)));
        // Three pixels of 24 bits take 9 bytes, and rows are padded to a multiple of four: 12.
        EXPECT_EQ(12, ImageAdapter()->Stride());
        EXPECT_EQ(GlobalSize(info) + GlobalSize(bits), ImageAdapter()->TotalSize());
        // The blocks were handed over, so the test frees them; null means success.
        EXPECT_EQ(nullptr, GlobalFree(info));
        EXPECT_EQ(nullptr, GlobalFree(bits));
        m_images.Unload(kSpiImageType);
    }
}

TEST_F(SpiImageDecoderTest, IsSupportedGetsAtLeast2048BytesAndANameAlways) {
    ASSERT_EQ(0, LoadPlugin("test_spi_image.SPI"));
    SpiImageDecoder* adapter = ImageAdapter();
    Bytes hundred = spitest::MakeSpiPicture(3, 2, kRgb);
    hundred.resize(100, 0x77);
    // The plug-in reads 2048 bytes: past a 100-byte file it would fault on the guard page.
    const testsupport::GuardedBytes guarded(hundred);
    EXPECT_TRUE(adapter->IsSupported(guarded.Data(), guarded.Size(), "pic.tsp"));
    Bytes head;
    EXPECT_EQ("pic.tsp", LastName(&head));
    EXPECT_TRUE(std::equal(hundred.begin(), hundred.end(), head.begin()));
    // The 1948 bytes after the file's own 100 must arrive as zeros.
    EXPECT_EQ(Bytes(kSpiHeadSize - 100, 0), Bytes(head.begin() + 100, head.end()));

    Bytes large(3000, 0x5A);
    // The four letters at the start are enough for this plug-in to accept the data; the rest is
    // filler.
    std::memcpy(large.data(), "TSPI", 4);
    EXPECT_TRUE(adapter->IsSupported(large.data(), static_cast<std::uint32_t>(large.size()), nullptr));
    EXPECT_EQ("", LastName(&head)) << "a null name arrives as an empty one";
    EXPECT_EQ(Bytes(large.begin(), large.begin() + kSpiHeadSize), head);

    // With no data at all the plug-in is still asked, and sees 2048 zeros. LastName fills the
    // buffer with 0xEE first, so the zeros can only come from the plug-in.
    EXPECT_FALSE(adapter->IsSupported(nullptr, 0, "empty"));
    LastName(&head);
    EXPECT_EQ(Bytes(kSpiHeadSize, 0), head);
}

TEST_F(SpiImageDecoderTest, RowStrideFollowsTheBitCount) {
    ASSERT_EQ(0, LoadPlugin("test_spi_image.SPI"));
    const std::uint16_t bitCounts[] = {1, 2, 4, 5, 8, 12, 15, 16, 17, 24, 31, 32};
    struct Row {
        std::int32_t width;
        std::int32_t strides[12];
    };
    // Below 16 bits a row is counted in bits: 33 pixels of 12 bits are 396 bits, 50 bytes, padded
    // to 52. Above 16, the table expects whole bytes per pixel with the remainder dropped: 31 bits
    // count as 3 bytes, so 33 pixels take 99 bytes, padded to 100, the same as at 24 bits.
    const Row rows[] = {
        {1, {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}},
        {3, {4, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12}},
        {33, {8, 12, 20, 24, 36, 52, 64, 68, 68, 100, 100, 132}},
    };
    for (const Row& row : rows) {
        for (int k = 0; k < 12; ++k) {
            const Bytes file = Picture(row.width, 3, bitCounts[k]);
            ASSERT_EQ(0, DecodeKept(file)) << row.width << " x " << bitCounts[k];
            EXPECT_EQ(row.strides[k], ImageAdapter()->Stride()) << row.width << " x " << bitCounts[k];
        }
    }
    // Every bit count from 1 to 32 at odd widths fits the rows the plug-in made.
    for (std::uint16_t bits = 1; bits <= 32; ++bits) {
        for (std::int32_t width : {1, 3, 5, 7, 9, 33}) {
            EXPECT_EQ(0, DecodeKept(Picture(width, 2, bits))) << width << " x " << bits;
        }
    }
}

TEST_F(SpiImageDecoderTest, FailuresAndMissingDataGiveTheirCodes) {
    ASSERT_EQ(0, LoadPlugin("test_spi_image.SPI"));
    SpiImageDecoder* adapter = ImageAdapter();
    const Bytes good = spitest::MakeSpiPicture(3, 2, kRgb);
    // Code 1 covers both a plug-in that reports failure and data that is not in its format; code 4
    // below means that an argument is missing.
    EXPECT_EQ(1, DecodeKept(spitest::MakeSpiPicture(3, 2, kRgb, 24, spitest::kPictureFails)));
    EXPECT_EQ(1, DecodeKept(Bytes(64, 'x'))) << "not the plug-in's format";
    EXPECT_EQ(4, adapter->DecodeToBuffers(nullptr, 100, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(4, adapter->DecodeToBuffers(good.data(), 0, nullptr, nullptr, nullptr, nullptr));
    HGLOBAL info = nullptr;
    EXPECT_EQ(4, adapter->DecodeToBuffers(good.data(), static_cast<std::uint32_t>(good.size()), &info, nullptr,
                                          nullptr, nullptr))
        << "one out without the other";
    // This picture decodes through DecodeToBuffers, but the route with callbacks answers -2 even
    // though an allocator is given.
    EXPECT_EQ(-2, adapter->DecodeWithCallbacks(good.data(), static_cast<std::uint32_t>(good.size()),
                                               ImageBuffer::Allocate, nullptr, 0, nullptr, nullptr));
    EXPECT_FALSE(adapter->CanEncode());
}

TEST_F(SpiImageDecoderTest, ProgressReachesTheHostFunctionAndIsZeroWithoutOne) {
    ASSERT_EQ(0, LoadPlugin("test_spi_image.SPI"));
    const Bytes file = spitest::MakeSpiPicture(3, 2, kRgb);
    ImageBuffer progress;
    // Makes the host function ask for a stop at its second call. That is also the last one, and
    // the decode still returns 0; what counts is that the answer reaches the plug-in.
    progress.cancelAtCall = 2;
    ASSERT_EQ(0, ImageAdapter()->DecodeToBuffers(file.data(), static_cast<std::uint32_t>(file.size()), nullptr,
                                                 nullptr, ImageBuffer::Progress, &progress));
    EXPECT_EQ((std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 2}, {2, 2}}), progress.progress);
    EXPECT_EQ(1, LastProgressResult()) << "the host function's answer goes back to the plug-in";
    ASSERT_EQ(0, DecodeKept(file));
    // The decode before left 1 behind, so the 0 was set during this one.
    EXPECT_EQ(0, LastProgressResult());
}

TEST_F(SpiImageDecoderTest, BlocksThatDoNotHoldThePictureAreRefused) {
    ASSERT_EQ(0, LoadPlugin("test_spi_image.SPI"));
    struct Case {
        const char* what;
        Bytes file;
    };
    // The header-only pictures claim sizes that their blocks cannot hold. A width of 0x7FFFFFFF at
    // 32 bits needs over 8 billion bytes a row, and 100000 rows of 4 bytes need 400000.
    const Case cases[] = {
        {"bits block one byte short", spitest::MakeSpiPicture(3, 2, kRgb, 24, spitest::kPictureShortBits)},
        {"stride beyond 31 bits", spitest::MakeSpiPicture(0x7FFFFFFF, 1, {}, 32, spitest::kPictureHeaderOnly)},
        // 0x20000001 x 8 bits wraps to 8 in 32-bit arithmetic, which 4 bytes would seem to hold.
        {"width x bits past 32 bits", spitest::MakeSpiPicture(0x20000001, 1, {}, 8, spitest::kPictureHeaderOnly)},
        {"rows beyond the block", spitest::MakeSpiPicture(1, 100000, {}, 32, spitest::kPictureHeaderOnly)},
    };
    for (const Case& c : cases) {
        HGLOBAL info = nullptr;
        HGLOBAL bits = nullptr;
        EXPECT_EQ(1, ImageAdapter()->DecodeToBuffers(c.file.data(), static_cast<std::uint32_t>(c.file.size()),
                                                     &info, &bits, nullptr, nullptr))
            << c.what;
        // After a refusal both outs are still null, so the caller has nothing to free.
        EXPECT_EQ(nullptr, info) << c.what;
        EXPECT_EQ(nullptr, bits) << c.what;
    }
    m_images.Unload(kSpiImageType);

    ASSERT_EQ(0, LoadPlugin("test_spi_image_short_info.SPI"));
    EXPECT_EQ(1, DecodeKept(spitest::MakeSpiPicture(3, 2, kRgb))) << "info block shorter than its header";
    m_images.Unload(kSpiImageType);
}

TEST_F(SpiImageDecoderTest, DamagedPicturesFailCleanlyOrDecodeConsistently) {
    ASSERT_EQ(0, LoadPlugin("test_spi_image.SPI"));
    const Bytes file = spitest::MakeSpiPicture(3, 2, kRgb);
    for (const Bytes& damaged : testsupport::MutatedCopies(file, 0x5B1, 200)) {
        // Reading past the end of the damaged copy faults on the guard page instead of going
        // unnoticed.
        const testsupport::GuardedBytes data(damaged);
        HGLOBAL info = nullptr;
        HGLOBAL bits = nullptr;
        if (ImageAdapter()->DecodeToBuffers(data.Data(), data.Size(), &info, &bits, nullptr, nullptr) != 0) {
            EXPECT_EQ(nullptr, info);
            EXPECT_EQ(nullptr, bits);
            continue;
        }
        const auto* header = static_cast<const BITMAPINFOHEADER*>(info);
        // The block's size is checked before its header fields are read.
        ASSERT_GE(GlobalSize(info), sizeof(BITMAPINFOHEADER));
        // A negative height marks a picture stored top row first. Widening to 64 bits before the
        // sign change keeps the lowest 32-bit value from overflowing, and the product below is
        // formed in 64 bits for the same reason.
        const std::uint64_t rows = header->biHeight < 0 ? -static_cast<std::int64_t>(header->biHeight) : header->biHeight;
        EXPECT_LE(static_cast<std::uint64_t>(ImageAdapter()->Stride()) * rows, GlobalSize(bits));
        GlobalFree(info);
        GlobalFree(bits);
        // The host's own checks take the blocks from here.
        ReleaseObject(m_images.DecodeFromMemory(data.Data(), data.Size(), ImageAdapter(), "damaged.tsp"));
    }
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
