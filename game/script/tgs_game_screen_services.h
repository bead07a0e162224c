// The game's side of the TGS frame's screen: script screens and the game image through the
// command screen device, pins there on the script screens the frame draws into, the
// application's part group and panel on the frame's canvas (their builder on the sound
// scheduler, which also runs the wait cursors), the script engine's sound manager, APP_CFG's
// block and its changed mark, and the system clock. The game has no save or load lock yet:
// both are always allowed. Used only while an Application exists.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/script/tgs_game_layer_services.h"
#include "scenario/tgs/tgs_screen_services.h"

class Canvas;
class RealScreenBuilder;
class ScreenDevice;
class ScriptEngine;

class TgsGameScreenServices : public TgsScreenServices {
public:
    explicit TgsGameScreenServices(ScriptEngine& engine);
    ~TgsGameScreenServices() override;
    GdiScreen* ScriptScreen(std::uint32_t word) override;
    void GameSize(std::int32_t* width, std::int32_t* height) override;
    std::int32_t AttachScreen(GdiScreen* screen) override;
    void DetachScreen(GdiScreen* screen) override;
    TgsScreenBuilder* BindParts(ScreenBuffer* screen) override;
    void UnbindParts() override;
    void FollowScreen(ScreenBuffer* screen) override;
    SoundManager* Sounds() override;
    const std::uint8_t* Settings(std::size_t* size) override;
    void ApplyFontEffectSettings(Font& font, std::uint8_t decoration) override;
    bool SettingsChanged() override;
    void ClearSettingsChanged() override;
    // The application's save and load menu features.
    bool SaveAllowed() override;
    bool LoadAllowed() override;
    std::uint32_t Now() override;
    TgsLayerServices* LayerServices() override { return &m_layers; }
    // A pin on the screen's entry in the command screen device, when the device lists it.
    bool HoldScreen(ScreenBuffer* screen) override;
    void LetGoScreen(ScreenBuffer* screen) override;
    // Through the command screen device, as a listed picture's deletion.
    void PictureGoing(Image* picture) override;

private:
    // The screen is only a key here: while held it cannot be released.
    struct Hold {
        ScreenDevice* device;  // held: outlives
        ScreenBuffer* screen;  // held: pin
        std::uint32_t word;
    };

    // Whether the canvas (a live one, or null) is the one the group and the panel were bound to.
    bool BoundHere(const Canvas* canvas) const;

    ScriptEngine& m_engine;
    // The serial of the canvas the group and the panel were last bound to (0 none): that canvas
    // may have gone, and a new one may stand at its address.
    std::uint32_t m_canvasSerial = 0;
    std::unique_ptr<RealScreenBuilder> m_builder;
    TgsGameLayerServices m_layers{m_engine};
    std::vector<Hold> m_holds;
};
