// SPDX-License-Identifier: MIT
// The gzip member that carries a drawing's ink data on the handheld: a 10-byte header
// (1F 8B 08 00 00000000 00 0B: deflate, no flags, no time, operating system 11), raw deflate
// data with a 32 KB window, then the CRC-32 and the length of the ink data (little-endian).
// Reading accepts what any gzip writer makes: optional header fields, several members one
// after another. Output is bounded so that a small member cannot inflate without end.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dm::sync {

inline constexpr size_t kGzipHeaderSize = 10;
inline constexpr size_t kGzipTrailerSize = 8;
// Ink data larger than this is refused when reading (a desktop ink memo is a few hundred KB).
inline constexpr size_t kMaxInkBytes = 64u << 20;

// One member holding `data` at the default compression level; nullopt only when zlib cannot get
// its working memory.
std::optional<std::string> makeGzipMember(std::string_view data);

enum class GunzipStatus {
    Ok,
    BadHeader,      // not 1F 8B 08, reserved flag bits set, or optional fields cut short
    BadData,        // the deflate stream is damaged
    Truncated,      // the stream or its 8-byte trailer ends early
    CrcMismatch,    // the trailer's CRC-32 differs from the data produced
    LengthMismatch, // the trailer's length differs from the data produced (modulo 2^32)
    TooLarge,       // the data would exceed the limit
};
const char* describe(GunzipStatus status);

// True when `bytes` begins with the gzip magic 1F 8B.
bool startsWithGzipMagic(std::string_view bytes);

// Inflates every member of `bytes` (which must begin with the gzip magic) and appends the data
// to `out`, never letting `out` grow past `limit` bytes. Bytes after the last member that do
// not begin another one are ignored, as gzip readers do. On failure `out` holds what was
// produced so far and must not be used.
GunzipStatus gunzipMembers(std::string_view bytes, std::string& out, size_t limit = kMaxInkBytes);

} // namespace dm::sync
