// SPDX-License-Identifier: MIT
// The gzip member that holds a drawing body on the handheld: the 10-byte header
// 1F 8B 08 00 00 00 00 00 00 0B (deflate, no flags, no time, operating system 11), raw deflate
// data with a 32 KB window, then the CRC-32 and the length of the data (4 bytes each,
// little-endian). The drawing code reaches gzip only through these two functions.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dm::pocket::gzip {

// Stroke data larger than this is refused when reading: a drawing of a whole handheld screen
// is a few hundred kilobytes.
inline constexpr size_t kMaxDataBytes = 64u << 20;

// True when `bytes` begins with the gzip magic 1F 8B.
bool hasMagic(std::string_view bytes);

// One member holding `data` at the default compression level; nullopt only when zlib cannot get
// its working memory.
std::optional<std::string> compress(std::string_view data);

// The data of every member of `bytes` (which must begin with the magic), appended in order.
// Optional header fields (extra, name, comment, header CRC) are skipped as their flags say.
// nullopt when a header is not deflate or is cut short, the deflate data is damaged or ends
// early, a trailer's CRC-32 or length differs from the data, or the data would pass `limit`.
std::optional<std::string> decompress(std::string_view bytes, size_t limit = kMaxDataBytes);

} // namespace dm::pocket::gzip
