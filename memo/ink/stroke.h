// SPDX-License-Identifier: MIT
// The picture of an ink memo: pen strokes in drawing order, each a width, a colour and the points
// of one solid polyline, plus the undo and redo lists of the ink view. Plain C++: the ink view
// widget draws and edits a Picture, the memo store keeps its block (inkblock.h).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace dm::ink {

// A point in the ink view's coordinates at scroll position 0, relative to the drawing area's
// top-left corner.
struct InkPoint {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const InkPoint&, const InkPoint&) = default;
};

struct Stroke {
    int32_t width = 1;   // pixels, at least 1 (the ink view offers 1 to 5; files may hold more)
    uint32_t colour = 0; // COLORREF 0x00BBGGRR, as stored
    std::vector<InkPoint> points;
    friend bool operator==(const Stroke&, const Stroke&) = default;
};

inline constexpr int32_t kMinPenWidth = 1;
inline constexpr int32_t kMaxPenWidth = 5;
inline constexpr int32_t kDefaultPenWidth = 2;

// The pen colours the ink view offers, COLORREF by index; new views start with black (6).
inline constexpr std::array<uint32_t, 16> kPenColours = {
    0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0x000000, 0x000080,
    0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080, 0xC0C0C0, 0xFFFFFF,
};
inline constexpr int kDefaultPenColourIndex = 6;
// Their names in the pen colour pop-ups (UTF-8), the same on the desktop and the handheld.
inline constexpr std::array<const char*, 16> kPenColourNames = {
    "빨강", "초록", "노랑", "파랑", "자홍", "하늘", "검정", "밤색",
    "진초록", "올리브", "남색", "보라", "청록", "회색", "은색", "흰색",
};

// The strokes of a picture with the undo and redo lists and the modified flag. Undo moves the
// last stroke to the front of the redo list, redo moves it back; a new stroke empties the redo
// list.
class Picture {
public:
    const std::vector<Stroke>& strokes() const { return m_strokes; }
    // The strokes redo would bring back, the next one first.
    std::vector<Stroke> redoList() const { return {m_redo.rbegin(), m_redo.rend()}; }
    bool hasContent() const { return !m_strokes.empty(); }
    bool canUndo() const { return !m_strokes.empty(); }
    bool canRedo() const { return !m_redo.empty(); }

    // Starts a stroke with its first point; it joins the picture at once.
    void beginStroke(int32_t width, uint32_t colour, InkPoint first);
    // Adds a point to the last stroke (the one being drawn). Does nothing without strokes.
    void extendStroke(InkPoint point);

    bool undo(); // false (and nothing changes) when there is no stroke
    bool redo(); // false when the redo list is empty
    // Empties both lists ("전부 지우기"); the picture counts as modified.
    void clear();
    // Replaces the whole picture with `strokes` (loading a block); the redo list is emptied and
    // the picture counts as modified.
    void replace(std::vector<Stroke> strokes);

    bool isModified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }

private:
    std::vector<Stroke> m_strokes;
    std::vector<Stroke> m_redo; // back() is the front of the redo list
    bool m_modified = false;
};

} // namespace dm::ink
