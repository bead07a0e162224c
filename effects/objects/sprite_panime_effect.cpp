/*
 * Moves one sprite along a path of motion records, changing its position, opacity, zoom, rotation,
 * pivot and priority. The path comes from a text in Setup or ready made in SetupFromRecords; Start
 * then sets the cursor going and PrepareTransform readies the sprite's cache, which needs the
 * path's flags and the sprite in place first. Each Step lets the cursor walk the path: it hands
 * key records to Apply and the others to OtherRecord, and Complete sets the exact end state when
 * it stops. SpritePanimeAssist stands apart from the stepping: it sets the shared priorities or
 * applies a motion text to a sprite at once.
 */
#include "effects/objects/sprite_panime_effect.h"

#include <cmath>
#include <limits>

#include "effects/interfaces/effect_word_resolver.h"
#include "effects/motion/bounce.h"
#include "effects/motion/move_progress.h"
#include "effects/objects/subtractive_random.h"
#include "framework/runtime/time_span.h"
#include "graphics/compose/math_tables.h"
#include "graphics/sprites/sprite.h"
#include "graphics/sprites/sprite_list.h"

namespace {

// Shared by all effects of this kind. Start copies both values, so a later change reaches only
// effects started after it.
std::int32_t g_priorityA = 0;
std::int32_t g_priorityB = 0;

// From 200 to 100 at t = 0.25 gives -100 x 0.25 + 200 = 175. The subtraction is done in double, so
// a falling value needs no special case. The last cast keeps only the low byte, so t has to stay
// within 0 to 1 for the result to lie between the two ends.
std::uint8_t Between(std::uint8_t from, std::uint8_t to, double t) {
    return static_cast<std::uint8_t>(
        SaturateToInt32((static_cast<double>(to) - from) * t + from));
}

// Writes a result to the place the resolver finds for a script word. The size of T goes with the
// request, so the type named at the call must be the one the script expects; when no place is
// found, the value is dropped.
template <class T>
void Put(std::int32_t word, T value) {
    if (void* out = EffectWords()->OutWord(static_cast<std::uint32_t>(word), sizeof(T)))
        *static_cast<T*>(out) = value;
}

}  // namespace

std::int32_t SpritePanimePriorityA() { return g_priorityA; }
std::int32_t SpritePanimePriorityB() { return g_priorityB; }

void SpritePanimeEffect::Start(TimeSpan defaultDuration, bool loop) {
    m_cursor.Start(defaultDuration, loop);
    m_priorityA = g_priorityA;
    m_priorityB = g_priorityB;
    if (g_mathTables) g_mathTables->BuildFloatCosTable();
}

// Answers 4 when the sprite cannot get its cache, else 0. m_transform becomes 1 only after the
// cache is there, and Apply and Complete pass on zoom and rotation only while it is set. The pivot
// is set even for a path that uses neither.
std::int32_t SpritePanimeEffect::PrepareTransform() {
    m_transform = 0;
    m_sprite->SetPivot(-1, m_path.m_pivotX, m_path.m_pivotY);
    const double zoom = m_path.m_largestZoom;
    // Rotation is tested first because its cache is asked for with the largest zoom, so a path
    // using both goes this way.
    if (m_path.m_rotationUsed) {
        if (m_sprite->ReserveRotationCache(zoom) != 0) return 4;
    } else if (m_path.m_zoomUsed) {
        // A zoom from a script may be any size: a cache beyond the int32 range is refused
        // before anything is allocated.
        const double width = static_cast<double>(m_sprite->Width()) * zoom;
        const double height = static_cast<double>(m_sprite->Height()) * zoom;
        constexpr double kLimit = std::numeric_limits<std::int32_t>::max();
        // Written as a negated "<=" so that a NaN product is refused as well; a plain ">" would
        // let it reach the integer casts below.
        if (!(std::fabs(width) <= kLimit) || !(std::fabs(height) <= kLimit)) return 4;
        if (m_sprite->CreateCache(static_cast<std::int32_t>(width),
                                  static_cast<std::int32_t>(height)) != 0) {
            return 4;
        }
    } else {
        return 0;
    }
    m_transform = 1;
    return 0;
}

// Words: 0 the sprite, 1 the motion text, 2 the default duration in ms, 3 nonzero to loop, 4
// nonzero to call OnCreated. Answers 1 (no scheduler, words or sprite, or a bad duration), 2 (the
// text or its total length is refused), 3 (the scheduler refused it), 4 (no cache), -1 when a zero
// duration put the end state in place without scheduling, else 0.
std::int32_t XM_METHOD SpritePanimeEffect::Setup(TaskScheduler* scheduler, ScreenBuffer*,
                                                 const std::int32_t* params) {
    // A duration the span refuses (a negative one would be read as weeks).
    if (!scheduler || !params || !TimeSpan::FromWord(params[2])) return 1;
    Sprite* sprite = EffectWords()->ImageSprite(static_cast<std::uint32_t>(params[0]));
    if (!sprite) return 1;
    const char* text = EffectWords()->Text(static_cast<std::uint32_t>(params[1]));
    // Checked above: a length the span takes.
    const TimeSpan duration = *TimeSpan::FromWord(params[2]);
    m_path.m_defaultDuration = duration.Ms();
    // The moves are one length, their drawn lengths at their longest.
    if (m_path.Parse(text, sprite, nullptr) != 0 || !m_path.LongestRun(duration)) return 2;
    // Set only once the path is accepted; PrepareTransform and Complete both work through it.
    m_sprite = sprite;
    Start(duration, params[3] != 0);
    if (duration.IsZero()) {
        // The end state at once, with its zoom and rotation; the sprite renders those itself.
        m_transform = m_path.m_zoomUsed || m_path.m_rotationUsed;
        Complete();
        return -1;
    }
    if (std::int32_t code = PrepareTransform()) return code;
    if (scheduler->Add(this) != TaskScheduler::kAdded) return 3;
    if (params[4]) OnCreated();
    return 0;
}

// Takes over records built by the caller and adds nothing to a scheduler. The first record must be
// a key, as its zoom and rotation are the starting ones, and at least two records are needed.
// Answers 1 for refused input, 4 when the cache cannot be made, else 0.
std::int32_t SpritePanimeEffect::SetupFromRecords(Sprite* sprite,
                                                  std::unique_ptr<MotionRecord[]> records,
                                                  const PanimeRecordSetup& setup) {
    if (!sprite || !records || setup.count < 2 || records[0].kind != kMotionKey) return 1;
    const std::optional<TimeSpan> duration = TimeSpan::FromWord(static_cast<std::int32_t>(setup.defaultDuration));
    if (!duration) return 1;
    if (m_path.SetRecords(std::move(records), setup.count, setup.keyCount, setup.spline) != 0)
        return 1;
    // The moves are one length, their drawn lengths at their longest.
    if (!m_path.LongestRun(*duration)) return 1;
    // PrepareTransform reads these flags, the largest zoom and the pivot, so they are filled in
    // before it is called.
    m_path.m_zoomUsed = setup.zoomUsed ? 1 : 0;
    m_path.m_rotationUsed = setup.rotationUsed ? 1 : 0;
    m_path.m_largestZoom = setup.largestZoom;
    m_path.m_pivotX = m_path.m_finalPivotX = setup.pivotX;
    m_path.m_pivotY = m_path.m_finalPivotY = setup.pivotY;
    m_path.m_defaultDuration = setup.defaultDuration;
    m_sprite = sprite;
    // Unlike Setup, a zero duration does not jump to the end here: it becomes 1 ms and the path
    // still runs through the cursor.
    Start(duration->IsZero() ? TimeSpan::Of<1>() : *duration, setup.loop);
    if (std::int32_t code = PrepareTransform()) return code;
    // Gives the sprite its opening zoom and rotation before the first Step; position and opacity
    // wait for that step. A rotation of 1.5 is handed over as 768.
    if (m_transform) {
        const MotionRecord& first = m_path.Records()[0];
        m_sprite->SetRotationZoom(SaturateToInt32(first.rotation * 512.0), first.zoom);
    }
    return 0;
}

// Called by the cursor, through Step, for records that are not moves. Priorities come from the
// copies made in Start, and a sprite that is in no list keeps its priority.
void SpritePanimeEffect::OtherRecord(const MotionRecord& r, MotionCursor& cursor) {
    switch (r.kind) {
    case kMotionRandomDuration:
        if (SubtractiveRandom* random = EffectRandom()) {
            // Drawn even when the range is 0, so the random sequence moves on by one for each such
            // record. With a minimum of 500 and a range of 200, a draw of 1234 gives 1234 % 200 =
            // 34, so 534 ms; 700 itself is not reached.
            const std::uint32_t draw = random->Next();
            // "t500,499" gives a range of 0: the duration is then the minimum.
            const auto range = static_cast<std::uint32_t>(r.b);
            const std::uint32_t extra = range == 0 ? 0 : draw % range;
            // The parser bounded the range's ends: the draw is a span.
            if (const std::optional<TimeSpan> duration = TimeSpan::FromWord(static_cast<std::int32_t>(static_cast<std::uint32_t>(r.a) + extra)))
                cursor.SetDuration(*duration);
        }
        break;
    case kMotionPriorityA:
        if (SpriteList* list = m_sprite->List())
            list->SetPriority(m_sprite, static_cast<std::uint32_t>(m_priorityA), false);
        break;
    case kMotionPriorityB:
        if (SpriteList* list = m_sprite->List())
            list->SetPriorityAfterEquals(m_sprite, static_cast<std::uint32_t>(m_priorityB), false);
        break;
    case kMotionPivot: m_sprite->SetPivot(-1, r.a, r.b); break;
    default: break;
    }
}

// Answers 0 while the path runs and 1 when it has ended or there is no sprite. Complete follows
// the cursor's last step, so the sprite lands on the final key exactly, whatever t was applied
// last.
std::int32_t XM_METHOD SpritePanimeEffect::Step(std::uint32_t now) {
    if (!m_sprite) return 1;
    const bool running = m_cursor.Step(
        m_path, TimePoint::FromClock(now), [this](const MotionRecord& r, MotionCursor& cursor) { OtherRecord(r, cursor); },
        [this](std::int32_t key, double t) { Apply(key, t); });
    if (running) return 0;
    Complete();
    return 1;
}

// Places the sprite at fraction t between the cursor's start record and the given one. An index
// outside the path changes nothing.
void XM_METHOD SpritePanimeEffect::Apply(std::int32_t record, double t) {
    const MotionRecord* records = m_path.Records();
    if (!m_sprite || !records || record < 0 || record >= m_path.RecordCount()) return;
    const MotionRecord& from = records[m_cursor.StartRecord()];
    const MotionRecord& to = records[record];
    std::int32_t x = 0, y = 0;
    if (m_cursor.Spline()) m_path.SplinePoint(from, to, t, &x, &y);
    else m_path.LinearPoint(from, to, t, &x, &y);
    // The bounce of the record being approached is added on top of the path's point. The sum is
    // made in 64 bits and then limited, so extreme coordinates stop at the int32 ends and do not
    // wrap.
    x = SaturateToInt32(std::int64_t{x} + MotionBounceOffset(to.bounceX, to.bounceBaseX, t));
    y = SaturateToInt32(std::int64_t{y} + MotionBounceOffset(to.bounceY, to.bounceBaseY, t));
    m_sprite->SetPosition(x, y);
    m_sprite->SetAlpha(Between(from.byte, to.byte, t));
    if (m_transform) {
        // Zoom and rotation run straight between the records even on a spline path: from 1.0 to
        // 2.0 at t = 0.25 gives a zoom of 1.25.
        const double zoom = from.zoom + (to.zoom - from.zoom) * t;
        const double rotation = from.rotation + (to.rotation - from.rotation) * t;
        m_sprite->SetRotationZoom(SaturateToInt32(rotation * 512.0), zoom);
    }
}

// Used by Step at the end and by Setup for a zero duration. It reads the last key record directly
// and does not need the cursor. A path without a valid last key leaves the sprite as it is.
void XM_METHOD SpritePanimeEffect::Complete() {
    const MotionRecord* records = m_path.Records();
    const std::int32_t last = m_path.m_lastKeyRecord;
    if (!m_sprite || !records || last < 0 || last >= m_path.RecordCount()) return;
    if (SpriteList* list = m_sprite->List()) {
        // 1 picks priority A and 2 priority B, the latter placed after sprites of equal priority;
        // other values leave the order alone.
        if (m_path.m_finalPriority == 1)
            list->SetPriority(m_sprite, static_cast<std::uint32_t>(m_priorityA), false);
        else if (m_path.m_finalPriority == 2)
            list->SetPriorityAfterEquals(m_sprite, static_cast<std::uint32_t>(m_priorityB), false);
    }
    const MotionRecord& end = records[last];
    m_sprite->SetPosition(end.a, end.b);
    m_sprite->SetAlpha(end.byte);
    if (m_transform) {
        // The final pivot may differ from the opening one, so it is set before the closing
        // rotation and zoom.
        m_sprite->SetPivot(-1, m_path.m_finalPivotX, m_path.m_finalPivotY);
        m_sprite->SetRotationZoom(SaturateToInt32(end.rotation * 512.0), end.zoom);
    }
}

// Word 0 must be 0, which stops the looping; other words answer 1 and change nothing.
std::int32_t XM_METHOD SpritePanimeEffect::ChangeParams(const std::int32_t* params) {
    if (!params || params[0] != 0) return 1;
    m_cursor.StopLooping();
    return 0;
}

// Reports where the path will end, not where the sprite is now. The arguments name nine places to
// write to; zoom, rotation and the transform flag go out as floats, the rest as integers.
std::int32_t XM_METHOD SpritePanimeEffect::Control(const std::int32_t* arguments) {
    const MotionRecord* records = m_path.Records();
    if (!records || !arguments) return 1;
    const std::int32_t last = m_path.m_lastKeyRecord;
    const bool final = last >= 0 && last < m_path.RecordCount();
    const MotionRecord* end = final ? &records[last] : nullptr;
    Put<std::int32_t>(arguments[0], end ? end->a : 0);
    Put<std::int32_t>(arguments[1], end ? end->b : 0);
    // With no final key the opacity is -1, which no real opacity can be, while position, zoom and
    // rotation are 0.
    Put<std::int32_t>(arguments[2], end ? end->byte : -1);
    Put<std::int32_t>(arguments[3], m_path.m_finalPriority);
    Put<float>(arguments[4], static_cast<float>(end ? end->zoom : 0.0));
    Put<float>(arguments[5], static_cast<float>(end ? end->rotation : 0.0));
    Put<std::int32_t>(arguments[6], m_path.m_finalPivotX);
    Put<std::int32_t>(arguments[7], m_path.m_finalPivotY);
    Put<float>(arguments[8], m_transform ? 1.0f : 0.0f);
    return 0;
}

// Word 0 of 0 stores the two priorities for effects started later. Otherwise word 1 names a sprite
// and word 2 a motion text, whose result is applied at once and written to the places named by
// words 3 to 10. A text that fails returns its code before the sprite or those places are touched.
std::int32_t XM_CDECL SpritePanimeAssist(const std::int32_t* words) {
    if (!words) return 1;
    if (words[0] == 0) {
        g_priorityA = words[1];
        g_priorityB = words[2];
        return 0;
    }
    Sprite* sprite = EffectWords()->ImageSprite(static_cast<std::uint32_t>(words[1]));
    if (!sprite) return 1;
    const char* text = EffectWords()->Text(static_cast<std::uint32_t>(words[2]));
    std::int32_t x = 0, y = 0, pivotX = 0, pivotY = 0;
    std::uint8_t opacity = 0, priority = 0;
    double zoom = 0.0, rotation = 0.0;
    const std::int32_t code = EvaluateMotionString(text, &x, &y, sprite, nullptr, &opacity,
                                                   &priority, &zoom, &rotation, &pivotX, &pivotY);
    if (code != 0) return code;
    sprite->SetPosition(x, y);
    sprite->SetAlpha(opacity);
    // When both are 0 the sprite's pivot, zoom and rotation stay as they are. A rotation with a
    // zoom of 0 keeps the sprite's present zoom, so it does not shrink to nothing.
    if (zoom != 0.0 || rotation != 0.0) {
        sprite->SetPivot(-1, pivotX, pivotY);
        sprite->SetRotationZoom(SaturateToInt32(rotation * 512.0),
                                zoom == 0.0 ? sprite->Zoom() : zoom);
    }
    Put<std::int32_t>(words[3], sprite->X());
    Put<std::int32_t>(words[4], sprite->Y());
    Put<std::int32_t>(words[5], opacity);
    Put<std::int32_t>(words[6], priority);
    Put<float>(words[7], static_cast<float>(zoom));
    Put<float>(words[8], static_cast<float>(rotation));
    Put<std::int32_t>(words[9], pivotX);
    Put<std::int32_t>(words[10], pivotY);
    return 0;
}
