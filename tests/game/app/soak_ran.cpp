#include "tests/game/app/soak_ran.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "framework/util/lookup_report.h"
#include "framework/util/text_read_report.h"
#include "game/commands/command_args.h"
#include "game/script/command_handler_set.h"
#include "game/script/command_table.h"
#include "game/script/script_engine.h"
#include "game/script/script_fault.h"
#include "game/script/script_memory.h"
#include "scenario/tgs/tgs_frame.h"
#include "tests/game/app/command_soak_words.h"
#include "tests/game/app/soak_oracle.h"
#include "tests/game/app/soak_step.h"

namespace gameapptest {
namespace soak {
namespace {

std::int32_t g_notes[notes::kWords];
Ran* g_into = nullptr;
std::int32_t g_lastOp = -1;
// The frame loop's turns since the op under way began; -1 while none is.
std::int32_t g_opTurns = -1;

// What the handler's look-ups made of one object word of the call.
struct Looked {
    std::uint32_t word;
    Kind kind;            // of the object the word named as the call began
    bool found = false;   // a find answered an object
    // The last look-up's: 1 taken, -1 refused, 0 none looked. A kind check that refused what a
    // find had found stands against every later find: only a kind check can take it back (a
    // handler that tries the word as one kind, then as another it takes).
    int verdict = 0;
    bool kindRefused = false;
    bool released = false;
    bool text = false;    // the text rule read it
    bool absent = false;  // in an option group the block says is absent: no word of the call
};
struct Call {
    int op;
    std::vector<Looked> words;
    std::vector<Looked> places;
    std::vector<std::uint32_t> textWords;
    std::vector<TracedCall::FrameOpRan> frameOps;
};
// The calls under way on the thread that runs the script, innermost last: a handler may run
// script that calls commands (a frame's run).
std::vector<Call> g_calls;
std::atomic<DWORD> g_scriptThread{0};
std::vector<TracedCall> g_traced;
// The words of a call's block traced by place, at most.
constexpr std::size_t kTracedPlaces = 24;
// Set while the watch itself looks objects up to tell their kinds.
bool g_classifying = false;

// The call the reports of this thread belong to, or null.
Call* Current() {
    if (g_calls.empty() || g_classifying || GetCurrentThreadId() != g_scriptThread.load()) return nullptr;
    return &g_calls.back();
}

void Found(std::uint32_t word, bool found) {
    if (Call* const call = Current()) {
        for (std::vector<Looked>* const words : {&call->words, &call->places}) {
            for (Looked& looked : *words) {
                if (looked.word != word || looked.released) continue;
                looked.found = looked.found || found;
                if (!looked.kindRefused) looked.verdict = found ? 1 : -1;
            }
        }
    }
}

TracedCall::Looked Verdict(const Looked& looked) {
    return looked.verdict > 0   ? TracedCall::kTaken
           : looked.verdict == 0 ? TracedCall::kUnread
           : looked.found        ? TracedCall::kRefusedFound
                                 : TracedCall::kRefusedMissing;
}

void KindChecked(std::uint32_t word, bool accepted) {
    if (Call* const call = Current()) {
        for (std::vector<Looked>* const words : {&call->words, &call->places}) {
            for (Looked& looked : *words) {
                if (looked.word != word || looked.released) continue;
                looked.verdict = accepted ? 1 : -1;
                looked.kindRefused = !accepted;
            }
        }
    }
}

void Released(std::uint32_t word) {
    if (Call* const call = Current()) {
        for (Looked& looked : call->words) {
            if (looked.word != word) continue;
            looked.released = true;
            looked.verdict = 1;
        }
    }
}

const LookupWatch kLookupWatch = {Found, KindChecked, Released};

// The place of the call's block whose word the text rule read: only a word that stands at one
// place tells it (0 stands at many).
void TextRead(std::uint32_t word, bool) {
    Call* const call = Current();
    if (!call || word == 0) return;
    call->textWords.push_back(word);
    Looked* place = nullptr;
    for (Looked& looked : call->places) {
        if (looked.word != word) continue;
        if (place) return;
        place = &looked;
    }
    if (place) place->text = true;
}

// The command whose slot of the program's command table holds the handler: the one the step
// noted when its slot does (a handler may serve several), else the one slot that does.
int CommandOf(CommandHandler handler) {
    ScriptEngine* const engine = ScriptEngine::Current();
    if (!engine) return -1;
    const std::vector<CommandHandler>& table = engine->Commands();
    const std::int32_t noted = g_notes[notes::kCommand];
    if (noted >= 0 && static_cast<std::size_t>(noted) < table.size() && table[static_cast<std::size_t>(noted)] == handler)
        return noted;
    int found = -1;
    for (std::size_t op = 0; op < table.size() && op < ::kCommandCount; ++op) {
        if (table[op] != handler) continue;
        if (found >= 0) return -1;
        found = static_cast<int>(op);
    }
    return found;
}

void WatchCall(CommandHandler handler, const std::uint32_t* block) {
    g_scriptThread = GetCurrentThreadId();
    Call call{g_into ? CommandOf(handler) : -1, {}, {}, {}, {}};
    if (call.op >= 0) {
        g_classifying = true;
        for (const ObjectWord& object : ObjectWords(call.op)) {
            const bool absent = object.groupMark != ObjectWord::kNoGroup && block[object.groupMark] == command_args::kGroupAbsent;
            std::uint32_t word = absent ? 0 : block[object.at];
            if (object.byAddress) {
                const std::uint32_t* const held = script_memory::CheckedWord(word, kScriptRead);
                word = held ? *held : 0;
            }
            call.words.push_back(Looked{word, KindOfObject(object.family, word)});
            call.words.back().absent = absent;
        }
        g_classifying = false;
        // Every word of the block by place, as far as the script's memory holds it: a command's
        // own words may run past those the table places (an effect's, an option group's).
        const std::size_t words = std::max(PlacedWords(call.op), script_memory::ArgumentWords(block, 0, kTracedPlaces));
        for (std::size_t at = 0; at < words; ++at) call.places.push_back(Looked{block[at], Kind{}});
    }
    g_calls.push_back(std::move(call));
}

void WatchReturn(std::uint32_t answer) {
    if (g_calls.empty()) return;
    const Call call = std::move(g_calls.back());
    g_calls.pop_back();
    if (call.op < 0 || !g_into) return;
    // The handler went past its refusals when it raised no script fault (which ends the run as
    // an invalid script), no look-up refused a word of its block the table deals as a text, a
    // buffer or an address, no kind check refused any word of it, and its look-ups took every
    // object word. For a command with no object words that is what ran means: a text, a buffer
    // or an address it was handed and refused counts it as refused, as does a fault, however it
    // returned. A number its handler finds nothing for is not refused by that: a handler may look
    // a number up and take it as none. A word 0 is left out: many commands take it as none. An
    // object word of an option group the block marks absent is none of the call's.
    bool allTaken = !*ThisThreadsScriptFault();
    for (const Looked& looked : call.places) allTaken = allTaken && !looked.kindRefused;
    for (const std::size_t at : AddressPlaces(call.op)) {
        if (at < call.places.size() && call.places[at].word != 0) allTaken = allTaken && call.places[at].verdict >= 0;
    }
    TracedCall traced{call.op, {}, {}, {}, {}, call.textWords, call.frameOps};
    for (const Looked& looked : call.places) {
        traced.places.push_back(Verdict(looked));
        traced.texts.push_back(looked.text);
        traced.values.push_back(looked.word);
    }
    for (std::size_t i = 0; i < call.words.size(); ++i) {
        const Looked& looked = call.words[i];
        traced.words.push_back(Verdict(looked));
        if (looked.absent) continue;
        const bool taken = looked.verdict > 0;
        allTaken = allTaken && taken;
        if (taken) {
            ++g_into->liveWords;
            g_into->taken[{call.op, static_cast<int>(i)}].insert(looked.kind);
        } else if (looked.word == 0) {
            ++g_into->emptyWords;
        } else if (looked.found) {
            ++g_into->wrongKindWords;
        } else if (looked.verdict < 0) {
            ++g_into->staleWords;
        } else {
            ++g_into->unreadWords;
        }
    }
    if (allTaken) {
        for (std::size_t i = 0; i < call.words.size(); ++i)
            if (call.words[i].verdict > 0) g_into->takenWhenRan[{call.op, static_cast<int>(i)}].insert(call.words[i].kind);
    }
    g_traced.push_back(std::move(traced));
    Ran::Calls& calls = g_into->commands[call.op];
    ++(allTaken ? calls.live : calls.refused);
    Ran::NoteAnswer(calls, allTaken, answer);
}

void OperandTextRead(std::uint32_t place, std::uint32_t word, bool text) {
    Call* const call = Current();
    if (call && !call->frameOps.empty()) call->frameOps.back().texts.push_back({place, word, text});
}

void WatchOp(std::uint32_t op, bool returned) {
    if (Call* const call = Current()) {
        if (!returned) call->frameOps.push_back({static_cast<int>(op), false, {}});
        else if (!call->frameOps.empty() && call->frameOps.back().op == static_cast<int>(op))
            call->frameOps.back().returned = true;
    }
    if (!returned) {
        g_lastOp = static_cast<std::int32_t>(op);
        g_opTurns = 0;
        return;
    }
    if (g_into) {
        ++g_into->frameOps[static_cast<int>(op)];
        if (g_opTurns > 0) ++g_into->waitedOps[static_cast<int>(op)];
    }
    g_opTurns = -1;
}

}  // namespace

namespace {

// What the table of words places in each command's block: its object words, and how many words.
struct Placed {
    std::vector<ObjectWord> objects;
    std::size_t words = 0;
    // The places the table deals a text, a buffer or an address at (not a number).
    std::vector<std::size_t> addresses;
    // The places it deals the number 0 at, and nothing else.
    std::vector<std::size_t> zeros;
};

const Placed& PlacedOf(int op) {
    static std::vector<Placed> all;
    if (all.empty()) {
        all.resize(kCommandCount);
        for (std::size_t i = 0; i < kCommandCount; ++i) {
            const char* const words = kCommandWords[i].words;
            if (!words) continue;
            std::istringstream in(words);
            std::size_t at = 0;
            std::size_t groupMark = ObjectWord::kNoGroup;
            for (std::string token; in >> token;) {
                if (token == "!" || (token.size() == 2 && token[0] == '=') || token.rfind("==", 0) == 0) continue;
                // A token of words whose count varies (an effect's or a transition's own words)
                // ends what is known of the block.
                if (token == "te" || token == "tt") break;
                if (token == "sz") {
                    at += 4;
                    continue;
                }
                if (token == "sv") {
                    at += 2;
                    continue;
                }
                const bool byAddress = token.size() == 2 && token[0] == '&';
                const std::string family = byAddress ? token.substr(1) : token;
                if (byAddress || token[0] == 't' || (token.size() == 1 && std::strchr("oBYMC", token[0])))
                    all[i].addresses.push_back(at);
                if (family.size() == 1 && std::strchr("xpuqecblfdsahmy", family[0]))
                    all[i].objects.push_back({at, family[0], byAddress, groupMark});
                if (token.rfind("65535|", 0) == 0) groupMark = at;
                if (token == "0") all[i].zeros.push_back(at);
                ++at;
            }
            all[i].words = at;
        }
    }
    static const Placed none;
    return op >= 0 && static_cast<std::size_t>(op) < all.size() ? all[static_cast<std::size_t>(op)] : none;
}

}  // namespace

const std::vector<ObjectWord>& ObjectWords(int op) { return PlacedOf(op).objects; }

std::size_t PlacedWords(int op) { return PlacedOf(op).words; }

const std::vector<std::size_t>& AddressPlaces(int op) { return PlacedOf(op).addresses; }

const std::vector<std::size_t>& ZeroPlaces(int op) { return PlacedOf(op).zeros; }

void Ran::NoteAnswer(Calls& calls, bool live, std::uint32_t answer) {
    std::set<std::uint32_t>& answers = live ? calls.liveAnswers : calls.refusedAnswers;
    if (answers.count(answer)) return;
    if (answers.size() < Calls::kAnswersKept) answers.insert(answer);
    else if (live) calls.manyLiveAnswers = true;
}

bool Ran::NeverSucceeded(int op, bool answersObject) const {
    const auto found = commands.find(op);
    if (found == commands.end() || found->second.live == 0 || found->second.manyLiveAnswers) return false;
    const std::set<std::uint32_t>& refusals = found->second.refusedAnswers;
    // A command whose every refusal answered a code other than 0 answers its status: 0 is its
    // success, and every other code a failure.
    const bool status = !answersObject && !refusals.empty() && !refusals.count(0);
    for (const std::uint32_t answer : found->second.liveAnswers) {
        const bool failure = refusals.count(answer) || (answersObject && answer == 0) || (status && answer != 0);
        if (!failure) return false;
    }
    return true;
}

void Ran::Merge(const Ran& other) {
    for (const auto& entry : other.commands) {
        commands[entry.first].live += entry.second.live;
        commands[entry.first].refused += entry.second.refused;
        for (const std::uint32_t answer : entry.second.liveAnswers) NoteAnswer(commands[entry.first], true, answer);
        for (const std::uint32_t answer : entry.second.refusedAnswers) NoteAnswer(commands[entry.first], false, answer);
        commands[entry.first].manyLiveAnswers = commands[entry.first].manyLiveAnswers || entry.second.manyLiveAnswers;
    }
    for (const auto& entry : other.frameOps) frameOps[entry.first] += entry.second;
    for (const auto& entry : other.waitedOps) waitedOps[entry.first] += entry.second;
    liveWords += other.liveWords;
    wrongKindWords += other.wrongKindWords;
    staleWords += other.staleWords;
    unreadWords += other.unreadWords;
    emptyWords += other.emptyWords;
    for (const auto& entry : other.taken) taken[entry.first].insert(entry.second.begin(), entry.second.end());
    for (const auto& entry : other.takenWhenRan)
        takenWhenRan[entry.first].insert(entry.second.begin(), entry.second.end());
    for (const auto& entry : other.liveInSeed) liveInSeed[entry.first].insert(entry.second.begin(), entry.second.end());
}

TakenKinds Ran::Learned() const {
    TakenKinds learned;
    for (const auto& entry : taken)
        if (!RanLive(entry.first.first)) learned.insert(entry);
    for (const auto& entry : takenWhenRan)
        if (RanLive(entry.first.first)) learned.insert(entry);
    return learned;
}

std::set<int> Ran::LiveCommands() const {
    std::set<int> live;
    for (const auto& entry : commands)
        if (entry.second.live > 0) live.insert(entry.first);
    return live;
}

std::string Ran::Text() const {
    std::ostringstream out;
    out << "words " << liveWords << " " << wrongKindWords << " " << staleWords << " " << unreadWords << " "
        << emptyWords << "\n";
    for (const auto& entry : commands) {
        out << "command " << entry.first << " " << entry.second.live << " " << entry.second.refused << "\n";
        out << "answers " << entry.first << " " << (entry.second.manyLiveAnswers ? 1 : 0) << " "
            << entry.second.liveAnswers.size();
        for (const std::uint32_t answer : entry.second.liveAnswers) out << " " << answer;
        for (const std::uint32_t answer : entry.second.refusedAnswers) out << " " << answer;
        out << "\n";
    }
    for (const auto& entry : frameOps) out << "op " << entry.first << " " << entry.second << "\n";
    for (const auto& entry : waitedOps) out << "waited " << entry.first << " " << entry.second << "\n";
    for (const auto& entry : liveInSeed) {
        out << "seed " << entry.first;
        for (const int op : entry.second) out << " " << op;
        out << "\n";
    }
    std::istringstream kinds(KindsText(taken));
    for (std::string line; std::getline(kinds, line);) out << "taken " << line << "\n";
    std::istringstream kindsWhenRan(KindsText(takenWhenRan));
    for (std::string line; std::getline(kindsWhenRan, line);) out << "ran-taken " << line << "\n";
    return out.str();
}

Ran Ran::Read(const std::string& text) {
    Ran ran;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "words") {
            fields >> ran.liveWords >> ran.wrongKindWords >> ran.staleWords >> ran.unreadWords >> ran.emptyWords;
        } else if (kind == "command") {
            int op = -1;
            Calls calls;
            if (fields >> op >> calls.live >> calls.refused) {
                ran.commands[op].live = calls.live;
                ran.commands[op].refused = calls.refused;
            }
        } else if (kind == "answers") {
            int op = -1, many = 0;
            std::size_t live = 0;
            if (!(fields >> op >> many >> live)) continue;
            Calls& calls = ran.commands[op];
            calls.manyLiveAnswers = many != 0;
            std::size_t i = 0;
            for (std::uint32_t answer = 0; fields >> answer; ++i) NoteAnswer(calls, i < live, answer);
        } else if (kind == "op") {
            int op = -1;
            std::uint32_t plays = 0;
            if (fields >> op >> plays) ran.frameOps[op] = plays;
        } else if (kind == "waited") {
            int op = -1;
            std::uint32_t plays = 0;
            if (fields >> op >> plays) ran.waitedOps[op] = plays;
        } else if (kind == "seed") {
            std::uint32_t seed = 0;
            if (!(fields >> seed)) continue;
            std::set<int>& live = ran.liveInSeed[seed];
            for (int op = 0; fields >> op;) live.insert(op);
        } else if (kind == "taken") {
            std::string rest;
            std::getline(fields, rest);
            for (const auto& entry : ReadKinds(rest)) ran.taken[entry.first].insert(entry.second.begin(), entry.second.end());
        } else if (kind == "ran-taken") {
            std::string rest;
            std::getline(fields, rest);
            for (const auto& entry : ReadKinds(rest))
                ran.takenWhenRan[entry.first].insert(entry.second.begin(), entry.second.end());
        }
    }
    return ran;
}

std::uint32_t NotesAddress(int word) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&g_notes[word]));
}
std::int32_t Note(int word) { return g_notes[word]; }
std::int32_t LastFrameOp() { return g_lastOp; }
const std::vector<TracedCall>& TracedCalls() { return g_traced; }

std::vector<const TracedCall*> TracedCallsOfSteps(const std::vector<std::string>& steps) {
    std::vector<const TracedCall*> found(steps.size(), nullptr);
    std::size_t call = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].rfind("frames(", 0) == 0) continue;
        StatedAnswer stated;
        const int op = std::stoi(Parse(SplitStatedAnswer(steps[i], &stated)).command);
        while (call < g_traced.size() && g_traced[call].op != op) ++call;
        if (call >= g_traced.size()) break;
        found[i] = &g_traced[call++];
    }
    return found;
}
const char* LookedName(TracedCall::Looked looked) {
    switch (looked) {
    case TracedCall::kTaken: return "taken";
    case TracedCall::kRefusedFound: return "found and refused";
    case TracedCall::kRefusedMissing: return "found nothing";
    default: return "looked up by none";
    }
}
void NoteLoopTurn() {
    if (g_opTurns >= 0) ++g_opTurns;
}
void SetNote(int word, std::int32_t value) { g_notes[word] = value; }

RanWatch::RanWatch(Ran& into) {
    std::memset(g_notes, 0, sizeof g_notes);
    g_notes[notes::kCommand] = -1;
    script_memory::Register(g_notes, sizeof g_notes, true);
    g_into = &into;
    g_lastOp = -1;
    g_opTurns = -1;
    g_calls.clear();
    g_traced.clear();
    g_commandCallWatch = WatchCall;
    g_commandReturnWatch = WatchReturn;
    g_lookupWatch = &kLookupWatch;
    g_textReadWatch = TextRead;
    g_operandTextWatch = OperandTextRead;
    TgsFrame::SetOpWatch(WatchOp);
}

RanWatch::~RanWatch() {
    TgsFrame::SetOpWatch(nullptr);
    g_operandTextWatch = nullptr;
    g_textReadWatch = nullptr;
    g_lookupWatch = nullptr;
    g_commandReturnWatch = nullptr;
    g_commandCallWatch = nullptr;
    g_calls.clear();
    g_into = nullptr;
    script_memory::Unregister(g_notes);
}

}  // namespace soak
}  // namespace gameapptest
