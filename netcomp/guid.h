// SPDX-License-Identifier: MIT
// GUIDs that identify memos across desktops and directory-server sessions: random (version 4)
// from the system's strong random source, never the zero GUID.
#pragma once

#include "netcomp/netcomp_export.h"

#include <array>
#include <cstdint>
#include <string>

namespace dm::netcomp {

// A GUID in its usual parts; bytes() is the 16-byte form stored in files and sent on the wire
// (the three numbers little-endian, then the eight bytes).
struct NETCOMP_EXPORT Guid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    std::array<uint8_t, 8> data4{};

    bool isNull() const;
    std::array<uint8_t, 16> bytes() const;
    static Guid fromBytes(const uint8_t* sixteen);
    bool operator==(const Guid&) const = default;
};

} // namespace dm::netcomp

// A new GUID as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper-case hex); returns 1.
NETCOMP_EXPORT int CfxGetNewGUID(std::string& text);
// A new GUID in binary form; returns 1.
NETCOMP_EXPORT int CfxGetNewGUID(dm::netcomp::Guid& guid);
// The text "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}" of a GUID; returns 1.
NETCOMP_EXPORT int CfxGUIDToString(const dm::netcomp::Guid& guid, std::string& text);
