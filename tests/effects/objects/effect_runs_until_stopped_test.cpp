// Whether a layer effect runs until it is stopped is asked of the effect, one answer per kind,
// whatever words made it: the answer every wait on an effect handle reads (a wait on an effect
// that only a stop ends stops it instead of waiting for good).
#include "effects/interfaces/effect_runs_until_stopped.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "effects/objects/bg_cross_effect.h"
#include "effects/objects/bg_haze_effect.h"
#include "effects/objects/bg_loop_effect.h"
#include "effects/objects/bg_rast_effect.h"
#include "tests/effects/bg_cache_effect_fixture.h"

namespace bgtest {
namespace {

class EffectRunsUntilStoppedTest : public BgCacheEffectTest {};

TEST_F(EffectRunsUntilStoppedTest, TheCacheEffectsOfNoLengthRunUntilAStopAndTimedOnesEnd) {
    static const char kWave[] = "(1,0,10)";
    struct Row {
        const char* what;
        std::function<EffectObject*()> make;
        // The words with the length or cycle count `length` in its place.
        std::function<std::vector<std::int32_t>(std::int32_t length)> words;
    };
    const Row rows[] = {
        {"bg_loop", [] { return new BgLoopEffect; },
         [](std::int32_t cycles) { return std::vector<std::int32_t>{0, 1000, cycles, 0}; }},
        {"bg_cross", [] { return new BgCrossEffect; },
         [](std::int32_t cycles) { return std::vector<std::int32_t>{1000, cycles, 0, 0, 0}; }},
        {"bg_rast", [] { return new BgRastEffect; },
         [](std::int32_t sustain) { return std::vector<std::int32_t>{4, 16, 1000, sustain, 0, 0, 1, 0}; }},
        {"bg_haze", [] { return new BgHazeEffect; },
         [](std::int32_t sustain) {
             return std::vector<std::int32_t>{TextWord(kWave), 64, 1000, sustain, 0, 0, 1, 0};
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        MakeScreens(kWide);
        ASSERT_EQ(0, Start(row.make(), row.words(0)));
        StepAt(0);
        ASSERT_NE(nullptr, m_handle);
        EXPECT_TRUE(EffectRunsUntilStopped(m_handle)) << "no length: only a stop ends it";
        const std::int32_t stop[] = {0};
        m_handle->ChangeParams(stop);
        EXPECT_FALSE(EffectRunsUntilStopped(m_handle)) << "asked to stop, it ends by itself";

        MakeScreens(kWide);
        ASSERT_EQ(0, Start(row.make(), row.words(2)));
        StepAt(0);
        ASSERT_NE(nullptr, m_handle);
        EXPECT_FALSE(EffectRunsUntilStopped(m_handle)) << "a length: it ends by itself";
    }
    EXPECT_FALSE(EffectRunsUntilStopped(nullptr));
}

}  // namespace
}  // namespace bgtest
