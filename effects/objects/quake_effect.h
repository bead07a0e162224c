// QuakeEffect ("quake"): shakes the pictures of the target screen's canvas and of its linked
// screen's canvas by moving their source position, or, in fill mode, by drawing a shifted copy
// of the source into each canvas's cached background with the uncovered strips filled in the
// canvas's fill value. The shake follows a sine wave (a number of half waves over a duration,
// or waves of a given length until stopped) or random jitter, scaled down towards an end scale
// over the duration. Ending, by itself or by cancel, puts every source position back and drops
// the caches.
//
// Parameter words: 0 wave value (0 random; with a duration the half waves over it; without, the
// wave length in ms, its sign not read; past the longest span refused), 1 x amplitude, 2 y
// amplitude, 3 duration in ms (0 until stopped), 4 the address of the end scale's decimal text
// (null 0), 5 fill mode, 6 shake canvas 0, 7 shake canvas 1, 8 count the effect as busy. ChangeParams with word 0 = 0 asks a shake without
// duration to stop: at the end of its current wave, or at the next step for random jitter.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "effects/objects/effect_base.h"
#include "framework/runtime/time_point.h"

class Canvas;

class QuakeEffect final : public WithDeletingDestructor<QuakeEffect, EffectBase> {
public:
    static constexpr const char* kName = "quake";

    std::int32_t XM_METHOD Kind() override { return 14003; }
    std::int32_t XM_METHOD Step(std::uint32_t now) override;
    void XM_METHOD Finish() override { Restore(); }
    bool RunsUntilStopped() const override { return m_duration.IsEndless() && m_stop == 0; }
    const char* XM_METHOD Name() override { return kName; }
    std::uint8_t XM_METHOD Category() override { return 3; }
    std::int32_t XM_METHOD Setup(TaskScheduler* scheduler, ScreenBuffer* target,
                                 const std::int32_t* params) override;
    std::int32_t XM_METHOD ChangeParams(const std::int32_t* params) override;
    std::int32_t XM_CDECL ChangeParamsV(std::int32_t first, ...) override {
        va_list rest;
        va_start(rest, first);
        const std::int32_t result = ChangeParams(WordsFrom(rest));
        va_end(rest);
        return result;
    }

private:
    void Move(int n, std::int32_t ox, std::int32_t oy);
    void Restore();
    bool Shakes(int n) const { return m_shake[n]; }

    Canvas* m_canvas[2] = {nullptr, nullptr};  // held: task-table
    bool m_fill = false;
    bool m_shake[2] = {false, false};
    TimeSpan m_duration = TimeSpan::UntilStopped();
    // A sine wave (word 0 not 0), else random jitter.
    bool m_waves = false;
    // With a duration: word 0 times 256, the phase reached at its end (kept in 64 bits: the
    // product leaves 32 bits).
    std::int64_t m_halfWaves = 0;
    // Without: the length of one wave.
    TimeSpan m_waveLength = TimeSpan::Zero();
    double m_ampX = 0.0;
    double m_ampY = 0.0;
    double m_endScale = 0.0;
    std::int32_t m_savedX[2] = {0, 0};
    std::int32_t m_savedY[2] = {0, 0};
    TimePoint m_start = TimePoint::FromClock(0);
    bool m_firstStep = false;
    bool m_sign = false;
    std::uint8_t m_stop = 0;  // 0 running, 1 stop requested, 2 stop now
};
