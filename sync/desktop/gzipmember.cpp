// SPDX-License-Identifier: MIT
#include "sync/desktop/gzipmember.h"

#include "platform/le.h"

#include <algorithm>
#include <zlib.h>

namespace dm::sync {
namespace {

// Bits of the gzip header flag byte; each set bit adds an optional field that skipHeader must step
// over.
constexpr uint8_t kFlagHeaderCrc = 0x02, kFlagExtra = 0x04, kFlagName = 0x08, kFlagComment = 0x10;
// The three top flag bits are reserved, so a header with any of them set is refused.
constexpr uint8_t kReservedFlags = 0xE0;
constexpr size_t kStep = 4096;

// zlib counts in uInt; feed it slices it can hold.
constexpr size_t kMaxSlice = 1u << 30;

// Skips the member header at `pos`; false when it is not one or is cut short.
bool skipHeader(std::string_view bytes, size_t& pos) {
    // Written as a subtraction so that a header cut short cannot overflow the sum; pos must not
    // exceed the size.
    if (bytes.size() - pos < kGzipHeaderSize) return false;
    const auto* h = reinterpret_cast<const uint8_t*>(bytes.data() + pos);
    if (h[0] != 0x1F || h[1] != 0x8B || h[2] != 8 || (h[3] & kReservedFlags)) return false;
    const uint8_t flags = h[3];
    size_t at = pos + kGzipHeaderSize;
    if (flags & kFlagExtra) {
        if (bytes.size() - at < 2) return false;
        size_t extra = le::getU16(bytes.data() + at);
        at += 2;
        if (bytes.size() - at < extra) return false;
        at += extra;
    }
    // The name and the comment are each terminated by a zero byte and, when both are present, come
    // in this order.
    for (uint8_t field : {kFlagName, kFlagComment}) {
        if (!(flags & field)) continue;
        size_t end = bytes.find('\0', at);
        if (end == std::string_view::npos) return false;
        at = end + 1;
    }
    // The header CRC is only skipped, never checked.
    if (flags & kFlagHeaderCrc) {
        if (bytes.size() - at < 2) return false;
        at += 2;
    }
    pos = at;
    return true;
}

// Inflates one raw deflate stream starting at `pos`; on success `pos` is just past it.
GunzipStatus inflateMember(std::string_view bytes, size_t& pos, std::string& out, size_t limit, uLong& crc,
                           size_t& produced) {
    z_stream z{};
    // Negative window bits select raw deflate without a zlib wrapper, since the gzip header and
    // trailer are handled here.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return GunzipStatus::BadData;
    crc = crc32(0, nullptr, 0);
    produced = 0;
    GunzipStatus status = GunzipStatus::Ok;
    for (;;) {
        size_t inputLeft = bytes.size() - pos;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + pos));
        z.avail_in = uInt(std::min(inputLeft, kMaxSlice));
        const size_t before = out.size();
        // Never let the output pass the limit: one byte of room beyond it tells "too large".
        const size_t left = limit - std::min(limit, before);
        const size_t room = left < kStep ? left + 1 : kStep;
        out.resize(before + room);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + before);
        z.avail_out = uInt(room);
        const uInt inBefore = z.avail_in;
        int rc = inflate(&z, Z_NO_FLUSH);
        const size_t made = room - z.avail_out;
        out.resize(before + made);
        // pos advances by what inflate consumed, so after the stream ends it points at the
        // trailer.
        pos += inBefore - z.avail_in;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(out.data() + before), uInt(made));
        produced += made;
        if (out.size() > limit) {
            status = GunzipStatus::TooLarge;
            break;
        }
        if (rc == Z_STREAM_END) break;
        // inflate wants more input but none is left, so the member ends early.
        if (rc == Z_BUF_ERROR && z.avail_in == 0 && pos == bytes.size()) {
            status = GunzipStatus::Truncated;
            break;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            status = GunzipStatus::BadData;
            break;
        }
        // Guards against looping forever when inflate neither reads nor writes.
        if (made == 0 && inBefore == z.avail_in) { // no progress: input exhausted mid-stream
            status = GunzipStatus::Truncated;
            break;
        }
    }
    inflateEnd(&z);
    return status;
}

} // namespace

const char* describe(GunzipStatus status) {
    switch (status) {
    case GunzipStatus::Ok: return "ok";
    case GunzipStatus::BadHeader: return "not a gzip member header";
    case GunzipStatus::BadData: return "damaged deflate data";
    case GunzipStatus::Truncated: return "gzip member cut short";
    case GunzipStatus::CrcMismatch: return "CRC-32 does not match the data";
    case GunzipStatus::LengthMismatch: return "length does not match the data";
    case GunzipStatus::TooLarge: return "data larger than the limit";
    }
    return "?";
}

bool startsWithGzipMagic(std::string_view bytes) {
    return bytes.size() >= 2 && uint8_t(bytes[0]) == 0x1F && uint8_t(bytes[1]) == 0x8B;
}

std::optional<std::string> makeGzipMember(std::string_view data) {
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
    // A fixed header with no optional fields. The length is passed explicitly because the string
    // holds zero bytes.
    std::string out("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x0B", kGzipHeaderSize);
    size_t pos = 0;
    int rc = Z_OK;
    do {
        const size_t slice = std::min(data.size() - pos, kMaxSlice);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + pos));
        z.avail_in = uInt(slice);
        // Only the last slice asks for Z_FINISH. Empty data gives a zero slice that finishes at
        // once.
        const int flush = pos + slice == data.size() ? Z_FINISH : Z_NO_FLUSH;
        do {
            const size_t before = out.size();
            out.resize(before + kStep);
            z.next_out = reinterpret_cast<Bytef*>(out.data() + before);
            z.avail_out = uInt(kStep);
            rc = deflate(&z, flush);
            out.resize(before + kStep - z.avail_out);
        } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END && rc != Z_STREAM_ERROR));
        pos += slice;
    } while (rc != Z_STREAM_END && rc != Z_STREAM_ERROR);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) return std::nullopt;
    uLong crc = crc32(0, nullptr, 0);
    // The CRC is summed in slices so that each length fits zlib's uInt.
    for (size_t at = 0; at < data.size(); at += kMaxSlice) {
        const size_t slice = std::min(data.size() - at, kMaxSlice);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data() + at), uInt(slice));
    }
    le::appendU32(out, uint32_t(crc));
    // The trailer keeps only the low 32 bits of the size, which gunzipMembers compares the same
    // way.
    le::appendU32(out, uint32_t(data.size()));
    return out;
}

GunzipStatus gunzipMembers(std::string_view bytes, std::string& out, size_t limit) {
    size_t pos = 0;
    bool first = true;
    while (pos < bytes.size()) {
        // After the first member, bytes that do not start a new member are ignored as trailing
        // data. The first member itself must be valid.
        if (!first && !startsWithGzipMagic(bytes.substr(pos))) break; // trailing bytes
        first = false;
        if (!skipHeader(bytes, pos)) return GunzipStatus::BadHeader;
        uLong crc = 0;
        size_t produced = 0;
        // out collects every member in turn, so the limit bounds the total, not each member.
        if (GunzipStatus s = inflateMember(bytes, pos, out, limit, crc, produced); s != GunzipStatus::Ok) return s;
        if (bytes.size() - pos < kGzipTrailerSize) return GunzipStatus::Truncated;
        if (le::getU32(bytes.data() + pos) != uint32_t(crc)) return GunzipStatus::CrcMismatch;
        if (le::getU32(bytes.data() + pos + 4) != uint32_t(produced)) return GunzipStatus::LengthMismatch;
        pos += kGzipTrailerSize;
    }
    // Nothing was read, so empty input counts as a bad header rather than an empty success.
    if (first) return GunzipStatus::BadHeader; // empty input
    return GunzipStatus::Ok;
}

} // namespace dm::sync
