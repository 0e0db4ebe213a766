// SPDX-License-Identifier: MIT
#include "netcomp/address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>

namespace {

void splitOctets(in_addr_t networkOrder, dm::netcomp::IPv4& out) { std::memcpy(out.data(), &networkOrder, 4); }

bool parseDotted(const char* text, dm::netcomp::IPv4& out) {
    if (!text) return false;
    const in_addr_t address = inet_addr(text);
    if (address == INADDR_NONE) return false;
    splitOctets(address, out);
    return true;
}

// Only IPv4 results are asked for, and the first AF_INET entry wins. The list is freed whether or
// not one was found.
bool lookUpHost(const char* host, dm::netcomp::IPv4& out) {
    if (!host || !*host) return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return false;
    bool ok = false;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addr) {
            splitOctets(reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr, out);
            ok = true;
            break;
        }
    }
    freeaddrinfo(found);
    return ok;
}

int giveOctets(bool ok, const dm::netcomp::IPv4& octets, unsigned char& b1, unsigned char& b2, unsigned char& b3,
               unsigned char& b4) {
    // On failure b1..b4 are left untouched.
    if (!ok) return 0;
    b1 = octets[0];
    b2 = octets[1];
    b3 = octets[2];
    b4 = octets[3];
    return 1;
}

std::string dotted(const dm::netcomp::IPv4& a) {
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
    return text;
}

} // namespace

int CfxGetIPAddrByStr(const char* text, unsigned char& b1, unsigned char& b2, unsigned char& b3, unsigned char& b4) {
    dm::netcomp::IPv4 octets{};
    return giveOctets(parseDotted(text, octets), octets, b1, b2, b3, b4);
}

int CfxGetHostAddress(const char* host, unsigned char& b1, unsigned char& b2, unsigned char& b3, unsigned char& b4) {
    dm::netcomp::IPv4 octets{};
    return giveOctets(lookUpHost(host, octets), octets, b1, b2, b3, b4);
}

int CfxIsSameIpAddress(const char* first, const char* second) {
    if (!first || !second) return 0;
    std::string a, b;
    // A text that neither parses nor resolves is compared as given, so two identical unresolvable
    // names count as the same address.
    if (!dm::netcomp::toDottedAddress(first, a)) a = first;
    if (!dm::netcomp::toDottedAddress(second, b)) b = second;
    return a == b;
}

namespace dm::netcomp {

// Dotted text is parsed first, so a numeric address never causes a name lookup.
bool resolveIPv4(const char* text, IPv4& out) { return parseDotted(text, out) || lookUpHost(text, out); }

bool toDottedAddress(const char* text, std::string& out) {
    IPv4 octets{};
    if (parseDotted(text, octets)) {
        // The text is kept as written, not rewritten from its octets: "1.2.3" stays "1.2.3".
        out = text;
        return true;
    }
    if (!lookUpHost(text, octets)) return false;
    out = dotted(octets);
    return true;
}

} // namespace dm::netcomp
