// SPDX-License-Identifier: MIT
// For benchmarks that print ratios: the console reporter, remembering each benchmark's time per
// iteration by its function name (the median when repetitions run).
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace dm::test {

class TimesReporter : public benchmark::ConsoleReporter {
public:
    enum class Clock { Real, Cpu };
    explicit TimesReporter(Clock clock = Clock::Real) : m_clock(clock) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                m_times[run.run_name.function_name] =
                    m_clock == Clock::Real ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // The time of a benchmark in its display unit; 0 when it did not run.
    double time(const std::string& functionName) const {
        const auto it = m_times.find(functionName);
        return it == m_times.end() ? 0 : it->second;
    }

private:
    Clock m_clock;
    std::map<std::string, double> m_times;
};

} // namespace dm::test
