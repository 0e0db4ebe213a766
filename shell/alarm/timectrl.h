// SPDX-License-Identifier: MIT
// TivraCalTimeCtrl: the time field of the alarm dialog, the hour as "%02d시" and the minute as
// "%02d분", edited like any Qt time field (digits, arrows, the spin buttons).
#pragma once

#include <QTimeEdit>

class TivraCalTimeCtrl : public QTimeEdit {
    Q_OBJECT
public:
    explicit TivraCalTimeCtrl(QWidget* parent = nullptr);
};
