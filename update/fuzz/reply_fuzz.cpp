// SPDX-License-Identifier: MIT
// The update server's reply: any bytes are tokenized, parsed and read as a check reply, and the
// version it names is compared with an installed one.
#include "update/version.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto reply = dm::update::readCheckReply(bytes)) {
        (void)dm::update::serverIsNewer(reply->version, std::string("1.2.9.0"));
        (void)dm::update::serverIsNewer(reply->version, std::nullopt);
        if (!reply->sha256.empty() && !dm::update::isSha256Hex(reply->sha256)) __builtin_trap();
    }
    // The whole input as a version text too.
    if (const auto version = dm::update::parseVersion(bytes)) (void)dm::update::formatVersion(*version);
    return 0;
}
