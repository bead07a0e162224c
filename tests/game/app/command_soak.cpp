#include "tests/game/app/command_soak.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <stdexcept>

#include "game/script/script_engine.h"
#include "tests/framework/plugin_test_files.h"
#include "tests/game/app/scene_program.h"
#include "tests/game/app/soak_oracle.h"
#include "tests/game/app/soak_step.h"
#include "tests/game/app/started_program.h"
#include "tests/graphics/poisoning_delete.h"
#include "tests/graphics/poisoning_frees.h"
#include "tests/support/animation_file_writer.h"
#include "tests/support/fake_clock.h"
#include "tests/support/tsnd_writer.h"
#include "tools/content/content_files.h"
#include "tools/content/elg_writer.h"
#include "tools/content/sob_assembler.h"
#include "tools/content/tob_writer.h"

namespace gameapptest {
namespace soak {
namespace {

// The pool: a few slots a kind, so that commands meet the same objects often.
struct SlotKind {
    char letter;
    int count;
};
constexpr SlotKind kKinds[] = {{'x', 3}, {'p', 3}, {'u', 2}, {'q', 2}, {'e', 2}, {'c', 2},
                               {'b', 2}, {'i', 1}, {'l', 2}, {'f', 2}};

// Slot `letter``index` lives in script variable 2n and its last word ever in 2n + 1.
int SlotNumber(const std::string& slot) {
    int base = 0;
    for (const SlotKind& kind : kKinds) {
        if (slot.size() >= 2 && slot[0] == kind.letter) {
            const int index = std::atoi(slot.c_str() + 1);
            if (index < 0 || index >= kind.count) break;
            return base + index;
        }
        base += kind.count;
    }
    throw std::invalid_argument("no slot " + slot);
}
int SlotTotal() {
    int total = 0;
    for (const SlotKind& kind : kKinds) total += kind.count;
    return total;
}
std::string VariableOf(const std::string& reference) {
    const bool last = reference.back() == '\'';
    const int number = SlotNumber(last ? reference.substr(0, reference.size() - 1) : reference);
    return "var:" + std::to_string(2 * number + (last ? 1 : 0));
}

// A small generator of its own (splitmix32), so that a seed means the same sequence anywhere.
class SoakRandom {
public:
    explicit SoakRandom(std::uint32_t seed) : m_state(seed) {}
    std::uint32_t Next() {
        m_state += 0x9E3779B9u;
        std::uint32_t z = m_state;
        z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
        z = (z ^ (z >> 13)) * 0xC2B2AE35u;
        return z ^ (z >> 16);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }

private:
    std::uint32_t m_state;
};

// Pieces joined in the order given: a braced list is evaluated left to right, so each draw of
// the generator lands where it is written, on every compiler.
std::string Join(std::initializer_list<std::string> pieces) {
    std::string text;
    for (const std::string& piece : pieces) text += piece;
    return text;
}

// Steps are drawn one at a time, yet the faults sit behind orders a uniform draw rarely meets: a
// zoom needs a canvas with a background, a lent sprite needs its part and a clone of it, and a
// release shows only when something draws or steps afterwards. So a step that makes an object
// often brings what the object commonly gets next, and a release is often followed by a draw;
// those follow-ups wait in a queue and come out as the next steps.
class StepMaker {
public:
    explicit StepMaker(std::uint32_t seed) : m_random(seed) {}

    // A slot of the kind; an eighth of the time its last word, which may be released already.
    std::string Word(char letter) {
        const std::string slot = Slot(letter);
        return m_random.Below(8) == 0 ? slot + "'" : slot;
    }
    std::string Slot(char letter) {
        for (const SlotKind& kind : kKinds)
            if (kind.letter == letter) return std::string(1, letter) + std::to_string(m_random.Below(kind.count));
        throw std::invalid_argument("no kind");
    }
    std::string Address(char letter) { return "&" + Word(letter); }

    std::string Step() {
        if (!m_queued.empty()) {
            const std::string next = m_queued.front();
            m_queued.erase(m_queued.begin());
            return next;
        }
        // Links and releases come more often: what a canvas shows, where it lives and what holds
        // it are what its holders lose.
        static const int kMoreOften[] = {7, 13, 16, 14, 21, 13, 12, 9, 24, 19, 16, 7, 21, 14, 6};
        int pick = m_random.Below(27 + static_cast<int>(sizeof kMoreOften / sizeof kMoreOften[0]));
        if (pick >= 27) pick = kMoreOften[pick - 27];
        switch (pick) {
        case 0:
        case 1:
        case 2: {
            static const char* const kScreens[] = {"640, 480, 32, 1", "1024, 576, 32, 2", "64, 64, 32, 0",
                                                   "640, 480, 32, 2"};
            const int shape = m_random.Below(4);
            const std::string screen = Slot('x');
            // A canvas mostly gets a background: effects refuse a canvas without one.
            if (shape != 2 && m_random.Below(3) != 0) Queue(Join({"418(", screen, ", ", Word('x'), ", 0, 0, 0)"}));
            return Join({screen, " = 238(", kScreens[shape], ")"});
        }
        case 3: return Join({Slot('x'), " = 231(64, 64, 32, 0)"});
        case 4: return Join({Slot('p'), " = 402(", Word('x'), ", 65535, 0, 0, 0, 0, 0)"});
        case 5: return Join({Slot('p'), " = 403(", Word('p'), ")"});
        case 6:
            return Join({"409(", Word('x'), ", ", Word('p'), (m_random.Below(2) ? ", -1, 0, 0)" : ", 1, 0, 1)")});
        case 7: return Join({"418(", Word('x'), ", ", Word('x'), ", 0, 0, 0)"});
        case 8: return Join({"702(", Word('x'), ")"});
        case 9: {
            const std::string part = Slot('u');
            const std::string screen = Slot('x');
            // Parts are made only on a canvas bound for them.
            std::vector<std::string> chain;
            if (m_random.Below(4) != 0) chain.push_back(Join({"702(", screen, ")"}));
            chain.push_back(m_random.Below(3) ? Join({part, " = 686(10, 10, \"BUTTON.ELG\", 65535)"})
                                              : Join({part, " = 688(10, 10, \"BUTTON.ELG\", 0, 65535)"}));
            // A part's lent sprite, often cloned onto a canvas; the part then often goes while the
            // clone still shows what it lent.
            if (m_random.Below(3) != 0) {
                const std::string lent = Slot('p');
                chain.push_back(Join({lent, " = 736(", part, ", 0)"}));
                if (m_random.Below(2)) {
                    const std::string clone = Slot('p');
                    chain.push_back(Join({clone, " = 403(", lent, ")"}));
                    chain.push_back(Join({"409(", screen, ", ", clone, ", -1, 0, 0)"}));
                    if (m_random.Below(3) != 0) {
                        chain.push_back(Join({"715(&", part, ")"}));
                        chain.push_back(Redraw(screen));
                    }
                }
            }
            return Chain(chain);
        }
        case 10: return Join({Slot('p'), " = 736(", Word('u'), ", 0)"});
        case 11: {
            const std::string qag = Slot('q');
            if (m_random.Below(2)) Queue(Join({Slot('c'), " = 514(", Word('x'), ", ", qag, ", 0, -1, 65535, 0, 0, 0, 0, 0)"}));
            return Join({qag, " = 510(\"CEL.QAG\", 0)"});
        }
        case 12: return Join({Slot('c'), " = 514(", Word('x'), ", ", Word('q'), ", 0, -1, 65535, 0, 0, 0, 0, 0)"});
        case 13:
            if (m_random.Below(2))
                return Join({Slot('e'), " = 218(", Word('x'), ", \"bg_zoom\", 320, 240, \"2.0\", 0, 5000)"});
            return Join({Slot('e'), " = 218(", Word('x'), ", \"bg_panime\", \"P0,0\", 100000, 0, 1, 0, 0, 0)"});
        case 14:
        case 15: {
            // A link is mostly used: the screen swaps to its partner, and the partner may go while
            // the screen still draws.
            // A screen is rarely its own partner.
            const std::string slot = Slot('x');
            const std::string screen = m_random.Below(8) == 0 ? slot + "'" : slot;
            const std::string other = "x" + std::to_string((slot[1] - '0' + 1 + m_random.Below(2)) % 3);
            const std::string partner = m_random.Below(8) == 0 ? other + "'" : other;
            if (m_random.Below(2)) {
                Queue(Join({"255(", screen, ", ", std::to_string(m_random.Below(3)), ")"}));
                if (m_random.Below(2)) {
                    Queue(Join({"243(&", partner, ")"}));
                    Queue(Frames());
                }
            }
            return Join({"253(", screen, ", ", partner, ")"});
        }
        case 16: return Join({"255(", Word('x'), ", ", std::to_string(m_random.Below(3)), ")"});
        case 17: return Join({"425(", Word('x'), ")"});
        case 18: return Join({"428(", Word('x'), ")"});
        case 19:
        case 20: return Frames();
        case 21:
        case 22: return Released(Join({"243(", Address('x'), ")"}));
        case 23: return Released(Join({"408(", Address('p'), ")"}));
        case 24: {
            static const char* const kWholesale[] = {"405()", "200()", "202(0, 0)", "212(&e0)"};
            return Released(kWholesale[m_random.Below(4)]);
        }
        case 25: return Released(Join({"715(", Address('u'), ")"}));
        default: return Released(Join({"511(", Address('q'), ")"}));
        }
    }

    // Inside the scene: frame instructions that show backgrounds, move pages and change them
    // with transitions, among the command steps.
    std::string SceneStep() {
        static const char* const kFrameOps[] = {
            "[35 \"BG/FIELD.ELG\", 0]", "[35 \"BG/FIELD.ELG\", 1]", "[46 \"2.0\", 512, 288, 100000, \"\", 1]",
            "[46 \"1.5\", 512, 288, 2000, \"\", 0]", "[96 300]", "[96 1000]", "[12 1]", "[20 100]",
        };
        if (!m_queued.empty()) return Step();
        switch (m_random.Below(10)) {
        case 0:
        case 1:
        case 2: return kFrameOps[m_random.Below(8)];
        case 3:
            if (m_random.Below(8) == 0) return "792(0)";
            return Join({"255(", Word('x'), ", ", std::to_string(m_random.Below(3)), ")"});
        case 4: {
            // A page effect on the page that a block's link lends from another screen, the
            // partner released by a later block while the effect still runs.
            const std::string screen = m_random.Below(4) ? "x0" : Word('x');
            // Mostly a partner the frame's screen has not had yet.
            const std::string partner = m_random.Below(4) ? "x2" : "x1";
            const std::string page = std::to_string(m_random.Below(4) ? 1 : 0);
            return Chain({Join({"253(", screen, ", ", partner, ")"}), Join({"[35 \"BG/FIELD.ELG\", ", page, "]"}),
                          Join({"[46 \"2.0\", 512, 288, ", m_random.Below(2) ? "100000" : "2000", ", \"\", ", page, "]"}),
                          Join({"243(&", partner, ")"}), m_random.Below(2) ? "[12 1]" : "[20 100]"});
        }
        case 5: {
            // A swap of the frame's screen between two backgrounds, then a transition that
            // shows the page the swap gave away.
            const std::string page = std::to_string(m_random.Below(3) ? 0 : 1);
            return Chain({Join({"[35 \"BG/FIELD.ELG\", ", page, "]"}),
                          Join({"255(", m_random.Below(4) ? "x0" : Word('x'), ", ",
                                std::to_string(m_random.Below(4) ? 1 : 2), ")"}),
                          Join({"[35 \"BG/FIELD.ELG\", ", page, "]"}), m_random.Below(2) ? "[96 1000]" : "[96 300]"});
        }
        default: return Step();
        }
    }

    // Two screens with canvases, mostly with a background from a small picture screen, so that
    // links between screens and effects on canvases meet live objects from the first step.
    Sequence Pool() {
        static const char* const kCanvases[] = {"640, 480, 32, 1", "1024, 576, 32, 2", "640, 480, 32, 2"};
        // Partners take a screen of the same shape.
        const char* const canvas = kCanvases[m_random.Below(3)];
        Sequence pool = {"x2 = 238(64, 64, 32, 0)"};
        for (const char* const screen : {"x0", "x1"}) {
            pool.push_back(Join({screen, " = 238(", canvas, ")"}));
            if (m_random.Below(4) != 0) pool.push_back(Join({"418(", screen, ", x2, 0, 0, 0)"}));
            if (m_random.Below(3) == 0) pool.push_back(Join({"702(", screen, ")"}));
        }
        return pool;
    }

    // Sounds and fonts, drawn by a maker of their own between the other steps. A sound buffer
    // often gets lip sync, and a channel's buffer goes with its channels; a font is often the
    // default one, and text is drawn after its release.
    bool WantsSideStep() { return !m_queued.empty() || m_random.Below(5) == 0; }
    std::string SideStep() {
        if (!m_queued.empty()) return Step();
        switch (m_random.Below(9)) {
        case 0: {
            const std::string buffer = Slot('b');
            Queue("672(3, \"VOICE.TSN\")");
            Queue("675(3, 1)");
            Queue(Join({buffer, " = 682(3)"}));
            if (m_random.Below(2)) LipSync(buffer);
            return "668(4)";
        }
        case 1: {
            const std::string buffer = Slot('b');
            Queue(Join({"609(", buffer, ")"}));
            if (m_random.Below(2)) LipSync(buffer);
            return Join({buffer, " = 603(\"VOICE.TSN\", 0)"});
        }
        case 2: return Join({"539(", Word('l'), ", ", Word('b'), ")"});
        case 3:
            switch (m_random.Below(3)) {
            case 0: return Released("668(1)");
            case 1: return Released("602(0)");
            default: return Released(Join({"607(", Address('b'), ")"}));
            }
        case 4: {
            const std::string font = Slot('f');
            if (m_random.Below(2)) Queue(Join({"170(", font, ")"}));
            return Join({font, m_random.Below(2) ? " = 167(" : " = 168(", "\"MS Gothic\", 16)"});
        }
        case 5:
        case 6: return Text();
        case 7: {
            const std::string font = Slot('f');
            Queue(Text());
            return Join({"169(&", font, ")"});
        }
        default:
            Queue(Text());
            return "166()";
        }
    }

    // A page gets a background before anything moves or changes it.
    std::string SceneStart() { return Join({"[35 \"BG/FIELD.ELG\", ", std::to_string(m_random.Below(2)), "]"}); }

private:
    void Queue(const std::string& step) { m_queued.push_back(step); }
    // The first step now, the others queued after it.
    std::string Chain(const std::vector<std::string>& steps) {
        for (std::size_t i = 1; i < steps.size(); ++i) Queue(steps[i]);
        return steps.front();
    }
    // Lip sync of a cel strip on a small picture, following the buffer's voice.
    void LipSync(const std::string& buffer) {
        const std::string cells = Slot('l');
        Queue("i0 = 231(40, 12, 32, 0)");
        Queue(Join({cells, " = 532(\"STRIP.ELG\", 4, 100, 0, i0, 2, 3, 0, 0, 65535, 0, 0)"}));
        Queue(Join({"539(", cells, ", ", buffer, ")"}));
        Queue(Frames());
    }
    // Text on a canvas in a font of the pool, or in the default font.
    std::string Text() {
        return Join({"191(", Word('x'), ", 10, 10, \"SOAK\", ", m_random.Below(2) ? Word('f') : "0", ")"});
    }
    // The canvas's sprites drawn again, or frames.
    std::string Redraw(const std::string& screen) {
        return m_random.Below(3) == 2 ? Frames() : Join({"428(", screen, ")"});
    }
    std::string Frames() { return Join({"frames(", std::to_string(1 + m_random.Below(4)), ")"}); }
    // Half the time a release is followed by a redraw or frames, where a holder of the freed
    // object shows it.
    std::string Released(const std::string& release) {
        if (m_random.Below(2)) Queue(m_random.Below(3) ? Frames() : Join({"425(", Word('x'), ")"}));
        return release;
    }

    SoakRandom m_random;
    std::vector<std::string> m_queued;
};

struct StepSource {
    std::string code;
    std::string data;
};

// The SOB lines of one command step `n`: its argument block in the data, the slots' words copied
// into it, the command, and the slot's last word kept when the command gave one.
StepSource CommandSource(const ParsedStep& step, const std::string& n) {
    StepSource source;
    std::string words;
    for (std::size_t k = 0; k < step.arguments.size(); ++k) {
        const std::string& argument = step.arguments[k];
        std::string word;
        if (argument[0] == '"') {
            word = "t" + n + "_" + std::to_string(k);
            source.data += word + ": .text " + argument + "\n";
        } else if (argument[0] == '&') {
            word = VariableOf(argument.substr(1));
        } else if (std::isalpha(static_cast<unsigned char>(argument[0]))) {
            word = "0";
            source.code += "copy " + VariableOf(argument) + ", a" + n + "+" + std::to_string(4 * k) + "\n";
        } else {
            word = argument;
        }
        words += (k ? ", " : "") + word;
    }
    source.data += "a" + n + ": .word " + (words.empty() ? "0" : words) + "\n";
    if (step.slot.empty()) {
        source.code += "cmd cmd:" + step.command + ", a" + n + ", r\n";
        return source;
    }
    // The slot's last word follows every word it is given, and outlives its release.
    const std::string live = VariableOf(step.slot);
    source.code += "cmd cmd:" + step.command + ", a" + n + ", " + live + "\n" + "copy " + live + ", z" + n +
                   "+4\nz" + n + ": jz 0, k" + n + "\ncopy " + live + ", " + VariableOf(step.slot + "'") + "\nk" +
                   n + ":\n";
    return source;
}

constexpr const char kSceneMark[] = "scene()";

// The oracle's script variables come after the slots'.
int OracleBase() { return 2 * SlotTotal(); }
// Where a command step's answer lands.
std::string AnswerWord(const ParsedStep& step) { return step.slot.empty() ? "r" : VariableOf(step.slot); }

// MAIN plays the steps before the scene mark in order; a frames step stops with the count in
// `frames`, and the end stops with -1 there. With a scene, MAIN then makes the frame on slot x0's
// screen (791) and runs the scene (793).
std::string MainSource(const Sequence& sequence) {
    std::string code;
    std::string data = ".data\nframes: .word 0\nr: .word 0\nmake: .word 0, 0, 0\nrun: .word 0, scene\n"
                       "scene: .text \"SCENE\"\n";
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        if (sequence[i] == kSceneMark) {
            code += SceneMarkCode(VariableOf("x0"), OracleBase(), &data);
            break;
        }
        StatedAnswer stated;
        const ParsedStep step = Parse(SplitStatedAnswer(sequence[i], &stated));
        if (step.command == "frames") {
            code += "mov " + step.arguments.at(0) + ", frames\nstop\n";
            continue;
        }
        const StepSource source = CommandSource(step, std::to_string(i));
        code += source.code + AnswerCode(stated, AnswerWord(step), std::to_string(i), static_cast<int>(i) + 1,
                                         OracleBase(), &data);
        data += source.data;
    }
    return code + MainEndCode(OracleBase(), &data) + data;
}

// A frame instruction in the scene source's form, `[op operand, ...]`.
void AddInstruction(const std::string& line, testsupport::TobWriter& tob) {
    const std::size_t space = line.find(' ');
    const std::string op = line.substr(1, (space == std::string::npos ? line.size() - 1 : space) - 1);
    std::vector<testsupport::TobOperand> operands;
    if (space != std::string::npos) {
        for (const std::string& operand : Parse("op(" + line.substr(space + 1, line.size() - space - 2) + ")").arguments) {
            if (operand[0] == '"') operands.push_back(testsupport::TobOperand::String(operand.substr(1, operand.size() - 2)));
            else operands.push_back(testsupport::TobOperand::Number(std::atoi(operand.c_str())));
        }
    }
    tob.Instruction(static_cast<std::uint32_t>(std::atoi(op.c_str())), testsupport::TobCondition::Always(), operands);
}

// The scene plays the steps after the scene mark: a command step is a "[s" block, a frames step
// a timed wait of the frame, and a frame instruction itself.
std::vector<std::uint8_t> SceneFile(const Sequence& sequence) {
    testsupport::TobWriter tob;
    tob.Label("start");
    bool inScene = false;
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        if (sequence[i] == kSceneMark) {
            inScene = true;
            continue;
        }
        if (!inScene) continue;
        if (sequence[i][0] == '[') {
            AddInstruction(sequence[i], tob);
            continue;
        }
        StatedAnswer stated;
        const ParsedStep step = Parse(SplitStatedAnswer(sequence[i], &stated));
        if (step.command == "frames") {
            tob.Instruction(20, testsupport::TobCondition::Always(),
                            {testsupport::TobOperand::Number(50 * std::atoi(step.arguments.at(0).c_str()))});
            continue;
        }
        const StepSource source = CommandSource(step, std::to_string(i));
        std::string data = source.data;
        const std::string check =
            AnswerCode(stated, AnswerWord(step), std::to_string(i), static_cast<int>(i) + 1, OracleBase(), &data);
        tob.Inline(testsupport::TobCode::FromSob(
            testsupport::AssembleSob(source.code + check + "ret\n.data\nr: .word 0\n" + data)));
    }
    return tob.Bytes();
}

bool HasScene(const Sequence& sequence) {
    return std::find(sequence.begin(), sequence.end(), kSceneMark) != sequence.end();
}

void WriteGameFiles(GameFolder& game, const testsupport::SobModule& main) {
    testsupport::SobUserVar variables;
    for (int i = 0; i < OracleBase() + kOracleVariables; ++i) variables.AddNumber(0);
    testsupport::WriteFile(game.Game() + "SCRIPT\\USER_VAR.SOB", variables.Bytes());
    testsupport::WriteFile(game.Game() + "SCRIPT\\MAIN.SOB", main.Sob0());
    // Sounds decoded by the test decoder: a one-second voice. Lip sync's strip of four cells.
    CreateDirectoryA((game.Game() + "plugin").c_str(), nullptr);
    plugintest::CopyPlugin("test_sound.SLL", game.Game() + "plugin\\test_sound.SLL");
    testsupport::WriteFile(game.Game() + "VOICE.TSN", testsupport::MakeTsnd(testsupport::TsndSound{}));
    std::vector<std::uint32_t> strip(20 * 4);
    for (std::size_t i = 0; i < strip.size(); ++i)
        strip[i] = 0xFF000000u | static_cast<std::uint32_t>(((i % 20) / 5 + 1) * 0x303030);
    testsupport::WriteFile(game.Game() + "STRIP.ELG", testsupport::EncodeElgPicture(32, 20, 4, strip));
    // The button's three states one above the other.
    std::vector<std::uint32_t> button(24 * 36);
    for (std::size_t i = 0; i < button.size(); ++i) button[i] = 0xFF000000u | static_cast<std::uint32_t>(i / 288 + 1) * 0x404040u;
    testsupport::WriteFile(game.Game() + "BUTTON.ELG", testsupport::EncodeElgPicture(32, 24, 36, button));
    const std::vector<testsupport::QagItemSpec> items = {{0, 100, 1, 2}, {1, 100, 3, 4}, {-1, 0, 0, 0}};
    const std::vector<std::uint32_t> red(4 * 3, 0xFFFF0000u);
    const std::vector<std::uint32_t> blue(4 * 3, 0xFF0000FFu);
    testsupport::WriteFile(game.Game() + "CEL.QAG",
                           testsupport::WriteQag(0, 0, 1, 0, items,
                                                 {{testsupport::EncodeElgPicture(32, 4, 3, red), -1, 0},
                                                  {testsupport::EncodeElgPicture(32, 4, 3, blue), -1, 0}})
                               .bytes);
}

constexpr UINT kCrashExit = 86;

// What a crashing child last played, and the file it tells its outcome in, for the crash report.
char g_playing[64] = "start-up";
char g_outcomeFile[MAX_PATH] = "";

// The crash's line goes into the outcome file too, written without the heap, which the fault may
// have broken: a child that ends without any line died some other way (the emulator ending the
// process, or a fault past this report), which must not stand in for a crash.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* pointers) {
    const unsigned long code = pointers->ExceptionRecord->ExceptionCode;
    std::fprintf(stderr, "SOAK CRASH while playing %s: exception 0x%08lX at %p\n", g_playing, code,
                 pointers->ExceptionRecord->ExceptionAddress);
    std::fflush(stderr);
    char line[128];
    const int length = std::snprintf(line, sizeof line, "crashed 0x%08lX %s\n", code, g_playing);
    const HANDLE file =
        CreateFileA(g_outcomeFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, line, static_cast<DWORD>(length), &written, nullptr);
        CloseHandle(file);
    }
    TerminateProcess(GetCurrentProcess(), kCrashExit);
    return EXCEPTION_EXECUTE_HANDLER;
}

std::string TempFile(const char* what) {
    static int serial = 0;
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    return std::string(folder) + "sorahane_soak_" + std::to_string(GetCurrentProcessId()) + "_" + what +
           std::to_string(serial++) + ".txt";
}

// A seed that plays longer than this is stopped and named as one that did not end: well below
// the test's time limit (1,200 s under the emulation, 300 s natively), far above the 5 to 10 s a
// seed takes under the emulation. The first seed's time takes in the child's start.
constexpr DWORD kSeedDeadlineMs = 180 * 1000;
// The variable that hands a child the event it sets as each seed or sequence begins.
constexpr char kProgressVariable[] = "SORAHANE_SOAK_PROGRESS";

// Frames a soak scene may take before it counts as one that never ends: far more than a scene
// of the soak takes (about 1,200 for 30 steps under the emulation), since its waits still follow
// the machine's speed; under the emulation the seed's deadline comes first.
constexpr int kSoakSceneFrameLimit = 30000;

// The deadline given, else SORAHANE_SOAK_SEED_SECONDS, else the usual one.
DWORD SeedDeadlineMs(unsigned seedSeconds) {
    const char* const setting = std::getenv("SORAHANE_SOAK_SEED_SECONDS");
    if (seedSeconds == 0 && setting && *setting) seedSeconds = static_cast<unsigned>(std::strtoul(setting, nullptr, 10));
    return seedSeconds ? seedSeconds * 1000 : kSeedDeadlineMs;
}

// Tells the parent that a seed or sequence begins.
void Progress() {
    const char* const handle = std::getenv(kProgressVariable);
    if (handle && *handle) SetEvent(reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::strtoul(handle, nullptr, 10))));
}

// The outcome file's last line taken apart.
ChildOutcome ReadOutcome(const std::string& last, bool ended, DWORD code) {
    ChildOutcome result;
    result.last = last;
    if (!ended) {
        result.kind = ChildOutcome::kHung;
    } else if (last == "clean" && code == 0) {
        result.kind = ChildOutcome::kClean;
    } else if (last.rfind("failed ", 0) == 0) {
        result.kind = ChildOutcome::kFailed;
        result.what = last.substr(7, last.find(':') == std::string::npos ? std::string::npos : last.find(':') - 7);
    } else if (last.rfind("crashed ", 0) == 0) {
        result.kind = ChildOutcome::kCrashed;
        result.what = last.substr(8, last.find(' ', 8) - 8);
    } else {
        result.kind = ChildOutcome::kDied;
    }
    return result;
}

// How far the scene's clock moves at each reading: a frame reads it a few times, so a frame
// comes at every turn of the loop, about as often as sixty a second would.
constexpr std::uint32_t kSceneMsPerRead = 6;

// Runs MAIN to its end, with the frames its frames steps ask for between its stops; on the
// frames' own clock when it has one.
std::string PlayMain(StartedProgram& program, const testsupport::SobModule& main, testsupport::FakeClock* clock) {
    if (program.start != 0 || program.scripts != 0) return "start: the game did not start";
    Application& app = program.App();
    // The game window takes part in the frames as the player's active window does.
    app.active = 1;
    for (;;) {
        const int step = app.Engine()->Step();
        if (step != kStepYielded) return "main: MAIN stopped with " + std::to_string(step);
        std::int32_t frames = 0;
        std::memcpy(&frames, app.Engine()->CurrentCode() + main.Label("frames"), sizeof frames);
        if (frames < 0) return "";
        // Whole frames of the program's own frame function: the layer tasks step and the screen
        // is drawn.
        for (std::int32_t i = 0; i < frames; ++i) {
            if (clock) {
                clock->AdvanceMs(100);
                clock->AdvanceCounter(100000);
            }
            app.RunFrame();
        }
    }
}

}  // namespace

Sequence Generate(std::uint32_t seed, int steps) {
    StepMaker maker(seed);
    Sequence sequence;
    // Every other seed plays most of its steps inside a TGS frame's scene, made on x0's screen.
    const bool scene = seed % 2 == 0;
    if (scene) {
        // x2 is a screen of the frame's shape too, a partner a block may give the frame's screen.
        sequence = {"x0 = 238(1024, 576, 32, 2)", "x1 = 238(1024, 576, 32, 2)", "x2 = 238(1024, 576, 32, 2)",
                    "253(x0, x1)"};
        // Half of them change the pool before the frame is made (its screen may go, too).
        const int before = seed % 4 == 0 ? steps / 8 : 0;
        for (int i = 0; i < before; ++i) sequence.push_back(maker.Step());
        sequence.push_back(kSceneMark);
        sequence.push_back(maker.SceneStart());
    } else {
        sequence = maker.Pool();
    }
    const int drawnAlready = static_cast<int>(sequence.size());
    // The oracle's checks of what a step makes held follow it, and count as no drawn step: the
    // frame's screen after its first background.
    const auto checks = [&sequence](const std::string& holding) {
        for (const std::string& check : HeldReleaseChecks(holding)) sequence.push_back(check);
    };
    if (scene) checks(kSceneMark);
    // Sounds and fonts come from a maker of their own, so that they leave the other steps as the
    // seed draws them.
    StepMaker side(seed ^ 0x50F7D5EEu);
    for (int i = drawnAlready; i < steps; ++i) {
        sequence.push_back(scene ? maker.SceneStep() : maker.Step());
        checks(sequence.back());
        if (side.WantsSideStep()) {
            sequence.push_back(side.SideStep());
            checks(sequence.back());
        }
    }
    sequence.push_back("frames(3)");
    return sequence;
}

std::string Describe(const Sequence& sequence) {
    std::string text;
    for (const std::string& step : sequence) text += "  " + step + "\n";
    return text;
}

std::string Play(const std::string& title, const Sequence& sequence, int sceneFrameLimit) {
    if (sceneFrameLimit <= 0) sceneFrameLimit = kSoakSceneFrameLimit;
    SavedStartupGlobals saved;
    std::string mainSource;
    testsupport::SobModule main;
    std::vector<std::uint8_t> scene;
    try {
        mainSource = MainSource(sequence);
        main = testsupport::AssembleSob(mainSource);
        if (HasScene(sequence)) scene = SceneFile(sequence);
    } catch (const std::exception& mistake) {
        return std::string("refused: ") + mistake.what();
    }
    const auto prepare = [&](GameFolder& game) {
        WriteGameFiles(game, main);
        if (!scene.empty()) testsupport::WriteFile(game.Game() + "SCRIPT\\SCENE.TOB", scene);
    };
    // Declared before the program so that its end, which frees everything, is poisoned too; the
    // stores after the delete's, so that the delete's own end frees its blocks for real.
    testsupport::PoisonFreedMemory poison;
    testsupport::PoisonFreedStores poisonStores;
    if (!scene.empty()) {
        // The scene's frames come from the frame loop, which asks the clock until a frame is due
        // and sleeps between asks: a clock that moves at every reading (and no counter, so that
        // the loop paces by it alone) lets them come at once, and the layer tasks step by the
        // same amounts on every run. The scene's timed waits and the transitions still read the
        // system's clock, so how many frames they last follows the machine's speed.
        testsupport::FakeClock clock{1000, 0};
        clock.StepEachRead(kSceneMsPerRead);
        SceneProgram program(title, "*start\n", prepare, mainSource, &clock, sceneFrameLimit);
        const std::string failure = PlayMain(program.program, main, &clock);
        if (!failure.empty()) return failure;
        return EndVerdict(program.Engine(), main, sequence, program.frames, sceneFrameLimit);
    }
    testsupport::FakeClock clock{1000};
    StartedProgram program(title, 1, prepare, &clock);
    const std::string failure = PlayMain(program, main, &clock);
    return failure.empty() ? EndVerdict(*program.App().Engine(), main, sequence, 0, 1) : failure;
}

int ServeChild(const std::string& request) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(ReportCrash);
    std::istringstream in(request);
    std::string form;
    std::string outcome;
    in >> form >> outcome;
    std::snprintf(g_outcomeFile, sizeof g_outcomeFile, "%s", outcome.c_str());
    // The outcome file says what is being played, and at the end how it went: under the emulation
    // a crash can end the process with a clean exit code, so the parent trusts only this file.
    const auto tell = [&](const std::string& line) { std::ofstream(outcome, std::ios::trunc) << line << "\n"; };
    std::string failure;
    if (form == "seeds") {
        std::uint32_t first = 0, count = 0;
        int steps = 0;
        in >> first >> count >> steps;
        for (std::uint32_t seed = first; seed < first + count && failure.empty(); ++seed) {
            tell("seed " + std::to_string(seed));
            std::snprintf(g_playing, sizeof g_playing, "seed %u", seed);
            Progress();
            failure = Play("Soak" + std::to_string(seed), Generate(seed, steps));
            if (!failure.empty()) failure += " (seed " + std::to_string(seed) + ")";
        }
    } else if (form == "file") {
        std::string path;
        in >> path;
        std::ifstream file(path);
        Sequence sequence;
        for (std::string line; std::getline(file, line);)
            if (!Trim(line).empty()) sequence.push_back(Trim(line));
        tell("sequence");
        std::snprintf(g_playing, sizeof g_playing, "a given sequence");
        Progress();
        failure = Play("SoakSequence", sequence);
    } else {
        failure = "refused: no such request: " + request;
    }
    if (!failure.empty()) {
        std::fprintf(stderr, "SOAK %s\n", failure.c_str());
        tell("failed " + failure);
        return 1;
    }
    tell("clean");
    return 0;
}

ChildOutcome RunChild(const std::string& form, const std::string& arguments, unsigned seedSeconds) {
    const std::string outcome = TempFile("outcome");
    DeleteFileA(outcome.c_str());
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string command = std::string("\"") + path + "\" --gtest_color=no --gtest_also_run_disabled_tests --gtest_filter=DISABLED_CommandSoakChild.*";
    // The child inherits the variables and the event; this program goes on without them.
    SetEnvironmentVariableA(kChildVariable, (form + " " + outcome + " " + arguments).c_str());
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    const HANDLE progress = CreateEventA(&inherited, FALSE, FALSE, nullptr);
    SetEnvironmentVariableA(kProgressVariable,
                            std::to_string(static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(progress))).c_str());
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process = {};
    const BOOL made =
        CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableA(kChildVariable, nullptr);
    SetEnvironmentVariableA(kProgressVariable, nullptr);
    if (!made) {
        CloseHandle(progress);
        return ReadOutcome("failed refused: the child did not start", true, 1);
    }
    const DWORD deadline = SeedDeadlineMs(seedSeconds);
    // Each seed begun gives the child the whole deadline again.
    const HANDLE waits[] = {process.hProcess, progress};
    DWORD waited = WAIT_OBJECT_0 + 1;
    while (waited == WAIT_OBJECT_0 + 1) waited = WaitForMultipleObjects(2, waits, FALSE, deadline);
    CloseHandle(progress);
    const bool ended = waited == WAIT_OBJECT_0;
    if (!ended) {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::string last;
    std::ifstream file(outcome);
    std::getline(file, last);
    file.close();
    DeleteFileA(outcome.c_str());
    return ReadOutcome(last, ended, code);
}

ChildOutcome PlayInChild(const Sequence& sequence, unsigned seedSeconds) {
    const std::string path = TempFile("sequence");
    {
        std::ofstream file(path, std::ios::trunc);
        for (const std::string& step : sequence) file << step << "\n";
    }
    const ChildOutcome outcome = RunChild("file", path, seedSeconds);
    DeleteFileA(path.c_str());
    return outcome;
}

Sequence Shrink(Sequence sequence, const ChildOutcome& found, int tries) {
    // First the shortest beginning that still ends so: what the sequence met first, which later
    // steps might otherwise stand in for once earlier ones are dropped.
    std::size_t shortest = sequence.size();
    for (std::size_t least = 1; least < shortest && tries > 0; --tries) {
        const std::size_t middle = (least + shortest) / 2;
        if (PlayInChild(Sequence(sequence.begin(), sequence.begin() + static_cast<std::ptrdiff_t>(middle))).SameFind(found))
            shortest = middle;
        else
            least = middle + 1;
    }
    sequence.resize(shortest);
    for (std::size_t chunk = sequence.size() / 2; chunk >= 1 && tries > 0; chunk /= 2) {
        for (std::size_t at = 0; at < sequence.size() && tries > 0;) {
            Sequence shorter(sequence.begin(), sequence.begin() + static_cast<std::ptrdiff_t>(at));
            const std::size_t end = std::min(sequence.size(), at + chunk);
            shorter.insert(shorter.end(), sequence.begin() + static_cast<std::ptrdiff_t>(end), sequence.end());
            // Frame instructions outside a scene are no sequence at all: not worth a child.
            if (!HasScene(shorter) && std::any_of(shorter.begin(), shorter.end(),
                                                  [](const std::string& step) { return step[0] == '['; })) {
                at += chunk;
                continue;
            }
            --tries;
            if (PlayInChild(shorter).SameFind(found)) sequence = shorter;
            else at += chunk;
        }
    }
    return sequence;
}

}  // namespace soak
}  // namespace gameapptest
