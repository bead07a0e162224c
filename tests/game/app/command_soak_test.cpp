// The soak (command_soak.h): seeded sequences over every kind of object a script makes and links,
// played by the started program under the poisoning delete, each batch in a child process; and
// the sequences that once found an object freed while still held, played every time.
//
// By hand, a longer run: SORAHANE_SOAK_FIRST (first seed), SORAHANE_SOAK_SEEDS (how many),
// SORAHANE_SOAK_STEPS (steps a sequence) and SORAHANE_SOAK_SHRINK (child runs a shrink may take)
// change the run; docs/testing.md says how.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "game/app/application.h"
#include "game/script/command_handler.h"
#include "game/script/script_engine.h"
#include "tests/game/app/command_soak.h"
#include "tests/game/app/command_soak_maker.h"
#include "tests/game/app/command_soak_words.h"
#include "tests/support/emulation.h"

namespace gameapptest {
namespace SORAHANE_TEST_FILE {
namespace {

// The seeds CI plays: a bounded run, within a few minutes of the ctest entry under emulation,
// that is to run every command of the table with every object word taken by its handler's
// look-ups and to play every frame op, the waits for the player among them, as the program counts
// them (after the first pass, the coverage's first line reads "commands: 770 of 786 ran (23 left
// out with a reason); frame ops: 117 of 117 played", and 84% of its 1,674 object words were
// taken: docs/testing.md names the 16 that never ran so), chosen so that on the code
// before the holders below heard of their objects' ends it crashed on three of them: seed 267 (a
// file object loading a file by a name in its own data), 279 (a UI part made on one screen's
// canvas, the panel bound to another, the first screen released, the part's priority set) and
// 287 (a backgrounds transition ended by the next one after a bg_panime froze the canvas, the
// effect cancelled, the partner redrawn), with the table's words as they were then. The words
// have since been drawn from the ranges where each command does something, and since then mostly
// from live objects (a dealt command's from objects made for it just before, and the holders used
// after a release) with MAIN playing the steps after a scene's end, each of which changed what the
// seeds draw; the three orders stay as kept rows below.
constexpr std::uint32_t kCiFirstSeed = 264;
constexpr std::uint32_t kCiSeeds = 24;
constexpr int kCiSteps = 30;
// Seeds a child plays: a child's start is costly under emulation, a crash loses only its batch.
constexpr std::uint32_t kBatch = 8;
// A part of the first pass has as long as a seed has, twice over: it makes an object for each call.
constexpr unsigned kLearningSeconds = 360;

std::uint32_t Setting(const char* name, std::uint32_t fallback) {
    const char* const value = std::getenv(name);
    return value && *value ? static_cast<std::uint32_t>(std::strtoul(value, nullptr, 10)) : fallback;
}

// The build folder's soak-coverage.txt: the test program sits in the build's bin folder.
std::string CoveragePath() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    for (int up = 0; up < 2; ++up) folder.erase(folder.find_last_of("\\/"));
    return folder + "\\soak-coverage.txt";
}

// The CI seeds' check of what they ran: every command of the table ran past its handler's
// refusals, every frame op played, both self-ending waits waited, and most of the object words
// named an object of a kind their handler takes. Empty when it holds, else what failed.
std::string CiCheckFailures(const soak::Coverage& coverage) {
    const std::string report = coverage.Report();
    const soak::Coverage::Counts counts = coverage.Count();
    std::string failures;
    if (counts.commands != counts.ran)
        failures += "commands that never ran past their handlers' refusals on the CI seeds:\n" +
                    report.substr(report.find("commands that never ran"));
    if (counts.frameOps != counts.played) failures += "frame ops never played on the CI seeds\n";
    for (const int op : soak::kSelfEndingWaits)
        if (coverage.Waited(op) == 0) failures += "[" + std::to_string(op) + "] returned only at once on the CI seeds\n";
    if (coverage.LiveWordPercent() < 80u) failures += "fewer than 80% of the object words taken by their handlers' look-ups\n";
    return failures;
}

// Writes what the run's sequences ran, and with the CI seeds checks it.
void WriteCoverage(std::uint32_t first, std::uint32_t count, int steps, const soak::Ran& ran) {
    soak::Coverage coverage;
    for (std::uint32_t seed = first; seed < first + count; ++seed) coverage.Add(soak::Generate(seed, steps));
    coverage.AddRan(ran);
    const std::string report = coverage.Report();
    std::ofstream(CoveragePath(), std::ios::trunc) << report;
    std::printf("%s", report.substr(0, report.find("sequences:")).c_str());
    if (first == kCiFirstSeed && count == kCiSeeds && steps == kCiSteps) {
        EXPECT_EQ("", CiCheckFailures(coverage));
    }
}

// The CI check through the soak itself, on a copy of the program: the first CI seed is played
// again as its child played it, with the handler of one command that ran there changed to look
// its surface words up and refuse them through the kind look-up, and that of another to look
// nothing up. The check of that run must fail and name both. One seed, so that it costs little.
void CheckMutantsAreNamed(const soak::Ran& ran, int steps) {
    const auto played = ran.liveInSeed.find(kCiFirstSeed);
    ASSERT_NE(ran.liveInSeed.end(), played) << "the first CI seed ran nothing";
    int refusing = -1, nothing = -1;
    for (const int op : played->second) {
        const std::vector<soak::ObjectWord>& words = soak::ObjectWords(op);
        if (words.empty()) continue;
        const bool surfaces = std::any_of(words.begin(), words.end(), [](const soak::ObjectWord& word) {
            return word.family == 'x' && !word.byAddress;
        });
        if (refusing < 0 && surfaces) refusing = op;
        else if (nothing < 0) nothing = op;
    }
    ASSERT_GE(refusing, 0) << "no command of the first CI seed ran with a surface word";
    ASSERT_GE(nothing, 0) << "no second command of the first CI seed ran with object words";
    const soak::ChildOutcome outcome =
        soak::RunChild("mutant", std::to_string(kCiFirstSeed) + " " + std::to_string(steps) + " " +
                                     std::to_string(refusing) + " " + std::to_string(nothing));
    soak::Coverage coverage;
    coverage.Add(soak::Generate(kCiFirstSeed, steps));
    coverage.AddRan(outcome.ran);
    const std::string failures = CiCheckFailures(coverage);
    std::printf("mutants on seed %u: %d looks its surface words up and refuses them, %d looks nothing up\n",
                static_cast<unsigned>(kCiFirstSeed), refusing, nothing);
    for (const int op : {refusing, nothing}) {
        EXPECT_NE(std::string::npos, failures.find("\n  " + std::to_string(op) + " "))
            << op << " ran on the first CI seed, and its mutant was not named:\n"
            << failures.substr(0, 4000);
    }
}

// A command counts as run only when its handler's own look-ups took every object word: a command
// given a released word or an object of another kind (a screen where the handler takes only a
// picture), and the steps after a scene's frame was let go while the scene's text went on, count
// for nothing; the frame ops count once they returned. The table's size is fixed, whatever ran.
TEST(CommandSoakCoverage, CountsWhatRanWithLiveWordsOfTheirKinds) {
    const soak::Sequence sequence = {
        "x0 = 238(1024, 576, 32, 2)", "x1 = 238(1024, 576, 32, 2)", "x2 = 231(64, 64, 32, 0)", "243(&x2) == 0",
        // 418 is given the picture released just now; 253 two live screens; 237 (a copy of a
        // picture) a screen, 240 (a picture's dirty tracking) a picture.
        "418(x0, x2', 0, 0, 0)", "253(x0, x1)", "237(x1, 0) == 0", "i0 = 231(64, 64, 32, 0)", "240(i0, 1) == 1",
        "scene()", "[35 \"BG/FIELD.ELG\", 0]", "[20 100]"};
    ASSERT_EQ("", soak::Play("SoakCounted", sequence));
    soak::Coverage coverage;
    coverage.Add(sequence);
    coverage.AddRan(soak::RanOfLastPlay());
    const std::set<int> missed = coverage.ObjectCommandsMissed();
    for (const int op : {231, 238, 240, 243, 253}) EXPECT_EQ(0u, missed.count(op)) << op;
    EXPECT_EQ(1u, missed.count(418)) << "a command whose only call named a released picture counted as run";
    EXPECT_EQ(1u, missed.count(237)) << "a command whose only call named an object of another kind counted as run";
    EXPECT_EQ(1u, soak::RanOfLastPlay().CallsOf(418));
    EXPECT_EQ(1u, soak::RanOfLastPlay().CallsOf(237));
    const soak::Coverage::Counts counts = coverage.Count();
    EXPECT_EQ(static_cast<int>(soak::kCommandCount), counts.commands + counts.leftOut);
    const std::string report = coverage.Report();
    EXPECT_EQ("commands: 7 of " + std::to_string(counts.commands) + " ran (" + std::to_string(counts.leftOut) +
                  " left out with a reason); frame ops: 2 of " + std::to_string(counts.frameOps) + " played\n",
              report.substr(0, report.find('\n') + 1));
    EXPECT_NE(std::string::npos,
              report.find("  237 CopyImage (takes or answers an object) 1 calls refused (a word its handler's look-ups did not "
                          "take, or a fault)"))
        << report.substr(0, 2000);
}

// A call that went past its refusals may still do nothing: 190 given an empty text took every
// word and answered 1, and its refusal of a released picture answers a code other than 0 (-1), so
// its 1 is a failure and 190 is named as a command that ran and never answered success; 190
// drawing a letter into a picture with a device context answered 0, and the maker of the
// pictures answered them.
TEST(CommandSoakCoverage, NamesTheCommandsThatRanButNeverAnsweredSuccess) {
    const auto play = [](const char* game, const char* text) {
        const soak::Sequence sequence = {"i0 = 231(64, 64, 32, 1)", "x2 = 231(64, 64, 32, 0)", "243(&x2) == 0",
                                         "f0 = 167(\"MS Gothic\", 16)", "190(x2', 0, 0, \"A\", f0)",
                                         std::string("190(i0, 0, 0, ") + text + ", f0)"};
        EXPECT_EQ("", soak::Play(game, sequence));
        soak::Coverage coverage;
        coverage.Add(sequence);
        const soak::Ran ran = soak::RanOfLastPlay();
        coverage.AddRan(ran);
        const auto calls = ran.commands.find(190);
        EXPECT_TRUE(calls != ran.commands.end() && calls->second.live == 1 && calls->second.refused == 1) << text;
        const std::string report = coverage.Report();
        const std::size_t start = report.find('\n') + 1;
        std::string answers;
        if (calls != ran.commands.end()) {
            for (const std::uint32_t answer : calls->second.liveAnswers) answers += " live " + std::to_string(answer);
            for (const std::uint32_t answer : calls->second.refusedAnswers) answers += " refused " + std::to_string(answer);
        }
        return report.substr(start, report.find('\n', start) - start) + "\n190 answered:" + answers;
    };
    const std::string empty = play("SoakEmptyText", "\"\"");
    const std::string emptyLine = empty.substr(0, empty.find('\n')) + " ";
    EXPECT_NE(std::string::npos, emptyLine.find("never answering success")) << empty;
    EXPECT_NE(std::string::npos, emptyLine.find(" 190 ")) << empty;
    EXPECT_EQ(std::string::npos, emptyLine.find(" 231 ")) << empty;
    const std::string drawn = play("SoakDrawnText", "\"A\"");
    EXPECT_EQ(std::string::npos, (drawn.substr(0, drawn.find('\n')) + " ").find(" 190 ")) << drawn;
}

// A call counts as run only when its handler went past its refusals: a picture handed where a
// screen or a DirectDraw picture is due, a streaming buffer where a buffer in memory is, a hit
// rectangle where a part with content or a state is, and a colour rectangle where the mouse takes
// a surface sprite or a textured quad as its pointer, are found by the handler's find and refused
// by its kind check after; a copy into no buffer ends MAIN as an invalid script. Each counts as
// refused, though a find answered "found" first or the handler returned.
TEST(CommandSoakCoverage, ARefusalAfterAFindOrAFaultCountsAsNotRun) {
    const struct {
        const char* step;
        int op;
    } rows[] = {
        {"253(x0, i0)", 253},
        {"257(i0)", 257},
        {"267(i0, 0, 0, 16, 16, 0, 0)", 267},
        {"269(i0, i0, 0, 0, 0, 0, 0)", 269},
        {"425(i0)", 425},
        {"702(i0)", 702},
        {"604(b0)", 604},
        {"629(b0, 0)", 629},
        {"738(u0, 1)", 738},
        {"739(u0)", 739},
        {"741(u0, 1)", 741},
        {"580(d0, 2, 50, 1, 3, 4)", 580},
        {"59(0, \"A\")", 59},
    };
    soak::Sequence sequence = {"x0 = 238(1024, 576, 32, 2)", "i0 = 231(64, 64, 32, 0)", "b0 = 605(\"VOICE.TSN\")",
                               "u0 = 699(0, 0, 16, 16, -1)", "d0 = 263(8, 8, -1, 0, 0)"};
    for (const auto& row : rows) sequence.push_back(row.step);
    // MAIN ends at the fault, so it comes last.
    soak::Play("SoakRefusalsCounted", sequence);
    const soak::Ran ran = soak::RanOfLastPlay();
    for (const int made : {231, 238, 263, 605, 699}) EXPECT_TRUE(ran.RanLive(made)) << made << " made nothing";
    for (const auto& row : rows) {
        EXPECT_EQ(1u, ran.CallsOf(row.op)) << row.step;
        EXPECT_FALSE(ran.RanLive(row.op)) << row.step << " counted as run";
    }
    // What the first pass learns: the mouse refused the colour rectangle, so 580 took no kind.
    const soak::TakenKinds learned = ran.Learned();
    const auto pointer = learned.find({580, 0});
    EXPECT_TRUE(pointer == learned.end() || !pointer->second.count(soak::Kind::kColourRect))
        << "580 learned the colour rectangle as a kind it takes";
}

// 12 reads the font it was given on its way to the settings, which leave a font that is not
// anti-aliased as it is: after its kind check refused the word, that read takes nothing back, so
// the call counts as run only with an anti-aliased font. A check part made with its group marked
// absent (65535) reads no leader: the word where the leader would stand is none of the call's.
TEST(CommandSoakCoverage, AKindReadAfterARefusalTakesNothingBackAndAnAbsentGroupHasNoWords) {
    const auto window = [](const char* font) {
        return soak::Sequence{"x0 = 238(640, 480, 32, 1)", "702(x0)", std::string("u0 = 696(10, 10, 256, 128, ") + font +
                                                                         ", -1, 0, 0, 0, 0)",
                              std::string("u1 = 698(10, 10, 256, 128, 8, ") + font + ", 0)"};
    };
    const struct {
        const char* game;
        const char* font;
        bool runs;
    } rows[] = {{"SoakAntialiasFont", "f0 = 168(\"MS Gothic\", 16)", true},
                {"SoakGdiFont", "f0 = 167(\"MS Gothic\", 16)", false}};
    for (const auto& row : rows) {
        soak::Sequence sequence = {row.font};
        for (const std::string& step : window("f0")) sequence.push_back(step);
        sequence.push_back("12(0, 0, u0, u1, f0, 1, 0)");
        sequence.push_back("715(&u1)");
        sequence.push_back("u1 = 688(10, 10, \"BUTTON.ELG\", 0, 65535)");
        ASSERT_EQ("", soak::Play(row.game, sequence)) << row.font;
        const soak::Ran ran = soak::RanOfLastPlay();
        EXPECT_EQ(1u, ran.CallsOf(12)) << row.font;
        EXPECT_EQ(row.runs, ran.RanLive(12)) << row.font;
        EXPECT_TRUE(ran.RanLive(688)) << "a check part without its group";
    }
}

// A handler that looks nothing up: the command call reaches it, but it takes no word.
std::uint32_t XM_CDECL LooksNothingUp(std::uint32_t*) { return 0; }

// The count comes from the handlers' look-ups, not from the words a call was handed: the same
// steps, with one command's slot of the program's command table given a handler that looks
// nothing up, name that command as never run, while the commands beside it still run.
TEST(CommandSoakCoverage, AHandlerThatLooksNothingUpIsNamedAsNeverRun) {
    const soak::Sequence sequence = {"x0 = 231(64, 64, 32, 0)", "x1 = 231(64, 64, 32, 0)", "240(x0, 1)", "319(x1)",
                                     "frames(1)"};
    ASSERT_EQ("", soak::Play("SoakRealHandler", sequence));
    EXPECT_TRUE(soak::RanOfLastPlay().RanLive(319)) << "the real handler took the picture";
    ASSERT_EQ("", soak::Play("SoakStubHandler", sequence, 0, [](Application& app) {
                  // MAIN is linked again against the table with the stub in 319's slot.
                  app.Engine()->ReplaceCommand(319, LooksNothingUp);
                  ASSERT_EQ(0, app.Engine()->RestartMain(1));
              }));
    const soak::Ran ran = soak::RanOfLastPlay();
    EXPECT_TRUE(ran.RanLive(240));
    EXPECT_EQ(1u, ran.CallsOf(319)) << "the stub was called";
    soak::Coverage coverage;
    coverage.Add(sequence);
    coverage.AddRan(ran);
    EXPECT_EQ(1u, coverage.ObjectCommandsMissed().count(319));
    const std::string report = coverage.Report();
    EXPECT_NE(std::string::npos,
              report.find("  319 ImageHasAlpha (takes or answers an object) 1 calls refused (a word its handler's "
                          "look-ups did not take, or a fault)"))
        << report.substr(0, 2000);
}

// A find shrinks only while a child given no step at all still plays: where that child ends as
// the find did (a Wine session the emulator broke, say), every shorter sequence would seem to keep
// the find, and each try would cost a child's start for nothing.
TEST(CommandSoakShrink, BlamesAStepOnlyWhereAChildGivenNoneEndsOtherwise) {
    const soak::Sequence sequence = {"A", "B", "C", "D"};
    soak::ChildOutcome died;  // ended without a word
    struct Row {
        const char* what;
        std::function<bool(const soak::Sequence&)> dies;
        int tries;
        bool stepsToBlame;
        soak::Sequence shortest;
        int plays;
    };
    const auto holds = [](const soak::Sequence& steps, const char* step) {
        return std::find(steps.begin(), steps.end(), step) != steps.end();
    };
    const Row rows[] = {
        {"every child dies, one given no step too", [](const soak::Sequence&) { return true; }, 40, false, {}, 1},
        {"only a child playing B dies", [&](const soak::Sequence& s) { return holds(s, "B"); }, 40, true, {"B"}, 0},
        {"B and D together", [&](const soak::Sequence& s) { return holds(s, "B") && holds(s, "D"); }, 40, true,
         {"B", "D"}, 0},
        {"one try: no step is dropped", [&](const soak::Sequence& s) { return holds(s, "B"); }, 1, true, sequence, 1},
    };
    for (const Row& row : rows) {
        std::vector<soak::Sequence> played;
        const soak::Shrunk shrunk = soak::Shrink(sequence, died, row.tries, [&](const soak::Sequence& steps) {
            played.push_back(steps);
            soak::ChildOutcome outcome;
            outcome.kind = row.dies(steps) ? soak::ChildOutcome::kDied : soak::ChildOutcome::kClean;
            return outcome;
        });
        EXPECT_EQ(row.stepsToBlame, shrunk.stepsToBlame) << row.what;
        EXPECT_EQ(row.shortest, shrunk.sequence) << row.what;
        ASSERT_FALSE(played.empty()) << row.what;
        EXPECT_TRUE(played.front().empty()) << row.what << ": the child given no step comes first";
        if (row.plays > 0) {
            EXPECT_EQ(row.plays, static_cast<int>(played.size())) << row.what;
        }
        EXPECT_LE(static_cast<int>(played.size()), row.tries) << row.what;
    }
}

// The commands the soak leaves out, each with its reason, and the frame ops it plays are named
// here: a command or an op that joins or leaves either list fails this test, so that what the
// coverage counts against cannot shrink unseen.
TEST(CommandSoakCoverage, LeavesOutOnlyTheCommandsNamedHere) {
    const std::string script = "replaces or ends the script that plays the sequence";
    const std::string quad = "takes a textured quad, which the program never makes: it has no Direct3D device";
    const std::string texture = "takes a texture, which the program never makes: it has no Direct3D device";
    const std::map<int, std::string> expected = {
        {0, script},
        {1, script},
        {2, script},
        {24, "posts requests to the main window (a quit among them)"},
        {41, "keeps a screen's word, which only a later save looks up: its own call looks nothing up"},
        {161, "starts another program"},
        {261, texture},
        {268, texture},
        {300, quad},
        {301, quad},
        {302, quad},
        {806, "changes the desktop's wallpaper"},
        {807, "changes the system's screen saver"},
    };
    std::map<int, std::string> leftOut;
    for (const soak::CommandWords& command : soak::kCommandWords)
        if (command.leftOut) leftOut[command.op] = command.leftOut;
    EXPECT_EQ(expected, leftOut);
    // Every op the frame has a handler for, 12 to 129: it has none for 15.
    std::set<int> ops;
    for (std::size_t i = 0; i < soak::kFrameOpCount; ++i) ops.insert(soak::kFrameOps[i].op);
    std::set<int> every;
    for (int op = 12; op <= 129; ++op)
        if (op != 15) every.insert(op);
    EXPECT_EQ(every, ops);
    const soak::Coverage::Counts counts = soak::Coverage().Count();
    EXPECT_EQ(static_cast<int>(soak::kCommandCount - expected.size()), counts.commands);
    EXPECT_EQ(static_cast<int>(every.size()), counts.frameOps);
}

// The steps after a scene's end are MAIN's: after a block let the frame go (792), and after a load
// that landed inside the running frame, whose loaded state MAIN plays on (the load's block runs
// once). Each step after counts as run, and its stated answer is checked.
TEST(CommandSoak, StepsAfterTheSceneEndsRun) {
    const struct {
        const char* name;
        const char* title;
        soak::Sequence steps;
        int frameOp;
    } rows[] = {
        {"after the frame was let go", "SoakAfterLetGo",
         {"x0 = 238(1024, 576, 32, 2)", "x1 = 238(1024, 576, 32, 2)", "253(x0, x1)", "scene()",
          "[35 \"BG/FIELD.ELG\", 0]", "792(0)", "x2 = 231(64, 64, 32, 0)", "243(&x2) == 0", "frames(1)"},
         -1},
        {"after a load landed in a block", "SoakAfterLoad",
         {"x0 = 238(1024, 576, 32, 2)", "x1 = 238(1024, 576, 32, 2)", "253(x0, x1)", "scene()",
          "[35 \"BG/FIELD.ELG\", 0]", "43(0, 1)", "[96 100]", "44(0, 1)", "[12 1]", "x2 = 231(64, 64, 32, 0)",
          "243(&x2) == 0"},
         12},
    };
    for (const auto& row : rows) {
        EXPECT_EQ("", soak::Play(row.title, row.steps)) << row.name;
        const soak::Ran ran = soak::RanOfLastPlay();
        EXPECT_TRUE(ran.RanLive(231)) << row.name;
        EXPECT_EQ(1u, ran.CallsOf(243)) << row.name;
        if (row.frameOp >= 0) {
            EXPECT_EQ(1u, ran.frameOps.count(row.frameOp)) << row.name;
        }
    }
}

// The child side: a test that plays what the parent asked for. Disabled, so that only a child
// started for it runs it (with the disabled tests asked for).
TEST(DISABLED_CommandSoakChild, PlaysTheRequestedSequences) {
    const char* const request = std::getenv(soak::kChildVariable);
    ASSERT_NE(nullptr, request) << "played only as a soak child";
    EXPECT_EQ(0, soak::ServeChild(request));
}

std::string Says(const soak::ChildOutcome& outcome) {
    switch (outcome.kind) {
    case soak::ChildOutcome::kClean: return "played cleanly";
    case soak::ChildOutcome::kFailed: {
        // The failure without the seed it names, which the find names already.
        const std::size_t seed = outcome.last.rfind(" (seed ");
        return "failed (" + outcome.last.substr(7, seed == std::string::npos ? seed : seed - 7) + ")";
    }
    case soak::ChildOutcome::kCrashed: return "crashed (exception " + outcome.what + ")";
    case soak::ChildOutcome::kHung: return "did not end within its deadline";
    case soak::ChildOutcome::kDiedAtExit:
        return "played cleanly, then ended with exit code " + std::to_string(outcome.code) + " (its last line \"" +
               outcome.last + "\")";
    default:
        return "ended without a word (its last line \"" + outcome.last + "\", exit code " +
               std::to_string(outcome.code) + ")";
    }
}

// The frame's waits for the player, answered as a player answers them from the keyboard: the click
// after a message (16, and 31 when it hands text over) and before choices (13), and a row taken at
// the choice wait (17); also after a block paused every layer task (215 with -1), which stops the
// program's frame hands but not the player. Each scene reaches its end, every waiting op played.
TEST(CommandSoak, TheScenesWaitsForThePlayerAreAnswered) {
    const struct {
        const char* name;
        const char* first;
    } rows[] = {
        {"the waits", "[20 100]"},
        {"the waits after every layer task was paused", "215(-1)"},
    };
    for (const auto& row : rows) {
        const soak::Sequence steps = {"x0 = 238(1024, 576, 32, 2)", "x1 = 238(1024, 576, 32, 2)", "253(x0, x1)",
                                      "scene()", "[35 \"BG/FIELD.ELG\", 0]", row.first, "[14]", "[16]",
                                      "[13 0, \"A\", \"B\", \"C\"]", "[17]", "[14]",
                                      "[31 \"P0,0\", 100, -1, 1]", "[16]", "[20 100]"};
        // Well past the few seconds such a scene takes, since a scene whose hands are paused has
        // no frame limit either.
        const soak::ChildOutcome outcome = soak::PlayInChild(steps, 120);
        EXPECT_EQ(soak::ChildOutcome::kClean, outcome.kind) << row.name << ": " << Says(outcome) << "\n"
                                                            << soak::Describe(steps);
        for (const int op : {13, 16, 17, 31}) EXPECT_EQ(1u, outcome.ran.frameOps.count(op)) << row.name << ": " << op;
    }
}

// The frame's waits that end by themselves reach their waits with what the game folder gives them,
// as the generator deals them: the wait for a page's animation to pass its label (71) with the
// animation data that has one, started, and the wait for the music's end (121) with a track that
// does not loop, which the program plays and which ends under the frames' clock. The watch counts
// an op as waited when the frame loop turned while it ran; the same ops on the paths that return
// at once (no animation on the page, music that loops) are played and not waited.
TEST(CommandSoak, TheFramesWaitsForALabelAndTheMusicsEndWait) {
    const struct {
        const char* name;
        soak::Sequence ops;
        bool waits;
    } rows[] = {
        {"the waits",
         {"[68 \"LABEL.QAD\", 0, 1]", "[70 1]", "[71 1]", "[119 0, 0, 0]", "[119 4, 0, 0]", "[121 0]"},
         true},
        {"at once", {"[71 1]", "[119 4, 0, 1]", "[121 0]"}, false},
    };
    for (const auto& row : rows) {
        soak::Sequence steps = {"x0 = 238(1024, 576, 32, 2)", "x1 = 238(1024, 576, 32, 2)", "253(x0, x1)", "scene()",
                                "[35 \"BG/FIELD.ELG\", 0]"};
        steps.insert(steps.end(), row.ops.begin(), row.ops.end());
        steps.push_back("[20 100]");
        const soak::ChildOutcome outcome = soak::PlayInChild(steps, 120);
        EXPECT_EQ(soak::ChildOutcome::kClean, outcome.kind) << row.name << ": " << Says(outcome) << "\n"
                                                            << soak::Describe(steps);
        for (const int op : {71, 121}) {
            EXPECT_EQ(1u, outcome.ran.frameOps.count(op)) << row.name << ": " << op;
            EXPECT_EQ(row.waits ? 1u : 0u, outcome.ran.waitedOps.count(op)) << row.name << ": " << op;
        }
    }
}

TEST(CommandSoak, SeededSequencesLeaveNoFreedObjectHeld) {
    const std::uint32_t first = Setting("SORAHANE_SOAK_FIRST", kCiFirstSeed);
    const std::uint32_t count = Setting("SORAHANE_SOAK_SEEDS", kCiSeeds);
    const int steps = static_cast<int>(Setting("SORAHANE_SOAK_STEPS", kCiSteps));
    const int shrinkTries = static_cast<int>(Setting("SORAHANE_SOAK_SHRINK", 40));
    // The finds are told as they come and failed once at the end: under the emulation a test
    // program may not live past its first failure report, and the later finds would be lost.
    std::string finds;
    const auto report = [&finds](const std::string& find) {
        std::fprintf(stderr, "SOAK FOUND %s", find.c_str());
        std::fflush(stderr);
        finds += find;
    };
    // The first pass: which kinds each handler takes, from its own look-ups, for the generator
    // to deal from (here and in the children, which read them from a file). A part that ends its
    // child without a word is played once more, as a seed is; what it does then counts.
    soak::Ran learning;
    for (int part = 0; part < soak::kLearningParts;) {
        const soak::ChildOutcome outcome = soak::RunChild(
            "learn", std::to_string(part) + " " + std::to_string(soak::kLearningParts - part), kLearningSeconds);
        learning.Merge(outcome.ran);
        if (outcome.kind == soak::ChildOutcome::kClean) break;
        int failing = part;
        const std::size_t named = outcome.last.rfind("part ");
        if (named != std::string::npos) failing = std::stoi(outcome.last.substr(named + 5));
        part = failing + 1;
        soak::ChildOutcome found = outcome;
        if (outcome.kind == soak::ChildOutcome::kDied) {
            found = soak::PlayInChild(soak::LearningSequence(failing), kLearningSeconds);
            learning.Merge(found.ran);
            if (found.kind == soak::ChildOutcome::kClean) {
                std::fprintf(stderr, "SOAK part %d of the first pass ended without a word once and played cleanly again\n",
                             failing);
                continue;
            }
        }
        const std::string find = "part " + std::to_string(failing) +
                                 " of the first pass, which calls each command once with each kind, " + Says(found) + "\n";
        report(find);
    }
    soak::SetLearnedKinds(learning.Learned());
    const std::string kindsFile = soak::KindsFile(learning.Learned());
    struct KindsForChildren {
        std::string file;
        explicit KindsForChildren(const std::string& path) : file(path) {
            SetEnvironmentVariableA(soak::kKindsVariable, file.c_str());
        }
        ~KindsForChildren() {
            SetEnvironmentVariableA(soak::kKindsVariable, nullptr);
            DeleteFileA(file.c_str());
            soak::SetLearnedKinds({});
        }
    } kinds{kindsFile};
    soak::Ran ran;
    // False once a child given no step at all fails as a seed did: what ran then is no measure.
    bool childrenPlay = true;
    for (std::uint32_t seed = first; seed < first + count;) {
        const std::uint32_t batch = std::min(kBatch, first + count - seed);
        const soak::ChildOutcome outcome = soak::RunChild(
            "seeds", std::to_string(seed) + " " + std::to_string(batch) + " " + std::to_string(steps));
        ran.Merge(outcome.ran);
        if (outcome.kind == soak::ChildOutcome::kClean) {
            seed += batch;
            continue;
        }
        // A child that played every sequence cleanly and died at its exit names no seed: its batch
        // is played once more, and a death again is the find, told without shrinking.
        if (outcome.kind == soak::ChildOutcome::kDiedAtExit) {
            const soak::ChildOutcome again = soak::RunChild(
                "seeds", std::to_string(seed) + " " + std::to_string(batch) + " " + std::to_string(steps));
            if (again.kind == soak::ChildOutcome::kClean) {
                std::fprintf(stderr, "SOAK seeds %u to %u %s once and ended cleanly again: not a find\n", seed,
                             seed + batch - 1, Says(outcome).c_str());
            } else {
                const std::string find = "seeds " + std::to_string(seed) + " to " + std::to_string(seed + batch - 1) +
                                         " (" + std::to_string(steps) + " steps) " + Says(outcome) + ", and again " +
                                         Says(again) + "\n";
                report(find);
            }
            seed += batch;
            continue;
        }
        std::uint32_t failing = seed;
        const std::size_t named = outcome.last.rfind("seed ");
        if (named != std::string::npos) failing = static_cast<std::uint32_t>(std::stoul(outcome.last.substr(named + 5)));
        seed = failing + 1;
        const soak::Sequence sequence = soak::Generate(failing, steps);
        // A child the emulator ended says nothing, as one that a fault ended past its report; a
        // game that did not start (or a child that did not) played none of the sequence, and a
        // display or a Wine session that went away under the run fails every start so. Either way
        // the sequence is played once more, and what it does then is the find (a fault comes
        // again, an emulator death seldom does).
        const auto playedNothing = [](const soak::ChildOutcome& o) {
            return o.kind == soak::ChildOutcome::kFailed &&
                   (o.what == "start" || o.last.find("the child did not start") != std::string::npos);
        };
        soak::ChildOutcome found = outcome;
        if (outcome.kind == soak::ChildOutcome::kDied || playedNothing(outcome)) {
            found = soak::PlayInChild(sequence);
            if (found.kind == soak::ChildOutcome::kClean) {
                std::fprintf(stderr, "SOAK seed %u %s once and played cleanly again: not a find\n", failing,
                             outcome.kind == soak::ChildOutcome::kDied ? "ended without a word" : "did not start");
                continue;
            }
        }
        // Under the emulation a sequence that ended its child without a word twice in one Wine
        // session is not shrunk there. In a session where the emulator had ended one of Wine's
        // processes, seed 274 did so again and again: the shrink took ten minutes of children down
        // to a single folder listing, and the seed played cleanly in the next session. The test
        // ends at once, saying so, and its runner plays it again in a new session; a fault of the
        // program's own ends the child there too, and every try fails with the find. Natively the
        // sequence is shrunk.
        const std::string seedFound = "seed " + std::to_string(failing) + " (" + std::to_string(steps) + " steps) " + Says(found);
        if (testsupport::RunsEmulated() && outcome.kind == soak::ChildOutcome::kDied &&
            found.kind == soak::ChildOutcome::kDied) {
            report(seedFound + " twice; the seeds after it were not played\n");
            std::fprintf(stderr, "== under the emulation the soak's child ended without a word twice in a session\n");
            std::fflush(stderr);
            childrenPlay = false;
            break;
        }
        // A hang is not shrunk: each try would wait for the whole deadline; nor is a start that
        // failed, which no step reaches.
        const soak::Shrunk shortest =
            found.kind == soak::ChildOutcome::kHung || playedNothing(found)
                ? soak::Shrunk{sequence, true}
                : soak::Shrink(sequence, found, shrinkTries,
                               [](const soak::Sequence& steps) { return soak::PlayInChild(steps); });
        if (!shortest.stepsToBlame) {
            // Every later child would end so as well: the test ends here, and under the emulation
            // its runner plays it again in a new Wine session.
            const std::string find = seedFound + "; a child given no step at all ends so too: no step is to blame, "
                                                 "and the seeds after it were not played\n";
            report(find);
            childrenPlay = false;
            break;
        }
        const std::string find = seedFound + "; the shortest sequence found that still does so:\n" +
                                 soak::Describe(shortest.sequence);
        report(find);
    }
    if (childrenPlay) {
        WriteCoverage(first, count, steps, ran);
        if (first == kCiFirstSeed && count == kCiSeeds && steps == kCiSteps) CheckMutantsAreNamed(ran, steps);
    }
    if (!finds.empty()) ADD_FAILURE() << finds;
}

// Every DirectDraw surface lost, as the system loses them, between MAIN's steps and in a scene's
// blocks: the program hears of it when it next shows a change and restores what it draws with, and
// draws on.
TEST(CommandSoak, TheProgramRestoresItsSurfacesAfterALoss) {
    const struct {
        const char* name;
        const char* title;
        soak::Sequence steps;
    } rows[] = {
        {"in MAIN", "SoakLossMain",
         {"x0 = 241()", "x1 = 231(64, 64, 32, 1)", "frames(1)", "lost()", "425(x0)", "frames(2)", "425(x0)",
          "frames(1)"}},
        {"in a scene", "SoakLossScene",
         {"x0 = 238(1024, 576, 32, 2)", "x1 = 238(1024, 576, 32, 2)", "253(x0, x1)", "scene()",
          "[35 \"BG/FIELD.ELG\", 0]", "[20 100]", "lost()", "i0 = 241()", "425(i0)", "[20 100]", "425(i0)",
          "[20 100]"}},
    };
    for (const auto& row : rows) {
        const soak::SurfaceLosses before = soak::SurfaceLossesSoFar();
        EXPECT_EQ("", soak::Play(row.title, row.steps)) << row.name;
        const soak::SurfaceLosses after = soak::SurfaceLossesSoFar();
        EXPECT_LT(before.lost, after.lost) << row.name << ": no surface to lose";
        EXPECT_LT(before.restored, after.restored) << row.name << ": the program never restored a lost surface";
    }
}

// The files the table names for animation data, image sets and movies are there and load, so that
// what the soak issues on them reaches more than a refused load.
TEST(CommandSoak, TheStandInFilesLoad) {
    const soak::Sequence sequence = {
        "a0 = 517(\"SOAK.QAD\") != 0", "521(a0, 0) == 2",
        "x0 = 238(640, 480, 32, 1)", "522(x0, \"SOAK.QGM\", 0, 0, 0) == 0", "524() == 2",
        "702(x0)", "527(\"PARTS.QGM\", 0, 0, 0) == 0", "529() == 2",
        "632(\"SOAK.MPG\", 0, 0) == 0", "641() == 16", "frames(1)"};
    EXPECT_EQ("", soak::Play("SoakStandIns", sequence));
}

// The objects the generator deals to commands whose handlers take one kind are made, so that
// those commands run with them: each maker answers an object, and a command of its kind takes it.
TEST(CommandSoak, TheObjectsOfEachKindAreMade) {
    const soak::Sequence sequence = {
        "x0 = 238(640, 480, 32, 1)", "702(x0)", "f0 = 167(\"MS Gothic\", 16) != 0",
        "u0 = 696(10, 10, 256, 128, f0, -1, 0, 0, 0, 0) != 0", "764(u0, 4) == 1",
        "u1 = 697(10, 10, 256, 128, f0, -1, 0, 0, 0, 0) != 0", "776(u1, u0, 0)", "771(u1)",
        "u0 = 698(10, 10, 256, 128, 8, f0, 0) != 0", "783(u0, 1, 255) == 1",
        "u1 = 700(10, 10, f0, 16, 256, \"BUTTON.ELG\", 1, 1, 32, 0, 0, 65535, 0, 0, 0) != 0", "758(u1, 0) == 1",
        "u0 = 701(\"MAP.ELG\", 3, 10, 10, 1) != 0", "762(u0, 1, 0, \"\")",
        "u1 = 693(10, 10, 0, 65535, 0, 0, 0, 0, 0, 0) != 0", "749(u1, out, out, out, out) == 1",
        "u0 = 688(10, 10, \"BUTTON.ELG\", 0, 65535) != 0", "744(u0)",
        "u1 = 699(10, 10, 16, 16, -1) != 0", "750(u1, 4, 4) == 1",
        "x1 = 231(64, 64, 32, 0) != 0", "240(x1, 1) == 1", "x2 = 222(32, 32) != 0",
        "d0 = 260(x2, 65535, 0, 0, 0, 0, 0) != 0", "282(d0, 0, 0, 8, 8, 16, 16)", "d1 = 269(0, x2, 0, 65535, 0, 0) != 0",
        "310(d1, 3)",
        "d1 = 262(0, -1, 3, 0, 0, 16, 0, 0, 16) != 0", "305(d1, 1)",
        "d0 = 264(0, 0, 16, 0, 0, 16, -1, 0, 0) != 0", "295(d0, 0, 0, 0)",
        "d1 = 263(8, 8, -1, 0, 0) != 0", "303(d1, 4, 4)", "p0 = 404(8, 8, -1, 0, 0) != 0", "463(p0, -1)",
        "f1 = 168(\"MS Gothic\", 16) != 0", "185(f1, 1, 1, 1)", "x1 = 226(64, 64, 32, 1) != 0", "258(x1)",
        "frames(1)"};
    EXPECT_EQ("", soak::Play("SoakKinds", sequence));
    const soak::Ran ran = soak::RanOfLastPlay();
    for (const int op : {764, 776, 771, 783, 758, 762, 749, 744, 750, 240, 282, 310, 305, 295, 303, 463, 185, 258})
        EXPECT_TRUE(ran.RanLive(op)) << op << " did not run with an object of its kind";
}

// A file object deleted by a block that lies in its own data, the order the soak's file chains
// make: the command reads the block before the data goes, and the object is gone by either word.
TEST(CommandSoak, AFileObjectDeletesItselfByABlockInItsOwnData) {
    EXPECT_EQ("", soak::Play("SoakOwnBlock", {"h0 = 124() != 0", "127(h0, \"BIG.BIN\") == 0", "y0 = 133(h0) != 0",
                                              "125(&h0) in y0 == 0", "134(h0) == 0", "134(h0') == 0",
                                              "frames(1)"}));
}

// Sequences that reached a freed object still held, each named by what it reaches: before the
// holder was told of the release, each crashed its child; and one that did not end.
TEST(CommandSoak, FoundSequencesPlayCleanly) {
    const struct {
        const char* name;
        soak::Sequence steps;
    } rows[] = {
        {"a zooming canvas moved to its partner by 255, the partner released, frames drawn",
         {"x0 = 238(640, 480, 32, 1)", "x1 = 238(640, 480, 32, 1)", "x2 = 238(64, 64, 32, 0)", "418(x0, x2, 0, 0, 0)",
          "e0 = 218(x0, \"bg_zoom\", 320, 240, \"2.0\", 0, 5000)", "253(x0, x1)", "255(x0, 0)", "243(&x1)",
          "frames(3)"}},
        {"a zooming canvas of two pages moved to its partner's second page, the partner released, frames drawn",
         {"x2 = 238(64, 64, 32, 0)", "x0 = 238(640, 480, 32, 2)", "x1 = 238(640, 480, 32, 2)", "418(x0, x2, 0, 0, 0)",
          "e0 = 218(x0, \"bg_zoom\", 320, 240, \"2.0\", 0, 5000)", "253(x0, x1)", "255(x0, 2)", "243(&x1)",
          "frames(4)"}},
        {"a clone of a part's lent sprite on a canvas, the part removed, the canvas redrawn",
         {"x0 = 238(640, 480, 32, 1)", "702(x0)", "u0 = 686(10, 10, \"BUTTON.ELG\", 65535)", "p0 = 736(u0, 0)",
          "p1 = 403(p0)", "409(x0, p1, -1, 0, 0)", "715(&u0)", "425(x0)", "428(x0)", "frames(1)"}},
        {"a frame's page zoom on the partner screen's page, the partner released by a block",
         {"x0 = 238(1024, 576, 32, 2)", "x1 = 238(1024, 576, 32, 2)", "scene()", "253(x0, x1)",
          "[35 \"BG/FIELD.ELG\", 1]", "[46 \"2.0\", 512, 288, 100000, \"\", 1]", "243(&x1)", "[12 1]",
          "[20 100]"}},
        {"a canvas frozen twice by bg_panime, the second keeping the first's snapshot to put back",
         {"x2 = 238(64, 64, 32, 0)", "x0 = 238(1024, 576, 32, 2)", "418(x0, x2, 0, 0, 0)",
          "e0 = 218(x0, \"bg_panime\", \"P0,0\", 100000, 0, 1, 0, 0, 0)",
          "e1 = 218(x0, \"bg_panime\", \"P0,0\", 100000, 0, 1, 0, 0, 0)"}},
        {"a block's bg_panime freezing the frame's partner page, whose picture the frame deletes",
         {"x0 = 238(1024, 576, 32, 2)", "x1 = 238(1024, 576, 32, 2)", "253(x0, x1)", "scene()",
          "[35 \"BG/FIELD.ELG\", 1]", "e1 = 218(x1, \"bg_panime\", \"P0,0\", 100000, 0, 1, 0, 0, 0)"}},
        {"a frozen canvas's snapshot moved to its partner's canvas by 255, the effect cancelled, the partner redrawn",
         {"x2 = 238(64, 64, 32, 0)", "x0 = 238(640, 480, 32, 1)", "x1 = 238(640, 480, 32, 1)", "418(x1, x2, 0, 0, 0)",
          "e0 = 218(x1, \"bg_panime\", \"P0,0\", 100000, 0, 1, 0, 0, 0)", "253(x0, x1)", "255(x0, 1)", "212(&e0)",
          "425(x0)", "428(x0)", "frames(2)"}},
        {"a block's bg_panime on the frame's partner page, its snapshot moved onto the frame's screen by 255",
         {"x0 = 238(1024, 576, 32, 2)", "x1 = 238(1024, 576, 32, 2)", "253(x0, x1)", "scene()",
          "[35 \"BG/FIELD.ELG\", 1]", "[96 1000]", "e0 = 218(x1, \"bg_panime\", \"P0,0\", 100000, 0, 1, 0, 0, 0)",
          "255(x0, 1)", "[46 \"2.0\", 512, 288, 100000, \"\", 1]"}},
        {"a block's swap of the frame's screen after a background, then a page zoom on the page swapped",
         {"x0 = 238(1024, 576, 32, 2)", "x1 = 238(1024, 576, 32, 2)", "253(x0, x1)", "scene()",
          "[35 \"BG/FIELD.ELG\", 0]", "255(x0, 1)", "[46 \"2.0\", 512, 288, 2000, \"\", 1]"}},
        // Found by the table-driven soak (seeds 287, 279 and 267), shrunk to the orders below.
        {"a backgrounds transition ended by the next one after a bg_panime froze the canvas, the effect cancelled, "
         "the partner redrawn",
         {"x2 = 238(1024, 576, 32, 2)", "x0 = 238(1024, 576, 32, 2)", "x1 = 231(1024, 576, 32, 0)",
          "i0 = 231(1024, 576, 32, 0)", "418(x2, x1, 0, 0, 0)", "418(x0, i0, 0, 0, 0)", "253(x2, x0)",
          "256(x2, \"cross\", 2, 1, 213)", "e0 = 218(x2, \"bg_panime\", \"P0,0\", 181, 0, 1, 0, 0, 0)",
          "256(x2, \"cross\", 1, 0, 117)", "212(&e0)", "425(x0)", "428(x0)"}},
        {"a UI part made on one screen's canvas, the panel bound to another, the first screen released, the part's "
         "priority set",
         {"x1 = 238(640, 480, 32, 1)", "x2 = 238(640, 480, 32, 1)", "702(x1)",
          "u0 = 688(10, 10, \"BUTTON.ELG\", 0, 65535)", "702(x2)", "243(&x1)", "732(u0, 3)"}},
        {"a file object creating a file named by its own data",
         {"h0 = 124()", "127(h0, \"BIG.BIN\")", "y1 = 133(h0)", "130(h0, y1, 0)"}},
        // Found as a seed that did not end within its deadline (1047 of 30 steps, once the table
        // drew every routine): each of the dissolve's small cells copied the whole screen, since
        // a picture drawn into itself is read from a copy.
        {"a dissolve of many cells drawn from a screen onto itself, alpha-blended",
         {"x1 = 238(640, 480, 32, 2)", "252(6, x1, x1, 186, 3, 1, 1)"}},
    };
    for (const auto& row : rows) {
        const soak::ChildOutcome outcome = soak::PlayInChild(row.steps);
        EXPECT_EQ(soak::ChildOutcome::kClean, outcome.kind) << row.name << ": " << Says(outcome) << "\n"
                                                            << soak::Describe(row.steps);
    }
}

// A text window's skin set by name with -1, the parts' "no mask" marker, in the decoration's
// place: the decoration has no marker, so it means no decoration, as 0 does; with only markers
// there is nothing to size the skin by, and the window refuses with its code. Either way the
// window goes on being used and drawn. Made with a text window (696) and a SOB message window
// (697), the two kinds 766 takes.
TEST(CommandSoak, ATextWindowSkinWithTheNoMaskMarkerForItsDecorationAnswers) {
    const struct {
        const char* name;
        const char* maker;
    } rows[] = {
        {"a text window", "696"},
        {"a SOB message window", "697"},
    };
    for (const auto& row : rows) {
        const soak::Sequence steps = {
            "x0 = 238(640, 480, 32, 1)", "702(x0)", "f0 = 167(\"MS Gothic\", 16)",
            std::string("u0 = ") + row.maker + "(10, 10, 256, 128, f0, -1, 0, 0, 0, 0) != 0",
            "766(u0, -1, 0, 0, 1) == 1", "766(u0, -1, -1, 0, 1) == 7", "766(u0, -1, 0, -1, 0) == 7",
            "763(u0, 0, 1, 1, 1, 0, 0) == 1", "frames(1)"};
        const soak::ChildOutcome outcome = soak::PlayInChild(steps);
        EXPECT_EQ(soak::ChildOutcome::kClean, outcome.kind) << row.name << ": " << Says(outcome) << "\n"
                                                            << soak::Describe(steps);
    }
}

// Found as seed 8095 of 60 steps, which under qemu's i386 emulation ends its child without a word:
// a small screen stretched onto one four or eight times wider samples the source's last pixel
// through an MMX unpack from memory, which reads 4 bytes on a processor and 8 under the emulation,
// past the end of a page-exact source. Where 32-bit code runs natively it plays cleanly; the
// emulation leaves it out.
TEST(CommandSoak, ASmallScreenStretchedManyTimesWiderPlaysCleanly) {
    const struct {
        const char* name;
        soak::Sequence steps;
    } rows[] = {
        {"a 64 x 64 screen stretched onto a 640 x 480 GDI screen",
         {"x2 = 238(64, 64, 32, 0)", "x0 = 238(640, 480, 32, 0)", "334(x0, x2, 0, 0, 256, 64, 65535, 0, 0, 0)",
          "frames(1)"}},
        {"a 64 x 64 screen's part stretched onto a 640 x 480 DirectDraw screen",
         {"x2 = 238(64, 64, 32, 0)", "x0 = 238(640, 480, 32, 1)", "334(x0, x2, 65535, 62, 0, 64, 8, 7, 14, 15)",
          "frames(1)"}},
    };
    for (const auto& row : rows) {
        const soak::ChildOutcome outcome = soak::PlayInChild(row.steps);
        EXPECT_EQ(soak::ChildOutcome::kClean, outcome.kind) << row.name << ": " << Says(outcome) << "\n"
                                                            << soak::Describe(row.steps);
    }
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace gameapptest
