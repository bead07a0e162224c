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
#include <vector>

#include "game/script/script_memory.h"

class HandedTexts {
public:
    // The copy of `text` for `key` (null for null, or when it cannot be made script memory).
    const char* Hand(std::uint64_t key, const char* text) {
        if (!text) return nullptr;
        Copy& copy = m_copies[key];
        if (copy.region.Registered() && std::strcmp(copy.text.data(), text) == 0) return copy.text.data();
        copy.region.Reset();
        // Scripts read texts a word at a time: the copy runs to the next whole word, in zeros.
        const std::size_t length = std::strlen(text);
        copy.text.assign((length + 1 + 3) & ~static_cast<std::size_t>(3), '\0');
        std::memcpy(copy.text.data(), text, length);
        if (!copy.region.Reset(copy.text.data(), copy.text.size(), false)) {
            m_copies.erase(key);
            return nullptr;
        }
        return copy.text.data();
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
    struct Copy {
        std::vector<char> text;
        // After the text, so that it is dropped before the text goes.
        ScriptMemoryRegistration region;
    };
    std::map<std::uint64_t, Copy> m_copies;
};
