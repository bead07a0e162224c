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

}  // namespace
}  // namespace gameapptest
