// The screen settings as the started program (started_program.h) applies them: the probe asked
// before a switch to full screen, and the settings sheet's enlarged-drawing choices reaching the
// program's screen device.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <vector>

#include "game/interfaces/settings_files.h"
#include "tests/game/app/started_program.h"
#include "tools/content/settings_file_writer.h"

namespace gameapptest {
namespace {

// The probe that command 13 and the screen-mode menu ask before a switch, on the monitors the
// started program enumerated: with full screen on the desktop as it is (APP_CFG byte 154 = 0)
// only the desktop's own depth can be shown.
TEST(ProgramScreenSettings, AFullScreenDepthTheDesktopCannotShowIsRefused) {
    SavedStartupGlobals saved;
    StartedProgram program("ProbeDesktop", 1, [](GameFolder& game) {
        std::vector<std::uint8_t> block = testsupport::DefaultAppCfgBlock();
        block[SettingsFiles::AppCfg::kFullScreenResolution] = 0;
        CreateDirectoryA((game.Game() + "SAVEDATA").c_str(), nullptr);
        testsupport::WriteFile(game.Game() + "SAVEDATA\\APP_CFG.DAT", testsupport::BuildAppCfgFile(block));
    });
    ASSERT_EQ(0, program.start);
    Application& a = program.App();
    HDC screen = GetDC(nullptr);
    const std::uint8_t desktop = static_cast<std::uint8_t>(GetDeviceCaps(screen, BITSPIXEL));
    ReleaseDC(nullptr, screen);
    const std::uint8_t other = desktop == 16 ? 32 : 16;
    const HWND window = a.MainWindow().Handle();
    EXPECT_EQ(0, a.ProbeScreenMode(window, 0));
    EXPECT_EQ(0, a.ProbeScreenMode(window, desktop));
    EXPECT_NE(0, a.ProbeScreenMode(window, other));
}

// The settings sheet hands the enlarged-drawing choices to the application, which passes them to
// the program's screen device at once.
TEST(ProgramScreenSettings, EnlargedDrawingChoicesReachTheDeviceAtOnce) {
    SavedStartupGlobals saved;
    StartedProgram program("EnlargedDrawing", 1);
    ASSERT_EQ(0, program.start);
    ScreenDevice& device = program.screen.Device();
    const struct {
        std::uint8_t method;
        std::uint8_t flags[4];
    } rows[] = {{2, {1, 0, 1, 0}}, {3, {0, 1, 0, 1}}, {1, {0, 0, 0, 0}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.method));
        program.App().ApplyEnlargedDrawing(row.method, row.flags);
        EXPECT_EQ(row.method, device.hardwareCanvasMode);
        EXPECT_EQ(row.flags[0], device.windowedHardwareCanvas);
        EXPECT_EQ(row.flags[1], device.powerOfTwoTextures);
        EXPECT_EQ(row.flags[2], device.smoothScaling);
        EXPECT_EQ(row.flags[3], device.transferThroughDc);
        EXPECT_EQ(row.method, program.screen.EnlargedDrawingMethod());
    }
}

}  // namespace
}  // namespace gameapptest
