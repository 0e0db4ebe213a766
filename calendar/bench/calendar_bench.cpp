// SPDX-License-Identifier: MIT
// Conversion speed: every solar day of the supported range to lunar and back.
#include "calendar/ccalendar.h"

#include <benchmark/benchmark.h>

// Each iteration converts every solar day of the supported range to lunar and back in place,
// counting failed conversions; any failure marks the run as an error.
static void BM_RangeToLunarAndBack(benchmark::State& state) {
    const auto first = CCalendar::DateValue::fromYmd(1901, 4, 19);
    const auto last = CCalendar::DateValue::fromYmd(2045, 12, 31);
    // Both ends are counted, hence the +1.
    long days = last.dayNumber() - first.dayNumber() + 1;
    for (auto _ : state) {
        int failures = 0;
        for (auto day = first; day.dayNumber() <= last.dayNumber(); day = day.addDays(1)) {
            int y = day.year(), m = day.month(), d = day.day(), leap = 0;
            failures += !CdtGetLunarDate(y, m, d, leap);
            failures += !CdtGetSolarDate(y, m, d, leap);
            // Keeps the converted parts in use so the conversions are not optimized away.
            benchmark::DoNotOptimize(y + m + d);
        }
        if (failures) state.SkipWithError("conversion failed");
    }
    state.SetItemsProcessed(state.iterations() * days); // days converted both ways
}
BENCHMARK(BM_RangeToLunarAndBack)->Unit(benchmark::kMillisecond);

static void BM_StepLunarDays(benchmark::State& state) {
    CCalendar c;
    // Lunar 1901-03-01 is the first supported lunar day; by the stepping rules IncDay wraps at the
    // end of the range.
    c.SetDate(1901, 3, 1, 1, 0);
    for (auto _ : state) {
        c.IncDay();
        benchmark::DoNotOptimize(c.GetDay());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StepLunarDays);

BENCHMARK_MAIN();
