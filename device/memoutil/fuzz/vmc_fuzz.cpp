// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the device memo readers (header, body, status file). Whatever they
// accept must survive a rewrite unchanged.
#include "device/memoutil/vmcformat.h"

#include <cstdlib>
#include <cstring>

using namespace dm::memoutil;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view file(reinterpret_cast<const char*>(data), size);

    tagVMCE_HEADER status{};
    decodeStatus(file, status);

    VmcRecords body;
    if (scanVmcBody(file, body) == VmcStatus::Ok && (body.bodyOffset + body.bodyLength > size)) std::abort();

    VmcRecords records;
    if (scanVmcHeader(file, records) != VmcStatus::Ok) return 0;
    tagVMCE_HEADER header{};
    decodeAttributes(records.attributes, header.attr);
    decodeExtension(records.extension, header.ext);
    std::string_view payload = records.hasBody ? file.substr(records.bodyOffset, records.bodyLength) : std::string_view();

    // Rewritten, the memo reads back with the same blocks and body.
    std::string rewritten = encodeVmc(header, payload);
    VmcRecords again;
    if (scanVmcHeader(rewritten, again) != VmcStatus::Ok || scanVmcBody(rewritten, again) != VmcStatus::Ok) std::abort();
    if (std::memcmp(again.attributes, records.attributes, kAttributesSize) ||
        std::memcmp(again.extension, records.extension, kExtensionSize) ||
        rewritten.substr(again.bodyOffset, again.bodyLength) != payload)
        std::abort();
    return 0;
}
