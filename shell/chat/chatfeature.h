// SPDX-License-Identifier: MIT
// Chat as a feature of the desktop program: the desktop's chat room, opened on the own address
// and the chat port (memo port + 2) once the identity check put the program on the network, and
// its one chat window, which "대화창 열기(&T)..." of the tray menu and of memo windows shows and
// "보낸 사람과 채팅(&H)" takes to the sender's room; its invitations are chosen in "초대 선택". The
// room ends with the program.
#pragma once

#include "shell/features/feature.h"
#include "shell/features/programcontrol.h"

#include <QObject>

class QWidget;

#include <functional>
#include <memory>
#include <vector>

namespace dm::chat::qt {
class ChatDesk;
struct Invitee;
}
namespace dm::picker {
struct PickerContext;
}
namespace dm::memowindow {
class MemoWindow;
}

namespace dm::app {

class CommandRouter;
class DialogRunner;
class Sounds;
class UserSettings;

class ChatFeature : public QObject, public Feature {
    Q_OBJECT
public:
    // Everything handed in must outlive the feature.
    ChatFeature(const ProgramContext& context, UserSettings& settings, Sounds& sounds, const DialogRunner& dialogs,
                CommandRouter& commands);
    ~ChatFeature() override;

    // The identity check decided whether this run is on the network: with it the room opens
    // (a room that cannot open says so when chat is opened).
    void networkingDecided(bool networking);
    void stop(std::vector<std::string>& failures) override;

    chat::qt::ChatDesk& desk() { return *m_desk; }
    // What "초대 선택" needs to show the address books and the server's communities (the same as
    // the memo recipient dialog); without it the window asks for an address.
    void setPickerContext(std::function<picker::PickerContext()> make) { m_pickerContext = std::move(make); }

private:
    void chatWithSender(memowindow::MemoWindow& window);
    std::vector<chat::qt::Invitee> chooseInvitees(QWidget* parent);
    void makeDesk(bool networking);

    const ProgramContext& m_context;
    UserSettings& m_settings;
    Sounds& m_sounds;
    const DialogRunner& m_dialogs;
    std::unique_ptr<chat::qt::ChatDesk> m_desk;
    std::function<picker::PickerContext()> m_pickerContext;
};

} // namespace dm::app
