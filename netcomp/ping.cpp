// SPDX-License-Identifier: MIT
// Sending one ICMP echo and waiting for its answer.
#include "netcomp/ping.h"

#include <netinet/in.h>
#include <netinet/ip.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace dm::netcomp {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The timeouts are counted from start(). One echo per exchange means a fixed sequence number is
// enough.
constexpr int kDatagramTimeoutMs = 2000;
constexpr int kRawReceiveTimeoutMs = 1000;
constexpr uint16_t kDatagramSequence = 1;

sockaddr_in socketAddress(const IPv4& target) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The address bytes are already in network order and are copied as they are.
    std::memcpy(&address.sin_addr.s_addr, target.data(), 4);
    return address;
}

// The steady clock keeps round trips immune to changes of the wall clock.
long long nowMs() { return std::chrono::duration_cast<milliseconds>(Clock::now().time_since_epoch()).count(); }

// Waits until fd has a datagram or the deadline passes.
bool waitReadable(int fd, Clock::time_point deadline) {
    for (;;) {
        // The time left is recomputed on each pass, so an interrupted poll does not restart the
        // full wait.
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd entry{fd, POLLIN, 0};
        // The +1 makes up for duration_cast truncating. With 1.7 ms left, left is 1 and poll waits
        // 2 ms, so it does not wake before the deadline; the next pass then sees left <= 0.
        const int ready = ::poll(&entry, 1, int(left) + 1);
        if (ready > 0) return true;
        // Only EINTR retries; a timeout or any other error ends the wait.
        if (ready == 0 || errno != EINTR) return false;
    }
}

bool sendAll(int fd, const uint8_t* data, size_t size, const sockaddr_in& to) {
    ssize_t sent;
    do {
        // The send is retried only on EINTR, and a short send counts as failure.
        sent = ::sendto(fd, data, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    } while (sent < 0 && errno == EINTR);
    return sent == ssize_t(size);
}

} // namespace

EchoExchange::~EchoExchange() {
    if (m_fd >= 0) ::close(m_fd);
}

void EchoExchange::finish(int result) {
    // An exchange finishes only once, so an expire() after the answer cannot overwrite the result.
    if (m_finished) return;
    m_finished = true;
    m_result = result;
    if (m_fd >= 0) ::close(m_fd);
    // After close, -1 makes socket() report the exchange as closed and keeps the destructor from
    // closing the descriptor again.
    m_fd = -1;
}

int EchoExchange::timeoutMs() const { return m_raw ? kRawReceiveTimeoutMs : kDatagramTimeoutMs; }

bool EchoExchange::start(const IPv4& target, PingMethod method) {
    m_target = target;
    m_startMs = nowMs();
    const sockaddr_in to = socketAddress(target);
    // Automatic and Datagram first try the datagram socket. If it will not open, Automatic falls
    // through to raw and Datagram ends with -1. A failed send on an open datagram socket ends with
    // -1 without trying raw.
    if (method != PingMethod::Raw) {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (m_fd >= 0) {
            // The stand-in for the system's ICMP helper: TTL 64, TOS 0, no fragmentation flags,
            // 32-byte payload. The kernel picks the identifier and hands us only replies to this
            // socket.
            const int ttl = 64, tos = 0, pmtu = IP_PMTUDISC_DONT;
            setsockopt(m_fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);
            setsockopt(m_fd, IPPROTO_IP, IP_TOS, &tos, sizeof tos);
            setsockopt(m_fd, IPPROTO_IP, IP_MTU_DISCOVER, &pmtu, sizeof pmtu);
            const auto request = icmp::datagramEchoRequest(kDatagramSequence);
            if (sendAll(m_fd, request.data(), request.size(), to)) return true;
            finish(-1);
            return false;
        }
        if (method == PingMethod::Datagram) {
            finish(-1);
            return false;
        }
    }
    m_raw = true;
    m_fd = ::socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (m_fd < 0) {
        finish(-2);
        return false;
    }
    // The process id, cut to 16 bits, tells this program's replies apart from others' on a raw
    // socket, which sees all echo replies.
    m_identifier = uint16_t(::getpid());
    const auto request = icmp::rawEchoRequest(m_identifier, uint32_t(m_startMs));
    if (sendAll(m_fd, request.data(), request.size(), to)) return true;
    finish(-1);
    return false;
}

bool EchoExchange::receive() {
    if (m_finished) return false;
    // Other traffic on the socket (our own request seen by a raw socket on loopback, replies to
    // other programs) is skipped.
    uint8_t buffer[8220];
    // Only the datagram path uses this: the sender address is compared because that socket
    // delivers no IP header.
    const sockaddr_in target = socketAddress(m_target);
    for (;;) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t got =
            ::recvfrom(m_fd, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got < 0) {
            if (errno == EINTR) continue;
            // The socket is drained without the answer, and the exchange stays open for the next
            // readiness.
            if (errno == EAGAIN || errno == EWOULDBLOCK) return false;
            finish(-1);
            return false;
        }
        // The raw path checks the source in the IP header and the identifier; the datagram path
        // checks the sender and the sequence.
        const bool answer = m_raw ? icmp::isRawEchoReply(buffer, size_t(got), m_identifier, m_target)
                                  : from.sin_addr.s_addr == target.sin_addr.s_addr &&
                                        icmp::isDatagramEchoReply(buffer, size_t(got), kDatagramSequence);
        if (answer) {
            m_roundTripMs = int(nowMs() - m_startMs);
            finish(m_raw ? 1 : m_roundTripMs);
            return true;
        }
    }
}

int pingIPv4(const IPv4& target, PingMethod method) {
    EchoExchange echo;
    if (!echo.start(target, method)) return echo.result();
    // The deadline starts when start() returns, a little after m_startMs.
    const auto deadline = Clock::now() + milliseconds(echo.timeoutMs());
    while (waitReadable(echo.socket(), deadline))
        if (echo.receive() || echo.finished()) return echo.result();
    echo.expire();
    return echo.result();
}

} // namespace dm::netcomp

int CfxCheckAddress2(const char* address) {
    dm::netcomp::IPv4 target{};
    // A name that does not resolve gives -1, the same as no answer.
    if (!dm::netcomp::resolveIPv4(address, target)) return -1;
    return dm::netcomp::pingIPv4(target, dm::netcomp::PingMethod::Automatic);
}
