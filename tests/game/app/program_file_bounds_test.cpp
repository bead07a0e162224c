// Files a started game reads that are legal record by record but not as a whole, or that the
// game itself wrote: a scenario module table whose flag arrays together would take hundreds of
// megabytes is refused by 791; the largest text log the game writes reads back at the next 791;
// a variable file's header text without its zero is refused by 32; an Ogg Vorbis file that
// claims more samples than a buffer holds is refused by 603 and 605; APP_CFG.DAT's font face
// without its zero ends within its field.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/script/script_engine.h"
#include "scenario/tgs/tgs_frame.h"
#include "scenario/tgs/tgs_module.h"
#include "tests/framework/plugin_test_files.h"
#include "tests/game/app/clocked_game.h"
#include "tests/support/ogg_page_editor.h"
#include "tests/support/tgs_screen_archive.h"
#include "game/interfaces/settings_files.h"
#include "tools/content/content_files.h"
#include "tools/content/settings_file_writer.h"
#include "tools/content/sob_assembler.h"
#include "tools/content/tob_writer.h"

namespace gameapptest {
namespace SORAHANE_TEST_FILE {
namespace {

// `count` modules SCENE0.. with `flags` read and as many choice flags each.
std::vector<testsupport::TgsInitEntry> Modules(std::uint32_t count, std::uint32_t flags) {
    std::vector<testsupport::TgsInitEntry> modules;
    for (std::uint32_t i = 0; i < count; ++i) modules.push_back({"SCENE" + std::to_string(i), flags, flags});
    return modules;
}

// A game with the frame's screen parts and the module table `modules`; MAIN makes the frame,
// stops, lets it go and makes it again (the text log written, then read), and stops.
struct FrameTableGame : ClockedGame {
    FrameTableGame(const std::string& title, const std::vector<testsupport::TgsInitEntry>& modules)
        : ClockedGame(title,
                      "cmd cmd:791, create, first\n"
                      "stop\n"
                      "cmd cmd:792, create, gone\n"
                      "cmd cmd:791, create, second\n"
                      "stop\n"
                      "ret\n"
                      ".data\n"
                      "first: .word 0x5A5A5A5A\n"
                      "gone: .word 0x5A5A5A5A\n"
                      "second: .word 0x5A5A5A5A\n"
                      "create: .word 0, 0, 0\n",
                      [&modules](GameFolder& game) {
                          testsupport::TgsScreenArchive().ForEachFile(
                              [&game](const std::string& file, const std::vector<std::uint8_t>& bytes) {
                                  testsupport::WriteFile(game.Game() + file, bytes);
                              });
                          testsupport::WriteFile(game.Game() + "SCRIPT\\TGS_INIT.DAT", testsupport::TgsInitFile(modules));
                      }) {}
    ~FrameTableGame() { TgsFrame::DestroyFrame(); }
};

// Each module's counts are within the per-module bound; 2,400 of them would make 600 MB of flag
// arrays, which 791 refuses with 3 as it refuses a damaged table (and the program goes on); 64
// of them are the most the table holds, and make the frame.
TEST(ProgramFileBounds, CreatingTheFrameRefusesATableTooLargeAsAWhole) {
    const struct {
        std::uint32_t modules;
        std::uint32_t made;  // 791's answer
    } rows[] = {{2400, 3}, {65, 3}, {64, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.modules);
        FrameTableGame game("BoundsTable" + std::to_string(row.modules), Modules(row.modules, kTgsMaxFlagCount));
        ASSERT_EQ(0, game.program.start);
        ASSERT_EQ(kStepYielded, game.Script());
        EXPECT_EQ(row.made, game.MainWord("first"));
        EXPECT_EQ(row.made == 0, TgsFrame::Current() != nullptr);
        ASSERT_EQ(kStepYielded, game.Script());
        EXPECT_EQ(0u, game.MainWord("gone"));
        EXPECT_EQ(row.made, game.MainWord("second"));
    }
}

// The frame writes its text log as 792 lets it go, and the next 791 reads it: with the largest
// table, the log is the largest the game writes, and every read flag comes back.
TEST(ProgramFileBounds, TheLargestTextLogTheFrameWritesReadsBackAtTheNextFrame) {
    FrameTableGame game("BoundsTextLog", Modules(64, kTgsMaxFlagCount));
    ASSERT_EQ(0, game.program.start);
    ASSERT_EQ(kStepYielded, game.Script());
    ASSERT_EQ(0u, game.MainWord("first"));
    TgsFrame* frame = TgsFrame::Current();
    ASSERT_NE(nullptr, frame);
    const std::vector<std::uint8_t> all(kTgsMaxFlagCount / 8, 0xFF);
    for (std::uint32_t i : {0u, 62u, 63u}) {
        ASSERT_EQ(0, frame->FlagTable().entries[i]->readFlags.LoadBytes(all.data(), static_cast<std::uint32_t>(all.size())));
    }
    frame->FlagTable().entries[63]->choiceFlags.Set(kTgsMaxFlagCount - 1, true);
    ASSERT_EQ(kStepYielded, game.Script());
    EXPECT_EQ(0u, game.MainWord("gone"));
    ASSERT_EQ(0u, game.MainWord("second"));
    frame = TgsFrame::Current();
    ASSERT_NE(nullptr, frame);
    for (const char* module : {"SCENE0", "SCENE62", "SCENE63"}) {
        SCOPED_TRACE(module);
        EXPECT_EQ(kTgsMaxFlagCount, frame->FlagSetCount(module));
        EXPECT_TRUE(frame->AllFlagsSet(module));
    }
    EXPECT_EQ(0u, frame->FlagSetCount("SCENE1"));
    EXPECT_TRUE(frame->FlagTable().entries[63]->choiceFlags.Test(kTgsMaxFlagCount - 1));
}

// 31 writes the header number and text beside the variables; the file's six-byte header text
// ("start" and its zero) is then changed to "ABCDEF", with no zero. 32 reads it into a text
// variable of 20 bytes that holds nineteen X: it refuses the text (2) and the variable keeps what
// it held, where the text would have run on into it. The file as written reads.
TEST(ProgramFileBounds, AHeaderTextWithoutItsZeroIsRefused) {
    for (bool damaged : {false, true}) {
        SCOPED_TRACE(damaged);
        testsupport::SobUserVar vars;
        vars.AddNumber(0);
        const std::uint32_t number = vars.AddNumber(0, 1234);
        const std::uint32_t text = vars.AddText(1, 0, 20, "start");
        const std::uint32_t into = vars.AddText(1, 0, 20, std::string(19, 'X'));
        vars.AddNumber(1, 7);  // a saved variable, which selector 0 writes
        const std::string args = "writeArgs: .word name, var:" + std::to_string(number) + ", var:" +
                                 std::to_string(text) + ", 0\n" "readArgs: .word name, var:" +
                                 std::to_string(number) + ", var:" + std::to_string(into) + "\n";
        ClockedGame game(std::string("BoundsVarsHeader") + (damaged ? "Damaged" : ""),
                         "cmd cmd:31, writeArgs, written\n"
                         "stop\n"
                         "cmd cmd:32, readArgs, read\n"
                         "stop\n"
                         "ret\n"
                         ".data\n"
                         "written: .word 0x5A5A5A5A\n"
                         "read: .word 0x5A5A5A5A\n" + args + "name: .text \"VARS.DAT\"\n",
                         [&vars](GameFolder& game) {
                             testsupport::WriteFile(game.Game() + "SCRIPT\\USER_VAR.SOB", vars.Bytes());
                         });
        ASSERT_EQ(0, game.program.start);
        ScriptEngine& engine = *game.App().Engine();
        ASSERT_EQ(kStepYielded, game.Script());
        ASSERT_EQ(0u, game.MainWord("written"));
        const std::string file = engine.SaveFolder() + "VARS.DAT";
        std::vector<std::uint8_t> bytes = testsupport::ReadFile(file);
        // stored size, unpacked size, number size 4, the number, text size 6, the text
        ASSERT_GE(bytes.size(), 26u);
        ASSERT_EQ(6u, bytes[16]);
        ASSERT_EQ(std::string("start", 6), std::string(bytes.begin() + 20, bytes.begin() + 26));
        if (damaged) {
            std::copy_n("ABCDEF", 6, bytes.begin() + 20);
            ASSERT_TRUE(testsupport::WriteFile(file, bytes));
        }
        ASSERT_EQ(kStepYielded, game.Script());
        const std::string held(reinterpret_cast<const char*>(engine.LiveVariables().Data(into)), 20);
        EXPECT_EQ(damaged ? 2u : 0u, game.MainWord("read"));
        EXPECT_EQ(damaged ? std::string(19, 'X') : std::string("start"), std::string(held.c_str()));
    }
}

// APP_CFG.DAT's 32-byte font face with no zero: 9 hands out the field, 63 measures it and 59
// copies it, as far as its last whole character that leaves room for the zero (sixteen two-byte
// characters keep fifteen). The file's other settings stay. A face with its zero reads as it is.
TEST(ProgramFileBounds, AFontFaceWithoutItsZeroEndsWithinItsField) {
    const std::string wide = "\x82\x60";  // a full-width A
    std::string sixteenWide;
    for (int i = 0; i < 16; ++i) sixteenWide += wide;
    const struct {
        const char* what;
        std::string field;  // 32 bytes
        std::string read;
    } rows[] = {
        {"32 one-byte characters", std::string(32, 'A'), std::string(31, 'A')},
        {"16 two-byte characters", sixteenWide, sixteenWide.substr(0, 30)},
        {"a face with its zero (control)", std::string("Face") + std::string(28, '\0'), "Face"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<std::uint8_t> block = testsupport::DefaultAppCfgBlock();
        std::copy(row.field.begin(), row.field.end(), block.begin() + SettingsFiles::AppCfg::kFontFace);
        block[SettingsFiles::AppCfg::kFontFace + 32] = 7;  // the field after the face
        ClockedGame game("BoundsFace" + std::to_string(&row - rows),
                         "cmd cmd:9, faceArgs, face\n"
                         "cmd cmd:63, face, length\n"
                         "copy face, copyArgs+4\n"
                         "cmd cmd:59, copyArgs, copied\n"
                         "cmd cmd:9, levelArgs, level\n"
                         "stop\n"
                         "ret\n"
                         ".data\n"
                         "face: .word 0\n"
                         "length: .word 0x5A5A5A5A\n"
                         "copied: .word 0\n"
                         "level: .word 0x5A5A5A5A\n"
                         "faceArgs: .word 2, 0\n"
                         "levelArgs: .word 2, 1\n"
                         "copyArgs: .word buffer, 0\n"
                         "buffer: .space 64\n",
                         [&block](GameFolder& game) {
                             CreateDirectoryA((game.Game() + "SAVEDATA").c_str(), nullptr);
                             testsupport::WriteFile(game.Game() + "SAVEDATA\\APP_CFG.DAT",
                                                    testsupport::BuildAppCfgFile(block));
                         });
        ASSERT_EQ(0, game.program.start);
        ASSERT_EQ(kStepYielded, game.Script()) << "the script runs to its stop";
        ASSERT_NE(0u, game.MainWord("face"));
        EXPECT_EQ(row.read.size(), game.MainWord("length"));
        const char* const copy = reinterpret_cast<const char*>(game.App().Engine()->CurrentCode() + game.main.Label("buffer"));
        EXPECT_EQ(row.read, std::string(copy));
        EXPECT_EQ(7u, game.MainWord("level")) << "the settings after the face";
    }
}

// An Ogg Vorbis second whose last page claims 2^31 + 11,025 samples (its checksum made right):
// 2^32 + 22,050 bytes, which no buffer holds, so 603 and 605 answer 0, where a cut size gave a
// buffer of part of the sound. The file as made gives buffers of the whole second.
TEST(ProgramFileBounds, AnOggFileClaimingMoreThanABufferHoldsIsRefused) {
    const std::vector<std::uint8_t> second =
        testsupport::ReadFile(plugintest::BinaryFolder() + "sound_samples\\mono22050.ogg");
    ASSERT_FALSE(second.empty());
    const std::vector<std::uint8_t> claimed = testsupport::WithLastGranule(second, (1ull << 31) + 11025);
    ASSERT_FALSE(claimed.empty());
    ClockedGame game("BoundsOgg",
                     "cmd cmd:603, goodStatic, made\n"
                     "copy made, on\n"
                     "cmd cmd:628, on, size\n"
                     "cmd cmd:620, on, length\n"
                     "cmd cmd:605, goodStream, streamed\n"
                     "copy streamed, on\n"
                     "cmd cmd:628, on, streamedSize\n"
                     "cmd cmd:603, longStatic, longMade\n"
                     "cmd cmd:605, longStream, longStreamed\n"
                     "stop\n"
                     "ret\n"
                     ".data\n"
                     "made: .word 0\n"
                     "size: .word 0\n"
                     "length: .word 0\n"
                     "streamed: .word 0\n"
                     "streamedSize: .word 0\n"
                     "longMade: .word 0x5A5A5A5A\n"
                     "longStreamed: .word 0x5A5A5A5A\n"
                     "on: .word 0\n"
                     "goodStatic: .word good, 0\n"
                     "goodStream: .word good\n"
                     "longStatic: .word long, 0\n"
                     "longStream: .word long\n"
                     "good: .text \"SECOND.OGG\"\n"
                     "long: .text \"CLAIMED.OGG\"\n",
                     [&](GameFolder& game) {
                         testsupport::WriteFile(game.Game() + "SECOND.OGG", second);
                         testsupport::WriteFile(game.Game() + "CLAIMED.OGG", claimed);
                         // The decoder ships in the game's folder, where the start-up looks for it.
                         ASSERT_TRUE(plugintest::CopyPlugin("kqvorbis.dll", game.Game() + "kqvorbis.dll"));
                     });
    ASSERT_EQ(0, game.program.start);
    ASSERT_EQ(kStepYielded, game.Script());
    EXPECT_NE(0u, game.MainWord("made"));
    EXPECT_EQ(44100u, game.MainWord("size")) << "the whole second";
    EXPECT_EQ(1000u, game.MainWord("length"));
    EXPECT_NE(0u, game.MainWord("streamed"));
    EXPECT_EQ(44100u, game.MainWord("streamedSize"));
    EXPECT_EQ(0u, game.MainWord("longMade"));
    EXPECT_EQ(0u, game.MainWord("longStreamed"));
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace gameapptest
