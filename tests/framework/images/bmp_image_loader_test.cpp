/*
 * Checks the BMP decoder and encoder against reference pictures, hand-built files and damaged
 * data. MakeBmp turns a BmpLayout into file bytes, and DecodeArgb and DecodeDib run those bytes
 * through the two ways of decoding: callbacks that fill an ImageBuffer, and global memory blocks
 * holding a DIB. Encoder tests write into a byte vector and decode the result again, so a round
 * trip covers both directions. The sample tests read their pictures from the bmp_samples folder
 * beside the test program and fail when it has not been made. Return codes are compared exactly,
 * since callers tell refusals apart by them.
 */
#include "framework/images/bmp_image_loader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/content/byte_words.h"
#include "tests/support/encoder_output.h"
#include "tests/support/image_buffer.h"
#include "tests/support/win_test_env.h"

using testsupport::AppendHalf;
using testsupport::AppendToBytes;
using testsupport::AppendWord;
using testsupport::DibPixels;
using testsupport::ImageBuffer;

namespace SORAHANE_TEST_FILE {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Units = std::vector<std::uint32_t>;

// A hand-made BMP file: headers, the masks of bit-field files, the colour table, the data.
struct BmpLayout {
    std::int32_t width = 1;
    // A negative height marks a top-down file, as in the BMP format itself.
    std::int32_t height = 1;
    std::uint16_t depth = 24;
    std::uint32_t compression = BI_RGB;
    std::uint32_t colourCount = 0;  // biClrUsed
    std::uint32_t importantCount = 0;  // biClrImportant
    // Independent of colourCount, so a layout can claim more colours than it holds.
    Units palette;                  // entries written
    Units masks;                    // red, green, blue
    // Written unchanged: rows must already be padded to four bytes and lie in file order, bottom
    // row first unless the height is negative.
    Bytes data;
    // Changes only the size field. MakeBmp still writes 40 bytes of header, whatever is claimed
    // here.
    std::uint32_t infoSize = 40;
};

Bytes MakeBmp(const BmpLayout& s) {
    // 54 is the 14-byte file header plus the 40-byte info header; each mask and each colour adds
    // 4. Two colours and no masks put the pixels at 62.
    const auto offBits = static_cast<std::uint32_t>(54 + 4 * s.masks.size() + 4 * s.palette.size());
    Bytes out = {'B', 'M'};
    AppendWord(out, static_cast<std::uint32_t>(offBits + s.data.size()));
    AppendWord(out, 0);
    AppendWord(out, offBits);
    AppendWord(out, s.infoSize);
    AppendWord(out, static_cast<std::uint32_t>(s.width));
    AppendWord(out, static_cast<std::uint32_t>(s.height));
    AppendHalf(out, 1);
    AppendHalf(out, s.depth);
    AppendWord(out, s.compression);
    AppendWord(out, static_cast<std::uint32_t>(s.data.size()));
    AppendWord(out, 2835);
    AppendWord(out, 2835);
    AppendWord(out, s.colourCount);
    AppendWord(out, s.importantCount);
    // Masks come directly after the 40-byte header and before the colour table, the place where a
    // bit-field file is expected to have them.
    for (std::uint32_t m : s.masks) AppendWord(out, m);
    for (std::uint32_t p : s.palette) AppendWord(out, p);
    out.insert(out.end(), s.data.begin(), s.data.end());
    return out;
}

// Decodes into 32-bit pixels through the callback path; the code, and the pixels on success.
std::int32_t DecodeArgb(const Bytes& file, Units* pixels, bool want8 = false, ImageBuffer* used = nullptr) {
    // The data ends at an unreadable page, so that any read beyond it faults.
    const testsupport::GuardedBytes data(file);
    BmpImageLoader loader;
    ImageBuffer out;
    // The same buffer serves as context for the allocator and for the progress callback, so one
    // object records everything the decoder did.
    const std::int32_t code = loader.DecodeWithCallbacks(data.Data(), data.Size(),
                                                         ImageBuffer::Allocate, &out, want8,
                                                         ImageBuffer::Progress, &out);
    if (code == 0 && pixels) *pixels = out.Pixels();
    // Copied on failure too, so that a test can check that a refused file allocated nothing.
    if (used) *used = out;
    return code;
}

// Decodes into blocks; the code, the header and the DIB pixels on success.
std::int32_t DecodeDib(const Bytes& file, BITMAPINFOHEADER* header, Units* pixels, Units* colours = nullptr) {
    const testsupport::GuardedBytes data(file);
    BmpImageLoader loader;
    // Both start as null, which makes the null check after a failure meaningful even if the
    // decoder never touches them.
    HGLOBAL info = nullptr, bits = nullptr;
    const std::int32_t code = loader.DecodeToBuffers(data.Data(), data.Size(), &info, &bits,
                                                     nullptr, nullptr);
    if (code != 0) {
        EXPECT_EQ(nullptr, info);
        return code;
    }
    // The handle is used directly as a pointer, which works only for fixed global memory. A change
    // to movable blocks would need GlobalLock here.
    const auto* bmi = static_cast<const BITMAPINFO*>(info);
    if (header) *header = bmi->bmiHeader;
    // DibPixels returns the top row first although the block is stored bottom-up, so expected
    // values can be written in reading order.
    if (pixels) *pixels = DibPixels(bmi, static_cast<const std::uint8_t*>(bits));
    if (colours) {
        // A table entry is stored as blue, green, red and a spare byte, so read as a little-endian
        // word it becomes 0x00RRGGBB.
        const auto* table = reinterpret_cast<const std::uint32_t*>(bmi->bmiColors);
        // The length comes from the decoded header, so the decoder has to fill in biClrUsed even
        // when the file says 0. For files without a table the result is empty.
        colours->assign(table, table + bmi->bmiHeader.biClrUsed);
    }
    // On success both blocks belong to the caller.
    GlobalFree(info);
    GlobalFree(bits);
    return code;
}

// ---- The ImageMagick samples ----

// The folder of the test program.
std::string ProgramFolder() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    // The closing separator is kept, so names can be appended directly. If there were none, npos +
    // 1 wraps to 0 and the folder is empty.
    return folder.substr(0, folder.find_last_of("\\/") + 1);
}

std::string SamplePath(const std::string& name) { return ProgramFolder() + "bmp_samples\\" + name; }

// A plain-text PPM (0xRRGGBB values) or PGM (grey values) picture.
struct Netpbm {
    std::int32_t width = 0, height = 0;
    Units values;
};

// Reads the header and then width x height values separated by white space. Comment lines in the
// picture are not skipped; one would stop the number parsing and fail the check after the loop, as
// would a file that ends early. The maximum is read only to get past it, so samples must already
// lie in 0 to 255.
Netpbm ReadNetpbm(const std::string& name) {
    std::ifstream in(SamplePath(name));
    Netpbm p;
    std::string magic;
    int maxValue = 0;
    in >> magic >> p.width >> p.height >> maxValue;
    EXPECT_TRUE(in && (magic == "P3" || magic == "P2")) << name;
    const int channels = magic == "P3" ? 3 : 1;
    for (std::int32_t i = 0; i < p.width * p.height; ++i) {
        std::uint32_t value = 0;
        for (int c = 0; c < channels; ++c) {
            int v = 0;
            in >> v;
            // Channels are shifted in from the top: 0x12, 0x34, 0x56 become 0x123456. A PGM makes
            // one pass and keeps the bare grey value.
            value = value << 8 | static_cast<std::uint32_t>(v);
        }
        p.values.push_back(value);
    }
    EXPECT_TRUE(in) << name;
    return p;
}

// Depth and compression state what the file itself must contain. Checking them first keeps a
// sample written in another format from passing while its intended variant goes untested.
struct SampleCase {
    const char* file;
    const char* picture;
    std::uint16_t depth;
    std::uint32_t compression;
};

const SampleCase kSamples[] = {
    {"bmp1.bmp", "two.ppm", 1, BI_RGB},
    {"bmp4.bmp", "twelve.ppm", 4, BI_RGB},
    {"bmp8.bmp", "forty.ppm", 8, BI_RGB},
    {"rle8.bmp", "forty.ppm", 8, BI_RLE8},
    {"bmp24.bmp", "rgb.ppm", 24, BI_RGB},
    {"bmp32.bmp", "rgb.ppm", 32, BI_RGB},
};

TEST(BmpImageMagick, EverySampleDecodesToItsPicture) {
    const Netpbm alpha = ReadNetpbm("alpha.pgm");
    for (const auto& c : kSamples) {
        SCOPED_TRACE(c.file);
        const Bytes file = testsupport::ReadFile(SamplePath(c.file));
        ASSERT_GT(file.size(), 54u) << "made by tests/support/make_bmp_samples.sh";
        BITMAPINFOHEADER fileHeader;
        // The info header starts at byte 14, which is not aligned for its 32-bit fields, so it is
        // copied out instead of being read through a cast pointer.
        std::memcpy(&fileHeader, file.data() + 14, 40);
        ASSERT_EQ(c.depth, fileHeader.biBitCount) << "ImageMagick wrote another depth";
        ASSERT_EQ(c.compression, fileHeader.biCompression);
        const Netpbm picture = ReadNetpbm(c.picture);

        Units expected = picture.values;
        // Only the 32-bit sample carries alpha. For the others the expected top byte stays 0, and
        // hasAlpha has to be 0 as well.
        if (c.depth == 32) {
            for (std::size_t i = 0; i < expected.size(); ++i) expected[i] |= alpha.values[i] << 24;
        }
        Units pixels;
        ImageBuffer used;
        ASSERT_EQ(0, DecodeArgb(file, &pixels, false, &used));
        EXPECT_EQ(picture.width, used.width);
        EXPECT_EQ(picture.height, used.height);
        EXPECT_EQ(c.depth == 32 ? 1 : 0, used.hasAlpha);
        EXPECT_EQ(expected, pixels);

        // The blocks hold the same picture bottom-up, uncompressed; palettised files keep
        // their colour table and indices.
        BITMAPINFOHEADER header;
        Units dib, colours;
        ASSERT_EQ(0, DecodeDib(file, &header, &dib, &colours));
        EXPECT_EQ(c.depth, header.biBitCount);
        EXPECT_EQ(static_cast<DWORD>(BI_RGB), header.biCompression);
        EXPECT_EQ(picture.height, header.biHeight);
        for (std::size_t i = 0; i < dib.size(); ++i) {
            // For palettised files the DIB values are indices, so they are looked up in the
            // decoded table first. at() throws on an index beyond that table, and the mask drops
            // the spare byte of the entry.
            const std::uint32_t colour = c.depth <= 8 ? colours.at(dib[i]) & 0xFFFFFF : dib[i];
            ASSERT_EQ(expected[i], colour) << "pixel " << i;
        }

        // 8-bit output: the palette and the indices, or grey.
        Units eight;
        ASSERT_EQ(0, DecodeArgb(file, &eight, true, &used));
        EXPECT_EQ(c.depth <= 8, used.paletteAsked);
        for (std::size_t i = 0; i < eight.size(); ++i) {
            const std::uint32_t p = picture.values[i];
            // The weights add up to 256, so white stays 255 after the shift. Pure red gives 77 *
            // 255 = 19635, and shifted down by 8 that is 76: the result is cut, not rounded.
            const std::uint32_t grey = (77 * (p >> 16) + 150 * (p >> 8 & 0xFF) + 29 * (p & 0xFF)) >> 8;
            const std::uint32_t got = c.depth <= 8 ? used.palette[eight[i]] & 0xFFFFFF : eight[i];
            ASSERT_EQ(c.depth <= 8 ? p : grey, got) << "pixel " << i;
        }
    }
}

// Writes the BMP files that tests/support/check_bmp_readback.sh hands to ImageMagick (into the
// folder SORAHANE_BMP_EXPORT names, else a temporary one) and reads each back with our loader.
TEST(BmpImageMagick, ExportForImageMagick) {
    testsupport::TempFolder temp;
    const char* exportFolder = std::getenv("SORAHANE_BMP_EXPORT");
    // The folder from the environment gets its separator here, while the temporary path is joined
    // as it is.
    const std::string folder = exportFolder ? std::string(exportFolder) + "\\" : temp.Path();
    const Netpbm rgb = ReadNetpbm("rgb.ppm");
    const Netpbm alpha = ReadNetpbm("alpha.pgm");
    const Netpbm forty = ReadNetpbm("forty.ppm");
    const Netpbm twelve = ReadNetpbm("twelve.ppm");
    const std::int32_t w = rgb.width, h = rgb.height;

    Units argb(rgb.values);
    for (std::size_t i = 0; i < argb.size(); ++i) argb[i] |= alpha.values[i] << 24;
    // Pixels in file order, blue first, packed without row padding. This is why the matching
    // export below passes a stride of exactly w * 3.
    Bytes rgb24;
    for (std::uint32_t p : rgb.values) {
        rgb24.push_back(static_cast<std::uint8_t>(p));
        rgb24.push_back(static_cast<std::uint8_t>(p >> 8));
        rgb24.push_back(static_cast<std::uint8_t>(p >> 16));
    }
    Units palette;
    Bytes indices;
    // Gives each new colour the next free index, in order of first appearance. Indices are stored
    // in one byte, so the picture must not have more than 256 colours.
    for (std::uint32_t p : forty.values) {
        std::size_t i = 0;
        while (i < palette.size() && palette[i] != p) ++i;
        if (i == palette.size()) palette.push_back(p);
        indices.push_back(static_cast<std::uint8_t>(i));
    }
    // Encode receives the palette as a bare pointer without a length, so it is filled up to every
    // entry an 8-bit index can reach.
    palette.resize(256, 0);
    // Rows bottom-up for the negative height, with a wider stride.
    const std::int32_t wideStride = twelve.width * 4 + 8;
    // The 8 spare bytes after each row keep the value 0xEE. An encoder that ignored the stride and
    // read straight on would carry them into the picture and fail the comparison.
    Bytes bottomUp(static_cast<std::size_t>(wideStride) * twelve.height, 0xEE);
    for (std::int32_t y = 0; y < twelve.height; ++y) {
        std::memcpy(&bottomUp[static_cast<std::size_t>((twelve.height - 1 - y) * wideStride)],
                    &twelve.values[static_cast<std::size_t>(y * twelve.width)], twelve.width * 4);
    }

    // Describes one Encode call and the picture expected back. The stride is in bytes, and a
    // negative height says that the first source row is the bottom one.
    struct Export {
        const char* name;
        std::int32_t mode;
        const void* pixels;
        std::int32_t height;
        std::int32_t depth;
        std::int32_t stride;
        const std::uint32_t* palette;
        Units expected;  // 32-bit decode of the written file
    };
    Units alphaGrey, opaque24, colours40;
    // Repeats the alpha byte in all three channels, so 0x80 becomes 0x808080, the grey that mode 2
    // should produce.
    for (std::uint32_t a : alpha.values) alphaGrey.push_back(a * 0x010101);
    for (std::uint32_t p : rgb.values) opaque24.push_back(p);
    for (std::uint32_t p : forty.values) colours40.push_back(p);
    const Export exports[] = {
        {"rgb_mode0.bmp", 0, rgb24.data(), h, 24, w * 3, nullptr, opaque24},
        {"rgba_mode0.bmp", 0, argb.data(), h, 32, w * 4, nullptr, opaque24},
        {"rgba_mode1.bmp", 1, argb.data(), h, 32, w * 4, nullptr, argb},
        {"alpha_mode2.bmp", 2, argb.data(), h, 32, w * 4, nullptr, alphaGrey},
        {"forty_palette.bmp", 0, indices.data(), forty.height, 8, forty.width, palette.data(), colours40},
        {"twelve_negative_height.bmp", 0, bottomUp.data(), -twelve.height, 32, wideStride, nullptr, twelve.values},
    };
    BmpImageLoader writer;
    for (const auto& e : exports) {
        SCOPED_TRACE(e.name);
        Bytes file;
        // The width is not part of the table but derived from the picture each row uses: 8-bit
        // rows take forty, negative heights take twelve and the rest take rgb. A new row with
        // another combination has to extend this choice.
        const std::int32_t width = e.depth == 8 ? forty.width : (e.height < 0 ? twelve.width : w);
        ASSERT_EQ(0, writer.Encode(e.mode, e.pixels, width, e.height, e.depth, e.stride, AppendToBytes, &file,
                                   e.palette, nullptr, nullptr));
        ASSERT_TRUE(testsupport::WriteFile(folder + e.name, file));
        Units back;
        ASSERT_EQ(0, DecodeArgb(file, &back));
        EXPECT_EQ(e.expected, back);
    }
}

// ---- Hand-made files ----

TEST(BmpImageLoader, VariantsImageMagickDoesNotWrite) {
    // RLE4: a run alternating two nibbles, a literal of three pixels (two bytes, padded to an
    // even count), end of line, and a run that starts on a low nibble.
    BmpLayout rle4;
    rle4.width = 6;
    rle4.height = 2;
    rle4.depth = 4;
    rle4.compression = BI_RLE4;
    rle4.palette = Units(16);
    // Entry i is the grey i * 0x101010, so every index has a colour of its own.
    for (std::uint32_t i = 0; i < 16; ++i) rle4.palette[i] = i * 0x00101010;
    // First line: 03 12 gives 1 2 1, then the literal 34 50 gives 3 4 5 and its last nibble is
    // unused. Second line: 01 77 gives a single 7, so the run 05 AB starts at the second pixel and
    // gives A B A B A.
    rle4.data = {0x03, 0x12, 0x00, 0x03, 0x34, 0x50, 0x00, 0x00,
                 0x01, 0x77, 0x05, 0xAB, 0x00, 0x01};
    BITMAPINFOHEADER header;
    Units pixels, colours;
    ASSERT_EQ(0, DecodeDib(MakeBmp(rle4), &header, &pixels, &colours));
    EXPECT_EQ((Units{7, 0xA, 0xB, 0xA, 0xB, 0xA, 1, 2, 1, 3, 4, 5}), pixels) << "bottom line first in the file";
    EXPECT_EQ(16u, colours.size());

    // RLE8 with a delta code is refused with 2; the same picture without the delta decodes.
    BmpLayout rle8;
    rle8.width = 4;
    rle8.height = 2;
    rle8.depth = 8;
    rle8.compression = BI_RLE8;
    rle8.colourCount = 4;
    rle8.palette = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000};
    // 04 01 fills the bottom line with four 1s, and after the end of line the literal of four
    // gives 1 2 3 0 for the line above. A literal of even length needs no padding byte.
    rle8.data = {0x04, 0x01, 0x00, 0x00, 0x00, 0x04, 1, 2, 3, 0, 0x00, 0x01};
    ASSERT_EQ(0, DecodeDib(MakeBmp(rle8), &header, &pixels));
    EXPECT_EQ((Units{1, 2, 3, 0, 1, 1, 1, 1}), pixels);
    BmpLayout delta = rle8;
    // The code 00 02 followed by 01 01 moves one pixel right and one row up, leaving pixels
    // undefined. Code 2 marks the file as unsupported rather than broken, which is 3.
    delta.data = {0x02, 0x01, 0x00, 0x02, 0x01, 0x01, 0x00, 0x01};
    EXPECT_EQ(2, DecodeDib(MakeBmp(delta), &header, &pixels));
    EXPECT_EQ(2, DecodeArgb(MakeBmp(delta), &pixels));

    // 16-bit bit fields 5-6-5: red and blue in steps of 8, green in steps of 4, output 24 bits.
    BmpLayout fields;
    fields.width = 3;
    fields.height = 1;
    fields.depth = 16;
    fields.compression = BI_BITFIELDS;
    fields.masks = {0xF800, 0x07E0, 0x001F};
    // As little-endian words these are 0x001F, 0x07E0 and 0x0821, then two bytes of row padding.
    // Full blue is 31 * 8 = 0xF8 and full green 63 * 4 = 0xFC, so the low bits are left 0 instead
    // of being stretched to 0xFF. 0x0821 has 1 in every field and gives 0x080408.
    fields.data = {0x1F, 0x00, 0xE0, 0x07, 0x21, 0x08, 0, 0};
    ASSERT_EQ(0, DecodeDib(MakeBmp(fields), &header, &pixels));
    EXPECT_EQ(24, header.biBitCount);
    EXPECT_EQ(static_cast<DWORD>(BI_RGB), header.biCompression);
    EXPECT_EQ((Units{0x0000F8, 0x00FC00, 0x080408}), pixels);
    ImageBuffer used;
    ASSERT_EQ(0, DecodeArgb(MakeBmp(fields), &pixels, false, &used));
    EXPECT_EQ(0, used.hasAlpha);
    EXPECT_EQ((Units{0x0000F8, 0x00FC00, 0x080408}), pixels) << "alpha 0";

    // 32-bit bit fields with the channels in other places.
    fields.depth = 32;
    // Red sits in the lowest byte here, so the bytes 11 22 33 44 decode to 0x112233. The fourth
    // byte lies outside all masks and is dropped.
    fields.masks = {0x000000FF, 0x0000FF00, 0x00FF0000};
    fields.data = {0x11, 0x22, 0x33, 0x44, 0xAA, 0xBB, 0xCC, 0xDD, 0, 0, 0, 0};
    ASSERT_EQ(0, DecodeDib(MakeBmp(fields), &header, &pixels));
    EXPECT_EQ((Units{0x112233, 0xAABBCC, 0}), pixels);

    // A 4-bit file with biClrUsed 0 gets a 16-entry colour table.
    BmpLayout four;
    four.width = 2;
    four.depth = 4;
    four.palette = Units(16, 0x123456);
    four.data = {0xF0, 0, 0, 0};
    ASSERT_EQ(0, DecodeDib(MakeBmp(four), &header, &pixels, &colours));
    // The decoder writes the real count into the header, so callers need not treat 0 as a special
    // case.
    EXPECT_EQ(16u, header.biClrUsed);
    EXPECT_EQ(16u, colours.size());

    // A 24-bit file may carry a colour table for palette devices: its pixels start after it,
    // and the decoded header, whose block holds no table, counts no colours.
    BmpLayout hinted;
    hinted.width = 1;
    hinted.colourCount = 2;
    hinted.importantCount = 2;
    hinted.palette = {0x111111, 0x222222};
    // Blue, green, red and one padding byte. A decoder that ignored the table would start 8 bytes
    // too early and return 0x111111.
    hinted.data = {0x30, 0x20, 0x10, 0};
    ASSERT_EQ(0, DecodeDib(MakeBmp(hinted), &header, &pixels));
    EXPECT_EQ(0u, header.biClrUsed);
    EXPECT_EQ(0u, header.biClrImportant);
    EXPECT_EQ(Units{0x102030}, pixels);

    // A top-down file comes out bottom-up like every other.
    BmpLayout topDown;
    topDown.width = 1;
    // The first row in the file is the top one. The decoded header must have a positive height and
    // the rows must be turned over to match.
    topDown.height = -2;
    topDown.data = {1, 2, 3, 0, 4, 5, 6, 0};
    ASSERT_EQ(0, DecodeDib(MakeBmp(topDown), &header, &pixels));
    EXPECT_EQ(2, header.biHeight);
    EXPECT_EQ((Units{0x030201, 0x060504}), pixels);
    ASSERT_EQ(0, DecodeArgb(MakeBmp(topDown), &pixels));
    EXPECT_EQ((Units{0x030201, 0x060504}), pixels);
}

struct BrokenBmp {
    const char* name;
    // Decoded in full by both decoding paths, and each has to return the same code.
    Bytes file;
    std::int32_t code;
};

TEST(BmpImageLoader, TruncatedAndCorruptedFilesFailCleanly) {
    BmpLayout eight;
    eight.width = 3;
    eight.height = 2;
    eight.depth = 8;
    eight.colourCount = 2;
    eight.palette = {0x000000, 0xFFFFFF};
    // Rows of three pixels padded to four bytes. With the two colours the file is 62 + 8 = 70
    // bytes long.
    eight.data = {0, 1, 0, 0, 1, 0, 1, 0};
    BmpLayout rle = eight;
    rle.compression = BI_RLE8;
    rle.data = {0x03, 0x01, 0x00, 0x00, 0x03, 0x00, 0x00, 0x01};
    // Both starting layouts have to decode, otherwise the cases below could fail for a reason
    // other than the one field they change.
    ASSERT_EQ(0, DecodeDib(MakeBmp(eight), nullptr, nullptr));
    ASSERT_EQ(0, DecodeDib(MakeBmp(rle), nullptr, nullptr));

    std::vector<BrokenBmp> cases;
    // Takes the layout by value and turns it into bytes at once, so s can be reset and reused for
    // the next case.
    auto variant = [&](const char* name, BmpLayout layout, std::int32_t code) {
        cases.push_back({name, MakeBmp(layout), code});
    };
    BmpLayout s = eight;
    s.colourCount = 300;
    // All 300 entries are really written, so the limit itself must cause the refusal and not the
    // end of the file. The 17 colours of the next case are written out for the same reason.
    s.palette = Units(300);
    variant("biClrUsed above 256", s, 3);
    s = eight;
    s.depth = 4;
    s.colourCount = 17;
    s.palette = Units(17);
    variant("more colours than 4 bits index", s, 3);
    s = eight;
    // Claims 200 entries, 800 bytes, while only two are written.
    s.colourCount = 200;
    variant("colour table beyond the file", s, 3);
    s = eight;
    s.data.pop_back();
    variant("pixel data one byte short", s, 3);
    s = eight;
    s.height = 0x7FFF;
    variant("far more rows than data", s, 3);
    s = eight;
    // 0x10000 x 0x10000 x 4 is 2 to the power of 34, which wraps to 0 in 32 bits. The size has to
    // be checked before it is used, and the code is 6, the same as for a failed allocation.
    s.width = 0x10000;
    s.height = 0x10000;
    variant("width x height x 4 beyond 32 bits", s, 6);
    s = eight;
    s.width = 0x7FFFFFFF;
    s.height = 1;
    variant("row size beyond 32 bits", s, 6);
    s = eight;
    s.width = 0;
    variant("no width", s, 3);
    s = eight;
    s.width = -3;
    variant("negative width", s, 3);
    s = eight;
    s.height = 0;
    variant("no height", s, 3);
    s = eight;
    s.depth = 7;
    variant("depth 7", s, 3);
    s = eight;
    s.compression = 5;
    variant("unknown compression", s, 3);
    s = rle;
    s.depth = 4;
    s.colourCount = 2;
    variant("RLE8 at 4 bits", s, 3);
    s = rle;
    s.height = -2;
    variant("top-down RLE", s, 3);
    s = rle;
    // The row holds three pixels and is padded to four bytes, so a run of five is the first length
    // that leaves even the padding.
    s.data = {0x05, 0x01, 0x00, 0x01};
    variant("RLE run past the end of its padded row", s, 3);
    s = rle;
    s.data = {0x00, 0x05, 1, 1, 1, 1, 1, 0, 0x00, 0x01};
    variant("RLE literal past the end of its padded row", s, 3);
    s = rle;
    // Three lines of data for a picture of two: the last run would land above the top row.
    s.data = {0x03, 0x01, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x01};
    variant("RLE rows past the last row", s, 3);
    s = rle;
    // The literal announces three bytes, but only two are left in the file.
    s.data = {0x00, 0x03, 1, 0};
    variant("RLE literal past the end of the data", s, 3);
    s = rle;
    s.data = {0x03, 0x01, 0x00, 0x00, 0x03, 0x00};
    variant("RLE without end of bitmap", s, 3);
    s = rle;
    // Codes come in pairs of bytes, and here the second byte of the last pair is absent.
    s.data = {0x03, 0x01, 0x00};
    variant("RLE code cut in half", s, 3);
    s = eight;
    s.compression = BI_BITFIELDS;
    variant("bit fields at 8 bits", s, 3);
    s = eight;
    // Without palette, masks and data the file ends right after the headers at byte 54, so there
    // is nothing to read the masks from.
    s.depth = 16;
    s.compression = BI_BITFIELDS;
    s.palette.clear();
    s.colourCount = 0;
    s.data = {};
    variant("bit fields without masks", s, 3);
    s = eight;
    // An unknown header size gives 1, the same code as a wrong signature: the file is not taken
    // for a kind this loader reads, as opposed to 3 for a damaged one.
    s.infoSize = 124;
    variant("a larger header", s, 1);
    Bytes notBmp = MakeBmp(eight);
    notBmp[1] = 'A';
    cases.push_back({"not BM", notBmp, 1});
    Bytes farOffset = MakeBmp(eight);
    // Bytes 10 and 11 are the low half of the pixel offset, which becomes 0xFFF0 in a file of 70
    // bytes.
    farOffset[10] = 0xF0;
    farOffset[11] = 0xFF;
    cases.push_back({"pixel offset beyond the file", farOffset, 3});
    for (const BmpLayout* whole : {&eight, &rle}) {
        const Bytes file = MakeBmp(*whole);
        // Starts at 18 because the signature and the header size field, bytes 14 to 17, are
        // complete from there on. Every such file is recognised and then found too short, so the
        // code is always 3. The last length tried is one byte short of the whole.
        for (std::size_t n = 18; n < file.size(); ++n) {
            cases.push_back({"shortened", Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n)), 3});
        }
    }

    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ", " << c.file.size() << " bytes");
        EXPECT_EQ(c.code, DecodeDib(c.file, nullptr, nullptr));
        for (bool want8 : {false, true}) {
            ImageBuffer used;
            EXPECT_EQ(c.code, DecodeArgb(c.file, nullptr, want8, &used));
            // Holds for the RLE cases too, so the compressed data has to be checked through to its
            // end before any output is requested.
            EXPECT_EQ(0, used.allocations) << "nothing is allocated for a broken file";
        }
    }
}

TEST(BmpImageLoader, ArgumentsAndProgress) {
    BmpImageLoader loader;
    BmpLayout s;
    s.width = 2;
    s.height = 3;
    // Two pixels are 6 bytes, padded to 8, times three rows.
    s.data = Bytes(24, 7);
    const Bytes file = MakeBmp(s);
    const auto size = static_cast<std::uint32_t>(file.size());
    HGLOBAL info = nullptr;
    EXPECT_TRUE(loader.IsSupported(file.data(), 2, nullptr));
    EXPECT_FALSE(loader.IsSupported(file.data(), 1, nullptr));
    EXPECT_TRUE(loader.CanEncode());
    // Missing data gives 3, while missing outputs give 4. Passing only one of the two block
    // pointers counts as missing, yet passing neither is accepted further down and still runs the
    // decode, reporting progress and setting TotalSize and Stride.
    EXPECT_EQ(3, loader.DecodeToBuffers(nullptr, size, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(4, loader.DecodeToBuffers(file.data(), size, &info, nullptr, nullptr, nullptr));
    EXPECT_EQ(4, loader.DecodeWithCallbacks(file.data(), size, nullptr, nullptr, 0, nullptr, nullptr));

    ImageBuffer progress;
    EXPECT_EQ(0, loader.DecodeToBuffers(file.data(), size, nullptr, nullptr, ImageBuffer::Progress, &progress));
    EXPECT_EQ((std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 3}, {3, 3}}), progress.progress);
    EXPECT_EQ(44u + 8 * 3, loader.TotalSize());
    EXPECT_EQ(8, loader.Stride());
    ImageBuffer cancel;
    cancel.cancelAtCall = 1;
    EXPECT_EQ(-1, loader.DecodeWithCallbacks(file.data(), size, ImageBuffer::Allocate, &cancel, 0,
                                             ImageBuffer::Progress, &cancel));
    EXPECT_EQ(0, cancel.allocations);
    // A cancelled decode still makes a second progress call, although it returns -1 and has
    // allocated nothing.
    EXPECT_EQ(2u, cancel.progress.size());
    ImageBuffer noMemory;
    noMemory.failAllocation = true;
    EXPECT_EQ(6, loader.DecodeWithCallbacks(file.data(), size, ImageBuffer::Allocate, &noMemory, 0,
                                            nullptr, nullptr));
}

// ---- The writer ----

struct Written {
    Bytes file;
    std::int32_t code;
};

TEST(BmpImageLoader, EncodeModesAndRowOrder) {
    // 3 x 2, top-down source rows.
    const Units source = {0x80FF0000, 0x4000FF00, 0x000000FF, 0xFF010203, 0x7F040506, 0x01070809};
    BmpImageLoader writer;
    // rowSize is the padded length of one row in the written file, not the stride of the source.
    struct ModeCase {
        const char* name;
        std::int32_t mode;
        std::uint16_t depth;
        std::uint32_t rowSize;
        Units expected;  // decoded back to 32 bits
    };
    // Three pixels take 9 bytes at 24 bits, rounded up to 12; exactly 12 at 32 bits; and 3 rounded
    // up to 4 at 8 bits. In mode 2 the first pixel 0x80FF0000 keeps only its alpha and becomes
    // 0x808080.
    const ModeCase modes[] = {
        {"mode 0 drops alpha: 24 bits, rows of width x 3 rounded up", 0, 24, 12,
         {0xFF0000, 0x00FF00, 0x0000FF, 0x010203, 0x040506, 0x070809}},
        {"mode 1 keeps 32 bits", 1, 32, 12, source},
        {"mode 2 writes alpha as grey", 2, 8, 4,
         {0x808080, 0x404040, 0x000000, 0xFFFFFF, 0x7F7F7F, 0x010101}},
    };
    for (const auto& m : modes) {
        SCOPED_TRACE(m.name);
        Bytes file;
        ASSERT_EQ(0, writer.Encode(m.mode, source.data(), 3, 2, 32, 12, AppendToBytes, &file, nullptr, nullptr, nullptr));
        BITMAPINFOHEADER header;
        std::memcpy(&header, file.data() + 14, 40);
        EXPECT_EQ(m.depth, header.biBitCount);
        // The file is always bottom-up, so a top-down source has its rows reversed while being
        // written.
        EXPECT_EQ(2, header.biHeight);
        EXPECT_EQ(m.rowSize * 2, header.biSizeImage);
        // Two of the four offset bytes are enough, since the largest value here is 54 + 1024 =
        // 1078.
        const std::uint32_t offBits = file[10] | file[11] << 8;
        EXPECT_EQ(54u + (m.depth == 8 ? 1024u : 0u), offBits);
        EXPECT_EQ(offBits + m.rowSize * 2, file.size());
        Units back;
        ASSERT_EQ(0, DecodeArgb(file, &back));
        if (m.depth == 32) {
            EXPECT_EQ(m.expected, back);
        } else {
            // The top byte is cleared before comparing, so this check makes no claim about the
            // alpha decoded from 24-bit and 8-bit files.
            Units opaque;
            for (std::uint32_t p : back) opaque.push_back(p & 0xFFFFFF);
            EXPECT_EQ(m.expected, opaque) << "upright in a bottom-up file";
        }
    }

    // A negative height takes the source bottom-up.
    Bytes upright, flipped;
    // The same picture with its two rows exchanged. Together with the negative height it has to
    // produce exactly the same bytes, headers included.
    const Units bottomUp = {source[3], source[4], source[5], source[0], source[1], source[2]};
    ASSERT_EQ(0, writer.Encode(1, source.data(), 3, 2, 32, 12, AppendToBytes, &upright, nullptr, nullptr, nullptr));
    ASSERT_EQ(0, writer.Encode(1, bottomUp.data(), 3, -2, 32, 12, AppendToBytes, &flipped, nullptr, nullptr, nullptr));
    EXPECT_EQ(upright, flipped);

    // Mode 2 writes the caller's palette when one is given: the alpha bytes index it.
    Units inverted(256);
    // Entry i has red 0 and 255 - i in green and blue, so it cannot be mistaken for the usual grey
    // ramp.
    for (std::uint32_t i = 0; i < 256; ++i) inverted[i] = (255 - i) * 0x000101u;
    Bytes alphaWithPalette;
    ASSERT_EQ(0, writer.Encode(2, source.data(), 3, 2, 32, 12, AppendToBytes, &alphaWithPalette,
                               inverted.data(), nullptr, nullptr));
    ASSERT_EQ(54u + 1024 + 4 * 2, alphaWithPalette.size());
    Units table(256);
    std::memcpy(table.data(), alphaWithPalette.data() + 54, 1024);
    EXPECT_EQ(inverted, table);
    Units alphaBack;
    ASSERT_EQ(0, DecodeArgb(alphaWithPalette, &alphaBack));
    for (std::uint32_t& p : alphaBack) p &= 0xFFFFFF;
    // The first alpha is 0x80, or 128, and entry 128 holds 255 - 128 = 0x7F in green and blue.
    // Alpha 0xFF picks the last entry, which is black.
    EXPECT_EQ((Units{0x007F7F, 0x00BFBF, 0x00FFFF, 0x000000, 0x008080, 0x00FEFE}), alphaBack);

    // An 8-bit source without a palette gets a grey ramp.
    const Bytes indices = {0, 100, 255};
    Bytes grey;
    ASSERT_EQ(0, writer.Encode(0, indices.data(), 3, 1, 8, 3, AppendToBytes, &grey, nullptr, nullptr, nullptr));
    Units back;
    ASSERT_EQ(0, DecodeArgb(grey, &back));
    // Index 100 is 0x64 and becomes the grey 0x646464: entry i of the ramp is i in all three
    // channels.
    EXPECT_EQ((Units{0x000000, 0x646464, 0xFFFFFF}), back);
}

TEST(BmpImageLoader, EncodeRefusesBadArgumentsAndStopsOnCancel) {
    const Units source(12, 0xFF112233);
    BmpImageLoader writer;
    Bytes file;
    EXPECT_EQ(3, writer.Encode(0, nullptr, 3, 2, 32, 12, AppendToBytes, &file, nullptr, nullptr, nullptr));
    EXPECT_EQ(3, writer.Encode(0, source.data(), 3, 2, 16, 12, AppendToBytes, &file, nullptr, nullptr, nullptr));
    EXPECT_EQ(3, writer.Encode(0, source.data(), 3, 2, 7, 12, AppendToBytes, &file, nullptr, nullptr, nullptr));
    EXPECT_EQ(4, writer.Encode(0, source.data(), 3, 2, 32, 12, nullptr, nullptr, nullptr, nullptr, nullptr));
    // 24 bits is a valid source depth, but mode 1 needs an alpha channel that it lacks, so the
    // code is 2 rather than the 3 of an impossible depth. An unknown mode also gives 2.
    EXPECT_EQ(2, writer.Encode(1, source.data(), 3, 2, 24, 12, AppendToBytes, &file, nullptr, nullptr, nullptr));
    EXPECT_EQ(2, writer.Encode(3, source.data(), 3, 2, 32, 12, AppendToBytes, &file, nullptr, nullptr, nullptr));
    EXPECT_EQ(3, writer.Encode(1, source.data(), 3, 2, 32, 8, AppendToBytes, &file, nullptr, nullptr, nullptr))
        << "a stride shorter than a row of pixels";
    EXPECT_EQ(3, writer.Encode(1, source.data(), 0, 2, 32, 12, AppendToBytes, &file, nullptr, nullptr, nullptr));
    // The stride 0x40000 is exactly 0x10000 pixels of 4 bytes, so only the total size can be the
    // reason for refusal. It has to come before any pixel is read, because the source holds just
    // 12.
    EXPECT_EQ(6, writer.Encode(1, source.data(), 0x10000, 0x10000, 32, 0x40000, AppendToBytes, &file, nullptr,
                               nullptr, nullptr));
    EXPECT_TRUE(file.empty()) << "nothing is written for refused arguments";

    ImageBuffer cancel;
    cancel.cancelAtCall = 2;
    EXPECT_EQ(-1, writer.Encode(1, source.data(), 3, 2, 32, 12, AppendToBytes, &file, nullptr,
                                ImageBuffer::Progress, &cancel));
    // The reports run up to {2, 2} although only one of two rows was written, so a caller must
    // rely on the return code and not on the last report to know that the file is complete.
    EXPECT_EQ((std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 2}, {1, 2}, {2, 2}}), cancel.progress);
    EXPECT_EQ(54u + 12, file.size()) << "stopped after the first row";

    // Claims to have stored only half of what it was given. The lambda captures nothing, so it
    // converts to a plain function pointer.
    const GllWriter full = [](const void*, std::uint32_t count, void*) -> std::uint32_t { return count / 2; };
    EXPECT_EQ(3, writer.Encode(1, source.data(), 3, 2, 32, 12, full, nullptr, nullptr, nullptr, nullptr))
        << "a short write is a failure";
}

// Damaged copies of every depth and compression, the same on every run: each decode fails
// with a code or gives a picture, and none reads past the data or writes past its output.
TEST(BmpImageLoader, RandomlyDamagedFilesNeverReadOutsideTheirData) {
    std::vector<Bytes> files;
    for (const auto& c : kSamples) files.push_back(testsupport::ReadFile(SamplePath(c.file)));
    // RLE4 and 16-bit bit fields do not occur among the samples, so one hand-made file of each is
    // added to have their decoding paths damaged too.
    BmpLayout rle4;
    rle4.width = 6;
    rle4.height = 2;
    rle4.depth = 4;
    rle4.compression = BI_RLE4;
    rle4.palette = Units(16, 0x102030);
    rle4.data = {0x03, 0x12, 0x00, 0x03, 0x34, 0x50, 0x00, 0x00, 0x01, 0x77, 0x05, 0xAB, 0x00, 0x01};
    files.push_back(MakeBmp(rle4));
    BmpLayout fields;
    fields.width = 3;
    fields.height = 2;
    fields.depth = 16;
    fields.compression = BI_BITFIELDS;
    fields.masks = {0xF800, 0x07E0, 0x001F};
    fields.data = {0x1F, 0x00, 0xE0, 0x07, 0x21, 0x08, 0, 0, 1, 2, 3, 4, 5, 6, 0, 0};
    files.push_back(MakeBmp(fields));
    // One loader handles all files in turn, so whatever a failed decode leaves behind must not
    // upset the next one.
    BmpImageLoader loader;
    std::uint32_t seed = 100;
    for (const Bytes& file : files) {
        // Catches a sample that could not be read before its empty data is used for making copies.
        ASSERT_GT(file.size(), 54u) << "made by tests/support/make_bmp_samples.sh";
        // Each file has a fixed seed of its own, starting at 100, so a failure can be repeated
        // exactly. The seed has already moved on when the trace is built, so the trace counts
        // files from 1.
        for (const Bytes& damaged : testsupport::MutatedCopies(file, seed++, 400)) {
            SCOPED_TRACE(testing::Message() << "file " << seed - 100 << ", " << damaged.size() << " bytes");
            testsupport::ExpectDamagedFileHandled(loader, damaged);
        }
    }
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
