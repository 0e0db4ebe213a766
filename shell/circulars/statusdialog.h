// SPDX-License-Identifier: MIT
// "회람 상태 조회": a circular's route, one row per station with "대상", "받음", "전달" and "상태",
// the caption saying whose circular it is, and "없는 사람 다시 보내기" (enabled on the circular
// result only). The rows follow the route while the dialog is open.
#pragma once

#include "memo/memo.h"
#include "peer/circular.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace dm::circulars {

class CircularStatusDialog : public QDialog {
    Q_OBJECT
public:
    CircularStatusDialog(const memo::Memo& memo, bool resendAllowed, QWidget* parent = nullptr);

    void showRoute(const peer::Route& route);
    // "없는 사람 다시 보내기" closed the dialog.
    bool resendChosen() const { return m_resend; }

    QLabel* caption() const { return m_caption; }
    QTreeWidget* list() const { return m_list; }
    QPushButton* resendButton() const { return m_resendButton; }
    QPushButton* closeButton() const { return m_close; }

private:
    QLabel* m_caption;
    QTreeWidget* m_list;
    QPushButton* m_resendButton;
    QPushButton* m_close;
    bool m_resend = false;
};

} // namespace dm::circulars
