// SPDX-License-Identifier: MIT
// The program's part in sending and receiving memos, in one self-contained object: the
// messaging of the memo windows, the receiver installed on the memo listener, the broadcast
// file and the outbox, over the main frame's memo windows, settings, sound and tray icon. The
// program makes it once the identity check has decided whether networking is on.
#pragma once

#include "shell/messaging/desk.h"
#include "shell/messaging/messaging.h"

#include <QObject>

#include <functional>
#include <memory>

namespace dm::app {

class MainFrame;
class PeerService;

class MessagingService : public QObject, public messaging::MessagingDesk {
    Q_OBJECT
public:
    // `peer` may be null or not listening: then nothing is sent and nothing arrives.
    MessagingService(MainFrame& frame, PeerService* peer, bool networkAvailable, QObject* parent = nullptr);
    ~MessagingService() override;

    messaging::Messaging& messaging() { return *m_messaging; }
    // Tests answer the recipient dialog and "미수신인 목록 알림" in place of a user.
    void setDialogRunner(std::function<int(QDialog&)> run) { m_dialogRunner = std::move(run); }

    // messaging::MessagingDesk
    settings::Settings& settings() override;
    std::filesystem::path dataRoot() const override;
    memowindow::MemoWindow* createArrivingMemo(memo::BodyKind kind) override;
    void closeMemo(memowindow::MemoWindow& window) override;
    void showArrivedMemo(memowindow::MemoWindow& window) override;
    memowindow::MemoWindow* newTextMemo() override;
    bool saveMemo(memowindow::MemoWindow& window) override;
    // Until the recycle bin exists, a discarded memo's file is deleted; the recycle bin takes
    // its place here.
    void discardMemo(memowindow::MemoWindow& window) override;
    void memoArrived(memowindow::MemoWindow& window) override;
    void editAddressBook(const std::filesystem::path& folder) override;
    void notify(const QString& text) override;
    int runDialog(QDialog& dialog) override;

private:
    MainFrame& m_frame;
    std::unique_ptr<messaging::Messaging> m_messaging;
    std::function<int(QDialog&)> m_dialogRunner;
};

} // namespace dm::app
