// SPDX-License-Identifier: MIT
// Loading a folder of 512 memo files with 4 KB bodies through the store, against reading the
// same files' bytes plainly; prints how many times longer the load takes.
#include "memo/memostore.h"
#include "memo/bench/plainread.h"
#include "platform/atomicfile.h"
#include "platform/fileutil.h"
#include "testsupport/benchreporter.h"
#include "testsupport/tempdir.h"

#include <benchmark/benchmark.h>
#include <iostream>

using namespace dm::memo;

namespace {

struct Folder {
    // The member order matters here: home is declared before store, so the temporary folder
    // already exists when store is built from its path.
    Folder() : store(home.path()) {
        store.prepare();
        SimpleMemoList list;
        std::string body = "{\\rtf1\\ansi\\ansicpg949\\deff0{\\fonttbl{\\f0\\fnil\\fcharset129 Gulim;}}\\f0 ";
        while (body.size() < 4095) body += "\\'c8\\'ab memo text ";
        // Padding with repeated text, cutting it to 4095 characters and then closing the group
        // makes every body exactly 4096 bytes.
        body.resize(4095);
        body += '}';
        for (size_t i = 0; i < kMaxOpenMemos; ++i) {
            OpenMemo* memo = store.createMemo(list, BodyKind::Text);
            memo->memo().body = body;
            store.saveMemo(*memo);
            list.closeMemo(*memo);
        }
    }
    dm::test::TempDir home;
    MemoStore store;
};

// A function-local static builds the folder of memos once, on first use, and both benchmarks share
// it, so writing the files stays outside the timed loops.
Folder& folder() {
    static Folder f;
    return f;
}

void BM_LoadFolder(benchmark::State& state) {
    Folder& f = folder();
    for (auto _ : state) {
        SimpleMemoList list;
        f.store.loadShownFolder(list);
        // A short load marks the run as failed rather than timing less work.
        if (list.count() != kMaxOpenMemos) state.SkipWithError("not every memo loaded");
        benchmark::DoNotOptimize(list.memoAt(0).memo().body.data());
    }
}
BENCHMARK(BM_LoadFolder)->Unit(benchmark::kMillisecond);

void BM_ReadFilesPlainly(benchmark::State& state) {
    Folder& f = folder();
    const auto dir = f.store.dataRoot();
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench::readMemoFilesPlainly(dir));
    }
}
BENCHMARK(BM_ReadFilesPlainly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    dm::test::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // For example, a load of 6 ms against a plain read of 2 ms prints 3. Nothing is printed unless
    // both times are positive.
    const double load = reporter.time("BM_LoadFolder"), plain = reporter.time("BM_ReadFilesPlainly");
    if (load > 0 && plain > 0) std::cout << "load/plain ratio for 512 memos of 4 KB: " << load / plain << "\n";
    benchmark::Shutdown();
    return 0;
}
