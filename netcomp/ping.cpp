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
#include <vector>

namespace dm::netcomp {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kDatagramTimeout{2000};
constexpr milliseconds kRawReceiveTimeout{1000};
constexpr milliseconds kRawSendTimeout{2000};
constexpr uint16_t kDatagramSequence = 1;

class Socket {
public:
    explicit Socket(int fd) : m_fd(fd) {}
    ~Socket() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

sockaddr_in socketAddress(const IPv4& target) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    std::memcpy(&address.sin_addr.s_addr, target.data(), 4);
    return address;
}

bool setTimeout(int fd, int option, milliseconds timeout) {
    timeval tv{};
    tv.tv_sec = time_t(timeout.count() / 1000);
    tv.tv_usec = suseconds_t(timeout.count() % 1000 * 1000);
    return setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv) == 0;
}

// Waits until fd has a datagram or the deadline passes.
bool waitReadable(int fd, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd entry{fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, int(left) + 1);
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR) return false;
    }
}

// Reads datagrams until `accept` takes one or the deadline passes: other traffic on the socket
// (our own request seen by a raw socket on loopback, replies to other programs) is skipped.
template <typename Accept>
bool awaitReply(int fd, Clock::time_point deadline, size_t bufferSize, Accept accept) {
    std::vector<uint8_t> buffer(bufferSize);
    while (waitReadable(fd, deadline)) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t got = ::recvfrom(fd, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                       reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return false;
        }
        if (accept(buffer.data(), size_t(got), from)) return true;
    }
    return false;
}

// The stand-in for the system's ICMP helper: TTL 64, TOS 0, no fragmentation flags, 32-byte
// payload, 2000 ms. The kernel picks the identifier and hands us only replies to this socket.
int datagramEcho(const Socket& socket, const IPv4& target) {
    const int ttl = 64, tos = 0, pmtu = IP_PMTUDISC_DONT;
    setsockopt(socket.fd(), IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);
    setsockopt(socket.fd(), IPPROTO_IP, IP_TOS, &tos, sizeof tos);
    setsockopt(socket.fd(), IPPROTO_IP, IP_MTU_DISCOVER, &pmtu, sizeof pmtu);
    const auto request = icmp::datagramEchoRequest(kDatagramSequence);
    const sockaddr_in to = socketAddress(target);
    const auto start = Clock::now();
    if (::sendto(socket.fd(), request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) !=
        ssize_t(request.size()))
        return -1;
    const bool answered = awaitReply(socket.fd(), start + kDatagramTimeout, 8220,
                                     [&](const uint8_t* data, size_t size, const sockaddr_in& from) {
                                         return from.sin_addr.s_addr == to.sin_addr.s_addr &&
                                                icmp::isDatagramEchoReply(data, size, kDatagramSequence);
                                     });
    if (!answered) return -1;
    return int(std::chrono::duration_cast<milliseconds>(Clock::now() - start).count());
}

int rawEcho(const IPv4& target) {
    Socket socket(::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP));
    if (!socket.valid() || !setTimeout(socket.fd(), SO_RCVTIMEO, kRawReceiveTimeout) ||
        !setTimeout(socket.fd(), SO_SNDTIMEO, kRawSendTimeout))
        return -2;
    const auto identifier = uint16_t(::getpid());
    const auto ticks = uint32_t(std::chrono::duration_cast<milliseconds>(Clock::now().time_since_epoch()).count());
    const auto request = icmp::rawEchoRequest(identifier, ticks);
    const sockaddr_in to = socketAddress(target);
    if (::sendto(socket.fd(), request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) !=
        ssize_t(request.size()))
        return -1;
    const bool answered =
        awaitReply(socket.fd(), Clock::now() + kRawReceiveTimeout, 1024,
                   [&](const uint8_t* data, size_t size, const sockaddr_in&) {
                       return icmp::isRawEchoReply(data, size, identifier, target);
                   });
    return answered ? 1 : -1;
}

} // namespace

int pingIPv4(const IPv4& target, PingMethod method) {
    if (method != PingMethod::Raw) {
        Socket socket(::socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP));
        if (socket.valid()) return datagramEcho(socket, target);
        if (method == PingMethod::Datagram) return -1;
    }
    return rawEcho(target);
}

} // namespace dm::netcomp

int CfxCheckAddress2(const char* address) {
    dm::netcomp::IPv4 target{};
    if (!dm::netcomp::resolveIPv4(address, target)) return -1;
    return dm::netcomp::pingIPv4(target, dm::netcomp::PingMethod::Automatic);
}
