// HandedTexts: the game's own copies of texts that a command hands to scripts by address when
// their owner (the file system, the fonts, the input devices, the message text, the UI parts)
// cannot make its memory script memory: scripts read through the address with the machine's own
// instructions, which refuse memory that is not script memory.
//
// Each copy is read-only script memory and belongs to a key (what the command was asked for: an
// index, a tag and an index, a part and a row). It stays where it is and as it was until the
// command hands out a different text for the same key, so a script may hold the texts of several
// keys at once, and asking again for an unchanged text answers the same address. Called on the
// thread that runs the scripts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>

#include "game/script/script_text_copy.h"

class HandedTexts {
public:
    // The copy of `text` for `key` (null for null, or when it cannot be made script memory).
    const char* Hand(std::uint64_t key, const char* text) {
        if (!text) return nullptr;
        ScriptTextCopy& copy = m_copies[key];
        if (copy.Text() && std::strcmp(copy.Text(), text) == 0) return copy.Text();
        if (!copy.Reset(text, std::strlen(text))) {
            m_copies.erase(key);
            return nullptr;
        }
        return copy.Text();
    }

    // Drops the copies whose key `gone` says no longer names anything.
    template <class Gone>
    void DropWhere(Gone gone) {
        for (auto at = m_copies.begin(); at != m_copies.end();) {
            at = gone(at->first) ? m_copies.erase(at) : std::next(at);
        }
    }

    static std::uint64_t Key(std::uint32_t high, std::uint32_t low) {
        return (static_cast<std::uint64_t>(high) << 32) | low;
    }

private:
    std::map<std::uint64_t, ScriptTextCopy> m_copies;
};
