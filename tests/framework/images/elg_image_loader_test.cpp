/*
 * Builds small ELG pictures in memory and checks what ElgImageLoader makes of them on its two
 * decode paths: DecodeToBuffers, which hands out a header block and a pixel block, and
 * DecodeWithCallbacks, which writes into a buffer supplied by the caller's allocator. Fixed source
 * data goes through the encoder, and the expected pixels are worked out again from the same data.
 * Tests often run many files through a single loader, so the results of one decode must not show
 * in the next. The later tests feed cut, oversized and damaged files and compare the result codes.
 */
#include "framework/images/elg_image_loader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tools/content/elg_writer.h"
#include "tests/support/image_buffer.h"
#include "tests/support/stack_garbage.h"

using testsupport::DibPixels;
using testsupport::ElgExtraBlock;
using testsupport::ElgFile;
using testsupport::ElgStream;
using testsupport::ImageBuffer;

namespace SORAHANE_TEST_FILE {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Units = std::vector<std::uint32_t>;

// A width of 6 makes row padding visible: a 24-bit row is 18 bytes padded to 20 and an 8-bit row
// is 6 padded to 8, while a 32-bit row of 24 needs none. Both sizes fit one byte, which the tests
// that patch only the low byte of a size field rely on.
constexpr std::uint16_t kW = 6, kH = 4;

// A picture with runs, repeats and rows like the row above, so the encoder uses many codes.
Units Picture() {
    Units p(kW * kH);
    // The multiplier spreads the colours so that neighbours differ. Alpha steps by 37 and wraps at
    // a byte, so pixel 7 has 259 & 0xFF = 3; it belongs to the expected 32-bit pixels and is
    // masked off for 24-bit ones.
    for (std::uint32_t i = 0; i < p.size(); ++i) p[i] = ((i * 0x9E3779B1u) & 0xFFFFFF) | ((i * 37) & 0xFF) << 24;
    for (std::uint32_t x = 0; x < kW; ++x) p[kW + x] = p[x];
    p[2 * kW + 1] = p[2 * kW + 2] = p[2 * kW + 3] = 0x80123456;
    return p;
}

// An 8-bit picture: indices into a palette whose fourth bytes are not zero.
Units Palette() {
    Units table;
    // The product outgrows 24 bits from entry 52 on and reaches into the fourth byte: entry 0 is
    // 0x11000000 and entry 255 is 0x15FDFDFF. That byte is never 0, so an output that kept it
    // would differ from the masked expectation.
    for (std::uint32_t i = 0; i < 256; ++i) table.push_back(0x11000000 | (i * 0x050301));
    return table;
}
std::vector<std::uint8_t> Indices() {
    std::vector<std::uint8_t> out;
    // Seven and eleven share no factor, so the indices run 0, 7, 3, 10, 6 and so on through all of
    // 0 to 10 before they repeat at pixel 11. Palette entries above 10 are covered only where a
    // whole colour table is compared.
    for (std::uint32_t i = 0; i < kW * kH; ++i) out.push_back(static_cast<std::uint8_t>((i * 7) % 11));
    return out;
}

// The weights add up to 256, so the shift by 8 brings white back to 255 and the result fits a
// byte. For 0x80123456 the sum is 77 * 18 + 150 * 52 + 29 * 86 = 11680, which gives 45; alpha
// takes no part.
std::uint8_t Grey(std::uint32_t p) {
    return static_cast<std::uint8_t>((77 * (p >> 16 & 0xFF) + 150 * (p >> 8 & 0xFF) + 29 * (p & 0xFF)) >> 8);
}

Bytes FileOfDepth(std::uint8_t depth) {
    return testsupport::EncodeElgPicture(depth, kW, kH, Picture(), Palette(), Indices());
}

// A copy of a block decode that outlives the two global blocks. With a nonzero code the header
// stays zero and the vectors stay empty, so tests assert on the code before they use the rest.
struct Decoded {
    std::int32_t code;
    Units pixels;          // DIB pixels, top row first
    BITMAPINFOHEADER header;
    Units colours;         // the colour table of an 8-bit DIB
};

// Runs the block path, copies what the tests need and frees both blocks, which belong to the
// caller after a successful decode. The loader comes in by reference because tests ask it
// afterwards for its stride, origin and extra data.
Decoded DecodeBlocks(ElgImageLoader& loader, const Bytes& file) {
    HGLOBAL info = nullptr, bits = nullptr;
    Decoded d{};
    d.code = loader.DecodeToBuffers(file.data(), static_cast<std::uint32_t>(file.size()), &info,
                                    &bits, nullptr, nullptr);
    if (d.code != 0) {
        EXPECT_EQ(nullptr, info);
        return d;
    }
    // The handle is used as a pointer without GlobalLock. That holds for fixed memory, where the
    // handle is the address of the block itself.
    const auto* bmi = static_cast<const BITMAPINFO*>(info);
    d.header = bmi->bmiHeader;
    d.pixels = DibPixels(bmi, static_cast<const std::uint8_t*>(bits));
    if (d.header.biBitCount == 8) {
        const auto* table = reinterpret_cast<const std::uint32_t*>(bmi->bmiColors);
        d.colours.assign(table, table + 256);
    }
    GlobalFree(info);
    GlobalFree(bits);
    return d;
}

TEST(ElgImageLoader, EveryDepthDecodesIntoBlocks) {
    const Units picture = Picture();
    ElgImageLoader loader;
    for (std::uint8_t depth : {8, 24, 32}) {
        SCOPED_TRACE(static_cast<int>(depth));
        const Decoded d = DecodeBlocks(loader, FileOfDepth(depth));
        ASSERT_EQ(0, d.code);
        EXPECT_EQ(40u, d.header.biSize);
        EXPECT_EQ(kW, d.header.biWidth);
        EXPECT_EQ(kH, d.header.biHeight) << "bottom-up";
        EXPECT_EQ(1, d.header.biPlanes);
        EXPECT_EQ(depth, d.header.biBitCount);
        // Rows are padded to a multiple of four bytes: 6 gives 8, 18 gives 20 and 24 stays 24 for
        // the three depths.
        const std::uint32_t stride = ((kW * depth / 8) + 3) & ~3u;
        EXPECT_EQ(stride * kH, d.header.biSizeImage);
        EXPECT_EQ(static_cast<std::int32_t>(stride), loader.Stride());
        // The total is the info block plus the pixels. 1064 is the 40-byte header with 256 colours
        // of four bytes, 44 the header with a single colour, which makes 1096, 124 and 140 bytes
        // for depths 8, 24 and 32.
        EXPECT_EQ((depth == 8 ? 1064u : 44u) + stride * kH, loader.TotalSize());
        Units expected;
        for (std::uint32_t i = 0; i < picture.size(); ++i) {
            if (depth == 8) expected.push_back(Indices()[i]);
            if (depth == 24) expected.push_back(picture[i] & 0xFFFFFF);
            if (depth == 32) expected.push_back(picture[i]);
        }
        EXPECT_EQ(expected, d.pixels);
        if (depth == 8) {
            EXPECT_EQ(256u, d.header.biClrUsed);
            EXPECT_EQ(Palette(), d.colours);
        }
    }
}

TEST(ElgImageLoader, EveryDepthDecodesIntoEveryCallbackOutput) {
    const Units picture = Picture();
    const Units palette = Palette();
    const auto indices = Indices();
    ElgImageLoader loader;
    for (std::uint8_t depth : {8, 24, 32}) {
        for (bool want8 : {false, true}) {
            for (std::int32_t extra : {0, 3}) {
                SCOPED_TRACE(testing::Message() << "depth " << int(depth) << " want8 " << want8
                                                << " extra stride " << extra);
                const Bytes file = FileOfDepth(depth);
                ImageBuffer out;
                // Padding is tried for 8-bit output only, since a gap between 32-bit rows is
                // refused with code 4. For 32-bit output the second round repeats the first.
                out.extraStride = want8 ? extra : 0;
                ASSERT_EQ(0, loader.DecodeWithCallbacks(file.data(), static_cast<std::uint32_t>(file.size()),
                                                        ImageBuffer::Allocate, &out, want8,
                                                        ImageBuffer::Progress, &out));
                EXPECT_EQ(1, out.allocations);
                EXPECT_EQ(want8 ? 8 : 32, out.bitsPerPixel);
                EXPECT_EQ(depth == 32 ? 1 : 0, out.hasAlpha);
                EXPECT_EQ(want8 && depth == 8, out.paletteAsked);
                Units expected;
                for (std::uint32_t i = 0; i < picture.size(); ++i) {
                    if (!want8) {
                        if (depth == 8) expected.push_back(palette[indices[i]] & 0xFFFFFF);
                        if (depth == 24) expected.push_back(picture[i] & 0xFFFFFF);
                        if (depth == 32) expected.push_back(picture[i]);
                    } else {
                        // Eight-bit output of an indexed picture is the indices themselves, to be
                        // read with the palette the allocator was asked for; the deeper pictures
                        // are turned into grey values instead.
                        expected.push_back(depth == 8 ? indices[i] : Grey(picture[i]));
                    }
                }
                EXPECT_EQ(expected, out.Pixels());
                if (want8 && depth == 8) {
                    EXPECT_EQ(palette, Units(out.palette, out.palette + 256));
                }
                if (want8 && extra) {
                    // The first byte after the six pixels of each row must still be the 0xCD that
                    // was there before the decode, which shows that the decoder writes the width
                    // of a row and not its whole stride.
                    for (std::int32_t y = 0; y < kH; ++y) EXPECT_EQ(0xCD, out.memory[y * out.stride + kW]);
                }
                const std::vector<std::pair<std::int32_t, std::int32_t>> calls = {{0, kH}, {kH, kH}};
                EXPECT_EQ(calls, out.progress);
            }
        }
    }
}

TEST(ElgImageLoader, OnePixelFileOfTheSmallestForm) {
    // Eight header bytes (magic, depth 24, then width 1 and height 1 with the low byte first), one
    // code byte with its pixel as blue, green, red, and the end code: 13 bytes in all.
    const Bytes file = {'E', 'L', 'G', 24, 1, 0, 1, 0, 0x00, 0x10, 0x20, 0x30, 0xFF};
    ElgImageLoader loader;
    EXPECT_TRUE(loader.IsSupported(file.data(), static_cast<std::uint32_t>(file.size()), nullptr));
    const Decoded d = DecodeBlocks(loader, file);
    ASSERT_EQ(0, d.code);
    EXPECT_EQ(Units{0x302010}, d.pixels);
    ImageBuffer out;
    ASSERT_EQ(0, loader.DecodeWithCallbacks(file.data(), static_cast<std::uint32_t>(file.size()),
                                            ImageBuffer::Allocate, &out, 0, nullptr, nullptr));
    EXPECT_EQ(0x00302010u, out.Pixel32(0, 0)) << "alpha 0";
}

TEST(ElgImageLoader, OriginAndExtraDataOfTheExtendedHeaders) {
    const std::vector<ElgExtraBlock> blocks = {{3, {1, 2, 3, 4, 5}}, {9, {0xAA}}};
    const ElgStream pixels = ElgStream::Encode(ElgStream::kPixelCode, Picture(), kW);
    const Bytes withOrigin = ElgFile(24, kW, kH).Origin(-7, 300).Streams({pixels}).Bytes();
    const Bytes withBlocks = ElgFile(24, kW, kH).Origin(5, -6).ExtraBlocks(blocks).Streams({pixels}).Bytes();
    const Bytes emptyList = ElgFile(24, kW, kH).Origin(1, 2).ExtraBlocks({}).Streams({pixels}).Bytes();
    const Bytes plain = ElgFile(24, kW, kH).Streams({pixels}).Bytes();

    ElgImageLoader loader;
    const Decoded reference = DecodeBlocks(loader, plain);
    ASSERT_EQ(0, reference.code);
    EXPECT_EQ(0, loader.OriginX());
    EXPECT_EQ(nullptr, loader.TakeExtraData(0));

    Decoded d = DecodeBlocks(loader, withOrigin);
    ASSERT_EQ(0, d.code);
    EXPECT_EQ(reference.pixels, d.pixels) << "the same image with an origin";
    EXPECT_EQ(-7, loader.OriginX());
    EXPECT_EQ(300, loader.OriginY());
    EXPECT_EQ(0u, loader.ExtraDataSize()) << "only the block-list form carries extra data";

    d = DecodeBlocks(loader, withBlocks);
    ASSERT_EQ(0, d.code);
    EXPECT_EQ(reference.pixels, d.pixels);
    EXPECT_EQ(5, loader.OriginX());
    EXPECT_EQ(-6, loader.OriginY());
    const Bytes expectedExtra = ElgFile::ExtraData(blocks);
    ASSERT_EQ(expectedExtra.size(), loader.ExtraDataSize());
    // With 0 the loader lends the block and still owns it. With 1 it gives up ownership: the same
    // pointer comes back once more, the loader then has nothing left to offer, and the caller must
    // free the block with GlobalFree.
    void* kept = loader.TakeExtraData(0);
    EXPECT_EQ(0, std::memcmp(expectedExtra.data(), kept, expectedExtra.size()));
    void* taken = loader.TakeExtraData(1);
    EXPECT_EQ(kept, taken);
    EXPECT_EQ(nullptr, loader.TakeExtraData(0)) << "the caller owns it now";
    GlobalFree(taken);

    ImageBuffer out;
    ASSERT_EQ(0, loader.DecodeWithCallbacks(withBlocks.data(), static_cast<std::uint32_t>(withBlocks.size()),
                                            ImageBuffer::Allocate, &out, 0, nullptr, nullptr));
    EXPECT_EQ(expectedExtra.size(), loader.ExtraDataSize()) << "the callback path reads them too";

    // The decode before this one left extra data in the loader, so the size of 0 below also shows
    // that a new decode drops what the last one held.
    d = DecodeBlocks(loader, emptyList);
    ASSERT_EQ(0, d.code);
    EXPECT_EQ(reference.pixels, d.pixels);
    EXPECT_EQ(0u, loader.ExtraDataSize()) << "an empty block list gives none";
    EXPECT_EQ(1, loader.OriginX());
}

TEST(ElgImageLoader, ArgumentsAndProgress) {
    ElgImageLoader loader;
    const Bytes file = FileOfDepth(24);
    const auto size = static_cast<std::uint32_t>(file.size());
    HGLOBAL info = nullptr;
    EXPECT_EQ(3, loader.DecodeToBuffers(nullptr, size, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(4, loader.DecodeToBuffers(file.data(), size, &info, nullptr, nullptr, nullptr));
    EXPECT_EQ(3, loader.DecodeWithCallbacks(nullptr, size, ImageBuffer::Allocate, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(4, loader.DecodeWithCallbacks(file.data(), size, nullptr, nullptr, 0, nullptr, nullptr));
    const Bytes bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(1, loader.DecodeToBuffers(bmp.data(), 10, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(-2, loader.Encode(0, file.data(), 1, 1, 32, 4, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(loader.CanEncode());

    // With both outs null the blocks stay with the loader.
    ImageBuffer progress;
    EXPECT_EQ(0, loader.DecodeToBuffers(file.data(), size, nullptr, nullptr, ImageBuffer::Progress, &progress));
    const std::vector<std::pair<std::int32_t, std::int32_t>> calls = {{0, kH}, {kH, kH}};
    EXPECT_EQ(calls, progress.progress);

    ImageBuffer cancel;
    // The first progress call asks for the cancel and the decode returns -1. The closing call (4,
    // 4) comes even so, and a caller must not take it as a sign of success.
    cancel.cancelAtCall = 1;
    EXPECT_EQ(-1, loader.DecodeToBuffers(file.data(), size, nullptr, nullptr, ImageBuffer::Progress, &cancel));
    EXPECT_EQ(calls, cancel.progress) << "the last call comes after a failure too";
    cancel.progress.clear();
    EXPECT_EQ(-1, loader.DecodeWithCallbacks(file.data(), size, ImageBuffer::Allocate, &cancel, 0,
                                             ImageBuffer::Progress, &cancel));
    // The first progress call comes before the allocator is asked, so cancelling there leaves the
    // caller with no buffer to release.
    EXPECT_EQ(0, cancel.allocations);

    ImageBuffer noMemory;
    noMemory.failAllocation = true;
    EXPECT_EQ(6, loader.DecodeWithCallbacks(file.data(), size, ImageBuffer::Allocate, &noMemory, 0,
                                            nullptr, nullptr));

    // 32-bit output must lie row after row; a gap between rows is refused, not overrun.
    ImageBuffer gaps;
    gaps.extraStride = 4;
    EXPECT_EQ(4, loader.DecodeWithCallbacks(file.data(), size, ImageBuffer::Allocate, &gaps, 0,
                                            nullptr, nullptr));
    ImageBuffer narrow;
    // An 8-bit row may be longer than the width, as the gap of 3 in the callback test shows. A
    // stride shortened by one would let rows overlap, so it is refused with 4.
    narrow.extraStride = -1;
    EXPECT_EQ(4, loader.DecodeWithCallbacks(file.data(), size, ImageBuffer::Allocate, &narrow, 1,
                                            nullptr, nullptr));
}

// The magic and one more byte are enough to claim a file: a header cut short after them is the
// ELG loader's to refuse.
TEST(ElgImageLoader, IsSupportedNeedsTheMagicAndFourBytes) {
    ElgImageLoader loader;
    const Bytes file = FileOfDepth(8);
    EXPECT_TRUE(loader.IsSupported(file.data(), 8, nullptr));
    EXPECT_TRUE(loader.IsSupported(file.data(), 7, nullptr));
    EXPECT_TRUE(loader.IsSupported(file.data(), 4, nullptr));
    EXPECT_FALSE(loader.IsSupported(file.data(), 3, nullptr));
    EXPECT_FALSE(loader.IsSupported(nullptr, 8, nullptr));
    const Bytes other = {'E', 'L', 'F', 24, 1, 0, 1, 0};
    EXPECT_FALSE(loader.IsSupported(other.data(), 8, nullptr));
    HGLOBAL info = nullptr, bits = nullptr;
    // Five bytes are enough for IsSupported but end inside the size fields of the 8-byte header,
    // so the decode itself refuses them with 3 and leaves the out handle null.
    EXPECT_EQ(3, loader.DecodeToBuffers(file.data(), 5, &info, &bits, nullptr, nullptr));
    EXPECT_EQ(nullptr, info);
}

// A picture taller than its streams: each stream's end code ends it, the rows it did not reach
// are 0 whatever the allocator put there, and the picture is decoded.
TEST(ElgImageLoader, StreamsEndingBeforeThePictureIsFullLeaveTheRestZero) {
    const Units picture = Picture();
    const Units palette = Palette();
    const auto indices = Indices();
    ElgImageLoader loader;
    for (std::uint8_t depth : {8, 24, 32}) {
        SCOPED_TRACE(static_cast<int>(depth));
        Bytes taller = FileOfDepth(depth);
        // Byte 6 is the low byte of the height. Raising it from 4 to 5 claims 30 pixels while the
        // streams still hold 24, so row 4, the last one, has no data.
        taller[6] = kH + 1;
        ImageBuffer out;
        ASSERT_EQ(0, loader.DecodeWithCallbacks(taller.data(), static_cast<std::uint32_t>(taller.size()),
                                                ImageBuffer::Allocate, &out, 0, nullptr, nullptr));
        EXPECT_EQ(kH + 1, out.height);
        for (std::uint32_t y = 0; y <= kH; ++y) {
            for (std::uint32_t x = 0; x < kW; ++x) {
                const std::uint32_t i = y * kW + x;
                std::uint32_t expected = 0;
                if (y < kH) {
                    expected = depth == 8    ? palette[indices[i]] & 0xFFFFFF
                               : depth == 24 ? picture[i] & 0xFFFFFF
                                             : picture[i];
                }
                EXPECT_EQ(expected, out.Pixel32(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)))
                    << x << ", " << y;
            }
        }
        EXPECT_TRUE(out.TailIntact());
        const Decoded d = DecodeBlocks(loader, taller);
        ASSERT_EQ(0, d.code);
        EXPECT_EQ(kH + 1, d.header.biHeight);
        for (std::uint32_t i = 0; i < kW * (kH + 1); ++i) {
            std::uint32_t expected = 0;
            if (i < kW * kH) expected = depth == 8 ? indices[i] : depth == 24 ? picture[i] & 0xFFFFFF : picture[i];
            ASSERT_EQ(expected, d.pixels[i]) << i;
        }
    }
}

// Every shortened file and a set of damaged ones fail with a code through both paths; the
// loader holds nothing afterwards and reads nothing outside the data.
TEST(ElgImageLoader, TruncatedAndCorruptedFilesFailCleanly) {
    ElgImageLoader loader;
    struct Damaged {
        const char* name;
        Bytes file;
        std::int32_t code;
        // Grey output does not read the alpha stream of a 32-bit picture.
        bool greyDecodes = false;
    };
    std::vector<Damaged> cases;
    for (std::uint8_t depth : {8, 24, 32}) {
        const Bytes whole = testsupport::EncodeElgPicture(depth, kW, kH, Picture(), Palette(), Indices());
        // The colour stream follows the 8 header bytes, so this is where it ends in a 32-bit file.
        // A cut at or behind that point harms the alpha stream alone, which 32-bit output needs
        // and grey output does not read.
        const std::size_t colourEnd = 8 + ElgStream::Encode(ElgStream::kPixelCode, Picture(), kW).Bytes().size();
        for (std::size_t n = 3; n < whole.size(); ++n) {
            cases.push_back({"shortened", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)), 3,
                             depth == 32 && n >= colourEnd});
        }
        Bytes overlong = whole;
        // The width drops from 6 to 5, so the picture has room for 20 pixels while the streams
        // give 24. Too many pixels are an error with code 3, unlike too few, which leave zeroes.
        overlong[4] = kW - 1;  // one pixel fewer per row than the streams hold
        cases.push_back({"streams longer than the picture", overlong, 3});
    }
    const ElgStream pixels = ElgStream::Encode(ElgStream::kPixelCode, Picture(), kW);
    const Bytes blocks = ElgFile(24, kW, kH).Origin(0, 0).ExtraBlocks({{1, {1, 2, 3}}}).Streams({pixels}).Bytes();
    for (std::size_t n = 13; n < 22; ++n) {
        cases.push_back({"block list cut short", Bytes(blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(n)), 3});
    }
    Bytes longBlock = blocks;
    // Byte 14 lies in the length of the first block. Setting it to 0xF0 claims at least 240 bytes
    // where the block has three, so the length must be checked against the data that is left
    // before it is used.
    longBlock[14] = 0xF0;
    cases.push_back({"block length beyond the data", longBlock, 3});
    Bytes depth16 = FileOfDepth(24);
    depth16[3] = 16;
    cases.push_back({"depth 16", depth16, 3});
    // 65535 x 65535 pixels take 17,179,344,900 bytes as 32-bit output and 4,294,836,225 as grey.
    // Both are refused for their size with 6, not with the 3 of damaged data.
    cases.push_back({"huge picture with a one-pixel stream",
                     {'E', 'L', 'G', 32, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 1, 2, 3, 0xFF, 0x00, 9, 0xFF}, 6});

    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ", " << c.file.size() << " bytes");
        // The data ends at an unreadable page, so that any read beyond it faults.
        const testsupport::GuardedBytes data(c.file);
        const std::uint8_t* block = data.Data();
        const std::uint32_t size = data.Size();
        HGLOBAL info = nullptr, bits = nullptr;
        EXPECT_EQ(c.code, loader.DecodeToBuffers(block, size, &info, &bits, nullptr, nullptr));
        EXPECT_EQ(nullptr, info);
        EXPECT_EQ(0u, loader.ExtraDataSize());
        for (bool want8 : {false, true}) {
            ImageBuffer out;
            const std::int32_t code = loader.DecodeWithCallbacks(block, size, ImageBuffer::Allocate, &out,
                                                                 want8, nullptr, nullptr);
            EXPECT_EQ(want8 && c.greyDecodes ? 0 : c.code, code);
        }
    }
}

// A header may claim more pixels than its streams hold: streams that end at once give a
// picture of 0 in every output, however the allocator filled it. Only a size no block of this
// process could hold is refused, with the out-of-memory code, before anything is asked for.
TEST(ElgImageLoader, AHeaderLargerThanItsStreamsGivesZeroesUpToWhatAProcessCanHold) {
    ElgImageLoader loader;
    for (std::uint8_t depth : {8, 24, 32}) {
        SCOPED_TRACE(static_cast<int>(depth));
        // 64 x 64, and each stream only its end code.
        Bytes file = {'E', 'L', 'G', depth, 64, 0, 64, 0, 0xFF};
        // A 24-bit file has one stream. The other depths have two, palette and indices or colours
        // and alpha, so they need a second end code.
        if (depth != 24) file.push_back(0xFF);
        const auto size = static_cast<std::uint32_t>(file.size());
        for (std::uint8_t want8 : {0, 1}) {
            ImageBuffer out;
            ASSERT_EQ(0, loader.DecodeWithCallbacks(file.data(), size, ImageBuffer::Allocate, &out, want8,
                                                    nullptr, nullptr))
                << "8-bit output: " << int{want8};
            EXPECT_EQ(Units(64 * 64, 0), out.Pixels()) << "8-bit output: " << int{want8};
            EXPECT_TRUE(out.TailIntact());
        }
        const Decoded d = DecodeBlocks(loader, file);
        ASSERT_EQ(0, d.code);
        EXPECT_EQ(Units(64 * 64, 0), d.pixels);
        if (depth == 8) {
            EXPECT_EQ(Units(256, 0), d.colours);
        }
    }

    const ElgStream fill = ElgStream(ElgStream::kPixelCode).Fill(0x123456, 8225, true).End();
    const Bytes fits = ElgFile(24, 8225, 1).Streams({fill}).Bytes();
    ImageBuffer out;
    ASSERT_EQ(0, loader.DecodeWithCallbacks(fits.data(), static_cast<std::uint32_t>(fits.size()),
                                            ImageBuffer::Allocate, &out, 0, nullptr, nullptr));
    EXPECT_EQ(Units(8225, 0x123456), out.Pixels());

    const Bytes huge = ElgFile(24, 0xFFFF, 0xFFFF).Streams({fill}).Bytes();
    const auto size = static_cast<std::uint32_t>(huge.size());
    for (std::uint8_t want8 : {0, 1}) {
        ImageBuffer refused;
        EXPECT_EQ(6, loader.DecodeWithCallbacks(huge.data(), size, ImageBuffer::Allocate, &refused,
                                                want8, nullptr, nullptr));
        // The count tells this refusal apart from an allocator that was asked and failed, which
        // gives 6 as well.
        EXPECT_EQ(0, refused.allocations);
    }
    HGLOBAL info = nullptr, bits = nullptr;
    EXPECT_EQ(6, loader.DecodeToBuffers(huge.data(), size, &info, &bits, nullptr, nullptr));
    EXPECT_EQ(nullptr, info);
}

// A palette stream that ends after two entries leaves the other 254 at 0: a pixel whose index
// the stream did not give is 0, not what the stack held where the palette is decoded.
TEST(ElgImageLoader, PaletteEntriesTheStreamDoesNotGiveAreZero) {
    // 4 x 1: a palette literal of two entries (blue, green, red, fourth byte), the end code, then
    // the indices 0, 1, 2 and 255 and the end code.
    const Bytes file = {'E', 'L', 'G', 8, 4, 0, 1, 0,
                        0x07, 0x10, 0x20, 0x30, 0x00, 0x40, 0x50, 0x60, 0x00, 0xFF,
                        0x03, 0, 1, 2, 255, 0xFF};
    const auto size = static_cast<std::uint32_t>(file.size());
    ElgImageLoader loader;
    ImageBuffer out;
    // The stack is filled straight before the decode, so that memory the decoder takes there
    // starts as 0xA5 and not by chance as 0. A palette entry left unset would then show up in the
    // last two pixels.
    testsupport::FillStackBelow(0xA5);
    ASSERT_EQ(0, loader.DecodeWithCallbacks(file.data(), size, ImageBuffer::Allocate, &out, 0, nullptr, nullptr));
    EXPECT_EQ((Units{0x302010, 0x605040, 0, 0}), out.Pixels());
}

// Damaged copies of every depth and header form, the same on every run: each decode fails with
// a code or gives a picture, and none reads past the data or writes past its output.
TEST(ElgImageLoader, RandomlyDamagedFilesNeverReadOutsideTheirData) {
    std::vector<Bytes> files;
    for (std::uint8_t depth : {8, 24, 32}) files.push_back(FileOfDepth(depth));
    std::vector<std::uint32_t> alpha;
    for (std::uint32_t p : Picture()) alpha.push_back(p >> 24);
    const ElgStream pixels = ElgStream::Encode(ElgStream::kPixelCode, Picture(), kW);
    const ElgStream alphas = ElgStream::Encode(ElgStream::kByteCode, alpha);
    files.push_back(ElgFile(24, kW, kH).Origin(-3, 5).Streams({pixels}).Bytes());
    files.push_back(ElgFile(32, kW, kH).Origin(2, -1).ExtraBlocks({{1, {1, 2, 3}}, {7, {}}})
                        .Streams({pixels, alphas}).Bytes());
    ElgImageLoader loader;
    std::uint32_t seed = 1;
    for (const Bytes& file : files) {
        for (const Bytes& damaged : testsupport::MutatedCopies(file, seed++, 400)) {
            // The loop header evaluates MutatedCopies once per file and has already advanced seed,
            // so seed - 1 is the value that produced these copies and repeats the same damage when
            // used again.
            SCOPED_TRACE(testing::Message() << "file " << seed - 1 << ", " << damaged.size() << " bytes");
            testsupport::ExpectDamagedFileHandled(loader, damaged);
        }
    }
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
