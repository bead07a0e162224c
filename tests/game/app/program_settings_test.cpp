// The player's settings and the screen device's values as the started program uses them: a game
// started through the framework's whole start-up on its window, with the program's own screen
// device where the values come from the device, and script commands called as a script calls
// them.
#include <gtest/gtest.h>

#include <windows.h>
#include <ddraw.h>
#include <prsht.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "framework/input/mouse_device.h"
#include "framework/sound/sound_decoder_host.h"
#include "graphics/screen/game_screen_device.h"
#include "graphics/text/glyph_cache.h"
#include "scenario/text/game_part_group.h"
#include "scenario/tgs/tgs_frame.h"
#include "tests/game/app/window_game.h"
#include "tests/support/own_direct_draw.h"
#include "tests/support/command_harness.h"
#include "tests/support/dialog_driver.h"
#include "tools/content/content_files.h"
#include "tools/content/tob_writer.h"
#include "tools/content/content_tool.h"

namespace gameapptest {
namespace {

std::uint32_t Call(int opcode, std::initializer_list<std::int32_t> words) {
    testsupport::ArgBlock block;
    for (std::int32_t word : words) block.Int(word);
    return testsupport::CallCommand(opcode, block);
}

// A game started on the program's own screen device, as SORAHANE.exe starts it; full screen on
// the desktop as it is (no change of the display mode), where the device takes DirectDraw.
struct DeviceGame {
    GameScreenDevice screen;
    std::unique_ptr<WindowGame> w;
    explicit DeviceGame(const std::string& title) {
        w = std::make_unique<WindowGame>(title, [this](GameFolder& game, GameApp& app) {
            game.user.blocks[1][0] = 1;
            CreateDirectoryA((game.Game() + "SAVEDATA").c_str(), nullptr);
            testsupport::WriteFile(game.Game() + "SAVEDATA\\APP_CFG.DAT",
                                   testsupport::BuildSettingsFromLines("appcfg", "@154 = 0\n"));
            app.app->SetScreenDevice(&screen, &screen);
        });
    }
    ~DeviceGame() { w.reset(); }
    Application& App() { return w->App(); }
};

// What DirectDraw itself says of the primary display driver, asked apart from the device.
struct DriverCaps {
    bool read = false;
    DDCAPS caps = {};
    DriverCaps() {
        IDirectDraw7* draw = testsupport::MakeOwnDirectDraw();
        if (draw == nullptr) return;
        caps.dwSize = sizeof(caps);
        read = SUCCEEDED(draw->GetCaps(&caps, nullptr));
        draw->Release();
    }
};

TEST(ProgramSettings, SystemQueryReadsTheScreenDeviceOfTheStartedGame) {
    DeviceGame g("QueryDevice");
    ASSERT_EQ(0, g.w->start);
    ScreenDevice& device = g.screen.Device();
    ASSERT_NE(nullptr, device.DirectDraw()) << "full screen is set through DirectDraw";
    const DriverCaps driver;
    ASSERT_TRUE(driver.read);
    EXPECT_EQ(2u, Call(6, {22})) << "the normal cooperative level: the display mode stays";
    EXPECT_EQ((driver.caps.dwCaps & DDCAPS_NOHARDWARE) ? 0u : 1u, Call(6, {0}));
    EXPECT_EQ(driver.caps.dwVidMemTotal, Call(6, {15}));
    EXPECT_EQ(device.m_modeDepthMask, Call(6, {14}));
    EXPECT_EQ(0u, Call(6, {17})) << "no Direct3D device is made";
    // The VSync answers follow the device's mode as the frame timing sets it.
    g.screen.SetVSyncMode(2);
    EXPECT_EQ(1u, Call(6, {2}));
    EXPECT_EQ(0u, Call(6, {3})) << "a window holds no full-screen display mode";
    g.screen.SetVSyncMode(0);
    EXPECT_EQ(0u, Call(6, {2}));
}

TEST(ProgramSettings, GlyphCacheOptionReachesTheFontsMadeAfterIt) {
    const std::uint16_t saved = GlyphCacheDefaultCapacity;
    {
        WindowGame w("GlyphOption");
        ASSERT_EQ(0, w.start);
        EXPECT_EQ(0u, Call(4, {6, 300}));
        EXPECT_EQ(300u, GlyphCache().Capacity());
        EXPECT_EQ(300u, Call(5, {6}));
    }
    GlyphCacheDefaultCapacity = saved;
}

// Command 597: 0 and 1 set the whole-file decoding; above 1 the player's own choice (USER.CFG
// block 1 byte 22) comes back.
TEST(ProgramSettings, DecoderOptionAboveOneRestoresThePlayersChoice) {
    const struct {
        std::uint8_t player;
        std::int32_t first;
        std::int32_t second;
        bool wholeFile;
    } rows[] = {
        {1, 0, 2, true}, {1, 0, 7, true}, {0, 1, 2, false}, {1, 1, 0, false}, {0, 0, 1, true},
    };
    int serial = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(serial);
        WindowGame w("WholeFile" + std::to_string(serial++),
                     [&row](GameFolder& game, GameApp&) { game.user.blocks[0][22] = row.player; });
        ASSERT_EQ(0, w.start);
        EXPECT_EQ(row.player != 0, w.App().SoundDecoders().WholeFile()) << "as the start-up applied it";
        EXPECT_EQ(0u, Call(597, {row.first}));
        EXPECT_EQ(row.first != 0, w.App().SoundDecoders().WholeFile());
        EXPECT_EQ(0u, Call(597, {row.second}));
        EXPECT_EQ(row.wholeFile, w.App().SoundDecoders().WholeFile());
    }
}

// A started game with the game's own dialogs and a running script engine.
struct SheetGame {
    WindowGame w;
    explicit SheetGame(const std::string& title)
        : w(title, [](GameFolder& game, GameApp& app) {
              game.WriteModule("MAIN", "stop\nret\n");
              Application::UseGameDialogs(app.sources);
              app.Remake();
          }) {
        EXPECT_EQ(0, w.App().StartScripts());
    }
    Application& App() { return w.App(); }
    // Opens 入力・その他設定 from the menu, sets the history pages and the hint delay on the
    // other page and presses OK (or Cancel).
    void ChangeInTheSheet(const char* historyPages, const char* hintDelay, bool ok) {
        testsupport::DialogDriver driver;
        driver.Then([&](HWND sheet) {
            testsupport::SelectSheetPage(sheet, 2);
            HWND other = testsupport::CurrentPage(sheet);
            testsupport::SetItemText(other, 1056, historyPages);
            testsupport::SetItemText(other, 1055, hintDelay);
            testsupport::PressSheetButton(sheet, ok ? PSBTN_OK : PSBTN_CANCEL);
            return true;
        });
        SendMessageA(w.Window(), WM_COMMAND, kCmdSettings, 0);
        EXPECT_EQ(1, driver.Opened());
    }
};

// Command 12 "only after the sheet", clearing the mark, with the history: its result is the mark.
std::uint32_t ApplyHistoryAfterTheSheet() { return Call(12, {1, 1, -1, 0, 0, 0, 1}); }

TEST(ProgramSettings, SheetChangesReachTheRunningGame) {
    SheetGame g("SheetReaches");
    Application& a = g.App();
    SettingsHistory& history = *a.Engine()->SettingsServices().history;
    const std::uint32_t pagesBefore = history.Pages();
    ASSERT_NE(21u, pagesBefore);
    EXPECT_EQ(0u, ApplyHistoryAfterTheSheet()) << "no sheet yet";
    EXPECT_EQ(pagesBefore, history.Pages());

    g.ChangeInTheSheet("20", "1230", true);
    EXPECT_EQ(1, a.settingsChanged);
    // The part group's hints take the new delay as the sheet closes.
    EXPECT_EQ(1230u, a.PartGroup().TooltipDelay());
    EXPECT_EQ(a.AppCfg().bytes[16] != 0, a.PartGroup().TooltipEnabled());
    // The next settings operation sees the mark, applies the history size and clears the mark.
    EXPECT_EQ(1u, ApplyHistoryAfterTheSheet());
    EXPECT_EQ(21u, history.Pages());
    EXPECT_EQ(0, a.settingsChanged);
    EXPECT_EQ(0u, ApplyHistoryAfterTheSheet());

    // Cancel applies nothing and sets no mark.
    g.ChangeInTheSheet("5", "500", false);
    EXPECT_EQ(0, a.settingsChanged);
    EXPECT_EQ(1230u, a.PartGroup().TooltipDelay());
    EXPECT_EQ(0u, ApplyHistoryAfterTheSheet());
    EXPECT_EQ(21u, history.Pages());
}

// With a TGS frame the frame takes the settings: its history follows the sheet.
TEST(ProgramSettings, SheetChangesReachTheTgsFrame) {
    SheetGame g("SheetReachesFrame");
    Application& a = g.App();
    ASSERT_EQ(0u, Call(791, {0, 0, 0})) << "the frame is made";
    TgsFrame* const frame = TgsFrame::Current();
    ASSERT_NE(nullptr, frame);
    EXPECT_EQ(0u, ApplyHistoryAfterTheSheet());
    ASSERT_NE(8, frame->History().Capacity());
    g.ChangeInTheSheet("7", "1230", true);
    EXPECT_EQ(1u, ApplyHistoryAfterTheSheet());
    EXPECT_EQ(8, frame->History().Capacity());
    EXPECT_EQ(0, a.settingsChanged);
    EXPECT_EQ(0u, ApplyHistoryAfterTheSheet());
    EXPECT_EQ(0u, Call(792, {}));
}

// Ending the session saves what the save-variable-groups command saves: with a TGS frame, its
// text log too.
TEST(ProgramSettings, EndingTheSessionWritesTheFramesTextLog) {
    SheetGame g("EndSessionFrame");
    Application& a = g.App();
    const std::string textLog = std::string(a.SaveFolder()) + "TEXT_LOG.DAT";
    const std::vector<std::uint8_t> log = testsupport::TextLogFile({{"START", 8, {0x08}, 2, {0x02}}}, false);
    testsupport::WriteFile(textLog, log);
    testsupport::WriteFile(g.w.game.Game() + "SCRIPT\\TGS_INIT.DAT", testsupport::TgsInitFile({{"START", 8, 2}}));
    ASSERT_EQ(0u, Call(791, {0, 0, 0}));
    DeleteFileA(textLog.c_str());
    EXPECT_EQ(1, SendMessageA(g.w.Window(), WM_QUERYENDSESSION, 0, 0));
    EXPECT_EQ(log, testsupport::ReadFile(textLog)) << "the frame's read flags, written back";
    EXPECT_EQ(0u, Call(792, {}));
}

// The application hides and shows the pointer through its window thread.
TEST(ProgramSettings, ApplicationShowsAndHidesThePointer) {
    WindowGame w("ShowCursorApp");
    ASSERT_EQ(0, w.start);
    MouseDevice* const mouse = w.App().Input().Mouse();
    ASSERT_NE(nullptr, mouse);
    w.App().ShowCursor(false);
    EXPECT_FALSE(mouse->PointerWanted());
    EXPECT_FALSE(mouse->SystemCursorShown());
    w.App().ShowCursor(true);
    EXPECT_TRUE(mouse->PointerWanted());
    EXPECT_TRUE(mouse->SystemCursorShown());
}

}  // namespace
}  // namespace gameapptest
