#include "tests/game/app/command_soak_maker.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "tests/game/app/command_soak_words.h"
#include "tests/game/app/soak_kinds.h"
#include "tests/game/app/soak_oracle.h"
#include "tests/game/app/soak_step.h"

namespace gameapptest {
namespace soak {
namespace {

constexpr SlotKind kKinds[] = {{'x', 3}, {'p', 3}, {'u', 2}, {'q', 2}, {'e', 2}, {'c', 2}, {'b', 2}, {'i', 1},
                               {'l', 2}, {'f', 2}, {'d', 2}, {'s', 2}, {'a', 1}, {'h', 2}, {'m', 2}, {'y', 2}};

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
    int Between(int low, int high) { return low + Below(high - low + 1); }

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

std::vector<std::string> Tokens(const char* words) {
    std::istringstream in(words);
    std::vector<std::string> tokens;
    for (std::string token; in >> token;) tokens.push_back(token);
    return tokens;
}

bool IsFamily(const std::string& token) {
    if (token.size() == 2 && (token[0] == '=' || token[0] == '&')) return IsFamily(token.substr(1));
    if (token.size() != 1) return false;
    for (const SlotKind& kind : kKinds)
        if (kind.letter == token[0]) return true;
    return false;
}

// The commands of the table in an order fixed for every run: a table step deals the next one,
// and each seed deals from its own place, so that consecutive seeds together issue the whole
// table.
std::vector<int> Deck(std::size_t count, bool (*drawn)(std::size_t)) {
    std::vector<int> deck;
    for (std::size_t i = 0; i < count; ++i)
        if (drawn(i)) deck.push_back(static_cast<int>(i));
    SoakRandom shuffle(0x5EEDDECCu);
    for (std::size_t i = deck.size(); i > 1; --i) std::swap(deck[i - 1], deck[static_cast<std::size_t>(shuffle.Below(static_cast<int>(i)))]);
    return deck;
}
bool CommandDrawn(std::size_t op) { return Dealt(kCommandWords[op]); }
const std::vector<int>& CommandDeck() {
    static const std::vector<int> deck = Deck(kCommandCount, CommandDrawn);
    return deck;
}
const std::vector<int>& FrameOpDeck() {
    static const std::vector<int> deck = Deck(kFrameOpCount, [](std::size_t) { return true; });
    return deck;
}
// Table steps a seed deals before the next seed's place.
constexpr std::uint32_t kDealtCommands = 40;
constexpr std::uint32_t kDealtFrameOps = 12;
constexpr int kTableBurst = 4;

// Steps are drawn one at a time, yet the faults sit behind orders a uniform draw rarely meets: a
// zoom needs a canvas with a background, a lent sprite needs its part and a clone of it, and a
// release shows only when something uses the object afterwards. So a step that makes an object
// often brings what the object commonly gets next, and a release is often followed by a use of
// what went; those follow-ups wait in a queue and come out as the next steps.
//
// Words mostly name live objects: the makers keep which slots hold one as the steps come out
// (Track), a word is mostly one of those, and a word of a kind no slot holds brings the steps
// that make one first. A few words a hundred are a slot's last word, which may be released.
// The slots that hold a live object as the steps come out, and those whose object a step
// released since.
struct TrackedSlots {
    std::set<std::string> live;
    std::set<std::string> released;
};

class StepMaker {
public:
    StepMaker(std::uint32_t seed, std::uint32_t dealt, const TrackedSlots* live)
        : m_random(seed), m_later(seed ^ 0x5EEDB10Cu), m_dealt(dealt), m_live(&live->live), m_released(&live->released) {}

    // A word of the family; of `kind` where the command's handler took only some of the family's
    // kinds (soak_kinds.h), and then, a few a hundred, of `wrong`, a kind it did not take.
    std::string Word(char letter, Kind kind = Kind::kAny, Kind wrong = Kind::kAny) {
        const int draw = m_random.Below(32);
        // A few words a hundred are a slot's last word, mostly one whose object was released.
        if (draw < 4 && !m_freshOnly) {
            m_dealtOther = m_dealtOther || m_dealing;
            std::vector<std::string> released;
            for (const std::string& slot : *m_released)
                if (slot[0] == letter) released.push_back(slot);
            if (!released.empty())
                return released[static_cast<std::size_t>(m_random.Below(static_cast<int>(released.size())))] + "'";
            // Else one made and released just before, for the kinds a script releases by word.
            static const char kReleases[][2][4] = {{"x", "243"}, {"p", "408"}, {"u", "715"}, {"q", "511"},
                                                   {"e", "212"}, {"b", "607"}, {"l", "535"}, {"f", "169"},
                                                   {"d", "270"}, {"a", "518"}, {"h", "125"}};
            for (const auto& release : kReleases) {
                if (release[0][0] != letter) continue;
                const std::string slot = Make(letter, kind);
                m_before.push_back(Join({release[1], "(&", slot, ")"}));
                m_made.erase(slot);
                return slot + "'";
            }
        }
        // A word of a kind is an object of that kind made for it just before, but for a few a
        // hundred of the family that the handler must refuse: a slot holds an object of any kind.
        if (kind != Kind::kAny) {
            if (draw < 6 && !m_freshOnly && wrong != Kind::kAny) {
                m_dealtOther = m_dealtOther || m_dealing;
                return Make(letter, wrong);
            }
            return Make(letter, kind);
        }
        // A dealt command's words are mostly objects made for it just before: a slot believed
        // live may hold one whose making failed or that a step between went on to release.
        if (m_dealing && (m_freshOnly || draw < 29)) return Make(letter);
        m_dealtOther = m_dealtOther || m_dealing;
        std::vector<std::string> live;
        for (const SlotKind& kind : kKinds)
            if (kind.letter == letter)
                for (int i = 0; i < kind.count; ++i)
                    if (m_live->count(std::string(1, letter) + std::to_string(i)) || m_made.count(std::string(1, letter) + std::to_string(i)))
                        live.push_back(std::string(1, letter) + std::to_string(i));
        if (!live.empty()) return live[static_cast<std::size_t>(m_random.Below(static_cast<int>(live.size())))];
        return draw < 28 ? Make(letter) : Slot(letter);
    }

    // The step with the steps that make what its words need before it (the first of them now).
    std::string Settle(const std::string& step) {
        m_made.clear();
        if (m_before.empty()) return step;
        std::vector<std::string> steps;
        steps.swap(m_before);
        steps.push_back(step);
        m_queued.insert(m_queued.begin(), steps.begin() + 1, steps.end());
        return steps.front();
    }
    std::string Slot(char letter) {
        for (const SlotKind& kind : kKinds)
            if (kind.letter == letter) return std::string(1, letter) + std::to_string(m_random.Below(kind.count));
        throw std::invalid_argument("no kind");
    }
    std::string Address(char letter, Kind kind = Kind::kAny, Kind wrong = Kind::kAny) {
        return "&" + Word(letter, kind, wrong);
    }
    // A slot of the kind that no step before the one being drawn has just made, where there is
    // one: a command given two objects of a family gets two.
    std::string FreshSlot(char letter) {
        std::string slot = Slot(letter);
        for (const SlotKind& kind : kKinds) {
            if (kind.letter != letter) continue;
            for (int i = 0; i < kind.count && m_made.count(slot); ++i)
                slot = std::string(1, letter) + std::to_string((slot[1] - '0' + 1) % kind.count);
        }
        return slot;
    }

    // Steps that make an object of the kind in one of its slots, before the step being drawn;
    // their own words may need others first. Objects that end by themselves are made to last.
    std::string Make(char letter, Kind kind) {
        if (kind == Kind::kAny || kind == DefaultKind(letter)) return Make(letter);
        const std::string slot = FreshSlot(letter);
        m_made.insert(slot);
        const auto font = [this]() {
            const std::string made = FreshSlot('f');
            m_before.push_back(Join({made, " = 167(\"MS Gothic\", 16)"}));
            m_made.insert(made);
            return made;
        };
        const auto part = [&](const char* maker, const std::string& words) {
            m_before.push_back(Join({"702(", Canvas(), ")"}));
            m_before.push_back(Join({slot, " = ", maker, "(", words, ")"}));
        };
        const auto window = [&](const char* maker) { part(maker, Join({"10, 10, 256, 128, ", font(), ", -1, 0, 0, 0, 0"})); };
        const auto made = [&](const std::string& maker) { m_before.push_back(Join({slot, " = ", maker})); };
        switch (kind) {
        case Kind::kDirectDrawScreen: made("226(64, 64, 32, 1)"); break;
        case Kind::kPicture: made("231(64, 64, 32, 0)"); break;
        case Kind::kDirectDrawPicture: made("222(32, 32)"); break;
        case Kind::kFillSprite: made("404(8, 8, -1, 0, 0)"); break;
        case Kind::kAntialiasFont: made("168(\"MS Gothic\", 16)"); break;
        case Kind::kTextWindow: window("696"); break;
        case Kind::kSobWindow: window("697"); break;
        case Kind::kList: part("698", Join({"10, 10, 256, 128, 8, ", font(), ", 0"})); break;
        case Kind::kSelectList:
            part("700", Join({"10, 10, ", font(), ", 16, 256, \"BUTTON.ELG\", 1, 1, 32, 0, 0, 65535, 0, 0, 0"}));
            break;
        case Kind::kHitMap: part("701", "\"MAP.ELG\", 3, 10, 10, 1"); break;
        case Kind::kSlider: part("693", "10, 10, 0, 65535, 0, 0, 0, 0, 0, 0"); break;
        case Kind::kCheck: part("688", "10, 10, \"BUTTON.ELG\", 0, 65535"); break;
        case Kind::kHitRect: part("699", "10, 10, 16, 16, -1"); break;
        case Kind::kPolygon: made("262(0, -1, 3, 0, 0, 16, 0, 0, 16)"); break;
        case Kind::kTriangle: made("264(0, 0, 16, 0, 0, 16, -1, 0, 0)"); break;
        case Kind::kSurfaceSprite: made(Join({"260(", DirectDrawPicture(), ", 65535, 0, 0, 0, 0, 0)"})); break;
        default: made(Join({"269(0, ", DirectDrawPicture(), ", 0, 65535, 0, 0)"})); break;
        }
        return slot;
    }
    // The kind the family's plain maker makes (Make(letter)).
    static Kind DefaultKind(char letter) {
        switch (letter) {
        case 'x': return Kind::kGdiScreen;
        case 'p': return Kind::kSprite;
        case 'f': return Kind::kGdiFont;
        case 'u': return Kind::kButton;
        case 'd': return Kind::kColourRect;
        default: return Kind::kAny;
        }
    }
    // The kind an object word of the command gets (kAny: any of the family, as the plain draw
    // deals), and a kind its handler did not take there, from what the handlers took in the
    // run's first pass: where they took the family's plain kind, any of the family; else one of
    // those they took.
    std::pair<Kind, Kind> DealtKind(int op, int place, char letter) {
        if (m_learning) {
            const Kind kind = static_cast<std::size_t>(place) < m_learningKinds.size() ? m_learningKinds[static_cast<std::size_t>(place)] : Kind::kAny;
            return {kind, Kind::kAny};
        }
        const TakenKinds& learned = LearnedKinds();
        const auto found = learned.find({op, place});
        const std::vector<Kind>& family = KindsOfFamily(letter);
        if (found == learned.end() || family.empty() || found->second.count(DefaultKind(letter))) return {};
        std::vector<Kind> taken;
        std::vector<Kind> refused;
        for (const Kind kind : family) (found->second.count(kind) ? taken : refused).push_back(kind);
        if (taken.empty()) return {};
        const Kind kind = taken[static_cast<std::size_t>(m_random.Below(static_cast<int>(taken.size())))];
        const Kind wrong =
            refused.empty() ? Kind::kAny : refused[static_cast<std::size_t>(m_random.Below(static_cast<int>(refused.size())))];
        return {kind, wrong};
    }
    // For the first pass: the command with each object word made of the kind at its place (kAny:
    // plain), just before it; the answer it states dropped, since any answer is one here.
    std::string LearningStep(int op, const std::vector<Kind>& kinds) {
        m_learning = true;
        m_learningKinds = kinds;
        m_dealing = true;
        m_freshOnly = true;
        const std::string step = Command(op, Tokens(WordsOf(kCommandWords[op])), "");
        return step.substr(0, step.find(" == "));
    }
    // A DirectDraw picture, which surface and transition sprites take.
    std::string DirectDrawPicture() {
        const std::string slot = FreshSlot('x');
        m_made.insert(slot);
        m_before.push_back(Join({slot, " = 222(32, 32)"}));
        return slot;
    }
    std::string Make(char letter) {
        const std::string slot = Slot(letter);
        switch (letter) {
        case 'p': m_before.push_back(Join({slot, " = 402(", Canvas(), ", 65535, 0, 0, 0, 0, 0)"})); break;
        case 'u':
            m_before.push_back(Join({"702(", Canvas(), ")"}));
            m_before.push_back(Join({slot, " = 686(10, 10, \"BUTTON.ELG\", 65535)"}));
            break;
        case 'q': m_before.push_back(Join({slot, " = 510(\"CEL.QAG\", 0)"})); break;
        case 'e': {
            const std::string screen = Canvas();
            m_before.push_back("i0 = 231(640, 480, 32, 0)");
            m_before.push_back(Join({"418(", screen, ", i0, 0, 0, 0)"}));
            m_before.push_back(Join({slot, " = 218(", screen, ", \"bg_loop\", 0, 5000, 1, 0, 0, 0)"}));
            break;
        }
        case 'c': {
            const std::string screen = Canvas();
            const std::string qag = Slot('q');
            m_before.push_back(Join({qag, " = 510(\"CEL.QAG\", 0)"}));
            m_before.push_back(Join({slot, " = 514(", screen, ", ", qag, ", 0, -1, 65535, 0, 0, 0, 0, 0)"}));
            break;
        }
        case 'b': m_before.push_back(Join({slot, " = 603(\"VOICE.TSN\", 0)"})); break;
        case 'l':
            m_before.push_back("i0 = 231(40, 12, 32, 0)");
            m_before.push_back(Join({slot, " = 532(\"STRIP.ELG\", 4, 100, 0, i0, 2, 3, 0, 0, 65535, 0, 0)"}));
            break;
        case 'f': m_before.push_back(Join({slot, " = 167(\"MS Gothic\", 16)"})); break;
        case 'd': m_before.push_back(Join({slot, " = 263(8, 8, -1, 0, 0)"})); break;
        case 's':
            m_before.push_back("i0 = 231(64, 64, 32, 0)");
            m_before.push_back(Join({slot, " = 386(0, 5000, i0, 0, 65535, 0, 0, 65535, 0, 16, 16, 0)"}));
            break;
        case 'a': m_before.push_back(Join({slot, " = 517(\"SOAK.QAD\")"})); break;
        case 'h': m_before.push_back(Join({slot, " = 124()"})); break;
        case 'm': m_before.push_back(Join({slot, " = 75(64)"})); break;
        case 'y': {
            const std::string file = Slot('h');
            m_before.push_back(Join({file, " = 124()"}));
            m_before.push_back(Join({"127(", file, ", \"SOAK.DAT\")"}));
            m_before.push_back(Join({slot, " = 133(", file, ")"}));
            break;
        }
        default: m_before.push_back(Join({slot, " = 238(640, 480, 32, 1)"})); break;
        }
        m_made.insert(slot);
        return slot;
    }
    // A screen with a canvas made just before, for what lives on a canvas.
    std::string Canvas() {
        const std::string screen = FreshSlot('x');
        m_before.push_back(Join({screen, " = 238(640, 480, 32, 1)"}));
        m_made.insert(screen);
        return screen;
    }

    std::string Step() {
        if (!m_queued.empty()) {
            const std::string next = m_queued.front();
            m_queued.erase(m_queued.begin());
            return next;
        }
        // Links and releases come more often: what a canvas shows, where it lives and what holds
        // it are what its holders lose. Half the draws deal a command of the table.
        // Now and then an object goes while something holds it, and the holder is used.
        if (m_later.Below(10) == 0) return HolderAfterRelease();
        static const int kMoreOften[] = {7, 13, 16, 14, 21, 13, 12, 9, 24, 19, 16, 7, 21, 14, 6, 27, 28, 29, 30, 31, 32, 27, 28, 29};
        constexpr int kCases = 33;
        constexpr int kMore = static_cast<int>(sizeof kMoreOften / sizeof kMoreOften[0]);
        int pick = m_random.Below(2 * (kCases + kMore));
        if (pick >= kCases + kMore) return TableStep();
        if (pick >= kCases) pick = kMoreOften[pick - kCases];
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
            if (m_random.Below(2)) Queue(CelAnimation(Word('x'), qag));
            return Join({qag, " = 510(\"CEL.QAG\", 0)"});
        }
        case 12: return CelAnimation(Word('x'), Word('q'));
        case 13: return Join({Slot('e'), " = 218(", Word('x'), ", ", Effect(), ")"});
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
        case 22: return Released(Join({"243(", Address('x'), ")"}), 'x');
        case 23: return Released(Join({"408(", Address('p'), ")"}), 'p');
        case 24: {
            // Objects made under an owner key go together with it.
            switch (m_random.Below(5)) {
            case 0: return Released("405()", 'p');
            case 1: return Released("200()", 'x');
            case 2: return Released(Join({"202(", std::to_string(m_random.Below(3)), ", ", std::to_string(m_random.Below(2)), ")"}), 'd');
            case 3: return Released(Join({"407(", std::to_string(m_random.Below(3)), ", ", std::to_string(m_random.Below(2)), ")"}), 'p');
            default: return Released(Join({"212(", Address('e'), ")"}), 'e');
            }
        }
        case 25: return Released(Join({"715(", Address('u'), ")"}), 'u');
        case 26: return Released(Join({"511(", Address('q'), ")"}), 'q');
        case 27: return Transition();
        case 28: return PartOnAnotherCanvas();
        case 29: return FileNameFromItsData();
        case 30: return CellImage();
        case 31: return Owned();
        default: return Shown();
        }
    }

    // Commands of the table, dealt in turn, with words of their kinds: a few at a time, so that
    // a seed deals its share of the table within a short sequence.
    std::string TableStep() { return Chain(TableSteps()); }
    // Each dealt command right after the steps that make its objects, so that a later one's
    // making does not take the slot an earlier one was given.
    std::vector<std::string> TableSteps() {
        std::vector<std::string> steps(m_before);
        m_before.clear();
        for (int i = 0; i < kTableBurst; ++i) Deal(steps);
        return steps;
    }

    // What is left of the seed's share of the table, with frames between, so that every run of
    // consecutive seeds long enough issues the whole table.
    Sequence Rest(bool scene) {
        Sequence rest;
        while (m_tableSteps < kDealtCommands) {
            Deal(rest);
            if (m_tableSteps % 8 == 0) rest.push_back(Frames());
        }
        while (scene && m_frameOps < kDealtFrameOps) {
            const std::vector<std::string> op = FrameOp();
            rest.insert(rest.end(), op.begin(), op.end());
        }
        // Half the scenes that reach here end by letting their frame go, the others at their end.
        if (scene && m_dealt % 4 == 0) rest.push_back("792(0)");
        return rest;
    }

    bool HasQueued() const { return !m_queued.empty(); }

    // Inside the scene: frame instructions among the command steps: the table's, dealt in turn,
    // and those that show backgrounds, move pages and change them with transitions.
    std::string SceneStep() {
        if (!m_queued.empty()) return Step();
        switch (m_random.Below(10)) {
        case 0:
        case 1: {
            // Two ops of the deck, the one dealt second played first.
            const std::vector<std::string> second = FrameOp();
            std::vector<std::string> chain = FrameOp();
            chain.insert(chain.end(), second.begin(), second.end());
            return Chain(chain);
        }
        case 2: {
            static const char* const kPageSteps[] = {
                "[35 \"BG/FIELD.ELG\", 0]", "[35 \"BG/FIELD.ELG\", 1]", "[46 \"2.0\", 512, 288, 300, \"\", 1]",
                "[46 \"1.5\", 512, 288, 100, \"\", 0]", "[96 300]", "[96 100]", "[12 1]", "[20 100]",
            };
            return kPageSteps[m_random.Below(8)];
        }
        case 3:
            if (m_random.Below(8) == 0) {
                // The frame ops of the seed's share not dealt yet come first: the steps after
                // the scene's end are MAIN's.
                std::vector<std::string> chain;
                while (m_frameOps < kDealtFrameOps) {
                    const std::vector<std::string> op = FrameOp();
                    chain.insert(chain.end(), op.begin(), op.end());
                }
                chain.push_back("792(0)");
                return Chain(chain);
            }
            return Join({"255(", Word('x'), ", ", std::to_string(m_random.Below(3)), ")"});
        case 4: {
            // A page effect on the page that a block's link lends from another screen, the
            // partner released by a later block while the effect still runs.
            const std::string screen = m_random.Below(4) ? "x0" : Word('x');
            // Mostly a partner the frame's screen has not had yet.
            const std::string partner = m_random.Below(4) ? "x2" : "x1";
            const std::string page = std::to_string(m_random.Below(4) ? 1 : 0);
            return Chain({Join({"253(", screen, ", ", partner, ")"}), Join({"[35 \"BG/FIELD.ELG\", ", page, "]"}),
                          Join({"[46 \"2.0\", 512, 288, ", m_random.Below(2) ? "300" : "100", ", \"\", ", page, "]"}),
                          Join({"243(&", partner, ")"}), m_random.Below(2) ? "[12 1]" : "[20 100]"});
        }
        case 5: {
            // A swap of the frame's screen between two backgrounds, then a transition that
            // shows the page the swap gave away.
            const std::string page = std::to_string(m_random.Below(3) ? 0 : 1);
            return Chain({Join({"[35 \"BG/FIELD.ELG\", ", page, "]"}),
                          Join({"255(", m_random.Below(4) ? "x0" : Word('x'), ", ",
                                std::to_string(m_random.Below(4) ? 1 : 2), ")"}),
                          Join({"[35 \"BG/FIELD.ELG\", ", page, "]"}), m_random.Below(2) ? "[96 100]" : "[96 300]"});
        }
        case 6:
            // A load of a save while the frame runs rebuilds its pages.
            if (m_random.Below(3) == 0) return Chain({"43(0, 1)", "[96 100]", "44(0, 1)", "[20 100]"});
            return Step();
        case 7:
        case 8: return TableStep();
        default: return Step();
        }
    }

    // Two screens with canvases, mostly with a background from a small picture screen, so that
    // links between screens and effects on canvases meet live objects from the first step.
    // The command with words made for it just before, every object word a live one of the kind
    // its handler takes: the steps that make them, then the command.
    // A frame op of the table with its operands (FrameOpWithOperands).
    Sequence DealtFrameOp(const FrameOpWords& op) { return FrameOpSteps(op); }

    Sequence Dealt(int op, const std::vector<Kind>& kinds = {}) {
        m_learning = !kinds.empty();
        m_learningKinds = kinds;
        m_dealing = true;
        m_freshOnly = true;
        const std::string step = Command(op, Tokens(WordsOf(kCommandWords[op])), "");
        Sequence steps(m_before);
        m_before.clear();
        m_made.clear();
        steps.push_back(step);
        m_dealing = false;
        m_freshOnly = false;
        m_learning = false;
        return steps;
    }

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
        // Objects made from now on carry an owner key that 202 and 407 release by.
        if (m_random.Below(2)) pool.push_back(Join({"201(", std::to_string(m_random.Below(3)), ")"}));
        if (m_random.Below(2)) pool.push_back(Join({"406(", std::to_string(m_random.Below(3)), ")"}));
        return pool;
    }

    // Sounds and fonts, drawn by a maker of their own between the other steps. A sound buffer
    // often gets lip sync, and a channel's buffer goes with its channels; a font is often the
    // default one, and text is drawn after its release.
    bool WantsSideStep() { return !m_queued.empty() || m_random.Below(5) == 0; }
    // Now and then the system takes every surface away, whatever the program holds.
    bool WantsLoss() { return m_later.Below(12) == 0; }
    std::string SideStep() {
        if (!m_queued.empty()) return Step();
        switch (m_random.Below(9)) {
        case 0: {
            const std::string buffer = Slot('b');
            Queue("672(3, \"VOICE.TSN\")");
            // A voice plays once or loops: a looped voice ends only with its channel.
            Queue(Join({"675(3, ", std::to_string(m_random.Below(2)), ")"}));
            Queue(Join({buffer, " = 682(3)"}));
            if (m_random.Below(2)) LipSync(buffer);
            return "668(4)";
        }
        case 1: {
            const std::string buffer = Slot('b');
            Queue(Join({m_random.Below(2) ? "608(" : "609(", buffer, ")"}));
            if (m_random.Below(2)) LipSync(buffer);
            return Join({buffer, " = 603(\"VOICE.TSN\", 0)"});
        }
        case 2: return Join({"539(", Word('l'), ", ", Word('b'), ")"});
        case 3:
            switch (m_random.Below(3)) {
            case 0: return Released("668(1)", 'b');
            case 1: return Released("602(0)", 'b');
            default: return Released(Join({"607(", Address('b'), ")"}), 'b');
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

    // The next command of the deck after the steps that make its objects. A dealt command comes
    // up once or twice in a run, so one that takes object words is dealt twice: as drawn, which
    // may give it a wrong kind, a released word or a slot's (which may name nothing live), and
    // then with objects made for it, of the kinds its handler took in the first pass.
    void Deal(std::vector<std::string>& steps) {
        const std::vector<int>& deck = CommandDeck();
        const int op = deck[(m_dealt * kDealtCommands + m_tableSteps++) % deck.size()];
        const std::vector<std::string> tokens = Tokens(WordsOf(kCommandWords[op]));
        const bool takesObjects = std::any_of(tokens.begin(), tokens.end(), [](const std::string& token) {
            return token[0] != '=' && IsFamily(token);
        });
        m_dealing = true;
        m_dealtOther = takesObjects;
        for (int round = 0; round < 2; ++round) {
            m_freshOnly = round == 1;
            const std::string step = Command(op, Tokens(WordsOf(kCommandWords[op])), "");
            steps.insert(steps.end(), m_before.begin(), m_before.end());
            m_before.clear();
            m_made.clear();
            steps.push_back(step);
            if (!m_dealtOther) break;
        }
        m_dealing = false;
        m_freshOnly = false;
    }

    // A frame op of the table, dealt in turn, with operands of its kinds, right after the ops
    // that give it what it waits for, so that no step between takes that away.
    std::vector<std::string> FrameOp() {
        const std::vector<int>& deck = FrameOpDeck();
        // Scene seeds are every other seed.
        return FrameOpSteps(kFrameOps[deck[(m_dealt / 2 * kDealtFrameOps + m_frameOps++) % deck.size()]]);
    }

    // The op with operands of its kinds, after the ops that give it what it waits for.
    std::vector<std::string> FrameOpSteps(const FrameOpWords& op) {
        std::vector<std::string> steps;
        std::vector<std::string> tokens = Tokens(op.operands);
        // The choice wait waits only on choices that op 13 set up: they come first. Choice 5 is
        // one that op 19 cannot disable, so that a row may always be taken.
        if (op.op == 17) steps.push_back("[13 0, \"A\", \"B\", \"C\", \"D\", \"E\", \"F\"]");
        // The wait for the label waits while the page's animation plays towards a label: the
        // page gets the animation data that has one (LABEL.QAD), started.
        if (op.op == 71) {
            tokens[0] = Argument(tokens[0]);
            steps.push_back("[68 \"LABEL.QAD\", 0, " + tokens[0] + "]");
            steps.push_back("[70 " + tokens[0] + "]");
        }
        // The wait for the music's end waits while a track that does not loop plays: track 4,
        // which ends by itself (stopped first, so that the track starts again even if it is the
        // current one). Without its flag: a wait that may be cut short looks for the player's
        // click before it waits, and the press that answered the click wait before it in the
        // scene cut it there (the CI seed 268: [31] answered, then [121 1] returned at once).
        if (op.op == 121) {
            steps.push_back("[119 0, 0, 0]");
            steps.push_back("[119 4, 0, 0]");
            tokens[0] = "0";
        }
        std::string operands;
        for (const std::string& token : tokens) operands += (operands.empty() ? " " : ", ") + Argument(token);
        steps.push_back("[" + std::to_string(op.op) + operands + "]");
        return steps;
    }

    // The command with a word for each token; `given`, when not empty, stands for the first word
    // of the family it names ("x1'" for an x word).
    std::string Command(int op, const std::vector<std::string>& tokens, std::string given) {
        std::string result;
        std::string arguments;
        std::string stated;
        // The object words' places, in the order the watch reads them (soak_ran.cpp).
        int object = 0;
        bool counted = true;
        for (const std::string& token : tokens) {
            if (token[0] == '=' && token.size() == 2) {
                result = Slot(token[1]) + " = ";
                continue;
            }
            if (token.rfind("==", 0) == 0) {
                stated = " == " + token.substr(2);
                continue;
            }
            if (token == "te" || token == "tt") counted = false;
            const bool family = IsFamily(token);
            const std::pair<Kind, Kind> kind =
                family && counted ? DealtKind(op, object, token.back()) : std::pair<Kind, Kind>{};
            if (family) ++object;
            std::string argument;
            if (!given.empty() && token.size() == 1 && token[0] == given[0]) {
                argument = given;
                given.clear();
            } else {
                argument = Argument(token, kind.first, kind.second);
            }
            arguments += (arguments.empty() ? "" : ", ") + argument;
        }
        return result + std::to_string(op) + "(" + arguments + ")" + stated;
    }

    std::string Argument(const std::string& token, Kind kind = Kind::kAny, Kind wrong = Kind::kAny) {
        if (token[0] == '&') return Address(token[1], kind, wrong);
        if (token.size() == 1 && IsFamily(token)) return Word(token[0], kind, wrong);
        if (token.find('|') != std::string::npos) return OneOf(token);
        const std::size_t colon = token.find(':', 1);
        if (colon != std::string::npos)
            return std::to_string(m_random.Between(std::atoi(token.c_str()), std::atoi(token.c_str() + colon + 1)));
        if (token[0] == '-' || std::isdigit(static_cast<unsigned char>(token[0])) || token[0] == '"') return token;
        if (token == "o") return "out";
        if (token == "K") {
            m_before.push_back("107(\"SOAK.QPK\", 2, 0, 0)");
            return "2";
        }
        // A reader of a save looks at its other words only once the save is there; a few a
        // hundred name a slot that may hold none. Outside a frame a save has a picture only from
        // the screen 41 named (a frame's own screen comes first), which goes back to none after
        // the write, so that the table's other writes in MAIN stay refused as before. Slot 3,
        // where no load of the table (44) reads: a load of a save that MAIN wrote would play MAIN
        // on from the write, and so again at every load.
        if (token == "sv") {
            const std::string place = Join({std::to_string(m_random.Below(2)), ", 3"});
            if (m_random.Below(8) != 0) {
                m_before.push_back(Join({"41(", Canvas(), ", 0)"}));
                m_before.push_back(Join({"43(", place, ")"}));
                m_before.push_back("41(0, 0)");
            }
            return place;
        }
        if (token == "B") return "block";
        if (token == "M") return "msgtext";
        if (token == "C") return "choices";
        if (token == "Y") return m_random.Below(3) == 0 ? Word('y') : "block";
        if (token == "ty") return m_random.Below(3) == 0 ? Word('y') : Argument("tn");
        if (token == "tx") return m_random.Below(3) == 0 ? Word('y') : Quoted("tx");
        if (token == "sz") {
            static const char* const kShapes[] = {"640, 480, 32, 1", "1024, 576, 32, 2", "64, 64, 32, 0", "640, 480, 32, 2"};
            return kShapes[m_random.Below(4)];
        }
        if (token == "te") return Effect();
        if (token == "tt") return TransitionWords(m_random.Below(3), m_random.Below(2));
        return Quoted(token);
    }

    // One of the listed numbers: the values where a word changes what the command does (an
    // option group's absent mark beside real words, a refused value beside valid ones) seldom
    // come up in a range.
    // One of the listed numbers; in the first pass never an option group's absent mark, since the
    // kinds a group's object words take are learned only where the group is there.
    std::string OneOf(const std::string& token) {
        std::vector<std::string> values;
        std::istringstream in(token);
        for (std::string value; std::getline(in, value, '|');)
            if (!m_learning || value != "65535") values.push_back(value);
        if (values.empty()) values.push_back(token);
        return values[static_cast<std::size_t>(m_random.Below(static_cast<int>(values.size())))];
    }

    std::string Quoted(const std::string& token) {
        static const struct {
            const char* token;
            std::vector<const char*> texts;
        } kTexts[] = {
            {"t", {"SOAK", "A", ""}},
            {"tv", {"%d", "%04d"}},
            {"tr", {"2.0", "0.5", "1.0"}},
            {"tf", {"MS Gothic", "Arial"}},
            {"tp", {"P0,0", "P10,10", "0,0,32,32"}},
            {"tn", {"VOICE.TSN", "CEL.QAG", "BUTTON.ELG", "SOAK.DAT", "NAME.TXT", "BIG.BIN", "NONE.DAT"}},
            {"tw", {"SOAK.DAT", "SOAK2.DAT"}},
            {"tx", {"SOAK2.DAT", "SOAK3.DAT"}},
            {"ti", {"BUTTON.ELG", "STRIP.ELG"}},
            {"tb", {"BG/FIELD.ELG"}},
            {"ts", {"VOICE.TSN"}},
            {"tq", {"CEL.QAG"}},
            {"ta", {"SOAK.QAD"}},
            {"tg", {"SOAK.QGM", "PARTS.QGM"}},
            {"tl", {"STRIP.ELG"}},
            {"tu", {"BUTTON.ELG"}},
            {"tm", {"SOAK.MPG"}},
            {"td", {"."}},
        };
        for (const auto& kind : kTexts)
            if (token == kind.token)
                return std::string("\"") + kind.texts[static_cast<std::size_t>(m_random.Below(static_cast<int>(kind.texts.size())))] + "\"";
        throw std::invalid_argument("no word token " + token);
    }

    // An effect's name and its own words, with times short enough that it ends by itself.
    std::string Effect() {
        const std::string time = std::to_string(m_random.Between(50, 300));
        switch (m_random.Below(9)) {
        case 0:
        case 1: return Join({"\"bg_zoom\", 320, 240, \"2.0\", 0, ", time});
        case 2:
        case 3: return Join({"\"bg_panime\", \"P0,0\", ", time, ", 0, 1, 0, 0, 0"});
        case 4: return Join({"\"bg_rot\", 0, 0, 128, \"1.5\", 0, ", time});
        case 5: return Join({"\"bg_blur\", 0, 320, 240, \"1.0\", \"0\", \"2.0\", \"0\", ", time, ", 255, 0, 0, 0, 0, 0, 0, 0, 0"});
        case 6: return Join({m_random.Below(2) ? "\"bg_rast\", 8, 32, 100, " : "\"bg_haze\", \"(1,0,10)\", 16, 100, ", time, ", 20, 20, 0, 0"});
        case 7: return Join({m_random.Below(2) ? "\"bg_loop\", 0, " : "\"bg_cross\", ", time, ", 1, 0, 0, 0"});
        default: return Join({"\"sp_panime\", ", Word('p'), ", \"P0,0\", ", time, ", 0, 0"});
        }
    }

    // A transition's name, type, flag and own words (its duration first).
    std::string TransitionWords(int type, int flag) {
        const std::string head = Join({", ", std::to_string(type), ", ", std::to_string(flag), ", ",
                                       std::to_string(m_random.Between(50, 300))});
        switch (m_random.Below(6)) {
        case 0: return Join({"\"cross\"", head});
        case 1: return Join({"\"trans\"", head, ", 0, 0"});
        case 2: return Join({"\"scroll\"", head, ", ", std::to_string(m_random.Below(4)), ", 0, 0"});
        case 3: return Join({"\"mosaic\"", head, ", 0, 16, 1"});
        case 4: return Join({"\"tone\"", head, ", 16777215, 0"});
        default: return Join({"\"wave\"", head, ", 0, 8, 1, 0, 0"});
        }
    }

    // A cel animation of a short range that ends by itself, or of one that loops.
    std::string CelAnimation(const std::string& screen, const std::string& qag) {
        return Join({Slot('c'), " = 514(", screen, ", ", qag, ", 0, ", m_random.Below(2) ? "1" : "-1",
                     ", 65535, 0, 0, 0, 0, 0)"});
    }

    // A transition between a screen and its partner, ended by its own time, by the next 256, by
    // 257 or by a link that changes the partner while it runs; a backgrounds transition (type 2)
    // exchanges what the two canvases show, so a picture a canvas gets meanwhile (a bg_panime's
    // snapshot) moves too, and is then released.
    std::string Transition() {
        const std::string screen = Slot('x');
        const std::string partner = "x" + std::to_string((screen[1] - '0' + 1 + m_random.Below(2)) % 3);
        std::vector<std::string> chain;
        // Mostly two screens of their own, each with a picture of its canvas's size behind it.
        if (m_random.Below(4) != 0) {
            const std::string picture = "x" + std::to_string(3 - (screen[1] - '0') - (partner[1] - '0'));
            const bool wide = m_random.Below(2);
            const std::string shape = wide ? "1024, 576, 32, 2" : "640, 480, 32, 1";
            const std::string size = wide ? "1024, 576, 32, 0" : "640, 480, 32, 0";
            chain = {Join({screen, " = 238(", shape, ")"}), Join({partner, " = 238(", shape, ")"}),
                     Join({picture, " = 231(", size, ")"}), Join({"i0 = 231(", size, ")"}),
                     Join({"418(", screen, ", ", picture, ", 0, 0, 0)"}), Join({"418(", partner, ", i0, 0, 0, 0)"})};
        }
        chain.push_back(Join({"253(", screen, ", ", partner, ")"}));
        chain.push_back(Join({"256(", screen, ", ", TransitionWords(m_random.Below(4) ? 2 : m_random.Below(2), m_random.Below(4) ? 1 : 0), ")"}));
        const std::string effect = Slot('e');
        if (m_random.Below(4) != 0)
            chain.push_back(Join({effect, " = 218(", screen, ", \"bg_panime\", \"P0,0\", ", std::to_string(m_random.Between(50, 300)), ", 0, 1, 0, 0, 0)"}));
        switch (m_random.Below(8)) {
        case 0:
        case 1: chain.push_back(Frames()); break;
        case 2: chain.push_back(Join({"257(", screen, ")"})); break;
        case 3: chain.push_back(Join({"253(", screen, ", ", Word('x'), ")"})); break;
        default: chain.push_back(Join({"256(", screen, ", ", TransitionWords(m_random.Below(3), m_random.Below(2)), ")"})); break;
        }
        if (m_random.Below(4) != 0) chain.push_back(Join({"212(&", effect, ")"}));
        chain.push_back(Join({"425(", partner, ")"}));
        chain.push_back(Join({"428(", partner, ")"}));
        return Chain(chain);
    }

    // A part made while one screen's canvas was bound, the panel bound to another, the first
    // screen released, then the part used.
    std::string PartOnAnotherCanvas() {
        const std::string first = Slot('x');
        const std::string second = "x" + std::to_string((first[1] - '0' + 1 + m_random.Below(2)) % 3);
        const std::string part = Slot('u');
        std::vector<std::string> chain;
        // Mostly two screens of their own, each with a canvas.
        if (m_random.Below(4) != 0)
            chain = {Join({first, " = 238(640, 480, 32, 1)"}), Join({second, " = 238(640, 480, 32, 1)"})};
        const std::vector<std::string> rebound = {Join({"702(", first, ")"}),
                                                  m_random.Below(2) ? Join({part, " = 686(10, 10, \"BUTTON.ELG\", 65535)"})
                                                                    : Join({part, " = 688(10, 10, \"BUTTON.ELG\", 0, 65535)"}),
                                                  Join({"702(", second, ")"}), Join({"243(&", first, ")"})};
        chain.insert(chain.end(), rebound.begin(), rebound.end());
        chain.push_back(m_random.Below(2) ? Join({"732(", part, ", ", std::to_string(m_random.Below(9)), ")"}) : UseOf('u', part));
        if (m_random.Below(2)) chain.push_back(m_random.Below(2) ? "711()" : Join({"714(", std::to_string(m_random.Below(12)), ", 0)"}));
        return Chain(chain);
    }

    // A file object whose own data names the next file it loads, or is the block it writes, or
    // holds the block that deletes it.
    std::string FileNameFromItsData() {
        const std::string file = Slot('h');
        const std::string data = Slot('y');
        static const char* const kNamed[] = {"127", "129", "131", "130"};
        std::vector<std::string> chain = {Join({file, " = 124()"}),
                                          Join({"127(", file, ", \"", m_random.Below(4) ? "BIG.BIN" : "NAME.TXT", "\")"}),
                                          Join({data, " = 133(", file, ")"})};
        if (m_random.Below(4) != 0) {
            const char* const op = kNamed[m_random.Below(4)];
            chain.push_back(Join({op, "(", file, ", ", data, std::string(op) == "130" ? ", 0)" : ")"}));
        } else {
            chain.push_back(Join({"141(", file, ", ", data, ", 4)"}));
        }
        // The object deleted, now and then by a block that lies in its own data (taken again:
        // a load above freed what the slot had).
        if (m_random.Below(2)) {
            const bool inData = m_later.Below(2);
            if (inData) chain.push_back(Join({data, " = 133(", file, ")"}));
            chain.push_back(Join({"125(&", file, ")", inData ? " in " + data : ""}));
            chain.push_back(UseOf('h', file + "'"));
        }
        return Chain(chain);
    }

    // A cell image on a picture, its picture taken by 540 and used after the cell image goes.
    std::string CellImage() {
        const std::string cells = Slot('l');
        const std::string picture = Slot('x');
        std::vector<std::string> chain = {"i0 = 231(40, 12, 32, 0)",
                                          Join({cells, " = 532(\"STRIP.ELG\", 4, 100, 0, i0, 2, 3, 0, 0, 65535, 0, 0)"}),
                                          Join({picture, " = 540(", cells, ")"})};
        if (m_random.Below(2)) chain.push_back(Join({"533(", cells, ", ", std::to_string(m_random.Below(3)), ")"}));
        chain.push_back(Join({"535(&", cells, ")"}));
        chain.push_back(UseOf('x', picture));
        return Chain(chain);
    }

    // An object released (or its release refused) while a holder made on it keeps it, then the
    // holder used by its own word and frames enough for what it runs to reach its natural end: a
    // text part after its font, a cel animation after its QAG, lip sync after its buffer, an
    // effect or a sprite after its canvas's screen (or after the screen was swapped with its
    // partner and the partner released), a file object's data after the file object.
    std::string HolderAfterRelease() {
        std::vector<std::string> chain;
        std::string holder;
        char family = 'x';
        switch (m_later.Below(7)) {
        case 0: {
            const std::string font = Slot('f');
            const std::string screen = Slot('x');
            holder = Slot('u');
            chain = {Join({font, " = 167(\"MS Gothic\", 16)"}), Join({screen, " = 238(640, 480, 32, 1)"}),
                     Join({"702(", screen, ")"}),
                     m_later.Below(2) ? Join({holder, " = 691(10, 10, ", font, ", 64, 65535, 0, 0)"})
                                      : Join({holder, " = 685(10, 10, 64, 16, 65535, \"A\", ", font, ", 0)"}),
                     Join({"169(&", font, ")"})};
            family = 'u';
            break;
        }
        case 1: {
            const std::string qag = Slot('q');
            const std::string screen = Slot('x');
            holder = Slot('c');
            chain = {Join({screen, " = 238(640, 480, 32, 1)"}), Join({qag, " = 510(\"CEL.QAG\", 0)"}),
                     Join({holder, " = 514(", screen, ", ", qag, ", 0, -1, 65535, 0, 0, 0, 0, 0)"}),
                     Join({"511(&", qag, ")"})};
            family = 'c';
            break;
        }
        case 2: {
            const std::string buffer = Slot('b');
            holder = Slot('l');
            chain = {Join({buffer, " = 603(\"VOICE.TSN\", 0)"}), Join({"608(", buffer, ")"}), "i0 = 231(40, 12, 32, 0)",
                     Join({holder, " = 532(\"STRIP.ELG\", 4, 100, 0, i0, 2, 3, 0, 0, 65535, 0, 0)"}),
                     Join({"539(", holder, ", ", buffer, ")"}), Join({"607(&", buffer, ")"})};
            family = 'l';
            break;
        }
        case 3:
        case 4: {
            const std::string screen = Slot('x');
            const std::string partner = "x" + std::to_string((screen[1] - '0' + 1) % 3);
            const bool effect = m_later.Below(3) != 0;
            holder = Slot(effect ? 'e' : 'p');
            chain = {Join({screen, " = 238(640, 480, 32, 1)"}), "i0 = 231(640, 480, 32, 0)",
                     Join({"418(", screen, ", i0, 0, 0, 0)"}),
                     effect ? Join({holder, " = 218(", screen, ", ", Effect(), ")"})
                            : Join({holder, " = 402(", screen, ", 65535, 0, 0, 0, 0, 0)"})};
            if (m_later.Below(2)) {
                // Swapped with a partner, which then goes.
                chain.push_back(Join({partner, " = 238(640, 480, 32, 1)"}));
                chain.push_back(Join({"253(", screen, ", ", partner, ")"}));
                chain.push_back(Join({"255(", screen, ", 1)"}));
                chain.push_back(Join({"243(&", partner, ")"}));
            } else {
                chain.push_back(Join({"243(&", screen, ")"}));
            }
            family = effect ? 'e' : 'p';
            break;
        }
        case 5: {
            const std::string file = Slot('h');
            holder = Slot('y');
            chain = {Join({file, " = 124()"}), Join({"127(", file, ", \"SOAK.DAT\")"}), Join({holder, " = 133(", file, ")"}),
                     Join({"125(&", file, ")"})};
            family = 'y';
            break;
        }
        default: {
            const std::string cells = Slot('l');
            holder = Slot('x');
            chain = {"i0 = 231(40, 12, 32, 0)",
                     Join({cells, " = 532(\"STRIP.ELG\", 4, 100, 0, i0, 2, 3, 0, 0, 65535, 0, 0)"}),
                     Join({holder, " = 540(", cells, ")"}), Join({"535(&", cells, ")"})};
            break;
        }
        }
        chain.push_back(UseOf(family, holder));
        chain.push_back("frames(4)");
        chain.push_back(UseOf(family, holder));
        return Chain(chain);
    }

    // A save written and loaded while objects live, or the game screen shown.
    std::string Owned() {
        const std::string slot = std::to_string(m_random.Below(2));
        std::vector<std::string> chain = {Join({"43(0, ", slot, ")"})};
        const std::vector<std::string> dealt = TableSteps();
        chain.insert(chain.end(), dealt.begin(), dealt.end());
        chain.push_back(Join({"44(0, ", slot, ")"}));
        chain.push_back(Frames());
        return Chain(chain);
    }
    std::string Shown() {
        const std::string screen = Slot('x');
        return Chain({Join({"242(", screen, ")"}), Frames(), Join({"243(&", screen, ")"}), UseOf('x', screen + "'")});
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

    // A command of the table that takes a word of the family, given `word`.
    std::string UseOf(char family, const std::string& word) {
        std::vector<int> users;
        for (std::size_t op = 0; op < kCommandCount; ++op) {
            if (!CommandDrawn(op)) continue;
            for (const std::string& token : Tokens(WordsOf(kCommandWords[op])))
                if (token.size() == 1 && token[0] == family) {
                    users.push_back(static_cast<int>(op));
                    break;
                }
        }
        if (users.empty()) return Frames();
        const int op = users[static_cast<std::size_t>(m_random.Below(static_cast<int>(users.size())))];
        return Command(op, Tokens(WordsOf(kCommandWords[op])), word);
    }
    // Most releases are followed by frames, a redraw or a command on the released word, where a
    // holder of the freed object shows it.
    // Or by a use of what may have held it: a holder's commands, and frames enough for what it
    // runs to reach its natural end.
    std::string Released(const std::string& release, char family) {
        switch (m_random.Below(6)) {
        case 0: Queue(Frames()); break;
        case 1: Queue(Join({"428(", Word('x'), ")"})); break;
        case 2:
        case 3: {
            // The released word itself, when the release named one.
            const std::size_t address = release.find('&');
            std::string slot = Slot(family);
            if (address != std::string::npos) {
                slot = release.substr(address + 1, release.find_first_of("),'", address) - address - 1);
            }
            Queue(UseOf(family, slot + "'"));
            break;
        }
        default: {
            static const struct {
                char family;
                const char* holders;
            } kHolders[] = {{'x', "pecsdu"}, {'f', "u"}, {'q', "c"}, {'b', "l"}, {'p', "ex"}, {'l', "x"}, {'h', "y"}};
            for (const auto& held : kHolders) {
                if (held.family != family) continue;
                const char holder = held.holders[m_random.Below(static_cast<int>(std::strlen(held.holders)))];
                const std::string slot = Slot(holder);
                Queue(UseOf(holder, slot));
                Queue("frames(4)");
                return release;
            }
            Queue(Frames());
        }
        }
        return release;
    }

    SoakRandom m_random;
    // Choices added after the CI seeds were chosen draw from a generator of their own, so that
    // the seeds still make the sequences that found the faults they were chosen for.
    SoakRandom m_later;
    std::uint32_t m_dealt;
    std::uint32_t m_tableSteps = 0;
    std::uint32_t m_frameOps = 0;
    std::vector<std::string> m_queued;
    // The slots that hold a live object as the steps come out (Track), shared by the makers of a
    // sequence; those the steps before the one being drawn make; and those steps.
    const std::set<std::string>* m_live;
    const std::set<std::string>* m_released;
    std::set<std::string> m_made;
    std::vector<std::string> m_before;
    // A dealt command's words are being drawn; only made ones; one was not made for it.
    bool m_dealing = false;
    bool m_freshOnly = false;
    bool m_dealtOther = false;
    // In the first pass, the kind of each object word, by its place.
    bool m_learning = false;
    std::vector<Kind> m_learningKinds;
};

// Keeps which slots hold a live object as a step comes out: a step that gives a slot a word makes
// it live; a release through a slot's address, and the releases of a whole kind, end it, and its
// last word then names a released object (unless the release was refused).
void Track(const std::string& step, TrackedSlots& slots) {
    std::set<std::string>& live = slots.live;
    if (step.empty() || step[0] == '[' || step.find('(') == std::string::npos) return;
    ParsedStep parsed;
    StatedAnswer stated;
    try {
        parsed = Parse(SplitStatedAnswer(step, &stated));
    } catch (const std::invalid_argument&) {
        return;
    }
    for (const std::string& argument : parsed.arguments) {
        // A release that states its answer is a check of one that must be refused.
        if (argument[0] != '&' || stated.kind != StatedAnswer::kNone) continue;
        std::string slot = argument.substr(1);
        if (slot.back() == '\'') slot.pop_back();
        if (live.erase(slot)) slots.released.insert(slot);
    }
    static const struct {
        const char* command;
        const char* kinds;
    } kWholeKinds[] = {{"405", "p"}, {"407", "p"}, {"200", "x"}, {"202", "d"}, {"711", "u"}, {"714", "u"},
                       {"668", "b"}, {"602", "b"}, {"166", "f"}, {"27", "xpuqecblfdsahmy"}, {"44", "xpuqecblfdsahmy"}};
    for (const auto& whole : kWholeKinds) {
        if (parsed.command != whole.command) continue;
        // Clearing or loading the variables clears the last words as well.
        const bool cleared = parsed.command == "27" || parsed.command == "44";
        for (auto slot = live.begin(); slot != live.end();) {
            if (!std::strchr(whole.kinds, (*slot)[0])) {
                ++slot;
                continue;
            }
            if (!cleared) slots.released.insert(*slot);
            slot = live.erase(slot);
        }
        if (cleared) slots.released.clear();
    }
    if (!parsed.slot.empty()) {
        live.insert(parsed.slot);
        slots.released.erase(parsed.slot);
    }
}

bool TakesObjects(const CommandWords& command) {
    if (!Dealt(command)) return false;
    for (const std::string& token : Tokens(command.words))
        if (IsFamily(token)) return true;
    return false;
}

// The command answers an object word (its first token "=X"): 0 answers none.
bool AnswersObject(const CommandWords& command) {
    const std::vector<std::string> tokens = Tokens(WordsOf(command));
    return !tokens.empty() && tokens[0].size() == 2 && tokens[0][0] == '=' && IsFamily(tokens[0]);
}

}  // namespace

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

namespace {

// Half the scene seeds point some of the frame's start parameters (794) somewhere before the frame
// is made, which copies them: at a slot's variable, at a file object's data (which a step may
// free), at the steps' scratch block, or at no script memory at all; an index of 6 is refused.
// They draw from a generator of their own and count as no drawn step, so that the other steps
// stay as the seed drew them before.
std::vector<std::string> StartParameterSteps(std::uint32_t seed) {
    static const char* const kAddresses[] = {"&x1", "&x2", "&h0", "&y0", "y0", "y1", "block", "0", "16"};
    constexpr int kAddressCount = static_cast<int>(sizeof kAddresses / sizeof kAddresses[0]);
    SoakRandom random(seed ^ 0x794A5EEDu);
    std::vector<std::string> steps;
    if (random.Below(2) == 0) return steps;
    for (int count = 1 + random.Below(3); count > 0; --count)
        steps.push_back("794(" + std::to_string(random.Below(7)) + ", " + kAddresses[random.Below(kAddressCount)] + ")");
    return steps;
}

}  // namespace

Sequence Generate(std::uint32_t seed, int steps) {
    TrackedSlots live;
    StepMaker maker(seed, seed, &live);
    Sequence sequence;
    // The steps that count towards `steps`: the oracle's checks of what a step makes held follow
    // it, and count as none.
    int drawn = 0;
    const auto add = [&sequence, &live](const std::string& step) {
        Track(step, live);
        sequence.push_back(step);
        for (const std::string& check : HeldReleaseChecks(step)) sequence.push_back(check);
    };
    const auto draw = [&](const std::string& step) {
        add(step);
        ++drawn;
    };
    // Every other seed plays most of its steps inside a TGS frame's scene, made on x0's screen.
    bool scene = seed % 2 == 0;
    if (scene) {
        // x2 is a screen of the frame's shape too, a partner a block may give the frame's screen.
        for (const char* const step : {"x0 = 238(1024, 576, 32, 2)", "x1 = 238(1024, 576, 32, 2)",
                                       "x2 = 238(1024, 576, 32, 2)", "253(x0, x1)"})
            draw(step);
        // Half of them change the pool before the frame is made.
        const int before = seed % 4 == 0 ? steps / 8 : 0;
        for (int i = 0; i < before; ++i) draw(maker.Settle(maker.Step()));
        // The frame is made on x0, which those steps may have made another shape or given away,
        // and a frame refuses a screen of another shape: a screen of the frame's shape again.
        if (before > 0) add("x0 = 238(1024, 576, 32, 2)");
        for (const std::string& step : StartParameterSteps(seed)) add(step);
        sequence.push_back(kSceneMark);
        ++drawn;
        draw(maker.SceneStart());
        // The frame's screen is checked after its first background.
        for (const std::string& check : HeldReleaseChecks(kSceneMark)) sequence.push_back(check);
    } else {
        for (const std::string& step : maker.Pool()) draw(step);
    }
    // Sounds and fonts come from a maker of their own, so that they leave the other steps as the
    // seed draws them.
    StepMaker side(seed ^ 0x50F7D5EEu, seed, &live);
    while (drawn < steps) {
        draw(maker.Settle(scene ? maker.SceneStep() : maker.Step()));
        // The steps after a block that let the frame go are MAIN's.
        if (scene && sequence.back() == "792(0)") scene = false;
        if (side.WantsSideStep()) add(side.Settle(side.SideStep()));
        // What the game shows then changes, so that the program draws with a lost surface.
        if (maker.WantsLoss())
            for (const char* const step : {"lost()", "i0 = 241()", "425(i0)", "frames(2)"}) add(step);
    }
    while (maker.HasQueued()) {
        add(maker.Settle(maker.Step()));
        if (scene && sequence.back() == "792(0)") scene = false;
    }
    for (const std::string& step : maker.Rest(scene)) add(step);
    sequence.push_back("frames(3)");
    return sequence;
}

Sequence WithLiveWords(int op, std::uint32_t seed, const std::vector<Kind>& kinds) {
    TrackedSlots live;
    StepMaker maker(seed, seed, &live);
    return maker.Dealt(op, kinds);
}

Sequence FrameOpWithOperands(int op, std::uint32_t seed) {
    TrackedSlots live;
    StepMaker maker(seed, seed, &live);
    for (std::size_t i = 0; i < kFrameOpCount; ++i)
        if (kFrameOps[i].op == op) return maker.DealtFrameOp(kFrameOps[i]);
    return {};
}

namespace {

// The kinds the first pass gives a command's object words, a list a call: every combination of
// the kinds of their families, since a handler may take a kind at one place only beside a kind
// at another (a surface sprite beside a DirectDraw picture, a SOB window beside a text window),
// and may look at a later word only once an earlier one was taken. Where the combinations are
// too many, the words of one family at a time are all of one kind, the others plain.
std::vector<std::vector<Kind>> LearningKinds(int op) {
    constexpr std::size_t kMostCombinations = 81;
    std::vector<char> places;
    bool varied = false;
    for (const std::string& token : Tokens(WordsOf(kCommandWords[op]))) {
        if (token == "te" || token == "tt") break;
        if (token.size() == 2 && token[0] == '=') continue;
        if (IsFamily(token)) places.push_back(token.back());
        varied = varied || (IsFamily(token) && KindsOfFamily(token.back()).size() > 1);
    }
    if (!varied) return {};
    std::vector<std::vector<Kind>> combinations(1);
    for (const char family : places) {
        const std::vector<Kind>& kinds = KindsOfFamily(family);
        std::vector<std::vector<Kind>> longer;
        for (const std::vector<Kind>& before : combinations) {
            if (kinds.empty()) {
                longer.push_back(before);
                longer.back().push_back(Kind::kAny);
            }
            for (const Kind kind : kinds) {
                longer.push_back(before);
                longer.back().push_back(kind);
            }
        }
        combinations.swap(longer);
    }
    if (combinations.size() <= kMostCombinations) return combinations;
    std::vector<std::vector<Kind>> byFamily;
    for (const char family : std::set<char>(places.begin(), places.end()))
        for (const Kind kind : KindsOfFamily(family)) {
            std::vector<Kind> call;
            for (const char place : places) call.push_back(place == family ? kind : Kind::kAny);
            byFamily.push_back(call);
        }
    return byFamily;
}

}  // namespace

Sequence LearningSequence(int part) {
    TrackedSlots live;
    StepMaker maker(1, 0, &live);
    Sequence sequence;
    const auto add = [&sequence, &live](const std::string& step) {
        Track(step, live);
        sequence.push_back(step);
    };
    std::vector<int> all = CommandDeck();
    std::sort(all.begin(), all.end());
    std::vector<int> ops;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (static_cast<int>(i * kLearningParts / all.size()) == part) ops.push_back(all[i]);
    for (const int op : ops) {
        for (const std::vector<Kind>& kinds : LearningKinds(op)) {
            add(maker.Settle(maker.LearningStep(op, kinds)));
            while (maker.HasQueued()) add(maker.Settle(maker.Step()));
        }
        add("frames(1)");
    }
    add("frames(3)");
    return sequence;
}

void Coverage::Add(const Sequence& sequence) {
    ++m_sequences;
    m_steps += static_cast<int>(sequence.size());
    m_losses += static_cast<int>(std::count(sequence.begin(), sequence.end(), "lost()"));
}

void Coverage::AddRan(const Ran& ran) { m_ran.Merge(ran); }

std::set<int> Coverage::ObjectCommandsMissed() const {
    std::set<int> missed;
    for (const CommandWords& command : kCommandWords)
        if (TakesObjects(command) && !m_ran.RanLive(command.op)) missed.insert(command.op);
    return missed;
}

Coverage::Counts Coverage::Count() const {
    Counts counts;
    for (const CommandWords& command : kCommandWords) {
        if (command.leftOut) {
            ++counts.leftOut;
            continue;
        }
        ++counts.commands;
        if (m_ran.RanLive(command.op)) ++counts.ran;
    }
    for (std::size_t i = 0; i < kFrameOpCount; ++i) {
        ++counts.frameOps;
        if (m_ran.frameOps.count(kFrameOps[i].op)) ++counts.played;
    }
    return counts;
}

std::uint32_t Coverage::LiveWordPercent() const {
    const std::uint32_t words =
        m_ran.liveWords + m_ran.wrongKindWords + m_ran.staleWords + m_ran.unreadWords + m_ran.emptyWords;
    return words ? (200 * m_ran.liveWords + words) / (2 * words) : 0;
}

std::string Coverage::WaitsLine() const {
    std::string line = "waits that end by themselves, reached:";
    for (const int op : kSelfEndingWaits) {
        const auto played = m_ran.frameOps.find(op);
        const auto waited = m_ran.waitedOps.find(op);
        line += std::string(op == kSelfEndingWaits[0] ? " " : ", ") + "[" + std::to_string(op) + "] " +
                std::to_string(waited == m_ran.waitedOps.end() ? 0 : waited->second) + " of " +
                std::to_string(played == m_ran.frameOps.end() ? 0 : played->second) + " plays";
    }
    return line + "\n";
}

std::uint32_t Coverage::Waited(int op) const {
    const auto waited = m_ran.waitedOps.find(op);
    return waited == m_ran.waitedOps.end() ? 0 : waited->second;
}

std::string Coverage::Report() const {
    const Counts counts = Count();
    std::string never, left, opsNever, failed;
    for (const CommandWords& command : kCommandWords) {
        const std::string line = "  " + std::to_string(command.op) + " " + command.name;
        if (command.leftOut) {
            left += line + ": " + command.leftOut + "\n";
            continue;
        }
        if (m_ran.NeverSucceeded(command.op, AnswersObject(command))) failed += " " + std::to_string(command.op);
        if (m_ran.RanLive(command.op)) continue;
        const std::uint32_t refused = m_ran.CallsOf(command.op);
        never += line + (TakesObjects(command) ? " (takes or answers an object)" : "") +
                 (refused ? " " + std::to_string(refused) + " calls refused (a word its handler's look-ups did not take, or a fault)" : "") +
                 "\n";
    }
    for (std::size_t i = 0; i < kFrameOpCount; ++i) {
        const FrameOpWords& op = kFrameOps[i];
        if (!m_ran.frameOps.count(op.op)) opsNever += "  [" + std::to_string(op.op) + "]\n";
    }
    const std::uint32_t words =
        m_ran.liveWords + m_ran.wrongKindWords + m_ran.staleWords + m_ran.unreadWords + m_ran.emptyWords;
    const auto percent = [words](std::uint32_t part) {
        return std::to_string(words ? (200 * part + words) / (2 * words) : 0) + "%";
    };
    return "commands: " + std::to_string(counts.ran) + " of " + std::to_string(counts.commands) + " ran (" +
           std::to_string(counts.leftOut) + " left out with a reason); frame ops: " + std::to_string(counts.played) +
           " of " + std::to_string(counts.frameOps) + " played\nof those that ran, never answering success (every "
           "call that went past its refusals answered what a refusal or a fault of it answers, or no object):" +
           (failed.empty() ? std::string(" none") : failed) + "\nobject words handed to commands: " +
           std::to_string(words) + ", " + percent(m_ran.liveWords) + " taken by the handler's look-ups, " +
           percent(m_ran.wrongKindWords) + " found and refused by its kind checks, " + percent(m_ran.staleWords) +
           " naming nothing live (released, or restored by a load), " + percent(m_ran.unreadWords) +
           " looked up by none, " + percent(m_ran.emptyWords) + " empty (0)\n" + WaitsLine() + "sequences: " +
           std::to_string(m_sequences) + " of " + std::to_string(m_steps) +
           " steps in all; surface losses: " + std::to_string(m_losses) +
           "\ncommands that never ran past their handlers' refusals:\n" + never + "commands left out:\n" + left +
           "frame ops never played:\n" + opsNever;
}

}  // namespace soak
}  // namespace gameapptest
