// The settings action on the real parts: after the settings script ("Config1"), start variable 4
// or 5 set makes the frame lay its windows out again with the settings as the script left them
// and fill a shown choice list again with the list option now in force; with both clear the
// screen stays as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/image/image.h"
#include "graphics/sprites/sprite.h"
#include "scenario/text/tgs_message_window.h"
#include "scenario/ui/list_part.h"
#include "tests/scenario/screens/tgs_system_menu_fixture.h"
#include "tools/content/tob_writer.h"

namespace SORAHANE_TEST_FILE {
namespace {

using testsupport::FakeTgsHost;
using tgsscreen::TgsSystemMenuTest;
using Bytes = std::vector<std::uint8_t>;

std::uint32_t Address(const void* at) { return reinterpret_cast<std::uint32_t>(at); }

constexpr auto StoreCode = &FakeTgsHost::StoreCode;

class TgsSettingsActionTest : public TgsSystemMenuTest {
protected:
    void SetUp() override {
        TgsSystemMenuTest::SetUp();
        services.settings[4] = 1;  // the list option: taken rows show read
        Waits().settings[74] = 200;  // the windows' background opacity
        Waits().settings[189] = 1;  // the settings screen hides the windows at once
        menuHost.files["SCRIPT\\TGS_INIT.DAT"] = testsupport::TgsInitFile({{"START", 8, 32}});
        menuHost.files["SCRIPT\\START.TOB"] = testsupport::TobWriter().Bytes();
        // Start variable 1 the mode word (two words), 3 the script choice, 4 and 5 the requests.
        menuHost.startParameters[1] = Address(&menuHost.arrays[0][0]);
        menuHost.startParameters[3] = Address(&menuHost.arrays[1][0]);
        menuHost.startParameters[4] = Address(&menuHost.arrays[2][0]);
        menuHost.startParameters[5] = Address(&menuHost.arrays[2][1]);
        Open();
        ASSERT_FALSE(HasFatalFailure());
        frame->CopyStartParameters();
        frame->SetFileSource(menuHost.Files());
        frame->SetScriptFolder("SCRIPT\\");
        ASSERT_EQ(0, frame->LoadInitFile("TGS_INIT.DAT"));
        ASSERT_EQ(0, frame->StartScript("START"));
        ASSERT_NE(nullptr, frame->CurrentFlags());
        // Choice 1 of the list whose flags start at 5 was taken before.
        frame->CurrentFlags()->choiceFlags.Set(5 + 1, true);
    }
    ListPart* List() { return static_cast<ListPart*>(frame->ChoiceList()->Part()); }
    TgsMessageWindow* Window0() { return frame->WindowView(0)->Window(); }
    bool SameFace(std::int32_t a, std::int32_t b) {
        Image* const one = List()->RowImage(a);
        Image* const two = List()->RowImage(b);
        if (!one || !two || one->Height() != two->Height()) return false;
        const std::int32_t cell = List()->RowSprite(a)->Width();
        for (std::int32_t y = 0; y < one->Height(); ++y) {
            for (std::int32_t x = 0; x < cell; ++x) {
                if (one->GetPixel(x, y) != two->GetPixel(x, y)) return false;
            }
        }
        return true;
    }
    // Window 0 shows a message and three like choices wait, row 1 taken before.
    void ShowMessageAndChoices() {
        frame->Executor().outputLength = 0;
        std::memcpy(frame->Executor().output, "Which?", 6);
        frame->Executor().outputLength = 6;
        ASSERT_EQ(0, frame->FlushText());
        const char* const choices[] = {"Same", "Same", "Same"};
        ASSERT_EQ(0, frame->ShowChoices(choices, 3, 5));
        ASSERT_FALSE(SameFace(0, 1)) << "row 1 shows read";
    }
};

TEST_F(TgsSettingsActionTest, StartVariable4Or5LaysTheWindowsAndTheChoicesOutAgain) {
    const struct {
        std::uint32_t variable4, variable5;
        bool laidOut;
    } cases[] = {{0, 0, false}, {1, 0, true}, {0, 1, true}, {7, 7, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.variable4) + " " + std::to_string(c.variable5));
        frame->CloseScreen();
        services.settings[4] = 1;
        Waits().settings[74] = 200;
        ASSERT_EQ(0, frame->OpenScreen(false));
        ASSERT_EQ(0, frame->StartScript("START"));
        // Window 0 takes the player's opacity (op 23 with -1).
        ASSERT_EQ(0, frame->SetWindowPlacement(-1, -1, -1, -2, -1, 0));
        ShowMessageAndChoices();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(200, frame->WindowView(0)->BackgroundAlpha());

        // The settings script turns the read look off (as its command 12 applies it), gives the
        // windows a new opacity and asks for the new layout.
        services.settings[4] = 0;
        frame->ApplyUserSettings(true, false, false, false, false);
        menuHost.arrays[1][0] = 0;
        menuHost.sobModules["Config1"] = StoreCode({{Address(&menuHost.arrays[2][0]), c.variable4},
                                                    {Address(&menuHost.arrays[2][1]), c.variable5},
                                                    {Address(&Waits().settings[72]), 120u << 16}});
        ASSERT_EQ(-1, frame->RunButtonAction(8));
        ASSERT_EQ(120, Waits().settings[74]);

        EXPECT_EQ(c.laidOut ? 120 : 200, frame->WindowView(0)->BackgroundAlpha());
        EXPECT_EQ(c.laidOut, SameFace(0, 1)) << "the list drawn again without the read look";
        EXPECT_EQ(3, frame->ChoiceList()->RowCount());
        EXPECT_EQ(3, frame->ChoiceCount());
        ASSERT_NE(nullptr, Window0()->Text());
        EXPECT_STREQ("Which?", Window0()->Text());
        EXPECT_TRUE(frame->WindowView(0)->IsVisible()) << "shown again after the settings screen";
        EXPECT_EQ(0, frame->CurrentWindowIndex());
    }
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
