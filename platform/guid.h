// SPDX-License-Identifier: MIT
// GUIDs: 16 bytes in the Windows layout (a 32-bit, two 16-bit little-endian words, 8 bytes),
// their registry text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", and fresh random ones.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dm {

struct Guid {
    std::array<uint8_t, 16> bytes{}; // exactly as stored on disk and on the wire

    // A new random (version 4) GUID from the system's strong random source.
    static Guid create();
    // Parses the braced text form, either case; nullopt for anything else.
    static std::optional<Guid> fromString(std::string_view text);

    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
    std::string toString() const;
    bool isNull() const;
    friend bool operator==(const Guid&, const Guid&) = default;
};

} // namespace dm
