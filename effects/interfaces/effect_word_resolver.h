// EffectWordResolver: the one place where the sprite and layer effects turn the words they were
// given (raw from a script, or the frame's own objects) into objects. A word maps to an image
// sprite, a screen's back buffer (screen surfaces, kinds 7 to 10), a QAD animation, a readable
// text, a writable out-word or a picture; every answer is null when the word names no such object, and an
// effect treats a refused word as a missing one (a refused out-word is skipped).
// An effect that keeps an object it did not get by a word (a canvas background it puts back at
// its end) says so, so that a checking resolver's holder can end it before the object goes.
//
// The trusting resolver, in place unless another is installed, takes the words as the
// addresses they are (the frame and the tests hand over live objects) and lets every sprite be
// taken over. The SOB effect commands install a resolver that checks the words against the
// live-object tables and script memory around each call they make, and that hands a taken-over
// sprite and its picture from the screen device to the effect. COM-style: slot 0 the deleting
// destructor, every operation __thiscall, none overloaded. The installer keeps ownership; used
// on the script thread only.
#pragma once

#include <cstdint>

#include "framework/interfaces/cross_module.h"

class Image;
class QadAnimation;
class ScreenBuffer;
class Sprite;
class Surface;

class EffectWordResolver {
public:
    // Slot 0.
    virtual void* XM_METHOD DeletingDestructor(std::uint32_t flags) = 0;
    virtual Sprite* XM_METHOD ImageSprite(std::uint32_t word) = 0;
    virtual ScreenBuffer* XM_METHOD ScreenBufferOf(std::uint32_t word) = 0;
    virtual QadAnimation* XM_METHOD Animation(std::uint32_t word) = 0;
    virtual const char* XM_METHOD Text(std::uint32_t word) = 0;
    // Room for `bytes` bytes to be written at the word.
    virtual void* XM_METHOD OutWord(std::uint32_t word, std::uint32_t bytes) = 0;
    // A picture: an image surface, or the image of a screen's back buffer.
    virtual Image* XM_METHOD Picture(std::uint32_t word) = 0;
    // Whether the sprite and its picture may pass to the asking effect, which then deletes them
    // when it goes (the sprite change and cross-fade take their old sprite over).
    virtual bool XM_METHOD CanTakeOver(Sprite* sprite) = 0;
    // Passes them over; asked only after CanTakeOver agreed.
    virtual void XM_METHOD TakeOver(Sprite* sprite) = 0;
    // The asking effect keeps the surface beyond this call, to put back at its end (a canvas
    // background it covered): the effect is ended before the surface goes.
    virtual void XM_METHOD KeepSurface(Surface* surface) = 0;

protected:
    EffectWordResolver() = default;
    ~EffectWordResolver() = default;
};

// The installed resolver, never null.
EffectWordResolver* EffectWords();
// Installs resolver (null: the trusting one) and returns the one it replaces.
EffectWordResolver* InstallEffectWordResolver(EffectWordResolver* resolver);
// The trusting resolver itself, for a resolver that takes words as addresses but also hears
// what the effect keeps (the game's around the frame's own effects).
EffectWordResolver* TrustingEffectWords();
