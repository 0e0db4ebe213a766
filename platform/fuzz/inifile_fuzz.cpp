// SPDX-License-Identifier: MIT
// INI text of any shape: parsing never fails, and what we write survives a read/write cycle.
// The first cycle may still merge names: bytes that are not CP949 become '?' on writing, and a
// key so renamed can meet a real '?' key of its section.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/inifile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using dm::IniDocument;
    IniDocument doc = IniDocument::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    (void)doc.intValue("background", "watercount", 0);
    std::string once = IniDocument::parse(doc.serialize()).serialize();
    if (IniDocument::parse(once).serialize() != once) std::abort();
    return 0;
}
