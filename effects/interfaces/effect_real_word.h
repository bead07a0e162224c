// Effects and their callers share one reading of the parameter words that carry numbers as text.
#pragma once

#include <cstdint>

// A parameter word that carries the address of a decimal text: an optional sign, digits, an
// optional fraction and exponent; reading stops at the first other character, and text
// without digits (or a null address) gives `absent` for null and 0 otherwise.
double ReadEffectReal(std::int32_t word, double absent);
// The same reading of a text already resolved; null gives `absent`.
double ReadEffectRealText(const char* text, double absent);
// The same reading where a word that is neither 0 nor a text (the checking resolver answers no
// text for it) is refused: false, and the effect refuses its set-up or call before it changes
// anything, rather than taking the word for `absent`.
bool ReadEffectRealWord(std::int32_t word, double absent, double* value);
