// SPDX-License-Identifier: MIT
#include "shell/app/identitycheck.h"

#include "shell/app/addressbookfeature.h"
#include "shell/features/commandrouter.h"
#include "shell/features/memodesk.h"
#include "shell/features/usersettings.h"

#include <QSysInfo>
#include <QTimer>

namespace dm::app {

// Keeps references only: every object passed in must outlive the check.
IdentityCheck::IdentityCheck(const ProgramContext& context, UserSettings& settings, AddressBookFeature& addressBook,
                             const MemoDesk& desk, CommandRouter& commands)
    : m_context(context), m_settings(settings), m_addressBook(addressBook), m_desk(desk), m_commands(commands) {}

// A zero timeout runs check on the first pass of the event loop, after start() has returned.
void IdentityCheck::start() { QTimer::singleShot(0, this, &IdentityCheck::check); }

void IdentityCheck::check() {
    const settings::Settings& s = m_settings.values();
    // Both the owner and the ID must be set; either one empty takes the host-name path.
    if (!s.owner.empty() && !s.id.empty()) {
        // Peer messaging and the directory logon start here once those modules exist.
        m_networking = m_context.networkAvailable && s.useNetwork;
        // Networking needs both the context's availability and the user's setting.
        emit checked(m_networking);
        m_addressBook.checkOwnEntry(true);
        return;
    }
    const QString host = QSysInfo::machineHostName();
    // An empty host name gives a fixed placeholder, so the identity is never left empty.
    const std::string name = host.isEmpty() ? std::string("(미지정)") : host.toStdString();
    m_settings.setIdentity(name, name);
    m_networking = false;
    emit checked(false);
    // Queued to a later event-loop pass rather than run here, and only when no memo is open.
    if (m_desk.count() == 0) QTimer::singleShot(0, this, [this] { m_commands.execute(Command::NewTextMemo); });
}

} // namespace dm::app
