// SPDX-License-Identifier: MIT
// The echo-reply checks on arbitrary datagrams: they must never read past the bytes given.
#include "netcomp/ping.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly `size` bytes, so any over-read hits the sanitizer's red zone.
    const std::vector<uint8_t> datagram(data, data + size);
    const dm::netcomp::IPv4 target{127, 0, 0, 1};
    (void)dm::netcomp::icmp::isRawEchoReply(datagram.data(), datagram.size(), 0x1234, target);
    (void)dm::netcomp::icmp::isDatagramEchoReply(datagram.data(), datagram.size(), 1);
    return 0;
}
