// SPDX-License-Identifier: MIT
#include "shell/chat/chatfeature.h"

#include "chat/qt/chatdesk.h"
#include "directory/picker/recipientdialog.h"
#include "peer/addressing.h"
#include "shell/features/commandrouter.h"
#include "shell/features/dialogrunner.h"
#include "shell/features/sounds.h"
#include "shell/features/usersettings.h"
#include "shell/memowindow/memowindow.h"

namespace dm::app {

ChatFeature::ChatFeature(const ProgramContext& context, UserSettings& settings, Sounds& sounds,
                         const DialogRunner& dialogs, CommandRouter& commands)
    : m_context(context), m_settings(settings), m_sounds(sounds), m_dialogs(dialogs) {
    // A desk exists from here on, so the command handlers below never meet a null desk; this one
    // reports that the network is not available.
    makeDesk(false); // until the identity check says otherwise, chat says why it cannot start
    // The handlers read m_desk when called, so after makeDesk replaces the desk they reach the new
    // one.
    commands.handle(Command::OpenChat, [this] { m_desk->openChat(); });
    commands.handle(memowindow::MemoCommand::OpenChat, [this](memowindow::MemoWindow&) { m_desk->openChat(); });
    commands.handle(memowindow::MemoCommand::ChatWithSender,
                    [this](memowindow::MemoWindow& window) { chatWithSender(window); });
}

ChatFeature::~ChatFeature() = default;

void ChatFeature::makeDesk(bool networking) {
    chat::qt::ChatEnvironment env;
    env.settings = &m_settings.values();
    // The chat look is written into the settings and saved at once, not at program end.
    env.setLook = [this](const chat::qt::ChatLook& look) {
        m_settings.setChatLook(look.chatName.toStdString(), look.defChatFace, look.userChatFace,
                               look.chatFaceFile.toStdString());
        m_settings.save();
    };
    env.setQuickTexts = [this](const std::array<std::string, 12>& texts) {
        m_settings.setQuickTexts(texts);
        m_settings.save();
    };
    env.ownAddress = QString::fromStdString(m_context.ownAddress);
    // A chat port outside 1 to 65535 is handed on as 0.
    const int port = peer::chatPort(m_context.port);
    env.chatPort = port > 0 && port <= 65535 ? quint16(port) : 0;
    env.execDialog = m_dialogs.asFunction();
    env.networkAvailable = networking;
    env.chooseInvitees = [this](QWidget* parent) { return chooseInvitees(parent); };
    m_desk = std::make_unique<chat::qt::ChatDesk>(std::move(env));
    // An invitation plays the same sound as a received memo.
    m_desk->setInvitationSound([this] { m_sounds.play(SoundEvent::MemoReceived); });
}

void ChatFeature::networkingDecided(bool networking) {
    if (!networking) return;
    // The desk is only replaced when it has no window; a window opened before the check keeps its
    // desk made without networking, and start is called on that desk all the same.
    if (!m_desk->window()) makeDesk(true); // a window opened before the check keeps its desk
    m_desk->start();
}

void ChatFeature::stop(std::vector<std::string>&) {
    // The desk's stop ends the room; failures are not added to.
    m_desk->stop(); // our window leaves its room, the guests of ours hear the end
}

std::vector<chat::qt::Invitee> ChatFeature::chooseInvitees(QWidget* parent) {
    std::vector<chat::qt::Invitee> people;
    // Without a picker context no dialog opens and the list is empty.
    if (!m_pickerContext) return people;
    const std::unique_ptr<picker::RecipientDialog> dialog =
        picker::runPicker(picker::PickerKind::ChatInvitation, m_pickerContext(), {}, false, parent);
    // A dialog that cannot be used, or one left without keeping the choice, invites nobody.
    if (!dialog->usable() || dialog->pickerResult() != picker::PickerResult::Kept) return people;
    // Each chosen entry becomes one invitee with its name and address.
    for (const picker::ChosenEntry& e : dialog->chosen()) people.push_back({e.name, e.address});
    return people;
}

void ChatFeature::chatWithSender(memowindow::MemoWindow& window) {
    const memo::MemoParty& sender = window.memo().sender;
    // A memo without a sender in its header, or with an empty sender address, opens no chat.
    if (!window.memo().header.hasSender() || sender.address.empty()) return;
    m_desk->chatWith(sender.address, sender.name);
}

} // namespace dm::app
