// SPDX-License-Identifier: MIT
// pocketmemo's ink view: paints the current drawing's strokes and turns pen input (a finger or
// stylus on a touch screen, or the mouse) into strokes for the session. The drawing area is the
// view inset by 2 pixels on every side; stroke points are relative to its top-left corner.
#pragma once

#include "pocket/core/session.h"

#include <QWidget>

#include <vector>

namespace dm::pocket {

class InkView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kInset = 2;

    InkView(PocketSession& session, QWidget* parent = nullptr);
    void setBackground(const QColor& colour);
    bool isDrawing() const { return !m_stroke.empty(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void penDown(QPointF at);
    void penMove(QPointF at);
    void penUp(QPointF at);
    InkPoint toDrawing(QPointF at) const;

    PocketSession& m_session;
    QColor m_background = Qt::white;
    std::vector<Stroke> m_stroke; // the stroke being drawn, when there is one
};

} // namespace dm::pocket
