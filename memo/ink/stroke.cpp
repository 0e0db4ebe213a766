// SPDX-License-Identifier: MIT
#include "memo/ink/stroke.h"

namespace dm::ink {

// The new stroke joins the visible list at once with its one point, and the redo list is emptied,
// so a redo can never bring back a stroke after a fresh drawing has begun.
void Picture::beginStroke(int32_t width, uint32_t colour, InkPoint first) {
    m_strokes.push_back({width, colour, {first}});
    m_redo.clear();
    m_modified = true;
}

void Picture::extendStroke(InkPoint point) {
    if (m_strokes.empty()) return;
    m_strokes.back().points.push_back(point);
    m_modified = true;
}

bool Picture::undo() {
    if (m_strokes.empty()) return false;
    // m_redo's back is the front of the redo list, so undo and redo work as one stack: undoing
    // strokes A then B and redoing twice gives back B, then A, in their first order.
    m_redo.push_back(std::move(m_strokes.back()));
    m_strokes.pop_back();
    m_modified = true;
    return true;
}

bool Picture::redo() {
    if (m_redo.empty()) return false;
    m_strokes.push_back(std::move(m_redo.back()));
    m_redo.pop_back();
    m_modified = true;
    return true;
}

void Picture::clear() {
    m_strokes.clear();
    m_redo.clear();
    m_modified = true;
}

void Picture::replace(std::vector<Stroke> strokes) {
    m_strokes = std::move(strokes);
    m_redo.clear();
    m_modified = true;
}

} // namespace dm::ink
