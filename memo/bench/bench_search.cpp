// SPDX-License-Identifier: MIT
// Searching 2,000 memos as one types, against reading the same files plainly. The memos carry
// rich-text bodies of about 1.5 KB of Korean office text; the query is typed the way the Korean
// keyboard composes it (ㅎ, 회, 회ㅇ, 회의, 회의ㄹ, 회의로, 회의록). Prints the time per keystroke
// and its ratio to the plain read, for the first keystroke (every memo looked at) and on
// average over the word.
#include "memo/search.h"
#include "memo/bench/plainread.h"
#include "platform/cp949.h"
#include "platform/fileutil.h"
#include "platform/inputfile.h"
#include "testsupport/benchreporter.h"
#include "testsupport/tempdir.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>
#include <random>

using namespace dm::memo;

namespace {

constexpr size_t kMemos = 2000;
const std::vector<std::string> kTyping{"ㅎ", "회", "회ㅇ", "회의", "회의ㄹ", "회의로", "회의록"};

std::string rtfOf(const std::string& utf8) {
    std::string body = "{\\rtf1\\ansi\\ansicpg949\\deff0{\\fonttbl{\\f0\\fnil\\fcharset129 Gulim;}}\\f0\\fs18 ";
    char hex[8];
    for (unsigned char c : dm::cp949::fromUtf8(utf8)) {
        if (c == '\n') body += "\\par\r\n";
        else if (c < 0x80) body += char(c);
        else {
            std::snprintf(hex, sizeof hex, "\\'%02x", c);
            body += hex;
        }
    }
    return body + "\\par\r\n}";
}

struct Corpus {
    Corpus() : store(home.path()) {
        store.prepare();
        const std::vector<std::string> words{
            "주간", "회의", "회의록", "일정", "보고서", "결재", "부탁드립니다", "확인", "거래처", "견적서", "납품",
            "팀장님", "전화", "메모", "점심", "약속", "출장", "예산", "검토", "자료", "발표", "준비", "내일",
            "오후", "오전", "다음", "월요일", "금요일", "프로젝트", "고객", "문의", "답변", "정리", "계약",
            "서류", "제출", "마감", "휴가", "신청", "교육", "센터", "시스템", "점검", "deskmemo", "PDF", "3층"};
        std::mt19937 random(20261213);
        SimpleMemoList list;
        for (size_t i = 0; i < kMemos; ++i) {
            std::string text;
            while (text.size() < 1500) {
                text += words[random() % words.size()];
                text += random() % 9 == 0 ? "\n" : " ";
            }
            OpenMemo* memo = store.createMemo(list, BodyKind::Text);
            memo->memo().body = rtfOf(text);
            store.saveMemo(*memo);
            list.closeMemo(*memo);
        }
        index.refresh();
    }
    dm::test::TempDir home;
    MemoStore store;
    SearchIndex index{store};
};

Corpus& corpus() {
    static Corpus c;
    return c;
}

void BM_ReadFilesPlainly(benchmark::State& state) {
    Corpus& c = corpus();
    const auto dir = c.store.dataRoot();
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench::readMemoFilesPlainly(dir));
    }
}
BENCHMARK(BM_ReadFilesPlainly)->Unit(benchmark::kMillisecond);

// The first keystroke of a word: every memo is looked at.
void BM_FirstKeystroke(benchmark::State& state) {
    Corpus& c = corpus();
    size_t hits = 0;
    for (auto _ : state) {
        c.index.find(""); // forget the previous hits
        hits = c.index.find("회").size();
        benchmark::DoNotOptimize(hits);
    }
    if (hits == 0) state.SkipWithError("the word was not found");
}
BENCHMARK(BM_FirstKeystroke)->Unit(benchmark::kMillisecond);

// Typing the whole word, per keystroke.
void BM_TypingAWord(benchmark::State& state) {
    Corpus& c = corpus();
    size_t hits = 0;
    for (auto _ : state) {
        c.index.find("");
        for (const std::string& typed : kTyping) hits = c.index.find(typed).size();
        benchmark::DoNotOptimize(hits);
    }
    if (hits == 0) state.SkipWithError("the word was not found");
    state.SetItemsProcessed(int64_t(state.iterations() * kTyping.size()));
}
BENCHMARK(BM_TypingAWord)->Unit(benchmark::kMillisecond);

// Checking the index against the files when nothing changed (the manager does it once per search).
void BM_RefreshUnchanged(benchmark::State& state) {
    Corpus& c = corpus();
    for (auto _ : state) benchmark::DoNotOptimize(c.index.refresh());
}
BENCHMARK(BM_RefreshUnchanged)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    dm::test::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double plain = reporter.time("BM_ReadFilesPlainly");
    const double first = reporter.time("BM_FirstKeystroke");
    const double perKey = reporter.time("BM_TypingAWord") / double(kTyping.size());
    if (plain > 0 && first > 0 && perKey > 0) {
        std::cout << "search over " << kMemos << " memos: first keystroke " << first << " ms, " << first / plain
                  << "x the plain read (" << plain << " ms); per keystroke over a word " << perKey << " ms, "
                  << perKey / plain << "x the plain read\n";
    }
    benchmark::Shutdown();
    return 0;
}
