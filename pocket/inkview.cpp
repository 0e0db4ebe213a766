// SPDX-License-Identifier: MIT
#include "pocket/inkview.h"

#include "shell/inkview/inkview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTouchEvent>

#include <cmath>

namespace dm::pocket {

// Touch events are only delivered when WA_AcceptTouchEvents is set. WA_OpaquePaintEvent is allowed
// because paintEvent fills the whole rectangle itself.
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
    // Strokes are in drawing coordinates: clipping to the inset area and translating by kInset
    // maps point (0, 0) to the area's top-left corner. Finished strokes are painted first and the
    // one being drawn on top.
    const QRect area = rect().adjusted(kInset, kInset, -kInset, -kInset);
    painter.setClipRect(area);
    painter.translate(kInset, kInset);
    const QRectF drawing(QPointF(0, 0), area.size());
    inkview::InkView::paintStrokes(painter, m_session.ink().strokes(), drawing);
    inkview::InkView::paintStrokes(painter, m_stroke, drawing);
}

InkPoint InkView::toDrawing(QPointF at) const {
    // Rounds to whole pixels and removes the inset: a pen at (10.6, 3.2) becomes drawing point (9,
    // 1).
    return {int32_t(std::lround(at.x())) - kInset, int32_t(std::lround(at.y())) - kInset};
}

void InkView::penDown(QPointF at) {
    // Any leftover stroke is dropped first, so a pen-down always starts fresh.
    m_stroke.clear();
    std::optional<Stroke> stroke = m_session.beginStroke(); // none in read-only mode
    if (!stroke) return;
    stroke->points.push_back(toDrawing(at));
    m_stroke.push_back(std::move(*stroke));
    update();
}

void InkView::penMove(QPointF at) {
    if (m_stroke.empty()) return;
    std::vector<InkPoint>& points = m_stroke.front().points;
    const InkPoint p = toDrawing(at);
    // Motion that rounds to the same point as the last one adds nothing, so a stroke holds no
    // repeated neighbours.
    if (!points.empty() && points.back() == p) return;
    points.push_back(p);
    update();
}

void InkView::penUp(QPointF at) {
    if (m_stroke.empty()) return;
    // The release position is added as the last point before the stroke goes to the session, and
    // only if the stroke is not empty.
    penMove(at);
    Stroke finished = std::move(m_stroke.front());
    m_stroke.clear();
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
        // An event with no touch points is passed on to QWidget::event.
        if (touch->points().isEmpty()) break;
        // One finger draws; the first point of the touch is the pen.
        const QEventPoint& point = touch->points().front();
        if (event->type() == QEvent::TouchBegin)
            penDown(point.position());
        else if (event->type() == QEvent::TouchUpdate)
            penMove(point.position());
        else
            penUp(point.position());
        // The touch is accepted and marked handled even when the session refused the stroke.
        event->accept();
        return true;
    }
    case QEvent::TouchCancel:
        m_stroke.clear(); // the system took the touch: no stroke
        update();
        return true;
    default: break;
    }
    return QWidget::event(event);
}

} // namespace dm::pocket
