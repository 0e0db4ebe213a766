// SPDX-License-Identifier: MIT
#include "chat/qt/chatlistener.h"

#include "peer/qt/socketaddress.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace dm::chat::qt {

ChatListener::ChatListener(std::string hostNameUtf8, HostLimits limits, QObject* parent)
    : QObject(parent), m_host(std::move(hostNameUtf8), limits), m_server(new QTcpServer(this)) {
    // Registering the metatypes lets Identity and Invitation travel through the queued invocations
    // that apply() posts.
    qRegisterMetaType<Identity>();
    qRegisterMetaType<Invitation>();
    m_server->setListenBacklogSize(kBacklog);
    connect(m_server, &QTcpServer::newConnection, this, &ChatListener::onNewConnection);
}

ChatListener::~ChatListener() {
    // Sockets are children of the listener and are destroyed after this body runs. Disconnecting
    // them first keeps their disconnected or error signals from reaching onGone on a
    // half-destroyed object.
    for (QTcpSocket* s : std::as_const(m_sockets)) s->disconnect(this);
}

bool ChatListener::open(const QString& ownAddress, quint16 port) {
    const QHostAddress address(ownAddress);
    // Only a literal IPv4 address is accepted; a host name or an IPv6 address returns false
    // without listening.
    if (address.isNull() || address.protocol() != QAbstractSocket::IPv4Protocol) return false;
    return m_server->listen(address, port);
}

bool ChatListener::isListening() const {
    return m_server->isListening();
}

quint16 ChatListener::port() const {
    return m_server->serverPort();
}

void ChatListener::shutdown() {
    // Order matters: stop accepting first, let the host queue its closing words and mark each
    // connection closing, then apply() writes them out. After that, writeOut disconnects each
    // socket once its queue is empty.
    m_server->close();
    m_host.shutdown();
    apply();
    for (QTcpSocket* s : std::as_const(m_sockets)) s->flush(); // out now: the event loop may not turn again
}

void ChatListener::refuse(quint64 connection) {
    m_host.refuse(connection);
    apply();
}

QString ChatListener::peerAddress(quint64 connection) const {
    const QTcpSocket* s = m_sockets.value(connection);
    return s ? QString::fromStdString(peer::qt::dottedPeer(*s)) : QString();
}

quint16 ChatListener::peerPort(quint64 connection) const {
    const QTcpSocket* s = m_sockets.value(connection);
    return s ? s->peerPort() : 0;
}

void ChatListener::onNewConnection() {
    // Drains every pending connection in one signal. The host assigns the id from the dotted peer
    // address, and the socket is reparented so its lifetime follows the listener.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        const quint64 id = m_host.accept(peer::qt::dottedPeer(*socket));
        socket->setParent(this);
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_sockets.insert(id, socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, id] { onReadyRead(id); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, id] { writeOut(id); });
        connect(socket, &QTcpSocket::disconnected, this, [this, id] { onGone(id); });
        // An error that leaves the socket unconnected ends the connection the same way
        // disconnected does. onGone takes the entry out first, so a second call for the same id
        // does nothing.
        connect(socket, &QAbstractSocket::errorOccurred, this, [this, id, socket] {
            if (socket->state() == QAbstractSocket::UnconnectedState) onGone(id);
        });
    }
    apply();
}

void ChatListener::onReadyRead(quint64 id) {
    QTcpSocket* s = m_sockets.value(id);
    if (!s) return;
    const QByteArray data = s->readAll(); // read even on the way out, so the close is not a reset
    m_host.receive(id, std::string_view(data.constData(), size_t(data.size())));
    apply();
}

void ChatListener::onGone(quint64 id) {
    // Removing the entry first makes repeated calls no-ops. deleteLater is used because this can
    // run inside the socket's own signal.
    QTcpSocket* s = m_sockets.take(id);
    if (!s) return;
    s->disconnect(this);
    s->deleteLater();
    m_host.connectionLost(id);
    apply();
}

void ChatListener::writeOut(quint64 id) {
    QTcpSocket* s = m_sockets.value(id);
    if (!s || s->state() != QAbstractSocket::ConnectedState) return;
    for (;;) {
        // Room is the window minus what Qt already buffers. For example, with 50 KiB still
        // buffered at most 14 KiB more is written; the rest stays in the host's queue until
        // bytesWritten calls this again.
        const qint64 room = kSocketWindow - s->bytesToWrite();
        const std::string_view pending = m_host.pending(id);
        if (room <= 0 || pending.empty()) break;
        const qint64 n = s->write(pending.data(), std::min<qint64>(room, qint64(pending.size())));
        if (n <= 0) break;
        // The host's queue is advanced only by what the socket actually took.
        m_host.sent(id, size_t(n));
    }
    if (m_host.closing(id) && m_host.pending(id).empty()) s->disconnectFromHost(); // after its buffer is out
}

void ChatListener::apply() {
    // Only connections the host marked since the last call are visited. An abandoned one is
    // aborted and removed; every other one gets its pending bytes written.
    for (uint64_t id : m_host.takeTouched()) {
        QTcpSocket* s = m_sockets.value(id);
        if (!s) continue;
        if (m_host.abandoned(id)) {
            s->abort(); // what it did not read is let go
            onGone(id);
            continue;
        }
        writeOut(id);
    }
    for (HostEvent& e : m_host.takeEvents()) {
        // The window decides later: its questions must not run inside a socket's event.
        if (e.kind == HostEvent::Kind::Joined)
            QMetaObject::invokeMethod(
                this, [this, id = e.connection, who = e.who] { emit joined(id, who); }, Qt::QueuedConnection);
        else
            QMetaObject::invokeMethod(
                this, [this, inv = e.invitation] { emit invited(inv); }, Qt::QueuedConnection);
    }
}

} // namespace dm::chat::qt
