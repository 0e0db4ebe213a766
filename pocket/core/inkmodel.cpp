// SPDX-License-Identifier: MIT
#include "pocket/core/inkmodel.h"

#include "platform/le.h"

#include <array>

namespace dm::pocket {
namespace {

// red, green, yellow, blue, magenta, cyan, black, dark red, dark green, olive, navy, purple,
// teal, grey, silver, white
constexpr std::array<uint32_t, kPenColourCount> kPenColours = {
    0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0x000000, 0x000080,
    0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080, 0xC0C0C0, 0xFFFFFF,
};

// A stroke header is three 32-bit words (width, colour, count), and each point takes two.
constexpr size_t kStrokeHeaderSize = 12;
constexpr size_t kPointSize = 8;

} // namespace

// Indices outside 0..15, kRandomPenColour included, give 0, which is black as a COLORREF.
uint32_t penColour(int index) { return index >= 0 && index < kPenColourCount ? kPenColours[size_t(index)] : 0; }

uint32_t randomPenColour(const std::function<int()>& random) {
    auto part = [&] { return uint32_t(unsigned(random()) % 255u); };
    const uint32_t red = part(), green = part(), blue = part();
    // Packed as a COLORREF with red in the low byte and blue in bits 16 to 23; the unsigned
    // conversion keeps a negative random() from giving a negative part.
    return red | (green << 8) | (blue << 16);
}

void InkModel::load(std::vector<Stroke> strokes) {
    m_strokes = std::move(strokes);
    m_redo.clear();
    m_modified = false;
}

void InkModel::addStroke(Stroke stroke) {
    if (stroke.points.empty()) return;
    m_strokes.push_back(std::move(stroke));
    // A new stroke drops the redo list, so redo never puts a stroke after one drawn later.
    m_redo.clear();
    m_modified = true;
}

bool InkModel::undo() {
    if (m_strokes.empty()) return false;
    // Inserting at the front keeps the stroke undone last at the front, so redo brings strokes
    // back in the reverse order of undoing.
    m_redo.insert(m_redo.begin(), std::move(m_strokes.back()));
    m_strokes.pop_back();
    m_modified = true;
    return true;
}

bool InkModel::redo() {
    if (m_redo.empty()) return false;
    m_strokes.push_back(std::move(m_redo.front()));
    m_redo.erase(m_redo.begin());
    m_modified = true;
    return true;
}

void InkModel::clear() {
    m_strokes.clear();
    m_redo.clear();
    m_modified = true;
}

std::string serialiseStrokes(const std::vector<Stroke>& strokes) {
    // Starts at 4 for the closing 0 word; a stroke with 3 points adds 12 + 8*3 = 36 bytes, so the
    // buffer is reserved only once.
    size_t size = 4;
    for (const Stroke& s : strokes)
        if (!s.points.empty()) size += kStrokeHeaderSize + kPointSize * s.points.size();
    std::string out;
    out.reserve(size);
    for (const Stroke& s : strokes) {
        if (s.points.empty()) continue;
        // Width and coordinates are written as their two's-complement bit patterns through the
        // uint32_t casts.
        le::appendU32(out, uint32_t(s.width));
        le::appendU32(out, s.colour);
        le::appendU32(out, uint32_t(s.points.size()));
        for (const InkPoint& p : s.points) {
            le::appendU32(out, uint32_t(p.x));
            le::appendU32(out, uint32_t(p.y));
        }
    }
    le::appendU32(out, 0);
    return out;
}

const char* describe(StrokeParseStatus status) {
    switch (status) {
    case StrokeParseStatus::Ok: return "ok";
    case StrokeParseStatus::NegativeWidth: return "a stroke has a negative width";
    case StrokeParseStatus::NegativeCount: return "a stroke has a negative point count";
    case StrokeParseStatus::StrokePastEnd: return "a stroke runs past the end of the data";
    }
    return "unknown";
}

StrokeParseStatus parseStrokes(std::string_view bytes, std::vector<Stroke>& out) {
    out.clear();
    le::ByteReader in(bytes);
    while (!in.atEnd()) {
        int32_t width = 0;
        if (!in.readI32(width)) return StrokeParseStatus::StrokePastEnd;
        // A zero width is read as the closing word, so reading stops there and any later bytes are
        // ignored.
        if (width == 0) break;
        if (width < 0) return StrokeParseStatus::NegativeWidth;
        Stroke stroke;
        stroke.width = width;
        int32_t count = 0;
        if (!in.readU32(stroke.colour) || !in.readI32(count)) return StrokeParseStatus::StrokePastEnd;
        if (count < 0) return StrokeParseStatus::NegativeCount;
        // Dividing the remaining bytes rather than multiplying the count cannot overflow; count 3
        // needs 24 bytes left, and a count of 2^31-1 with 100 bytes left is refused before resize.
        if (size_t(count) > in.remaining() / kPointSize) return StrokeParseStatus::StrokePastEnd;
        stroke.points.resize(size_t(count));
        for (InkPoint& p : stroke.points) {
            // These reads cannot run short, because the check above ensured 8 bytes per point.
            in.readI32(p.x);
            in.readI32(p.y);
        }
        out.push_back(std::move(stroke));
    }
    return StrokeParseStatus::Ok;
}

} // namespace dm::pocket
