// The named effects as the started program offers them: made by name from the application's
// registry after the scripts have started, drawing from the generator the script machine handed
// them (and their pictures through the program's file system), stepped on the application's
// layer scheduler on a fake clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <set>
#include <utility>
#include <vector>

#include "effects/objects/effect_base.h"
#include "effects/transitions/screen_filters.h"
#include "framework/interfaces/effect_plugin.h"
#include "framework/plugins/effect_registry.h"
#include "framework/sound/sound_manager.h"
#include "game/script/script_engine.h"
#include "graphics/compose/pixel_op_library_loader.h"
#include "graphics/image/image.h"
#include "graphics/sprites/canvas.h"
#include "graphics/surfaces/gdi_screen.h"
#include "tests/game/app/game_app_fixture.h"
#include "tests/framework/plugin_test_files.h"
#include "tests/game/app/started_program.h"
#include "tests/support/fake_clock.h"
#include "tests/support/staff_layout_writer.h"
#include "tools/content/content_files.h"
#include "tools/content/elg_writer.h"

namespace gameapptest {
namespace {

constexpr std::int32_t kWidth = 32;
constexpr std::int32_t kHeight = 24;
constexpr std::int32_t kRestX = 50;
constexpr std::int32_t kRestY = 30;
constexpr std::uint32_t kFlake = 0xFFF0E0D0u;

// The generator globals the script machine sets, put back after the test.
struct SavedGenerators {
    SubtractiveRandom* effect = EffectRandom();
    SubtractiveRandom* quake = QuakeTransRandom();
    SubtractiveRandom* zoomFlip = ZoomFlipTransRandom();
    ~SavedGenerators() {
        SetEffectRandom(effect);
        SetQuakeTransRandom(quake);
        SetZoomFlipTransRandom(zoomFlip);
    }
};

std::pair<std::int32_t, std::int32_t> SourcePosition(Canvas* canvas) {
    std::int32_t x = 0, y = 0;
    canvas->GetBackground(nullptr, &x, &y, nullptr, nullptr, nullptr);
    return {x, y};
}

std::vector<std::uint32_t> Rendered(Canvas* canvas) {
    Image out;
    EXPECT_EQ(0, out.Create(kWidth, kHeight, 32, 0));
    EXPECT_EQ(0, canvas->Render(&out, 0, 0, true));
    std::vector<std::uint32_t> pixels;
    for (std::int32_t y = 0; y < kHeight; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(out.Row(y));
        pixels.insert(pixels.end(), row, row + kWidth);
    }
    return pixels;
}

TEST(ProgramEffects, AQuakeOfRandomJitterShakesTheScreenAndComesToRest) {
    SavedGenerators saved;
    testsupport::FakeClock clock{1000};
    StartedGame started("EffectsQuake", "stop\nret\n", &clock);
    Application& a = started.App();
    ASSERT_EQ(0, a.StartScripts());

    Image background;
    ASSERT_EQ(0, background.Create(kWidth + 100, kHeight + 60, 32, 0));
    for (std::int32_t y = 0; y < background.Height(); ++y)
        for (std::int32_t x = 0; x < background.Width(); ++x)
            background.SetPixel(x, y, 0xFF000000u | static_cast<std::uint32_t>(y << 8 | x));
    // The quake works on a screen and its partner; only the first one's canvas shakes here.
    MemoryScreen screen, partner;
    ASSERT_EQ(0, screen.CreateSimple(kWidth, kHeight, 32, true));
    ASSERT_EQ(0, partner.CreateSimple(kWidth, kHeight, 32, true));
    ASSERT_EQ(0, screen.SetAlternate(&partner));
    // The effect points into the screens: it leaves the scheduler before they go, however the
    // test ends.
    struct ClearOnExit {
        TaskScheduler& scheduler;
        ~ClearOnExit() { scheduler.Clear(); }
    } clearOnExit{a.LayerScheduler()};
    Canvas* canvas = screen.GetCanvas();
    ASSERT_TRUE(canvas->SetSource(&background, kRestX, kRestY, true));
    const std::vector<std::uint32_t> atRest = Rendered(canvas);

    EffectObject* quake = a.Effects().CreateByName("quake");
    ASSERT_NE(nullptr, quake);
    EffectObject* handle = quake;
    quake->SetOwner(&handle);
    // Random jitter (wave 0) of 12 x 8 pixels over 200 ms on canvas 0, not counted as busy.
    const std::int32_t words[9] = {0, 12, 8, 200, 0, 0, 1, 0, 0};
    ASSERT_EQ(0, quake->Setup(&a.LayerScheduler(), &screen, words)) << "the generator is there";

    std::set<std::pair<std::int32_t, std::int32_t>> positions;
    bool pictureMoved = false;
    for (std::uint32_t t = 0; t < 200 && handle; t += 20) {
        clock.SetMs(2000 + t);
        a.LayerScheduler().RunDue(2000 + t);
        if (!handle) break;
        positions.insert(SourcePosition(canvas));
        if (Rendered(canvas) != atRest) pictureMoved = true;
    }
    EXPECT_GT(positions.size(), 1u) << "the jitter moves the picture about";
    EXPECT_TRUE(pictureMoved);
    clock.SetMs(3000);
    a.LayerScheduler().RunDue(3000);
    EXPECT_EQ(nullptr, handle) << "the quake ended";
    EXPECT_EQ(std::make_pair(kRestX, kRestY), SourcePosition(canvas));
    EXPECT_EQ(atRest, Rendered(canvas));
}

TEST(ProgramEffects, SnowDrawsFlakesFromTheGamesPictures) {
    SavedGenerators saved;
    testsupport::FakeClock clock{1000};
    // The whole start-up: the sprites draw with the pixel operations it binds.
    StartedProgram program("EffectsSnow", 1, [](GameFolder& game) {
        // Five 3 x 3 flakes of a colour the background does not hold.
        CreateDirectoryA((game.Game() + "SYS").c_str(), nullptr);
        for (int i = 0; i < 5; ++i) {
            ASSERT_TRUE(testsupport::WriteFile(game.Game() + "SYS\\SNOW_" + std::to_string(i) + ".ELG",
                                               testsupport::EncodeElgPicture(32, 3, 3, std::vector<std::uint32_t>(9, kFlake))));
        }
    }, &clock);
    ASSERT_EQ(0, program.scripts);
    Application& a = program.App();

    MemoryScreen screen, partner;
    ASSERT_EQ(0, screen.CreateSimple(kWidth, kHeight, 32, true));
    ASSERT_EQ(0, partner.CreateSimple(kWidth, kHeight, 32, true));
    ASSERT_EQ(0, screen.SetAlternate(&partner));
    Canvas* canvas = screen.GetCanvas();
    canvas->SetBackgroundColour(0xFF102030u, false);
    struct ClearOnExit {
        TaskScheduler& scheduler;
        ~ClearOnExit() { scheduler.Clear(); }
    } clearOnExit{a.LayerScheduler()};
    auto flakePixels = [&] {
        int count = 0;
        for (std::uint32_t pixel : Rendered(canvas)) count += (pixel & 0xFFFFFF) == (kFlake & 0xFFFFFF) ? 1 : 0;
        return count;
    };
    ASSERT_EQ(0, flakePixels());

    ASSERT_NE(nullptr, CurrentPixelOpLibrary());
    ASSERT_NE(nullptr, screen.GetImage()->Bits());
    EffectObject* snow = a.Effects().CreateByName("snow");
    ASSERT_NE(nullptr, snow);
    // 12 flakes spread over the screen at once, shown on canvas 0 only.
    const std::int32_t words[7] = {12, 100, 50, 1, 0, 1, 0};
    ASSERT_EQ(0, snow->Setup(&a.LayerScheduler(), &screen, words));
    int most = 0;
    for (std::uint32_t t = 0; t < 400; t += 80) {
        clock.SetMs(2000 + t);
        a.LayerScheduler().RunDue(2000 + t);
        most = std::max(most, flakePixels());
    }
    EXPECT_GT(most, 0) << "flakes drawn over the background";
}

// The staff roll's music plays through the script machine's sound manager: a roll whose layout
// names a piece and no duration starts it as the game's background music on its first step and
// scrolls for the piece's length (an Ogg Vorbis second, decoded by kqvorbis.dll), and the
// roll's end stops the music it started.
TEST(ProgramEffects, TheStaffRollPlaysItsMusicThroughTheScriptMachinesSoundManager) {
    SavedStartupGlobals saved;
    testsupport::FakeClock clock{1000};
    StartedProgram program("EffectsStaff", 1, [](GameFolder& game) {
        ASSERT_TRUE(testsupport::WriteFile(game.Game() + "STAFF.TXT",
                                           testsupport::StaffLayout({"init 0, \"STAFF.OGG\"", "text 0, 0, \"A\""})));
        ASSERT_TRUE(CopyFileA((plugintest::BinaryFolder() + "sound_samples\\mono22050.ogg").c_str(),
                              (game.Game() + "STAFF.OGG").c_str(), FALSE));
        // The decoder ships in the game's folder, where the start-up looks for it.
        ASSERT_TRUE(plugintest::CopyPlugin("kqvorbis.dll", game.Game() + "kqvorbis.dll"));
    }, &clock);
    ASSERT_EQ(0, program.scripts);
    Application& a = program.App();
    ASSERT_NE(nullptr, a.Engine());
    SoundManager& sound = a.Engine()->Sound();
    ASSERT_FALSE(sound.IsBgmPlaying());

    MemoryScreen screen;
    ASSERT_EQ(0, screen.CreateSimple(kWidth, kHeight, 32, true));
    struct ClearOnExit {
        TaskScheduler& scheduler;
        ~ClearOnExit() { scheduler.Clear(); }
    } clearOnExit{a.LayerScheduler()};
    EffectObject* staff = a.Effects().CreateByName("staff");
    ASSERT_NE(nullptr, staff);
    EffectObject* handle = staff;
    staff->SetOwner(&handle);
    static const char kLayout[] = "STAFF.TXT";
    const std::int32_t words[1] = {static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(kLayout))};
    ASSERT_EQ(0, staff->Setup(&a.LayerScheduler(), &screen, words)) << "the roll has its music player";

    clock.SetMs(2000);
    a.LayerScheduler().RunDue(2000);
    EXPECT_TRUE(sound.IsBgmPlaying()) << "the roll started its piece";
    EXPECT_EQ("STAFF.OGG", sound.CurrentPlayer().track);
    EXPECT_EQ(1000u, sound.CurrentPlayer().buffer.LengthMs());

    for (std::uint32_t t = 2000; t <= 60000 && handle; t += 100) {
        clock.SetMs(t);
        a.LayerScheduler().RunDue(t);
    }
    EXPECT_EQ(nullptr, handle) << "the roll ended";
    EXPECT_FALSE(sound.IsBgmPlaying()) << "and stopped its music";
}

TEST(ProgramEffects, TheExitLetsGoOfThePixelOperationsItBound) {
    {
        StartedProgram program("EffectsPixelOps", 1);
        ASSERT_EQ(0, program.start);
        ASSERT_NE(nullptr, CurrentPixelOpLibrary()) << "qmxgl.dll beside the program";
    }
    EXPECT_EQ(nullptr, CurrentPixelOpLibrary());
}

}  // namespace
}  // namespace gameapptest
