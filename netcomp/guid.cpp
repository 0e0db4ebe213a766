// SPDX-License-Identifier: MIT
#include "netcomp/guid.h"

#include "platform/le.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

bool readDevUrandom(uint8_t* out, size_t size) {
    const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, out + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    ::close(fd);
    return got == size;
}

bool strongRandom(uint8_t* out, size_t size) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::getrandom(out + got, size - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno == ENOSYS && readDevUrandom(out, size);
        got += size_t(n);
    }
    return true;
}

bool newGuid(dm::netcomp::Guid& guid) {
    dm::netcomp::Guid made;
    do {
        uint8_t bytes[16];
        if (!strongRandom(bytes, sizeof bytes)) return false;
        bytes[7] = uint8_t((bytes[7] & 0x0F) | 0x40); // version 4: random (high nibble of data3)
        bytes[8] = uint8_t((bytes[8] & 0x3F) | 0x80); // the standard variant
        made = dm::netcomp::Guid::fromBytes(bytes);
    } while (made.isNull());
    guid = made;
    return true;
}

} // namespace

namespace dm::netcomp {

bool Guid::isNull() const { return *this == Guid{}; }

std::array<uint8_t, 16> Guid::bytes() const {
    std::array<uint8_t, 16> out{};
    le::putU32(&out[0], data1);
    le::putU16(&out[4], data2);
    le::putU16(&out[6], data3);
    for (size_t i = 0; i < 8; ++i) out[8 + i] = data4[i];
    return out;
}

Guid Guid::fromBytes(const uint8_t* sixteen) {
    Guid guid;
    guid.data1 = le::getU32(sixteen);
    guid.data2 = le::getU16(sixteen + 4);
    guid.data3 = le::getU16(sixteen + 6);
    for (size_t i = 0; i < 8; ++i) guid.data4[i] = sixteen[8 + i];
    return guid;
}

} // namespace dm::netcomp

int CfxGUIDToString(const dm::netcomp::Guid& g, std::string& text) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(g.data1),
                  unsigned(g.data2), unsigned(g.data3), g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4],
                  g.data4[5], g.data4[6], g.data4[7]);
    text = buffer;
    return 1;
}

int CfxGetNewGUID(dm::netcomp::Guid& guid) { return newGuid(guid) ? 1 : 0; }

int CfxGetNewGUID(std::string& text) {
    dm::netcomp::Guid guid;
    if (!newGuid(guid)) return 0;
    return CfxGUIDToString(guid, text);
}
