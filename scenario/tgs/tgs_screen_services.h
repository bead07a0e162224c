// TgsScreenServices: what the scenario frame's screen set-up takes from the game program: the
// screen a script handed over, the screen device that shows the frame's own screen, the game's
// part group and panel (through a TgsScreenBuilder bound to the screen), the sound manager, the
// player's settings block and the application's save and load permissions. The game implements
// it (game/script/tgs_screen_services_impl.*); the tests use tests/support/tgs_screen_doubles.h.
// The host hands it out (TgsHost::ScreenServices) and it outlives every frame. Game thread only.
#pragma once

#include <cstddef>
#include <cstdint>

class Font;
class GdiScreen;
class Image;
class ScreenBuffer;
class SoundManager;
class TgsLayerServices;
class TgsScreenBuilder;

class TgsScreenServices {
public:
    virtual ~TgsScreenServices() = default;
    // The GDI screen a script's word names (a surface of kind 9), null when there is none.
    virtual GdiScreen* ScriptScreen(std::uint32_t word) = 0;
    // The application's game size (the frame's own screens are made at it).
    virtual void GameSize(std::int32_t* width, std::int32_t* height) = 0;
    // Shows the screen through the screen device (AttachGameImage); 0 or the device's code.
    virtual std::int32_t AttachScreen(GdiScreen* screen) = 0;
    // Stops showing the screen when the game shows it now, before it goes; another screen (one a
    // script showed since, 242) stays shown.
    virtual void DetachScreen(GdiScreen* screen) = 0;
    // Binds the game's part group and panel to the screen's canvas; the builder of the screen's
    // parts, null when the game has no part group.
    virtual TgsScreenBuilder* BindParts(ScreenBuffer* screen) = 0;
    // Takes the group and the panel off the screen before it goes.
    virtual void UnbindParts() = 0;
    // Puts the group and the panel back on the canvas the screen shows now, once a page change,
    // a block's swap or the release of the screen's partner took the one BindParts bound away
    // (a binding a script made meanwhile stays). Called at every turn of the frame's waits.
    virtual void FollowScreen(ScreenBuffer* screen) { (void)screen; }
    virtual SoundManager* Sounds() = 0;
    // The player's settings block (FrameSettings, APP_CFG.DAT) and its size; null when none.
    virtual const std::uint8_t* Settings(std::size_t* size) = 0;
    // Gives a message font the player's level and shadow settings (bytes 68 and 69 of the
    // settings block), read as the script machine reads them for its own font, with the
    // decoration mode the caller chose in place of the player's (byte 70).
    virtual void ApplyFontEffectSettings(Font& font, std::uint8_t decoration) = 0;
    // The application's settings-changed mark.
    virtual bool SettingsChanged() = 0;
    virtual void ClearSettingsChanged() = 0;
    virtual bool SaveAllowed() = 0;
    virtual bool LoadAllowed() = 0;
    // The application's clock (ms).
    virtual std::uint32_t Now() = 0;
    // The effects and characters of the layer operations; null when the game offers none.
    virtual TgsLayerServices* LayerServices() { return nullptr; }
    // Keeps a screen the frame draws into (its script's screen, that screen's transition
    // partner) from a script's release until LetGoScreen: the release then answers that the
    // screen is held. True when a hold was taken; a screen no script can release (the frame's
    // own) needs none and answers false.
    virtual bool HoldScreen(ScreenBuffer* screen) = 0;
    // Undoes one hold HoldScreen took on the screen.
    virtual void LetGoScreen(ScreenBuffer* screen) = 0;
    // A picture the frame owns (a page's background) is about to be deleted: whatever the game
    // shows it in or keeps it for lets go of it first, as for a script's release (a canvas a
    // script moved to another screen, an effect that keeps it to put back).
    virtual void PictureGoing(Image* picture) { (void)picture; }
};
