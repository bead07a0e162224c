// ScriptTextCopy: a text the program hands to scripts by address, kept as a copy in read-only
// script memory for as long as the copy lives. The script machine reads a word at a time and
// refuses a word any byte of which lies outside script memory, so the copy runs past its
// terminator to the next whole word, in zeros: a script reads every word up to and including
// the one that holds the terminator. Used on the thread that runs the scripts.
#pragma once

#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "game/script/script_memory.h"

// The bytes a script reads of a text of `length` characters: to the next whole word after its
// terminator.
constexpr std::size_t ScriptTextWords(std::size_t length) { return (length + 1 + 3) & ~static_cast<std::size_t>(3); }

class ScriptTextCopy {
public:
    ScriptTextCopy() = default;
    ScriptTextCopy(const char* text, std::size_t length) { Reset(text, length); }
    ScriptTextCopy(ScriptTextCopy&& other) noexcept = default;
    ScriptTextCopy& operator=(ScriptTextCopy&& other) noexcept {
        if (this != &other) {
            // The old copy stops being script memory before its bytes go.
            m_region.Reset();
            m_text = std::move(other.m_text);
            m_region = std::move(other.m_region);
        }
        return *this;
    }

    // Copies the `length` characters at `text` (null: none); false, with no copy, when they
    // cannot be made script memory.
    bool Reset(const char* text, std::size_t length) {
        m_region.Reset();
        m_text.clear();
        if (!text) return true;
        m_text.assign(ScriptTextWords(length), '\0');
        std::memcpy(m_text.data(), text, length);
        if (!m_region.Reset(m_text.data(), m_text.size(), false)) {
            m_text.clear();
            return false;
        }
        return true;
    }

    // The copy; null when there is none.
    const char* Text() const { return m_region.Registered() ? m_text.data() : nullptr; }

private:
    std::vector<char> m_text;
    // After the text, so that it is dropped before the text goes.
    ScriptMemoryRegistration m_region;
};
