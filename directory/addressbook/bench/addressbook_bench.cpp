// SPDX-License-Identifier: MIT
// Reading and merging a large shared book, as the editor does when it opens.
#include "directory/addressbook/bookmodel.h"
#include "directory/addressbook/recordformat.h"

#include <benchmark/benchmark.h>

namespace {

// Twenty groups followed by `persons` persons. Person i is in group i mod 20 and gets the address
// 10.0.(i/250).(i%250), so person 1000 gets 10.0.4.0.
std::string makeBook(int persons) {
    std::vector<dm::abook::Record> records;
    for (int g = 0; g < 20; ++g) records.push_back(dm::abook::GroupRecord{"group" + std::to_string(g), "description"});
    for (int i = 0; i < persons; ++i)
        records.push_back(dm::abook::PersonRecord{"person" + std::to_string(i), "id" + std::to_string(i), "mail@example.com",
                                                  "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250),
                                                  {"group" + std::to_string(i % 20)}});
    return dm::abook::encodeRecords(records);
}

// The book is built once outside the loop, so only decoding is timed; the bytes are counted once
// per iteration to give a throughput figure.
void BM_ReadRecords(benchmark::State& state) {
    std::string book = makeBook(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(dm::abook::readRecords(book, dm::abook::RecordSet::Book));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(book.size()));
}
BENCHMARK(BM_ReadRecords)->Arg(1000)->Arg(10000);

// Decodes the book once and then merges into a fresh BookModel in each iteration, so every run
// starts from an empty model.
void BM_MergeIntoEditor(benchmark::State& state) {
    auto records = dm::abook::readRecords(makeBook(int(state.range(0))), dm::abook::RecordSet::Book).records;
    for (auto _ : state) {
        dm::abook::BookModel model;
        model.mergeRecords(records);
        benchmark::DoNotOptimize(model.persons().size());
    }
}
BENCHMARK(BM_MergeIntoEditor)->Arg(1000)->Arg(3000);

} // namespace

BENCHMARK_MAIN();
