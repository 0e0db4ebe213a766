// SPDX-License-Identifier: MIT
// A drawing's body in its device memo file: the strokes in the byte form of desktop ink memos
// (memo/ink/inkblock.h) in one gzip member (sync/desktop/gzipmember.h, shared with the sync providers). Unlike a desktop ink block, the body
// of a drawing without strokes still holds the closing 0 word, and only strokes with at least one
// point are written.
#pragma once

#include "pocket/core/pen.h"

#include <string>
#include <string_view>
#include <vector>

namespace dm::pocket {

// The stroke data inside the member: every stroke with points, then the 0 word (alone for a
// drawing without strokes).
std::string strokeData(const std::vector<Stroke>& strokes);

// The body for `strokes`; a drawing without strokes gives the member of the single 0 word.
// Empty only when zlib has no working memory.
std::string encodeDrawingBody(const std::vector<Stroke>& strokes);

enum class DrawingBodyStatus {
    Ok,
    BadCompression, // a gzip member that cannot be inflated, or its check values differ
    BadStrokes,     // the stroke data is damaged (ink::parseInkBlock)
};

// Reads a body as the programs on both sides write it: empty (a desktop drawing without ink
// arrives so) is an empty drawing; a body beginning with the gzip magic is inflated; any other
// body is taken as the stroke data itself, as the desktop does with such bodies. On failure
// `out` is empty.
DrawingBodyStatus decodeDrawingBody(std::string_view body, std::vector<Stroke>& out);

} // namespace dm::pocket
