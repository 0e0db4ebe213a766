// SPDX-License-Identifier: MIT
#include "platform/registry.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto hive = dm::reg::HiveData::parse(text, dm::reg::Hive::CurrentUser);
    // What we write must read back to the same text.
    std::string once = hive.serialize(dm::reg::Hive::CurrentUser);
    std::string twice = dm::reg::HiveData::parse(once, dm::reg::Hive::CurrentUser).serialize(dm::reg::Hive::CurrentUser);
    if (once != twice) __builtin_trap();
    return 0;
}
