// SPDX-License-Identifier: MIT
// Reading a 5 MB directory reply (USER elements with percent-encoded values): tokenizing and
// building the tree, against a plain scan of the same bytes for '<'. Prints MB/s for both and,
// at the end, how many times slower reading is than the scan.
#include "netcomp/xml.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// The reply is built once, on first use, by a function-local static, so both benchmarks and main's
// MB figure read the same bytes and building it falls outside every timed loop.
const std::string& directoryReply() {
    static const std::string reply = [] {
        std::string text = "<?xml version=\"1.0\" encoding=\"euc-kr\"?>\n<LIST COMM=\"%ec%98%81%ec%97%85\">\n";
        // Whole USER records are added until the text reaches 5 MB, so it ends a little past 5 MB:
        // by less than one record, plus the closing LIST tag.
        for (int i = 0; text.size() < 5 * 1024 * 1024; ++i) {
            char user[1024];
            std::snprintf(user, sizeof user,
                          "<USER ID=\"u%05d\">\n"
                          "  <NAME>%%ea%%b9%%80%%ec%%98%%81%%ec%%88%%98%d</NAME>\n"
                          "  <POSITION>%%ea%%b3%%bc%%ec%%9e%%a5</POSITION>\n"
                          "  <COMPANY>%%eb%%b0%%98%%ed%%8a%%b8%%eb%%a0%%90</COMPANY>\n"
                          "  <DEPART>%%ea%%b0%%9c%%eb%%b0%%9c+%d%%ed%%8c%%80</DEPART>\n"
                          "  <IPADDR>10.1.%d.%d</IPADDR>\n"
                          "  <EMAIL>user%d%%40example.com</EMAIL>\n"
                          "  <ABSENT>%d</ABSENT>\n"
                          "  <ABSMSG>%%ed%%9a%%8c%%ec%%9d%%98+%%ec%%a4%%91</ABSMSG>\n"
                          "  <ABSTYPE>0</ABSTYPE>\n"
                          "  <LASTACCESS>2026-12-12+09%%3a%02d%%3a00</LASTACCESS>\n"
                          "</USER>\n",
                          i, i, i % 10, i / 250 % 250, i % 250, i, i % 2, i % 60);
            text += user;
        }
        text += "</LIST>\n";
        return text;
    }();
    return reply;
}

// This is the baseline, one pass that only compares each byte with '<'.
void BM_ScanForLessThan(benchmark::State& state) {
    const std::string& reply = directoryReply();
    for (auto _ : state) {
        size_t count = 0;
        // Adding the comparison's bool instead of branching keeps the loop a plain count.
        for (char c : reply) count += c == '<';
        // Keeps the count alive so the compiler cannot drop the loop.
        benchmark::DoNotOptimize(count);
    }
    // With bytes per iteration set, the library reports a throughput that compares directly with
    // the parsing benchmark.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(reply.size()));
}
BENCHMARK(BM_ScanForLessThan)->Unit(benchmark::kMillisecond);

// Each iteration builds a fresh parser and token list, so nothing carries over between iterations
// and their setup and teardown are timed too.
void BM_TokenizeAndParse(benchmark::State& state) {
    const std::string& reply = directoryReply();
    for (auto _ : state) {
        CXMLParser parser;
        auto* tokens = new CTokenList;
        tokens->Tokenizer(reply.c_str());
        benchmark::DoNotOptimize(parser.Parse(tokens));
        // The token list is deleted before the tree is queried, so freeing the tokens is part of
        // the timed cost.
        delete tokens;
        // Reading a child count from the second top-level node makes the built tree count as used.
        benchmark::DoNotOptimize(parser.GetNode(1)->GetChildCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(reply.size()));
}
BENCHMARK(BM_TokenizeAndParse)->Unit(benchmark::kMillisecond);

// Prints as usual and remembers each benchmark's CPU time per iteration for the ratio (the
// machine may be shared, which makes wall time noisy).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Only plain iteration runs with a positive count are recorded, not aggregates. CPU time
    // divided by iterations gives seconds per iteration, and a later run with the same name
    // overwrites the earlier one.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                m_seconds[run.benchmark_name()] = run.cpu_accumulated_time / double(run.iterations);
        // Handing the runs on keeps the usual console table.
        ConsoleReporter::ReportRuns(runs);
    }
    // Gives 0 for a name never recorded, for example when a filter skipped that benchmark; main
    // then prints no ratio.
    double seconds(const std::string& name) const {
        auto it = m_seconds.find(name);
        return it == m_seconds.end() ? 0 : it->second;
    }

private:
    std::map<std::string, double> m_seconds;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    // The command-line filter applies here, and the reporter fills its map as runs finish.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double scan = reporter.seconds("BM_ScanForLessThan");
    const double read = reporter.seconds("BM_TokenizeAndParse");
    // Megabytes are counted as 1024 × 1024 bytes. For example, with 5.0 MB, a scan of 0.002 s and
    // a read of 0.05 s, main prints 2500 MB/s, 100 MB/s and a ratio of 25.0x.
    const double megabytes = double(directoryReply().size()) / (1024.0 * 1024.0);
    if (scan > 0 && read > 0)
        std::printf("reply %.1f MB: scan %.0f MB/s, tokenize+parse %.0f MB/s, ratio %.1fx\n", megabytes,
                    megabytes / scan, megabytes / read, read / scan);
    benchmark::Shutdown();
    return 0;
}
