// SPDX-License-Identifier: MIT
#include "directory/client/ui/directorycontroller.h"

#include "directory/client/messages.h"
#include "directory/client/ui/logondialog.h"
#include "platform/cp949.h"
#include "platform/prompter.h"
#include "platform/qt/modalcounter.h"
#include "support/cprogressdlg.h"

#include <QApplication>

namespace dm::dirclient {

// The client starts with an empty config and is a Qt child of the controller. Every dialog runs
// through m_runDialog, which runs it modally inside a qt::ModalScope.
DirectoryController::DirectoryController(QWidget* dialogParent, QObject* parent)
    : QObject(parent), m_dialogParent(dialogParent), m_client(new DirectoryClient({}, this)),
      m_runDialog([](QDialog& dialog) {
          qt::ModalScope counted;
          return dialog.exec();
      }) {
    // This answers the client's request for a password. The dialog title is the URL's host,
    // followed by the realm in parentheses when the realm is set. Cancelling returns false and
    // leaves user and password unchanged.
    m_client->setPasswordQuestion([this](const QUrl& url, const QString& realm, QString& user, QString& password) {
        LogonDialog dialog(url.host() + (realm.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(realm)),
                           m_dialogParent);
        dialog.setUserId(user);
        if (m_runDialog(dialog) != QDialog::Accepted) return false;
        user = dialog.userId();
        password = dialog.password();
        return true;
    });
    connect(m_client, &DirectoryClient::progressText, this, [this](const QString& text) {
        if (m_progress) m_progress->SetStatus(text);
    });
    connect(m_client, &DirectoryClient::progressRange, this, [this](int value, int maximum) {
        if (!m_progress) return;
        m_progress->SetRange(0, maximum);
        m_progress->SetPos(value);
    });
    // A failed logon shows its messages and stops there. A successful one reports the name the
    // server sent, converted from CP949, then opens a new progress dialog and chains the community
    // download.
    connect(m_client, &DirectoryClient::logonFinished, this, [this](const Outcome& outcome) {
        endProgress();
        emit loggedOnChanged(m_client->isLoggedOn());
        if (!outcome.ok) return show(outcome.messages);
        emit serverNameReported(QString::fromStdString(cp949::toUtf8(m_client->logonReply().name)));
        startProgress();
        m_client->downloadCommunities();
    });
    // communitiesChanged is emitted even when the download failed, after any messages are shown.
    connect(m_client, &DirectoryClient::downloadFinished, this, [this](const Outcome& outcome) {
        endProgress();
        show(outcome.messages);
        emit communitiesChanged();
    });
    connect(m_client, &DirectoryClient::logoffFinished, this, [this](const Outcome& outcome) {
        endProgress();
        show(outcome.messages);
        emit loggedOnChanged(m_client->isLoggedOn());
    });
    // Every 100 ms, a press of the progress dialog's cancel button abandons the client's running
    // operation.
    m_cancelPoll.setInterval(100);
    connect(&m_cancelPoll, &QTimer::timeout, this, [this] {
        if (m_progress && m_progress->CheckCancelButton()) m_client->abandon();
    });
}

DirectoryController::~DirectoryController() {
    endProgress();
}

// Only the own address is converted to CP949; the server address goes to the client unchanged.
void DirectoryController::setSettings(ServerSettings settings) {
    m_settings = std::move(settings);
    m_client->setConfig(ClientConfig{QString::fromStdString(m_settings.serverAddress),
                                     cp949::fromUtf8(m_settings.ownAddress), m_settings.dataFolder});
}

void DirectoryController::show(const QStringList& messages) {
    for (const QString& m : messages)
        showError(m.toStdString());
}

// Repeated calls override the cursor only once and create only one dialog, so the single restore
// in endProgress balances it.
void DirectoryController::startProgress() {
    if (!m_waitCursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_waitCursor = true;
    }
    if (!m_progress) {
        m_progress = new CProgressDlg(QStringLiteral("deskmemo"));
        m_progress->setAttribute(Qt::WA_DeleteOnClose);
        m_progress->Create(m_dialogParent);
    }
    m_cancelPoll.start();
}

// The dialog deletes itself on close, so the pointer is only dropped here. A second call finds
// nothing left to close or restore.
void DirectoryController::endProgress() {
    m_cancelPoll.stop();
    if (m_progress) m_progress->close();
    m_progress = nullptr;
    if (m_waitCursor) {
        QApplication::restoreOverrideCursor();
        m_waitCursor = false;
    }
}

// A stored ID and password are used without a dialog only when both are non-empty. Otherwise the
// dialog opens with the stored ID filled in.
bool DirectoryController::askCredentials(std::string& id, std::string& password) {
    if (!m_settings.storedId.empty() && !m_settings.storedPassword.empty()) {
        id = m_settings.storedId;
        password = m_settings.storedPassword;
        return true;
    }
    LogonDialog dialog(QString::fromStdString(m_settings.serverAddress), m_dialogParent);
    dialog.setUserId(QString::fromStdString(m_settings.storedId));
    if (m_runDialog(dialog) != QDialog::Accepted) return false;
    id = dialog.userId().toStdString();
    password = dialog.password().toStdString();
    return true;
}

// Nothing happens while the client is busy. Logoff needs a yes to the question. Logon needs server
// use switched on, and converts the ID and password to CP949.
void DirectoryController::toggleConnection() {
    if (m_client->isBusy()) return;
    if (m_client->isLoggedOn()) {
        if (!askYesNo(text::kAskDisconnect)) return;
        startProgress();
        m_client->logoff();
        return;
    }
    if (!m_settings.serverUse) return;
    std::string id, password;
    if (!askCredentials(id, password)) return;
    startProgress();
    m_client->logon(cp949::fromUtf8(id), cp949::fromUtf8(password));
}

void DirectoryController::refreshCommunities() {
    if (m_client->isBusy() || !m_client->isLoggedOn()) return;
    startProgress();
    m_client->downloadCommunities();
}

// Both automatic logon and server use must be set before logon is attempted at start-up.
void DirectoryController::startUpLogon() {
    if (m_settings.autoLogon && m_settings.serverUse) toggleConnection();
}

} // namespace dm::dirclient
