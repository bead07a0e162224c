/*
 * Blends one picture repeatedly into a canvas at a zoom, turn or path position that moves with
 * time, so that the overlaid drawings smear into a blur. Setup reads the words into members,
 * settles the form, picture and destination, and makes the first drawing. Step then turns elapsed
 * time into an eased fraction, from which Draw works out the geometry for DrawPoint or DrawTurn.
 * EndGeometry closes the run, whether Step or Finish gets there first. BlurCompute and
 * ApplyGeometry draw nothing: they set the canvas's own view, for BlurAssist and for an effect
 * that keeps its end geometry.
 */
#include "effects/objects/bg_blur_effect.h"

#include <cmath>
#include <cstring>

#include "effects/interfaces/effect_word_resolver.h"
#include "effects/motion/easing.h"
#include "effects/objects/layer_progress.h"
#include "framework/runtime/time_span.h"
#include "framework/util/kind_taken.h"
#include "framework/util/lookup_report.h"
#include "graphics/compose/math_tables.h"
#include "graphics/compose/pixel_op_library_loader.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/sprites/canvas.h"

namespace {

// A real held to the int32 range (NaN: 0), truncated.
std::int32_t ToInt32(double v) {
    if (!(v == v)) return 0;
    if (v <= -2147483648.0) return INT32_MIN;
    if (v >= 2147483647.0) return INT32_MAX;
    return static_cast<std::int32_t>(v);
}

// Turns as 512ths of a turn, negated (the view turns the other way from the picture). Only the
// low nine bits matter to a turn, so a value beyond the int32 range is first brought into it by
// whole turns.
std::int32_t TurnsToAngle(double turns) {
    // A quarter turn gives -128, which the callers' & 511 makes 384. The cast drops fractions, so
    // 0.001 turns (-0.512) becomes 0.
    double v = turns * -512.0;
    if (std::fabs(v) >= 2147483648.0) v = std::fmod(v, 512.0);
    return static_cast<std::int32_t>(v);
}

// Asked afresh at each use, because the canvas's background can change while an effect runs.
Surface* Background(Canvas* canvas) {
    Surface* source = nullptr;
    canvas->GetBackground(&source, nullptr, nullptr, nullptr, nullptr, nullptr);
    return source;
}

void Put(std::int32_t word, std::int32_t value) {
    if (void* out = EffectWords()->OutWord(static_cast<std::uint32_t>(word), sizeof value))
        *static_cast<std::int32_t*>(out) = value;
}

// The words are only 32-bit aligned, so the real is copied out rather than read through a double
// pointer.
double RealAt(const std::int32_t* words) {
    double v;
    std::memcpy(&v, words, sizeof v);
    return v;
}

// Shows BlurCompute's geometry: 0, or 4 for an empty source rectangle.
std::int32_t ApplyGeometry(Canvas* canvas, double turns, double zoom, std::int32_t a,
                           std::int32_t b, std::int32_t c, std::int32_t d) {
    // The test is on turns, as in BlurCompute, because it decides what c means: an angle here, a
    // width below. A turn too small to leave angle 0 still goes this way.
    if (turns != 0.0) {
        canvas->SetZoom(a, b, c, zoom);
        return 0;
    }
    if (c <= 0 || d <= 0) return 4;
    // The sums are made as reals, so a far edge past the int32 range is held at its limit instead
    // of overflowing.
    const RECT rect = {a, b, ToInt32(static_cast<double>(a) + c), ToInt32(static_cast<double>(b) + d)};
    canvas->SetSourceRect(0, 0, canvas->Target()->Width(), canvas->Target()->Height(), &rect);
    return 0;
}

}  // namespace

std::int32_t BlurCompute(Canvas* canvas, std::int32_t x, std::int32_t y, double zoom,
                         double turns, std::int32_t* a, std::int32_t* b, std::int32_t* c,
                         std::int32_t* d) {
    // The zoom divides below, so 0 is refused. A negative zoom passes here, but without a turn it
    // gives a width and height that ApplyGeometry answers with 4.
    if (zoom == 0.0 || !std::isfinite(zoom) || !std::isfinite(turns)) return 1;
    if (!canvas || !canvas->Target()) return 2;
    Surface* source = Background(canvas);
    if (!source) return 2;
    if (!g_mathTables) return 3;
    if (!g_mathTables->BuildFloatCosTable()) return 4;
    std::int32_t r[4];
    if (turns == 0.0) {
        // Keeps (x, y) in place: with x 400, zoom 2 and a source 800 wide, the rectangle starts at
        // 200 and is 400 wide, so 400 is still its middle.
        r[0] = ToInt32(x - x / zoom + 0.5);
        r[1] = ToInt32(y - y / zoom + 0.5);
        r[2] = ToInt32(source->Width() / zoom + 0.5);
        r[3] = ToInt32(source->Height() / zoom + 0.5);
    } else {
        const std::int32_t n = TurnsToAngle(turns);
        const double* cosTable = g_mathTables->CosFloat();
        const double co = cosTable[n & 511];
        // The sine is read from the cosine table a quarter turn (128 entries) back. The mask also
        // wraps negative angles: n = -128 reads entry 384 for the cosine and 256 for the sine.
        const double si = cosTable[(n - 128) & 511];
        const POINT pivot = canvas->Pivot();
        const double dx = static_cast<double>(x) - pivot.x;
        const double dy = static_cast<double>(y) - pivot.y;
        r[0] = ToInt32(dx - zoom * (dy * si + dx * co));
        r[1] = ToInt32(dy + zoom * (dx * si - dy * co - 1.0));
        r[2] = n;
        r[3] = 0;
    }
    // Results are written only after every check has passed, and a null pointer skips its result.
    if (a) *a = r[0];
    if (b) *b = r[1];
    if (c) *c = r[2];
    if (d) *d = r[3];
    return 0;
}

std::int32_t XM_CDECL BlurAssist(const std::int32_t* words) {
    if (!words) return -1;
    ScreenBuffer* buffer = EffectWords()->ScreenBufferOf(static_cast<std::uint32_t>(words[0]));
    if (!buffer) return -1;
    Canvas* canvas = buffer->GetCanvas();
    const double zoom = RealAt(words + 3);
    const double turns = RealAt(words + 5);
    std::int32_t r[4];
    const std::int32_t code =
        BlurCompute(canvas, words[1], words[2], zoom, turns, &r[0], &r[1], &r[2], &r[3]);
    if (code != 0) return code;
    // The canvas and its target are used unchecked in there; BlurCompute's 0 has already shown
    // that both exist.
    if (ApplyGeometry(canvas, turns, zoom, r[0], r[1], r[2], r[3]) != 0) return 4;
    for (int i = 0; i < 4; ++i) Put(words[7 + i], r[i]);
    return 0;
}

BgBlurEffect::~BgBlurEffect() { m_cache.Release(true); }

std::int32_t XM_METHOD BgBlurEffect::Setup(TaskScheduler* scheduler, ScreenBuffer* target,
                                           const std::int32_t* params) {
    if (!g_mathTables || !g_mathTables->BuildFloatCosTable()) return 1;
    if (!scheduler || !target || !params || !target->GetCanvas()) return 2;
    if (!CurrentPixelOpLibrary()) return 9;
    m_canvas = target->GetCanvas();
    const bool path = EffectWords()->Text(static_cast<std::uint32_t>(params[0])) != nullptr;
    // A path word that is no text is refused, not taken for the centre form's 0.
    if (!path && params[0] != 0) return 3;
    // The two forms share the words from k on. The delay, for example, is word 15 in the centre
    // form and word 10 in the path form.
    const std::int32_t k = path ? 2 : 7;
    // A duration or a start delay the span refuses (a negative one would be read as weeks), or
    // the two together past the longest span.
    const std::optional<TimeSpan> duration = TimeSpan::FromWord(params[k]);
    const std::optional<TimeSpan> delay = TimeSpan::FromWord(params[k + 8]);
    if (!duration || !delay) return 3;
    const std::optional<SpanInParts<2>> run = SpanInParts<2>::Of({*delay, *duration});
    if (!run) return 3;
    const std::int32_t formCode = path ? SetupPath(params) : SetupCentre(params);
    if (formCode != 0) return formCode;
    m_duration = run->Part(1);
    m_alpha = static_cast<std::uint8_t>(params[k + 1]);
    if (!ReadEffectRealWord(params[k + 2], 0.0, &m_exponent)) return 3;
    m_direct = params[k + 6] != 0;
    m_blend = static_cast<std::uint8_t>(params[k + 7]);
    m_keepGeometry = params[k + 9] != 0;
    // Must follow the reading of the direct and keep-geometry words: it acts on the first and may
    // clear the second.
    const std::int32_t pictureCode = SetupPicture(params, k);
    if (pictureCode != 0) return pictureCode;
    if (!m_direct) {
        const std::int32_t cacheCode = m_cache.Take(m_canvas, 8, 8);
        if (cacheCode != 0) return cacheCode;
    }
    // Queued before anything is drawn, so that a refusal leaves the canvas as it was; the
    // scheduler steps it only later.
    m_started = false;
    if (scheduler->Add(this, run->Part(0)) != TaskScheduler::kAdded) {
        m_cache.Release(true);
        return 8;
    }
    if (m_direct) {
        // The canvas would otherwise go on showing its scaled copy rather than the background
        // being drawn into.
        m_canvas->DropScaled();
    } else {
        Image* cache = m_cache.Get();
        cache->FillValue(m_canvas->Colour(), nullptr);
        // A translucent first drawing lets what lies under it show through. When the start
        // geometry differs from the plain picture, the base is therefore drawn in that geometry at
        // full opacity, not copied unscaled.
        if (m_alpha < 255 && m_notIdentity)
            Draw(0.0, 255);
        else
            cache->Blit(m_picture, 0, 0, nullptr, false);
    }
    // After the full-opacity drawing above, this one has the same geometry and SameAsLast skips
    // it. After the plain copy it is the first to be drawn.
    Draw(0.0, m_alpha);
    OnCreated();
    return 0;
}

std::int32_t BgBlurEffect::SetupCentre(const std::int32_t* params) {
    m_x = params[1];
    m_y = params[2];
    double startTurns = 0.0;
    if (!ReadEffectRealWord(params[3], 1.0, &m_startZoom) || !ReadEffectRealWord(params[4], 0.0, &startTurns) ||
        !ReadEffectRealWord(params[5], 1.0, &m_endZoom) || !ReadEffectRealWord(params[6], 0.0, &m_endTurns))
        return 3;
    if (!std::isfinite(m_startZoom) || !std::isfinite(m_endZoom) ||
        !std::isfinite(startTurns) || !std::isfinite(m_endTurns))
        return 3;
    m_startAngle = TurnsToAngle(startTurns);
    m_endAngle = TurnsToAngle(m_endTurns);
    // Angles keep their whole turns here: from 0 to 1 turn is 0 to -512, a Rotation that goes
    // right round, though both ends look alike.
    m_form = m_startAngle == 0 && m_endAngle == 0 ? Form::ZoomOnly : Form::Rotation;
    m_notIdentity = m_startAngle != 0 || m_startZoom != 1.0;
    return 0;
}

std::int32_t BgBlurEffect::SetupPath(const std::int32_t* params) {
    std::vector<BlurPoint> points;
    const char* text = EffectWords()->Text(static_cast<std::uint32_t>(params[0]));
    if (BlurPrepare(text, &points) < 1) return 3;
    for (const BlurPoint& p : points)
        if (!std::isfinite(p.zoom)) return 3;
    m_points = std::move(points);
    // The last point becomes the centre that EndGeometry uses, cut to whole pixels.
    const BlurPoint& last = m_points.back();
    m_x = static_cast<std::int32_t>(last.x);
    m_y = static_cast<std::int32_t>(last.y);
    m_endZoom = last.zoom;
    m_endTurns = 0.0;
    m_form = Form::PathLinear;
    // A curve needs a third point; two points are joined by a straight line even when a spline is
    // asked for.
    if (params[1] && m_points.size() > 2) {
        m_form = Form::PathSpline;
        for (const BlurPoint& p : m_points) {
            m_xs.push_back(p.x);
            m_ys.push_back(p.y);
        }
        m_secondX = SplineSecondDerivatives(m_xs);
        m_secondY = SplineSecondDerivatives(m_ys);
    }
    // Only the zoom counts: at zoom 1 the offset x - z * x is 0 wherever the point lies.
    m_notIdentity = m_points.front().zoom != 1.0;
    return 0;
}

std::int32_t BgBlurEffect::SetupPicture(const std::int32_t* params, std::int32_t k) {
    const char* file = EffectWords()->Text(static_cast<std::uint32_t>(params[k + 3]));
    // A picture word that is no text names no picture: refused, never the canvas's background.
    if (!file && params[k + 3] != 0) return 5;
    const bool flipX = params[k + 4] != 0;
    const bool flipY = params[k + 5] != 0;
    Surface* background = Background(m_canvas);
    if (m_direct) {
        auto* image = dynamic_cast<Image*>(background);
        if (!file && !background) return 5;
        if (background) lookup_report::KindOf(background, image != nullptr);
        if (!image || !image->Bits() || image->Depth() != 32) return 7;
        m_directTarget = image;
        // Step leaves out the last drawing when the geometry is kept, but in direct mode that
        // drawing is the lasting result.
        m_keepGeometry = false;
    }
    if (file) {
        if (m_own.Load(file, nullptr, 0, 0) != 0 || !m_own.Bits()) return 4;
        if (m_own.Depth() != 32 && m_own.ConvertDepth(32) != 0) return 4;
        // The canvas's view can show only its own background, so an end geometry cannot be kept
        // for a picture from a file.
        m_keepGeometry = false;
        m_picture = &m_own;
        m_pictureAlpha = m_own.HasAlpha();
    } else {
        if (!background) return 5;
        // Any picture is taken; only a software image's own alpha shows.
        const auto* image = lookup_report::KindTaken(background, dynamic_cast<const Image*>(background));
        m_pictureAlpha = image && image->HasAlpha();
        // Flipping must not alter the canvas's background, and direct mode would otherwise read
        // from the image it is writing to. Both work from a private copy.
        if (flipX || flipY || m_direct) {
            if (m_own.Create(background->Width(), background->Height(), 32, 0) != 0 ||
                m_own.Blit(background, 0, 0, nullptr, false) != 0)
                return 6;
            m_own.SetHasAlpha(m_pictureAlpha);
            m_picture = &m_own;
            m_keepGeometry = false;
        } else {
            m_picture = background;
        }
    }
    // A flip always finds its picture in m_own: either the file was loaded there or the flip
    // itself forced the copy above.
    if (flipX) m_own.FlipHorizontal(nullptr);
    if (flipY) m_own.FlipVertical(nullptr);
    return 0;
}

// A borrowed background is only compared by address, not used, until the canvas confirms that it
// still holds it.
Surface* BgBlurEffect::Picture() const {
    if (m_picture == &m_own) return m_picture;
    return m_canvas && Background(m_canvas) == m_picture ? m_picture : nullptr;
}

Image* BgBlurEffect::Destination() {
    if (!m_direct) return m_cache.Get();
    return m_canvas && Background(m_canvas) == m_directTarget ? m_directTarget : nullptr;
}

// Drawing the same geometry again would thicken a translucent blend without moving it. Opacity is
// not compared, and the values are recorded before the drawing is made.
bool BgBlurEffect::SameAsLast(double a, double b, double c, double d) {
    const double now[4] = {a, b, c, d};
    if (m_drawn && std::memcmp(now, m_last, sizeof now) == 0) return true;
    std::memcpy(m_last, now, sizeof now);
    m_drawn = true;
    return false;
}

void BgBlurEffect::Draw(double f, std::uint8_t opacity) {
    Image* into = Destination();
    // DrawPoint and DrawTurn use the picture unchecked and rely on this test.
    if (!into || !Picture() || !CurrentPixelOpLibrary()) return;
    switch (m_form) {
    case Form::Rotation:
        DrawTurn(into, f, opacity);
        break;
    case Form::ZoomOnly:
        DrawPoint(into, m_x, m_y, m_startZoom + f * (m_endZoom - m_startZoom), opacity);
        break;
    case Form::PathLinear:
    case Form::PathSpline: {
        std::size_t i;
        double u;
        BlurSegment(m_points.size(), f, &i, &u);
        const BlurPoint& p = m_points[i];
        const BlurPoint& q = m_points[i + 1];
        // The zoom runs straight between neighbouring points even on a spline; from 1 to 2 with u
        // 0.25 it is 1.25.
        const double zoom = p.zoom + u * (q.zoom - p.zoom);
        if (m_form == Form::PathSpline)
            DrawPoint(into, SplineAt(m_xs, m_secondX, i, u), SplineAt(m_ys, m_secondY, i, u), zoom,
                      opacity);
        else
            DrawPoint(into, p.x + u * (q.x - p.x), p.y + u * (q.y - p.y), zoom, opacity);
        break;
    }
    }
}

void BgBlurEffect::DrawPoint(Image* into, double x, double y, double z, std::uint8_t opacity) {
    Surface* picture = Picture();
    const SIZE size = {ToInt32(z * picture->Width() + 0.5), ToInt32(z * picture->Height() + 0.5)};
    // Holds (x, y) still while the picture scales: with x 400 and z 0.5 the left edge is at 200,
    // and source column 400 lands on 200 + 200. The comparison below uses whole pixels, so a
    // change too small to move an edge draws nothing.
    const std::int32_t px = ToInt32(x - z * x + 0.5);
    const std::int32_t py = ToInt32(y - z * y + 0.5);
    if (SameAsLast(px, py, size.cx, size.cy)) return;
    into->StretchBlendRect(picture, m_pictureAlpha ? 2 : 0, m_blend, opacity, 0, &size, px, py,
                           nullptr);
    m_canvas->InvalidateAll();
}

void BgBlurEffect::DrawTurn(Image* into, double f, std::uint8_t opacity) {
    const std::int32_t a = LayerBetween(m_startAngle, m_endAngle, f);
    const double z = m_startZoom + f * (m_endZoom - m_startZoom);
    // The centre stays fixed for the whole run, so angle and zoom alone identify a drawing.
    if (SameAsLast(a, z, 0.0, 0.0)) return;
    const double* cosTable = g_mathTables->CosFloat();
    const double c = cosTable[a & 511];
    const double s = cosTable[(a - 128) & 511];
    const double x = m_x;
    const double y = m_y;
    // A point (px, py) goes to (m0 px + m2 py + m4, m1 px + m3 py + m5), and the last two entries
    // make (x, y) map to itself. With angle 0, z 2 and x 100, m4 is -100 and 2 * 100 - 100 is 100
    // again.
    const double matrix[6] = {z * c, -z * s, z * s, z * c, x - z * (s * y + c * x),
                              y + z * (s * x - c * y)};
    into->AffineBlendRectMatrix(Picture(), matrix, nullptr, m_pictureAlpha ? 2 : 0, m_blend,
                                opacity, 0, 0, 0, nullptr);
    m_canvas->InvalidateAll();
}

std::int32_t XM_METHOD BgBlurEffect::Step(std::uint32_t word) {
    const TimePoint now = TimePoint::FromClock(word);
    // Time counts from the first step, not from Setup, so the start delay takes nothing from the
    // duration.
    if (!m_started) {
        m_started = true;
        m_startTime = now;
    }
    const Elapsed t = now.Since(m_startTime);
    // A blended blur's first steps are held back a frame's worth.
    if (m_alpha != 255 && !t.Reached(TimeSpan::Of<16>())) return 0;
    if (!t.Reached(m_duration)) {
        Draw(EaseFraction(t.Part(m_duration), m_exponent), m_alpha);
        return 0;
    }
    // With kept geometry this drawing would go into a cache that is dropped at once, as the
    // canvas's view shows the end instead.
    if (!m_keepGeometry) Draw(1.0, m_alpha);
    EndGeometry();
    return 1;
}

void BgBlurEffect::EndGeometry() {
    // Runs once, so a Finish after the natural end cannot set the view a second time; before Setup
    // has a canvas it does nothing.
    if (m_ended || !m_canvas) return;
    m_ended = true;
    if (m_direct) return;
    m_cache.Release(true);
    if (!m_keepGeometry) return;
    std::int32_t r[4];
    // If the geometry cannot be computed, for instance because the background has gone, the view
    // stays as it is.
    if (BlurCompute(m_canvas, m_x, m_y, m_endZoom, m_endTurns, &r[0], &r[1], &r[2], &r[3]) == 0)
        ApplyGeometry(m_canvas, m_endTurns, m_endZoom, r[0], r[1], r[2], r[3]);
}
