// SPDX-License-Identifier: MIT
// ICMP echo packets: building requests and recognising replies.
#include "netcomp/ping.h"

namespace dm::netcomp::icmp {

namespace {

// These are the ICMP type numbers for echo reply and echo request.
constexpr uint8_t kEchoReply = 0;
constexpr uint8_t kEchoRequest = 8;

// ICMP header fields are in network byte order, high byte first.
void putBigEndian16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
uint16_t getBigEndian16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

} // namespace

// The checksum adds 16-bit big-endian words. An odd last byte counts as a high byte, carries are
// folded back in until the sum fits in 16 bits, and the result is the complement. For example,
// bytes 08 00 00 00 sum to 0x0800 and give 0xF7FF.
uint16_t checksum(const uint8_t* data, size_t size) {
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < size; i += 2) sum += getBigEndian16(data + i);
    if (size % 2) sum += uint32_t(data[size - 1]) << 8;
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return uint16_t(~sum);
}

std::array<uint8_t, kRawRequestSize> rawEchoRequest(uint16_t identifier, uint32_t ticks) {
    std::array<uint8_t, kRawRequestSize> packet{};
    packet.fill('E');
    packet[0] = kEchoRequest;
    packet[1] = 0;
    // The checksum field must be zero while the sum covering the whole packet is taken.
    packet[2] = packet[3] = 0;
    putBigEndian16(&packet[4], identifier);
    putBigEndian16(&packet[6], 0);
    // The ticks go in low byte first, unlike every other field here.
    for (int i = 0; i < 4; ++i) packet[size_t(8 + i)] = uint8_t(ticks >> (8 * i)); // little-endian, as sent
    putBigEndian16(&packet[2], checksum(packet.data(), packet.size()));
    return packet;
}

std::array<uint8_t, 8 + kDatagramPayloadSize> datagramEchoRequest(uint16_t sequence) {
    std::array<uint8_t, 8 + kDatagramPayloadSize> packet{};
    packet[0] = kEchoRequest;
    putBigEndian16(&packet[6], sequence);
    // The payload is 32 bytes from 0x20 to 0x3F, so the request is 40 bytes in all.
    for (size_t i = 0; i < kDatagramPayloadSize; ++i) packet[8 + i] = uint8_t(0x20 + i);
    putBigEndian16(&packet[2], checksum(packet.data(), packet.size()));
    return packet;
}

bool isRawEchoReply(const uint8_t* data, size_t size, uint16_t identifier, const IPv4& target) {
    if (!data || size < 20) return false;
    // The IP header length is the low nibble times 4: 0x45 gives 20. Options push the ICMP message
    // further on, so the size is checked against that header plus 8 ICMP bytes before anything is
    // read.
    const size_t headerLength = size_t(data[0] & 0x0F) * 4;
    if (headerLength < 20 || size < headerLength + 8) return false;
    for (size_t i = 0; i < 4; ++i)
        if (data[12 + i] != target[i]) return false; // the IP source address
    const uint8_t* message = data + headerLength;
    return message[0] == kEchoReply && getBigEndian16(message + 4) == identifier;
}

bool isDatagramEchoReply(const uint8_t* data, size_t size, uint16_t sequence) {
    if (!data || size < 8) return false;
    return data[0] == kEchoReply && getBigEndian16(data + 6) == sequence;
}

} // namespace dm::netcomp::icmp
