// SPDX-License-Identifier: MIT
#include "platform/qt/dialogbuttons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

namespace dm::qt {

QDialogButtonBox* okCancelButtons(QDialog* dialog, DialogButtons buttons) {
    // Any value but OkCancel gives the Ok button alone.
    const bool cancel = buttons == DialogButtons::OkCancel;
    auto* box = new QDialogButtonBox(cancel ? QDialogButtonBox::Ok | QDialogButtonBox::Cancel : QDialogButtonBox::Ok,
                                     dialog);
    // Ok is in both button sets, so this button always exists; as the default it answers Enter.
    QPushButton* ok = box->button(QDialogButtonBox::Ok);
    ok->setText(QStringLiteral("확인"));
    ok->setDefault(true);
    if (cancel) box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("취소"));
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Parented to the dialog, the box is deleted with it.
    return box;
}

} // namespace dm::qt
