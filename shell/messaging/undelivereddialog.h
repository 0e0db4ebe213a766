// SPDX-License-Identifier: MIT
// "미수신인 목록 알림": who did not get the memo at the end of a run, and, where the outbox can
// take the memo, the choice to deliver it to them later.
#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;

namespace dm::messaging {

class UndeliveredDialog : public QDialog {
    Q_OBJECT
public:
    // `lines` are the failure lines ("%s(%s) : 연결 안됨" ...), shown as plain text.
    UndeliveredDialog(const QStringList& lines, bool offerLater, QWidget* parent = nullptr);

    // "나중에 보내기(&L)" was chosen.
    bool deliverLater() const { return m_later; }
    QListWidget* list() const { return m_list; }
    QPushButton* laterButton() const { return m_laterButton; }
    QPushButton* okButton() const { return m_ok; }

private:
    QListWidget* m_list;
    QPushButton* m_ok;
    QPushButton* m_laterButton = nullptr;
    bool m_later = false;
};

} // namespace dm::messaging
