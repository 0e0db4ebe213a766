// SPDX-License-Identifier: MIT
// What start-up and shut-down pay for the settings: one load, one save (a locked, fsynced
// rewrite of the hive), and the password scrambler.
#include <benchmark/benchmark.h>

#include "shell/settings/settings.h"
#include "support/cfxencrypt.h"
#include "testsupport/tempdir.h"

namespace {

void BM_SettingsLoad(benchmark::State& state) {
    dm::test::TempDir dir;
    dm::reg::Store store(dir.path());
    dm::settings::Environment env;
    dm::settings::save(store, dm::settings::load(store, env));
    for (auto _ : state) benchmark::DoNotOptimize(dm::settings::load(store, env));
}
BENCHMARK(BM_SettingsLoad);

void BM_SettingsSave(benchmark::State& state) {
    dm::test::TempDir dir;
    dm::reg::Store store(dir.path());
    dm::settings::Settings s = dm::settings::load(store, {});
    for (auto _ : state) benchmark::DoNotOptimize(dm::settings::save(store, s));
}
BENCHMARK(BM_SettingsSave)->Unit(benchmark::kMillisecond);

void BM_CfxEncrypt(benchmark::State& state) {
    std::string out;
    for (auto _ : state) {
        CfxEncrypt("kimcs", "password", out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_CfxEncrypt);

} // namespace

BENCHMARK_MAIN();
