// SPDX-License-Identifier: MIT
#include "peer/posix/posixexchange.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

namespace dm::peer {
namespace {

using Clock = std::chrono::steady_clock;

class Socket {
public:
    Socket() : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~Socket() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// Fills `out` for an IPv4 connect or bind and is false for any text inet_pton does not take as
// dotted IPv4, such as a host name; port 0, as used for the own address, lets the kernel choose
// the local port.
bool toSockaddr(const std::string& dotted, int port, sockaddr_in& out) {
    std::memset(&out, 0, sizeof out);
    out.sin_family = AF_INET;
    out.sin_port = htons(uint16_t(port));
    return inet_pton(AF_INET, dotted.c_str(), &out.sin_addr) == 1;
}

ExchangeOutcome unreachable(std::string* error, const std::string& why) {
    if (error) *error = why;
    return ExchangeOutcome::Unreachable;
}

// send may write only part of the bytes, so it loops until all are out; MSG_NOSIGNAL makes a peer
// that has gone away an error return instead of a SIGPIPE, and a zero return also counts as
// failure so the loop cannot spin.
bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Feeds `endpoint` from `fd` and writes what it answers, with its timer as poll's time-out,
// until it asks to close or the connection ends. `afterInput` runs after every input.
void drive(Endpoint& endpoint, int fd, const std::function<void()>& afterInput) {
    // A plain time and a flag rather than std::optional: g++ -O3 cannot see through the optional
    // here and warns that the time may be read uninitialised.
    Clock::time_point deadline{};
    // `armed` says whether `deadline` holds the endpoint's timer; `open` turns false once the
    // connection is counted lost, after which nothing more is written.
    bool armed = false;
    bool open = true;
    // Runs after start and after every poll outcome: the input hook first, so that answers it
    // makes go out in the same write, then the output, then the timer request. A Start is turned
    // into an absolute deadline so later polls wait only the time that is left.
    auto apply = [&] {
        if (afterInput) afterInput();
        if (open && endpoint.hasOutput() && !writeAll(fd, endpoint.takeOutput())) {
            open = false;
            endpoint.connectionLost();
        }
        int ms = 0;
        switch (endpoint.takeTimer(ms)) {
        case Endpoint::Timer::Start:
            deadline = Clock::now() + std::chrono::milliseconds(ms);
            armed = true;
            break;
        case Endpoint::Timer::Stop:
            armed = false;
            break;
        case Endpoint::Timer::Keep:
            break;
        }
    };

    endpoint.start();
    apply();
    // One 64 KiB buffer is reused for every recv; the endpoint is handed only the `n` bytes read.
    std::string buffer(65536, '\0');
    while (open && !endpoint.closeWanted()) {
        int timeout = -1;
        if (armed) {
            // The time left on the deadline, clamped at 0: a deadline already past makes poll
            // return at once so the timer fires; with no timer armed poll waits without limit
            // (-1).
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            timeout = int(std::max<long long>(0, left));
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, timeout);
        // An interrupted poll or recv is retried without calling `apply`, since nothing was fed to
        // the endpoint.
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) {
            open = false;
            endpoint.connectionLost();
        } else if (ready == 0) {
            // Disarmed before timerExpired so that a new Start the endpoint asks for in `apply` is
            // not lost.
            armed = false;
            endpoint.timerExpired();
        } else {
            const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
            if (n < 0 && errno == EINTR) continue;
            // A recv of 0 is the peer's orderly close and a negative one an error; both end the
            // loop as a lost connection.
            if (n <= 0) {
                open = false;
                endpoint.connectionLost();
            } else {
                endpoint.receive(std::string_view(buffer.data(), size_t(n)));
            }
        }
        apply();
    }
    // Only when the endpoint itself asked to close; the descriptor is closed later by its owner.
    if (open) ::shutdown(fd, SHUT_WR); // the last message is out; the peer sees the end
}

} // namespace

ExchangeOutcome runExchange(Endpoint& endpoint, const std::string& ownAddress, const std::string& dottedAddress,
                            int port, std::string* error) {
    sockaddr_in peer{};
    // The range check comes first because the uint16_t conversion in toSockaddr would wrap, e.g.
    // 65536 would become port 0.
    if (port <= 0 || port > 65535 || !toSockaddr(dottedAddress, port, peer))
        return unreachable(error, "not a dotted address: " + dottedAddress);
    Socket socket;
    if (socket.fd() < 0) return unreachable(error, std::strerror(errno));
    if (!ownAddress.empty()) {
        sockaddr_in own{};
        if (!toSockaddr(ownAddress, 0, own)) return unreachable(error, "not a dotted address: " + ownAddress);
        if (::bind(socket.fd(), reinterpret_cast<const sockaddr*>(&own), sizeof own) != 0)
            return unreachable(error, "cannot bind to " + ownAddress + ": " + std::strerror(errno));
    }
    int rc;
    do
        rc = ::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) return unreachable(error, std::strerror(errno));
    const int one = 1;
    ::setsockopt(socket.fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    drive(endpoint, socket.fd(), {});
    // Ran is returned however the exchange ended once connected; the Socket destructor then closes
    // the descriptor.
    return ExchangeOutcome::Ran;
}

void serveExchange(AcceptedConnection& connection, int fd, const std::function<bool()>& takeOffer) {
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // After every input the accepting side's events are read; each OfferArrived is accepted only
    // when `takeOffer` is set and returns true, otherwise it is declined with the no-room text,
    // and other events are ignored.
    drive(connection, fd, [&] {
        for (AcceptEvent e : connection.takeEvents()) {
            if (e.kind != AcceptEvent::Kind::OfferArrived) continue;
            if (takeOffer && takeOffer())
                connection.acceptOffer();
            else
                connection.declineOffer(noRoomDeclineText());
        }
    });
}

} // namespace dm::peer
