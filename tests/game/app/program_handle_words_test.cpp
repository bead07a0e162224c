// Every command of the soak's table that reads an object word, played in the started program with
// live words, then with a word that names no live object of the family where an object is due:
// the number 12345, the word of an object of the family released just before, and a live object
// of another family (a font, or a memory block where a font is due). Each is refused with the
// command's own failure answer (a maker answers no object), and the look-up watch shows that the
// handler looked the bad word up and refused it, so that a handler that takes a word that names
// nothing as "the default" fails here even where its answer happens to be the refusal. The
// commands come from the table, so that a command added to it is checked or stops this test until
// its refusal is stated here.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/game/app/command_soak.h"
#include "tests/game/app/command_soak_maker.h"
#include "tests/game/app/command_soak_words.h"
#include "tests/game/app/soak_oracle.h"
#include "tests/game/app/soak_kinds.h"
#include "tests/game/app/soak_ran.h"
#include "tests/game/app/soak_step.h"

namespace gameapptest {
namespace SORAHANE_TEST_FILE {
namespace {

// What a command answers for an object word that names no live object of its family: `answer`,
// or by the word's place in the block where the answer depends on which word is bad.
// A command that reads an object word only for some of its other words is given those (`words`,
// by place); `unread` are the places whose word the command, in the test game, answers before it
// looks up (the answer is still checked, the look-up is not).
struct Refusal {
    std::int64_t answer;
    std::map<std::size_t, std::int64_t> byWord;
    std::map<std::size_t, const char*> words = {};
    std::set<std::size_t> unread = {};
};

// Commands of one family's handlers that all answer alike, from `first` to `last`.
struct FamilyRefusal {
    int first;
    int last;
    std::int64_t answer;
};

const std::map<int, Refusal>& Refusals() {
    static const std::map<int, Refusal> refusals = {
        // 12 answers the settings sheet's mark, 0 here whether it applies or refuses: its own test
        // (AppCommands) shows that nothing is applied.
        {12, {0, {}}},
        // 41 keeps its screen word for a later save, which looks it up then.
        {41, {1, {}, {}, {0}}},
        // Its save is written just before (the table's `sv`), so that it reads its picture word.
        {46, {1, {}}},
        {54, {0, {}}},
        {125, {2, {}}},
        {136, {-1, {}}},
        {137, {5, {}}},
        {138, {5, {}}},
        {169, {2, {}}},
        {170, {0, {}}},
        {181, {-1, {}}},
        {182, {-1, {}}},
        {183, {0, {}}},
        {184, {-1, {}}},
        {185, {-1, {}}},
        {186, {0, {}}},
        {219, {-1, {}}},
        {220, {-1, {}}},
        {221, {-1, {}}},
        {242, {1, {}}},
        {243, {2, {}}},
        {244, {0, {}}},
        {245, {0, {}}},
        {246, {-1, {}}},
        {247, {-1, {}}},
        {248, {-1, {}}},
        {249, {0, {}}},
        {250, {0, {}}},
        {251, {-1, {}}},
        {252, {-1, {}}},
        {253, {-1, {}}},
        {254, {0, {}}},
        {255, {0, {}}},
        {256, {-1, {}}},
        {270, {2, {}}},
        {271, {1, {}}},
        {272, {1, {}}},
        {281, {1, {{0, -1}}}},
        {309, {-1, {}}},
        {310, {0, {}}},
        {311, {1, {{0, -1}}}},
        {317, {-1, {}}},
        {318, {-1, {}}},
        {319, {0, {}}},
        {320, {-2, {}}},
        {321, {-2, {}}},
        {322, {0, {}}},
        {323, {0, {}}},
        {324, {0, {}}},
        {325, {-1, {}}},
        {326, {1, {}}},
        {327, {0, {}}},
        {328, {-1, {}}},
        {329, {-1, {}}},
        {330, {0, {}}},
        {331, {0, {}}},
        {332, {0, {}}},
        {351, {0, {}}},
        {383, {-2, {}}},
        {397, {0, {}}},
        {398, {0, {}}},
        {399, {0, {}}},
        {400, {-1, {}}},
        {401, {-1, {}}},
        {402, {0, {}}},
        {403, {0, {}}},
        {408, {2, {}}},
        {409, {1, {{0, -1}}}},
        {410, {4, {{0, -1}}}},
        {424, {0, {}}},
        {425, {-1, {}}},
        {426, {0, {}}},
        {427, {0, {}}},
        {428, {-1, {}}},
        {429, {-2, {{1, -1}}}},
        {430, {-1, {}}},
        {431, {-1, {}}},
        {437, {-2, {}}},
        {438, {-2, {}}},
        {445, {-1, {{1, -2}}}},
        // With no points the motion is refused before its sprite is looked up.
        {447, {0, {}, {{2, "2"}}}},
        {453, {-2, {}}},
        {454, {-1, {}}},
        {455, {-1, {}}},
        {456, {0, {}}},
        {457, {0, {}}},
        {458, {0, {}}},
        {459, {-2, {}}},
        {460, {0, {}}},
        {461, {-1, {{1, -2}}}},
        {470, {1, {{4, 2}}}},
        // The font word is read only in a mode other than the targets' own (255).
        {472, {-1, {{5, -2}}, {{4, "1"}}}},
        {504, {-1, {{5, -2}}, {{4, "1"}}}},
        {511, {2, {}}},
        {513, {-2, {}}},
        {514, {0, {}}},
        {515, {0, {}}},
        {516, {-2, {}}},
        {518, {2, {}}},
        {520, {-2, {}}},
        {521, {0, {}}},
        {522, {-2, {}}},
        {532, {0, {{4, 1}}}},
        {533, {0, {}}},
        {534, {0, {}}},
        {535, {2, {}}},
        {537, {1, {{0, -2}}}},
        {538, {0, {}}},
        {539, {0, {}}},
        {540, {0, {}}},
        {580, {0, {}}},
        {604, {0, {}}},
        {607, {2, {}}},
        {613, {-2, {}}},
        {614, {-2, {}}},
        {618, {-1, {}}},
        {619, {-1, {}}},
        {620, {0, {}}},
        {621, {0, {}}},
        {622, {0, {}}},
        {623, {-2, {}}},
        {628, {0, {}}},
        {629, {0, {}}},
        {630, {0, {}}},
        {685, {0, {}}},
        {687, {-1, {}}},
        // The group leader word is read only with the options on.
        {688, {0, {}, {{4, "1"}}}},
        {689, {0, {{2, -1}}, {{4, "1"}}}},
        {691, {0, {}}},
        {692, {0, {}}},
        {695, {-1, {}}},
        {702, {1, {}}},
        {708, {2, {}}},
        {715, {2, {}}},
        {716, {-1, {}}},
        {717, {0, {}}},
        {720, {-1, {}}},
        {723, {0, {}}},
        {724, {0, {}}},
        {725, {0, {}}},
        {726, {-1, {}}},
        {749, {0, {}}},
        {750, {0, {}}},
        {751, {0, {}}},
        // A list part, the kind the handler takes first, has one font: its ruby word is not read.
        {752, {-1, {{2, 0}}, {}, {2}}},
        {753, {-1, {}}},
        {754, {0, {}}},
        {755, {0, {}}},
        {756, {0, {}}},
        {757, {-1, {}}},
        {758, {0, {}}},
        {759, {-1, {}}},
        {760, {0, {}}},
        {761, {0, {}}},
        {762, {1, {}}},
        {763, {0, {}}},
        {764, {0, {}}},
        {765, {4, {}}},
        {766, {9, {}}},
        {767, {9, {}}},
        {768, {2, {}}},
        {769, {5, {}}},
        {770, {0, {}}},
        {771, {1, {}}},
        {772, {-1, {}}},
        {773, {-1, {}}},
        {774, {-1, {}}},
        {775, {0, {}}},
        {776, {1, {{1, 2}}}},
        {777, {1, {{1, 2}}}},
        {778, {0, {}}},
        {779, {0, {}}},
        {780, {0, {}}},
        {781, {4, {}}},
        {782, {4, {}}},
        {787, {4, {}}},
        {788, {-1, {}}},
        {789, {1, {}}},
        {790, {-1, {}}},
        // With a screen it cannot take, no frame is made and none runs.
        {791, {1, {}}},
    };
    return refusals;
}

const std::vector<FamilyRefusal>& FamilyRefusals() {
    static const std::vector<FamilyRefusal> families = {
        {77, 80, 0},  // FreeBlock to CopyBytes
        {127, 131, 5},  // LoadFile to OpenFileReadWrite
        {132, 135, 0},  // CloseFile to FileName
        {139, 142, 0},  // FileRead to FilePrintf
        {171, 174, -1},  // SetFontFace to SetFontEscapement
        {175, 180, 0},  // SetFontQuality to SetFontLineSpacing
        {187, 192, -1},  // GetTextExtent to DrawTextAntialias
        {211, 218, 0},  // IsEffectTaskScheduled to CreateEffect
        {225, 240, 0},  // CreateTextBitmap to SetImageDirtyTracking
        {257, 269, 0},  // EndScreenTransition to CreateTransitionSprite
        {273, 280, 0},  // RemoveDrawable to MoveDrawableBeforeEquals
        {282, 308, 0},  // SetDrawableSourceRect to SetTriangleVertices
        {312, 316, 0},  // SetTransitionParams to StartDrawablePathPoints
        {333, 350, -1},  // Blit to StretchFromSurface
        {352, 382, -1},  // FillAlpha to Mosaic
        {384, 389, 0},  // AlphaLevel to IsSurfaceEffectRunning
        {390, 396, -1},  // BlendRect to FlipHorizontal
        {411, 419, 0},  // RemoveSprite to SetCanvasBackgroundColour
        {420, 423, -1},  // SetCanvasOrigin to SetCanvasZoom
        {433, 436, 0},  // SetSpriteVisible to SpriteIntersectsRect
        {439, 444, 0},  // IsSoundBufferPlaying to GetSpriteBounds
        {446, 452, 0},  // StartSpritePathText to SetSpriteSizeAndPosition
        {462, 465, 0},  // RefreshSpriteCache to SetFillSpriteRect
        {608, 612, -1},  // PlaySoundBuffer to StopSoundBuffer
        {624, 627, -1},  // SetSoundBufferPan to GetSoundBufferVolumePanFrequency
        {696, 700, 0},  // NewTextWindowPart to NewSelectListPart
        {727, 737, 0},  // SetPartEnabled to GetPartText
        {738, 744, -1},  // SetPartContent to GetRadioSelection
        {783, 786, 0},  // SetListHighlight to SetListPressOffset
    };
    return families;
}

// The stated answer for a bad word at `place` of `op`; false where none is stated.
bool StatedRefusal(int op, std::size_t place, std::int64_t* answer) {
    const auto own = Refusals().find(op);
    if (own != Refusals().end()) {
        const auto byWord = own->second.byWord.find(place);
        *answer = byWord == own->second.byWord.end() ? own->second.answer : byWord->second;
        return true;
    }
    for (const FamilyRefusal& family : FamilyRefusals()) {
        if (op < family.first || op > family.last) continue;
        *answer = family.answer;
        return true;
    }
    return false;
}

// The slots, any of which may hold an object of any family for a step: the bad words' objects go
// into those the command's own steps leave alone.
const char* const kSlots[] = {"x0", "x1", "x2", "p0", "p1", "p2", "u0", "u1", "q0", "q1", "e0",
                              "e1", "c0", "c1", "b0", "b1", "i0", "l0", "l1", "f0", "f1", "d0",
                              "d1", "s0", "s1", "a0", "h0", "h1", "m0", "m1", "y0", "y1"};

std::set<std::string> SlotsNamed(const soak::Sequence& steps) {
    std::set<std::string> named;
    for (const std::string& step : steps) {
        std::string token;
        for (const char c : step + " ") {
            if (std::isalnum(static_cast<unsigned char>(c))) {
                token += c;
                continue;
            }
            named.insert(token);
            token.clear();
        }
    }
    return named;
}

// The bad words of a command's steps, with the steps that make them: the slots they take come
// from those the command's own steps leave alone.
class BadWords {
public:
    explicit BadWords(const soak::Sequence& live) : m_used(SlotsNamed(live)) {}

    // A slot whose variable holds the word of a released object of the family.
    std::string Released(char family) {
        const auto known = m_released.find(family);
        if (known != m_released.end()) return known->second;
        const std::string slot = Free();
        switch (family) {
        case 'x': Add({slot + " = 231(8, 8, 32, 0)", "243(&" + slot + ")"}); break;
        case 'p': Add({slot + " = 404(8, 8, -1, 0, 0)", "408(&" + slot + ")"}); break;
        case 'u': {
            const std::string canvas = Free();
            Add({canvas + " = 238(64, 64, 32, 1)", "702(" + canvas + ")", slot + " = 699(0, 0, 16, 16, -1)",
                 "715(&" + slot + ")"});
            break;
        }
        case 'q': Add({slot + " = 510(\"CEL.QAG\", 0)", "511(&" + slot + ")"}); break;
        case 'e': {
            const std::string screen = Free();
            const std::string picture = Free();
            Add({screen + " = 238(640, 480, 32, 1)", picture + " = 231(640, 480, 32, 0)",
                 "418(" + screen + ", " + picture + ", 0, 0, 0)",
                 slot + " = 218(" + screen + ", \"bg_loop\", 0, 5000, 1, 0, 0, 0)", "212(&" + slot + ")"});
            break;
        }
        case 'c': {
            const std::string screen = Free();
            const std::string qag = Free();
            Add({screen + " = 238(640, 480, 32, 1)", qag + " = 510(\"CEL.QAG\", 0)",
                 slot + " = 514(" + screen + ", " + qag + ", 0, -1, 65535, 0, 0, 0, 0, 0)", "212(&" + slot + ")"});
            break;
        }
        case 'b': Add({slot + " = 603(\"VOICE.TSN\", 0)", "607(&" + slot + ")"}); break;
        case 'l': {
            const std::string picture = Free();
            Add({picture + " = 231(40, 12, 32, 0)",
                 slot + " = 532(\"STRIP.ELG\", 4, 100, 0, " + picture + ", 2, 3, 0, 0, 65535, 0, 0)",
                 "535(&" + slot + ")"});
            break;
        }
        case 'f': Add({slot + " = 167(\"MS Gothic\", 16)", "169(&" + slot + ")"}); break;
        case 'd': Add({slot + " = 263(8, 8, -1, 0, 0)", "270(&" + slot + ")"}); break;
        case 's': {
            const std::string picture = Free();
            Add({picture + " = 231(64, 64, 32, 0)",
                 slot + " = 386(0, 5000, " + picture + ", 0, 65535, 0, 0, 65535, 0, 16, 16, 0)",
                 "212(&" + slot + ")"});
            break;
        }
        case 'a': Add({slot + " = 517(\"SOAK.QAD\")", "518(&" + slot + ")"}); break;
        case 'h': Add({slot + " = 124()", "125(&" + slot + ")"}); break;
        default: Add({slot + " = 75(64)", "77(" + slot + ")"}); break;
        }
        return m_released[family] = slot + "'";
    }

    // A slot that holds a live object of a family other than `family`.
    std::string Other(char family) {
        const char other = family == 'f' ? 'm' : 'f';
        const auto known = m_other.find(other);
        if (known != m_other.end()) return known->second;
        const std::string slot = Free();
        Add({slot + (other == 'f' ? " = 167(\"MS Gothic\", 16)" : " = 75(64)")});
        return m_other[other] = slot;
    }

    // A slot that holds the number 12345.
    std::string Number() {
        if (m_number.empty()) {
            m_number = Free();
            Add({m_number + " = 68(\"12345\")"});
        }
        return m_number;
    }

    const soak::Sequence& Steps() const { return m_steps; }

private:
    std::string Free() {
        for (const char* const slot : kSlots)
            if (m_used.insert(slot).second) return slot;
        ADD_FAILURE() << "no slot left for a bad word";
        return "y1";
    }
    void Add(std::initializer_list<std::string> steps) { m_steps.insert(m_steps.end(), steps.begin(), steps.end()); }

    std::set<std::string> m_used;
    std::map<char, std::string> m_released;
    std::map<char, std::string> m_other;
    std::string m_number;
    soak::Sequence m_steps;
};

std::string StepWith(const soak::ParsedStep& step, std::size_t place, const std::string& word) {
    std::string line = step.slot.empty() ? "" : step.slot + " = ";
    line += step.command + "(";
    for (std::size_t k = 0; k < step.arguments.size(); ++k)
        line += (k ? ", " : "") + (k == place ? word : step.arguments[k]);
    return line + ")";
}

// What the watch is to show of a bad step's call: the word at `bad` (an index into ObjectWords)
// looked up and refused (unless `unread`), and no other word refused.
struct Expected {
    std::size_t step;  // index into the batch
    std::size_t bad;
    bool unread;
    std::string line;
};

// The expected look-ups, matched to the calls of their steps (soak::TracedCallsOfSteps).
void CheckLookups(const soak::Sequence& batch, const std::vector<Expected>& expected) {
    const std::vector<const soak::TracedCall*> calls = soak::TracedCallsOfSteps(batch);
    for (const Expected& want : expected) {
        const soak::TracedCall* const traced = calls[want.step];
        if (!traced) {
            ADD_FAILURE() << "no call for step " << want.step + 1 << " (" << want.line << ")";
            return;
        }
        for (std::size_t k = 0; k < traced->words.size(); ++k) {
            const bool refused = traced->words[k] == soak::TracedCall::kRefusedFound ||
                                 traced->words[k] == soak::TracedCall::kRefusedMissing;
            if (k == want.bad && !refused && !want.unread)
                ADD_FAILURE() << want.line << ": the bad word was " << soak::LookedName(traced->words[k]);
            if (k != want.bad && refused)
                ADD_FAILURE() << want.line << ": the live word " << k << " was " << soak::LookedName(traced->words[k]);
        }
    }
}

// The program starts once for a batch of commands: their refusals change nothing, so that each
// next command meets the game as its own steps left it.
constexpr std::size_t kBatch = 40;

// The kinds each command's handler takes (soak_kinds.h), learned as a soak run learns them (in a
// child, past a part that ends it), so that the live words are of a kind the handler takes and
// the bad words meet its look-ups.
struct LearnedKinds {
    LearnedKinds() {
        soak::Ran learned;
        for (int part = 0; part < soak::kLearningParts;) {
            const soak::ChildOutcome outcome =
                soak::RunChild("learn", std::to_string(part) + " " + std::to_string(soak::kLearningParts - part));
            learned.Merge(outcome.ran);
            const std::size_t named = outcome.last.rfind("part ");
            if (outcome.kind == soak::ChildOutcome::kClean || named == std::string::npos) break;
            part = std::stoi(outcome.last.substr(named + 5)) + 1;
        }
        soak::SetLearnedKinds(learned.Learned());
    }
    ~LearnedKinds() { soak::SetLearnedKinds({}); }
};

TEST(ProgramHandleWords, EveryCommandRefusesAnObjectWordThatNamesNoLiveObject) {
    const LearnedKinds kinds;
    int checked = 0;
    int plays = 0;
    soak::Sequence batch;
    std::vector<Expected> expected;
    std::size_t batched = 0;
    std::string commands;
    std::set<int> stated;
    const auto play = [&] {
        batch.push_back("frames(1)");
        EXPECT_EQ("", soak::Play("HandleWords" + std::to_string(plays++), batch)) << commands << soak::Describe(batch);
        CheckLookups(batch, expected);
        batch.clear();
        expected.clear();
        batched = 0;
        commands.clear();
    };
    // The commands the soak never deals (they reach outside the game, or its frame steps issue
    // them) run last, and only with the words their handlers refuse: no live step.
    for (const bool dealt : {true, false}) {
        for (const soak::CommandWords& command : soak::kCommandWords) {
            if (soak::Dealt(command) != dealt) continue;
            const std::vector<soak::ObjectWord>& objects = soak::ObjectWords(command.op);
            if (objects.empty()) continue;
            soak::Sequence live = soak::WithLiveWords(command.op, static_cast<std::uint32_t>(command.op));
            soak::StatedAnswer tableAnswer;
            soak::ParsedStep step = soak::Parse(soak::SplitStatedAnswer(live.back(), &tableAnswer));
            const auto own = Refusals().find(command.op);
            if (own != Refusals().end()) {
                for (const auto& word : own->second.words) step.arguments.at(word.first) = word.second;
                live.back() = StepWith(step, step.arguments.size(), "");
            }
            BadWords bad(live);
            std::vector<std::vector<std::string>> words(objects.size());
            bool missing = false;
            for (std::size_t j = 0; j < objects.size(); ++j) {
                std::int64_t answer = 0;
                if (!StatedRefusal(command.op, objects[j].at, &answer)) missing = true;
                const char family = objects[j].family;
                const std::string released = bad.Released(family);
                const std::string other = bad.Other(family);
                words[j] = objects[j].byAddress
                               ? std::vector<std::string>{"&" + bad.Number(), "&" + released, "&" + other}
                               : std::vector<std::string>{"12345", released, other};
            }
            if (missing) {
                ADD_FAILURE() << command.op << " takes an object word, and no refusal is stated for it here: " << live.back();
                continue;
            }
            ++checked;
            stated.insert(command.op);
            commands += std::to_string(command.op) + " " + command.name + "\n";
            batch.insert(batch.end(), bad.Steps().begin(), bad.Steps().end());
            batch.insert(batch.end(), live.begin(), live.end() - (dealt ? 0 : 1));
            for (std::size_t j = 0; j < objects.size(); ++j) {
                std::int64_t answer = 0;
                StatedRefusal(command.op, objects[j].at, &answer);
                const bool unread = own != Refusals().end() && own->second.unread.count(objects[j].at) > 0;
                for (const std::string& word : words[j]) {
                    const std::string line = StepWith(step, objects[j].at, word);
                    expected.push_back({batch.size(), j, unread, line});
                    batch.push_back(line + " == " + std::to_string(answer));
                }
            }
            if (++batched == kBatch) play();
        }
        if (batched > 0) play();
    }
    for (const auto& own : Refusals())
        EXPECT_TRUE(stated.count(own.first)) << own.first << ": a stated refusal for a command that takes no object word";
    EXPECT_LT(0, checked);
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace gameapptest
