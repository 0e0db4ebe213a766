// SPDX-License-Identifier: MIT
// The chat window's dialogs: "접속 변경" (a room host's address and name), "대화명, 얼굴 바꾸기"
// (chat name and face, with its checks), "단축키 설정" (the quick texts of F1 … F12) and the
// invitation list "대화 초청 요청". Every text from another desktop is shown as plain text.
#pragma once

#include "chat/wire.h"

#include <QDialog>
#include <QString>

#include <array>
#include <functional>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTreeWidget;

namespace dm::chat::qt {

// "접속 변경": the room to move to; also "초대 선택", the person to invite, where no address
// book picker is given.
class ConnectDialog : public QDialog {
    Q_OBJECT
public:
    ConnectDialog(const QString& address, const QString& name, QWidget* parent = nullptr,
                  const QString& title = QStringLiteral("접속 변경"));
    QString address() const;
    QString name() const;
    QLineEdit* addressEdit() const { return m_address; }
    QLineEdit* nameEdit() const { return m_name; }

    void accept() override; // an empty address keeps the dialog open

private:
    QLineEdit* m_address;
    QLineEdit* m_name;
};

// The chat name and face as the settings keep them.
struct ChatLook {
    QString chatName;
    int defChatFace = 0;   // DefChatFace, 0..10
    int userChatFace = -1; // UserChatFace: a picture of the icon file, or -1
    QString chatFaceFile;  // ChatFaceFile
};

// "대화명, 얼굴 바꾸기".
class IdentityDialog : public QDialog {
    Q_OBJECT
public:
    // `chooseIconFile` asks for an icon file ("아이콘 파일 선택"); empty when cancelled.
    IdentityDialog(const ChatLook& look, std::function<QString(QWidget*)> chooseIconFile, QWidget* parent = nullptr);

    ChatLook look() const { return m_look; }
    QLineEdit* nameEdit() const { return m_name; }
    QListWidget* faceList() const { return m_faces; }
    // "아이콘 파일 선택": fills the pictures of the chosen file.
    void chooseIconFile();
    void accept() override; // the chat name's checks; a refused name keeps the dialog open

private:
    void fillFaces();

    ChatLook m_look;
    std::function<QString(QWidget*)> m_chooseIconFile;
    QLineEdit* m_name;
    QListWidget* m_faces;
};

// "단축키 설정": the texts F1 … F12 send, one line per ChatSay (UTF-8, lines ending in CRLF).
class QuickTextDialog : public QDialog {
    Q_OBJECT
public:
    explicit QuickTextDialog(const std::array<std::string, 12>& texts, QWidget* parent = nullptr);
    std::array<std::string, 12> texts() const;
    QListWidget* keyList() const { return m_keys; }
    QPlainTextEdit* textEdit() const { return m_text; }

private:
    void showKey(int key);
    std::array<QString, 12> m_texts;
    int m_current = -1;
    QListWidget* m_keys;
    QPlainTextEdit* m_text;
};

// "대화 초청 요청": invitations that arrived while the chat window was not shown. "예" takes
// the selected one (the last one when none is selected).
class InvitationDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxInvitations = 64;
    explicit InvitationDialog(QWidget* parent = nullptr);
    void addInvitation(const Invitation& invitation);
    QTreeWidget* list() const { return m_list; }
    const std::vector<Invitation>& invitations() const { return m_invitations; }

signals:
    void chosen(const dm::chat::Invitation& invitation);

private:
    void answerYes();
    QTreeWidget* m_list;
    std::vector<Invitation> m_invitations;
};

// What the chat name may not contain; both checks of the name dialog (empty, forbidden
// characters) with the texts they show. Empty when the name is fine.
QString chatNameProblem(const QString& chatName);

} // namespace dm::chat::qt
