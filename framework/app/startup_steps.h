// How long each step of the framework's start-up took: each mark closes the step begun at the
// previous one (or at Begin), read from the performance counter. The times are a trace for those
// who measure start-up, written only when the environment variable SORAHANE_STARTUP_TIMES names a
// file; the player's start-up log does not carry them.
#pragma once

#include <windows.h>

#include <cstdio>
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

    // Writes the steps and their total, one "name  milliseconds ms" line each, to the file that
    // SORAHANE_STARTUP_TIMES names (replacing it); without the variable nothing is written.
    void WriteTrace() const {
        char path[MAX_PATH];
        const DWORD length = GetEnvironmentVariableA(kTraceVariable, path, sizeof(path));
        if (length == 0 || length >= sizeof(path)) return;
        std::FILE* file = std::fopen(path, "wb");
        if (!file) return;
        double total = 0;
        for (const auto& step : m_steps) {
            std::fprintf(file, "%-26s %8.1f ms\r\n", step.first.c_str(), step.second);
            total += step.second;
        }
        std::fprintf(file, "%-26s %8.1f ms\r\n", "total", total);
        std::fclose(file);
    }

    static constexpr const char* kTraceVariable = "SORAHANE_STARTUP_TIMES";

private:
    LARGE_INTEGER m_frequency = {};
    LARGE_INTEGER m_last = {};
    std::vector<std::pair<std::string, double>> m_steps;
};
