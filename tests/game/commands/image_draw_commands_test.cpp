// The image drawing commands (317-401) on real images of a screen device: the argument forms as
// pure functions, each command against the same image operation called directly on a twin
// pair of coordinate-coded images, the rows' own answers, the library's blend modes, and the
// timed surface effects through the real factory on the fake clock.
#include "game/commands/image_draw_commands.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "effects/surface/surface_effect.h"
#include "framework/images/bmp_image_loader.h"
#include "framework/util/lookup_report.h"
#include "game/commands/image_draw_forms.h"
#include "game/commands/surface_resolution.h"
#include "pixelops/interfaces/pixel_op_rect_operations.h"
#include "tests/game/commands/device_command_fixture.h"
#include "tests/game/commands/script_call_program.h"
#include "tests/graphics/poisoning_delete.h"

#include <gtest/gtest.h>

namespace SORAHANE_TEST_FILE {
namespace {

using namespace image_draw_forms;
using testsupport::WordOf;

// The marker counts in the first word of a group, where a position or rectangle would begin.
// Elsewhere 0xFFFF is the plain number 65535, and the form tests below put it in both kinds of
// place.
constexpr std::uint32_t W = 0xFFFF;  // the "whole" marker

// ---- Forms ----

TEST(ImageDrawForms, PointFormReadsNothingAfterAWholeMarker) {
    // 0xA5 is filler: a reader that went on past the marker would give 165 for y or build a source
    // rectangle. The marker in the x word stands for position (0, 0) and the whole source at once.
    const std::uint32_t whole[] = {W, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5};
    const PointForm a = ReadPoint(whole);
    EXPECT_EQ(0, a.x);
    EXPECT_EQ(0, a.y);
    EXPECT_EQ(nullptr, a.SourceRect());

    // The marker in the third word, the source's left edge, drops the rectangle but leaves the
    // position (3, 4) as given.
    const std::uint32_t wholeSource[] = {3, 4, W, 0xA5, 0xA5, 0xA5};
    const PointForm b = ReadPoint(wholeSource);
    EXPECT_EQ(3, b.x);
    EXPECT_EQ(4, b.y);
    EXPECT_EQ(nullptr, b.SourceRect());

    // The x word is compared as a full 32-bit value, so 0xFFFFFFFF stays the coordinate -1. In the
    // bottom slot 65535 is an edge, because the left edge before it was already a real number.
    const std::uint32_t given[] = {0xFFFFFFFFu, 4, 1, 2, 5, W};
    const PointForm c = ReadPoint(given);
    EXPECT_EQ(-1, c.x) << "-1 is a coordinate, not the marker";
    ASSERT_NE(nullptr, c.SourceRect());
    EXPECT_EQ(1, c.source.left);
    EXPECT_EQ(static_cast<LONG>(W), c.source.bottom) << "65535 past the first word is a value";
}

TEST(ImageDrawForms, StretchFormReadsNothingAfterAWholeMarker) {
    // The stretch form is eight words: x, y, width, height, then the source's left, top, right and
    // bottom. A marker in x removes both the size and the rectangle, which the call then gets as
    // null pointers.
    const std::uint32_t whole[] = {W, 1, 2, 3, 4, 5, 6, 7};
    const StretchForm a = ReadStretch(whole);
    EXPECT_EQ(nullptr, a.Size());
    EXPECT_EQ(nullptr, a.SourceRect());

    // Two 65535 words side by side mean different things: the fourth is the height 65535, the
    // fifth is the source's left edge and so the marker. The size survives as 30 by 65535 and the
    // source is whole.
    const std::uint32_t sized[] = {1, 2, 30, W, W, 9, 9, 9};
    const StretchForm b = ReadStretch(sized);
    ASSERT_NE(nullptr, b.Size());
    EXPECT_EQ(30, b.size.cx);
    EXPECT_EQ(static_cast<LONG>(W), b.size.cy);
    EXPECT_EQ(nullptr, b.SourceRect());

    const std::uint32_t all[] = {1, 2, 30, 40, 5, 6, 7, 8};
    const StretchForm c = ReadStretch(all);
    ASSERT_NE(nullptr, c.SourceRect());
    EXPECT_EQ(8, c.source.bottom);
}

TEST(ImageDrawForms, RegionAndTheClipReadOnlyAfterAGivenSource) {
    // 1, 2, 3, 4 would make a valid clip, so the null result shows that the marker in the source
    // ends the reading. A clip therefore needs an explicit source rectangle in front of it.
    const std::uint32_t noSource[] = {W, 0, 0, 0, 1, 2, 3, 4};
    const SourceAndClip a = ReadSourceThenClip(noSource);
    EXPECT_EQ(nullptr, a.source.Rect());
    EXPECT_EQ(nullptr, a.clip.Rect()) << "the clip is not read after a whole source";

    const std::uint32_t both[] = {1, 2, 3, 4, 5, 6, 7, 8};
    const SourceAndClip b = ReadSourceThenClip(both);
    ASSERT_NE(nullptr, b.clip.Rect());
    EXPECT_EQ(5, b.clip.rect.left);

    const std::uint32_t noClip[] = {1, 2, 3, 4, W, 6, 7, 8};
    EXPECT_EQ(nullptr, ReadSourceThenClip(noClip).clip.Rect());
}

TEST(ImageDrawForms, ColourTriplesMaskEachChannel) {
    // Without the masks, 0x1FF shifted to red would set a bit in the top byte and 0x1FE would add
    // 0x100 to green. Masked, they become 0xFF and 0xFE, which gives 0x00FF00FE.
    EXPECT_EQ(0x00FF00FEu, PackColour(0x1FF, 0, 0x1FE));
    EXPECT_EQ(0x00123456u, PackColour(0x12, 0x34, 0x56));
    EXPECT_EQ(0x00FFFFFFu, PackColour(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF));
}

TEST(ImageDrawForms, OptionalPairsStopAtTheFirstAbsentOne) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> words;
        std::vector<std::int32_t> expected;
    };
    // Each list is three pairs, and the marker counts in the first word of a pair. In the last row
    // 65535 is the second word of pair one and is kept, while in pair three it comes first and
    // turns that pair into zeros.
    const Case cases[] = {
        {"all given", {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        {"a later pair after an absent one is absent", {1, 2, W, 9, 3, 4}, {1, 2, 0, 0, 0, 0}},
        {"the first absent", {W, 1, 2, 3, 4, 5}, {0, 0, 0, 0, 0, 0}},
        {"65535 as a second word is a value", {1, W, 2, 3, W, 0}, {1, 0xFFFF, 2, 3, 0, 0}},
    };
    for (const Case& c : cases) {
        // The array is left unset on purpose of the check: the zeros expected for absent pairs
        // have to be written by the reader, for each of the 3 pairs, so six values.
        std::int32_t out[6];
        ReadOptionalPairs(c.words.data(), 3, out);
        EXPECT_EQ(c.expected, std::vector<std::int32_t>(out, out + 6)) << c.name;
    }
}

TEST(ImageDrawForms, SurfaceEffectGroupPassesTheMarkerAndZerosWhenAbsent) {
    // An absent group still hands on eight values, the marker first and then seven zeros. The 7s
    // are filler that must not come through.
    const std::uint32_t absent[] = {W, 7, 7, 7, 7, 7, 7, 7};
    const SurfaceEffectGroup a = ReadSurfaceEffectGroup(absent);
    EXPECT_EQ((std::vector<std::uint32_t>{W, 0, 0, 0, 0, 0, 0, 0}), std::vector<std::uint32_t>(a.values, a.values + 8));

    // The third and last words keep their low 16 bits: 0x12345 becomes 0x2345 and 0x10002 becomes
    // 2. A marker in the fourth word turns into 0xFFFFFFFF with three zeros after it, yet the
    // eighth word is still read.
    const std::uint32_t noRect[] = {5, 6, 0x12345, W, 9, 9, 9, 0x10002};
    const SurfaceEffectGroup b = ReadSurfaceEffectGroup(noRect);
    EXPECT_EQ((std::vector<std::uint32_t>{5, 6, 0x2345, 0xFFFFFFFFu, 0, 0, 0, 2}),
              std::vector<std::uint32_t>(b.values, b.values + 8));

    // With a rectangle given, its left word is cut to 16 bits as well, so 0x10001 arrives as 1,
    // and the three words after it are passed on.
    const std::uint32_t rect[] = {5, 6, 7, 0x10001, 2, 3, 4, 8};
    const SurfaceEffectGroup c = ReadSurfaceEffectGroup(rect);
    EXPECT_EQ((std::vector<std::uint32_t>{5, 6, 7, 1, 2, 3, 4, 8}), std::vector<std::uint32_t>(c.values, c.values + 8));
}

// ---- Commands on real images ----

std::uint32_t Coded(std::int32_t x, std::int32_t y, std::uint32_t salt) {
    // Each pixel tells its position and its image: Coded(3, 1, 1) is 0x60311504, from alpha 0x40 +
    // 0x20, 3 * 16 + 1, 1 * 20 + 1 and 3 * 1 + 1. The channels stay apart for the sizes used here,
    // up to 16 by 12. A wider image would carry x * 16 into the alpha byte.
    return (0x40u + salt * 0x20u) << 24 | static_cast<std::uint32_t>(x * 16 + salt) << 16 |
           static_cast<std::uint32_t>(y * 20 + salt) << 8 | static_cast<std::uint32_t>((x * y + salt) & 0xFF);
}

void Code(Image& image, std::uint32_t salt) {
    for (std::int32_t y = 0; y < image.Height(); ++y) {
        for (std::int32_t x = 0; x < image.Width(); ++x) image.SetPixel(x, y, Coded(x, y, salt));
    }
}

// Takes a copy of the pixel bytes, so a snapshot made before a command can be compared after it.
// Each row contributes width times bytes per pixel, 4 for a 32-bit image and 1 for an 8-bit one,
// which leaves any padding at a row's end out of the comparison.
std::vector<std::uint8_t> Pixels(Image& image) {
    std::vector<std::uint8_t> bytes;
    for (std::int32_t y = 0; y < image.Height(); ++y) {
        const std::uint8_t* const row = image.Row(y);
        bytes.insert(bytes.end(), row, row + image.Width() * (image.Depth() / 8));
    }
    return bytes;
}

// Gives the bit pattern of a float, the way a script passes one in a 32-bit word: 1.5f becomes
// 0x3FC00000. A cast would give the number 1 instead, and memcpy keeps clear of the aliasing
// rules.
std::uint32_t FloatWord(float value) {
    std::uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

// Puts the image loader host and the surface effect factory in place through globals for the
// length of one test. Both must be taken away again in TearDown, since the objects they point at
// go with the fixture.
class ImageDrawCommands : public devicetest::DeviceCommandTest {
protected:
    void SetUp() override {
        DeviceCommandTest::SetUp();
        // A failed assertion leaves SetUp here with the globals below unset. GoogleTest then skips
        // the test body but still runs TearDown, which merely clears them.
        ASSERT_EQ(0, m_host.RegisterBuiltin(new BmpImageLoader, BmpImageLoader::kExtensions, BmpImageLoader::kTypeString, 1,
                                            nullptr, nullptr, nullptr));
        g_imageLoaderHost = &m_host;
        // The factory gets the scheduler before it becomes current, so that effects started by
        // commands run on the one the tests step by hand. No effect moves on until a test advances
        // the clock and calls RunDue.
        m_factory.SetScheduler(&m_scheduler);
        SetCurrentSurfaceEffectFactory(&m_factory);
    }
    void TearDown() override {
        // A test's watch is a local of its body and is gone by now, so the global must not keep
        // its address.
        g_lookupWatch = nullptr;
        // Undone in the reverse order of SetUp, with the base class last, because the clock, the
        // scheduler and the device belong to it.
        SetCurrentSurfaceEffectFactory(nullptr);
        g_imageLoaderHost = nullptr;
        DeviceCommandTest::TearDown();
    }

    // A coded 32-bit image of the device and its word.
    Image* Coded32(std::int32_t width, std::int32_t height, std::uint32_t salt) {
        Image* const image = NewImage(width, height);
        Code(*image, salt);
        return image;
    }
    // The conversion to Surface comes first because the commands take the word of a surface, for
    // images and screens alike. The address of a base part can differ from that of the whole
    // object.
    static std::uint32_t Word(Image* image) { return WordOf(static_cast<Surface*>(image)); }

    // Built on the fake clock, which is a base class member and so already exists when this one is
    // constructed.
    SurfaceEffectFactory m_factory{m_clock};
};

// Each two-image command against the image operation it names, made directly on a twin pair.
struct PairCase {
    const char* name;
    int opcode;
    // Builds the whole argument list from the two words. It is a function so that the loop can
    // build the same call again with a forged source or a zero destination. Each row sets the
    // order itself, since some commands take a mode ahead of the images.
    std::function<std::vector<std::uint32_t>(std::uint32_t destination, std::uint32_t source)> words;
    // The same operation written out with the values the command is expected to decode. The source
    // comes as a Surface, so a row whose operation wants an Image casts it back.
    std::function<std::int32_t(Image& destination, Surface* source)> direct;
};

// Each row runs once through the command and once directly, on two pairs of images with equal
// coding. Equal answers and equal pixels show that the command took its words apart as the row's
// direct call spells them out.
TEST_F(ImageDrawCommands, TwoImageCommandsMakeTheImageCallWithTheirForms) {
    // A region of 4 by 3 pixels inside the 8 by 6 source. Drawn at (2, 3), even at the stretched
    // size of 6 by 5, it ends at (8, 8) and fits in the 16 by 12 destination, so clipping plays no
    // part.
    const RECT src{1, 1, 5, 4};
    const SIZE size{6, 5};
    // Adds the point form, x 2, y 3 and the source edges 1, 1, 5, 4, after the command's own
    // leading words. The list comes by value, so each call extends a fresh copy.
    auto point = [](std::vector<std::uint32_t> v) {
        for (std::uint32_t w : {2u, 3u, 1u, 1u, 5u, 4u}) v.push_back(w);
        return v;
    };
    // The same with the size 6 by 5 between the position and the source edges.
    auto stretch = [](std::vector<std::uint32_t> v) {
        for (std::uint32_t w : {2u, 3u, 6u, 5u, 1u, 1u, 5u, 4u}) v.push_back(w);
        return v;
    };
    // Several rows carry values with bits above a byte to show the masking: the weight 0x140
    // arrives as 0x40, and 0x110, 0x20, 0x30 as 0x102030. Command 391 passes its third and fourth
    // words on in the opposite order, so 0, 1 becomes 1, 0 in the direct call, while 390 keeps its
    // order.
    const std::vector<PairCase> cases = {
        {"blit", 333, [&](auto d, auto s) { return point({d, s}); },
         [&](Image& i, Surface* s) { return i.Blit(s, 2, 3, &src, false); }},
        {"blit, x 65535 ignores a valid source rectangle", 333, [](auto d, auto s) { return std::vector<std::uint32_t>{d, s, W, 3, 1, 1, 5, 4}; },
         [](Image& i, Surface* s) { return i.Blit(s, 0, 0, nullptr, false); }},
        {"stretch blit", 334, [&](auto d, auto s) { return stretch({d, s}); },
         [&](Image& i, Surface* s) { return i.StretchBlit(s, &size, 2, 3, &src, false); }},
        {"stretch blit, whole", 334, [](auto d, auto s) { return std::vector<std::uint32_t>{d, s, W, 9, 9, 9, 9, 9, 9, 9}; },
         [](Image& i, Surface* s) { return i.StretchBlit(s, nullptr, 0, 0, nullptr, false); }},
        {"mirrored", 335, [&](auto d, auto s) { return point({d, s, 2}); },
         [&](Image& i, Surface* s) { return i.BlitMirrored(s, 2, 2, 3, &src); }},
        {"stretch mirrored", 336, [&](auto d, auto s) { return stretch({d, s, 1}); },
         [&](Image& i, Surface* s) { return i.StretchBlitMirrored(s, 1, &size, 2, 3, &src); }},
        {"alpha blend", 337, [&](auto d, auto s) { return point({d, s}); },
         [&](Image& i, Surface* s) { return i.AlphaBlend(s, 2, 3, &src, false); }},
        {"stretch alpha blend", 338, [&](auto d, auto s) { return stretch({d, s}); },
         [&](Image& i, Surface* s) { return i.StretchAlphaBlend(s, &size, 2, 3, &src, false); }},
        {"alpha blend mirrored", 339, [&](auto d, auto s) { return point({d, s, 0}); },
         [&](Image& i, Surface* s) { return i.AlphaBlendMirrored(s, 0, 2, 3, &src); }},
        {"stretch alpha blend mirrored", 340, [&](auto d, auto s) { return stretch({d, s, 1}); },
         [&](Image& i, Surface* s) { return i.StretchAlphaBlendMirrored(s, 1, &size, 2, 3, &src); }},
        {"copy keyed", 345, [&](auto d, auto s) { return point({d, s}); },
         [&](Image& i, Surface* s) { return i.CopyColour(s, 2, 3, &src); }},
        {"stretch copy colour", 346, [&](auto d, auto s) { return stretch({d, s}); },
         [&](Image& i, Surface* s) { return i.StretchCopyColour(s, &size, 2, 3, &src); }},
        {"copy converting depth, upside down", 344, [&](auto d, auto s) { return stretch({d, s, 1}); },
         [&](Image& i, Surface* s) { return i.CopyConvertDepth(static_cast<Image*>(s), 1, &size, 2, 3, &src); }},
        {"copy alpha", 347, [&](auto d, auto s) { return point({d, s}); },
         [&](Image& i, Surface* s) { return i.CopyAlpha(s, 2, 3, &src); }},
        {"stretch copy alpha", 348, [&](auto d, auto s) { return stretch({d, s}); },
         [&](Image& i, Surface* s) { return i.StretchCopyAlpha(s, &size, 2, 3, &src); }},
        {"weighted", 357, [&](auto d, auto s) { return point({d, s, 0x140}); },
         [&](Image& i, Surface* s) { return i.BlendWeighted(s, 0x40, 2, 3, &src); }},
        {"stretch weighted", 358, [&](auto d, auto s) { return stretch({d, s, 0x90}); },
         [&](Image& i, Surface* s) { return i.StretchBlendWeighted(s, 0x90, &size, 2, 3, &src); }},
        {"weighted table, channels masked", 359, [&](auto d, auto s) { return point({d, s, 0x110, 0x20, 0x30, 0x40, 0x150, 0x60}); },
         [&](Image& i, Surface* s) { return i.BlendChannelWeights(s, 0x102030, 0x405060, 2, 3, &src); }},
        {"stretch weighted table", 360, [&](auto d, auto s) { return stretch({d, s, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60}); },
         [&](Image& i, Surface* s) { return i.StretchBlendChannelWeights(s, 0x102030, 0x405060, &size, 2, 3, &src); }},
        {"blend mode", 361, [&](auto d, auto s) { return point({1, d, s}); },
         [&](Image& i, Surface* s) { return i.BlendMode(1, s, 2, 3, &src); }},
        {"stretch blend mode", 362, [&](auto d, auto s) { return stretch({2, d, s}); },
         [&](Image& i, Surface* s) { return i.StretchBlendMode(2, s, &size, 2, 3, &src); }},
        {"opacity A", 363, [&](auto d, auto s) { return point({d, s, 0x80}); },
         [&](Image& i, Surface* s) { return i.BlitOpacityA(s, 0x80, 2, 3, &src); }},
        {"opacity B", 364, [&](auto d, auto s) { return point({d, s, 0x70}); },
         [&](Image& i, Surface* s) { return i.BlitOpacityB(s, 0x70, 2, 3, &src); }},
        {"blend table", 365, [&](auto d, auto s) { return point({1, d, s, 0xC0}); },
         [&](Image& i, Surface* s) { return i.BlendTable(1, s, 0xC0, 2, 3, &src); }},
        {"stretch blend table", 366, [&](auto d, auto s) { return stretch({0, d, s, 0xC0}); },
         [&](Image& i, Surface* s) { return i.StretchBlendTable(0, s, 0xC0, &size, 2, 3, &src); }},
        {"blend opacity", 367, [&](auto d, auto s) { return point({d, s, 0xA0}); },
         [&](Image& i, Surface* s) { return i.BlendOpacity(s, 0xA0, 2, 3, &src); }},
        {"stretch blend opacity", 368, [&](auto d, auto s) { return stretch({d, s, 0xA0}); },
         [&](Image& i, Surface* s) { return i.StretchBlendOpacity(s, 0xA0, &size, 2, 3, &src); }},
        {"rule blend plane without a rule", 369, [](auto d, auto s) { return std::vector<std::uint32_t>{d, s, 0, 0xFF, 200, 64, 2, 3, 1, 1, 5, 4}; },
         [&](Image& i, Surface* s) { return i.RuleBlendPlane(s, nullptr, 0xFF, 200, 64, 2, 3, &src); }},
        {"opacity C", 371, [&](auto d, auto s) { return point({d, s, 2, 0xC0}); },
         [&](Image& i, Surface* s) { return i.BlitOpacityC(s, 2, 0xC0, 2, 3, &src); }},
        {"opacity D", 372, [&](auto d, auto s) { return point({d, s, 1, 0xC0}); },
         [&](Image& i, Surface* s) { return i.BlitOpacityD(s, 1, 0xC0, 2, 3, &src); }},
        {"rect to quad, whole source, clip not read", 374,
         [](auto d, auto s) { return std::vector<std::uint32_t>{d, s, 1, 1, 9, 2, 2, 8, 10, 9, W, 0, 0, 0, 1, 1, 2, 2}; },
         [](Image& i, Surface* s) {
             // The corners go top left, top right, bottom left, bottom right, not round the
             // outline. The words end in 1, 1, 2, 2, a clip of a single pixel; had it been read
             // after the whole source, the drawing would differ from this call with a null clip.
             const POINT q[4] = {{1, 1}, {9, 2}, {2, 8}, {10, 9}};
             return i.BlitRectToQuad(s, q, nullptr, nullptr);
         }},
        {"rect to quad with source and clip", 374,
         [](auto d, auto s) { return std::vector<std::uint32_t>{d, s, 1, 1, 9, 2, 2, 8, 10, 9, 0, 0, 6, 5, 2, 2, 8, 7}; },
         [](Image& i, Surface* s) {
             const POINT q[4] = {{1, 1}, {9, 2}, {2, 8}, {10, 9}};
             // With a real source rectangle in the words, the four after it are read as the clip,
             // so both pointers are set here.
             const RECT r{0, 0, 6, 5}, c{2, 2, 8, 7};
             return i.BlitRectToQuad(s, q, &r, &c);
         }},
        {"quad to rect", 375,
         [](auto d, auto s) { return std::vector<std::uint32_t>{d, s, 0, 0, 7, 0, 0, 5, 7, 5, 1, 1, 12, 10, W, 0, 0, 0}; },
         [](Image& i, Surface* s) {
             // The quad lies in the source this time and reaches (7, 5), the last column and row
             // of the 8 by 6 image. The destination rectangle follows it in the words, and the
             // marker after that makes the last argument null.
             const POINT q[4] = {{0, 0}, {7, 0}, {0, 5}, {7, 5}};
             const RECT r{1, 1, 12, 10};
             return i.BlitQuadToRect(s, q, &r, nullptr);
         }},
        {"rotate zoom", 376, [](auto d, auto s) { return std::vector<std::uint32_t>{d, s, 4, 8, 6, 64, 0x18000, W, 0, 0, 0}; },
         [](Image& i, Surface* s) { return i.BlitRotateZoom(s, 4, 8, 6, 64, 0x18000, nullptr, nullptr); }},
        {"blend rotate zoom", 377, [](auto d, auto s) { return std::vector<std::uint32_t>{d, s, 0, 3, 2, 32, 0x10000, 0xC0, 0, 0, 8, 6, W, 0, 0, 0}; },
         [](Image& i, Surface* s) {
             // The four words before the marker form this rectangle, and the marker in the next
             // group makes the last argument null.
             const RECT r{0, 0, 8, 6};
             return i.BlendRotateZoom(s, 0, 3, 2, 32, 0x10000, 0xC0, &r, nullptr);
         }},
        {"library blend rect", 390, [&](auto d, auto s) { return point({d, s, 3, 0xC0, 0}); },
         [&](Image& i, Surface* s) { return i.BlendRect(s, 3, 0xC0, 0, 2, 3, &src); }},
        {"library stretch blend rect", 391, [&](auto d, auto s) { return stretch({d, s, 0, 1, 0xFF, 1}); },
         [&](Image& i, Surface* s) { return i.StretchBlendRect(s, 1, 0, 0xFF, 1, &size, 2, 3, &src); }},
        {"affine, single-precision words", 392,
         [](auto d, auto s) {
             // The six coordinates travel as float bit patterns. Both rectangles stand at the end
             // of the words, each absent through its own marker, although the direct call takes
             // one of them straight after the points.
             return std::vector<std::uint32_t>{d, s, FloatWord(1.5f), FloatWord(1.0f), FloatWord(9.0f), FloatWord(2.0f),
                                               FloatWord(2.0f), FloatWord(7.25f), 0, 0, 0xFF, 0, 0, 0, W, 0, 0, 0, W, 0, 0, 0};
         },
         [](Image& i, Surface* s) {
             // These numbers have exact float and double forms, so widening them loses nothing and
             // the pixels can be compared for equality.
             const pixelops::AffineBlendPoints p{1.5, 1.0, 9.0, 2.0, 2.0, 7.25};
             return i.AffineBlendRect(s, &p, nullptr, 0, 0, 0xFF, 0, 0, 0, nullptr);
         }},
        {"affine matrix, 16.16 words", 393,
         [](auto d, auto s) {
             // The six matrix words are fixed point with 16 fraction bits: 0x8000 / 65536 is 0.5,
             // 0x18000 is 1.5 and 0x30000 is 3.0. Each is exact as a double, so the matrix of the
             // direct call matches to the bit.
             return std::vector<std::uint32_t>{d, s, 0x10000, 0, 0x8000, 0x18000, 0x18000, 0x30000, 0, 0, 0xFF, 0, 0, 0, W, 0, 0, 0, W, 0, 0, 0};
         },
         [](Image& i, Surface* s) {
             const double m[6] = {1.0, 0.0, 0.5, 1.5, 1.5, 3.0};
             return i.AffineBlendRectMatrix(s, m, nullptr, 0, 0, 0xFF, 0, 0, 0, nullptr);
         }},
    };
    for (const PairCase& c : cases) {
        // New images for each row, since the row before has drawn on its own. Destination and
        // source differ in salt, hence in alpha (0x60 and 0x80) and colour, so that copies and
        // blends leave a visible change.
        Image* const dest = Coded32(16, 12, 1);
        Image* const source = Coded32(8, 6, 2);
        Image* const twinDest = Coded32(16, 12, 1);
        Image* const twinSource = Coded32(8, 6, 2);
        const std::vector<std::uint8_t> before = Pixels(*dest);
        const std::int32_t result = Call(c.opcode, c.words(Word(dest), Word(source)));
        const std::int32_t expected = c.direct(*twinDest, twinSource);
        EXPECT_EQ(expected, result) << c.name;
        // Without this and the comparison with the earlier pixels, a row whose two calls both
        // failed in the same way would pass.
        EXPECT_EQ(0, expected) << c.name << ": the row should draw";
        EXPECT_EQ(Pixels(*twinDest), Pixels(*dest)) << c.name;
        EXPECT_NE(before, Pixels(*dest)) << c.name << ": nothing was drawn";
        // The refusals come after the pixel comparison and reuse the row's other words, so the bad
        // image word is the sole difference from the call that drew.
        EXPECT_EQ(-1, Call(c.opcode, c.words(Word(dest), 0x1234))) << c.name << ": a forged source";
        EXPECT_EQ(-1, Call(c.opcode, c.words(0, Word(source)))) << c.name << ": no destination";
    }
}

TEST_F(ImageDrawCommands, CrossfadeAndRuleTransitionPassTheirPairsInOrder) {
    // Row 0 is for the commands and row 1 for the direct calls. Equal columns have equal salts, so
    // both rows start with the same pixels.
    Image* const images[2][4] = {{Coded32(12, 8, 1), Coded32(12, 8, 2), Coded32(12, 8, 3), Coded32(12, 8, 4)},
                                 {Coded32(12, 8, 1), Coded32(12, 8, 2), Coded32(12, 8, 3), Coded32(12, 8, 4)}};
    // (2, 1), (65535, 5): the second pair and all after it are zeros.
    const std::int32_t a = Call(400, {Word(images[0][0]), Word(images[0][1]), Word(images[0][2]), 0x80, 0, 2, 1, W, 5, 3, 3, 1, 1});
    // Four pairs follow the two numbers. (2, 1) is kept, the marker ends the reading, and the
    // later pairs (3, 3) and (1, 1) are given as zeros too.
    EXPECT_EQ(images[1][0]->Crossfade(images[1][1], images[1][2], 0x80, 0, 2, 1, 0, 0, 0, 0, 0, 0), a);
    EXPECT_EQ(Pixels(*images[1][0]), Pixels(*images[0][0]));

    // Draws over the result of the crossfade. That works because the twin went through the same
    // crossfade, so the two steps have to stay in this order on both rows. Of the five pairs the
    // fourth starts with the marker, so the last two become zeros.
    const std::int32_t b = Call(401, {Word(images[0][0]), Word(images[0][1]), Word(images[0][2]), Word(images[0][3]), 0x90,
                                      16, 0, 1, 1, 8, 6, 1, 0, W, 0, 4, 4});
    EXPECT_EQ(images[1][0]->RuleTransition(images[1][1], images[1][2], images[1][3], 0x90, 16, 0, 1, 1, 8, 6, 1, 0, 0, 0, 0, 0), b);
    EXPECT_EQ(Pixels(*images[1][0]), Pixels(*images[0][0]));

    EXPECT_EQ(-1, Call(400, {Word(images[0][0]), Word(images[0][1]), 0x4321, 0x80, 0, W}));
    // A rule word of 0 is refused here, whereas command 369 above accepts 0 and draws without a
    // rule.
    EXPECT_EQ(-1, Call(401, {Word(images[0][0]), Word(images[0][1]), Word(images[0][2]), 0, 0x80, 16, 0, W}));
}

// The answer for a missing image differs by command: -1 from 328, -2 from 320 and 321, and 1 from
// 326. Success differs as well, 1 from the pixel write and the fill but 0 from 326, so none of
// them can be assumed from another.
TEST_F(ImageDrawCommands, OneImageCommandsAnswerTheirRows) {
    Image* const image = Coded32(8, 6, 1);
    const std::uint32_t word = Word(image);
    EXPECT_EQ(1, Call(327, {word, 2, 3, 0x11223344}));
    EXPECT_EQ(0x11223344, Call(328, {word, 2, 3}));
    // Columns of an image 8 wide run from 0 to 7, so x 8 is the first one outside and the write
    // answers 0.
    EXPECT_EQ(0, Call(327, {word, 8, 3, 0}));
    EXPECT_EQ(-1, Call(328, {0x5555, 2, 3}));
    // The four numbers are edges, not a position and a size. Read as 3 wide from x 1 the fill
    // would also cover x 3, which the check at (3, 1) rules out.
    EXPECT_EQ(1, Call(323, {word, 0xAABBCCDD, 1, 1, 3, 2}));
    EXPECT_EQ(static_cast<std::int32_t>(0xAABBCCDD), Call(328, {word, 1, 1}));
    EXPECT_EQ(static_cast<std::int32_t>(Coded(3, 1, 1)), Call(328, {word, 3, 1})) << "the region's right edge is exclusive";
    EXPECT_EQ(0, Call(330, {word, 0})) << "no second image";
    EXPECT_EQ(-2, Call(320, {0x777, 0, 0, 0, 0}));
    EXPECT_EQ(-2, Call(321, {0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(0, Call(326, {word, 0x7F}));
    // The cast to unsigned comes before the shift, because a signed answer with its top bit set
    // would shift in ones.
    EXPECT_EQ(0x7F, static_cast<std::uint32_t>(Call(328, {word, 5, 5})) >> 24);
    EXPECT_EQ(1, Call(326, {0x777, 0x7F}));
}

TEST_F(ImageDrawCommands, DrawWithDirtyRectsTakesTheStretchForm) {
    Image* dest = nullptr;
    Image* twin = nullptr;
    // Made by the device directly, since the dirty region has to be asked for with a flag when the
    // image is created.
    ASSERT_EQ(0, m_device.CreateImage(&dest, 8, 6, 32, kImageDirtyRegion));
    ASSERT_EQ(0, m_device.CreateImage(&twin, 8, 6, 32, kImageDirtyRegion));
    Image* const source = Coded32(8, 6, 5);
    for (Image* image : {dest, twin}) {
        Code(*image, 4);
        ASSERT_NE(nullptr, image->GetDirtyRegion());
        // Cleared after the coding, so that the rectangle marked next is the sole one recorded,
        // whatever the pixel writes left behind. It lies within the area the command draws to,
        // which starts at (2, 3).
        image->GetDirtyRegion()->Clear();
        image->MarkChanged(RECT{3, 3, 6, 5});
    }
    EXPECT_EQ(0, Call(373, {Word(dest), Word(source), 2, 3, 6, 5, 1, 1, 5, 4}));
    const RECT src{1, 1, 5, 4};
    const SIZE size{6, 5};
    EXPECT_EQ(0, twin->DrawWithDirtyRects(source, &size, 2, 3, &src));
    EXPECT_EQ(Pixels(*twin), Pixels(*dest));
    // A fresh image of salt 4 has the pixels the destination held before the call. Without this
    // check two draws that did nothing would look equal.
    EXPECT_NE(Pixels(*Coded32(8, 6, 4)), Pixels(*dest)) << "the dirty rectangle was drawn";
}

TEST_F(ImageDrawCommands, TransformColoursPacksItsTwoColoursAndAnswersMinus2WithoutAnImage) {
    Image* const image = Coded32(8, 6, 3);
    Image* const twin = Coded32(8, 6, 3);
    // The six channel words are masked and packed in threes: 0x110, 0x20, 0x130 give 0x102030 and
    // 0x40, 0x50, 0x160 give 0x405060. The last four are the region's edges.
    EXPECT_EQ(0, Call(383, {Word(image), 1, 0x110, 0x20, 0x130, 0x40, 0x50, 0x160, 1, 1, 6, 4}));
    const RECT rect{1, 1, 6, 4};
    EXPECT_EQ(0, twin->TransformBlit(1, 0x102030, 0x405060, &rect));
    EXPECT_EQ(Pixels(*twin), Pixels(*image));
    // A first number of 2 is answered with 3 on a live image, which keeps it apart from the -2 for
    // a word that names none.
    EXPECT_EQ(3, Call(383, {Word(image), 2, 0, 0, 0, 0, 0, 0, W, 0, 0, 0}));
    EXPECT_EQ(-2, Call(383, {0x777, 0, 0, 0, 0, 0, 0, 0, W, 0, 0, 0}));
}

TEST_F(ImageDrawCommands, SetAllAlphaOnAnEightBitImageAnswers2AndChangesNothing) {
    Image* image = nullptr;
    ASSERT_EQ(0, m_device.CreateImage(&image, 8, 4, 8, 0));
    // Gives the bytes a known value first. At 8 bits a pixel is one byte with no alpha of its own,
    // so the command has nothing to set and must leave those bytes alone.
    image->FillRect(7, 0, 0, nullptr);
    const std::vector<std::uint8_t> before = Pixels(*image);
    EXPECT_EQ(2, Call(326, {Word(image), 0x10}));
    EXPECT_EQ(before, Pixels(*image));
}

TEST_F(ImageDrawCommands, PaletteColourTriplesAreMaskedPerChannel) {
    Image* image = nullptr;
    ASSERT_EQ(0, m_device.CreateImage(&image, 4, 4, 8, 0));
    ASSERT_EQ(0, image->SetPalette(nullptr, 256, 0));
    ASSERT_EQ(1, Call(331, {Word(image), 5, 0x1FF, 0, 0x1FE, 1}));
    EXPECT_EQ(0x00FF00FEu, image->Palette()[5]) << "red must not spill into alpha nor blue into green";
    // The look-up masks its channels like the writes, and finds the colour just stored at entry 5.
    EXPECT_EQ(5, Call(329, {Word(image), 0xFF, 0, 0xFE}));
    ASSERT_EQ(1, Call(332, {Word(image), 0x101, 0x102, 0x103, 0}));
    // Entry 200 was not touched by the single-entry write, so its new value shows that 332 reaches
    // other entries too. 0x101, 0x102, 0x103 are masked to 1, 2, 3.
    EXPECT_EQ(0x00010203u, image->Palette()[200]);
}

TEST_F(ImageDrawCommands, ConvertDepthServesOnlySoftwareImagesWhileFillsReachAScreensBackBuffer) {
    MemoryScreen* const screen = NewScreen(8, 6);
    const std::uint32_t word = WordOf(static_cast<Surface*>(screen));
    // A screen is a live surface but not an image, so 317 answers -1 as it would for a bad word.
    // Commands 319 and 322 take the same word and work on the back buffer.
    EXPECT_EQ(-1, Call(317, {word, 8}));
    EXPECT_EQ(0, Call(319, {word}));
    ASSERT_EQ(1, Call(322, {word, 1, 1, 4, 3, 0x12, 0x34, 0x56}));
    Image* const backBuffer = ImageOfSurface(word);
    ASSERT_NE(nullptr, backBuffer);
    // (2, 2) lies inside the filled edges 1, 1, 4, 3. The top byte is masked off because the fill
    // is given three colour channels and no alpha.
    EXPECT_EQ(0x123456u, backBuffer->GetPixel(2, 2) & 0xFFFFFF);
    EXPECT_EQ(0, Call(317, {Word(Coded32(4, 4, 1)), 8}));
}

TEST_F(ImageDrawCommands, FromSurfaceLooksTheSourceUpAndRefusesAForgedWord) {
    Image* dest = nullptr;
    ASSERT_EQ(0, m_device.CreateImage(&dest, 8, 6, 32, kImageDibSection));
    Image* const source = Coded32(4, 4, 3);
    // The look-up has to match exactly: an address that names no image is refused, and so is the
    // next line's word 4 bytes into a live image.
    EXPECT_EQ(-1, Call(349, {Word(dest), 0x00401000, W}));
    EXPECT_EQ(-1, Call(350, {Word(dest), Word(dest) + 4, W}));
    // The marker stands in the source's left word, after a real position, so the whole source is
    // drawn and its pixel (0, 0) lands at (1, 1).
    EXPECT_EQ(0, Call(349, {Word(dest), Word(source), 1, 1, W}));
    EXPECT_EQ(Coded(0, 0, 3) & 0xFFFFFF, dest->GetPixel(1, 1) & 0xFFFFFF);
}

// A source of a kind the image's copy cannot read (a memory screen) is refused by its word
// through the kind look-up, so that the soak never counts the call as run; a picture is taken.
std::vector<std::pair<std::uint32_t, bool>> g_imageDrawKinds;

TEST_F(ImageDrawCommands, FromSurfaceRefusesASourceOfAKindItCannotReadThroughTheKindLookUp) {
    // Just the second callback, that of the kind look-up, is recorded. The lambdas capture
    // nothing, so they write to a list at file level.
    const LookupWatch watch = {[](std::uint32_t, bool) {},
                               [](std::uint32_t word, bool accepted) { g_imageDrawKinds.emplace_back(word, accepted); },
                               [](std::uint32_t) {}};
    Image* dest = nullptr;
    ASSERT_EQ(0, m_device.CreateImage(&dest, 8, 6, 32, kImageDibSection));
    const std::uint32_t screen = WordOf(static_cast<Surface*>(NewScreen(8, 6)));
    const std::uint32_t picture = Word(Coded32(4, 4, 3));
    for (const int op : {349, 350}) {
        for (const auto& [source, accepted] : {std::pair<std::uint32_t, bool>{screen, false}, {picture, true}}) {
            g_imageDrawKinds.clear();
            // Set for the one call and cleared straight after, so that look-ups made by the test
            // itself do not get into the list.
            g_lookupWatch = &watch;
            const std::int32_t answer = Call(op, {Word(dest), source, 1, 1, W});
            g_lookupWatch = nullptr;
            // A refused source answers 1 from both commands. For an accepted picture the answer is
            // checked for 349 alone; for 350 the test relies on the recorded look-up.
            if (!accepted || op == 349) {
                EXPECT_EQ(accepted ? 0 : 1, answer) << op;
            }
            // Searches instead of comparing the whole list, since the call may look up other words
            // as well. The second search makes sure the same word was not also reported with the
            // opposite result.
            EXPECT_NE(g_imageDrawKinds.end(), std::find(g_imageDrawKinds.begin(), g_imageDrawKinds.end(),
                                                        std::make_pair(source, accepted))) << op;
            EXPECT_EQ(g_imageDrawKinds.end(), std::find(g_imageDrawKinds.begin(), g_imageDrawKinds.end(),
                                                        std::make_pair(source, !accepted))) << op;
        }
    }
}

TEST_F(ImageDrawCommands, SaveImageWritesABmpThatLoadsBack) {
    char folder[MAX_PATH];
    ASSERT_NE(0u, GetCurrentDirectoryA(MAX_PATH, folder));
    const std::string path = std::string(folder) + "\\image_draw_318.bmp";
    // Removes a file left by an earlier run, so that the bytes read below can come from this call
    // alone.
    DeleteFileA(path.c_str());
    Image* const image = Coded32(5, 3, 2);
    ASSERT_EQ(0, Call(318, {Word(image), Text(path), 0, 0}));
    Image loaded;
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Closed before the end of the test because Windows would otherwise refuse to delete the file.
    file.close();
    ASSERT_FALSE(bytes.empty());
    ASSERT_EQ(0, loaded.Load(nullptr, bytes.data(), static_cast<std::int32_t>(bytes.size()), 0));
    ASSERT_EQ(5, loaded.Width());
    for (std::int32_t y = 0; y < 3; ++y) {
        // Colours are compared without the top byte, so the test makes no demand on alpha
        // surviving the file.
        for (std::int32_t x = 0; x < 5; ++x) EXPECT_EQ(Coded(x, y, 2) & 0xFFFFFF, loaded.GetPixel(x, y) & 0xFFFFFF);
    }
    DeleteFileA(path.c_str());
    // A path word of 0 is answered with 1 although the image is live.
    EXPECT_EQ(1, Call(318, {Word(image), 0, 0, 0}));
}

TEST_F(ImageDrawCommands, LibraryBlendModesAbove31AreRefused) {
    // Runs two past the limit: modes 0 to 31 draw and answer 0, 32 and 33 answer 3. Each mode gets
    // new images, so no result depends on an earlier blend.
    for (std::uint32_t mode = 0; mode <= 33; ++mode) {
        Image* const dest = Coded32(8, 6, 1);
        Image* const source = Coded32(8, 6, 2);
        const std::int32_t result = Call(390, {Word(dest), Word(source), mode, 0xFF, 0, 0, 0, W});
        if (mode < 32) {
            EXPECT_EQ(0, result) << mode;
        } else {
            EXPECT_EQ(3, result) << mode;
        }
    }
}

TEST_F(ImageDrawCommands, AffineNumbersThatAreNotFiniteDrawNothing) {
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (float value : bad) {
        // Puts each of the three bad values into each of the six coordinates, 18 calls in all, so
        // a check that missed one coordinate would be found.
        for (int at = 0; at < 6; ++at) {
            Image* const dest = Coded32(8, 6, 1);
            Image* const source = Coded32(8, 6, 2);
            const std::vector<std::uint8_t> before = Pixels(*dest);
            // The six floats are the points (0, 0), (7, 0) and (0, 5), a valid placement on the 8
            // by 6 image. Just the replaced number can therefore be the cause of a refusal.
            std::vector<std::uint32_t> words = {Word(dest), Word(source), FloatWord(0.0f), FloatWord(0.0f), FloatWord(7.0f),
                                                FloatWord(0.0f), FloatWord(0.0f), FloatWord(5.0f), 0, 0, 0xFF, 0, 0, 0,
                                                W, 0, 0, 0, W, 0, 0, 0};
            // The offset 2 skips the two image words at the front of the list.
            words[2 + at] = FloatWord(value);
            EXPECT_EQ(1, Call(392, words)) << at;
            EXPECT_EQ(before, Pixels(*dest)) << at;
        }
    }
}

// ---- Timed surface effects ----

TEST_F(ImageDrawCommands, SurfaceEffectsResolveTheirImagesAndPassTheGroup) {
    Image* const target = Coded32(16, 8, 1);
    Image* const source = Coded32(16, 8, 2);
    const std::uint32_t fade = Call(386, {0, 100, Word(target), 0, W, 7, 7, 7, 7, 7, 7, 7});
    ASSERT_NE(0u, fade) << "a source word of 0 makes a one-image effect";
    // A source word of 0 means no source, but a nonzero word that names no image is an error: no
    // effect is made and the answer is 0. The next two calls get the same answer for a forged
    // target and for effect number 22.
    EXPECT_EQ(0, Call(386, {2, 100, Word(target), 0x2345, W}));
    EXPECT_EQ(0, Call(386, {0, 100, 0x2345, 0, W}));
    EXPECT_EQ(0, Call(386, {22, 100, Word(target), 0, W}));

    const std::uint32_t absent = Call(386, {2, 100, Word(target), Word(source), W, 9, 9, 9, 9, 9, 9, 9});
    ASSERT_NE(0u, absent);
    // The answer is the effect's address in a 32-bit word. It is widened to pointer size before
    // the cast, and the test reads the effect while it is still running.
    const auto* marked = reinterpret_cast<const SurfaceEffect*>(static_cast<std::uintptr_t>(absent));
    // The group passes 65535 as its first value when absent, yet the effect ends up at x 0, so the
    // marker is not taken as a coordinate.
    EXPECT_EQ(0, marked->DestX()) << "the absent group's marker";
    EXPECT_EQ(0, marked->DestY()) << "zeros after the marker, not the noise";
    EXPECT_EQ(0, marked->Mode());
    EXPECT_EQ(0, marked->SourceRect().right);
    EXPECT_EQ(0, marked->SourceRect().bottom);
    // Cancels the first reveal before another is started on the same target. The checks on it have
    // to stay above this line.
    EXPECT_EQ(0, Call(388, {absent}));

    // At (0, 0), mode 0, no rectangle (the whole source).
    const std::uint32_t reveal = Call(386, {2, 100, Word(target), Word(source), 0, 0, 0, W, 9, 9, 9, 0});
    ASSERT_NE(0u, reveal);
    const auto* effect = reinterpret_cast<const SurfaceEffect*>(static_cast<std::uintptr_t>(reveal));
    // A group that is given but has no rectangle resolves to the full source, 16 by 8. With the
    // absent group above, the edges stayed 0.
    EXPECT_EQ(16, effect->SourceRect().right);
    EXPECT_EQ(8, effect->SourceRect().bottom);

    const std::vector<std::uint8_t> before = Pixels(*target);
    EXPECT_EQ(1, Call(389, {reveal}));
    // Finishing is asked for before any time has passed. The end state is drawn at the next
    // scheduler step, 10 ms into an effect of 100 ms, not by waiting for its normal end.
    EXPECT_EQ(0, Call(387, {reveal}));
    m_clock.AdvanceMs(10);
    m_scheduler.RunDue(m_clock.Milliseconds());
    EXPECT_NE(before, Pixels(*target)) << "finished: the end state is drawn";
    m_clock.AdvanceMs(200);
    m_scheduler.RunDue(m_clock.Milliseconds());
    EXPECT_EQ(0, Call(389, {reveal})) << "ended";
    // The effect has ended, so its pointer serves as a key and is not read through. The commands
    // must give the same answer as the factory does for it.
    EXPECT_EQ(m_factory.Finish(effect), Call(387, {reveal}));
    EXPECT_EQ(m_factory.Cancel(effect), Call(388, {reveal}));
}

TEST_F(ImageDrawCommands, ReleasingAnImageCancelsItsSurfaceEffectBeforeItGoes) {
    // Stays in force for the whole test, so that a step still using the released image would meet
    // poisoned memory instead of its old pixels.
    testsupport::PoisonFreedMemory poison;
    Image* const target = Coded32(16, 8, 1);
    Image* const source = Coded32(16, 8, 2);
    const std::uint32_t reveal = Call(386, {3, 1000, Word(target), Word(source), W});
    ASSERT_NE(0u, reveal);
    // Steps 100 ms into an effect of 1000 ms, so the image is released while the effect is in the
    // middle of its run.
    m_clock.AdvanceMs(100);
    m_scheduler.RunDue(m_clock.Milliseconds());
    // Command 243 takes the address of a variable holding the image's word, not the word itself,
    // so the word is first copied into four bytes of script memory.
    const std::uint32_t variable = Out(4);
    std::uint32_t sourceWord = Word(source);
    std::memcpy(reinterpret_cast<void*>(static_cast<std::uintptr_t>(variable)), &sourceWord, 4);
    ASSERT_EQ(0, Call(243, {variable}));
    // Checked before the clock moves again: the effect must be gone as part of the release and not
    // at its next step. The step afterwards goes past its planned end to show that nothing is left
    // to run.
    EXPECT_EQ(nullptr, CommandTasks().FindTask(reveal)) << "the effect was left running on a freed image";
    m_clock.AdvanceMs(2000);
    m_scheduler.RunDue(m_clock.Milliseconds());
    EXPECT_EQ(0, Call(389, {reveal}));
}

TEST_F(ImageDrawCommands, ReleasingEveryObjectCancelsSurfaceEffectsFirst) {
    testsupport::PoisonFreedMemory poison;
    Image* const target = Coded32(16, 8, 1);
    const std::uint32_t fade = Call(386, {0, 1000, Word(target), 0, W});
    ASSERT_NE(0u, fade);
    // Command 200 takes no arguments and releases the objects together, so here it is the effect's
    // target that goes. The live task count must then be 0.
    ASSERT_EQ(0, Call(200, {}));
    m_clock.AdvanceMs(500);
    m_scheduler.RunDue(m_clock.Milliseconds());
    EXPECT_EQ(0, Call(389, {fade}));
    EXPECT_EQ(0, CommandTasks().LiveCount());
}

// A script draws through the commands as a game would: images made by 231, filled, keyed,
// blitted and blended, read back into variables, saved as a BMP, and a timed effect started.
TEST_F(ImageDrawCommands, AScriptDrawsThroughTheCommands) {
    commandtest::ProgramRun run;
    commandtest::CallProgram p;
    p.Call(231, {"8", "4", "32", "0"}, "var:0");
    p.Call(231, {"4", "2", "32", "0"}, "var:1");
    // The colour words exceed a byte on purpose: 0x1FF, 0x20, 0x1FE are stored as 0xFF20FE.
    p.Call(322, {"@var:0", "0", "0", "8", "4", "0x1FF", "0x20", "0x1FE"}, "var:2");
    p.Call(323, {"@var:1", "0x80102030", "65535", "0", "0", "0"}, "var:3");
    // The 4 by 2 image covers x 2 to 5 and y 1 to 2. The reads that follow take (3, 2) from inside
    // it and (0, 0) from the fill outside it.
    p.Call(333, {"@var:0", "@var:1", "2", "1", "65535", "0", "0", "0"}, "var:4");
    p.Call(328, {"@var:0", "3", "2"}, "var:5");
    p.Call(328, {"@var:0", "0", "0"}, "var:6");
    // The marker puts the blend at (0, 0), over the pixel read just before, so variables 6 and 8
    // hold its colour before and after. The blend covers rows 0 and 1 and leaves (3, 2) as the
    // blit made it, which the saved file is checked for.
    p.Call(337, {"@var:0", "@var:1", "65535", "9", "9", "9", "9", "9"}, "var:7");
    p.Call(328, {"@var:0", "0", "0"}, "var:8");
    p.Call(318, {"@var:0", p.Text("drawn.bmp"), "0", "0"}, "var:9");
    p.Call(386, {"0", "500", "@var:0", "0", "65535"}, "var:10");
    p.Call(389, {"@var:10"}, "var:11");
    // Comes after the save, so the file holds the picture from before the alpha change. The read
    // after it takes the last pixel, (7, 3), to show that the change reaches the far corner.
    p.Call(326, {"@var:0", "0x40"}, "var:12");
    p.Call(328, {"@var:0", "7", "3"}, "var:13");
    // The variables mean something only if the script ran to its end, so the test stops here
    // otherwise.
    ASSERT_EQ(kStepEnded, run.Run(p));
    EXPECT_EQ(1, run.Var(2));
    EXPECT_EQ(1, run.Var(3));
    EXPECT_EQ(0, run.Var(4));
    EXPECT_EQ(0x102030u, static_cast<std::uint32_t>(run.Var(5)) & 0xFFFFFF) << "the blit at (2, 1)";
    EXPECT_EQ(0x00FF20FEu, static_cast<std::uint32_t>(run.Var(6)) & 0xFFFFFF) << "the fill's channels masked";
    EXPECT_EQ(0, run.Var(7));
    EXPECT_NE(run.Var(6), run.Var(8)) << "the alpha blend at (0, 0) mixed the colours";
    EXPECT_EQ(0, run.Var(9));
    EXPECT_NE(0, run.Var(10));
    EXPECT_EQ(1, run.Var(11));
    EXPECT_EQ(0, run.Var(12));
    EXPECT_EQ(0x40u, static_cast<std::uint32_t>(run.Var(13)) >> 24);
    std::ifstream file(run.File("drawn.bmp"), std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Image loaded;
    ASSERT_EQ(0, loaded.Load(nullptr, bytes.data(), static_cast<std::int32_t>(bytes.size()), 0));
    EXPECT_EQ(8, loaded.Width());
    EXPECT_EQ(0x102030u, loaded.GetPixel(3, 2) & 0xFFFFFF);
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
