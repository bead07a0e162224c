// Commands 57 and 58/5-7 through the command table, on the UI-part command bench: message box 0
// set up on the bench's part group with a host that records glides and ends the box's loop.
#include "game/commands/message_box_commands.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "framework/runtime/time_span.h"
#include "game/commands/surface_resolution.h"
#include "game/script/script_engine.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/sprites/canvas.h"
#include "scenario/text/game_message_box.h"
#include "tests/game/commands/ui_part_command_fixture.h"
#include "tests/support/refused_span_words.h"

namespace {

// No readable script text lives at this address.
using testsupport::WordOf;

constexpr std::uint32_t kForgedWord = 0x10;

class MessageBoxCommands : public uicmdtest::UiPartCommandTest, public GameMessageBoxHost {
protected:
    void SetUp() override {
        UiPartCommandTest::SetUp();
        if (HasFatalFailure()) return;
        GameMessageBox::Box(0)->Setup(&group, this);
    }
    void TearDown() override {
        GameMessageBox::Box(0)->Detach();
        group.SetTooltipFont(nullptr);
        UiPartCommandTest::TearDown();
    }

    std::uint32_t Now() override { return clock().Milliseconds(); }
    // Every box ends on its first turn, as a quitting game ends it.
    std::int32_t RunFrame() override {
        ++frames;
        if (onFrame) onFrame();
        return 0;
    }
    TaskScheduler* MotionScheduler() override { return &m_scheduler; }
    SpriteList* ScreenSpriteList() override { return withList ? &canvas.Sprites() : nullptr; }
    ScheduledTask* StartCursorGlide(std::int32_t x, std::int32_t y, TimeSpan) override {
        glides.push_back({x, y});
        return nullptr;
    }
    bool GlideRunning(ScheduledTask*) override { return false; }
    bool TooltipsOn() override { return true; }
    TimeSpan TooltipDelay() override { return TimeSpan::Of<750>(); }

    std::int32_t frames = 0;
    std::function<void()> onFrame;
    bool withList = true;
    std::vector<POINT> glides;
};

TEST_F(MessageBoxCommands, GetGameMessageBoxAnswersTheTwoBoxes) {
    const struct {
        std::uint32_t w0, w1, result;
    } cases[] = {
        {0, 0, WordOf(GameMessageBox::Box(0))},
        {0, 1, WordOf(GameMessageBox::Box(1))},
        {1, 0, 0},
        {0, 2, 0},
        {0, 0xFFFFFFFFu, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result, static_cast<std::uint32_t>(Call(57, {c.w0, c.w1}))) << c.w0 << "," << c.w1;
    }
}

TEST_F(MessageBoxCommands, NoticeCommandShowsAndRemovesTheNoticeOfBoxZero) {
    Sprite& notice = GameMessageBox::Box(0)->NoticeSprite();
    EXPECT_EQ(0, Call(58, {5, Text("Saved"), 100}));
    EXPECT_EQ(&canvas.Sprites(), notice.List());
    EXPECT_NE(nullptr, GameMessageBox::Box(0)->IsNoticeRunning());
    EXPECT_EQ(0, Call(58, {5, 0, 0})) << "no text: the notice goes";
    EXPECT_EQ(nullptr, notice.List());
    EXPECT_EQ(1, Call(58, {5, kForgedWord, 0})) << "a word that is no text";
    EXPECT_EQ(nullptr, notice.List());
    EXPECT_EQ(nullptr, GameMessageBox::Box(0)->IsNoticeRunning());
}

// A delay read unsigned would keep the notice up for weeks: the command refuses it (1) and the
// notice already shown goes on as it was.
TEST_F(MessageBoxCommands, NoticeCommandRefusesADelayTheSpanRefusesAndKeepsTheShownNotice) {
    for (const testsupport::RefusedSpanWord& c : testsupport::kRefusedSpanWords) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(0, Call(58, {5, Text("Shown"), 0}));
        ScheduledTask* const shown = GameMessageBox::Box(0)->IsNoticeRunning();
        ASSERT_NE(nullptr, shown);
        EXPECT_EQ(1, Call(58, {5, Text("Next"), c.word}));
        EXPECT_EQ(shown, GameMessageBox::Box(0)->IsNoticeRunning()) << "the shown notice goes on";
        EXPECT_EQ(&canvas.Sprites(), GameMessageBox::Box(0)->NoticeSprite().List());
    }
    // The delay and the notice's five slides of 400 ms are one length.
    EXPECT_EQ(0, Call(58, {5, Text("Next"), TimeSpan::kLongestMs - 2000})) << "a day with the slides";
    EXPECT_EQ(0, Call(58, {5, 0, 0}));
    EXPECT_EQ(3, Call(58, {5, Text("Next"), TimeSpan::kLongestMs - 1999})) << "past a day with the slides";
    EXPECT_EQ(nullptr, GameMessageBox::Box(0)->IsNoticeRunning());
}

TEST_F(MessageBoxCommands, GlideCommandFindsTheLivePartByItsWord) {
    const std::uint32_t button = NewFrameButton();
    ASSERT_NE(nullptr, Part(button));
    ASSERT_EQ(0, group.InsertPart(Part(button), -1));
    app.gameCursor = {500, 500};
    const std::uint32_t task = Variable(0xAAAAAAAAu);
    EXPECT_EQ(0, Call(58, {6, button, 0, task}));
    ASSERT_EQ(1u, glides.size());
    EXPECT_EQ(30, glides[0].x);
    EXPECT_EQ(20, glides[0].y);
    EXPECT_EQ(0u, At(task)) << "no glide task started";
    EXPECT_EQ(-2, Call(58, {6, kForgedWord, 0, 0})) << "no live part";
    EXPECT_EQ(-2, Call(58, {6, 0, 1, 0}));
    EXPECT_EQ(1u, glides.size());
}

TEST_F(MessageBoxCommands, BoxCommandShowsOnTheCanvasOfTheScreenItNames) {
    const std::uint32_t screen = NewScreen(1024, 576);
    Canvas* const screenCanvas = BackBufferOfScreen(screen)->GetCanvas();
    ASSERT_NE(nullptr, screenCanvas);
    const std::uint32_t image = NewImage(8, 8);
    const struct {
        const char* name;
        std::uint32_t surface;
        SpriteList* list;
    } cases[] = {
        {"a screen: its canvas", screen, &screenCanvas->Sprites()},
        {"no surface: the display", 0, &canvas.Sprites()},
        {"an image is no screen: the display", image, &canvas.Sprites()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpriteList* seen = nullptr;
        onFrame = [&seen] { seen = GameMessageBox::Box(0)->ShownBox()->List(); };
        EXPECT_EQ(-1, Call(58, {7, 1, Text("Sure?"), 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, c.surface}));
        EXPECT_EQ(c.list, seen);
        EXPECT_EQ(0, c.list->Count()) << "the box went";
    }
    onFrame = nullptr;
    frames = 0;
    EXPECT_EQ(-2, Call(58, {7, 1, kForgedWord, 0, 0, 0, screen})) << "a word that is no text";
    withList = false;
    EXPECT_EQ(-2, Call(58, {7, 1, Text("x"), 0, 0, 0, 0})) << "no list to show it in";
    EXPECT_EQ(0, frames);
}

// Readable memory the engine never handed to scripts is no text to the notice (1) or the box
// (-2), whatever its bytes read as: the program's image and code, the system page, the box's own
// word, a live image's word and an address inside it.
TEST_F(MessageBoxCommands, NoticeAndBoxRefuseMemoryThatIsNoScriptMemory) {
    const std::uint32_t image = NewImage(8, 8);
    Sprite& notice = GameMessageBox::Box(0)->NoticeSprite();
    for (const std::uint32_t word :
         {0x400000u, 0x401000u, 0x7FFE0000u, WordOf(GameMessageBox::Box(0)), image, image + 8}) {
        SCOPED_TRACE(word);
        EXPECT_EQ(1, Call(58, {5, word, 100}));
        EXPECT_EQ(nullptr, notice.List());
        EXPECT_EQ(-2, Call(58, {7, 1, word, 0, 0, 0, 0}));
    }
    EXPECT_EQ(0, frames) << "no box shown";
}

TEST_F(MessageBoxCommands, TheEngineSetsUpBoxZeroAndLetsItGoAtItsEnd) {
    GameMessageBox& box = *GameMessageBox::Box(0);
    box.Detach();
    {
        ScriptEngine engine;
        EXPECT_EQ(&group, box.Group());
        EXPECT_EQ(box.TooltipFont(), group.TooltipFont());
    }
    EXPECT_EQ(nullptr, box.Group());
    EXPECT_EQ(-2, Call(58, {7, 0, Text("x"), 0, 0, 0, 0})) << "nothing shows after the engine ended";
}

}  // namespace
