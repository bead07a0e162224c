// The version dialog's report and the start-up log of a game started as SORAHANE.exe starts it:
// the program's own screen device, the game's dialogs, an in-memory DirectSound.
#include <gtest/gtest.h>

#include <windows.h>
#include <ddraw.h>

#include <cstdio>
#include <memory>
#include <string>

#include "framework/app/app_records.h"
#include "game/dialogs/information_dialog.h"
#include "graphics/screen/game_screen_device.h"
#include "tests/game/app/started_program.h"
#include "tests/game/app/window_game.h"
#include "tests/support/own_direct_draw.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/win_test_env.h"
#include "tools/content/content_files.h"
#include "tools/content/content_tool.h"

namespace gameapptest {
namespace {

struct ReportGame {
    SavedStartupGlobals saved;
    GameScreenDevice screen;
    std::unique_ptr<WindowGame> w;
    // `fullScreen`: full screen on the desktop as it is, where the device takes DirectDraw, with
    // the device given to the application. `enlarged`: APP_CFG lines of the enlarged drawing; with
    // them the game draws a display canvas, with the device given to the application. Otherwise a
    // window drawn through DirectDraw, with the device connected and the program folder set as
    // SORAHANE.exe does it.
    ReportGame(const std::string& title, bool fullScreen, const std::string& enlarged = std::string()) {
        w = std::make_unique<WindowGame>(title, [this, fullScreen, enlarged](GameFolder& game, GameApp& app) {
            game.user.blocks[0][14] = 1;  // the start-up log
            if (fullScreen) game.user.blocks[1][0] = 1;
            if (!enlarged.empty()) {
                game.user.blocks[0][kDisplayCanvas] = 1;
                game.user.blocks[0][kDirect3DDetail] = 0;  // the log's short Direct3D section
            }
            const bool given = fullScreen || !enlarged.empty();
            if (given) {
                CreateDirectoryA((game.Game() + "SAVEDATA").c_str(), nullptr);
                testsupport::WriteFile(game.Game() + "SAVEDATA\\APP_CFG.DAT",
                                       testsupport::BuildSettingsFromLines("appcfg", "@154 = 0\n" + enlarged));
            } else {
                // Drawn without a display canvas, onto the device's DirectDraw back buffer.
                game.user.blocks[0][kDisplayCanvas] = 0;
                game.user.blocks[0][kPresentationOption] = 1;
                // The test program's folder, where the build puts qmxgl.dll beside it.
                char path[MAX_PATH] = {};
                GetModuleFileNameA(nullptr, path, MAX_PATH);
                const std::string module = path;
                app.sources.startup.programFolder = module.substr(0, module.find_last_of('\\') + 1);
            }
            Application::UseGameDialogs(app.sources);
            app.Remake();
            if (given) app.app->SetScreenDevice(&screen, &screen);
            else app.app->ConnectGameScreen(screen);
        });
    }
    ~ReportGame() {
        w.reset();
        AttachCommandScreenDevice(nullptr);
    }
    Application& App() { return w->App(); }
    // The short and the detailed report of the version dialog.
    std::pair<std::string, std::string> Reports() {
        testsupport::DialogDriver driver;
        std::string brief, detailed;
        driver.ThenClose([&](HWND dialog) {
            brief = testsupport::ItemText(dialog, kInfoReport);
            CheckDlgButton(dialog, kInfoDetails, BST_CHECKED);
            testsupport::Click(dialog, kInfoDetails);
            detailed = testsupport::ItemText(dialog, kInfoReport);
        });
        SendMessageA(w->Window(), WM_COMMAND, kCmdVersion, 0);
        return {brief, detailed};
    }
    // The start-up log, read once the game has ended: the log is opened before the save folder
    // is known, so it lands in the current folder.
    std::string EndAndReadLog() {
        char folder[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, folder);
        const std::string path = std::string(folder) + "\\SYS_LOG.TXT";
        w->End();
        const std::vector<std::uint8_t> bytes = testsupport::ReadFile(path);
        DeleteFileA(path.c_str());
        return std::string(bytes.begin(), bytes.end());
    }
};

// The display's pixel format as DirectDraw itself gives it, apart from the device: bits per
// pixel, the red, green and blue bit counts and masks.
struct DisplayFormat {
    bool read = false;
    DDPIXELFORMAT format = {};
    DisplayFormat() {
        IDirectDraw7* draw = testsupport::MakeOwnDirectDraw();
        if (draw == nullptr) return;
        DDSURFACEDESC2 mode = {};
        mode.dwSize = sizeof(mode);
        read = SUCCEEDED(draw->GetDisplayMode(&mode));
        format = mode.ddpfPixelFormat;
        draw->Release();
    }
    static int Bits(DWORD mask) {
        int n = 0;
        for (; mask != 0; mask &= mask - 1) ++n;
        return n;
    }
    // "RGB888/00ff0000:0000ff00:000000ff", or spaced as the start-up log writes it.
    std::string Rgb(bool spaced) const {
        char text[96];
        std::snprintf(text, sizeof(text), spaced ? "RGB %d%d%d / %08lx:%08lx:%08lx" : "RGB%d%d%d/%08lx:%08lx:%08lx",
                      Bits(format.dwRBitMask), Bits(format.dwGBitMask), Bits(format.dwBBitMask),
                      format.dwRBitMask, format.dwGBitMask, format.dwBBitMask);
        return text;
    }
};

// The line of `text` that starts with `head`; "" when none does.
std::string LineOf(const std::string& text, const std::string& head) {
    const std::size_t at = text.find("\n" + head);
    if (at == std::string::npos) return std::string();
    const std::size_t end = text.find("\r\n", at + 1);
    return text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

// The version dialog's reports and the start-up log name the devices the started game uses.
void ExpectTheDevicesInTheReports(ReportGame& g) {
    ASSERT_NE(nullptr, g.App().Sound().DirectSound()) << "the in-memory DirectSound is in use";
    const DisplayFormat display;
    ASSERT_TRUE(display.read);
    const auto reports = g.Reports();
    const std::string& brief = reports.first;
    const std::string& detailed = reports.second;

    EXPECT_EQ("DirectSound     : 有効", LineOf(brief, "DirectSound     :"));
    EXPECT_EQ("DirectSound状態 : 有効", LineOf(detailed, "DirectSound状態 :"));
    // The short report names the first sound device of the output-device list, as the detailed
    // report does.
    const std::string card = LineOf(detailed, "サウンドカード  : ");
    ASSERT_NE("", card);
    EXPECT_EQ(card, LineOf(brief, "サウンドカード  : "));
    EXPECT_NE("サウンドカード  : 不明", card);

    // The display's pixel format, with its bit counts and masks.
    const std::string pixels = LineOf(detailed, "ピクセル情報      : ");
    EXPECT_NE(std::string::npos, pixels.find(std::to_string(display.format.dwRGBBitCount) + "bit")) << pixels;
    EXPECT_NE(std::string::npos, pixels.find(display.Rgb(false))) << pixels;
    const std::string log = g.EndAndReadLog();
    const std::string logPixels = LineOf(log, "Pixel         : ");
    EXPECT_NE(std::string::npos, logPixels.find(display.Rgb(true))) << logPixels;
}

TEST(ProgramReport, ShowsTheDevicesOfTheStartedGame) {
    ReportGame g("ReportDevices", true);
    ASSERT_EQ(0, g.w->start);
    ExpectTheDevicesInTheReports(g);
}

// The same reports of a game started in a window: no stretch of the canvas onto the desktop, so
// it also runs where the full-screen one cannot (see tests/emulation_excluded_tests.txt).
TEST(ProgramReport, ShowsTheDevicesOfAGameStartedInAWindow) {
    ReportGame g("ReportWindow", false);
    ASSERT_EQ(0, g.w->start);
    ExpectTheDevicesInTheReports(g);
}

// A windowed game that presents its display canvas through the Direct3D scaler (APP_CFG byte
// 160 = 3, byte 161: in a window too): its start-up log says whether the canvas goes into the
// texture's pixels directly, which the device-context setting (byte 164) turns off.
TEST(ProgramReport, TheStartUpLogSaysWhetherTheCanvasGoesIntoTheTextureDirectly) {
    const struct {
        const char* name;
        const char* lines;
        const char* expected;
    } rows[] = {
        {"direct", "@160 = 3\n@161 = 1\n@164 = 0\n", "DirectBlt     : Yes"},
        {"through a device context", "@160 = 3\n@161 = 1\n@164 = 1\n", "DirectBlt     : No "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ReportGame g(std::string("ReportDirect") + row.name[0], false, row.lines);
        ASSERT_EQ(0, g.w->start);
        const std::string log = g.EndAndReadLog();
        EXPECT_NE(std::string::npos, log.find("< Direct3D >\r\nTexture       : ")) << log;
        EXPECT_EQ(row.expected, LineOf(log, "DirectBlt     : ")) << log;
    }
}

}  // namespace
}  // namespace gameapptest
