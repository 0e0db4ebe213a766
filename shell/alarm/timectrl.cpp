// SPDX-License-Identifier: MIT
#include "shell/alarm/timectrl.h"

// Hours and minutes show zero-padded; wrapping lets arrows roll a section past its end back to its
// start.
TivraCalTimeCtrl::TivraCalTimeCtrl(QWidget* parent) : QTimeEdit(parent) {
    setObjectName(QStringLiteral("TivraCalTimeCtrl"));
    setDisplayFormat(QStringLiteral("HH시 mm분"));
    setAccessibleName(QStringLiteral("시간"));
    setWrapping(true);
}
