// SPDX-License-Identifier: MIT
#include "filters/backimage/resizedialog.h"

#include "platform/qt/dialogbuttons.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace dm::backimage {

// Both boxes range over 1..kMaxSide and start at the original size. Their object names let tests
// find them, and the ratio box starts checked.
ResizeDialog::ResizeDialog(QSize original, QWidget* parent) : QDialog(parent), m_original(original) {
    setWindowTitle(QString::fromUtf8("크기 조정"));
    auto spin = [this](int value, const char* name) {
        auto* box = new QSpinBox(this);
        box->setObjectName(name);
        box->setRange(1, kMaxSide);
        box->setValue(value);
        box->setSuffix(QStringLiteral(" px"));
        return box;
    };
    m_width = spin(original.width(), "Width");
    m_height = spin(original.height(), "Height");
    m_keepRatio = new QCheckBox(QString::fromUtf8("가로 세로 비율 유지"), this);
    m_keepRatio->setObjectName("KeepRatio");
    m_keepRatio->setChecked(true);
    // The connections are made after the boxes get their initial values, so building the dialog
    // never triggers follow.
    connect(m_width, &QSpinBox::valueChanged, this, [this] { follow(true); });
    connect(m_height, &QSpinBox::valueChanged, this, [this] { follow(false); });


    auto* form = new QFormLayout;
    form->addRow(QString::fromUtf8("현재 크기 :"),
                 new QLabel(QStringLiteral("%1 × %2").arg(original.width()).arg(original.height()), this));
    form->addRow(QString::fromUtf8("너비 :"), m_width);
    form->addRow(QString::fromUtf8("높이 :"), m_height);
    form->addRow(m_keepRatio);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(qt::okCancelButtons(this));
}

QSize ResizeDialog::chosenSize() const {
    return {m_width->value(), m_height->value()};
}

// m_following stops the other box's valueChanged from calling back in. An empty original is
// skipped to avoid dividing by zero. For example, with a 40x20 original, width 10 gives 10*20/40 =
// 5.
void ResizeDialog::follow(bool widthChanged) {
    if (m_following || !m_keepRatio->isChecked() || m_original.isEmpty()) return;
    m_following = true;
    if (widthChanged) {
        const double h = double(m_width->value()) * m_original.height() / m_original.width();
        // The rounded result is clamped to the boxes' own range of 1..kMaxSide.
        m_height->setValue(std::clamp(int(std::lround(h)), 1, kMaxSide));
    } else {
        const double w = double(m_height->value()) * m_original.width() / m_original.height();
        m_width->setValue(std::clamp(int(std::lround(w)), 1, kMaxSide));
    }
    m_following = false;
}

} // namespace dm::backimage
