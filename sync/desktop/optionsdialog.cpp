// SPDX-License-Identifier: MIT
#include "sync/desktop/optionsdialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace dm::syncprov {

OptionsDialog::OptionsDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("rur 동기화 설정"));
    QIcon icon = QApplication::windowIcon();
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
    text->setObjectName(QStringLiteral("noSettings"));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("확인"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("취소"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(text);
    layout->addWidget(buttons);
}

bool runOptionsDialog(QWidget* parent) {
    OptionsDialog dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace dm::syncprov
