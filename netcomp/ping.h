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

// One echo to `target`. Only the caller decides where traffic goes; nothing is retried.
int pingIPv4(const IPv4& target, PingMethod method);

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
