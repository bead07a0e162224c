// Textures through the exclusive full-screen level: the suite changes the display's level, so
// CTest runs it alone (SERIAL_SUITES in the CMake file).
#include <gtest/gtest.h>

#include "graphics/compose/pixel_format.h"
#include "graphics/surfaces/direct_draw_image.h"
#include "graphics/surfaces/texture_image.h"
#include "graphics/surfaces/texture_screen.h"
#include "tests/graphics/surfaces/texture_fixture.h"

namespace {

using namespace ddimage;

class TextureFullScreen : public TextureFixture {
protected:
    void SetUp() override {
        m_listScreenModes = true;
        TextureFixture::SetUp();
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "TextureFullScreenTest";
        RegisterClassA(&windowClass);
        m_window = CreateWindowExA(0, windowClass.lpszClassName, "full screen", WS_POPUP, 0, 0, 64, 64, nullptr,
                                   nullptr, windowClass.hInstance, nullptr);
        ASSERT_NE(m_window, nullptr);
    }
    void TearDown() override {
        TextureFixture::TearDown();
        DestroyWindow(m_window);
    }
    // Takes the exclusive level and gives it back: every surface made before is lost.
    void LoseEverything() {
        const int width = GetSystemMetrics(SM_CXSCREEN);
        const int height = GetSystemMetrics(SM_CYSCREEN);
        ASSERT_EQ(0, m_d3d.SetFullscreenMode(m_window, width, height, 32, true));
        ASSERT_EQ(0, m_d3d.SetWindowedMode(false));
    }
    HWND m_window = nullptr;
};

// Taking the exclusive level and giving it back loses the video memory, but the textures are
// never in it: they are managed where the device manages textures, else in system memory, and
// neither kind is lost (Wine, like Windows, keeps both). So they come through whole, Restore
// leaves them alone and updates go on; a plain image in video memory shows that the level was
// really taken. How lost textures are rebuilt from their file and back buffer is shown without
// the level change, by Restore(false), in the texture image and screen tests.
TEST_F(TextureFullScreen, TexturesKeepTheirPicturesThroughTheExclusiveLevel) {
    Caps(m_wineCaps);
    ASSERT_TRUE(testsupport::WriteFile(Game("t.elg"), ElgOf(24, 6, 4)));
    TextureImage picture;
    ASSERT_EQ(0, picture.Load(kPixelFormatXrgb32, "t.elg", nullptr, 0, false));
    ASSERT_EQ(0, picture.SetColourKeyRgb(0x20, 0x40, 0x80));
    Units before;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) before.push_back(static_cast<std::uint32_t>(picture.GetPixel(x, y)));
    TextureScreen screen;
    ASSERT_EQ(0, screen.Create(kPixelFormatXrgb32, 20, 10, 32, 0, false));
    const RECT area = {1, 1, 3, 3};
    ASSERT_TRUE(screen.GetImage()->FillRect(0xFF, 0x80, 0x40, &area));
    ASSERT_EQ(0, screen.UpdateSurface(false));
    DirectDrawImage inVideoMemory;
    ASSERT_EQ(0, inVideoMemory.Create(8, 4, false, false, nullptr));
    IDirectDrawSurface7* const pictureSurface = picture.GetSurface();
    IDirectDrawSurface7* const screenSurface = screen.GetSurface();

    LoseEverything();
    ASSERT_EQ(DDERR_SURFACELOST, inVideoMemory.GetSurface()->IsLost()) << "the level was taken";
    EXPECT_EQ(DD_OK, picture.GetSurface()->IsLost());
    EXPECT_EQ(DD_OK, screen.GetSurface()->IsLost());

    EXPECT_EQ(0, picture.Restore(true));
    EXPECT_EQ(pictureSurface, picture.GetSurface()) << "left alone";
    Units after;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) after.push_back(static_cast<std::uint32_t>(picture.GetPixel(x, y)));
    EXPECT_EQ(before, after);
    EXPECT_EQ(0x204080, SurfaceKey(picture.GetSurface()));

    EXPECT_EQ(0, screen.Restore(true));
    EXPECT_EQ(screenSurface, screen.GetSurface()) << "left alone";
    const RECT later = {5, 5, 6, 6};
    ASSERT_TRUE(screen.GetImage()->FillRect(0x10, 0x20, 0x30, &later));
    EXPECT_EQ(0, screen.UpdateSurface(true)) << "updates go on";
    const Units texels = RawPixels(screen.GetSurface(), 20, 10);
    EXPECT_EQ(0xFF8040u, texels[2 * 20 + 2] & 0x00FFFFFF);
    EXPECT_EQ(0x102030u, texels[5 * 20 + 5] & 0x00FFFFFF);
    EXPECT_EQ(0u, texels[0] & 0x00FFFFFF);
}

}  // namespace
