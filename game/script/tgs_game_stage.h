// What each TGS frame the game makes asks of the application itself: which speaker a voice
// belongs to (the voice table), the font faces installed (for the in-text face change) and the
// application's frame skipping (off while a screen transition runs, so that it shows smoothly).
#pragma once

#include <cstdint>

#include "scenario/tgs/tgs_text_output.h"

class TgsGameStage : public TgsFrameStage {
public:
    // The voice's speaker: the voice table's look-up of the name (the voice it calls, which is
    // one per speaker); -1 for a name the table does not hold, or without a table.
    std::int32_t VoiceCharacter(const char* voice) override;
    bool FrameSkipping() override;
    void SetFrameSkipping(bool on) override;
    // TrueType faces of the Japanese character set, without the vertical forms, as the main
    // window's device context lists them.
    void FillFontList(FontList& list) override;
};
