// SPDX-License-Identifier: MIT
#include "sync/desktop/optionsdialog.h"

#include "platform/qt/dialogbuttons.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

namespace dm::syncprov {

// Builds an icon-and-title row above a single label saying there is nothing to set, then the
// OK/Cancel buttons. The dialog keeps no state.
OptionsDialog::OptionsDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("rur 동기화 설정"));
    QIcon icon = QApplication::windowIcon();
    // Without an application window icon, a standard drive/network icon is used both for the
    // window and, at 32×32, beside the title.
    if (icon.isNull()) icon = style()->standardIcon(QStyle::SP_DriveNetIcon);
    setWindowIcon(icon);

    auto* iconLabel = new QLabel(this);
    iconLabel->setPixmap(icon.pixmap(32, 32));
    auto* title = new QLabel(QStringLiteral("반트렐 rur"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* top = new QHBoxLayout;
    top->addWidget(iconLabel);
    top->addWidget(title, 1);

    auto* text = new QLabel(QStringLiteral("설정 사항이 현재 없습니다."), this);
    // The object name lets code find this label with findChild.
    text->setObjectName(QStringLiteral("noSettings"));
    QDialogButtonBox* buttons = qt::okCancelButtons(this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(text);
    layout->addWidget(buttons);
}

bool runOptionsDialog(QWidget* parent) {
    OptionsDialog dialog(parent);
    // Only OK (Accepted) gives true; Cancel or closing the window gives false.
    return dialog.exec() == QDialog::Accepted;
}

} // namespace dm::syncprov
