// Invert and mosaic on surface memory of every format, and the clipped blits between Wine's
// DirectDraw surfaces.
#include "graphics/surfaces/surface_effects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/compose/pixel_format.h"
#include "graphics/image/kernel_form.h"
#include "tests/graphics/surfaces/direct_draw_image_fixture.h"

namespace SORAHANE_TEST_FILE {
namespace {

using namespace ddimage;

// Surface memory of width x height pixels of bytes each, rows 4 bytes longer than their pixels,
// every pixel a different value (its index times a large odd number, low bytes first).
class Memory {
public:
    Memory(int width, int height, int bytes)
        : width(width), height(height), bytes(bytes), pitch(width * bytes + 4),
          data(static_cast<size_t>(pitch) * height) {
        // The index starts at 1 so that pixel (0, 0) is not zero. An odd factor keeps products
        // distinct modulo 2^16, 2^24 or 2^32, so the values stay different after Set cuts them to
        // the pixel's bytes, as long as there are fewer pixels than such values.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) Set(x, y, (y * width + x + 1) * 0x9E3779B1u);
        // The four spare bytes of each row get a fixed pattern, so a kernel that writes past the
        // last pixel of a row shows up when the bytes are compared.
        for (int y = 0; y < height; ++y)
            for (int i = width * bytes; i < pitch; ++i) data[y * pitch + i] = 0xEE;
    }
    std::uint32_t At(int x, int y) const {
        // Only the pixel's own bytes are copied, so the upper bytes must already be zero for
        // pixels of two or three bytes. Copying bytewise also allows 24-bit pixels, which often
        // start at unaligned addresses.
        std::uint32_t v = 0;
        std::memcpy(&v, &data[y * pitch + x * bytes], bytes);
        return v;
    }
    // Takes the low bytes of v and drops the rest, which relies on little-endian order: with two
    // bytes, 0x12345678 is stored as 0x5678.
    void Set(int x, int y, std::uint32_t v) { std::memcpy(&data[y * pitch + x * bytes], &v, bytes); }
    std::uint8_t* Bits() { return data.data(); }

    // The order matters: members are initialised in the order they are declared, and data is sized
    // from height and pitch, so it has to follow them.
    int width, height, bytes, pitch;
    std::vector<std::uint8_t> data;
};

struct Format {
    std::int32_t code;
    int bytes;
};
// The formats the mosaic test runs through. The 8-bit palette format is left out because the
// mosaic refuses it with 2, which the clip test checks.
const Format kFormats[] = {{kPixelFormatRgb555, 2},  {kPixelFormatRgb565, 2},
                           {kPixelFormatRgb24, 3},   {kPixelFormatXrgb32, 4},
                           {kPixelFormatArgb1555, 2}, {kPixelFormatArgb4444, 2},
                           {kPixelFormatArgb32, 4}};

// Runs every pair of format and mode against a table, then checks that exactly the pixels of the
// rectangle changed and that a second call undoes the first.
TEST(InvertSurfaceMemory, FlipsTheModesBitsInTheRectangleOnly) {
    struct Case {
        std::int32_t code;
        int bytes;
        // As the table shows, mode 0 flips the colour bits, mode 1 the whole pixel and mode 2 the
        // alpha bits alone. For ARGB1555 the pixel 0x5678 becomes 0x2987 (xor 0x7FFF), 0xA987 (xor
        // 0xFFFF) or 0xD678 (xor 0x8000).
        std::uint8_t mode;
        // 0 means inverted, 1 that the format does not take this mode (RGB565 has no alpha for
        // mode 2), and 2 that the format itself is not handled. The field after it is read only
        // when this is 0.
        std::int32_t result;
        std::uint32_t inverted;  // of the pixel 0x12345678 cut to its bytes
    };
    const Case cases[] = {
        {kPixelFormatRgb555, 2, 0, 0, 0x2987},        {kPixelFormatRgb555, 2, 1, 1, 0},
        {kPixelFormatRgb555, 2, 2, 1, 0},             {kPixelFormatRgb565, 2, 0, 0, 0xA987},
        {kPixelFormatRgb565, 2, 1, 1, 0},             {kPixelFormatRgb565, 2, 2, 1, 0},
        {kPixelFormatRgb24, 3, 0, 0, 0xCBA987},       {kPixelFormatRgb24, 3, 1, 0, 0xCBA987},
        {kPixelFormatRgb24, 3, 2, 1, 0},              {kPixelFormatXrgb32, 4, 0, 0, 0x12CBA987},
        {kPixelFormatXrgb32, 4, 1, 0, 0xEDCBA987},    {kPixelFormatXrgb32, 4, 2, 1, 0},
        {kPixelFormatArgb32, 4, 0, 0, 0x12CBA987},    {kPixelFormatArgb32, 4, 1, 0, 0xEDCBA987},
        {kPixelFormatArgb32, 4, 2, 0, 0xED345678},    {kPixelFormatArgb1555, 2, 0, 0, 0x2987},
        {kPixelFormatArgb1555, 2, 1, 0, 0xA987},      {kPixelFormatArgb1555, 2, 2, 0, 0xD678},
        {kPixelFormatArgb4444, 2, 0, 0, 0x5987},      {kPixelFormatArgb4444, 2, 1, 0, 0xA987},
        {kPixelFormatArgb4444, 2, 2, 0, 0xA678},      {kPixelFormatPalette8, 1, 0, 2, 0},
        {kPixelFormatOther, 4, 0, 2, 0},
    };
    // The same table must hold for the plain and the MMX kernels, so each form is forced in turn.
    for (KernelForm form : {KernelForm::Plain, KernelForm::Mmx}) {
        ForceKernelForm(form);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "code " << c.code << " mode " << int(c.mode)
                                            << (form == KernelForm::Mmx ? " MMX" : " plain"));
            Memory memory(6, 4, c.bytes);
            // Four bytes need their own case because shifting a 32-bit value by 32 is undefined.
            // Two bytes give 0xFFFF and three give 0xFFFFFF.
            const std::uint32_t cut = c.bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * c.bytes)) - 1;
            memory.Set(2, 1, 0x12345678 & cut);
            const Memory before = memory;
            // Columns 1 to 3 and rows 1 to 2. Three pixels take 6, 9 or 12 bytes in the accepted
            // formats, never a multiple of 8, so a kernel that works in eight-byte steps has a
            // remainder to deal with too.
            const RECT rect = {1, 1, 4, 3};
            ASSERT_EQ(c.result, InvertSurfaceMemory(c.mode, c.code, memory.Bits(), memory.pitch, &rect, nullptr));
            // A refused call must not have touched a single byte, row padding included.
            if (c.result != 0) {
                EXPECT_EQ(before.data, memory.data);
                continue;
            }
            EXPECT_EQ(c.inverted, memory.At(2, 1));
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 6; ++x) {
                    // Each accepted mode flips at least one bit of a pixel, so "changed" and
                    // "inside the rectangle" have to agree for every pixel.
                    const bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
                    EXPECT_EQ(inside, memory.At(x, y) != before.At(x, y)) << x << "," << y;
                }
            ASSERT_EQ(0, InvertSurfaceMemory(c.mode, c.code, memory.Bits(), memory.pitch, &rect, nullptr));
            EXPECT_EQ(before.data, memory.data) << "inverting twice restores every byte";
        }
    }
    // Goes back to the detected form, so that the tests after this one do not run on the MMX
    // kernels forced last.
    ForceKernelForm(KernelForm::Detected);
}

TEST(InvertSurfaceMemory, WorksOnTheClipsIntersectionAndHandsItBack) {
    Memory memory(8, 4, 4);
    const Memory before = memory;
    const RECT rect = {1, 0, 6, 4};
    // Not const, because the call writes the intersection into it: {1, 0, 6, 4} and {3, 1, 20, 3}
    // meet in {3, 1, 6, 3}. The right edge of 20 lies beyond the memory and is cut back to the
    // rectangle's 6.
    RECT clip = {3, 1, 20, 3};
    ASSERT_EQ(0, InvertSurfaceMemory(kInvertColour, kPixelFormatXrgb32, memory.Bits(), memory.pitch, &rect, &clip));
    EXPECT_EQ(3, clip.left);
    EXPECT_EQ(1, clip.top);
    EXPECT_EQ(6, clip.right);
    EXPECT_EQ(3, clip.bottom);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 3 && x < 6 && y >= 1 && y < 3;
            // The colour mode leaves the top byte of a 32-bit pixel as it was, hence the mask
            // without it.
            EXPECT_EQ(inside ? before.At(x, y) ^ 0x00FFFFFF : before.At(x, y), memory.At(x, y)) << x << "," << y;
        }

    // This clip starts at column 10 and the rectangle ends at 6. An empty intersection gives -1,
    // which is kept apart from 1 for a missing pointer and 2 for a format that is not handled.
    RECT disjoint = {10, 0, 12, 4};
    EXPECT_EQ(-1, InvertSurfaceMemory(kInvertColour, kPixelFormatXrgb32, memory.Bits(), memory.pitch, &rect, &disjoint));
    EXPECT_EQ(-1, MosaicSurfaceMemory(kPixelFormatXrgb32, memory.Bits(), memory.pitch, &rect, &disjoint, 4, 0));
    EXPECT_EQ(1, InvertSurfaceMemory(kInvertColour, kPixelFormatXrgb32, nullptr, memory.pitch, &rect, nullptr));
    EXPECT_EQ(1, InvertSurfaceMemory(kInvertColour, kPixelFormatXrgb32, memory.Bits(), memory.pitch, nullptr, nullptr));
    EXPECT_EQ(1, MosaicSurfaceMemory(kPixelFormatXrgb32, nullptr, memory.pitch, &rect, nullptr, 4, 0));
    EXPECT_EQ(2, MosaicSurfaceMemory(kPixelFormatPalette8, memory.Bits(), memory.pitch, &rect, nullptr, 4, 0));
}

// The widths of the columns (or heights of the bands) of cells a mosaic leaves, read from the
// pixels: a new cell starts where a pixel differs from its left (upper) neighbour.
std::vector<int> Runs(const Memory& m, const RECT& area, bool columns) {
    // Looks only along the area's first row (or first column), which is enough for a regular grid.
    // Neighbouring cells cannot be mistaken for one, since Memory gives every original pixel its
    // own value.
    std::vector<int> runs;
    const int from = columns ? area.left : area.top;
    const int to = columns ? area.right : area.bottom;
    int start = from;
    // Runs one step past the last pixel to close the final cell. At that step the test for the end
    // comes first, so the pixel outside the area is not read.
    for (int i = from + 1; i <= to; ++i) {
        const bool differs = i == to || (columns ? m.At(i, area.top) != m.At(i - 1, area.top)
                                                 : m.At(area.left, i) != m.At(area.left, i - 1));
        if (differs) {
            runs.push_back(i - start);
            start = i;
        }
    }
    return runs;
}

// Checks the grid twice: by its cell sizes along the two edges, and then pixel by pixel against
// the untouched copy.
TEST(MosaicSurfaceMemory, AnchorsLayTheGridAndEveryCellTakesItsTopLeftPixel) {
    struct Case {
        std::uint8_t anchor;
        std::vector<int> columns, rows;  // of a 20 x 13 area, cells of 8
    };
    // The anchor decides where the cut cells go. 20 columns hold two whole cells of 8 and a rest
    // of 4, put at the right for a left anchor and at the left for a right one. Centred keeps one
    // whole cell in the middle and splits the other 12 into 6 and 6; of 13 rows the remaining 5
    // split into 2 above and 3 below. The unknown anchor 9 acts as centred.
    const Case cases[] = {
        {kMosaicCentred, {6, 8, 6}, {2, 8, 3}},    {kMosaicTopLeft, {8, 8, 4}, {8, 5}},
        {kMosaicTopRight, {4, 8, 8}, {8, 5}},      {kMosaicBottomLeft, {8, 8, 4}, {5, 8}},
        {kMosaicBottomRight, {4, 8, 8}, {5, 8}},   {9, {6, 8, 6}, {2, 8, 3}},
    };
    for (const Format& format : kFormats) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "code " << format.code << " anchor " << int(c.anchor));
            Memory memory(24, 16, format.bytes);
            const Memory before = memory;
            // 20 x 13 pixels with untouched columns and rows on all four sides, so that a cell
            // spilling over any edge is noticed.
            const RECT rect = {3, 2, 23, 15};
            ASSERT_EQ(0, MosaicSurfaceMemory(format.code, memory.Bits(), memory.pitch, &rect, nullptr, 8, c.anchor));
            EXPECT_EQ(c.columns, Runs(memory, rect, true));
            EXPECT_EQ(c.rows, Runs(memory, rect, false));
            // Each pixel is the original pixel at its cell's left column and band's top row.
            std::vector<int> cellLeft, bandTop;
            // Spreads the cell widths into one start column per pixel: {6, 8, 6} from column 3
            // gives 3 six times, 9 eight times and 17 six times. The bands below work alike: {2,
            // 8, 3} from row 2 gives 2, 4 and 12.
            for (int i = 0, at = rect.left; i < static_cast<int>(c.columns.size()); at += c.columns[i++])
                for (int k = 0; k < c.columns[i]; ++k) cellLeft.push_back(at);
            for (int i = 0, at = rect.top; i < static_cast<int>(c.rows.size()); at += c.rows[i++])
                for (int k = 0; k < c.rows[i]; ++k) bandTop.push_back(at);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 24; ++x) {
                    const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
                    const std::uint32_t want = inside ? before.At(cellLeft[x - rect.left], bandTop[y - rect.top])
                                                      : before.At(x, y);
                    ASSERT_EQ(want, memory.At(x, y)) << x << "," << y;
                }
            for (int y = 0; y < 16; ++y)
                for (int i = 24 * format.bytes; i < memory.pitch; ++i) ASSERT_EQ(0xEE, memory.data[y * memory.pitch + i]);
        }
    }
}

// These calls still answer 0: having nothing to do is not an error. An area only two pixels high
// or wide is left alone even though the cell of 4 is larger than that.
TEST(MosaicSurfaceMemory, CellsOfOnePixelAndThinAreasChangeNothing) {
    struct Case {
        const char* name;
        RECT rect;
        std::int32_t cell;
    };
    const Case cases[] = {
        {"cell 1", {0, 0, 10, 10}, 1},
        {"cell 0", {0, 0, 10, 10}, 0},
        {"2 rows high", {0, 3, 10, 5}, 4},
        {"2 columns wide", {4, 0, 6, 10}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Memory memory(10, 10, 4);
        const Memory before = memory;
        EXPECT_EQ(0, MosaicSurfaceMemory(kPixelFormatXrgb32, memory.Bits(), memory.pitch, &c.rect, nullptr, c.cell, 0));
        EXPECT_EQ(before.data, memory.data);
    }
    // The clip given receives the intersection.
    Memory memory(10, 10, 4);
    const RECT rect = {0, 0, 10, 10};
    RECT clip = {2, -5, 7, 4};
    // The grid is laid on the intersection {2, 0, 7, 4}, not on the whole rectangle. Cells of 2
    // cover columns 2-3 and 4-5, and column 6 is left as a cut cell one pixel wide and two rows
    // high; column 1 and row 4 stay outside.
    EXPECT_EQ(0, MosaicSurfaceMemory(kPixelFormatXrgb32, memory.Bits(), memory.pitch, &rect, &clip, 2, 1));
    EXPECT_EQ(2, clip.left);
    EXPECT_EQ(0, clip.top);
    EXPECT_EQ(7, clip.right);
    EXPECT_EQ(4, clip.bottom);
    EXPECT_EQ(memory.At(2, 0), memory.At(3, 1));
    EXPECT_NE(memory.At(1, 0), memory.At(2, 0));
    EXPECT_EQ(memory.At(6, 0), memory.At(6, 1));
    EXPECT_NE(memory.At(6, 3), memory.At(6, 4));
}

// Clipped blits between Wine's surfaces (32-bit display).
using ClippedBltOnWine = DirectDrawImageFixture;

// Encodes the position in the colour: Colour(10, 0) is 0x00100B07. The constant low byte keeps it
// from ever being 0, the background the destinations are filled with.
std::uint32_t Colour(int x, int y) { return 0x00100000u * (y + 1) + 0x00000100u * (x + 1) + 0x07; }

void Paint(DirectDrawImage& image, std::uint32_t (*colour)(int, int)) {
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) PokePixel(image.GetSurface(), x, y, colour(x, y));
}

TEST_F(ClippedBltOnWine, BltFastDrawsTheVisiblePartWithAndWithoutTheKey) {
    DirectDrawImage source, destination;
    ASSERT_EQ(0, source.Create(16, 4, false, false, nullptr));
    ASSERT_EQ(0, destination.Create(16, 8, false, false, nullptr));
    Paint(source, Colour);
    // The one pixel in the key colour. Drawn at (-10, 1), it lands on (2, 3) of the destination,
    // within the visible part.
    ASSERT_TRUE(PokePixel(source.GetSurface(), 12, 2, 0x00FF00FF));
    ASSERT_EQ(0, source.SetColourKeyRgb(0xFF, 0x00, 0xFF));
    const RECT whole = {0, 0, 16, 4};
    const RECT clip = {0, 0, 16, 8};
    // -1 draws every pixel. With 0 the pixel left out is the one in the colour set on the source,
    // so the argument is not itself the key colour.
    for (std::int32_t key : {-1, 0}) {
        SCOPED_TRACE(key == -1 ? "unkeyed" : "keyed");
        // Cleared for each pass, because the unkeyed pass leaves the key colour at (2, 3), where
        // the keyed pass must show untouched background.
        ASSERT_EQ(0, destination.FillColour(0, 0, 0));
        // Ten of the 16 source columns fall off the left edge, so source column 10 appears at
        // column 0 and six columns remain, on rows 1 to 4.
        ASSERT_EQ(0, BltFastClipped(destination.GetSurface(), source.GetSurface(), -10, 1, &whole, &clip, key));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) {
                std::uint32_t want = 0;
                if (x < 6 && y >= 1 && y < 5) want = Colour(x + 10, y - 1);
                if (x == 2 && y == 3) want = key == -1 ? 0x00FF00FF : 0;
                EXPECT_EQ(want, static_cast<std::uint32_t>(destination.GetPixel(x, y))) << x << "," << y;
            }
    }
    // A blit that is clipped away completely counts as success here, unlike the -1 of the invert
    // and mosaic calls.
    const RECT outside = {20, 0, 30, 8};
    EXPECT_EQ(0, BltFastClipped(destination.GetSurface(), source.GetSurface(), 0, 0, &whole, &outside, -1));
    EXPECT_EQ(1, BltFastClipped(nullptr, source.GetSurface(), 0, 0, &whole, &clip, -1));
    EXPECT_EQ(1, BltFastClipped(destination.GetSurface(), source.GetSurface(), 0, 0, &whole, nullptr, -1));
}

// Colours a step of 0x40 red a row and 0x30 green a column apart.
std::uint32_t Spread(int x, int y) {
    return static_cast<std::uint32_t>(0x40 * (y + 1)) << 16 | static_cast<std::uint32_t>(0x30 * (x + 1)) << 8 | 0x07;
}

// Pixels that come in pairs of columns and rows, so that a halving stretch has one answer.
std::uint32_t Pairs(int x, int y) { return Colour(x / 2, y / 2); }

TEST_F(ClippedBltOnWine, BltStretchesAndTrimsTheSourceInProportion) {
    DirectDrawImage small, large, destination;
    ASSERT_EQ(0, small.Create(4, 2, false, false, nullptr));
    ASSERT_EQ(0, large.Create(8, 4, false, false, nullptr));
    ASSERT_EQ(0, destination.Create(16, 8, false, false, nullptr));
    Paint(large, Pairs);
    const RECT clip = {0, 0, 16, 8};

    // Twice the size, two drawn columns cut on the left: one source column goes. Wine's
    // DirectDraw filters a stretch linearly, so each drawn pixel lies within a quarter step of
    // the source pixel it stands for (a source trimmed out of proportion is a step or more off).
    ASSERT_EQ(0, destination.FillColour(0, 0, 0));
    Paint(small, Spread);
    const RECT smallRect = {0, 0, 4, 2};
    const SIZE twice = {8, 4};
    // The drawn area spans columns -2 to 5. Cutting two of them at a scale of 2 removes source
    // column 0, so drawn column 0 shows source column 1 and drawn column 5 shows column 3.
    ASSERT_EQ(0, BltClipped(destination.GetSurface(), small.GetSurface(), &twice, -2, 0, &smallRect, &clip, -1));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            const std::uint32_t got = static_cast<std::uint32_t>(destination.GetPixel(x, y));
            if (x >= 6 || y >= 4) {
                EXPECT_EQ(0u, got) << x << "," << y;
                continue;
            }
            const std::uint32_t want = Spread(x / 2 + 1, y / 2);
            // A quarter step is 0x10 of red and 0x0C of green; each tolerance adds one for
            // rounding.
            EXPECT_NEAR(int(want >> 16), int(got >> 16), 0x11) << "red at " << x << "," << y;
            EXPECT_NEAR(int((want >> 8) & 0xFF), int((got >> 8) & 0xFF), 0x0D) << "green at " << x << "," << y;
            // Every source pixel has the same blue, so filtering cannot change it and an exact
            // comparison holds.
            EXPECT_EQ(0x07u, got & 0xFF);
        }

    // Half the size, one drawn column cut: two source columns go.
    ASSERT_EQ(0, destination.FillColour(0, 0, 0));
    const RECT largeRect = {0, 0, 8, 4};
    const SIZE half = {4, 2};
    // Source columns 0 and 1 are cut, so drawn column x covers source columns 2x + 2 and 2x + 3.
    // Pairs gave both the colour Colour(x + 1, y), and averaging equal pixels keeps it exact.
    ASSERT_EQ(0, BltClipped(destination.GetSurface(), large.GetSurface(), &half, -1, 0, &largeRect, &clip, -1));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            const std::uint32_t want = x < 3 && y < 2 ? Colour(x + 1, y) : 0;
            EXPECT_EQ(want, static_cast<std::uint32_t>(destination.GetPixel(x, y))) << x << "," << y;
        }
    EXPECT_EQ(1, BltClipped(destination.GetSurface(), nullptr, &half, 0, 0, &largeRect, &clip, -1));
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
