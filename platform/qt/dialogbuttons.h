// SPDX-License-Identifier: MIT
// The "확인"/"취소" button box every dialog of ours ends with. Korean desktops name these
// buttons so whether or not Qt's own translations are installed, so the texts are set here and
// not left to the translator.
//
// Its own small static library (dialogbuttons, Qt Widgets alone): the shared libraries that show
// a dialog (the sync provider, the picture plug-ins) link it without the rest of platformqt, and
// it keeps nothing of theirs visible.
#pragma once

#include <QDialogButtonBox>

class QDialog;

namespace dm::qt {

enum class DialogButtons { OkCancel, OkOnly };

// A button box owned by `dialog` with "확인" (QDialogButtonBox::Ok, the default button) and,
// unless OkOnly, "취소" (QDialogButtonBox::Cancel). "확인" calls the dialog's accept() and
// "취소" its reject(); both are virtual, so a dialog that checks its fields in accept() keeps
// doing so. The caller places the box in its layout.
QDialogButtonBox* okCancelButtons(QDialog* dialog, DialogButtons buttons = DialogButtons::OkCancel);

} // namespace dm::qt
