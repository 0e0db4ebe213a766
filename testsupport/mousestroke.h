// SPDX-License-Identifier: MIT
// Drawing a stroke with the mouse in a test, as a person would: press at the first point, move
// through the middle ones with the button held, release at the last.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <vector>

namespace dm::test {

inline void sendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// `viewport`: the ink view's viewport, which takes its mouse events.
inline void drawWithMouse(QWidget* viewport, const std::vector<QPoint>& path) {
    sendMouse(viewport, QEvent::MouseButtonPress, path.front(), Qt::LeftButton, Qt::LeftButton);
    for (size_t i = 1; i + 1 < path.size(); ++i)
        sendMouse(viewport, QEvent::MouseMove, path[i], Qt::NoButton, Qt::LeftButton);
    sendMouse(viewport, QEvent::MouseButtonRelease, path.back(), Qt::LeftButton, Qt::NoButton);
}

} // namespace dm::test
