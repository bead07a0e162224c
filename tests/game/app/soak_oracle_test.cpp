// The soak's oracle (soak_oracle.h): what counts as a find beside a crash, played through the
// started program as the soak's children play it.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/app/command_soak.h"

namespace gameapptest {
namespace {

// A step's stated answer is compared by the played script, in MAIN and in a scene's blocks.
TEST(SoakOracle, AnAnswerOtherThanTheStatedOneIsAFind) {
    const struct {
        const char* name;
        soak::Sequence steps;
        const char* failure;
    } rows[] = {
        {"a release stated to refuse that released",
         {"x0 = 238(64, 64, 32, 0)", "243(&x0) == 3"},
         "answer: step 2 (243(&x0) == 3) answered 0"},
        {"a release stated not to answer 0 that did",
         {"x0 = 238(64, 64, 32, 0)", "243(&x0) != 0"},
         "answer: step 2 (243(&x0) != 0) answered 0"},
        {"releases that answered as stated", {"x0 = 238(64, 64, 32, 0)", "243(&x0) == 0", "243(&x0) == 1"}, ""},
        {"a check that holds only after a 0, after a step that answered 1",
         {"x0 = 238(64, 64, 32, 0)", "243(&x1)", "243(&x0) == 3 if 0"},
         ""},
        {"a check that holds only after a 0, after a step that answered 0",
         {"x0 = 238(64, 64, 32, 0)", "x1 = 238(64, 64, 32, 0)", "243(&x1)", "243(&x0) == 3 if 0"},
         "answer: step 4 (243(&x0) == 3 if 0) answered 0"},
        {"a check that holds only after a made answer, after a step that made its object",
         {"x0 = 238(64, 64, 32, 0)", "x1 = 238(64, 64, 32, 0)", "243(&x0) != 0 if made"},
         "answer: step 3 (243(&x0) != 0 if made) answered 0"},
        {"an answer that cannot be read", {"x0 = 238(64, 64, 32, 0)", "243(&x0) == three"},
         "refused: not an answer: 243(&x0) == three"},
        {"the frame's screen, held while the scene runs",
         {"x0 = 238(1024, 576, 32, 2)", "scene()", "[35 \"BG/FIELD.ELG\", 0]", "243(&x0) == 3", "[20 100]"},
         ""},
        // A load that lands plays the scene on from its save's position, before the check, with
        // x0 naming the picture it was given after the save: the check runs once.
        {"the frame's screen after a load that landed after x0 was given a picture",
         {"x0 = 238(1024, 576, 32, 2)", "x1 = 238(1024, 576, 32, 2)", "253(x0, x1)", "scene()",
          "[35 \"BG/FIELD.ELG\", 1]", "243(&x0) == 3", "[20 100]", "43(0, 1)", "x0 = 231(64, 64, 32, 0)", "[96 100]",
          "44(0, 1)", "[20 100]"},
         ""},
        {"a block's release stated to refuse that released",
         {"x0 = 238(1024, 576, 32, 2)", "scene()", "[35 \"BG/FIELD.ELG\", 0]", "x1 = 238(64, 64, 32, 0)",
          "243(&x1) == 3"},
         "answer: step 5 (243(&x1) == 3) answered 0"},
    };
    int serial = 0;
    for (const auto& row : rows) {
        EXPECT_EQ(row.failure, soak::Play("SoakOracle" + std::to_string(serial++), row.steps))
            << row.name << ":\n" << soak::Describe(row.steps);
    }
}

// A scene cut at the frame limit did not reach its end; before, MAIN went on as after any run.
TEST(SoakOracle, ASceneCutAtTheFrameLimitIsAFind) {
    const soak::Sequence steps = {"x0 = 238(1024, 576, 32, 2)", "scene()", "[35 \"BG/FIELD.ELG\", 0]",
                                  "[20 1000000]"};
    EXPECT_EQ("scene: the scene did not reach its end within 40 frames", soak::Play("SoakOracleCut", steps, 40));
}

// A scene's timed wait reads the frames' clock, which the soak's fake clock moves: a minute's
// wait takes the same frames on any machine, well within a modest limit. Before, it read the
// system's clock, and a fast machine played more frames in that minute than the limit.
TEST(SoakOracle, ALongWaitInASceneEndsWithinTheFrameLimit) {
    const soak::Sequence steps = {"x0 = 238(1024, 576, 32, 2)", "scene()", "[35 \"BG/FIELD.ELG\", 0]", "[20 60000]"};
    EXPECT_EQ("", soak::Play("SoakOracleLongWait", steps, 10000));
}

// A sequence that never ends is stopped at its deadline and told as one that did not end,
// naming what it played; before, the child was waited for until the test's own time limit.
TEST(SoakOracle, ASequenceThatDoesNotEndIsStoppedAtItsDeadline) {
    const soak::ChildOutcome outcome = soak::PlayInChild({"x0 = 238(64, 64, 32, 0)", "frames(100000000)"}, 20);
    EXPECT_EQ(soak::ChildOutcome::kHung, outcome.kind);
    EXPECT_EQ("sequence", outcome.last);
}

}  // namespace
}  // namespace gameapptest
