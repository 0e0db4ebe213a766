// SPDX-License-Identifier: MIT
// Synchronisations killed with SIGKILL at random moments, round after round, while memos are
// created, changed and deleted on both sides: every memo file on both sides stays whole (the old
// or the new version), and once a run is let finish both sides hold each memo exactly once, in
// its latest version, and the deleted ones nowhere.
#include "sync/desktop/gzipmember.h"
#include "tools/syncservice/autotests/syncfixture.h"

#include <chrono>
#include <cstdlib>
#include <random>
#include <set>
#include <sys/inotify.h>
#include <thread>

using namespace dm;
namespace fs = std::filesystem;

namespace {

struct Logical {
    std::string token;     // "d3" (born on the desktop) or "h5" (on the handheld)
    bool desktopBorn = true;
    bool drawing = false;
    int version = 1;
    std::string file;      // on its own side: desktop name or handheld name
    bool deleted = false;
};

std::string text(const Logical& m) { return "<" + m.token + "/v" + std::to_string(m.version) + ">"; }
std::string rtf(const std::string& t) { return "{\\rtf1\\ansi\\ansicpg949 " + t + "\\par}"; }

// The versions of every memo token found in a set of bodies ("d3" -> {"v2"}), ink inflated.
std::multimap<std::string, std::string> tokens(const std::map<std::string, std::string>& bodies) {
    std::multimap<std::string, std::string> out;
    for (const auto& [name, raw] : bodies) {
        std::string body = raw;
        if (sync::startsWithGzipMagic(body)) {
            std::string ink;
            if (sync::gunzipMembers(body, ink) == sync::GunzipStatus::Ok) body = ink;
        }
        const size_t open = body.find('<'), slash = body.find("/v", open), close = body.find('>', slash);
        if (open == std::string::npos || slash == std::string::npos || close == std::string::npos) continue;
        out.emplace(body.substr(open + 1, slash - open - 1), body.substr(slash + 1, close - slash - 1));
    }
    return out;
}

// Reports files renamed into place in a few folders: how the sync's bookkeeping (the handheld's
// sync records and object table, the service's state and journal) is written. A kill right after
// such a write lands in the narrow gaps between the steps of one checkpoint.
class BookkeepingWatch {
public:
    explicit BookkeepingWatch(const std::vector<fs::path>& folders) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        for (const fs::path& folder : folders) {
            std::error_code ec;
            fs::create_directories(folder, ec);
            if (m_fd >= 0) inotify_add_watch(m_fd, folder.c_str(), IN_MOVED_TO);
        }
    }
    ~BookkeepingWatch() {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool usable() const { return m_fd >= 0; }
    void clear() {
        char buffer[4096];
        while (::read(m_fd, buffer, sizeof buffer) > 0) {}
    }
    // Waits until `count` files were renamed into place or `pid` ended or `limit` passed.
    void waitForWrites(int count, pid_t pid, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (count > 0 && std::chrono::steady_clock::now() < end) {
            alignas(inotify_event) char buffer[4096];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            for (ssize_t at = 0; n > 0 && at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + e->len);
                if (e->len && std::string_view(e->name).ends_with(".lock")) continue;
                --count;
            }
            if (n > 0) continue;
            siginfo_t ended{};
            if (waitid(P_PID, id_t(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == pid) return;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

private:
    int m_fd;
};

using KillTest = test::SyncFixture;

} // namespace

TEST_F(KillTest, KilledAtRandomMomentsLosesNothingAndMakesNoDuplicates) {
    // DM_KILLTEST_SEED=N replays the memo changes and waits of a reported seed.
    unsigned seed = unsigned(std::chrono::steady_clock::now().time_since_epoch().count());
    if (const char* replay = std::getenv("DM_KILLTEST_SEED")) seed = unsigned(std::strtoul(replay, nullptr, 10));
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::vector<Logical> memos;
    double clock = 45000.0;
    int nextDesktop = 1, nextDevice = 1;
    std::string big(5000, 'x'); // several packets
    // A new memo takes a file name nobody holds, as both memo programs do: the sync names the
    // memos it brings across with numbers of its own, which may look like ours.
    auto unusedName = [](const fs::path& folder, const std::string& prefix, int number, const std::string& extension) {
        std::error_code ec;
        while (fs::exists(folder / (prefix + std::to_string(number) + extension), ec)) ++number;
        return prefix + std::to_string(number) + extension;
    };

    auto newDesktopMemo = [&](bool drawing) {
        Logical m;
        m.token = "d" + std::to_string(nextDesktop);
        m.drawing = drawing;
        m.file = unusedName(memoFolder, drawing ? "DRD" : "DRP", nextDesktop++, ".DRD");
        writeDesktop(m.file, drawing ? text(m) + big : rtf(text(m) + big), 0x101, clock += 0.01);
        memos.push_back(m);
    };
    auto newDeviceMemo = [&] {
        Logical m;
        m.token = "h" + std::to_string(nextDevice);
        m.desktopBorn = false;
        m.file = unusedName(deviceMemoFolder(), "VMT", 1000 + nextDevice++, ".VMC");
        writeDevice(u16(m.file), rtf(text(m)), clock += 0.01);
        memos.push_back(m);
    };
    for (int i = 0; i < 8; ++i) newDesktopMemo(i % 4 == 3);
    for (int i = 0; i < 4; ++i) newDeviceMemo();

    auto mutate = [&] {
        for (Logical& m : memos) {
            if (m.deleted || rng() % 4) continue;
            if (m.desktopBorn) {
                // Its file is there unless a synchronisation carried a deletion over, which the
                // model does not make: only the owning side deletes.
                ++m.version;
                editDesktop(m.file, m.drawing ? text(m) + big : rtf(text(m) + big), clock += 0.01);
            } else {
                ++m.version;
                writeDevice(u16(m.file), rtf(text(m)), clock += 0.01);
            }
        }
        if (rng() % 2) newDesktopMemo(rng() % 3 == 0);
        if (rng() % 2) newDeviceMemo();
        if (rng() % 3 == 0) {
            Logical& m = memos[rng() % memos.size()];
            if (!m.deleted) {
                m.deleted = true;
                if (m.desktopBorn) {
                    fs::remove(memoFolder / m.file);
                } else {
                    const std::u16string path = devicePathOf(m.file);
                    tagVMCE_HEADER* h = VMF_ReadHeader(path.c_str());
                    ASSERT_TRUE(h);
                    VMF_DeleteFile(h);
                    VMF_FreeHeader(h);
                }
            }
        }
    };

    auto everythingWhole = [&] {
        desktopBodies(); // each read checks the memo whole
        deviceBodies();
        for (const std::string& name : listMatchingFiles(memoFolder, "DR*.TMP"))
            EXPECT_EQ(fs::file_size(memoFolder / name), 0u) << name << " would become a memo on the next start";
    };

    BookkeepingWatch watch({deviceRoot.path() / ".registry", deviceRoot.path() / ".objects", home / ".deskmemo-sync"});
    const int rounds = 30;
    int killed = 0;
    for (int round = 0; round < rounds; ++round) {
        mutate();
        FILE* out = tmpfile();
        FILE* err = tmpfile();
        // Every other round saves its state after each few transfers, so runs are also cut short
        // between two saves of one pass.
        watch.clear();
        const pid_t pid = start(round % 2 ? std::vector<std::string>{"--once", "--checkpoint-every", "3"}
                                          : std::vector<std::string>{"--once"},
                                fileno(out), fileno(err));
        // Every third round is cut short right after one of its bookkeeping writes, the others at
        // a random moment.
        if (round % 3 == 2 && watch.usable())
            watch.waitForWrites(1 + int(rng() % 12), pid, std::chrono::milliseconds(3000));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(20 + rng() % 1500));
        if (::kill(pid, SIGKILL) == 0) ++killed;
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0) << drain(fileno(err));
        }
        fclose(out);
        fclose(err);
        everythingWhole();
        if (HasFailure()) return;
    }
    EXPECT_GT(killed, rounds / 3) << "too few runs were cut short to prove anything";

    test::ProgramRun r = syncOnce();
    ASSERT_EQ(r.status, 0) << r.err;
    r = syncOnce();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "sent 0, received 0, deleted 0, conflicts 0, skipped 0\n");

    const auto onDesktop = tokens(desktopBodies());
    const auto onDevice = tokens(deviceBodies());
    std::string picture;
    for (const auto* side : {&onDesktop, &onDevice}) {
        picture += side == &onDesktop ? "desktop:" : "\nhandheld:";
        for (const auto& [token, version] : *side) picture += " " + token + "/" + version;
    }
    SCOPED_TRACE(picture);
    for (const Logical& m : memos) {
        const std::string version = "v" + std::to_string(m.version);
        for (const auto* side : {&onDesktop, &onDevice}) {
            const char* where = side == &onDesktop ? "desktop" : "handheld";
            if (m.deleted) {
                EXPECT_EQ(side->count(m.token), 0u) << m.token << " deleted, yet on the " << where;
                continue;
            }
            ASSERT_EQ(side->count(m.token), 1u) << m.token << " on the " << where;
            EXPECT_EQ(side->find(m.token)->second, version) << m.token << " on the " << where;
        }
    }
    EXPECT_EQ(onDesktop.size(), onDevice.size());
}
