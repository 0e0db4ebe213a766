// SPDX-License-Identifier: MIT
#include "shell/manager/memomanagerfeature.h"

#include "shell/features/commandrouter.h"
#include "shell/features/memodesk.h"
#include "shell/features/sounds.h"
#include "shell/features/usersettings.h"

namespace dm::manager {

// m_manager is given this feature as its ManagerHost. It is declared after m_desk, so m_desk is
// already set when the MemoManager constructor calls memoStore().
MemoManagerFeature::MemoManagerFeature(const app::ProgramContext& context, app::UserSettings& settings,
                                       app::MemoDesk& desk, app::Sounds& sounds, app::CommandRouter& commands)
    : m_context(context), m_settings(settings), m_desk(desk), m_sounds(sounds), m_commands(commands),
      m_manager(*this) {
    using app::Command;
    using memowindow::MemoCommand;
    // Both the tray's commands and the memo windows' commands go to the same manager; Discard uses
    // the default Ask::IfContent.
    commands.handle(Command::MemoManager, [this] { m_manager.open(); });
    commands.handle(Command::DiscardAllMemos, [this] { m_manager.discardAll(); });
    commands.handle(MemoCommand::MemoManager, [this](memowindow::MemoWindow&) { m_manager.open(); });
    commands.handle(MemoCommand::Discard, [this](memowindow::MemoWindow& w) { m_manager.discard(w); });
    // The connection is kept so the destructor can cut it before the desk outlives this feature.
    m_memoClosed = QObject::connect(&desk, &app::MemoDesk::memoClosed, &m_manager, &MemoManager::memosChanged);
}

MemoManagerFeature::~MemoManagerFeature() { QObject::disconnect(m_memoClosed); }

// Stopping only closes the manager's windows and adds nothing to failures.
void MemoManagerFeature::stop(std::vector<std::string>&) { m_manager.closeWindows(); }

memo::MemoStore& MemoManagerFeature::memoStore() { return m_desk.memoStore(); }
memo::MemoList& MemoManagerFeature::openMemoList() { return m_desk; }
std::vector<memowindow::MemoWindow*> MemoManagerFeature::openMemoWindows() const { return m_desk.memoWindows(); }
const settings::Settings& MemoManagerFeature::managerSettings() const { return m_settings.values(); }
void MemoManagerFeature::setShownFolder(const std::string& folder) { m_settings.setShownFolder(folder); }
void MemoManagerFeature::setManagerPlacement(int left, int top, int width, int height) {
    m_settings.setManagerPlacement(left, top, width, height);
}
std::string MemoManagerFeature::ownAddress() const { return m_context.ownAddress; }
void MemoManagerFeature::playDiscardSound() { m_sounds.play(app::SoundEvent::MemoDiscarded); }

// Sending needs both a network and some feature that handles the memo windows' Send command;
// sendMemo executes that same command.
bool MemoManagerFeature::canSend() const {
    return m_context.networkAvailable && m_commands.handles(memowindow::MemoCommand::Send);
}

void MemoManagerFeature::sendMemo(memowindow::MemoWindow& window) {
    m_commands.execute(window, memowindow::MemoCommand::Send);
}

} // namespace dm::manager
