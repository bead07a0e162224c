// The message windows and the choices rebuilt from a loaded state's screen block on the real
// parts, the block read bounded when it is damaged, and the message text a save keeps as its
// comment.
#include <cstring>
#include <string>
#include <vector>

#include "framework/interfaces/task_scheduling.h"
#include "scenario/text/tgs_message_window.h"
#include "scenario/tgs/tgs_screen_adapters.h"
#include "scenario/ui/ui_panel.h"
#include "tests/scenario/tgs/tgs_screen_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/image_buffer.h"
#include "tests/support/tgs_screen_block_writer.h"
#include "tests/support/tgs_text_block_writer.h"
#include "tests/support/tgs_wait_doubles.h"
#include "tests/support/ui_test_group.h"
#include "tests/support/real_screen_services.h"

namespace tgsscreen {
namespace {

using testsupport::ScreenBlockWindow;
using testsupport::TgsScreenBlockWriter;

class TgsRebuildWindowsTest : public TgsScreenTest {
protected:
    void SetUp() override {
        TgsScreenTest::SetUp();
        host.screenServices = &windowServices;
        MountScreenArchive();
        // A history of ten pages.
        windowServices.settings[29] = 9;
        frame = std::make_unique<TgsFrame>(host);
        ASSERT_EQ(0, frame->BindScreen(0));
        frame->SetWaitServices(&waits);
        ASSERT_EQ(0, frame->OpenScreen(false));
    }
    void TearDown() override {
        frame.reset();
        panel.DeleteParts();
        TgsScreenTest::TearDown();
    }
    TgsMessageWindow* RealWindow(std::int32_t i) { return frame->WindowView(i)->Window(); }
    std::string TextOf(std::int32_t i) {
        const char* text = RealWindow(i)->Text();
        return text ? text : "(none)";
    }

    testsupport::FakeClock clock;
    TaskScheduler scheduler{clock};
    testsupport::Journal journal;
    testsupport::UiTestGroup group{journal};
    UiPanel panel;
    testsupport::RealPartServices windowServices{panel, group, scheduler};
    testsupport::WaitServicesDouble waits{clock};
};

// Window 1 was current, waiting for a click after a voiced line; window 3 kept a text under a
// fixed frame image but was hidden; window 0 was marked shown without a message.
TEST_F(TgsRebuildWindowsTest, WindowsComeBackWithTextNamesVoiceAndTheWaitCursor) {
    frame->CloseScreen();
    WindowPlacement& one = frame->Placement(1);
    one.anchorMode = 1;
    one.x = one.anchorX = 300;
    one.y = one.anchorY = 400;
    one.shown = 1;
    one.opacity = 128;
    frame->Placement(3).frameImage = 2;
    frame->Placement(3).shown = 0;
    frame->Placement(0).shown = 1;
    frame->SelectCurrentWindow(1);
    frame->Modes().clickWait = 1;
    frame->SetPendingVoice("", 1);
    ASSERT_TRUE(frame->KeepScreenBlock(TgsScreenBlockWriter()
                                           .Window(1, ScreenBlockWindow{"Hello", "AKA", "V001"})
                                           .Window(3, ScreenBlockWindow{"Third", "", ""})
                                           .Bytes()));

    ASSERT_EQ(0, frame->OpenScreen(true));
    EXPECT_EQ(1, frame->CurrentWindowIndex());
    EXPECT_EQ(1, frame->Modes().clickWait) << "the resumed op still sees its fresh text";
    EXPECT_EQ("Hello", TextOf(1));
    EXPECT_STREQ("AKA", frame->WindowSpeakerName(1));
    EXPECT_STREQ("V001", frame->WindowVoiceName(1));
    EXPECT_EQ("V001", frame->PendingVoice());
    EXPECT_TRUE(RealWindow(1)->IsVisible());
    EXPECT_TRUE(RealWindow(1)->WaitCursorShown());
    EXPECT_EQ(128, frame->WindowView(1)->BackgroundAlpha());

    EXPECT_EQ("Third", TextOf(3));
    EXPECT_FALSE(RealWindow(3)->IsVisible()) << "its record kept it hidden";
    EXPECT_FALSE(RealWindow(3)->WaitCursorShown());
    EXPECT_EQ(2, frame->Placement(3).frameImageShown);
    EXPECT_EQ(testsupport::TgsScreenArchive::kFrameColours[2], RealWindow(3)->Decoration()->GetPixel(16, 16));

    EXPECT_EQ("(none)", TextOf(0));
    EXPECT_FALSE(RealWindow(0)->IsVisible());
    EXPECT_EQ(0, frame->Placement(0).shown);
    EXPECT_EQ(nullptr, frame->LoadedScreenBlock()) << "the block is used once";
}

// Pending choices return with their base, values and flags, shown in the list; the window that
// asked keeps no wait cursor.
TEST_F(TgsRebuildWindowsTest, ChoicesComeBackWithBaseValuesAndFlags) {
    frame->CloseScreen();
    ASSERT_EQ(0, frame->History().BeginChoiceList(2));
    ASSERT_EQ(0, frame->History().AddChoice("Go", 1));
    ASSERT_EQ(0, frame->History().AddChoice("Stay", 0));
    std::uint32_t sequence = 0;
    ASSERT_EQ(0, frame->History().EndChoiceList(&sequence));
    frame->SelectCurrentWindow(0);
    frame->Placement(0).shown = 1;
    frame->Modes().clickWait = 1;
    ASSERT_TRUE(frame->KeepScreenBlock(TgsScreenBlockWriter()
                                           .Choices(40, {{"Go", -1, 0}, {"Stay", 9, 1}})
                                           .Window(0, ScreenBlockWindow{"Which way?", "", ""})
                                           .Bytes()));

    ASSERT_EQ(0, frame->OpenScreen(true));
    ASSERT_EQ(2, frame->ChoiceCount());
    EXPECT_EQ(40, frame->ChoiceFlagBase());
    const struct {
        const char* text;
        std::int32_t value;
        std::uint8_t flag;
    } expected[] = {{"Go", -1, 0}, {"Stay", 9, 1}};
    for (std::int32_t j = 0; j < 2; ++j) {
        EXPECT_EQ(expected[j].text, frame->ChoiceRow(j)->text);
        EXPECT_EQ(expected[j].value, frame->ChoiceRow(j)->value);
        EXPECT_EQ(expected[j].flag, frame->ChoiceRow(j)->flag);
    }
    EXPECT_TRUE(frame->ChoiceList()->IsVisible());
    EXPECT_EQ("Which way?", TextOf(0));
    EXPECT_TRUE(RealWindow(0)->IsVisible());
    EXPECT_FALSE(RealWindow(0)->WaitCursorShown()) << "no wait cursor while choices are pending";
}

// Cut at every length and damaged by fixed-seed mutations, the block is read within its bytes: a
// cut block is refused and rebuilds no window and no choice, a damaged one that reads exactly
// rebuilds what it holds, never more.
TEST_F(TgsRebuildWindowsTest, ADamagedScreenBlockRebuildsNothingItCannotReadWhole) {
    testsupport::TgsTextWriter message;
    message.Text("Line").Command(14).Text("two");
    const std::vector<std::uint8_t> block =
        TgsScreenBlockWriter()
            .Choices(3, {{"A", -1, 0}, {"B", -1, 0}})
            .Window(2, ScreenBlockWindow{std::string(message.Data(), message.Size()), "RIN", "V9"})
            .Bytes();
    std::vector<std::vector<std::uint8_t>> copies;
    for (std::size_t n = 1; n < block.size(); ++n) copies.emplace_back(block.begin(), block.begin() + n);
    const std::size_t cuts = copies.size();
    for (auto& copy : testsupport::MutatedCopies(block, 58, 40)) copies.push_back(copy);
    for (std::size_t k = 0; k < copies.size(); ++k) {
        SCOPED_TRACE(k);
        frame->ClearWindows(-2);
        frame->SetChoiceCount(0);
        // Each copy in a buffer of its own size, so a read past it is a read past the allocation.
        const bool kept = frame->KeepScreenBlock(copies[k]);
        if (k < cuts) EXPECT_FALSE(kept) << "a cut block does not read exactly";
        ASSERT_EQ(0, frame->RebuildAfterLoad());
        EXPECT_EQ(nullptr, frame->LoadedScreenBlock());
        EXPECT_LE(frame->ChoiceCount(), TgsFrame::kMaxChoiceRows);
        if (k < cuts) {
            EXPECT_EQ(0, frame->ChoiceCount());
            for (std::int32_t i = 0; i < TgsFrame::kWindowCount; ++i) EXPECT_EQ("(none)", TextOf(i)) << i;
        }
    }
    ASSERT_TRUE(frame->KeepScreenBlock(block));
    ASSERT_EQ(0, frame->RebuildAfterLoad());
    EXPECT_EQ(2, frame->ChoiceCount());
    EXPECT_EQ("Line", TextOf(2)) << "the whole block still reads";
}

TEST_F(TgsRebuildWindowsTest, TheMessageTextForASaveDropsCommandsAndWholeWideSpaces) {
    struct Case {
        const char* label;
        std::vector<std::uint8_t> message;  // empty: the window holds no text
        const char* speaker;
        std::int32_t result;
        std::string text;
    };
    const auto bytes = [](const testsupport::TgsTextWriter& w) { return w.Bytes(); };
    const std::vector<Case> cases = {
        {"no text", {}, "", 1, ""},
        {"commands and wide spaces only", bytes(testsupport::TgsTextWriter().Command(14).Text("　　")), "", 2, ""},
        {"commands dropped", bytes(testsupport::TgsTextWriter().Text("Hel").Command(14).Text("lo")), "", 0, "Hello"},
        {"a wide space dropped", bytes(testsupport::TgsTextWriter().Text("A　B")), "", 0, "AB"},
        {"a character ending in 0x81 keeps the '@' after it", {0x88, 0x81, '@', 'x'}, "", 0, "\x88\x81@x"},
        {"the speaker first", bytes(testsupport::TgsTextWriter().Text("Hi")), "AKA", 0, "【AKA】\nHi"},
        {"a cut command ends the text", bytes(testsupport::TgsTextWriter().Text("Ok").Command(14, {}, 400)), "", 0,
         "Ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(0, frame->ClearWindows(-1));
        if (!c.message.empty()) {
            // Through the text output, as op 16 hands a message over.
            std::memcpy(frame->Executor().output, c.message.data(), c.message.size());
            frame->Executor().outputLength = static_cast<std::uint32_t>(c.message.size());
            frame->SetSpeaker(c.speaker, "");
            ASSERT_EQ(0, frame->FlushText());
        }
        std::string text = "unchanged";
        EXPECT_EQ(c.result, frame->GetMessageTextForSave(&text));
        EXPECT_EQ(c.result == 0 ? c.text : std::string("unchanged"), text);
    }
}

}  // namespace
}  // namespace tgsscreen
