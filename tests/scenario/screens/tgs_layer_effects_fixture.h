// The layer fixture with recording effects under the built-in names in place of the stand-in
// ones, wait services whose settings turn screen effects on, and a way to run an op through its
// handler with integer and text operands.
#pragma once

#include <string>
#include <vector>

#include "effects/objects/bg_blur_effect.h"
#include "tests/scenario/screens/tgs_layer_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/recording_effects.h"
#include "tests/support/tgs_wait_doubles.h"

namespace tgsscreen {

// An operand: an integer, or a text (null text: an absent operand).
struct Operand {
    Operand(std::int32_t v) : value(v) {}
    Operand(const char* t) : text(t), isText(true) {}
    static Operand Absent() {
        Operand o(0);
        o.absent = true;
        return o;
    }
    std::int32_t value = 0;
    const char* text = nullptr;
    bool isText = false;
    bool absent = false;
};

// Wait services whose second scheduler is the layer scheduler, as in the game.
class LayerWaitServices : public testsupport::WaitServicesDouble {
public:
    LayerWaitServices(testsupport::FakeClock& clock, TaskScheduler& scheduler)
        : WaitServicesDouble(clock), m_scheduler(scheduler) {}
    bool TaskAlive(bool second, void* task) override {
        return second ? m_scheduler.Contains(task) : WaitServicesDouble::TaskAlive(second, task);
    }
    void CancelTask(bool second, void* task) override {
        if (second) m_scheduler.Cancel(task);
        WaitServicesDouble::CancelTask(second, task);
    }

private:
    TaskScheduler& m_scheduler;
};

class TgsLayerEffectsTest : public TgsLayerTest {
protected:
    void SetUp() override {
        TgsLayerTest::SetUp();
        // The recording entries take the built-in names the stand-ins held.
        registry.UnloadByType(0);
        ASSERT_EQ(0, recording.Register(registry, {"bg_rot", "bg_rast", "bg_haze", "bg_loop", "bg_cross", "noise",
                                                   "quake", "paper", "light", "snow", "rain", "sp_parts", "sp_cfade",
                                                   "sp_change", "sp_panime", "bg_anime"}));
        ASSERT_EQ(0, recording.Register(registry, {"bg_panime"}, true));
        ASSERT_EQ(0, recording.RegisterWithAssist(registry, "bg_zoom", nullptr,
                                                  reinterpret_cast<EffectAssistFunc>(&testsupport::FakeZoomAssist)));
        ASSERT_EQ(0, recording.RegisterWithAssist(registry, "bg_blur", nullptr,
                                                  reinterpret_cast<EffectAssistFunc>(&BlurAssist)));
        waits.settings[9] = 1;
        frame->SetWaitServices(&waits);
    }
    void TearDown() override {
        frame.reset();
        TgsLayerTest::TearDown();
    }

    // Runs op `opcode` through its handler.
    std::int32_t RunOp(std::uint32_t opcode, const std::vector<Operand>& operands) {
        m_words.assign(2 * operands.size() + 2, 0);
        for (std::size_t k = 0; k < operands.size(); ++k) {
            const Operand& o = operands[k];
            if (o.absent) continue;
            m_words[2 * k] = o.isText ? 3u : 1u;
            m_words[2 * k + 1] = o.isText ? static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(o.text))
                                          : static_cast<std::uint32_t>(o.value);
        }
        frame->Executor().operandCount = static_cast<std::uint32_t>(operands.size());
        return frame->RunOpInText(opcode, m_words.data());
    }
    // One run of the effect scheduler.
    void Step() { layered.layers.scheduler.RunDue(0); }
    const testsupport::RecordingEffects::SetupCall* Setup(const std::string& name) {
        return recording.LastSetup(name);
    }

    testsupport::RecordingEffects recording;
    testsupport::FakeClock clock;
    LayerWaitServices waits{clock, layered.layers.scheduler};

private:
    std::vector<std::uint32_t> m_words;
};

}  // namespace tgsscreen
