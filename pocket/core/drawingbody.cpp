// SPDX-License-Identifier: MIT
#include "pocket/core/drawingbody.h"

#include "memo/ink/inkblock.h"
#include "sync/desktop/gzipmember.h"

#include <algorithm>
#include <iterator>

namespace dm::pocket {
namespace {

// Predicate for leaving out strokes without points, used both for the check and for the filtered
// copy.
bool hasNoPoints(const Stroke& stroke) { return stroke.points.empty(); }

} // namespace

std::string strokeData(const std::vector<Stroke>& strokes) {
    std::string data;
    // When every stroke has points, the input is serialized directly; a filtered copy is built
    // only otherwise, so the common case copies no strokes.
    if (std::none_of(strokes.begin(), strokes.end(), hasNoPoints)) {
        data = ink::serializeInkBlock(strokes);
    } else {
        std::vector<Stroke> drawn;
        std::copy_if(strokes.begin(), strokes.end(), std::back_inserter(drawn), [](const Stroke& s) { return !hasNoPoints(s); });
        data = ink::serializeInkBlock(drawn);
    }
    if (data.empty()) data.assign(4, '\0'); // the 0 word alone
    return data;
}

std::string encodeDrawingBody(const std::vector<Stroke>& strokes) {
    // A member that could not be built gives an empty string, which decodeDrawingBody reads back
    // as an empty drawing.
    return sync::makeGzipMember(strokeData(strokes)).value_or(std::string());
}

DrawingBodyStatus decodeDrawingBody(std::string_view body, std::vector<Stroke>& out) {
    out.clear();
    if (body.empty()) return DrawingBodyStatus::Ok;
    std::string inflated;
    if (sync::startsWithGzipMagic(body)) {
        if (sync::gunzipMembers(body, inflated) != sync::GunzipStatus::Ok) return DrawingBodyStatus::BadCompression;
        // body now views `inflated`, which lives until the function returns, so the parse below
        // reads the inflated bytes.
        body = inflated;
    }
    if (!ink::parseInkBlock(body, out).ok) {
        // Cleared so that a failed parse never hands back part of a drawing.
        out.clear();
        return DrawingBodyStatus::BadStrokes;
    }
    return DrawingBodyStatus::Ok;
}

} // namespace dm::pocket
