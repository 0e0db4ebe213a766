// SPDX-License-Identifier: MIT
// memotool vmc FILE: a device memo file's header as JSON.
#include "command.h"

#include "device/memoutil/vmcformat.h"
#include "platform/atomicfile.h"
#include "platform/guid.h"

#include <charconv>
#include <cmath>
#include <algorithm>
#include <iostream>

namespace {

using namespace dm::memoutil;

// to_chars without a precision writes the shortest text that reads back as the same double, e.g.
// 0.1 prints as "0.1". 32 characters hold any such form.
std::string number(double value) {
    if (!std::isfinite(value)) return "null"; // JSON has no NaN or infinity
    char text[32];
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// Lowercase, high nibble first, two digits per byte: the byte 0xA5 becomes "a5".
std::string hex(const uint8_t* bytes, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// The body kind that byte 1 of the header's kind field names.
const char* bodyKindName(uint32_t kind) {
    // Shifting by 8 and masking keeps bits 8 to 15: a kind of 0x1234 gives 0x12.
    switch ((kind >> 8) & 0xFF) {
    case VMCE_KIND_TEXT: return "text";
    case VMCE_KIND_DRAWING: return "drawing";
    default: return "unknown";
    }
}

// Copies guid.bytes.size() bytes, so the source must hold at least that many.
std::string guidText(const uint8_t* bytes) {
    dm::Guid guid;
    std::copy_n(bytes, guid.bytes.size(), guid.bytes.begin());
    return guid.toString();
}

// A header that fails to scan ends the command. The body is scanned on its own, and a bad body
// only sets bodyLength to -1, so the header still prints.
int runVmc(const std::vector<std::string>& args) {
    if (args.size() != 1) return memotool::fail("usage: memotool vmc FILE");
    std::string file;
    if (!dm::readWholeFile(args[0], file)) return memotool::fail(args[0] + ": " + describe(VmcStatus::CannotOpen));
    VmcRecords records;
    if (VmcStatus status = scanVmcHeader(file, records); status != VmcStatus::Ok)
        return memotool::fail(args[0] + ": " + describe(status));
    // Value-initialised, so any field the decoders leave alone prints as zero.
    tagVMCE_HEADER h{};
    decodeAttributes(records.attributes, h.attr);
    decodeExtension(records.extension, h.ext);
    VmcRecords body;
    long long bodyLength = scanVmcBody(file, body) == VmcStatus::Ok ? (long long)body.bodyLength : -1;

    // The JSON is written by hand here; every double goes through number() so that non-finite
    // values become null.
    std::cout << "{\n"
              << "  \"kind\": " << h.attr.kind << ",\n"
              << "  \"bodyKind\": \"" << bodyKindName(h.attr.kind) << "\",\n"
              << "  \"guid\": \"" << guidText(h.attr.guid) << "\",\n"
              << "  \"reserved\": \"" << hex(h.attr.reserved, sizeof h.attr.reserved) << "\",\n"
              << "  \"colour\": " << h.attr.colour << ",\n"
              << "  \"created\": " << number(h.attr.created) << ",\n"
              << "  \"modified\": " << number(h.attr.modified) << ",\n"
              << "  \"syncedPartner1\": " << number(h.attr.syncedPartner1) << ",\n"
              << "  \"syncedPartner2\": " << number(h.attr.syncedPartner2) << ",\n"
              << "  \"flags\": " << h.attr.flags << ",\n"
              << "  \"extSignature\": " << unsigned(h.ext.extSignature) << ",\n"
              << "  \"extSize\": " << h.ext.extSize << ",\n"
              << "  \"alarmTime\": " << number(h.ext.alarmTime) << ",\n"
              << "  \"alarmLead\": " << h.ext.alarmLead << ",\n"
              << "  \"bodyLength\": " << bodyLength << "\n"
              << "}\n";
    return 0;
}

} // namespace

REGISTER_COMMAND("vmc", "vmc FILE  print a device memo file's header as JSON", runVmc);
