// SPDX-License-Identifier: MIT
#include "pocket/core/gzipcodec.h"

#include "platform/le.h"

#include <algorithm>
#include <zlib.h>

namespace dm::pocket::gzip {
namespace {

// The header that compress writes; when reading, skipHeader checks only the first four bytes, so
// members with other time or system bytes are accepted.
constexpr char kHeader[10] = {'\x1F', '\x8B', 8, 0, 0, 0, 0, 0, 0, 11};
constexpr uint8_t kFlagHeaderCrc = 0x02, kFlagExtra = 0x04, kFlagName = 0x08, kFlagComment = 0x10;
constexpr uint8_t kReservedFlags = 0xE0;
constexpr size_t kTrailerSize = 8;
constexpr size_t kStep = 4096;
constexpr size_t kMaxSlice = 1u << 30; // zlib counts in uInt

// Moves `pos` past the member header there; false when it is not a deflate member header.
bool skipHeader(std::string_view bytes, size_t& pos) {
    if (bytes.size() - pos < sizeof kHeader) return false;
    const auto* h = reinterpret_cast<const uint8_t*>(bytes.data() + pos);
    if (h[0] != 0x1F || h[1] != 0x8B || h[2] != 8 || (h[3] & kReservedFlags)) return false;
    const uint8_t flags = h[3];
    size_t at = pos + sizeof kHeader;
    if (flags & kFlagExtra) {
        if (bytes.size() - at < 2) return false;
        // The extra field begins with its own length as a little-endian 16-bit value; for example,
        // bytes 06 00 mean six more bytes to skip.
        const size_t extra = le::getU16(bytes.data() + at);
        at += 2;
        if (bytes.size() - at < extra) return false;
        at += extra;
    }
    // The name comes before the comment, and each ends with a zero byte; a missing terminator
    // makes the header count as cut short.
    for (uint8_t field : {kFlagName, kFlagComment}) {
        if (!(flags & field)) continue;
        const size_t end = bytes.find('\0', at);
        if (end == std::string_view::npos) return false;
        at = end + 1;
    }
    if (flags & kFlagHeaderCrc) {
        if (bytes.size() - at < 2) return false;
        at += 2;
    }
    pos = at;
    return true;
}

// Inflates the raw deflate stream at `pos` onto `out`; `pos` ends just past it.
bool inflateStream(std::string_view bytes, size_t& pos, std::string& out, size_t limit, uLong& crc, uLong& length) {
    z_stream z{};
    // Negative window bits select raw deflate, because the gzip header and trailer are handled
    // here by hand.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
    crc = crc32(0, nullptr, 0);
    length = 0;
    bool ok = false;
    for (;;) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + pos));
        // Input is offered in slices of at most 1 GiB, and the loop returns for the rest.
        z.avail_in = uInt(std::min(bytes.size() - pos, kMaxSlice));
        const size_t before = out.size();
        // One byte of room beyond the limit tells "too large" without growing past it.
        const size_t left = limit - std::min(limit, before);
        // Example: limit 10 with 10 bytes already out gives left 0 and room 1; if inflate fills
        // that byte, out reaches 11 and the check below fails the member.
        const size_t room = std::min(left + 1, kStep);
        out.resize(before + room);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + before);
        z.avail_out = uInt(room);
        const uInt inBefore = z.avail_in;
        const int rc = inflate(&z, Z_NO_FLUSH);
        const size_t made = room - z.avail_out;
        out.resize(before + made);
        pos += inBefore - z.avail_in;
        // The CRC and length cover only this member's output from `before` on, so they can be
        // matched against this member's own trailer.
        crc = crc32(crc, reinterpret_cast<const Bytef*>(out.data() + before), uInt(made));
        length += uLong(made);
        if (out.size() > limit) break;
        if (rc == Z_STREAM_END) {
            ok = true;
            break;
        }
        // Z_BUF_ERROR only means this call could make no progress; the next check decides whether
        // the input has really run out.
        if (rc != Z_OK && rc != Z_BUF_ERROR) break; // damaged data
        if (made == 0 && inBefore == z.avail_in) break; // no progress: the input ended early
    }
    inflateEnd(&z);
    return ok;
}

} // namespace

bool hasMagic(std::string_view bytes) { return bytes.size() >= 2 && bytes[0] == '\x1F' && bytes[1] == '\x8B'; }

std::optional<std::string> compress(std::string_view data) {
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    std::string out(kHeader, sizeof kHeader);
    uLong crc = crc32(0, nullptr, 0);
    size_t pos = 0;
    int rc = Z_OK;
    do {
        // The same 1 GiB slicing as when inflating, with the CRC taken over each slice. Empty data
        // makes one pass with a zero slice and Z_FINISH at once.
        const size_t slice = std::min(data.size() - pos, kMaxSlice);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + pos));
        z.avail_in = uInt(slice);
        crc = crc32(crc, z.next_in, z.avail_in);
        pos += slice;
        const int flush = pos == data.size() ? Z_FINISH : Z_NO_FLUSH;
        // Calls deflate again while a 4096-byte chunk comes back full and, on the last slice,
        // until it stops returning Z_OK, so all pending output is collected.
        do {
            const size_t before = out.size();
            out.resize(before + kStep);
            z.next_out = reinterpret_cast<Bytef*>(out.data() + before);
            z.avail_out = uInt(kStep);
            rc = deflate(&z, flush);
            out.resize(before + kStep - z.avail_out);
        } while (z.avail_out == 0 || (flush == Z_FINISH && rc == Z_OK));
    } while (pos < data.size());
    deflateEnd(&z);
    if (rc != Z_STREAM_END) return std::nullopt;
    le::appendU32(out, uint32_t(crc));
    // The uint32_t cast stores the size modulo 2^32.
    le::appendU32(out, uint32_t(data.size()));
    return out;
}

std::optional<std::string> decompress(std::string_view bytes, size_t limit) {
    std::string out;
    size_t pos = 0;
    do {
        uLong crc = 0, length = 0;
        // out accumulates across members, and `limit` applies to the total, because inflateStream
        // measures its room from out's current size.
        if (!skipHeader(bytes, pos) || !inflateStream(bytes, pos, out, limit, crc, length)) return std::nullopt;
        if (bytes.size() - pos < kTrailerSize) return std::nullopt;
        if (le::getU32(bytes.data() + pos) != uint32_t(crc) || le::getU32(bytes.data() + pos + 4) != uint32_t(length))
            return std::nullopt;
        pos += kTrailerSize;
        // Another member may follow; anything else after a member is ignored, as gzip does.
    } while (hasMagic(bytes.substr(pos)));
    return out;
}

} // namespace dm::pocket::gzip
