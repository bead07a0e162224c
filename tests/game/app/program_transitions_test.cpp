// The transition routines in drawing mode 2 on Wine's DirectDraw, reached the way the running
// program reaches them: a game started as SORAHANE.exe starts (started_program.h), command 252
// on a DirectDraw image drawing onto the device's back buffer, a transition drawable made on the
// device stepping its work image to the end, and a DirectDraw screen made before any DirectDraw
// image. Pixels are compared as the surfaces hold them (both in the display's format).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "game/commands/command_args.h"
#include "game/commands/transition_commands.h"
#include "graphics/device/surface_sprites.h"
#include "graphics/surfaces/direct_draw_image.h"
#include "graphics/surfaces/direct_draw_screen.h"
#include "tests/game/app/started_program.h"

namespace gameapptest {
namespace SORAHANE_TEST_FILE {
namespace {

// The pixel at (x, y) of a DirectDraw surface, in its own format (at most 32 bits).
std::uint32_t PixelAt(IDirectDrawSurface7* surface, std::int32_t x, std::int32_t y) {
    DDSURFACEDESC2 desc = {};
    desc.dwSize = sizeof(desc);
    if (FAILED(surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr))) return 0xDEADBEEFu;
    const std::uint32_t bytes = desc.ddpfPixelFormat.dwRGBBitCount / 8;
    std::uint32_t value = 0;
    std::memcpy(&value, static_cast<const std::uint8_t*>(desc.lpSurface) + y * desc.lPitch + x * bytes, bytes);
    surface->Unlock(nullptr);
    return value;
}

DirectDrawImage* FilledImage(ScreenDevice& device, std::int32_t size, std::uint8_t red, std::uint8_t green,
                             std::uint8_t blue) {
    DirectDrawImage* image = nullptr;
    EXPECT_EQ(0, device.CreateDirectDrawImage(&image, size, size, 1));
    if (image) EXPECT_EQ(0, image->FillColour(red, green, blue));
    return image;
}

constexpr std::int32_t kCentreBox = 11;

TEST(ProgramTransitions, CommandOnADirectDrawImageDrawsOntoTheBackBuffer) {
    SavedStartupGlobals saved;
    StartedProgram program("TransitionsBackBuffer", 1);
    ASSERT_EQ(0, program.scripts);
    ScreenDevice& device = program.screen.Device();
    ASSERT_NE(nullptr, device.backSurface) << "a window presented from a DirectDraw back buffer";
    DirectDrawImage* picture = FilledImage(device, 32, 0xC0, 0x40, 0x20);
    ASSERT_NE(nullptr, picture);
    const std::uint32_t colour = PixelAt(picture->GetSurface(), 0, 0);

    const struct {
        const char* name;
        std::int32_t progress;
        bool centreDrawn;
        bool cornerDrawn;
    } rows[] = {
        {"nothing at progress 0", 0, false, false},
        {"a box grown from the centre half way", 128, true, false},
        {"the whole picture at the end", 256, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(0, device.ClearBackSurface());
        const std::uint32_t background = PixelAt(device.backSurface, 0, 0);
        ASSERT_NE(background, colour);
        std::uint32_t words[7] = {kCentreBox, 0, command_args::HandleWord<Surface>(picture),
                                  static_cast<std::uint32_t>(row.progress), 40, 20, 0};
        EXPECT_EQ(0u, CmdDrawTransition(words));
        EXPECT_EQ(row.centreDrawn ? colour : background, PixelAt(device.backSurface, 40 + 16, 20 + 16));
        EXPECT_EQ(row.cornerDrawn ? colour : background, PixelAt(device.backSurface, 40, 20));
        EXPECT_EQ(row.cornerDrawn ? colour : background, PixelAt(device.backSurface, 40 + 31, 20 + 31));
        EXPECT_EQ(background, PixelAt(device.backSurface, 39, 20)) << "nothing outside the picture";
    }
}

TEST(ProgramTransitions, ATransitionDrawableStepsItsWorkImageToTheTarget) {
    SavedStartupGlobals saved;
    StartedProgram program("TransitionsDrawable", 1);
    ASSERT_EQ(0, program.scripts);
    ScreenDevice& device = program.screen.Device();
    DirectDrawImage* work = FilledImage(device, 32, 0x00, 0x00, 0x00);
    DirectDrawImage* target = FilledImage(device, 32, 0x20, 0xA0, 0xE0);
    ASSERT_NE(nullptr, work);
    ASSERT_NE(nullptr, target);
    const std::uint32_t before = PixelAt(work->GetSurface(), 0, 0);
    const std::uint32_t after = PixelAt(target->GetSurface(), 0, 0);
    ASSERT_NE(before, after);

    TransitionSprite* sprite = nullptr;
    ASSERT_EQ(0, device.CreateTransitionSprite(&sprite, work, target, kCentreBox, 0, 0, 0));
    ASSERT_EQ(0, sprite->SetProgress(128));
    EXPECT_EQ(after, PixelAt(work->GetSurface(), 16, 16));
    EXPECT_EQ(before, PixelAt(work->GetSurface(), 0, 0));
    ASSERT_EQ(0, sprite->SetProgress(256));
    for (const POINT p : {POINT{0, 0}, POINT{31, 0}, POINT{16, 16}, POINT{0, 31}, POINT{31, 31}})
        EXPECT_EQ(after, PixelAt(work->GetSurface(), p.x, p.y)) << p.x << "," << p.y;
}

TEST(ProgramTransitions, ADirectDrawScreenIsMadeBeforeAnyDirectDrawImage) {
    SavedStartupGlobals saved;
    StartedProgram program("TransitionsScreenFirst", 1);
    ASSERT_EQ(0, program.scripts);
    DirectDrawScreen* screen = nullptr;
    EXPECT_EQ(0, program.screen.Device().CreateDirectDrawScreen(&screen, 64, 48, 32, 0));
    EXPECT_NE(nullptr, screen);
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace gameapptest
