// The eight built-in transitions: set-up codes, the clock's ends, strips against the whole
// draw, the present, registration, and the mended faults (64-bit clocks and products, the
// whole routine word of "trans", running without the pixel-operation library).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "effects/transitions/builtin_transitions.h"
#include "framework/plugins/transition_registry.h"
#include "tests/effects/transitions/transition_fixture.h"
#include "tests/graphics/surfaces/screen_test_support.h"
#include "tests/support/fake_clock.h"

namespace SORAHANE_TEST_FILE {
namespace {

using transtest::Held;
using transtest::Pixels;
using transtest::PixelsOf;
using transtest::TransitionFixture;

// An 8-bit rule picture of one kind: 0 a ramp along the rows, 1 a two-level checker, 2 constant.
bool RulePicture(Image& rule, std::int32_t width, std::int32_t height, int pattern) {
    if (rule.Create(width, height, 8, 0) != 0) return false;
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t v = 128;
            // The divisor needs a picture at least two columns wide. Column 0 gets 0 and the last
            // column 255; on a width of 16, column 7 gets 7 x 255 / 15 = 119.
            if (pattern == 0) v = static_cast<std::uint8_t>(x * 255 / (width - 1));
            if (pattern == 1) v = ((x + y) & 1) ? 200 : 40;
            rule.Row(y)[x] = v;
        }
    return true;
}

enum class End { From, To, Colour };

// One transition with its set-up words and the pictures expected at clock 0 and at the full
// duration. The reversed cases swap the two ends, so a routine that ignores its direction word
// fails at both.
struct Case {
    const char* name;
    TransCreateFunc create;
    std::vector<std::int32_t> words;  // word 0 the duration
    End start;
    End end;
};

// The colour goes into a signed 32-bit set-up word, hence the casts where it is used. Its top byte
// is 0x80, so whole-pixel comparisons also check that this byte reaches the target.
constexpr std::uint32_t kTone = 0x80336699;

class BuiltinTransitionTest : public TransitionFixture {
protected:
    // The base set-up has to come first: the rule picture takes m_width and m_height from it, and
    // a rule narrower than the screen is refused with code 2.
    void SetUp() override {
        TransitionFixture::SetUp();
        ASSERT_TRUE(RulePicture(m_rule, m_width, m_height, 0));
    }
    // The rule's address travels in a 32-bit word, so it has to fit one. m_rule is a fixture
    // member and therefore outlives the callbacks a test body makes. Each call builds a fresh
    // list, which lets a test change its own copy.
    std::vector<Case> Cases() {
        const std::int32_t rule = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(&m_rule));
        return {
            {"cross", &CreateCrossTransCallback, {400}, End::From, End::To},
            {"rule", &CreateRuleTransCallback, {400, rule, 64}, End::From, End::To},
            {"scroll slide in", &CreateScrollTransCallback, {400, 0, 0, 0}, End::From, End::To},
            {"scroll push up", &CreateScrollTransCallback, {400, 3, 2, 0}, End::From, End::To},
            {"scroll fading", &CreateScrollTransCallback, {400, 1, 4, 0}, End::From, End::To},
            {"wave", &CreateWaveTransCallback, {400, 0, 5, 300, 0x11223344, 0x55667788},
             End::From, End::To},
            {"mosaic", &CreateMosaicTransCallback, {400, 0, 4, 1}, End::From, End::To},
            {"rotaxis", &CreateRotAxisTransCallback, {400, 2}, End::From, End::To},
            {"trans", &CreateTransTransCallback, {400, 75, 0}, End::From, End::To},
            {"trans reversed", &CreateTransTransCallback, {400, 80, 1}, End::To, End::From},
            {"tone", &CreateToneTransCallback, {400, static_cast<std::int32_t>(kTone), 0},
             End::From, End::Colour},
            {"tone reversed", &CreateToneTransCallback, {400, static_cast<std::int32_t>(kTone), 1},
             End::Colour, End::From},
        };
    }
    // Pads the words with zeros to eight, so short lists such as cross's single duration can be
    // written as they are. The padded array dies on return; the caller holds the callback's
    // reference through Held.
    Held SetUpCase(const Case& c) {
        Held held(c.create(0));
        std::vector<std::int32_t> words = c.words;
        words.resize(8, 0);
        EXPECT_EQ(held->Setup(&m_screen, words.data()), 0) << c.name;
        return held;
    }
    // The expected frame, computed without any transition: one of the fixture's two pictures, or a
    // picture filled with kTone for the tone cases.
    Pixels Picture(End end) {
        if (end == End::From) return PixelsOf(m_from);
        if (end == End::To) return PixelsOf(m_to);
        return Pixels(static_cast<std::size_t>(m_width * m_height), kTone);
    }

    Image m_rule;
};

// The first Update sets the start of the clock, so 7000 counts as time 0 and the end of a 400 ms
// run lies at 7400. The status is read one millisecond before the end and again after the end
// frame is drawn, which pins the boundary to the exact duration.
TEST_F(BuiltinTransitionTest, StartAndEndFramesShowTheirPicturesAndStatusEndsOnlyAfterTheEnd) {
    for (const Case& c : Cases()) {
        Held t = SetUpCase(c);
        // The target is refilled with the sentinel before each draw, so a pixel the transition
        // leaves out shows up as a difference instead of passing with what an earlier frame left
        // there.
        ResetTarget();
        EXPECT_EQ(t->Update(7000), 0);
        EXPECT_EQ(DrawWhole(*t), 0) << c.name;
        EXPECT_EQ(PixelsOf(m_target), Picture(c.start)) << c.name << " start";
        EXPECT_EQ(t->Status(), 0) << c.name;
        t->Update(7000 + 399);
        EXPECT_EQ(t->Status(), 0) << c.name << " just before the end";
        t->Update(7000 + 400);
        ResetTarget();
        EXPECT_EQ(DrawWhole(*t), 0) << c.name;
        EXPECT_EQ(PixelsOf(m_target), Picture(c.end)) << c.name << " end";
        EXPECT_EQ(t->Status(), -1) << c.name;
    }
}

TEST_F(BuiltinTransitionTest, ResumedFiveHoursAfterTheStartTheyShowTheEndFrame) {
    const std::uint32_t fiveHours = 5u * 3600u * 1000u;
    // Taken by value because the duration is replaced. The product in question is 4 608 000 000,
    // above the 4 294 967 296 that 32 bits hold.
    for (Case c : Cases()) {
        c.words[0] = 20000;  // 18 000 000 x 256 / 20 000 would wrap in 32 bits
        Held t = SetUpCase(c);
        t->Update(100);
        t->Update(100 + fiveHours);
        ResetTarget();
        EXPECT_EQ(DrawWhole(*t), 0) << c.name;
        EXPECT_EQ(PixelsOf(m_target), Picture(c.end)) << c.name;
        EXPECT_EQ(t->Status(), -1) << c.name;
    }
}

// Each frame is drawn once whole and once in strips at the same clock time, with the target reset
// in between. Kind 1 is left out, so equality under strips is checked here for kinds 0 and 2 and
// for no others.
TEST_F(BuiltinTransitionTest, KindsZeroAndTwoDrawnInOddStripsEqualTheWholeDraw) {
    for (const Case& c : Cases()) {
        Held t = SetUpCase(c);
        if (t->Kind() == 1) continue;
        t->Update(1000);
        // With a duration of 400 these are a quarter, a half and three quarters of the way, where
        // both pictures or the colour take part. The times rise because one callback is used for
        // all three.
        for (std::uint32_t at : {100u, 200u, 300u}) {
            t->Update(1000 + at);
            ResetTarget();
            DrawWhole(*t);
            const Pixels whole = PixelsOf(m_target);
            ResetTarget();
            DrawStrips(*t, {3, 1, 3});
            EXPECT_EQ(PixelsOf(m_target), whole) << c.name << " at " << at;
        }
    }
}

// names and kinds run parallel to the registration order, so adding or moving a built-in means
// changing both arrays and the count. The size is asserted before the loop because the loop
// indexes the entries directly.
TEST_F(BuiltinTransitionTest, KindsNamesAndTheRegistryOrder) {
    TransitionRegistry registry;
    ASSERT_EQ(RegisterBuiltinTransitions(registry), 0);
    const char* names[] = {"cross", "rule", "scroll", "wave", "mosaic", "rotaxis", "trans", "tone"};
    const std::uint8_t kinds[] = {0, 0, 0, 0, 1, 1, 1, 2};
    ASSERT_EQ(registry.Entries().size(), 8u);
    for (int i = 0; i < 8; ++i) {
        const TransitionEntry& e = registry.Entries()[i];
        EXPECT_STREQ(e.name, names[i]);
        EXPECT_EQ(e.category, kinds[i]) << names[i];
        EXPECT_EQ(e.createArgument, 0);
        EXPECT_EQ(e.init, nullptr);
        EXPECT_EQ(e.exit, nullptr);
        // The callback made through the entry has to report the same name and kind as the entry
        // itself, since the two are stated separately.
        Held made(e.create(0));
        ASSERT_NE(made.callback, nullptr);
        EXPECT_STREQ(made->Name(), names[i]);
        EXPECT_EQ(made->Kind(), kinds[i]) << names[i];
        EXPECT_EQ(made->Control(0, 0), -2);
    }
    // The arguments after the name are the set-up words, the duration first. The caller owns the
    // returned reference, hence the explicit release. With duration 0 the caller gets null, so
    // there is nothing to release.
    TransCallback* made = registry.CreateByNameAndSetup(&m_screen, "mosaic", 300, 1, 4, 0);
    ASSERT_NE(made, nullptr);
    ReleaseObject(made);
    EXPECT_EQ(registry.CreateByNameAndSetup(&m_screen, "mosaic", 0, 1, 4, 0), nullptr);
}

// The rows separate the codes: 2 for a rule picture or a screen format that cannot be used, 1 for
// a missing target or a zero duration. Wave is the exception among the rows and accepts duration
// 0.
TEST_F(BuiltinTransitionTest, SetupCodesOfTheFurtherChecks) {
    Image rule32, ruleSmall, ruleGood;
    ASSERT_TRUE(testsupport::CodedPicture(rule32, m_width, m_height, 0));
    ASSERT_TRUE(RulePicture(ruleSmall, m_width - 1, m_height, 0));
    ASSERT_TRUE(RulePicture(ruleGood, m_width, m_height, 1));
    auto word = [](Image* image) {
        return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(image));
    };
    MemoryScreen paletted;
    ASSERT_EQ(paletted.CreateSimple(m_width, m_height, 8, false), 0);
    struct Row {
        const char* name;
        TransCreateFunc create;
        std::vector<std::int32_t> words;
        ScreenBuffer* target;
        std::int32_t expected;
    } rows[] = {
        {"rule without image", &CreateRuleTransCallback, {100, 0, 0}, &m_screen, 2},
        {"rule of 32 bits", &CreateRuleTransCallback, {100, word(&rule32), 0}, &m_screen, 2},
        {"rule narrower than the screen", &CreateRuleTransCallback,
         {100, word(&ruleSmall), 0}, &m_screen, 2},
        {"rule", &CreateRuleTransCallback, {100, word(&ruleGood), 0}, &m_screen, 0},
        {"rule on 8 bits", &CreateRuleTransCallback, {100, word(&ruleGood), 0}, &paletted, 2},
        {"wave with duration 0", &CreateWaveTransCallback, {0, 0, 1, 1, 0, 0}, &m_screen, 0},
        {"cross with duration 0", &CreateCrossTransCallback, {0}, &m_screen, 1},
        {"tone without target", &CreateToneTransCallback, {100, 0, 0}, nullptr, 1},
    };
    for (const Row& r : rows) {
        Held t(r.create(0));
        std::vector<std::int32_t> words = r.words;
        words.resize(8, 0);
        EXPECT_EQ(t->Setup(r.target, words.data()), r.expected) << r.name;
    }
    Held wave(CreateWaveTransCallback(0));
    EXPECT_EQ(wave->Setup(&m_screen, nullptr), 1);
    // Cleared last, because the wave row above needs the tables to reach code 0. With the tables
    // present null words gave 1; now the same callback answers 5 even with a null target as well,
    // which shows the order of its checks.
    g_mathTables = nullptr;
    // Without the tables, before anything else.
    EXPECT_EQ(wave->Setup(nullptr, nullptr), 5);
    Held rotaxis(CreateRotAxisTransCallback(0));
    // Valid words and a valid screen, so the 5 can come from nothing but the missing tables.
    const std::int32_t words[] = {100, 0};
    EXPECT_EQ(rotaxis->Setup(&m_screen, words), 5);
}

// Two situations are covered for each name listed: a callback set up while the library was there
// and then drawn without it, and a new one set up after it has gone. Both answer 5, and the draw
// leaves the sentinel untouched.
TEST_F(BuiltinTransitionTest, WithoutThePixelLibrarySetupRefusesAndDrawDrawsNothing) {
    const std::vector<std::string> needing = {"cross", "rule", "scroll fading", "wave",
                                              "rotaxis", "tone", "tone reversed"};
    // made and cases are filled together and share their index, so a callback can be matched with
    // its name, words and create function later.
    std::vector<Held> made;
    std::vector<Case> cases;
    for (const Case& c : Cases())
        for (const std::string& n : needing)
            if (n == c.name) {
                made.emplace_back(SetUpCase(c));
                cases.push_back(c);
            }
    // The clocks start before the library is unloaded. The later Update(300) then stands at 200 of
    // 400 ms, halfway, where a start or end frame cannot pass for the right picture.
    for (Held& t : made) t->Update(100);
    UnloadLibrary();
    for (std::size_t i = 0; i < made.size(); ++i) {
        made[i]->Update(300);
        ResetTarget();
        EXPECT_EQ(DrawWhole(*made[i]), 5) << cases[i].name;
        EXPECT_EQ(PixelsOf(m_target), Pixels(m_width * m_height, transtest::kSentinel))
            << cases[i].name;
        Held fresh(cases[i].create(0));
        std::vector<std::int32_t> words = cases[i].words;
        words.resize(8, 0);
        EXPECT_EQ(fresh->Setup(&m_screen, words.data()), 5) << cases[i].name;
    }
    // The plain slides copy with the program's own kernels.
    Held slide(CreateScrollTransCallback(0));
    const std::int32_t words[] = {100, 0, 1, 0};
    EXPECT_EQ(slide->Setup(&m_screen, words), 0);
}

// Set-up accepts these routine words; the draw is what reports 5, and it still leaves a complete
// picture. The clock runs on regardless: started at 10 with 100 ms, the status ends at 110, so the
// transition finishes. The low byte of 0x157 is 87 and that of -1 is 255, so both are also outside
// when cut to a byte.
TEST_F(BuiltinTransitionTest, TransWithARoutineOutsideTheTableCopiesTheFromPictureAndAnswers5) {
    for (std::int32_t routine : {87, 255, -1, 0x157}) {
        Held t(CreateTransTransCallback(0));
        const std::int32_t words[] = {100, routine, 0};
        ASSERT_EQ(t->Setup(&m_screen, words), 0);
        t->Update(10);
        t->Update(60);
        ResetTarget();
        EXPECT_EQ(DrawWhole(*t), 5) << routine;
        EXPECT_EQ(PixelsOf(m_target), PixelsOf(m_from)) << routine;
        t->Update(110);
        EXPECT_EQ(t->Status(), -1) << routine;
    }
}

// Here the screen drives the callbacks instead of the fixture: it holds the old picture, its
// alternate the new one, and a fake clock decides when frames fall.
TEST_F(BuiltinTransitionTest, AllEightRunThroughTheScreenPresent) {
    testsupport::FakeClock clock;
    GdiScreen screen, other;
    ASSERT_EQ(screen.Create(320, 24, 32, 1), 0);
    ASSERT_EQ(other.Create(320, 24, 32, 1), 0);
    ASSERT_EQ(screen.SetAlternate(&other), 0);
    screen.SetClock(clock);
    Image fromPicture, toPicture, rule;
    ASSERT_TRUE(testsupport::CodedPicture(fromPicture, 320, 24, 0xFF));
    ASSERT_TRUE(testsupport::CodedPicture(toPicture, 320, 24, 0xEE));
    ASSERT_TRUE(RulePicture(rule, 320, 24, 0));
    const std::int32_t ruleWord = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(&rule));
    const struct {
        TransCreateFunc create;
        std::vector<std::int32_t> words;
    } runs[] = {
        {&CreateCrossTransCallback, {1}},
        {&CreateRuleTransCallback, {1, ruleWord, 0}},
        {&CreateScrollTransCallback, {1, 0, 3, 0}},
        {&CreateWaveTransCallback, {1, 0, 5, 300, 0, 0}},
        {&CreateMosaicTransCallback, {1, 0, 8, 0}},
        {&CreateRotAxisTransCallback, {1, 0}},
        {&CreateTransTransCallback, {1, 71, 0}},
        {&CreateToneTransCallback, {1, static_cast<std::int32_t>(kTone), 0}},
    };
    for (const auto& run : runs) {
        // Both screens are repainted for each run, so every transition starts from the same pair
        // of pictures whatever the run before left in them.
        screen.GetImage()->Blit(&fromPicture, 0, 0, nullptr, false);
        other.GetImage()->Blit(&toPicture, 0, 0, nullptr, false);
        Image window;
        ASSERT_TRUE(screentest::SentinelPicture(window, 320, 24));
        TransCallback* t = run.create(0);
        std::vector<std::int32_t> words = run.words;
        words.resize(8, 0);
        ASSERT_EQ(t->Setup(&screen, words.data()), 0) << t->Name();
        // Copied before the screen is given the callback, so the messages below do not have to
        // reach through t after the transition has ended.
        const std::string name = t->Name();
        ASSERT_EQ(screen.BeginTransition(t, kTransitionPictures, false, false), 0) << name;
        // The first frame shows the start; with a duration of 1 ms and the clock a millisecond
        // on at each later frame, every later one the end.
        ASSERT_EQ(screen.Present(nullptr, window.MemoryDc(), nullptr, 0, false), 0) << name;
        Pixels shown = PixelsOf(window), expected = PixelsOf(fromPicture);
        // The top byte is dropped on both sides, so only the colour is compared. The tone's
        // 0x80336699 is thus checked as 0x336699.
        for (std::size_t i = 0; i < shown.size(); ++i) {
            shown[i] &= 0xFFFFFF;
            expected[i] &= 0xFFFFFF;
        }
        EXPECT_EQ(shown, expected) << name << " start";
        // The limit of 100 frames turns a transition that does not end into a failed expectation
        // instead of an endless loop.
        for (int frame = 0; frame < 100 && screen.InTransition(); ++frame) {
            clock.AdvanceMs(1);
            screen.Present(nullptr, window.MemoryDc(), nullptr, 0, false);
        }
        EXPECT_FALSE(screen.InTransition()) << name;
        shown = PixelsOf(window);
        expected = name == "tone" ? Pixels(shown.size(), kTone) : PixelsOf(toPicture);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            shown[i] &= 0xFFFFFF;
            expected[i] &= 0xFFFFFF;
        }
        EXPECT_EQ(shown, expected) << name << " end";
    }
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
