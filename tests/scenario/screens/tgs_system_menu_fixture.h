// The system menu on the real parts: a bound and opened frame on its own screens with the screen
// archive and a menu archive (SYS/SM_BG.GMP of twelve items, item 0 a check part, and the base
// picture SYS/SM_BASE.ELG), the game's panel and a real part group whose turns play the pointer
// and clicks the test scripts, the real "sp_fade" effect on a layer scheduler stepped once per
// frame, recording transitions, and wait services that record sounds, questions, notices, saves
// and the music on the fake clock.
//
// A turn's input comes from the script (one TurnInput per turn; an empty script leaves the
// pointer where it is and presses nothing). Pointer button 0 goes down in the group's poll of the
// turn that presses it and up in the next turn's.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effects/objects/sprite_fade_effect.h"
#include "framework/interfaces/task_scheduling.h"
#include "framework/plugins/effect_registry.h"
#include "framework/plugins/transition_registry.h"
#include "graphics/sprites/canvas.h"
#include "graphics/sprites/sprite_list.h"
#include "scenario/tgs/tgs_screen_adapters.h"
#include "scenario/ui/ui_panel.h"
#include "scenario/ui/ui_part.h"
#include "tests/scenario/tgs/tgs_screen_fixture.h"
#include "scenario/screens/tgs_layer_services.h"
#include "tests/support/qgm_writer.h"
#include "tests/support/recording_transitions.h"
#include "tests/support/tgs_screen_archive.h"
#include "tests/support/tgs_wait_doubles.h"
#include "tests/support/ui_test_group.h"

namespace tgsscreen {

// The menu's pictures. The items sit 21 pixels apart, 110 x 20 each, item 0's centre 33 below
// the top.
struct MenuArchive {
    static constexpr std::uint32_t kBaseColour = 0xFF305070;
    static constexpr std::int32_t kItemX = 10;
    static constexpr std::int32_t kItemTop = 23;
    static constexpr std::int32_t kItemWidth = 110;
    static constexpr std::int32_t kItemHeight = 20;

    // count items; item 0 a check part unless firstIsCheck is false.
    static testsupport::QpkWriter Writer(int count, bool firstIsCheck = true, bool withBase = true) {
        testsupport::QpkWriter qpk;
        testsupport::QgmFile set;
        for (int i = 0; i < count; ++i) {
            testsupport::QgmPartEntry entry;
            entry.name = "_" + std::to_string(i) + ".ELG";
            const bool check = i == 0 && firstIsCheck;
            entry.kind = check ? 4 : 3;
            entry.x = kItemX;
            entry.y = static_cast<std::int16_t>(kItemTop + 21 * i);
            entry.b5 = 255;
            set.Part(entry);
            qpk.Add("SYS\\SM_BG_" + std::to_string(i) + ".ELG",
                    testsupport::TgsScreenArchive::Cells(check ? 6 : 2, kItemWidth, kItemHeight));
        }
        qpk.Add("SYS\\SM_BG.GMP", set.Bytes());
        if (withBase) qpk.Add("SYS\\SM_BASE.ELG", testsupport::TgsScreenArchive::Solid(133, 280, kBaseColour));
        return qpk;
    }
};

// The real group, remembering the id a part reported this turn.
class MenuPartGroup : public testsupport::UiTestGroup {
public:
    using UiTestGroup::UiTestGroup;
    void NotifyActivated(std::int32_t id) override {
        UiTestGroup::NotifyActivated(id);
        activated = id;
    }
    std::int32_t activated = -1;
};

// The game's side of the group view: each poll plays the turn's pointer and click on the real
// group and answers the id a part reported.
class MenuGroupView : public RealPartGroupView {
public:
    MenuGroupView(MenuPartGroup& group, testsupport::WaitServicesDouble& services)
        : RealPartGroupView(group, nullptr), m_group(group), m_services(services) {}
    std::int32_t Poll(std::uint32_t now) override {
        m_group.activated = -1;
        std::vector<std::string> keys;
        // A press in the turn pointer button 0 goes down, the release in the next.
        if (m_down) keys.push_back("release");
        m_down = m_services.input.pointer0;
        if (m_down) keys.push_back("press");
        for (const std::string& key : extraKeys) keys.push_back(key);
        extraKeys.clear();
        m_group.Turn(m_services.input.x, m_services.input.y, keys, now);
        return m_group.activated;
    }
    std::vector<std::string> extraKeys;

private:
    MenuPartGroup& m_group;
    testsupport::WaitServicesDouble& m_services;
    bool m_down = false;
};

class MenuScreenBuilder : public RealScreenBuilder {
public:
    MenuScreenBuilder(UiPanel& panel, MenuPartGroup& group, Canvas* canvas, TaskScheduler* scheduler,
                      testsupport::WaitServicesDouble& services)
        : RealScreenBuilder(panel, group, nullptr, canvas, scheduler), view(group, services) {}
    TgsPartGroupView& Group() override { return view; }
    MenuGroupView view;
};

// The layer services with their scheduler on the fake clock.
class MenuLayerServices : public TgsLayerServices {
public:
    explicit MenuLayerServices(Clock& clock) : scheduler(clock) {}
    EffectRegistry* Effects() override { return registry; }
    TaskScheduler* EffectScheduler() override { return &scheduler; }
    TransitionRegistry* Transitions() override { return transitions; }
    bool KeepThreadPriority() override { return false; }
    std::int32_t CharacterCount() override { return -1; }
    const char* CharacterName(std::int32_t) override { return nullptr; }

    EffectRegistry* registry = nullptr;
    TransitionRegistry* transitions = nullptr;
    TaskScheduler scheduler;
};

class MenuScreenServices : public testsupport::FakeScreenServices {
public:
    MenuScreenServices(UiPanel& panel, MenuPartGroup& group, TaskScheduler& scheduler,
                       testsupport::WaitServicesDouble& services, Clock& clock)
        : layers(clock), m_panel(panel), m_group(group), m_scheduler(scheduler), m_services(services) {}
    TgsLayerServices* LayerServices() override { return &layers; }
    TgsScreenBuilder* BindParts(ScreenBuffer* screen) override {
        m_panel.BindCanvas(screen->GetCanvas());
        real = std::make_unique<MenuScreenBuilder>(m_panel, m_group, screen->GetCanvas(), &m_scheduler, m_services);
        return real.get();
    }
    void UnbindParts() override { m_panel.BindCanvas(nullptr); }
    std::unique_ptr<MenuScreenBuilder> real;
    MenuLayerServices layers;

private:
    UiPanel& m_panel;
    MenuPartGroup& m_group;
    TaskScheduler& m_scheduler;
    testsupport::WaitServicesDouble& m_services;
};

// The frame function: the clock moves 16 ms, the script's next input is put in place, the layer
// scheduler (on the same clock) steps.
class MenuHost : public testsupport::TurnHost {
public:
    int RunFrame() override {
        clock.AdvanceMs(16);
        const testsupport::TurnInput rest = services.input;
        services.input = testsupport::TurnInput{};
        services.input.x = rest.x;
        services.input.y = rest.y;
        if (!script.empty()) {
            services.input = script.front();
            script.pop_front();
        }
        if (onTurn) onTurn(frames);
        if (stepped) stepped->RunDue(0);
        return FakeTgsHost::RunFrame();
    }
    std::deque<testsupport::TurnInput> script;
    TaskScheduler* stepped = nullptr;
};

class TgsSystemMenuTest : public TgsScreenTest {
protected:
    void SetUp() override {
        TgsScreenTest::SetUp();
        testsupport::TransitionLog::Get().Reset();
        testsupport::TransitionLog::Get().framesBeforeEnd = 3;
        MountScreenArchive();
        ASSERT_EQ(0, registry.RegisterBuiltin(&CreateFade, SpriteFadeEffect::kName, 1, nullptr, nullptr, 0));
        ASSERT_EQ(0, testsupport::RegisterRecordingTransitions(transitions));
        services.layers.registry = &registry;
        services.layers.transitions = &transitions;
        menuHost.screenServices = &services;
        menuHost.stepped = &services.layers.scheduler;
        Waits().settings[192] = 2;
        Waits().input.x = 500;
        Waits().input.y = 300;
        group.pointer = {500, 300};
    }
    void TearDown() override {
        frame.reset();
        panel.DeleteParts();
        transitions.UnloadAll();
        TgsScreenTest::TearDown();
    }

    static EffectObject* XM_CDECL CreateFade(std::int32_t) { return new SpriteFadeEffect; }

    // The menu archive, then a frame opened on it.
    void Open(int items = 12, bool firstIsCheck = true, bool withBase = true) {
        ASSERT_TRUE(MenuArchive::Writer(items, firstIsCheck, withBase).Write(Game("MENU.QPK")));
        ASSERT_EQ(0, m_vfs.MountArchive("MENU.QPK", 0, false, true, nullptr));
        frame = std::make_unique<TgsFrame>(menuHost);
        ASSERT_EQ(0, frame->BindScreen(0));
        ASSERT_EQ(0, frame->OpenScreen(false));
        // The bar buttons the items follow, enabled (the screen opens with some disabled).
        for (std::int32_t n : {2, 5, 6, 7}) frame->SetButtonState(n, 1);
        TakeBaseline();
    }

    testsupport::WaitServicesDouble& Waits() { return menuHost.services; }
    SpriteList* Overlay() { return frame->Screen()->GetCanvas()->Overlay(); }

    // What must come back after every close.
    struct Baseline {
        std::size_t panelParts = 0;
        std::vector<UiPart*> members;
        std::int32_t savedStates = 0;
        std::int32_t overlay = 0;
        std::int32_t sprites[2] = {0, 0};
        std::int32_t tasks = 0;
    };
    void TakeBaseline() {
        baseline.panelParts = panel.Parts().size();
        baseline.members = group.Members();
        baseline.savedStates = group.SavedStateCount();
        baseline.overlay = Overlay()->Count();
        for (int page = 0; page < 2; ++page) baseline.sprites[page] = frame->PageScreen(page)->GetCanvas()->Sprites().Count();
        baseline.tasks = services.layers.scheduler.TaskCount();
    }
    void ExpectNothingLeft(const std::string& where) {
        SCOPED_TRACE(where);
        EXPECT_EQ(baseline.panelParts, panel.Parts().size()) << "the items left the panel";
        for (UiPart* part : panel.Parts()) EXPECT_NE(5, part->GetTag());
        EXPECT_EQ(baseline.members, group.Members()) << "the bar's parts are members again";
        EXPECT_EQ(baseline.savedStates, group.SavedStateCount()) << "the group's state was popped";
        EXPECT_EQ(baseline.overlay, Overlay()->Count()) << "no menu sprite stays over the layers";
        for (int page = 0; page < 2; ++page)
            EXPECT_EQ(baseline.sprites[page], frame->PageScreen(page)->GetCanvas()->Sprites().Count()) << page;
        services.layers.scheduler.RunDue(0);
        EXPECT_EQ(baseline.tasks, services.layers.scheduler.TaskCount()) << "the fade effect went";
        for (int n = 0; n < TgsFrame::kButtonCount; ++n) {
            ASSERT_NE(nullptr, frame->Button(n)) << n;
            EXPECT_EQ(TgsFrame::kButtonTag, frame->Button(n)->Part()->GetTag()) << "the bar's views live on";
        }
    }

    // The menu's items in file order while it is open (empty when closed).
    std::vector<UiPart*> Items() {
        std::vector<UiPart*> items;
        for (UiPart* part : panel.Parts())
            if (part->GetTag() == 5) items.push_back(part);
        return items;
    }
    // A turn with the pointer on item i's centre of a menu at (left, top), pressing pointer
    // button 0 when click is set.
    testsupport::TurnInput OnItem(std::int32_t left, std::int32_t top, std::int32_t i, bool click) {
        testsupport::TurnInput in;
        in.x = left + MenuArchive::kItemX + MenuArchive::kItemWidth / 2;
        in.y = top + MenuArchive::kItemTop + 21 * i + MenuArchive::kItemHeight / 2;
        in.pointer0 = click;
        return in;
    }
    // The turns the fade-in takes (parts take the pointer once they show fully).
    static constexpr int kFadeTurns = 11;
    // The menu opens at (434, 225) from the default pointer (500, 300) with byte 192 = 2; turns
    // over item i while the menu fades in, a turn that presses it and one that releases it.
    void ClickItem(std::int32_t i) {
        // The group hit-tests when the pointer moves: it moves by a pixel each turn.
        for (int turn = 0; turn < kFadeTurns; ++turn) {
            testsupport::TurnInput over = OnItem(434, 225, i, false);
            over.x += turn % 2;
            menuHost.script.push_back(over);
        }
        menuHost.script.push_back(OnItem(434, 225, i, true));
        menuHost.script.push_back(OnItem(434, 225, i, false));
    }

    testsupport::FakeClock uiClock;
    TaskScheduler uiScheduler{uiClock};
    testsupport::Journal journal;
    MenuPartGroup group{journal};
    UiPanel panel;
    EffectRegistry registry;
    TransitionRegistry transitions;
    MenuHost menuHost;
    MenuScreenServices services{panel, group, uiScheduler, menuHost.services, menuHost.clock};
    Baseline baseline;
};

}  // namespace tgsscreen
