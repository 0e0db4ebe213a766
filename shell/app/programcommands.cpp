// SPDX-License-Identifier: MIT
#include "shell/app/programcommands.h"

#include "platform/prompter.h"
#include "platform/qt/modalcounter.h"
#include "platform/registry.h"
#include "prodinfo/productinfo.h"
#include "shell/features/commandrouter.h"
#include "shell/features/memodesk.h"
#include "shell/settings/settings.h"

#include <QProcess>

namespace dm::app {

SyncManagerItems::SyncManagerItems(const reg::Store& registry, MemoDesk& desk, CommandRouter& commands)
    : m_registry(registry), m_desk(desk) {
    commands.handle(Command::SyncStart, [this] { run("/syncnow", true); });
    commands.handle(Command::SyncStop, [this] { run("/quit", false); });
}

void SyncManagerItems::run(const char* argument, bool visible) {
    const std::string path = settings::syncManagerPath(m_registry);
    if (path.empty()) return;
    if (visible) m_desk.saveAllMemos();
    QProcess::startDetached(QString::fromStdString(path), {QString::fromLatin1(argument)});
}

void SyncManagerItems::trayMenuState(TrayMenuState& state) const {
    state.syncInstalled = !settings::syncManagerPath(m_registry).empty();
}

ProgramItems::ProgramItems(ProgramControl& program, CommandRouter& commands) {
    commands.handle(Command::About, [] { showMessage(prodinfo::aboutText()); });
    commands.handle(Command::Exit, [&program] { program.exitProgram(ExitCause::User); });
}

RecipientDialogCommands::RecipientDialogCommands(CommandRouter& commands) {
    for (memowindow::MemoCommand c : {memowindow::MemoCommand::Send, memowindow::MemoCommand::Forward,
                                      memowindow::MemoCommand::StartCircular})
        commands.handle(c, [](memowindow::MemoWindow&) {
            if (!qt::refuseFurtherDialog()) CommandRouter::notYetAvailable();
        });
}

} // namespace dm::app
