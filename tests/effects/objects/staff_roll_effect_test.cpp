/*
 * Checks the effect that scrolls a column of text lines and picture groups up a canvas, as told by
 * a layout script. Most tests write a script to disk, set the roll up through the fixture, then
 * move a fake clock by hand and compare sprite positions, opacity and state with values worked out
 * from the script. Parser tests call LoadLayout directly on a local roll instead, with no
 * scheduler. A recording music player is registered globally for each test, so the order of start,
 * fade and stop requests can be compared as a list of strings.
 */
#include "effects/objects/staff_roll_effect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/runtime/time_span.h"
#include "tests/effects/screen_effect_fixture.h"
#include "tests/support/staff_layout_writer.h"

namespace effecttest {
namespace {

using testsupport::StaffLayout;

// The music stand-in: records what the roll asks of it.
class RecordingMusic : public StaffMusic {
public:
    // Sets the flag as a real player would, so that the roll later finds its piece playing and
    // asks for a fade.
    void Start(const char* name) override {
        calls.push_back(std::string("start ") + name);
        playing = true;
    }
    void Stop() override {
        calls.push_back("stop");
        playing = false;
    }
    bool Playing() override { return playing; }
    std::uint32_t Length() override { return length; }
    // The fade leaves the playing flag alone; only Stop, or a test writing the field, clears it.
    void FadeOut(TimeSpan fade) override { calls.push_back("fade " + std::to_string(fade.Ms())); }

    // Requests in the order they came, so one comparison checks both what was asked and when.
    // Queries such as Playing and Length are not recorded.
    std::vector<std::string> calls;
    bool playing = false;
    // In milliseconds. It becomes the scroll duration when the script's init line gives 0 and
    // names a piece.
    std::uint32_t length = 8000;
};

// Owns the music, the roll under test and the owner's variable. The base fixture supplies the
// screen, clock, scheduler and hook counters that the tests read.
class StaffRollTest : public ScreenEffectTest {
protected:
    void SetUp() override {
        ScreenEffectTest::SetUp();
        std::vector<std::uint32_t> pixels(4 * 3, 0xFF112233u);
        WritePicture("SYS\\G0.ELG", 4, 3, pixels);
        WritePicture("SYS\\G1.ELG", 4, 3, pixels);
        SetStaffRollMusic(&m_music);
    }
    void TearDown() override {
        // The base class is torn down while the music is still registered. The global pointer is
        // cleared afterwards because m_music dies with this object.
        ScreenEffectTest::TearDown();
        SetStaffRollMusic(nullptr);
    }

    // A failed ASSERT here returns from this helper only, not from the calling test, which goes on
    // with whatever file is there.
    void WriteLayout(const std::string& text) {
        ASSERT_TRUE(testsupport::WriteFile(Game("STAFF.TXT"), text));
    }
    // Setup's code; on success the roll runs with m_handle as its owner's variable.
    std::int32_t Start(const std::string& layout) {
        WriteLayout(layout);
        m_roll = new StaffRollEffect;
        const std::int32_t code = m_roll->SetupV(&m_scheduler, &m_screen[0], TextWord("STAFF.TXT"));
        if (code != 0) {
            // A roll that failed setup was not taken over by the scheduler, so it is released here
            // and m_handle keeps its former value.
            ReleaseObject(m_roll);
            m_roll = nullptr;
            return code;
        }
        // The roll gets the address of m_handle and nulls it when it ends. m_roll is not reset, so
        // tests ask m_handle whether the roll is still there.
        m_handle = m_roll;
        m_roll->SetOwner(&m_handle);
        return 0;
    }
    // The clock and the scheduler must be given the same time. The first call after Start fixes
    // the roll's time zero; later ones are measured from it.
    void RunAt(std::uint32_t now) {
        m_clock.SetMs(now);
        m_scheduler.RunDue(now);
    }
    StaffLine& Line(std::size_t i) { return *m_roll->Lines()[i]; }
    StaffGroup& Group(std::size_t i) { return *m_roll->Groups()[i]; }
    // Counts whatever is on canvas 0, so a sprite that a test added itself is included.
    std::int32_t Sprites() { return CanvasOf(0)->Sprites().Count(); }

    RecordingMusic m_music;
    StaffRollEffect* m_roll = nullptr;
    EffectObject* m_handle = nullptr;
};

// With no end line there is no gap, hold or fade, and the roll removes itself when the scroll is
// over.
TEST_F(StaffRollTest, TextLinesScrollUpByTheHeightOverTheDurationThenEnd) {
    ASSERT_EQ(0, Start(StaffLayout({"init 10000", "text 0, 0, \"Staff\"", "text 5, 40, \"AB\"",
                                    "text -5, 40, \"C\""})));
    // The start hook fires during setup, before the scheduler has run the roll once.
    EXPECT_EQ(1, m_hooks.started);
    ASSERT_EQ(3u, m_roll->Lines().size());
    EXPECT_EQ(3, Sprites());
    // The second number of a text line is an advance from the line before: 0 + 40 + 40 puts the
    // last line at 80. Its image height completes the column.
    const std::int32_t height = 80 + Line(2).image.Height();
    EXPECT_EQ(height, m_roll->Height());
    const std::int32_t layoutY[3] = {0, 40, 80};
    const std::int32_t ownX[3] = {0, 5, -5};
    for (std::size_t i = 0; i < 3; ++i) {
        // Measured from the image, since it depends on the font. A width of 20 would put the third
        // line at -5 + 390 = 385.
        const std::int32_t width = Line(i).image.Width();
        EXPECT_EQ(ownX[i] + ((800 - width) >> 1), Line(i).x);  // centred in the fixed 800
        EXPECT_EQ(layoutY[i], Line(i).layoutY);
        EXPECT_EQ(2, Line(i).sprite.BlendMode());
        EXPECT_GT(width, 0);
    }
    // The first step comes at 1000, not 0, which shows that time counts from the first run. At
    // 2500 the column has moved a quarter of its height, cut to a whole pixel; 9999 is the last
    // millisecond before the end.
    for (std::uint32_t t : {0u, 2500u, 5000u, 9999u}) {
        RunAt(1000 + t);
        const std::int32_t position = static_cast<std::int32_t>(t / 10000.0 * height);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(Line(i).x, Line(i).sprite.X()) << t;
            EXPECT_EQ(layoutY[i] - position, Line(i).sprite.Y()) << t;
        }
    }
    RunAt(11000);  // hold and fade 0: the roll ends at once
    EXPECT_EQ(nullptr, m_handle);
    EXPECT_EQ(0, Sprites());
    EXPECT_EQ(1, m_hooks.ended);
    EXPECT_TRUE(m_music.calls.empty());  // no music named, none touched
}

// The four numbers after end are the gap, the hold, the fade and whether the roll removes itself;
// 0 in the last keeps it on screen.
TEST_F(StaffRollTest, EndLineAddsAGapHoldsFadesAndStops) {
    ASSERT_EQ(0, Start(StaffLayout({"init 1000", "text 0, 10, \"A\"", "end 100, 2000, 1000, 0"})));
    const std::int32_t height = 10 + Line(0).image.Height() + 100;
    EXPECT_EQ(height, m_roll->Height());
    // This run only fixes time zero. The scroll then ends at 1000, with the column moved up by its
    // full height, gap included.
    RunAt(0);
    RunAt(1000);
    EXPECT_EQ(10 - height, Line(0).sprite.Y());
    struct Case {
        std::uint32_t now;
        std::uint8_t opacity;
        std::int32_t state;
    };
    // The hold lasts from 1000 to 3000 and the fade from 3000 to 4000. Opacity is 255 less the
    // whole part already faded: 255 - 127 = 128 at 3500 and 255 - 254 = 1 at 3999. State 1 is
    // running, 2 is stopped.
    for (const Case& c : {Case{2000, 255, 1}, Case{2999, 255, 1}, Case{3000, 255, 1},
                          Case{3500, 128, 1}, Case{3999, 1, 1}, Case{4000, 0, 2}}) {
        RunAt(c.now);
        EXPECT_EQ(c.opacity, Line(0).sprite.Alpha()) << c.now;
        EXPECT_EQ(c.state, m_roll->ControlV(0)) << c.now;
    }
    // Stopped: stays on its last frame until cancelled.
    RunAt(9000);
    EXPECT_EQ(m_roll, m_handle);
    EXPECT_EQ(1, Sprites());
    EXPECT_TRUE(m_scheduler.Cancel(m_roll));
    RunAt(9001);
    EXPECT_EQ(nullptr, m_handle);
    EXPECT_EQ(0, Sprites());
}

// An init duration of 0 takes the length of the named piece, here 8000 ms.
TEST_F(StaffRollTest, MusicLengthGivesTheDurationAndTheMusicFadesWithTheLines) {
    ASSERT_EQ(0, Start(StaffLayout({"init 0, \"BGM\\STAFF.OGG\"", "text 0, 0, \"A\"",
                                    "end 0, 500, 1000"})));
    // Setup leaves the music alone. The first step starts it, so the piece and the scroll share
    // the same time zero.
    EXPECT_TRUE(m_music.calls.empty());
    RunAt(100);
    EXPECT_EQ(std::vector<std::string>{"start BGM\\STAFF.OGG"}, m_music.calls);
    const std::int32_t height = m_roll->Height();
    RunAt(4100);  // half of the 8000 ms piece
    EXPECT_EQ(-(height / 2), Line(0).sprite.Y());
    RunAt(8100);
    EXPECT_EQ(-height, Line(0).sprite.Y());
    // The scroll ends at 100 + 8000 = 8100 and the 500 ms hold at 8600, so one millisecond earlier
    // no fade may have been asked for.
    RunAt(8599);
    EXPECT_EQ(1u, m_music.calls.size());
    RunAt(8600);  // the hold is over: music and lines fade together
    EXPECT_EQ((std::vector<std::string>{"start BGM\\STAFF.OGG", "fade 1000"}), m_music.calls);
    // The 1000 ms fade is over at 9600; the roll stops the music and removes itself in the same
    // step.
    RunAt(9600);
    EXPECT_EQ(nullptr, m_handle);
    EXPECT_EQ((std::vector<std::string>{"start BGM\\STAFF.OGG", "fade 1000", "stop"}),
              m_music.calls);
}

// The init line gives 1000 as well as a piece, so the piece's own 8000 ms are not used and the
// roll ends at 1000 + 100.
TEST_F(StaffRollTest, MusicThatIsNotPlayingIsNotFadedButStillStopped) {
    ASSERT_EQ(0, Start(StaffLayout({"init 1000, \"M.OGG\"", "text 0, 0, \"A\"", "end 0, 0, 100"})));
    RunAt(0);
    // Mimics a piece that ran out by itself. The fade request depends on Playing; the stop request
    // does not.
    m_music.playing = false;
    RunAt(1000);
    RunAt(1100);
    EXPECT_EQ(nullptr, m_handle);
    EXPECT_EQ((std::vector<std::string>{"start M.OGG", "stop"}), m_music.calls);
}

TEST_F(StaffRollTest, AnUnquotedMusicNameIsIgnoredAndEmptyFieldsKeepTheirValues) {
    // With no player, a roll that names a piece fails setup with 4, so success here also shows
    // that the unquoted name was dropped.
    SetStaffRollMusic(nullptr);
    ASSERT_EQ(0, Start(StaffLayout({"init 700, M.OGG", "init , ", "text 0, 0, \"A\"",
                                    "end 4, , 9", "end , 6"})));
    // Empty fields leave earlier values standing: the second init keeps 700, and the second end
    // sets the hold to 6 but keeps the gap of 4 and the fade of 9. The finish flag was never given
    // and stays on.
    EXPECT_TRUE(m_roll->MusicName().empty());
    EXPECT_EQ(700u, m_roll->Duration());
    EXPECT_EQ(6u, m_roll->Hold());
    EXPECT_EQ(9u, m_roll->Fade());
    EXPECT_TRUE(m_roll->FinishWhenDone());
    EXPECT_EQ(Line(0).image.Height() + 4, m_roll->Height());
}

TEST_F(StaffRollTest, MusicOfLengthZeroOrPastTheLongestSpanScrollsAtOnce) {
    // A length past a day is no piece's: read as one, it would hold the roll for weeks.
    for (const std::uint32_t length : {0u, 0xFFFFFFFFu, 86400001u}) {
        SCOPED_TRACE(length);
        // The previous round's roll has stopped but is still scheduled, as its finish flag is 0.
        // It goes first, so that any call it still makes is wiped from the log by the next line.
        m_scheduler.Clear();
        m_music.calls.clear();
        m_music.playing = false;
        m_music.length = length;
        ASSERT_EQ(0, Start(StaffLayout({"init 0, \"M.OGG\"", "text 0, 0, \"A\"", "end 0, 0, 0, 0"})));
        // One step does everything: it starts the piece, moves the column to its end, and with
        // hold and fade 0 stops the music. A fade of 0 sends no fade request.
        RunAt(50);
        EXPECT_EQ(-m_roll->Height(), Line(0).sprite.Y());
        EXPECT_EQ(2, m_roll->ControlV(0));
        EXPECT_EQ((std::vector<std::string>{"start M.OGG", "stop"}), m_music.calls);
    }
}

// A piece whose length with the hold and the fade passes a day is no piece's either: the column
// scrolls at once; one that fills the day with them scrolls along it.
TEST_F(StaffRollTest, MusicThatWithTheEndPassesTheLongestSpanScrollsAtOnce) {
    for (const bool past : {true, false}) {
        SCOPED_TRACE(past ? "past a day" : "a day");
        m_scheduler.Clear();
        m_music.calls.clear();
        // With the 400000 ms hold this makes exactly 86400000, one day, which is still accepted; a
        // fade of 1 passes it.
        m_music.length = 86000000;
        ASSERT_EQ(0, Start(StaffLayout({"init 0, \"M.OGG\"", "text 0, 0, \"A\"",
                                        past ? "end 0, 400000, 1" : "end 0, 400000, 0"})));
        RunAt(50);
        // On the first step a normal scroll stands at 0, while a refused length puts the column at
        // minus its height. The long hold keeps the sprite there to be read.
        EXPECT_EQ(past, -m_roll->Height() == Line(0).sprite.Y());
    }
}

TEST_F(StaffRollTest, CommentsAndKeywordPrefixes) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::size_t count;
    };
    const std::vector<Case> cases = {
        {"line comment", {"// text 0, 0, \"X\"", "text 0, 0, \"A\""}, 1},
        {"block", {"/*", "text 0, 0, \"X\"", "*/", "text 0, 0, \"A\""}, 1},
        {"opened and closed on one line stays open",
         {"/* note */", "text 0, 0, \"X\"", "*/ text 0, 0, \"Y\"", "text 0, 0, \"A\""}, 1},
        {"nested", {"/*", "/*", "*/", "text 0,0,\"X\"", "*/", "  text 0,0,\"A\""}, 1},
        {"bad keyword inside a comment", {"/*", "bogus", "*/", "text 0,0,\"A\""}, 1},
        {"blank lines", {"", "   ", "text 0,0,\"A\"", "\ttext 0,0,\"B\""}, 2},
        {"keywords are prefixes", {"text0, 0, \"A\"", "init500", "endless"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = {"init 1000"};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        WriteLayout(text);
        // Local to the round, so its destructor takes its sprites off the canvas and the next
        // count starts from nothing. The check after the loop covers the last round.
        StaffRollEffect roll;
        ASSERT_EQ(0, roll.LoadLayout("STAFF.TXT", CanvasOf(0)));
        EXPECT_EQ(c.count, roll.Lines().size());
        EXPECT_EQ(static_cast<std::int32_t>(c.count), Sprites());
    }
    EXPECT_EQ(0, Sprites());
}

TEST_F(StaffRollTest, FontLayoutAndEmptyFields) {
    WriteLayout(StaffLayout({
        "text 0, 0, \"AB\"",           // 0: size 24, centred
        "font , 32",                   // 1: the face kept, size 32
        "text 0, 0, \"AB\"",
        "layout 100, 2",               // 2: right-aligned at 100
        "text 0, 0, \"AB\"",
        "layout , 0",                  // 3: the offset kept, left
        "text 7, , \"AB\"",
        "layout 60, 9",                // 4: any other alignment: the line's own x
        "text 7, 3, \"AB\"",
        "layout 100, 1",               // 5: centred between 100 and 800
        "text 0, 0, \"AB\"",
        "end , 1500",
    }));
    // Each text line takes the font and layout in force when it is read, so later changes do not
    // move earlier lines.
    StaffRollEffect roll;
    ASSERT_EQ(0, roll.LoadLayout("STAFF.TXT", CanvasOf(0)));
    const auto& lines = roll.Lines();
    ASSERT_EQ(6u, lines.size());
    EXPECT_GT(lines[1]->image.Height(), lines[0]->image.Height());
    EXPECT_GT(lines[1]->image.Width(), lines[0]->image.Width());
    const std::int32_t w = lines[2]->image.Width();
    EXPECT_EQ(lines[1]->image.Width(), w);
    EXPECT_EQ((800 - lines[0]->image.Width()) >> 1, lines[0]->x);
    EXPECT_EQ(100 - w, lines[2]->x);
    EXPECT_EQ(107, lines[3]->x);
    EXPECT_EQ(7, lines[4]->x);
    // The empty advance of the line before counted as 0, so this line's 3 is the only one that
    // moved the column.
    EXPECT_EQ(3, lines[4]->layoutY);
    EXPECT_EQ(100 + ((700 - w) >> 1), lines[5]->x);
    EXPECT_EQ(1500u, roll.Hold());
    EXPECT_EQ(3 + lines[5]->image.Height(), roll.Height());  // advances 3, no end gap
}

// LoadLayout tells the failures apart by code and must undo what it had already built; setup
// reduces them to the single code 2.
TEST_F(StaffRollTest, ScriptErrorsLeaveNoSprite) {
    struct Case {
        const char* line;
        std::int32_t code;
    };
    // The quoted face name has 32 characters and is refused like an unquoted one. In the last two
    // cases the 1000 ms of the init line count too: 1000 + 86399000 + 1 is one past a day, though
    // each number alone is within it.
    const std::vector<Case> cases = {
        {"font GOTHIC", 4},
        {"font \"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345\"", 4},
        {"text 0, 0, A", 5},
        {"text 0, 0, \"unclosed", 5},
        {"text 0, 0, \"\"", 6},
        {"gtext 0, 0, SYS\\G0.ELG", 7},
        {"gtext 0, 0, \"SYS\\NONE.ELG\"", 8},
        {"grp 0, 0, SYS\\G0.ELG", 9},
        {"grp 0, 0, \"SYS\\NONE.ELG\"", 10},
        {"bogus 1", 11},
        // A length the span refuses would hold the roll, and a wait on it, for weeks.
        {"init -1", 12},
        {"init 86400001", 12},
        {"end 0, 2147483647", 12},
        {"end 0, 0, -5", 12},
        {"laygrp 0, -1, -1", 12},
        {"laygrp 0, -1, 800, 86400001", 12},
        // So would the roll's second, a hold and a fade each within a day that together pass it.
        {"end 0, 86399000, 1", 12},
        {"end 0, 43200000, 43200000", 12},
    };
    // A sprite of someone else's stays where it was.
    Image other;
    ASSERT_EQ(0, other.Create(2, 2, 32, 0));
    Sprite mine;
    ASSERT_EQ(0, mine.SetImage(&other, nullptr, 0, 0));
    ASSERT_EQ(0, CanvasOf(0)->Sprites().Add(&mine, 5, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The bad line follows a valid text and a valid group, so there are already sprites to
        // take back when it is reached.
        WriteLayout(StaffLayout({"init 1000", "text 0, 0, \"A\"", "grp 0, 0, \"SYS\\G0.ELG\"",
                                 c.line, "text 0, 0, \"B\""}));
        StaffRollEffect roll;
        EXPECT_EQ(c.code, roll.LoadLayout("STAFF.TXT", CanvasOf(0)));
        EXPECT_TRUE(roll.Lines().empty());
        EXPECT_TRUE(roll.Groups().empty());
        // The one left is the test's own sprite, so the undo removes the roll's sprites and does
        // not empty the list.
        EXPECT_EQ(1, Sprites());
        EXPECT_EQ(2, Start(StaffLayout({"init 1000", "text 0, 0, \"A\"", c.line})));
        EXPECT_EQ(1, Sprites());
    }
    StaffRollEffect roll;
    // A missing file and a null name give the same code; a null canvas has its own, -1.
    EXPECT_EQ(2, roll.LoadLayout("MISSING.TXT", CanvasOf(0)));
    EXPECT_EQ(2, roll.LoadLayout(nullptr, CanvasOf(0)));
    EXPECT_EQ(-1, roll.LoadLayout("STAFF.TXT", nullptr));
    EXPECT_EQ(1, Sprites());
    EXPECT_EQ(0, m_hooks.started);
}

TEST_F(StaffRollTest, SetupCodesLeaveNoSprite) {
    MemoryScreen bare;
    // A screen of the fixture's size made on its own. Setup turns it down with the same code 1 as
    // a null argument.
    ASSERT_EQ(0, bare.CreateSimple(kWidth, kHeight, 32, false));
    WriteLayout(StaffLayout({"init 1000", "text 0, 0, \"A\""}));
    // Setup reads its parameters from an array of words, the layout name first. Start passes the
    // same word through SetupV.
    const std::int32_t words[1] = {TextWord("STAFF.TXT")};
    {
        StaffRollEffect roll;
        EXPECT_EQ(1, roll.Setup(nullptr, &m_screen[0], words));
        EXPECT_EQ(1, roll.Setup(&m_scheduler, nullptr, words));
        EXPECT_EQ(1, roll.Setup(&m_scheduler, &m_screen[0], nullptr));
        EXPECT_EQ(1, roll.Setup(&m_scheduler, &bare, words));
    }
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        bool music;
        std::int32_t code;
    };
    // A picture group does not count as a line, so a script with only groups gives 3. Without an
    // init line the duration stays 0, which is refused as an explicit 0 is unless a piece is
    // named.
    const std::vector<Case> cases = {
        {"no line", {"init 1000", "grp 0, 0, \"SYS\\G0.ELG\""}, true, 3},
        {"duration 0 without music", {"init 0", "text 0, 0, \"A\""}, true, 2},
        {"no init line", {"text 0, 0, \"A\""}, true, 2},
        {"music without a player", {"init 0, \"M.OGG\"", "text 0, 0, \"A\""}, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetStaffRollMusic(c.music ? &m_music : nullptr);
        std::string text;
        for (const std::string& line : c.lines) text += line + "\r\n";
        EXPECT_EQ(c.code, Start(text));
        EXPECT_EQ(0, Sprites());
        EXPECT_EQ(0, m_hooks.started);
    }
    // A scheduler that already holds the roll refuses it again: 5, idle, its new lines gone.
    SetStaffRollMusic(&m_music);
    ASSERT_EQ(0, Start(StaffLayout({"init 1000", "text 0, 0, \"A\""})));
    EXPECT_EQ(1, Sprites());
    EXPECT_EQ(5, m_roll->Setup(&m_scheduler, &m_screen[0], words));
    EXPECT_EQ(0, Sprites());
    EXPECT_EQ(0, m_roll->ControlV(0));
}

// A group starts at the column position reached when its grp line is read. An end of -1 in laygrp
// leaves it open until the next group or the column's end; the next two numbers are the fade-in
// and fade-out times.
TEST_F(StaffRollTest, TwoGroupsWithoutEgrpAndTheirFades) {
    ASSERT_EQ(0, Start(StaffLayout({
        "init 1000",
        "laygrp 0, -1, 100, 100, 7",
        "grp 10, 20, \"SYS\\G0.ELG\", 30, 60, 200",
        "text 0, 100, \"A\"",
        "grp 0, 0, \"SYS\\G1.ELG\"",
        "text 0, 100, \"B\"",
    })));
    ASSERT_EQ(2u, m_roll->Groups().size());
    const std::int32_t height = m_roll->Height();
    EXPECT_EQ(200 + Line(1).image.Height(), height);
    // The first ends where the second starts, the last at the height.
    EXPECT_EQ(0, Group(0).startPosition);
    EXPECT_EQ(100, Group(0).endPosition);
    EXPECT_EQ(100, Group(1).startPosition);
    EXPECT_EQ(height, Group(1).endPosition);
    EXPECT_EQ(4, Sprites());
    EXPECT_NE(nullptr, CanvasOf(0)->Sprites().Find(&Group(0).sprite));
    // The sprites are on the canvas from setup, but stay hidden until the scroll reaches their
    // group.
    EXPECT_FALSE(Group(0).sprite.IsVisible());

    RunAt(0);  // spans grow by the fade-out time x speed
    const double speed = static_cast<double>(height) / 1000;
    // The span is measured in pixels, so the 100 ms fade-out is converted by the scroll speed. A
    // height of 220 gives 0.22 pixels per millisecond and a span of 100 + 22 = 122, so the picture
    // goes on moving while it fades out.
    const std::int32_t span0 = 100 + static_cast<std::int32_t>(100 * speed);
    EXPECT_EQ(span0, Group(0).span);
    EXPECT_EQ(1, Group(0).state);
    EXPECT_TRUE(Group(0).sprite.IsVisible());
    EXPECT_EQ(0, Group(0).sprite.Alpha());
    EXPECT_EQ(10, Group(0).sprite.X());
    EXPECT_EQ(20, Group(0).sprite.Y());
    RunAt(50);
    EXPECT_EQ(100, Group(0).sprite.Alpha());  // half of 200
    // The picture moves from (10, 20) towards (30, 60) by the share of its span covered. The
    // position is cut to a whole pixel first, so the expected value must be built in the same
    // order.
    const std::int32_t p50 = static_cast<std::int32_t>(0.05 * height);
    const double u = static_cast<double>(p50) / span0;
    EXPECT_EQ(10 + static_cast<std::int32_t>(u * 20), Group(0).sprite.X());
    EXPECT_EQ(20 + static_cast<std::int32_t>(u * 40), Group(0).sprite.Y());
    EXPECT_EQ(0, Group(1).state);
    RunAt(100);
    EXPECT_EQ(200, Group(0).sprite.Alpha());
    EXPECT_EQ(2, Group(0).state);
    // Position 100 comes at 100 / height of the duration: the first fades out, the second in.
    const std::uint32_t at = static_cast<std::uint32_t>(100.0 / height * 1000) + 1;
    RunAt(at);
    EXPECT_EQ(3, Group(0).state);
    EXPECT_EQ(1, Group(1).state);
    RunAt(at + 50);
    // Group states run 0 waiting, 1 fading in, 2 shown, 3 fading out, 4 over. Halfway through the
    // 100 ms fade-out, half of the group's own opacity of 200 is left.
    EXPECT_EQ(100, Group(0).sprite.Alpha());
    RunAt(at + 100);
    EXPECT_EQ(4, Group(0).state);
    EXPECT_FALSE(Group(0).sprite.IsVisible());
    RunAt(1000);
    EXPECT_EQ(nullptr, m_handle);
    EXPECT_EQ(0, Sprites());
}

TEST_F(StaffRollTest, EgrpAndAGroupOfSpanZeroSitsAtItsEnd) {
    ASSERT_EQ(0, Start(StaffLayout({
        "init 1000",
        "laygrp 5, 0, 0, 0",
        "grp 10, 20, \"SYS\\G0.ELG\", 30, 60",
        "laygrp 0, -1, 0, 0",
        "grp 1, 2, \"SYS\\G1.ELG\", 3, 4",
        "text 0, 50, \"A\"",
        "egrp 7",
        "end 0, 0, 0, 0",
    })));
    // The first laygrp number shifts the start, here 0 + 5. The second group ends at 57: the
    // advance of 50 plus the 7 given by egrp.
    EXPECT_EQ(5, Group(0).startPosition);
    EXPECT_EQ(0, Group(0).span);
    EXPECT_EQ(57, Group(1).endPosition);
    RunAt(0);
    // The advance of 50 makes the column at least that high, so a tenth of the duration brings the
    // position to 5 or more, where the first group starts. A span of 0 leaves nothing to divide
    // by, so the picture stands at its target.
    RunAt(100);
    EXPECT_EQ(30, Group(0).sprite.X());
    EXPECT_EQ(60, Group(0).sprite.Y());
}

TEST_F(StaffRollTest, ChangeParamsSpeedsTheClockFromTheNextStep) {
    ASSERT_EQ(0, Start(StaffLayout({"init 10000", "text 0, 0, \"A\"", "end 0, 0, 0, 0"})));
    // Parameter 0, the speed factor, is the one changed here; index 1 is refused and the clock
    // keeps its pace.
    EXPECT_EQ(-1, m_roll->ChangeParamsV(1, 4));
    const std::int32_t height = m_roll->Height();
    auto position = [&](std::uint32_t e) {
        return -static_cast<std::int32_t>(e / 10000.0 * height);
    };
    RunAt(0);
    RunAt(1000);
    EXPECT_EQ(0, m_roll->ChangeParamsV(0, 4));
    RunAt(2000);
    EXPECT_EQ(position(2000), Line(0).sprite.Y());
    RunAt(3000);  // the last 1000 ms counted four times
    EXPECT_EQ(position(6000), Line(0).sprite.Y());
    EXPECT_EQ(0, m_roll->ChangeParamsV(0, -3));  // below 1: normal speed
    RunAt(3500);
    // Two steps of 1000 ms ran at factor 4, each adding 3000 ms that shows from the step after it:
    // 3500 + 6000 = 9500. The reset to normal speed does not take that time back.
    EXPECT_EQ(position(9500), Line(0).sprite.Y());
    RunAt(4000);
    EXPECT_EQ(position(10000), Line(0).sprite.Y());
    EXPECT_EQ(2, m_roll->ControlV(0));
}

TEST_F(StaffRollTest, AHugeFactorNeverWrapsTheClockBack) {
    // A column of some 5000 pixels, so that any step back shows.
    ASSERT_EQ(0, Start(StaffLayout({"init 10000", "text 0, 5000, \"A\"", "end 0, 3000, 1000, 0"})));
    RunAt(0);
    RunAt(1000);
    // Multiplied by a step of 1000 ms this is far beyond 32 bits. The clock has to stop short of
    // wrapping, or the column would jump back down.
    ASSERT_EQ(0, m_roll->ChangeParamsV(0, 0x7FFFFFFF));
    std::int32_t last = Line(0).sprite.Y();
    // Steps of 1 ms after the big one catch a wrap in the added time as well. Scrolling up lowers
    // Y, so a value above the last one means the clock went back.
    for (std::uint32_t now = 2000; now <= 2006; ++now) {
        RunAt(now);
        EXPECT_LE(Line(0).sprite.Y(), last) << now;
        last = Line(0).sprite.Y();
    }
    // Scroll, hold and fade take 10000 + 3000 + 1000 ms of the roll's clock, and the factor has
    // carried it past their sum within these few steps.
    EXPECT_EQ(Line(0).layoutY - m_roll->Height(), Line(0).sprite.Y());
    EXPECT_EQ(0, Line(0).sprite.Alpha());
    EXPECT_EQ(2, m_roll->ControlV(0));
}

TEST_F(StaffRollTest, AFadeOfZeroEndsWhenTheHoldDoes) {
    ASSERT_EQ(0, Start(StaffLayout({"init 1000", "text 0, 0, \"A\"", "end 0, 500, 0"})));
    RunAt(0);
    RunAt(1000);
    // The last millisecond of the hold, 1000 + 500 - 1: the lines are still fully opaque, and the
    // next step removes them without a partly faded one between.
    RunAt(1499);
    EXPECT_EQ(m_roll, m_handle);
    EXPECT_EQ(255, Line(0).sprite.Alpha());
    RunAt(1500);
    EXPECT_EQ(nullptr, m_handle);
    EXPECT_EQ(0, Sprites());
}

// The roll's clock runs through a pause of its task, in step with music that plays on.
TEST_F(StaffRollTest, APauseDoesNotHoldTheClock) {
    ASSERT_EQ(0, Start(StaffLayout({"init 10000", "text 0, 0, \"A\"", "end 0, 0, 0, 0"})));
    RunAt(0);
    RunAt(1000);
    // The number is the kind under which the scheduler holds the roll's task. While it is paused
    // the step at 3000 is skipped, so the column stays where 1000 ms put it, at a tenth of its
    // height.
    m_scheduler.PauseKind(14002);
    RunAt(3000);
    EXPECT_EQ(-static_cast<std::int32_t>(0.1 * m_roll->Height()), Line(0).sprite.Y());
    m_scheduler.ResumeKind(14002);
    // The first step after the pause counts the whole 4000 ms since the start, so the column jumps
    // from a tenth to four tenths.
    RunAt(4000);
    EXPECT_EQ(-static_cast<std::int32_t>(0.4 * m_roll->Height()), Line(0).sprite.Y());
}

TEST_F(StaffRollTest, FinishAndDeletionRestoreTheSpriteLists) {
    Image other;
    ASSERT_EQ(0, other.Create(2, 2, 32, 0));
    Sprite mine;
    ASSERT_EQ(0, mine.SetImage(&other, nullptr, 0, 0));
    ASSERT_EQ(0, CanvasOf(0)->Sprites().Add(&mine, 500, 0));
    ASSERT_EQ(0, Start(StaffLayout({"init 1000", "text 0, 0, \"A\"", "grp 0, 0, \"SYS\\G0.ELG\"",
                                    "text 0, 10, \"B\""})));
    // Two text lines, one group and the test's own sprite. The second canvas gets nothing from the
    // roll, neither now nor after the end.
    EXPECT_EQ(4, Sprites());
    EXPECT_EQ(0, CanvasOf(1)->Sprites().Count());
    RunAt(0);
    EXPECT_TRUE(m_scheduler.Cancel(m_roll));
    // Cancelling clears the owner's variable at once; the sprite lists are compared after one more
    // run.
    EXPECT_EQ(nullptr, m_handle);
    RunAt(10);
    EXPECT_EQ(1, Sprites());
    EXPECT_NE(nullptr, CanvasOf(0)->Sprites().Find(&mine));
    EXPECT_EQ(0, CanvasOf(1)->Sprites().Count());
    // A cancelled roll must report its end as one that ran out does, or the two counts would drift
    // apart.
    EXPECT_EQ(m_hooks.started, m_hooks.ended);
}

}  // namespace
}  // namespace effecttest
