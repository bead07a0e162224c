// How long each step of the framework's start-up took, for the start-up log: each mark closes
// the step begun at the previous one (or at Begin), read from the performance counter.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

class StartupSteps {
public:
    void Begin() {
        QueryPerformanceFrequency(&m_frequency);
        QueryPerformanceCounter(&m_last);
        m_steps.clear();
    }
    void Mark(const char* step) {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        const double ms = m_frequency.QuadPart > 0
                              ? static_cast<double>(now.QuadPart - m_last.QuadPart) * 1000.0 / m_frequency.QuadPart
                              : 0.0;
        m_steps.emplace_back(step, ms);
        m_last = now;
    }
    // Each step's name and milliseconds, in order.
    const std::vector<std::pair<std::string, double>>& Steps() const { return m_steps; }

private:
    LARGE_INTEGER m_frequency = {};
    LARGE_INTEGER m_last = {};
    std::vector<std::pair<std::string, double>> m_steps;
};
