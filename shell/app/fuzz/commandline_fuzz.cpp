// SPDX-License-Identifier: MIT
// Arguments separated by NUL bytes, as the kernel hands them over.
#include "shell/app/commandline.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) args.emplace_back();
        else args.back() += static_cast<char>(data[i]);
    }
    const dm::app::CommandLine line = dm::app::parseCommandLine(args);
    if (line.port < 0 || line.port > 65535) std::abort();
    dm::app::portFromSwitchText(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
