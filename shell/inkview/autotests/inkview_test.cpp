// SPDX-License-Identifier: MIT
#include "shell/inkview/inkview.h"

#include "memo/ink/inkblock.h"
#include "platform/prompter.h"
#include "platform/qt/colorref.h"
#include "testsupport/mousestroke.h"
#include "testsupport/qtapp.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPointingDevice>
#include <QScrollBar>
#include <QTabletEvent>
#include <QTest>

#include <climits>
#include <gtest/gtest.h>

using namespace dm;
using namespace dm::inkview;
using ink::InkPoint;
using ink::Stroke;

namespace {

class InkViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The 300x200 size is smaller than the 900x600 picture of the scroll test, so scroll bars
        // appear there, and it still holds the drawing path of the huge-values test, which reaches
        // (290, 190).
        m_view.resize(300, 200);
        m_view.show();
        // Until the window is exposed, grabbing the viewport need not show real painting, and
        // beginStroke() only paints into the cache when the cache is valid.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_view));
    }

    void mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
        test::sendMouse(m_view.viewport(), type, pos, button, buttons);
    }
    void drawWithMouse(const std::vector<QPoint>& path) { test::drawWithMouse(m_view.viewport(), path); }
    // What the viewport shows now.
    QImage shown() {
        // Pending update() requests are painted first, so the grab shows every segment painted so
        // far.
        QApplication::processEvents();
        // Both this and paintedFromScratch() are RGB32, so the images and their pixels compare in
        // one format.
        return m_view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // The picture painted from scratch at the view's size, scroll position and scale.
    QImage paintedFromScratch() {
        QImage img(m_view.viewport()->size(), QImage::Format_RGB32);
        img.fill(m_view.background());
        QPainter p(&img);
        // Clipped to the image, as renderCache() clips to the viewport rectangle, so both paint
        // the same pixels.
        p.setClipRect(img.rect());
        // The viewport position of content (0, 0) plus scale() rebuilds the view's transform,
        // since relayout() only makes a translation or a scale with translation.
        const QPointF origin = m_view.toViewport({0, 0});
        p.setTransform(QTransform(m_view.scale(), 0, 0, m_view.scale(), origin.x(), origin.y()));
        // The huge area means no segment is skipped here, so a segment the view wrongly skipped
        // would show up as a difference.
        InkView::paintStrokes(p, m_view.picture().strokes(), QRectF(-1e9, -1e9, 2e9, 2e9));
        return img;
    }
    // How many pixels of what is shown differ from a repaint from scratch (0: none).
    int differencesFromScratch() {
        const QImage a = shown(), b = paintedFromScratch();
        // -1 for unequal sizes keeps that case apart from 0 and from any count of pixels.
        if (a.size() != b.size()) return -1;
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                n += a.pixel(x, y) != b.pixel(x, y);
        return n;
    }
    std::vector<Stroke> strokes() const { return m_view.picture().strokes(); }

    // Declared before m_view, so it is initialised first: a QApplication has to exist before any
    // widget is made.
    QApplication& m_app = test::qtApp(); // before any widget
    InkView m_view;
    // The scripted prompter answers the view's questions with queued answers and records each
    // prompt, as the clearing test checks.
    ScriptedPrompter m_prompter;
    ScopedPrompter m_scoped{m_prompter};
};

} // namespace

TEST_F(InkViewTest, AMouseStrokeOfThreePointsIsAFortyByteBlock) {
    int changes = 0;
    // Only beginStroke() emits pictureChanged while drawing; extending and ending a stroke emit
    // nothing, so one stroke counts as one change.
    QObject::connect(&m_view, &InkView::pictureChanged, [&] { ++changes; });
    m_view.setPenColourIndex(0); // red
    drawWithMouse({{10, 20}, {11, 22}, {13, 25}});
    ASSERT_EQ(strokes().size(), 1u);
    EXPECT_EQ(strokes()[0], (Stroke{2, 0x0000FF, {{10, 20}, {11, 22}, {13, 25}}}));
    // 40 is the serialized size of this one three-point stroke.
    EXPECT_EQ(m_view.block().size(), 40u);
    EXPECT_TRUE(m_view.isModified());
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(m_view.isDrawing());

    // A move that lands on the last point adds nothing; the release always adds its point.
    drawWithMouse({{50, 50}, {50, 50}, {50, 50}});
    // Trace: the press adds (50, 50); both moves land on it and are dropped because extendStroke()
    // runs with always false; the release runs it with always true, which adds the duplicate, so
    // there are two points.
    EXPECT_EQ(strokes()[1].points, (std::vector<InkPoint>{{50, 50}, {50, 50}}));
}

TEST_F(InkViewTest, WhatIsShownAfterDrawingIsWhatAFreshRepaintShows) {
    m_view.setBackground(QColor(0x99, 0xff, 0xff));
    m_view.setPenWidth(5);
    drawWithMouse({{20, 20}, {60, 80}, {100, 30}, {140, 90}, {180, 20}});
    m_view.setPenWidth(1);
    m_view.setPenColourIndex(3);
    drawWithMouse({{10, 60}, {200, 60}, {250, 150}});
    m_view.setPenWidth(3);
    // The press paints a dot, and the release adds the same point again, which draws a zero-length
    // line.
    drawWithMouse({{150, 150}, {150, 150}}); // a dot
    QImage incremental = shown();
    // Something was drawn, in the pen's colour, on the memo's colour.
    EXPECT_EQ(incremental.pixelColor(5, 5), QColor(0x99, 0xff, 0xff));
    // pointF() adds 0.5, so a one-pixel line at y = 60 is centred on row 60 and covers exactly
    // that row, leaving row 59 in the background colour.
    EXPECT_EQ(incremental.pixelColor(100, 60), QColor(qt::fromColorRef(ink::kPenColours[3]))); // one pixel wide
    EXPECT_EQ(incremental.pixelColor(100, 59), QColor(0x99, 0xff, 0xff));
    EXPECT_EQ(incremental.pixelColor(150, 150), QColor(qt::fromColorRef(ink::kPenColours[3])));
    // The view paints one segment at a time into its cache, and this must match a repaint of all
    // strokes from scratch.
    EXPECT_EQ(differencesFromScratch(), 0);

    // update() leaves the cache valid, so this repaint copies from the cache instead of rendering
    // again.
    m_view.viewport()->update(); // and a full repaint from the cache agrees
    EXPECT_EQ(shown(), incremental);
}

TEST_F(InkViewTest, UndoRedoAndANewStrokeFollowTheLists) {
    for (int y : {10, 20, 30})
        drawWithMouse({{10, y}, {50, y}});
    // Cleared first, so the following check shows that undo by itself marks the picture modified.
    m_view.setModified(false);
    QTest::keyClick(&m_view, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(&m_view, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(strokes().size(), 1u);
    EXPECT_TRUE(m_view.isModified());
    // Ctrl+Shift+Z is matched explicitly in keyPressEvent. It brings back the last undone stroke,
    // the one at y = 20.
    QTest::keyClick(&m_view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(strokes().size(), 2u);
    EXPECT_EQ(strokes()[1].points.front(), (InkPoint{10, 20}));
    EXPECT_EQ(differencesFromScratch(), 0);

    // A new stroke empties the redo list, so redo() then returns false.
    drawWithMouse({{5, 90}, {9, 90}});
    EXPECT_FALSE(m_view.picture().canRedo());
    EXPECT_FALSE(m_view.redo());
}

TEST_F(InkViewTest, ClearingAsksFirstUnlessThePictureIsEmpty) {
    drawWithMouse({{10, 10}, {40, 40}});
    m_view.undo();
    drawWithMouse({{10, 10}, {40, 40}});
    // With a No answer, clearPicture() returns false and the stroke stays.
    m_prompter.queueAnswer(PromptAnswer::No);
    EXPECT_FALSE(m_view.clearPicture());
    EXPECT_EQ(m_prompter.texts(), std::vector<std::string>{"그림의 내용을 지우시겠습니까?"});
    EXPECT_EQ(m_prompter.prompts().back().buttons, PromptButtons::YesNo);
    EXPECT_EQ(strokes().size(), 1u);

    m_prompter.queueAnswer(PromptAnswer::Yes);
    // Cleared first, so the check after clearing shows that clearing itself marks the picture
    // modified.
    m_view.setModified(false);
    EXPECT_TRUE(m_view.clearPicture());
    EXPECT_FALSE(m_view.hasContent());
    EXPECT_FALSE(m_view.picture().canRedo());
    EXPECT_TRUE(m_view.isModified());
    EXPECT_EQ(differencesFromScratch(), 0);

    // The picture is empty now, so clearPicture() skips the question; clearing the record makes
    // any prompt visible.
    m_prompter.clear();
    EXPECT_TRUE(m_view.clearPicture()); // nothing to lose: no question
    EXPECT_TRUE(m_prompter.prompts().empty());
}

TEST_F(InkViewTest, LoadingFromTheMemoFileIsCleanAndAnImportReplacesTheStrokes) {
    const std::vector<Stroke> fromFile = {{3, 0x008000, {{5, 5}, {100, 100}}}};
    // With markModified false, loadBlock() replaces the strokes directly and resets the modified
    // flag, without going through replaceStrokes().
    ASSERT_TRUE(m_view.loadBlock(ink::serializeInkBlock(fromFile), false));
    EXPECT_EQ(strokes(), fromFile);
    EXPECT_FALSE(m_view.isModified());

    int changes = 0;
    QObject::connect(&m_view, &InkView::pictureChanged, [&] { ++changes; });
    const std::vector<Stroke> imported = {{1, 0xFF0000, {{1, 1}, {2, 2}}}, {2, 0, {{7, 7}}}};
    // With markModified true, loading goes through replaceStrokes(), which emits pictureChanged
    // once.
    ASSERT_TRUE(m_view.loadBlock(ink::serializeInkBlock(imported), true));
    EXPECT_EQ(strokes(), imported); // replaced, not added to
    EXPECT_TRUE(m_view.isModified());
    EXPECT_EQ(changes, 1);

    std::string problem;
    // The parse fails before anything is replaced: the problem is reported and the strokes stay
    // the imported ones.
    EXPECT_FALSE(m_view.loadBlock(std::string("\x02\0\0\0", 4), true, &problem));
    EXPECT_FALSE(problem.empty());
    EXPECT_EQ(strokes(), imported);
    // An empty block parses as a picture without strokes.
    EXPECT_TRUE(m_view.loadBlock("", false)); // an empty picture
    EXPECT_FALSE(m_view.hasContent());
}

TEST_F(InkViewTest, ScrolledAndReducedViewsDrawInPictureCoordinates) {
    // A picture wider and taller than the view: scroll bars reach its far corner.
    ASSERT_TRUE(m_view.loadBlock(ink::serializeInkBlock(std::vector<Stroke>{{2, 0, {{0, 0}, {900, 600}}}}), false));
    QApplication::processEvents();
    EXPECT_GT(m_view.horizontalScrollBar()->maximum(), 0);
    m_view.horizontalScrollBar()->setValue(100);
    m_view.verticalScrollBar()->setValue(40);
    drawWithMouse({{10, 10}, {20, 10}});
    // Scrolled by (100, 40), the viewport point (10, 10) maps back to the content point (110, 50).
    EXPECT_EQ(strokes().back().points.front(), (InkPoint{110, 50}));
    EXPECT_EQ(differencesFromScratch(), 0);

    m_view.setViewMode(InkView::ViewMode::Reduced);
    QApplication::processEvents();
    // In the reduced view, s = min(1, width / 901.5, height / 601.5) with the viewport's size,
    // because the fitted rectangle runs from (0, 0) to the far corner of the strokes.
    const double s = m_view.scale();
    EXPECT_LT(s, 1.0);
    // The 0.01 allows for rounding at the far corner of the picture.
    EXPECT_LE(m_view.toViewport({901, 601}).x(), m_view.viewport()->width() + 0.01); // all of it in sight
    EXPECT_LE(m_view.toViewport({901, 601}).y(), m_view.viewport()->height() + 0.01);
    drawWithMouse({{50, 50}, {60, 50}});
    const InkPoint start = strokes().back().points.front();
    // The fitted rectangle starts at (0, 0), so there is no offset and content = viewport / s.
    // toContent() rounds this to whole units, hence a tolerance of 1.
    EXPECT_NEAR(start.x, 50 / s, 1.0);
    EXPECT_NEAR(start.y, 50 / s, 1.0);
    EXPECT_EQ(differencesFromScratch(), 0);

    m_view.setViewMode(InkView::ViewMode::Normal);
    EXPECT_EQ(m_view.scale(), 1.0);
}

TEST_F(InkViewTest, TheMenuSetsWidthAndColourAndShowsTheCurrentOnes) {
    std::unique_ptr<QMenu> menu(m_view.createMenu(&m_view));
    // The first two entries of the menu are the submenus for pen width and for colour.
    QMenu* widths = menu->actions().at(0)->menu();
    QMenu* colours = menu->actions().at(1)->menu();
    ASSERT_EQ(widths->actions().size(), 5);
    ASSERT_EQ(colours->actions().size(), 16);
    // The width entries run from kMinPenWidth upward, so entry 1 is width 2 and entry 4 is width
    // 5.
    EXPECT_TRUE(widths->actions().at(1)->isChecked());  // width 2 to start with
    EXPECT_TRUE(colours->actions().at(6)->isChecked()); // black
    widths->actions().at(4)->trigger();
    colours->actions().at(10)->trigger();
    EXPECT_EQ(m_view.penWidth(), 5);
    EXPECT_EQ(m_view.penColourIndex(), 10);

    QStringList texts;
    for (QAction* a : menu->actions())
        texts << a->text();
    EXPECT_TRUE(texts.contains("전부 지우기"));
    EXPECT_TRUE(texts.contains("보통 보기(&N)"));
    EXPECT_TRUE(texts.contains("축소 보기(&O)"));

    // When read-only, every entry other than the two view modes is disabled. The loop checks that
    // an entry is enabled exactly when its text has the word the two mode entries share.
    m_view.setReadOnly(true); // a read-only memo: only the view modes
    menu.reset(m_view.createMenu(&m_view));
    for (QAction* a : menu->actions()) {
        if (!a->isSeparator()) {
            EXPECT_EQ(a->isEnabled(), a->text().contains("보기")) << a->text().toStdString();
        }
    }
    // beginStroke() returns at once on a read-only view, so nothing is added.
    drawWithMouse({{10, 10}, {30, 30}});
    EXPECT_FALSE(m_view.hasContent());
}

TEST_F(InkViewTest, APenTabletDrawsWithoutMouseEvents) {
    QPointingDevice pen("test pen", 7, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
                        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 2);
    auto send = [&](QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QWidget* vp = m_view.viewport();
        QTabletEvent e(type, &pen, pos, vp->mapToGlobal(pos), 0.5, 0, 0, 0, 0, 0, Qt::NoModifier, button, buttons);
        QApplication::sendEvent(vp, &e);
        // Returns whether tabletEvent() accepted the event or ignored it.
        return e.isAccepted();
    };
    // toContent() rounds 30.4 and 40.6 to the point (30, 41).
    EXPECT_TRUE(send(QEvent::TabletPress, {30.4, 40.6}, Qt::LeftButton, Qt::LeftButton));
    EXPECT_TRUE(send(QEvent::TabletMove, {35, 45}, Qt::NoButton, Qt::LeftButton));
    EXPECT_TRUE(send(QEvent::TabletRelease, {40, 50}, Qt::LeftButton, Qt::NoButton));
    ASSERT_EQ(strokes().size(), 1u);
    EXPECT_EQ(strokes()[0].points, (std::vector<InkPoint>{{30, 41}, {35, 45}, {40, 50}}));
    // A press other than the left button is ignored, so it stays free for the mouse path and the
    // menu.
    EXPECT_FALSE(send(QEvent::TabletPress, {1, 1}, Qt::RightButton, Qt::RightButton)); // left for the menu
}

TEST_F(InkViewTest, AStrokeWhoseReleaseWentElsewhereEndsWhereItIs) {
    mouse(QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, {20, 20}, Qt::NoButton, Qt::LeftButton);
    // A move with no button held means the release went elsewhere. mouseMoveEvent() ends the
    // stroke without adding this point, which leaves the two points so far.
    mouse(QEvent::MouseMove, {30, 30}, Qt::NoButton, Qt::NoButton);
    EXPECT_FALSE(m_view.isDrawing());
    EXPECT_EQ(strokes().at(0).points.size(), 2u);
    EXPECT_EQ(differencesFromScratch(), 0);
}

TEST_F(InkViewTest, StrokesFromElsewhereWithHugeValuesPaint) {
    // Width INT_MAX is painted 64 wide, the colour has its high byte set, the points reach both
    // ends of int32, and the third stroke has no points.
    const std::vector<Stroke> hostile = {
        {INT_MAX, 0xFFFFFFFF, {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {0, 0}}},
        {1, 0x0000FF, {{-5, 3}, {INT_MAX, 3}}},
        {2, 0, {}},
    };
    // All of this stroke lies near INT_MIN, so in the reduced view the fitted rectangle starts
    // there and the scale becomes tiny.
    const std::vector<Stroke> farUpLeft = {{3, 0x00FF00, {{INT_MIN, INT_MIN + 1}, {INT_MIN + 5, INT_MIN}}}};
    for (const std::vector<Stroke>& picture : {hostile, farUpLeft}) {
        for (InkView::ViewMode mode : {InkView::ViewMode::Normal, InkView::ViewMode::Reduced}) {
            // The mode is set before loading, so each load lays out the new bounds in that mode.
            m_view.setViewMode(mode);
            ASSERT_TRUE(m_view.loadBlock(ink::serializeInkBlock(picture), false));
            EXPECT_FALSE(shown().isNull());
            drawWithMouse({{10, 10}, {290, 190}, {20, 150}}); // and drawing on top of it
            // loadBlock() replaces the strokes on every pass, so each pass ends with the loaded
            // strokes plus the one drawn.
            EXPECT_EQ(strokes().size(), picture.size() + 1);
            EXPECT_EQ(differencesFromScratch(), 0);
        }
    }
}
