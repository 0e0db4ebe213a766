// SPDX-License-Identifier: MIT
// The running instance on the session bus: it owns the bus name of its data folder and answers
// run-again, the external API, the broadcast-file request and quit. forwardRequest is the other
// side, used by `deskmemo --new/--new-at-mouse/--broadcast/--quit`.
#pragma once

#include "shell/app/commandline.h"

#include <QDBusContext>
#include <QObject>

#include <filesystem>
#include <string>

namespace dm::app {

class MainFrame;
class MemoDesk;
class TrayIcon;

class InstanceService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.vantrel.deskmemo.Instance")
    Q_PROPERTY(uint TrayIconAdditions READ trayIconAdditions)
public:
    // Requests become the frame's commands; the tray icon tells its additions, and device
    // synchronisation's change notice reloads the desk's shown folder. All must outlive it.
    InstanceService(MainFrame& frame, const TrayIcon& tray, MemoDesk& desk);
    // Registers the object and takes the folder's bus name; false without a session bus or
    // when the name is taken (features over the bus are then off for this run).
    bool publish(const std::filesystem::path& dataRoot);
    uint trayIconAdditions() const;

public slots:
    // Each request is carried out after the reply went out, so callers never wait on a dialog.
    void RunAgain();
    void ExtApi(int code);
    void SendBroadcastFile();
    // Ends the program; the reply comes after the exit save (which shows nothing), as an error
    // naming what could not be saved when that happened.
    void Quit();

private:
    MainFrame& m_frame;
    const TrayIcon& m_tray;
    MemoDesk& m_desk;
};

// Tells the running instance for `dataRoot` to carry out `request`. Returns 0 when delivered (and,
// for Quit, when the instance ended with everything saved); otherwise 1 with a one-line reason in
// `error`.
int forwardRequest(Request request, const std::filesystem::path& dataRoot, std::string& error);

// Asks the running instance for `dataRoot` to re-add its tray icon (a second start). Quiet.
void sendRunAgain(const std::filesystem::path& dataRoot);

} // namespace dm::app
