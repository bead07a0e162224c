// Objects a script releases while another object of the started game still holds them: the
// holder lets go first, and the layer scheduler's passes after the release never reach the freed
// object (they run under the delete that poisons freed memory, so a read of it cannot pass
// unseen).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/interfaces/task_scheduling.h"
#include "game/script/script_engine.h"
#include "scenario/animation/lip_sync_task.h"
#include "tests/framework/plugin_test_files.h"
#include "tests/game/app/clocked_game.h"
#include "tests/graphics/poisoning_delete.h"
#include "tests/support/fake_clock.h"
#include "tests/support/tsnd_writer.h"
#include "tools/content/content_files.h"
#include "tools/content/elg_writer.h"
#include "tools/content/sob_assembler.h"

namespace gameapptest {
namespace {

// A started game whose MAIN is `source`, with the TSND test decoder in its plug-in folder, a
// one-second voice VOICE.TSN and a strip of four 5 x 4 cells STRIP.ELG; frames on a fake clock.
struct HeldObjectsGame : ClockedGame {
    HeldObjectsGame(const std::string& title, const std::string& source)
        : ClockedGame(title, source, [](GameFolder& game) {
              CreateDirectoryA((game.Game() + "plugin").c_str(), nullptr);
              ASSERT_TRUE(plugintest::CopyPlugin("test_sound.SLL", game.Game() + "plugin\\test_sound.SLL"));
              testsupport::WriteFile(game.Game() + "VOICE.TSN", testsupport::MakeTsnd(testsupport::TsndSound{}));
              std::vector<std::uint32_t> strip(20 * 4);
              for (std::size_t i = 0; i < strip.size(); ++i)
                  strip[i] = 0xFF000000u | static_cast<std::uint32_t>(((i % 20) / 5 + 1) * 0x303030);
              testsupport::WriteFile(game.Game() + "STRIP.ELG", testsupport::EncodeElgPicture(32, 20, 4, strip));
          }) {}
};

// MAIN starts lip sync on a playing voice (the voice's buffer from `voice`, the part that ends
// with the buffer's word in `buffer`), stops, releases the buffer by `release`, stops again and
// ends.
std::string LipSyncMain(const std::string& voice, const std::string& release) {
    return voice +
           "cmd cmd:231, imageArgs, image\n"
           "copy image, cellArgs+16\n"
           "cmd cmd:532, cellArgs, cells\n"
           "copy cells, lipArgs\n"
           "copy buffer, lipArgs+4\n"
           "cmd cmd:539, lipArgs, task\n"
           "stop\n" +
           release +
           "stop\n"
           "ret\n"
           ".data\n"
           "r: .word 0\n"
           "released: .word 0x5A5A5A5A\n"
           "buffer: .word 0\n"
           "image: .word 0\n"
           "cells: .word 0\n"
           "task: .word 0\n"
           "four: .word 4\n"
           "one: .word 1\n"
           "three: .word 3\n"
           "load: .word 3, voiceName\n"
           "playLoop: .word 3, 1\n"
           "device: .word voiceName, 0\n"
           "bufferAddress: .word buffer\n"
           "imageArgs: .word 40, 12, 32, 0\n"
           "cellArgs: .word stripName, 4, 100, 0, 0, 2, 3, 0, 0, 0xFFFF, 0, 0\n"
           "lipArgs: .word 0, 0\n"
           "voiceName: .text \"VOICE.TSN\"\n"
           "stripName: .text \"STRIP.ELG\"\n";
}

// A looped voice on channel 3 of four, its buffer answered by 682.
const char kChannelVoice[] =
    "cmd cmd:668, four, r\n"
    "cmd cmd:672, load, r\n"
    "cmd cmd:675, playLoop, r\n"
    "cmd cmd:682, three, buffer\n";
// A buffer of the device's own (603), looped.
const char kDeviceVoice[] =
    "cmd cmd:603, device, buffer\n"
    "cmd cmd:609, buffer, r\n";

TEST(ProgramHeldObjects, LipSyncEndsBeforeItsVoiceBufferGoes) {
    const struct {
        const char* name;
        const char* voice;
        const char* release;
    } rows[] = {
        {"668 with a smaller count destroys channel 3 with its buffers", kChannelVoice,
         "cmd cmd:668, one, released\n"},
        {"607 destroys the device's buffer", kDeviceVoice, "cmd cmd:607, bufferAddress, released\n"},
        {"602 destroys every buffer of the device", kDeviceVoice, "cmd cmd:602, r, released\n"},
    };
    int serial = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        HeldObjectsGame game("HeldLipSync" + std::to_string(serial++), LipSyncMain(row.voice, row.release));
        ASSERT_EQ(0, game.program.start);
        ASSERT_EQ(0, game.program.scripts);
        ASSERT_EQ(kStepYielded, game.Script());
        const std::uint32_t task = game.MainWord("task");
        ASSERT_NE(0u, game.MainWord("buffer")) << "the voice has a buffer";
        ASSERT_NE(0u, task) << "lip sync started on the playing voice";
        game.Frames(3);
        ASSERT_TRUE(game.Runs(task)) << "lip sync follows the looped voice";

        testsupport::PoisonFreedMemory poison;
        ASSERT_EQ(kStepYielded, game.Script());
        EXPECT_EQ(0u, game.MainWord("released"));
        ASSERT_FALSE(game.Runs(task)) << "the lip sync ended as its buffer went";
        game.Frames(3);
        EXPECT_FALSE(game.Held(task)) << "and left the frames";
        EXPECT_EQ(nullptr, LiveLipSyncTasks().Find(task));
    }
}

// sp_parts in painting mode on a screen S linked to T paints its parts into S's background
// picture BG at every frame. The script releases BG (243) and then changes the show flags (219
// mode 1): the offscreen canvases are given the picture for a paint only, so neither the change
// nor the frames after it reach the freed picture.
TEST(ProgramHeldObjects, PartsPaintingKeepsNoBackgroundItIsNotGiven) {
    const std::string main =
        "cmd cmd:238, screenArgs, s\n"
        "cmd cmd:238, screenArgs, t\n"
        "copy s, linkArgs\n"
        "copy t, linkArgs+4\n"
        "cmd cmd:253, linkArgs, r\n"
        "cmd cmd:231, pictureArgs, bg\n"
        "copy s, backArgs\n"
        "copy bg, backArgs+4\n"
        "cmd cmd:418, backArgs, put\n"
        "copy s, effectArgs\n"
        "cmd cmd:218, effectArgs, effect\n"
        "stop\n"
        "cmd cmd:243, bgVar, released\n"
        "copy effect, changeArgs\n"
        "cmd cmd:219, changeArgs, changed\n"
        "stop\n"
        "ret\n"
        ".data\n"
        "r: .word 0\n"
        "s: .word 0\n"
        "t: .word 0\n"
        "bg: .word 0\n"
        "bgVar: .word bg\n"
        "effect: .word 0\n"
        "put: .word 0x5A5A5A5A\n"
        "released: .word 0x5A5A5A5A\n"
        "changed: .word 0x5A5A5A5A\n"
        "screenArgs: .word 640, 480, 32, 1\n"
        "pictureArgs: .word 640, 480, 32, 0\n"
        "linkArgs: .word 0, 0\n"
        "backArgs: .word 0, 0, 0, 0, 0\n"
        // The figure at (0, 0), priority 100, not looped, scale 1.0, not counted, painting, on
        // both linked canvases, shown on both.
        "effectArgs: .word 0, partsName, figure, 0, 0, 100, 0, 0, 0x3FF00000, 0, 1, 1, 1, 1\n"
        // Show flags: both shown.
        "changeArgs: .word 0, 1, 1, 1\n"
        "partsName: .text \"sp_parts\"\n"
        "figure: .text \"SYS\\\\T.TXT\"\n";
    SavedStartupGlobals saved;
    ClockedGame game("HeldPartsBackground", main, [](GameFolder& folder) {
        CreateDirectoryA((folder.Game() + "SYS").c_str(), nullptr);
        // One 6 x 4 part moving from (10, 10) to (300, 200) over a hundred seconds.
        const std::string figure = "* PART.ELG\r\n10, 10\r\nt 100000\r\n300, 200\r\n";
        testsupport::WriteFile(folder.Game() + "SYS\\T.TXT", std::vector<std::uint8_t>(figure.begin(), figure.end()));
        testsupport::WriteFile(folder.Game() + "SYS\\PART.ELG",
                               testsupport::EncodeElgPicture(24, 6, 4, std::vector<std::uint32_t>(24, 0xFF00FF00u)));
    });
    ASSERT_EQ(0, game.program.start);
    ASSERT_EQ(0, game.program.scripts);
    ASSERT_EQ(kStepYielded, game.Script());
    EXPECT_EQ(0u, game.MainWord("r")) << "T is S's partner";
    EXPECT_EQ(1u, game.MainWord("put")) << "BG is S's background";
    const std::uint32_t effect = game.MainWord("effect");
    ASSERT_NE(0u, effect) << "sp_parts started";
    game.Frames(3);
    ASSERT_TRUE(game.Runs(effect)) << "the part moves and is painted";

    testsupport::PoisonFreedMemory poison;
    ASSERT_EQ(kStepYielded, game.Script());
    EXPECT_EQ(0u, game.MainWord("released"));
    EXPECT_EQ(0u, game.MainWord("changed"));
    game.Frames(3);
    EXPECT_TRUE(game.Runs(effect)) << "the part moves on, painted nowhere";
}

}  // namespace
}  // namespace gameapptest
