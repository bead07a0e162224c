// Motion strings read into paths and evaluated to their end, for an image sprite, a fill sprite
// and a canvas's background view; the spline against a dense solve; damaged strings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "effects/motion/motion_path.h"
#include "graphics/image/image.h"
#include "graphics/sprites/canvas.h"
#include "graphics/sprites/fill_rect_sprite.h"
#include "graphics/sprites/sprite.h"
#include "tests/effects/motion/spline_model.h"
#include "tests/graphics/pixel_configs.h"
#include "tests/support/image_buffer.h"
#include "tests/support/text_mutator.h"

namespace SORAHANE_TEST_FILE {
namespace {

using effecttest::CloseToModel;
using effecttest::DenseSigma;

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// A 640 x 480 area with a 100 x 80 image sprite at (10, 20) whose picture has its origin at
// (270, 400), a 60 x 40 fill sprite at (5, 6) with alpha 200, and a second canvas showing a
// 1000 x 800 background from (30, 40).
class MotionPathTest : public ::testing::Test {
protected:
    // Both sprites join a canvas that has a target, because a parse for a sprite on no canvas
    // answers 1, as does one for a canvas without a target. The view also gets a background, whose
    // absence answers 3.
    void SetUp() override {
        m_scope = std::make_unique<testsupport::PixelConfigScope>(
            testsupport::PixelConfig::LibraryPortable);
        ASSERT_TRUE(m_scope->Ready());
        ASSERT_EQ(0, m_area.Create(640, 480, 32, 0));
        ASSERT_EQ(0, m_canvas.SetTarget(&m_area, false));
        ASSERT_EQ(0, m_picture.Create(100, 80, 32, 0));
        // The x of 270 is also what centring gives, (640 - 100) / 2, but centring would put y at
        // (480 - 80) / 2 = 200. A y of 400 for the letter c therefore shows that the origin was
        // used.
        m_picture.SetOriginX(270);
        m_picture.SetOriginY(400);
        ASSERT_EQ(0, m_sprite.SetImage(&m_picture, nullptr, 10, 20));
        ASSERT_EQ(0, m_canvas.Sprites().Add(&m_sprite, 0, 0));
        ASSERT_EQ(0, m_fill.Setup(60, 40, 0xC8102030u, 5, 6));
        ASSERT_EQ(0, m_canvas.Sprites().Add(&m_fill, 1, 0));
        ASSERT_EQ(0, m_viewArea.Create(640, 480, 32, 0));
        ASSERT_EQ(0, m_view.SetTarget(&m_viewArea, false));
        ASSERT_EQ(0, m_background.Create(1000, 800, 32, 0));
        ASSERT_TRUE(m_view.SetSource(&m_background, 30, 40, false));
    }
    // The sprites are declared after the canvas and so are destroyed before it. Emptying the list
    // first keeps the canvas from holding pointers to sprites that are gone.
    void TearDown() override { m_canvas.Sprites().Clear(); }

    // Declared first, so it is destroyed last: the pixel configuration outlasts the images,
    // canvases and sprites below.
    std::unique_ptr<testsupport::PixelConfigScope> m_scope;
    Image m_area, m_picture, m_viewArea, m_background;
    Canvas m_canvas, m_view;
    Sprite m_sprite;
    FillRectSprite m_fill;
};

// What an evaluation answered: its code and the final position, which stays at (-999, -999) when
// the string is refused.
struct End {
    std::int32_t code, x, y;
};

// Evaluates a string for a sprite or for a canvas; callers pass one of the two and null for the
// other. The outputs this helper does not want are passed as null.
End Evaluate(const char* text, Drawable* target, Canvas* canvas) {
    End end = {0, -999, -999};
    end.code = EvaluateMotionString(text, &end.x, &end.y, target, canvas, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr);
    return end;
}

TEST_F(MotionPathTest, ReadsTheRecordsOfATable) {
    struct Case {
        const char* text;
        std::int32_t code;
        std::vector<std::vector<std::int32_t>> records;  // kind, a, b
        // Each key adds the duration in force, which is 1000 ms until a number sets another: 500
        // P1 250 P2 P3 gives 500 + 250 + 250 = 1000. A string without keys totals 0.
        std::uint32_t totalTime;
    };
    // Record 0 is the start state, a key at the sprite's own (10, 20). In these rows kind 0 is a
    // key, 1 a duration, 2 a random duration kept as its minimum and its number of values (1500 -
    // 500 + 1 = 1001), 8 a step size and 10 a pivot. A step is 25 pixels until M changes it, and M
    // alone sets 25 again: c>2+1 ends at (270 + 50, 400 + 25), M10>3 at x 10 + 30. Code 4 is an
    // unknown letter, 5 a blank string and 6 a refused length.
    const Case cases[] = {
        {"P100,200 1000 P300,200", 0, {{0, 10, 20}, {0, 100, 200}, {1, 1000, 0}, {0, 300, 200}}, 2000},
        {"c>2+1", 0, {{0, 10, 20}, {0, 320, 425}}, 1000},
        {"M10>3", 0, {{0, 10, 20}, {8, 10, 0}, {0, 40, 20}}, 1000},
        {"M10 M>1", 0, {{0, 10, 20}, {8, 10, 0}, {8, 25, 0}, {0, 35, 20}}, 1000},
        {"t500,1500", 0, {{0, 10, 20}, {2, 500, 1001}}, 0},
        {"t500", 6, {}, 0},
        // A range a duration is drawn from: none of it below 0, and a maximum one below the
        // minimum is the narrowest (the minimum itself); anything else would be drawn as weeks.
        {"t500,499", 0, {{0, 10, 20}, {2, 500, 0}}, 0},
        {"t-5,100", 6, {}, 0},
        {"t500,400", 6, {}, 0},
        {"t-10,-20", 6, {}, 0},
        {"t", 6, {}, 0},
        {"P1 x", 4, {}, 0},
        {"", 5, {}, 0},
        {"   ", 5, {}, 0},
        {"P5!", 0, {{0, 10, 20}, {0, 5, 480}}, 1000},
        {"500 P1 250 P2 P3", 0, {{0, 10, 20}, {1, 500, 0}, {0, 1, 20}, {1, 250, 0}, {0, 2, 20}, {0, 3, 20}}, 1000},
        {"P99999999999", 0, {{0, 10, 20}, {0, kMax, 20}}, 1000},
        {"M2147483647>2147483647", 0, {{0, 10, 20}, {8, kMax, 0}, {0, kMax, 20}}, 1000},
        {"M2147483647<2147483647", 0, {{0, 10, 20}, {8, kMax, 0}, {0, kMin, 20}}, 1000},
        // A move's length past the longest span is refused as any length is.
        {"2147483647 P1 P2 P3", 6, {}, 0},
        {"86400000 P1", 0, {{0, 10, 20}, {1, 86400000, 0}, {0, 1, 20}}, 86400000},
        {"86400001 P1", 6, {}, 0},
        // So are moves that together pass it.
        {"86400000 P1 P2", 6, {}, 0},
        {"o5,6 z", 0, {{0, 10, 20}, {10, 55, 86}, {10, 50, 40}}, 0},
    };
    for (const Case& c : cases) {
        MotionPath path;
        EXPECT_EQ(c.code, path.Parse(c.text, &m_sprite, nullptr)) << c.text;
        // Compared before the code is looked at: the rows of refused strings list no records, so a
        // failed parse must leave the path empty. A wrong count stops the test here, since the
        // loop below indexes the records.
        ASSERT_EQ(static_cast<std::int32_t>(c.records.size()), path.RecordCount()) << c.text;
        if (c.code != 0) continue;
        for (std::size_t i = 0; i < c.records.size(); ++i) {
            const MotionRecord& r = path.Records()[i];
            EXPECT_EQ(c.records[i], (std::vector<std::int32_t>{r.kind, r.a, r.b}))
                << c.text << " record " << i;
        }
        EXPECT_EQ(c.totalTime, path.m_totalTime.Ms()) << c.text;
    }
}

TEST_F(MotionPathTest, KeysCarryOpacityZoomRotationAndTheirIndex) {
    MotionPath path;
    // This makes 13 records, the start state and one for each command. The seven key commands O,
    // P, O, Z, R, Z and P take the key indexes 1 to 7, while A, F, B and S take a record without
    // advancing the index; so record 12 is key 7.
    ASSERT_EQ(0, path.Parse("O P1 O128 Z2 R0.25 A2.5 A Z1.5 F B S P2", &m_sprite, nullptr));
    const MotionRecord* r = path.Records();
    ASSERT_EQ(13, path.RecordCount());
    // O without a number stands for full opacity.
    EXPECT_EQ(255, r[1].byte);
    EXPECT_EQ(1, r[1].keyIndex);
    EXPECT_EQ(128, r[3].byte);
    EXPECT_EQ(2.0, r[4].zoom);
    EXPECT_EQ(0.25, r[5].rotation);
    EXPECT_EQ(2.0, r[5].zoom) << "values carry over from the previous key";
    // An ease record keeps its number in the zoom field, and its byte is 1 when a number was
    // given.
    EXPECT_EQ(3, r[6].kind);
    EXPECT_EQ(1, r[6].byte);
    EXPECT_EQ(2.5, r[6].zoom);
    EXPECT_EQ(0, r[7].byte) << "\"A\" alone: the player's default ease";
    EXPECT_EQ(1.5, r[8].zoom);
    EXPECT_EQ(6, r[8].keyIndex);
    EXPECT_EQ(2.0, path.m_largestZoom) << "a later, smaller zoom does not lower it";
    EXPECT_EQ(2, path.m_finalPriority) << "the last of F and B wins";
    EXPECT_EQ(1, path.m_zoomUsed);
    EXPECT_EQ(1, path.m_rotationUsed);
    EXPECT_EQ(12, path.m_lastKeyRecord);
    EXPECT_EQ(7, r[12].keyIndex);
    EXPECT_TRUE(path.HasSpline());
}

TEST_F(MotionPathTest, PositionLettersForEachTarget) {
    struct Case {
        const char* text;
        End sprite, fill, canvas;
    };
    // The area is 640 x 480. For the image sprite c is the origin (270, 400), with l and r 160 to
    // either side; the fill sprite has none and is centred, (640 - 60) / 2 = 290 and (480 - 40) /
    // 2 = 220. The canvas moves its view over the background, so c is (1000 - 640) / 2 = 180 and r
    // is 1000 - 640 = 360. With ! a sprite ends just outside the area, at x -100 or 640. In P100-1
    // the sign is a step from the current y, 20 - 25 = -5, not a coordinate.
    const Case cases[] = {
        {"c", {0, 270, 400}, {0, 290, 220}, {0, 180, 160}},
        {"l", {0, 110, 400}, {0, 130, 220}, {0, 0, 40}},
        {"r", {0, 430, 400}, {0, 450, 220}, {0, 360, 40}},
        {"u", {0, 10, 0}, {0, 5, 0}, {0, 30, 0}},
        {"d", {0, 10, 400}, {0, 5, 440}, {0, 30, 320}},
        {"i", {0, 10, 200}, {0, 5, 220}, {0, 30, -160}},
        {"!c", {0, 270, 480}, {0, 290, 480}, {0, 0, 480}},
        {"!l", {0, -100, 400}, {0, -60, 220}, {0, -1000, 0}},
        {"!r", {0, 640, 400}, {0, 640, 220}, {0, 640, 0}},
        {"!i", {0, 640, 400}, {0, 640, 220}, {0, 640, 0}},
        {"!u", {0, 10, -80}, {0, 5, -40}, {0, 30, -800}},
        {"!d", {0, 10, 480}, {0, 5, 480}, {0, 30, 480}},
        {"!", {0, 10, 480}, {0, 5, 480}, {0, 30, 480}},
        {"!>", {0, 35, 480}, {0, 30, 480}, {0, 55, 480}},
        {"P100,200", {0, 100, 200}, {0, 100, 200}, {0, 100, 200}},
        {"P100", {0, 100, 20}, {0, 100, 6}, {0, 100, 40}},
        {"P,7", {0, 10, 7}, {0, 5, 7}, {0, 30, 7}},
        {"P100-1", {0, 100, -5}, {0, 100, -19}, {0, 100, 15}},
        {"p5,-5", {0, 275, 395}, {0, 295, 215}, {0, 5, -5}},
        {"<2", {0, -40, 20}, {0, -45, 6}, {0, -20, 40}},
        {"+3>", {0, 35, 95}, {0, 30, 81}, {0, 55, 115}},
        {"!x", {4, -999, -999}, {4, -999, -999}, {4, -999, -999}},
        {"t5", {4, -999, -999}, {4, -999, -999}, {4, -999, -999}},
    };
    for (const Case& c : cases) {
        const End got[] = {Evaluate(c.text, &m_sprite, nullptr), Evaluate(c.text, &m_fill, nullptr),
                           Evaluate(c.text, nullptr, &m_view)};
        const End want[] = {c.sprite, c.fill, c.canvas};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(want[i].code, got[i].code) << c.text << " target " << i;
            EXPECT_EQ(want[i].x, got[i].x) << c.text << " target " << i;
            EXPECT_EQ(want[i].y, got[i].y) << c.text << " target " << i;
        }
        // The evaluator and the parser must agree: where the parser accepts the string, its last
        // key has to lie where the evaluator ended. The rows that get this far contain a key, so
        // the index is not the -1 of a path without one.
        MotionPath path;
        if (path.Parse(c.text, &m_sprite, nullptr) == 0) {
            const MotionRecord& key = path.Records()[path.m_lastKeyRecord];
            EXPECT_EQ(c.sprite.x, key.a) << c.text;
            EXPECT_EQ(c.sprite.y, key.b) << c.text;
        }
    }
}

TEST_F(MotionPathTest, StartStateOfEachTarget) {
    struct Case {
        Drawable* target;
        Canvas* canvas;
        std::int32_t x, y, opacity, pivotX, pivotY;
    };
    // For the sprites the pivot equals the bottom middle of the area, (320, 480), less the
    // position that c gives: (320 - 270, 480 - 400) = (50, 80) and (320 - 290, 480 - 220) = (30,
    // 260). For the canvas it is the centre of the background. The fill sprite's opacity of 200 is
    // the top byte of its colour, 0xC8.
    const Case cases[] = {
        {&m_sprite, nullptr, 10, 20, 255, 50, 80},
        {&m_fill, nullptr, 5, 6, 200, 30, 260},
        {nullptr, &m_view, 30, 40, 255, 500, 400},
    };
    for (const Case& c : cases) {
        MotionPath path;
        // Z alone moves nothing, so record 0 can be compared with the target as it stands, yet as
        // a zoom it makes the parser settle the final pivot.
        ASSERT_EQ(0, path.Parse("Z", c.target, c.canvas));
        const MotionRecord& start = path.Records()[0];
        EXPECT_EQ(c.x, start.a);
        EXPECT_EQ(c.y, start.b);
        EXPECT_EQ(c.opacity, start.byte);
        EXPECT_EQ(c.pivotX, path.m_finalPivotX);
        EXPECT_EQ(c.pivotY, path.m_finalPivotY);
    }
}

TEST_F(MotionPathTest, BouncesPivotsAndFinalPriority) {
    struct Case {
        const char* text;
        std::int32_t bounceX, bounceY, baseX, baseY;
    };
    // A bounce letter's number counts in steps of 50, or of the size L sets, and a missing number
    // counts as 1: $2 gives 100, L10$ gives 10. The base is minus half of that for $ and %, minus
    // all of it for [ and ^, and 0 for ] and _. A repeated letter replaces the earlier bounce, so
    // $ $ stays at 50.
    const Case bounces[] = {
        {"$2", 100, 0, -50, 0},   {"%1", 0, 50, 0, -25},  {"[1", 50, 0, -50, 0},
        {"]2", 100, 0, 0, 0},     {"^1", 0, 50, 0, -50},  {"_1", 0, 50, 0, 0},
        {"L10$", 10, 0, -5, 0},   {"]-1", -50, 0, 0, 0},  {"$ $", 50, 0, -25, 0},
    };
    for (const Case& c : bounces) {
        MotionPath path;
        ASSERT_EQ(0, path.Parse(c.text, &m_sprite, nullptr)) << c.text;
        const MotionRecord& key = path.Records()[path.m_lastKeyRecord];
        EXPECT_EQ((std::vector<std::int32_t>{c.bounceX, c.bounceY, c.baseX, c.baseY}),
                  (std::vector<std::int32_t>{key.bounceX, key.bounceY, key.bounceBaseX,
                                             key.bounceBaseY}))
            << c.text;
        EXPECT_EQ(10, key.a) << "bounce letters move nothing";
    }

    struct Pivot {
        const char* text;
        std::int32_t pivotX, pivotY;
        std::uint8_t priority;
    };
    // With o the numbers are added to the default pivot, (50 + 5, 80 + 6) = (55, 86); with z they
    // are the pivot itself, and a missing one falls back to the picture's centre, (50, 40). A
    // pivot letter counts for the zooms and rotations after it, so Z2 o5 keeps (50, 80). The
    // priority is 1 for F, 2 for B and 0 when neither occurs.
    const Pivot pivots[] = {
        {"o5,6 Z2", 55, 86, 0},
        {"Z2 o5", 50, 80, 0},
        {"z7,8 R0.5 F", 7, 8, 1},
        {"z R", 50, 40, 0},
        {"z9 R B F", 9, 40, 1},
        {"F B", 0, 0, 2},
    };
    for (const Pivot& c : pivots) {
        MotionPath path;
        ASSERT_EQ(0, path.Parse(c.text, &m_sprite, nullptr)) << c.text;
        // The starting values differ from what a row expects to be written: no row has priority 9,
        // and a pivot still at (0, 0) was left alone.
        std::int32_t px = 0, py = 0;
        std::uint8_t priority = 9;
        ASSERT_EQ(0, EvaluateMotionString(c.text, nullptr, nullptr, &m_sprite, nullptr, nullptr,
                                          &priority, nullptr, nullptr, &px, &py));
        EXPECT_EQ(c.priority, path.m_finalPriority) << c.text;
        EXPECT_EQ(c.priority, priority) << c.text;
        if (c.pivotX == 0) {
            EXPECT_EQ(0, px) << c.text << ": no Z or R, the pivot outputs stay";
            continue;
        }
        EXPECT_EQ(c.pivotX, path.m_finalPivotX) << c.text;
        EXPECT_EQ(c.pivotY, path.m_finalPivotY) << c.text;
        EXPECT_EQ(c.pivotX, px) << c.text;
        EXPECT_EQ(c.pivotY, py) << c.text;
    }
}

TEST_F(MotionPathTest, TargetCodes) {
    MotionPath path;
    // Has a picture but is added to no canvas, so there is no area for its motion to refer to.
    Sprite loose;
    ASSERT_EQ(0, loose.SetImage(&m_picture, nullptr, 0, 0));
    Canvas noTarget;
    Canvas noBackground;
    ASSERT_EQ(0, noBackground.SetTarget(&m_viewArea, false));
    // A colour alone is no background to move, so this canvas answers 3 although it has a target.
    noBackground.SetBackgroundColour(0x102030, false);
    Image scaledArea;
    ASSERT_EQ(0, scaledArea.Create(64, 48, 32, 0));
    Canvas scaled;
    ASSERT_EQ(0, scaled.SetTarget(&scaledArea, false));
    ASSERT_TRUE(scaled.SetSource(&m_background, 0, 0, false));
    ASSERT_EQ(0, scaled.CreateScaled(false));

    // Leaves records in the path, so that the count of 0 after the refused parse below means
    // something.
    ASSERT_EQ(0, path.Parse("P1", &m_sprite, nullptr));
    EXPECT_EQ(1, path.Parse(nullptr, &m_sprite, nullptr));
    EXPECT_EQ(0, path.RecordCount()) << "the old records are freed first";
    EXPECT_EQ(1, path.Parse("P1", nullptr, nullptr));
    EXPECT_EQ(1, path.Parse("P1", &loose, nullptr));
    EXPECT_EQ(1, path.Parse("P1", nullptr, &noTarget));
    EXPECT_EQ(2, path.Parse("P1", nullptr, &scaled));
    EXPECT_EQ(3, path.Parse("P1", nullptr, &noBackground));
    EXPECT_EQ(3, Evaluate("P1", nullptr, &noBackground).code);
    EXPECT_EQ(1, Evaluate("P1", &loose, nullptr).code);
    EXPECT_EQ(0, path.RecordCount());
}

TEST(MotionNumbers, ReadersLeaveTheCursorOnFailureAndSaturate) {
    struct Case {
        const char* text;
        bool ok;
        std::int32_t value;
        std::size_t consumed;
    };
    // A failed read must leave both the value, preset to 7, and the cursor as they were. A number
    // out of range still has its digits consumed, 11 characters for 99999999999, so the rest is
    // not read as another number. The last row is the smallest value itself.
    const Case numbers[] = {
        {"-a", false, 7, 0},     {"+", false, 7, 0},          {"12x", true, 12, 2},
        {"-12", true, -12, 3},   {"99999999999", true, kMax, 11},
        {"-99999999999", true, kMin, 12}, {"2147483648", true, kMax, 10},
        {"-2147483648", true, kMin, 11},
    };
    for (const Case& c : numbers) {
        const char* cursor = c.text;
        std::int32_t value = 7;
        EXPECT_EQ(c.ok, ReadMotionNumber(&cursor, &value)) << c.text;
        EXPECT_EQ(c.value, value) << c.text;
        EXPECT_EQ(c.consumed, static_cast<std::size_t>(cursor - c.text)) << c.text;
    }
    // 31 characters fit the reader's buffer with its terminator; 32 and 40 are refused.
    for (std::size_t length : {31u, 32u, 40u}) {
        // The prefix -1. takes three characters, so the number is exactly as long as asked, and
        // the Z after it marks where reading must stop.
        const std::string text = "-1." + std::string(length - 3, '5') + "Z";
        const char* cursor = text.c_str();
        double value = 3.0;
        const bool ok = ReadMotionReal(&cursor, &value);
        EXPECT_EQ(length == 31, ok) << length;
        EXPECT_EQ(ok ? length : 0u, static_cast<std::size_t>(cursor - text.c_str())) << length;
        if (ok) EXPECT_DOUBLE_EQ(-1.5555555555555555, value);
        else EXPECT_EQ(3.0, value);
    }
    // A second point ends the number and is left for the next reader.
    const char* cursor = "2.5.";
    double value = 0;
    ASSERT_TRUE(ReadMotionReal(&cursor, &value));
    EXPECT_EQ(2.5, value);
    EXPECT_EQ('.', *cursor);
}

TEST_F(MotionPathTest, ALongZoomNumberLeavesTheCommandWithoutOne) {
    MotionPath path;
    // The 40 digits are too long for the real-number reader, which leaves the cursor on them. Z is
    // then taken without a number, and the same digits are read again as a whole number, where the
    // leading zeros do no harm and 1000 remains.
    const std::string text = "Z" + std::string(36, '0') + "1000";
    ASSERT_EQ(0, path.Parse(text.c_str(), &m_sprite, nullptr));
    ASSERT_EQ(3, path.RecordCount());
    EXPECT_EQ(1.0, path.Records()[1].zoom) << "\"Z\" alone";
    EXPECT_EQ(1, path.Records()[2].kind) << "the digits are a duration of their own";
    EXPECT_EQ(1000, path.Records()[2].a);
    // Forty threes are a duration past the longest span: refused.
    const std::string threes = "Z" + std::string(40, '3');
    EXPECT_EQ(6, path.Parse(threes.c_str(), &m_sprite, nullptr));
}

TEST_F(MotionPathTest, SplineMatchesADenseSolve) {
    MotionPath path;
    ASSERT_EQ(0, path.Parse("S P100,50 P300,-20 P250,200 P-40,90", &m_sprite, nullptr));
    std::vector<const MotionRecord*> keys;
    std::vector<double> xs, ys;
    for (std::int32_t i = 0; i < path.RecordCount(); ++i) {
        // The S command has a record of its own. Skipping what is not a key makes the position in
        // these vectors equal to the key index, which the lookups below rely on.
        if (path.Records()[i].kind != 0) continue;
        keys.push_back(&path.Records()[i]);
        xs.push_back(path.Records()[i].a);
        ys.push_back(path.Records()[i].b);
    }
    // The start state counts as a key, so four P commands make five.
    ASSERT_EQ(5u, keys.size());
    const std::vector<double> sx = DenseSigma(xs), sy = DenseSigma(ys);
    for (std::size_t i = 0; i < sx.size(); ++i) {
        EXPECT_NEAR(sx[i], path.SplineX()[i], 1e-9) << i;
        EXPECT_NEAR(sy[i], path.SplineY()[i], 1e-9) << i;
    }
    // A cubic from p0 at t = 0 to p1 at t = 1 whatever the sigmas are: at t = 1 the sigma terms,
    // -(2s0 + s1) + (s1 - s0) + 3s0, cancel. The sigmas shape the path between the keys. For the
    // wrap, k is 4 and s[5] is read, so the solve must give one value more than there are keys.
    auto model = [](double p0, double p1, const std::vector<double>& s, std::size_t k, double t) {
        return t * (p1 - p0 - (2 * s[k] + s[k + 1]) + t * (t * (s[k + 1] - s[k]) + 3 * s[k])) + p0;
    };
    // Every segment, and the loop's wrap from the last key back to key 1.
    std::vector<std::pair<std::size_t, std::size_t>> segments = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 1}};
    for (auto [from, to] : segments) {
        for (double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
            std::int32_t x = 0, y = 0;
            path.SplinePoint(*keys[from], *keys[to], t, &x, &y);
            const std::size_t k = static_cast<std::size_t>(keys[from]->keyIndex);
            EXPECT_TRUE(CloseToModel(model(xs[from], xs[to], sx, k, t), x)) << from << " t " << t;
            EXPECT_TRUE(CloseToModel(model(ys[from], ys[to], sy, k, t), y)) << from << " t " << t;
        }
    }
    std::int32_t x = 0, y = 0;
    path.SplinePoint(*keys[4], *keys[1], 1.0, &x, &y);
    EXPECT_EQ(100, x) << "the wrap ends on key 1";
    EXPECT_EQ(50, y);
    // A quarter of the way from (100, 50) to (300, -20): x is 100 + 200 * 0.25 = 150.
    path.LinearPoint(*keys[1], *keys[2], 0.25, &x, &y);
    EXPECT_EQ(150, x);
    EXPECT_EQ(32, y);  // trunc(-70 * 0.25 + 50) = trunc(32.5)

    MotionPath two;
    // The S command asks for a spline, but it takes effect from three keys on, the start state
    // included.
    ASSERT_EQ(0, two.Parse("S P1", &m_sprite, nullptr));
    EXPECT_FALSE(two.HasSpline()) << "one key after the start state";
}

TEST_F(MotionPathTest, SetRecordsTakesOverAList) {
    MotionPath path;
    // No list, or a list of a single record, is refused with 1.
    EXPECT_EQ(1, path.SetRecords(nullptr, 4, 3, true));
    EXPECT_EQ(1, path.SetRecords(std::unique_ptr<MotionRecord[]>(new MotionRecord[1]()), 1, 1, true));
    // Four records hold three keys, with a duration at index 2 between them. The key indexes skip
    // it: record 3 is key 2, so the last key's record number and its key index differ.
    std::unique_ptr<MotionRecord[]> records(new MotionRecord[4]());
    for (int i = 0; i < 4; ++i) {
        records[i].kind = i == 2 ? 1 : 0;
        records[i].a = i * 100;
        records[i].keyIndex = i == 3 ? 2 : i;
    }
    // The arguments after the list are the number of records, the number of keys and whether a
    // spline is wanted. The list is moved in, so the path owns it from here on.
    ASSERT_EQ(0, path.SetRecords(std::move(records), 4, 3, true));
    EXPECT_EQ(4, path.RecordCount());
    EXPECT_EQ(3, path.m_lastKeyRecord);
    EXPECT_TRUE(path.HasSpline());
    std::unique_ptr<MotionRecord[]> again(new MotionRecord[2]());
    // A second list replaces the first, and the spline of the first must not survive it.
    ASSERT_EQ(0, path.SetRecords(std::move(again), 2, 2, true));
    EXPECT_FALSE(path.HasSpline()) << "two keys make no spline";
}

// For a player that draws the random lengths the moves are one length with each drawn move at its
// longest: moves each within a day that can together pass it are refused, whether a text or a
// figure's parts made the records; the written lengths alone still count for the rest.
TEST_F(MotionPathTest, TheLongestRunCountsDrawnMovesAtTheirLongest) {
    constexpr std::int32_t kHalfDay = 43200000;
    struct Row {
        const char* text;
        std::int64_t longest;  // -1: past the longest span
    };
    // The first row is 1000 + 2 * 43200001, past a day of 86400000 ms; the third is 2 * 43200000,
    // exactly a day, which is still allowed. A duration of 0 counts as 1 ms, hence 1000 + 1 =
    // 1001. A maximum one below the minimum gives the minimum, 500.
    const Row texts[] = {
        {"P1 t0,43200001 P2 P3", -1},
        {"P1 t86400000,86400000 P2", -1},
        {"t43200000,43200000 P1 P2", 86400000},
        {"t500,499 P1", 500},
        {"P1 0 P2", 1001},
        {"P1 P2", 2000},
    };
    for (const Row& row : texts) {
        SCOPED_TRACE(row.text);
        MotionPath path;
        // The parse accepts each of these texts, even those whose longest run is refused, because
        // its own total leaves drawn lengths out.
        ASSERT_EQ(0, path.Parse(row.text, &m_sprite, nullptr));
        // The argument is the length of moves that come before any duration. An empty result means
        // the sum passes the longest span.
        const std::optional<TimeSpan> longest = path.LongestRun(TimeSpan::Of<1000>());
        EXPECT_EQ(row.longest, longest ? std::int64_t{longest->Ms()} : -1);
    }
    const MotionRecord key = {kMotionKey};
    struct Records {
        const char* what;
        std::vector<MotionRecord> records;
        bool refused;
    };
    // A duration holds for each key after it, so the first list is 2 * 43200000, exactly a day,
    // and the second is 2 ms past it. A random duration's last number is a count of values: from
    // 0, kHalfDay + 2 values reach kHalfDay + 1 at the most, which is again 2 ms too long. The
    // last list is 1000 + 86400000.
    const Records lists[] = {
        {"two moves of half a day", {key, {kMotionDuration, 0, kHalfDay}, key, key}, false},
        {"two moves of half a day and 1 ms", {key, {kMotionDuration, 0, kHalfDay + 1}, key, key}, true},
        {"two moves drawn up to half a day and 1 ms",
         {key, {kMotionRandomDuration, 0, 0, kHalfDay + 2}, key, key},
         true},
        {"a day's move after the default second", {key, key, {kMotionDuration, 0, 86400000}, key}, true},
    };
    for (const Records& list : lists) {
        SCOPED_TRACE(list.what);
        MotionPath path;
        const auto count = static_cast<std::int32_t>(list.records.size());
        // SetRecords takes ownership of its list, so the row is copied into an array made for it.
        std::unique_ptr<MotionRecord[]> records(new MotionRecord[list.records.size()]);
        std::copy(list.records.begin(), list.records.end(), records.get());
        ASSERT_EQ(0, path.SetRecords(std::move(records), count, 3, false));
        EXPECT_EQ(list.refused, !path.LongestRun(TimeSpan::Of<1000>()));
    }
}

// Walks a parsed path the way a player does and checks what the parser promised.
void ExpectPathInvariants(const MotionPath& path, const std::string& text) {
    // An accepted string has at least one command, which gives one record beside the start state.
    ASSERT_GE(path.RecordCount(), 2) << text;
    const MotionRecord* r = path.Records();
    EXPECT_EQ(0, r[0].kind) << text;
    EXPECT_EQ(0, r[0].keyIndex) << text;
    // Keys after the start state are numbered 1, 2, 3 and so on without gaps, whatever records lie
    // between them. Where there are none, lastKey stays -1, and the path has to say the same.
    std::int32_t nextKey = 1, lastKey = -1;
    std::uint64_t duration = 1000, total = 0;
    for (std::int32_t i = 1; i < path.RecordCount(); ++i) {
        ASSERT_LE(r[i].kind, 10) << text;
        // A duration applies to the keys after it until the next one. Random durations are passed
        // over here, as the parser's total counts written lengths. The sum is kept in 64 bits, so
        // it cannot wrap before it is compared.
        if (r[i].kind == 1) duration = static_cast<std::uint32_t>(r[i].a);
        if (r[i].kind != 0) continue;
        EXPECT_EQ(nextKey++, r[i].keyIndex) << text;
        lastKey = i;
        total += duration;
    }
    EXPECT_EQ(lastKey, path.m_lastKeyRecord) << text;
    EXPECT_EQ(total, path.m_totalTime.Ms()) << text;
}

TEST_F(MotionPathTest, DamagedStringsAnswerACodeAndKeepTheInvariants) {
    const char* bases[] = {
        "P100,200 1000 P300,200", "c>2+1 O128 t500,1500 A2.5 S p5,-5 F !c B",
        "M10>3 L20 $2%1[1]2^1_1 o5,6 z Z1.5 R0.25 N !", "!l 250 !r u d i l r 0 P-5,-6",
    };
    int parsed = 0;
    for (const char* base : bases) {
        for (const std::string& text : testsupport::MutatedTexts(base, 4301, 60)) {
            const std::vector<std::uint8_t> bytes(text.begin(), text.end() + 0);
            std::vector<std::uint8_t> terminated(bytes);
            // The terminator is the last byte of the buffer, so a parser that runs past it has
            // nothing of its own left to read.
            terminated.push_back(0);
            const testsupport::GuardedBytes guarded(terminated);
            const char* t = reinterpret_cast<const char*>(guarded.Data());
            MotionPath path, view;
            const std::int32_t code = path.Parse(t, &m_sprite, nullptr);
            const std::int32_t viewCode = view.Parse(t, nullptr, &m_view);
            // Codes 1 to 3 are about the target, and both targets here are usable, so damage to
            // the text can answer 4, 5 or 6. For the same reason the sprite and the view must give
            // the same code.
            EXPECT_TRUE(code == 0 || code == 4 || code == 5 || code == 6) << text << ": " << code;
            EXPECT_EQ(code, viewCode) << text;
            End end = {0, 0, 0};
            std::uint8_t opacity = 0, priority = 0;
            end.code = EvaluateMotionString(t, &end.x, &end.y, &m_sprite, nullptr, &opacity,
                                            &priority, nullptr, nullptr, nullptr, nullptr);
            // The evaluator has fewer codes than the parser: a string refused with 5 or 6 may
            // still evaluate to 0, so the two are compared further down just for the strings that
            // parse.
            EXPECT_TRUE(end.code == 0 || end.code == 4) << text;
            if (code != 0) {
                EXPECT_EQ(0, path.RecordCount()) << text;
                continue;
            }
            ++parsed;
            ExpectPathInvariants(path, text);
            ExpectPathInvariants(view, text);
            ASSERT_EQ(0, end.code) << text;
            // A string without keys has -1 as its last key record. It ends where it began, so the
            // start state at record 0 is used instead.
            const MotionRecord& last = path.Records()[std::max(0, path.m_lastKeyRecord)];
            EXPECT_EQ(last.a, end.x) << text;
            EXPECT_EQ(last.b, end.y) << text;
            EXPECT_EQ(last.byte, opacity) << text;
            EXPECT_EQ(path.m_finalPriority, priority) << text;
        }
    }
    EXPECT_GT(parsed, 20) << "the corpus should reach the players, not only the refusals";
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
