// What the movie command tests share: the three stand-in movie DLLs loaded through the real
// holders and published with the game folder's file system, the pixel library the sprite movie
// blends with, a screen device with DirectDraw (the primitive movie's frame surfaces) and a
// display canvas, a real owner window for the window movie, a port that records the
// window-movie state, and "TMOV" movies written into the game folder of a script game.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/movie/movie_dll.h"
#include "framework/movie/movie_open.h"
#include "framework/runtime/recursive_lock.h"
#include "game/commands/device_command_services.h"
#include "game/commands/movie_commands.h"
#include "game/script/command_table.h"
#include "game/script/script_fault.h"
#include "graphics/compose/blend_tables.h"
#include "graphics/compose/math_tables.h"
#include "graphics/device/direct_draw_device.h"
#include "graphics/device/screen_device.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/sprites/canvas.h"
#include "graphics/surfaces/gdi_screen.h"
#include "tests/framework/plugin_test_files.h"
#include "tests/game/commands/guarded_script_region.h"
#include "tests/game/commands/script_call_program.h"
#include "tests/graphics/pixel_configs.h"
#include "tests/support/movie_stand_ins.h"
#include "tests/support/script_words.h"
#include "tests/support/tmov_writer.h"
#include "tests/support/win_test_env.h"
#include "tools/content/content_files.h"

namespace movietest {

class RecordingMoviePort final : public MovieCommandPort {
public:
    RecursiveLock& MovieLock() override { return lock; }
    HWND MainWindow() override { return window; }
    bool SpriteMoviesInUse() override { return spriteMovies; }
    void SetWindowMovieState(std::uint8_t value) override { state = value; }

    RecursiveLock lock;
    HWND window = nullptr;
    bool spriteMovies = false;
    std::uint8_t state = 0;
};

inline std::string RectText(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

using testsupport::WordOf;

class MovieCommandTest : public ::testing::Test {
protected:
    // Opcodes.
    enum : int {
        kOpen = 632, kClose, kLoop, kPlay, kStop, kPause, kResume, kRect, kPosition, kWidth, kHeight, kSeek,
        kDuration, kState, kVolume, kControl18, kControl19, kRate, kFixedParam, kSpriteMovie,
    };

    // The stand-in DLLs stay loaded for the whole suite. Their runtime takes a thread-local
    // storage index on each load that the unload never gives back, and a process has about a
    // thousand: loaded per test, a repeated run of the suite ended in abort().
    static void SetUpTestSuite() {
        s_dlls = new SuiteDlls;
        s_dlls->loaded = s_dlls->sprite.LoadSpriteCtrlDll(plugintest::BinaryFile("DS_SPRITE.DLL").c_str()) &&
                         s_dlls->prim.LoadPrimCtrlDll(plugintest::BinaryFile("DS_PRIM.DLL").c_str()) &&
                         s_dlls->window.LoadMovieObjectDll(plugintest::BinaryFile("DS_MOVIE.DLL").c_str());
    }
    static void TearDownTestSuite() {
        delete s_dlls;
        s_dlls = nullptr;
    }

    void SetUp() override {
        InitBlendTables();
        g_mathTables = &m_tables;
        ASSERT_TRUE(m_pixels.Ready()) << "qmxgl.dll did not load";
        ASSERT_EQ(0, m_device.CreateDirectDraw(false, false, nullptr, nullptr, 0, false, 0, 0, false, true, false));
        ASSERT_EQ(0, m_device.SetWindowedMode(false));
        m_device.m_displayDepth = 32;
        CurrentDirectDrawDevice = &m_device;
        ASSERT_EQ(0, m_device.CreateGdiScreen(&m_display, 64, 48, 32, 1));
        ASSERT_EQ(0, m_device.AttachGameImage(m_display));
        SetCommandScreenDevice(&m_device);

        testsupport::RegisterTestWindowClass("MovieCommandOwner");
        m_port.window = CreateWindowExA(0, "MovieCommandOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200,
                                        150, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(nullptr, m_port.window);
        SetMovieCommandPort(&m_port);

        ASSERT_TRUE(s_dlls && s_dlls->loaded) << "the stand-in movie DLLs did not load";
        MoviePlugins& plugins = PublishedMoviePlugins();
        plugins = MoviePlugins();
        plugins.sprite = &s_dlls->sprite;
        plugins.prim = &s_dlls->prim;
        plugins.window = &s_dlls->window;
        plugins.fileSystem = g_virtualFileSystem;
        for (const char* dll : {"DS_SPRITE.DLL", "DS_PRIM.DLL", "DS_MOVIE.DLL"}) testsupport::MovieStandIn(dll).ClearLog();

        WriteMovie("m.mpg", {});
        WriteMovie("paint.mpg", {16, 8, 4, 40, tmov::kPaintsThroughDc, 0});
        WriteMovie("wide.mpg", {16, 8, 4, 40, tmov::kWidePaintAnswer, 0});
        WriteMovie("unset.mpg", {16, 8, 4, 40, tmov::kLeavesStateUnset, 0});
        WriteMovie("stopfails.mpg", {16, 8, 4, 40, tmov::kStopFails, 0});
        // 44 frames of 10 s: the last shown lies 4.3e9 units in, past 32 bits.
        WriteMovie("long.mpg", {16, 8, 44, 10000, 0, 0});
    }
    void TearDown() override {
        DeleteScriptMovies();
        g_movieAllocationProbe = nullptr;
        SetMovieCommandPort(nullptr);
        PublishedMoviePlugins() = MoviePlugins();
        SetCommandScreenDevice(nullptr);
        CurrentDirectDrawDevice = nullptr;
        if (m_port.window) DestroyWindow(m_port.window);
        testsupport::DrainMessageQueue();
        TakeScriptFault();
        g_mathTables = nullptr;
    }

    void WriteMovie(const std::string& name, const testsupport::TmovMovie& movie) {
        ASSERT_TRUE(testsupport::WriteFile(m_run.File(name), testsupport::MakeTmov(movie)));
    }

    // A terminated text in the script-memory region; its word.
    std::uint32_t Name(const std::string& text) {
        EXPECT_LE(m_used + text.size() + 1, commandtest::GuardedRegion::kSize - kBlockBytes);
        std::uint8_t* const at = m_region.Bytes() + kBlockBytes + m_used;
        std::memcpy(at, text.c_str(), text.size() + 1);
        m_used += (text.size() + 4) & ~std::size_t{3};
        return WordOf(at);
    }
    // Runs the opcode on a block of the region holding the words.
    std::int32_t Call(int opcode, const std::vector<std::uint32_t>& words = {}) {
        auto* const block = reinterpret_cast<std::uint32_t*>(m_region.Bytes());
        std::memset(block, 0, kBlockBytes);
        std::memcpy(block, words.data(), words.size() * sizeof(std::uint32_t));
        return static_cast<std::int32_t>(kCommandTable[opcode].handler(block));
    }
    // 632 of the named file: as a window movie, or (window 0) as the port's other kind.
    std::int32_t Open(const std::string& name, bool window, std::uint32_t priority = 0) {
        return Call(kOpen, {Name(name), window ? 1u : 0u, priority});
    }
    // 0 none, 1 primitive, 2 sprite, 3 window: opens m.mpg as that kind (none: closes).
    std::int32_t OpenKind(int kind, const std::string& name = "m.mpg") {
        if (kind == 0) return Call(kClose);
        m_port.spriteMovies = kind == 2;
        return Open(name, kind == 3);
    }
    static const char* DllOfKind(int kind) {
        return kind == 1 ? "DS_PRIM.DLL" : kind == 2 ? "DS_SPRITE.DLL" : "DS_MOVIE.DLL";
    }
    SpriteList& DisplayList() { return static_cast<ScreenBuffer*>(m_display)->GetCanvas()->Sprites(); }

    static constexpr std::size_t kBlockBytes = 64;

    MathTables m_tables;
    // Before the game folder: it sets the base directory to the program's folder.
    testsupport::PixelConfigScope m_pixels{testsupport::PixelConfig::LibraryPortable};
    // The game folder, made the base directory, and its file system.
    commandtest::ProgramRun m_run;
    ScreenDevice m_device;
    GdiScreen* m_display = nullptr;
    RecordingMoviePort m_port;
    struct SuiteDlls {
        MovieDll sprite;
        MovieDll prim;
        MovieDll window;
        bool loaded = false;
    };
    static inline SuiteDlls* s_dlls = nullptr;
    commandtest::GuardedRegion m_region;
    std::size_t m_used = 0;
};

}  // namespace movietest
