// SPDX-License-Identifier: MIT
#include "netcomp/guid.h"

#include "platform/guid.h"
#include "platform/le.h"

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

// The random source, version bits and text form are the platform's, shared with the memo store
// and the device library; these functions only give them the exported shapes.
int CfxGUIDToString(const dm::netcomp::Guid& g, std::string& text) {
    text = dm::Guid{g.bytes()}.toString();
    return 1;
}

int CfxGetNewGUID(dm::netcomp::Guid& guid) {
    guid = dm::netcomp::Guid::fromBytes(dm::Guid::create().bytes.data());
    return 1;
}

int CfxGetNewGUID(std::string& text) {
    text = dm::Guid::create().toString();
    return 1;
}
