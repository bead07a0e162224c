// Message window animations (ops 31-34): a motion string moves a window's sprite, and its name
// box's with it, as "sp_panime" in the window's two effect handles, or at once through the
// motion's assist while the frame skips or effects are off. The window's record takes the end
// position, given as the point the window is anchored by (its centre, left or right edge).
#include "effects/interfaces/sprite_z_range.h"
#include "framework/interfaces/effect_plugin.h"
#include "graphics/sprites/sprite.h"
#include "scenario/screens/slot_effect_words.h"
#include "scenario/tgs/tgs_frame.h"

namespace {

// Moving a window keeps its clamp rectangle.
constexpr std::int32_t kKeepClamp = -2;
constexpr std::int32_t kWindowZ = 10000;

// The reported left edge as the window's anchor point: 0 its centre, 1 its left edge, 2 its
// right edge.
std::int32_t AnchoredX(std::uint8_t anchorMode, std::int32_t left, std::int32_t width) {
    if (anchorMode == 0) return left + width / 2;
    if (anchorMode == 2) return left + width;
    return left;
}

// A shown window can be animated once its sprite shows its picture.
bool ReadyForAnimation(TgsWindowView* view) {
    Sprite* sprite = view->PartSprite();
    return sprite && sprite->GetImage() != nullptr;
}

}  // namespace

std::int32_t TgsFrame::WindowIndexOf(std::int32_t window) const { return window < 0 ? m_currentWindow : window; }

void TgsFrame::RecordWindowEndState(std::int32_t window, const SlotEndState& end) {
    // A motion that reports no opacity reports no end state: the window stays where it is.
    if (end.alpha < 0) return;
    WindowPlacement& placement = m_placements[window];
    TgsWindowView* view = Parts().windows[window];
    Sprite* sprite = view ? view->PartSprite() : nullptr;
    const std::int32_t width = sprite ? sprite->Width() : 0;
    placement.x = AnchoredX(placement.anchorMode, end.x, width);
    placement.y = end.y;
    if (end.transform) {
        placement.zoom = end.zoom;
        placement.angle = static_cast<std::int32_t>(end.turns * 512.0f);
        placement.pivotX = end.pivotX;
        placement.pivotY = end.pivotY;
    }
    if (view) view->SetAutoPlacement(placement.anchorMode, placement.x, placement.y, kKeepClamp, 0, 0, 0);
}

std::int32_t TgsFrame::AnimateMessageWindow(const char* script, std::int32_t speed, std::int32_t window) {
    FinishTransition();
    if (window > kWindowCount - 1) return 1;
    window = WindowIndexOf(window);
    TgsWindowView* view = Parts().windows[window];
    if (view && view->IsVisible() && !ReadyForAnimation(view)) return 2;
    StopWindowEffect(window);
    if (!AnimatesEffects()) {
        const std::int32_t result = ApplyWindowPanime(script, window);
        return result != 0 ? result + 3 : 0;
    }
    Sprite* sprite = view ? view->PartSprite() : nullptr;
    // Setting the size drops the zoom and turn an earlier motion left on the sprite, so that each
    // motion starts from the window as it is. The sprite shows the window's whole picture: its
    // source is the window's size.
    if (sprite) sprite->SetSize(sprite->Width(), sprite->Height());
    WindowPlacement& placement = m_placements[window];
    PublishSpriteZRange(kWindowZ, kWindowZ);
    const std::int32_t words[] = {WordOf(sprite), WordOf(script), speed, 0, 1};
    if (CreateLayerEffect(&placement.effects[0], "sp_panime", Screen(), words) != 0) return 3;
    SlotEndState end;
    end.Query(static_cast<EffectObject*>(placement.effects[0]));
    RecordWindowEndState(window, end);
    if (Sprite* nameBox = view ? view->NameBoxSprite() : nullptr) {
        const std::int32_t boxWords[] = {WordOf(nameBox), WordOf(script), speed, 0, 1};
        CreateLayerEffect(&placement.effects[1], "sp_panime", Screen(), boxWords);
    }
    return 0;
}

std::int32_t TgsFrame::ApplyWindowPanime(const char* script, std::int32_t window) {
    if (window > kWindowCount - 1) return 1;
    window = WindowIndexOf(window);
    if (!script) return 1;
    TgsWindowView* view = Parts().windows[window];
    Sprite* sprite = view ? view->PartSprite() : nullptr;
    if (!sprite) return 2;
    SlotEndState end;
    const std::int32_t result = ApplyPanimeAssist(sprite, script, &end);
    if (result != 0) return result;
    RecordWindowEndState(window, end);
    if (Sprite* nameBox = view->NameBoxSprite()) {
        SlotEndState boxEnd;
        ApplyPanimeAssist(nameBox, script, &boxEnd);
    }
    return 0;
}

std::int32_t TgsFrame::WaitWindowEffect(std::int32_t window, bool mayCutShort) {
    if (window > kWindowCount - 1) return 2;
    WindowPlacement& placement = m_placements[WindowIndexOf(window)];
    const std::int32_t result = WaitLayerEffect(&placement.effects[0], mayCutShort);
    StopLayerEffect(&placement.effects[1]);
    return result;
}

std::int32_t TgsFrame::StopWindowEffect(std::int32_t window) {
    if (window > kWindowCount - 1) return 1;
    WindowPlacement& placement = m_placements[WindowIndexOf(window)];
    for (void*& effect : placement.effects) StopLayerEffect(&effect);
    return 0;
}
