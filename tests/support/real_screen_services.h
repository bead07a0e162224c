// Screen services whose parts are the real ones: the scenario screen's builder over the game's
// panel and part group, drawing on the bound screen's canvas.
#pragma once

#include <memory>

#include "scenario/tgs/tgs_screen_adapters.h"
#include "scenario/ui/ui_panel.h"
#include "tests/support/tgs_screen_doubles.h"

namespace testsupport {

class RealPartServices : public FakeScreenServices {
public:
    RealPartServices(UiPanel& panel, UiPartGroup& group, TaskScheduler& scheduler)
        : m_panel(panel), m_group(group), m_scheduler(scheduler) {}
    TgsScreenBuilder* BindParts(ScreenBuffer* screen) override {
        m_panel.BindCanvas(screen->GetCanvas());
        real = std::make_unique<RealScreenBuilder>(m_panel, m_group, nullptr, screen->GetCanvas(), &m_scheduler);
        return real.get();
    }
    void UnbindParts() override { m_panel.BindCanvas(nullptr); }

    std::unique_ptr<RealScreenBuilder> real;

private:
    UiPanel& m_panel;
    UiPartGroup& m_group;
    TaskScheduler& m_scheduler;
};

}  // namespace testsupport
