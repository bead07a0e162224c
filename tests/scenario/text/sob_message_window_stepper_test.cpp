// The SOB message window's text stepper on the fake clock: typing speed, waits with the wait
// animation, pages, the end of a message, the stepper moves scripts ask for, and Run.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/scenario/text/sob_message_window_fixture.h"

namespace sobwindowtest {
namespace SORAHANE_TEST_FILE {
namespace {

using Stepper = SobTextStepper;

TEST_F(SobMessageWindowTest, TypesACharacterEveryIntervalAndPausesAtTheEnd) {
    MakeWindow();
    player.settings.unread.intervalMs = 50;
    ASSERT_EQ(0, Begin("abc"));
    EXPECT_EQ(Stepper::kStarting, State());
    EXPECT_EQ(PenAfter(0), window->PenX());

    Step(1000);
    EXPECT_EQ(PenAfter(1), window->PenX());
    EXPECT_EQ(Stepper::kTyping, State());
    Step(1049);
    EXPECT_EQ(PenAfter(1), window->PenX());
    Step(1050);
    EXPECT_EQ(PenAfter(2), window->PenX());
    Step(1100);
    EXPECT_EQ(PenAfter(3), window->PenX());
    Step(1150);
    EXPECT_EQ(Stepper::kFinished, State());
    EXPECT_EQ(5, LastToken());
    EXPECT_EQ(1, window->Stepper()->PauseCount());
    // The end was reached: the message counts as read.
    EXPECT_EQ(1u, text.read.count({0, 1}));

    // The next message resumes the stepper, which then types it from a new page.
    ASSERT_EQ(0, Begin("xy"));
    EXPECT_EQ(0, window->Stepper()->PauseCount());
    EXPECT_EQ(PenAfter(0), window->PenX());
    Step(2000);
    EXPECT_EQ(PenAfter(1), window->PenX());
}

TEST_F(SobMessageWindowTest, InstantSpeedTypesAPageToItsWaitInOneStep) {
    MakeWindow();
    player.settings.unread.instant = 1;
    player.settings.unread.intervalMs = 200;
    ASSERT_EQ(0, Begin("abcd$ef"));
    Step(1000);
    EXPECT_EQ(PenAfter(4), window->PenX());
    EXPECT_EQ(Stepper::kWaiting, State());
    EXPECT_EQ(1, LastToken());
    Step(1300, {"enter"});
    EXPECT_EQ(PenAfter(6), window->PenX());
}

TEST_F(SobMessageWindowTest, AWaitShowsTheAnimationUntilAClickGoesOn) {
    MakeWindow();
    MakeWaitAnimation();
    ASSERT_EQ(0, Begin("ab$cd"));
    ASSERT_NE(nullptr, window->WaitAnimation());
    EXPECT_FALSE(window->WaitAnimationShown());
    Step(1000);
    Step(1001);
    Step(1002);
    EXPECT_EQ(Stepper::kWaiting, State());
    EXPECT_EQ(1, LastToken());
    EXPECT_TRUE(window->WaitAnimationShown());
    // The strip draws its first cell into the window at its place.
    Step(1003);
    EXPECT_TRUE(testsupport::Near(window->WindowImage().GetPixel(300, 50) & 0xFFFFFF, 0x00FF00, 2));

    // Without a click the stepper waits, whatever the time.
    Step(5000);
    EXPECT_EQ(Stepper::kWaiting, State());
    EXPECT_EQ(PenAfter(2), window->PenX());

    Step(5001, {"enter"});
    EXPECT_FALSE(window->WaitAnimationShown());
    // The background is back under the strip.
    EXPECT_EQ(0x80000000u, window->WindowImage().GetPixel(300, 50));
    EXPECT_EQ(Stepper::kTyping, State());
    EXPECT_EQ(PenAfter(3), window->PenX());
}

TEST_F(SobMessageWindowTest, APageWaitTurnsThePageAfterTheClick) {
    MakeWindow();
    ASSERT_EQ(0, Begin("ab$&cd\\e$"));
    for (std::uint32_t t = 1000; t < 1003; ++t) Step(t);
    EXPECT_EQ(Stepper::kWaiting, State());
    EXPECT_EQ(2, LastToken());
    // "$&" is a page wait: the message has been read to here.
    EXPECT_EQ(1u, text.read.count({0, 1}));

    Step(1010, {"enter"});
    // The "&" cleared the page; "c" is the first character of the new one.
    EXPECT_EQ(PenAfter(1), window->PenX());
    EXPECT_EQ(8, window->PenY());
    Step(1011);
    Step(1012);
    // "\" starts a line and the step goes on to "e".
    EXPECT_EQ(PenAfter(1), window->PenX());
    EXPECT_EQ(28, window->PenY());
    Step(1013);
    EXPECT_EQ(3, LastToken());
    EXPECT_EQ(Stepper::kWaiting, State());
    Step(1014, {"enter"});
    EXPECT_EQ(Stepper::kFinished, State());
}

// A window of two lines of five characters (80 x 56): the eleventh character does not fit.
TEST_F(SobMessageWindowTest, AnOverLongPageWaitsAndDropsTheRestOfThePage) {
    MakeWindow(80, 56);
    player.settings.unread.instant = 1;
    ASSERT_EQ(0, Begin("abcdefghijKLM$NO&xy"));
    Step(1000);
    EXPECT_EQ(Stepper::kWaiting, State());
    EXPECT_EQ(3, LastToken());
    EXPECT_EQ(PenAfter(5), window->PenX());
    EXPECT_EQ(28, window->PenY());

    Step(1001, {"enter"});
    // "KLM$NO" was never shown; the page after the "&" starts clean.
    EXPECT_EQ(Stepper::kFinished, State());
    EXPECT_EQ(PenAfter(2), window->PenX());
    EXPECT_EQ(8, window->PenY());
}

TEST_F(SobMessageWindowTest, ALineBreakOnAFullPageEndsThePageAsAFullLineDoes) {
    MakeWindow(80, 56);
    player.settings.unread.instant = 1;
    ASSERT_EQ(0, Begin("ab\\cd\\ef&gh"));
    Step(1000);
    EXPECT_EQ(3, LastToken());
    EXPECT_EQ(PenAfter(2), window->PenX());
    EXPECT_EQ(28, window->PenY());
    Step(1001, {"enter"});
    EXPECT_EQ(PenAfter(2), window->PenX());
    EXPECT_EQ(8, window->PenY());
}

TEST_F(SobMessageWindowTest, AClickWhileTypingCompletesThePageOnlyWhenAsked) {
    struct Case {
        const char* name;
        bool completes;
        std::int32_t pen;
        std::uint8_t state;
    };
    const Case cases[] = {
        {"click completes the page", true, PenAfter(4), Stepper::kWaiting},
        {"click types on", false, PenAfter(1), Stepper::kTyping},
    };
    std::uint32_t t = 1000;
    for (const Case& c : cases) {
        MakeWindow();
        window->SetClickCompletesPage(c.completes);
        player.settings.unread.intervalMs = 100;
        ASSERT_EQ(0, Begin("abcd$e"));
        Step(t);
        ASSERT_EQ(PenAfter(1), window->PenX()) << c.name;
        Step(t + 10, {"enter"});
        EXPECT_EQ(c.pen, window->PenX()) << c.name;
        EXPECT_EQ(c.state, State()) << c.name;
        panel.DeleteParts();
        t += 1000;
    }
}

TEST_F(SobMessageWindowTest, QuotedStringsDrawWholeAndDataBlocksAreSkipped) {
    MakeWindow();
    const msgblock::Markup markup = msgblock::Markup().Text("a<\"xyz\">b").DataBlock(0x04030201, "QQ").Text("c");
    SetMessage(std::string(markup.bytes().begin(), markup.bytes().end()));
    ASSERT_EQ(0, window->Begin(true));
    Step(1000);
    Step(1001);
    // The quoted string is one step.
    EXPECT_EQ(PenAfter(4), window->PenX());
    Step(1002);
    Step(1003);
    EXPECT_EQ(PenAfter(6), window->PenX());
}

TEST_F(SobMessageWindowTest, AMarkupErrorStopsTheTyping) {
    MakeWindow();
    ASSERT_EQ(0, Begin("a<x>b"));
    Step(1000);
    Step(1001);
    EXPECT_EQ(Stepper::kMarkupError, LastToken());
    EXPECT_EQ(PenAfter(1), window->PenX());
}

TEST_F(SobMessageWindowTest, StepByModeMovesTheStepperAsScriptsAsk) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> modes;
        std::int32_t result;
        std::int32_t pen;
        std::uint8_t state;
        std::uint8_t lastToken;
    };
    const Case cases[] = {
        {"0 types to the wait", {0}, 0, PenAfter(2), Stepper::kWaiting, 1},
        {"0 again types past it", {0, 0}, 0, PenAfter(4), Stepper::kWaiting, 2},
        {"1 passes plain waits to the page wait", {1}, 0, PenAfter(4), Stepper::kWaiting, 2},
        {"2 finishes the page", {2}, 0, PenAfter(4), Stepper::kFinished, 4},
        {"3 before a wait", {3}, 1, PenAfter(0), Stepper::kStarting, 0},
        {"3 at a wait continues", {0, 3}, 0, PenAfter(2), Stepper::kTyping, 1},
        {"an unknown mode", {4}, 2, PenAfter(0), Stepper::kStarting, 0},
        {"a finished page types nothing", {2, 0}, 0, PenAfter(4), Stepper::kFinished, 4},
    };
    player.settings.unread.intervalMs = 200;
    for (const Case& c : cases) {
        MakeWindow();
        EXPECT_EQ(1, window->StepByMode(0)) << c.name << ": no stepper yet";
        ASSERT_EQ(0, Begin("ab$cd$&ef"));
        std::int32_t result = -100;
        for (std::int32_t mode : c.modes) result = window->StepByMode(mode);
        EXPECT_EQ(c.result, result) << c.name;
        EXPECT_EQ(c.pen, window->PenX()) << c.name;
        EXPECT_EQ(c.state, State()) << c.name;
        EXPECT_EQ(c.lastToken, LastToken()) << c.name;
        panel.DeleteParts();
    }
}

TEST_F(SobMessageWindowTest, AFinishedPageGoesOnWithTheNextPageWhenBegunAgain) {
    MakeWindow();
    ASSERT_EQ(0, Begin("ab$cd&ef"));
    ASSERT_EQ(0, window->StepByMode(2));
    EXPECT_EQ(PenAfter(4), window->PenX());
    EXPECT_EQ(1, window->Stepper()->PauseCount());
    ASSERT_EQ(0, window->Begin(true));
    Step(1000);
    Step(1001);
    EXPECT_EQ(PenAfter(2), window->PenX());
    Step(1002);
    EXPECT_EQ(Stepper::kFinished, State());
}

TEST_F(SobMessageWindowTest, RunShowsTheFirstPageAtOnce) {
    MakeWindow();
    MakeWaitAnimation();
    SetMessage("ab$cd&ef");
    ASSERT_EQ(0, window->Run());
    EXPECT_EQ(PenAfter(4), window->PenX());
    EXPECT_EQ(Stepper::kFinished, State());
    EXPECT_EQ(1, window->Stepper()->PauseCount());
    // Run makes no wait animation.
    EXPECT_EQ(nullptr, window->WaitAnimation());
    Step(1000, {"enter"});
    EXPECT_EQ(PenAfter(4), window->PenX());
}

TEST_F(SobMessageWindowTest, BeginAndRunNeedTheSchedulerAndTheMessageText) {
    UiPart* part = nullptr;
    ASSERT_EQ(0, panel.NewSobMessageWindow(&part, nullptr, &scheduler, 0, 0, 100, 40, &box, nullptr, nullptr,
                                           nullptr, nullptr, 1));
    auto* noText = static_cast<SobMessageWindow*>(part);
    EXPECT_EQ(1, noText->Begin(true));
    EXPECT_EQ(1, noText->Run());
    ASSERT_EQ(0, panel.NewSobMessageWindow(&part, &text, nullptr, 0, 0, 100, 40, &box, nullptr, nullptr, nullptr,
                                           nullptr, 1));
    auto* noScheduler = static_cast<SobMessageWindow*>(part);
    EXPECT_EQ(1, noScheduler->Begin(true));
    EXPECT_EQ(1, noScheduler->Run());
    EXPECT_EQ(0, scheduler.TaskCount());
}

TEST_F(SobMessageWindowTest, ANumberTagEnlargesTheFontForThisMessageOnly) {
    MakeWindow();
    player.settings.unread.instant = 1;
    ASSERT_EQ(0, Begin("a<4>bc$d"));
    Step(1000);
    EXPECT_EQ(20, box.Size());
    EXPECT_EQ(20, window->LineHeight());
    // "a" at 16 pixels, "b" and "c" at 20.
    EXPECT_EQ(8 + 8 + 10 + 10, window->PenX());
    Step(1001, {"enter"});
    // The end of the message gives the size back.
    EXPECT_EQ(Stepper::kFinished, State());
    EXPECT_EQ(16, box.Size());

    ASSERT_EQ(0, Begin("a<4>b$c"));
    Step(1100);
    EXPECT_EQ(20, box.Size());
    // A message begun before the end of the last one starts at the size it had before, too.
    ASSERT_EQ(0, Begin("xy"));
    EXPECT_EQ(16, box.Size());
    EXPECT_EQ(16, window->LineHeight());
}

// A number tag may ask for any size; the font stays between 1 pixel and the window's height, so
// a negative size is never read as its magnitude and a huge one never reaches the rasteriser.
TEST_F(SobMessageWindowTest, ANumberTagSizeStaysBetweenOnePixelAndTheWindowHeight) {
    struct Case {
        const char* markup;
        std::int32_t size;
    };
    const Case cases[] = {
        {"a<-100>b$", 1},
        {"a<-16>b$", 1},
        {"a<100000>b$", 80},
        {"a<0x7fffffff>b$", 80},
        {"a<64>b$", 80},
        {"a<63>b$", 79},
    };
    MakeWindow();
    player.settings.unread.instant = 1;
    std::uint32_t t = 1000;
    for (const Case& c : cases) {
        ASSERT_EQ(0, Begin(c.markup));
        Step(t++);
        EXPECT_EQ(c.size, box.Size()) << c.markup;
        ASSERT_EQ(0, window->StepByMode(2));
        EXPECT_EQ(16, box.Size()) << c.markup;
    }
}

// Mutated messages (fixed seed): whatever the markup, typing it page by page ends at the message's
// end or at a markup error, the pen stays inside the window, and the next message starts with the
// font's own size.
TEST_F(SobMessageWindowTest, MutatedMessagesAlwaysEndAndLeaveTheFontAsItWas) {
    MakeWindow(80, 56);
    const std::string base = "#A\\B$ab<4>c$&d<\"xy\">e\\f<<g[[h@@i@12\x82\xA0j<-3>k$l&m$";
    const char pieces[] = {'$', '&', '\\', '<', '>', '"', '@', '[', '#', '0', '9', '-', '\x82', '\x5C', 'z'};
    std::mt19937 random(20261211);
    for (int run = 0; run < 150; ++run) {
        std::string markup = base;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = random() % markup.size();
            const char piece = pieces[random() % sizeof pieces];
            switch (random() % 3) {
            case 0: markup[at] = piece; break;
            case 1: markup.insert(markup.begin() + static_cast<std::ptrdiff_t>(at), piece); break;
            default: markup.erase(at, 1); break;
            }
        }
        block = msgblock::TextBlock(0, ++lastFlag, markup);
        if (text.SetTextBlock(block.data(), static_cast<std::uint32_t>(block.size())) != 0) continue;
        const std::int32_t begun = window->Begin(true);
        ASSERT_TRUE(begun == 0 || begun == 2) << markup;
        if (begun != 0) continue;
        int turns = 0;
        while (State() != Stepper::kFinished && LastToken() != Stepper::kMarkupError && turns < 200) {
            window->StepByMode(State() == Stepper::kWaiting ? 3 : 0);
            ++turns;
            ASSERT_GE(window->PenX(), 0) << markup;
            ASSERT_LE(window->PenX(), 80) << markup;
            ASSERT_LE(window->PenY(), 56) << markup;
        }
        EXPECT_LT(turns, 200) << markup;
        ASSERT_EQ(0, window->StepByMode(2));
        EXPECT_EQ(16, box.Size()) << markup;
    }
}

TEST_F(SobMessageWindowTest, ReleaseCancelsTheStepperAndTheWaitAnimation) {
    MakeWindow();
    MakeWaitAnimation();
    ASSERT_EQ(0, Begin("a<4>b$c"));
    Step(1000);
    Step(1001);
    Step(1002);
    ASSERT_TRUE(window->WaitAnimationShown());
    EXPECT_EQ(2, scheduler.TaskCount());
    window->Release();
    EXPECT_EQ(nullptr, window->Stepper());
    EXPECT_EQ(nullptr, window->WaitAnimation());
    EXPECT_EQ(16, box.Size());
    Step(1003);
    EXPECT_EQ(0, scheduler.TaskCount());
}

TEST_F(SobMessageWindowTest, DeletingTheWindowTakesItsTasksFromTheScheduler) {
    MakeWindow();
    MakeWaitAnimation();
    ASSERT_EQ(0, Begin("a$b"));
    Step(1000);
    ASSERT_EQ(2, scheduler.TaskCount());
    ASSERT_EQ(0, panel.RemovePart(window));
    Step(1001);
    EXPECT_EQ(0, scheduler.TaskCount());
}

TEST_F(SobMessageWindowTest, TheTasksForgetTheWindowWhenTheSchedulerClears) {
    MakeWindow();
    MakeWaitAnimation();
    ASSERT_EQ(0, Begin("a$b"));
    scheduler.Clear();
    Step(1000);
    EXPECT_EQ(nullptr, window->Stepper());
    EXPECT_EQ(nullptr, window->WaitAnimation());
    EXPECT_EQ(1, window->StepByMode(0));
    // Begin makes a new stepper.
    ASSERT_EQ(0, Begin("cd"));
    Step(1001);
    EXPECT_EQ(PenAfter(1), window->PenX());
}

TEST_F(SobMessageWindowTest, ADisabledWindowDoesNotStep) {
    MakeWindow();
    ASSERT_EQ(0, Begin("abc"));
    window->SetEnabled(false);
    Step(1000);
    EXPECT_EQ(PenAfter(0), window->PenX());
    window->SetEnabled(true);
    Step(1001);
    EXPECT_EQ(PenAfter(1), window->PenX());
}

TEST_F(SobMessageWindowTest, APanelWindowIsOfType111WithItsSpriteForTheCommands) {
    MakeWindow();
    EXPECT_EQ(111, window->TypeCode());
    UiPartContent* content = panel.FindPart(HandleTable<UiPartContent>::WordOf(window));
    ASSERT_NE(nullptr, content);
    EXPECT_EQ(111, content->TypeCode());
    EXPECT_EQ(&window->WindowSprite(), content->PartSprite());
    EXPECT_TRUE(window->ClickCompletesPage());

    UiPart* part = nullptr;
    // A set-up failure deletes the window and answers its code.
    EXPECT_EQ(1, panel.NewSobMessageWindow(&part, &text, &scheduler, 0, 0, 100, 40, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, 1));
    EXPECT_EQ(nullptr, part);
    panel.SetPartAllocator([](std::size_t) -> void* { return nullptr; });
    EXPECT_EQ(-2, panel.NewSobMessageWindow(&part, &text, &scheduler, 0, 0, 100, 40, &box, nullptr, nullptr,
                                            nullptr, nullptr, 1));
    EXPECT_EQ(1u, panel.Parts().size());
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace sobwindowtest
