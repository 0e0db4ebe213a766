// SPDX-License-Identifier: MIT
// The program's part in sending and receiving memos: the memo windows' "보내기", "답장 보내기"
// and "전달" commands, the broadcast file request, the receiver installed on the memo listener
// and the outbox, over the memo desk, the user settings, the sounds and the tray icon. Sending
// and receiving start once the identity check has decided whether networking is on.
//
// Commands it carries out: BroadcastFile, and the memo windows' Send, Reply and Forward.
#pragma once

#include "shell/features/feature.h"
#include "shell/messaging/desk.h"
#include "shell/messaging/messaging.h"

#include <QObject>

#include <functional>
#include <memory>

namespace dm::manager {
class MemoManager;
}

namespace dm::app {

class AddressBookFeature;
class CommandRouter;
class DialogRunner;
class IdentityCheck;
class MemoDesk;
class PeerService;
class Sounds;
class TrayIcon;
class UserSettings;
struct ProgramContext;

class MessagingFeature : public QObject, public Feature, public messaging::MessagingDesk {
    Q_OBJECT
public:
    // Everything passed must outlive the feature. `discarding` discards the memos messaging
    // removes, as the user's "버리기" does.
    MessagingFeature(const ProgramContext& context, UserSettings& settings, MemoDesk& desk, Sounds& sounds,
                     TrayIcon& tray, AddressBookFeature& addressBook, const DialogRunner& dialogs, PeerService& peer,
                     IdentityCheck& identity, CommandRouter& commands, manager::MemoManager& discarding,
                     QObject* parent = nullptr);
    ~MessagingFeature() override;

    // Null until the identity check has run.
    messaging::Messaging* messaging() { return m_messaging.get(); }
    // Tests answer the recipient dialog and "미수신인 목록 알림" in place of a user.
    void setDialogRunner(std::function<int(QDialog&)> run) { m_dialogRunner = std::move(run); }
    // Adds the directory server's sources (communities, organisation chart) to every picker.
    void setDirectorySources(std::function<void(picker::PickerContext&)> add) { m_directorySources = std::move(add); }
    // Whether the directory server's client has a request under way (nothing is sent meanwhile).
    void setDirectoryBusy(std::function<bool()> busy) { m_directoryBusy = std::move(busy); }

    // Feature
    void stop(std::vector<std::string>& failures) override;

    // messaging::MessagingDesk
    const settings::Settings& settings() const override;
    void setAddressSource(int use) override;
    std::filesystem::path dataRoot() const override;
    memowindow::MemoWindow* createArrivingMemo(memo::BodyKind kind) override;
    void closeMemo(memowindow::MemoWindow& window) override;
    void showArrivedMemo(memowindow::MemoWindow& window) override;
    memowindow::MemoWindow* newTextMemo() override;
    bool saveMemo(memowindow::MemoWindow& window) override;
    bool keepMemo(memowindow::MemoWindow& window) override;
    void discardMemo(memowindow::MemoWindow& window) override;
    void memoArrived(memowindow::MemoWindow& window) override;
    void editAddressBook(const std::filesystem::path& folder) override;
    void notify(const QString& text) override;
    bool directoryBusy() const override { return m_directoryBusy && m_directoryBusy(); }
    int runDialog(QDialog& dialog) override;
    picker::PickerContext pickerContext() override;

private:
    void startMessaging(bool networking);

    const ProgramContext& m_context;
    UserSettings& m_settings;
    MemoDesk& m_desk;
    Sounds& m_sounds;
    TrayIcon& m_tray;
    AddressBookFeature& m_addressBook;
    const DialogRunner& m_dialogs;
    PeerService& m_peer;
    manager::MemoManager& m_discarding;
    std::unique_ptr<messaging::Messaging> m_messaging;
    std::function<int(QDialog&)> m_dialogRunner;
    std::function<void(picker::PickerContext&)> m_directorySources;
    std::function<bool()> m_directoryBusy;
    bool m_stopped = false;
};

} // namespace dm::app
