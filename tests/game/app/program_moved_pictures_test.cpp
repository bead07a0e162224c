// Canvases and pictures that move or live inside another object, held by a task or a clone of a
// started game while their owner frees them: a canvas that a swap with the transition partner
// (255) moved to the other screen, which is then released, and a UI part's own picture that a
// clone of the part's lent sprite shows when the part is deleted. The holders let go before the
// object goes: the steps after the release run under the delete that poisons freed memory, so a
// read of the freed canvas or picture cannot pass unseen.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/commands/device_command_services.h"
#include "graphics/device/screen_device.h"
#include "graphics/image/image.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/sprites/sprite.h"
#include "tests/game/app/scene_program.h"
#include "tests/graphics/poisoning_delete.h"
#include "tests/support/animation_file_writer.h"
#include "tests/support/tgs_screen_archive.h"
#include "tools/content/content_files.h"

namespace gameapptest {
namespace {

constexpr std::uint32_t kNotSet = 0x5A5A5A5A;

void WriteCelAnimation(GameFolder& game) {
    using testsupport::TgsScreenArchive;
    const std::vector<testsupport::QagItemSpec> items = {{0, 100, 1, 2}, {1, 100, 3, 4}, {-1, 0, 0, 0}};
    testsupport::WriteFile(game.Game() + "CELS.QAG",
                           testsupport::WriteQag(0, 0, 1, 0, items,
                                                 {{TgsScreenArchive::Solid(4, 3, 0xFF101010u), -1, 0},
                                                  {TgsScreenArchive::Solid(4, 3, 0xFF202020u), -1, 0}})
                               .bytes);
}

// A task keeps the canvas of screen A: a zoom of its background (218 bg_zoom) or a cel animation
// on it (514). The swap with the partner C (255) moves that canvas into C, and C goes: released by
// its variable (243), with every object (200), or by its owner key (202). C is made first, so the
// last two free it before A. The task must have ended with the release, so that what ends it
// afterwards (212 for the effect; 516 for the animation, then 511 releasing its QAG) finds
// nothing to finish on the freed canvas.
TEST(ProgramMovedPictures, ATaskOnACanvasMovedToThePartnerEndsWhenThePartnerGoes) {
    const struct {
        const char* starter;
        const char* start;  // keeps A's canvas; the task's word into `task`
        const char* end;    // ends the task afterwards; its answer into `ended`
        std::uint32_t endedAnswer;
    } starters[] = {
        {"218 bg_zoom", "copy a, effectArgs\ncmd cmd:218, effectArgs, task\n",
         "cmd cmd:212, taskVar, ended\n", 0},
        {"514 cel animation",
         "cmd cmd:510, qagArgs, qag\ncopy a, celArgs\ncopy qag, celArgs+4\ncmd cmd:514, celArgs, task\n",
         "copy task, stopArgs\ncmd cmd:516, stopArgs, ended\ncmd cmd:511, qagVar, result\n", 0xFFFFFFFEu},
    };
    const struct {
        const char* what;
        const char* release;
    } releases[] = {
        {"243", "cmd cmd:243, cVar, released\n"},
        {"200", "cmd cmd:200, none, released\n"},
        {"202", "cmd cmd:202, ownerArgs, released\n"},
    };
    for (const auto& starter : starters) {
        for (const auto& release : releases) {
            SCOPED_TRACE(std::string(starter.starter) + ", released by " + release.what);
            SavedStartupGlobals saved;
            const std::string main =
                std::string("cmd cmd:201, ownerArgs, previous\n"
                            "cmd cmd:238, screenArgs, c\n"
                            "cmd cmd:201, previous, result\n"
                            "cmd cmd:238, screenArgs, a\n"
                            "cmd cmd:238, pictureArgs, picture\n"
                            "copy a, backArgs\n"
                            "copy picture, backArgs+4\n"
                            "cmd cmd:418, backArgs, result\n") +
                starter.start +
                "copy a, partnerArgs\n"
                "copy c, partnerArgs+4\n"
                "cmd cmd:253, partnerArgs, partnered\n"
                "copy a, swapArgs\n"
                "cmd cmd:255, swapArgs, swapped\n"
                "stop\n" +
                release.release + starter.end +
                "stop\n"
                "ret\n"
                ".data\n"
                "result: .word 0\n"
                "previous: .word 0\n"
                "a: .word 0\n"
                "c: .word 0\n"
                "picture: .word 0\n"
                "qag: .word 0\n"
                "task: .word 0\n"
                "partnered: .word 0x5A5A5A5A\n"
                "swapped: .word 0x5A5A5A5A\n"
                "released: .word 0x5A5A5A5A\n"
                "ended: .word 0x5A5A5A5A\n"
                "none: .word 0\n"
                "ownerArgs: .word 7, 1\n"
                "screenArgs: .word 640, 480, 32, 1\n"
                "pictureArgs: .word 640, 480, 32, 0\n"
                "backArgs: .word 0, 0, 0, 0, 0\n"
                "partnerArgs: .word 0, 0\n"
                "swapArgs: .word 0, 0\n"
                // Centre (320, 240), twice as large, no easing, over five seconds.
                "effectArgs: .word 0, zoomName, 320, 240, zoom, 0, 5000\n"
                "qagArgs: .word qagName, 0\n"
                // Range 0 without end, the options switched off.
                "celArgs: .word 0, 0, 0, -1, 0xFFFF, 0, 0, 0, 0, 0\n"
                "stopArgs: .word 0, 0, 0\n"
                "cVar: .word c\n"
                "taskVar: .word task\n"
                "qagVar: .word qag\n"
                "zoomName: .text \"bg_zoom\"\n"
                "zoom: .text \"2.0\"\n"
                "qagName: .text \"CELS.QAG\"\n";
            SceneProgram scene(std::string("MovedCanvas") + std::to_string(&starter - starters) +
                                   std::to_string(&release - releases),
                               "*start\n", WriteCelAnimation, main);
            ASSERT_EQ(0, scene.program.start);
            ASSERT_EQ(0, scene.program.scripts);
            ASSERT_EQ(kStepYielded, scene.Play());
            ASSERT_NE(0u, scene.MainWord("task")) << "the task started";
            EXPECT_EQ(0u, scene.MainWord("partnered"));
            EXPECT_EQ(1u, scene.MainWord("swapped"));
            {
                testsupport::PoisonFreedMemory poison;
                ASSERT_EQ(kStepYielded, scene.Play());
            }
            EXPECT_EQ(0u, scene.MainWord("released"));
            EXPECT_EQ(starter.endedAnswer, scene.MainWord("ended")) << "the release already ended the task";
        }
    }
}

// A part with a picture of its own lends its sprite (736), a script clones it (403) and shows the
// clone on the screen the parts draw on (409); the part is deleted (715) and the canvas drawn
// again (425, 428). The clone copied the part's picture pointer: it must have let go of the
// picture before the part freed it.
TEST(ProgramMovedPictures, ACloneOfAPartsLentSpriteLetsGoOfThePicturesTheDeletedPartFreed) {
    const struct {
        const char* what;
        const char* make;  // makes the part from PART.ELG into `part`
    } parts[] = {
        {"686, an image button", "cmd cmd:686, buttonArgs, part\n"},
        {"688, a check part", "cmd cmd:688, checkArgs, part\n"},
    };
    for (const auto& row : parts) {
        SCOPED_TRACE(row.what);
        SavedStartupGlobals saved;
        const std::string main =
            std::string("cmd cmd:238, screenArgs, screen\n"
                        "cmd cmd:242, screen, result\n"
                        "cmd cmd:702, screen, result\n") +
            row.make +
            "copy part, lendArgs\n"
            "cmd cmd:736, lendArgs, lent\n"
            "cmd cmd:403, lent, clone\n"
            "copy screen, addArgs\n"
            "copy clone, addArgs+4\n"
            "cmd cmd:409, addArgs, added\n"
            "cmd cmd:425, screen, result\n"
            "cmd cmd:428, screen, before\n"
            "stop\n"
            "cmd cmd:715, partVar, removed\n"
            "cmd cmd:425, screen, result\n"
            "cmd cmd:428, screen, after\n"
            "stop\n"
            "ret\n"
            ".data\n"
            "result: .word 0\n"
            "screen: .word 0\n"
            "part: .word 0\n"
            "lent: .word 0\n"
            "clone: .word 0\n"
            "added: .word 0x5A5A5A5A\n"
            "before: .word 0x5A5A5A5A\n"
            "removed: .word 0x5A5A5A5A\n"
            "after: .word 0x5A5A5A5A\n"
            "screenArgs: .word 640, 480, 32, 1\n"
            "buttonArgs: .word 10, 10, partName, 0xFFFF\n"
            "checkArgs: .word 10, 10, partName, 3, 0xFFFF\n"
            "lendArgs: .word 0, 0\n"
            "addArgs: .word 0, 0, 1, 0, 0\n"
            "partVar: .word part\n"
            "partName: .text \"PART.ELG\"\n";
        SceneProgram scene(std::string("PartPictureClone") + std::to_string(&row - parts), "*start\n",
                           [](GameFolder& game) {
                               testsupport::WriteFile(game.Game() + "PART.ELG",
                                                      testsupport::TgsScreenArchive::Solid(48, 16, 0xFFFF0000u));
                           },
                           main);
        ASSERT_EQ(0, scene.program.start);
        ASSERT_EQ(0, scene.program.scripts);
        ASSERT_EQ(kStepYielded, scene.Play());
        ASSERT_NE(0u, scene.MainWord("part"));
        ASSERT_NE(0u, scene.MainWord("lent"));
        ASSERT_NE(0u, scene.MainWord("clone"));
        EXPECT_EQ(0u, scene.MainWord("before"));
        ScreenDevice* const device = CommandScreenDevice();
        ASSERT_NE(nullptr, device);
        Sprite* const clone = device->FindSprite(scene.MainWord("clone"));
        ASSERT_NE(nullptr, clone);
        ASSERT_NE(nullptr, clone->GetImage()) << "the clone shows the part's picture";
        {
            testsupport::PoisonFreedMemory poison;
            ASSERT_EQ(kStepYielded, scene.Play());
        }
        EXPECT_EQ(0u, scene.MainWord("removed"));
        EXPECT_EQ(0u, scene.MainWord("after")) << "the redraw";
        EXPECT_EQ(clone, device->FindSprite(scene.MainWord("clone"))) << "the clone stays the script's";
        EXPECT_EQ(nullptr, clone->GetImage()) << "the clone let go of the freed picture";
    }
}

}  // namespace
}  // namespace gameapptest
