// SPDX-License-Identifier: MIT
#include "memo/ink/stroke.h"

#include <gtest/gtest.h>

using namespace dm::ink;

namespace {

// A picture of three strokes whose widths tell them apart.
Picture threeStrokes() {
    Picture p;
    for (int32_t w = 1; w <= 3; ++w) {
        p.beginStroke(w, 0, {w, w});
        p.extendStroke({w + 1, w + 1});
    }
    p.setModified(false);
    return p;
}

std::vector<int32_t> widths(const std::vector<Stroke>& strokes) {
    std::vector<int32_t> out;
    for (const Stroke& s : strokes)
        out.push_back(s.width);
    return out;
}

} // namespace

TEST(Picture, DrawingAppendsTheStrokeAtOnceAndItsPointsInOrder) {
    Picture p;
    EXPECT_FALSE(p.hasContent());
    p.beginStroke(2, 0xFF, {10, 20});
    EXPECT_TRUE(p.hasContent());
    EXPECT_TRUE(p.isModified());
    p.extendStroke({11, 22});
    p.extendStroke({13, 25});
    ASSERT_EQ(p.strokes().size(), 1u);
    EXPECT_EQ(p.strokes()[0], (Stroke{2, 0xFF, {{10, 20}, {11, 22}, {13, 25}}}));

    Picture empty;
    empty.extendStroke({1, 1}); // nothing being drawn: nothing happens
    EXPECT_FALSE(empty.hasContent());
    EXPECT_FALSE(empty.isModified());
}

TEST(Picture, UndoAndRedoMoveStrokesBetweenTheLists) {
    Picture p = threeStrokes();
    EXPECT_TRUE(p.undo());
    EXPECT_TRUE(p.undo());
    EXPECT_TRUE(p.isModified());
    EXPECT_EQ(widths(p.strokes()), (std::vector<int32_t>{1}));
    EXPECT_EQ(widths(p.redoList()), (std::vector<int32_t>{2, 3})); // the last undone comes back first
    EXPECT_TRUE(p.redo());
    EXPECT_EQ(widths(p.strokes()), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(widths(p.redoList()), (std::vector<int32_t>{3}));

    p.beginStroke(5, 0, {0, 0}); // a new stroke forgets what could be redone
    EXPECT_FALSE(p.canRedo());
    EXPECT_EQ(widths(p.strokes()), (std::vector<int32_t>{1, 2, 5}));
}

TEST(Picture, UndoAndRedoOnEmptyListsChangeNothing) {
    Picture p;
    EXPECT_FALSE(p.undo());
    EXPECT_FALSE(p.redo());
    EXPECT_FALSE(p.isModified());
    Picture q = threeStrokes();
    EXPECT_FALSE(q.redo());
    EXPECT_FALSE(q.isModified());
}

TEST(Picture, ClearAndReplaceEmptyBothLists) {
    Picture p = threeStrokes();
    p.undo();
    p.setModified(false);
    p.clear();
    EXPECT_FALSE(p.hasContent());
    EXPECT_FALSE(p.canRedo());
    EXPECT_TRUE(p.isModified());

    // Loading a block (an import) replaces the strokes shown; it does not add to them.
    Picture q = threeStrokes();
    q.undo();
    q.setModified(false);
    q.replace({{4, 0x00FF00, {{1, 2}}}});
    EXPECT_EQ(widths(q.strokes()), (std::vector<int32_t>{4}));
    EXPECT_FALSE(q.canRedo());
    EXPECT_TRUE(q.isModified());
}
