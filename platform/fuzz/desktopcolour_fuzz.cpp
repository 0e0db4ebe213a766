// SPDX-License-Identifier: MIT
// Desktop settings text of any shape: reading a colour never fails, and a colour found reads the
// same when written back in the form it came in.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/desktopcolour.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto rgb = dm::plasmaWallpaperColour(text)) {
        const std::string again = "[a][Wallpaper][General]\nColor=" + std::to_string(rgb->r) + "," +
                                  std::to_string(rgb->g) + "," + std::to_string(rgb->b);
        if (dm::plasmaWallpaperColour(again) != rgb) std::abort();
    }
    if (const auto rgb = dm::hexColour(text)) {
        char again[8];
        std::snprintf(again, sizeof again, "#%02x%02x%02x", rgb->r, rgb->g, rgb->b);
        if (dm::hexColour(again) != rgb) std::abort();
    }
    return 0;
}
