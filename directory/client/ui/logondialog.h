// SPDX-License-Identifier: MIT
// "서버 Logon": asks for the directory-server ID and password of one logon (at most 32
// characters each). The entries serve that logon only; the dialog points to the settings for
// storing them. The server field shows where the logon goes and cannot be changed here.
#pragma once

#include <QDialog>

class QLineEdit;

namespace dm::dirclient {

class LogonDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 32;

    explicit LogonDialog(const QString& server, QWidget* parent = nullptr);

    void setUserId(const QString& id);
    QString userId() const;
    QString password() const;
    QLineEdit* idEdit() const { return m_id; }
    QLineEdit* passwordEdit() const { return m_password; }

    void accept() override; // an empty ID keeps the dialog open

private:
    QLineEdit* m_id;
    QLineEdit* m_password;
};

} // namespace dm::dirclient
