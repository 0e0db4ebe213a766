// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the ink block reader and the ink file reader. What a reader accepts
// must write back to the bytes it read up to the terminator, and read again to the same strokes.
#include "memo/ink/inkblock.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dm::ink;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<Stroke> strokes;
    if (parseInkBlock(bytes, strokes).ok) {
        std::string again = serializeInkBlock(strokes);
        // No strokes: an empty block or one that starts with its terminator.
        const std::string_view read = strokes.empty() ? bytes.substr(0, 4) : bytes.substr(0, again.size());
        const std::string_view expected = strokes.empty() && !bytes.empty() ? std::string_view("\0\0\0\0", 4) : again;
        if (read != expected) std::abort();
        std::vector<Stroke> back;
        if (!parseInkBlock(again, back).ok || back != strokes) std::abort();
    }
    if (parseInkFile(bytes, strokes).ok()) {
        std::vector<Stroke> back;
        if (!parseInkFile(serializeInkFile(strokes), back).ok() || back != strokes) std::abort();
    }
    return 0;
}
