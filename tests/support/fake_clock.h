// A clock that tests move by hand, for every class that takes a Clock.
#pragma once

#include <cstdint>

#include "framework/runtime/clock.h"

namespace testsupport {

class FakeClock : public Clock {
public:
    // frequency 0: no high-resolution counter.
    explicit FakeClock(std::uint32_t ms = 1000, std::int64_t frequency = 1000000,
                       std::int64_t counter = 5000000)
        : m_ms(ms), m_frequency(frequency), m_counter(counter) {}

    std::uint32_t Milliseconds() override {
        ++m_reads;
        const std::uint32_t now = m_ms;
        m_ms += m_readStep;
        return now;
    }
    std::int64_t CounterFrequency() override { return m_frequency; }
    std::int64_t Counter() override { return m_counter; }

    void SetMs(std::uint32_t ms) { m_ms = ms; }
    // What the next reading answers, without counting as one (so without moving the clock).
    std::uint32_t Peek() const { return m_ms; }
    void AdvanceMs(std::uint32_t ms) { m_ms += ms; }
    void SetCounter(std::int64_t counter) { m_counter = counter; }
    void AdvanceCounter(std::int64_t ticks) { m_counter += ticks; }
    // Moves the clock `ms` after every reading (0: only by hand), for code that waits on it.
    void StepEachRead(std::uint32_t ms) { m_readStep = ms; }
    // How often Milliseconds was read.
    int Reads() const { return m_reads; }

private:
    std::uint32_t m_ms;
    std::int64_t m_frequency;
    std::int64_t m_counter;
    std::uint32_t m_readStep = 0;
    int m_reads = 0;
};

}  // namespace testsupport
