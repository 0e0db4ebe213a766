// SPDX-License-Identifier: MIT
#include "directory/client/ui/logondialog.h"

#include "platform/qt/dialogbuttons.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace dm::dirclient {

// Builds the form top to bottom: ID and password edits capped at kMaxLength characters, the
// password masked, a disabled field showing the server passed in, the hint, and the OK/Cancel
// buttons from qt::okCancelButtons.
LogonDialog::LogonDialog(const QString& server, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("서버 Logon"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_id = new QLineEdit(this);
    m_id->setMaxLength(kMaxLength);
    m_password = new QLineEdit(this);
    m_password->setMaxLength(kMaxLength);
    m_password->setEchoMode(QLineEdit::Password);
    auto* serverEdit = new QLineEdit(server, this);
    serverEdit->setEnabled(false);
    form->addRow(QStringLiteral("ID(&I):"), m_id);
    form->addRow(QStringLiteral("비밀번호(&P):"), m_password);
    form->addRow(QStringLiteral("서버:"), serverEdit);
    layout->addLayout(form);
    auto* hint = new QLabel(
        QStringLiteral("ID와 비밀번호를 매번 입력하지 않으려면 환경 설정의 '확장 네트워크 정보'에 저장하십시오."),
        this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    layout->addWidget(qt::okCancelButtons(this));
}

void LogonDialog::setUserId(const QString& id) {
    m_id->setText(id);
    // When an ID is already filled in, only the password is left to type, so focus jumps there; an
    // empty ID leaves focus where it was.
    if (!id.isEmpty()) m_password->setFocus();
}

QString LogonDialog::userId() const {
    // Trimmed, so an ID of spaces alone counts as empty in accept().
    return m_id->text().trimmed();
}
QString LogonDialog::password() const {
    return m_password->text();
}

void LogonDialog::accept() {
    // Blank ID: focus goes back to the ID field and QDialog::accept is never reached, so the
    // dialog stays open.
    if (userId().isEmpty()) {
        m_id->setFocus();
        return;
    }
    QDialog::accept();
}

} // namespace dm::dirclient
