// SPDX-License-Identifier: MIT
// A console reporter for Google Benchmark that remembers each benchmark's time per iteration,
// so that a benchmark's main can print the ratio of two of them.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace dm::test {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration) times[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // 0 when either benchmark did not run.
    double ratio(const std::string& a, const std::string& b) const {
        auto x = times.find(a), y = times.find(b);
        return x != times.end() && y != times.end() && y->second > 0 ? x->second / y->second : 0;
    }
    std::map<std::string, double> times;
};

} // namespace dm::test
