// SPDX-License-Identifier: MIT
// The reachability ping on the event loop: the answer arrives as a signal, and while an echo
// waits for its time-out the event loop goes on.
#include "peer/qt/reachability.h"
#include "testsupport/childoutput.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>

namespace {
using dm::peer::qt::ReachabilityPing;

QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "reachability_test";
    static char* argv[] = {name, nullptr};
    static auto* instance = new QCoreApplication(argc, argv);
    return *instance;
}

// Runs the event loop until the ping ends (or 10 s pass); the result and how often a 50 ms
// timer fired meanwhile.
struct Outcome {
    std::optional<int> result;
    bool emittedWithinStart = false;
    int timerRuns = 0;
    qint64 elapsedMs = 0;
    int roundTripMs = -1;
};
Outcome pingOnTheLoop(const std::string& address,
                      dm::netcomp::PingMethod method = dm::netcomp::PingMethod::Automatic) {
    ReachabilityPing ping;
    Outcome out;
    QEventLoop loop;
    QObject::connect(&ping, &ReachabilityPing::finished, &loop, [&](int result) {
        out.result = result;
        loop.quit();
    });
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] { ++out.timerRuns; });
    beat.start(50);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    ping.start(address, method);
    out.emittedWithinStart = out.result.has_value();
    EXPECT_TRUE(ping.running() || out.result);
    if (!out.result) loop.exec();
    out.elapsedMs = clock.elapsed();
    out.roundTripMs = ping.roundTripMs();
    EXPECT_FALSE(ping.running());
    return out;
}

bool writeFile(const char* path, const char* text) {
    const int fd = open(path, O_WRONLY);
    const bool ok = fd >= 0 && write(fd, text, std::strlen(text)) == ssize_t(std::strlen(text));
    if (fd >= 0) close(fd);
    return ok;
}

// First, before this process has a Qt application: in a network namespace of its own, where
// loopback is up but ignores echo requests, the ping waits for its time-out on the event loop.
TEST(ReachabilityPing, AnUnansweredEchoEndsAtItsTimeOutWhileTheEventLoopRuns) {
    const std::string got = dm::test::outputOfChild([]() -> std::string {
        bool ready = geteuid() == 0 && unshare(CLONE_NEWNET) == 0 &&
                     writeFile("/proc/sys/net/ipv4/icmp_echo_ignore_all", "1");
        if (ready) {
            const int s = socket(AF_INET, SOCK_DGRAM, 0);
            ifreq request{};
            std::strcpy(request.ifr_name, "lo");
            request.ifr_flags = IFF_UP | IFF_RUNNING;
            ready = s >= 0 && ioctl(s, SIOCSIFFLAGS, &request) == 0;
            if (s >= 0) close(s);
        }
        if (!ready) return "skip";
        app();
        const Outcome o = pingOnTheLoop("127.0.0.1");
        return std::to_string(o.result.value_or(99)) + " " + std::to_string(o.emittedWithinStart) + " " +
               std::to_string(o.timerRuns >= 10) + " " + std::to_string(o.elapsedMs >= 900);
    });
    if (got == "skip") GTEST_SKIP() << "needs root for a private network namespace";
    // -1 after at least the raw socket's second, with the 50 ms timer running all along.
    EXPECT_EQ(got, "-1 0 1 1");
}

TEST(ReachabilityPing, LoopbackAnswersAndAnUnknownNameFailsBothAsSignals) {
    app();
    const Outcome loopback = pingOnTheLoop("127.0.0.1");
    EXPECT_FALSE(loopback.emittedWithinStart);
    ASSERT_TRUE(loopback.result);
    if (*loopback.result == -2) GTEST_SKIP() << "neither an ICMP datagram socket nor a raw socket is allowed here";
    EXPECT_GE(*loopback.result, 0);
    EXPECT_LT(*loopback.result, 2000);
    EXPECT_GE(loopback.roundTripMs, 0);
    EXPECT_LE(loopback.roundTripMs, loopback.elapsedMs + 1); // two clocks, each cut to whole ms

    const Outcome unknown = pingOnTheLoop("desk01.invalid");
    EXPECT_FALSE(unknown.emittedWithinStart);
    EXPECT_EQ(unknown.result, -1);
    EXPECT_EQ(unknown.roundTripMs, -1);
}

// The raw socket answers 1 as the blocking ping does; the time it took is still known.
TEST(ReachabilityPing, TheRawSocketsAnswerKeepsItsRoundTrip) {
    app();
    const Outcome raw = pingOnTheLoop("127.0.0.1", dm::netcomp::PingMethod::Raw);
    ASSERT_TRUE(raw.result);
    if (*raw.result == -2) GTEST_SKIP() << "no raw socket here";
    EXPECT_EQ(raw.result, 1);
    EXPECT_GE(raw.roundTripMs, 0);
    EXPECT_LE(raw.roundTripMs, raw.elapsedMs + 1);
}

TEST(ReachabilityPing, ASecondStartDropsTheFirstWithoutItsSignal) {
    app();
    ReachabilityPing ping;
    std::vector<int> results;
    QObject::connect(&ping, &ReachabilityPing::finished, [&](int r) { results.push_back(r); });
    ping.start("desk01.invalid"); // its lookup ends after the second start
    ping.start("127.0.0.1");
    QEventLoop loop;
    QObject::connect(&ping, &ReachabilityPing::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    QTimer::singleShot(300, &loop, &QEventLoop::quit); // a late answer to the first would come now
    loop.exec();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_NE(results[0], -1) << "the answer is loopback's, not the unknown name's";
}

} // namespace
