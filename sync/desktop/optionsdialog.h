// SPDX-License-Identifier: MIT
// The desktop provider's options dialog ("rur 동기화 설정"). The filters themselves are edited
// in the desktop program's settings ("ActiveSync" page), so the dialog only says there is
// nothing to set here.
#pragma once

#include <QDialog>

namespace dm::syncprov {

class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    explicit OptionsDialog(QWidget* parent = nullptr);
};

// Shows the dialog modally; true for "확인".
bool runOptionsDialog(QWidget* parent);

} // namespace dm::syncprov
