// The started program (tests/game/app/started_program.h) full screen in the 1280x1024 virtual
// desktop, changing the display mode through DirectDraw and drawing without a display canvas:
// the exclusive flip chain its start-up makes holds as many back buffers as the player's display
// choice (USER.CFG block 1 byte 12) asks for, and flips; the player's screen-mode menu going to
// a window and back makes the same chain again.
//
// The exclusive level ends the Wine process under qemu's i386 emulation: these tests are listed
// in tests/emulation_excluded_tests.txt.
#include <gtest/gtest.h>

#include <windows.h>
#include <ddraw.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/interfaces/settings_files.h"
#include "tests/game/app/started_program.h"
#include "tools/content/settings_file_writer.h"

namespace gameapptest {
namespace {

SIZE DesktopSize() { return SIZE{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

// The back buffers of a flip chain, counted through DirectDraw: each surface's next one in the
// chain (DDSCAPS_FLIP) until the walk comes back to the primary surface. -1 when the walk
// breaks or never comes back.
int CountBackBuffers(IDirectDrawSurface7* primary) {
    if (!primary) return -1;
    int count = 0;
    IDirectDrawSurface7* at = primary;
    at->AddRef();
    for (;;) {
        DDSCAPS2 caps = {};
        caps.dwCaps = DDSCAPS_FLIP;
        IDirectDrawSurface7* next = nullptr;
        const HRESULT found = at->GetAttachedSurface(&caps, &next);
        at->Release();
        if (FAILED(found) || !next) return -1;
        if (next == primary) {
            next->Release();
            return count;
        }
        DDSCAPS2 nextCaps = {};
        if (FAILED(next->GetCaps(&nextCaps)) || (nextCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) != 0 || ++count > 8) {
            next->Release();
            return -1;
        }
        at = next;
    }
}

// The colour of the surface's pixel at (x, y) in a 32-bit mode; ~0u when it cannot be read.
std::uint32_t ReadPixel(IDirectDrawSurface7* surface, int x, int y) {
    DDSURFACEDESC2 desc = {};
    desc.dwSize = sizeof(desc);
    if (FAILED(surface->Lock(nullptr, &desc, DDLOCK_READONLY | DDLOCK_WAIT, nullptr))) return ~0u;
    std::uint32_t value = ~0u;
    if (desc.ddpfPixelFormat.dwRGBBitCount == 32) {
        const auto* row = static_cast<const std::uint8_t*>(desc.lpSurface) + y * desc.lPitch;
        value = reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFF;
    }
    surface->Unlock(nullptr);
    return value;
}

// An 800x600 game the player starts full screen at 32 bits, the display mode changed through
// DirectDraw (APP_CFG bytes 154 and 156), with `displayChoice` as block 1 byte 12.
void FullScreenThroughDirectDraw(GameFolder& game, std::uint8_t displayChoice) {
    game.appSys[SettingsFiles::AppSys::kGameWidth] = 800 & 0xFF;
    game.appSys[SettingsFiles::AppSys::kGameWidth + 1] = 800 >> 8;
    game.appSys[SettingsFiles::AppSys::kGameHeight] = 600 & 0xFF;
    game.appSys[SettingsFiles::AppSys::kGameHeight + 1] = 600 >> 8;
    game.appSys[SettingsFiles::AppSys::kScreenModePolicy] = 2;
    game.user.blocks[1][0] = 1;
    game.user.blocks[1][1] = 32;
    game.user.blocks[0][kDisplayChoice] = displayChoice;
    std::vector<std::uint8_t> block = testsupport::DefaultAppCfgBlock();
    block[SettingsFiles::AppCfg::kFullScreenResolution] = 1;
    block[SettingsFiles::AppCfg::kDirectDrawResolution] = 2;
    CreateDirectoryA((game.Game() + "SAVEDATA").c_str(), nullptr);
    testsupport::WriteFile(game.Game() + "SAVEDATA\\APP_CFG.DAT", testsupport::BuildAppCfgFile(block));
}

TEST(ProgramFlipChain, TheDisplayChoiceSetsTheBackBufferCount) {
    ASSERT_EQ(1280, DesktopSize().cx) << "not in the 1280x1024 virtual desktop (scripts/env.sh)";
    const struct {
        const char* name;
        std::uint8_t displayChoice;
        int backBuffers;
        std::uint32_t colour;
    } rows[] = {
        {"double buffered", 0, 1, 0x336699},
        {"triple buffered", 1, 2, 0x996633},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        {
            SavedStartupGlobals saved;
            StartedProgram program(std::string("FlipChain") + (row.displayChoice ? "Triple" : "Double"), 1,
                                   [&row](GameFolder& game) { FullScreenThroughDirectDraw(game, row.displayChoice); });
            ASSERT_EQ(0, program.start);
            EXPECT_EQ(1, program.App().Settings().screenMode);
            EXPECT_EQ(800, DesktopSize().cx) << "the display mode is the game's";
            EXPECT_EQ(600, DesktopSize().cy);
            ScreenDevice& device = program.screen.Device();
            ASSERT_EQ(1, device.flipChain) << "an exclusive flip chain";
            EXPECT_EQ(row.displayChoice, device.tripleBuffer);
            EXPECT_EQ(row.backBuffers, CountBackBuffers(device.primarySurface));

            // The frame's present flips the chain: what the back surface held is shown, and the
            // frame clears the surface that is now behind it.
            ASSERT_NE(nullptr, device.backSurface);
            DDBLTFX fx = {};
            fx.dwSize = sizeof(fx);
            fx.dwFillColor = row.colour;
            ASSERT_EQ(DD_OK, device.backSurface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx));
            ASSERT_EQ(0, program.screen.PresentGdi());
            EXPECT_EQ(row.colour, ReadPixel(device.primarySurface, 400, 300));
            EXPECT_NE(row.colour, ReadPixel(device.backSurface, 400, 300));

            const HWND window = program.App().MainWindow().Handle();
            SendMessageA(window, WM_COMMAND, kCmdScreenMode, 0);
            ASSERT_EQ(2, program.App().Settings().screenMode) << "the menu's switch to a window";
            EXPECT_EQ(0, device.flipChain);
            EXPECT_EQ(1280, DesktopSize().cx);
            SendMessageA(window, WM_COMMAND, kCmdScreenMode, 0);
            ASSERT_EQ(1, program.App().Settings().screenMode) << "and back to full screen";
            EXPECT_EQ(800, DesktopSize().cx);
            ASSERT_EQ(1, device.flipChain);
            EXPECT_EQ(row.displayChoice, device.tripleBuffer);
            EXPECT_EQ(row.backBuffers, CountBackBuffers(device.primarySurface));
        }
        EXPECT_EQ(1280, DesktopSize().cx) << "the program's exit gives the desktop back";
        EXPECT_EQ(1024, DesktopSize().cy);
    }
}

}  // namespace
}  // namespace gameapptest
