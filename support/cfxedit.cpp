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

// F4 in a text field: convert the selection, or the whole text when nothing is selected, as
// one step that a single undo takes back. Read-only fields are left alone.
bool convertLineEdit(QLineEdit* line) {
    // Returning false for a read-only field lets the F4 key event go on to the field.
    if (line->isReadOnly()) return false;
    // With no selection the whole text is selected, so insert() replaces exactly the converted
    // range as one undoable step.
    if (!line->hasSelectedText()) line->selectAll();
    std::string text = line->selectedText().toStdString();
    if (CfxDoHanEngConv(text, line)) line->insert(QString::fromStdString(text));
    return true;
}

bool convertTextCursor(QTextCursor cursor, bool readOnly, QWidget* editor) {
    if (readOnly) return false;
    // The cursor is a copy, but insertText on it still edits the editor's document, again as a
    // single undo step.
    if (!cursor.hasSelection()) cursor.select(QTextCursor::Document);
    std::string text = cursor.selectedText().toStdString();
    if (CfxDoHanEngConv(text, editor)) cursor.insertText(QString::fromStdString(text));
    return true;
}

class EditBehaviour : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Installed on the application, the filter sees key presses of every widget; returning
        // true consumes F4 even when nothing changed, such as in an empty editor.
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Any modifier, such as Alt in Alt+F4, lets the key through untouched.
        if (key->key() != Qt::Key_F4 || key->modifiers() != Qt::NoModifier) return false;
        if (auto* line = qobject_cast<QLineEdit*>(watched)) return convertLineEdit(line);
        if (auto* rich = qobject_cast<QTextEdit*>(watched)) return convertTextCursor(rich->textCursor(), rich->isReadOnly(), rich);
        if (auto* plain = qobject_cast<QPlainTextEdit*>(watched))
            return convertTextCursor(plain->textCursor(), plain->isReadOnly(), plain);
        return false;
    }
};

// QPointer clears itself when the behaviour is deleted, so install and removal can test it and a
// removal followed by a new install works.
QPointer<EditBehaviour> g_behaviour;

} // namespace

bool CfxSuperClassEdit(QObject* /*instance*/, QWidget* /*window*/) {
    // A second call returns true without installing again; with no application object it returns
    // false.
    if (g_behaviour || !qApp) return bool(g_behaviour);
    g_behaviour = new EditBehaviour(qApp);
    qApp->installEventFilter(g_behaviour);
    return true;
}

void CfxSuperClassEditEnd() {
    if (!g_behaviour) return;
    // The filter is removed before deletion so the application keeps no pointer to the deleted
    // object.
    if (qApp) qApp->removeEventFilter(g_behaviour);
    delete g_behaviour;
}

void CfxCheckIMEState() {}

bool CfxIsSiblingWindow(QWidget* window, QWidget* other) {
    return window && other && window->window() == other->window();
}
