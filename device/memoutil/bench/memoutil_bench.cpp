// SPDX-License-Identifier: MIT
// Reading and writing device memo files in memory: the work behind listing a memo folder.
#include "device/memoutil/vmcformat.h"

#include <benchmark/benchmark.h>

using namespace dm::memoutil;

// Times the header scan and block 1 decode over bodies of 0, 4096 and 65536 bytes; setting the
// block 2 signature and size makes the written extension well formed.
static void BM_ScanHeader(benchmark::State& state) {
    tagVMCE_HEADER h{};
    h.ext.extSignature = kExtSignature;
    h.ext.extSize = kExtensionSize;
    std::string file = encodeVmc(h, std::string(size_t(state.range(0)), 'r'));
    for (auto _ : state) {
        VmcRecords r;
        benchmark::DoNotOptimize(scanVmcHeader(file, r));
        decodeAttributes(r.attributes, h.attr);
        // Using `modified` keeps the decode from being optimized away.
        benchmark::DoNotOptimize(h.attr.modified);
    }
}
BENCHMARK(BM_ScanHeader)->Arg(0)->Arg(4096)->Arg(65536);

static void BM_Encode(benchmark::State& state) {
    tagVMCE_HEADER h{};
    std::string body(size_t(state.range(0)), 'r');
    for (auto _ : state) benchmark::DoNotOptimize(encodeVmc(h, body));
    // Throughput counts body bytes only, not the 129 bytes of framing.
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Encode)->Arg(4096)->Arg(65536);
BENCHMARK_MAIN();
