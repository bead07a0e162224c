// TgsWaitServices: what the scenario frame's waits and button-bar actions take from the game
// program beyond the screen: the clock, pointer, keys and the action map, the player's settings
// block, the voice channel (6) and system sounds, the save files, the in-game questions and
// notices, the mouse cursor and its glide, and the two task schedulers. The game implements it
// over the application and the script engine (game/script/tgs_wait_services_impl.*); the tests
// script it per turn (tests/support/tgs_wait_doubles.h). The host hands it out
// (TgsHost::WaitServices) and it outlives every frame. Game thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/runtime/time_point.h"
#include "framework/runtime/time_span.h"

class TgsWaitServices {
public:
    virtual ~TgsWaitServices() = default;

    // ---- clock and input (as the last frame polled them) ----
    // The framework's clock.
    virtual TimePoint Now() = 0;
    // Presses: a press newly made in this frame's poll that nothing has taken yet (a button, a
    // list row, a menu item, an earlier wait). A true answer takes it, so the caller acts on it
    // and nothing after reads it; a held button or key answers false until it is let go and
    // pressed again. A wait asks these, never whether something is held.
    // Pointer buttons 0 (left) and 1 (right).
    virtual bool TakePointerPress(std::int32_t button) = 0;
    // Action-map actions.
    virtual bool TakeActionPress(std::int32_t action) = 0;
    // Keys by DirectInput key code (as the keyboard reports them).
    virtual bool TakeKeyPress(std::int32_t key) = 0;
    // The mouse wheel turned in this frame: 3 forward, 4 backward (the mouse's codes).
    virtual bool WheelTurned(std::int32_t direction) = 0;
    // A key is down (the modifiers a key action reads with its key).
    virtual bool KeyDown(std::int32_t key) = 0;
    // The script machine's fast-forward key is held.
    virtual bool FastForwardKeyDown() = 0;
    // The edge zone the pointer rests in, 0 none.
    virtual std::int32_t PointerEdgeZone() = 0;
    // The application shows its own menu.
    virtual bool MenuShown() = 0;
    virtual void ShowCursor(bool show) = 0;
    // Switches one of the application's menu features (MenuFeatureEnabled's numbers) on or off.
    virtual void EnableMenuFeature(std::int32_t feature, bool enable) = 0;

    // ---- settings ----
    // A byte of the player's frame settings (APP_CFG.DAT's block); 0 outside the block.
    virtual std::uint8_t SettingByte(std::uint32_t index) = 0;
    // The 32-bit little-endian value at `index`; 0 outside the block.
    virtual std::uint32_t SettingWord(std::uint32_t index) = 0;
    virtual bool SaveAllowed() = 0;
    virtual bool LoadAllowed() = 0;
    virtual bool TitleAllowed() = 0;
    // Whether the application's menu feature is enabled (Application::EnableMenuItem's flags:
    // 0 settings, 1 save, 2 load, 3 return to the title).
    virtual bool MenuFeatureEnabled(std::int32_t feature) = 0;

    // ---- sound ----
    // Loads `voice` into channel 6 (SoundManager::PlayVoice's rules) with the character indices of
    // the five front slots: the slot of the speaking character, -1 when none speaks in a slot,
    // below -1 when the voice failed.
    virtual std::int32_t LoadVoice(const char* voice, const std::int32_t characters[5]) = 0;
    virtual void SetChannelPan(std::int32_t channel, std::int32_t pan) = 0;
    virtual void PlayChannel(std::int32_t channel) = 0;
    virtual void StopChannel(std::int32_t channel) = 0;
    virtual bool ChannelPlaying(std::int32_t channel) = 0;
    virtual bool BgmPlaying() = 0;
    // Lowers the music while channel 6 speaks.
    virtual void StartBgmDuck() = 0;
    // Music by track number (the script machine's PlayBgmTrack: track 0 stops it, over `fade`).
    virtual void PlayBgmTrack(std::int32_t track, TimeSpan fade, bool loop) = 0;
    // The application keeps the music playing when a wait for its fade is cut short.
    virtual bool KeepBgmOnCut() = 0;
    virtual void PlaySystemSound(std::int32_t n) = 0;
    // Frees the sound a channel holds.
    virtual void UnloadChannel(std::int32_t channel) = 0;

    // ---- saves ----
    // ScriptEngine::WriteSaveFile: 0 written.
    virtual std::int32_t WriteSaveFile(std::int32_t bank, std::int32_t slot) = 0;
    // The next slot of a bank's rotation (quick saves, automatic saves).
    virtual std::int32_t NextSlot(std::int32_t bank) = 0;
    // 0 with the caption or file name; else the save is missing.
    virtual std::int32_t FormatSaveSlotCaption(std::string* out, std::int32_t bank, std::int32_t slot) = 0;
    virtual std::int32_t FormatSaveFileName(std::string* out, std::int32_t bank, std::int32_t slot) = 0;
    virtual void SetPendingLoadFile(const char* path) = 0;
    // ScriptEngine::TakeChoiceSnapshot: 0 taken.
    virtual std::int32_t TakeChoiceSnapshot() = 0;
    // The script engine holds a choice snapshot (going back to the last choice is possible).
    virtual bool HasChoiceSnapshot() = 0;

    // ---- questions and notices ----
    // A yes/no question: 1 yes, 0 no, -1 the game is quitting.
    virtual std::int32_t Ask(const char* text) = 0;
    // An OK/Cancel question with the OK button focused, at x, y as the message box places it
    // (-1 centred; x -2 the OK button under the pointer): 1 OK, 0 Cancel, -1 the game is quitting.
    virtual std::int32_t AskOkCancel(const char* text, std::int32_t x, std::int32_t y) = 0;
    // Shows a notice after delay (null text: clears it).
    virtual void ShowNotice(const char* text, TimeSpan delay) = 0;

    // ---- tasks ----
    // Starts a glide of the mouse cursor to the game point over ms on the first scheduler: the
    // task, or null when none started (the settings may not allow it).
    virtual void* StartCursorGlide(std::int32_t x, std::int32_t y, TimeSpan ms) = 0;
    // TaskScheduler::Contains and Cancel on the second scheduler (layer tasks, effects, motion)
    // or the first (sound fades, the cursor glide).
    virtual bool TaskAlive(bool secondScheduler, void* task) = 0;
    virtual void CancelTask(bool secondScheduler, void* task) = 0;
    // Cancels the second scheduler's tasks of a kind.
    virtual void CancelTasksOfKind(std::uint32_t kind) = 0;
};
