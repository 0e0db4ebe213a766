// SPDX-License-Identifier: MIT
// A desktop's part in chat: the room it hosts (the listener on the chat port, opened at
// start-up), its one chat window, what the room asks of the window (a newcomer to admit), and
// invitations that arrive (the sound, notice lines in the shown window, or the list
// "대화 초청 요청"). The program creates it, starts it, opens the window on "대화창 열기" and
// stops it at exit.
#pragma once

#include "chat/qt/chatdialogs.h"
#include "chat/qt/chatlistener.h"
#include "chat/qt/chatwindow.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace dm::chat::qt {

namespace text {
// The network is off by the settings (UseNetwork is 0).
inline constexpr const char* kNetworkOff =
    "네트워크 사용이 중지되어 있습니다.\n\n다시 사용하고 싶은 경우 '설정-나의 네트워크 정보'에서\n네트워크를 사용하게 "
    "체크하고 다시 실행하시기 바랍니다.";
inline constexpr const char* kNoHost = "대화를 시작할 수 없습니다.(네트워크 오류)";
} // namespace text

class ChatDesk : public QObject {
    Q_OBJECT
public:
    ChatDesk(ChatEnvironment environment, HostLimits limits = {}, QObject* parent = nullptr);
    ~ChatDesk() override;

    // Opens the room on the own address and the chat port; false when it cannot (the chat
    // window then says so when it is asked for).
    bool start();
    // The program ends: our window leaves its room, then every participant hears ChatHostClosing.
    void stop();
    bool hostRunning() const { return m_listener.isListening(); }

    // "대화창 열기(&T)...": the window (made when needed), in our own room unless it is in one,
    // shown in front.
    void openChat();
    // The window moves to the room of `address` hosted by `name` (CP949), opened first.
    void chatWith(const std::string& address, const std::string& name);

    ChatWindow* window() const { return m_window; }
    ChatListener& listener() { return m_listener; }
    InvitationDialog* invitationDialog() const { return m_invitations; }
    // Played when an invitation arrives ("메모받음").
    void setInvitationSound(std::function<void()> play) { m_invitationSound = std::move(play); }

private:
    // False (after telling the user) when chat cannot be used now.
    bool usable();
    ChatWindow* ensureWindow();
    void onJoined(quint64 connection, const Identity& who);
    void onInvited(const Invitation& invitation);

    ChatEnvironment m_env;
    ChatListener m_listener;
    QPointer<ChatWindow> m_window;
    QPointer<InvitationDialog> m_invitations;
    std::function<void()> m_invitationSound;
    bool m_stopped = false;
};

} // namespace dm::chat::qt
