// SPDX-License-Identifier: MIT
// Start-up with a full desktop: makes a data folder of 512 memos with 4 KB bodies, starts the
// program on the offscreen platform in a child process and measures the time until every memo
// window has been shown and painted, and the resident memory then. The yardstick, in the same
// run, is a child process of the same executable that reads the same files plainly.
//
//   bench_startup [--runs N]   the measurement (N rounds, medians; default 5)
//   bench_startup --make ROOT  makes the data folder (ROOT/home) and its settings, then
//   bench_startup --program ROOT / --plain ROOT  runs one child by hand, under a profiler say;
//                              each prints the memo windows shown and its resident memory in KB.
#include "memo/bench/plainread.h"
#include "memo/memostore.h"
#include "platform/prompter.h"
#include "platform/qt/translations.h"
#include "platform/registry.h"
#include "shell/app/program.h"
#include "shell/memowindow/memowindow.h"
#include "shell/settings/settings.h"

#include <QApplication>
#include <QEvent>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using dm::memowindow::MemoWindow;

namespace {

constexpr int kScreenWidth = 1024, kScreenHeight = 768;

long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

void report(long shownWindows) {
    std::printf("%ld %ld\n", shownWindows, residentKb());
    std::fflush(stdout);
}

// Counts the memo windows that have been painted at least once.
class PaintWatch : public QObject {
public:
    QSet<QObject*> painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && qobject_cast<MemoWindow*>(watched)) painted.insert(watched);
        return false;
    }
};

// The child that runs the program as main() does, with every question answered by its first
// button, and reports once every shown memo window was painted. It ends without the shut-down,
// which is not part of the start.
std::string freePort();
void useOwnSettings(const fs::path& root);

int runProgram(int argc, char** argv, const fs::path& root) {
    useOwnSettings(root);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("deskmemo"));
    QApplication::setQuitOnLastWindowClosed(false);
    dm::qt::installKoreanTranslations();
    dm::ScriptedPrompter prompter;
    dm::ScopedPrompter scope(prompter);
    PaintWatch watch;
    app.installEventFilter(&watch);
    dm::app::Program program;
    dm::app::Program::Options options;
    options.installPrompter = false;
    options.handleSignals = false;
    options.endEventLoop = false;
    const std::vector<std::string> args{"--home", (root / "home").string(), "--address", "127.0.0.1", "/P", freePort()};
    if (program.start(args, "/proc/self/exe", std::move(options)) != dm::app::Program::Outcome::Running) {
        std::fprintf(stderr, "bench_startup: the program did not start\n");
        return 1;
    }
    // The program shows the memo windows while it starts; they are painted from the event loop.
    long shown = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<MemoWindow*>(w) && w->isVisible()) ++shown;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (watch.painted.size() < shown && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    report(watch.painted.size() < shown ? -1 : shown);
    std::_Exit(0);
}

int runPlainRead(const fs::path& root) {
    const size_t bytes = dm::memo::bench::readMemoFilesPlainly(root / "home" / dm::memo::kDataRootName);
    report(bytes > 0 ? long(dm::memo::kMaxOpenMemos) : -1);
    return 0;
}

// The children use a registry and a configuration of their own, never the user's.
void useOwnSettings(const fs::path& root) {
    setenv("VANTREL_REGISTRY", (root / "registry").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

void makeDataFolder(const fs::path& root) {
    useOwnSettings(root);
    dm::memo::MemoStore store(root / "home");
    store.prepare();
    dm::memo::SimpleMemoList list;
    std::string body = "{\\rtf1\\ansi\\ansicpg949\\deff0{\\fonttbl{\\f0\\fnil\\fcharset129 Gulim;}}\\f0 ";
    // Lines of Korean text and some English, a paragraph every few lines.
    for (int i = 1; body.size() < 4095; ++i) body += i % 8 == 0 ? "\\'c8\\'ab memo text\\par " : "\\'c8\\'ab memo text ";
    body.resize(4095);
    body += '}';
    for (size_t i = 0; i < dm::memo::kMaxOpenMemos; ++i) {
        dm::memo::OpenMemo* memo = store.createMemo(list, dm::memo::BodyKind::Text);
        dm::memo::MemoHeader& h = memo->memo().header;
        h.width = 180;
        h.height = 150;
        h.left = int32_t(i * 37 % (kScreenWidth - h.width));
        h.top = int32_t(i * 23 % (kScreenHeight - h.height));
        memo->memo().body = body;
        store.saveMemo(*memo);
        list.closeMemo(*memo);
    }
    // Settings of a user who has been through the first start.
    dm::reg::Store registry(dm::reg::Store::defaultFolder());
    registry.setString(dm::reg::Hive::CurrentUser, dm::settings::kKeyPath, "Owner", "홍길동");
    registry.setString(dm::reg::Hive::CurrentUser, dm::settings::kKeyPath, "ID", "gildong");
}

std::string freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0) ::close(fd);
    return std::to_string(port);
}

struct Sample {
    double ms = 0;
    double cpuMs = 0; // the child's processor time, user and system: less open to a busy machine
    long windows = -1;
    long residentKb = -1;
};

// Runs this executable with `args` and times it until it reports (the child's line).
std::optional<Sample> runChild(const std::vector<std::string>& args) {
    int out[2];
    if (::pipe(out) != 0) return std::nullopt;
    const auto begin = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        std::vector<char*> argv{const_cast<char*>("bench_startup")};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv("/proc/self/exe", argv.data());
        _exit(127);
    }
    ::close(out[1]);
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    const auto end = std::chrono::steady_clock::now();
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    Sample s;
    s.ms = std::chrono::duration<double, std::milli>(end - begin).count();
    s.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
              (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    if (std::sscanf(line.c_str(), "%ld %ld", &s.windows, &s.residentKb) != 2) return std::nullopt;
    return s;
}

template <typename T> T median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int measure(int runs) {
    char pattern[] = "/tmp/dmstartup.XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const fs::path root = pattern;
    makeDataFolder(root);

    std::vector<double> programMs, plainMs, programCpu, plainCpu;
    std::vector<long> programKb, plainKb;
    int result = 0;
    for (int i = 0; i < runs && result == 0; ++i) {
        const auto program = runChild({"--program", root.string()});
        const auto plain = runChild({"--plain", root.string()});
        if (!program || !plain || program->windows != long(dm::memo::kMaxOpenMemos) || plain->windows < 0) {
            std::fprintf(stderr, "bench_startup: round %d failed (%ld memo windows shown)\n", i + 1,
                         program ? program->windows : -1);
            result = 1;
            break;
        }
        programMs.push_back(program->ms);
        programCpu.push_back(program->cpuMs);
        plainCpu.push_back(plain->cpuMs);
        programKb.push_back(program->residentKb);
        plainMs.push_back(plain->ms);
        plainKb.push_back(plain->residentKb);
    }
    std::error_code ec;
    fs::remove_all(root, ec);
    if (result != 0) return result;
    const double pMs = median(programMs), rMs = median(plainMs);
    const double pCpu = median(programCpu), rCpu = median(plainCpu);
    const double pMb = median(programKb) / 1024.0, rMb = median(plainKb) / 1024.0;
    const std::string heading = "median of " + std::to_string(runs) + " rounds";
    std::printf("%-48s %10s %12s %12s\n", heading.c_str(), "time", "processor", "resident");
    std::printf("%-48s %7.0f ms %9.0f ms %9.1f MB\n", "program start to 512 memo windows painted", pMs, pCpu, pMb);
    std::printf("%-48s %7.0f ms %9.0f ms %9.1f MB\n", "plain read of the same files (same executable)", rMs, rCpu, rMb);
    std::printf("start-up/plain ratio: %.2f x time, %.2f x processor time, %.2f x memory\n", pMs / rMs, pCpu / rCpu,
                pMb / rMb);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--program") == 0) return runProgram(argc, argv, argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "--plain") == 0) return runPlainRead(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "--make") == 0) {
        makeDataFolder(argv[2]);
        return 0;
    }
    int runs = 5;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    return measure(runs); // other arguments (those bench.sh gives every benchmark) do not apply
}
