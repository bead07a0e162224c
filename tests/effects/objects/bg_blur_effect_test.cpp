// "bg_blur" on the real scheduler over a fake clock: the library calls it makes (through a
// recording table) against a model of its geometry, one run through the real qmxgl.dll, a run
// without the library, BlurPrepare, BlurCompute and the assist.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "effects/objects/bg_blur_effect.h"
#include "effects/objects/bg_haze_effect.h"
#include "effects/objects/bg_loop_effect.h"
#include "effects/objects/bg_rast_effect.h"
#include "framework/runtime/time_span.h"
#include "tests/effects/bg_view_fixture.h"
#include "tests/support/math_constants.h"

namespace SORAHANE_TEST_FILE {
namespace {

using namespace effecttest;

using testsupport::kPi;

// Cuts toward zero, with the limits tested before the cast because converting a double outside the
// int32 range is undefined in C++. A width of 80 * 1e300 becomes INT_MAX, and -7.5 becomes -7.
std::int32_t Trunc(double v) {
    if (v <= INT_MIN) return INT_MIN;
    if (v >= INT_MAX) return INT_MAX;
    return static_cast<std::int32_t>(v);
}

// The common words after the form's own.
struct Common {
    // The defaults are a plain run: one second, full opacity, linear, the picture already on the
    // canvas, through the cache and without a delay. A test changes just what it is about.
    // CheckPhases counts its fractions on the 1000 ms given here.
    std::int32_t duration = 1000;
    std::int32_t alpha = 255;
    const char* easing = nullptr;
    const char* file = nullptr;
    bool flipX = false, flipY = false, direct = false;
    std::int32_t blend = 0;
    std::int32_t delay = 0;
    bool keep = false;
};

// The order is the one Setup reads after either form's own words, so a new field must go in at the
// same place in both. The flags become words of 0 or 1.
std::vector<std::int32_t> CommonWords(const Common& c) {
    return {c.duration, c.alpha,  SignedWordOf(c.easing), SignedWordOf(c.file), c.flipX,
            c.flipY,    c.direct, c.blend,          c.delay,        c.keep};
}

// A drawing as the model expects it: the library word, destination size and position, or the
// turn's matrix.
struct Drawn {
    // The word says which fields count: width, height, x and y for a stretched drawing, the matrix
    // for a turned one. The fields of the other kind are 0.
    int word;
    std::int32_t width, height, x, y;
    double matrix[6];
};

// The picture (80 x 40) zoomed by z about (x, y).
Drawn PointModel(double x, double y, double z) {
    // The point (x, y) keeps its place while the picture grows around it. For zoom 2 about (8, 4)
    // the size is 160 x 80, and the corner is 8 - 16 + 0.5 = -7.5 and 4 - 8 + 0.5 = -3.5, cut to
    // (-7, -3). Adding 0.5 and cutting toward zero rounds negative values up, so the cast cannot
    // be swapped for a usual rounding.
    Drawn d = {pixelops::kWordStretchBlendRect, Trunc(z * kPictureWidth + 0.5),
               Trunc(z * kPictureHeight + 0.5), Trunc(x - z * x + 0.5), Trunc(y - z * y + 0.5),
               {}};
    // Equal sizes too go to the stretched blend as they are; the library itself forwards them.
    return d;
}

// A full turn has 512 steps. The mask brings negative angles into range too: -128 becomes 384,
// three quarters of a turn, with cosine 0.
double Cos512(std::int32_t k) { return std::cos(2.0 * kPi * (k & 511) / 512.0); }

// The sine is the cosine a quarter turn, 128 steps, earlier. The last two matrix values are chosen
// so that (x, y) maps onto itself: z * c * x + z * s * y + x - z * (s * y + c * x) leaves x, and
// the y row works out the same way.
Drawn TurnModel(double x, double y, std::int32_t a, double z) {
    const double c = Cos512(a), s = Cos512(a - 128);
    return Drawn{pixelops::kWordAffineBlendRectMatrix,
                 0,
                 0,
                 0,
                 0,
                 {z * c, -z * s, z * s, z * c, x - z * (s * y + c * x), y + z * (s * x - c * y)}};
}

// Tells whether the effect would skip b as a repeat of a. Matrices are compared bit for bit, since
// both come from the same model and a repeat has the same inputs; the tolerance belongs to the
// comparison with the recorded calls, not here.
bool Same(const Drawn& a, const Drawn& b) {
    if (a.word != b.word) return false;
    if (a.word == pixelops::kWordAffineBlendRectMatrix)
        return std::memcmp(a.matrix, b.matrix, sizeof a.matrix) == 0;
    return a.width == b.width && a.height == b.height && a.x == b.x && a.y == b.y;
}

// Starts the effect in its two forms on the canvas of the view fixture and checks the recorded
// library calls against a model. The constructor's flag decides whether the base fixture provides
// the pixel library.
class BgBlurTest : public BgViewTest {
protected:
    explicit BgBlurTest(bool library = true) : BgViewTest(library) {}

    std::int32_t Start(const std::vector<std::int32_t>& words) {
        auto* effect = new BgBlurEffect;
        const std::int32_t code = effect->Setup(&m_scheduler, &m_screen, words.data());
        // A refused effect is still the caller's and is released here; an accepted one belongs to
        // the scheduler. Tests that queue an effect beforehand therefore call Setup themselves.
        if (code != 0) ReleaseObject(effect);
        return code;
    }
    std::int32_t StartCentre(std::int32_t x, std::int32_t y, const char* startZoom,
                             const char* startTurns, const char* endZoom, const char* endTurns,
                             const Common& c) {
        // The leading 0 stands where the other form has its path text and so selects the centre
        // form. Seven words of its own and the ten common ones make 17.
        std::vector<std::int32_t> words = {0,
                                           x,
                                           y,
                                           SignedWordOf(startZoom),
                                           SignedWordOf(startTurns),
                                           SignedWordOf(endZoom),
                                           SignedWordOf(endTurns)};
        for (std::int32_t w : CommonWords(c)) words.push_back(w);
        return Start(words);
    }
    std::int32_t StartPath(const char* path, bool spline, const Common& c) {
        // The path text comes first and the spline flag second, followed by the common words. An
        // empty text is still a pointer, so it selects this form and is refused for having no
        // points.
        std::vector<std::int32_t> words = {SignedWordOf(path), spline};
        for (std::int32_t w : CommonWords(c)) words.push_back(w);
        return Start(words);
    }
    // The canvas gives its cache out as const, while a recorded call holds its target as a plain
    // Surface pointer. The cast serves to compare addresses and nothing is written through it.
    Surface* Cache() { return const_cast<Image*>(Canvas()->Scaled()); }

    // Steps through the phases and checks each new drawing against model(f) for the eased
    // fraction (f 1.0 at the end): a drawing equal to the last is skipped, and nothing is
    // drawn in the first 15 ms below full opacity.
    template <class Model>
    void CheckPhases(RecordingTable& table, const Common& c, double exponent, Model model,
                     std::uint8_t blend, bool endDrawn = true) {
        std::vector<Drawn> want;
        // A step whose geometry equals the last drawing leaves no call. Zoom 1 to 2 about (8, 4)
        // gives 160 x 80 at (-7, -3) both at 0.999 and at 1.0, so the end adds nothing to the list
        // there.
        auto add = [&](const Drawn& d) {
            if (want.empty() || !Same(want.back(), d)) want.push_back(d);
        };
        // The drawing made during setup, before a first step. At full opacity the step at 0 ms has
        // the same geometry and is dropped by add.
        add(model(0.0));
        for (std::uint32_t t : {0u, 10u, 15u, 16u, 250u, 500u, 750u, 999u}) {
            if (c.alpha != 255 && t <= 15) continue;
            const double x = t / 1000.0;
            // An exponent of 0 stands for no easing. With 2, the step at 500 ms is drawn for the
            // fraction 0.25.
            add(model(exponent > 0 ? std::pow(x, exponent) : x));
        }
        if (endDrawn) add(model(1.0));
        for (std::uint32_t t : {0u, 10u, 15u, 16u, 250u, 500u, 750u, 999u}) {
            At(t);
            ASSERT_TRUE(Running()) << t;
        }
        // Read while the effect still runs: the last step drops the cache, and the calls must be
        // compared with the address it had.
        Surface* cache = Cache();
        At(1000);
        EXPECT_FALSE(Running());
        const auto& calls = table.Calls();
        // The counts must agree before the loop, which uses one index for both lists.
        ASSERT_EQ(want.size(), calls.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(i);
            const LibraryCall& got = calls[i];
            EXPECT_EQ(want[i].word, got.word);
            EXPECT_EQ(cache, got.dest);
            EXPECT_EQ(&m_picture, got.src);
            EXPECT_EQ(c.alpha, got.opacity);
            EXPECT_EQ(0, got.mode) << "the picture has no alpha";
            if (got.word == pixelops::kWordAffineBlendRectMatrix) {
                // The effect may work out its sines and cosines in another way than the model, so
                // the matrix gets a small tolerance. The sizes and positions further down are
                // whole numbers and must match exactly.
                for (int k = 0; k < 6; ++k) EXPECT_NEAR(want[i].matrix[k], got.matrix[k], 1e-9) << k;
                EXPECT_EQ(blend, got.type);
                continue;
            }
            EXPECT_EQ((std::vector<std::int32_t>{want[i].width, want[i].height, want[i].x,
                                                 want[i].y}),
                      (std::vector<std::int32_t>{got.width, got.height, got.x, got.y}));
            if (got.word == pixelops::kWordStretchBlendRect) EXPECT_EQ(blend, got.type);
        }
    }
};

// A missing turn text and the text "0" both count as no turn, so the stretched blend is used and
// not the matrix. Opacity 128 also covers the first 15 ms: the steps at 0, 10 and 15 leave no
// call, and the one at 16 draws 81 x 41 at (0, 0).
TEST_F(BgBlurTest, CentreFormWithoutTurnsDrawsZoomStepsAboutTheCentre) {
    RecordingTable table;
    Common c;
    c.alpha = 128;
    c.blend = 3;
    ASSERT_EQ(0, StartCentre(8, 4, "1.0", nullptr, "2.0", "0", c));
    EXPECT_EQ(1, m_hooks.started);
    CheckPhases(table, c, 0.0, [](double f) { return PointModel(8, 4, 1.0 + f); }, 3);
    EXPECT_EQ(nullptr, Canvas()->Scaled()) << "the end drops the cache";
    EXPECT_EQ(Unzoomed(), Rendered());
    EXPECT_EQ(1, m_hooks.ended);
}

// The start angle is 0 but the end angle is not, so even the first drawing goes through the
// matrix. At 500 ms the easing gives 0.25: the angle is -32 and the zoom 1.125.
TEST_F(BgBlurTest, CentreFormTurnsAboutAFixedPoint) {
    RecordingTable table;
    Common c;
    c.blend = 1;
    c.easing = "2";
    // A quarter turn is -128 in the view's angles.
    ASSERT_EQ(0, StartCentre(10, 5, "1", "0", "1.5", "0.25", c));
    CheckPhases(table, c, 2.0, [](double f) {
        return TurnModel(10, 5, static_cast<std::int32_t>(-128 * f), 1.0 + 0.5 * f);
    }, 1);
    // Checks the recorded matrices without the model: put through each of them, the centre (10, 5)
    // must come out at (10, 5), whatever the angle and zoom.
    for (const LibraryCall& call : table.Calls()) {
        if (call.word != pixelops::kWordAffineBlendRectMatrix) continue;
        const double* m = call.matrix;
        EXPECT_NEAR(10.0, m[0] * 10 + m[2] * 5 + m[4], 1e-9);
        EXPECT_NEAR(5.0, m[1] * 10 + m[3] * 5 + m[5], 1e-9);
    }
}

// Positions along "(0,0)(16,8,2.0)(32,0)" and the two-point path "(4,2)(28,12,3)", by an
// independent model: straight segments, or for three points the natural spline whose middle
// second derivative is 6 (v0 - 2 v1 + v2) / 4.
struct PathCase {
    // One path text with the flag handed to the effect and the shape expected of it. The two
    // differ in the last case, where the flag is set but two points give a straight line.
    const char* name;
    const char* path;
    bool spline;
    bool curved;  // the spline is used
};

double ModelAlong(const std::vector<double>& v, double f, bool curved) {
    const std::size_t n = v.size();
    // n points have n - 1 segments of equal time. For three points, 0.75 gives 1.5: segment 1,
    // half way along.
    double u = (n - 1) * f;
    std::size_t i = static_cast<std::size_t>(u);
    // At f = 1.0 the product is n - 1, one past the last segment. Held to n - 2, the rest becomes
    // 1 and the result is the last point.
    if (i > n - 2) i = n - 2;
    u -= i;
    const double straight = v[i] + u * (v[i + 1] - v[i]);
    if (!curved) return straight;
    // Reads v[2], so curved needs three points; with two the function has returned before this.
    // For the y values 0, 8, 0 it gives 6 * (-16) / 4 = -24. At f = 0.25 the straight value is 4
    // and the bend (0.125 - 0.5) * -24 / 6 = 1.5, so the path passes through 5.5.
    const double m1 = 6.0 * (v[0] - 2.0 * v[1] + v[2]) / 4.0;
    // Segment 0 carries m1 at its end, segment 1 at its start.
    const double bend = i == 0 ? (u * u * u - u) * m1 / 6.0
                               : ((1 - u) * (1 - u) * (1 - u) - (1 - u)) * m1 / 6.0;
    return straight + bend;
}

TEST_F(BgBlurTest, PathsDrawAlongTheirPointsToTheLastOne) {
    const PathCase cases[] = {
        {"three points, straight", "(0,0)(16,8,2.0)(32,0)", false, false},
        {"three points, spline", "(0,0) (16, 8, 2.0) (32, 0)", true, true},
        {"two points, straight", "(4,2)(28,12,3)", false, false},
        {"two points with the spline flag stay straight", "(4,2)(28,12,3)", true, false},
    };
    for (const PathCase& pc : cases) {
        SCOPED_TRACE(pc.name);
        NextRun();
        ASSERT_TRUE(Canvas()->SetSource(&m_picture, 0, 0, true));
        RecordingTable table;
        std::vector<BlurPoint> points;
        // The model takes its points from the same reader as the effect, so this test is about the
        // way between the points. The reading itself is tested on its own further down.
        const std::int32_t n = BlurPrepare(pc.path, &points);
        ASSERT_GE(n, 2);
        std::vector<double> xs, ys, zs;
        for (const BlurPoint& p : points) {
            xs.push_back(p.x);
            ys.push_back(p.y);
            zs.push_back(p.zoom);
        }
        Common c;
        c.blend = 2;
        ASSERT_EQ(0, StartPath(pc.path, pc.spline, c));
        CheckPhases(table, c, 0.0, [&](double f) {
            // The spline bends just the position. The zoom goes straight from point to point even
            // when the path is curved.
            return PointModel(ModelAlong(xs, f, pc.curved), ModelAlong(ys, f, pc.curved),
                              ModelAlong(zs, f, false));
        }, 2);
        EXPECT_EQ(Unzoomed(), Rendered());
    }
}

TEST_F(BgBlurTest, AFirstDrawingBelowFullOpacityFillsTheCacheAtFullOpacity) {
    RecordingTable table;
    Common c;
    c.alpha = 100;
    ASSERT_EQ(0, StartCentre(8, 4, "2", nullptr, "3", nullptr, c));
    // Zoom 2 about (8, 4) is 160 x 80 at (-7, -3). No step has been run yet, so the one call on
    // record was made by Setup, and its opacity is 255 although the words ask for 100.
    const Drawn first = PointModel(8, 4, 2.0);
    ASSERT_EQ(1u, table.Calls().size()) << "step 0 repeats the filling geometry: skipped";
    EXPECT_EQ(255, table.Calls()[0].opacity);
    EXPECT_EQ((std::vector<std::int32_t>{first.width, first.height, first.x, first.y}),
              (std::vector<std::int32_t>{table.Calls()[0].width, table.Calls()[0].height,
                                         table.Calls()[0].x, table.Calls()[0].y}));
}

// In direct mode the background picture is itself the target, so the effect has to draw from a
// copy taken beforehand. The flips are made in that copy: flipped left to right, its top left
// pixel is the picture's pixel at column 79 of row 0.
TEST_F(BgBlurTest, DirectModeDrawsACopyIntoTheBackgroundFlipped) {
    struct Case {
        const char* name;
        bool flipX, flipY;
        std::uint32_t topLeft;
    };
    const Case cases[] = {
        {"no flip", false, false, PicturePixel(0, 0)},
        {"left-right", true, false, PicturePixel(kPictureWidth - 1, 0)},
        {"top-bottom", false, true, PicturePixel(0, kPictureHeight - 1)},
        {"both", true, true, PicturePixel(kPictureWidth - 1, kPictureHeight - 1)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        NextRun();
        ASSERT_TRUE(Canvas()->SetSource(&m_picture, 0, 0, true));
        RecordingTable table;
        Common c;
        c.direct = true;
        c.keep = true;  // cleared by the direct mode
        c.flipX = k.flipX;
        c.flipY = k.flipY;
        c.duration = 100;
        ASSERT_EQ(0, StartCentre(8, 4, "1.5", nullptr, "2", nullptr, c));
        // No cache is made in this mode, neither after the setup nor at the end.
        EXPECT_EQ(nullptr, Canvas()->Scaled());
        At(0);
        At(100);
        ASSERT_FALSE(table.Calls().empty());
        for (const LibraryCall& call : table.Calls()) {
            // The target is compared by address with the picture on the canvas, which tells this
            // mode from the usual one, where the target is the cache.
            EXPECT_EQ(&m_picture, call.dest);
            EXPECT_NE(&m_picture, call.src) << "a copy is drawn";
            EXPECT_EQ(k.topLeft, call.srcTopLeft);
        }
        EXPECT_FALSE(Canvas()->ShowsSourceRect()) << "no end geometry in direct mode";
        EXPECT_EQ(nullptr, Canvas()->Scaled());
    }
}

TEST_F(BgBlurTest, KeepGeometryShowsTheEndThroughBlurCompute) {
    {
        RecordingTable table;
        Common c;
        c.keep = true;
        ASSERT_EQ(0, StartCentre(8, 4, "1", nullptr, "2", nullptr, c));
        At(0);
        At(500);
        // Counts the calls before the last step, so that what the end adds can be looked at
        // separately.
        const std::size_t drawn = table.Calls().size();
        At(1000);
        // No last drawing with keep-geometry: what follows is the canvas showing the rectangle.
        for (std::size_t i = drawn; i < table.Calls().size(); ++i) {
            const LibraryCall& call = table.Calls()[i];
            EXPECT_EQ((std::vector<std::int32_t>{kViewWidth, kViewHeight, 0, 0}),
                      (std::vector<std::int32_t>{call.width, call.height, call.x, call.y}));
        }
        // a = (int)(8 - 8 / 2 + 0.5), b = (int)(4 - 4 / 2 + 0.5), c = 80 / 2, d = 40 / 2.
        EXPECT_TRUE(Canvas()->ShowsSourceRect());
        // The third and fourth results are a width and a height, so the right edge is 4 + 40 = 44
        // and the bottom edge 2 + 20 = 22.
        const RECT r = Canvas()->ShownSourceRect();
        EXPECT_EQ((std::vector<std::int32_t>{4, 2, 44, 22}),
                  (std::vector<std::int32_t>{r.left, r.top, r.right, r.bottom}));
    }
    NextRun();
    ASSERT_TRUE(Canvas()->SetSource(&m_picture, 0, 0, true));
    RecordingTable table;
    Common c;
    c.keep = true;
    ASSERT_EQ(0, StartCentre(10, 5, "1", nullptr, "1.5", "0.25", c));
    // The cancelled effect ends with the next step, at 0 ms instead of 1000. It still leaves its
    // end geometry on the canvas, not the one it had reached.
    m_scheduler.CancelKind(14000);
    At(0);
    EXPECT_FALSE(Running());
    // Pivot (40, 20): dx -30, dy -15, cos 0, sin -1: a = (int)(-30 - 1.5 * 15) = -52,
    // b = (int)(-15 + 1.5 * (30 - 1)) = 28, angle -128.
    EXPECT_EQ(-52, Canvas()->ZoomOffset().x);
    EXPECT_EQ(28, Canvas()->ZoomOffset().y);
    EXPECT_EQ(-128, Canvas()->ZoomAngle());
    EXPECT_EQ(1.5, Canvas()->ZoomFactor());
}

TEST_F(BgBlurTest, BlurComputeAndTheAssist) {
    GdiScreen gdi;
    ASSERT_EQ(0, gdi.Create(kViewWidth, kViewHeight, 32, 1));
    ::Canvas* canvas = gdi.GetCanvas();
    ASSERT_TRUE(canvas->SetSource(&m_picture, 0, 0, true));
    std::int32_t out[4] = {-1, -1, -1, -1};
    auto assist = [&](Surface* screen, std::int32_t x, std::int32_t y, double zoom, double turns) {
        // The words are the screen, x, y, then each double over two 32-bit words, then the
        // addresses of four results, eleven in all. The doubles are copied bytewise since they lie
        // across an array of int32.
        std::int32_t words[11] = {SignedWordOf(screen), x, y};
        std::memcpy(&words[3], &zoom, 8);
        std::memcpy(&words[5], &turns, 8);
        for (int i = 0; i < 4; ++i) words[7 + i] = SignedWordOf(&out[i]);
        return BlurAssist(words);
    };
    auto outs = [&] { return std::vector<std::int32_t>{out[0], out[1], out[2], out[3]}; };
    EXPECT_EQ(-1, assist(nullptr, 8, 4, 2.0, 0.0));
    // Zero, a NaN and an infinity cannot serve as a zoom and give 1, as does a NaN for the turns.
    const double bad[] = {0.0, std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity()};
    for (double zoom : bad) EXPECT_EQ(1, assist(&gdi, 8, 4, zoom, 0.0)) << zoom;
    EXPECT_EQ(1, assist(&gdi, 8, 4, 2.0, std::numeric_limits<double>::quiet_NaN()));
    // A finite but huge zoom passes the first check. The part of the picture it would show is 80 /
    // 1e300 wide, which comes to 0.
    EXPECT_EQ(4, assist(&gdi, 8, 4, 1e300, 0.0)) << "an empty rectangle";
    EXPECT_EQ(std::vector<std::int32_t>(4, -1), outs()) << "nothing written on failure";
    EXPECT_FALSE(canvas->ShowsSourceRect());

    ASSERT_EQ(0, assist(&gdi, 8, 4, 2.0, 0.0));
    EXPECT_EQ((std::vector<std::int32_t>{4, 2, 40, 20}), outs());
    const RECT r = canvas->ShownSourceRect();
    EXPECT_EQ((std::vector<std::int32_t>{4, 2, 44, 22}),
              (std::vector<std::int32_t>{r.left, r.top, r.right, r.bottom}));
    // The other extreme: the offset 8 - 8 / 1e-300 lies far below the int32 range and the width 80
    // / 1e-300 far above it, so they stop at the limits.
    ASSERT_EQ(0, assist(&gdi, 8, 4, 1e-300, 0.0)) << "held to the int32 range";
    EXPECT_EQ((std::vector<std::int32_t>{INT_MIN, INT_MIN, INT_MAX, INT_MAX}), outs());
    ASSERT_EQ(0, assist(&gdi, 10, 5, 1.5, 0.25));
    // With a turn the results mean something else: the two zoom offsets, the angle and a 0, where
    // the unturned form gives the corner and size of a rectangle.
    EXPECT_EQ((std::vector<std::int32_t>{-52, 28, -128, 0}), outs());
    EXPECT_EQ(-128, canvas->ZoomAngle());

    std::int32_t a, b, c, d;
    const double huge = 1e12;  // turns far beyond the int32 range keep their low bits
    // 1e12 + 0.25 is exact in a double, so the quarter turn is not lost in rounding. Whole turns
    // do not change the picture, and the angle is -128 just as for 0.25.
    EXPECT_EQ(0, BlurCompute(canvas, 10, 5, 1.0, huge + 0.25, &a, &b, &c, &d));
    EXPECT_EQ(-128, c);
    // A plain colour takes the picture's place, so there is nothing to zoom and the answer is 2.
    // The picture has to be set again before the next check, or its answer would be 2 as well.
    canvas->SetBackgroundColour(0, false);
    EXPECT_EQ(2, BlurCompute(canvas, 8, 4, 2.0, 0.0, &a, &b, &c, &d));
    ASSERT_TRUE(canvas->SetSource(&m_picture, 0, 0, true));
    g_mathTables = nullptr;
    EXPECT_EQ(3, BlurCompute(canvas, 8, 4, 2.0, 0.0, &a, &b, &c, &d));
    // The tables are a global pointer, so it is put back for whatever runs after this check.
    g_mathTables = &m_tables;
}

TEST_F(BgBlurTest, ExtremeZoomsAreHeldToTheIntRange) {
    {
        RecordingTable table;
        Common c;
        // "1e999" is too large for a double and reads as infinity, which is refused. "1e300" is
        // finite and goes through, with its geometry held to the limits.
        EXPECT_EQ(3, StartCentre(8, 4, "1e999", nullptr, "2", nullptr, c));
        EXPECT_EQ(3, StartCentre(8, 4, "1", nullptr, "2", "1e999", c)) << "an infinite angle";
        EXPECT_EQ(3, StartPath("(0,0)(8,4,1e999)", false, c));
        EXPECT_EQ(nullptr, Canvas()->Scaled());
        ASSERT_EQ(0, StartCentre(8, 4, "1e300", nullptr, "1e-300", nullptr, c));
        At(0);
        At(1000);
        // The step at 0 repeats the geometry of the setup and is skipped, so just the setup's
        // drawing and the one at the end are recorded.
        ASSERT_EQ(2u, table.Calls().size());
        const LibraryCall& big = table.Calls()[0];
        EXPECT_EQ((std::vector<std::int32_t>{INT_MAX, INT_MAX, INT_MIN, INT_MIN}),
                  (std::vector<std::int32_t>{big.width, big.height, big.x, big.y}));
        // The size 80 * 1e-300 + 0.5 is cut to 0, and the corner 8 + 0.5 to 8: the picture has
        // shrunk to nothing at its centre.
        const LibraryCall& small = table.Calls()[1];
        EXPECT_EQ((std::vector<std::int32_t>{0, 0, 8, 4}),
                  (std::vector<std::int32_t>{small.width, small.height, small.x, small.y}));
    }
    // The same sizes through the real library; the end shows the source again.
    NextRun();
    ASSERT_TRUE(Canvas()->SetSource(&m_picture, 0, 0, true));
    Common c;
    c.duration = 100;
    ASSERT_EQ(0, StartCentre(0, 0, "1e300", nullptr, "1e-300", nullptr, c));
    At(0);
    At(50);
    At(100);
    EXPECT_FALSE(Running());
    EXPECT_EQ(Unzoomed(), Rendered());
}

TEST_F(BgBlurTest, RealLibraryPixelsAtAnIntegerZoom) {
    // The expected view repeats source pixels without mixing neighbours, so it holds for this
    // filter setting alone.
    Canvas()->SetFilter(0);
    Common c;
    c.duration = 100;
    // Start and end zoom are the same, so the geometry stays as it is through the run and the view
    // is already right before the first step.
    ASSERT_EQ(0, StartCentre(8, 4, "2", nullptr, "2", nullptr, c));
    // Stretched 2x with its corner at ((int)(8 - 16 + 0.5), (int)(4 - 8 + 0.5)) = (-7, -3).
    std::vector<std::uint32_t> want;
    // Undoes the zoom: adding 7 and 3 moves to the stretched picture's own coordinates, and
    // halving finds the source pixel. View pixel (0, 0) shows picture pixel (3, 1).
    for (std::int32_t y = 0; y < kViewHeight; ++y)
        for (std::int32_t x = 0; x < kViewWidth; ++x) want.push_back(PicturePixel((x + 7) / 2, (y + 3) / 2));
    EXPECT_EQ(want, Rendered());
    At(0);
    EXPECT_EQ(want, Rendered());
    At(100);
    EXPECT_EQ(Unzoomed(), Rendered()) << "the end shows the source again";
}

TEST_F(BgBlurTest, SetupCodesLeaveTheCanvasAsItWas) {
    Common c;
    g_mathTables = nullptr;
    EXPECT_EQ(1, StartCentre(8, 4, "1", nullptr, "2", nullptr, c)) << "no math tables";
    g_mathTables = &m_tables;
    {
        auto* effect = new BgBlurEffect;
        // Seventeen zeros are a full set of words for the centre form. The checks for a scheduler
        // and a canvas answer before the values come into play, and the effect is released here
        // because neither call queued it.
        const std::int32_t words[17] = {};
        EXPECT_EQ(2, effect->Setup(nullptr, &m_screen, words)) << "no scheduler";
        MemoryScreen bare;
        ASSERT_EQ(0, bare.CreateSimple(8, 8, 32, false));
        EXPECT_EQ(2, effect->Setup(&m_scheduler, &bare, words)) << "no canvas";
        ReleaseObject(effect);
    }
    EXPECT_EQ(3, StartPath("(1,1)", false, c)) << "one point";
    EXPECT_EQ(3, StartPath("", false, c)) << "no point";
    // A duration or start delay read unsigned would wait for weeks.
    for (std::int32_t word : {-1, static_cast<std::int32_t>(0x80000000u), 0x7FFFFFFF}) {
        SCOPED_TRACE(word);
        Common delayed = c;
        delayed.delay = word;
        EXPECT_EQ(3, StartCentre(8, 4, "1", nullptr, "2", nullptr, delayed)) << "the start delay";
        Common timed = c;
        timed.duration = word;
        EXPECT_EQ(3, StartCentre(8, 4, "1", nullptr, "2", nullptr, timed)) << "the duration";
        // A refusal must leave nothing in the scheduler, whichever of the two words caused it.
        EXPECT_EQ(0, m_scheduler.TaskCount());
    }
    Common file = c;
    file.file = "MISSING.ELG";
    EXPECT_EQ(4, StartCentre(8, 4, "1", nullptr, "2", nullptr, file));
    Common direct = c;
    direct.direct = true;
    Image grey;
    // The local image is the canvas's source for one check. The colour set next takes its place,
    // before the image goes out of scope.
    ASSERT_EQ(0, grey.Create(kPictureWidth, kPictureHeight, 8, 0));
    ASSERT_TRUE(Canvas()->SetSource(&grey, 0, 0, true));
    EXPECT_EQ(7, StartCentre(8, 4, "1", nullptr, "2", nullptr, direct)) << "an 8-bit background";
    Canvas()->SetBackgroundColour(kViewFill, false);
    EXPECT_EQ(5, StartCentre(8, 4, "1", nullptr, "2", nullptr, c)) << "no picture";
    ASSERT_TRUE(Canvas()->SetSource(&m_picture, 0, 0, true));

    // A cache in use: the canvas shows a source rectangle.
    const RECT shown = {4, 2, 20, 10};
    // Showing a part of the picture makes the canvas build its cache. The effect refuses with 8
    // instead of replacing it, and the same cache and rectangle must be there afterwards.
    ASSERT_TRUE(Canvas()->SetSourceRect(0, 0, kViewWidth, kViewHeight, &shown));
    const Image* held = Canvas()->Scaled();
    EXPECT_EQ(8, StartCentre(8, 4, "1", nullptr, "2", nullptr, c));
    EXPECT_EQ(held, Canvas()->Scaled());
    EXPECT_TRUE(Canvas()->ShowsSourceRect());
    ASSERT_TRUE(Canvas()->SetSource(&m_picture, 0, 0, true));

    // A scheduler that refuses: the effect is queued already.
    auto* effect = new BgBlurEffect;
    // The long delay keeps the effect waiting in the queue, so that the Add inside Setup finds it
    // there and is refused.
    ASSERT_EQ(TaskScheduler::kAdded, m_scheduler.Add(effect, TimeSpan::Of<100000>()));
    std::vector<std::int32_t> words = {0, 8, 4, 0, 0, 0, 0};
    for (std::int32_t w : CommonWords(c)) words.push_back(w);
    // Called directly and not through Start, which would release the effect on failure while the
    // scheduler still holds it.
    EXPECT_EQ(8, effect->Setup(&m_scheduler, &m_screen, words.data()));
    EXPECT_EQ(nullptr, Canvas()->Scaled()) << "the cache it made is dropped";
    // In direct mode nothing is drawn into the background before the scheduler took it.
    auto* directEffect = new BgBlurEffect;
    ASSERT_EQ(TaskScheduler::kAdded, m_scheduler.Add(directEffect, TimeSpan::Of<100000>()));
    // A start zoom of 2 would alter the background visibly. The unchanged view at the end
    // therefore shows that the refused setup did not draw.
    std::vector<std::int32_t> directWords = {0, 8, 4, SignedWordOf("2"), 0, SignedWordOf("3"), 0};
    for (std::int32_t w : CommonWords(direct)) directWords.push_back(w);
    EXPECT_EQ(8, directEffect->Setup(&m_scheduler, &m_screen, directWords.data()));
    EXPECT_EQ(0, m_hooks.started);
    // Frees both queued effects. They were never started, so the counter is still 0.
    m_scheduler.Clear();
    EXPECT_EQ(Unzoomed(), Rendered());
}

// A canvas has one cache, and the first to make it keeps it. A second blur, by centre or by path,
// is refused with 8, and the first one still finishes as usual and drops the cache it made.
TEST_F(BgBlurTest, TheCacheRule) {
    Common c;
    ASSERT_EQ(0, StartCentre(8, 4, "1", nullptr, "2", nullptr, c));
    const Image* first = Canvas()->Scaled();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(8, StartCentre(8, 4, "1", nullptr, "3", nullptr, c)) << "the second refuses";
    EXPECT_EQ(8, StartPath("(0,0)(9,9)", false, c));
    EXPECT_EQ(first, Canvas()->Scaled());
    At(0);
    At(1000);
    EXPECT_FALSE(Running());
    EXPECT_EQ(nullptr, Canvas()->Scaled());
    EXPECT_EQ(Unzoomed(), Rendered());

    // A cache another made stays with it.
    ASSERT_EQ(0, Canvas()->CreateScaled(false));
    const Image* other = Canvas()->Scaled();
    EXPECT_EQ(8, StartCentre(8, 4, "1", nullptr, "2", nullptr, c));
    EXPECT_EQ(other, Canvas()->Scaled());
}

// bg_blur against the other cache users, each way round.
TEST_F(BgBlurTest, TheCacheRuleWithTheOtherCacheEffects) {
    // One of the other effects: how to make it, the words for its setup and the code it answers
    // when the cache is taken. That code differs between effects, so it is part of the table.
    struct Other {
        const char* name;
        // A plain function pointer. The lambdas below capture nothing and convert to it, and their
        // casts give them all the same return type.
        EffectObject* (*create)();
        std::vector<std::int32_t> words;
        std::int32_t inUse;
    };
    const Other others[] = {
        {"bg_rast", [] { return static_cast<EffectObject*>(new BgRastEffect); },
         {2, 16, 500, 0, 0, 0, 0, 0}, 3},
        {"bg_haze", [] { return static_cast<EffectObject*>(new BgHazeEffect); },
         {SignedWordOf("(1,0,10)"), 64, 500, 0, 0, 0, 0, 0}, 3},
        {"bg_loop", [] { return static_cast<EffectObject*>(new BgLoopEffect); },
         {0, 1000, 0, 0}, 2},
    };
    Common c;
    for (const Other& o : others) {
        SCOPED_TRACE(o.name);
        NextRun();
        ASSERT_TRUE(Canvas()->SetSource(&m_picture, 0, 0, true));
        ASSERT_EQ(0, StartCentre(8, 4, "1", nullptr, "2", nullptr, c));
        const Image* held = Canvas()->Scaled();
        EffectObject* other = o.create();
        EXPECT_EQ(o.inUse, other->Setup(&m_scheduler, &m_screen, o.words.data()));
        // The scheduler did not take the refused effect, so it is released here. The effect made
        // in the second half is accepted and goes with the Clear at the end of the pass.
        ReleaseObject(other);
        EXPECT_EQ(held, Canvas()->Scaled());
        At(0);
        At(1000);
        EXPECT_EQ(nullptr, Canvas()->Scaled()) << "the end of the blur drops the cache";
        EXPECT_EQ(Unzoomed(), Rendered());

        // The same rule the other way round: now the other effect makes the cache, and the blur
        // has to refuse and leave it.
        other = o.create();
        ASSERT_EQ(0, other->Setup(&m_scheduler, &m_screen, o.words.data()));
        held = Canvas()->Scaled();
        ASSERT_NE(nullptr, held);
        EXPECT_EQ(8, StartCentre(8, 4, "1", nullptr, "2", nullptr, c));
        EXPECT_EQ(held, Canvas()->Scaled());
        m_scheduler.Clear();
    }
}

TEST_F(BgBlurTest, AStepThatFindsTheLibraryGoneDrawsNothing) {
    RecordingTable table;
    Common c;
    ASSERT_EQ(0, StartCentre(8, 4, "1", nullptr, "2", nullptr, c));
    At(0);
    const std::size_t drawn = table.Calls().size();
    const std::vector<std::uint32_t> before = Rendered();
    // The library is taken away between two steps. The step at 500 would have a new geometry to
    // draw, so an unchanged call count shows that it looked for the library first and did without
    // the drawing.
    SetCurrentPixelOpLibrary(nullptr);
    At(500);
    EXPECT_EQ(drawn, table.Calls().size());
    EXPECT_EQ(before, Rendered());
    // The time still runs without the library: the effect ends when due and drops its cache.
    At(1000);
    EXPECT_FALSE(Running());
    EXPECT_EQ(nullptr, Canvas()->Scaled());
}

class BgBlurUnloadedTest : public BgBlurTest {
protected:
    // The false goes through to the base fixture, which then leaves the library out.
    BgBlurUnloadedTest() : BgBlurTest(false) {}
};

TEST_F(BgBlurUnloadedTest, SetupRefusesWithoutTheLibrary) {
    Common c;
    // Both forms refuse with 9, and they do so without leaving a cache on the canvas.
    EXPECT_EQ(9, StartCentre(8, 4, "1", nullptr, "2", nullptr, c));
    EXPECT_EQ(9, StartPath("(0,0)(9,9)", true, c));
    EXPECT_EQ(nullptr, Canvas()->Scaled());
    EXPECT_EQ(Unzoomed(), Rendered());
}

// The result is the number of points, -1 for a null text or -2 when fewer than two points are
// found. A point without a zoom gets 1.0, while a missing coordinate becomes 0.
TEST(BlurPrepare, CountsAndReadsThePoints) {
    struct Case {
        const char* name;
        const char* text;
        std::int32_t count;
        std::vector<BlurPoint> points;
    };
    const Case cases[] = {
        {"null", nullptr, -1, {}},
        {"empty", "", -2, {}},
        {"one point", "(1,2)", -2, {}},
        {"two points", "(1,2)(3,4)", 2, {{1, 2, 1.0}, {3, 4, 1.0}}},
        {"zooms, blanks and commas", " ( 1 , -2 , 0.5 ),( 3 4 2.5e1 )", 2,
         {{1, -2, 0.5}, {3, 4, 25.0}}},
        {"a '(' after a lead byte is its trail byte", "(1,2)\x81((3,4)", 2,
         {{1, 2, 1.0}, {3, 4, 1.0}}},
        {"a lead byte in last place ends the text", "(1,2)(3,4)\x81", 2,
         {{1, 2, 1.0}, {3, 4, 1.0}}},
        {"a lead byte in last place after one point", "(1,2)\x81", -2, {}},
        {"integers held to the int32 range", "(99999999999,-99999999999)(0,0)", 2,
         {{2147483647.0, -2147483648.0, 1.0}, {0, 0, 1.0}}},
        {"missing numbers read 0", "()(,)", 2, {{0, 0, 1.0}, {0, 0, 1.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BlurPoint> points;
        ASSERT_EQ(c.count, BlurPrepare(c.text, &points));
        // After a refusal the content of the list is not looked at; the code is the whole result.
        if (c.count < 0) continue;
        ASSERT_EQ(c.points.size(), points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            // Exact comparison works here because the expected values, such as 0.5 and 25, have
            // exact doubles.
            EXPECT_EQ(c.points[i].x, points[i].x) << i;
            EXPECT_EQ(c.points[i].y, points[i].y) << i;
            EXPECT_EQ(c.points[i].zoom, points[i].zoom) << i;
        }
    }
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE

namespace SORAHANE_TEST_FILE {
namespace {

// The end of the path (f = 1.0) is the end of the last segment, never a segment after it.
TEST(BlurSegment, HoldsTheSegmentToTheLastPair) {
    // f is spread over count - 1 segments. For 3 points 0.25 gives 0.5, so segment 0 with share
    // 0.5, while 0.5 gives 1.0 and belongs to the start of segment 1. For 5 points 1.0 gives 4,
    // held to segment 3 with share 1.
    struct Case {
        std::size_t count;
        double f;
        std::size_t segment;
        double share;
    };
    const Case cases[] = {
        {2, 0.0, 0, 0.0},  {2, 0.5, 0, 0.5},  {2, 1.0, 0, 1.0},  {3, 0.25, 0, 0.5},
        {3, 0.5, 1, 0.0},  {3, 0.75, 1, 0.5}, {3, 1.0, 1, 1.0},  {5, 1.0, 3, 1.0},
    };
    for (const Case& c : cases) {
        // Values that no case expects, so a result that was not written shows up as a failure.
        std::size_t segment = 99;
        double share = -1.0;
        BlurSegment(c.count, c.f, &segment, &share);
        EXPECT_EQ(c.segment, segment) << c.count << " points at " << c.f;
        EXPECT_EQ(c.share, share) << c.count << " points at " << c.f;
    }
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
