// The TGS frame's state inside save files: what it is made of, and the value a load reads it
// into before anything of the frame changes.
//
// Layout (little-endian), in this order: the module state (TgsScript::SaveState); the scenario
// block (284 bytes); the background records of the front and the back page (124 each); the
// sprite slot records of the groups with base 10000, 20000 and 30000, each group's front slots
// before its back slots (140 each); the five window records (48 each); the history flag byte
// and, when it is 1, the history (TextHistoryStore::Save, oldest entry first); the looping
// sounds of channels 8-11; the scene title; the screen block (32-bit length, then its bytes).
//
// Readings of the layout, kept by the writer and the reader alike:
//  - a window's message length counts the message bytes alone, without the two zeros the
//    window closes its copy with (0: no message, and nothing more for that window);
//  - a shown choice keeps the value -1 (op 13's rows report their index), its flag byte is 1
//    for a choice op 19 disabled, and its text holds at most 254 bytes, cut at a whole
//    character, so that its one-byte length (length + 1) never wraps;
//  - a looping sound whose file name is longer than 254 bytes is written as none (no file of
//    the game has such a name, and a cut one would name another file);
//  - the history is written only when it is asked for and holds an entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scenario/tgs/text_history_store.h"
#include "scenario/tgs/tgs_script.h"

class TgsFrame;

// One choice of the shown choice list.
struct TgsSavedChoice {
    std::int32_t value = -1;
    std::uint8_t flag = 0;  // 1: disabled by op 19
    std::string text;
};

// The choice list op 13 set up: its choice-flag base and its choices (none: no list pending).
struct TgsChoiceRecord {
    static constexpr std::size_t kMaxChoices = 8;
    static constexpr std::size_t kMaxTextBytes = 254;

    std::int32_t base = -1;
    std::vector<TgsSavedChoice> choices;
};

// What a message window showed: its message (bytes without the closing zeros) and the speaker
// and voice names it was given.
struct TgsSavedWindow {
    bool hasMessage = false;
    std::string message;
    std::string speaker;
    std::string voice;
};

// The screen block (little-endian): byte choice count c (0-8); when c > 0: int32 choice-flag
// base, then per choice int32 value (-1: the row's own number), byte flag (1: disabled by op
// 19), byte (length + 1), the text and its NUL; per window 0-4: int32 message length n (0:
// nothing follows for that window), n message bytes (without the two zeros a window closes its
// copy with), then speaker name and voice name, each byte (length + 1) with the text and its
// NUL, or byte 0. A block that does not read exactly refuses the state.
//
// The windows of a loaded state's screen block, checked when it was read and kept until the
// rebuild after the load shows them again. The block's choice list goes to the frame's record of
// the shown choices (TgsFrame::ShownChoices) when the state is committed.
struct TgsScreenBlock {
    static constexpr std::int32_t kWindows = 5;

    TgsSavedWindow windows[kWindows];
};

// Sizes of the fixed part of the state.
struct TgsFrameStateLayout {
    static constexpr std::uint32_t kScenarioBytes = 284;
    static constexpr std::uint32_t kBackgroundBytes = 124;
    static constexpr std::uint32_t kSlotBytes = 140;
    static constexpr std::uint32_t kWindowBytes = 48;
    static constexpr std::uint32_t kSlotRecords = 22;
    static constexpr std::uint32_t kWindowRecords = 5;
    // The records from the scenario block to the last window record.
    static constexpr std::uint32_t kRecordBytes =
        kScenarioBytes + 2 * kBackgroundBytes + kSlotRecords * kSlotBytes + kWindowRecords * kWindowBytes;
    // The records and the history flag.
    static constexpr std::uint32_t kFixedBytes = kRecordBytes + 1;
    static constexpr std::uint32_t kSpeakerBytes = 16;
    static constexpr std::uint32_t kVoiceBytes = 15;
    // Forty characters of two bytes; a title of older saves holds at most 40 bytes and reads too.
    static constexpr std::uint32_t kTitleBytes = 80;
    static constexpr std::uint32_t kSoundNameBytes = 254;
};

// A frame state read whole and checked, not yet in effect: TgsFrame::ParseFrameState fills it,
// TgsFrame::CommitFrameState puts it in effect. Dropping it frees what it holds, its modules
// included.
class TgsFrameStatePending {
public:
    TgsFrameStatePending() = default;
    TgsFrameStatePending(TgsFrameStatePending&&) = default;
    TgsFrameStatePending& operator=(TgsFrameStatePending&&) = default;
    TgsFrameStatePending(const TgsFrameStatePending&) = delete;
    TgsFrameStatePending& operator=(const TgsFrameStatePending&) = delete;

    bool Valid() const { return m_owner != nullptr; }
    // Frees everything it holds.
    void Release() { *this = TgsFrameStatePending(); }

private:
    friend class TgsFrame;

    const TgsFrame* m_owner = nullptr;  // held: key
    TgsPendingModules m_modules;
    std::uint8_t m_records[TgsFrameStateLayout::kRecordBytes] = {};
    bool m_hasHistory = false;
    TextHistoryStore::Parsed m_history;
    std::string m_sounds[4];
    std::uint8_t m_streaming[4] = {};
    char m_title[TgsFrameStateLayout::kTitleBytes + 1] = {};
    std::vector<std::uint8_t> m_screenBytes;
    TgsChoiceRecord m_choices;
    TgsScreenBlock m_screen;
};
