// The timed background effects of a page (ops 46-58): zoom, rotation, motion script and blur.
// Each runs animated in the page's effect handle, or, while the frame skips or the player has
// screen effects off, puts its end state on the screen at once. Either way the page's layer
// record ends with the same view, so a saved state rebuilds what was shown.
#include <cstdint>
#include <cstring>

#include "effects/interfaces/bg_blur_geometry.h"
#include "effects/interfaces/bg_layer_screens.h"
#include "effects/interfaces/effect_real_word.h"
#include "framework/files/path_utilities.h"
#include "framework/interfaces/effect_plugin.h"
#include "framework/plugins/effect_registry.h"
#include "graphics/interfaces/screen_buffer.h"
#include "scenario/screens/tgs_layer_services.h"
#include "scenario/tgs/tgs_frame.h"

namespace {

typedef std::int32_t(XM_CDECL* WordsAssist)(const std::int32_t* words);

// The player's setting that turns screen effects on.
constexpr std::uint32_t kScreenEffectsByte = 9;
constexpr std::size_t kSlotScriptLimit = 48;

std::int32_t Word(const void* pointer) {
    return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

std::int32_t Clamped(std::int64_t value) {
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(value);
}

void RecordRect(BackgroundLayer& layer, std::int32_t left, std::int32_t top, std::int32_t width,
                std::int32_t height) {
    layer.x = 0;
    layer.y = 0;
    layer.zoom = 0.0f;
    layer.rect[0] = left;
    layer.rect[1] = top;
    layer.rect[2] = Clamped(static_cast<std::int64_t>(left) + width);
    layer.rect[3] = Clamped(static_cast<std::int64_t>(top) + height);
}

// A blur's end view as its geometry reports it: a rectangle when it has a height, else a
// rotation (offset and angle) at the zoom.
void RecordBlurView(BackgroundLayer& layer, const std::int32_t view[4], double zoom) {
    if (view[3] != 0) {
        RecordRect(layer, view[0], view[1], view[2], view[3]);
        return;
    }
    layer.rect[0] = -1;
    layer.zoom = static_cast<float>(zoom);
    layer.angle = view[2];
    layer.x = view[0];
    layer.y = view[1];
}

WordsAssist FindAssist(TgsLayerServices* services, const char* name) {
    EffectRegistry* registry = services ? services->Effects() : nullptr;
    return registry ? reinterpret_cast<WordsAssist>(registry->FindAssistFunc2(name)) : nullptr;
}

EffectObject* EffectIn(void* handle) { return static_cast<EffectObject*>(handle); }

// Screen effects are drawn only while the frame does not skip and the player has them on.
bool EffectsAnimated(TgsFrame& frame) {
    return !frame.IsSkipping() && frame.SettingByte(kScreenEffectsByte) != 0;
}

}  // namespace

std::int32_t TgsFrame::StartBgZoom(const char* zoom, std::int32_t cx, std::int32_t cy, std::int32_t duration,
                                   const char* easing, std::int32_t page) {
    PreparePage(page, false);
    // A zoom, turn or motion of no time is its end state: shown and recorded at once (the effect
    // would show it and refuse to run, leaving the record behind).
    if (!EffectsAnimated(*this) || duration == 0) return ZoomBackground(zoom, cx, cy, page);
    BackgroundLayer& layer = Background(page);
    const std::int32_t words[5] = {cx, cy, Word(zoom), Word(easing), duration};
    if (CreateLayerEffect(&layer.effect, "bg_zoom", PageScreen(page), words) != 0) return 1;
    std::int32_t end[4] = {0, 0, 0, 0};
    EffectIn(layer.effect)->ControlV(Word(&end[0]), Word(&end[1]), Word(&end[2]), Word(&end[3]));
    RecordRect(layer, end[0], end[1], end[2], end[3]);
    return 0;
}

std::int32_t TgsFrame::StartBgRot(std::int32_t angle, const char* zoom, std::int32_t x, std::int32_t y,
                                  std::int32_t duration, const char* easing, std::int32_t page) {
    PreparePage(page, false);
    if (!EffectsAnimated(*this) || duration == 0) return RotateBackground(angle, zoom, x, y, page);
    BackgroundLayer& layer = Background(page);
    const std::int32_t words[6] = {x, y, angle, Word(zoom), Word(easing), duration};
    if (CreateLayerEffect(&layer.effect, "bg_rot", PageScreen(page), words) != 0) return 1;
    layer.angle = angle;
    layer.zoom = static_cast<float>(ReadEffectReal(Word(zoom), 1.0));
    layer.x = x;
    layer.y = y;
    layer.rect[0] = -1;
    return 0;
}

std::int32_t TgsFrame::StartBgPanime(std::int32_t page, const char* script, std::int32_t duration,
                                     std::int32_t cacheFlag, std::int32_t snapshotFlag, std::int32_t hideSecondList,
                                     std::int32_t slot) {
    FinishTransition();
    if (!script || slot > 2) return 1;
    BackgroundLayer& layer = Background(page);
    const bool timed = slot < 0;
    bool animated = SettingByte(kScreenEffectsByte) != 0 && duration != 0;
    void** handle = nullptr;
    if (timed) {
        // Only the timed form gives way to skipping; a slot's motion keeps running.
        if (IsSkipping()) animated = false;
        StopLayerEffect(&layer.effect);
        handle = &layer.effect;
    } else {
        if (std::strlen(script) >= kSlotScriptLimit) return 2;
        StopScreenEffect(slot, true);
        handle = &m_screenEffects[slot].effect;
    }
    if (animated) {
        // As every background command: what still draws on the page stops first (the immediate
        // path does so in ApplyBgPanime).
        PreparePage(page, false);
        const std::int32_t words[7] = {Word(script), duration, cacheFlag, snapshotFlag, hideSecondList,
                                       timed ? 0 : 1, timed ? 1 : 0};
        if (CreateLayerEffect(handle, "bg_panime", PageScreen(page), words) != 0) return 3;
        std::int32_t end[2] = {layer.x, layer.y};
        if (EffectIn(*handle)->ControlV(Word(&end[0]), Word(&end[1])) == 0) {
            layer.x = end[0];
            layer.y = end[1];
            // The motion moves the source offset, which leaves no rectangle or rotation.
            layer.rect[0] = -1;
            layer.zoom = 0.0f;
        }
    } else {
        const std::int32_t result = ApplyBgPanime(script, page);
        if (result != 0) return result + 4;
    }
    if (!timed) {
        TgsScreenEffectSlot& record = m_screenEffects[slot];
        record.kind = 2;
        record.p[0] = page;
        record.p[1] = duration;
        record.p[2] = cacheFlag;
        record.p[3] = snapshotFlag;
        CopyCutToField(record.name, TgsScreenEffectSlot::kNameSize, script);
    }
    return 0;
}

std::int32_t TgsFrame::ApplyBgPanime(const char* script, std::int32_t page) {
    PreparePage(page, false);
    WordsAssist assist = FindAssist(LayerServices(), "bg_panime");
    if (!assist) return -2;
    BackgroundLayer& layer = Background(page);
    std::int32_t end[2] = {layer.x, layer.y};
    const std::int32_t words[4] = {Word(ScreenBufferToScreen(PageScreen(page))), Word(script), Word(&end[0]),
                                   Word(&end[1])};
    const std::int32_t result = assist(words);
    if (result != 0) return result;
    layer.x = end[0];
    layer.y = end[1];
    layer.rect[0] = -1;
    layer.zoom = 0.0f;
    return 0;
}

// Ops 50-55. Ops 50 and 51 blur over the picture and keep the end view (recorded at once, and
// shown at once when skipping); 52-55 draw into the picture and leave nothing to record, so
// they have no immediate form.
static std::int32_t StartBlur(TgsFrame& frame, const TgsBgBlurArgs& args, bool pathForm) {
    frame.PreparePage(args.page, false);
    const bool keepGeometry = !args.intoImage;
    double endX = args.x;
    double endY = args.y;
    double endZoom = ReadEffectReal(Word(args.endZoom), 1.0);
    double endTurns = ReadEffectReal(Word(args.endAngle), 0.0);
    if (pathForm) {
        endTurns = 0.0;
        if (BlurPathEnd(args.path, &endX, &endY, &endZoom) < 1) {
            if (!EffectsAnimated(frame)) return keepGeometry ? 2 : 0;
        }
    }
    if (!EffectsAnimated(frame)) {
        if (!keepGeometry) return 0;
        if (!pathForm) return frame.ApplyBgBlurText(args.x, args.y, args.endZoom, args.endAngle, args.page);
        return frame.ApplyBgBlur(args.page, static_cast<std::int32_t>(endX), static_cast<std::int32_t>(endY), endZoom,
                                 0.0);
    }
    std::int32_t words[17] = {};
    std::size_t k = 0;
    if (pathForm) {
        words[k++] = Word(args.path);
        words[k++] = args.spline;
    } else {
        const std::int32_t centre[7] = {0, args.x, args.y, Word(args.startZoom), Word(args.startAngle),
                                        Word(args.endZoom), Word(args.endAngle)};
        for (std::int32_t w : centre) words[k++] = w;
    }
    const std::int32_t common[10] = {args.duration,
                                      args.alpha,
                                      Word(args.easing),
                                      keepGeometry ? 0 : Word(args.imageFile),
                                      keepGeometry ? 0 : args.flipH,
                                      keepGeometry ? 0 : args.flipV,
                                      keepGeometry ? 0 : 1,
                                      args.blend,
                                      keepGeometry ? 0 : args.startDelay,
                                      keepGeometry ? 1 : 0};
    for (std::int32_t w : common) words[k++] = w;
    // Drawn into the picture, the blur would show on the other page too while both share it.
    if (!keepGeometry && !frame.UnshareBackgroundImage(args.page)) return 1;
    BackgroundLayer& layer = frame.Background(args.page);
    if (frame.CreateLayerEffect(&layer.effect, "bg_blur", frame.PageScreen(args.page), words) != 0) return 1;
    if (keepGeometry) {
        ScreenBuffer* screen = frame.PageScreen(args.page);
        std::int32_t view[4] = {0, 0, 0, 0};
        if (BlurEndGeometry(screen ? screen->GetCanvas() : nullptr, static_cast<std::int32_t>(endX),
                            static_cast<std::int32_t>(endY), endZoom, endTurns, view) == 0) {
            RecordBlurView(layer, view, endZoom);
        }
    }
    if (args.wait) return frame.WaitLayerEffect(&layer.effect, args.mayCutShort);
    return 0;
}

std::int32_t TgsFrame::StartBgBlur(const TgsBgBlurArgs& args) { return StartBlur(*this, args, false); }

std::int32_t TgsFrame::StartBgBlurPath(const TgsBgBlurArgs& args) { return StartBlur(*this, args, true); }

std::int32_t TgsFrame::ApplyBgBlurText(std::int32_t x, std::int32_t y, const char* zoom, const char* angle,
                                       std::int32_t page) {
    return ApplyBgBlur(page, x, y, ReadEffectReal(Word(zoom), 1.0), ReadEffectReal(Word(angle), 0.0));
}

std::int32_t TgsFrame::ApplyBgBlur(std::int32_t page, std::int32_t x, std::int32_t y, double zoom, double turns) {
    PreparePage(page, true);
    WordsAssist assist = FindAssist(LayerServices(), "bg_blur");
    if (!assist) return -2;
    std::int32_t view[4] = {0, 0, 0, 0};
    std::int32_t words[11] = {Word(ScreenBufferToScreen(PageScreen(page))), x, y};
    std::memcpy(&words[3], &zoom, sizeof zoom);
    std::memcpy(&words[5], &turns, sizeof turns);
    for (int i = 0; i < 4; ++i) words[7 + i] = Word(&view[i]);
    const std::int32_t result = assist(words);
    if (result != 0) return result;
    RecordBlurView(Background(page), view, zoom);
    return 0;
}

std::int32_t TgsFrame::WaitPageEffect(std::int32_t page, bool mayCutShort) {
    return WaitLayerEffect(&Background(page).effect, mayCutShort);
}

void TgsFrame::StopPageEffect(std::int32_t page) { StopLayerEffect(&Background(page).effect); }
