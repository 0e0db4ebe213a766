// SPDX-License-Identifier: MIT
#include "shell/messaging/undelivereddialog.h"

#include "peer/sendrun.h"
#include "platform/qt/dialogbuttons.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace dm::messaging {

// Shows the failure lines unselectable, with an optional later button; m_later records whether
// that button ended the dialog.
UndeliveredDialog::UndeliveredDialog(const QStringList& lines, bool offerLater, QWidget* parent)
    : QDialog(parent), m_list(new QListWidget(this)) {
    setWindowTitle(QString::fromUtf8(peer::sendtext::kUndeliveredTitle));
    auto* header = new QLabel(QString::fromUtf8(peer::sendtext::kUndeliveredHeader), this);
    m_list->addItems(lines); // list items are plain text
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // "나중에 보내기(&L)" on the left, away from "확인" (the default) on the right.
    auto* buttons = new QHBoxLayout;
    if (offerLater) {
        m_laterButton = new QPushButton(QStringLiteral("나중에 보내기(&L)"), this);
        // Not auto-default, so Enter still goes to the OK button.
        m_laterButton->setAutoDefault(false);
        m_laterButton->setToolTip(QStringLiteral("받는 사람의 컴퓨터가 켜지면 이 메모를 자동으로 보냅니다."));
        connect(m_laterButton, &QPushButton::clicked, this, [this] {
            // Set before accept() so it is already in place when the dialog's event loop returns.
            m_later = true;
            accept();
        });
        buttons->addWidget(m_laterButton);
    }
    buttons->addStretch(1);
    QDialogButtonBox* ok = qt::okCancelButtons(this, qt::DialogButtons::OkOnly);
    m_ok = ok->button(QDialogButtonBox::Ok);
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(420, 260);
}

} // namespace dm::messaging
