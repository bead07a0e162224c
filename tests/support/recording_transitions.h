// Recording transition entries for a TransitionRegistry, under the built-in names and kinds:
// every callback made keeps its set-up words (the words that carry texts as strings, the others
// as numbers), a name can be made to refuse its set-up, and the callbacks end on cue (Status -1
// once the log's end switch is on, or after a set number of presented frames). One log for the
// process; Reset it in each test's set-up.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "framework/plugins/transition_registry.h"
#include "tests/support/stub_plugin_objects.h"

namespace testsupport {

struct RecordedTransition {
    std::string name;
    std::vector<std::int32_t> words;
    // Texts of the words that hold texts ("" for a null text), by word index.
    std::vector<std::string> texts;
    ScreenBuffer* target = nullptr;
    bool alive = true;
};

struct TransitionLog {
    std::vector<RecordedTransition> made;
    std::set<std::string> refuse;
    bool endNow = false;
    // Status answers -1 from this many presented frames on (negative: only endNow ends them).
    int framesBeforeEnd = -1;
    int live = 0;

    void Reset() { *this = TransitionLog{}; }
    static TransitionLog& Get() {
        static TransitionLog log;
        return log;
    }
};

// The built-in callbacks: name, kind, the number of set-up words, and which of them are texts.
struct RecordingTransitionEntry {
    const char* name;
    std::uint8_t kind;
    int wordCount;
    std::vector<int> textWords;
};

inline const std::vector<RecordingTransitionEntry>& RecordingTransitionEntries() {
    static const std::vector<RecordingTransitionEntry> entries = {
        {"cross", 0, 1, {}},     {"rule", 0, 3, {}},      {"scroll", 0, 4, {3}},  {"wave", 0, 6, {}},
        {"mosaic", 1, 6, {}},    {"rotaxis", 1, 6, {}},   {"trans", 1, 3, {}},    {"tone", 2, 3, {}},
        {"quake", 2, 6, {}},     {"zoomflip", 1, 6, {}},  {"rotcenter", 1, 6, {}}, {"addsub", 0, 6, {}},
        {"hblur", 1, 6, {}},     {"ripple", 0, 7, {4, 5}},
    };
    return entries;
}

class RecordingTransitionCallback : public StubTransition<RecordingTransitionCallback> {
public:
    explicit RecordingTransitionCallback(std::int32_t entry) : m_entry(entry) { ++TransitionLog::Get().live; }
    ~RecordingTransitionCallback() {
        TransitionLog& log = TransitionLog::Get();
        --log.live;
        if (m_record >= 0) log.made[static_cast<std::size_t>(m_record)].alive = false;
    }

    std::uint8_t XM_METHOD Kind() override { return Entry().kind; }
    const char* XM_METHOD Name() override { return Entry().name; }
    std::int32_t XM_METHOD Setup(ScreenBuffer* target, const std::int32_t* words) override {
        TransitionLog& log = TransitionLog::Get();
        const RecordingTransitionEntry& entry = Entry();
        RecordedTransition record;
        record.name = entry.name;
        record.target = target;
        record.words.assign(words, words + entry.wordCount);
        record.texts.resize(static_cast<std::size_t>(entry.wordCount));
        for (int i : entry.textWords) {
            const char* text = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(words[i]));
            record.texts[static_cast<std::size_t>(i)] = text ? text : "";
        }
        const bool refused = log.refuse.count(entry.name) != 0;
        record.alive = !refused;
        log.made.push_back(record);
        if (refused) return 1;
        m_record = static_cast<int>(log.made.size()) - 1;
        m_endless = record.name == "quake" && record.words[3] == 0;
        return 0;
    }
    // Answers the program's question as the built-in of its name does: only a quake of no
    // duration runs until its screen ends it.
    std::int32_t XM_METHOD Control(std::int32_t first, std::int32_t) override {
        return first == kTransControlAskEndless ? (m_endless ? 1 : 0) : -2;
    }
    std::int32_t XM_METHOD Status() override {
        const TransitionLog& log = TransitionLog::Get();
        ++m_frames;
        return log.endNow || (log.framesBeforeEnd >= 0 && m_frames >= log.framesBeforeEnd) ? -1 : 0;
    }

private:
    const RecordingTransitionEntry& Entry() const {
        return RecordingTransitionEntries()[static_cast<std::size_t>(m_entry)];
    }

    std::int32_t m_entry;
    int m_record = -1;
    int m_frames = 0;
    bool m_endless = false;
};

inline TransCallback* XM_CDECL CreateRecordingTransition(std::int32_t entry) {
    return new RecordingTransitionCallback(entry);
}

// Registers every built-in name: 0, or the first failing code.
inline std::int32_t RegisterRecordingTransitions(TransitionRegistry& registry) {
    const std::vector<RecordingTransitionEntry>& entries = RecordingTransitionEntries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::int32_t code = registry.RegisterBuiltin(&CreateRecordingTransition, entries[i].name,
                                                           entries[i].kind, static_cast<std::int32_t>(i),
                                                           nullptr, nullptr);
        if (code != 0) return code;
    }
    return 0;
}

}  // namespace testsupport
