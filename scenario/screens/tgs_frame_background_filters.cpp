// The background operations after the picture itself: filters and mirrors, letterbox bands,
// blur, scrolling, the frozen snapshot, a source rectangle, zoom and rotation, and the private
// copy a page gets before the other page changes a picture they share.
#include <cstdint>
#include <new>

#include "effects/interfaces/bg_layer_screens.h"
#include "effects/interfaces/effect_real_word.h"
#include "effects/interfaces/frozen_canvas_sources.h"
#include "framework/plugins/effect_registry.h"
#include "graphics/image/image.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/sprites/canvas.h"
#include "scenario/screens/layer_filters.h"
#include "scenario/screens/tgs_layer_services.h"
#include "scenario/tgs/tgs_frame.h"

namespace {

constexpr std::int32_t kLetterboxBand = 72;
constexpr const char* kZoomAssist = "bg_zoom";
typedef std::int32_t(XM_CDECL* WordsAssist)(const std::int32_t* words);

std::int32_t Word(const void* pointer) {
    return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

std::int32_t Clamped(std::int64_t value) {
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(value);
}

}  // namespace

bool TgsFrame::UnshareBackgroundImage(std::int32_t page) {
    BackgroundLayer& layer = Background(page);
    BackgroundLayer& other = Background(PageIndex(page) ^ 1);
    if (!layer.image || layer.image != other.image) return true;
    Image* copy = new (std::nothrow) Image;
    if (!copy || copy->CopyFrom(layer.image, kImageLikeSource) != 0) {
        delete copy;
        return false;
    }
    other.image = copy;
    // The other canvas takes the copy only where it shows the picture (a frozen page shows its
    // snapshot), and at the offset it shows it at; a motion that froze it gives back the copy.
    ScreenBuffer* screen = PageScreen(PageIndex(page) ^ 1);
    if (Canvas* canvas = screen ? screen->GetCanvas() : nullptr) {
        Surface* source = nullptr;
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::uint8_t rgb[3];
        canvas->GetBackground(&source, &x, &y, &rgb[0], &rgb[1], &rgb[2]);
        if (source == layer.image) canvas->SetSource(copy, x, y, false);
        TgsLayerServices* const services = LayerServices();
        for (EffectObject* const effect : MoveFrozenSource(canvas, layer.image, copy)) {
            if (services) services->EffectKeeps(effect, copy);
        }
    }
    return true;
}

std::int32_t TgsFrame::FilterBackground(std::int32_t filter, std::int32_t flipH, std::int32_t flipV,
                                        std::int32_t letterbox, std::int32_t page) {
    PreparePage(page, false);
    BackgroundLayer& layer = Background(page);
    if (!layer.image) return 1;
    // Without its own copy the other page would show the filtered picture too.
    if (!UnshareBackgroundImage(page)) return 2;
    if (ApplyLayerFilter(*layer.image, filter, &layer.filter, LayerKind::kBackground) != 0) return 2;
    ApplyLayerFlips(*layer.image, flipH, flipV, &layer.flipH, &layer.flipV);
    if (letterbox) {
        layer.letterbox = 1;
        const RECT top = {0, 0, kScreenWidth, kLetterboxBand};
        const RECT bottom = {0, kScreenHeight - kLetterboxBand, kScreenWidth, kScreenHeight};
        layer.image->FillValue(0, &top);
        layer.image->FillValue(0, &bottom);
    }
    ScreenBuffer* screen = PageScreen(page);
    if (Canvas* canvas = screen ? screen->GetCanvas() : nullptr) canvas->InvalidateAll();
    return 0;
}

std::int32_t TgsFrame::BlurBackground(std::int32_t radius, std::int32_t page) {
    PreparePage(page, false);
    BackgroundLayer& layer = Background(page);
    if (!layer.image) return 1;
    if (layer.letterbox || layer.blur) return 2;
    if (!UnshareBackgroundImage(page)) return 2;
    const std::int32_t r = LayerBlurRadius(radius);
    layer.blur = static_cast<std::uint8_t>(r);
    layer.image->BoxBlur(r, r, nullptr, 0);
    ScreenBuffer* screen = PageScreen(page);
    if (Canvas* canvas = screen ? screen->GetCanvas() : nullptr) canvas->InvalidateAll();
    return 0;
}

std::int32_t TgsFrame::ScrollBackground(std::int32_t x, std::int32_t y, std::int32_t page) {
    PreparePage(page, false);
    BackgroundLayer& layer = Background(page);
    layer.x = x;
    layer.y = y;
    layer.rect[0] = -1;
    layer.zoom = 0.0f;
    ScreenBuffer* screen = PageScreen(page);
    Canvas* canvas = screen ? screen->GetCanvas() : nullptr;
    if (!canvas) return 0;
    Surface* source = nullptr;
    std::int32_t shownX = 0;
    std::int32_t shownY = 0;
    std::uint8_t rgb[3];
    canvas->GetBackground(&source, &shownX, &shownY, &rgb[0], &rgb[1], &rgb[2]);
    // A scaled or turned view goes too, as the record now says there is none.
    if (shownX != x || shownY != y || canvas->Scaled()) canvas->SetSource(source, x, y, true);
    return 0;
}

std::int32_t TgsFrame::FreezeBackground(bool freeze, std::int32_t page, std::int32_t hideSecondList) {
    PreparePage(page, true);
    BackgroundLayer& layer = Background(page);
    ScreenBuffer* screen = PageScreen(page);
    Canvas* canvas = screen ? screen->GetCanvas() : nullptr;
    if (!freeze) {
        if (!layer.frozen) return 0;
        if (canvas) {
            canvas->SetHideSprites(false);
            canvas->SetHideOverlay(false);
            // The canvas lets go of the snapshot before its pixels go.
            canvas->SetSource(layer.image, layer.x, layer.y, true);
        }
        // A script may have moved the canvas that shows it to another screen (255): that one lets
        // go of it too.
        if (m_screenServices) m_screenServices->PictureGoing(&layer.snapshot);
        layer.snapshot.Free();
        layer.frozen = 0;
        return 0;
    }
    if (!canvas || !canvas->Target()) return 1;
    // A page already frozen is rendered as it shows: its snapshot, with the sprites the snapshot
    // holds still hidden, so that freezing twice keeps the first picture. A second list the first
    // freeze baked in stays hidden whatever this freeze asks: shown again, it would be drawn
    // over its own copy in the snapshot.
    const bool bakeSecondList = hideSecondList != 0 || (layer.frozen && canvas->OverlayHidden());
    Image* target = canvas->Target();
    if (!layer.snapshot.Bits() && layer.snapshot.Create(target->Width(), target->Height(), 32, 0) != 0) return 1;
    canvas->Render(&layer.snapshot, 2, -1, bakeSecondList);
    canvas->SetHideSprites(true);
    canvas->SetHideOverlay(bakeSecondList);
    canvas->SetSource(&layer.snapshot, 0, 0, true);
    layer.frozen = 1;
    return 0;
}

std::int32_t TgsFrame::SetBackgroundRect(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                                         std::int32_t page) {
    PreparePage(page, true);
    BackgroundLayer& layer = Background(page);
    layer.rect[0] = left;
    layer.rect[1] = top;
    layer.rect[2] = Clamped(static_cast<std::int64_t>(left) + width);
    layer.rect[3] = Clamped(static_cast<std::int64_t>(top) + height);
    layer.x = 0;
    layer.y = 0;
    layer.zoom = 0.0f;
    ScreenBuffer* screen = PageScreen(page);
    Canvas* canvas = screen ? screen->GetCanvas() : nullptr;
    if (canvas) {
        const RECT rect = {layer.rect[0], layer.rect[1], layer.rect[2], layer.rect[3]};
        canvas->SetSourceRect(0, 0, kScreenWidth, kScreenHeight, &rect);
    }
    if (!canvas || !canvas->Scaled()) {
        layer.rect[0] = -1;
        return 1;
    }
    return 0;
}

std::int32_t TgsFrame::ZoomBackground(const char* zoom, std::int32_t cx, std::int32_t cy, std::int32_t page) {
    PreparePage(page, true);
    TgsLayerServices* services = LayerServices();
    EffectRegistry* registry = services ? services->Effects() : nullptr;
    WordsAssist assist = registry ? reinterpret_cast<WordsAssist>(registry->FindAssistFunc2(kZoomAssist)) : nullptr;
    if (!assist) return -2;
    ScreenBuffer* screen = PageScreen(page);
    std::int32_t shown[4] = {0, 0, 0, 0};
    const std::int32_t words[8] = {Word(ScreenBufferToScreen(screen)), cx, cy, Word(zoom),
                                   Word(&shown[0]), Word(&shown[1]), Word(&shown[2]), Word(&shown[3])};
    const std::int32_t result = assist(words);
    if (result != 0) return result;
    BackgroundLayer& layer = Background(page);
    layer.x = 0;
    layer.y = 0;
    layer.zoom = 0.0f;
    Canvas* canvas = screen ? screen->GetCanvas() : nullptr;
    if (!canvas || !canvas->Scaled()) {
        layer.rect[0] = -1;
        return 0;
    }
    layer.rect[0] = shown[0];
    layer.rect[1] = shown[1];
    layer.rect[2] = Clamped(static_cast<std::int64_t>(shown[0]) + shown[2]);
    layer.rect[3] = Clamped(static_cast<std::int64_t>(shown[1]) + shown[3]);
    return 0;
}

std::int32_t TgsFrame::RotateBackground(std::int32_t angle, const char* zoom, std::int32_t x, std::int32_t y,
                                        std::int32_t page) {
    PreparePage(page, true);
    BackgroundLayer& layer = Background(page);
    layer.rect[0] = -1;
    layer.angle = angle;
    layer.zoom = static_cast<float>(ReadEffectReal(Word(zoom), 1.0));
    layer.x = x;
    layer.y = y;
    ScreenBuffer* screen = PageScreen(page);
    Canvas* canvas = screen ? screen->GetCanvas() : nullptr;
    if (canvas) canvas->SetZoom(x, y, angle, layer.zoom);
    if (!canvas || !canvas->Scaled()) {
        layer.zoom = 0.0f;
        return 1;
    }
    return 0;
}
