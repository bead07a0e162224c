// The application's side of the script movies on a started game's window, with the stand-in
// movie DLLs that start-up loads: 0x9006 reaches the window movie, a paint with state 2 lets it
// repaint, a display change leaves it alone, leaving full screen and the exit delete it, and the
// settings sheet tries its volume.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "framework/movie/movie_open.h"
#include "framework/movie/window_movie.h"
#include "game/commands/movie_commands.h"
#include "game/dialogs/settings_applies.h"
#include "game/script/command_table.h"
#include "game/script/script_memory.h"
#include "tests/framework/plugin_test_files.h"
#include "tests/game/app/window_game.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/movie_stand_ins.h"
#include "tests/support/tmov_writer.h"
#include "tests/support/win_test_env.h"
#include "tools/content/content_files.h"

namespace gameapptest {
namespace {

using testsupport::MovieStandIn;

// A started game whose start-up loads the stand-in movie DLLs, with two movies in its folder.
struct MovieGame {
    WindowGame w;
    explicit MovieGame(const std::string& title, bool realDialogs = false)
        : w(title, [realDialogs](GameFolder& game, GameApp& app) {
              app.sources.startup.programFolder = plugintest::BinaryFolder();
              if (realDialogs) Application::UseGameDialogs(app.sources);
              app.Remake();
              testsupport::WriteFile(game.Game() + "m.mpg", testsupport::MakeTmov({}));
              testsupport::WriteFile(game.Game() + "paint.mpg",
                                     testsupport::MakeTmov({16, 8, 4, 40, tmov::kPaintsThroughDc, 0}));
          }) {
        m_names.Reset(m_text, sizeof m_text, false);
        MovieStandIn("DS_MOVIE.DLL").ClearLog();
    }
    ~MovieGame() { DeleteScriptMovies(); }
    Application& App() { return w.App(); }

    std::int32_t Command(int opcode, std::uint32_t a = 0, std::uint32_t b = 0) {
        std::uint32_t block[4] = {a, b, 0, 0};
        return static_cast<std::int32_t>(kCommandTable[opcode].handler(block));
    }
    // 632 of a window movie.
    std::int32_t OpenWindowMovie(const char* name) {
        std::strcpy(m_text, name);
        return Command(632, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(m_text)), 1);
    }

private:
    char m_text[32] = {};
    ScriptMemoryRegistration m_names;
};

TEST(GameMovies, TheWindowServicesAndPaintsTheWindowMovieAndLeavingFullScreenEndsIt) {
    MovieGame g("MovieWindow");
    Application& a = g.App();
    ASSERT_NE(nullptr, a.WindowMovieDll());
    const MovieStandIn dll("DS_MOVIE.DLL");
    ASSERT_EQ(0, g.OpenWindowMovie("paint.mpg"));
    ASSERT_EQ(0, g.Command(635));
    EXPECT_EQ(2, a.moviePlaying);

    // A paint with state 2: the movie repaints into the paint's device context.
    dll.ClearLog();
    HWND window = g.w.Window();
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    EXPECT_EQ(1, dll.Count("Repaint"));

    // The DLL's stop request comes through 0x9006.
    dll.QueueEvent(2);
    testsupport::PumpMessagesFor(200);
    EXPECT_EQ(1, dll.Count("Stop"));

    // A display change makes no call on the DLL.
    dll.ClearLog();
    SendMessageA(window, WM_DISPLAYCHANGE, 32, MAKELPARAM(800, 600));
    EXPECT_EQ("", dll.Log());

    a.OnFullScreenDeactivated();
    EXPECT_EQ(nullptr, ScriptWindowMovie());
    EXPECT_EQ(0, a.moviePlaying);
    EXPECT_EQ(0, dll.LiveMovies());
    EXPECT_EQ(-1, g.Command(635));
}

TEST(GameMovies, TheExitDeletesTheScriptMovies) {
    MovieGame g("MovieExit");
    ASSERT_EQ(0, g.OpenWindowMovie("m.mpg"));
    ASSERT_EQ(0, g.Command(635));
    EXPECT_EQ(1, g.App().moviePlaying);
    // The test's own reference keeps the DLL loaded past the application's end.
    HMODULE kept = LoadLibraryA(plugintest::BinaryFile("DS_MOVIE.DLL").c_str());
    ASSERT_NE(nullptr, kept);
    g.w.End();
    EXPECT_EQ(nullptr, ScriptWindowMovie());
    EXPECT_EQ(0, MovieStandIn("DS_MOVIE.DLL").LiveMovies());
    FreeLibrary(kept);
}

TEST(GameMovies, TheSettingsSheetTriesTheVolumeOnTheMovieAndPutsItBack) {
    MovieGame g("MovieVolume", true);
    ASSERT_EQ(0, g.OpenWindowMovie("m.mpg"));
    std::uint8_t* const block = g.App().AppCfg().bytes;
    block[SettingsOffsets::kLastPage] = 2;
    WriteInt32(block, SettingsOffsets::kMovieVolume, 200);
    const MovieStandIn dll("DS_MOVIE.DLL");
    dll.ClearLog();
    testsupport::DialogDriver driver;
    driver.Then([](HWND sheet) {
        testsupport::SetItemText(testsupport::CurrentPage(sheet), 1054, "100");
        testsupport::PressSheetButton(sheet, PSBTN_CANCEL);
        return true;
    });
    SendMessageA(g.w.Window(), WM_COMMAND, kCmdSettings, 0);
    ASSERT_EQ(1, driver.Opened());
    std::int32_t stored = 0;
    const std::string tried = "SetVolume(" + std::to_string(MovieVolumeToHundredthsDb(100, &stored)) + ")";
    const std::string back = "SetVolume(" + std::to_string(MovieVolumeToHundredthsDb(200, &stored)) + ")";
    const std::string log = dll.Log();
    const std::size_t first = log.find(tried);
    ASSERT_NE(std::string::npos, first) << log;
    EXPECT_NE(std::string::npos, log.find(back, first)) << log;
    EXPECT_EQ(200, ScriptWindowMovie()->Volume());
}

}  // namespace
}  // namespace gameapptest
