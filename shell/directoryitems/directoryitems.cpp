// SPDX-License-Identifier: MIT
#include "shell/directoryitems/directoryitems.h"

#include "directory/client/chart.h"
#include "directory/client/ui/chartsource.h"
#include "directory/picker/recipientdialog.h"
#include "shell/features/commandrouter.h"
#include "shell/features/dialogrunner.h"
#include "shell/features/programcontrol.h"
#include "shell/features/usersettings.h"

namespace dm::app {

// DialogRunner::asFunction captures the runner's own address, so `dialogs` must outlive the
// controller it is handed to.
DirectoryItems::DirectoryItems(const ProgramContext& context, UserSettings& settings, CommandRouter& commands,
                               const DialogRunner& dialogs)
    : m_context(context), m_settings(settings) {
    m_controller.setDialogRunner(dialogs.asFunction());
    commands.handle(Command::ServerLogon, [this] { m_controller.toggleConnection(); });
    commands.handle(Command::ServerRefresh, [this] { m_controller.refreshCommunities(); });
    // Each name the server reports overwrites the stored server name in the user settings.
    connect(&m_controller, &dirclient::DirectoryController::serverNameReported, this,
            [this](const QString& name) { m_settings.setServerName(name.toStdString()); });
}

// Builds the whole ServerSettings again from the current values. start, startUpLogon and
// settingsChanged all go through here.
void DirectoryItems::apply() {
    const settings::Settings& s = m_settings.values();
    dirclient::ServerSettings server;
    // Without the network layer the server is not used.
    server.serverUse = s.serverUse && m_context.networkAvailable;
    server.autoLogon = s.serverAutoLogon;
    // Every logon, logoff and download goes to ServerAddr.
    server.serverAddress = s.serverAddr;
    server.storedId = s.srvMyId;
    server.storedPassword = s.srvMyPwd;
    // A configured own address is used only when it is non-empty and not marked as a number.
    // Otherwise the program context's own address is used.
    server.ownAddress = !s.addrIsNumber && !s.myAddress.empty() ? s.myAddress : m_context.ownAddress;
    server.dataFolder = m_context.dataRoot;
    m_controller.setSettings(std::move(server));
}

void DirectoryItems::start() {
    apply();
}

void DirectoryItems::startUpLogon() {
    // The settings are applied before the logon, so the logon uses the current address and stored
    // credentials.
    apply();
    m_controller.startUpLogon();
}

void DirectoryItems::addPickerSources(picker::PickerContext& context) {
    // Without the network layer the server is not used.
    context.serverUse = context.serverUse && m_context.networkAvailable;
    // With the server off, no sources are added and the picker's other fields stay as they were.
    if (!context.serverUse) return;
    // Logon is checked on every call, so logging on or off later changes the answer. While logged
    // off the answer is an empty list.
    context.communityFiles = [this] {
        return m_controller.isLoggedOn() ? dirclient::communityFilePaths(m_context.dataRoot)
                                         : std::vector<std::filesystem::path>{};
    };
    // Every call makes a new chart source over the controller's one client.
    context.orgChartSource = [this]() -> std::unique_ptr<picker::RecipientSource> {
        return std::make_unique<dirclient::ChartSource>(m_controller.client());
    };
}

// `before` is unused; apply() reads every value again.
void DirectoryItems::settingsChanged(const settings::Settings&) {
    apply();
}

void DirectoryItems::trayMenuState(TrayMenuState& state) const {
    state.loggedOn = m_controller.isLoggedOn();
}

void DirectoryItems::stop(std::vector<std::string>&) {
    // Abandons the client's pending work and adds no failure lines.
    m_controller.client().abandon();
}

} // namespace dm::app
