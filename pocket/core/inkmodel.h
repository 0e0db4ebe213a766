// SPDX-License-Identifier: MIT
// The content of a handheld drawing: pen strokes in drawing order plus the strokes taken back by
// "그리기 취소" (the redo list), and the stroke list's byte form inside a drawing body. The byte
// form is the one desktop ink memos use, so drawings travel both ways unchanged:
//   per stroke with at least one point: i32 width, u32 colour (COLORREF 0x00BBGGRR), i32 count N,
//   then N pairs (i32 x, i32 y); after the last stroke a single 0 word.
// Points are pixels relative to the drawing area's top-left corner.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dm::pocket {

struct InkPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const InkPoint&) const = default;
};

struct Stroke {
    int32_t width = 2;
    uint32_t colour = 0; // COLORREF: red in the low byte
    std::vector<InkPoint> points;
    bool operator==(const Stroke&) const = default;
};

// Pen choices of the drawing toolbar.
inline constexpr int kMinPenWidth = 1;
inline constexpr int kMaxPenWidth = 5;
inline constexpr int kDefaultPenWidth = 2;
inline constexpr int kPenColourCount = 16; // fixed colours 0..15
inline constexpr int kRandomPenColour = 16; // a new random colour for every stroke
inline constexpr int kDefaultPenColour = 6; // black

// The fixed pen colour `index` (0..15) as a COLORREF; black for any other index.
uint32_t penColour(int index);
// A random pen colour: each of red, green and blue is `random() % 255`.
uint32_t randomPenColour(const std::function<int()>& random);

class InkModel {
public:
    const std::vector<Stroke>& strokes() const { return m_strokes; }
    const std::vector<Stroke>& redoList() const { return m_redo; }
    bool isEmpty() const { return m_strokes.empty(); }

    // Whether the drawing changed since it was loaded or last saved.
    bool isModified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }

    // A loaded drawing: the strokes replace everything, the redo list is emptied, not modified.
    void load(std::vector<Stroke> strokes);
    // A finished stroke: appended, the redo list emptied, the drawing modified. A stroke without
    // points is ignored.
    void addStroke(Stroke stroke);
    // Moves the last stroke to the front of the redo list / the first of the redo list back to
    // the end. False (and nothing changes) when the list is empty.
    bool undo();
    bool redo();
    // "모두 지우기": empties both lists and marks the drawing modified.
    void clear();

private:
    std::vector<Stroke> m_strokes;
    std::vector<Stroke> m_redo; // front = the stroke taken back last
    bool m_modified = false;
};

// The stroke list's byte form; strokes without points are left out.
std::string serialiseStrokes(const std::vector<Stroke>& strokes);

enum class StrokeParseStatus {
    Ok,
    NegativeWidth,    // a stroke with a width below 0
    NegativeCount,    // a point count below 0
    StrokePastEnd,    // a stroke's header or points run past the data
};
const char* describe(StrokeParseStatus status);

// Reads strokes up to the 0 word. Data that ends exactly after a stroke counts as ended there;
// bytes after the 0 word are ignored. Counts are checked against the bytes really present, so
// a damaged count never makes the reader allocate beyond the input. On failure `out` holds the
// strokes read before the damage.
StrokeParseStatus parseStrokes(std::string_view bytes, std::vector<Stroke>& out);

} // namespace dm::pocket
