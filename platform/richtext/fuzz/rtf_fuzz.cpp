// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the RTF reader, then checks that what our writer makes of the
// result reads back to the same text.
#include "platform/richtext/rtfreader.h"
#include "platform/richtext/rtfwriter.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto first = dm::richtext::readRtf(input);
    if (first.document.paragraphs.empty()) __builtin_trap();
    std::string written = dm::richtext::writeRtf(first.document);
    auto second = dm::richtext::readRtf(written);
    if (second.status != dm::richtext::RtfStatus::Ok) __builtin_trap();
    if (second.document.plainText() != first.document.plainText()) __builtin_trap();
    return 0;
}
