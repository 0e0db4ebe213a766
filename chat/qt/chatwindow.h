// SPDX-License-Identifier: MIT
// The chat window "VelSimpleChat (host-address)": a client of one room at a time (its own by
// default), the conversation list (face and name, text; at most 257 lines, long lines wrapped),
// the participants, the input line with whispers and the quick texts F1 … F12, and the
// commands: moving rooms, inviting, locking the room, capturing to a file, name and face, font,
// quick texts, showing users, and the participant menu. Names and lines from other desktops
// are shown as plain text everywhere.
#pragma once

#include "chat/client.h"
#include "chat/qt/chatdialogs.h"
#include "chat/room.h"

#include <QFont>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>
#include <string>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QTreeWidget;
class QUrl;

namespace dm::settings {
struct Settings;
}
namespace dm::peer::qt {
class PeerClient;
}

namespace dm::chat::qt {

// Pings an address (CP949, dotted or a host name) and calls `done` later on the UI thread with
// whether it answered.
using Pinger = std::function<void(const std::string& address, std::function<void(bool answered)> done)>;

// A person to invite, as the picker gives it (CP949).
struct Invitee {
    std::string name, address;
};

// What the chat window needs from the program around it.
struct ChatEnvironment {
    const settings::Settings* settings = nullptr; // the program's: identity, faces, quick texts, CheckPing
    // The chat name and face, and the quick texts, as the user changed them (the program keeps
    // them in its settings, which `settings` then shows).
    std::function<void(const ChatLook&)> setLook;
    std::function<void(const std::array<std::string, 12>&)> setQuickTexts;
    QString ownAddress;                     // dotted; client sockets bind to it
    quint16 chatPort = 9712;
    Pinger ping; // CheckPing's echo (ChatDesk gives the ICMP echo when none is set)
    // "초대 선택": the people to invite, none when cancelled (default: an address and name typed in).
    std::function<std::vector<Invitee>(QWidget*)> chooseInvitees;
    std::function<QString(QWidget*)> chooseCaptureFile;            // "갈무리 파일 저장"
    std::function<QString(QWidget*)> chooseIconFile;               // "아이콘 파일 선택"
    std::function<std::optional<QFont>(QWidget*, const QFont&)> chooseFont;
    std::function<int(QDialog&)> execDialog; // the window's modal dialogs (counted as open dialogs)
    std::function<void(const QUrl&)> openUrl; // "mailto:" through the desktop
    bool networkAvailable = true;             // the own address is known and the network is on
    int joinTimeoutMs = kJoinTimeoutMs;       // a room's host that says nothing this long is not there
};

class ChatWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 257;

    explicit ChatWindow(ChatEnvironment environment, QWidget* parent = nullptr);
    ~ChatWindow() override;

    // ---- Rooms ------------------------------------------------------------------------------
    // Leaves the room it is in and joins the room of `address` (CP949, dotted or a host name)
    // hosted by `name`: the ping when CheckPing is on, the connect with its retry question,
    // then ChatHello, the identity and the custom face. Never waits: the outcome arrives later.
    void joinRoom(const std::string& address, const std::string& name);
    void joinOwnRoom();
    bool connected() const;
    bool joining() const { return m_joining; }
    bool inOwnRoom() const;
    const std::string& roomAddress() const { return m_roomAddress; }
    const std::string& roomName() const { return m_roomName; }
    const Roster& roster() const { return m_roster; }
    // Our connection's local port (to tell our own joining of our own room from others'); 0
    // while not connected.
    quint16 localPort() const;
    // The program ends: the window leaves its room without asking anything.
    void shutDown();

    // ---- What the room's host asks of its window ---------------------------------------------
    // A newcomer joined our room: in another room we say so and it stays; a locked room asks.
    // False when the newcomer is not to be admitted.
    bool admitNewcomer(const Identity& who);
    // An invitation arrived while the window is shown: three notice lines.
    void showInvitation(const Invitation& invitation);

    // ---- Commands -------------------------------------------------------------------------------
    void changeConnection(); // "접속 변경(&N)..."
    void invite();           // "초대(&I)..."
    void setLocked(bool locked);
    bool locked() const { return m_locked; }
    void whisperTo(const std::string& address); // "귓속말 선택(&W)"
    void stopWhisper();                         // "귓속말 사용 해제(&W)"
    const std::string& whisperTarget() const { return m_whisperTarget; }
    void toggleCapture(); // "갈무리(&C)..."
    bool capturing() const { return m_capture.isOpen(); }
    void exitChat(); // "종료(X)" and the close box
    void copySelection();
    void selectAll();
    void changeIdentity(); // "대화명, 얼굴 바꾸기(&F)..."
    void changeFont();     // "글꼴 변경(&O)..."
    void editQuickTexts(); // "단축키 정의(&T)..."
    void setUsersShown(bool shown);
    void mailTo(const std::string& address);      // "전자우편 보내기(&E)..."
    void showDetails(const std::string& address); // "등록 정보(&R)"
    // The input line's text as a line (or whisper).
    void sendInput();
    // F1 … F12 (key 0 … 11): every non-empty line of the quick text as its own ChatSay.
    void sendQuickText(int key);
    // Esc: the window hides and says it is away.
    void goAway();

    // ---- For tests and the program around it -----------------------------------------------------
    QTreeWidget* conversation() const { return m_conversation; }
    QListWidget* participants() const { return m_participants; }
    QLineEdit* input() const { return m_input; }
    QAction* action(const QString& text) const; // a menu item by its text
    // The conversation's rows as the list shows them: "name\ttext" (the name column empty for
    // the rows a long line wrapped into), and a notice's text alone (it spans the row).
    QStringList shownRows() const;
    // The same with each wrapped line whole again: what was said, one entry per line.
    QStringList shownLines() const;

signals:
    // "종료": the window is done; its owner deletes it.
    void closed();
    // The connection to a room was made or ended (caption, input and menus follow).
    void connectionChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildMenus();
    void connectToRoom(quint64 attempt);
    void onConnected(quint64 attempt);
    void onUnreachable(quint64 attempt);
    void offerRetry(quint64 attempt);
    void onStepped();
    void handle(const ClientEvent& e);
    // Leaves the room: ChatBye (or ChatMove) and the close.
    void leaveRoom(bool moving);
    void dropConnection();
    void roomFull();
    void hostClosed();
    void append(const ShownLine& line);
    // Room for text in the conversation's second column, in pixels.
    int textColumnWidth() const;
    void notice(const std::string& utf8);
    void refreshParticipants();
    void updateState();
    void sendInvitation(const Invitation& invitation, const Invitee& invitee);
    int runDialog(QDialog& dialog);
    // Questions and messages that follow a network event wait for the event to end.
    void later(std::function<void()> step);
    Identity ownIdentity() const;
    std::optional<FaceImage> ownFace() const;
    std::string ownName() const; // SrvMyName when the directory server names us, else Owner

    ChatEnvironment m_env;
    QPointer<peer::qt::PeerClient> m_connection;
    quint64 m_attempt = 0; // a newer join makes older outcomes stale
    bool m_joining = false;
    bool m_refused = false; // the host did not let us in: leave with ChatMove
    std::string m_roomAddress, m_roomName;
    std::string m_whisperTarget;
    bool m_locked = false;
    Roster m_roster;
    CaptureFile m_capture;

    QTreeWidget* m_conversation = nullptr;
    QListWidget* m_participants = nullptr;
    QLineEdit* m_input = nullptr;
    QLabel* m_whisperLabel = nullptr;
    QAction* m_lockAction = nullptr;
    QAction* m_captureAction = nullptr;
    QAction* m_usersAction = nullptr;
    QAction* m_whisperOffAction = nullptr;
};

} // namespace dm::chat::qt
