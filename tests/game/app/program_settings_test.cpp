// The player's settings and the screen device's values as the started program uses them: a game
// started through the framework's whole start-up on its window, with the program's own screen
// device where the values come from the device, and script commands called as a script calls
// them.
#include <gtest/gtest.h>

#include <windows.h>
#include <ddraw.h>
#include <prsht.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <string>

#include "framework/input/mouse_device.h"
#include "framework/sound/sound_decoder_host.h"
#include "game/interfaces/settings_files.h"
#include "graphics/screen/game_screen_device.h"
#include "graphics/text/antialias_font.h"
#include "graphics/text/default_font.h"
#include "graphics/text/glyph_cache.h"
#include "scenario/text/game_part_group.h"
#include "scenario/text/text_window_part.h"
#include "scenario/ui/list_part.h"
#include "scenario/tgs/tgs_frame.h"
#include "tests/game/app/started_program.h"
#include "tests/game/app/window_game.h"
#include "tests/game/script/script_game.h"
#include "tests/support/own_direct_draw.h"
#include "tests/support/command_harness.h"
#include "tests/support/dialog_driver.h"
#include "tools/content/content_files.h"
#include "tools/content/tob_writer.h"
#include "tools/content/content_tool.h"

namespace gameapptest {
namespace SORAHANE_TEST_FILE {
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

// The same query on a game started in a window as SORAHANE.exe starts it: no screen-sized
// window, so it also runs where the full-screen one cannot (see
// tests/emulation_excluded_tests.txt). The VSync answer follows the player's VSync choice
// (USER.CFG block 3) as the start-up's frame timing applies it.
TEST(ProgramSettings, SystemQueryReadsTheScreenDeviceOfAGameStartedInAWindow) {
    const DriverCaps driver;
    ASSERT_TRUE(driver.read);
    const bool hardware = (driver.caps.dwCaps & DDCAPS_NOHARDWARE) == 0;
    const struct {
        std::uint8_t choice;
        std::uint32_t waits;
    } rows[] = {{2, hardware ? 1u : 0u}, {1, 0u}};
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.choice));
        SavedStartupGlobals saved;
        StartedProgram program("QueryWindow" + std::to_string(row.choice), 1, [&row](GameFolder& game) {
            game.user.blocks[2][SettingsFiles::Block3::kVSync] = row.choice;
        });
        ASSERT_EQ(0, program.start);
        ScreenDevice& device = program.screen.Device();
        ASSERT_NE(nullptr, device.DirectDraw()) << "the window is drawn through DirectDraw";
        EXPECT_EQ(2u, Call(6, {22})) << "the normal cooperative level";
        EXPECT_EQ(hardware ? 1u : 0u, Call(6, {0}));
        EXPECT_EQ(driver.caps.dwVidMemTotal, Call(6, {15}));
        EXPECT_EQ(device.m_modeDepthMask, Call(6, {14}));
        EXPECT_EQ(0u, Call(6, {17})) << "no Direct3D device is made";
        EXPECT_EQ(row.waits, Call(6, {2}));
        EXPECT_EQ(0u, Call(6, {3})) << "a window holds no full-screen display mode";
    }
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

std::string ProgramFolder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string module = path;
    return module.substr(0, module.find_last_of('\\') + 1);
}

// A started game with the game's own dialogs and a running script engine. With `ownScreen` the
// program's own screen device and pixel operations are connected as SORAHANE.exe connects them; `variables` number
// variables are given to the scripts.
struct SheetGame {
    GameScreenDevice screen;
    WindowGame w;
    explicit SheetGame(const std::string& title, const std::string& main = "stop\nret\n", bool ownScreen = false,
                       std::uint32_t variables = 0)
        : w(title, [&](GameFolder& game, GameApp& app) {
              game.WriteModule("MAIN", main);
              testsupport::SobUserVar vars;
              for (std::uint32_t n = 0; n < variables; ++n) vars.AddNumber(0);
              if (variables > 0) testsupport::WriteFile(game.Game() + "SCRIPT\\USER_VAR.SOB", vars.Bytes());
              Application::UseGameDialogs(app.sources);
              // The program folder is the test program's, where the build puts qmxgl.dll as the
              // game ships it beside SORAHANE.exe.
              if (ownScreen) app.sources.startup.programFolder = ProgramFolder();
              app.Remake();
              if (ownScreen) app.app->ConnectGameScreen(screen);
          }) {
        EXPECT_EQ(0, w.App().StartScripts());
    }
    ~SheetGame() {
        w.End();
        AttachCommandScreenDevice(nullptr);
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

// A SOB script without a TGS frame makes a text window, a SOB message window, a list and two
// anti-aliased fonts (the second the global text font), writes the message settings as a game's
// own settings screen does (command 8), and applies them with command 12 only after the sheet:
// before the player accepts the sheet nothing changes; after it the parts and fonts follow.
TEST(ProgramSettings, CommandTwelveAppliesTheSettingsToTheScriptsPartsAndFonts) {
    SavedStartupGlobals saved;
    const char* const main =
        "cmd cmd:239, screenArgs, bindArgs\n"
        "cmd cmd:702, bindArgs, var:3\n"
        "cmd cmd:168, fontA, winArgs+16\n"
        "copy winArgs+16, listArgs+20\n"
        "copy winArgs+16, before+16\n"
        "copy winArgs+16, after+16\n"
        "cmd cmd:168, fontB, sobArgs+16\n"
        "copy sobArgs+16, defaultArgs\n"
        "cmd cmd:170, defaultArgs, var:3\n"
        "cmd cmd:696, winArgs, before+8\n"
        "copy before+8, after+8\n"
        "cmd cmd:697, sobArgs, sobOnly+8\n"
        "cmd cmd:698, listArgs, before+12\n"
        "copy before+12, after+12\n"
        "cmd cmd:8, listOption, var:3\n"
        "cmd cmd:8, face, var:3\n"
        "cmd cmd:8, level, var:3\n"
        "cmd cmd:8, shadow, var:3\n"
        "cmd cmd:8, decoration, var:3\n"
        "cmd cmd:8, bold, var:3\n"
        "cmd cmd:8, frameMode, var:3\n"
        "cmd cmd:8, opacity, var:3\n"
        "cmd cmd:8, colour, var:3\n"
        "cmd cmd:12, before, var:0\n"
        "stop\n"
        "cmd cmd:12, after, var:1\n"
        "cmd cmd:12, sobOnly, var:2\n"
        "stop\n"
        "ret\n"
        ".data\n"
        "screenArgs: .word 640, 480, 32, 1\n"
        "bindArgs: .word 0\n"
        "fontA: .word arial, 20\n"
        "fontB: .word arial, 16\n"
        "defaultArgs: .word 0\n"
        "winArgs: .word 10, 10, 300, 100, 0, -1, 0, 0, 0, 0\n"
        "sobArgs: .word 10, 200, 300, 100, 0, -1, 0, 0, 0, 0\n"
        "listArgs: .word 10, 400, 200, 24, 4, 0, 0\n"
        // only after the sheet, clear the mark, window, list, font, apply to the font and history
        "before: .word 1, 0, 0, 0, 0, 1, 1\n"
        "after: .word 1, 1, 0, 0, 0, 1, 1\n"
        // always, the SOB message window and the global text font
        "sobOnly: .word 0, 0, 0, 0, 0, 1, 0\n"
        "listOption: .word 0, 1, 0\n"
        "face: .word 2, 0, courier\n"
        "level: .word 2, 1, 0\n"
        "shadow: .word 2, 2, 1\n"
        "decoration: .word 2, 3, 2\n"
        "bold: .word 2, 4, 1\n"
        "frameMode: .word 2, 6, 0\n"
        "opacity: .word 2, 7, 0x60\n"
        "colour: .word 2, 8, 0x123456\n"
        "arial: .text \"Arial\"\n"
        "courier: .text \"Courier New\"\n";
    SheetGame g("SettingsToParts", main, true, 4);
    Application& a = g.App();
    ScriptEngine& engine = *a.Engine();
    ASSERT_EQ(kStepYielded, engine.Step());
    std::map<std::int32_t, UiPart*> parts;
    for (UiPart* part : a.Panel().Parts()) parts[part->TypeCode()] = part;
    ASSERT_EQ(3u, parts.size()) << "the window, the SOB message window and the list are made";
    auto* const window = static_cast<TextWindowPart*>(parts[5]);
    auto* const sobWindow = static_cast<TextWindowPart*>(parts[111]);
    auto* const list = static_cast<ListPart*>(parts[6]);
    Font* const given = window->GetFont();
    Font* const global = sobWindow->GetFont();
    ASSERT_NE(nullptr, given);
    ASSERT_EQ(DefaultFont, global);
    EXPECT_EQ(0, gametest::NumberOf(engine, 0)) << "no sheet yet";
    EXPECT_NE(0x60, window->BackgroundAlpha());
    EXPECT_NE(0x123456u, window->BackgroundColour());
    EXPECT_NE(0x123456u, list->StyleColour());
    EXPECT_TRUE(list->MarkRead());
    EXPECT_STREQ("Arial", given->logFont.lfFaceName);

    g.ChangeInTheSheet("20", "1230", true);
    ASSERT_EQ(kStepYielded, engine.Step());
    EXPECT_EQ(1, gametest::NumberOf(engine, 1)) << "the sheet's mark";
    EXPECT_EQ(0, gametest::NumberOf(engine, 2)) << "cleared by the call before";
    EXPECT_EQ(0, a.settingsChanged);
    EXPECT_EQ(21u, engine.SettingsServices().history->Pages());
    for (TextWindowPart* shown : {window, sobWindow}) {
        EXPECT_EQ(0x123456u, shown->BackgroundColour());
        EXPECT_EQ(0x60, shown->BackgroundAlpha());
    }
    EXPECT_EQ(0x123456u, list->StyleColour());
    EXPECT_EQ(0x60, list->StyleAlpha());
    EXPECT_FALSE(list->OverlayMode());
    EXPECT_FALSE(list->MarkRead()) << "the list option";
    const struct {
        Font* font;
        LONG height;
    } fonts[] = {{given, -20}, {global, -16}};
    for (const auto& f : fonts) {
        EXPECT_STREQ("Courier New", f.font->logFont.lfFaceName);
        EXPECT_EQ(FW_BOLD, f.font->logFont.lfWeight);
        EXPECT_EQ(f.height, f.font->logFont.lfHeight) << "the size stays";
        EXPECT_EQ(0, f.font->level);
        EXPECT_EQ(2, f.font->effect) << "byte 70's decoration";
        EXPECT_EQ(1, static_cast<AntialiasFont*>(f.font)->outlineWidth) << "byte 69 sizes it";
        EXPECT_EQ(2, f.font->effectOffsetX) << "the fixed offsets";
        EXPECT_EQ(2, f.font->effectOffsetY);
    }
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
}  // namespace SORAHANE_TEST_FILE
}  // namespace gameapptest
