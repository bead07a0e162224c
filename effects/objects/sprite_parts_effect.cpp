/*
 * Runs a figure built from several image parts as one scheduled effect. Setup has LoadDefinition
 * build the parts, gives each moving part a player that drives its canvas-0 sprite, and joins the
 * scheduler last. Each Step advances the players and loops and brings the canvas-1 twin sprites
 * into line. With offscreen canvases it also paints the figure into the pictures behind the real
 * canvases. m_parts, m_player and m_state share one index, and the state decides which of a part's
 * objects are used. Clear undoes a failed Setup and serves the destructor.
 */
#include "effects/objects/sprite_parts_effect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "effects/interfaces/effect_word_resolver.h"
#include "effects/objects/sprite_loop_effect.h"
#include "effects/objects/sprite_panime_effect.h"
#include "framework/util/kind_taken.h"
#include "framework/util/lookup_report.h"
#include "graphics/compose/math_tables.h"
#include "graphics/image/image.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/sprites/sprite.h"
#include "graphics/sprites/sprite_list.h"

namespace {

class PlainPartsObjects final : public SpritePartsObjects {};

PlainPartsObjects g_plainObjects;
// Never null: InstallPartsObjects puts the plain object back when it is given null, so users of
// PartsObjects need no check.
SpritePartsObjects* g_partsObjects = &g_plainObjects;

// The part's sprite on canvas k: its own, or the first of its loop there.
const Drawable* ShownBy(const SpritePart& part, int k) {
    if (part.m_sprite[k]) return part.m_sprite[k];
    return part.m_loop[k] ? &part.m_loop[k]->SpriteOf(0) : nullptr;
}

// Lets Step skip the full copy for a part that did not change. Visibility and list priority are
// not compared, so Step must handle both itself even when this answers false.
bool PlacementDiffers(const Sprite& twin, const Sprite& sprite) {
    const RECT& a = twin.BoundsRef();
    const RECT& b = sprite.BoundsRef();
    return twin.Alpha() != sprite.Alpha() || a.left != b.left || a.top != b.top ||
           a.right != b.right || a.bottom != b.bottom || twin.X() != sprite.X() ||
           twin.Y() != sprite.Y() || twin.Angle() != sprite.Angle() ||
           twin.Zoom() != sprite.Zoom() || twin.Cache() != sprite.Cache();
}

}  // namespace

// The nothrow form gives null when memory runs out; LoadPartImage and AddPartSprites test for that
// and turn it into a code.
Image* SpritePartsObjects::NewImage() { return new (std::nothrow) Image; }
void SpritePartsObjects::DeleteImage(Image* image) { delete image; }
Sprite* SpritePartsObjects::NewSprite() { return new (std::nothrow) Sprite; }
void SpritePartsObjects::DeleteSprite(Sprite* sprite) { delete sprite; }

SpritePartsObjects* PartsObjects() { return g_partsObjects; }

// Returns the former object so that a caller can put it back later. Parts delete through their own
// m_objects, not through this pointer.
SpritePartsObjects* InstallPartsObjects(SpritePartsObjects* objects) {
    SpritePartsObjects* previous = g_partsObjects;
    g_partsObjects = objects ? objects : &g_plainObjects;
    return previous;
}

SpritePart::~SpritePart() {
    // The loops and sprites show the image: they go first.
    for (SpriteLoopEffect*& loop : m_loop) {
        if (loop) ReleaseObject(loop);
        loop = nullptr;
    }
    for (Sprite*& sprite : m_sprite) {
        if (sprite) m_objects->DeleteSprite(sprite);
        sprite = nullptr;
    }
    if (m_image) m_objects->DeleteImage(m_image);
    m_image = nullptr;
}

SpritePartsEffect::SpritePartsEffect() = default;

SpritePartsEffect::~SpritePartsEffect() { Clear(); }

// Accepts a half-built effect, null players included. Emptying m_parts also lets Setup be called
// again, since it refuses while parts exist.
void SpritePartsEffect::Clear() {
    // The players move the parts' sprites: they go before the parts, and the parts before the
    // offscreen canvases that hold their sprites.
    for (SpritePanimeEffect*& player : m_player) {
        if (player) ReleaseObject(player);
        player = nullptr;
    }
    m_player.clear();
    m_state.clear();
    m_parts.clear();
    for (std::unique_ptr<Canvas>& canvas : m_offscreen) canvas.reset();
}

// The twin's visible flag is saved before ShareFrom and put back after it, because each canvas is
// shown or hidden on its own.
void SpritePartsEffect::CopyPlacement(Sprite& twin, const Sprite& sprite) {
    const std::uint8_t visible = twin.IsVisible() ? 1 : 0;
    twin.ShareFrom(&sprite);
    twin.SetVisible(visible);
    FollowLayer(twin, sprite);
}

// Gives the twin the sprite's priority in its own list. Does nothing unless both sit in a list and
// the priorities differ.
void SpritePartsEffect::FollowLayer(Sprite& twin, const Sprite& sprite) {
    SpriteList* list = sprite.List();
    SpriteList* twinList = twin.List();
    const SpriteListNode* node = list ? list->Find(&sprite) : nullptr;
    const SpriteListNode* twinNode = twinList ? twinList->Find(&twin) : nullptr;
    if (node && twinNode && node->priority != twinNode->priority)
        twinList->SetPriority(&twin, node->priority, false);
}

// Words: 0 the definition file, 1 and 2 the x and y offsets, 3 the priority of the first part, 4
// loop, 5 and 6 the scale, 7 call OnCreated, 8 draw through offscreen canvases, 9 use the
// alternate buffer too, 10 and 11 show on canvas 0 and 1. Answers 1 for bad arguments, 2 without
// an alternate canvas, 3 when an offscreen canvas or the definition fails, 4 when a player fails,
// 5 when the scheduler refuses, else 0.
std::int32_t XM_METHOD SpritePartsEffect::Setup(TaskScheduler* scheduler, ScreenBuffer* target,
                                                const std::int32_t* params) {
    if (!scheduler || !target || !params || !m_parts.empty()) return 1;
    const char* file = EffectWords()->Text(static_cast<std::uint32_t>(params[0]));
    Canvas* canvas0 = target->GetCanvas();
    if (!file || !canvas0) return 1;
    // The scale is a 64-bit real split over two words, low half first: 1.0 arrives as 0 and
    // 0x3FF00000.
    const std::uint32_t halves[2] = {static_cast<std::uint32_t>(params[5]),
                                     static_cast<std::uint32_t>(params[6])};
    double scale = 0.0;
    std::memcpy(&scale, halves, sizeof scale);
    if (!std::isfinite(scale) || !(scale > 0.0)) return 1;
    Canvas* canvas1 = nullptr;
    if (params[9]) {
        ScreenBuffer* linked = target->GetAlternate();
        canvas1 = linked ? linked->GetCanvas() : nullptr;
        if (!canvas1) return 2;
        m_show[0] = params[10] != 0;
        m_show[1] = params[11] != 0;
        // Kept only with two canvases, so that ChangeParams can ask which canvas is the first one
        // at that moment.
        m_target = target;
    } else {
        m_show[0] = m_show[1] = 1;
        m_target = nullptr;
    }
    m_canvas[0] = canvas0;
    m_canvas[1] = canvas1;
    m_stopped = false;

    // The parts are built into these canvases. With word 8 they are the private ones, while
    // m_canvas goes on naming the real ones for Paint.
    Canvas* build[2] = {canvas0, canvas1};
    if (params[8]) {
        Image* screen = target->GetImage();
        m_limit = RECT{0, 0, screen ? screen->Width() : 0, screen ? screen->Height() : 0};
        for (int n = 0; n < 2; ++n) {
            if (!m_canvas[n]) continue;
            m_offscreen[n].reset(new (std::nothrow) Canvas);
            if (!m_offscreen[n]) {
                Clear();
                return 3;
            }
            m_offscreen[n]->SetNoBackground(true);
            build[n] = m_offscreen[n].get();
        }
    }

    std::int32_t line = 0;
    const std::int32_t code = LoadDefinition(file, build[0], params[1], params[2], params[3],
                                              params[4] != 0, scale, build[1], &line);
    if (code != 0) {
        Clear();
        // Only code 1 passes through; the other codes become 3, and the line number is dropped.
        return code == 1 ? 1 : 3;
    }

    const auto count = static_cast<std::int32_t>(m_parts.size());
    // Must come before the players are made, because they take these priorities when created.
    // Parts count down from word 3: with 100 and three parts the sprites get 100, 99 and 98, so A
    // is 97, one below the last, and B is 100.
    const std::int32_t pair[] = {0, SaturateToInt32(std::int64_t{params[3]} - count), params[3]};
    SpritePanimeAssist(pair);
    m_player.assign(m_parts.size(), nullptr);
    m_state.assign(m_parts.size(), kFinished);
    for (std::size_t n = 0; n < m_parts.size(); ++n) {
        SpritePart& part = *m_parts[n];
        // PlacePartLoops marks a looped part with a record count of -1; such a part has no player.
        if (part.m_recordCount < 0) {
            m_state[n] = kLooped;
            continue;
        }
        if (!part.Moves()) {
            m_state[n] = kStatic;
            continue;
        }
        auto* player = new (std::nothrow) SpritePanimeEffect;
        // Stored before it is checked, so that Clear releases it if the setup below fails.
        m_player[n] = player;
        PanimeRecordSetup setup;
        setup.count = part.m_recordCount;
        setup.keyCount = part.m_keyCount;
        setup.spline = part.m_splineUsed;
        setup.zoomUsed = part.m_zoomUsed;
        setup.rotationUsed = part.m_rotationUsed;
        setup.largestZoom = part.m_largestZoom;
        setup.pivotX = part.m_pivotX;
        setup.pivotY = part.m_pivotY;
        setup.defaultDuration = 1000;
        setup.loop = params[4] != 0;
        // The null test comes first, so the records leave the part only when there is a player to
        // take them.
        if (!player ||
            player->SetupFromRecords(part.m_sprite[0], std::move(part.m_records), setup) != 0) {
            Clear();
            return 4;
        }
        m_state[n] = kAnimating;
    }
    // The list is not empty here, since LoadDefinition refuses a definition without parts.
    m_stillOnly = std::all_of(m_state.begin(), m_state.end(),
                              [](std::uint8_t state) { return state == kStatic; });
    if (g_mathTables) g_mathTables->BuildFloatCosTable();
    if (scheduler->Add(this) != TaskScheduler::kAdded) {
        Clear();
        return 5;
    }
    if (params[7]) OnCreated();
    return 0;
}

// Answers 1 once no part keeps the effect going, else paints and answers 0.
std::int32_t XM_METHOD SpritePartsEffect::Step(std::uint32_t now) {
    bool running = false;
    for (std::size_t n = 0; n < m_state.size(); ++n) {
        SpritePart& part = *m_parts[n];
        switch (m_state[n]) {
        case kAnimating:
            // A finished player stays in m_player until Clear; the state alone keeps it from being
            // stepped again.
            if (m_player[n]->Step(now) != 0) {
                for (Sprite* sprite : part.m_sprite)
                    if (sprite) sprite->SetVisible(0);
                m_state[n] = kFinished;
                break;
            }
            running = true;
            // A disabled part's player still runs, but its twin is left alone. Once the part is
            // enabled again, the next step finds the difference and catches up.
            if (Sprite* twin = part.m_sprite[1]; twin && part.m_enabled) {
                if (PlacementDiffers(*twin, *part.m_sprite[0]))
                    CopyPlacement(*twin, *part.m_sprite[0]);
                else
                    FollowLayer(*twin, *part.m_sprite[0]);
                twin->SetVisible(m_show[1]);
            }
            break;
        case kStatic:
            // Still parts keep the effect only when there is nothing else: a figure of still
            // parts alone would otherwise end at its first step, before it was ever seen.
            if (m_stillOnly && !m_stopped) running = true;
            break;
        case kLooped:
            // The loops on the two canvases can end in different steps. The part counts as
            // finished only when both pointers are null.
            for (SpriteLoopEffect*& loop : part.m_loop) {
                if (loop && loop->Step(now) != 0) {
                    ReleaseObject(loop);
                    loop = nullptr;
                }
            }
            if (part.m_loop[0] || part.m_loop[1]) running = true;
            else m_state[n] = kFinished;
            break;
        default: break;
        }
    }
    if (!running) return 1;
    Paint();
    return 0;
}

// Draws each offscreen canvas into the image that serves as the real canvas's background, then
// invalidates the painted rectangles on the real canvas so that they show there.
void SpritePartsEffect::Paint() {
    for (int n = 0; n < 2; ++n) {
        Canvas* offscreen = m_offscreen[n].get();
        if (!offscreen || !m_canvas[n]) continue;
        Surface* background = nullptr;
        std::int32_t sx = 0;
        std::int32_t sy = 0;
        m_canvas[n]->GetBackground(&background, &sx, &sy, nullptr, nullptr, nullptr);
        // A background that is not an Image gives null here, and the canvas is passed over for
        // this step.
        auto* picture = background ? lookup_report::KindTaken(background, dynamic_cast<Image*>(background)) : nullptr;
        if (!picture || offscreen->SetTarget(picture, m_repaintAll[n]) != 0) continue;
        // Cleared only after SetTarget has accepted the picture, so a repaint request outlives
        // steps in which there was none.
        m_repaintAll[n] = false;
        DirtyRegion painted;
        const bool redrawn = offscreen->Redraw(&painted, &m_limit, -sx, -sy) == 0;
        // Done before the result is looked at, so the target is dropped even when the redraw
        // failed.
        offscreen->ClearTarget();
        if (!redrawn || painted.Count() == 0) continue;
        const RectNode* node = painted.Head();
        for (std::int32_t i = 0; i < painted.Count(); ++i, node = node->next) {
            const RECT rect = {node->left, node->top, node->right, node->bottom};
            m_canvas[n]->InvalidateRect(&rect);
        }
    }
}

// A part shows on a canvas only if both the canvas's flag and its own are set. Callers must pass a
// valid index and leave out finished parts, whose hidden sprites would otherwise reappear.
void SpritePartsEffect::ShowPart(std::int32_t n) {
    SpritePart& part = *m_parts[static_cast<std::size_t>(n)];
    const std::uint8_t on[2] = {static_cast<std::uint8_t>(m_show[0] && part.m_enabled),
                                static_cast<std::uint8_t>(m_show[1] && part.m_enabled)};
    for (int k = 0; k < 2; ++k) {
        if (m_state[static_cast<std::size_t>(n)] == kLooped) {
            if (!part.m_loop[k]) continue;
            const std::int32_t words[] = {1, on[k]};
            part.m_loop[k]->ChangeParams(words);
        } else if (part.m_sprite[k]) {
            part.m_sprite[k]->SetVisible(on[k]);
        }
    }
}

// Word 0 chooses the request: 0 stops, 1 sets the visibility per canvas from words 1 and 2, 2
// enables or disables the part in word 1 by word 2.
std::int32_t XM_METHOD SpritePartsEffect::ChangeParams(const std::int32_t* params) {
    if (!params) return 1;
    // The parts that Setup made players for (a bare LoadDefinition makes none).
    const auto count = static_cast<std::int32_t>(m_state.size());
    switch (params[0]) {
    case 0: {
        // Ends a figure of still parts at its next step. Players finish their current pass first,
        // so the effect may run on for a while.
        m_stopped = true;
        const std::int32_t stop[] = {0};
        for (std::size_t n = 0; n < m_state.size(); ++n) {
            if (m_state[n] == kAnimating) m_player[n]->ChangeParams(stop);
            for (SpriteLoopEffect* loop : m_parts[n]->m_loop)
                if (loop) loop->ChangeParams(stop);
        }
        return 0;
    }
    case 1: {
        if (!m_canvas[1]) return 2;
        // Without this the look at the first part below would read an empty list.
        if (count == 0) return 1;
        // The words name the canvases as they are now: when the first part's canvas-1 sprite
        // sits in canvas 0's list, the two have changed places.
        Canvas* home = m_offscreen[0] ? m_offscreen[0].get()
                                      : (m_target ? m_target->GetCanvas() : m_canvas[0]);
        const Drawable* second = ShownBy(*m_parts[0], 1);
        const bool swapped = home && second && second->List() == &home->Sprites();
        // m_show follows the sprites, not the places: after a swap, words 1 and 0 (show the first
        // canvas, hide the second) give m_show[0] = 0 and m_show[1] = 1.
        m_show[0] = (swapped ? params[2] : params[1]) != 0;
        m_show[1] = (swapped ? params[1] : params[2]) != 0;
        for (std::int32_t n = 0; n < count; ++n) {
            if (m_state[static_cast<std::size_t>(n)] != kFinished && m_parts[n]->m_enabled)
                ShowPart(n);
        }
        for (bool& repaint : m_repaintAll) repaint = true;
        return 0;
    }
    case 2: {
        // The index follows the order of the definition and counts looped and still parts too.
        const std::int32_t n = params[1];
        if (n < 0 || n >= count) return 1;
        // The flag is stored for a finished part as well, but its sprites stay hidden.
        m_parts[static_cast<std::size_t>(n)]->m_enabled = params[2] != 0;
        if (m_state[static_cast<std::size_t>(n)] != kFinished) ShowPart(n);
        return 0;
    }
    default: return 1;
    }
}

// One remaining loop or one looping player is enough. Still parts count only when the figure has
// nothing else, as in Step.
bool SpritePartsEffect::RunsUntilStopped() const {
    if (m_stopped) return false;
    if (m_stillOnly) return true;
    for (std::size_t n = 0; n < m_state.size(); ++n) {
        if (m_state[n] == kLooped && (m_parts[n]->m_loop[0] || m_parts[n]->m_loop[1])) return true;
        if (m_state[n] == kAnimating && m_player[n]->RunsUntilStopped()) return true;
    }
    return false;
}
