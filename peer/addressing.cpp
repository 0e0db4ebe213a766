// SPDX-License-Identifier: MIT
#include "peer/addressing.h"

#include "netcomp/address.h"
#include "platform/cp949.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstdio>

namespace dm::peer {
namespace {

// The highest TCP port number; memoPort and chatPort treat larger values as no port.
constexpr uint32_t kLastPort = 65535;

// Only CfxGetIPAddrByStr's nonzero result is used; the four parsed octets are thrown away.
bool isDotted(const std::string& text) {
    unsigned char a, b, c, d;
    return CfxGetIPAddrByStr(text.c_str(), a, b, c, d) != 0;
}

} // namespace

// The switch wins over the setting: a switch port of 70000 is ignored, and with UserPort on and
// UserPortNum 9000 the result is 9000; otherwise 9710.
int memoPort(bool userPort, uint32_t userPortNum, int switchPort) {
    if (switchPort > 0 && uint32_t(switchPort) <= kLastPort) return switchPort;
    if (userPort && userPortNum != 0 && userPortNum <= kLastPort) return int(userPortNum);
    return kStandardMemoPort;
}

// 9710 gives 9712; 65534 gives 0, since 65536 is no port.
int chatPort(int memoPort) {
    return memoPort + 2 <= int(kLastPort) ? memoPort + 2 : 0;
}

std::string chooseOwnAddress(const OwnAddressChoice& choice) {
    // The command line wins even when it fails to resolve: the result is then empty, and the host
    // list is not tried.
    if (!choice.useNetwork) return {};
    if (!choice.commandLine.empty()) {
        std::string dotted;
        return netcomp::toDottedAddress(choice.commandLine.c_str(), dotted) ? dotted : std::string();
    }
    const auto& list = choice.hostAddresses;
    // LastIPAddr is used only while the host still has that address, so a stale setting falls back
    // to the first dotted host address.
    if (!choice.lastIpAddr.empty() && std::find(list.begin(), list.end(), choice.lastIpAddr) != list.end())
        return choice.lastIpAddr;
    for (const std::string& a : list)
        if (isDotted(a)) return a;
    return {};
}

std::vector<std::string> hostIPv4Addresses() {
    std::vector<std::string> out;
    ifaddrs* list = nullptr;
    // When getifaddrs fails the list is empty, and chooseOwnAddress then finds no host address.
    if (getifaddrs(&list) != 0) return out;
    for (const ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
        const auto* octets =
            reinterpret_cast<const uint8_t*>(&reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr);
        // 16 bytes hold the longest dotted address, 15 characters, and its NUL.
        char text[16];
        std::snprintf(text, sizeof text, "%d.%d.%d.%d", octets[0], octets[1], octets[2], octets[3]);
        // An address on several interfaces is listed once, at its first place.
        if (std::find(out.begin(), out.end(), text) == out.end()) out.emplace_back(text);
    }
    freeifaddrs(list);
    return out;
}

std::string visibleText(std::string_view text, bool oneLine) {
    std::string out;
    // Characters are gathered in UTF-16 and flushed by escape before each escape sequence, so text
    // and escapes keep their order.
    std::u16string characters; // decoded and not yet written
    const auto escape = [&](std::string_view what) {
        out += cp949::utf16ToUtf8(characters);
        characters.clear();
        out += what;
    };
    const auto escapeByte = [&](uint8_t b) {
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02X", b);
        escape(hex);
    };
    for (size_t i = 0; i < text.size();) {
        const auto b = uint8_t(text[i]);
        if (b < 0x80) {
            ++i;
            if (b == 0)
                escape("\\0");
            else if (!oneLine || (b >= 0x20 && b != 0x7F && b != '\\'))
                characters += char16_t(b);
            else if (b == '\n')
                escape("\\n");
            else if (b == '\r')
                escape("\\r");
            else if (b == '\t')
                escape("\\t");
            else if (b == '\\')
                escape("\\\\");
            else
                escapeByte(b);
            continue;
        }
        // A lead byte as the last byte, or a pair decodeChar rejects, falls through to the byte
        // escape, and only that one byte is skipped.
        if (cp949::isLeadByte(b) && i + 1 < text.size()) {
            if (const auto ch = cp949::decodeChar(uint16_t(b << 8 | uint8_t(text[i + 1])))) {
                characters += *ch;
                i += 2;
                continue;
            }
        }
        escapeByte(b); // no character starts here: show the byte, go on with the next
        ++i;
    }
    // The empty escape flushes the characters still gathered at the end of the text.
    escape({});
    return out;
}

} // namespace dm::peer
