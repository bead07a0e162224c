#include "effects/objects/bg_panime_effect.h"

#include <algorithm>
#include <vector>

#include "effects/interfaces/effect_word_resolver.h"
#include "effects/motion/bounce.h"
#include "effects/motion/move_progress.h"
#include "framework/runtime/time_span.h"
#include "graphics/compose/math_tables.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/sprites/canvas.h"

namespace {

constexpr std::uint8_t kCacheBit = 1;
constexpr std::uint8_t kSnapshot = 2;

void PutWord(std::int32_t word, std::int32_t value) {
    if (void* out = EffectWords()->OutWord(static_cast<std::uint32_t>(word), sizeof(value)))
        *static_cast<std::int32_t*>(out) = value;
}

// Moves the canvas's source to (x, y), redrawing only when that changes anything.
void PlaceSource(Canvas* canvas, std::int32_t x, std::int32_t y) {
    Surface* source = nullptr;
    std::int32_t oldX = 0, oldY = 0;
    canvas->GetBackground(&source, &oldX, &oldY, nullptr, nullptr, nullptr);
    if (!source || (oldX == x && oldY == y)) return;
    canvas->SetSource(source, x, y, true);
}

// The effects that froze a canvas and have not given it back yet.
std::vector<BgPanimeEffect*>& FreezingEffects() {
    // Each effect takes itself out when it restores its canvas, in its destructor at the latest. held: leaves
    static std::vector<BgPanimeEffect*> effects;
    return effects;
}

}  // namespace

std::vector<EffectObject*> MoveFrozenSource(const Canvas* canvas, Surface* from, Surface* to) {
    std::vector<EffectObject*> moved;
    for (BgPanimeEffect* const effect : FreezingEffects()) {
        if (effect->m_canvas == canvas && effect->m_tookSource && effect->m_savedSource == from) {
            effect->m_savedSource = to;
            moved.push_back(effect);
        }
    }
    return moved;
}

BgPanimeEffect::~BgPanimeEffect() { RestoreCanvas(); }

BgPanimeEffect* BgPanimeEffect::FrozenOn(const Canvas* canvas) const {
    for (BgPanimeEffect* const other : FreezingEffects()) {
        if (other != this && other->m_canvas == canvas && (other->m_frozen || other->m_tookSource)) return other;
    }
    return nullptr;
}

std::int32_t XM_METHOD BgPanimeEffect::Setup(TaskScheduler* scheduler, ScreenBuffer* target,
                                             const std::int32_t* params) {
    // A duration the span refuses (a negative one would be read as weeks).
    if (!scheduler || !target || !params || !TimeSpan::FromWord(params[1])) return 1;
    Canvas* canvas = target->GetCanvas();
    if (!canvas) return 1;
    const char* text = EffectWords()->Text(static_cast<std::uint32_t>(params[0]));
    if (m_path.Parse(text, nullptr, canvas) != 0) return 2;
    RestoreCanvas();
    m_canvas = canvas;
    m_mode = 0;
    m_hideOverlay = params[4] != 0 ? 1 : 0;
    if (params[2] != kOffsetOnly) {
        if (params[3] != 0) {
            Image* view = canvas->Target();
            auto snapshot = std::make_unique<Image>();
            if (!view || snapshot->Create(view->Width(), view->Height(), view->Depth(), 0) != 0 ||
                canvas->Render(snapshot.get(), 0, 0, m_hideOverlay != 0) != 0) {
                m_canvas = nullptr;
                return 4;
            }
            m_snapshot = std::move(snapshot);
            m_mode = kSnapshot;
        }
        if (params[2] != 0) {
            if (m_cache.Take(canvas, 5, 5) != 0) {
                m_snapshot.reset();
                m_mode = 0;
                m_canvas = nullptr;
                return 5;
            }
            m_mode |= kCacheBit;
        }
    } else {
        m_hideOverlay = 0;
    }
    // Checked above: a length the span takes.
    const TimeSpan duration = *TimeSpan::FromWord(params[1]);
    if (duration.IsZero()) {
        ApplyEnd();
        return -1;
    }
    // The offset-only form never loops, whatever word 5 says.
    m_cursor.Start(duration, params[2] != kOffsetOnly && params[5] != 0);
    if (g_mathTables) g_mathTables->BuildFloatCosTable();
    if (scheduler->Add(this) != TaskScheduler::kAdded) {
        // A refused effect leaves the canvas alone, also when its holder finishes it later.
        m_cache.Release(false);
        m_snapshot.reset();
        m_mode = 0;
        m_canvas = nullptr;
        return 2;
    }
    if (m_mode >= kSnapshot) {
        // A canvas another of these effects froze already is taken over with what that one is
        // to give back: its lists as they were before either froze them and, when this one
        // takes the source too, the picture shown before its snapshot, which is the other's
        // own and goes with it. The other then gives back nothing of what was passed on.
        BgPanimeEffect* const earlier = FrozenOn(canvas);
        // A frozen page hides the lists its picture holds already: the end gives them back as
        // they were, never drawn a second time over their copy in that picture.
        m_spritesWereHidden = earlier ? earlier->m_spritesWereHidden : canvas->SpritesHidden();
        m_overlayWasHidden = earlier ? earlier->m_overlayWasHidden : canvas->OverlayHidden();
        if (earlier) {
            if (!m_hideOverlay && earlier->m_hideOverlay) canvas->SetHideOverlay(earlier->m_overlayWasHidden);
            earlier->m_frozen = false;
        }
        m_frozen = true;
        canvas->SetHideSprites(true);
        if (m_hideOverlay) canvas->SetHideOverlay(true);
        if (!(m_mode & kCacheBit)) {
            std::int32_t x = 0, y = 0;
            Surface* shown = nullptr;
            canvas->GetBackground(&shown, &x, &y, nullptr, nullptr, nullptr);
            if (earlier && earlier->m_tookSource && shown == earlier->m_snapshot.get()) {
                shown = earlier->m_savedSource;
                earlier->m_tookSource = false;
                earlier->m_savedSource = nullptr;
            }
            m_savedSource = shown;
            m_tookSource = true;
            // Put back at the end, so the effect must end before it goes.
            if (m_savedSource) EffectWords()->KeepSurface(m_savedSource);
            canvas->SetSource(m_snapshot.get(), 0, 0, true);
        }
        FreezingEffects().push_back(this);
        canvas->InvalidateAll();
    }
    // The cache shows the start position until the first step moves it.
    if (m_mode & kCacheBit) Show(m_path.Records()[0].a, m_path.Records()[0].b);
    if (params[6] != 0) OnCreated();
    return 0;
}

std::int32_t XM_METHOD BgPanimeEffect::Step(std::uint32_t word) {
    if (!m_canvas) return 1;
    const auto ignore = [](const MotionRecord&, MotionCursor&) {};
    const bool running = m_cursor.Step(m_path, TimePoint::FromClock(word), ignore, [this](std::int32_t key, double p) {
        const MotionRecord& from = m_path.Records()[m_cursor.StartRecord()];
        const MotionRecord& to = m_path.Records()[key];
        std::int32_t x = 0, y = 0;
        if (m_cursor.Spline()) m_path.SplinePoint(from, to, p, &x, &y);
        else m_path.LinearPoint(from, to, p, &x, &y);
        x = SaturateToInt32(std::int64_t{x} + MotionBounceOffset(to.bounceX, to.bounceBaseX, p));
        y = SaturateToInt32(std::int64_t{y} + MotionBounceOffset(to.bounceY, to.bounceBaseY, p));
        Show(x, y);
    });
    if (running) return 0;
    ApplyEnd();
    return 1;
}

void BgPanimeEffect::Show(std::int32_t x, std::int32_t y) {
    if (!(m_mode & kCacheBit)) {
        PlaceSource(m_canvas, x, y);
        return;
    }
    Surface* picture = m_snapshot.get();
    if (m_mode != (kSnapshot | kCacheBit))
        m_canvas->GetBackground(&picture, nullptr, nullptr, nullptr, nullptr, nullptr);
    DrawCache(picture, x, y);
}

void BgPanimeEffect::DrawCache(Surface* picture, std::int32_t x, std::int32_t y) {
    // The cache is read from the canvas at each draw: once it has gone, nothing is drawn.
    Image* cache = m_cache.Get();
    if (!cache || !picture) return;
    const std::int64_t width = cache->Width();
    const std::int64_t height = cache->Height();
    // The picture's (x, y) lands on the cache's top-left; what it does not cover is filled.
    const std::int64_t left = std::clamp<std::int64_t>(-std::int64_t{x}, 0, width);
    const std::int64_t top = std::clamp<std::int64_t>(-std::int64_t{y}, 0, height);
    const std::int64_t right = std::clamp<std::int64_t>(std::int64_t{picture->Width()} - x, 0, width);
    const std::int64_t bottom = std::clamp<std::int64_t>(std::int64_t{picture->Height()} - y, 0, height);
    const std::uint32_t fill = m_canvas->Colour();
    if (left >= right || top >= bottom) {
        cache->FillValue(fill, nullptr);
    } else {
        const auto l = static_cast<LONG>(left), t = static_cast<LONG>(top);
        const auto r = static_cast<LONG>(right), b = static_cast<LONG>(bottom);
        const auto w = static_cast<LONG>(width), h = static_cast<LONG>(height);
        const RECT bands[4] = {{0, 0, w, t}, {0, b, w, h}, {0, t, l, b}, {r, t, w, b}};
        for (const RECT& band : bands)
            if (band.left < band.right && band.top < band.bottom) cache->FillValue(fill, &band);
        const RECT from = {static_cast<LONG>(left + x), static_cast<LONG>(top + y),
                           static_cast<LONG>(right + x), static_cast<LONG>(bottom + y)};
        cache->Blit(picture, l, t, &from, false);
    }
    m_canvas->InvalidateAll();
}

void BgPanimeEffect::RestoreCanvas() {
    if (!m_canvas || m_mode == 0) return;
    // A duration of 0 ends before the lists were hidden or the source taken: what was never
    // taken is not given back, or the canvas would lose its source and draw a baked list twice.
    if (m_frozen) {
        m_canvas->SetHideSprites(m_spritesWereHidden);
        if (m_hideOverlay) m_canvas->SetHideOverlay(m_overlayWasHidden);
        m_frozen = false;
    }
    if (m_tookSource) {
        m_canvas->SetSource(m_savedSource, 0, 0, true);
        m_tookSource = false;
    }
    auto& freezing = FreezingEffects();
    freezing.erase(std::remove(freezing.begin(), freezing.end(), this), freezing.end());
    m_savedSource = nullptr;
    m_cache.Release(false);
    m_snapshot.reset();
    m_canvas->InvalidateAll();
    m_mode = 0;
}

void BgPanimeEffect::ApplyEnd() {
    if (!m_canvas) return;
    RestoreCanvas();
    const std::int32_t last = m_path.m_lastKeyRecord;
    if (last >= 0 && last < m_path.RecordCount()) {
        const MotionRecord& end = m_path.Records()[last];
        PlaceSource(m_canvas, end.a, end.b);
    }
}

std::int32_t XM_METHOD BgPanimeEffect::Control(const std::int32_t* arguments) {
    if (!m_path.Records() || !arguments) return 1;
    const std::int32_t last = m_path.m_lastKeyRecord;
    if (last < 0 || last >= m_path.RecordCount()) return 2;
    const MotionRecord& end = m_path.Records()[last];
    PutWord(arguments[0], end.a);
    PutWord(arguments[1], end.b);
    return 0;
}

std::int32_t XM_CDECL PanimeAssist(const std::int32_t* words) {
    if (!words) return -1;
    ScreenBuffer* buffer = EffectWords()->ScreenBufferOf(static_cast<std::uint32_t>(words[0]));
    Canvas* canvas = buffer ? buffer->GetCanvas() : nullptr;
    if (!canvas) return -1;
    const char* text = EffectWords()->Text(static_cast<std::uint32_t>(words[1]));
    std::int32_t x = 0, y = 0;
    const std::int32_t code = EvaluateMotionString(text, &x, &y, nullptr, canvas, nullptr, nullptr,
                                                   nullptr, nullptr, nullptr, nullptr);
    if (code != 0) return code;
    PlaceSource(canvas, x, y);
    PutWord(words[2], x);
    PutWord(words[3], y);
    return 0;
}
