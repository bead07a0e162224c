// Recording stand-ins for named effects and their assist functions. A RecordingEffects object
// registers recording entries under any names (the built-in names of the frame's layer, screen
// and sprite effects are known: how many set-up words each takes and which words are texts).
// Every Setup is logged with its target, its words and its texts copied as strings; a name can
// be told to refuse Setup with a code; a live effect ends on cue (End, or EndAfterSteps); Control
// and ControlV write the name's end state into the out-words they are given; ChangeParams and
// ChangeParamsV calls are logged. "sp_cfade" and "sp_change" take over the old sprite (word 1)
// and its image once their Setup succeeds, as the real effects do. Recording assist functions
// log their words and write configured out-values.
//
// One RecordingEffects at a time (Current()); it must outlive the scheduler that runs its
// effects. Game thread only.
#pragma once

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "effects/objects/effect_base.h"
#include "framework/interfaces/deleting_destructor.h"
#include "framework/interfaces/task_scheduling.h"
#include "framework/plugins/effect_registry.h"
#include "graphics/interfaces/surface.h"
#include "graphics/sprites/sprite.h"

namespace testsupport {

// Which words a call takes: their number, the words that are texts and the out-words.
struct WordLayout {
    std::size_t count = 0;
    std::vector<std::size_t> texts;
    std::vector<std::size_t> outs;
};

inline const char* WordText(std::int32_t word) {
    return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(word)));
}

// The set-up words of the built-in effects as the frame passes them ("bg_blur" by its form).
inline WordLayout SetupLayoutOf(const std::string& name, const std::int32_t* words) {
    static const std::map<std::string, WordLayout> layouts = {
        {"bg_zoom", {5, {2, 3}, {}}},     {"bg_rot", {6, {3, 4}, {}}},       {"bg_rast", {8, {}, {}}},
        {"bg_haze", {8, {0}, {}}},        {"bg_loop", {4, {}, {}}},          {"bg_cross", {5, {}, {}}},
        {"bg_panime", {7, {0}, {}}},      {"bg_anime", {6, {1}, {}}},        {"noise", {4, {}, {}}},
        {"quake", {9, {4}, {}}},          {"paper", {7, {4}, {}}},           {"light", {7, {4}, {}}},
        {"snow", {7, {4}, {}}},           {"rain", {7, {4}, {}}},            {"sp_parts", {12, {0}, {}}},
        {"sp_cfade", {5, {}, {}}},        {"sp_change", {8, {2}, {}}},       {"sp_panime", {5, {1}, {}}},
        {"sp_fade", {3, {}, {}}},         {"sp_gfade", {5, {4}, {}}},        {"sp_loop", {10, {0}, {}}},
        {"staff", {1, {0}, {}}},
    };
    if (name == "bg_blur") {
        // Centre form (word 0 null): 7 words, then the ten common ones; path form: 2, then ten.
        if (words && words[0] == 0) return {17, {3, 4, 5, 6, 9, 10}, {}};
        return {12, {0, 4, 5}, {}};
    }
    const auto found = layouts.find(name);
    return found == layouts.end() ? WordLayout{} : found->second;
}

// The words of the assist functions the frame calls.
inline WordLayout AssistLayoutOf(const std::string& name, const std::int32_t* words) {
    if (name == "bg_zoom") return {8, {3}, {4, 5, 6, 7}};
    // Screen, x, y, zoom and angle as 64-bit reals (two words each), four out-words.
    if (name == "bg_blur") return {11, {}, {7, 8, 9, 10}};
    if (name == "bg_panime") return {4, {1}, {2, 3}};
    if (name == "sp_panime") {
        if (words && words[0] == 0) return {3, {}, {}};
        return {11, {2}, {3, 4, 5, 6, 7, 8, 9, 10}};
    }
    return {};
}

// One logged call: the words given, and for every text word its string ("" for null is told
// apart by `nullTexts`).
struct RecordedWords {
    std::vector<std::int32_t> words;
    std::map<std::size_t, std::string> texts;
    std::vector<std::size_t> nullTexts;

    bool IsNull(std::size_t k) const {
        for (std::size_t n : nullTexts)
            if (n == k) return true;
        return false;
    }
    std::string Text(std::size_t k) const {
        const auto found = texts.find(k);
        return found == texts.end() ? std::string() : found->second;
    }
    double Real(std::size_t k) const {
        double value = 0.0;
        if (k + 1 < words.size()) std::memcpy(&value, &words[k], sizeof value);
        return value;
    }
};

inline RecordedWords RecordWords(const std::int32_t* words, const WordLayout& layout) {
    RecordedWords r;
    if (!words) return r;
    r.words.assign(words, words + layout.count);
    for (std::size_t k : layout.texts) {
        if (k >= layout.count) continue;
        if (const char* text = WordText(words[k]))
            r.texts[k] = text;
        else
            r.nullTexts.push_back(k);
    }
    return r;
}

class RecordingEffect;

class RecordingEffects {
public:
    struct SetupCall {
        std::string name;
        ScreenBuffer* target = nullptr;
        RecordedWords words;
        std::int32_t result = 0;
        RecordingEffect* effect = nullptr;  // valid while the effect lives
    };
    struct ChangeCall {
        std::string name;
        RecordingEffect* effect = nullptr;
        bool variadic = false;
        // Three words (a variadic call's words past those it was given are whatever the stack held).
        std::vector<std::int32_t> words;
        // The first n words are these.
        bool Starts(const std::vector<std::int32_t>& expected) const {
            return expected.size() <= words.size() && std::equal(expected.begin(), expected.end(), words.begin());
        }
    };
    struct AssistCall {
        std::string name;
        RecordedWords words;
    };
    enum class Event { kFinished, kDeleted };
    struct EventRecord {
        std::string name;
        RecordingEffect* effect;
        Event event;
    };

    RecordingEffects() { Current() = this; }
    ~RecordingEffects() {
        if (Current() == this) Current() = nullptr;
    }
    RecordingEffects(const RecordingEffects&) = delete;
    RecordingEffects& operator=(const RecordingEffects&) = delete;

    static RecordingEffects*& Current() {
        static RecordingEffects* current = nullptr;
        return current;
    }

    // Registers a recording entry per name; withAssist gives the entry a recording assist (both
    // forms). 0, or the registry's code.
    std::int32_t Register(EffectRegistry& registry, const std::vector<std::string>& names, bool withAssist = false);
    // A recording entry whose assist functions are the given ones (say, a stand-in that draws).
    std::int32_t RegisterWithAssist(EffectRegistry& registry, const std::string& name, EffectAssistFunc assist,
                                    EffectAssistFunc assist2);

    // Set-up answers and end states, by name.
    void RefuseSetup(const std::string& name, std::int32_t code) { m_refuse[name] = code; }
    // The words Control writes into its out-words (word i into out-word i when it is not null).
    void SetEndState(const std::string& name, std::vector<std::int32_t> words, std::int32_t result = 0) {
        m_endStates[name] = {std::move(words), result};
    }
    void SetChangeResult(const std::string& name, std::int32_t result) { m_changeResults[name] = result; }
    // The values the name's assist writes into its out-words, and its result.
    void SetAssistOut(const std::string& name, std::vector<std::int32_t> outs, std::int32_t result = 0) {
        m_assistOuts[name] = {std::move(outs), result};
    }

    // The newest setup of the name (null: none).
    const SetupCall* LastSetup(const std::string& name) const {
        for (auto it = setups.rbegin(); it != setups.rend(); ++it)
            if (it->name == name) return &*it;
        return nullptr;
    }
    const AssistCall* LastAssist(const std::string& name) const {
        for (auto it = assists.rbegin(); it != assists.rend(); ++it)
            if (it->name == name) return &*it;
        return nullptr;
    }
    // The live effect of the name made last (null: none lives).
    RecordingEffect* LastLive(const std::string& name) const;
    std::size_t LiveCount() const { return live.size(); }
    bool Finished(const RecordingEffect* effect) const {
        for (const EventRecord& e : events)
            if (e.effect == effect && e.event == Event::kFinished) return true;
        return false;
    }
    // Event a of effect came before its latest event b, and after any b before that: a new
    // effect may take the address of one deleted earlier in the same test.
    bool Before(const RecordingEffect* effect, Event a, Event b) const {
        int lastB = -1;
        int previousB = -1;
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (events[i].effect == effect && events[i].event == b) {
                previousB = lastB;
                lastB = static_cast<int>(i);
            }
        }
        for (int i = previousB + 1; i < lastB; ++i) {
            if (events[i].effect == effect && events[i].event == a) return true;
        }
        return false;
    }
    void Clear() {
        setups.clear();
        changes.clear();
        assists.clear();
        events.clear();
    }

    std::vector<SetupCall> setups;
    std::vector<ChangeCall> changes;
    std::vector<AssistCall> assists;
    std::vector<EventRecord> events;
    std::vector<RecordingEffect*> live;

    // Used by the entries.
    const std::string& NameAt(std::int32_t index) const { return m_names[static_cast<std::size_t>(index)]; }
    std::int32_t SetupAnswer(const std::string& name) const {
        const auto found = m_refuse.find(name);
        return found == m_refuse.end() ? 0 : found->second;
    }
    const std::pair<std::vector<std::int32_t>, std::int32_t>* EndState(const std::string& name) const {
        const auto found = m_endStates.find(name);
        return found == m_endStates.end() ? nullptr : &found->second;
    }
    std::int32_t ChangeResult(const std::string& name) const {
        const auto found = m_changeResults.find(name);
        return found == m_changeResults.end() ? 0 : found->second;
    }
    std::int32_t Assist(std::int32_t index, const std::int32_t* words) {
        const std::string& name = NameAt(index);
        const WordLayout layout = AssistLayoutOf(name, words);
        assists.push_back({name, RecordWords(words, layout)});
        const auto found = m_assistOuts.find(name);
        if (found == m_assistOuts.end()) return 0;
        const std::vector<std::int32_t>& outs = found->second.first;
        for (std::size_t i = 0; i < layout.outs.size() && i < outs.size(); ++i) {
            if (void* out = const_cast<char*>(WordText(words[layout.outs[i]]))) std::memcpy(out, &outs[i], 4);
        }
        return found->second.second;
    }

private:
    std::vector<std::string> m_names;
    // The names the registry points at (a deque keeps them in place).
    std::deque<std::string> m_nameStore;
    std::map<std::string, std::int32_t> m_refuse;
    std::map<std::string, std::pair<std::vector<std::int32_t>, std::int32_t>> m_endStates;
    std::map<std::string, std::int32_t> m_changeResults;
    std::map<std::string, std::pair<std::vector<std::int32_t>, std::int32_t>> m_assistOuts;
};

class RecordingEffect : public WithDeletingDestructor<RecordingEffect, EffectBase> {
public:
    explicit RecordingEffect(std::string name) : m_name(std::move(name)) {
        if (RecordingEffects* log = RecordingEffects::Current()) log->live.push_back(this);
    }
    ~RecordingEffect() {
        if (RecordingEffects* log = RecordingEffects::Current()) {
            log->events.push_back({m_name, this, RecordingEffects::Event::kDeleted});
            for (auto it = log->live.begin(); it != log->live.end(); ++it) {
                if (*it == this) {
                    log->live.erase(it);
                    break;
                }
            }
            for (RecordingEffects::SetupCall& call : log->setups)
                if (call.effect == this) call.effect = nullptr;
        }
        if (m_oldSprite) {
            SurfaceDelete(m_oldSprite->GetImage());
            delete m_oldSprite;
        }
    }

    std::int32_t XM_METHOD Kind() override {
        if (m_name == "bg_anime") return 15000;
        if (m_name.compare(0, 3, "bg_") == 0) return 14000;
        if (m_name.compare(0, 3, "sp_") == 0) return 14001;
        return m_name == "staff" ? 14002 : 14003;
    }
    std::int32_t XM_METHOD Step(std::uint32_t) override {
        ++steps;
        if (m_endAfter > 0 && steps >= m_endAfter) m_ended = true;
        return m_ended ? 1 : 0;
    }
    void XM_METHOD Finish() override {
        if (RecordingEffects* log = RecordingEffects::Current())
            log->events.push_back({m_name, this, RecordingEffects::Event::kFinished});
    }
    const char* XM_METHOD Name() override { return m_name.c_str(); }
    std::uint8_t XM_METHOD Category() override {
        const std::int32_t kind = Kind();
        return kind == 14001 ? 1 : kind == 14002 ? 2 : kind == 14003 ? 3 : 0;
    }
    std::int32_t XM_METHOD Setup(TaskScheduler* scheduler, ScreenBuffer* target, const std::int32_t* words) override {
        RecordingEffects* log = RecordingEffects::Current();
        std::int32_t result = log ? log->SetupAnswer(m_name) : 0;
        if (result == 0 && (!scheduler || scheduler->Add(this) != 0)) result = 5;
        if (log) log->setups.push_back({m_name, target, RecordWords(words, SetupLayoutOf(m_name, words)), result,
                                        result == 0 ? this : nullptr});
        if (result == 0 && words && (m_name == "sp_cfade" || m_name == "sp_change"))
            m_oldSprite = reinterpret_cast<Sprite*>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(words[1])));
        return result;
    }
    std::int32_t XM_METHOD ChangeParams(const std::int32_t* words) override { return Change(words, false); }
    std::int32_t XM_CDECL ChangeParamsV(std::int32_t first, ...) override {
        va_list rest;
        va_start(rest, first);
        const std::int32_t result = Change(WordsFrom(rest), true);
        va_end(rest);
        return result;
    }
    std::int32_t XM_METHOD Control(const std::int32_t* words) override { return Answer(words); }
    std::int32_t XM_CDECL ControlV(std::int32_t first, ...) override {
        va_list rest;
        va_start(rest, first);
        const std::int32_t result = Answer(WordsFrom(rest));
        va_end(rest);
        return result;
    }

    // Ends at its next step (the scheduler then deletes it without Finish).
    void End() { m_ended = true; }
    void EndAfterSteps(int n) { m_endAfter = n; }
    const std::string& EffectName() const { return m_name; }
    Sprite* OldSprite() const { return m_oldSprite; }

    int steps = 0;

private:
    std::int32_t Change(const std::int32_t* words, bool variadic) {
        RecordingEffects* log = RecordingEffects::Current();
        if (!log) return 0;
        log->changes.push_back({m_name, this, variadic, std::vector<std::int32_t>(words, words + 3)});
        return log->ChangeResult(m_name);
    }
    std::int32_t Answer(const std::int32_t* words) {
        RecordingEffects* log = RecordingEffects::Current();
        const auto* state = log ? log->EndState(m_name) : nullptr;
        if (!state) return 0;
        for (std::size_t i = 0; i < state->first.size(); ++i) {
            if (void* out = const_cast<char*>(WordText(words[i]))) std::memcpy(out, &state->first[i], 4);
        }
        return state->second;
    }

    std::string m_name;
    bool m_ended = false;
    int m_endAfter = 0;
    Sprite* m_oldSprite = nullptr;
};

inline RecordingEffect* RecordingEffects::LastLive(const std::string& name) const {
    for (auto it = live.rbegin(); it != live.rend(); ++it)
        if ((*it)->EffectName() == name) return *it;
    return nullptr;
}

namespace recording_detail {

inline EffectObject* XM_CDECL CreateRecording(std::int32_t index) {
    RecordingEffects* log = RecordingEffects::Current();
    return log ? new RecordingEffect(log->NameAt(index)) : nullptr;
}

template <int Index>
std::int32_t XM_CDECL AssistByPointer(const std::int32_t* words) {
    RecordingEffects* log = RecordingEffects::Current();
    return log ? log->Assist(Index, words) : -1;
}

template <int Index>
std::int32_t XM_CDECL AssistVariadic(std::int32_t first, ...) {
    va_list rest;
    va_start(rest, first);
    const std::int32_t result = AssistByPointer<Index>(WordsFrom(rest));
    va_end(rest);
    return result;
}

constexpr int kAssistSlots = 32;

template <int... I>
const EffectAssistFunc* AssistTable(bool variadic, std::integer_sequence<int, I...>) {
    static const EffectAssistFunc byPointer[] = {reinterpret_cast<EffectAssistFunc>(&AssistByPointer<I>)...};
    static const EffectAssistFunc byWords[] = {reinterpret_cast<EffectAssistFunc>(&AssistVariadic<I>)...};
    return variadic ? byWords : byPointer;
}

}  // namespace recording_detail

inline std::int32_t RecordingEffects::RegisterWithAssist(EffectRegistry& registry, const std::string& name,
                                                         EffectAssistFunc assist, EffectAssistFunc assist2) {
    const auto index = static_cast<std::int32_t>(m_names.size());
    m_names.push_back(name);
    return registry.RegisterBuiltin(&recording_detail::CreateRecording, m_nameStore.emplace_back(name).c_str(), 0,
                                    assist, assist2, index);
}

inline std::int32_t RecordingEffects::Register(EffectRegistry& registry, const std::vector<std::string>& names,
                                               bool withAssist) {
    using namespace recording_detail;
    const auto sequence = std::make_integer_sequence<int, kAssistSlots>();
    for (const std::string& name : names) {
        const auto index = static_cast<std::int32_t>(m_names.size());
        if (index >= kAssistSlots) return 2;
        m_names.push_back(name);
        const std::int32_t code = registry.RegisterBuiltin(
            &CreateRecording, m_nameStore.emplace_back(name).c_str(), 0,
            withAssist ? AssistTable(true, sequence)[index] : nullptr,
            withAssist ? AssistTable(false, sequence)[index] : nullptr, index);
        if (code != 0) return code;
    }
    return 0;
}

}  // namespace testsupport
