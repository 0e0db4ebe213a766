// SPDX-License-Identifier: MIT
#include "chat/qt/chatdesk.h"

#include "peer/qt/reachability.h"
#include "platform/prompter.h"
#include "shell/settings/settings.h"

namespace dm::chat::qt {


// Without a ping from the environment, a default one is installed, and the listener greets with
// the owner's name from the settings, or with an empty name when there are none.
ChatDesk::ChatDesk(ChatEnvironment environment, HostLimits limits, QObject* parent)
    : QObject(parent), m_env(std::move(environment)), m_listener(m_env.settings ? m_env.settings->owner : std::string(), limits) {
    if (!m_env.ping)
        m_env.ping = [this](const std::string& address, std::function<void(bool)> done) {
            // CheckPing's echo, one per question; the answer comes from the event loop.
            auto* ping = new peer::qt::ReachabilityPing(this);
            connect(ping, &peer::qt::ReachabilityPing::finished, this, [ping, done = std::move(done)](int result) {
                // The ping deletes itself later rather than here because it is still inside its
                // own signal; any result of zero or more counts as reachable.
                ping->deleteLater();
                done(result >= 0);
            });
            ping->start(address);
        };
    connect(&m_listener, &ChatListener::joined, this, &ChatDesk::onJoined);
    connect(&m_listener, &ChatListener::invited, this, &ChatDesk::onInvited);
}

ChatDesk::~ChatDesk() {
    // Stopping comes first, so our window leaves its room and participants hear ChatHostClosing
    // before the widgets go; deleting a null QPointer does nothing.
    stop();
    delete m_window;
    delete m_invitations;
}

bool ChatDesk::start() {
    if (!m_env.networkAvailable || m_env.ownAddress.isEmpty() || m_env.chatPort == 0) return false;
    // An open listener counts as started, so calling again never reopens the port.
    return m_listener.isListening() || m_listener.open(m_env.ownAddress, m_env.chatPort);
}

void ChatDesk::stop() {
    // Stopping happens once; afterwards usable(), onJoined() and onInvited() ignore every request.
    if (m_stopped) return;
    m_stopped = true;
    if (m_window) m_window->shutDown();
    if (m_invitations) m_invitations->hide();
    m_listener.shutdown();
}

bool ChatDesk::usable() {
    if (m_stopped) return false;
    // The settings message appears only when the settings turned the network off; any other
    // failure to listen gets kNoHost below.
    if (!m_env.networkAvailable && m_env.settings && !m_env.settings->useNetwork) {
        showMessage(text::kNetworkOff, PromptIcon::Warning);
        return false;
    }
    if (!m_listener.isListening()) { // also when the network is not available for other reasons
        showMessage(text::kNoHost, PromptIcon::Stop);
        return false;
    }
    return true;
}

ChatWindow* ChatDesk::ensureWindow() {
    if (!m_window) {
        m_window = new ChatWindow(m_env);
        connect(m_window, &ChatWindow::closed, this, [this] {
            if (m_window) m_window->deleteLater(); // "종료" ends the window; the next open makes a new one
            m_window = nullptr;
        });
    }
    return m_window;
}

void ChatDesk::openChat() {
    if (!usable()) return;
    ChatWindow* w = ensureWindow();
    w->show();
    w->raise();
    w->activateWindow();
    // A window already in a room, or on its way into one, keeps it; only an idle window joins our
    // own room.
    if (!w->connected() && !w->joining()) w->joinOwnRoom();
}

void ChatDesk::chatWith(const std::string& address, const std::string& name) {
    if (address.empty() || !usable()) return;
    ChatWindow* w = ensureWindow();
    w->show();
    w->raise();
    w->activateWindow();
    w->joinRoom(address, name);
}

void ChatDesk::onJoined(quint64 connection, const Identity& who) {
    if (m_stopped || m_listener.host().closing(connection)) return;
    ChatWindow* w = m_window;
    // Our own window entering our own room has nothing to be asked about.
    if (w && w->localPort() != 0 && m_listener.peerPort(connection) == w->localPort() &&
        m_listener.peerAddress(connection) == m_env.ownAddress)
        return;
    // Without a visible window there is nobody to ask: the newcomer stays and the window is
    // opened.
    if (!w || !w->isVisible()) return openChat();
    // If the window declines the newcomer, it is refused through the listener.
    if (!w->admitNewcomer(who)) m_listener.refuse(connection);
}

void ChatDesk::onInvited(const Invitation& invitation) {
    if (m_stopped) return;
    // The sound plays before the invitation is shown, wherever it is shown.
    if (m_invitationSound) m_invitationSound();
    if (m_window && m_window->isVisible()) return m_window->showInvitation(invitation);
    if (!m_invitations) {
        m_invitations = new InvitationDialog;
        // Closing the invitation list must not end the program when it is the last window.
        m_invitations->setAttribute(Qt::WA_QuitOnClose, false);
        connect(m_invitations, &InvitationDialog::chosen, this,
                [this](const Invitation& inv) { chatWith(inv.roomAddress, inv.roomName); });
    }
    m_invitations->addInvitation(invitation);
    m_invitations->show();
    m_invitations->raise();
}

} // namespace dm::chat::qt
