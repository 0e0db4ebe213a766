// SPDX-License-Identifier: MIT
// The memo listener: a QTcpServer on this desktop's own address and the memo port, and one
// IncomingConnection per accepted connection. Status queries are answered, receipts are handed
// to the desktop, and a memo offer goes to the receiver factory, which binds the connection
// to a memo that takes the transfer, or the offer is declined.
#pragma once

#include "peer/acceptor.h"
#include "peer/unboundgate.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <string>

class QTcpServer;
class QTcpSocket;

namespace dm::peer::qt {

class EndpointDriver;

// One accepted connection: it knows its peer's dotted address and runs the accepting side of
// the protocol. It deletes itself once the connection is closed; hold it in a QPointer.
class IncomingConnection : public QObject {
    Q_OBJECT
public:
    IncomingConnection(QTcpSocket* socket, const DeskState& desk, QObject* parent = nullptr);
    ~IncomingConnection() override;

    const std::string& peerAddress() const { return m_peerAddress; } // dotted
    AcceptedConnection& engine() { return *m_engine; }
    const AcceptedConnection& engine() const { return *m_engine; }
    // Ends the connection at once (a memo that goes away while it is still arriving).
    void abort();
    // Carries out what the engine was asked from outside (acceptOffer, declineOffer).
    void flush();
    // The memo is kept: BodyComplete goes out (AcceptedConnection::keepBeforeCompleting).
    void confirmComplete();

signals:
    // Before binding: OfferMemo arrived while present (the listener asks its factory).
    void offered();
    // A status answered, an absence reply sent, or a receipt read: the exchange is over.
    void handedOver();
    // After binding: the memo's head is in (engine().head(), engine().headSupported()).
    void headArrived();
    void bodyProgress(quint64 received, quint64 total);
    // The first bytes came in (the connection is no longer half-open).
    void heardFrom();
    // The transfer ended as engine().transferEnd() says; on Complete the body is in takeBody().
    void transferEnded();
    // The exchange is over and the connection closed; the object is about to go.
    void finished();

private:
    void onStepped();
    std::unique_ptr<AcceptedConnection> m_engine;
    EndpointDriver* m_driver;
    std::string m_peerAddress;
    bool m_heard = false;
};

// Takes memos offered to this desktop. Installed by the part of the program that shows them.
class ReceiverFactory {
public:
    virtual ~ReceiverFactory() = default;
    // A memo is offered on `connection` while the desktop is present. Return true to take it:
    // the connection is bound (AcceptOffer goes out) and its head, progress and end arrive as
    // its signals. Return false when no memo can be made: the offer is declined with
    // peer::noRoomDeclineText(), and telling the local user is the factory's business. The
    // connection deletes itself once closed; the memo that takes it may also make it its child,
    // so that a memo closed while it still arrives ends its connection.
    virtual bool takeOffer(IncomingConnection& connection) = 0;
};

// Everything a handed-over exchange leaves for the desktop (the connection is gone by then).
struct HandoverInfo {
    Handover code = Handover::None;
    std::string peerAddress;  // dotted
    uint32_t receiptCode = 0; // 22..25 for receipts
    Guid memoId;              // receipts
    std::string address;      // receipts: the address it carries (raw CP949)
};

class MemoListener : public QObject {
    Q_OBJECT
public:
    static constexpr int kBacklog = 5;

    explicit MemoListener(const DeskState& desk, QObject* parent = nullptr);
    ~MemoListener() override;

    // Binds to the own address and the port and listens; false when either fails (the caller
    // then counts the network as unavailable; nothing is shown).
    bool open(const QString& ownAddress, quint16 port);
    void close();
    bool isListening() const;
    quint16 port() const;

    // Not owned; null declines every offer with the no-room text.
    void setReceiverFactory(ReceiverFactory* factory) { m_factory = factory; }
    // Connections not bound to a memo right now, and every connection accepted so far.
    size_t unboundCount() const { return m_gate.count(); }
    uint64_t acceptedCount() const { return m_nextId - 1; }
    void setUnboundLimit(size_t limit) { m_gate = UnboundGate(limit); }

signals:
    // Posted after the exchange ended, as Windows desktops post it to their main frame.
    void handedOver(const dm::peer::qt::HandoverInfo& info);

private:
    void onNewConnection();
    void decideOffer(IncomingConnection* connection, uint64_t id);
    void release(uint64_t id);

    const DeskState& m_desk;
    QTcpServer* m_server;
    ReceiverFactory* m_factory = nullptr;
    UnboundGate m_gate;
    uint64_t m_nextId = 1;
    QHash<quint64, QPointer<IncomingConnection>> m_unbound;
};

} // namespace dm::peer::qt

Q_DECLARE_METATYPE(dm::peer::qt::HandoverInfo)
