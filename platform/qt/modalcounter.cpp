// SPDX-License-Identifier: MIT
#include "platform/qt/modalcounter.h"

#include "platform/prompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>

#include <vector>

namespace dm::qt {
namespace {
int g_modal = 0; // the UI thread is the only user
int g_menuLoops = 0;
bool g_leaving = false;
}

int ModalCounter::count() { return g_modal; }
void ModalCounter::raise() { ++g_modal; }
void ModalCounter::lower() {
    if (g_modal > 0) --g_modal;
}

bool modalLoopsOpen() { return g_modal > 0 || g_menuLoops > 0; }

MenuLoopScope::MenuLoopScope() { ++g_menuLoops; }
MenuLoopScope::~MenuLoopScope() { --g_menuLoops; }

void leaveModalLoops() {
    g_leaving = true;
    // Each close may end a loop and let its caller run on: keep guarded pointers only.
    while (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        if (QApplication::activePopupWidget() == popup) break; // refused to close: try again later
    }
    std::vector<QPointer<QDialog>> dialogs;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible() && dialog->isModal())
            dialogs.emplace_back(dialog);
    for (const QPointer<QDialog>& dialog : dialogs) {
        if (!dialog || !dialog->isVisible()) continue;
        auto* box = qobject_cast<QMessageBox*>(dialog.data());
        if (QAbstractButton* cancel = box ? box->escapeButton() : nullptr) cancel->click();
        else dialog->reject();
    }
}

bool leavingModalLoops() { return g_leaving; }
void stopLeavingModalLoops() { g_leaving = false; }

bool refuseFurtherDialog() {
    if (ModalCounter::count() == 0) return false;
    showError(kDialogAlreadyOpenText);
    return true;
}

} // namespace dm::qt
