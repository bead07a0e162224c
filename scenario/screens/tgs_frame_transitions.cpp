// Page transitions of the scenario frame: the named transitions that change the screen from the
// front page to the back page, the rule pictures they use, the copy of the front page onto the
// back page, and the endless quake filter.
//
// The screen buffer runs a transition: BeginTransition(transition, mode, swapAtEnd, hooks) with
// mode kTransitionScenes for our mode 1 and kTransitionBackgrounds for mode 2, InTransition while
// it runs, EndTransition(swap) to end it; SwapsAtEnd is the value it was started with. The frame
// swaps canvases only in mode 1, so a page change applied at once is SwapCanvases, never a copy
// of the other canvas.
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "framework/interfaces/transition_plugin.h"
#include "framework/plugins/transition_registry.h"
#include "graphics/image/image.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/sprites/canvas.h"
#include "graphics/sprites/sprite.h"
#include "scenario/screens/tgs_layer_services.h"
#include "scenario/tgs/tgs_frame.h"

namespace {

constexpr std::int32_t kDefaultDuration = 1000;
constexpr std::int32_t kDefaultRuleWidth = 32;
constexpr const char* kFilterNames[7] = {"zoomflip", "wave", "mosaic", "rotaxis", "rotcenter", "addsub", "hblur"};

std::int32_t Duration(std::int32_t ms) { return ms == 0 ? kDefaultDuration : ms; }

// Texts and pictures travel in the words as addresses (32-bit program).
std::int32_t Word(const void* pointer) {
    return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

std::int32_t OtherPage(std::int32_t page) { return page == 0 ? 1 : 0; }

}  // namespace

TransitionRegistry* TgsFrame::Transitions() const {
    TgsLayerServices* services = LayerServices();
    return services ? services->Transitions() : nullptr;
}

// ---- starting, flipping, finishing ----

std::int32_t TgsFrame::StartLayerTransition(ScreenBuffer* screen, const char* name, std::int32_t mode,
                                            std::int32_t value, const std::int32_t* words) {
    if (!screen) return 1;
    TransitionRegistry* registry = Transitions();
    TransCallback* transition = registry && name ? registry->CreateByName(name) : nullptr;
    if (!transition) return 2;
    if (transition->Setup(screen, words) != 0) {
        ReleaseObject(transition);
        return 3;
    }
    TgsLayerServices* services = LayerServices();
    const bool busy = !(services && services->KeepThreadPriority());
    const TransitionMode how = mode == 1 ? kTransitionScenes : kTransitionBackgrounds;
    // The screen takes our reference only when it starts the transition.
    if (screen->BeginTransition(transition, how, value == 1, busy) != 0) {
        ReleaseObject(transition);
        return 3;
    }
    return 0;
}

void TgsFrame::BeginTransition() {
    m_transition.running = 1;
    FlipPages();
    if (m_transition.mode == 1) FlipSlotArrays();
}

void TgsFrame::ApplyTransitionNow() {
    if (m_screen) m_screen->SwapCanvases(m_screen->GetAlternate());
    FlipPages();
    if (m_transition.mode == 1) FlipSlotArrays();
}

void TgsFrame::FlipPages() {
    std::swap(m_backgrounds[0], m_backgrounds[1]);
    for (TgsScreenEffectSlot& slot : m_screenEffects) {
        switch (slot.kind) {
        case 1:
        case 11:
        case 12:
        case 13:
        case 14:
            std::swap(slot.p[1], slot.p[2]);
            break;
        case 2:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
            slot.p[0] = OtherPage(PageIndex(slot.p[0]));
            break;
        case 3:
            std::swap(slot.p[4], slot.p[5]);
            break;
        case 9:
            // 2 means both pages: the canvas switches change places instead.
            if (slot.p[3] == 2) {
                std::swap(slot.p[1], slot.p[2]);
            } else {
                slot.p[3] = OtherPage(PageIndex(slot.p[3]));
            }
            break;
        case 10:
            if (slot.p[1] == 1 || slot.p[1] == 2) slot.p[1] = 3 - slot.p[1];
            slot.p[2] = OtherPage(PageIndex(slot.p[2]));
            break;
        default:
            break;
        }
    }
}

void TgsFrame::FlipSlotArrays() {
    for (SlotGroup& group : m_slotGroups) {
        for (std::int32_t i = 0; i < group.count; ++i) std::swap(group.pages[i], group.pages[group.count + i]);
    }
}

void TgsFrame::FinishTransition() {
    if (m_transition.running && m_screen && m_screen->InTransition()) m_screen->EndTransition(m_screen->SwapsAtEnd());
    m_transition.running = 0;
    m_scenario.endlessQuake = 0;
}

std::int32_t TgsFrame::WaitTransition(bool mayCutShort) {
    for (;;) {
        // A transition that runs until it is ended (a quake of no duration, from op 109 or a
        // block's 256) would hold the wait for good: it ends now, as the wait's own quake always
        // did. Asked at every pass, as a task may start one while the wait runs.
        if (m_screen && TransitionRunsUntilEnded(m_screen->GetTransition())) {
            m_screen->EndTransition(m_screen->SwapsAtEnd());
            FinishTransition();
            return 0;
        }
        if (!Turn()) return -1;
        if (!m_screen || !m_screen->InTransition()) {
            m_transition.running = 0;
            return 0;
        }
        if (mayCutShort && WaitCutShort()) {
            m_screen->EndTransition(m_screen->SwapsAtEnd());
            m_transition.running = 0;
            return Turn() ? 1 : -1;
        }
    }
}

// ---- the layer transitions ----

std::int32_t TgsFrame::RunLayerTransition(const char* name, std::int32_t value, const std::int32_t* words) {
    if (IsSkipping()) {
        ApplyTransitionNow();
        return 0;
    }
    const std::int32_t result = StartLayerTransition(m_screen, name, 1, value, words);
    if (result != 0) {
        ApplyTransitionNow();
        return result;
    }
    BeginTransition();
    return 0;
}

std::int32_t TgsFrame::CrossTransition(std::int32_t duration) {
    FinishTransition();
    m_transition.mode = 1;
    const std::int32_t words[1] = {Duration(duration)};
    return RunLayerTransition("cross", 1, words);
}

std::int32_t TgsFrame::RuleTransition(std::int32_t rule, std::int32_t duration, std::int32_t width) {
    FinishTransition();
    m_transition.mode = 1;
    if (LoadRuleImage(rule) != 0) {
        ApplyTransitionNow();
        return -1;
    }
    const std::int32_t words[3] = {Duration(duration), Word(&m_transition.ruleImage),
                                   width > 0 ? width : kDefaultRuleWidth};
    return RunLayerTransition("rule", 1, words);
}

std::int32_t TgsFrame::TransTransition(std::int32_t routine, std::int32_t duration, std::int32_t reverse) {
    FinishTransition();
    m_transition.mode = 1;
    if (IsSkipping()) {
        ApplyTransitionNow();
        return 0;
    }
    const std::int32_t words[3] = {Duration(duration), routine, reverse};
    if (!reverse) return RunLayerTransition("trans", 1, words);
    // Reversed, the routine runs from the new picture back to the old one: the canvases change
    // places first and stay so at the end.
    ScreenBuffer* back = m_screen ? m_screen->GetAlternate() : nullptr;
    if (m_screen) m_screen->SwapCanvases(back);
    const std::int32_t result = StartLayerTransition(m_screen, "trans", 1, 0, words);
    if (result != 0) {
        if (m_screen) m_screen->SwapCanvases(back);
        ApplyTransitionNow();
        return result;
    }
    BeginTransition();
    return 0;
}

std::int32_t TgsFrame::FilterTransition(std::int32_t index, std::int32_t duration, std::int32_t b, std::int32_t c,
                                        std::int32_t e) {
    FinishTransition();
    m_transition.mode = 1;
    if (IsSkipping()) {
        ApplyTransitionNow();
        return 0;
    }
    // The page change happens whatever the index, as it does while skipping.
    if (index < 0 || index > 6) {
        ApplyTransitionNow();
        return -1;
    }
    const std::int32_t words[6] = {Duration(duration), b, c, e, 0, 0};
    return RunLayerTransition(kFilterNames[index], 1, words);
}

std::int32_t TgsFrame::ScrollTransition(std::int32_t duration, std::int32_t direction, std::int32_t style,
                                        const char* easing) {
    FinishTransition();
    m_transition.mode = 1;
    const std::int32_t words[4] = {Duration(duration), direction & 0xFF, style & 0xFF, Word(easing)};
    return RunLayerTransition("scroll", 1, words);
}

std::int32_t TgsFrame::RippleTransition(std::int32_t duration, const char* speed, std::int32_t cx, std::int32_t cy,
                                        std::int32_t rings, std::int32_t height, const char* verticalScale) {
    FinishTransition();
    m_transition.mode = 1;
    const std::int32_t words[7] = {Duration(duration), cx, cy, rings, Word(verticalScale), Word(speed), height};
    return RunLayerTransition("ripple", 1, words);
}

// ---- rule pictures ----

void TgsFrame::SetRuleMirror(std::int32_t axis, bool on) {
    (axis == 0 ? m_scenario.ruleMirrorH : m_scenario.ruleMirrorV) = on ? 1 : 0;
    m_transition.ruleNumber = -1;
}

std::int32_t TgsFrame::LoadRuleImage(std::int32_t rule) {
    if (rule == m_transition.ruleNumber) return 0;
    m_transition.ruleNumber = -1;
    char name[32];
    std::snprintf(name, sizeof name, "SYS\\RULE%03d.ELG", static_cast<int>(rule));
    Image& image = m_transition.ruleImage;
    if (image.LoadIndexed(name, nullptr, 0, 0) != 0) {
        image.Free();
        return 1;
    }
    if (m_scenario.ruleMirrorH) image.FlipHorizontal(nullptr);
    if (m_scenario.ruleMirrorV) image.FlipVertical(nullptr);
    m_transition.ruleNumber = rule;
    return 0;
}

// ---- the back page as a copy of the front ----

std::int32_t TgsFrame::CopyFrontToBack() {
    const BackgroundLayer& front = Background(0);
    ClearBackground(front.colour, 1);
    ClearSlots(1, -1);
    if (front.image) {
        BackgroundLayer& back = Background(1);
        // Every field from the name to the animation frame, but the back page's frozen byte.
        const std::uint8_t frozen = back.frozen;
        std::memcpy(back.name, front.name, sizeof back.name);
        std::memcpy(back.animeName, front.animeName, sizeof back.animeName);
        back.tintClass = front.tintClass;
        back.colour = front.colour;
        back.frozen = frozen;
        back.filter = front.filter;
        back.flipH = front.flipH;
        back.flipV = front.flipV;
        back.letterbox = front.letterbox;
        back.blur = front.blur;
        back.x = front.x;
        back.y = front.y;
        std::memcpy(back.rect, front.rect, sizeof back.rect);
        back.zoom = front.zoom;
        back.angle = front.angle;
        back.animePlaying = front.animePlaying;
        back.animeRange = front.animeRange;
        back.animeFrame = front.animeFrame;
        back.image = front.image;
        // The copy shows the picture, not the animation.
        SetBackgroundAnime(nullptr, 0, 0, 1);
        ScreenBuffer* screen = PageScreen(1);
        if (Canvas* canvas = screen ? screen->GetCanvas() : nullptr) {
            canvas->SetSource(back.image, back.x, back.y, true);
            canvas->StoreColour(0);
            if (back.rect[0] >= 0) {
                const RECT rect = {back.rect[0], back.rect[1], back.rect[2], back.rect[3]};
                canvas->SetSourceRect(0, 0, kScreenWidth, kScreenHeight, &rect);
            } else if (back.zoom != 0.0f) {
                canvas->SetZoom(back.x, back.y, back.angle, back.zoom);
            }
        }
    }
    for (std::int32_t group = 0; group < 3; ++group) {
        std::int32_t count = 0;
        SpriteSlot** slots = GetSlotGroup(group, &count, nullptr);
        for (std::int32_t i = 0; i < count; ++i) CopySlotToBackPage(slots[i], slots[count + i]);
    }
    return 0;
}

void TgsFrame::CopySlotToBackPage(SpriteSlot* front, SpriteSlot* back) {
    if (!front || !back) return;
    back->z = front->z;
    if (!front->sprite) return;
    StopLayerEffect(&front->effect);
    StopLayerEffect(&back->effect);
    Sprite* sprite = new (std::nothrow) Sprite;
    if (!sprite) return;
    if (sprite->CopyFrom(front->sprite) != 0) {
        delete sprite;
        return;
    }
    // Every field from the name to the animation name; the image is shared.
    std::memcpy(back->name, front->name, sizeof back->name);
    back->character = front->character;
    back->x = front->x;
    back->y = front->y;
    back->anchorX = front->anchorX;
    back->anchorY = front->anchorY;
    back->z = front->z;
    back->filter = front->filter;
    back->flipH = front->flipH;
    back->flipV = front->flipV;
    back->blur = front->blur;
    back->alpha = front->alpha;
    back->effectZoom = front->effectZoom;
    back->effectAngle = front->effectAngle;
    back->effectPivotX = front->effectPivotX;
    back->effectPivotY = front->effectPivotY;
    back->animation = front->animation;
    back->animationArg = front->animationArg;
    std::memcpy(back->animationName, front->animationName, sizeof back->animationName);
    back->image = front->image;
    back->sprite = sprite;
    ScreenBuffer* screen = PageScreen(1);
    if (Canvas* canvas = screen ? screen->GetCanvas() : nullptr) canvas->Sprites().AddAfterEquals(sprite, back->z, 0);
}

// ---- the quake filter ----

std::int32_t TgsFrame::StartQuakeFilter(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t duration,
                                        std::int32_t e, std::int32_t f, std::int32_t g, std::int32_t count) {
    StopLayerEffect(&Background(0).quakeEffect);
    StopLayerEffect(&Background(1).quakeEffect);
    if (duration != 0) {
        if (IsSkipping()) return 0;
    } else {
        count = 0;
    }
    TransitionRegistry* registry = Transitions();
    TransCallback* filter = registry && m_screen ? registry->CreateByName("quake") : nullptr;
    if (!filter) return 2;
    const std::int32_t words[6] = {a, b, c, duration, e, f};
    if (filter->Setup(m_screen, words) != 0) {
        ReleaseObject(filter);
        return 3;
    }
    TgsLayerServices* services = LayerServices();
    const bool busy = count != 0 && !(services && services->KeepThreadPriority());
    // The pages stay where they are at the filter's end.
    if (m_screen->BeginTransition(filter, g ? kTransitionScenes : kTransitionBackgrounds, false, busy) != 0) {
        ReleaseObject(filter);
        return 3;
    }
    m_transition.running = 1;
    if (duration == 0) {
        m_scenario.endlessQuake = 1;
        const std::int32_t kept[5] = {a, b, c, f, g};
        std::memcpy(m_scenario.quakeWords, kept, sizeof kept);
    }
    return 0;
}

// ---- the text output's page operations ----

void TgsFrame::WaitStage::ClearPage(bool back, std::uint32_t colour) {
    m_frame.ClearBackground(colour, back ? 1 : 0);
    m_frame.ClearSlots(back ? 1 : 0, -1);
}

void TgsFrame::WaitStage::ClearSlots() {
    m_frame.ClearSlots(0, -1);
    m_frame.ClearSlots(1, -1);
}

bool TgsFrame::WaitStage::SetBackPageBackground(const char* name) {
    return m_frame.SetBackgroundImage(name, 1) == 0;
}

// The screen flashes blend the pages as pictures; the exchange afterwards is the page change
// a skipped layer transition makes.
void TgsFrame::WaitStage::ExchangePages() {
    m_frame.m_transition.mode = 1;
    m_frame.ApplyTransitionNow();
}
