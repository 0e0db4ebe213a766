// SPDX-License-Identifier: MIT
#include "peer/qt/memolistener.h"

#include "peer/qt/endpointdriver.h"
#include "peer/qt/socketaddress.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace dm::peer::qt {

// ---- IncomingConnection --------------------------------------------------------------------

IncomingConnection::IncomingConnection(QTcpSocket* socket, const DeskState& desk, QObject* parent)
    : QObject(parent), m_engine(std::make_unique<AcceptedConnection>(desk)), m_peerAddress(dottedPeer(*socket)) {
    // The driver is this object's child and takes the socket as its own child; `begin` comes last
    // so the first step's `stepped` already reaches onStepped.
    m_driver = new EndpointDriver(socket, *m_engine, this);
    connect(m_driver, &EndpointDriver::stepped, this, &IncomingConnection::onStepped);
    connect(m_driver, &EndpointDriver::closed, this, [this] {
        // Deletion is deferred so that the listener's handler for `finished` runs while the object
        // is still alive.
        emit finished();
        deleteLater();
    });
    m_driver->begin();
}

IncomingConnection::~IncomingConnection() = default;

void IncomingConnection::abort() {
    m_driver->abort();
}

void IncomingConnection::flush() { m_driver->flush(); }

void IncomingConnection::confirmComplete() {
    m_engine->confirmComplete();
    // The call comes from outside the driver, so without the flush BodyComplete would wait for the
    // next input or timer.
    m_driver->flush();
}

void IncomingConnection::onStepped() {
    // `heardFrom` is emitted once, on the first step at which the engine is no longer silent.
    if (!m_heard && !m_engine->silent()) {
        m_heard = true;
        emit heardFrom();
    }
    for (const AcceptEvent& e : m_engine->takeEvents()) {
        switch (e.kind) {
        case AcceptEvent::Kind::OfferArrived:
            emit offered();
            break;
        case AcceptEvent::Kind::HandedOver:
            emit handedOver();
            break;
        case AcceptEvent::Kind::HeadArrived:
            emit headArrived();
            break;
        case AcceptEvent::Kind::BodyProgress:
            // The counts are read from the engine when the event is handled.
            emit bodyProgress(m_engine->bodyReceived(), m_engine->bodyTotal());
            break;
        case AcceptEvent::Kind::TransferEnded:
            emit transferEnded();
            break;
        // No signal of its own: the end of the connection still arrives as `finished`.
        case AcceptEvent::Kind::Dropped:
            break;
        }
    }
}

// ---- MemoListener --------------------------------------------------------------------------

MemoListener::MemoListener(const DeskState& desk, QObject* parent)
    : QObject(parent), m_desk(desk), m_server(new QTcpServer(this)) {
    // Registered so HandoverInfo can travel through the queued call below.
    qRegisterMetaType<HandoverInfo>();
    m_server->setListenBacklogSize(kBacklog);
    connect(m_server, &QTcpServer::newConnection, this, &MemoListener::onNewConnection);
}

MemoListener::~MemoListener() = default;

bool MemoListener::open(const QString& ownAddress, quint16 port) {
    // Any earlier listen is closed first; only an IPv4 literal is taken, so a host name or an IPv6
    // address returns false and nothing listens.
    close();
    const QHostAddress address(ownAddress);
    if (address.isNull() || address.protocol() != QAbstractSocket::IPv4Protocol) return false;
    return m_server->listen(address, port);
}

void MemoListener::close() {
    if (m_server->isListening()) m_server->close();
}

bool MemoListener::isListening() const {
    return m_server->isListening();
}

quint16 MemoListener::port() const {
    return m_server->serverPort();
}

void MemoListener::onNewConnection() {
    // Drains every pending connection, since one newConnection signal can stand for several.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // Ids start at 1 and are never reused, which is what acceptedCount relies on.
        const uint64_t id = m_nextId++;
        auto* connection = new IncomingConnection(socket, m_desk, this);
        m_unbound.insert(id, connection);
        connect(connection, &IncomingConnection::heardFrom, this, [this, id] { m_gate.heard(id); });
        connect(connection, &IncomingConnection::finished, this, [this, id] { release(id); });
        connect(connection, &IncomingConnection::offered, this, [this, connection, id] {
            // One step per posted call: the decision is not taken inside the socket's event.
            QMetaObject::invokeMethod(
                this,
                [this, c = QPointer<IncomingConnection>(connection), id] {
                    if (c) decideOffer(c, id);
                },
                Qt::QueuedConnection);
        });
        connect(connection, &IncomingConnection::handedOver, this, [this, connection] {
            // Everything is copied from the engine now, because the connection is gone by the time
            // the queued emit runs.
            HandoverInfo info;
            const AcceptedConnection& e = connection->engine();
            info.code = e.handover();
            info.peerAddress = connection->peerAddress();
            info.receiptCode = e.receiptCode();
            info.memoId = e.receiptGuid();
            info.address = std::string(e.receiptAddress());
            QMetaObject::invokeMethod(
                this, [this, info] { emit handedOver(info); }, Qt::QueuedConnection);
        });
        // The gate is asked only after the new connection is stored, so the id it evicts is found
        // in `m_unbound`; taking it out first keeps the aborted one from being aborted twice.
        if (const std::optional<uint64_t> evicted = m_gate.admit(id)) {
            // Full of connections that have not become anything: the oldest silent one goes.
            if (const QPointer<IncomingConnection> old = m_unbound.take(*evicted)) old->abort();
        }
    }
}

void MemoListener::decideOffer(IncomingConnection* connection, uint64_t id) {
    AcceptedConnection& engine = connection->engine();
    // The exchange may have ended between the posted call and now; then no answer is given.
    if (engine.done()) return;
    if (m_factory && m_factory->takeOffer(*connection)) {
        // Released before the accept so that a bound connection is neither counted by the gate nor
        // chosen for eviction.
        release(id); // bound to its memo: no longer counted, no idle time-out
        engine.acceptOffer();
    } else {
        engine.declineOffer(noRoomDeclineText());
    }
    // Sends the accept or decline at once, as the decision was made outside the driver.
    connection->flush();
}

void MemoListener::release(uint64_t id) {
    m_gate.leave(id);
    m_unbound.remove(id);
}

} // namespace dm::peer::qt
