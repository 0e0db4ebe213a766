// SPDX-License-Identifier: MIT
// The version note read from an executable: any bytes as the file.
#include "update/versionnote.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)dm::update::readVersionNote(size, [&](uint64_t offset, void* out, size_t n) {
        if (offset > size || n > size - offset) return false;
        std::memcpy(out, data + offset, n);
        return true;
    });
    return 0;
}
