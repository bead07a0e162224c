/*
 * Checks the message window from outside: return codes, measured sizes and, above all, the pixels
 * of its image. A test creates the window with a font, sets its public fields, hands over text
 * built from characters and command blocks, and calls Show, which measures and draws. Where a
 * speed is set, Show leaves the reveal prepared and the first Update starts its time, so later
 * Updates with chosen milliseconds step it exactly. In-text commands go back through the fixture's
 * recording frame, or a ruby frame built on it, which calls the window again for line breaks and
 * ruby. Snapshots of the image are compared because the window goes on drawing into the same one.
 */
#include "tests/scenario/text/tgs_message_window_fixture.h"

#include <algorithm>
#include <string>

namespace texttest {
namespace SORAHANE_TEST_FILE {
namespace {

using testsupport::TgsTextArgument;
using testsupport::TgsTextWriter;

// The string is repeated whole, so a two-byte character is never split; a count of 0 or less gives
// an empty string.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Lines of n two-byte characters each, broken by the in-text line break.
TgsTextWriter Lines(const std::vector<int>& counts) {
    TgsTextWriter text;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        // The break goes before every line but the first, so no empty line follows the last: {10,
        // 4, 16} gives 30 characters and two commands. The frame answers the command by calling
        // NewLine on the window, so frame.window must be set before such a text is shown.
        if (i != 0) text.Command(kNewLineOp);
        text.Text(Repeat("あ", counts[i]));
    }
    return text;
}

std::unique_ptr<Image> Snapshot(Image& image) {
    auto copy = std::make_unique<Image>();
    // A function that returns a value cannot use ASSERT_EQ, which returns without one; a failed
    // copy is therefore reported here and the test goes on.
    EXPECT_EQ(0, copy->CopyFrom(&image, 0));
    return copy;
}

// --- Reveal on the fake clock ---

TEST_F(TgsMessageWindowTest, RevealLastsMsPerCharTimesCharactersWhateverTheLines) {
    MakeMessage(600, 120);
    ASSERT_EQ(0, message.SetFadeWidth(48));
    // 30 characters at 100 ms make 3000 ms, whether they stand in one line or in lines of 10, 4
    // and 16.
    message.msPerChar = 100;
    const struct {
        const char* name;
        std::vector<int> lines;
    } cases[] = {{"one line of 30", {30}}, {"three uneven lines", {10, 4, 16}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetMessage(Lines(c.lines));
        ASSERT_EQ(0, message.Show(true));
        EXPECT_EQ(TgsMessageWindow::kPrepared, message.GetRevealState());
        EXPECT_EQ(30, message.CharsShown());
        EXPECT_EQ(3000, message.RevealDuration());
        // The first Update after Show fixes the start of the reveal, so it runs from 5000 to 8000.
        // The second case sets the clock back from 8000 to 5000, which works only because no time
        // is kept from the reveal before.
        clock.SetMs(5000);
        message.Update(clock.Milliseconds());
        EXPECT_EQ(TgsMessageWindow::kRevealing, message.GetRevealState());
        EXPECT_EQ(2, message.Show(false)) << "a new show while revealing";
        // One millisecond short of the end, at 7999, the reveal must still be running; the next
        // step lands exactly on 8000 and ends it, so the end itself counts as finished.
        clock.AdvanceMs(2999);
        message.Update(clock.Milliseconds());
        EXPECT_EQ(TgsMessageWindow::kRevealing, message.GetRevealState());
        clock.AdvanceMs(1);
        message.Update(clock.Milliseconds());
        EXPECT_EQ(TgsMessageWindow::kIdle, message.GetRevealState());
    }
}

// The reveal's length is the characters times the time of one, a count times a span: one past a
// day, or a time of one character the span refuses, shows the text whole at once.
TEST_F(TgsMessageWindowTest, ARevealPastADayShowsTheTextAtOnce) {
    MakeMessage(600, 120);
    ASSERT_EQ(0, message.SetFadeWidth(48));
    const struct {
        const char* name;
        // 48 minutes are 2,880,000 ms, and 30 times that is 86,400,000 ms, exactly one day, which
        // is still accepted. One more millisecond per character makes the total 86,400,030 and the
        // text appears whole.
        std::int32_t msPerChar;
        std::uint8_t state;
    } cases[] = {{"30 characters of 48 minutes: a day", 48 * 60 * 1000, TgsMessageWindow::kPrepared},
                 {"30 characters of 48 minutes and 1 ms", 48 * 60 * 1000 + 1, TgsMessageWindow::kIdle},
                 {"a negative time", -1, TgsMessageWindow::kIdle}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        message.msPerChar = c.msPerChar;
        SetMessage(Lines({30}));
        ASSERT_EQ(0, message.Show(true));
        EXPECT_EQ(c.state, message.GetRevealState());
        // Ends the accepted case's prepared reveal; in the two cases that are already idle it
        // changes nothing, so one check of the state serves all three.
        message.FinishReveal();
        EXPECT_EQ(TgsMessageWindow::kIdle, message.GetRevealState());
    }
}

TEST_F(TgsMessageWindowTest, FinishRevealShowsTheWholeTextAsTheTimedRevealDoes) {
    MakeMessage(600, 120);
    ASSERT_EQ(0, message.SetFadeWidth(48));
    message.msPerChar = 50;
    const TgsTextWriter text = Lines({7, 3, 9});
    SetMessage(text);
    ASSERT_EQ(0, message.Show(true));
    // 19 characters at 50 ms take 950 ms. The first Update at 10000 starts the time and the last,
    // at 11000, is past the end, so the image then holds the finished text.
    for (std::uint32_t t = 0; t <= 1000; t += 100) message.Update(10000 + t);
    ASSERT_EQ(TgsMessageWindow::kIdle, message.GetRevealState());
    const auto timed = Snapshot(message.WindowImage());

    // FinishReveal tells its caller whether there was something to finish: 0 when idle, 1 when it
    // ended a prepared or running reveal.
    EXPECT_EQ(0, message.FinishReveal()) << "idle";
    struct Case {
        const char* name;
        int updates;
        std::uint8_t state;
    } cases[] = {{"prepared", 0, TgsMessageWindow::kPrepared},
                 {"half way", 3, TgsMessageWindow::kRevealing}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetMessage(text);
        ASSERT_EQ(0, message.Show(true));
        // With three updates the times are 20000, 20150 and 20300, so 300 of the 950 ms have
        // passed and part of the text is still hidden. With none the reveal stays prepared.
        for (int i = 0; i < c.updates; ++i) message.Update(20000 + 150 * i);
        ASSERT_EQ(c.state, message.GetRevealState());
        EXPECT_EQ(1, message.FinishReveal());
        EXPECT_EQ(TgsMessageWindow::kIdle, message.GetRevealState());
        // Not one pixel may differ from the timed reveal: finishing early must neither blend a
        // column twice nor leave a half-faded edge behind.
        EXPECT_EQ(0, Differences(*timed, message.WindowImage()));
    }
}

// --- The soft edge ---

// Three lines (10, 4 and 16 characters at 16 pixels, from (8, 8) with a pitch of 20) revealed
// over 3000 ms with a 48-pixel edge: after every frame the window holds the finished text where
// the reveal has passed, the background where it has not come yet, and within the edge the
// text fades from nearly opaque to nothing.
TEST_F(TgsMessageWindowTest, SoftEdgeUncoversAlongTheLinesAndLeavesTheRestAlone) {
    MakeMessage(400, 90);
    ASSERT_EQ(0, message.SetFadeWidth(48));
    message.msPerChar = 100;
    const std::vector<int> counts = {10, 4, 16};
    SetMessage(Lines(counts));
    ASSERT_EQ(0, message.Show(true));
    const auto background = Snapshot(message.WindowImage());
    // The first Update has to run before the length is read, and it also fixes the start at 50000.
    // The length is 30 characters of 16 pixels, 480, plus the 48 of the edge, which must travel
    // past the last character before the text is whole.
    ASSERT_EQ(528, [&] {
        message.Update(50000);
        return message.RevealLength();
    }());

    struct Frame {
        std::int32_t position;
        std::unique_ptr<Image> image;
        std::int32_t uncoveredLength = 0;
        std::int32_t edgePieces = 0;
        std::int32_t edgeLength = 0;
    };
    std::vector<Frame> frames;
    // Each step of 75 ms moves the front by 13.2 pixels, less than one character, so the edge is
    // seen at many offsets within a character and across both line ends. The end at 3000 is left
    // out and handled on its own below.
    for (std::uint32_t t = 75; t < 3000; t += 75) {
        message.blends.clear();
        message.Update(50000 + t);
        // The front's position is the elapsed part of the 528 pixels, rounded down: 75 ms gives
        // 13, 300 ms gives 52 and the last step, 2925 ms, gives 514.
        Frame f{static_cast<std::int32_t>(t * 528 / 3000), Snapshot(message.WindowImage())};
        for (const auto& b : message.blends) {
            (b.edge ? f.edgeLength : f.uncoveredLength) += b.piece.width;
            f.edgePieces += b.edge ? 1 : 0;
            EXPECT_EQ(16, b.piece.height);
        }
        frames.push_back(std::move(f));
    }
    // Clearing the records leaves only the pieces of the closing update. At position 514 the
    // opaque part had reached 514 - 48 = 466, so the last 14 of the 480 columns are still to come.
    message.blends.clear();
    message.Update(53000);
    ASSERT_EQ(TgsMessageWindow::kIdle, message.GetRevealState());
    const auto final = Snapshot(message.WindowImage());

    // Each column is uncovered once; the edge never covers more than the fade width.
    std::int32_t uncovered = 0;
    // Edge pieces are left out of the sum because the same column is blended through the ramp in
    // several frames, but uncovered for good only once.
    for (const auto& b : message.blends) uncovered += b.edge ? 0 : b.piece.width;
    for (const Frame& f : frames) {
        uncovered += f.uncoveredLength;
        EXPECT_LE(f.edgeLength, 48);
        EXPECT_LE(f.edgePieces, 4);
    }
    // 30 characters of 16 pixels. A larger sum would mean a column blended twice, which shows on
    // half-transparent pixels; a smaller one, a column left out.
    EXPECT_EQ(480, uncovered);

    bool sawOpaqueEdge = false;
    for (const Frame& f : frames) {
        SCOPED_TRACE("position " + std::to_string(f.position));
        for (std::int32_t y = 0; y < 90; ++y) {
            for (std::int32_t x = 0; x < 400; ++x) {
                std::int32_t at = -1;  // reveal position of the pixel, -1 outside every line
                std::int32_t start = 0;
                // Turns a pixel into its distance along the text, as if the lines stood end to
                // end: they start at 0, 160 and 224. Pixel (18, 30) lies in the second line, whose
                // top is 28, so it is at 160 + 18 - 8 = 170.
                for (std::size_t i = 0; i < counts.size(); ++i) {
                    const std::int32_t top = 8 + 20 * static_cast<std::int32_t>(i);
                    if (y >= top && y < top + 16 && x >= 8 && x < 8 + 16 * counts[i]) {
                        at = start + x - 8;
                    }
                    start += 16 * counts[i];
                }
                const std::uint32_t pixel = f.image->GetPixel(x, y);
                // The order of the branches matters: pixels outside the lines carry -1 and must be
                // caught here, before the comparison with the finished part below would take them
                // for uncovered text.
                if (at < 0 || at >= f.position) {
                    ASSERT_EQ(background->GetPixel(x, y), pixel) << x << "," << y;
                } else if (at < f.position - 48) {
                    ASSERT_EQ(final->GetPixel(x, y), pixel) << x << "," << y;
                } else if (at == f.position - 1) {
                    ASSERT_EQ(background->GetPixel(x, y), pixel) << "the ramp ends at 0";
                } else if (at == f.position - 48) {
                    EXPECT_NE(background->GetPixel(x, y), pixel) << "the ramp starts opaque";
                    sawOpaqueEdge = true;
                }
            }
        }
    }
    // Without this the check of the opaque end could pass simply because no frame ever reached it.
    EXPECT_TRUE(sawOpaqueEdge);
    const auto* ramp = static_cast<const std::uint8_t*>(message.FadeRamp().Entries());
    ASSERT_NE(nullptr, ramp);
    // The ramp has one byte for each pixel of the edge, from nearly opaque at the uncovered side
    // to 0 at the front, and it must never rise on the way.
    EXPECT_GE(ramp[0], 250);
    EXPECT_EQ(0, ramp[47]);
    for (int i = 1; i < 48; ++i) EXPECT_LE(ramp[i], ramp[i - 1]);
}

TEST_F(TgsMessageWindowTest, SoftEdgeCrossingLineEndsSplitsIntoAtMostFourPieces) {
    MakeMessage(200, 160);
    ASSERT_EQ(0, message.SetFadeWidth(48));
    message.msPerChar = 100;
    SetMessage(Lines({1, 1, 1, 1, 1, 1}));
    ASSERT_EQ(0, message.Show(true));
    message.Update(1000);
    std::int32_t most = 0;
    // Steps of 7 ms move the front by less than 2 pixels, so positions out of line with the
    // characters are sure to come up and the maximum of four is really met, not just respected.
    for (std::uint32_t t = 1; t < 600; t += 7) {
        message.blends.clear();
        message.Update(1000 + t);
        std::int32_t pieces = 0;
        for (const auto& b : message.blends) pieces += b.edge ? 1 : 0;
        most = std::max(most, pieces);
    }
    EXPECT_EQ(4, most);
}

TEST_F(TgsMessageWindowTest, VerticalSoftEdgeLeavesTheBackgroundOutsideTheText) {
    MakeMessage(120, 300);
    ASSERT_EQ(0, message.SetVertical(true, true));
    ASSERT_EQ(0, message.SetFadeWidth(48));
    message.msPerChar = 100;
    SetMessage(Lines({8, 3, 5}));
    ASSERT_EQ(0, message.Show(true));
    const auto background = Snapshot(message.WindowImage());
    std::vector<std::unique_ptr<Image>> images;
    std::int32_t uncovered = 0;
    // 16 characters at 100 ms end at 1600, so the last pass, at 1700, comes after the end and the
    // window is idle when the final image is read.
    for (std::uint32_t t = 0; t <= 1700; t += 100) {
        message.blends.clear();
        message.Update(7000 + t);
        images.push_back(Snapshot(message.WindowImage()));
        for (const auto& b : message.blends) {
            // In vertical text the characters run downwards, so a piece's length along the reveal
            // is its height, while its width is that of the 16-pixel line.
            if (!b.edge) uncovered += b.piece.height;
            EXPECT_EQ(16, b.piece.width);
        }
    }
    ASSERT_EQ(TgsMessageWindow::kIdle, message.GetRevealState());
    // 8 + 3 + 5 = 16 characters of 16 pixels each.
    EXPECT_EQ(16 * 16, uncovered);
    // A reference is enough here, as no Update follows that could draw into the image again.
    Image& final = message.WindowImage();
    EXPECT_GT(Differences(*background, final), 0);
    // A pixel that is the same in the background and in the finished image belongs to no glyph, so
    // it must have kept that value in every frame; a piece blended at the wrong place would show
    // here even if later frames covered it.
    for (const auto& image : images) {
        for (std::int32_t y = 0; y < 300; ++y)
            for (std::int32_t x = 0; x < 120; ++x)
                if (final.GetPixel(x, y) == background->GetPixel(x, y))
                    ASSERT_EQ(background->GetPixel(x, y), image->GetPixel(x, y)) << x << "," << y;
    }
}

// --- Placement ---

TEST_F(TgsMessageWindowTest, SelfSizingWindowsSitAtTheirAnchorInsideTheClamp) {
    BoxFont big(20);
    MakeSelfSizing(&big);
    ASSERT_EQ(0, message.SetMargins(10, 10, 10, 10, false));
    const struct {
        const char* name;
        // Tells which part of the window the anchor's x stands for: 0 its centre, 1 its left edge,
        // 2 its right edge. The window is 300 wide, so an anchor of 500 gives x 350 with mode 0
        // and 500 with mode 1, and an anchor of 1000 gives 700 with mode 2.
        std::uint8_t mode;
        std::int32_t anchorX, anchorY;
        // A left of -1 turns the clamp off. Otherwise the window is pushed back inside: a right
        // edge at 1000 becomes 900 and x 600, a centre at 100 would give x -50 and becomes 0, and
        // a top of 590 becomes 600 - 40 = 560.
        RECT clamp;
        std::int32_t x, y;
    } cases[] = {
        {"centre", 0, 500, 100, {-1, 0, 0, 0}, 350, 100},
        {"left edge", 1, 500, 100, {-1, 0, 0, 0}, 500, 100},
        {"right edge at 1000", 2, 1000, 100, {-1, 0, 0, 0}, 700, 100},
        {"right edge clamped to 900", 2, 1000, 100, {0, 0, 900, 600}, 600, 100},
        {"centre clamped to the left", 0, 100, 100, {0, 0, 900, 600}, 0, 100},
        {"below the clamp's bottom", 1, 50, 590, {0, 0, 900, 600}, 50, 560},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        message.SetAutoPlacement(c.mode, c.anchorX, c.anchorY, c.clamp.left, c.clamp.top,
                                 c.clamp.right, c.clamp.bottom);
        SetMessage(TgsTextWriter().Text(Repeat("あ", 14)));
        ASSERT_EQ(0, message.Show(true));
        // 14 characters of 20 pixels plus 10 on either side make 300; one line of 20 plus 10 above
        // and below makes 40.
        EXPECT_EQ(300, message.GetWidth());
        EXPECT_EQ(40, message.GetHeight());
        EXPECT_EQ(c.x, message.GetX());
        EXPECT_EQ(c.y, message.GetY());
    }
}

// The scenario screen makes its windows 1 x 1 with automatic line breaks on: the text is laid
// out at the widest the clamp rectangle allows, not at the window's current width (which broke
// after every character), and a line longer than the clamp still breaks inside it.
TEST_F(TgsMessageWindowTest, SelfSizingWindowsBreakLinesAtTheClampNotAtTheirOwnSize) {
    BoxFont big(20);
    MakeSelfSizing(&big);
    // Has to come after MakeSelfSizing, which switches the automatic breaks off.
    message.autoWrap = 1;
    ASSERT_EQ(0, message.SetMargins(10, 10, 10, 10, false));
    message.SetAutoPlacement(0, 450, 100, 0, 0, 900, 600);
    SetMessage(TgsTextWriter().Text(Repeat("あ", 14)));
    ASSERT_EQ(0, message.Show(true));
    EXPECT_EQ(300, message.GetWidth());
    EXPECT_EQ(40, message.GetHeight()) << "one line";

    // The clamp of 900 less the two margins leaves 880 pixels, room for 44 characters of 20, so 60
    // characters need a second line. The bounds allow for a break a little earlier but not for a
    // window past the clamp.
    SetMessage(TgsTextWriter().Text(Repeat("あ", 60)));
    ASSERT_EQ(0, message.Show(true));
    EXPECT_GT(message.GetWidth(), 800);
    EXPECT_LE(message.GetWidth(), 900);
    EXPECT_GE(message.GetHeight(), 60) << "two lines";
    EXPECT_LT(message.GetHeight(), 100);
}

TEST_F(TgsMessageWindowTest, ShadowAndOutlineRoomWidenLineBoxesAndOffsetTheLayer) {
    MakeMessage(400, 90);
    message.msPerChar = 10;
    const struct {
        const char* name;
        std::uint8_t effect;
        std::int32_t sx, sy;
        // A shadow widens the box by the size of its offset, but moves the origin only when it
        // falls to the left or upwards: -2 gives x 8 - 2 = 6, while +3 leaves y at 8. An outline
        // of 1 needs a pixel on every side, so 2 more in both directions and an origin of 7, 7.
        std::int32_t extraW, extraH, originX, originY;
    } cases[] = {
        {"plain", 0, 0, 0, 0, 0, 8, 8},
        {"shadow left and down", 1, -2, 3, 2, 3, 6, 8},
        {"shadow right and up", 1, 4, -1, 4, 1, 8, 7},
        {"outline of 1", 2, 0, 0, 2, 2, 7, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        box.effect = c.effect;
        box.effectOffsetX = c.sx;
        box.effectOffsetY = c.sy;
        SetMessage(Lines({3, 5}));
        ASSERT_EQ(0, message.Show(true));
        ASSERT_EQ(2u, message.Lines().size());
        EXPECT_EQ(48 + c.extraW, message.Lines()[0].width);
        EXPECT_EQ(16 + c.extraH, message.Lines()[0].height);
        EXPECT_EQ(80 + c.extraW, message.Lines()[1].width);
        // The layer is as wide as its widest line, here the second with 5 characters of 16. Its
        // height is one line pitch of 20 plus a line of 16, and the room for the effect is added
        // once, not once per line.
        EXPECT_EQ(80 + c.extraW, message.Layer().Width());
        EXPECT_EQ(36 + c.extraH, message.Layer().Height());
        EXPECT_EQ(c.originX, message.LayerOriginX());
        EXPECT_EQ(c.originY, message.LayerOriginY());
        message.FinishReveal();
    }
}

// --- The measure pass ---

TEST_F(TgsMessageWindowTest, AnOpeningBracketIndentsTheMessagesFollowingLinesOnly) {
    MakeMessage(400, 90);
    message.SetIndentChars(std::string("「『").c_str());
    SetMessage(TgsTextWriter().Text("「ああ").Command(kNewLineOp).Text("いい"));
    ASSERT_EQ(0, message.Show(true));
    ASSERT_EQ(2u, message.Lines().size());
    // The left margin of 8 plus the width of the bracket, one 16-pixel character.
    EXPECT_EQ(8 + 16, message.Lines()[1].penX);
    // The second line covers rows 28 to 43 and its text starts at x 24, so (30, 30) falls in a
    // glyph and (10, 30) in the indent, where the background must be untouched.
    EXPECT_EQ(message.WindowImage().GetPixel(30, 30) >> 24, 0xFFu) << "text after the indent";
    EXPECT_EQ(message.WindowImage().GetPixel(10, 30), 0x80000000u) << "nothing under the indent";

    // The indent belongs to one message: a text without a bracket must not inherit it from the one
    // before.
    SetMessage(TgsTextWriter().Text("ああ").Command(kNewLineOp).Text("いい"));
    ASSERT_EQ(0, message.Show(true));
    EXPECT_EQ(8, message.Lines()[1].penX) << "the next message starts without indent";
    EXPECT_EQ(0, message.Indent());
}

TEST_F(TgsMessageWindowTest, ACommandAskingToStopWhileMeasuringDrawsNothing) {
    MakeMessage(400, 90);
    SetMessage(TgsTextWriter().Text("ああ"));
    ASSERT_EQ(0, message.Show(true));
    const auto before = Snapshot(message.WindowImage());
    // The recording frame now answers op 40 with 1, which asks the window to stop. Commands run in
    // the measure pass already, so Show can give up with 3 before it touches the image.
    frame.results[40] = 1;
    frame.commands.clear();
    SetMessage(TgsTextWriter().Text("いい").Command(40).Text("うう"));
    EXPECT_EQ(3, message.Show(false));
    EXPECT_EQ(0, Differences(*before, message.WindowImage()));
    EXPECT_EQ(std::vector<std::uint32_t>{40}, frame.commands) << "no draw pass";

    // With an answer of 0 the same text runs through, and the command is met twice, once in each
    // pass. A frame must therefore expect its commands to come more than once per message.
    frame.results[40] = 0;
    frame.commands.clear();
    ASSERT_EQ(0, message.Show(true));
    EXPECT_EQ((std::vector<std::uint32_t>{40, 40}), frame.commands) << "measured and drawn";
    EXPECT_EQ(4, message.CharsShown());
}

TEST_F(TgsMessageWindowTest, WithoutAFrameBlocksAreSkippedByTheirLength) {
    MakeMessage(400, 90);
    TgsTextWriter text;
    // The string argument holds bytes that would read as four more characters. Only if the whole
    // block is passed over by its length does the width stay at three characters, 48 pixels.
    text.Text("ああ").Command(40, {{1, 7}, {3, 0, std::string("いいいい") + '\0'}}).Text("う");
    const std::vector<char> closed = text.Closed();
    message.SetFrame(nullptr);
    RECT box{};
    EXPECT_EQ(1, message.MeasureText(closed.data(), static_cast<std::int32_t>(closed.size()), &box,
                                     true, false));
    EXPECT_EQ(8 + 48, box.right);
    EXPECT_TRUE(frame.commands.empty());
    // With a frame the command is run as well, but the measured width must be the same as without
    // one.
    message.SetFrame(&frame);
    EXPECT_EQ(1, message.MeasureText(closed.data(), static_cast<std::int32_t>(closed.size()), &box,
                                     true, false));
    EXPECT_EQ(std::vector<std::uint32_t>{40}, frame.commands);
    EXPECT_EQ(8 + 48, box.right);
}

// History text comes from save files: a block that is shorter than its own header or that
// reaches past the text ends the text there, and nothing of it runs.
TEST_F(TgsMessageWindowTest, ABrokenCommandBlockEndsTheText) {
    MakeMessage(400, 90);
    const struct {
        const char* name;
        // A block opens with a zero byte and '[', followed by a four-byte length and then the op
        // at offset 6, where the recording frame reads it. The two raw cases stop inside this: one
        // after two bytes of the op, the other after a single byte of the length.
        TgsTextWriter text;
    } cases[] = {
        {"length below the header", TgsTextWriter().Text("ああ").Command(40, {}, 8).Text("いい")},
        {"length past the text", TgsTextWriter().Text("ああ").Command(40, {}, 1000).Text("いい")},
        {"length one past the end", TgsTextWriter().Text("ああ").Command(40, {}, 15)},
        {"header cut", TgsTextWriter().Text("ああ").Raw({0x00, '[', 12, 0, 0, 0, 40, 0})},
        {"length word cut", TgsTextWriter().Text("ああ").Raw({0x00, '[', 12})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frame.commands.clear();
        message.Home(false);
        const std::vector<char> closed = c.text.Closed();
        RECT box{};
        EXPECT_EQ(1, message.MeasureText(closed.data(), static_cast<std::int32_t>(closed.size()),
                                         &box, true, false));
        // Only the two characters before the block count, 32 pixels after the margin of 8; the
        // text that follows a bad length is not picked up again.
        EXPECT_EQ(8 + 32, box.right);
        SetMessage(c.text);
        ASSERT_EQ(0, message.Show(true));
        EXPECT_EQ(2, message.CharsShown());
        EXPECT_TRUE(frame.commands.empty());
    }
}

// --- Set-up operations ---

TEST_F(TgsMessageWindowTest, FadeWidthCodes) {
    // The call comes before the window is created on purpose: it is refused with 1.
    EXPECT_EQ(1, message.SetFadeWidth(48)) << "no sprite list";
    MakeMessage(200, 60);
    EXPECT_EQ(0, message.SetFadeWidth(48));
    EXPECT_EQ(48, message.FadeRamp().Count());
    const struct {
        const char* name;
        std::int32_t width;
        std::int32_t code;
        std::int32_t rampCount;
    } cases[] = {
        {"below the character size keeps the old ramp", 15, 2, 48},
        {"zero keeps the old ramp", 0, 2, 48},
        {"the character size", 16, 0, 16},
        {"negative frees the ramp", -1, 0, 0},
        {"after freeing, below the size still refused", 10, 2, 0},
        {"a new width", 72, 0, 72},
    };
    // The cases run in order on one window, and the ramp count carries over from each to the next:
    // a refused width leaves the ramp as it was, be it 48 entries or none. Widths from 0 up to 15
    // are refused because the character size is 16; a negative one is a request to free the ramp.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.code, message.SetFadeWidth(c.width));
        EXPECT_EQ(c.rampCount, message.FadeRamp().Count());
    }
}

TEST_F(TgsMessageWindowTest, SpeakerNamesAreCutAtAWholeCharacter) {
    MakeMessage(200, 60);
    const struct {
        const char* name;
        // The first name keeps up to 16 bytes and the second up to 15. An "a" and eight two-byte
        // characters are 17 bytes; a cut at 16 would split the last pair, so 15 bytes remain.
        // Eight pairs in the second name are 16 bytes, and seven pairs, 14 bytes, remain.
        std::string in1, in2, out1, out2;
    } cases[] = {
        {"fits", std::string("あいう"), "voice", std::string("あいう"), "voice"},
        {"exactly 16 and 15", Repeat(std::string("あ"), 8), "a" + Repeat(std::string("あ"), 7),
         Repeat(std::string("あ"), 8), "a" + Repeat(std::string("あ"), 7)},
        {"a pair across the end", "a" + Repeat(std::string("あ"), 8), Repeat(std::string("あ"), 8),
         "a" + Repeat(std::string("あ"), 7), Repeat(std::string("あ"), 7)},
        {"long one-byte names", std::string(40, 'x'), std::string(40, 'y'), std::string(16, 'x'),
         std::string(15, 'y')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        message.SetSpeakerNames(c.in1.c_str(), c.in2.c_str());
        EXPECT_EQ(c.out1, message.SpeakerName());
        EXPECT_EQ(c.out2, message.SpeakerName2());
    }
    // Null pointers are accepted and clear both names to empty strings.
    message.SetSpeakerNames(nullptr, nullptr);
    EXPECT_STREQ("", message.SpeakerName());
    EXPECT_STREQ("", message.SpeakerName2());
}

// A window that sizes itself to its text resizes in Show: the message keeps its speaker and
// voice names all the same (the scenario frame takes the voice to play from the window after Show).
TEST_F(TgsMessageWindowTest, ShowKeepsTheSpeakersNamesOfSelfSizingAndFixedWindows) {
    BoxFont big(20);
    for (const bool selfSizing : {false, true}) {
        SCOPED_TRACE(selfSizing ? "self-sizing" : "fixed size");
        if (selfSizing) MakeSelfSizing(&big);
        else MakeMessage(400, 80);
        SetMessage(TgsTextWriter().Text(Repeat("あ", 6)));
        // The names are set before Show, so they have to outlive the resizing that Show does for a
        // self-sizing window.
        message.SetSpeakerNames("ソラ", "V_FIELD");
        ASSERT_EQ(0, message.Show(true));
        EXPECT_STREQ("ソラ", message.SpeakerName());
        EXPECT_STREQ("V_FIELD", message.SpeakerName2());
        // The same window object is created again in the next round, so it is released here first,
        // together with its skin images.
        message.Release();
        message.ReleaseSkinImages(false);
    }
}

TEST_F(TgsMessageWindowTest, ShowNeedsTextAndFrameAndNewTextEndsAReveal) {
    MakeMessage(200, 60);
    EXPECT_EQ(1, message.Show(true)) << "no text";
    // Text and frame are taken away one at a time: either one missing makes Show return 1.
    SetMessage(TgsTextWriter().Text("ああ"));
    message.SetFrame(nullptr);
    EXPECT_EQ(1, message.Show(true)) << "no frame";
    message.SetFrame(&frame);
    message.msPerChar = 10;
    ASSERT_EQ(0, message.Show(true));
    EXPECT_EQ(TgsMessageWindow::kPrepared, message.GetRevealState());
    // New text drops the reveal that was prepared for the old one, so no Update can go on
    // uncovering a message that has been replaced.
    SetMessage(TgsTextWriter().Text("いい"));
    EXPECT_EQ(TgsMessageWindow::kIdle, message.GetRevealState());
    message.ClearText();
    EXPECT_EQ(nullptr, message.Text());
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace texttest

namespace texttest {
namespace SORAHANE_TEST_FILE {
namespace {

using testsupport::TgsTextWriter;

// --- The wait cursor ---

TEST_F(TgsMessageWindowTest, WaitCursorShowsOnlyOnceTheMessageIsWholeAndWhenTheFrameWantsIt) {
    MakeMessage(400, 90);
    ASSERT_EQ(0, message.SetFadeWidth(16));
    MakeCursor();
    // Both the scheduler and the cursor are required; a null for either is refused with 1.
    EXPECT_EQ(1, message.SetWaitCursor(nullptr, &cursor, 0, true));
    EXPECT_EQ(1, message.SetWaitCursor(&scheduler, nullptr, 0, true));
    ASSERT_EQ(0, message.SetWaitCursor(&scheduler, &cursor, 0, true));
    const struct {
        const char* name;
        std::int32_t msPerChar;
        std::uint8_t atEnd;
        // What the frame answers to RevealMode: with 0 and 1 the cursor may show, with 2 and 3 it
        // stays hidden even when the message is whole.
        std::int32_t revealMode;
        bool afterShow;
        bool afterReveal;
    } cases[] = {
        {"at once without a speed", 0, 1, 0, true, true},
        {"auto mode", 0, 1, 1, true, true},
        {"choices shown", 0, 1, 2, false, false},
        {"skipping", 0, 1, 3, false, false},
        {"not the current window", 0, 0, 0, false, false},
        {"only after the reveal", 100, 1, 0, false, true},
        {"not after a skipped reveal", 100, 1, 3, false, false},
    };
    // After "ああ" the pen stands at (40, 8): an 8 x 8 cursor sits on the baseline at (40, 16).
    auto cursorShown = [&] {
        // The cursor's cells are drawn by a scheduled task, so the due tasks must run before the
        // pixel says anything about it.
        scheduler.RunDue(clock.Milliseconds());
        const std::uint32_t pixel = message.WindowImage().GetPixel(43, 20);
        // A cell blended over at full opacity: green or blue.
        const std::uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        if (r < 0x10 && ((g >= 0xF0 && b < 0x10) || (b >= 0xF0 && g < 0x10))) return true;
        // A pixel that is no cell must be exactly the background, so a cursor that was hidden
        // without restoring what lay under it fails here.
        EXPECT_EQ(0x80000000u, pixel) << "background where no cursor is";
        return false;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        message.msPerChar = c.msPerChar;
        message.waitCursorAtEnd = c.atEnd;
        frame.revealMode = c.revealMode;
        SetMessage(TgsTextWriter().Text("ああ"));
        ASSERT_EQ(0, message.Show(true));
        EXPECT_EQ(c.afterShow, message.WaitCursorShown());
        clock.AdvanceMs(10);
        EXPECT_EQ(c.afterShow, cursorShown());
        // This Update starts the reveal. Two characters at 100 ms take 200 ms, so the next update
        // is half way and the one after it lands on the end, which is when the cursor may first
        // appear.
        message.Update(clock.Milliseconds());
        clock.AdvanceMs(100);
        message.Update(clock.Milliseconds());
        EXPECT_EQ(c.afterShow, message.WaitCursorShown()) << "half way";
        clock.AdvanceMs(100);
        message.Update(clock.Milliseconds());
        EXPECT_EQ(c.afterReveal, message.WaitCursorShown());
        clock.AdvanceMs(10);
        EXPECT_EQ(c.afterReveal, cursorShown());
    }
    message.ClearText();
    EXPECT_FALSE(message.WaitCursorShown());
    EXPECT_FALSE(cursorShown()) << "hiding puts the background back";
}

// A new background while the cursor shows: the window is redrawn in the new colour, and hiding
// the cursor puts that colour back, not the old one.
TEST_F(TgsMessageWindowTest, HidingTheWaitCursorAfterSetBackgroundPutsTheNewBackgroundBack) {
    MakeMessage(400, 90);
    MakeCursor();
    ASSERT_EQ(0, message.SetWaitCursor(&scheduler, &cursor, 0, true));
    // Without a speed the message is whole as soon as Show returns, so the cursor shows at once
    // and no Update is needed.
    message.msPerChar = 0;
    message.waitCursorAtEnd = 1;
    SetMessage(TgsTextWriter().Text("ああ"));
    ASSERT_EQ(0, message.Show(true));
    ASSERT_TRUE(message.WaitCursorShown());
    clock.AdvanceMs(10);
    scheduler.RunDue(clock.Milliseconds());
    // After "ああ" the 8 x 8 cursor sits at (40, 16); (43, 20) is inside it.
    const std::uint32_t shownCell = message.WindowImage().GetPixel(43, 20);
    // The cursor must have drawn before the background changes, because only then has it saved
    // pixels in the old colour that it could wrongly put back.
    ASSERT_NE(0x80000000u, shownCell) << "a cell is drawn";

    ASSERT_EQ(0, message.SetBackground(0, 0xC08040, 255, true));
    // The colour 0xC08040 with an opacity of 255 in front. The pixel checked next, (300, 60), lies
    // well away from both the text and the cursor.
    const std::uint32_t newBackground = 0xFFC08040u;
    ASSERT_EQ(newBackground, message.WindowImage().GetPixel(300, 60)) << "redrawn in the new colour";
    // 100 ms is the time of one cell, so the animation moves on over the new background before the
    // cursor is hidden.
    clock.AdvanceMs(100);
    scheduler.RunDue(clock.Milliseconds());
    message.ShowWaitCursor(false);
    EXPECT_EQ(newBackground, message.WindowImage().GetPixel(43, 20));
}

TEST_F(TgsMessageWindowTest, SelfSizingWindowsKeepRoomForTheWaitCursorAfterTheLastLine) {
    BoxFont big(20);
    MakeSelfSizing(&big);
    ASSERT_EQ(0, message.SetMargins(10, 10, 10, 10, false));
    MakeCursor();
    ASSERT_EQ(0, message.SetWaitCursor(&scheduler, &cursor, 24, true));
    const struct {
        const char* name;
        std::vector<int> lines;
        // With 24 pixels of room, 14 characters give 280 + 24 + 20 = 324. The room is added whole
        // to the longest line unless that line is ahead of the last by at least the room: 13
        // characters are 20 behind, so the width stays 324; 12 are 40 behind, so it is 300.
        std::int32_t width;
    } cases[] = {
        {"one line", {14}, 324},
        {"an earlier line ahead by less than the room", {14, 13}, 324},
        {"an earlier line ahead by the room", {14, 12}, 300},
        {"the last line the longest", {10, 14}, 324},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetMessage(Lines(c.lines));
        ASSERT_EQ(0, message.Show(true));
        EXPECT_EQ(c.width, message.GetWidth());
    }
}

// --- Ruby ---

// Ops the ruby frame below answers: 60 opens a ruby span at the pen, 61 draws the ruby text.
constexpr std::uint32_t kRubySpanOp = 60;
constexpr std::uint32_t kRubyOp = 61;

// Adds the ruby operations to the recording frame; the window and the ruby string must be set
// before a text that uses them is shown.
class RubyFrame : public RecordingFrame {
public:
    std::int32_t RunTextCommand(const std::uint8_t* block, std::uint32_t size) override {
        // The base class goes first because it records the op, which makes commands.back() the
        // command being handled here.
        const std::int32_t result = RecordingFrame::RunTextCommand(block, size);
        if (commands.back() == kRubySpanOp) window->BeginRubySpan();
        if (commands.back() == kRubyOp) rubyResults.push_back(window->DrawRuby(ruby.c_str(), nullptr));
        return result;
    }
    std::string ruby;
    // One entry for each DrawRuby call. As commands run in both passes, a message with one ruby
    // command leaves two entries.
    std::vector<std::int32_t> rubyResults;
};

// The boxes of one colour in the image, each found from its top-left pixel (the box fonts draw
// solid boxes; boxes that touch read as one). The reveal's blend may take one step off each
// channel, so a channel counts as full from 0xF0 and as empty below 0x10.
std::vector<RECT> Boxes(Image& image, std::uint32_t colour) {
    std::vector<RECT> boxes;
    const auto matches = [colour](std::uint32_t pixel) {
        for (int shift = 0; shift < 24; shift += 8) {
            const std::uint32_t want = (colour >> shift) & 0xFF;
            const std::uint32_t got = (pixel >> shift) & 0xFF;
            // Any wanted channel other than 0xFF is treated as empty, so the colour passed in may
            // be built only from full and zero channels.
            if (want == 0xFF ? got < 0xF0 : got >= 0x10) return false;
        }
        return (pixel >> 24) == 0xFF;
    };
    // Positions outside the image never match, which ends the runs below at the image's border and
    // lets a box begin in the first row or column.
    const auto at = [&](std::int32_t x, std::int32_t y) {
        return x >= 0 && x < image.Width() && y >= 0 && y < image.Height() &&
               matches(static_cast<std::uint32_t>(image.GetPixel(x, y)));
    };
    for (std::int32_t y = 0; y < image.Height(); ++y) {
        for (std::int32_t x = 0; x < image.Width(); ++x) {
            // A matching pixel with a match to its left or above it is inside a box already found,
            // so each solid box is reported once, from its top-left corner.
            if (!at(x, y) || at(x - 1, y) || at(x, y - 1)) continue;
            // The width is followed along the top row and the height down the left column. Both
            // ends are exclusive, so right - left and bottom - top are the size of the box.
            std::int32_t right = x;
            while (at(right, y)) ++right;
            std::int32_t bottom = y;
            while (at(x, bottom)) ++bottom;
            boxes.push_back(RECT{x, y, right, bottom});
        }
    }
    return boxes;
}

// Ruby of the 8-pixel box font over base text of the 16-pixel one, rubyGap 2, horizontal:
// without a span the ruby is centred over the last character as one string; with one, its n
// characters are spread over the span with (span - ruby width) / (n + 1) between them, half the
// remainder first. Every ruby glyph is 8 x 8 and its bottom stands rubyGap above the base text.
TEST_F(TgsMessageWindowTest, RubyStandsOverItsBaseTextCentredOrSpread) {
    BoxFont ruby{8};
    // Red ruby over white base text lets Boxes pick out each of them by colour in the same image.
    ruby.colour[0] = 0xFF;
    ruby.colour[1] = 0;
    ruby.colour[2] = 0;
    RubyFrame rubyFrame;
    // MakeMessage passes no ruby font, so the window is created here with one, and with the ruby
    // frame in place of the fixture's.
    ASSERT_EQ(0, message.Create(&list, 10, 400, 90, 0, 0, &box, &ruby, 0));
    message.SetFrame(&rubyFrame);
    rubyFrame.window = &message;
    message.rubyGap = 2;
    message.msPerChar = 10;
    struct Case {
        const char* name;
        TgsTextWriter text;
        std::string ruby;
        // Expected left edges of the ruby glyphs. One 8-pixel glyph over a 16-pixel character at
        // 24 starts at 24 + (16 - 8) / 2 = 28; three of them, 24 pixels wide, start at 24 - 4 =
        // 20.
        std::vector<std::int32_t> rubyLefts;
    };
    // "Ｘ" stands at 8..24, the characters under the ruby from 24 on.
    const Case cases[] = {
        {"one character", TgsTextWriter().Text("Ｘえ").Command(kRubyOp), "ふ", {24 + 4}},
        // Wider than its character: centred all the same, over the characters either side.
        {"wider than its character", TgsTextWriter().Text("Ｘえ").Command(kRubyOp).Text("Ｙ"), "ふりが",
         {24 - 4, 24 + 4, 24 + 12}},
        // A span of 48: free 32, gap 32 / 3 = 10, start 32 % 3 / 2 + 10 = 11, step 10 + 16 / 2.
        {"spread over a span", TgsTextWriter().Text("Ｘ").Command(kRubySpanOp).Text("あいう").Command(kRubyOp), "かな",
         {24 + 11, 24 + 29}},
        // A span of 16: free 8, gap 4, start 0 + 4.
        {"a span of one character", TgsTextWriter().Text("Ｘ").Command(kRubySpanOp).Text("え").Command(kRubyOp), "ふ",
         {24 + 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rubyFrame.ruby = c.ruby;
        rubyFrame.rubyResults.clear();
        ASSERT_EQ(0, message.SetText(c.text.Data(), c.text.Size()));
        ASSERT_EQ(0, message.Show(true));
        // The speed of 10 ms leaves the reveal only prepared, so it is finished here before the
        // pixels are read.
        message.FinishReveal();
        EXPECT_EQ((std::vector<std::int32_t>{0, 0}), rubyFrame.rubyResults) << "measured, then drawn";
        Image& image = message.WindowImage();
        const std::vector<RECT> base = Boxes(image, 0xFFFFFF);
        // The glyphs of the base text touch, so they read as a single box that starts at the
        // margin, 8, and is one character high.
        ASSERT_EQ(1u, base.size()) << "one line of base text";
        EXPECT_EQ(8, base[0].left);
        EXPECT_EQ(16, base[0].bottom - base[0].top);
        std::vector<std::int32_t> lefts;
        for (const RECT& glyph : Boxes(image, 0xFF0000)) {
            EXPECT_EQ(8, glyph.bottom - glyph.top);
            EXPECT_EQ(0, (glyph.right - glyph.left) % 8);
            EXPECT_EQ(base[0].top - 2, glyph.bottom) << "rubyGap above the base text";
            // Centred ruby glyphs touch as well and come back as one box, which is cut into steps
            // of 8 again: a box from 20 to 44 gives 20, 28 and 36. Spread glyphs are separate
            // boxes and give one entry each.
            for (std::int32_t x = glyph.left; x < glyph.right; x += 8) lefts.push_back(x);
        }
        EXPECT_EQ(c.rubyLefts, lefts);
    }
    // The window lets go of this test's ruby font and frame before they go.
    message.Release();
    message.SetFrame(&frame);
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace texttest
