// The cross-fades of a started game ("sp_cfade", and "sp_change" in mode 2) blend the old and the
// new sprite's pictures into a working picture at every frame: the sprite's own picture, or the
// rendered cache of a rotated or stretched sprite. While the effect runs, the script frees the
// new sprite's picture (243), drops a cache (460) or makes it again (459, 451) on either sprite;
// the old sprite is the effect's by then, so its word is refused as released.
// The frames after that run under the delete that poisons freed memory, so a read of what went
// cannot pass unseen: the effect ends at once when the picture it reads goes, and reads its own
// share of a cache the sprite dropped or remade until its last frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "framework/interfaces/task_scheduling.h"
#include "game/script/script_engine.h"
#include "tests/game/app/clocked_game.h"
#include "tests/graphics/poisoning_delete.h"
#include "tests/support/fake_clock.h"
#include "tools/content/content_files.h"
#include "tools/content/sob_assembler.h"

namespace gameapptest {
namespace {

using CrossFadeGame = ClockedGame;

// Two 100 x 20 pictures PA and PB on sprites SA (old) and SB (new) at the same place of a screen,
// and a third picture PC that no sprite shows; `prepare` shapes them; then the effect of `start`
// from SB to SA over two seconds. After a stop, `during` runs with its answer in `released`;
// after another, MAIN reads whether SB shows, and `after` runs.
std::string CrossFadeMain(const std::string& prepare, const std::string& start, const std::string& during,
                          const std::string& after = "") {
    return "cmd cmd:238, screenArgs, screen\n"
           "cmd cmd:231, imageArgs, pa\n"
           "cmd cmd:231, imageArgs, pb\n"
           "cmd cmd:231, imageArgs, pc\n"
           "copy pa, spriteArgs\n"
           "cmd cmd:402, spriteArgs, sa\n"
           "copy pb, spriteArgs\n"
           "cmd cmd:402, spriteArgs, sb\n"
           "copy screen, addArgs\n"
           "copy sa, addArgs+4\n"
           "cmd cmd:409, addArgs, r\n"
           "copy sb, addArgs+4\n"
           "cmd cmd:409, addArgs, r\n" +
           prepare +
           "copy screen, effectArgs\n"
           "copy sb, effectArgs+8\n"
           "copy sa, effectArgs+12\n" +
           start +
           "stop\n" +
           during +
           "stop\n"
           "cmd cmd:434, sb, shown\n" +
           after +
           "stop\n"
           "ret\n"
           ".data\n"
           "r: .word 0\n"
           "screen: .word 0\n"
           "pa: .word 0\n"
           "pb: .word 0\n"
           "sa: .word 0\n"
           "sb: .word 0\n"
           "effect: .word 0\n"
           "released: .word 0x5A5A5A5A\n"
           "shown: .word 0x5A5A5A5A\n"
           "pc: .word 0\n"
           "pbVar: .word pb\n"
           "pcVar: .word pc\n"
           "paWidth: .word 0x5A5A5A5A\n"
           "pcWidth: .word 0x5A5A5A5A\n"
           "pcFreed: .word 0x5A5A5A5A\n"
           "screenWidth: .word 0x5A5A5A5A\n"
           // A sprite, a picture, the sprite's placement kept.
           "setArgs: .word 0, 0, -1\n"
           "screenArgs: .word 640, 480, 32, 1\n"
           "imageArgs: .word 100, 20, 32, 0\n"
           // The whole picture at (200, 200).
           "spriteArgs: .word 0, 0, 0, 100, 20, 200, 200\n"
           "addArgs: .word 0, 0, 10, 0, 0\n"
           // An eighth of a turn at zoom 1.
           "turnArgs: .word 0, 64, one\n"
           "reserveArgs: .word 0, two\n"
           "stretchArgs: .word 0, 150, 30\n"
           "restretchArgs: .word 0, 80, 40\n"
           "cacheArgs: .word 0\n"
           // New sprite, old sprite, the working sprite's priority, two seconds, not counted.
           "effectArgs: .word 0, cfadeName, 0, 0, 30, 2000, 0\n"
           // New sprite, old sprite, motion, mode 2, priority, no scale, two seconds a segment,
           // not counted.
           "changeArgs: .word 0, changeName, 0, 0, motion, 2, 30, 0, 2000, 0\n"
           // The same in mode 1: the old sprite moves, the new one shows at the end.
           "changeOneArgs: .word 0, changeName, 0, 0, motion, 1, 30, 0, 2000, 0\n"
           "cfadeName: .text \"sp_cfade\"\n"
           "changeName: .text \"sp_change\"\n"
           "motion: .text \"P10,10\"\n"
           "one: .text \"1.0\"\n"
           "two: .text \"2.0\"\n";
}

const char kStartCrossFade[] = "cmd cmd:218, effectArgs, effect\n";
const char kStartChange[] =
    "copy screen, changeArgs\n"
    "copy sb, changeArgs+8\n"
    "copy sa, changeArgs+12\n"
    "cmd cmd:218, changeArgs, effect\n";

const char kStartChangeMoving[] =
    "copy screen, changeOneArgs\n"
    "copy sb, changeOneArgs+8\n"
    "copy sa, changeOneArgs+12\n"
    "cmd cmd:218, changeOneArgs, effect\n";

const char kTurnNew[] = "copy sb, turnArgs\ncmd cmd:458, turnArgs, r\n";
const char kTurnOld[] = "copy sa, turnArgs\ncmd cmd:458, turnArgs, r\n";
const char kStretchNew[] = "copy sb, stretchArgs\ncmd cmd:451, stretchArgs, r\n";
const char kStretchOld[] = "copy sa, stretchArgs\ncmd cmd:451, stretchArgs, r\n";

TEST(ProgramCrossFadePictures, TheCrossFadesNeverReadAPictureOrCacheThatWent) {
    const struct {
        const char* what;
        const char* start;
        const char* prepare;
        const char* during;
        std::uint32_t releasedAnswer;
        bool endsAtOnce;  // the picture the effect reads went
    } rows[] = {
        {"sp_cfade, 243 on the new sprite's picture", kStartCrossFade, "", "cmd cmd:243, pbVar, released\n", 0,
         true},
        {"sp_cfade, 460 on the turned new sprite", kStartCrossFade, kTurnNew,
         "copy sb, cacheArgs\ncmd cmd:460, cacheArgs, released\n", 1, false},
        {"sp_cfade, 459 on the turned new sprite", kStartCrossFade, kTurnNew,
         "copy sb, reserveArgs\ncmd cmd:459, reserveArgs, released\n", 0, false},
        {"sp_cfade, 451 on the stretched new sprite", kStartCrossFade, kStretchNew,
         "copy sb, restretchArgs\ncmd cmd:451, restretchArgs, released\n", 1, false},
        // The old sprite is the effect's: its word answers as released.
        {"sp_cfade, 460 on the turned old sprite", kStartCrossFade, kTurnOld,
         "copy sa, cacheArgs\ncmd cmd:460, cacheArgs, released\n", 0, false},
        {"sp_cfade, 459 on the turned old sprite", kStartCrossFade, kTurnOld,
         "copy sa, reserveArgs\ncmd cmd:459, reserveArgs, released\n", 0xFFFFFFFE, false},
        {"sp_cfade, 451 on the stretched old sprite", kStartCrossFade, kStretchOld,
         "copy sa, restretchArgs\ncmd cmd:451, restretchArgs, released\n", 0, false},
        {"sp_change, 243 on the new sprite's picture", kStartChange, "", "cmd cmd:243, pbVar, released\n", 0,
         true},
        {"sp_change, 460 on the turned new sprite", kStartChange, kTurnNew,
         "copy sb, cacheArgs\ncmd cmd:460, cacheArgs, released\n", 1, false},
        {"sp_change, 459 on the turned new sprite", kStartChange, kTurnNew,
         "copy sb, reserveArgs\ncmd cmd:459, reserveArgs, released\n", 0, false},
        {"sp_change, 460 on the turned old sprite", kStartChange, kTurnOld,
         "copy sa, cacheArgs\ncmd cmd:460, cacheArgs, released\n", 0, false},
        {"sp_change, 459 on the turned old sprite", kStartChange, kTurnOld,
         "copy sa, reserveArgs\ncmd cmd:459, reserveArgs, released\n", 0xFFFFFFFE, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SavedStartupGlobals saved;
        CrossFadeGame game("CrossFadePictures" + std::to_string(&row - rows),
                           CrossFadeMain(row.prepare, row.start, row.during));
        ASSERT_EQ(0, game.program.start);
        ASSERT_EQ(0, game.program.scripts);
        ASSERT_EQ(kStepYielded, game.Script());
        const std::uint32_t effect = game.MainWord("effect");
        ASSERT_NE(0u, effect) << "the effect started";
        game.Frames(5);
        ASSERT_TRUE(game.Runs(effect)) << "half a second into two";

        testsupport::PoisonFreedMemory poison;
        ASSERT_EQ(kStepYielded, game.Script());
        EXPECT_EQ(row.releasedAnswer, game.MainWord("released"));
        EXPECT_EQ(!row.endsAtOnce, game.Runs(effect));
        game.Frames(10);
        EXPECT_EQ(!row.endsAtOnce, game.Runs(effect)) << "a second and a half into two";
        game.Frames(10);
        EXPECT_FALSE(game.Runs(effect)) << "past its end";
        ASSERT_EQ(kStepYielded, game.Script());
        EXPECT_EQ(2u, game.MainWord("shown")) << "the new sprite shows in its list at the end";
    }
}

// The old sprite and its picture PA become the effect's: during the effect the script tries to
// put its own picture PC (or the screen itself) on the old sprite, and reads PA's width. Both
// words answer as released, so the effect's end frees PA alone: after it PC is still the
// script's, to read and to free once, and the screen still has its picture.
TEST(ProgramCrossFadePictures, ATakenOverSpriteIsTheEffectsAlone) {
    const char kPutPicture[] =
        "copy sa, setArgs\ncopy pc, setArgs+4\ncmd cmd:461, setArgs, released\ncmd cmd:244, pa, paWidth\n";
    const char kPutScreen[] =
        "copy sa, setArgs\ncopy screen, setArgs+4\ncmd cmd:461, setArgs, released\n"
        "cmd cmd:244, pa, paWidth\n";
    const char kUsePicture[] = "cmd cmd:244, pc, pcWidth\ncmd cmd:243, pcVar, pcFreed\ncmd cmd:244, screen, screenWidth\n";
    const struct {
        const char* what;
        const char* start;
        const char* during;
    } rows[] = {
        {"sp_cfade, 461 puts PC on the old sprite", kStartCrossFade, kPutPicture},
        {"sp_change mode 2, 461 puts PC on the old sprite", kStartChange, kPutPicture},
        {"sp_change mode 1, 461 puts PC on the old sprite", kStartChangeMoving, kPutPicture},
        {"sp_cfade, 461 puts the screen on the old sprite", kStartCrossFade, kPutScreen},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SavedStartupGlobals saved;
        CrossFadeGame game("TakenOverSprite" + std::to_string(&row - rows),
                           CrossFadeMain("", row.start, row.during, kUsePicture));
        ASSERT_EQ(0, game.program.start);
        ASSERT_EQ(0, game.program.scripts);
        ASSERT_EQ(kStepYielded, game.Script());
        const std::uint32_t effect = game.MainWord("effect");
        ASSERT_NE(0u, effect) << "the effect started";
        game.Frames(5);
        ASSERT_TRUE(game.Runs(effect));

        testsupport::PoisonFreedMemory poison;
        ASSERT_EQ(kStepYielded, game.Script());
        EXPECT_EQ(0xFFFFFFFFu, game.MainWord("released")) << "461: the old sprite is no word of the script's";
        EXPECT_EQ(0u, game.MainWord("paWidth")) << "nor is its picture";
        EXPECT_TRUE(game.Runs(effect));
        game.Frames(25);
        EXPECT_FALSE(game.Runs(effect)) << "past its end";
        ASSERT_EQ(kStepYielded, game.Script());
        EXPECT_EQ(100u, game.MainWord("pcWidth")) << "PC is still the script's";
        EXPECT_EQ(0u, game.MainWord("pcFreed")) << "and freed once, by the script";
        EXPECT_EQ(0u, game.MainWord("pc"));
        EXPECT_EQ(640u, game.MainWord("screenWidth"));
        game.Frames(2);
    }
}

}  // namespace
}  // namespace gameapptest
