// SPDX-License-Identifier: MIT
// Where desktops meet: the memo port and the chat port, this desktop's own address, and how
// text that came from a peer (names, addresses, absence texts) is shown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dm::peer {

inline constexpr int kStandardMemoPort = 9710;

// The memo port: the "/P" switch's port when it gave one (nonzero), else UserPortNum when
// UserPort is on and UserPortNum is nonzero, else 9710. A number that is no TCP port (above
// 65535) counts as not given. Every desktop of a network must use the same port.
int memoPort(bool userPort, uint32_t userPortNum, int switchPort = 0);
// The chat port: the memo port + 2; 0 (no chat) when that is no TCP port.
int chatPort(int memoPort);

struct OwnAddressChoice {
    bool useNetwork = true;                 // the UseNetwork setting
    std::string lastIpAddr;                 // the LastIPAddr setting
    std::string commandLine;                // --address A, empty when not given
    std::vector<std::string> hostAddresses; // the host's IPv4 addresses, dotted, in order
};
// This desktop's own address, dotted; empty when the network is unavailable (UseNetwork off,
// or no address at all). --address wins (a host name there is resolved, which may block);
// else the host address equal to LastIPAddr; else the first host address.
std::string chooseOwnAddress(const OwnAddressChoice& choice);
// The host's IPv4 addresses, dotted, in interface order: interfaces that are up, loopback
// left out (several desktops on loopback addresses name theirs with --address).
std::vector<std::string> hostIPv4Addresses();

// Text from a peer (CP949 bytes) as UTF-8 to show: characters as they are, while a byte that
// is no CP949 character shows as \xHH and a NUL as \0, so nothing in it is ever interpreted.
// With oneLine, control characters and the backslash are escaped too (\n, \r, \t, \\, \xHH),
// so the text stays on one line of output.
std::string visibleText(std::string_view cp949, bool oneLine = false);

} // namespace dm::peer
