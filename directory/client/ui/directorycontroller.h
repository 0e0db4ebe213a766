// SPDX-License-Identifier: MIT
// The program's side of the directory server: the connect/disconnect toggle of the tray menu
// (logon through the stored ID and password or the "서버 Logon" dialog, then the download of
// the communities; logoff after a question), the refresh of the communities, the start-up
// auto-logon, and the progress shown while they run. Messages go through the prompter.
#pragma once

#include "directory/client/qt/directoryclient.h"
#include "support/cprogressdlg.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <string>

class QDialog;
class QWidget;

namespace dm::dirclient {

// The settings the toggle reads (texts UTF-8, as the settings hold them).
struct ServerSettings {
    bool serverUse = false;
    bool autoLogon = false;
    std::string serverAddress;  // ServerAddr, where every logon, logoff and download goes
    std::string storedId;       // SrvMyID
    std::string storedPassword; // SrvMyPwd
    std::string ownAddress;     // this desktop's address, sent with the logon
    std::filesystem::path dataFolder;
};

class DirectoryController : public QObject {
    Q_OBJECT
public:
    explicit DirectoryController(QWidget* dialogParent = nullptr, QObject* parent = nullptr);
    ~DirectoryController() override;

    void setSettings(ServerSettings settings);
    DirectoryClient& client() { return *m_client; }
    bool isLoggedOn() const { return m_client->isLoggedOn(); }

    // Runs a modal dialog and returns its result (tests answer in place of a user).
    void setDialogRunner(std::function<int(QDialog&)> run) { m_runDialog = std::move(run); }

    // "서버 접속(&V)": logged on, asks and logs off; otherwise (with the server in use) logs on
    // and downloads the communities.
    void toggleConnection();
    // "서버 주소록 갱신(&E)": downloads the communities while logged on.
    void refreshCommunities();
    // Start-up: with auto-logon and the server in use, the toggle.
    void startUpLogon();
    // The progress dialog of the running logon or download, if any.
    CProgressDlg* progressDialog() const { return m_progress; }

signals:
    void loggedOnChanged(bool loggedOn);
    // The name the server knows this user by (UTF-8), after each logon: SrvMyName.
    void serverNameReported(const QString& name);
    // A download ended (the pickers' community list may have changed).
    void communitiesChanged();

private:
    void startProgress();
    void endProgress();
    void show(const QStringList& messages);
    bool askCredentials(std::string& id, std::string& password);

    QWidget* m_dialogParent;
    DirectoryClient* m_client;
    ServerSettings m_settings;
    std::function<int(QDialog&)> m_runDialog;
    QPointer<CProgressDlg> m_progress;
    QTimer m_cancelPoll;
    bool m_waitCursor = false;
};

} // namespace dm::dirclient
