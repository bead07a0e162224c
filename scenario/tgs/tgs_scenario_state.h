// The scenario state block of the TGS frame (saved with the frame state). The screen opens with
// every field at its value below unless it resumes a loaded state.
#pragma once

#include <cstddef>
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

// One of the frame's three screen-effect slots: a persistent effect with the words that make it
// again after a state load. Kind 0 is empty (or an effect asked to wind down, still in the
// handle); 1 noise, 2 bg_panime, 3 quake, 4 bg_rast, 5 and 6 bg_haze, 7 bg_loop, 9 sp_parts,
// 10 bg_cross, 11-14 paper, light, snow, rain. p[0] to p[5] hold the kind's words p1 to p6.
struct TgsScreenEffectSlot {
    static constexpr std::size_t kNameSize = 48;

    std::int32_t kind = 0;
    std::int32_t p[6] = {};
    // The script (kind 2), parts file (9) or speed text (11-14).
    char name[kNameSize] = {};
    // The running effect; the effect empties it when it is deleted.
    void* effect = nullptr;  // held: owner-slot
};
