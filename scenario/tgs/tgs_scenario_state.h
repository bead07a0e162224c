// The scenario state block of the TGS frame (saved with the frame state). The screen opens with
// every field at its value below unless it resumes a loaded state.
#pragma once

#include <cstdint>

struct TgsScenarioState {
    // The read-flag number of the current text, -1 none.
    std::int32_t readFlagNumber = -1;
    // Rule images mirrored left-right (op 91) and top-bottom (op 92).
    std::uint8_t ruleMirrorH = 0;
    std::uint8_t ruleMirrorV = 0;
    // Op 74: characters take their background's tint. On at open when DATA/BG.TXT gave a list.
    std::uint8_t characterTint = 0;
    // The endless quake filter runs, with its words a, b, c, f, g.
    std::uint32_t endlessQuake = 0;
    std::int32_t quakeWords[5] = {};
    std::int32_t bgmTrack = 0;
    std::int32_t channelRotation = 0;
    // The five choice marks of op 19.
    std::uint8_t choiceMarks[5] = {};
};

// One of the frame's three screen-effect slots: kind 0 is empty. p1-p6 are the words that make
// the effect again after a state load; which word is a page or a canvas switch depends on the
// kind (a page change adjusts them).
struct TgsScreenEffectSlot {
    std::int32_t kind = 0;
    std::int32_t p1 = 0;
    std::int32_t p2 = 0;
    std::int32_t p3 = 0;
    std::int32_t p4 = 0;
    std::int32_t p5 = 0;
    std::int32_t p6 = 0;
    char name[48] = {};
    // The running effect (a layer effect); borrowed, cleared by the effect when it ends.
    void* effect = nullptr;
};
