// SPDX-License-Identifier: MIT
// Peer messaging of the desktop program in one object: the sending commands of the memo
// windows, the broadcast file, the receiver of memos that arrive (installed on the listener),
// automatic forwarding with its loop guard, and the outbox. The program makes one, hands it the
// listener and its desk, and passes it the memo windows' sending commands.
#pragma once

#include "peer/arrival.h"
#include "peer/qt/memolistener.h"
#include "shell/memowindow/memowindow.h"
#include "shell/messaging/network.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>

namespace dm::messaging {

class MessagingDesk;
class MemoReceiver;
class Outbox;
class SendCommands;

class Messaging : public QObject {
    Q_OBJECT
public:
    // `listener` may be null (no network): then nothing arrives and nothing is sent.
    Messaging(MessagingDesk& desk, peer::qt::MemoListener* listener, NetworkContext network,
              std::filesystem::path appHome, QObject* parent = nullptr);
    ~Messaging() override;

    // Starts the outbox's quiet rounds.
    void start();
    // Carries out the sending commands of a memo window ("보내기", "답장 보내기", "전달"); false
    // for commands that are not messaging's.
    bool memoCommand(memowindow::MemoWindow& window, memowindow::MemoCommand command);
    // The broadcast file "deskmemoBC.ini" in the app home.
    void broadcastFile();

    // Posts a circular receipt: `code` (22..25) with the memo's GUID and `address` to the
    // circular's originator, fire-and-forget. With CheckPing an originator that does not answer
    // a ping gets nothing. `done` (optional) hears whether the receipt went out (true also when
    // no ping was asked for; a connection that then fails is not told).
    void postReceipt(uint32_t code, const Guid& memoId, const std::string& originator, const std::string& address,
                     std::function<void(bool posted)> done = {});
    const NetworkContext& network() const { return m_network; }

    SendCommands& sending() { return *m_sending; }
    MemoReceiver& receiver() { return *m_receiver; }
    Outbox& outbox() { return *m_outbox; }
    peer::ForwardedMemos& forwarded() { return m_forwarded; }

signals:
    // A circular receipt arrived on the listener (the circulars module applies it).
    void receiptArrived(const dm::peer::qt::HandoverInfo& info);

private:
    MessagingDesk& m_desk;
    QPointer<peer::qt::MemoListener> m_listener;
    NetworkContext m_network;
    std::filesystem::path m_appHome;
    peer::ForwardedMemos m_forwarded;
    std::unique_ptr<SendCommands> m_sending;
    std::unique_ptr<MemoReceiver> m_receiver;
    std::unique_ptr<Outbox> m_outbox;
};

} // namespace dm::messaging
