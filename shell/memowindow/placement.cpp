// SPDX-License-Identifier: MIT
#include "shell/memowindow/placement.h"

#include "shell/memowindow/memowindow.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRubberBand>
#include <QScreen>
#include <QThread>

namespace dm::memowindow {

bool preferXWayland() {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

QRect memoScreen() {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(0, 0, 1024, 768);
}

Rect newMemoRect(Cascade& cascade, bool atPointer, int width, int height) {
    const QRect screen = memoScreen();
    Rect r;
    if (atPointer) {
        const QPoint p = QCursor::pos() - screen.topLeft();
        r = placeAtPointer(p.x(), p.y(), width, height, screen.width(), screen.height());
    } else {
        r = cascade.next(screen.width(), screen.height(), width, height);
    }
    r.left += screen.left();
    r.top += screen.top();
    return r;
}

void placeMemo(MemoWindow& window, const Rect& r, bool animate) {
    const QRect target(r.left, r.top, r.width, r.height);
    if (animate && QGuiApplication::platformName() != QLatin1String("offscreen")) {
        // About a fifth of a second: a rectangle grows from the pointer to the memo's place.
        QRubberBand band(QRubberBand::Rectangle);
        const QPoint from = QCursor::pos();
        constexpr int kSteps = 10;
        for (int i = 1; i <= kSteps; ++i) {
            const QPoint tl = from + (target.topLeft() - from) * i / kSteps;
            const QPoint br = from + (target.bottomRight() - from) * i / kSteps;
            band.setGeometry(QRect(tl, br).normalized());
            band.show();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            QThread::msleep(18);
        }
    }
    window.placeAt(r);
}

} // namespace dm::memowindow
