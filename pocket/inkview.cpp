// SPDX-License-Identifier: MIT
#include "pocket/inkview.h"

#include "shell/memowindow/colorref.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTouchEvent>

#include <cmath>

namespace dm::pocket {
namespace {

// Widths come from files too; a stroke is never painted wider than this.
constexpr int kMaxPaintedWidth = 64;

void paintStroke(QPainter& painter, const Stroke& stroke, QPoint origin) {
    if (stroke.points.empty()) return;
    QPen pen(memowindow::fromColorRef(stroke.colour));
    pen.setWidth(std::clamp(stroke.width, 1, kMaxPaintedWidth));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    QPolygon line;
    line.reserve(qsizetype(stroke.points.size()));
    for (const InkPoint& p : stroke.points) line << QPoint(p.x, p.y) + origin;
    if (line.size() == 1)
        painter.drawPoint(line.front());
    else
        painter.drawPolyline(line);
}

} // namespace

void paintStrokes(QPainter& painter, const std::vector<Stroke>& strokes, QPoint origin) {
    for (const Stroke& stroke : strokes) paintStroke(painter, stroke, origin);
}

InkView::InkView(PocketSession& session, QWidget* parent) : QWidget(parent), m_session(session) {
    setAttribute(Qt::WA_AcceptTouchEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void InkView::setBackground(const QColor& colour) {
    m_background = colour;
    update();
}

void InkView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPoint origin(kInset, kInset);
    painter.setClipRect(rect().adjusted(kInset, kInset, -kInset, -kInset));
    paintStrokes(painter, m_session.ink().strokes(), origin);
    if (m_stroke) paintStroke(painter, *m_stroke, origin);
}

InkPoint InkView::toDrawing(QPointF at) const {
    return {int32_t(std::lround(at.x())) - kInset, int32_t(std::lround(at.y())) - kInset};
}

void InkView::penDown(QPointF at) {
    m_stroke = m_session.beginStroke(); // none in read-only mode
    if (!m_stroke) return;
    m_stroke->points.push_back(toDrawing(at));
    update();
}

void InkView::penMove(QPointF at) {
    if (!m_stroke) return;
    const InkPoint p = toDrawing(at);
    if (!m_stroke->points.empty() && m_stroke->points.back() == p) return;
    m_stroke->points.push_back(p);
    update();
}

void InkView::penUp(QPointF at) {
    if (!m_stroke) return;
    penMove(at);
    Stroke finished = std::move(*m_stroke);
    m_stroke.reset();
    m_session.finishStroke(std::move(finished));
    update();
}

void InkView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) penDown(event->position());
}

void InkView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) penMove(event->position());
}

void InkView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) penUp(event->position());
}

bool InkView::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto* touch = static_cast<QTouchEvent*>(event);
        if (touch->points().isEmpty()) break;
        // One finger draws; the first point of the touch is the pen.
        const QEventPoint& point = touch->points().front();
        if (event->type() == QEvent::TouchBegin)
            penDown(point.position());
        else if (event->type() == QEvent::TouchUpdate)
            penMove(point.position());
        else
            penUp(point.position());
        event->accept();
        return true;
    }
    case QEvent::TouchCancel:
        m_stroke.reset(); // the system took the touch: no stroke
        update();
        return true;
    default: break;
    }
    return QWidget::event(event);
}

} // namespace dm::pocket
