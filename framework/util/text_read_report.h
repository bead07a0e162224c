// Test seam beside the look-up watch (lookup_report.h): every word the script memory's text rule
// read as a text, and whether it was one. The word tests learn from it which words of a call its
// handler read as texts, so that no text place of a command goes without bad words because a
// table of words dealt it a number.
//
// The program sets no watch: unset, a report is one test of a null pointer. The watch is called
// on whatever thread read the text; it must not read texts itself.
#pragma once

#include <cstdint>

inline void (*g_textReadWatch)(std::uint32_t word, bool text) = nullptr;
// The TGS frame's ops read their text operands by place: each read of operand `place` (one past
// those given too, as word 0), with its word and whether it was a text. The word tests learn the
// frame ops' text places from it.
inline void (*g_operandTextWatch)(std::uint32_t place, std::uint32_t word, bool text) = nullptr;

namespace text_read_report {

inline void Read(std::uint32_t word, bool text) {
    if (g_textReadWatch) g_textReadWatch(word, text);
}

inline void Operand(std::uint32_t place, std::uint32_t word, bool text) {
    if (g_operandTextWatch) g_operandTextWatch(place, word, text);
}

}  // namespace text_read_report
