// SPDX-License-Identifier: MIT
// Relay throughput of a chat room on loopback: one participant says lines, the room's host
// (ChatListener on Qt sockets) relays each to all 31 participants; against one plain socket
// writer sending the same ChatLine frames straight to 31 readers in as large writes as the
// sockets take (the most a relay could do). Both count a line as
// delivered when every reader has decoded it. main prints the ratio of lines per second, from
// the fastest of five repetitions of each.
#include <benchmark/benchmark.h>

#include "chat/qt/chatlistener.h"
#include "chat/wire.h"

#include <QCoreApplication>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace dm::chat;

// Number of sockets that join the room, and the number of readers in both benchmarks; socket 0
// also speaks. The host's ChatLine comes back to the speaker too, so every one of the 31 must
// decode every line.
constexpr int kParticipants = 31;
// Lines per timed iteration. SetItemsProcessed and main's rates both multiply or divide by it.
constexpr int kLinesPerRound = 2000;

// Both benchmarks carry the same text, so their frames differ only in what wraps the text; the
// index makes each line distinct.
std::string lineText(int i) {
    return "speaker: line " + std::to_string(i) + " of the room's talk, forty-odd bytes";
}

// Returns -1 when the connect fails. The connect itself blocks, so it has finished before the
// socket turns non-blocking.
int connectTo(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    // No Nagle delay for small frames, and non-blocking so the Readers poll loop is never held in
    // send or recv.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

// The participants' side, on a thread of its own: per round it writes the speaker's bytes
// (if any) and reads every socket until each has decoded `lines` ChatLine frames.
class Readers {
public:
    // One client-role FrameReader per socket, since these sockets read what a host sends. The
    // thread starts at once and sleeps in run() until start(). Readers owns the descriptors and
    // closes them on destruction.
    explicit Readers(std::vector<int> fds) : m_fds(std::move(fds)) {
        for (size_t i = 0; i < m_fds.size(); ++i) m_readers.emplace_back(Reader::Client);
        m_thread = std::thread([this] { run(); });
    }
    // m_quit is set under the mutex so run() cannot miss it between its check and its wait. A
    // round in progress runs to its end, or to its 5-second poll time-out, before join returns.
    // The sockets close only after the thread has stopped polling them.
    ~Readers() {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_cv.notify_all();
        m_thread.join();
        for (int fd : m_fds) ::close(fd);
    }

    // Starts a round: `speakerBytes` go out on socket `speaker` (-1: none).
    void start(int speaker, std::string speakerBytes, int lines, std::function<void()> whenDone) {
        std::lock_guard lock(m_mutex);
        m_speaker = speaker;
        m_out = std::move(speakerBytes);
        m_lines = lines;
        m_whenDone = std::move(whenDone);
        m_done = false;
        m_go = true;
        m_cv.notify_all();
    }
    // Atomic, so the Qt loop can check it without taking the mutex.
    bool done() const { return m_done.load(); }
    // Blocks on the condition variable until run() marks the round done; the plain writer uses
    // this instead of polling.
    void wait() {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return m_done.load(); });
    }

private:
    // The predicate wait covers spurious wake-ups and a start() that came before the wait. m_go is
    // cleared before the round, so each start() yields exactly one round. m_quit is seen only
    // between rounds.
    void run() {
        for (;;) {
            std::unique_lock lock(m_mutex);
            // Waits for the next start() or for shutdown.
            m_cv.wait(lock, [this] { return m_go || m_quit; });
            if (m_quit) return;
            m_go = false;
            lock.unlock();
            round();
            lock.lock();
            m_done = true;
            m_cv.notify_all();
            if (m_whenDone) m_whenDone();
        }
    }

    // Ends when every socket has counted m_lines ChatLine frames and all of m_out is sent. The
    // FrameReaders persist across rounds, so a frame split between rounds still decodes. On a poll
    // time-out or error it simply returns, and the round counts as done.
    void round() {
        std::vector<int> seen(m_fds.size(), 0);
        size_t written = 0;
        std::vector<pollfd> polls(m_fds.size());
        // 64 KiB on the thread's stack; each recv takes at most this much from one socket per poll
        // pass.
        char buffer[65536];
        // With m_lines of 1 (the warm-up) it needs just one ChatLine on each socket. Notices and
        // member messages do not count.
        auto complete = [&] { return std::all_of(seen.begin(), seen.end(), [&](int n) { return n >= m_lines; }); };
        while (!complete() || written < m_out.size()) {
            for (size_t i = 0; i < m_fds.size(); ++i) {
                polls[i] = {m_fds[i], POLLIN, 0};
                // Only the speaker's socket asks for POLLOUT, and only while bytes remain. A
                // speaker of -1 matches no index, so that round only reads.
                if (int(i) == m_speaker && written < m_out.size()) polls[i].events |= POLLOUT;
            }
            if (::poll(polls.data(), polls.size(), 5000) <= 0) return; // stuck: the time shows it
            for (size_t i = 0; i < m_fds.size(); ++i) {
                if (polls[i].revents & POLLOUT) {
                    // Partial sends just advance `written`; the next writable poll resumes there.
                    // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE.
                    const ssize_t n = ::send(m_fds[i], m_out.data() + written, m_out.size() - written, MSG_NOSIGNAL);
                    if (n > 0) written += size_t(n);
                }
                // Hang-up and error are read as well; recv then returns 0 or -1, which adds
                // nothing.
                if (!(polls[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const ssize_t n = ::recv(m_fds[i], buffer, sizeof buffer, 0);
                if (n <= 0) continue;
                std::string_view in(buffer, size_t(n));
                // Takes every whole frame out of this chunk. It stops when the reader asks for
                // more bytes or reports Bad; skipped frames and other tokens go round again.
                for (;;) {
                    const FrameReader::Token t = m_readers[i].next(in);
                    if (t == FrameReader::Token::NeedMore || t == FrameReader::Token::Bad) break;
                    if (t == FrameReader::Token::Message && m_readers[i].message().code == uint32_t(Code::ChatLine))
                        ++seen[i];
                }
            }
        }
    }

    std::vector<int> m_fds;
    std::vector<FrameReader> m_readers;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_go = false, m_quit = false;
    // Written under the mutex, but also read by done() without it.
    std::atomic<bool> m_done{false};
    int m_speaker = -1;
    std::string m_out;
    int m_lines = 0;
    // May be empty; the plain writer passes none and uses wait().
    std::function<void()> m_whenDone;
};

// Creates one application for the whole process and never deletes it. Qt keeps the argc reference
// and argv it is given, so both must be statics that outlive it.
QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "bench_chatrelay";
    static char* argv[] = {name, nullptr};
    static auto* a = new QCoreApplication(argc, argv);
    return *a;
}

// The host runs on this thread's Qt event loop, so every wait here pumps events. Port 0 lets the
// system pick a free port, which listener.port() reports. Each participant joins with ChatHello
// and an identity that uses its name as chat name and name, with empty address and e-mail.
void BM_ChatHostRelay(benchmark::State& state) {
    app();
    dm::chat::qt::ChatListener listener("벤치");
    if (!listener.open(QStringLiteral("127.0.0.1"), 0)) return state.SkipWithError("no listener");
    std::vector<int> fds;
    for (int i = 0; i < kParticipants; ++i) {
        const int fd = connectTo(listener.port());
        if (fd < 0) return state.SkipWithError("connect failed");
        const std::string name = "p" + std::to_string(i);
        const std::string join = encodeEmpty(Code::ChatHello) + encodeIdentity({name, "", name, "", 0}, 0);
        ::send(fd, join.data(), join.size(), MSG_NOSIGNAL);
        fds.push_back(fd);
        // One at a time, so none waits silently beside the others.
        while (listener.host().roomSize() < size_t(i + 1)) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // All 2000 Say frames are built once, outside the timed loop. Each iteration, participant 0
    // sends the whole buffer.
    std::string said;
    for (int i = 0; i < kLinesPerRound; ++i) said += encodeSay(lineText(i));
    Readers readers(std::move(fds));
    // The reader thread calls this when a round ends. It posts an empty queued call, so
    // processEvents stops waiting and the loop re-checks done() without waiting for a socket
    // event.
    auto wake = [] { QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection); };
    // The welcome and member messages are out of the way before the clock runs.
    readers.start(0, encodeSay("speaker: warm-up"), 1, wake);
    while (!readers.done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // While the reader thread writes and reads, this thread runs the loop in which the host
    // relays.
    for (auto _ : state) {
        readers.start(0, said, kLinesPerRound, wake);
        while (!readers.done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // One item per line, so items per second are lines per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * kLinesPerRound);
    // Checked after timing. An errored run is also left out by RatioReporter.
    if (listener.host().roomSize() != size_t(kParticipants)) state.SkipWithError("a participant was dropped");
}
// Real time, because the work is spread over the reader thread and the Qt loop and is not this
// thread's CPU time alone.
BENCHMARK(BM_ChatHostRelay)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();

// A loopback listener on port 0; getsockname reads back the assigned port into `at`.
void BM_PlainWriter(benchmark::State& state) {
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof at;
    // The backlog of kParticipants lets each connect complete before its accept, so one thread can
    // do both in turn.
    if (::bind(server, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(server, kParticipants) != 0 ||
        ::getsockname(server, reinterpret_cast<sockaddr*>(&at), &len) != 0)
        return state.SkipWithError("no listener");
    // writers[i] is the accepted end of fds[i].
    std::vector<int> fds, writers;
    for (int i = 0; i < kParticipants; ++i) {
        fds.push_back(connectTo(ntohs(at.sin_port)));
        const int w = ::accept(server, nullptr, nullptr);
        const int one = 1;
        ::setsockopt(w, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ::fcntl(w, F_SETFL, ::fcntl(w, F_GETFL) | O_NONBLOCK);
        writers.push_back(w);
    }
    ::close(server);
    std::string stream; // every line's ChatLine frame, as each reader gets them
    // The frame a host would relay, with the same address for every line.
    for (int i = 0; i < kLinesPerRound; ++i) stream += encodeLine("127.0.0.1", lineText(i));
    Readers readers(std::move(fds));
    for (auto _ : state) {
        // Readers only read this round; this thread does the writing and then uses wait().
        readers.start(-1, {}, kLinesPerRound, nullptr);
        // The same bytes to every reader, in as large writes as each socket takes.
        std::vector<size_t> offset(writers.size(), 0);
        std::vector<pollfd> polls(writers.size());
        // True while any writer still has bytes left to send.
        bool left = true;
        while (left) {
            left = false;
            for (size_t w = 0; w < writers.size(); ++w) {
                if (offset[w] < stream.size()) {
                    // Non-blocking, so a full socket returns at once (partly or with an error) and
                    // the other writers go on.
                    const ssize_t n = ::send(writers[w], stream.data() + offset[w], stream.size() - offset[w], MSG_NOSIGNAL);
                    if (n > 0) offset[w] += size_t(n);
                }
                left = left || offset[w] < stream.size();
            }
            // Sleeps until some writer can take more, for at most 100 ms. A time-out just means
            // another pass of sends.
            if (left) {
                for (size_t w = 0; w < writers.size(); ++w) polls[w] = {writers[w], POLLOUT, 0};
                ::poll(polls.data(), polls.size(), 100);
            }
        }
        // The iteration includes delivery: it ends only when every reader has decoded all lines.
        readers.wait();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLinesPerRound);
    for (int w : writers) ::close(w);
}
BENCHMARK(BM_PlainWriter)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();

// Keeps, for each benchmark function, the fastest per-iteration real time across its repetitions,
// in the benchmark's unit (ms here). Mean, median and other aggregate rows and errored runs are
// skipped. Every row is still printed by the console reporter.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            // The first run of a function inserts its time; later runs keep the smaller one.
            auto [it, fresh] = best.try_emplace(run.run_name.function_name, run.GetAdjustedRealTime());
            if (!fresh) it->second = std::min(it->second, run.GetAdjustedRealTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> best;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The names match function_name as passed to BENCHMARK.
    const auto host = reporter.best.find("BM_ChatHostRelay"), plain = reporter.best.find("BM_PlainWriter");
    // The ratio prints only when both benchmarks produced a clean run.
    if (host != reporter.best.end() && plain != reporter.best.end() && host->second > 0) {
        // Times are ms per 2000 lines. For example, a best host time of 200 ms gives 2000 / 200 ×
        // 1e3 = 10000 lines/s. With a plain time of 50 ms (40000 lines/s), the ratio is 0.25.
        const double hostRate = kLinesPerRound / host->second * 1e3, plainRate = kLinesPerRound / plain->second * 1e3;
        std::cout << "lines per second delivered to all " << kParticipants << ": host " << hostRate << ", plain writer "
                  << plainRate << "; host / plain = " << hostRate / plainRate << "\n";
    }
    return 0;
}
