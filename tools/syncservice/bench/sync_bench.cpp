// SPDX-License-Identifier: MIT
// Synchronising 1,000 desktop memos of 4 KB to an empty handheld, through both providers as the
// sync service loads them, against copying the same bytes plainly, in the same run; prints the
// ratio. Every memo write on both sides is flushed to the disk (as a power loss demands), so a
// third measurement copies the bytes with one flush per file for comparison.
#include "memo/memofile.h"
#include "platform/atomicfile.h"
#include "platform/device/deviceroot.h"
#include "platform/fileutil.h"
#include "sync/desktop/memoconvert.h"
#include "testsupport/benchreporter.h"
#include "tools/syncservice/syncengine.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <iostream>
#include <map>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace dm;

namespace {

constexpr int kMemos = 1000;

struct Setup {
    Setup() {
        char pattern[] = "/tmp/dmsyncbench.XXXXXX";
        root = mkdtemp(pattern);
        home = root / "home";
        fs::create_directories(home / "DeskTop");
        setenv("DESKMEMO_HOME", home.c_str(), 1);
        setenv("VANTREL_REGISTRY", (root / "registry").c_str(), 1);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        // 4 KB memos: an RTF body of about 3.4 KB after the fixed records.
        std::string text;
        for (int i = 0; text.size() < 3400; ++i) text += "line " + std::to_string(i) + " of a memo with some words in it\\par ";
        for (int i = 0; i < kMemos; ++i) {
            memo::Memo m = sync::desktopDefaults(memo::BodyKind::Text);
            m.header.id = Guid::create();
            m.header.flags = 0x101;
            m.header.created = 45000 + i;
            m.header.modified = 45000 + i;
            m.body = "{\\rtf1\\ansi\\ansicpg949 memo " + std::to_string(i) + " " + text + "}";
            char name[32];
            std::snprintf(name, sizeof name, "DRP%X.DRD", i + 1);
            writeFileAtomically(home / "DeskTop" / name, memo::serializeMemo(m));
            bytes += fs::file_size(home / "DeskTop" / name);
        }
    }
    ~Setup() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // A fresh, empty handheld with the providers registered, and no replication state.
    void freshDevice(int round) {
        device = root / ("device" + std::to_string(round));
        setenv("DESKMEMO_DEVICE_ROOT", device.c_str(), 1);
        std::error_code ec;
        fs::remove_all(home / ".deskmemo-sync", ec);
        reg::Store registry(reg::Store::defaultFolder());
        std::string error;
        if (!syncservice::registerAll(registry, "/bin/true", SYNCPROV_LIBRARY, DEVSYNC_LIBRARY, error)) std::cerr << error << "\n";
    }
    fs::path root, home, device;
    uintmax_t bytes = 0;
};

Setup& setup() {
    static Setup s;
    return s;
}

// Both providers loaded through their registration, as the sync service loads them.
struct Providers {
    Providers() : registry(reg::Store::defaultFolder()), desktop(syncservice::DesktopProvider::load(registry, error)),
                  device(syncservice::DeviceProvider::load(error)) {
        options.stateFile = setup().home / ".deskmemo-sync" / "bench.state";
    }
    syncservice::SyncSummary synchronise() { return syncservice::synchronise(*desktop, *device, options); }

    std::string error;
    reg::Store registry;
    std::unique_ptr<syncservice::DesktopProvider> desktop;
    std::unique_ptr<syncservice::DeviceProvider> device;
    syncservice::EngineOptions options;
};

void BM_SyncToEmptyHandheld(benchmark::State& state) {
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        setup().freshDevice(round++);
        Providers p;
        state.ResumeTiming();
        syncservice::SyncSummary s = p.synchronise();
        if (!s.ok || s.sent != kMemos)
            state.SkipWithError(("sync failed: sent " + std::to_string(s.sent) + ", skipped " + std::to_string(s.skipped) + " " + s.error).c_str());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(setup().bytes));
}
BENCHMARK(BM_SyncToEmptyHandheld)->Unit(benchmark::kMillisecond)->Iterations(2);

// The everyday case: both sides hold the same 1,000 memos and nothing changed since.
void BM_SyncNothingChanged(benchmark::State& state) {
    setup().freshDevice(100);
    Providers p;
    if (syncservice::SyncSummary first = p.synchronise(); !first.ok || first.sent != kMemos)
        state.SkipWithError("the first synchronisation failed");
    // The second run gives the handheld's other new files their identifiers.
    p.synchronise();
    // As in everyday use, the last synchronisation was a while ago: its bookkeeping files are
    // settled (a file changed in the last moments is compared byte for byte at each use).
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    for (auto _ : state) {
        syncservice::SyncSummary s = p.synchronise();
        if (!s.ok || s.sent || s.received || s.deleted)
            state.SkipWithError(("moved memos: sent " + std::to_string(s.sent) + ", received " + std::to_string(s.received)).c_str());
    }
}
BENCHMARK(BM_SyncNothingChanged)->Unit(benchmark::kMillisecond)->Iterations(3);

void copyPlainly(benchmark::State& state, bool flush) {
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path target = setup().root / ("copy" + std::to_string(round++) + (flush ? "f" : ""));
        fs::create_directories(target);
        state.ResumeTiming();
        for (const std::string& name : listMatchingFiles(setup().home / "DeskTop", "DR*.DRD")) {
            std::string bytes;
            readWholeFile(setup().home / "DeskTop" / name, bytes);
            const int fd = ::open((target / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) state.SkipWithError("copy failed");
            if (flush) ::fsync(fd);
            ::close(fd);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(setup().bytes));
}
// The file work no synchronisation of a new memo can do without on this file system, done plainly:
// read the desktop memo; write the handheld memo beside its name and rename it into place (a
// crash leaves no half memo); write the view state and the marker in place. The writes are
// flushed once at the end, as the sync does at its checkpoint.
void BM_FileWorkOfASync(benchmark::State& state) {
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path target = setup().root / ("floor" + std::to_string(round++));
        fs::create_directories(target / "Desktop");
        fs::create_directories(target / "SyncInfo");
        state.ResumeTiming();
        beginDeferredFlushes();
        for (const std::string& name : listMatchingFiles(setup().home / "DeskTop", "DR*.DRD")) {
            std::string bytes;
            readWholeFile(setup().home / "DeskTop" / name, bytes);
            const std::string stem = name.substr(0, name.size() - 4);
            if (!writeFileAtomically(target / "Desktop" / (stem + ".VMC"), bytes)) state.SkipWithError("write failed");
            for (const char* companion : {".VMS", ".SYN"}) {
                const int fd = ::open((target / "SyncInfo" / (stem + companion)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
                if (fd < 0 || ::pwrite(fd, bytes.data(), 20, 0) != 20) state.SkipWithError("write failed");
                ::close(fd);
            }
        }
        endDeferredFlushes();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(setup().bytes));
}
BENCHMARK(BM_FileWorkOfASync)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_CopyPlainly(benchmark::State& state) { copyPlainly(state, false); }
void BM_CopyFlushingEachFile(benchmark::State& state) { copyPlainly(state, true); }
BENCHMARK(BM_CopyPlainly)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CopyFlushingEachFile)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    setup();
    dm::test::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double sync = reporter.time("BM_SyncToEmptyHandheld"), plain = reporter.time("BM_CopyPlainly"),
                 flushing = reporter.time("BM_CopyFlushingEachFile"), floor = reporter.time("BM_FileWorkOfASync");
    if (sync > 0 && plain > 0)
        std::cout << "sync/plain copy ratio for " << kMemos << " memos of 4 KB: " << sync / plain << "\n";
    if (sync > 0 && flushing > 0) std::cout << "sync/copy flushing each file ratio: " << sync / flushing << "\n";
    if (floor > 0 && plain > 0) std::cout << "its unavoidable file work/plain copy ratio: " << floor / plain << "\n";
    benchmark::Shutdown();
    return 0;
}
