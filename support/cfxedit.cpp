// SPDX-License-Identifier: MIT
#include "support/cfxedit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

#include "support/cfxinput.h"

namespace {

// F4 in a text field: convert the selection, or the whole text when nothing is selected.
class EditBehaviour : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_F4) return false;
        if (auto* line = qobject_cast<QLineEdit*>(watched)) {
            bool whole = !line->hasSelectedText();
            std::string text = (whole ? line->text() : line->selectedText()).toStdString();
            if (CfxDoHanEngConv(text, line)) {
                if (whole) line->setText(QString::fromStdString(text));
                else line->insert(QString::fromStdString(text));
            }
            return true;
        }
        QTextCursor cursor;
        QWidget* editor = nullptr;
        if (auto* rich = qobject_cast<QTextEdit*>(watched)) {
            cursor = rich->textCursor();
            editor = rich;
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(watched)) {
            cursor = plain->textCursor();
            editor = plain;
        } else {
            return false;
        }
        if (!cursor.hasSelection()) cursor.select(QTextCursor::Document);
        std::string text = cursor.selectedText().toStdString();
        if (CfxDoHanEngConv(text, editor)) cursor.insertText(QString::fromStdString(text));
        return true;
    }
};

QPointer<EditBehaviour> g_behaviour;

} // namespace

bool CfxSuperClassEdit(QObject* /*instance*/, QWidget* /*window*/) {
    if (g_behaviour || !qApp) return bool(g_behaviour);
    g_behaviour = new EditBehaviour(qApp);
    qApp->installEventFilter(g_behaviour);
    return true;
}

void CfxSuperClassEditEnd() {
    if (!g_behaviour) return;
    if (qApp) qApp->removeEventFilter(g_behaviour);
    delete g_behaviour;
}

void CfxCheckIMEState() {}

bool CfxIsSiblingWindow(QWidget* window, QWidget* other) {
    return window && other && window->window() == other->window();
}
