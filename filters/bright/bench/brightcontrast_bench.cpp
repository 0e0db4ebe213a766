// SPDX-License-Identifier: MIT
// The "BrCo" filter through the filter host on a 4-megapixel 24-bit picture, against one plain
// pass over the same bytes (a copy); main prints the ratio of the two, in wall-clock time and in
// processor time, each from the fastest of five repetitions (other work on a shared machine only
// ever adds time).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <map>
#include <vector>

#include "filters/bright/brightcontrast.h"
#include "filters/host/filterhost.h"

namespace {

constexpr int kSide = 2048; // 4,194,304 pixels

HVLDIB picture() {
    HVLDIB d = VLCreateDIB(kSide, kSide, 24);
    uint8_t* bits = VLGetBits(d);
    const size_t size = size_t(VLGetPitch(d)) * kSide;
    uint32_t x = 12345;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        bits[i] = uint8_t(x >> 24);
    }
    return d;
}

void BM_ApplyFilter(benchmark::State& state) {
    CVelImageFilter host(BRIGHTFILTER_DIR);
    if (host.GetFilterCount() != 1) {
        state.SkipWithError("brightfilter.flt not found");
        return;
    }
    HVLDIB image = picture();
    const size_t size = size_t(VLGetPitch(image)) * kSide;
    const std::vector<uint8_t> original(VLGetBits(image), VLGetBits(image) + size);
    dm::bright::Params params{20, 50};
    for (auto _ : state) {
        // Every run starts from the same varied picture, not from the last run's flattened one.
        state.PauseTiming();
        std::memcpy(VLGetBits(image), original.data(), size);
        state.ResumeTiming();
        benchmark::DoNotOptimize(host.ApplyFilter(0, image, &params, nullptr));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * VLGetPitch(image) * kSide);
    VLDestroyDIB(image);
}
BENCHMARK(BM_ApplyFilter)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_PlainCopy(benchmark::State& state) {
    HVLDIB image = picture();
    const size_t size = size_t(VLGetPitch(image)) * kSide;
    std::vector<uint8_t> target(size, 1);
    for (auto _ : state) {
        std::memcpy(target.data(), VLGetBits(image), size);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
    VLDestroyDIB(image);
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->Repetitions(5);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            auto [it, fresh] =
                times.try_emplace(run.run_name.function_name, run.GetAdjustedRealTime(), run.GetAdjustedCPUTime());
            if (!fresh)
                it->second = {std::min(it->second.first, run.GetAdjustedRealTime()),
                              std::min(it->second.second, run.GetAdjustedCPUTime())};
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, std::pair<double, double>> times; // wall, processor
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto filter = reporter.times.find("BM_ApplyFilter"), copy = reporter.times.find("BM_PlainCopy");
    if (filter != reporter.times.end() && copy != reporter.times.end() && copy->second.first > 0 &&
        copy->second.second > 0)
        std::cout << "ApplyFilter/copy ratio on 4 megapixels: " << filter->second.first / copy->second.first
                  << " wall-clock, " << filter->second.second / copy->second.second << " processor (target <= 4)\n";
    benchmark::Shutdown();
    return 0;
}
