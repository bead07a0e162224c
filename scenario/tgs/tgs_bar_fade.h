// TgsBarFade: the button bar's fade as the scenario frame uses it: eleven entries (the ten
// buttons' sprites and the bar sprite), each faded to shown or hidden over a time, and a way to
// end every fade at once. The game puts a sprite-fade effect behind it; until it does, the frame
// uses TgsInstantBarFade, which switches each sprite at once. Game thread only.
#pragma once

#include <cstdint>

class Sprite;

class TgsBarFade {
public:
    static constexpr std::int32_t kEntries = 11;

    virtual ~TgsBarFade() = default;
    // Fades entry `entry`'s sprite from its present state to shown (255) or hidden over ms.
    virtual void FadeSprite(std::int32_t entry, Sprite* sprite, bool show, std::uint32_t ms) = 0;
    // Every running fade ends at once in its end state.
    virtual void Complete() = 0;
};

// Switches the sprite at once: shown or hidden, at full opacity.
class TgsInstantBarFade final : public TgsBarFade {
public:
    void FadeSprite(std::int32_t entry, Sprite* sprite, bool show, std::uint32_t ms) override;
    void Complete() override {}
};
