/*
 * Moves a drawable through a row of points over time, changing its position, size or angle and
 * zoom together with its opacity. Points are filled in first, by text or by words, from slot 1 on;
 * a start call then puts the target's present state in slot 0 and hands over to Launch, which
 * checks the total time and adds the task to the scheduler. From there Step turns the clock into a
 * segment and a fraction, which the derived class's ApplyAt interpolates and its Place writes to
 * the target. The end state goes through ApplyFinal, whether the motion runs out, is finished
 * early or has no length.
 */
#include "effects/motion/motion_tasks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "effects/motion/easing.h"
#include "effects/motion/motion_path.h"
#include "framework/files/shift_jis.h"
#include "framework/util/arg_tokenizer.h"
#include "framework/util/kind_taken.h"
#include "framework/util/lookup_report.h"
#include "graphics/device/device_drawable.h"
#include "graphics/device/primitive_sprites.h"
#include "graphics/sprites/canvas.h"
#include "graphics/sprites/sprite.h"
#include "graphics/sprites/sprite_list.h"
#include "graphics/surfaces/screen_core.h"

namespace {

// Keeps the arrays' byte sizes (16 and 1 per point) well inside the address space.
constexpr std::int32_t kMostPoints = 0x00FFFFFF;

// The number of "(" in the text; a lead byte takes the byte after it along, unless that is the
// terminator.
std::int32_t CountGroups(const char* text) {
    std::int32_t count = 0;
    for (const char* p = text; *p; ++p) {
        if (IsShiftJisLeadByte(static_cast<unsigned char>(*p))) {
            // A lead byte right before the terminator ends the count here; skipping two bytes
            // would carry the loop past the end of the text.
            if (p[1] == 0) break;
            ++p;
        } else if (*p == '(') {
            ++count;
        }
    }
    return count;
}

// Natural cubic spline over uniform knots: sigma_0 = sigma_m = 0.
std::vector<double> SplineSigmas(const std::vector<double>& p) {
    // Solves sigma[i-1] + 4 sigma[i] + sigma[i+1] = second difference of p, by one forward
    // elimination and one back substitution. p must hold at least one value, or the size wraps.
    // Two points give all zeros, which is a straight line. For 0, 10, 0 the second difference is
    // -20 and the diagonal 4, so sigma is 0, -5, 0.
    const std::size_t m = p.size() - 1;
    std::vector<double> sigma(p.size(), 0.0);
    if (m < 2) return sigma;
    std::vector<double> diagonal(m), rhs(m);
    for (std::size_t i = 1; i < m; ++i) {
        rhs[i] = p[i + 1] - 2.0 * p[i] + p[i - 1];
        diagonal[i] = i == 1 ? 4.0 : 4.0 - 1.0 / diagonal[i - 1];
        if (i > 1) rhs[i] -= rhs[i - 1] / diagonal[i - 1];
    }
    // Runs downwards because each sigma needs the one above it; the first round reads sigma[m],
    // which stays 0 as the end condition.
    for (std::size_t i = m - 1; i >= 1; --i) sigma[i] = (rhs[i] - sigma[i + 1]) / diagonal[i];
    return sigma;
}

std::uint8_t TopByte(std::uint32_t colour) { return static_cast<std::uint8_t>(colour >> 24); }

}  // namespace

MotionTask::MotionTask(TimeSpan segmentTime, TimeSpan startDelay, bool showDuring,
                       double exponent, bool loop, std::uint8_t busyMode)
    : m_busyMode(busyMode), m_segmentTime(segmentTime), m_startDelay(startDelay),
      m_exponent(exponent), m_showDuring(showDuring ? 1 : 0), m_loop(loop ? 1 : 0) {}

// Mode 2 means Launch has run the begin hook, so the end hook answers it here. The busy state thus
// lasts until the task is destroyed, not just until the motion stops.
MotionTask::~MotionTask() {
    if (m_busyMode == 2 && g_effectEndHook) g_effectEndHook();
}

// Makes room for the given points plus slot 0, which the start call fills: 3 given points make 4
// slots, so 8 doubles and 4 bytes. Both arrays are built aside and swapped in, so when memory runs
// out the old points and their count still match.
bool MotionTask::Allocate(std::int32_t given) {
    if (given < 1 || given > kMostPoints) return false;
    try {
        std::vector<double> points(2 * static_cast<std::size_t>(given + 1), 0.0);
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(given + 1), 0);
        m_points.swap(points);
        m_bytes.swap(bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_pointCount = given + 1;
    return true;
}

// Reads one triple of numbers for each "(" in the text: two coordinates, the second a real if
// asked, and an opacity. Gives -1 while running, since Step reads these arrays, 1 for no text, and
// 2 for too few groups or no memory. The minimum counts given points, without slot 0.
std::int32_t MotionTask::ParseGroups(const char* text, std::int32_t minimum, bool realSecond) {
    if (m_running) return -1;
    if (!text) return 1;
    const std::int32_t count = CountGroups(text);
    if (count == 0 || count < minimum) return 2;
    if (!Allocate(count)) return 2;
    ArgTokenizer tokens(text);
    std::int32_t value = 0;
    double real = 0.0;
    for (std::int32_t i = 1; i <= count; ++i) {
        tokens.SkipSeparators();
        tokens.ReadInteger(&value);
        m_points[2 * i] = value;
        tokens.SkipSeparators();
        if (realSecond) {
            char word[32];
            const char* at = tokens.Cursor();
            if (tokens.ReadWord(word, sizeof(word)) == 0) {
                char* end = nullptr;
                const double read = std::strtod(word, &end);
                // A word that doesn't begin with a number leaves real alone, so the group takes
                // the second value of the group before it, or 0 in the first group.
                if (end != word) real = read;
            } else {
                // A word that ReadWord refuses is stepped over from its beginning, so that the
                // opacity is still read from the place after it.
                tokens.SetCursor(at);
                tokens.SkipWord();
            }
            m_points[2 * i + 1] = real;
        } else {
            tokens.ReadInteger(&value);
            m_points[2 * i + 1] = value;
        }
        tokens.SkipSeparators();
        tokens.ReadInteger(&value);
        // Keeps the low 8 bits rather than clamping: 256 becomes 0 and 300 becomes 44.
        m_bytes[i] = static_cast<std::uint8_t>(value);
    }
    return 0;
}

// words holds three numbers per point (first, second, opacity), so 3 * count in all. Point i sits
// one slot later than in the input, because slot 0 belongs to the target's state at the start.
std::int32_t MotionTask::SetWordPoints(std::int32_t count, const std::int32_t* words,
                                       std::int32_t minimum) {
    if (m_running) return -1;
    if (!words || count < 1 || count < minimum || !Allocate(count)) return 1;
    for (std::int32_t i = 1; i <= count; ++i) {
        m_points[2 * i] = words[3 * (i - 1)];
        m_points[2 * i + 1] = words[3 * (i - 1) + 1];
        m_bytes[i] = static_cast<std::uint8_t>(words[3 * (i - 1) + 2]);
    }
    return 0;
}

// True when the sprite's list is the very list its canvas holds as its own, compared by address. A
// sprite in no list, or in a list without a canvas, gives false.
bool MotionTask::InMainList(Drawable* sprite) {
    SpriteList* list = sprite->List();
    Canvas* canvas = list ? list->GetCanvas() : nullptr;
    return canvas && &canvas->Sprites() == list;
}

// The last step of each start call; slot 0 must be filled by now, because Prepare may read it.
// Gives 0 when running, -2 when a zero segment time put the target at its end state at once
// without the scheduler, 1 for too long a run and 2 when the scheduler refuses the task. Step
// divides by the segment time, so a zero must not get beyond this test.
std::int32_t MotionTask::Launch(TaskScheduler* scheduler) {
    if (m_segmentTime.IsZero()) {
        ApplyFinal();
        return -2;
    }
    // The start delay and every segment of the motion together: past the longest span the motion
    // is refused, as a length of its own would be.
    const std::optional<TimeSpan> segments = m_segmentTime.Times(static_cast<std::uint32_t>(m_pointCount - 1));
    if (!segments) return 1;
    const std::optional<SpanInParts<2>> run = SpanInParts<2>::Of({m_startDelay, *segments});
    if (!run) return 1;
    // Part 0 is the delay and part 1 all segments together; Step relies on this order. With 4
    // points, 1000 ms segments and a 500 ms delay the parts are 500 and 3000.
    m_run = *run;
    m_delayLeft = m_startDelay.IsZero() ? 0 : 1;
    m_first = 1;
    Prepare();
    if (scheduler->Add(this) != TaskScheduler::kAdded) return 2;
    m_running = 1;
    // Runs after the scheduler has accepted the task, so a refused one leaves no begin without an
    // end. Moving the mode to 2 also keeps a second start from running the hook again.
    if (!m_loop && m_busyMode == 1 && g_effectBeginHook) {
        g_effectBeginHook();
        m_busyMode = 2;
    }
    return 0;
}

// Places the last point before hiding the target, then clears the running flag, which lets the
// points be replaced and the motion started again.
void MotionTask::ApplyFinal() {
    ApplyLast();
    if (m_showDuring) ShowTarget(false);
    m_running = 0;
}

std::uint8_t MotionTask::OpacityAt(std::int32_t s, double f) const {
    const double from = m_bytes[s];
    return static_cast<std::uint8_t>(m_bytes[s] + SaturateToInt32((m_bytes[s + 1] - from) * f));
}

// Returns 0 while the motion goes on and 1 once it has ended. Time counts from the first call, not
// from Launch, so a wait before the first step costs the motion nothing.
std::int32_t XM_METHOD MotionTask::Step(std::uint32_t word) {
    const TimePoint now = TimePoint::FromClock(word);
    if (m_first) {
        m_startTime = now;
        m_first = 0;
    }
    if (m_delayLeft) {
        if (!now.Since(m_startTime).Reached(m_run.Part(0))) return 0;
        // The motion's clock restarts at this step, not at the exact end of the delay: with a 500
        // ms delay and a step at 510, the motion begins at 510. The code below then runs with
        // nothing elapsed and places the target in the same step.
        m_startTime = now;
        m_delayLeft = 0;
        if (m_showDuring) ShowTarget(true);
    }
    Elapsed elapsed = now.Since(m_startTime);
    const TimeSpan totalTime = m_run.Part(1);
    if (elapsed.Reached(totalTime)) {
        if (!m_loop) {
            ApplyFinal();
            return 1;
        }
        // A loop begins again from slot 0 without repeating the delay, and the overshoot is
        // dropped: a step at 3020 of 3000 ms restarts at 0, not at 20.
        m_startTime = now;
        elapsed = Elapsed::None();
    }
    // The eased time along the motion, in whole ms of its (checked) segments.
    const double total = totalTime.Ms();
    const auto t = static_cast<std::uint32_t>(
        std::trunc(total * EaseFraction(elapsed.Part(totalTime), m_exponent)));
    const std::uint32_t segment = m_segmentTime.Ms();
    // With three 1000 ms segments and an eased fraction of 0.5, t is 1500, so s is 1 and f is 0.5:
    // halfway from point 1 to point 2.
    std::int32_t s = static_cast<std::int32_t>(t / segment);
    double f = static_cast<double>(t % segment) / segment;
    // At a fraction of 1, t is 3000 and s would be 3, the last point, which has none after it to
    // interpolate towards. The end of segment 2 is the same place.
    if (s >= m_pointCount - 1) {  // only at the very end of an eased motion
        s = m_pointCount - 2;
        f = 1.0;
    }
    ApplyAt(s, f);
    return 0;
}

void XM_METHOD MotionTask::Finish() {
    if (m_running) ApplyFinal();
}

// Pauses can nest; the time is noted for the outermost one alone, and before the base class counts
// it.
void XM_METHOD MotionTask::Pause(std::uint32_t now) {
    if (PauseCount() == 0) m_pausedAt = TimePoint::FromClock(now);
    ScheduledTask::Pause(now);
}

void XM_METHOD MotionTask::Resume(std::uint32_t now) {
    // When the last pause ends, the start moves forward by the paused time: started at 1000,
    // paused at 1500 and resumed at 4500, it becomes 4000, so 500 ms have still elapsed. The same
    // shift serves a pause within the delay.
    if (PauseCount() == 1) m_startTime = m_startTime.After(TimePoint::FromClock(now).Since(m_pausedAt));
    ScheduledTask::Resume(now);
}

// PathMotion

PathMotion::PathMotion(TimeSpan segmentTime, TimeSpan startDelay, bool showDuring,
                       double exponent, std::uint8_t mode, bool spline, bool loop,
                       std::uint8_t busyMode)
    : WithDeletingDestructor(segmentTime, startDelay, showDuring, exponent, loop, busyMode),
      m_mode(mode), m_spline(spline ? 1 : 0) {}

// Adding the flag works because the kind for a sprite in its canvas's own list is the number right
// after kPathMotionOnSprite.
std::int32_t XM_METHOD PathMotion::Kind() {
    return m_object ? kPathMotionOnObject : kPathMotionOnSprite + m_mainListFlag;
}

// A spline asks for two given points, three with slot 0; with fewer the curve would be a straight
// line.
std::int32_t PathMotion::Parse(const char* text) {
    return ParseGroups(text, m_spline ? 2 : 1, false);
}

std::int32_t PathMotion::SetPoints(std::int32_t count, const std::int32_t* words) {
    return SetWordPoints(count, words, m_spline ? 2 : 1);
}

std::int32_t PathMotion::StartOnObject(TaskScheduler* scheduler, DeviceDrawable* object) {
    if (m_running) return -1;
    if (!scheduler || !object || m_pointCount < 2) return 1;
    const DeviceDrawableKind kind = object->Kind();
    if (!lookup_report::KindOf(object, kind != kDrawableRenderStateBlock && kind != kDrawableTextureStageBlock)) return 2;
    m_object = object;
    m_sprite = nullptr;
    // Relies on the order of the kinds: those from the textured quad upwards are treated as having
    // a colour. For the others Place sets the position alone.
    m_applyAlpha = kind >= kDrawableTexturedQuad ? 1 : 0;
    // The colour word of quads, rectangles and triangles is their vertices' diffuse colour.
    switch (kind) {
    case kDrawableTexturedQuad:
    case kDrawableTexturedQuadEx:
        m_bytes[0] = TopByte(static_cast<TexturedQuadSprite*>(object)->Vertices()[0].diffuse);
        break;
    case kDrawableColourRect:
        m_bytes[0] = TopByte(static_cast<ColourRectSprite*>(object)->Vertices()[0].diffuse);
        break;
    case kDrawablePolygon:
    case kDrawableTriangle: {
        auto* shape = static_cast<ScaledShape*>(object);
        m_bytes[0] = shape->Count() > 0 && shape->Vertices() ? TopByte(shape->Vertices()[0].diffuse) : 0;
        break;
    }
    default:
        break;
    }
    m_points[0] = object->GetX();
    m_points[1] = object->GetY();
    return Launch(scheduler);
}

std::int32_t PathMotion::StartOnSprite(TaskScheduler* scheduler, Drawable* sprite) {
    if (m_running) return -1;
    if (!scheduler || !sprite || m_pointCount < 2) return 1;
    // Mode 2 casts to Sprite to scroll its source, so it accepts kind 0 and nothing else.
    if (!lookup_report::KindOf(sprite, m_mode != 2 || sprite->Kind() == 0)) return 2;
    m_sprite = sprite;
    m_object = nullptr;
    m_mainListFlag = InMainList(sprite) ? 1 : 0;
    m_applyAlpha = 1;
    m_bytes[0] = sprite->Alpha();
    if (m_mode == 2) {
        // In mode 2 the points are offsets into the source image, so the path starts from the
        // present offset instead of the position on screen.
        const POINT offset = static_cast<Sprite*>(sprite)->SourceOffset();
        m_points[0] = offset.x;
        m_points[1] = offset.y;
    } else {
        m_points[0] = sprite->X();
        m_points[1] = sprite->Y();
    }
    return Launch(scheduler);
}

// Empty spline arrays tell ApplyAt to go straight, so those of an earlier start are cleared first.
// Mode 0 changes opacity alone and needs no curve.
void XM_METHOD PathMotion::Prepare() {
    m_splineX.clear();
    m_splineY.clear();
    if (!m_spline || m_mode == 0) return;
    std::vector<double> xs(m_pointCount), ys(m_pointCount);
    for (std::int32_t i = 0; i < m_pointCount; ++i) {
        xs[i] = First(i);
        ys[i] = Second(i);
    }
    m_splineX = SplineSigmas(xs);
    m_splineY = SplineSigmas(ys);
}

// For a sprite, mode 1 moves it and mode 2 scrolls its source; for a device object any mode but 0
// moves it. Mode 0 leaves the place alone and fades.
void PathMotion::Place(double x, double y, std::uint8_t opacity) {
    const std::int32_t ix = SaturateToInt32(x), iy = SaturateToInt32(y);
    if (m_object) {
        if (m_mode != 0) m_object->SetPosition(ix, iy);
        if (!m_applyAlpha) return;
        switch (m_object->Kind()) {
        case kDrawableTexturedQuad:
        case kDrawableTexturedQuadEx:
            static_cast<TexturedQuadSprite*>(m_object)->SetAlphaAll(opacity);
            break;
        case kDrawableColourRect:
            static_cast<ColourRectSprite*>(m_object)->SetAlphaAll(opacity);
            break;
        case kDrawablePolygon:
        case kDrawableTriangle:
            static_cast<ScaledShape*>(m_object)->SetAlphaAll(opacity);
            break;
        default:
            break;
        }
        return;
    }
    if (m_mode == 1) m_sprite->SetPosition(ix, iy);
    if (m_mode == 2) static_cast<Sprite*>(m_sprite)->ScrollSource(ix, iy);
    if (m_applyAlpha) m_sprite->SetAlpha(opacity);
}

void XM_METHOD PathMotion::ApplyAt(std::int32_t s, double f) {
    double x, y;
    if (!m_splineX.empty()) {
        // The cubic meets both points: f = 0 gives p0, and at f = 1 the sigma terms cancel and
        // leave p1. For the points 0, 10, 0 with sigma 0, -5, 0, the middle of the first segment
        // is 0.5 * 15 - 5 * 0.125 = 6.875, where a straight line gives 5.
        auto along = [f](double p0, double p1, const std::vector<double>& sigma, std::int32_t k) {
            return p0 + f * (p1 - p0 - (2.0 * sigma[k] + sigma[k + 1])) + 3.0 * sigma[k] * f * f +
                   (sigma[k + 1] - sigma[k]) * f * f * f;
        };
        x = along(First(s), First(s + 1), m_splineX, s);
        y = along(Second(s), Second(s + 1), m_splineY, s);
    } else {
        x = First(s) + (First(s + 1) - First(s)) * f;
        y = Second(s) + (Second(s + 1) - Second(s)) * f;
    }
    Place(x, y, OpacityAt(s, f));
}

void XM_METHOD PathMotion::ApplyLast() {
    const std::int32_t last = m_pointCount - 1;
    if (last < 0 || (!m_object && !m_sprite)) return;
    Place(First(last), Second(last), Byte(last));
}

void XM_METHOD PathMotion::ShowTarget(bool visible) {
    if (m_object) m_object->SetEnabled(visible);
    else if (m_sprite) m_sprite->SetVisible(visible ? 1 : 0);
}

// TrackMotion

TrackMotion::TrackMotion(TimeSpan segmentTime, TimeSpan startDelay, bool showDuring,
                         double exponent, std::uint8_t horizontalAnchor,
                         std::uint8_t verticalAnchor, bool fixedBase, bool applyAlpha, bool loop,
                         std::uint8_t busyMode)
    : WithDeletingDestructor(segmentTime, startDelay, showDuring, exponent, loop, busyMode),
      m_horizontalAnchor(horizontalAnchor), m_verticalAnchor(verticalAnchor),
      m_applyAlpha(applyAlpha ? 1 : 0), m_fixedBase(fixedBase ? 1 : 0) {}

std::int32_t XM_METHOD TrackMotion::Kind() {
    return kTrackMotionOnSprite + m_mainListFlag;
}

std::int32_t TrackMotion::Parse(const char* text) { return ParseGroups(text, 1, false); }

std::int32_t TrackMotion::SetPoints(std::int32_t count, const std::int32_t* words) {
    return SetWordPoints(count, words, 1);
}

// Here the points are widths and heights, with the present size in slot 0. The start position is
// kept for Place, and the offsets are zeroed because nothing has been added to the position yet.
std::int32_t TrackMotion::Start(TaskScheduler* scheduler, Drawable* sprite) {
    if (m_running) return -1;
    if (!scheduler || !sprite || m_pointCount < 2) return 1;
    m_sprite = sprite;
    m_mainListFlag = InMainList(sprite) ? 1 : 0;
    const RECT& bounds = sprite->BoundsRef();
    // Widened before subtracting, so that bounds far apart can't overflow an int32.
    m_points[0] = static_cast<double>(bounds.right) - bounds.left;
    m_points[1] = static_cast<double>(bounds.bottom) - bounds.top;
    m_bytes[0] = sprite->Alpha();
    m_startX = sprite->X();
    m_startY = sprite->Y();
    m_offsetX = m_offsetY = 0;
    m_largestWidth = m_largestHeight = 0;
    for (std::int32_t i = 0; i < m_pointCount; ++i) {
        m_largestWidth = std::max(m_largestWidth, SaturateToInt32(First(i)));
        m_largestHeight = std::max(m_largestHeight, SaturateToInt32(Second(i)));
    }
    // An image sprite gets a cache for the largest width and the largest height of all points,
    // which may come from different points. A motion without length skips this, as Launch takes it
    // to its last size at once.
    if (lookup_report::KindTaken(sprite, sprite->Kind()) == 0 && !m_segmentTime.IsZero() &&
        static_cast<Sprite*>(sprite)->CreateCache(m_largestWidth, m_largestHeight) != 0) {
        return 2;
    }
    return Launch(scheduler);
}

// Sets the size and shifts the sprite so that the anchored side stays put. From width 100 to 60
// the change is 40: anchor 1 shifts by 20 and keeps the centre, anchor 2 shifts by 40 and keeps
// the right or bottom edge, any other value shifts nothing.
void TrackMotion::Place(std::int32_t w, std::int32_t h, std::uint8_t opacity) {
    auto offset = [](std::uint8_t anchor, double first, std::int32_t now) -> std::int32_t {
        const std::int64_t change = std::int64_t{SaturateToInt32(first)} - now;
        if (anchor == 1) return SaturateToInt32(change >> 1);
        if (anchor == 2) return SaturateToInt32(change);
        return 0;
    };
    const std::int32_t dx = offset(m_horizontalAnchor, First(0), w);
    const std::int32_t dy = offset(m_verticalAnchor, Second(0), h);
    std::int64_t baseX = m_startX, baseY = m_startY;
    if (!m_fixedBase) {
        // Without a fixed base, the shift of the last call is taken off the sprite's present
        // position, so moves made by others meanwhile are kept: at 80 with a last shift of 20 the
        // base is 60. This must come before the offsets are overwritten below.
        baseX = std::int64_t{m_sprite->X()} - m_offsetX;
        baseY = std::int64_t{m_sprite->Y()} - m_offsetY;
    }
    m_offsetX = dx;
    m_offsetY = dy;
    m_sprite->SetSizeAndPosition(w, h, SaturateToInt32(baseX + dx), SaturateToInt32(baseY + dy));
    if (m_applyAlpha) m_sprite->SetAlpha(opacity);
}

void XM_METHOD TrackMotion::ApplyAt(std::int32_t s, double f) {
    Place(SaturateToInt32(First(s) + (First(s + 1) - First(s)) * f),
          SaturateToInt32(Second(s) + (Second(s + 1) - Second(s)) * f), OpacityAt(s, f));
}

void XM_METHOD TrackMotion::ApplyLast() {
    const std::int32_t last = m_pointCount - 1;
    if (last < 0 || !m_sprite) return;
    Place(SaturateToInt32(First(last)), SaturateToInt32(Second(last)), Byte(last));
}

void XM_METHOD TrackMotion::ShowTarget(bool visible) {
    if (m_sprite) m_sprite->SetVisible(visible ? 1 : 0);
}

// ValueMotion

ValueMotion::ValueMotion(TimeSpan segmentTime, TimeSpan startDelay, bool showDuring,
                         double exponent, bool zoomFlag, bool applyAlpha, bool loop,
                         std::uint8_t busyMode)
    : WithDeletingDestructor(segmentTime, startDelay, showDuring, exponent, loop, busyMode),
      m_zoomFlag(zoomFlag ? 1 : 0), m_applyAlpha(applyAlpha ? 1 : 0) {}

std::int32_t XM_METHOD ValueMotion::Kind() {
    return kValueMotionOnSprite + m_mainListFlag;
}

// Reads the second number as a real, so a zoom such as 1.5 keeps its fraction.
std::int32_t ValueMotion::Parse(const char* text) { return ParseGroups(text, 1, true); }

std::int32_t ValueMotion::Start(TaskScheduler* scheduler, Drawable* sprite) {
    if (m_running) return -1;
    if (!scheduler || !sprite || m_pointCount < 2) return 1;
    // Angle and zoom belong to Sprite, so any kind but 0 is refused before the cast.
    if (!lookup_report::KindOf(sprite, sprite->Kind() == 0)) return 2;
    auto* image = static_cast<Sprite*>(sprite);
    m_sprite = sprite;
    m_mainListFlag = InMainList(sprite) ? 1 : 0;
    m_points[0] = image->Angle();
    m_points[1] = image->Zoom();
    m_bytes[0] = sprite->Alpha();
    // The rotation cache is reserved for the largest zoom the motion reaches. Without the zoom
    // flag that is the present zoom, since the given zooms are then ignored.
    double zoom = Second(0);
    if (m_zoomFlag) {
        for (std::int32_t i = 1; i < m_pointCount; ++i) zoom = std::max(zoom, Second(i));
    }
    if (!m_segmentTime.IsZero() && image->ReserveRotationCache(zoom) != 0) return 2;
    return Launch(scheduler);
}

void ValueMotion::Place(std::int32_t angle, double zoom, std::uint8_t opacity) {
    static_cast<Sprite*>(m_sprite)->SetRotationZoom(angle, zoom);
    if (m_applyAlpha) m_sprite->SetAlpha(opacity);
}

void XM_METHOD ValueMotion::ApplyAt(std::int32_t s, double f) {
    // Without the zoom flag the zoom is held at its value from the start, and is written back with
    // each new angle.
    const double zoom = m_zoomFlag ? Second(s) + f * (Second(s + 1) - Second(s)) : Second(0);
    Place(SaturateToInt32(First(s) + (First(s + 1) - First(s)) * f), zoom, OpacityAt(s, f));
}

void XM_METHOD ValueMotion::ApplyLast() {
    const std::int32_t last = m_pointCount - 1;
    if (last < 0 || !m_sprite) return;
    Place(SaturateToInt32(First(last)), m_zoomFlag ? Second(last) : Second(0), Byte(last));
}

void XM_METHOD ValueMotion::ShowTarget(bool visible) {
    if (m_sprite) m_sprite->SetVisible(visible ? 1 : 0);
}
