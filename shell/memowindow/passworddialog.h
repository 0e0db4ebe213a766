// SPDX-License-Identifier: MIT
// The small dialogs of the memo window: "암호 확인" (the secure state's password) and
// "투명도 변경" (the memo's opacity). Both raise the modal-dialog counter while open.
#pragma once

#include <optional>
#include <string>

class QWidget;

namespace dm::memowindow {

// The masked password entry; nullopt on Cancel. UTF-8.
std::optional<std::string> askPassword(QWidget* owner);
// The opacity dialog: a slider from 10 to 245 and an edit box; nullopt on Cancel.
std::optional<int> askAlpha(QWidget* owner, int alpha);

} // namespace dm::memowindow
