// The background animation of each page: a QAD animation played by the "bg_anime" effect.
#include <memory>
#include <new>

#include "framework/files/path_utilities.h"
#include "framework/interfaces/effect_plugin.h"
#include "graphics/data/qad_animation.h"
#include "scenario/tgs/tgs_frame.h"

namespace {

constexpr const char* kAnimeEffect = "bg_anime";
// The folder the animation's frame pictures are read from.
constexpr const char* kAnimeFolder = "ANIME";

// Control codes and queries of the bg_anime effect.
enum : std::int32_t { kCodeLoadRange = 0, kCodeStart = 1, kCodeResume = 3, kCodeStop = 4, kCodeLast = 6 };
enum : std::int32_t { kQueryState = 0, kQueryLoopsAtLabel = 1, kQueryNextLabel = 4, kQueryNextLabelRange = 5 };
constexpr std::int32_t kStatePlaying = 1;

std::int32_t Word(const void* pointer) {
    return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

std::int32_t Query(void* effect, std::int32_t query) {
    const std::int32_t words[1] = {query};
    return static_cast<EffectObject*>(effect)->Control(words);
}

// A block's pause (215) holds the animation until a block resumes it, which no block does while
// the scene waits on it.
bool Paused(void* effect) { return static_cast<EffectObject*>(effect)->PauseCount() > 0; }

// Whether the animation still moves towards an end of its own: it plays, is not paused, and does
// not loop back to a label, which it would do for good. Every wait on an animation asks this.
bool StillEnding(void* effect) {
    return effect && Query(effect, kQueryState) == kStatePlaying && !Paused(effect) &&
           Query(effect, kQueryLoopsAtLabel) == 0;
}

}  // namespace

std::int32_t TgsFrame::SetBackgroundAnime(const char* name, std::int32_t range, std::int32_t frame, std::int32_t page) {
    // A name longer than the field is refused before anything changes: cut, it would name another
    // animation, and a load would play that one.
    if (!FitsField(name, BackgroundLayer::kNameSize)) return 1;
    BackgroundLayer& layer = Background(page);
    CopyNameToField(layer.animeName, BackgroundLayer::kNameSize, name);
    if (range < 0) range = 0;
    layer.animePlaying = 0;
    PreparePage(page, false);
    // The effect plays from the animation: it goes first.
    StopLayerEffect(&layer.animeEffect);
    delete layer.anime;
    layer.anime = nullptr;
    if (!name) return 0;
    // Held outside the try block, so that on a throw the effect stops before the animation it
    // plays from goes.
    std::unique_ptr<QadAnimation> anime;
    try {
        anime.reset(new QadAnimation);
        if (anime->Load(name) != 0) return 1;
        const std::int32_t words[6] = {Word(anime.get()), Word(kAnimeFolder), range, frame, 0, 0};
        if (CreateLayerEffect(&layer.animeEffect, kAnimeEffect, PageScreen(page), words) != 0) return 2;
        layer.anime = anime.release();
    } catch (...) {
        StopLayerEffect(&layer.animeEffect);
        return 4;
    }
    layer.animeRange = range;
    layer.animeFrame = frame;
    return 0;
}

std::int32_t TgsFrame::ControlBackgroundAnime(std::int32_t page, std::int32_t code, std::int32_t a, std::int32_t b) {
    m_stage->FinishPageChange();
    if (code < 0 || code > kCodeLast) return 1;
    BackgroundLayer& layer = Background(page);
    if (!layer.animeEffect) return 2;
    if (code == kCodeStart) {
        // Only the animation shows.
        ClearBackground(0, page);
        layer.animePlaying = 1;
    } else if (code == kCodeResume) {
        layer.animePlaying = 1;
    } else if (code == kCodeLoadRange || code == 2 || code == kCodeStop) {
        if (layer.animeRange >= 0) {
            layer.animePlaying = 0;
            if (a < 0) a = 0;
        } else if (code == kCodeLoadRange) {
            layer.animePlaying = 0;
        }
    }
    // ClearBackground leaves the animation alone, so the handle still holds the effect.
    if (!layer.animeEffect) return 2;
    const std::int32_t words[3] = {code, a, b};
    const std::int32_t result = static_cast<EffectObject*>(layer.animeEffect)->ChangeParams(words);
    if (code == kCodeLoadRange && result == 0 && layer.animeRange >= 0) {
        layer.animeRange = a;
        layer.animeFrame = b;
    }
    return result;
}

std::int32_t TgsFrame::WaitBackgroundAnimeLabel(std::int32_t page) {
    m_stage->FinishPageChange();
    BackgroundLayer& layer = Background(page);
    if (!layer.animeEffect || layer.animeRange < 0) return 0;
    if (Query(layer.animeEffect, kQueryLoopsAtLabel) != 0) return 0;
    const std::int32_t label = Query(layer.animeEffect, kQueryNextLabel);
    if (label >= 0) {
        layer.animeFrame = label;
    } else {
        const std::int32_t range = Query(layer.animeEffect, kQueryNextLabelRange);
        if (range < 0) return 0;
        layer.animeRange = range;
        layer.animeFrame = 0;
    }
    while (StillEnding(layer.animeEffect)) {
        if (!Turn()) return -1;
    }
    return 0;
}

std::int32_t TgsFrame::WaitBackgroundAnime(std::int32_t page, bool mayCutShort) {
    m_stage->FinishPageChange();
    BackgroundLayer& layer = Background(page);
    layer.animePlaying = 0;
    while (StillEnding(layer.animeEffect)) {
        if (mayCutShort && WaitCutShort()) {
            ControlBackgroundAnime(page, kCodeStop, 0, 0);
            return 1;
        }
        if (!Turn()) return -1;
    }
    return 0;
}
