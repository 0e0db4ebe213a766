// SPDX-License-Identifier: MIT
// Small builders for the settings dialogs' controls: each control is named after the value it
// edits, so the program and tests find it by that name.
#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>

#include <string>

namespace dm::settingsui {

inline QCheckBox* makeCheck(const char* text, const char* name, bool on, QWidget* parent) {
    auto* box = new QCheckBox(QString::fromUtf8(text), parent);
    box->setObjectName(name);
    box->setChecked(on);
    return box;
}

inline QLineEdit* makeField(const std::string& text, const char* name, int maxLength, QWidget* parent) {
    auto* edit = new QLineEdit(QString::fromStdString(text), parent);
    edit->setObjectName(name);
    edit->setMaxLength(maxLength);
    return edit;
}

inline QSpinBox* makeSpin(int value, int low, int high, const char* name, QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(low, high);
    spin->setValue(value);
    return spin;
}

inline std::string fieldText(const QLineEdit* edit) { return edit->text().trimmed().toStdString(); }

} // namespace dm::settingsui
