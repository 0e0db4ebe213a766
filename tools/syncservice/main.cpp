// SPDX-License-Identifier: MIT
// deskmemo-sync: the sync service between the desktop memo folder and the handheld.
//
//   deskmemo-sync --once           one synchronisation from a terminal: a progress line, then a
//                                  summary; exit 0 on success
//   deskmemo-sync [/syncnow]       resident: synchronise now (or ask the resident one to)
//   deskmemo-sync /quit            end the resident one
//   deskmemo-sync --register [--syncprov LIB] [--devsync LIB]   install (registry and App Paths)
//   deskmemo-sync --unregister
//   deskmemo-sync --options        the desktop provider's options dialog
// Common options: --home DIR (app home), --device DIR (handheld root), --checkpoint-every N
// (transfers between two saves of the replication state; by default the engine chooses).
#include "memo/memostore.h"
#include "platform/comobject.h"
#include "platform/device/deviceroot.h"
#include "platform/fileutil.h"
#include "platform/registry.h"
#include "tools/syncservice/service.h"
#include "tools/syncservice/syncengine.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace dm;
using namespace dm::syncservice;
namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: deskmemo-sync [--once | /syncnow | /quit | --register | --unregister | --options] [OPTIONS]\n"
    "  --once          one synchronisation: a progress line, then a summary; exit 0 on success\n"
    "  /syncnow        synchronise now (resident; a running service is asked to do it); the default\n"
    "  /quit           end the resident service\n"
    "  --register      register both providers and this program (once per user, before the first use)\n"
    "  --unregister    remove the registration\n"
    "  --options       the desktop provider's options dialog\n"
    "Options: --home DIR (deskmemo's data folder), --device DIR (the handheld folder),\n"
    "  --syncprov LIB, --devsync LIB (with --register), --checkpoint-every N (transfers between two\n"
    "  saves of the replication state; by default fewer as the state grows)\n";

struct Arguments {
    std::string mode = "/syncnow";
    std::optional<std::string> home, deviceRoot, syncprov, devsync, checkpointEvery;
    std::string error;
};

Arguments parse(int argc, char** argv) {
    Arguments a;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::optional<std::string>& into) {
            if (i + 1 >= argc) a.error = arg + " needs a value";
            else into = argv[++i];
        };
        if (arg == "--help" || arg == "-h")
            a.mode = "--help";
        else if (arg == "--once" || arg == "/syncnow" || arg == "/quit" || arg == "--register" || arg == "--unregister" ||
            arg == "--options")
            a.mode = arg;
        else if (arg == "--home") value(a.home);
        else if (arg == "--device") value(a.deviceRoot);
        else if (arg == "--syncprov") value(a.syncprov);
        else if (arg == "--devsync") value(a.devsync);
        else if (arg == "--checkpoint-every") value(a.checkpointEvery);
        else a.error = "unknown argument " + arg;
    }
    return a;
}

fs::path programPath() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self;
}

// A library installed beside the program or in the installed program's private library folder,
// else the one of the build tree.
fs::path besideOrBuilt(const char* name, const char* built) {
    const fs::path here = programPath().parent_path();
    std::error_code ec;
    if (fs::path beside = here / name; fs::exists(beside, ec)) return beside;
#ifdef DM_INSTALLED_LIBDIR
    if (fs::path installed = here / DM_INSTALLED_LIBDIR / name; fs::exists(installed, ec))
        return installed.lexically_normal();
#endif
    return fs::path(built);
}

uint32_t fnv1a(std::string_view text) {
    uint32_t h = 2166136261u;
    for (unsigned char c : text) h = (h ^ c) * 16777619u;
    return h ? h : 1;
}

fs::path canonicalOr(const fs::path& p) {
    std::error_code ec;
    fs::path c = fs::weakly_canonical(p, ec);
    return ec ? p : c;
}

size_t g_checkpointEvery = 0; // the engine chooses

EngineOptions engineOptions(const fs::path& appHome, bool progressLine) {
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    EngineOptions o;
    o.partnerId = fnv1a(std::string(host) + "\n" + canonicalOr(appHome).string());
    char name[32];
    std::snprintf(name, sizeof name, "%08x.state", fnv1a(canonicalOr(device::rootFolder()).string()));
    o.stateFile = appHome / ".deskmemo-sync" / name;
    o.checkpointEvery = g_checkpointEvery;
    if (progressLine)
        o.progress = [](const Progress& p) {
            std::fprintf(stderr, "\rdeskmemo-sync: %zu/%zu", p.done, p.total);
            std::fflush(stderr);
        };
    return o;
}

// One synchronisation; prints the summary. True on success.
bool runOnce(const fs::path& appHome, bool progressLine) {
    std::string error;
    reg::Store registry(reg::Store::defaultFolder());
    std::unique_ptr<DesktopProvider> desktop = DesktopProvider::load(registry, error);
    std::unique_ptr<DeviceProvider> device = desktop ? DeviceProvider::load(error) : nullptr;
    if (!desktop || !device) {
        std::fprintf(stderr, "deskmemo-sync: %s\n", error.c_str());
        return false;
    }
    const SyncSummary s = synchronise(*desktop, *device, engineOptions(appHome, progressLine));
    if (progressLine) std::fprintf(stderr, "\n");
    std::printf("sent %u, received %u, deleted %u, conflicts %u, skipped %u\n", s.sent, s.received, s.deleted, s.conflicts,
                s.skipped);
    std::fflush(stdout);
    if (!s.ok) std::fprintf(stderr, "deskmemo-sync: %s\n", s.error.c_str());
    return s.ok;
}

int showOptions(int argc, char** argv) {
    QApplication app(argc, argv);
    std::string error;
    reg::Store registry(reg::Store::defaultFolder());
    std::unique_ptr<DesktopProvider> desktop = DesktopProvider::load(registry, error);
    if (!desktop) {
        std::fprintf(stderr, "deskmemo-sync: %s\n", error.c_str());
        return 1;
    }
    IReplStore* store = desktop->store();
    store->Initialize(nullptr, 0);
    HREPLFLD folder = nullptr;
    IReplObjHandler* handler = nullptr;
    if (!succeeded(store->GetFolderInfo("deskmemo", &folder, &handler))) return 1;
    NoReplItems items;
    QWidget parent;
    const HRESULT hr = store->ActivateDialog(0, &parent, folder, &items);
    handler->Release();
    store->FreeObject(folder);
    return hr == S_OK ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const Arguments args = parse(argc, argv);
    if (!args.error.empty()) {
        std::fprintf(stderr, "deskmemo-sync: %s\n%s", args.error.c_str(), kUsage);
        return 2;
    }
    if (args.mode == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (args.checkpointEvery) {
        const int n = std::atoi(args.checkpointEvery->c_str());
        if (n < 1) {
            std::fprintf(stderr, "deskmemo-sync: --checkpoint-every needs a positive number\n");
            return 2;
        }
        g_checkpointEvery = size_t(n);
    }
    // The providers find the app home and the handheld through the environment.
    if (args.home) setenv("DESKMEMO_HOME", args.home->c_str(), 1);
    if (args.deviceRoot) setenv("DESKMEMO_DEVICE_ROOT", args.deviceRoot->c_str(), 1);
    const fs::path appHome = resolveAppHome({});

    if (args.mode == "--register" || args.mode == "--unregister") {
        reg::Store registry(reg::Store::defaultFolder());
        const fs::path syncprov = args.syncprov ? fs::path(*args.syncprov) : besideOrBuilt("libsyncprov.so", DM_SYNCPROV_PATH);
        const fs::path devsync = args.devsync ? fs::path(*args.devsync) : besideOrBuilt("libdevsync.so", DM_DEVSYNC_PATH);
        std::string error;
        const bool ok = args.mode == "--register" ? registerAll(registry, programPath(), syncprov, devsync, error)
                                                  : unregisterAll(registry, syncprov, error);
        if (!ok) std::fprintf(stderr, "deskmemo-sync: %s\n", error.c_str());
        return ok ? 0 : 1;
    }
    if (args.mode == "--options") return showOptions(argc, argv);

    QCoreApplication app(argc, argv); // the start and end notices go out on the session bus
    if (args.mode == "--once") return runOnce(appHome, isatty(STDERR_FILENO)) ? 0 : 1;

    const QString name = serviceName(appHome, device::rootFolder());
    if (args.mode == "/quit") {
        callResident(name, "Quit");
        return 0;
    }
    // "/syncnow": a resident instance does it; otherwise this one becomes resident.
    if (callResident(name, "SyncNow")) return 0;
    ResidentService service([appHome] { runOnce(appHome, false); });
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() ||
        !bus.registerObject(QString::fromLatin1(kServicePath), &service, QDBusConnection::ExportAllSlots) ||
        !bus.registerService(name))
        return runOnce(appHome, false) ? 0 : 1; // no bus: one synchronisation, then done
    service.SyncNow();
    return app.exec();
}
