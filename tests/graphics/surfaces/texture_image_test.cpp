// Texture pictures: the texture size and coordinates as pure functions of the caps, and loads
// into Wine's Direct3D textures (straight ELG decoding, the host's decoder, alpha, shrinking,
// the minimum size, the result codes, Restore).
#include "graphics/surfaces/texture_image.h"

#include <gtest/gtest.h>

#include "graphics/compose/pixel_format.h"
#include "graphics/image/image.h"
#include "tests/graphics/surfaces/texture_fixture.h"
#include "tests/support/stack_garbage.h"

namespace SORAHANE_TEST_FILE {
namespace {

using namespace ddimage;

constexpr std::uint32_t kPow2 = D3DPTEXTURECAPS_POW2;

// Each row gives the picture's size, the caps and limits, and the size expected. Rounding goes up
// to the next power of two: 300 becomes 512 and 200 becomes 256. 3000 would need 4096, so it is
// held at 2048 and flagged too large, while 20 x 10 is raised to the minimum of 64 without a flag.
TEST(TextureSize, FollowsTheCapsAndTheLimits) {
    struct Case {
        const char* name;
        std::int32_t w, h;
        std::uint32_t caps, minSide, maxSide;
        TextureSize want;
    };
    const Case cases[] = {
        {"powers of two", 300, 200, kPow2, 1, 2048, {512, 256, false}},
        {"square as well", 300, 200, kPow2 | D3DPTEXTURECAPS_SQUAREONLY, 1, 2048, {512, 512, false}},
        {"powers of two only where needed", 300, 200, kPow2 | D3DPTEXTURECAPS_NONPOW2CONDITIONAL, 1, 2048,
         {300, 200, false}},
        {"no rounding asked", 300, 200, 0, 1, 2048, {300, 200, false}},
        {"too wide: the maximum", 3000, 100, kPow2, 1, 2048, {2048, 128, true}},
        {"below the minimum", 20, 10, 0, 64, 2048, {64, 64, false}},
        {"one pixel", 1, 1, kPow2, 1, 2048, {1, 1, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextureSize got = TextureSizeFor(c.w, c.h, c.caps, c.minSide, c.minSide, c.maxSide, c.maxSide);
        EXPECT_EQ(c.want.width, got.width);
        EXPECT_EQ(c.want.height, got.height);
        EXPECT_EQ(c.want.tooLarge, got.tooLarge);
    }
}

// The arguments are the pixel, the texture's side and the picture's side. A picture that fits is
// not scaled, so pixel 299 of 300 sits at 299.5 / 512 and the rest of the texture is unused. The
// values compared have power-of-two divisors and are exact in a float.
TEST(TextureSize, CoordinatesHitTheTexelCentresInSinglePrecision) {
    EXPECT_EQ(0.5f / 512, TextureCoordinate(0, 512, 300));
    EXPECT_EQ(299.5f / 512, TextureCoordinate(299, 512, 300));
    // Shrunk 3000 -> 2048: (x * 2048 / 3000 + 0.5) / 2048.
    EXPECT_EQ(0.5f / 2048, TextureCoordinate(0, 2048, 3000));
    // 750 x 2048 / 3000 is exactly 512, and the half moves it to the centre of that texel.
    EXPECT_EQ(512.5f / 2048, TextureCoordinate(750, 2048, 3000));
    EXPECT_EQ(1024.5f / 2048, TextureCoordinate(1500, 2048, 3000));
    // x x T rounds to single precision before the division: 16777217 is not a float.
    EXPECT_EQ((16777216.0f / 16777217.0f + 0.5f) / 16777216.0f, TextureCoordinate(1, 16777216, 16777217));
}

using TextureImageOnWine = TextureFixture;

// The reference for the texture tests: the same file decoded by the software image, row by row
// from the top, the order PicturePixels uses. A failed load gives an empty list, which matches no
// picture that has pixels.
Units SoftwarePixels(const char* name) {
    Image image;
    if (image.Load(name, nullptr, 0, 0) != 0) return {};
    Units out;
    for (std::int32_t y = 0; y < image.Height(); ++y)
        for (std::int32_t x = 0; x < image.Width(); ++x) out.push_back(image.GetPixel(x, y) & 0x00FFFFFFu);
    return out;
}

// The texture's top-left picture-sized corner, colour bits only.
Units PicturePixels(TextureImage& texture) {
    Units out;
    for (std::int32_t y = 0; y < texture.PictureHeight(); ++y)
        for (std::int32_t x = 0; x < texture.PictureWidth(); ++x)
            out.push_back(static_cast<std::uint32_t>(texture.GetPixel(x, y)) & 0x00FFFFFFu);
    return out;
}

// Loads each depth once with a texture as wide as the picture and once with a wider one. The
// pixels must agree either way, so the host's cache is what tells the two decoding paths apart.
TEST_F(TextureImageOnWine, ElgGoesStraightInWhenThePitchAllowsElseThroughTheHostWithTheSamePixels) {
    ASSERT_TRUE(testsupport::WriteFile(Game("p8.elg"), ElgOf(8, 6, 4)));
    ASSERT_TRUE(testsupport::WriteFile(Game("p24.elg"), ElgOf(24, 6, 4)));
    ASSERT_TRUE(testsupport::WriteFile(Game("p32.elg"), ElgOf(32, 6, 4)));
    for (const char* name : {"p8.elg", "p24.elg", "p32.elg"}) {
        SCOPED_TRACE(name);
        // Off while the reference is decoded, so that the software load does not put the file into
        // the cache counted below.
        Cache(false);
        const Units want = SoftwarePixels(name);
        for (bool rounded : {false, true}) {
            SCOPED_TRACE(rounded ? "rounded to 8 x 4" : "6 x 4");
            // With the power-of-two cap alone, 6 x 4 becomes 8 x 4, whose rows take at least 32
            // bytes against the picture's 24. The conditional cap lifts the rounding, so the
            // texture keeps the picture's width.
            Caps(rounded ? kPow2 : kPow2 | D3DPTEXTURECAPS_NONPOW2CONDITIONAL);
            // A fresh cache: what the host decodes enters it, what goes straight in does not.
            Cache(false);
            Cache(true);
            ASSERT_EQ(0u, m_host.Cache().Count());
            TextureImage texture;
            ASSERT_EQ(0, texture.Load(kPixelFormatXrgb32, name, nullptr, 0, false));
            EXPECT_EQ(rounded ? 8 : 6, texture.TextureWidth());
            EXPECT_EQ(4, texture.TextureHeight());
            EXPECT_EQ(6, texture.PictureWidth());
            EXPECT_EQ(kSurfaceTextureImage, texture.Kind());
            EXPECT_EQ(kPixelFormatXrgb32, texture.FormatCode());
            EXPECT_EQ(want, PicturePixels(texture));
            EXPECT_EQ(rounded ? 1u : 0u, m_host.Cache().Count()) << (rounded ? "decoded by the host" : "straight in");
            EXPECT_NE(nullptr, texture.FileName());
        }
    }
}

// A palette stream that ends after two entries: the pixels whose index it did not give are 0,
// not what the stack held where the palette is decoded straight into the texture.
TEST_F(TextureImageOnWine, PaletteEntriesTheElgStreamDoesNotGiveAreZero) {
    // Keeps the texture at 4 x 1, so the file takes the straight path.
    Caps(kPow2 | D3DPTEXTURECAPS_NONPOW2CONDITIONAL);
    // 4 x 1: a palette literal of two entries (blue, green, red, fourth byte), the end code, then
    // the indices 0, 1, 2 and 255 and the end code.
    const Bytes file = {'E', 'L', 'G', 8, 4, 0, 1, 0,
                        0x07, 0x10, 0x20, 0x30, 0x00, 0x40, 0x50, 0x60, 0x00, 0xFF,
                        0x03, 0, 1, 2, 255, 0xFF};
    const auto size = static_cast<std::uint32_t>(file.size());
    TextureImage texture;
    // Has to come directly before the load, as calls in between could overwrite the pattern. A
    // palette entry that was left unset would then show 0xA5 bytes instead of 0.
    testsupport::FillStackBelow(0xA5);
    ASSERT_EQ(0, texture.Load(kPixelFormatXrgb32, nullptr, file.data(), size, false));
    EXPECT_EQ(4, texture.TextureWidth());
    // Blue comes first in the stream, so the bytes 10 20 30 make 0x302010. Indices 2 and 255 point
    // past the two entries given and must read as 0.
    EXPECT_EQ((Units{0x302010, 0x605040, 0, 0}), PicturePixels(texture));
}

// Reads the raw pixels, since the alpha sits in the top byte that PicturePixels masks out. Files
// of 8 and 24 bits carry no alpha and must come out opaque; the 32-bit file brings its own value,
// 0x9A.
TEST_F(TextureImageOnWine, ArgbTexturesGetOpaqueAlphaOrTheAlphaStream) {
    struct Case {
        std::uint8_t depth;
        std::uint32_t alpha;
    };
    for (const Case& c : {Case{8, 0xFF}, Case{24, 0xFF}, Case{32, 0x9A}}) {
        SCOPED_TRACE(int(c.depth));
        for (bool rounded : {false, true}) {
            // 6 x 3 straight into the texture; rounded to 8 x 4, through the host's decoder.
            Caps(rounded ? kPow2 : kPow2 | D3DPTEXTURECAPS_NONPOW2CONDITIONAL);
            const std::int32_t width = 6;
            const Bytes data = ElgOf(c.depth, width, 3);
            TextureImage texture;
            ASSERT_EQ(0, texture.Load(kPixelFormatArgb32, nullptr, data.data(), static_cast<std::uint32_t>(data.size()), false));
            EXPECT_EQ(kPixelFormatArgb32, texture.FormatCode());
            for (std::uint32_t pixel : RawPixels(texture.GetSurface(), width, 3)) ASSERT_EQ(c.alpha, pixel >> 24);
        }
    }
}

// Goes through the result codes on one texture object, each load replacing or clearing what the
// one before left.
TEST_F(TextureImageOnWine, LoadAnswersItsCodesAndLeavesNothingBehind) {
    Caps(m_wineCaps);
    const Bytes good = ElgOf(24, 6, 4);
    const Bytes bad = {'E', 'L', 'G', 1, 2};
    const Bytes junk = {1, 2, 3, 4, 5, 6, 7, 8};
    auto load = [](TextureImage& t, std::int32_t code, const Bytes& data) {
        return t.Load(code, nullptr, data.data(), static_cast<std::uint32_t>(data.size()), false);
    };
    TextureImage texture;
    // Starts from a loaded texture, so the failing load that follows also has to drop the old
    // surface and sizes and not just return its code.
    ASSERT_EQ(0, load(texture, kPixelFormatXrgb32, good));
    EXPECT_EQ(2, load(texture, kPixelFormatRgb24, good)) << "Wine offers no 24-bit texture";
    EXPECT_EQ(nullptr, texture.GetSurface());
    EXPECT_EQ(0, texture.PictureWidth());
    // 3 means there is nothing to read: a file that does not exist, or neither a name nor data.
    EXPECT_EQ(3, texture.Load(kPixelFormatXrgb32, "missing.elg", nullptr, 0, false));
    EXPECT_EQ(3, texture.Load(kPixelFormatXrgb32, nullptr, nullptr, 0, false));
    // 4 means the data cannot be decoded, be it an ELG header that breaks off after five bytes or
    // bytes of no known format.
    EXPECT_EQ(4, load(texture, kPixelFormatXrgb32, bad));
    EXPECT_EQ(4, load(texture, kPixelFormatXrgb32, junk));
    {
        // While this object lives, creating a surface fails, which gives 5 although the data is
        // good. The block ends it before the next check.
        ShimmedDisplay display(m_d3d.DirectDraw(), Xrgb32(), 32);
        display.shim.failing = testsupport::DisplayShim::Call::kCreateSurface;
        EXPECT_EQ(5, load(texture, kPixelFormatXrgb32, good));
    }
    // Only the Direct3D device may be missing for the next load, so the DirectDraw one is set
    // explicitly first.
    CurrentDirectDrawDevice = &m_d3d;
    CurrentDirect3DDevice = nullptr;
    EXPECT_EQ(1, load(texture, kPixelFormatXrgb32, good));
    CurrentDirect3DDevice = &m_d3d;
    // Without a host the load cannot decode and answers 4, as for bad data. The pointer is put
    // back straight afterwards.
    g_imageLoaderHost = nullptr;
    EXPECT_EQ(4, load(texture, kPixelFormatXrgb32, good));
    g_imageLoaderHost = &m_host;
    EXPECT_EQ(nullptr, texture.GetSurface());
}

// Bands of 300 columns, each one colour: a linear stretch keeps each band's colour at its centre.
TEST_F(TextureImageOnWine, APictureWiderThanTheMaximumIsShrunkIntoTheLargestTexture) {
    // The width of 3000 exceeds this maximum of 2048 and is scaled down; the height of 100 fits
    // and only gets rounded up to 128.
    Caps(kPow2, 2048);
    testsupport::DibLayout layout;
    layout.bitCount = 24;
    layout.width = 3000;
    std::vector<std::uint32_t> row;
    // Red rises by 0x10 per band, from 0x10 in the first to 0xA0 in the tenth.
    for (int x = 0; x < 3000; ++x) row.push_back(0x100000u * static_cast<std::uint32_t>(x / 300 + 1) + 0x0040u);
    layout.rows.assign(100, row);
    ASSERT_TRUE(testsupport::WriteFile(Game("wide.bmp"), testsupport::BmpFile(layout)));
    TextureImage texture;
    ASSERT_EQ(0, texture.Load(kPixelFormatArgb32, "wide.bmp", nullptr, 0, false));
    EXPECT_EQ(2048, texture.TextureWidth());
    EXPECT_EQ(128, texture.TextureHeight());
    EXPECT_EQ(3000, texture.PictureWidth());
    EXPECT_EQ(100, texture.PictureHeight());
    // U takes a column of the picture, not of the texture, and does the scaling itself: column
    // 1500 of 3000 falls on texel 1024. V(0) shows that the unscaled height is divided by 128.
    EXPECT_EQ(1024.5f / 2048, texture.U(1500));
    EXPECT_EQ(0.5f / 128, texture.V(0));
    for (int band = 0; band < 10; ++band) {
        // GetPixel counts in texels, so the band's middle is converted first: column 150 becomes
        // texel 102 and column 2850 becomes 1945. A band is about 205 texels wide, which keeps its
        // middle far from the blended edges.
        const int centre = (300 * band + 150) * 2048 / 3000;
        for (int y : {0, 50, 99})
            EXPECT_EQ(static_cast<std::int32_t>(row[300 * band]), texture.GetPixel(centre, y)) << band << "," << y;
    }
}

// Raising the texture to the minimum must not stretch the picture: its 5 x 3 pixels stay one texel
// each, so column 2 is at 2.5 / 16.
TEST_F(TextureImageOnWine, APictureBelowTheMinimumSitsInTheTopLeftCorner) {
    Caps(0, 16384, 16);
    const Bytes data = ElgOf(24, 5, 3);
    ASSERT_TRUE(testsupport::WriteFile(Game("small.elg"), data));
    TextureImage texture;
    ASSERT_EQ(0, texture.Load(kPixelFormatXrgb32, "small.elg", nullptr, 0, false));
    EXPECT_EQ(16, texture.TextureWidth());
    EXPECT_EQ(16, texture.TextureHeight());
    EXPECT_EQ(5, texture.PictureWidth());
    EXPECT_EQ(SoftwarePixels("small.elg"), PicturePixels(texture));
    EXPECT_EQ(2.5f / 16, texture.U(2));
}

TEST_F(TextureImageOnWine, RestoreReloadsFromTheFileWithItsKeyButNotFromMemory) {
    Caps(m_wineCaps);
    const Bytes data = ElgOf(24, 6, 4);
    TextureImage fromMemory;
    ASSERT_EQ(0, fromMemory.Load(kPixelFormatXrgb32, nullptr, data.data(), static_cast<std::uint32_t>(data.size()), false));
    // With true, a surface that is not lost is left alone and the answer is 0. With false it is
    // rebuilt regardless, which needs a file name, so a texture loaded from memory answers 1.
    EXPECT_EQ(0, fromMemory.Restore(true)) << "not lost";
    EXPECT_EQ(1, fromMemory.Restore(false));

    ASSERT_TRUE(testsupport::WriteFile(Game("k.elg"), data));
    TextureImage fromFile;
    ASSERT_EQ(0, fromFile.Load(kPixelFormatXrgb32, "k.elg", nullptr, 0, false));
    const std::int32_t keyed = fromFile.GetPixel(2, 1);
    // The key is taken from a pixel of the picture, so both its colour and its position have to
    // survive the reload.
    ASSERT_EQ(0, fromFile.SetColourKeyFromPixel(2, 1));
    const Units before = PicturePixels(fromFile);
    ASSERT_EQ(0, fromFile.Restore(false));
    EXPECT_EQ(before, PicturePixels(fromFile));
    // The key must be back in two places: in the value the image remembers and on the surface that
    // the reload filled.
    EXPECT_EQ(keyed, fromFile.ColourKey());
    EXPECT_EQ(keyed, SurfaceKey(fromFile.GetSurface()));
    EXPECT_EQ(2, fromFile.KeyPixelX());
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
