// SPDX-License-Identifier: MIT
// A drawing's body in its device memo file: the serialised strokes (inkmodel.h) in one gzip
// member (gzipcodec.h).
#pragma once

#include "pocket/core/inkmodel.h"

#include <string>
#include <string_view>
#include <vector>

namespace dm::pocket {

// The body for `strokes`; a drawing without strokes gives the member of the single 0 word.
// Empty only when zlib has no working memory.
std::string encodeDrawingBody(const std::vector<Stroke>& strokes);

enum class DrawingBodyStatus {
    Ok,
    BadCompression, // a gzip member that cannot be inflated, or its check values differ
    BadStrokes,     // the stroke data is damaged (parseStrokes)
};

// Reads a body as the programs on both sides write it: empty (a desktop drawing without ink
// arrives so) is an empty drawing; a body beginning with the gzip magic is inflated; any other
// body is taken as the stroke data itself, as the desktop does with such bodies. On failure
// `out` is empty.
DrawingBodyStatus decodeDrawingBody(std::string_view body, std::vector<Stroke>& out);

} // namespace dm::pocket
