// TextureText on Wine's Direct3D device: sizes under the device's texture rules, texture
// coordinates, the alpha of GDI text in an ARGB texture, and a drawing failure that is answered
// instead of an empty texture.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/compose/math_tables.h"
#include "graphics/compose/pixel_format.h"
#include "graphics/device/screen_device.h"
#include "graphics/image/image.h"
#include "graphics/text/antialias_font.h"
#include "graphics/text/default_font.h"
#include "graphics/text/gdi_font.h"
#include "graphics/surfaces/texture_image.h"
#include "graphics/text/texture_text.h"
#include "tests/graphics/surfaces/texture_fixture.h"

namespace SORAHANE_TEST_FILE {
namespace {

const char kGothic[] = "ＭＳ ゴシック";
constexpr std::uint32_t kPow2 = D3DPTEXTURECAPS_POW2;

class TextureTextOnWine : public ddimage::TextureFixture {
protected:
    void SetUp() override {
        TextureFixture::SetUp();
        g_mathTables = &m_tables;
        DefaultFont = nullptr;
        ASSERT_EQ(0, m_gdi.SetFont(20, false, 0, kGothic));
        m_gdi.colour[0] = 255;
        m_gdi.colour[1] = 0;
        m_gdi.colour[2] = 0;
        m_gdi.SetLevel(0);
    }
    void TearDown() override {
        DefaultFont = nullptr;
        g_mathTables = nullptr;
        TextureFixture::TearDown();
    }
    MathTables m_tables;
    GdiFont m_gdi;
};

TEST_F(TextureTextOnWine, SizedByTheDeviceRules) {
    std::int32_t size[2] = {0, 0};
    m_gdi.TextExtent("ABCDE", size, nullptr, nullptr, true, nullptr);
    ASSERT_LT(16, size[0]);
    struct Case {
        const char* name;
        std::uint32_t caps;
        std::uint32_t maxSide;
        std::int32_t width, height;
    };
    auto pow2 = [](std::int32_t v) {
        std::int32_t p = 1;
        while (p < v) p <<= 1;
        return p;
    };
    const Case cases[] = {
        {"as measured", 0, 16384, size[0], size[1]},
        {"powers of two", kPow2, 16384, pow2(size[0]), pow2(size[1])},
        {"square", kPow2 | D3DPTEXTURECAPS_SQUAREONLY, 16384, pow2(size[0]), pow2(size[0])},
        {"too wide", 0, 16, 16, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Caps(c.caps, c.maxSide);
        TextureText text;
        ASSERT_EQ(0, text.SetText(kPixelFormatXrgb32, "ABCDE", &m_gdi));
        EXPECT_EQ(kSurfaceTextureText, text.Kind());
        EXPECT_EQ(c.width, text.TextureWidth());
        EXPECT_EQ(c.height, text.TextureHeight());
        EXPECT_EQ(size[0], text.PictureWidth());
        EXPECT_EQ(size[1], text.PictureHeight());
        EXPECT_FLOAT_EQ(TextureCoordinate(size[0] - 1, c.width, size[0]), text.U(size[0] - 1));
        if (c.width >= size[0]) {
            EXPECT_FLOAT_EQ((size[0] - 1 + 0.5f) / c.width, text.U(size[0] - 1));
        }
        EXPECT_NE(-1, text.ColourKey()) << "background mode 1 keys the background";
    }
}

// GDI clears the alpha of the pixels it draws into an ARGB 8888 texture; the level-0 path lays
// the background opaque and flips the alpha after, so the text is opaque and the rest clear.
TEST_F(TextureTextOnWine, GdiTextInAnArgbTextureIsOpaqueWhereItDraws) {
    Caps(m_wineCaps);
    m_gdi.SetBackground(0, 0, 0, 255);
    TextureText text;
    ASSERT_EQ(0, text.SetText(kPixelFormatArgb32, "AB", &m_gdi));
    const ddimage::Units pixels = ddimage::RawPixels(text.GetSurface(), text.PictureWidth(), text.PictureHeight());
    ASSERT_FALSE(pixels.empty());
    int opaqueRed = 0;
    int clearBlue = 0;
    for (std::uint32_t p : pixels) {
        if ((p >> 24) == 0xFF && ((p >> 16) & 0xFF) > 0x80 && (p & 0xFF) < 0x80) ++opaqueRed;
        if ((p >> 24) == 0 && (p & 0xFF) == 0xFF) ++clearBlue;
    }
    EXPECT_LT(10, opaqueRed);
    EXPECT_LT(10, clearBlue);
    EXPECT_EQ(-1, text.ColourKey()) << "background mode 0 clears the key";
}

// The whole texture is laid opaque and then flipped, so a texture larger than its text is clear
// beyond the text too, not opaque background.
TEST_F(TextureTextOnWine, GdiTextInALargerArgbTextureIsClearBeyondTheText) {
    Caps(kPow2);
    m_gdi.SetBackground(0, 0, 0, 255);
    TextureText text;
    ASSERT_EQ(0, text.SetText(kPixelFormatArgb32, "AB", &m_gdi));
    ASSERT_LT(text.PictureWidth(), text.TextureWidth());
    const ddimage::Units pixels = ddimage::RawPixels(text.GetSurface(), text.TextureWidth(), text.TextureHeight());
    ASSERT_EQ(static_cast<std::size_t>(text.TextureWidth()) * text.TextureHeight(), pixels.size());
    for (std::int32_t y = 0; y < text.TextureHeight(); ++y) {
        for (std::int32_t x = text.PictureWidth(); x < text.TextureWidth(); ++x) {
            const std::uint32_t p = pixels[static_cast<std::size_t>(y) * text.TextureWidth() + x];
            ASSERT_EQ(0u, p >> 24) << x << ", " << y;
            ASSERT_EQ(0xFFu, p & 0xFF) << x << ", " << y;
        }
    }
}

// A GDI font that measures and draws lines as usual but whose blended drawing fails.
class FailingBlendFont final : public GdiFont {
public:
    std::int32_t BlendString(PixelBuffer*, std::int32_t, std::int32_t, const char*, RECT*, std::int32_t*) override {
        return 3;
    }
    std::int32_t DrawString(PixelBuffer*, std::int32_t, std::int32_t, const char*, RECT*, std::int32_t*) override {
        return 3;
    }
};

// A drawing that fails makes the render fail with its code; no empty texture is kept.
TEST_F(TextureTextOnWine, DrawingFailureIsAnswered) {
    Caps(m_wineCaps);
    FailingBlendFont font;
    ASSERT_EQ(0, font.SetFont(20, false, 0, kGothic));
    font.SetLevel(2);
    // With a shadow: in a format with alpha the colours are the font's own drawing.
    font.effect = 1;
    for (std::int32_t format : {kPixelFormatXrgb32, kPixelFormatArgb32}) {
        SCOPED_TRACE(format);
        TextureText text;
        EXPECT_EQ(2 + 4 + 2, text.SetText(format, "Ab", &font)) << "the drawing's failure, + 4, + 2";
        EXPECT_EQ(nullptr, text.GetSurface());
        EXPECT_EQ(nullptr, text.Text());
        EXPECT_EQ(0, text.PictureWidth());
    }
    TextureText text;
    EXPECT_EQ(3, text.SetText(kPixelFormatXrgb32, "A", nullptr)) << "no font: 1 + 2";
    EXPECT_EQ(4, text.SetText(12345, "A", &m_gdi)) << "no format for the code: 2 + 2";
}

// The alpha a GDI font at a nonzero level gives the text, worked out here as the font's mask is
// made: GDI draws the text at four times the size in a grey of 15 on 0, and every 4 x 4 block
// becomes its sum v, stored as v OR ((v >> 3) AND 7) (a full block 246). Raw GDI, not the font.
std::vector<std::uint8_t> ReducedMask(const LOGFONTA& font, const char* text, std::int32_t w, std::int32_t h) {
    const std::int32_t bigW = 4 * w, bigH = 4 * h, pitch = (bigW + 3) & ~3;
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD palette[256];
    } info = {};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = bigW;
    info.header.biHeight = -bigH;
    info.header.biPlanes = 1;
    info.header.biBitCount = 8;
    info.header.biClrUsed = 256;
    for (int i = 0; i < 256; ++i) info.palette[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<std::uint8_t> reduced(static_cast<std::size_t>(w) * h, 0);
    if (!bitmap) {
        DeleteDC(dc);
        return reduced;
    }
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    std::memset(bits, 0, static_cast<std::size_t>(pitch) * bigH);
    LOGFONTA big = font;
    big.lfHeight *= 4;
    HFONT gdiFont = CreateFontIndirectA(&big);
    HGDIOBJ oldFont = SelectObject(dc, gdiFont);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(15, 15, 15));
    TextOutA(dc, 0, 0, text, static_cast<int>(std::strlen(text)));
    GdiFlush();
    const auto* plane = static_cast<const std::uint8_t*>(bits);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            std::uint32_t v = 0;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) v += plane[(4 * y + j) * pitch + 4 * x + i];
            v &= 0xFF;
            reduced[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(v | ((v >> 3) & 7));
        }
    SelectObject(dc, oldFont);
    DeleteObject(gdiFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return reduced;
}

// The alpha bits of a locked texture pixel, as a byte: ARGB 8-8-8-8 its top byte, 4-4-4-4 its top
// four bits, 1-5-5-5 its top bit; and whether its colour bits are those of (r, g, b).
struct TexturePixel {
    std::uint32_t alpha;
    std::uint32_t colour;
};
std::vector<TexturePixel> TexturePixels(IDirectDrawSurface7* surface, std::int32_t format, std::int32_t w, std::int32_t h) {
    std::vector<TexturePixel> out;
    DDSURFACEDESC2 locked = {};
    locked.dwSize = sizeof(locked);
    if (surface->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) != DD_OK) return out;
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            const std::uint8_t* row = static_cast<const std::uint8_t*>(locked.lpSurface) + y * locked.lPitch;
            if (format == kPixelFormatArgb32) {
                const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(row)[x];
                out.push_back({p >> 24, p & 0xFFFFFF});
            } else {
                const std::uint32_t p = reinterpret_cast<const std::uint16_t*>(row)[x];
                out.push_back(format == kPixelFormatArgb4444 ? TexturePixel{p >> 12, p & 0xFFF} : TexturePixel{p >> 15, p & 0x7FFF});
            }
        }
    surface->Unlock(nullptr);
    return out;
}

// A GDI font at a nonzero level into a format with alpha: without an effect the whole texture
// takes the text colour and the reduced four-times mask goes into the alpha bits of the text's
// box (the byte; its top four bits; its top bit); the padding of a power-of-two texture stays
// clear.
TEST_F(TextureTextOnWine, GdiTextAtALevelWritesItsReducedMaskIntoTheAlphaBits) {
    Caps(kPow2);
    ASSERT_EQ(0, m_gdi.SetFont(18, false, 0, kGothic));
    m_gdi.SetLevel(2);
    m_gdi.effect = 0;
    m_gdi.colour[0] = 0x20;
    m_gdi.colour[1] = 0x40;
    m_gdi.colour[2] = 0x66;
    const char* const square = "\x81\xA1";  // a filled square: whole blocks inside it
    std::int32_t size[2] = {0, 0};
    std::int32_t ox = 0, oy = 0;
    m_gdi.TextExtent(square, size, &ox, &oy, true, nullptr);
    ASSERT_EQ(0, ox);
    ASSERT_EQ(0, oy);
    const std::vector<std::uint8_t> mask = ReducedMask(m_gdi.logFont, square, size[0], size[1]);
    int full = 0;
    for (const std::uint8_t s : mask) full += s == 246 ? 1 : 0;
    EXPECT_LT(20, full) << "whole blocks inside the square";

    const struct {
        std::int32_t format;
        int shift;             // plane byte to alpha bits
        std::uint32_t colour;  // (0x20, 0x40, 0x66) in the colour bits
    } rows[] = {
        {kPixelFormatArgb32, 0, 0x204066},
        {kPixelFormatArgb4444, 4, 0x246},
        {kPixelFormatArgb1555, 7, (4u << 10) | (8u << 5) | 12u},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.format);
        if (!m_d3d.TextureFormatFor(row.format)) continue;
        TextureText text;
        ASSERT_EQ(0, text.SetText(row.format, square, &m_gdi));
        ASSERT_EQ(size[0], text.PictureWidth());
        ASSERT_LT(size[0] * size[1], text.TextureWidth() * text.TextureHeight()) << "a padded texture";
        const std::vector<TexturePixel> pixels =
            TexturePixels(text.GetSurface(), row.format, text.TextureWidth(), text.TextureHeight());
        ASSERT_EQ(static_cast<std::size_t>(text.TextureWidth()) * text.TextureHeight(), pixels.size());
        for (std::int32_t y = 0; y < text.TextureHeight(); ++y)
            for (std::int32_t x = 0; x < text.TextureWidth(); ++x) {
                const TexturePixel& p = pixels[static_cast<std::size_t>(y) * text.TextureWidth() + x];
                const bool inBox = x < size[0] && y < size[1];
                const std::uint32_t s = inBox ? mask[static_cast<std::size_t>(y) * size[0] + x] : 0;
                ASSERT_EQ(s >> row.shift, p.alpha) << x << "," << y;
                ASSERT_EQ(row.colour, p.colour) << x << "," << y;
            }
    }
}

// With a shadow or an outline the texture holds what the font's DrawString gives the text: its
// colours (copied through a device context) and its alpha (the mask redrawn with the shadow, or
// the soft outline), written into the alpha bytes.
TEST_F(TextureTextOnWine, GdiTextAtALevelWithAnEffectHoldsTheFontsOwnDrawing) {
    Caps(m_wineCaps);
    m_gdi.SetLevel(2);
    m_gdi.effectColour[0] = 0x10;
    m_gdi.effectColour[1] = 0x80;
    m_gdi.effectColour[2] = 0xF0;
    m_gdi.effectOffsetX = 2;
    m_gdi.effectOffsetY = 1;
    for (const std::uint8_t effect : {1, 2}) {
        SCOPED_TRACE(static_cast<int>(effect));
        m_gdi.effect = effect;
        std::int32_t size[2] = {0, 0};
        std::int32_t ox = 0, oy = 0;
        m_gdi.TextExtent("Ag", size, &ox, &oy, true, nullptr);
        Image drawn;
        ASSERT_EQ(0, drawn.Create(size[0], size[1], 32, 0));
        RECT rect;
        std::int32_t pen[2];
        ASSERT_EQ(0, m_gdi.DrawString(&drawn, -ox, -oy, "Ag", &rect, pen));
        TextureText text;
        ASSERT_EQ(0, text.SetText(kPixelFormatArgb32, "Ag", &m_gdi));
        const ddimage::Units pixels = ddimage::RawPixels(text.GetSurface(), size[0], size[1]);
        ASSERT_EQ(static_cast<std::size_t>(size[0]) * size[1], pixels.size());
        int covered = 0;
        for (std::int32_t y = 0; y < size[1]; ++y)
            for (std::int32_t x = 0; x < size[0]; ++x) {
                const std::uint32_t want = reinterpret_cast<const std::uint32_t*>(drawn.Row(y))[x];
                ASSERT_EQ(want, pixels[static_cast<std::size_t>(y) * size[0] + x]) << x << "," << y;
                covered += (want >> 24) != 0 ? 1 : 0;
            }
        EXPECT_LT(10, covered);
    }
}

// The steps of that form that can fail, each on a texture in memory that fails it: no device
// context for the font's drawing with an effect (3), the text colour's fill (5), the lock (6) and
// the unlock (7) of the alpha writing. Each answers its code + 4 + 2 and keeps nothing.
TEST_F(TextureTextOnWine, GdiTextAtALevelAnswersTheStepThatFailed) {
    Caps(m_wineCaps);
    m_gdi.SetLevel(2);
    const struct {
        const char* name;
        std::uint8_t effect;
        bool dc, fill, lock, unlock;
        std::int32_t answer;  // the step's code + 4 + 2
    } rows[] = {
        {"no device context", 1, false, true, true, true, 3 + 6},
        {"the fill refused", 0, true, false, true, true, 5 + 6},
        {"the lock refused", 0, true, true, false, true, 6 + 6},
        {"the unlock refused", 1, true, true, true, false, 7 + 6},
        {"every step done", 1, true, true, true, true, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_gdi.effect = row.effect;
        ddimage::ShimmedDisplay display(m_d3d.DirectDraw(), ddimage::Xrgb32(), 32);
        display.ServeFakes();
        display.shim.makeSurface = [inner = display.shim.makeSurface, &display, &row](DDSURFACEDESC2* d,
                                                                                       IDirectDrawSurface7** out) {
            const HRESULT r = inner(d, out);
            testsupport::FakeDdSurface* fake = display.LastFake();
            if (row.dc) fake->dcAnswers = {DD_OK};
            fake->acceptBlt = row.fill;
            fake->failLock = !row.lock;
            fake->failUnlock = !row.unlock;
            return r;
        };
        TextureText text;
        EXPECT_EQ(row.answer, text.SetText(kPixelFormatArgb32, "Ab", &m_gdi));
        if (row.answer != 0) {
            EXPECT_EQ(nullptr, text.GetSurface());
            EXPECT_EQ(nullptr, text.Text());
            for (const auto& fake : display.fakes) EXPECT_EQ(0, fake->references) << "the texture is released";
        }
    }
}

TEST_F(TextureTextOnWine, ScreenDeviceMakesTextTexturesKnownByBothFaces) {
    Caps(m_wineCaps);
    ScreenDevice device;
    device.AdoptDirectDraw(m_d3d.DirectDraw(), true);
    device.m_displayDepth = 32;
    ASSERT_EQ(0, device.AdoptDevice(m_d3d.Device()));
    Font* font = nullptr;
    ASSERT_EQ(0, device.CreateGdiFont(&font, kGothic, 16));
    font->SetLevel(0);  // the key path; the other levels are drawn above
    Texture* texture = nullptr;
    ASSERT_EQ(0, device.CreateTextureText(&texture, font, "Ab", kPixelFormatXrgb32));
    EXPECT_EQ(texture, device.FindTexture(HandleTable<Surface>::WordOf(texture)));
    Font* ref = font;
    ASSERT_EQ(0, device.ReleaseFont(&ref));
    EXPECT_EQ(nullptr, static_cast<TextureText*>(texture)->GetFont());
    EXPECT_EQ(0, device.ReleaseImage(texture));
    device.DestroyAllObjects();
    device.ReleaseDevice();
    device.ReleaseDirectDraw();
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
