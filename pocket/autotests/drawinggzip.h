// SPDX-License-Identifier: MIT
// The tests' short names for the gzip member around a drawing body (sync/desktop/gzipmember.h).
#pragma once

#include "sync/desktop/gzipmember.h"

#include <optional>
#include <string>
#include <string_view>

namespace dm::pocket::gzip {

inline bool hasMagic(std::string_view bytes) { return sync::startsWithGzipMagic(bytes); }

inline std::optional<std::string> compress(std::string_view data) { return sync::makeGzipMember(data); }

inline std::optional<std::string> decompress(std::string_view bytes, size_t limit = sync::kMaxInkBytes) {
    std::string out;
    if (sync::gunzipMembers(bytes, out, limit) != sync::GunzipStatus::Ok) return std::nullopt;
    return out;
}

} // namespace dm::pocket::gzip
