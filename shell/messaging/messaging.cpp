// SPDX-License-Identifier: MIT
#include "shell/messaging/messaging.h"

#include "peer/broadcastfile.h"
#include "peer/initiator.h"
#include "peer/qt/peerclient.h"
#include "shell/memowindow/memowindow.h"
#include "shell/messaging/desk.h"
#include "shell/messaging/memoreceiver.h"
#include "shell/messaging/outbox.h"
#include "shell/messaging/sendcommands.h"
#include "shell/settings/settings.h"

namespace dm::messaging {

// Order matters: the receiver takes the SendCommands built just before it, and the outbox is
// handed to the sending commands only once it exists. Without a listener, `available` is forced
// false, which makes start() and postReceipt() do nothing.
Messaging::Messaging(MessagingDesk& desk, peer::qt::MemoListener* listener, NetworkContext network,
                     std::filesystem::path appHome, QObject* parent)
    : QObject(parent), m_desk(desk), m_listener(listener), m_network(std::move(network)), m_appHome(std::move(appHome)) {
    if (!m_listener) m_network.available = false;
    m_sending = std::make_unique<SendCommands>(m_desk, m_network, m_forwarded);
    m_receiver = std::make_unique<MemoReceiver>(m_desk, *m_sending, m_forwarded, m_network.ownAddress.toStdString());
    m_outbox = std::make_unique<Outbox>(m_appHome, m_desk, m_network);
    m_sending->setOutbox(m_outbox.get());
    // A complete received circular sends a CircularReceived receipt to the memo's sender address,
    // with this desktop's own address and the memo's GUID.
    m_receiver->setReceiptSender([this](memowindow::MemoWindow& window) {
        postReceipt(uint32_t(peer::Code::CircularReceived), window.memo().header.id, window.memo().sender.address,
                    m_network.ownAddress.toStdString());
    });
    // Any memo offer from a peer counts as a sign of life, so the outbox retries that peer's
    // queued memos.
    connect(m_receiver.get(), &MemoReceiver::memoFrom, m_outbox.get(), &Outbox::peerSeen);
    if (m_listener) {
        m_listener->setReceiverFactory(m_receiver.get());
        // Status and absence handovers only mark the peer as seen. Any other handover is
        // re-emitted as receiptArrived, but only when it carries a nonzero receipt code.
        connect(m_listener, &peer::qt::MemoListener::handedOver, this, [this](const peer::qt::HandoverInfo& info) {
            if (info.code == peer::Handover::StatusAbsent || info.code == peer::Handover::StatusPresent ||
                info.code == peer::Handover::AbsenceReplySent)
                m_outbox->peerSeen(info.peerAddress); // that desktop is up
            else if (info.receiptCode != 0)
                emit receiptArrived(info);
        });
    }
}

Messaging::~Messaging() {
    // Unhooks the receiver before the members are destroyed, so the listener no longer hands
    // offers to a deleted receiver. The QPointer skips this when the listener is already gone.
    if (m_listener) m_listener->setReceiverFactory(nullptr);
}

void Messaging::start() {
    if (m_network.available) m_outbox->start();
}

bool Messaging::memoCommand(memowindow::MemoWindow& window, memowindow::MemoCommand command) {
    switch (command) {
    // Send and Forward share one path and differ only in the flag. Reply has its own method. Any
    // other command is left to the caller by returning false.
    case memowindow::MemoCommand::Send: m_sending->send(window, false); return true;
    case memowindow::MemoCommand::Forward: m_sending->send(window, true); return true;
    case memowindow::MemoCommand::Reply: m_sending->reply(window); return true;
    default: return false;
    }
}

void Messaging::broadcastFile() { m_sending->broadcast(m_appHome / peer::kBroadcastFileName); }

void Messaging::postReceipt(uint32_t code, const Guid& memoId, const std::string& originator,
                            const std::string& address, std::function<void(bool posted)> done) {
    // No network or no originator: the receipt is dropped at once and `done` hears false.
    if (!m_network.available || originator.empty()) {
        if (done) done(false);
        return;
    }
    // The client is parented to this object and deletes itself whether it fails to connect or
    // finishes. `done(true)` fires as soon as the client starts, before the outcome of the
    // connection is known.
    const auto post = [this, code, memoId, originator, address, done] {
        auto* client =
            new peer::qt::PeerClient(std::make_unique<peer::ReceiptPost>(peer::Code(code), memoId, address), this);
        connect(client, &peer::qt::PeerClient::unreachable, client, &QObject::deleteLater);
        connect(client, &peer::qt::PeerClient::finished, client, &QObject::deleteLater);
        client->start(m_network.ownAddress, originator, m_network.port);
        if (done) done(true);
    };
    if (!m_desk.settings().checkPing) return post();
    // An originator that does not answer a ping gets no receipt; nothing is said.
    QPointer<Messaging> self(this);
    m_network.ping(originator, [self, post, done](bool answered) {
        if (!self) return;
        if (answered) post();
        else if (done) done(false);
    });
}

} // namespace dm::messaging
