// Every command of the soak's table that reads a text word, played in the started program with a
// word that is no text where a text is due: a number, the address of a block the script freed,
// and a block filled to its end with no terminator. Each is refused with the command's own
// failure answer (a maker answers no object), or ends the run as an invalid script where the
// command's family faults on a bad word. The commands come from the table, so that a command
// added to it is checked or stops this test until its refusal is stated here. Their font words
// are refused the same way when they name no listed font.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/script/script_engine.h"
#include "tests/game/app/command_soak.h"
#include "tests/game/app/command_soak_maker.h"
#include "tests/game/app/command_soak_words.h"
#include "tests/game/app/soak_oracle.h"
#include "tests/game/app/soak_step.h"
#include "tests/game/app/started_program.h"
#include "tests/game/commands/script_call_program.h"
#include "tests/support/tgs_screen_archive.h"
#include "tools/content/content_files.h"
#include "tools/content/sob_assembler.h"

namespace gameapptest {
namespace {

// The run ends as an invalid script in place of an answer.
constexpr std::int64_t kFaults = 1LL << 40;
// The command keeps the word and reads no text: 39's title is read when a save is written, by
// the save's own check of the word then.
constexpr std::int64_t kKeptForLater = 1LL << 41;
// The soak hands the command a decimal text, and the command reads no text: 88-91 take the word's
// own bits as a float, and the effect the soak makes for 219 (a loop) reads its words as numbers.
constexpr std::int64_t kNumberWord = 1LL << 42;
constexpr std::int64_t kSameAnswer = 1LL << 43;

// What each command answers for a text word that is no text. A command whose failure answer
// depends on which of its texts is bad lists its words by place in `byWord`; one that reads its
// text only for some of its other words is given those (`live`, the steps before it and its own
// step with live words, separated by ';').
struct Refusal {
    std::int64_t answer;
    std::map<std::size_t, std::int64_t> byWord;
    const char* live = nullptr;
    // For a font word that names no font, where the command answers otherwise than for the text.
    std::int64_t font = kSameAnswer;
    // The kinds of its object words in their order, where the family's plain one is not taken.
    std::vector<soak::Kind> kinds = {};
};

const std::map<int, Refusal>& Refusals() {
    static const std::map<int, Refusal> refusals = {
        {8, {kFaults, {}, "8(2, 0, \"SOAK\")"}},
        {31, {1, {}}},
        {32, {1, {}}},
        {33, {1, {}}},
        {34, {kFaults, {}}},
        {39, {kKeptForLater, {}}},
        // No save exists in the test game: 47 answers for its slot before it reads its text.
        {47, {-1, {}}},
        {54, {0, {}}},
        {59, {kFaults, {}}},
        {60, {kFaults, {}}},
        {61, {kFaults, {}}},
        {62, {kFaults, {}}},
        {63, {0, {}}},
        {64, {kFaults, {}}},
        {65, {kFaults, {}}},
        {66, {kFaults, {}}},
        {67, {-1, {}}},
        {68, {kFaults, {}}},
        {69, {kFaults, {}}},
        {70, {0, {}}},
        {71, {0, {}}},
        {73, {2, {}}},
        {74, {0, {}}},
        {88, {kNumberWord, {}}},
        {89, {kNumberWord, {}}},
        {90, {kNumberWord, {}}},
        {91, {kNumberWord, {}}},
        {96, {1, {}}},
        {100, {1, {}}},
        {102, {0, {}}},
        {103, {1, {}}},
        {104, {-1, {}}},
        {107, {5, {}}},
        {115, {1, {}}},
        {116, {1, {}}},
        {117, {-1, {}}},
        {118, {0, {}}},
        {119, {0, {}}},
        {120, {0, {}}},
        {121, {0, {}}},
        {122, {0, {}}},
        {127, {5, {}}},
        {128, {5, {}}},
        {129, {5, {}}},
        {130, {5, {}}},
        {131, {5, {}}},
        {142, {0, {}}},
        {144, {1, {}}},
        {158, {0, {}}},
        {159, {0, {}}},
        {160, {0, {}}},
        {162, {1, {}}},
        {163, {1, {{1, 2}}}},
        {164, {2, {}}},
        {165, {1, {}}},
        {167, {0, {}}},
        {168, {0, {}}},
        {171, {-1, {}}},
        {184, {1, {}, "f0 = 168(\"Arial\", 16); 184(f0, \"STRIP.ELG\", 11, 4, 0, 2)", -1}},
        {187, {-1, {}}},
        {188, {-1, {}}},
        {189, {-1, {}}},
        {190, {-1, {}}},
        {191, {-1, {}}},
        {192, {-1, {}}},
        {204, {2, {}}},
        {205, {1, {}}},
        {206, {-1, {}}},
        {218, {0, {}}},
        {219, {kNumberWord, {}}},
        {221, {-1, {}}},
        {223, {0, {}}},
        {225, {0, {}}},
        {227, {0, {}}},
        {229, {0, {}}},
        {232, {0, {}}},
        {233, {0, {}}},
        {236, {0, {}}},
        {256, {-2, {}}},
        {315, {0, {}}},
        {316, {0, {}}},
        {318, {1, {}}},
        {320, {2, {}}},
        {446, {0, {}}},
        {447, {0, {}}},
        {448, {0, {}}},
        {449, {0, {}}},
        {450, {0, {}}},
        {458, {0, {}}},
        {459, {2, {}}},
        {495, {0, {}}},
        {501, {1, {}}},
        {510, {0, {}}},
        {513, {1, {}}},
        {517, {0, {}}},
        {520, {1, {}}},
        {522, {1, {}}},
        {527, {1, {}}},
        {532, {0, {}}},
        {537, {1, {}}},
        {598, {1, {}}},
        {599, {-1, {}}},
        {603, {0, {}}},
        {605, {0, {}}},
        {606, {0, {}}},
        {631, {1, {}}},
        {632, {2, {}}},
        {657, {1, {}, "657(\"VOICE.TSN\", 1, \"VOICE.TSN\")"}},
        {662, {2, {{3, 1}}, "662(100, \"VOICE.TSN\", 1, \"VOICE.TSN\")"}},
        {664, {2, {{3, 1}}, "664(100, \"VOICE.TSN\", 1, \"VOICE.TSN\", 65535, 0)"}},
        {672, {1, {}}},
        {673, {1, {}}},
        {678, {1, {}}},
        {683, {-5, {}}},
        {684, {0, {}}},
        {685, {0, {}}},
        {686, {0, {}}},
        {688, {0, {}}},
        {694, {0, {}, "x0 = 238(640, 480, 32, 1); 702(x0); u0 = 694(31, 18, 7, 8, \"BUTTON.ELG\", 0, 0, \"BUTTON.ELG\", 2, 0, \"BUTTON.ELG\", \"BUTTON.ELG\", 0, 1, 3, 0, 0, 0)"}},
        {696, {0, {}}},
        // From w5 on, its words are read only when w5 is not -1.
        {697, {0, {}, "x0 = 238(640, 480, 32, 1); 702(x0); f0 = 167(\"MS Gothic\", 16); u1 = 697(31, 1, 256, 128, f0, 0, \"BUTTON.ELG\", 0, 0, 7)"}},
        {700, {0, {}}},
        {701, {0, {}}},
        {724, {0, {}}},
        {757, {-1, {}, nullptr, kSameAnswer, {soak::Kind::kSelectList}}},
        {762, {3, {}, nullptr, kSameAnswer, {soak::Kind::kHitMap}}},
        {766, {1, {}, nullptr, kSameAnswer, {soak::Kind::kTextWindow}}},
        {782, {1, {}, nullptr, kSameAnswer, {soak::Kind::kList}}},
        {787, {1, {}, nullptr, kSameAnswer, {soak::Kind::kList}}},
        {796, {0, {}}},
        {797, {0, {}}},
        {798, {0, {}}},
        {799, {0, {}}},
        {802, {0, {}}},
        {804, {1, {}}},
        {805, {1, {{1, 2}}}},
    };
    return refusals;
}

// The words that are no text, and the steps that make them: m0 a block freed after a text was
// written into it, m1 a block whose every byte is a letter.
const char* const kBadWords[] = {"12345", "m0", "m1"};
const char* const kBadWordSteps[] = {"m0 = 76(32)", "79(m0, 65, 8)", "77(m0)", "m1 = 75(16)", "79(m1, 66, 16)"};

std::string StepWith(const soak::ParsedStep& step, std::size_t place, const std::string& word) {
    std::string line = step.slot.empty() ? "" : step.slot + " = ";
    line += step.command + "(";
    for (std::size_t k = 0; k < step.arguments.size(); ++k)
        line += (k ? ", " : "") + (k == place ? word : step.arguments[k]);
    return line + ")";
}

std::string Expected(std::int64_t answer) {
    return answer == kFaults ? "main: MAIN stopped with " + std::to_string(kStepInvalidScript) : "";
}

// The program starts once for a batch of commands that answer: their refusals change nothing,
// so that each next command meets the game as its own steps left it.
constexpr std::size_t kBatch = 6;

TEST(ProgramTextWords, EveryCommandRefusesATextWordThatIsNoText) {
    int checked = 0;
    int faulting = 0;
    soak::Sequence batch(std::begin(kBadWordSteps), std::end(kBadWordSteps));
    std::size_t batched = 0;
    std::string commands;
    const auto play = [&] {
        batch.push_back("frames(1)");
        EXPECT_EQ("", soak::Play("TextWords" + std::to_string(checked), batch)) << commands << soak::Describe(batch);
        batch.assign(std::begin(kBadWordSteps), std::end(kBadWordSteps));
        batched = 0;
        commands.clear();
    };
    for (const soak::CommandWords& command : soak::kCommandWords) {
        if (!command.words || std::string(command.words) == "!") continue;
        // A word that may be a text or a file object's data is a text in one of a few draws.
        soak::Sequence live;
        soak::ParsedStep step;
        std::vector<std::size_t> texts;
        for (std::uint32_t seed = static_cast<std::uint32_t>(command.op); texts.empty() && seed < 8000; seed += 1000) {
            const auto kindsOf = Refusals().find(command.op);
            live = soak::WithLiveWords(command.op, seed, kindsOf == Refusals().end() ? std::vector<soak::Kind>{} : kindsOf->second.kinds);
            soak::StatedAnswer stated;
            step = soak::Parse(soak::SplitStatedAnswer(live.back(), &stated));
            for (std::size_t k = 0; k < step.arguments.size(); ++k)
                if (step.arguments[k][0] == '"') texts.push_back(k);
        }
        if (texts.empty()) continue;
        const auto refusal = Refusals().find(command.op);
        if (refusal == Refusals().end()) {
            ADD_FAILURE() << command.op << " takes a text word, and no refusal is stated for it here: " << live.back();
            continue;
        }
        ++checked;
        if (refusal->second.answer == kKeptForLater || refusal->second.answer == kNumberWord) continue;
        if (refusal->second.live) {
            live.clear();
            std::istringstream steps(refusal->second.live);
            for (std::string line; std::getline(steps, line, ';');) live.push_back(soak::Trim(line));
            step = soak::Parse(live.back());
        }
        if (refusal->second.answer == kFaults) {
            // The run ends at the bad word: a program for each text word, the bad words taken in
            // turn over the family.
            for (const std::size_t place : texts) {
                const char* const bad = kBadWords[faulting++ % std::size(kBadWords)];
                soak::Sequence one(std::begin(kBadWordSteps), std::end(kBadWordSteps));
                one.insert(one.end(), live.begin(), live.end() - 1);
                one.push_back(StepWith(step, place, bad));
                one.push_back("frames(1)");
                const std::string title = "TextFault" + std::to_string(command.op) + "_" + std::to_string(place);
                EXPECT_EQ(Expected(kFaults), soak::Play(title, one)) << command.op << "\n" << soak::Describe(one);
            }
            continue;
        }
        commands += std::to_string(command.op) + " " + command.name + "\n";
        batch.insert(batch.end(), live.begin(), live.end() - 1);
        for (const std::size_t place : texts) {
            const auto byWord = refusal->second.byWord.find(place);
            const std::int64_t answer = byWord == refusal->second.byWord.end() ? refusal->second.answer : byWord->second;
            for (const char* const bad : kBadWords) batch.push_back(StepWith(step, place, bad) + " == " + std::to_string(answer));
        }
        // Its font words: one that names no listed font (a number, a font released) is refused
        // as the bad text is, never drawn or made with the default font.
        for (std::size_t place = 0; place < step.arguments.size(); ++place) {
            const std::string& word = step.arguments[place];
            if (word.size() != 2 || word[0] != 'f') continue;
            const std::string released = word == "f0" ? "f1" : "f0";
            batch.push_back(released + " = 167(\"Arial\", 16)");
            batch.push_back("169(&" + released + ")");
            for (const std::string& bad : {std::string("12345"), released + "'"})
                batch.push_back(StepWith(step, place, bad) + " == " +
                                std::to_string(refusal->second.font == kSameAnswer ? refusal->second.answer
                                                                                   : refusal->second.font));
        }
        if (++batched == kBatch) play();
    }
    if (batched > 0) play();
    EXPECT_EQ(static_cast<int>(Refusals().size()), checked) << "a stated refusal for a command that takes no text";
}

// 782 cuts the list's row face into its cells as it cuts the header and the footer: a face 3
// pixels wide makes a row of 3 cells, and is refused for 4, where a row would be no pixel wide.
// The list is then left with plain faces, and 787 adds a row to it.
TEST(ProgramTextWords, ListFacesRefuseARowFaceNarrowerThanItsCells) {
    const struct {
        int cells;
        std::int32_t faces;  // 782's answer
    } rows[] = {{3, 0}, {4, -1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.cells);
        SavedStartupGlobals saved;
        testsupport::SobModule module;
        StartedProgram started("NarrowRowFace" + std::to_string(row.cells), 1, [&](GameFolder& game) {
            testsupport::SobUserVar vars;
            for (int i = 0; i < 8; ++i) vars.AddNumber(0);
            testsupport::WriteFile(game.Game() + "SCRIPT\\USER_VAR.SOB", vars.Bytes());
            testsupport::WriteFile(game.Game() + "NARROW.ELG", testsupport::TgsScreenArchive::Solid(3, 16, 0xFFFF0000u));
            commandtest::CallProgram p;
            p.Call(238, {"640", "480", "32", "1"}, "var:0");
            p.Call(702, {"@var:0"});
            p.Call(167, {p.Text("Arial"), "16"}, "var:1");
            p.Call(698, {"10", "10", "256", "128", "8", "@var:1", "0"}, "var:2");
            p.Call(782, {"@var:2", std::to_string(row.cells), "0", "0", p.Text("NARROW.ELG"), "0", "0", "-1", "0", "0",
                         "0", "0", "0"},
                   "var:3");
            p.Call(787, {"@var:2", p.Text("row"), "0", "-1", "0", "0", "0"}, "var:4");
            p.Line("stop");
            module = testsupport::AssembleSob(p.Source());
            testsupport::WriteFile(game.Game() + "SCRIPT\\MAIN.SOB", module.Sob0());
        });
        ASSERT_EQ(0, started.start);
        ASSERT_EQ(0, started.scripts);
        ASSERT_EQ(kStepYielded, started.App().Engine()->Step());
        const auto number = [&](std::uint32_t entry) {
            std::int32_t value = 0;
            std::memcpy(&value, started.App().Engine()->LiveVariables().Data(entry), sizeof value);
            return value;
        };
        ASSERT_NE(0, number(2)) << "the list";
        EXPECT_EQ(row.faces, number(3)) << "782";
        EXPECT_EQ(0, number(4)) << "787 adds a row";
    }
}

}  // namespace
}  // namespace gameapptest
