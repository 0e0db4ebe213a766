// SPDX-License-Identifier: MIT
#include "platform/qt/dialogsontop.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace dm::qt {
namespace {

class DialogsOnTop : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Show reaches a window before it is mapped, so the window manager sees the hint from
        // the start (changing it later would need the window hidden and shown again).
        if (event->type() == QEvent::Show && watched->isWidgetType()) raiseDialog(*static_cast<QWidget*>(watched));
        return false;
    }

private:
    static void raiseDialog(QWidget& w) {
        if (!w.isWindow() || (w.windowType() != Qt::Dialog && w.windowType() != Qt::Sheet)) return;
        if (w.windowFlags() & Qt::WindowStaysOnTopHint) return;
        w.overrideWindowFlags(w.windowFlags() | Qt::WindowStaysOnTopHint);
        if (QWindow* window = w.windowHandle()) window->setFlags(w.windowFlags());
    }
};

} // namespace

void keepDialogsOnTop() {
    static DialogsOnTop* filter = nullptr;
    if (filter || !qApp) return;
    filter = new DialogsOnTop(qApp);
    qApp->installEventFilter(filter);
}

} // namespace dm::qt
