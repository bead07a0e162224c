// ScriptTextCopy: a text the program hands to scripts by address, kept as a copy in read-only
// script memory, in the handed memory, for as long as the copy lives. The script machine reads
// a word at a time and refuses a word any byte of which lies outside script memory, so the copy
// runs past its terminator to the next whole word, in zeros: a script reads every word up to
// and including the one that holds the terminator. Used on the thread that runs the scripts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "game/script/handed_memory.h"
#include "game/script/script_memory.h"

// The bytes a script reads of a text of `length` characters: to the next whole word after its
// terminator.
constexpr std::size_t ScriptTextWords(std::size_t length) { return (length + 1 + 3) & ~static_cast<std::size_t>(3); }

class ScriptTextCopy {
public:
    ScriptTextCopy() = default;
    ScriptTextCopy(const char* text, std::size_t length) { Reset(text, length); }
    ~ScriptTextCopy() { Drop(); }
    ScriptTextCopy(const ScriptTextCopy&) = delete;
    ScriptTextCopy& operator=(const ScriptTextCopy&) = delete;
    ScriptTextCopy(ScriptTextCopy&& other) noexcept
        : m_text(std::exchange(other.m_text, nullptr)), m_region(std::move(other.m_region)) {}
    ScriptTextCopy& operator=(ScriptTextCopy&& other) noexcept {
        if (this != &other) {
            Drop();
            m_text = std::exchange(other.m_text, nullptr);
            m_region = std::move(other.m_region);
        }
        return *this;
    }

    // Copies the `length` characters at `text` (null: none); false, with no copy, when they
    // cannot be made script memory.
    bool Reset(const char* text, std::size_t length) {
        Drop();
        if (!text) return true;
        if (length > SIZE_MAX - 4) return false;
        char* const copy = static_cast<char*>(handed_memory::Allocate(ScriptTextWords(length)));
        if (!copy) return false;
        std::memcpy(copy, text, length);
        if (!m_region.Reset(copy, ScriptTextWords(length), false)) {
            handed_memory::Free(copy);
            return false;
        }
        m_text = copy;
        return true;
    }

    // The copy; null when there is none.
    const char* Text() const { return m_text; }

private:
    // The copy stops being script memory before its bytes go.
    void Drop() {
        m_region.Reset();
        handed_memory::Free(std::exchange(m_text, nullptr));
    }

    // Handed memory, so that the script-memory check refuses it once freed.
    char* m_text = nullptr;
    ScriptMemoryRegistration m_region;
};
