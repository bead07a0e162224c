/*
 * Turns 32-bit script words into pointers, asking script_memory about the address before anything
 * is read or written there. The text readers build on Text, so they agree on which words count as
 * text. A bad word ends in a null or false result, a silent skip, a thrown RefusedWord, or Fault,
 * which raises the script fault and throws.
 */
#include "game/commands/file_script_words.h"

#include <string>

#include "game/commands/script_string_writer.h"

namespace file_script_words {

const char* Text(std::uint32_t word) {
    std::size_t length = 0;
    if (word == 0 || !script_memory::TextLength(word, &length)) return nullptr;
    return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(word));
}

bool OptionalText(std::uint32_t word, const char** text) {
    *text = Text(word);
    // Text gives null both for 0 and for a bad word; testing the word itself tells them apart.
    return word == 0 || *text != nullptr;
}

const char* TextOrNone(std::uint32_t word) {
    const char* text = nullptr;
    if (!OptionalText(word, &text)) throw RefusedWord{};
    return text;
}

void RequireOut(std::uint32_t word) {
    // Proves room for one byte only, so a wider write needs its own size check.
    if (word == 0 || script_memory::WritableRoom(word) == 0) Fault();
}

bool ReadWord(std::uint32_t word, std::uint32_t* value) {
    if (word == 0 || !script_memory::IsWritable(word, sizeof(std::uint32_t))) return false;
    std::memcpy(value, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(word)), sizeof(std::uint32_t));
    return true;
}

void WriteText(std::uint32_t word, const char* text) {
    if (word == 0) return;
    if (WriteScriptString(word, text, std::strlen(text)) < 0) Fault();
}

bool FitsWhole(std::uint32_t word, const char* text) {
    // Strictly greater leaves a byte for the terminator: "abc" needs room 4, and room 3 fails.
    return word != 0 && script_memory::WritableRoom(word) > std::strlen(text);
}

void WriteWholeText(std::uint32_t word, const char* text) {
    if (FitsWhole(word, text)) WriteScriptString(word, text, std::strlen(text));
}

void* WritableBytes(std::uint32_t word, std::uint32_t size) {
    if (word == 0 || !script_memory::IsWritable(word, size)) return nullptr;
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(word));
}

const void* ReadableBytes(std::uint32_t word, std::uint32_t size) {
    if (word == 0 || !script_memory::IsReadable(word, size)) return nullptr;
    return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(word));
}

void CopyTextIn(std::uint32_t word, char* buffer, std::size_t capacity) {
    buffer[0] = '\0';
    const char* const text = Text(word);
    if (!text || capacity == 0) return;
    // With capacity 8, at most 7 bytes are copied and the terminator lands at index 7 or earlier.
    const std::size_t length = WholeCharacterPrefix(text, std::strlen(text), capacity - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

}  // namespace file_script_words
