// SPDX-License-Identifier: MIT
#include "shell/memowindow/passworddialog.h"

#include "platform/qt/modalcounter.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace dm::memowindow {
namespace {
// Ok accepts and Cancel rejects, so exec() returns Accepted only through Ok; the box is parented
// to the dialog and goes with it.
QDialogButtonBox* okCancel(QDialog* d) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
    QObject::connect(buttons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return buttons;
}
} // namespace

std::optional<std::string> askPassword(QWidget* owner) {
    QDialog d(owner);
    d.setWindowTitle(QStringLiteral("암호 확인"));
    auto* layout = new QVBoxLayout(&d);
    layout->addWidget(new QLabel(QStringLiteral("암호가 필요한 메모입니다. "), &d));
    auto* form = new QFormLayout;
    auto* edit = new QLineEdit(&d);
    edit->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("암호 "), edit);
    layout->addLayout(form);
    layout->addWidget(okCancel(&d));
    // Holds the modal-dialog counter raised for as long as exec() runs; the scope ends on either
    // return below.
    qt::ModalScope modal;
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    // An empty entry accepted with Ok gives an empty string, not nullopt; toStdString() yields
    // UTF-8.
    return edit->text().toStdString();
}

std::optional<int> askAlpha(QWidget* owner, int alpha) {
    QDialog d(owner);
    d.setWindowTitle(QStringLiteral("투명도 변경"));
    auto* layout = new QVBoxLayout(&d);
    auto* row = new QHBoxLayout;
    auto* slider = new QSlider(Qt::Horizontal, &d);
    auto* box = new QSpinBox(&d);
    slider->setRange(10, 245);
    box->setRange(10, 245);
    // The start value is clamped into the dialog's range, e.g. 0 becomes 10 and 255 becomes 245;
    // the box then copies the slider.
    slider->setValue(std::clamp(alpha, 10, 245));
    box->setValue(slider->value());
    // The two connections keep slider and box equal; setting a value they already hold emits
    // nothing, so one change goes round once and stops.
    QObject::connect(slider, &QSlider::valueChanged, box, &QSpinBox::setValue);
    QObject::connect(box, &QSpinBox::valueChanged, slider, &QSlider::setValue);
    row->addWidget(slider, 1);
    row->addWidget(box);
    layout->addLayout(row);
    layout->addWidget(okCancel(&d));
    qt::ModalScope modal;
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    // The box always matches the slider, so the result stays within 10..245.
    return box->value();
}

} // namespace dm::memowindow
