// SPDX-License-Identifier: MIT
// The directory server in the desktop program, a feature of its own: the tray's "서버 접속"
// toggle and "서버 주소록 갱신" items, their state in the tray menu, the logon after the
// start-up identity check when auto-logon is on, the name the server reports kept as
// SrvMyName (the sender identity of ServerUsrSrvName), and the recipient dialogs' server sources.
#pragma once

#include "directory/client/ui/directorycontroller.h"
#include "shell/features/feature.h"

#include <QObject>

namespace dm::picker {
struct PickerContext;
}

namespace dm::app {

class CommandRouter;
class DialogRunner;
class UserSettings;
struct ProgramContext;

class DirectoryItems : public QObject, public Feature {
    Q_OBJECT
public:
    DirectoryItems(const ProgramContext& context, UserSettings& settings, CommandRouter& commands,
                   const DialogRunner& dialogs);

    dirclient::DirectoryController& controller() { return m_controller; }
    // After the identity check of a known user: logs on when ServerAutoLogon is set.
    void startUpLogon();
    // The recipient dialogs' sources from the server: the community files while logged on, and
    // the organisation chart while the server is in use.
    void addPickerSources(picker::PickerContext& context);

    void start() override;
    void settingsChanged(const settings::Settings& before) override;
    void trayMenuState(TrayMenuState& state) const override;
    void stop(std::vector<std::string>& failures) override;

private:
    void apply();

    const ProgramContext& m_context;
    UserSettings& m_settings;
    dirclient::DirectoryController m_controller;
};

} // namespace dm::app
