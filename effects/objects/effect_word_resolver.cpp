/*
 * Turns the 32-bit words that effects receive into the objects they stand for, through one
 * replaceable resolver. EffectWords hands out the installed resolver, which starts as the built-in
 * one; that one reads a word as an address in this process and agrees to every takeover without
 * doing anything further. InstallEffectWordResolver changes the resolver for all later calls of
 * EffectWords.
 */
#include "effects/interfaces/effect_word_resolver.h"

#include "effects/interfaces/bg_layer_screens.h"
#include "framework/interfaces/deleting_destructor.h"
#include "framework/util/lookup_report.h"
#include "graphics/interfaces/surface.h"
#include "graphics/sprites/sprite.h"

namespace {

class TrustingWordResolver final
    : public WithDeletingDestructor<TrustingWordResolver, EffectWordResolver> {
public:
    Sprite* XM_METHOD ImageSprite(std::uint32_t word) override {
        auto* drawable = reinterpret_cast<Drawable*>(static_cast<std::uintptr_t>(word));
        // A zero word or a drawable whose Kind is not 0 gives null. The kind must be checked
        // before the downcast, which would otherwise treat another class as a Sprite.
        return drawable && lookup_report::Kind(word, drawable->Kind() == 0) ? static_cast<Sprite*>(drawable) : nullptr;
    }
    ScreenBuffer* XM_METHOD ScreenBufferOf(std::uint32_t word) override {
        return ScreenToScreenBuffer(reinterpret_cast<Surface*>(static_cast<std::uintptr_t>(word)));
    }
    QadAnimation* XM_METHOD Animation(std::uint32_t word) override {
        return reinterpret_cast<QadAnimation*>(static_cast<std::uintptr_t>(word));
    }
    const char* XM_METHOD Text(std::uint32_t word) override {
        return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(word));
    }
    void* XM_METHOD OutWord(std::uint32_t word, std::uint32_t) override {
        return reinterpret_cast<void*>(static_cast<std::uintptr_t>(word));
    }
    Image* XM_METHOD Picture(std::uint32_t word) override {
        return reinterpret_cast<Image*>(static_cast<std::uintptr_t>(word));
    }
    bool XM_METHOD CanTakeOver(Sprite*) override { return true; }
    void XM_METHOD TakeOver(Sprite*) override {}
    void XM_METHOD KeepSurface(Surface*) override {}
};

TrustingWordResolver g_trusting;
EffectWordResolver* g_installed = &g_trusting;

}  // namespace

EffectWordResolver* EffectWords() { return g_installed; }

EffectWordResolver* TrustingEffectWords() { return &g_trusting; }

EffectWordResolver* InstallEffectWordResolver(EffectWordResolver* resolver) {
    EffectWordResolver* previous = g_installed;
    // Null puts the built-in resolver back, so g_installed is never null. The previous resolver is
    // returned so that a caller can install it again later.
    g_installed = resolver ? resolver : &g_trusting;
    return previous;
}
