// What the sprite-slot and window effects share: effect words made from addresses, the size
// class a picture's file name gives, and the end state a motion effect (or its assist) reports.
#pragma once

#include <cstdint>

class EffectObject;

// An address as a set-up or query word (the program is 32-bit).
template <typename T>
std::int32_t WordOf(T* p) {
    return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(p));
}

// The last character of a file name before its extension, upper-cased; 0 for none (no name, an
// empty name, or a name that is only an extension).
char SizeClassLetter(const char* name);
// 'S' 2, 'M' 3, 'X' 4, anything else 0.
std::int32_t SizeClassOf(const char* name);
// The scale flag of an image change: size modes 0 and 1 are the flag; size mode 2 sets it only
// when the old picture has a size class, the character stays the same and the new name gives
// another class.
std::int32_t ChangeSizeFlag(std::int32_t sizeMode, const char* oldName, std::int32_t oldCharacter,
                            const char* newName, std::int32_t newCharacter);

// A motion's end state: the sprite's final position, opacity (negative: none), priority request
// (1 front, 2 back), and its transform (zoom, angle in turns, pivot) when one is reported.
struct SlotEndState {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t alpha = -1;
    std::int32_t zRequest = 0;
    float zoom = 0.0f;
    float turns = 0.0f;
    std::int32_t pivotX = 0;
    std::int32_t pivotY = 0;
    bool transform = false;

    // Asks a motion effect for its end state (ControlV with nine out-words).
    void Query(EffectObject* effect);
};
