// SPDX-License-Identifier: MIT
// Memos that arrive: the listener hands every offer (while this desktop is present) to the
// receiver, which makes a memo window for it or declines when no further memo can be open. The
// window shows its receiving note while the head and body come in; a complete memo becomes a
// received memo (quoted, headed), is saved into the shown folder, plays its sound and comes to
// the front, or is forwarded automatically. A transfer that breaks off leaves the window with
// its note, and nothing is ever saved for it.
#pragma once

#include "peer/arrival.h"
#include "peer/qt/memolistener.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <string>

namespace dm::memowindow {
class MemoWindow;
}

namespace dm::messaging {

class MessagingDesk;
class SendCommands;

class MemoReceiver : public QObject, public peer::qt::ReceiverFactory {
    Q_OBJECT
public:
    MemoReceiver(MessagingDesk& desk, SendCommands& sending, peer::ForwardedMemos& forwarded, std::string ownAddress,
                 QObject* parent = nullptr);

    bool takeOffer(peer::qt::IncomingConnection& connection) override;

    // A received circular is complete: its CircularReceived receipt goes to the originator (the
    // circulars module also marks the station's own route record).
    using ReceiptSender = std::function<void(memowindow::MemoWindow& window)>;
    void setReceiptSender(ReceiptSender sender) { m_sendReceipt = std::move(sender); }

    // How many memos are arriving right now.
    int arriving() const { return m_arriving; }

signals:
    // Every arrival that ended: `window` is the memo (gone when it was discarded), `complete`
    // whether the whole body came.
    void arrivalEnded(dm::memowindow::MemoWindow* window, bool complete);
    // The peer address a memo came from (the outbox takes it as a sign that the desktop is up).
    void memoFrom(const std::string& peerAddress);

private:
    class Arrival;
    void headArrived(Arrival& arrival);
    void transferEnded(Arrival& arrival);
    void complete(memowindow::MemoWindow& window, std::string body,
                  QPointer<peer::qt::IncomingConnection> awaitingKeep);
    void quote(memowindow::MemoWindow& window) const;

    MessagingDesk& m_desk;
    SendCommands& m_sending;
    peer::ForwardedMemos& m_forwarded;
    std::string m_ownAddress;
    ReceiptSender m_sendReceipt;
    int m_arriving = 0;
};

} // namespace dm::messaging
