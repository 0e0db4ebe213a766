// SPDX-License-Identifier: MIT
// A drawing body from a memo file: gzip member (or plain stroke data) and the strokes in it.
// Whatever reads must write back to a body that reads as the same strokes.
#include "pocket/core/drawingbody.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<dm::pocket::Stroke> strokes;
    if (dm::pocket::decodeDrawingBody({reinterpret_cast<const char*>(data), size}, strokes) != dm::pocket::DrawingBodyStatus::Ok)
        return 0;
    std::vector<dm::pocket::Stroke> again;
    if (dm::pocket::decodeDrawingBody(dm::pocket::encodeDrawingBody(strokes), again) != dm::pocket::DrawingBodyStatus::Ok)
        std::abort();
    std::erase_if(strokes, [](const dm::pocket::Stroke& s) { return s.points.empty(); });
    if (again != strokes) std::abort();
    return 0;
}
