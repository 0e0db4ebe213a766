// SPDX-License-Identifier: MIT
// ICMP echo behind CfxCheckAddress2: the two ways of sending it (an unprivileged datagram socket,
// or a raw socket as fallback) and the packet building and reply checks they use.
#pragma once

#include "netcomp/address.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace dm::netcomp {

enum class PingMethod {
    Automatic, // the datagram socket when the system allows one (net.ipv4.ping_group_range), else raw
    Datagram,  // round-trip ms on an answer within 2000 ms, else -1 (also when no socket opens)
    Raw,       // 1 on an answer within 1000 ms, -1 without one, -2 when no raw socket opens
};

// One echo to `target`, waiting for the answer (up to 2 s). Only the caller decides where
// traffic goes; nothing is retried. Programs with an event loop use EchoExchange instead.
int pingIPv4(const IPv4& target, PingMethod method);

// One echo without waiting: start() sends it on a non-blocking socket; the caller watches
// socket() for reading (poll, a socket notifier) and calls receive() when it is readable, or
// expire() once timeout() has passed since start(). result() is pingIPv4's answer once
// finished(). The socket is closed when the exchange finishes or goes. Exported for the
// reachability ping of peer messaging.
class NETCOMP_EXPORT EchoExchange {
public:
    EchoExchange() = default;
    ~EchoExchange();
    EchoExchange(const EchoExchange&) = delete;
    EchoExchange& operator=(const EchoExchange&) = delete;

    // Opens the socket `method` asks for and sends the echo; false when the exchange ended at
    // once (no socket, nothing sent: result() is then -1, or -2 for a raw socket refused).
    bool start(const IPv4& target, PingMethod method);
    // The socket to watch; -1 once finished.
    int socket() const { return m_fd; }
    // How long after start() the answer may take: 2000 ms on the datagram socket, 1000 ms raw.
    int timeoutMs() const;
    // Reads what waits on the socket without blocking, skipping other traffic; true when the
    // answer was among it (the exchange is then finished).
    bool receive();
    // The time is up without an answer: finished with -1.
    void expire() { finish(-1); }
    bool finished() const { return m_finished; }
    // Datagram socket: the round trip in ms; raw socket: 1; no answer -1; no raw socket -2.
    int result() const { return m_result; }
    // The time from sending to the answer in ms, on either socket; -1 without an answer. (The
    // raw socket's result() is 1 whatever the time, as the blocking ping reports it.)
    int roundTripMs() const { return m_roundTripMs; }

private:
    void finish(int result);

    int m_fd = -1;
    bool m_raw = false;
    bool m_finished = false;
    int m_result = -1;
    int m_roundTripMs = -1;
    IPv4 m_target{};
    uint16_t m_identifier = 0;
    long long m_startMs = 0;
};

namespace icmp {

constexpr size_t kRawRequestSize = 44;
constexpr size_t kDatagramPayloadSize = 32;

// The Internet checksum (RFC 1071) of the bytes, as the big-endian value to store.
uint16_t checksum(const uint8_t* data, size_t size);
// The raw socket's echo request: type 8, code 0, identifier, sequence 0, the tick count at offset
// 8 and filler 'E' up to byte 43, checksummed.
std::array<uint8_t, kRawRequestSize> rawEchoRequest(uint16_t identifier, uint32_t ticks);
// The datagram socket's echo request: header (the kernel sets the identifier) and the payload
// 0x20, 0x21, ... 0x3F.
std::array<uint8_t, 8 + kDatagramPayloadSize> datagramEchoRequest(uint16_t sequence);
// True when a datagram read from a raw socket (IP header first) is an echo reply from `target`
// carrying `identifier`. Never reads beyond `size`.
bool isRawEchoReply(const uint8_t* data, size_t size, uint16_t identifier, const IPv4& target);
// True when an ICMP message read from a datagram socket (no IP header) is the echo reply to
// `sequence`.
bool isDatagramEchoReply(const uint8_t* data, size_t size, uint16_t sequence);

} // namespace icmp
} // namespace dm::netcomp
