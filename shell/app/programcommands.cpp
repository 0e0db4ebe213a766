// SPDX-License-Identifier: MIT
#include "shell/app/programcommands.h"

#include "platform/prompter.h"
#include "platform/registry.h"
#include "prodinfo/productinfo.h"
#include "shell/features/commandrouter.h"
#include "shell/app/userguide.h"
#include "shell/features/memodesk.h"
#include "shell/settings/settings.h"

#include <QProcess>

namespace dm::app {

// Each handler captures `this`, so the object must outlive the router's handlers; the registry and
// the desk are held by reference on the same terms.
SyncManagerItems::SyncManagerItems(const reg::Store& registry, std::filesystem::path appHome, MemoDesk& desk,
                                   CommandRouter& commands)
    : m_registry(registry), m_appHome(std::move(appHome)), m_desk(desk) {
    // Only the start request is "visible": every memo is saved before the service runs, so it
    // finds the memo files as they stand; the quit request saves nothing.
    commands.handle(Command::SyncStart, [this] { run("/syncnow", true); });
    commands.handle(Command::SyncStop, [this] { run("/quit", false); });
}

void SyncManagerItems::run(const char* argument, bool visible) {
    const std::string path = settings::syncManagerPath(m_registry);
    // An empty path from the settings means no manager is installed, so the command quietly does
    // nothing, matching the items that trayMenuState greys out.
    if (path.empty()) return;
    if (visible) m_desk.saveAllMemos();
    // The service finds the memo folder through DESKMEMO_HOME: it has to be this program's,
    // also when the program was started with --home.
    QProcess service;
    service.setProgram(QString::fromStdString(path));
    service.setArguments({QString::fromLatin1(argument)});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DESKMEMO_HOME"), QString::fromStdString(m_appHome.string()));
    service.setProcessEnvironment(environment);
    // Detached: nothing waits for the service or learns whether it started, and the local QProcess
    // can go out of scope at once.
    service.startDetached();
}

void SyncManagerItems::trayMenuState(TrayMenuState& state) const {
    state.syncInstalled = !settings::syncManagerPath(m_registry).empty();
}

ProgramItems::ProgramItems(ProgramControl& program, CommandRouter& commands, const UserGuide& guide) {
    // `guide` is captured by reference and must outlive the router; an empty guide path shows
    // "(설치되지 않음)" in place of a location.
    commands.handle(Command::About, [&guide] {
        const std::filesystem::path where = guide.path();
        showMessage(prodinfo::aboutText() + "\n\n도움말: " + (where.empty() ? std::string("(설치되지 않음)") : where.string()));
    });
    // Exit goes through ProgramControl with the user as cause, like every other end of the
    // program.
    commands.handle(Command::Exit, [&program] { program.exitProgram(ExitCause::User); });
}

} // namespace dm::app
