// SPDX-License-Identifier: MIT
// The ink view: the editor of an ink memo. It shows the picture's strokes on the memo's colour,
// draws new strokes with the mouse or a pen tablet, and offers the pen width (1–5) and the 16
// pen colours, undo and redo, "전부 지우기" and the normal and reduced views through its menu.
//
// Drawing stays quick on a large memo: finished strokes are kept in a pixmap of the view, each
// new segment is painted into it and only the segment's rectangle is repainted.
#pragma once

#include "memo/ink/stroke.h"

#include <QAbstractScrollArea>
#include <QPixmap>
#include <QTransform>

#include <string>
#include <string_view>
#include <vector>

class QMenu;

namespace dm::inkview {

class InkView : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class ViewMode { Normal, Reduced };

    explicit InkView(QWidget* parent = nullptr);

    // ---- The picture -----------------------------------------------------------------------
    const ink::Picture& picture() const { return m_picture; }
    // The content-present test: the picture holds a stroke.
    bool hasContent() const { return m_picture.hasContent(); }
    // The ink block of the strokes (empty without strokes).
    std::string block() const;
    // Replaces the picture with the strokes of `block`: the redo list is emptied and the view
    // repainted. `markModified`: an import (true) or the memo's own file (false). A damaged
    // block changes nothing and returns false with `problem` set.
    bool loadBlock(std::string_view block, bool markModified, std::string* problem = nullptr);
    // Replaces the picture with `strokes` (an import) and marks it modified.
    void replaceStrokes(std::vector<ink::Stroke> strokes);
    bool isModified() const { return m_picture.isModified(); }
    void setModified(bool modified) { m_picture.setModified(modified); }

    // ---- Pen and look ----------------------------------------------------------------------
    int penWidth() const { return m_penWidth; }
    void setPenWidth(int width); // clamped to 1..5
    int penColourIndex() const { return m_penColourIndex; }
    void setPenColourIndex(int index); // 0..15; others are ignored
    QColor background() const { return m_background; }
    void setBackground(const QColor& colour);
    // How strokes in black are drawn (black unless set): a memo on a near-black fill shows them
    // in a colour that reads on it. Only the drawing changes; the strokes keep their colour.
    QColor blackShownAs() const { return m_blackShownAs; }
    void setBlackShownAs(const QColor& colour);
    ViewMode viewMode() const { return m_viewMode; }
    void setViewMode(ViewMode mode);
    // A read-only memo shows its picture and draws nothing; undo, redo and clearing are off.
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);

    // ---- Commands --------------------------------------------------------------------------
    bool undo();
    bool redo();
    // "전부 지우기": asks "그림의 내용을 지우시겠습니까?" when there is something to clear; on Yes
    // (or at once for an empty picture) empties both lists. False when the answer was No.
    bool clearPicture();
    bool isDrawing() const { return m_drawing; }

    // The view's menu, built fresh with the current checks and enabling (caller owns it).
    QMenu* createMenu(QWidget* parent);
    // Adds the view's entries to `menu` (a host's body menu).
    void addMenuActions(QMenu* menu);

    // Content coordinates (stroke points) of a point of the viewport, and back.
    ink::InkPoint toContent(QPointF viewportPos) const;
    QPointF toViewport(ink::InkPoint contentPos) const;
    // The scale of the reduced view (1 in the normal view).
    double scale() const;

    // Paints `strokes` onto `painter` as the view does (solid round-capped polylines). The
    // painter's transform maps content to the device.
    static void paintStrokes(QPainter& painter, const std::vector<ink::Stroke>& strokes, const QRectF& contentArea);

signals:
    // The picture changed: a stroke began, undo, redo, clearing or loading an import.
    void pictureChanged();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void tabletEvent(QTabletEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void beginStroke(QPointF viewportPos);
    void extendStroke(QPointF viewportPos, bool always);
    void endStroke(QPointF viewportPos);
    void abandonDrawing();  // the grab was lost: the stroke ends where it is
    void pictureReplaced(); // bounds, scroll range, transform and the whole cache
    void relayout();        // scroll range and transform from the bounds and the viewport
    void invalidateCache();
    void ensureCache();
    void renderCache(const QRect& viewportArea);
    void beginCachePainting(QPainter& painter, const ink::Stroke& stroke);
    QRect viewportRectOf(const QRectF& contentRect) const;
    QRectF contentBounds() const;
    static QRectF strokeBounds(const ink::Stroke& stroke);

    ink::Picture m_picture;
    std::vector<QRectF> m_bounds; // per stroke, its points' rectangle grown by half its width
    int m_penWidth = ink::kDefaultPenWidth;
    int m_penColourIndex = ink::kDefaultPenColourIndex;
    QColor m_background = Qt::white;
    QColor m_blackShownAs = Qt::black;
    ViewMode m_viewMode = ViewMode::Normal;
    bool m_readOnly = false;
    bool m_drawing = false;
    QTransform m_toViewport; // content to viewport; kept while a stroke is drawn
    QPixmap m_cache;         // background and strokes as the viewport shows them
    bool m_cacheValid = false;
};

} // namespace dm::inkview
