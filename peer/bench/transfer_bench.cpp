// SPDX-License-Identifier: MIT
// A 1 MB memo sent over loopback from end to end, against 512 sequential request/ack round
// trips of 2048 bytes on a plain socket pair: the protocol's own round trips are its limit, so
// the ratio shows what the rest costs. Prints the ratio and the receiving side's peak extra
// memory for a 1 MB memo.
#include "peer/acceptor.h"
#include "peer/autotests/testdesk.h"
#include "peer/initiator.h"
#include "peer/posix/posixexchange.h"
#include "peer/wire.h"
#include "testsupport/benchreporter.h"

#ifdef DM_BENCH_QT
#include "peer/qt/memolistener.h"
#include "peer/qt/peerclient.h"
#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QThread>
#endif

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <thread>

using namespace dm::peer;
using dm::peer::test::Desk;

namespace {

constexpr size_t kMemoSize = 1 << 20;
constexpr int kRoundTrips = kMemoSize / kPieceSize; // 512

const std::string& memoBody() {
    static const std::string body = [] {
        std::string b(kMemoSize, '\0');
        for (size_t i = 0; i < b.size(); ++i)
            b[i] = char('a' + i % 26);
        return b;
    }();
    return body;
}

// Binds to port 0, which lets the kernel pick a free loopback port; getsockname then reads back
// the port it chose into `port`. If socket, bind, listen or getsockname fails, the whole run
// aborts rather than measuring nothing.
int listenOnLoopback(int& port) {
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (::bind(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(server, 5) != 0 ||
        ::getsockname(server, reinterpret_cast<sockaddr*>(&a), &length) != 0)
        std::abort();
    port = ntohs(a.sin_port);
    return server;
}

// Turns off Nagle's algorithm so that the 4-byte ack and each 2048-byte piece leave at once
// instead of waiting to be merged with later writes. The result of setsockopt is ignored.
void noDelay(int fd) {
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// recv on a stream may return fewer bytes than asked for, so this loops until all `n` have
// arrived. A return of 0 (peer closed) or -1 (error, EINTR included) gives false, and the bytes
// read before that stay in `out`.
bool readFully(int fd, char* out, size_t n) {
    for (size_t done = 0; done < n;) {
        const ssize_t got = ::recv(fd, out + done, n - done, 0);
        if (got <= 0) return false;
        done += size_t(got);
    }
    return true;
}

// The memo through the protocol engines on plain sockets, each side on its own thread, as two
// desktops are two processes.
void BM_MemoOverLoopback(benchmark::State& state) {
    // The port is chosen by the kernel, so the sending side learns it only from listenOnLoopback.
    int port = 0;
    const int server = listenOnLoopback(port);
    std::atomic<bool> stop{false};
    std::atomic<size_t> received{0};
    // The receiving side serves one exchange per accepted connection until `stop` is set.
    // `received` keeps only the body size of the latest memo, and it is atomic because this thread
    // writes it while the main thread reads it.
    std::thread desktop([&] {
        Desk desk;
        while (!stop) {
            const int fd = ::accept(server, nullptr, nullptr);
            if (fd < 0) break;
            AcceptedConnection a(desk);
            serveExchange(a, fd, [] { return true; });
            // takeBody moves the finished body out of the connection, so its size is read before
            // the connection goes out of scope.
            received = a.takeBody().size();
            ::close(fd);
        }
    });
    MemoHead head;
    head.sender.address = "127.0.0.1";
    for (auto _ : state) {
        // A fresh sender and a fresh connection each iteration, so connection setup is part of the
        // measured time.
        MemoSender sender(head, memoBody());
        runExchange(sender, "", "127.0.0.1", port);
        if (sender.result() != SendResult::Delivered) state.SkipWithError("not delivered");
    }
    // Setting `stop` alone cannot wake a blocked accept. On Linux, shutting down the listening
    // socket makes accept fail, and the thread then breaks out of its loop.
    stop = true;
    ::shutdown(server, SHUT_RDWR);
    ::close(server);
    desktop.join();
    // Checked only after join, so the thread's last store is complete and visible. It checks the
    // last memo only.
    if (received != kMemoSize) state.SkipWithError("the body did not arrive whole");
    // Counting 1 MiB per iteration, as the plain benchmark does, puts the two throughputs on the
    // same scale.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMemoSize));
}
// Real time rather than CPU time, because half the work runs on the receiving thread and the main
// thread's CPU time alone would leave it out.
BENCHMARK(BM_MemoOverLoopback)->Unit(benchmark::kMillisecond)->UseRealTime();

// 512 sequential round trips: 2048 bytes out, a 4-byte ack back, on a plain TCP socket pair.
void BM_PlainRoundTrips(benchmark::State& state) {
    int port = 0;
    const int server = listenOnLoopback(port);
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // connect can succeed before accept is called, because the kernel completes the handshake into
    // the listen backlog.
    if (::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::abort();
    const int peer = ::accept(server, nullptr, nullptr);
    noDelay(client);
    noDelay(peer);
    // The echo thread answers each whole 2048-byte piece with a 4-byte ack. It stops when
    // readFully fails, which happens once the client shuts down.
    std::thread echo([peer] {
        char piece[kPieceSize];
        while (readFully(peer, piece, sizeof piece))
            if (::send(peer, "ack!", 4, MSG_NOSIGNAL) != 4) break;
    });
    const std::string piece(kPieceSize, 'p');
    char ack[4];
    for (auto _ : state) {
        // One iteration is 512 round trips of 2048 bytes, the same bytes in the same number of
        // pieces as one memo (512 × 2048 = 1 MiB).
        for (int i = 0; i < kRoundTrips; ++i) {
            if (::send(client, piece.data(), piece.size(), MSG_NOSIGNAL) != ssize_t(piece.size()) ||
                !readFully(client, ack, 4))
                state.SkipWithError("round trip broke");
        }
    }
    ::shutdown(client, SHUT_RDWR);
    // Joined before any descriptor is closed, so the echo thread never touches a closed or reused
    // fd.
    echo.join();
    ::close(client);
    ::close(peer);
    ::close(server);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMemoSize));
}
BENCHMARK(BM_PlainRoundTrips)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef DM_BENCH_QT
// The same memo through the desktop program's Qt adapters: the receiving desktop runs its own
// event loop on a thread of its own, as two desktops are two processes.
void BM_MemoOverQtSockets(benchmark::State& state) {
    // QCoreApplication keeps a reference to argc and argv for its whole life, so they are statics.
    // The application is created once and never deleted, so later runs of this benchmark reuse it.
    static int argc = 1;
    static char name[] = "bench_peer_transfer";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
    // Keep runs on the receiving thread. `size` is atomic because the transfer-end handler writes
    // it there while the main thread resets it.
    struct Keep : qt::ReceiverFactory {
        std::atomic<size_t> size{0};
        bool takeOffer(qt::IncomingConnection& c) override {
            // Using the connection itself as the context object means the handler is disconnected
            // when the connection is destroyed.
            QObject::connect(&c, &qt::IncomingConnection::transferEnded, &c,
                             [this, &c] { size = c.engine().takeBody().size(); });
            return true;
        }
    } factory;
    Desk desk;
    QThread desktop;
    desktop.start();
    QObject inDesktop;
    // The lambda queued on `inDesktop` runs on the desktop thread, so the listener it creates
    // belongs to that thread, and its sockets are served by that thread's event loop.
    inDesktop.moveToThread(&desktop);
    qt::MemoListener* listener = nullptr;
    quint16 port = 0;
    // The call blocks until the lambda has run on the desktop thread, so `port` is set, or left at
    // 0 if open failed, before the loop below reads it.
    QMetaObject::invokeMethod(
        &inDesktop,
        [&] {
            listener = new qt::MemoListener(desk);
            listener->setReceiverFactory(&factory);
            if (listener->open(QStringLiteral("127.0.0.1"), 0)) port = listener->port();
        },
        Qt::BlockingQueuedConnection);
    MemoHead head;
    for (auto _ : state) {
        if (port == 0) {
            state.SkipWithError("no listener");
            break;
        }
        factory.size = 0;
        qt::PeerClient client(std::make_unique<MemoSender>(head, memoBody()));
        // A local event loop runs the client's sockets on the main thread until the transfer ends
        // either way. Both desktops thus have their own loop, as two processes would.
        QEventLoop loop;
        QObject::connect(&client, &qt::PeerClient::finished, &loop, &QEventLoop::quit);
        QObject::connect(&client, &qt::PeerClient::unreachable, &loop, &QEventLoop::quit);
        client.start(QStringLiteral("127.0.0.1"), "127.0.0.1", port);
        loop.exec();
        if (client.endpointAs<MemoSender>().result() != SendResult::Delivered) state.SkipWithError("not delivered");
    }
    // The listener is deleted on the thread it lives on, and the call blocks, so it is gone before
    // that thread's loop is stopped.
    QMetaObject::invokeMethod(
        &inDesktop, [&] { delete listener; }, Qt::BlockingQueuedConnection);
    desktop.quit();
    // wait() makes sure the thread has ended before the QThread is destroyed, since destroying a
    // running QThread is fatal.
    desktop.wait();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMemoSize));
}
BENCHMARK(BM_MemoOverQtSockets)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// Bytes the allocator has handed out right now, heap and mapped blocks alike.
long long heapInUse() {
    // In glibc, uordblks counts bytes in use in the arena and hblkhd counts separately mapped
    // blocks. A 1 MB body buffer is usually mapped, so counting only one of the two would miss it.
    const struct mallinfo2 m = mallinfo2();
    return (long long)(m.uordblks + m.hblkhd);
}

// The receiving side's heap growth while a 1 MB memo comes in, 64 KB per read.
long long receiverPeakExtraBytes() {
    MemoHead head;
    // The whole wire stream is built before the baseline is taken, so its own roughly 1 MB is not
    // counted as receiver memory.
    std::string wire = encodeCode(Code::OfferMemo) + encodeMemoHead(head);
    std::string_view body = memoBody();
    // The first piece carries the body's total size. The rest follow in 2048-byte pieces, which is
    // 1 start plus 511 more for 1 MiB, and an empty piece ends the body.
    wire += encodeBodyStart(uint32_t(body.size()), body.substr(0, kPieceSize));
    for (size_t at = kPieceSize; at < body.size(); at += kPieceSize)
        wire += encodeBodyMore(body.substr(at, kPieceSize));
    wire += encodeBodyMore("");
    Desk desk;
    const long long before = heapInUse();
    long long peak = 0;
    AcceptedConnection a(desk);
    a.start();
    // Slices of 64 KiB ignore message boundaries, so the acceptor has to carry partial messages
    // across calls. Peak usage is sampled only between slices, so a spike that lasts just inside
    // one receive call is not seen.
    for (size_t at = 0; at < wire.size(); at += 65536) {
        a.receive(std::string_view(wire).substr(at, 65536));
        // The offer is accepted as soon as it is reported. Without this the body would not be
        // taken.
        for (AcceptEvent e : a.takeEvents())
            if (e.kind == AcceptEvent::Kind::OfferArrived) a.acceptOffer();
        // Output is drained and discarded on every step so it does not pile up and count as
        // receiver memory.
        a.takeOutput();
        peak = std::max(peak, heapInUse() - before);
    }
    // An incomplete transfer aborts, so that a low figure never stands for a body that did not
    // arrive.
    if (a.transferEnd() != TransferEnd::Complete) std::abort();
    return peak;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    dm::test::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A ratio is printed only when both times are above zero, which leaves out a benchmark that
    // did not run. For example, 30 ms against 20 ms prints 1.5, right at the target.
    const double plain = reporter.time("BM_PlainRoundTrips");
    for (const char* memo : {"BM_MemoOverLoopback", "BM_MemoOverQtSockets"})
        if (const double t = reporter.time(memo); t > 0 && plain > 0)
            std::cout << memo << " / 512 plain round trips of 2048 bytes: " << t / plain << " (target <= 1.5)\n";
    // Measured after the benchmarks, outside the framework, and once only, because it is one
    // allocation profile rather than a timing.
    const long long peak = receiverPeakExtraBytes();
    std::cout << "receiver's peak extra memory for a 1 MB memo: " << peak << " bytes (" << double(peak) / kMemoSize
              << " x the body)\n";
    benchmark::Shutdown();
    return 0;
}
