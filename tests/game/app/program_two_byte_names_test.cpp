// Names of two-byte characters whose second byte is the code of '\' (0x5C), through the started
// game: a save folder so named, in each mode that names one, holds the settings, a variable file,
// a save and the text log; script files so named are written and read back; and a background or
// slot name longer than the frame's field is refused rather than cut into another file's name.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/app/settings_records.h"
#include "game/script/script_engine.h"
#include "scenario/tgs/tgs_frame.h"
#include "tests/framework/plugin_test_files.h"
#include "tests/game/app/clocked_game.h"
#include "tests/game/app/frame_scene.h"
#include "tests/game/app/scene_program.h"
#include "tests/support/label_loop_animation.h"
#include "tests/support/tsnd_writer.h"
#include "tools/content/content_files.h"
#include "tools/content/qpk_writer.h"
#include "tools/content/sob_assembler.h"
#include "tools/content/tgs_scene_source.h"
#include "tools/content/tob_writer.h"

namespace gameapptest {
namespace SORAHANE_TEST_FILE {
namespace {

// "才能" (8D CB 94 5C): its last byte is the code of '\'.
constexpr char kTalent[] = "才能";
static_assert(sizeof kTalent == 5 && kTalent[3] == '\\', "sources must be compiled to Shift-JIS");

// The save-folder modes that name the folder X: where the settings folder F lies (F = that
// folder\X), and the save folder (F, or in mode 2 the folder the player chose, itself named X).
TEST(ProgramTwoByteNames, ASaveFolderWhoseNameEndsInTheCodeOfABackslashHoldsTheGamesFiles) {
    const struct {
        const char* name;
        std::uint8_t mode;
        const char* settings;    // the settings folder, relative to the test folder
        const char* saveFolder;  // relative to the test folder, with its backslash
    } rows[] = {
        {"mode 0: documents", 0, "docs\\%X", "docs\\%X\\"},
        {"mode 2: the chosen folder", 2, "appdata\\%X", "chosen\\%X\\"},
        {"mode 3: application data", 3, "appdata\\%X", "appdata\\%X\\"},
        {"mode 4: common application data", 4, "common\\%X", "common\\%X\\"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SavedStartupGlobals saved;
        auto expand = [](std::string path) {
            const std::size_t x = path.find("%X");
            if (x != std::string::npos) path.replace(x, 2, kTalent);
            return path;
        };
        // A block of the scene saves into bank 0 slot 1 and reads the save's header, writes and
        // reads a variable file; after the scene MAIN lets the frame go (its text log written)
        // and makes it again (the log read).
        testsupport::TobWriter tob;
        tob.Label("start");
        tob.Inline(Block("cmd cmd:43, slot, var:7\n"
                         "cmd cmd:46, header, var:8\n"
                         "cmd cmd:31, writeArgs, var:9\n"
                         "cmd cmd:33, readArgs, var:10\n",
                         "slot: .word 0, 1\n"
                         "header: .word 0, 1, 0, 0, 0, 0, 0\n"
                         "writeArgs: .word name, 0, 0, 0\n"
                         "readArgs: .word name\n"
                         "name: .text \"VARS.DAT\"\n"));
        tob.Instruction(12, testsupport::TobCondition::Always(), {testsupport::TobOperand::Number(1)});
        FrameScene frame(
            std::string("TalentFolder") + std::to_string(row.mode), "cmd cmd:238, screenArgs, var:0\n", tob,
            "cmd cmd:792, create, loaded\n"
            "cmd cmd:791, create, second\n",
            nullptr, [&](GameFolder& game) {
                game.appSys[21] = row.mode;
                game.saveFolderName = kTalent;
                for (const char* special : {"docs", "appdata", "common", "chosen"}) {
                    CreateDirectoryA(game.folder.File(special).c_str(), nullptr);
                }
                // Mode 2's player chose this folder at an earlier run.
                CreateDirectoryA(game.folder.File(expand("chosen\\%X")).c_str(), nullptr);
                game.user.folder = game.folder.File(expand("chosen\\%X"));
                testsupport::SobUserVar vars;
                for (int i = 0; i < kFrameSceneVariables; ++i) vars.AddNumber(0);
                vars.AddNumber(1, 7);  // a saved variable, which the variable file holds
                testsupport::WriteFile(game.Game() + "SCRIPT\\USER_VAR.SOB", vars.Bytes());
            });
        Application& app = frame.scene.App();
        GameFolder& game = frame.scene.program.game;
        const std::string folder = game.folder.File(expand(row.saveFolder));
        const std::string settings = game.folder.File(expand(row.settings));
        EXPECT_EQ(folder, app.SaveFolder());
        EXPECT_EQ(settings + "\\USER.CFG", app.UserCfgPath());
        EXPECT_TRUE(testsupport::FileExists(settings + "\\USER.CFG")) << "the first run's copy";

        frame.Play();
        EXPECT_EQ(0u, frame.scene.MainWord("made"));
        EXPECT_EQ(0, frame.Var(7)) << "the save";
        EXPECT_EQ(0, frame.Var(8)) << "its header read";
        EXPECT_EQ(0, frame.Var(9)) << "the variable file";
        EXPECT_EQ(0, frame.Var(10)) << "read";
        EXPECT_EQ(0u, frame.scene.MainWord("loaded")) << "the frame let go";
        EXPECT_EQ(0u, frame.scene.MainWord("second")) << "and made again, its text log read";
        for (const char* file : {"DATA0001.SAV", "VARS.DAT", "TEXT_LOG.DAT"}) {
            SCOPED_TRACE(file);
            EXPECT_TRUE(testsupport::FileExists(folder + file));
        }

        app.SaveSettings(0);
        UserCfgRecords written;
        EXPECT_EQ(kSettingsRead, ReadUserCfgFile(testsupport::ReadFile(settings + "\\USER.CFG"), written));
        EXPECT_EQ(200u, testsupport::ReadFile(folder + "APP_CFG.DAT").size());
        // Nothing lands beside the folder under a joined name.
        for (const char* file : {"USER.CFG", "APP_CFG.DAT", "VARS.DAT", "DATA0001.SAV", "TEXT_LOG.DAT"}) {
            SCOPED_TRACE(file);
            EXPECT_FALSE(testsupport::FileExists(settings + file));
            EXPECT_FALSE(testsupport::FileExists(folder.substr(0, folder.size() - 1) + file));
        }
    }
}

// "能力.DAT" (its 能 is 94 5C) is written by 31 and read by 33; "表.TLG" (95 5C) is named by 495,
// written by 35 and read by 496. Each lies in the save folder under its own name.
TEST(ProgramTwoByteNames, ScriptFilesNamedWithTheCodeOfABackslashAreWrittenAndReadBack) {
    testsupport::SobUserVar vars;
    vars.AddNumber(0);
    vars.AddNumber(1, 7);
    ClockedGame game("TwoByteScriptFiles",
                     "cmd cmd:31, writeArgs, written\n"
                     "cmd cmd:33, readArgs, read\n"
                     "cmd cmd:495, tlogArgs, named\n"
                     "cmd cmd:35, none, groupsSaved\n"
                     "cmd cmd:496, none, groupsRead\n"
                     "stop\n"
                     "ret\n"
                     ".data\n"
                     "written: .word 0x5A5A5A5A\n"
                     "read: .word 0x5A5A5A5A\n"
                     "named: .word 0x5A5A5A5A\n"
                     "groupsSaved: .word 0x5A5A5A5A\n"
                     "groupsRead: .word 0x5A5A5A5A\n"
                     "writeArgs: .word name, 0, 0, 0\n"
                     "readArgs: .word name\n"
                     "tlogArgs: .word tlog\n"
                     "none: .word 0\n"
                     "name: .text \"\\x94\\x5C\\x97\\xCD.DAT\"\n"
                     "tlog: .text \"\\x95\\x5C.TLG\"\n",
                     [&vars](GameFolder& folder) {
                         testsupport::WriteFile(folder.Game() + "SCRIPT\\USER_VAR.SOB", vars.Bytes());
                         // The read and choice flags the TLOG file holds.
                         testsupport::WriteFile(folder.Game() + "SCRIPT\\SOB_INIT.DAT",
                                                testsupport::SobInitFile({{"MAIN", 16, 8}, {"GLOBAL", 8, 4}}));
                     });
    ASSERT_EQ(0, game.program.start);
    ASSERT_EQ(kStepYielded, game.Script());
    const std::string folder = game.App().Engine()->SaveFolder();
    EXPECT_EQ(0u, game.MainWord("written"));
    EXPECT_EQ(0u, game.MainWord("read"));
    EXPECT_TRUE(testsupport::FileExists(folder + "能力.DAT"));
    EXPECT_EQ(0u, game.MainWord("groupsSaved"));
    EXPECT_EQ(0u, game.MainWord("groupsRead"));
    EXPECT_TRUE(testsupport::FileExists(folder + "表.TLG"));
}

// Full-width "Ａ" (82 60) and "ａ" (82 81) are one letter in two cases, as the platform folds
// them: a SOB module listed and stored as "Ａ" is called as "ａ" (a call that fails ends the step
// with its failure, and MAIN goes no further), a scene module so listed and stored runs as "ａ",
// its picture "Ａ.ELG" shows as "ａ.ELG", and the sound "Ａ.TSN" makes a buffer (603) as
// "ａ.TSN"; each from the game's folders and from SCRIPT.QPK.
TEST(ProgramTwoByteNames, AFullWidthNameIsFoundInEitherCase) {
    const std::string upper = "\x82\x60";
    const std::string lower = "\x82\x81";
    const std::string main = "cmd cmd:0, call, called\n"
                             "cmd cmd:791, create, made\n"
                             "cmd cmd:793, run, ran\n"
                             "cmd cmd:603, sound, buffer\n"
                             "stop\n"
                             "ret\n"
                             ".data\n"
                             "called: .word 0x5A5A5A5A\n"
                             "made: .word 0x5A5A5A5A\n"
                             "ran: .word 0x5A5A5A5A\n"
                             "buffer: .word 0\n"
                             "call: .word name\n"
                             "create: .word 0, 0, 0\n"
                             "run: .word 0, name\n"
                             "sound: .word soundName, 0\n"
                             "name: .text \"\\x82\\x81\"\n"
                             "soundName: .text \"SCRIPT\\\\\\x82\\x81.TSN\"\n";
    const std::string scene = "*start\n.line\n[35 \"SCRIPT/" + lower + ".ELG\", 0]\n[25 \"ソラ\"]「着いた。」[16]\n";
    for (const bool archived : {false, true}) {
        SCOPED_TRACE(archived ? "in SCRIPT.QPK" : "in the game's folders");
        SavedStartupGlobals saved;
        SceneProgram program(
            std::string("FullWidthNames") + (archived ? "Archived" : "Plain"), "*start\n",
            [&](GameFolder& game) {
                testsupport::WriteFile(game.Game() + "SCRIPT\\SOB_INIT.DAT",
                                       testsupport::SobInitFile({{"MAIN", 16, 8}, {upper, 8, 8}, {"GLOBAL", 8, 4}}));
                testsupport::WriteFile(game.Game() + "SCRIPT\\TGS_INIT.DAT", testsupport::TgsInitFile({{upper, 8, 8}}));
                CreateDirectoryA((game.Game() + "plugin").c_str(), nullptr);
                ASSERT_TRUE(plugintest::CopyPlugin("test_sound.SLL", game.Game() + "plugin\\test_sound.SLL"));
                const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files = {
                    {upper + ".SOB", testsupport::AssembleSob("ret\n").Sob0()},
                    {upper + ".TOB", testsupport::CompileTgsScene(scene)},
                    {upper + ".ELG", testsupport::TgsScreenArchive::Solid(1024, 576, 0xFF0000FFu)},
                    {upper + ".TSN", testsupport::MakeTsnd(testsupport::TsndSound{})},
                };
                testsupport::QpkWriter archive;
                for (const auto& file : files) {
                    if (archived) archive.Add(file.first, file.second);
                    else testsupport::WriteFile(game.Game() + "SCRIPT\\" + file.first, file.second);
                }
                if (archived) ASSERT_TRUE(archive.Write(game.Game() + "SCRIPT.QPK"));
            },
            main);
        ASSERT_EQ(0, program.program.start);
        ASSERT_EQ(0, program.program.scripts);
        std::uint32_t colour = 0;
        program.program.AddFrameHand([&] {
            TgsFrame* const frame = TgsFrame::Current();
            if (!frame || FirstWindowText(*frame).empty()) return false;
            const BackgroundLayer& layer = frame->Background(0);
            colour = layer.image ? reinterpret_cast<const std::uint32_t*>(layer.image->Row(0))[0] & 0xFFFFFF : 0;
            program.HoldKey(kFastForwardKey);
            return true;
        });
        EXPECT_NE(kStepCallFailed, program.Play()) << "the call of the SOB module";
        EXPECT_EQ(0u, program.MainWord("made")) << "MAIN went on after the call";
        EXPECT_EQ(0u, program.MainWord("ran")) << "the scene module";
        EXPECT_EQ(0x0000FFu, colour) << "its picture";
        EXPECT_NE(0u, program.MainWord("buffer")) << "the sound";
    }
}

// A name of 35 characters beside a file named by its first 31: op 35, the slot op (75) and the
// background animation's op (68) refuse it, and the background, the slot and the animation keep
// what they showed; cut, the name would have shown the other file, and a load would have played
// the cut animation's name.
TEST(ProgramTwoByteNames, ABackgroundOrSlotNameLongerThanItsFieldIsRefused) {
    SavedStartupGlobals saved;
    const std::string longName = "BG/FIELD_WITH_A_NAME_TOO_LONG_X.ELG";
    ASSERT_EQ(35u, longName.size());
    const std::string cutName = longName.substr(0, 31);
    const std::string longAnime = "ANIME_WITH_A_NAME_FAR_TOO_LONG1.QAD";
    ASSERT_EQ(35u, longAnime.size());
    SceneProgram scene("TgsLongNames",
                       "*start\n.line\n"
                       "[35 \"BG/FIELD.ELG\", 0]\n"
                       "[75 0, \"BG/FIELD.ELG\", -1, 0, 0, 0]\n"
                       "[68 \"LABEL.QAD\", 0, 0]\n"
                       "[25 \"ソラ\"]「野原に着いた。」[16]\n",
                       [&](GameFolder& game) {
                           testsupport::WriteFile(game.Game() + "BG\\" + cutName.substr(3),
                                                  testsupport::TgsScreenArchive::Solid(1024, 576, 0xFF0000FFu));
                           testsupport::WriteLabelLoopAnimation(game.Game());
                           // The file the cut animation name would name.
                           CopyFileA((game.Game() + "LABEL.QAD").c_str(),
                                     (game.Game() + longAnime.substr(0, 31)).c_str(), FALSE);
                       });
    ASSERT_EQ(0, scene.program.start);
    ASSERT_EQ(0, scene.program.scripts);
    // What the line's wait finds. The content tool refuses the long names at the build, so the
    // frame is handed them here, as a forged scene would hand them to its ops.
    std::string background;
    std::uint32_t colour = 0;
    std::string slotName;
    bool slotShows = false;
    std::int32_t backgroundAnswer = -1;
    std::int32_t slotAnswer = -1;
    std::string backgroundAfter;
    std::string slotAfter;
    std::string anime;
    bool animeShows = false;
    std::int32_t animeAnswer = -1;
    std::string animeAfter;
    scene.program.AddFrameHand([&] {
        TgsFrame* const frame = TgsFrame::Current();
        if (!frame || FirstWindowText(*frame).empty()) return false;
        const BackgroundLayer& layer = frame->Background(0);
        background = layer.name;
        colour = layer.image ? reinterpret_cast<const std::uint32_t*>(layer.image->Row(0))[0] & 0xFFFFFF : 0;
        const SpriteSlot* const slot = frame->GetSlot(0, 0, 0);
        slotName = slot ? slot->name : "";
        slotShows = slot && slot->image;
        backgroundAnswer = frame->SetBackgroundImage(longName.c_str(), 0);
        slotAnswer = frame->SetSlotImage(0, longName.c_str(), 0, 0, 0);
        backgroundAfter = frame->Background(0).name;
        slotAfter = slot ? slot->name : "";
        anime = frame->Background(0).animeName;
        animeShows = frame->Background(0).animeEffect != nullptr;
        animeAnswer = frame->SetBackgroundAnime(longAnime.c_str(), 0, 0, 0);
        animeAfter = frame->Background(0).animeName;
        animeShows = animeShows && frame->Background(0).animeEffect != nullptr;
        scene.HoldKey(kFastForwardKey);
        return true;
    });
    ASSERT_EQ(kStepYielded, scene.Play());
    EXPECT_EQ("BG/FIELD.ELG", background);
    EXPECT_EQ(kSceneField, colour) << "the field, not the file the cut name names";
    EXPECT_EQ("BG/FIELD.ELG", slotName);
    EXPECT_TRUE(slotShows);
    EXPECT_EQ(1, backgroundAnswer) << "the op's own answer";
    EXPECT_EQ(2, slotAnswer);
    EXPECT_EQ("BG/FIELD.ELG", backgroundAfter);
    EXPECT_EQ("BG/FIELD.ELG", slotAfter);
    EXPECT_EQ("LABEL.QAD", anime) << "the op kept the animation it had";
    EXPECT_EQ(1, animeAnswer);
    EXPECT_EQ("LABEL.QAD", animeAfter);
    EXPECT_TRUE(animeShows) << "the animation still plays";
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace gameapptest
