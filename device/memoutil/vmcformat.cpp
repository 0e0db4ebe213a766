// SPDX-License-Identifier: MIT
#include "device/memoutil/vmcformat.h"

#include "platform/le.h"

#include <algorithm>
#include <cstring>

namespace dm::memoutil {

// Maps each status to a fixed English message; a value outside the enum falls through the switch
// to "unknown".
const char* describe(VmcStatus status) {
    switch (status) {
    case VmcStatus::Ok: return "ok";
    case VmcStatus::CannotOpen: return "cannot open the file";
    case VmcStatus::BadSignature: return "not a device memo file (bad signature)";
    case VmcStatus::RecordPastEnd: return "a record runs past the end of the file";
    case VmcStatus::NoAttributes: return "the memo attribute block is missing";
    case VmcStatus::NoExtension: return "the extension block is missing";
    case VmcStatus::NoBody: return "there is no body record";
    case VmcStatus::NoEndTag: return "no end tag";
    }
    return "unknown";
}

// Reads records in order from just after the 7-byte signature: each tag is a little-endian u16
// type then a u32 length, 6 bytes in all. Only the low byte of the type picks the case, so a type
// of 0x0110 is read as an attribute block. `out` is reset first, so after an error return it holds
// only what was found before the failing record.
VmcStatus scanVmc(std::string_view file, VmcRecords& out) {
    out = VmcRecords{};
    if (file.substr(0, kSignature.size()) != kSignature) return VmcStatus::BadSignature;
    le::ByteReader reader(file);
    reader.skip(kSignature.size());
    uint16_t type = 0;
    uint32_t length = 0;
    // Fewer than 6 bytes left cannot hold a tag, so trailing bytes short of a tag end the loop
    // with NoEndTag; this check is what keeps the two reads inside the file.
    while (reader.remaining() >= kTagSize) {
        reader.readU16(type);
        reader.readU32(length);
        // Every length is checked against what the file really holds before it is used.
        switch (uint8_t(type)) {
        case kTagAttributes:
        case kTagExtension: {
            bool first = uint8_t(type) == kTagAttributes;
            uint8_t* block = first ? out.attributes : out.extension;
            size_t size = first ? kAttributesSize : kExtensionSize;
            if (length > reader.remaining()) return VmcStatus::RecordPastEnd;
            // Clearing first and then copying min(size, length) bytes means a 40-byte attribute
            // record leaves bytes 40 to 79 zero, while a 100-byte one keeps its first 80 and the
            // skip still steps over all 100. A later record of the same type overwrites an earlier
            // one.
            std::memset(block, 0, size);
            std::memcpy(block, reader.current(), std::min<size_t>(size, length));
            reader.skip(length);
            (first ? out.hasAttributes : out.hasExtension) = true;
            break;
        }
        case kTagBody:
            if (length > reader.remaining()) return VmcStatus::RecordPastEnd;
            out.hasBody = true;
            // The offset counts from the start of `file`, signature included: in a file laid out
            // as encodeVmc writes it, the body starts at 7 + 6 + 80 + 6 + 18 + 6 = 123.
            out.bodyOffset = reader.position();
            out.bodyLength = length;
            reader.skip(length);
            break;
        case kTagEnd:
            // The end tag's length is neither checked nor skipped, and nothing after the tag is
            // read.
            out.hasEnd = true;
            return VmcStatus::Ok;
        default:
            // A record of a type we do not know: step over it. Beyond the end there is no
            // end tag to find.
            if (!reader.skip(length)) return VmcStatus::NoEndTag;
            break;
        }
    }
    return VmcStatus::NoEndTag;
}

VmcStatus scanVmcHeader(std::string_view file, VmcRecords& out) {
    // The checks run in this order, so a scan error hides any missing block, and a file with
    // neither block reports NoAttributes.
    VmcStatus status = scanVmc(file, out);
    if (status != VmcStatus::Ok) return status;
    if (!out.hasAttributes) return VmcStatus::NoAttributes;
    if (!out.hasExtension) return VmcStatus::NoExtension;
    return VmcStatus::Ok;
}

VmcStatus scanVmcBody(std::string_view file, VmcRecords& out) {
    VmcStatus status = scanVmc(file, out);
    if (status != VmcStatus::Ok) return status;
    return out.hasBody ? VmcStatus::Ok : VmcStatus::NoBody;
}

// Offsets are fixed within the 80-byte block: kind at 0, guid from 4, reserved from 20, colour at
// 40, four 8-byte doubles at 44, 52, 60 and 68, flags at 76, ending exactly at 80; `b` must hold
// that many bytes.
void decodeAttributes(const uint8_t* b, tagVMCE_HEADER::Attributes& out) {
    out.kind = le::getU32(b);
    std::memcpy(out.guid, b + 4, sizeof out.guid);
    std::memcpy(out.reserved, b + 20, sizeof out.reserved);
    out.colour = le::getU32(b + 40);
    out.created = le::getF64(b + 44);
    out.modified = le::getF64(b + 52);
    out.syncedPartner1 = le::getF64(b + 60);
    out.syncedPartner2 = le::getF64(b + 68);
    out.flags = le::getU32(b + 76);
}

// The 18-byte extension: two single bytes, a u32 at 2, a double at 6 and a u32 at 14, ending at
// 18.
void decodeExtension(const uint8_t* b, tagVMCE_HEADER::Extension& out) {
    out.extSignature = b[0];
    out.zero = b[1];
    out.extSize = le::getU32(b + 2);
    out.alarmTime = le::getF64(b + 6);
    out.alarmLead = le::getU32(b + 14);
}

// Writes at the same offsets decodeAttributes reads, so the two stay in step.
void encodeAttributes(const tagVMCE_HEADER::Attributes& in, uint8_t* b) {
    le::putU32(b, in.kind);
    std::memcpy(b + 4, in.guid, sizeof in.guid);
    std::memcpy(b + 20, in.reserved, sizeof in.reserved);
    le::putU32(b + 40, in.colour);
    le::putF64(b + 44, in.created);
    le::putF64(b + 52, in.modified);
    le::putF64(b + 60, in.syncedPartner1);
    le::putF64(b + 68, in.syncedPartner2);
    le::putU32(b + 76, in.flags);
}

void encodeExtension(const tagVMCE_HEADER::Extension& in, uint8_t* b) {
    b[0] = in.extSignature;
    b[1] = in.zero;
    le::putU32(b + 2, in.extSize);
    le::putF64(b + 6, in.alarmTime);
    le::putU32(b + 14, in.alarmLead);
}

namespace {
void appendTag(std::string& out, uint16_t type, uint32_t length) {
    le::appendU16(out, type);
    le::appendU32(out, length);
}
} // namespace

std::string encodeVmc(const tagVMCE_HEADER& header, std::string_view body) {
    uint8_t attributes[kAttributesSize];
    uint8_t extension[kExtensionSize];
    encodeAttributes(header.attr, attributes);
    encodeExtension(header.ext, extension);

    std::string out;
    // The reservation is the exact final size: 7 signature bytes, four 6-byte tags, 80 + 18 block
    // bytes and the body, so an empty body gives 129.
    out.reserve(kSignature.size() + 4 * kTagSize + kAttributesSize + kExtensionSize + body.size());
    out += kSignature;
    appendTag(out, kTagAttributes, kAttributesSize);
    out.append(reinterpret_cast<const char*>(attributes), kAttributesSize);
    appendTag(out, kTagExtension, kExtensionSize);
    out.append(reinterpret_cast<const char*>(extension), kExtensionSize);
    appendTag(out, kTagBody, uint32_t(body.size()));
    out += body;
    // The end tag carries length 0 and no payload.
    appendTag(out, kTagEnd, 0);
    return out;
}

std::string encodeStatus(const tagVMCE_HEADER& header) {
    std::string out;
    le::appendU32(out, 0); // where `dirty` sits in memory; never stored
    // Four signed fields stored by bit pattern after the zero slot: 4 + 4 × 4 = 20 bytes, the
    // status file's full size; decodeStatus reads them back with getI32.
    for (int32_t v : {header.selStart, header.selEnd, header.scrollPos, header.zoom}) le::appendU32(out, uint32_t(v));
    return out;
}

void decodeStatus(std::string_view bytes, tagVMCE_HEADER& header) {
    // Copying at most 20 bytes into a zeroed buffer makes a short file read as zeros at its end:
    // from 10 bytes, selStart comes from bytes 4 to 7, selEnd from bytes 8 and 9 plus two zero
    // bytes, and scrollPos and zoom are 0. Bytes 0 to 3 are never read.
    uint8_t status[kStatusFileSize] = {};
    if (!bytes.empty()) std::memcpy(status, bytes.data(), std::min(bytes.size(), kStatusFileSize));
    header.selStart = le::getI32(status + 4);
    header.selEnd = le::getI32(status + 8);
    header.scrollPos = le::getI32(status + 12);
    header.zoom = le::getI32(status + 16);
    header.dirty = 0;
}

} // namespace dm::memoutil
