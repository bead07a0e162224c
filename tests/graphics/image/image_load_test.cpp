// Files into images through the framework's image-loader host (ELG, BMP and the test GLL
// loader) on a game folder and a QPK archive, with the host's cache off and on.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/images/bmp_image_loader.h"
#include "framework/images/elg_image_loader.h"
#include "framework/images/image_loader_host.h"
#include "graphics/image/image.h"
#include "tests/framework/vfs_test_fixture.h"
#include "tests/graphics/pixel_configs.h"
#include "tests/support/dib_writer.h"
#include "tools/content/elg_writer.h"
#include "tests/support/image_buffer.h"
#include "tests/support/stack_garbage.h"
#include "tools/content/qpk_writer.h"

namespace SORAHANE_TEST_FILE {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Units = std::vector<std::uint32_t>;

// With a null module handle, GetModuleFileNameA gives the path of the running program. The cut
// falls just after the last slash or backslash, so the separator stays and a file name can be
// appended directly.
std::string ProgramFolder() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    return folder.substr(0, folder.find_last_of("\\/") + 1);
}

// A picture of w x h pixels whose colour bytes code the position; alpha as given.
Units Picture(std::int32_t w, std::int32_t h, std::uint32_t alpha) {
    // The low byte holds 0x40 + x, and y * 16 + x starts at the green byte. Pixel (1, 2) with
    // alpha 0x9A is 33 = 0x21 above 0x41, so 0x9A002141. At 100 x 100 the middle part reaches
    // 1683, which spills into red but stays clear of the alpha byte.
    Units out;
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            out.push_back((alpha << 24) | (static_cast<std::uint32_t>(y * 16 + x) << 8) |
                          static_cast<std::uint32_t>(0x40 + x));
    return out;
}

// The 8-bit form: indices and a palette whose reserved bytes are 0.
Units GreenPalette() {
    // Green rises with the index while blue falls, so a wrong entry shows in two channels: entry 4
    // is 0x0004FB.
    Units palette(256);
    for (std::uint32_t i = 0; i < 256; ++i) palette[i] = (i << 8) | (255 - i);
    return palette;
}
// Indices go up in steps of 3 from 1 and would wrap at 256. The 6 x 2 picture runs from 1 to 34,
// with 22 at position 7, so an index is not mistaken for its own position.
std::vector<std::uint8_t> Indices(std::int32_t w, std::int32_t h) {
    std::vector<std::uint8_t> out;
    for (std::int32_t i = 0; i < w * h; ++i) out.push_back(static_cast<std::uint8_t>(i * 3 + 1));
    return out;
}

// An 8-bit file passes an empty pixel list and gives palette and indices instead; the other depths
// pass pixels alone. The 24-bit pictures use alpha 0, which is also what Loaded32 expects back
// from them.
Bytes ElgOf(std::uint8_t depth, std::int32_t w, std::int32_t h) {
    if (depth == 8)
        return testsupport::EncodeElgPicture(8, static_cast<std::uint16_t>(w),
                                             static_cast<std::uint16_t>(h), {}, GreenPalette(),
                                             Indices(w, h));
    return testsupport::EncodeElgPicture(depth, static_cast<std::uint16_t>(w),
                                         static_cast<std::uint16_t>(h),
                                         Picture(w, h, depth == 32 ? 0x9A : 0));
}

// The pixels a 32-bit image must hold after loading ElgOf(depth, w, h).
Units Loaded32(std::uint8_t depth, std::int32_t w, std::int32_t h) {
    // An 8-bit picture is expected as its indices looked up in the palette, so its alpha byte is 0
    // like that of a 24-bit one. Only the 32-bit form brings 0x9A.
    if (depth != 8) return Picture(w, h, depth == 32 ? 0x9A : 0);
    Units out;
    const Units palette = GreenPalette();
    for (std::uint8_t i : Indices(w, h)) out.push_back(palette[i]);
    return out;
}

// Rows are gathered from the top and each from the left, the order Picture and Indices use, so the
// vectors can be compared whole. For an 8-bit image the values are indices, not colours.
Units PixelsOf(Image& image) {
    Units out;
    for (std::int32_t y = 0; y < image.Height(); ++y)
        for (std::int32_t x = 0; x < image.Width(); ++x) out.push_back(image.GetPixel(x, y));
    return out;
}

// An image without a region gives false, and so does a region of several nodes, even if together
// they would cover the expected rectangle. Right and bottom are exclusive.
bool OnlyDirtyRect(const Image& image, RECT expected) {
    const DirtyRegion* region = image.GetDirtyRegion();
    if (!region || region->Count() != 1) return false;
    const RectNode* n = region->Head();
    return n->left == expected.left && n->top == expected.top && n->right == expected.right &&
           n->bottom == expected.bottom;
}

// An 8-bit BMP file whose header leaves the colour count 0: a full table of 256 entries.
Units FilePalette() {
    // Red is the index, green seven times the index modulo 256, blue the index counted down. Entry
    // 100 is 0x64BC9B: 700 & 0xFF is 0xBC and 255 - 100 is 0x9B. No entry is a grey, so the table
    // cannot be confused with a grey palette.
    Units palette(256);
    for (std::uint32_t i = 0; i < 256; ++i) palette[i] = (i << 16) | (((i * 7) & 0xFF) << 8) | (255 - i);
    return palette;
}
// Builds the file by hand around a DIB: file header, info header with its colour table, then the
// pixel rows. Index number k in reading order is k * 37 + 5 modulo 256, so k = 7 gives 264 - 256 =
// 8.
Bytes BmpWithoutColourCount(std::int32_t w, std::int32_t h) {
    testsupport::DibLayout layout;
    layout.width = w;
    layout.palette = FilePalette();
    for (std::int32_t y = 0; y < h; ++y) {
        layout.rows.emplace_back();
        for (std::int32_t x = 0; x < w; ++x)
            layout.rows.back().push_back(static_cast<std::uint32_t>((y * w + x) * 37 + 5) & 0xFF);
    }
    testsupport::Dib dib(layout);
    // For 8 bits per pixel, a count of 0 means the full 256 entries, not an empty table. It is
    // cleared after the DIB is built, and the table itself stays in place behind the header.
    dib.MutableInfo()->bmiHeader.biClrUsed = 0;
    // The size is worked out from 256 entries because the header no longer tells it. It serves
    // both the offset of the pixels and the copy below.
    const std::uint32_t infoSize = sizeof(BITMAPINFOHEADER) + 256 * 4;
    const std::uint32_t bitsSize = static_cast<std::uint32_t>(dib.Pitch() * h);
    BITMAPFILEHEADER file = {};
    // These are the letters BM, stored low byte first.
    file.bfType = 0x4D42;
    // The pixels start after 14 bytes of file header, 40 of info header and 1024 of colour table,
    // at offset 1078. A reader that took the colour count literally would expect no table in
    // between.
    file.bfOffBits = sizeof(BITMAPFILEHEADER) + infoSize;
    file.bfSize = file.bfOffBits + bitsSize;
    Bytes out(reinterpret_cast<const std::uint8_t*>(&file),
              reinterpret_cast<const std::uint8_t*>(&file) + sizeof(file));
    const auto* info = reinterpret_cast<const std::uint8_t*>(dib.Info());
    // One copy takes header and table together, as the table follows the header directly; the
    // pixel rows are fetched separately through Bits.
    out.insert(out.end(), info, info + infoSize);
    out.insert(out.end(), dib.Bits(), dib.Bits() + bitsSize);
    return out;
}

// Every loading case runs in the four kernel and library configurations.
class ImageLoadTest : public VfsTestBase,
                      public ::testing::WithParamInterface<testsupport::PixelConfig> {
protected:
    // The order matters: kernel and library configuration, then the game folder, then the loaders,
    // and the global host pointer last. A failed ASSERT leaves SetUp at that point, so the pointer
    // is not set to a host that lacks a loader.
    void SetUp() override {
        // First: the configuration finds the library beside the program, then the game folder
        // becomes the base directory.
        m_scope = std::make_unique<testsupport::PixelConfigScope>(GetParam());
        ASSERT_TRUE(m_scope->Ready());
        VfsTestBase::SetUp();
        ASSERT_EQ(0, m_host.RegisterBuiltin(new ElgImageLoader, ElgImageLoader::kExtensions,
                                            ElgImageLoader::kTypeString, 1, nullptr, nullptr,
                                            nullptr));
        ASSERT_EQ(0, m_host.RegisterBuiltin(new BmpImageLoader, BmpImageLoader::kExtensions,
                                            BmpImageLoader::kTypeString, 2, nullptr, nullptr,
                                            nullptr));
        // The plug-in lies beside the test program, while relative names now refer to the game
        // folder, so it is loaded by its full path.
        ASSERT_EQ(0, m_host.LoadPlugin((ProgramFolder() + "test_image.GLL").c_str()));
        g_imageLoaderHost = &m_host;
    }
    // Undoes SetUp from the back. The global pointer goes first, so that no image can reach the
    // host while its loaders are being unloaded, and the pixel configuration, which was set up
    // first, is given up last.
    void TearDown() override {
        g_imageLoaderHost = nullptr;
        m_host.UnloadAll();
        VfsTestBase::TearDown();
        m_scope.reset();
    }
    // A limit of 0 turns the cache off; 16 is ample for these tests, which hold at most six
    // pictures at a time.
    void Cache(bool on) { m_host.SetCacheLimit(on ? 16 : 0); }

    ImageLoaderHost m_host;
    std::unique_ptr<testsupport::PixelConfigScope> m_scope;
};

// The same encoded bytes are put into a loose file and into the archive, so both ways of finding a
// file are held to one expected picture from Loaded32. Origin and extra data are checked on a
// separate file.
TEST_P(ImageLoadTest, ElgPicturesOfEveryDepthFromFoldersAndArchives) {
    const std::vector<testsupport::ElgExtraBlock> blocks = {{0x41, {1, 2, 3}}};
    // The 2 x 1 picture has a negative y origin, so a reader that dropped the sign would give
    // 65533 instead of -3.
    const Bytes withOrigin = testsupport::ElgFile(24, 2, 1)
                                 .Origin(5, -3)
                                 .ExtraBlocks(blocks)
                                 .Streams({testsupport::ElgStream::Encode(
                                     testsupport::ElgStream::kPixelCode, {0x102030, 0x405060}, 2)})
                                 .Bytes();
    testsupport::QpkWriter archive;
    for (std::uint8_t depth : {8, 24, 32}) {
        const Bytes file = ElgOf(depth, 5, 3);
        const std::string name = "cg\\d" + std::to_string(depth) + ".elg";
        ASSERT_TRUE(testsupport::WriteFile(Game(name), file));
        archive.Add("pack\\d" + std::to_string(depth) + ".elg", file);
    }
    archive.Add("pack\\origin.elg", withOrigin);
    // The archive has to be complete on disk before it is mounted below; the names inside it are
    // then opened like those of loose files.
    archive.Write(Game("DATA.QPK"));
    ASSERT_EQ(0, m_vfs.MountArchive("DATA.QPK", 0, false, true, nullptr));

    for (bool cache : {false, true}) {
        Cache(cache);
        for (const char* folder : {"cg\\d", "pack\\d"}) {
            for (std::uint8_t depth : {8, 24, 32}) {
                const std::string name = folder + std::to_string(depth) + ".elg";
                // Loaded twice, then preloaded and loaded again: with the cache on that is a hit.
                for (int round = 0; round < 3; ++round) {
                    // Rounds 0 and 1 decode the file, as a plain load does not fill the cache.
                    // Round 2 finds the preloaded picture when the cache is on and is a third
                    // decode when it is off.
                    if (round == 2 && cache) ASSERT_EQ(0, m_host.Preload(name.c_str())) << name;
                    Image image;
                    ASSERT_EQ(0, image.Load(name.c_str(), nullptr, 0, kImageDirtyRegion))
                        << name << (cache ? " cached" : "");
                    EXPECT_EQ(Loaded32(depth, 5, 3), PixelsOf(image)) << name;
                    // Alpha is reported for the 32-bit file alone. The 8-bit and 24-bit ones also
                    // end up in an image of 32 bits, but without meaningful alpha.
                    EXPECT_EQ(depth == 32, image.HasAlpha()) << name;
                    EXPECT_TRUE(OnlyDirtyRect(image, RECT{0, 0, 5, 3}));
                    EXPECT_TRUE(image.Modified());
                }
            }
        }
        // Two folders with three depths make six preloads. The twelve earlier loads of rounds 0
        // and 1 add nothing.
        EXPECT_EQ(cache ? 6u : 0u, m_host.Cache().Count()) << "only the preloads fill the cache";

        Image image;
        ASSERT_EQ(0, image.Load("pack\\origin.elg", nullptr, 0, 0));
        EXPECT_EQ(5, image.OriginX());
        EXPECT_EQ(-3, image.OriginY());
        const Bytes extra = testsupport::ElgFile::ExtraData(blocks);
        // The size must match before the bytes are compared, since memcmp reads extra.size() bytes
        // from the image's block.
        ASSERT_EQ(static_cast<std::int32_t>(extra.size()), image.ExtraDataSize());
        EXPECT_EQ(0, std::memcmp(extra.data(), image.ExtraData(), extra.size()));
    }
}

// The file is replaced between the loads by a 32-bit version. The second load still shows the
// 24-bit picture without alpha, which proves that a hit neither reads the file again nor notices
// that it changed.
TEST_P(ImageLoadTest, ACacheHitShowsTheCachedPicture) {
    Cache(true);
    ASSERT_TRUE(testsupport::WriteFile(Game("hit.elg"), ElgOf(24, 4, 2)));
    ASSERT_EQ(0, m_host.Preload("hit.elg"));
    Image first, second;
    ASSERT_EQ(0, first.Load("hit.elg", nullptr, 0, 0));
    EXPECT_EQ(Loaded32(24, 4, 2), PixelsOf(first));
    ASSERT_TRUE(testsupport::WriteFile(Game("hit.elg"), ElgOf(32, 4, 2)));
    ASSERT_EQ(0, second.Load("hit.elg", nullptr, 0, 0));
    EXPECT_EQ(PixelsOf(first), PixelsOf(second));
    EXPECT_FALSE(second.HasAlpha());
}

// A picture the cache does not hold is decoded from its file like an uncached one and is not
// put into the cache: the next load reads the file again.
TEST_P(ImageLoadTest, ACacheMissDecodesTheFileAndLeavesTheCacheAlone) {
    Cache(true);
    ASSERT_TRUE(testsupport::WriteFile(Game("miss.elg"), ElgOf(24, 4, 2)));
    Image first, second;
    ASSERT_EQ(0, first.Load("miss.elg", nullptr, 0, 0));
    EXPECT_EQ(Loaded32(24, 4, 2), PixelsOf(first));
    EXPECT_EQ(0u, m_host.Cache().Count());
    // Rewriting the file tells the two cases apart: a picture kept from the first load would still
    // lack its alpha.
    ASSERT_TRUE(testsupport::WriteFile(Game("miss.elg"), ElgOf(32, 4, 2)));
    ASSERT_EQ(0, second.Load("miss.elg", nullptr, 0, 0));
    EXPECT_EQ(Loaded32(32, 4, 2), PixelsOf(second));
    EXPECT_TRUE(second.HasAlpha());
    EXPECT_EQ(0u, m_host.Cache().Count());
}

// LoadIndexed keeps an 8-bit picture at 8 bits with its own palette, where Load turns it into
// 32-bit colours. Both cache states must agree.
TEST_P(ImageLoadTest, IndexedLoadsKeepThePalette) {
    ASSERT_TRUE(testsupport::WriteFile(Game("i.elg"), ElgOf(8, 6, 2)));
    for (bool cache : {false, true}) {
        Cache(cache);
        Image image;
        ASSERT_EQ(0, image.LoadIndexed("i.elg", nullptr, 0, kImageDibSection)) << cache;
        ASSERT_EQ(8, image.Depth());
        ASSERT_NE(nullptr, image.Palette());
        const Units palette = GreenPalette();
        const auto indices = Indices(6, 2);
        for (std::int32_t i = 0; i < 12; ++i) {
            EXPECT_EQ(indices[i], image.GetPixel(i % 6, i / 6)) << cache;
            // The palette is looked up through the pixel's index, so one check covers both:
            // position 7 holds 22, whose entry is 0x0016E9. The top byte is masked out because it
            // carries no colour.
            EXPECT_EQ(palette[indices[i]], image.Palette()[indices[i]] & 0x00FFFFFFu) << cache;
        }
    }
}

TEST_P(ImageLoadTest, LoadsFromMemoryAndThroughPlugins) {
    const Bytes file = ElgOf(32, 3, 3);
    Image image;
    // Without a name the picture comes from the given bytes, and their length must be passed
    // along. The format has to be recognised from the content, as there is no extension to go by.
    ASSERT_EQ(0, image.Load(nullptr, file.data(), static_cast<std::int32_t>(file.size()), 0));
    EXPECT_EQ(Loaded32(32, 3, 3), PixelsOf(image));
    // The test plug-in's format: TIMG, size, origin, extra data, pixels.
    Bytes timg = {'T', 'I', 'M', 'G', 2, 0, 1, 0, 7, 0, 0xFE, 0xFF, 2, 0, 0, 0, 0xAB, 0xCD};
    // The pixels are appended lowest byte first, so 0x11223344 becomes 44 33 22 11. They come
    // after the two bytes of extra data, 0xAB and 0xCD.
    for (std::uint32_t p : {0x11223344u, 0x55667788u})
        for (int i = 0; i < 4; ++i) timg.push_back(static_cast<std::uint8_t>(p >> (8 * i)));
    for (bool cache : {false, true}) {
        Cache(cache);
        ASSERT_TRUE(testsupport::WriteFile(Game("p.tim"), timg));
        Image fromPlugin;
        ASSERT_EQ(0, fromPlugin.Load("p.tim", nullptr, 0, 0)) << cache;
        EXPECT_EQ((Units{0x11223344u, 0x55667788u}), PixelsOf(fromPlugin));
        EXPECT_EQ(7, fromPlugin.OriginX());
        // The origin is a pair of signed 16-bit values, low byte first: 0xFE 0xFF is -2.
        EXPECT_EQ(-2, fromPlugin.OriginY());
        ASSERT_EQ(2, fromPlugin.ExtraDataSize());
        EXPECT_EQ(0xAB, static_cast<const std::uint8_t*>(fromPlugin.ExtraData())[0]);
    }
}

// Runs through the refusals in turn and looks at the picture only at the end, so that one check
// covers them together. The codes differ between methods, and for Load also between a cached and
// an uncached host.
TEST_P(ImageLoadTest, FailuresLeaveTheImageAsItWas) {
    Image image;
    ASSERT_EQ(0, image.Create(4, 4, 32, 0));
    image.FillValue(0x01020304u, nullptr);
    Cache(true);
    EXPECT_EQ(4, image.Load("missing.elg", nullptr, 0, 0));
    EXPECT_EQ(2, image.Decode("missing.elg", nullptr, 0, 0, 0, false));
    Cache(false);
    // With the cache off the code for a missing file is left open; that it is not 0 is what
    // counts.
    EXPECT_NE(0, image.Load("missing.elg", nullptr, 0, 0));
    EXPECT_EQ(2, image.Decode(nullptr, nullptr, 0, 0, 0, false));
    // Without a host each of the three methods has its own answer: 1 from Load and SaveFile, 3
    // from Decode. The pointer must be put back before the checks that need the host.
    g_imageLoaderHost = nullptr;
    EXPECT_EQ(1, image.Load("x.elg", nullptr, 0, 0));
    EXPECT_EQ(3, image.Decode("x.elg", nullptr, 0, 0, 0, false));
    EXPECT_EQ(1, image.SaveFile("x.bmp", 0, 0));
    g_imageLoaderHost = &m_host;
    EXPECT_EQ(4, image.Width());
    EXPECT_EQ(0x01020304u, image.GetPixel(3, 3));
    // With the host back in place, these codes belong to an image that was never created and so
    // has no picture to save or draw into.
    Image empty;
    EXPECT_EQ(-4, empty.SaveFile("x.bmp", 0, 0));
    EXPECT_EQ(1, empty.Decode("x.elg", nullptr, 0, 0, 0, false));
}

// Unlike Load, Decode keeps the image's size and draws the picture at an offset, clipped to the
// image.
TEST_P(ImageLoadTest, DecodeDrawsIntoThePictureItHas) {
    const Bytes wide = ElgOf(32, 100, 100);
    ASSERT_TRUE(testsupport::WriteFile(Game("big.elg"), wide));
    const Units picture = Loaded32(32, 100, 100);
    for (bool cache : {false, true}) {
        Cache(cache);
        Image image;
        ASSERT_EQ(0, image.Create(100, 100, 32, kImageDirtyRegion));
        image.FillValue(0x0F0F0F0Fu, nullptr);
        // The fill is not part of what is tested, so the region is emptied to leave Decode's
        // rectangle as the single one.
        image.GetDirtyRegion()->Clear();
        // At (-50, -50) the lower right quarter of the picture lands in the upper left quarter of
        // the image. Image pixel (0, 0) shows picture column 50 of row 50, element 5050.
        ASSERT_EQ(0, image.Decode("big.elg", nullptr, 0, -50, -50, false)) << cache;
        EXPECT_TRUE(OnlyDirtyRect(image, RECT{0, 0, 50, 50}));
        // Steps of 7 keep the test short and still touch both sides of the edge at 50, with
        // samples at 49 and 56.
        for (std::int32_t y = 0; y < 100; y += 7) {
            for (std::int32_t x = 0; x < 100; x += 7) {
                const std::uint32_t expected =
                    x < 50 && y < 50 ? picture[(y + 50) * 100 + x + 50] : 0x0F0F0F0Fu;
                ASSERT_EQ(expected, image.GetPixel(x, y)) << x << ", " << y;
            }
        }
        // A picture wholly beside the image is refused with -1, not reported as a success that
        // drew nothing.
        EXPECT_EQ(-1, image.Decode("big.elg", nullptr, 0, 200, 0, false));
        // At (1, 0) the direct path does not fit: the loader draws it, and it is cached.
        ASSERT_EQ(0, image.Decode("big.elg", nullptr, 0, 1, 0, false));
        EXPECT_EQ(picture[0], image.GetPixel(1, 0));
        // Shifted by one, column 98 lands in the last column of the image and column 99 is cut
        // off.
        EXPECT_EQ(picture[98], image.GetPixel(99, 0));
        // A Decode that goes through the loader does fill the cache, where a Load that misses does
        // not. One file makes one entry however often it is drawn.
        EXPECT_EQ(cache ? 1u : 0u, m_host.Cache().Count());
    }
}

// The picture has two rows and the image five, so the rows below must keep their fill and stay out
// of the marked rectangle.
TEST_P(ImageLoadTest, TheDirectElgPathWritesOnlyThePicturesRows) {
    const Bytes shorter = ElgOf(24, 6, 2);
    for (std::uint8_t depth : {32, 8}) {
        Image image;
        ASSERT_EQ(0, image.Create(6, 5, depth, kImageDirtyRegion));
        // An 8-bit image needs a palette before it is filled; a null table sets the grey one,
        // where entry n has n in its three channels.
        if (depth == 8) image.SetPalette(nullptr, 0, 0);
        image.FillRect(9, 9, 9, nullptr);
        image.GetDirtyRegion()->Clear();
        ASSERT_EQ(0, image.Decode(nullptr, shorter.data(), static_cast<std::int32_t>(shorter.size()),
                                  0, 0, false));
        EXPECT_TRUE(OnlyDirtyRect(image, RECT{0, 0, 6, 2}));
        const Units picture = Loaded32(24, 6, 2);
        for (std::int32_t x = 0; x < 6; ++x) {
            // The second row starts at element 6.
            const std::uint32_t p = picture[6 + x];
            // The weights add up to 256, so the shift by 8 keeps white at 255. At x = 0 the pixel
            // is 0x001040: 150 * 16 + 29 * 64 is 4256, which gives grey 16.
            const std::uint32_t grey =
                (77 * ((p >> 16) & 0xFF) + 150 * ((p >> 8) & 0xFF) + 29 * (p & 0xFF)) >> 8;
            EXPECT_EQ(depth == 32 ? p : grey, image.GetPixel(x, 1));
            // Row 2 is the first one below the picture: the fill of 9 is 0x00090909 in 32 bits and
            // the plain index 9 in 8 bits.
            EXPECT_EQ(depth == 32 ? 0x00090909u : 9u, image.GetPixel(x, 2));
        }
    }
    // 8-bit pictures into 8-bit images: the palette only with keepPalette.
    const Bytes indexed = ElgOf(8, 6, 2);
    // The indices are copied in both cases. Entry 4 tells whose palette is in place: 0x0004FB from
    // the file or 0x00040404 from the grey one set before.
    for (bool keep : {false, true}) {
        Image image;
        ASSERT_EQ(0, image.Create(6, 2, 8, kImageDibSection));
        image.SetPalette(nullptr, 0, 0);
        ASSERT_EQ(0, image.Decode(nullptr, indexed.data(), static_cast<std::int32_t>(indexed.size()),
                                  0, 0, keep));
        EXPECT_EQ(keep ? GreenPalette()[4] : 0x00040404u, image.Palette()[4] & 0x00FFFFFFu);
        // Pixel (1, 1) is position 7 in rows of six, index 22.
        EXPECT_EQ(Indices(6, 2)[7], image.GetPixel(1, 1));
    }
}

// Whatever a damaged file does to the decoder, the answer must be one of the known codes and the
// image must keep its size and depth, at 32 bits as well as at 8.
TEST_P(ImageLoadTest, BrokenElgStreamsAnswerFiveAndStayInTheImage) {
    const Bytes file = ElgOf(32, 8, 8);
    const auto copies = testsupport::MutatedCopies(file, 29, 300);
    int broken = 0;
    for (const Bytes& copy : copies) {
        testsupport::GuardedBytes guarded(copy);
        for (std::uint8_t depth : {32, 8}) {
            Image image;
            ASSERT_EQ(0, image.Create(8, 8, depth, 0));
            const std::int32_t r = image.Decode(nullptr, guarded.Data(),
                                                static_cast<std::int32_t>(guarded.Size()), 0, 0, true);
            // The answer 2 is accepted for an empty copy alone, where there is no data at all. A
            // mutation may also leave a readable file, so 0 is allowed.
            EXPECT_TRUE(r == 0 || r == 3 || r == 5 || r == -1 || (r == 2 && copy.empty())) << r;
            broken += r == 5;
            EXPECT_EQ(8, image.Width());
            EXPECT_EQ(depth, image.Depth());
        }
    }
    // Makes sure that some copies really broke inside a stream. Without it the loop would also
    // pass if each mutation were harmless or refused at the header.
    EXPECT_GT(broken, 0);
    // A cut stream: what was decoded stays and is marked.
    Bytes cut(file.begin(), file.end() - 12);
    Image image;
    ASSERT_EQ(0, image.Create(8, 8, 32, kImageDirtyRegion));
    EXPECT_EQ(5, image.Decode(nullptr, cut.data(), static_cast<std::int32_t>(cut.size()), 0, 0, false));
    EXPECT_TRUE(OnlyDirtyRect(image, RECT{0, 0, 8, 8}));
}

// Streams that end early still make the picture, and what they do not give is 0: loaded
// through the host, and decoded straight into an image that held other pixels.
TEST_P(ImageLoadTest, ElgStreamsEndingEarlyLeaveTheRestOfThePictureZero) {
    // The header is three letters, the depth, then width and height as 16-bit values, low byte
    // first.
    for (std::uint8_t depth : {8, 24, 32}) {
        SCOPED_TRACE(int{depth});
        // 64 x 64, and each stream only its end code.
        Bytes file = {'E', 'L', 'G', depth, 64, 0, 64, 0, 0xFF};
        // The 8-bit and 32-bit forms consist of two streams and need an end code for each; the
        // 24-bit form has a single one.
        if (depth != 24) file.push_back(0xFF);
        const auto size = static_cast<std::int32_t>(file.size());
        Image loaded;
        ASSERT_EQ(0, loaded.Load(nullptr, file.data(), size, 0));
        EXPECT_EQ(Units(64 * 64, 0), PixelsOf(loaded));
        Image decoded;
        ASSERT_EQ(0, decoded.Create(64, 64, 32, 0));
        // The image starts with non-zero pixels, so any that the decoder merely skipped would show
        // up against the expected zeros.
        decoded.FillValue(0x01020304u, nullptr);
        ASSERT_EQ(0, decoded.Decode(nullptr, file.data(), size, 0, 0, false));
        EXPECT_EQ(Units(64 * 64, 0), PixelsOf(decoded));
    }
}

// A palette stream that ends after two entries: the pixels whose index it did not give are 0,
// not what the stack held where the palette is decoded, through the host and straight in.
TEST_P(ImageLoadTest, PaletteEntriesTheElgStreamDoesNotGiveAreZero) {
    // 4 x 1: a palette literal of two entries (blue, green, red, fourth byte), the end code, then
    // the indices 0, 1, 2 and 255 and the end code.
    const Bytes file = {'E', 'L', 'G', 8, 4, 0, 1, 0,
                        0x07, 0x10, 0x20, 0x30, 0x00, 0x40, 0x50, 0x60, 0x00, 0xFF,
                        0x03, 0, 1, 2, 255, 0xFF};
    const auto size = static_cast<std::int32_t>(file.size());
    // The bytes 10 20 30 become 0x302010 because blue comes first. Indices 2 and 255 lie past the
    // two given entries, right behind them and at the far end of the table.
    const Units expected = {0x302010, 0x605040, 0, 0};
    Image loaded;
    // The fill must directly precede the call under test, as any other call in between would write
    // over the same part of the stack.
    testsupport::FillStackBelow(0xA5);
    ASSERT_EQ(0, loaded.Load(nullptr, file.data(), size, 0));
    EXPECT_EQ(expected, PixelsOf(loaded));
    Image decoded;
    ASSERT_EQ(0, decoded.Create(4, 1, 32, 0));
    // Filled again because Load and Create have used the stack since the first time.
    testsupport::FillStackBelow(0xA5);
    ASSERT_EQ(0, decoded.Decode(nullptr, file.data(), size, 0, 0, false));
    EXPECT_EQ(expected, PixelsOf(decoded));
}

// Colours go out through SaveFile and back through the BMP loader, once at 32 bits and once with a
// palette.
TEST_P(ImageLoadTest, SavedBitmapsLoadBackUnchanged) {
    Image image;
    ASSERT_EQ(0, image.Create(5, 3, 32, 0));
    for (std::int32_t i = 0; i < 15; ++i)
        image.SetPixel(i % 5, i / 5, 0x80000000u | static_cast<std::uint32_t>(i * 0x010305));
    // SaveFile is given a full path, while Load finds the same file by its name relative to the
    // game folder.
    ASSERT_EQ(0, image.SaveFile(Game("out.bmp").c_str(), 0, 0));
    Image back;
    ASSERT_EQ(0, back.Load("out.bmp", nullptr, 0, 0));
    // The bitmap keeps the colours; its alpha is the BMP loader's business.
    for (std::int32_t i = 0; i < 15; ++i)
        EXPECT_EQ(image.GetPixel(i % 5, i / 5) & 0x00FFFFFFu, back.GetPixel(i % 5, i / 5) & 0x00FFFFFFu);

    Image indexed;
    ASSERT_EQ(0, indexed.Create(5, 3, 8, 0));
    const Units palette = GreenPalette();
    indexed.SetPalette(palette.data(), 256, 0);
    // The indices run from 0 to 154 in steps of 11, so they stay within a byte without wrapping.
    for (std::int32_t i = 0; i < 15; ++i) indexed.SetPixel(i % 5, i / 5, static_cast<std::uint32_t>(i * 11));
    ASSERT_EQ(0, indexed.SaveFile(Game("out8.bmp").c_str(), 0, 0));
    for (bool cache : {false, true}) {
        Cache(cache);
        Image again;
        ASSERT_EQ(0, again.LoadIndexed("out8.bmp", nullptr, 0, 0));
        EXPECT_EQ(PixelsOf(indexed), PixelsOf(again));
        ASSERT_NE(nullptr, again.Palette());
        // Index 44 is used by the fifth pixel, and its entry is 0x002CD3.
        EXPECT_EQ(palette[44], again.Palette()[44] & 0x00FFFFFFu);
    }
}

// Decode into an existing 8-bit image and LoadIndexed into an empty one are two ways to the same
// palette, so both results go through the same checks.
TEST_P(ImageLoadTest, AColourCountOfZeroBringsTheWholeColourTable) {
    const Bytes file = BmpWithoutColourCount(6, 2);
    const Units palette = FilePalette();
    Image decoded;
    ASSERT_EQ(0, decoded.Create(6, 2, 8, kImageDibSection | kImageDirtyRegion));
    // The grey palette set here is what would remain if the file's colour table were not taken
    // over.
    decoded.SetPalette(nullptr, 0, 0);
    ASSERT_EQ(0, decoded.Decode(nullptr, file.data(), static_cast<std::int32_t>(file.size()), 0, 0,
                                true));
    ASSERT_TRUE(testsupport::WriteFile(Game("full.bmp"), file));
    Image loaded;
    ASSERT_EQ(0, loaded.LoadIndexed("full.bmp", nullptr, 0, 0));
    for (Image* image : {&decoded, &loaded}) {
        const char* what = image == &decoded ? "Decode" : "LoadIndexed";
        ASSERT_NE(nullptr, image->Palette()) << what;
        // The entries probe the start, middle and end of the table, so one cut short at any of
        // these points is noticed.
        for (std::uint32_t i : {0u, 1u, 100u, 200u, 255u})
            EXPECT_EQ(palette[i], image->Palette()[i] & 0x00FFFFFFu) << what << ", entry " << i;
        for (std::int32_t k = 0; k < 12; ++k)
            EXPECT_EQ(static_cast<std::uint32_t>(k * 37 + 5) & 0xFF, image->GetPixel(k % 6, k / 6))
                << what;
    }
    // This is checked on the decoded image alone, as the loaded one was given no dirty region
    // flag.
    EXPECT_TRUE(OnlyDirtyRect(decoded, RECT{0, 0, 6, 2}));
}

INSTANTIATE_TEST_SUITE_P(Configurations, ImageLoadTest,
                         ::testing::ValuesIn(testsupport::kPixelConfigs),
                         testsupport::PixelConfigTestName);

}  // namespace
}  // namespace SORAHANE_TEST_FILE
