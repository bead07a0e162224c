#include "tests/game/app/soak_ran.h"

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "game/script/command_handler_set.h"
#include "game/script/command_table.h"
#include "game/script/script_memory.h"
#include "scenario/tgs/tgs_frame.h"
#include "tests/game/app/command_soak_words.h"
#include "tests/game/app/soak_kinds.h"

namespace gameapptest {
namespace soak {
namespace {

std::int32_t g_notes[notes::kWords];
Ran* g_into = nullptr;
std::int32_t g_lastOp = -1;

// An object word of a command's block: its place, its family, and whether the block holds the
// address of a variable that holds it.
struct ObjectWord {
    std::size_t at;
    char family;
    bool byAddress;
};

// The object words of each command of the table, in block order. A token of words whose count
// varies (an effect's or a transition's own words) ends what is known of the block.
const std::vector<ObjectWord>& ObjectWords(int op) {
    static std::vector<std::vector<ObjectWord>> all;
    if (all.empty()) {
        all.resize(kCommandCount);
        for (std::size_t i = 0; i < kCommandCount; ++i) {
            const char* const words = kCommandWords[i].words;
            if (!words) continue;
            std::istringstream in(words);
            std::size_t at = 0;
            for (std::string token; in >> token;) {
                if (token == "!" || (token.size() == 2 && token[0] == '=') || token.rfind("==", 0) == 0) continue;
                if (token == "te" || token == "tt") break;
                if (token == "sz") {
                    at += 4;
                    continue;
                }
                const bool byAddress = token.size() == 2 && token[0] == '&';
                const std::string family = byAddress ? token.substr(1) : token;
                if (family.size() == 1 && std::strchr("xpuqecblfdsahmy", family[0]))
                    all[i].push_back({at, family[0], byAddress});
                ++at;
            }
        }
    }
    return all[static_cast<std::size_t>(op)];
}

// The command the step noted, when the handler is that command's; else the one command whose
// handler it is.
int CommandOf(CommandHandler handler) {
    const std::int32_t noted = g_notes[notes::kCommand];
    if (noted >= 0 && static_cast<std::size_t>(noted) < ::kCommandCount && ::kCommandTable[noted].handler == handler)
        return noted;
    int found = -1;
    for (std::size_t op = 0; op < ::kCommandCount; ++op) {
        if (::kCommandTable[op].handler != handler) continue;
        if (found >= 0) return -1;
        found = static_cast<int>(op);
    }
    return found;
}

void WatchCall(CommandHandler handler, const std::uint32_t* block) {
    const int op = CommandOf(handler);
    if (op < 0 || !g_into) return;
    bool allLive = true;
    const std::vector<Kind>& kinds = KindsOf(op);
    const std::vector<ObjectWord>& objects = ObjectWords(op);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const ObjectWord& object = objects[i];
        std::uint32_t word = block[object.at];
        if (object.byAddress) {
            const std::uint32_t* const held = script_memory::CheckedWord(word, kScriptRead);
            word = held ? *held : 0;
        }
        const Kind kind = i < kinds.size() ? kinds[i] : Kind::kAny;
        const bool live = LiveOfKind(object.family, kind, word);
        allLive = allLive && live;
        if (live) ++g_into->liveWords;
        else if (IsNarrow(kind) && LiveOfKind(object.family, Kind::kAny, word)) ++g_into->wrongKindWords;
        else if (word != 0) ++g_into->staleWords;
        else ++g_into->emptyWords;
    }
    Ran::Calls& calls = g_into->commands[op];
    ++(allLive ? calls.live : calls.refused);
}

void WatchOp(std::uint32_t op) {
    g_lastOp = static_cast<std::int32_t>(op);
    if (g_into) ++g_into->frameOps[static_cast<int>(op)];
}

}  // namespace

void Ran::Merge(const Ran& other) {
    for (const auto& entry : other.commands) {
        commands[entry.first].live += entry.second.live;
        commands[entry.first].refused += entry.second.refused;
    }
    for (const auto& entry : other.frameOps) frameOps[entry.first] += entry.second;
    liveWords += other.liveWords;
    wrongKindWords += other.wrongKindWords;
    staleWords += other.staleWords;
    emptyWords += other.emptyWords;
}

std::string Ran::Text() const {
    std::ostringstream out;
    out << "words " << liveWords << " " << wrongKindWords << " " << staleWords << " " << emptyWords << "\n";
    for (const auto& entry : commands) out << "command " << entry.first << " " << entry.second.live << " " << entry.second.refused << "\n";
    for (const auto& entry : frameOps) out << "op " << entry.first << " " << entry.second << "\n";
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
            fields >> ran.liveWords >> ran.wrongKindWords >> ran.staleWords >> ran.emptyWords;
        } else if (kind == "command") {
            int op = -1;
            Calls calls;
            if (fields >> op >> calls.live >> calls.refused) ran.commands[op] = calls;
        } else if (kind == "op") {
            int op = -1;
            std::uint32_t plays = 0;
            if (fields >> op >> plays) ran.frameOps[op] = plays;
        }
    }
    return ran;
}

std::uint32_t NotesAddress(int word) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&g_notes[word]));
}
std::int32_t Note(int word) { return g_notes[word]; }
std::int32_t LastFrameOp() { return g_lastOp; }
void SetNote(int word, std::int32_t value) { g_notes[word] = value; }

RanWatch::RanWatch(Ran& into) {
    std::memset(g_notes, 0, sizeof g_notes);
    g_notes[notes::kCommand] = -1;
    script_memory::Register(g_notes, sizeof g_notes, true);
    g_into = &into;
    g_lastOp = -1;
    g_commandCallWatch = WatchCall;
    TgsFrame::SetOpWatch(WatchOp);
}

RanWatch::~RanWatch() {
    TgsFrame::SetOpWatch(nullptr);
    g_commandCallWatch = nullptr;
    g_into = nullptr;
    script_memory::Unregister(g_notes);
}

}  // namespace soak
}  // namespace gameapptest
