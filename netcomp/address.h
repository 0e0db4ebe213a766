// SPDX-License-Identifier: MIT
// Address helpers for peer addresses given as text (dotted IPv4 or a host name, CP949), and the
// ICMP echo check of whether a desktop is switched on. No state is kept between calls.
#pragma once

#include "netcomp/netcomp_export.h"

#include <array>
#include <cstdint>
#include <string>

// 1 and the four octets (first octet of the text first) when text is a dotted IPv4 address in
// the classic forms the sockets library accepts; 0 otherwise. "255.255.255.255" counts as not an
// address (it is the parser's failure value).
NETCOMP_EXPORT int CfxGetIPAddrByStr(const char* text, unsigned char& b1, unsigned char& b2, unsigned char& b3,
                      unsigned char& b4);
// 1 and the octets of the name's first IPv4 address; 0 when it cannot be resolved.
NETCOMP_EXPORT int CfxGetHostAddress(const char* host, unsigned char& b1, unsigned char& b2, unsigned char& b3,
                      unsigned char& b4);
// 1 when both texts denote the same address: each is kept as it is when dotted, else replaced by
// its first resolved address "%d.%d.%d.%d", else kept; then the two are compared byte for byte.
NETCOMP_EXPORT int CfxIsSameIpAddress(const char* first, const char* second);
// One ICMP echo to the address (dotted or a host name). The round-trip time in ms (0 or more)
// through an ICMP datagram socket where the system allows unprivileged ones; else through a raw
// socket, which gives 1 for an answer. Negative on failure: -1 when the name does not resolve
// or no answer came in time (2000 ms, raw socket 1000 ms), -2 when no raw socket can be opened.
// Blocks the caller until the answer or the time-out.
NETCOMP_EXPORT int CfxCheckAddress2(const char* address);

namespace dm::netcomp {

using IPv4 = std::array<uint8_t, 4>;

// The address a text stands for: dotted IPv4 as parsed, else the first resolved address.
bool resolveIPv4(const char* text, IPv4& out);
// The text turned into the dotted form used before a connect: kept when it is dotted, else its
// first resolved address "%d.%d.%d.%d". False when neither works. Exported for peer messaging.
NETCOMP_EXPORT bool toDottedAddress(const char* text, std::string& out);

} // namespace dm::netcomp
