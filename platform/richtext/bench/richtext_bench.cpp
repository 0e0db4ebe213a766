// SPDX-License-Identifier: MIT
// Reading and writing a 1 MB memo body, against a plain copy of the same bytes; prints how many
// times a copy each one costs.
#include "platform/richtext/rtfreader.h"
#include "platform/richtext/rtfwriter.h"
#include "platform/richtext/textdocument.h"

#include <QGuiApplication>
#include <QTextDocument>
#include <benchmark/benchmark.h>
#include <cstring>
#include <iostream>
#include <map>

using namespace dm::richtext;

namespace {

// A body of about 1 MB as a memo holds it: Korean text with some formatting, bullets, and
// characters beyond code page 949.
const std::string& body() {
    // Built once, on first use. Paragraphs are appended until the written RTF reaches 1 MiB (1 <<
    // 20 = 1048576 bytes). The RTF is written only after every 256th paragraph, so `out` can
    // overshoot by up to 255 paragraphs.
    static const std::string rtf = [] {
        RichDocument doc;
        CharFormat bold;
        bold.bold = true;
        CharFormat red;
        red.color = Rgb{200, 0, 0};
        red.halfPoints = 24;
        std::string out;
        for (int i = 0; out.size() < (1u << 20); ++i) {
            doc.paragraphs.emplace_back();
            // The mix varies by index: paragraph 0 is centred and paragraph 3 is a bullet; after
            // that, every fifth paragraph is centred and every seventh (3, 10, 17, ...) is a
            // bullet.
            doc.paragraphs.back().format.bullet = i % 7 == 3;
            doc.paragraphs.back().format.align = i % 5 == 0 ? Align::Center : Align::Left;
            doc.appendText(u"회의 결과를 알려 드립니다. 다음 주 월요일까지 ", CharFormat());
            doc.appendText(u"보고서", bold);
            doc.appendText(u"를 제출해 주세요 (café ☺) ", CharFormat());
            doc.appendText(u"중요", red);
            doc.appendText(u" — 똠방각하 {끝}\t", CharFormat());
            if (i % 256 == 255) out = writeRtf(doc);
        }
        return out;
    }();
    return rtf;
}

// The baseline: a raw memcpy of the same number of bytes. DoNotOptimize keeps the copy from being
// removed.
void PlainCopy(benchmark::State& state) {
    const std::string& in = body();
    for (auto _ : state) {
        std::string copy(in.size(), '\0');
        std::memcpy(copy.data(), in.data(), in.size());
        benchmark::DoNotOptimize(copy.data());
    }
    // Throughput is counted in RTF bytes, so each benchmark's MB/s compares directly with the
    // copy.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body().size()));
}

void ReadRtf(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(readRtf(body()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body().size()));
}

void WriteRtf(benchmark::State& state) {
    // Parsing happens once, outside the loop, so only writing is timed.
    RichDocument doc = readRtf(body()).document;
    for (auto _ : state) benchmark::DoNotOptimize(writeRtf(doc));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body().size()));
}

void LoadIntoEditor(benchmark::State& state) {
    for (auto _ : state) {
        // A fresh document on each iteration, so loads do not pile up in one document.
        QTextDocument doc;
        loadRtf(doc, body());
        benchmark::DoNotOptimize(doc.characterCount());
    }
}

void SaveFromEditor(benchmark::State& state) {
    QTextDocument doc;
    // Loaded once; only saving is timed.
    loadRtf(doc, body());
    for (auto _ : state) benchmark::DoNotOptimize(saveRtf(doc));
}

BENCHMARK(PlainCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadRtf)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteRtf)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadIntoEditor)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveFromEditor)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Only iteration runs are kept, not aggregate rows. A later run of the same name overwrites an
    // earlier one, and times are in the unit each benchmark set, here milliseconds.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration) m_times[run.benchmark_name()] = run.GetAdjustedCPUTime(); // the machine may be shared
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv) {
    // QTextDocument work needs a QGuiApplication to exist before any benchmark runs.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::cout << "body: " << body().size() << " bytes of RTF\n";
    // When PlainCopy was filtered out, operator[] yields 0, and the copy > 0 test below then skips
    // every ratio instead of dividing by zero.
    double copy = reporter.m_times["PlainCopy"];
    for (const char* name : {"ReadRtf", "WriteRtf", "LoadIntoEditor", "SaveFromEditor"})
        if (copy > 0 && reporter.m_times.count(name))
            std::cout << name << " / PlainCopy: " << reporter.m_times[name] / copy << "\n";
    benchmark::Shutdown();
    return 0;
}
