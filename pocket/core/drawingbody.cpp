// SPDX-License-Identifier: MIT
#include "pocket/core/drawingbody.h"

#include "pocket/core/gzipcodec.h"

namespace dm::pocket {

std::string encodeDrawingBody(const std::vector<Stroke>& strokes) {
    return gzip::compress(serialiseStrokes(strokes)).value_or(std::string());
}

DrawingBodyStatus decodeDrawingBody(std::string_view body, std::vector<Stroke>& out) {
    out.clear();
    if (body.empty()) return DrawingBodyStatus::Ok;
    std::string inflated;
    if (gzip::hasMagic(body)) {
        std::optional<std::string> data = gzip::decompress(body);
        if (!data) return DrawingBodyStatus::BadCompression;
        inflated = std::move(*data);
        body = inflated;
    }
    if (parseStrokes(body, out) != StrokeParseStatus::Ok) {
        out.clear();
        return DrawingBodyStatus::BadStrokes;
    }
    return DrawingBodyStatus::Ok;
}

} // namespace dm::pocket
