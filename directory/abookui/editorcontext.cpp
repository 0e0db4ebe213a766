// SPDX-License-Identifier: MIT
#include "directory/abookui/editorcontext.h"

#include "netcomp/address.h"
#include "platform/qt/modalcounter.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace dm::abookui {

// Only whether a lookup succeeds matters, and the four address bytes are discarded. The dotted
// form is tried first; host-name resolution runs only when that fails.
bool EditorContext::defaultAddressUsable(const std::string& address) {
    unsigned char b1, b2, b3, b4;
    return CfxGetIPAddrByStr(address.c_str(), b1, b2, b3, b4) || CfxGetHostAddress(address.c_str(), b1, b2, b3, b4);
}

// Any nonzero result counts as the same machine.
bool EditorContext::defaultSameAddress(const std::string& first, const std::string& second) {
    return CfxIsSameIpAddress(first.c_str(), second.c_str()) != 0;
}

QString EditorContext::defaultChooseFolder(QWidget* parent, const QString& prompt) {
    return QFileDialog::getExistingDirectory(parent, prompt);
}

// The counting scope lasts until exec returns, so the dialog counts as open for exactly as long as
// it runs.
int EditorContext::defaultExec(QDialog& dialog) {
    qt::ModalScope counted; // an open dialog for the program's one-dialog-at-a-time rule
    return dialog.exec();
}

// The loop also disables the button box's own buttons. OK is then hidden and Cancel is re-enabled,
// renamed and made the default, so Cancel is the one working button. Without a button box, every
// button stays disabled.
void showDialogReadOnly(QDialog& dialog) {
    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>()) edit->setReadOnly(true);
    for (QListWidget* list : dialog.findChildren<QListWidget*>()) list->setEnabled(false);
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) button->setEnabled(false);
    auto* box = dialog.findChild<QDialogButtonBox*>();
    if (!box) return;
    if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) ok->hide();
    if (QPushButton* cancel = box->button(QDialogButtonBox::Cancel)) {
        cancel->setText(QStringLiteral("닫기"));
        cancel->setEnabled(true);
        cancel->setDefault(true);
    }
}

} // namespace dm::abookui
