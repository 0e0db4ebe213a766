// SPDX-License-Identifier: MIT
#include "platform/guid.h"
#include "platform/hex.h"

#include <cstdio>
#include <random>
#include <sys/random.h>

namespace dm {
namespace {
// Byte order of the text form: the first three groups are little-endian words.
constexpr int kTextOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr int kDashAfter[4] = {3, 5, 7, 9}; // positions in kTextOrder after which a '-' follows
} // namespace

Guid Guid::create() {
    Guid g;
    size_t got = 0;
    while (got < g.bytes.size()) {
        ssize_t n = getrandom(g.bytes.data() + got, g.bytes.size() - got, 0);
        if (n <= 0) break;
        got += size_t(n);
    }
    if (got < g.bytes.size()) { // no getrandom: fall back to the library's source
        std::random_device rd;
        for (auto& b : g.bytes) b = uint8_t(rd());
    }
    g.bytes[7] = uint8_t((g.bytes[7] & 0x0F) | 0x40); // version 4 (high nibble of the third word)
    g.bytes[8] = uint8_t((g.bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return g;
}

std::string Guid::toString() const {
    std::string out = "{";
    for (int i = 0; i < 16; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", bytes[size_t(kTextOrder[i])]);
        out += hex;
        for (int d : kDashAfter)
            if (i == d) out += '-';
    }
    out += '}';
    return out;
}

std::optional<Guid> Guid::fromString(std::string_view text) {
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') return std::nullopt;
    Guid g;
    size_t pos = 1;
    for (int i = 0; i < 16; ++i) {
        int hi = hexDigitValue(text[pos]), lo = hexDigitValue(text[pos + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        g.bytes[size_t(kTextOrder[i])] = uint8_t(hi << 4 | lo);
        pos += 2;
        for (int d : kDashAfter)
            if (i == d && text[pos++] != '-') return std::nullopt;
    }
    return g;
}

bool Guid::isNull() const {
    for (uint8_t b : bytes)
        if (b) return false;
    return true;
}

} // namespace dm
