// The movie commands (632-651) on the stand-in movie DLLs with the real movie classes, a screen
// device with DirectDraw and a display canvas: which kind 632 makes and where it goes, one movie
// at a time, the dispatch of every command with no movie and with each kind (as a SOB program),
// the conversions, the window-movie state, the sprite movie as a sprite, the device's end, and
// the window thread servicing the window movie while a game thread drives it.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <new>
#include <string>
#include <vector>

#include "framework/movie/window_movie.h"
#include "graphics/device/primitive_sprites.h"
#include "graphics/movie/prim_movie.h"
#include "graphics/movie/sprite_movie.h"
#include "graphics/sprites/fill_rect_sprite.h"
#include "graphics/sprites/sprite_list.h"
#include "tests/game/commands/movie_command_fixture.h"
#include "tests/graphics/poisoning_delete.h"

namespace movietest {
namespace {

using testsupport::MovieStandIn;

constexpr std::int32_t kDllInvalidArgument = static_cast<std::int32_t>(0x80070057);

TEST_F(MovieCommandTest, OpenMakesTheKindThatTheWindowFlagAndTheDisplaySettingAsk) {
    // Window movie: w1 != 0, whatever the display setting.
    m_port.spriteMovies = true;
    ASSERT_EQ(0, Open("m.mpg", true));
    ASSERT_NE(nullptr, ScriptWindowMovie());
    EXPECT_TRUE(ScriptWindowMovie()->IsOpen());
    EXPECT_EQ(nullptr, ScriptSpriteMovie());
    EXPECT_EQ(nullptr, ScriptPrimMovie());
    EXPECT_EQ(0, Call(kSpriteMovie));

    // Sprite movie: hidden, in the display canvas's list after the drawables of its priority,
    // and a sprite of the device's sprite table.
    FillRectSprite* other = nullptr;
    ASSERT_EQ(0, m_device.CreateFillRectSprite(&other, 0, 0, 0xFF00FF00u, 4, 4));
    ASSERT_EQ(0, DisplayList().Add(other, 5, 0));
    ASSERT_EQ(0, Open("m.mpg", false, 5));
    SpriteMovie* const sprite = ScriptSpriteMovie();
    ASSERT_NE(nullptr, sprite);
    EXPECT_EQ(nullptr, ScriptWindowMovie());
    EXPECT_FALSE(sprite->IsVisible());
    std::vector<Drawable*> order;
    DisplayList().WalkFromHead([&](SpriteListNode& node) { order.push_back(node.drawable); });
    EXPECT_EQ((std::vector<Drawable*>{other, sprite}), order);
    EXPECT_EQ(5u, DisplayList().Find(sprite)->priority);
    EXPECT_EQ(static_cast<std::int32_t>(WordOf(static_cast<Drawable*>(sprite))), Call(kSpriteMovie));
    EXPECT_EQ(sprite, m_device.FindSpriteDrawable(WordOf(static_cast<Drawable*>(sprite))));

    // Primitive movie: disabled, in the drawing list at 0 after what is there.
    ColourRectSprite* rect = nullptr;
    ASSERT_EQ(0, m_device.CreateColourRect(&rect, 4, 4, 0xFF0000FFu, 0, 0));
    ASSERT_EQ(0, m_device.DrawingList().InsertAfterEquals(rect, 0, 0));
    m_port.spriteMovies = false;
    ASSERT_EQ(0, Open("m.mpg", false, 5));
    PrimMovie* const prim = ScriptPrimMovie();
    ASSERT_NE(nullptr, prim);
    EXPECT_EQ(nullptr, ScriptSpriteMovie());
    EXPECT_FALSE(prim->IsEnabled());
    std::vector<std::pair<DeviceDrawable*, std::uint32_t>> drawn;
    m_device.DrawingList().ForEach(
        [&](DeviceDrawable* d, std::uint32_t priority, std::uint8_t) { drawn.emplace_back(d, priority); });
    ASSERT_EQ(2u, drawn.size());
    EXPECT_EQ(rect, drawn[0].first);
    EXPECT_EQ(prim, drawn[1].first);
    EXPECT_EQ(0u, drawn[1].second);
    EXPECT_EQ(0, Call(kSpriteMovie));
}

TEST_F(MovieCommandTest, ASecondOpenDeletesTheFirstWhateverItsKind) {
    // Each kind followed by each kind: the first's DLL object is gone, only the second is set.
    for (int first = 1; first <= 3; ++first) {
        for (int second = 1; second <= 3; ++second) {
            ASSERT_EQ(0, OpenKind(first));
            Drawable* const firstSprite = ScriptSpriteMovie();
            ASSERT_EQ(0, OpenKind(second));
            if (first != second) EXPECT_EQ(0, MovieStandIn(DllOfKind(first)).LiveMovies()) << first << "→" << second;
            EXPECT_EQ(1, MovieStandIn(DllOfKind(second)).LiveMovies()) << first << "→" << second;
            EXPECT_EQ(second == 1, ScriptPrimMovie() != nullptr);
            EXPECT_EQ(second == 2, ScriptSpriteMovie() != nullptr);
            EXPECT_EQ(second == 3, ScriptWindowMovie() != nullptr);
            if (firstSprite && firstSprite != ScriptSpriteMovie()) {
                EXPECT_EQ(nullptr, m_device.FindSpriteDrawable(WordOf(firstSprite))) << "left the sprite table";
            }
            EXPECT_EQ(second == 2 ? 1 : 0, DisplayList().Count());
        }
    }
    EXPECT_EQ(0, Call(kClose));
    for (int kind = 1; kind <= 3; ++kind) EXPECT_EQ(0, MovieStandIn(DllOfKind(kind)).LiveMovies());
    EXPECT_EQ(0, m_device.SpriteCount());
    EXPECT_EQ(0, DisplayList().Count());
}

TEST_F(MovieCommandTest, AMissingFileKeepsTheUnopenedMovieAndPlayAnswersMinusOne) {
    for (int kind = 1; kind <= 3; ++kind) {
        EXPECT_EQ(4, OpenKind(kind, "none.mpg")) << kind;
        EXPECT_EQ(kind == 1, ScriptPrimMovie() != nullptr);
        EXPECT_EQ(kind == 2, ScriptSpriteMovie() != nullptr);
        EXPECT_EQ(kind == 3, ScriptWindowMovie() != nullptr);
        EXPECT_EQ(-1, Call(kPlay)) << kind;
        EXPECT_EQ(0, m_port.state);
    }
    // The DLL refusing the movie gives its code too.
    WriteMovie("refused.mpg", {16, 8, 4, 40, 0, 1});
    EXPECT_EQ(6, OpenKind(3, "refused.mpg"));
    // A name that is no script text is no name.
    m_port.spriteMovies = false;
    EXPECT_EQ(2, Call(kOpen, {0x10, 0, 0}));
}

TEST_F(MovieCommandTest, AFailedAllocationAnswersEightAndLeavesNoMovie) {
    ASSERT_EQ(0, OpenKind(3));
    g_movieAllocationProbe = [] { throw std::bad_alloc(); };
    for (int kind = 1; kind <= 3; ++kind) {
        EXPECT_EQ(8, OpenKind(kind)) << kind;
        EXPECT_EQ(nullptr, ScriptPrimMovie());
        EXPECT_EQ(nullptr, ScriptSpriteMovie());
        EXPECT_EQ(nullptr, ScriptWindowMovie());
    }
    EXPECT_EQ(0, MovieStandIn("DS_MOVIE.DLL").LiveMovies()) << "the movie before went first";
    EXPECT_EQ(-1, Call(kPlay));
}

// Every dispatched command as one SOB program, with no movie and with each kind.
TEST_F(MovieCommandTest, EveryCommandReachesTheCurrentKindOrAnswersItsNoMovieValue) {
    struct Step {
        int opcode;
        std::vector<std::string> words;
        std::int32_t none, prim, sprite, window;
    };
    const std::vector<Step> steps = {
        {kLoop, {"1"}, 0, 0, 0, 0},
        {kPlay, {}, -1, 0, 0, 0},
        {kPause, {}, -1, 0, 0, 0},
        {kResume, {}, -1, 0, 0, 0},
        {kRect, {"1", "2", "11", "12"}, -1, 0, 0, 0},
        {kPosition, {}, 0, 0, 0, 0},
        {kWidth, {}, 0, 16, 16, 16},
        {kHeight, {}, 0, 8, 8, 8},
        {kSeek, {"40"}, -1, 0, 0, 0},
        {kDuration, {}, 0, 160, 160, 160},
        {kState, {}, 0, 1, 1, 1},
        {kVolume, {"128"}, -1, 0, 0, 0},
        {kControl18, {}, 2, 2, 2, 0},
        {kControl19, {"7"}, 2, 2, 2, 0},
        {kRate, {"0xFFFF0000"}, -1, 0, 0, 0},
        {kFixedParam, {"0xFFFF0000"}, -1, 0, 0, 0},
        {kStop, {}, -1, 0, 0, 0},
    };
    for (int kind = 0; kind <= 3; ++kind) {
        SCOPED_TRACE(kind);
        Call(kClose);
        for (const char* dll : {"DS_SPRITE.DLL", "DS_PRIM.DLL", "DS_MOVIE.DLL"}) MovieStandIn(dll).ClearLog();
        m_port.spriteMovies = kind == 2;
        commandtest::CallProgram program;
        if (kind != 0) program.Call(kOpen, {program.Text("m.mpg"), kind == 3 ? "1" : "0", "0"}, "var:20");
        for (std::size_t i = 0; i < steps.size(); ++i)
            program.Call(steps[i].opcode, steps[i].words, "var:" + std::to_string(i));
        ASSERT_EQ(kStepEnded, m_run.Run(program));
        if (kind != 0) ASSERT_EQ(0, m_run.Var(20));
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const Step& s = steps[i];
            const std::int32_t expected = kind == 0 ? s.none : kind == 1 ? s.prim : kind == 2 ? s.sprite : s.window;
            EXPECT_EQ(expected, m_run.Var(static_cast<std::uint32_t>(i))) << "opcode " << s.opcode;
        }
        if (kind == 0) continue;
        const std::string log = MovieStandIn(DllOfKind(kind)).Log();
        for (const char* call : {"SetPosition(400000)", "SetVolume(-636)", "SetRate(-1)", "SetFixedParam(65535)"})
            EXPECT_NE(std::string::npos, log.find(call)) << call << " in\n" << log;
        EXPECT_EQ(kind == 3, log.find("Control19(7)") != std::string::npos);
        if (kind == 1) {
            EXPECT_FALSE(ScriptPrimMovie()->IsEnabled()) << "stopped: disabled";
            RECT bounds;
            ASSERT_TRUE(ScriptPrimMovie()->GetBounds(&bounds));
            EXPECT_EQ("1,2,11,12", RectText(bounds)) << "placed by 639";
        }
        if (kind == 2) {
            EXPECT_FALSE(ScriptSpriteMovie()->IsVisible()) << "stopped: hidden";
            EXPECT_EQ("1,2,11,12", RectText(ScriptSpriteMovie()->BoundsRef())) << "placed by 639";
        }
        if (kind == 3) EXPECT_EQ("1,2,11,12", RectText(ScriptWindowMovie()->VideoRect()));
    }
}

TEST_F(MovieCommandTest, ConversionsKeepSixtyFourBitsAndTheSign) {
    for (int kind = 1; kind <= 3; ++kind) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(0, OpenKind(kind, "long.mpg"));
        const MovieStandIn dll(DllOfKind(kind));
        ASSERT_EQ(0, Call(kPlay));
        dll.StepFrames(43);
        // 43 frames of 10 s: 4.3e9 units, which a cut to 32 bits first would make 503.
        EXPECT_EQ(430000, Call(kPosition));
        EXPECT_EQ(440000, Call(kDuration));
        dll.ClearLog();
        EXPECT_EQ(kDllInvalidArgument, Call(kSeek, {0xFFFFFFFFu}));
        EXPECT_NE(std::string::npos, dll.Log().find("SetPosition(-10000)")) << dll.Log();
        EXPECT_EQ(0, Call(kRate, {0x00018000u}));
        EXPECT_EQ(0, Call(kFixedParam, {0x80000000u}));
        EXPECT_NE(std::string::npos, dll.Log().find("SetRate(1.5)")) << dll.Log();
        EXPECT_NE(std::string::npos, dll.Log().find("SetFixedParam(32768)")) << dll.Log();
    }
}

TEST_F(MovieCommandTest, StateIsUnknownWhenTheDllLeavesItUnset) {
    for (int kind = 1; kind <= 3; ++kind) {
        ASSERT_EQ(0, OpenKind(kind, "unset.mpg"));
        ASSERT_EQ(0, Call(kPlay));
        EXPECT_EQ(3, Call(kState)) << kind;
    }
}

// A paused window movie draws nothing new: its pause clears the state as its stop does.
TEST_F(MovieCommandTest, WindowMovieStateFollowsPlayPauseStopAndResume) {
    struct Row {
        const char* name;
        int opcode;
        std::int32_t result;
        std::uint8_t state;
    };
    const Row rows[] = {
        {"m.mpg", kOpen, 0, 0},         {nullptr, kPlay, 0, 1},    {nullptr, kPause, 0, 0},
        {nullptr, kStop, 0, 0},          {nullptr, kResume, 1, 0},  // not paused: the DLL refuses
        {nullptr, kPlay, 0, 1},          {nullptr, kPause, 0, 0},   {nullptr, kStop, 0, 0},
        {nullptr, kPlay, 0, 1},          {nullptr, kPause, 0, 0},   {nullptr, kResume, 0, 1},
        {"paint.mpg", kOpen, 0, 0},      {nullptr, kPlay, 0, 2},    {nullptr, kPause, 0, 0},
        {nullptr, kResume, 0, 2},        {nullptr, kStop, 0, 0},
        // A DLL that answers 255 to PaintsThroughDc still paints through the device context.
        {"wide.mpg", kOpen, 0, 0},       {nullptr, kPlay, 0, 2},
        {"stopfails.mpg", kOpen, 0, 0},  {nullptr, kPlay, 0, 1},    {nullptr, kStop, static_cast<std::int32_t>(0x80004005), 1},
        {nullptr, kClose, 0, 0},
    };
    int line = 0;
    for (const Row& row : rows) {
        const std::int32_t result = row.name ? Open(row.name, true) : Call(row.opcode);
        EXPECT_EQ(row.result, result) << "row " << line;
        EXPECT_EQ(row.state, m_port.state) << "row " << line;
        ++line;
    }
    // Another kind leaves the state alone: it is only the window movie's.
    ASSERT_EQ(0, OpenKind(1));
    ASSERT_EQ(0, Call(kPlay));
    EXPECT_EQ(0, m_port.state);
}

TEST_F(MovieCommandTest, WindowThreadServicesPaintsAndDeletesTheWindowMovie) {
    ASSERT_EQ(0, Open("paint.mpg", true));
    ASSERT_EQ(0, Call(kLoop, {1}));
    ASSERT_EQ(0, Call(kPlay));
    const MovieStandIn dll("DS_MOVIE.DLL");
    dll.ClearLog();
    // The end with the loop flag: the event service rewinds and runs again.
    dll.StepFrames(4);
    ServiceScriptWindowMovie();
    EXPECT_EQ(1, dll.Count("SetPosition"));
    EXPECT_EQ(1, dll.Count("Run"));
    EXPECT_EQ(2, m_port.state) << "the looping movie draws on";
    HDC dc = GetDC(m_port.window);
    EXPECT_TRUE(PaintScriptWindowMovie(dc));
    ReleaseDC(m_port.window, dc);
    EXPECT_EQ(1, dll.Count("Repaint"));
    EXPECT_TRUE(SetScriptMovieVolume(128));
    EXPECT_EQ(1, dll.Count("SetVolume"));
    // The end without the loop flag stops the movie, which draws no more.
    ASSERT_EQ(0, Call(kLoop, {0}));
    dll.StepFrames(4);
    ServiceScriptWindowMovie();
    EXPECT_EQ(1, dll.Count("Stop"));
    EXPECT_EQ(0, m_port.state) << "the movie at its end";
    DeleteScriptWindowMovie();
    EXPECT_EQ(nullptr, ScriptWindowMovie());
    EXPECT_EQ(0, m_port.state);
    EXPECT_EQ(0, dll.LiveMovies());
    EXPECT_FALSE(PaintScriptWindowMovie(nullptr));
    EXPECT_FALSE(SetScriptMovieVolume(128));
    ServiceScriptWindowMovie();
    EXPECT_EQ(-1, Call(kPlay));
}

TEST_F(MovieCommandTest, TheSettingsVolumeReachesWhicheverKindExists) {
    for (int kind = 1; kind <= 3; ++kind) {
        ASSERT_EQ(0, OpenKind(kind));
        const MovieStandIn dll(DllOfKind(kind));
        dll.ClearLog();
        EXPECT_TRUE(SetScriptMovieVolume(0)) << kind;
        EXPECT_EQ(1, dll.Count("SetVolume(-10000)")) << kind << dll.Log();
    }
    Call(kClose);
    EXPECT_FALSE(SetScriptMovieVolume(0));
}

TEST_F(MovieCommandTest, TheSpriteMovieServesTheSpriteCommandsAndStaysTheMoviesToDelete) {
    m_port.spriteMovies = true;
    commandtest::CallProgram program;
    program.Call(kOpen, {program.Text("m.mpg"), "0", "3"}, "var:0");
    program.Call(kSpriteMovie, {}, "var:1");
    program.Call(434, {"@var:1"}, "var:2");           // listed, hidden
    program.Call(kPlay, {}, "var:3");
    program.Call(434, {"@var:1"}, "var:4");           // shown
    program.Call(441, {"@var:1", "5", "6"}, "var:5");  // moved
    program.Call(408, {"var:1"}, "var:6");            // release by handle: pinned
    program.Call(405, {}, "var:7");                   // release all: it stays
    program.Call(kWidth, {}, "var:8");
    ASSERT_EQ(kStepEnded, m_run.Run(program));
    EXPECT_EQ(0, m_run.Var(0));
    SpriteMovie* const movie = ScriptSpriteMovie();
    ASSERT_NE(nullptr, movie);
    EXPECT_EQ(static_cast<std::int32_t>(WordOf(static_cast<Drawable*>(movie))), m_run.Var(1));
    EXPECT_EQ(1, m_run.Var(2));
    EXPECT_EQ(2, m_run.Var(4));
    EXPECT_EQ(1, m_run.Var(5));
    EXPECT_EQ(5, movie->X());
    EXPECT_EQ(6, movie->Y());
    EXPECT_EQ(3, m_run.Var(6));
    EXPECT_EQ(16, m_run.Var(8));
    EXPECT_EQ(movie, m_device.FindSpriteDrawable(WordOf(static_cast<Drawable*>(movie))));

    // 633 takes it out of the sprite table and the canvas.
    const std::uint32_t word = WordOf(static_cast<Drawable*>(movie));
    EXPECT_EQ(0, Call(kClose));
    EXPECT_EQ(nullptr, m_device.FindSpriteDrawable(word));
    EXPECT_EQ(0, DisplayList().Count());
    EXPECT_EQ(0, Call(kSpriteMovie));
    EXPECT_EQ(0, Call(434, {word})) << "a stale word finds nothing";
}

TEST_F(MovieCommandTest, ADeviceThatEndsTakesTheSpriteMovieWithItAndTheCommandsForgetIt) {
    testsupport::PoisonFreedMemory poison;
    {
        ScreenDevice device;
        SetCommandScreenDevice(&device);
        m_port.spriteMovies = true;
        ASSERT_EQ(0, Open("m.mpg", false));
        SetCommandScreenDevice(&m_device);
        ASSERT_NE(nullptr, ScriptSpriteMovie());
        device.ReleaseAllSprites();
        device.DestroyAllObjects();
        EXPECT_NE(nullptr, ScriptSpriteMovie()) << "pinned: the device's releases leave it";
    }
    EXPECT_EQ(nullptr, ScriptSpriteMovie());
    EXPECT_EQ(0, MovieStandIn("DS_SPRITE.DLL").LiveMovies());
    EXPECT_EQ(-1, Call(kPlay));
    EXPECT_EQ(0, Call(kSpriteMovie));
    EXPECT_EQ(0, Call(kClose));
}

// A window procedure that, as the application's, services the window movie on 0x9006.
LRESULT CALLBACK ServicingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kMovieEventMessage) {
        ServiceScriptWindowMovie();
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Threaded: the game thread opens, plays and closes window movies while the test's thread, the
// window thread, services the stand-in's flood of 0x9006. The DLL makes and destroys its child
// window of the owner from the game thread, which Windows answers with messages sent to the
// owner's thread: neither thread may wait for the lock without serving them.
TEST_F(MovieCommandTest, TheWindowThreadServicesTheMovieWhileTheGameThreadDrivesIt) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = ServicingWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "MovieServicingOwner";
    RegisterClassA(&windowClass);
    DestroyWindow(m_port.window);
    m_port.window = CreateWindowExA(0, "MovieServicingOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200,
                                    150, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, m_port.window);
    const std::uint32_t name = Name("m.mpg");
    std::atomic<int> opened{0};
    testsupport::RunBesideTheMessageLoop(
        [&] {
            const MovieStandIn dll("DS_MOVIE.DLL");
            for (int round = 0; round < 20; ++round) {
                std::uint32_t open[3] = {name, 1, 0};
                if (CmdOpenMovie(open) == 0) ++opened;
                std::uint32_t none[1] = {0};
                CmdSetMovieLoop(none);
                CmdPlayMovie(none);
                for (int i = 0; i < 8; ++i) dll.QueueEvent(i % 2 ? 1 : 2);
                CmdPauseMovie(none);
                CmdCloseMovie(none);
            }
        },
        60000, "the game thread driving the window movie");
    EXPECT_EQ(20, opened.load());
    EXPECT_EQ(0, MovieStandIn("DS_MOVIE.DLL").LiveMovies());
    EXPECT_EQ(0, m_port.state);
}

}  // namespace
}  // namespace movietest
