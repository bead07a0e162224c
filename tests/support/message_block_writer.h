// Writers of the compiled message blocks SOB modules carry and of the saved message history:
// a text block (read-flag header, markup, inline variables, data blocks), a choice block
// (flag header, entries with or without variables) and the history record of a saved game.
// Markup is given as it stands in the module; nothing here interprets it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace msgblock {

using Bytes = std::vector<std::uint8_t>;

inline void PutU16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void PutU32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void PutText(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

// Markup with inline variables ("%", kind, 32-bit address) and data blocks between its texts.
class Markup {
public:
    Markup& Text(const std::string& text) {
        PutText(m_bytes, text);
        return *this;
    }
    Markup& Variable(std::uint8_t kind, std::uint32_t address) {
        m_bytes.push_back('%');
        m_bytes.push_back(kind);
        PutU32(m_bytes, address);
        return *this;
    }
    // "[", 0, four header bytes, uint16 length, the payload.
    Markup& DataBlock(std::uint32_t header, const std::string& payload) {
        m_bytes.push_back('[');
        m_bytes.push_back(0);
        PutU32(m_bytes, header);
        PutU16(m_bytes, static_cast<std::uint16_t>(payload.size()));
        PutText(m_bytes, payload);
        return *this;
    }
    const Bytes& bytes() const { return m_bytes; }

private:
    Bytes m_bytes;
};

// uint8 readFlagKind, uint16 readFlagIndex, the markup, a terminating zero.
inline Bytes TextBlock(std::uint8_t readFlagKind, std::uint16_t readFlagIndex, const Markup& markup) {
    Bytes out{readFlagKind};
    PutU16(out, readFlagIndex);
    out.insert(out.end(), markup.bytes().begin(), markup.bytes().end());
    out.push_back(0);
    return out;
}
inline Bytes TextBlock(std::uint8_t readFlagKind, std::uint16_t readFlagIndex, const std::string& text) {
    return TextBlock(readFlagKind, readFlagIndex, Markup().Text(text));
}

// A choice entry: uint8 entrySize, uint8 hasVariables, the text and its zero, then `padding`
// bytes that the size counts.
inline Bytes ChoiceEntry(const Markup& text, bool hasVariables, std::size_t padding = 0) {
    Bytes out{static_cast<std::uint8_t>(text.bytes().size() + 3 + padding), hasVariables ? std::uint8_t{1} : std::uint8_t{0}};
    out.insert(out.end(), text.bytes().begin(), text.bytes().end());
    out.push_back(0);
    out.insert(out.end(), padding, 0xEE);
    return out;
}
inline Bytes ChoiceEntry(const std::string& text) { return ChoiceEntry(Markup().Text(text), false); }

// uint8 choiceFlagKind, uint16 choiceFlagBase, uint8 count, uint8 anyVariables, the entries.
inline Bytes ChoiceBlock(std::uint8_t flagKind, std::uint16_t flagBase, const std::vector<Bytes>& entries,
                         bool anyVariables = false) {
    Bytes out{flagKind};
    PutU16(out, flagBase);
    out.push_back(static_cast<std::uint8_t>(entries.size()));
    out.push_back(anyVariables ? 1 : 0);
    for (const Bytes& e : entries) out.insert(out.end(), e.begin(), e.end());
    return out;
}

// One entry of the saved history; sizes are written as the fields give them (with the zero for
// name and text), so damaged records are written the same way.
struct HistoryRecordEntry {
    bool named = false;
    std::string name;  // without its zero
    std::string text;  // without its zero; `hasText` false writes size 0
    bool hasText = true;
    std::uint8_t readFlagKind = 0;
    std::uint16_t readFlagIndex = 0;
    Bytes choices;  // the entries; empty: none
    std::uint32_t choiceCount = 0;
    std::uint8_t selectedChoice = 0xFF;
    std::uint8_t choiceFlagKind = 2;
    std::uint16_t choiceFlagBase = 0;
};

inline Bytes HistoryRecord(const std::vector<HistoryRecordEntry>& entries) {
    Bytes out;
    PutU32(out, static_cast<std::uint32_t>(entries.size()));
    for (const HistoryRecordEntry& e : entries) {
        if (e.named) {
            PutU32(out, static_cast<std::uint32_t>(e.name.size() + 1));
            PutText(out, e.name);
            out.push_back(0);
        } else {
            PutU32(out, 0);
        }
        if (e.hasText) {
            PutU32(out, static_cast<std::uint32_t>(e.text.size() + 1));
            PutText(out, e.text);
            out.push_back(0);
        } else {
            PutU32(out, 0);
        }
        out.push_back(e.readFlagKind);
        PutU16(out, e.readFlagIndex);
        PutU32(out, static_cast<std::uint32_t>(e.choices.size()));
        if (!e.choices.empty()) {
            out.insert(out.end(), e.choices.begin(), e.choices.end());
            PutU32(out, e.choiceCount);
            out.push_back(e.selectedChoice);
            out.push_back(e.choiceFlagKind);
            PutU16(out, e.choiceFlagBase);
        }
    }
    return out;
}

}  // namespace msgblock
