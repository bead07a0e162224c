// The history screen's set-up: a frame bound and opened on its own screens with the screen
// archive and the history pictures (SYS/TH_*.ELG), its parts real (the panel, a part group that
// reports activations, message windows, buttons, slider), the layer scheduler of the screen
// effects, and a host whose frame function advances the fake clock, plays the turn's scripted
// input (wait services and the group's pointer alike) and steps the layer scheduler. The
// history window draws with a font of fixed metrics.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/sprites/canvas.h"
#include "graphics/sprites/sprite_list.h"
#include "scenario/screens/tgs_history_screen.h"
#include "scenario/text/tgs_message_window.h"
#include "scenario/tgs/tgs_screen_adapters.h"
#include "scenario/ui/ui_panel.h"
#include "tests/scenario/text/box_font.h"
#include "tests/scenario/tgs/tgs_screen_fixture.h"
#include "tests/support/layer_test_content.h"
#include "tests/support/tgs_wait_doubles.h"
#include "tests/support/ui_test_group.h"

namespace historytest {

using testsupport::TurnInput;

constexpr std::uint32_t kBaseColour = 0xFF102030;
constexpr std::uint32_t kLineColour = 0xFFE0E0E0;
// The voice icon's two cells.
constexpr std::uint32_t kIconCell[2] = {0xFF0000C0, 0xFFC00000};

// SYS/TH_*.ELG: the base picture, the separator, the voice icon (two 24 x 23 cells), the return
// button (three 60 x 24 faces), the scroll bar's thumb (four 16 x 32 faces) and arrows (four 16 x
// 10 faces each).
inline testsupport::QpkWriter HistoryPictures() {
    testsupport::QpkWriter qpk;
    using testsupport::TgsScreenArchive;
    qpk.Add("SYS\\TH_BASE.ELG", TgsScreenArchive::Solid(1024, 576, kBaseColour));
    qpk.Add("SYS\\TH_LINE.ELG", TgsScreenArchive::Solid(690, 2, kLineColour));
    std::vector<std::uint32_t> icon(48 * 23);
    for (std::size_t i = 0; i < icon.size(); ++i) icon[i] = kIconCell[(i % 48) / 24];
    qpk.Add("SYS\\TH_VOICE.ELG", testsupport::EncodeElgPicture(32, 48, 23, icon));
    qpk.Add("SYS\\TH_RET.ELG", TgsScreenArchive::Cells(3, 60, 24));
    qpk.Add("SYS\\TH_BAR.ELG", TgsScreenArchive::Cells(4, 16, 32));
    qpk.Add("SYS\\TH_UP.ELG", TgsScreenArchive::Cells(4, 16, 10));
    qpk.Add("SYS\\TH_DOWN.ELG", TgsScreenArchive::Cells(4, 16, 10));
    return qpk;
}

// A part group whose activations the frame reads back as the game's result word.
class ActivationGroup : public testsupport::UiTestGroup {
public:
    using UiTestGroup::UiTestGroup;
    void NotifyActivated(std::int32_t id) override {
        resultWord = id;
        UiTestGroup::NotifyActivated(id);
    }
    std::int32_t resultWord = -1;
};

// The real group view, reading the activation from the group above.
class ActivationGroupView : public RealPartGroupView {
public:
    explicit ActivationGroupView(ActivationGroup& group) : RealPartGroupView(group, nullptr), m_group(group) {}
    std::int32_t Poll(std::uint32_t now) override {
        m_group.resultWord = -1;
        RealPartGroupView::Poll(now);
        return m_group.resultWord;
    }

private:
    ActivationGroup& m_group;
};

// The real builder, with the group view above.
class HistoryBuilder : public RealScreenBuilder {
public:
    HistoryBuilder(UiPanel& panel, ActivationGroup& group, Canvas* canvas, TaskScheduler* scheduler)
        : RealScreenBuilder(panel, group, nullptr, canvas, scheduler), m_view(group) {}
    TgsPartGroupView& Group() override { return m_view; }

private:
    ActivationGroupView m_view;
};

class HistoryServices : public testsupport::FakeScreenServices {
public:
    HistoryServices(UiPanel& panel, ActivationGroup& group) : m_panel(panel), m_group(group) {}
    TgsScreenBuilder* BindParts(ScreenBuffer* screen) override {
        m_panel.BindCanvas(screen->GetCanvas());
        m_builder = std::make_unique<HistoryBuilder>(m_panel, m_group, screen->GetCanvas(), &cursorScheduler);
        return m_builder.get();
    }
    void UnbindParts() override { m_panel.BindCanvas(nullptr); }
    std::int32_t AttachScreen(GdiScreen* screen) override {
        shownScreens.push_back(screen);
        return FakeScreenServices::AttachScreen(screen);
    }
    TgsLayerServices* LayerServices() override { return &layers; }

    testsupport::FakeLayerServices layers;
    TaskScheduler cursorScheduler;
    std::vector<GdiScreen*> shownScreens;

private:
    UiPanel& m_panel;
    ActivationGroup& m_group;
    std::unique_ptr<HistoryBuilder> m_builder;
};

// A task of the screen effects' kind on the layer scheduler.
class ScreenEffectTask final : public ScheduledTask {
public:
    void* XM_METHOD DeletingDestructor(std::uint32_t flags) override {
        if (flags & 1) delete this;
        return this;
    }
    std::int32_t XM_METHOD Kind() override { return 14003; }
    std::int32_t XM_METHOD Step(std::uint32_t) override { return 0; }
    void XM_METHOD Finish() override {}
};

// What the screen leaves behind, to compare with the state before it opened.
struct Leftovers {
    std::int32_t panelParts;
    std::int32_t overlaySprites;
    std::int32_t ownSprites;
    std::int32_t layerTasks;
    std::int32_t savedStates;
    std::vector<UiPart*> members;
    std::int32_t groupMembers() const { return static_cast<std::int32_t>(members.size()); }
    bool operator==(const Leftovers& o) const {
        return panelParts == o.panelParts && overlaySprites == o.overlaySprites && ownSprites == o.ownSprites &&
               layerTasks == o.layerTasks && savedStates == o.savedStates && members == o.members;
    }
};

class HistoryScreenTest : public tgsscreen::TgsScreenTest {
protected:
    void SetUp() override {
        TgsScreenTest::SetUp();
        MountScreenArchive();
        ASSERT_TRUE(HistoryPictures().Write(Game("HISTORY.QPK")));
        ASSERT_EQ(0, m_vfs.MountArchive("HISTORY.QPK", 0, false, true, nullptr));
        turnHost.screenServices = &historyServices;
        turnHost.onTurn = [this](int turn) {
            const TurnInput& input = turnHost.services.input;
            std::vector<std::string> keys;
            if (input.pointer0) keys.push_back("click");
            group.PrepareTurn(input.x, input.y, keys);
            historyServices.layers.scheduler.RunDue(turnHost.clock.Milliseconds());
            if (during) during(turn);
        };
        Settings()[86] = 1;  // voices on
        Settings()[29] = 50;
        frame = std::make_unique<TgsFrame>(turnHost);
        ASSERT_EQ(0, frame->BindScreen(0));
        ASSERT_EQ(0, frame->OpenScreen(false));
        frame->Modes().inputActive = 1;
        frame->History().Resize(64);
        window = frame->HistoryWindowView()->Window();
        ASSERT_NE(nullptr, window);
        window->SetFonts(&m_font, &m_smallFont, false);
        frame->SetHistoryWindow(window, &m_font, &m_smallFont);
    }
    void TearDown() override {
        frame.reset();
        panel.DeleteParts();
        TgsScreenTest::TearDown();
    }

    std::vector<std::uint8_t>& Settings() { return turnHost.services.settings; }
    testsupport::WaitServicesDouble& Waits() { return turnHost.services; }
    SpriteList* Overlay() { return frame->Screen()->GetCanvas()->Overlay(); }

    // Inputs from the next turn on; turns past the script have none.
    void Script(std::vector<TurnInput> turns) {
        turnHost.frames = 0;
        turnHost.turns = std::move(turns);
    }
    static TurnInput Idle() { return TurnInput{}; }
    static TurnInput Action(std::int32_t action) {
        TurnInput input;
        input.triggered.insert(action);
        return input;
    }
    static TurnInput Key(std::int32_t key) {
        TurnInput input;
        input.keysPressed.insert(key);
        return input;
    }
    static TurnInput Wheel(std::int32_t code) {
        TurnInput input;
        input.wheel = code;
        return input;
    }
    static TurnInput PointerAt(std::int32_t x, std::int32_t y, bool click = false) {
        TurnInput input;
        input.x = x;
        input.y = y;
        input.pointer0 = click;
        return input;
    }
    static TurnInput RightButton() {
        TurnInput input;
        input.pointer1 = true;
        return input;
    }

    // A text line of `height` pixels (its message "AB", or `message`).
    void AddLine(std::int32_t height, const char* name = nullptr, const char* voice = nullptr, std::uint8_t page = 0,
                 const char* message = "AB") {
        ASSERT_EQ(0, frame->History().AddTextLine(message, static_cast<std::uint32_t>(std::strlen(message)), height,
                                                  name, voice, page));
    }
    void AddChoices(const std::vector<std::pair<const char*, std::uint8_t>>& choices, std::int32_t taken) {
        ASSERT_EQ(0, frame->History().BeginChoiceList(static_cast<std::int32_t>(choices.size())));
        for (const auto& choice : choices) ASSERT_EQ(0, frame->History().AddChoice(choice.first, choice.second));
        std::uint32_t sequence = 0;
        ASSERT_EQ(0, frame->History().EndChoiceList(&sequence));
        if (taken >= 0) {
            ASSERT_TRUE(frame->History().SetTakenChoice(sequence, taken));
        }
    }
    void AddSnapshot(std::uint32_t colour) {
        HistoryBackground background;
        background.fields.colour = colour;
        ASSERT_EQ(0, frame->History().AddSceneSnapshot(&background, nullptr, nullptr, nullptr));
    }

    Leftovers Now() {
        Leftovers now;
        now.panelParts = static_cast<std::int32_t>(panel.Parts().size());
        now.overlaySprites = Overlay()->Count();
        now.ownSprites = frame->Screen()->GetCanvas()->Sprites().Count();
        now.layerTasks = historyServices.layers.scheduler.TaskCount();
        now.savedStates = group.SavedStateCount();
        now.members = group.Members();
        return now;
    }

    testsupport::Journal journal;
    ActivationGroup group{journal};
    UiPanel panel;
    HistoryServices historyServices{panel, group};
    testsupport::TurnHost turnHost;
    TgsMessageWindow* window = nullptr;
    // Runs on every turn after the input is in place (the turn's number from 0).
    std::function<void(int)> during;

private:
    texttest::BoxFont m_font{16};
    texttest::BoxFont m_smallFont{8};
};

}  // namespace historytest
