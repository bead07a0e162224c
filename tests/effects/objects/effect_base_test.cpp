/*
 * Checks the base that effects share, above all that the begin and end hooks are called in pairs
 * however an effect's life ends. A probe effect is steered by its setup words: they choose its
 * result code and how often it reports its creation. The busy state links the two hooks: 1 asks to
 * be counted, the first successful begin call makes it 2, and only an effect in state 2 calls the
 * end hook as it is destroyed; 0 turns counting off. The remaining tests cover the default answers
 * of the virtual methods, holder counts and numbers passed as text.
 */
#include "effects/objects/effect_base.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "framework/plugins/effect_registry.h"
#include "framework/interfaces/task_scheduling.h"
#include "graphics/sprites/canvas.h"  // completes the screen core's members
#include "graphics/surfaces/screen_core.h"
#include "tests/effects/busy_hooks.h"
#include "tests/support/fake_clock.h"

namespace {

// Joins the scheduler when its first word is 0 (else fails with that code, after calling
// OnCreated as often as the second word says either way), ends at its first step when told to.
class ProbeEffect final : public WithDeletingDestructor<ProbeEffect, EffectBase> {
public:
    std::int32_t XM_METHOD Kind() override { return 14003; }
    // A result of 1 tells the scheduler the effect is over; 0 keeps it scheduled.
    std::int32_t XM_METHOD Step(std::uint32_t) override { return endAtStep ? 1 : 0; }
    void XM_METHOD Finish() override { ++finishes; }
    const char* XM_METHOD Name() override { return "probe"; }
    std::uint8_t XM_METHOD Category() override { return 3; }
    std::int32_t XM_METHOD Setup(TaskScheduler* scheduler, ScreenBuffer*,
                                 const std::int32_t* params) override {
        if (!params) return 1;
        seenWords[0] = params[0];
        seenWords[1] = params[1];
        // Runs before the failure return, so a setup that fails can already be counted in and must
        // still be counted out.
        for (std::int32_t i = 0; i < params[1]; ++i) OnCreated();
        if (params[0] != 0) return params[0];
        return scheduler->Add(this) == 0 ? 0 : 5;
    }

    bool endAtStep = false;
    std::int32_t seenWords[2] = {-1, -1};
    // Static because the effect is already destroyed when the test reads the count; it must be set
    // to 0 before each run.
    static inline int finishes = 0;
};

enum class Ending { Step, Cancel, Clear, SchedulerGone, FailedSetup };

const char* EndingName(Ending e) {
    switch (e) {
        case Ending::Step: return "step";
        case Ending::Cancel: return "cancel";
        case Ending::Clear: return "clear";
        case Ending::SchedulerGone: return "scheduler destroyed";
        default: return "failed setup";
    }
}

TEST(EffectBase, StartedAndEndedCountsMatchForEveryWayAnEffectEnds) {
    for (bool counting : {true, false}) {
        for (std::int32_t onCreated : {0, 1, 2}) {
            for (Ending ending : {Ending::Step, Ending::Cancel, Ending::Clear,
                                  Ending::SchedulerGone, Ending::FailedSetup}) {
                SCOPED_TRACE(std::string("counting ") + (counting ? "on" : "off") + ", OnCreated " +
                             std::to_string(onCreated) + "x, ended by " + EndingName(ending));
                // Locals are destroyed in reverse order, so the scheduler goes before the clock it
                // was built on and before the hooks.
                effecttest::BusyHooks hooks;
                ProbeEffect::finishes = 0;
                testsupport::FakeClock clock(100);
                auto scheduler = std::make_unique<TaskScheduler>(clock);
                auto* effect = new ProbeEffect;
                EXPECT_EQ(1, effect->BusyState());
                // Must come before Setup, since OnCreated acts on the state it finds.
                if (!counting) effect->SetBusyState(0);
                EffectObject* holder = effect;
                // The effect sets this pointer to null when it is destroyed, which lets the test
                // see its end without touching the dangling `effect`.
                effect->SetOwner(&holder);
                effect->endAtStep = ending == Ending::Step;
                const std::int32_t failCode = ending == Ending::FailedSetup ? 4 : 0;
                ASSERT_EQ(failCode, effect->SetupV(scheduler.get(), nullptr, failCode, onCreated));
                EXPECT_EQ(failCode, effect->seenWords[0]);
                EXPECT_EQ(onCreated, effect->seenWords[1]);
                // Two OnCreated calls still count once, because the first has moved the state from
                // 1 to 2.
                const int expected = counting && onCreated > 0 ? 1 : 0;
                EXPECT_EQ(expected, hooks.started);
                EXPECT_EQ(0, hooks.ended);
                EXPECT_EQ(counting ? (onCreated > 0 ? 2 : 1) : 0, effect->BusyState());
                switch (ending) {
                    case Ending::Step: scheduler->RunDue(100); break;
                    case Ending::Cancel: EXPECT_TRUE(scheduler->Cancel(effect)); break;
                    case Ending::Clear: scheduler->Clear(); break;
                    case Ending::SchedulerGone: scheduler.reset(); break;
                    // A failed setup never joined the scheduler, so the test still owns the
                    // effect.
                    case Ending::FailedSetup: ReleaseObject(effect); break;
                }
                // After SchedulerGone the pointer is null, hence the check.
                if (scheduler) scheduler->RunDue(200);  // a finished task goes at the next run
                EXPECT_EQ(nullptr, holder);
                EXPECT_EQ(expected, hooks.ended);
                // Finish belongs to cancelling and clearing; an effect that ends by its own step,
                // or goes with its scheduler, is destroyed without it.
                EXPECT_EQ(ending == Ending::Cancel || ending == Ending::Clear ? 1 : 0,
                          ProbeEffect::finishes);
            }
        }
    }
}

TEST(EffectBase, MissingHooksAreSkippedAndLeaveTheEffectUncounted) {
    effecttest::BusyHooks hooks;
    g_effectBeginHook = nullptr;
    auto* effect = new ProbeEffect;
    effect->OnCreated();
    EXPECT_EQ(1, effect->BusyState());
    // The end hook is back by the time the effect goes; it was never counted in.
    g_effectBeginHook = hooks.begin;
    g_effectEndHook = hooks.end;
    // State 1 is only the wish to be counted, so the release must not call the end hook although
    // it is installed again.
    effect->SetBusyState(1);
    ReleaseObject(effect);
    EXPECT_EQ(0, hooks.ended);

    // Counted in while both hooks were there, the end hook gone later: nothing is called.
    effect = new ProbeEffect;
    effect->OnCreated();
    EXPECT_EQ(2, effect->BusyState());
    g_effectEndHook = nullptr;
    ReleaseObject(effect);
    EXPECT_EQ(1, hooks.started);
    EXPECT_EQ(0, hooks.ended);
}

TEST(EffectBase, DefaultsAndVariadicForms) {
    ProbeEffect* effect = new ProbeEffect;
    const std::int32_t words[2] = {0, 0};
    EXPECT_EQ(0, effect->Reserved());
    EXPECT_EQ(0, effect->Prepare(words));
    // -2 is the base's answer when an effect does not override the call.
    EXPECT_EQ(-2, effect->ChangeParams(words));
    EXPECT_EQ(-2, effect->ChangeParamsV(0, 1));
    EXPECT_EQ(-2, effect->Control(words));
    EXPECT_EQ(-2, effect->ControlV(0, 1));
    // A holder count above 0 is lowered first; the effect goes with the last release.
    effect->AddHolder();
    ReleaseObject(effect);
    // Calling the effect here shows that the first release lowered the count without destroying
    // it.
    EXPECT_EQ(0, effect->Reserved());
    ReleaseObject(effect);
}

TEST(EffectBase, DecimalTextWords) {
    struct Case {
        const char* text;
        // Reading stops at the first character that does not fit: "3e" drops its unfinished
        // exponent and "0x10" ends after the 0. Text with no number gives 0.0, not the fallback.
        double value;
    } cases[] = {{"0.5", 0.5}, {"-2", -2.0}, {"+1.25e1x", 12.5}, {"3e", 3.0}, {".5", 0.5},
                 {"abc", 0.0}, {"", 0.0}, {"-", 0.0}, {"inf", 0.0}, {"0x10", 0.0},
                 {"7.", 7.0}, {"1e-2", 0.01}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(c.value, ReadEffectReal(static_cast<std::int32_t>(
                                                     reinterpret_cast<std::uintptr_t>(c.text)),
                                                 9.0));
    }
    // Word 0 means no text was passed, and only then is the fallback used; 9.0 appears in no row
    // above, so the two cannot be confused.
    EXPECT_DOUBLE_EQ(9.0, ReadEffectReal(0, 9.0));
}

}  // namespace
