// The screen-device settings and image-loader host commands (196-210) on the real screen device
// and image-loader host with the test GLL plug-in.
#include "game/commands/device_commands.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "framework/images/elg_image_loader.h"
#include "graphics/device/state_blocks.h"
#include "graphics/interfaces/screen_buffer.h"
#include "tests/game/commands/device_command_fixture.h"

namespace devicetest {
namespace SORAHANE_TEST_FILE {
namespace {

// Keeps the last separator, so a file name can be appended directly: "C:\t\a.exe" gives "C:\t\".
// Without a separator, npos + 1 wraps to 0 and the result is empty.
std::string ProgramFolder() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string folder(path);
    return folder.substr(0, folder.find_last_of("\\/") + 1);
}

using DeviceCommands = DeviceCommandTest;

TEST_F(DeviceCommands, DrawingPathClearColourAndPerFrameClearing) {
    EXPECT_EQ(0, Call(196, {0x102}));
    EXPECT_EQ(2, Call(197, {})) << "a byte";
    EXPECT_EQ(2, m_device.hardwareCanvasMode);
    EXPECT_EQ(0, Call(196, {0}));
    EXPECT_EQ(0, Call(197, {}));

    // Components are cut to their low byte as well: 0x110 is stored as 0x10.
    EXPECT_EQ(0, Call(198, {0x110, 0x20, 0x30}));
    EXPECT_EQ((std::vector<int>{0x10, 0x20, 0x30}),
              (std::vector<int>{m_device.backgroundColour[0], m_device.backgroundColour[1], m_device.backgroundColour[2]}));
    GdiScreen* canvas = nullptr;
    ASSERT_EQ(0, m_device.CreateGdiScreen(&canvas, 16, 8, 32, 0));
    ASSERT_EQ(0, m_device.AttachGameImage(canvas));
    Image* const image = static_cast<ScreenBuffer*>(canvas)->GetImage();
    // Fills with a colour other than the clear colour, so the pixels tell whether a clear took
    // place.
    ASSERT_TRUE(image->FillRect(1, 2, 3, nullptr));
    ClearScreenForFrame();
    EXPECT_EQ(0x010203u, static_cast<std::uint32_t>(image->GetPixel(5, 5)) & 0xFFFFFF) << "not asked";
    // 3 has bit 0 set and switches clearing on; the 2 further down has it clear and switches it
    // off.
    EXPECT_EQ(0, Call(199, {3}));
    EXPECT_TRUE(ClearEachFrame());
    ClearScreenForFrame();
    EXPECT_EQ(0x102030u, static_cast<std::uint32_t>(image->GetPixel(5, 5)) & 0xFFFFFF) << "the next frame clears";
    // The last pixel of the 16 by 8 canvas, to show that the clear covers all of it.
    EXPECT_EQ(0x102030u, static_cast<std::uint32_t>(image->GetPixel(15, 7)) & 0xFFFFFF);
    EXPECT_EQ(0, Call(199, {2})) << "bit 0 only";
    EXPECT_FALSE(ClearEachFrame());
}

TEST_F(DeviceCommands, OwnerKeysStampNewObjectsAndReleaseByOwner) {
    // The answer is the key in force before the call, 0 at the start. Objects take the current key
    // when they are created, so the calls and creations here must keep their order.
    EXPECT_EQ(0, Call(201, {7}));
    RenderStateBlock* seven = nullptr;
    ASSERT_EQ(0, m_device.CreateRenderStateBlock(&seven));
    EXPECT_EQ(7, Call(201, {9})) << "the previous key";
    RenderStateBlock* nine = nullptr;
    ASSERT_EQ(0, m_device.CreateRenderStateBlock(&nine));
    // Made while the key is 9, so it shares its owner with the second state block.
    Image* image = NewImage(4, 4);

    // Mode 0 releases the drawables stamped 7 and leaves surfaces alone.
    EXPECT_EQ(0, Call(202, {7, 0}));
    EXPECT_EQ(nullptr, m_device.FindDrawable(WordOf(seven)));
    EXPECT_NE(nullptr, m_device.FindDrawable(WordOf(nine)));
    EXPECT_EQ(image, m_device.FindImage(WordOf(image))) << "without bit 0 no surface goes";
    EXPECT_EQ(0, Call(202, {9, 2})) << "every one not stamped with 9";
    EXPECT_NE(nullptr, m_device.FindDrawable(WordOf(nine)));
    EXPECT_EQ(0, Call(202, {9, 3})) << "bit 0 with bit 1: every surface not stamped with 9";
    EXPECT_NE(nullptr, m_device.FindDrawable(WordOf(nine)));
    EXPECT_EQ(image, m_device.FindImage(WordOf(image)));
    // Nothing carries key 5, so the inverted mode with surfaces included sweeps away all that is
    // left.
    EXPECT_EQ(0, Call(202, {5, 3}));
    EXPECT_EQ(nullptr, m_device.FindDrawable(WordOf(nine)));
    EXPECT_EQ(nullptr, m_device.FindImage(WordOf(image))) << "the surface stamped with 9 goes with bit 0";
}

// Bit 0 of the mode byte extends the release to the surfaces stamped with the key, so that a
// script can free its images by the key it gave them; only the mode's low byte counts.
TEST_F(DeviceCommands, ReleaseByOwnerWithBitZeroReleasesSurfacesOfTheKey) {
    EXPECT_EQ(0, Call(201, {4}));
    Image* four = NewImage(4, 4);
    // Answers 4, the key just replaced; the second image is stamped 6.
    EXPECT_EQ(4, Call(201, {6}));
    Image* six = NewImage(4, 4);
    EXPECT_EQ(0, Call(202, {4, 0x100})) << "0x100 is mode 0";
    EXPECT_EQ(four, m_device.FindImage(WordOf(four)));
    EXPECT_EQ(0, Call(202, {4, 1}));
    EXPECT_EQ(nullptr, m_device.FindImage(WordOf(four)));
    EXPECT_EQ(six, m_device.FindImage(WordOf(six))) << "another key stays";
}

TEST_F(DeviceCommands, DestroyAllLeavesOnlyThePinnedDisplayCanvas) {
    GdiScreen* canvas = nullptr;
    ASSERT_EQ(0, m_device.CreateGdiScreen(&canvas, 32, 24, 32, 1));
    ASSERT_EQ(0, m_device.AttachGameImage(canvas));
    Image* image = NewImage(4, 4);
    MemoryScreen* screen = NewScreen(8, 8);
    const std::uint32_t font = NewFont(false);
    // The words are taken before the command runs, because the pointers dangle afterwards; the
    // lookups below need just the number.
    const std::uint32_t words[] = {WordOf(image), WordOf(static_cast<Surface*>(screen))};
    EXPECT_EQ(0, Call(200, {}));
    for (const std::uint32_t word : words) EXPECT_EQ(nullptr, m_device.FindSurface(word));
    EXPECT_NE(nullptr, m_device.FindSurface(WordOf(static_cast<Surface*>(canvas))));
    EXPECT_NE(nullptr, m_device.FindFont(font)) << "fonts stay";
}

TEST_F(DeviceCommands, FullScreenFlagAndLetterboxRectangle) {
    // Sixteen bytes of 0xEE, so an out that was not written still reads 0xEEEEEEEE.
    const std::uint32_t outs = Out(16, 0xEE);
    const std::uint32_t all[] = {outs, outs + 4, outs + 8, outs + 12};
    EXPECT_EQ(0, Call(209, {})) << "window mode";
    EXPECT_EQ(0, Call(210, {all[0], all[1], all[2], all[3]}));
    EXPECT_EQ(static_cast<std::int32_t>(0xEEEEEEEE), At(outs)) << "nothing written";

    m_device.displayState = 1;
    m_device.letterboxInUse = 1;
    // The last two fields hold width and height here, not right and bottom. The command answers
    // edges: 80 + 640 = 720 and 60 + 480 = 540.
    m_device.letterboxDest = RECT{80, 60, 640, 480};
    EXPECT_EQ(1, Call(209, {}));
    EXPECT_EQ(1, Call(210, {all[0], all[1], all[2], all[3]}));
    EXPECT_EQ((std::vector<std::int32_t>{80, 60, 720, 540}),
              (std::vector<std::int32_t>{At(all[0]), At(all[1]), At(all[2]), At(all[3])}));
    const std::uint32_t more = Out(8, 0xEE);
    // Left and right are null, so just top and bottom are stored: 60 and 540.
    EXPECT_EQ(1, Call(210, {0, more, 0, more + 4})) << "nulls are skipped";
    EXPECT_EQ(60, At(more));
    EXPECT_EQ(540, At(more + 4));
    m_device.displayState = 2;
}

TEST_F(DeviceCommands, CacheLimitFromTheScriptOrThePlayersSetting) {
    // The limit the host settles on for a value, read back through its cache.
    const auto limitFor = [&](std::int32_t megabytes) {
        // A second host works out the limit, so the test compares two hosts and need not repeat
        // how megabytes turn into a cache limit.
        ImageLoaderHost reference;
        reference.SetCacheLimit(megabytes);
        return reference.Cache().Limit();
    };
    EXPECT_EQ(0, Call(203, {static_cast<std::uint32_t>(-1)}));
    EXPECT_EQ(limitFor(-1), m_host.Cache().Limit()) << "-1 passes as automatic";
    // Indexed by the player's setting: 0 is automatic, 1 no cache, 2 and 3 are 4 and 8 megabytes.
    const std::int32_t expected[] = {-1, 0, 4, 8};
    for (std::uint8_t setting = 0; setting < 4; ++setting) {
        m_settings.imageCache = setting;
        // Values below -1 hand the choice to the player's setting; -1 itself does not, as the call
        // above shows.
        for (const std::int32_t value : {-2, INT_MIN}) {
            SCOPED_TRACE(setting);
            // The mapping is checked by itself first and then through the command, so a failure
            // shows which of the two is wrong.
            EXPECT_EQ(expected[setting], ImageCacheLimitFor(value, setting));
            EXPECT_EQ(0, Call(203, {static_cast<std::uint32_t>(value)}));
            EXPECT_EQ(limitFor(expected[setting]), m_host.Cache().Limit());
        }
    }
    // The setting is still 3 here, which would give 8, so this shows that an explicit value wins
    // over it.
    EXPECT_EQ(0, Call(203, {12}));
    EXPECT_EQ(limitFor(12), m_host.Cache().Limit());
}

TEST_F(DeviceCommands, PluginsLoadAnswerTheirAssistAndUnload) {
    // Registered as type 1, the type the later assist call uses to reach a loader without that
    // function.
    ASSERT_EQ(0, m_host.RegisterBuiltin(new ElgImageLoader, ElgImageLoader::kExtensions, ElgImageLoader::kTypeString, 1,
                                        nullptr, nullptr, nullptr));
    // 0 is the answer for a loaded plug-in; the null name on the next line gives 1.
    EXPECT_EQ(0, Call(205, {Text(ProgramFolder() + "test_image.GLL")}));
    EXPECT_EQ(1, Call(205, {0}));
    EXPECT_EQ(-1, Call(206, {0}));
    // The built-in loader and the plug-in; the failed load added no record.
    ASSERT_EQ(2u, m_host.Records().size());
    const std::uint32_t words[] = {0x7E57, 3, 10, 20, 30};
    // The weights 1, 2 and 3 make swapped arguments visible: 90 + 10 + 40 + 90 = 230.
    EXPECT_EQ(0x5A + 10 + 2 * 20 + 3 * 30, Call(208, {words[0], words[1], words[2], words[3], words[4]}));
    EXPECT_EQ(-2, Call(208, {1, 3, 10, 20, 30})) << "the ELG loader has no assist function";
    EXPECT_EQ(-2, Call(208, {99}));
    EXPECT_EQ(2, Call(204, {0})) << "no name";
    EXPECT_EQ(0, Call(207, {0x7E57}));
    EXPECT_EQ(1u, m_host.Records().size());
    // After the unload the type answers like one that was never registered.
    EXPECT_EQ(-2, Call(208, {words[0], words[1], words[2], words[3], words[4]}));
    // -1 removes all loaders, the built-in one included.
    EXPECT_EQ(0, Call(207, {static_cast<std::uint32_t>(-1)}));
    EXPECT_TRUE(m_host.Records().empty());
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace devicetest
