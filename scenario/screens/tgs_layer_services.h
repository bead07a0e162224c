// TgsLayerServices: what the scenario frame's layer operations take from the game program: the
// effect registry that makes "bg_anime" and holds the bg_zoom assist, the transition registry of
// the page changes, the scheduler the layer effects run on (the application's second), the
// player's switch that keeps the game thread's priority, and the character list of the voice
// table (VOICEINF.DAT's names; the first three bytes of a name identify its character). The
// screen services hand it out (TgsScreenServices::LayerServices); without it the frame has no
// effects and no characters.
// Game thread only.
#pragma once

#include <cstdint>

class EffectObject;
class EffectRegistry;
class ScreenBuffer;
class Surface;
class TaskScheduler;
class TransitionRegistry;

class TgsLayerServices {
public:
    virtual ~TgsLayerServices() = default;
    // Null: no named effects.
    virtual EffectRegistry* Effects() = 0;
    virtual TaskScheduler* EffectScheduler() = 0;
    // The registry page transitions and screen filters come from; null: none.
    virtual TransitionRegistry* Transitions() { return nullptr; }
    // The setting that keeps the game thread's priority (effects are then never counted busy).
    virtual bool KeepThreadPriority() = 0;
    // -1 without a voice table, else the number of names in its character list.
    virtual std::int32_t CharacterCount() = 0;
    // Name i of the list (0 <= i < CharacterCount()), null when there is none.
    virtual const char* CharacterName(std::int32_t index) = 0;
    // Sets up an effect the frame made for EffectScheduler(); the frame's handle already owns it
    // and names it. The game enters it in the program's task table, held through the handle,
    // with the page screen it draws on and whatever it keeps to put back, so that a script's
    // release of any of them ends the effect first. Without a game behind the frame, Setup
    // alone. Setup's answer.
    virtual std::int32_t SetupEffect(const void* holder, EffectObject* effect, void** handle, ScreenBuffer* target,
                                     const std::int32_t* words);
    // An effect the frame set up keeps `picture` from now on, to put back (a copy the frame gave
    // it in place of the picture it took): the game files it with the effect, so that a release
    // of the picture ends the effect first. Without a game behind the frame, nothing.
    virtual void EffectKeeps(EffectObject* effect, Surface* picture) {
        (void)effect;
        (void)picture;
    }
    // The holder's handles go (the frame ends): nothing may read them after this.
    virtual void ForgetEffects(const void* holder) { (void)holder; }
};
