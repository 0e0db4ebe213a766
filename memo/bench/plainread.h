// SPDX-License-Identifier: MIT
// The yardstick of the memo benchmarks: reading every memo file of a folder plainly, bytes only.
#pragma once

#include "platform/fileutil.h"
#include "platform/inputfile.h"

#include <filesystem>
#include <string>

namespace dm::memo::bench {

// Reads the bytes of every DR*.DRD file in `dir`; returns how many bytes there were.
inline size_t readMemoFilesPlainly(const std::filesystem::path& dir) {
    size_t total = 0;
    for (const std::string& name : listMatchingFiles(dir, "DR*.DRD")) {
        std::string bytes;
        readWholeFile(dir / name, bytes);
        total += bytes.size();
    }
    return total;
}

} // namespace dm::memo::bench
