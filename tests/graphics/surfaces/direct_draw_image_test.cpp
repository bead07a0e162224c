// DirectDraw images on Wine's DirectDraw: loads against the software image's, the host's cache,
// the display formats of the display shim, colour keys, Restore, and copies back into images.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "graphics/image/image.h"
#include "tests/graphics/surfaces/direct_draw_image_fixture.h"

namespace SORAHANE_TEST_FILE {
namespace {

using namespace ddimage;

using DirectDrawImageOnWine = DirectDrawImageFixture;

// Loads the file through the software Image and answers its pixels top row first, the order
// PixelsOf uses, with the top byte cut off so that alpha cannot upset a comparison with an xRGB
// surface. A failed load answers an empty vector, so callers check the size or emptiness before
// they compare.
Units SoftwarePixels(const char* name) {
    Image image;
    if (image.Load(name, nullptr, 0, 0) != 0) return {};
    Units out;
    for (std::int32_t y = 0; y < image.Height(); ++y)
        for (std::int32_t x = 0; x < image.Width(); ++x) out.push_back(image.GetPixel(x, y) & 0x00FFFFFFu);
    return out;
}

// Rows of four bytes a pixel take the ELG stream straight into the surface; Wine gives an odd
// width a longer row, and the host's decoder then writes the picture through a DIB (and caches it).
TEST_F(DirectDrawImageOnWine, PicturesLoadAsTheSoftwareImageLoadsThem) {
    Cache(true);
    struct Case {
        const char* name;
        Bytes file;
        std::int32_t width;
        // True when the ELG stream goes straight into the surface, which needs both an ELG file
        // and rows of exactly four bytes a pixel. A BMP goes through the host at either width, so
        // even.bmp is false although its width is 6.
        bool direct;
    };
    const Case cases[] = {
        {"even8.elg", ElgOf(8, 6, 4), 6, true},    {"even24.elg", ElgOf(24, 6, 4), 6, true},
        {"even32.elg", ElgOf(32, 6, 4), 6, true},  {"odd8.elg", ElgOf(8, 5, 4), 5, false},
        {"odd24.elg", ElgOf(24, 5, 4), 5, false},  {"odd32.elg", ElgOf(32, 5, 4), 5, false},
        {"even.bmp", BmpOf(6, 4), 6, false},       {"odd.bmp", BmpOf(5, 4), 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testsupport::WriteFile(Game(c.name), c.file));
        // Counted afresh for each case: SoftwarePixels loads the same file at the end of a case,
        // and whatever that does to the cache must not enter the next case's difference.
        const std::uint32_t cachedBefore = m_host.Cache().Count();
        DirectDrawImage image;
        ASSERT_EQ(0, image.Load(FromFile(c.name)));
        EXPECT_EQ(kPixelFormatXrgb32, image.FormatCode());
        EXPECT_EQ(c.width, image.Width());
        EXPECT_EQ(4, image.Height());
        // Width 6 gives 6 * 4 = 24 bytes, exactly four a pixel. Width 5 gives 20 + 4 = 24, which
        // is longer than its pixels need and so rules out the direct path. If this fails, the
        // direct column of the table no longer describes the surfaces being tested.
        EXPECT_EQ(c.width * 4 + (c.width & 1) * 4, image.Pitch()) << "Wine's row length";
        // The direct path bypasses the host's cache and leaves the count as it was, while a decode
        // by the host adds one entry. This is how the test tells which path was taken, so it has
        // to come before SoftwarePixels loads the file again.
        EXPECT_EQ(c.direct ? cachedBefore : cachedBefore + 1, m_host.Cache().Count());
        const Units expected = SoftwarePixels(c.name);
        // The 4 is the picture's height, not bytes a pixel: 24 pixels for width 6 and 20 for width
        // 5. A software load that failed stops here instead of being compared as an empty picture.
        ASSERT_EQ(static_cast<std::size_t>(c.width * 4), expected.size());
        EXPECT_EQ(expected, PixelsOf(image));
        ASSERT_NE(nullptr, image.FileName());
        EXPECT_GT(std::strlen(image.FileName()), std::strlen(c.name)) << "the resolved path";
    }
}

TEST_F(DirectDrawImageOnWine, TheOriginComesFromTheElgHeaderOnBothPaths) {
    for (bool cache : {false, true}) {
        Cache(cache);
        // Width 6 takes the direct path and width 5 the host's decoder, because of Wine's longer
        // row for odd widths. The negative y origin below also shows that the header's value is
        // read as signed.
        for (std::int32_t width : {6, 5}) {
            SCOPED_TRACE(testing::Message() << "width " << width << (cache ? ", cache" : ""));
            const Bytes file = testsupport::ElgFile(24, static_cast<std::uint16_t>(width), 2)
                                   .Origin(5, -3)
                                   .Streams({testsupport::ElgStream::Encode(testsupport::ElgStream::kPixelCode,
                                                                            Picture(width, 2), width)})
                                   .Bytes();
            DirectDrawImage image;
            ASSERT_EQ(0, image.Load(FromData(file)));
            EXPECT_EQ(5, image.OriginX());
            EXPECT_EQ(-3, image.OriginY());
            EXPECT_EQ(nullptr, image.FileName());
            EXPECT_EQ(Picture(width, 2), PixelsOf(image));
        }
    }
}

TEST_F(DirectDrawImageOnWine, ASecondLoadOfAFileHitsTheCache) {
    Cache(true);
    ASSERT_TRUE(testsupport::WriteFile(Game("hit.bmp"), BmpOf(5, 3)));
    DirectDrawImage first, second;
    ASSERT_EQ(0, first.Load(FromFile("hit.bmp")));
    // The file now holds a 7 x 2 picture under the same name. The second load still answering
    // width 5 proves that its pixels came from the cache and not from the disk, and the count of 1
    // that no second entry was made.
    ASSERT_TRUE(testsupport::WriteFile(Game("hit.bmp"), BmpOf(7, 2)));
    ASSERT_EQ(0, second.Load(FromFile("hit.bmp")));
    EXPECT_EQ(5, second.Width());
    EXPECT_EQ(PixelsOf(first), PixelsOf(second));
    EXPECT_EQ(1u, m_host.Cache().Count());
}

// What the display's format makes of a plain image 101 pixels wide: its format code, the width
// asked of DirectDraw (three-byte pixels get an even row), which bits GetPixel keeps of a pixel
// with every bit set, and how a colour is packed for a key and for a fill.
TEST_F(DirectDrawImageOnWine, EachDisplayFormatPacksKeysAndFillsInItsPixels) {
    struct Case {
        const char* name;
        DDPIXELFORMAT format;
        std::uint8_t depth;
        std::int32_t formatCode;
        DWORD askedWidth;
        std::int32_t colourBits;
        // Five-bit channels keep the top five bits and a six-bit green the top six. In 5-5-5 the
        // colour gives 31 << 10, 16 << 5 and 1, which is 0x7E01; in 5-6-5 it gives 31 << 11, 32 <<
        // 5 and 1, which is 0xFC01.
        std::int32_t packed;  // of (0xFF, 0x80, 0x08)
    };
    const Case cases[] = {
        {"24-bit", Rgb24(), 24, kPixelFormatRgb24, 102, 0xFFFFFF, 0xFF8008},
        {"5-5-5", Rgb555(), 16, kPixelFormatRgb555, 101, 0x7FFF, 0x7E01},
        {"5-6-5", Rgb565(), 16, kPixelFormatRgb565, 101, 0xFFFF, 0xFC01},
        {"ARGB 1-5-5-5 is kept as 5-5-5", Argb1555(), 16, kPixelFormatRgb555, 101, 0x7FFF, 0x7E01},
        {"8-bit: red is the index", Palette8(), 8, kPixelFormatPalette8, 101, 0xFF, 0xFF},
        {"xRGB", Xrgb32(), 32, kPixelFormatXrgb32, 101, 0xFFFFFF, 0xFF8008},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Makes its own device the current one, which the image declared below picks up. The image
        // must stay declared after the display, so that it is destroyed while that device still
        // has its DirectDraw object.
        ShimmedDisplay display(m_device.DirectDraw(), c.format, c.depth);
        DDSURFACEDESC2 mode = {};
        mode.dwSize = sizeof(mode);
        ASSERT_EQ(DD_OK, display.shim.GetDisplayMode(&mode));
        EXPECT_EQ(c.format.dwRGBBitCount, mode.ddpfPixelFormat.dwRGBBitCount) << "the display reported";
        DirectDrawImage image;
        ASSERT_EQ(0, image.Create(101, 3, false, false, nullptr));
        EXPECT_EQ(c.formatCode, image.FormatCode());
        EXPECT_EQ(c.askedWidth, display.shim.lastCreate.dwWidth);
        // The extra column of the 24-bit surface (102 asked for 101) stays hidden: the width and
        // the clip rectangle keep the size the caller gave.
        EXPECT_EQ(101, image.Width());
        RECT clip;
        image.GetClipRect(&clip);
        EXPECT_EQ(101, clip.right);
        // Pixel (100, 2) is the last one of the picture, so this also tests the row and column
        // arithmetic at its far end. The bits outside the colour masks are set too and must be
        // dropped by GetPixel: 0x8000 in 5-5-5, the top byte in xRGB.
        ASSERT_TRUE(PokePixel(image.GetSurface(), 100, 2, 0xFFFFFFFFu));
        EXPECT_EQ(c.colourBits, image.GetPixel(100, 2));
        // Column 101 exists in the memory of the 24-bit surface but lies outside the picture, so
        // it is refused like a negative row.
        EXPECT_EQ(-1, image.GetPixel(101, 2));
        EXPECT_EQ(-1, image.GetPixel(0, -1));

        ASSERT_EQ(0, image.SetColourKeyRgb(0xFF, 0x80, 0x08));
        EXPECT_EQ(c.packed, image.ColourKey());
        EXPECT_EQ(c.packed, SurfaceKey(image.GetSurface()));
        ASSERT_EQ(0, image.FillColour(0xFF, 0x80, 0x08));
        EXPECT_EQ(c.packed, image.GetPixel(0, 0));
        EXPECT_EQ(c.packed, image.GetPixel(100, 2));
        // The fill colour is remembered as 0xRRGGBB whatever the format: a 5-5-5 surface holds
        // 0x7E01 in its pixels while this still answers 0xFF8008.
        EXPECT_EQ(0xFF8008, image.FillColourValue());

        // Relies on the fill above: pixel (7, 1) holds the packed colour, so the key comes out the
        // same as the one set by colour, and the difference is that the image now remembers the
        // position.
        ASSERT_EQ(0, image.SetColourKeyFromPixel(7, 1));
        EXPECT_EQ(c.packed, SurfaceKey(image.GetSurface()));
        EXPECT_EQ(7, image.KeyPixelX());
        EXPECT_EQ(1, image.KeyPixelY());
        ASSERT_EQ(0, image.ClearColourKey());
        // SurfaceKey answers -1 when the surface reports no key, so this checks that the key was
        // taken off the surface itself and not merely forgotten by the image.
        EXPECT_EQ(-1, SurfaceKey(image.GetSurface()));
        EXPECT_EQ(-1, image.ColourKey());
        EXPECT_EQ(-1, image.KeyPixelX());
    }
}

// A palettised display takes decoded pictures by SetDIBitsToDevice, through the colours of the
// surface's device context: black and white are the first and last entries.
TEST_F(DirectDrawImageOnWine, APalettisedDisplayTakesPicturesThroughGdi) {
    ShimmedDisplay display(m_device.DirectDraw(), Palette8(), 8);
    testsupport::DibLayout layout;
    layout.bitCount = 24;
    layout.width = 4;
    // The second row is the first with black and white swapped, so a picture written upside down
    // would fail. Other colours are avoided because their index would depend on the rest of the
    // palette.
    layout.rows = {{0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000}, {0xFFFFFF, 0x000000, 0x000000, 0xFFFFFF}};
    ASSERT_TRUE(testsupport::WriteFile(Game("bw.bmp"), testsupport::BmpFile(layout)));
    DirectDrawImage image;
    ASSERT_EQ(0, image.Load(FromFile("bw.bmp")));
    EXPECT_EQ(kPixelFormatPalette8, image.FormatCode());
    EXPECT_EQ((Units{0, 255, 255, 0, 255, 0, 0, 255}), PixelsOf(image));

    // An ELG picture of even width goes through the host's decoder too.
    DirectDrawImage elg;
    ASSERT_EQ(0, elg.Load(FromData(ElgOf(24, 6, 2))));
    EXPECT_EQ(kPixelFormatPalette8, elg.FormatCode());
}

// Textures ask for managed memory only from a device that manages textures, and keep an alpha
// format's code; plain images drop the alpha from theirs.
TEST_F(DirectDrawImageOnWine, TexturesAndPlainImagesAskForTheirMemoryAndKeepTheirFormats) {
    struct Case {
        const char* name;
        bool manages;
        bool systemMemory;
        bool texture;
        DDPIXELFORMAT format;
        DWORD caps;
        DWORD caps2;
        std::int32_t formatCode;
    };
    const Case cases[] = {
        {"managed texture", true, false, true, Argb32(), DDSCAPS_TEXTURE, DDSCAPS2_TEXTUREMANAGE,
         kPixelFormatArgb32},
        {"texture of a device that does not manage", false, false, true, Argb1555(),
         DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY, 0, kPixelFormatArgb1555},
        {"texture in system memory", true, true, true, Argb32(), DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY, 0,
         kPixelFormatArgb32},
        {"plain ARGB 32", true, false, false, Argb32(), DDSCAPS_OFFSCREENPLAIN, 0, kPixelFormatXrgb32},
        {"plain ARGB 1-5-5-5", false, false, false, Argb1555(), DDSCAPS_OFFSCREENPLAIN, 0, kPixelFormatRgb555},
        {"plain in system memory", false, true, false, Rgb565(), DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY,
         0, kPixelFormatRgb565},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShimmedDisplay display(m_device.DirectDraw(), Xrgb32(), 32);
        display.shim.addedCaps2 = c.manages ? DDCAPS2_CANMANAGETEXTURE : 0;
        // The constructor already adopted the shim, before the added capability was set, so it is
        // adopted again for the device to take notice of it. The assertion below confirms that it
        // did.
        display.device.AdoptDirectDraw(&display.shim, false);
        ASSERT_EQ(c.manages, display.device.ManagesTextures());
        // The fakes look at the size and pixel format and ignore the memory flags, so what is
        // tested is the request recorded in lastCreate, not which kinds of surface Wine is willing
        // to make.
        display.ServeFakes();
        DirectDrawImage image;
        ASSERT_EQ(0, image.Create(9, 4, c.systemMemory, c.texture, &c.format));
        const DDSURFACEDESC2& asked = display.shim.lastCreate;
        EXPECT_EQ(c.caps, asked.ddsCaps.dwCaps);
        EXPECT_EQ(c.caps2, asked.ddsCaps.dwCaps2);
        EXPECT_EQ(c.texture, (asked.dwFlags & DDSD_TEXTURESTAGE) != 0);
        EXPECT_EQ(9u, asked.dwWidth);
        EXPECT_EQ(c.formatCode, image.FormatCode());
        // Answers what the caller asked for, not where the surface ended up. The texture of a
        // device that does not manage textures is requested with DDSCAPS_SYSTEMMEMORY, yet this
        // stays false for it.
        EXPECT_EQ(c.systemMemory, image.SystemMemory());
        image.Free();
    }
}

TEST_F(DirectDrawImageOnWine, RestoreRebuildsThePictureAsItWasMade) {
    // With the cache on, a reload would answer the old picture, as ASecondLoadOfAFileHitsTheCache
    // shows, and the case that changes the file could not see its new pixels.
    Cache(false);
    ASSERT_TRUE(testsupport::WriteFile(Game("r.elg"), ElgOf(24, 6, 3)));
    const Units loaded = Picture(6, 3);
    struct Case {
        const char* name;
        bool load;
        bool fill;            // FillColour(0x20, 0x40, 0x80) after the load or create
        bool keyFromPixel;    // at (2, 1)
        bool keyFromColour;   // (1, 2, 3)
        bool changeFile;      // the file holds another picture before Restore
        bool onlyIfLost;
        // Pixel (0, 0) after Restore. It is overwritten with 0x123456 beforehand, so that value
        // means the surface was left alone and another value means it was rebuilt. A reload gives
        // loaded[0], which is 0x201000.
        std::uint32_t expectAt00;
    };
    const Case cases[] = {
        {"a file is reloaded", true, false, false, false, false, false, loaded[0]},
        {"a fill is refilled", false, true, false, false, false, false, 0x204080},
        {"a fill after a load is refilled, not reloaded", true, true, false, false, false, false, 0x204080},
        {"a key from a pixel is taken again there", true, false, true, false, true, false, 0x00FFFFFF},
        {"a key from a colour is set again", false, true, false, true, false, false, 0x204080},
        {"an intact surface is left alone when only a lost one is asked for", true, false, true, false, false,
         true, 0x123456},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written again for every case, because the case with changeFile leaves another picture
        // under this name.
        ASSERT_TRUE(testsupport::WriteFile(Game("r.elg"), ElgOf(24, 6, 3)));
        DirectDrawImage image;
        if (c.load) {
            ASSERT_EQ(0, image.Load(FromFile("r.elg")));
        } else {
            ASSERT_EQ(0, image.Create(6, 3, false, false, nullptr));
        }
        // A step that the case does not ask for counts as 0, the code for success, so one line
        // serves both kinds of case.
        EXPECT_EQ(0, c.fill ? image.FillColour(0x20, 0x40, 0x80) : 0);
        EXPECT_EQ(0, c.keyFromPixel ? image.SetColourKeyFromPixel(2, 1) : 0);
        EXPECT_EQ(0, c.keyFromColour ? image.SetColourKeyRgb(1, 2, 3) : 0);
        if (c.changeFile) {
            Units other(6 * 3, 0x00FFFFFF);
            // Index 1 * 6 + 2 is pixel (2, 1), the one the key was taken from. The original
            // picture has 0x291E4F there, so the key tells whether Restore read the new pixel or
            // put the old value back.
            other[1 * 6 + 2] = 0x00ABCDEF;
            ASSERT_TRUE(testsupport::WriteFile(Game("r.elg"), testsupport::EncodeElgPicture(24, 6, 3, other)));
        }
        // Read before Restore can replace the surface. In cases without a key it is -1, so the
        // comparison at the end also checks that no key appears from nowhere.
        const std::int64_t keyBefore = SurfaceKey(image.GetSurface());
        ASSERT_TRUE(PokePixel(image.GetSurface(), 0, 0, 0x123456));
        ASSERT_EQ(0, image.Restore(c.onlyIfLost));
        EXPECT_EQ(c.expectAt00, static_cast<std::uint32_t>(image.GetPixel(0, 0)));
        EXPECT_EQ(6, image.Width());
        if (c.fill) {
            EXPECT_EQ(0x204080, image.FillColourValue());
        }
        // An image filled after its load no longer has a file name once restored: the fill is what
        // Restore repeats, not the load.
        EXPECT_EQ(c.load && !c.fill, image.FileName() != nullptr);
        if (c.changeFile) {
            EXPECT_EQ(0xABCDEF, image.ColourKey());
            EXPECT_EQ(0xABCDEF, SurfaceKey(image.GetSurface()));
            EXPECT_EQ(2, image.KeyPixelX());
            EXPECT_EQ(1, image.KeyPixelY());
        } else if (c.keyFromColour) {
            EXPECT_EQ(0x010203, image.ColourKey());
            EXPECT_EQ(0x010203, SurfaceKey(image.GetSurface()));
        } else {
            EXPECT_EQ(keyBefore, SurfaceKey(image.GetSurface()));
        }
    }
}

TEST_F(DirectDrawImageOnWine, ImagesCopyTheirPixelsOutOfADirectDrawImage) {
    DirectDrawImage source;
    ASSERT_EQ(0, source.Load(FromData(ElgOf(24, 6, 4))));
    Image copy;
    ASSERT_EQ(0, copy.Create(8, 5, 32, kImageDibSection));
    // A background no source pixel can equal, since Picture starts its red at 0x20. Pixels that
    // the copy should leave alone are therefore easy to tell from copied ones.
    copy.FillValue(0x11111111u, nullptr);
    // Four columns and three rows. Placed at (2, 1) they cover x 2 to 5 and y 1 to 3 of the copy,
    // which is the condition for inside below.
    const RECT part = {1, 1, 5, 4};
    ASSERT_EQ(0, copy.BltFromSurface(&source, 2, 1, &part));
    for (std::int32_t y = 0; y < 5; ++y) {
        for (std::int32_t x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 1 && y < 4;
            // The part starts at source column 1 and lands at column 2, so x shifts by one; both
            // rows start at 1, so y does not. Pixel (2, 1) of the copy is source pixel (1, 1),
            // index 7.
            const std::uint32_t expected = inside ? Picture(6, 4)[(y) * 6 + (x - 1)] : 0x11111111u;
            // Inside the part just the colour is compared, as the source format gives its top byte
            // no meaning. Outside it all 32 bits must be unchanged.
            EXPECT_EQ(expected, inside ? copy.GetPixel(x, y) & 0x00FFFFFFu : copy.GetPixel(x, y))
                << x << ", " << y;
        }
    }
}

TEST_F(DirectDrawImageOnWine, SoftwareImagesCopyIntoTheSurfaceWithinItsClipRectangle) {
    DirectDrawImage image;
    ASSERT_EQ(0, image.Create(6, 4, false, false, nullptr));
    ASSERT_EQ(0, image.FillColour(0, 0, 0));
    Image picture;
    ASSERT_EQ(0, picture.Create(3, 3, 32, 0));
    picture.FillValue(0x00C0FFEEu, nullptr);
    // One column narrower than the surface. The 3 x 3 picture at (3, 2) would reach column 5 and
    // row 4; the clip rectangle leaves columns 3 and 4 and rows 2 and 3. A copy that is partly cut
    // off still answers 0.
    const RECT clip = {0, 0, 5, 4};
    image.SetClipRect(&clip);
    ASSERT_EQ(0, image.CopyFromImage(&picture, 3, 2, nullptr, nullptr));
    EXPECT_EQ(0xC0FFEE, image.GetPixel(3, 2));
    EXPECT_EQ(0xC0FFEE, image.GetPixel(4, 3));
    EXPECT_EQ(0, image.GetPixel(5, 2)) << "outside the clip rectangle";
    EXPECT_EQ(0, image.GetPixel(2, 2));
    DirectDrawImage empty;
    // An image without a surface and a missing source picture both answer 1.
    EXPECT_EQ(1, empty.CopyFromImage(&picture, 0, 0, nullptr, nullptr));
    EXPECT_EQ(1, image.CopyFromImage(nullptr, 0, 0, nullptr, nullptr));
}

// On 16- and 24-bit displays decoded pictures go through the converter of the surface's format:
// each pixel is the software image's colour packed by that format's rule.
TEST_F(DirectDrawImageOnWine, SixteenAndTwentyFourBitDisplaysConvertDecodedPictures) {
    testsupport::DibLayout paletted;
    paletted.bitCount = 8;
    paletted.width = 5;
    paletted.palette = Palette();
    const std::vector<std::uint8_t> indices = Indices(5, 3);
    // For an 8-bit bitmap the rows hold palette indices, not colours; the colours come from the
    // palette set above.
    for (int y = 0; y < 3; ++y) paletted.rows.emplace_back(indices.begin() + 5 * y, indices.begin() + 5 * y + 5);
    ASSERT_TRUE(testsupport::WriteFile(Game("p8.bmp"), testsupport::BmpFile(paletted)));
    ASSERT_TRUE(testsupport::WriteFile(Game("p24.bmp"), BmpOf(7, 3)));
    ASSERT_TRUE(testsupport::WriteFile(Game("odd.elg"), ElgOf(32, 5, 4)));
    struct Case {
        const char* name;
        DDPIXELFORMAT format;
        std::uint8_t depth;
        // Takes 0x00RRGGBB and cuts off the low bits of a channel without rounding. For example
        // 0x291E4F becomes 5 << 10 | 3 << 5 | 9 = 0x1469 in 5-5-5, and 5 << 11 | 7 << 5 | 9 =
        // 0x28E9 in 5-6-5.
        std::uint32_t (*pack)(std::uint32_t rgb);
    };
    const Case cases[] = {
        {"5-5-5", Rgb555(), 16,
         [](std::uint32_t p) { return ((p >> 9) & 0x7C00) | ((p >> 6) & 0x03E0) | ((p >> 3) & 0x001F); }},
        {"ARGB 1-5-5-5 display", Argb1555(), 16,
         [](std::uint32_t p) { return ((p >> 9) & 0x7C00) | ((p >> 6) & 0x03E0) | ((p >> 3) & 0x001F); }},
        {"5-6-5", Rgb565(), 16,
         [](std::uint32_t p) { return ((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x001F); }},
        {"24-bit", Rgb24(), 24, [](std::uint32_t p) { return p & 0x00FFFFFF; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShimmedDisplay display(m_device.DirectDraw(), c.format, c.depth);
        for (const char* name : {"p8.bmp", "p24.bmp", "odd.elg"}) {
            SCOPED_TRACE(name);
            DirectDrawImage image;
            ASSERT_EQ(0, image.Load(FromFile(name)));
            Units want = SoftwarePixels(name);
            // Stops when the software load failed, so that its empty answer is not mistaken for
            // the expected picture.
            ASSERT_FALSE(want.empty());
            for (std::uint32_t& p : want) p = c.pack(p);
            EXPECT_EQ(want, PixelsOf(image));
        }
    }
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
