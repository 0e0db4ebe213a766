// SPDX-License-Identifier: MIT
// The room this desktop hosts, on Qt sockets: a QTcpServer on the own address and the chat
// port, one QTcpSocket per participant, the ChatHost fed with what they send. Each socket is
// handed only a window of what the host has for it; the rest waits in the host's bounded
// queue, so a participant that stops reading is dropped instead of growing without end.
#pragma once

#include "chat/host.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <string>

class QTcpServer;
class QTcpSocket;

namespace dm::chat::qt {

class ChatListener : public QObject {
    Q_OBJECT
public:
    static constexpr int kBacklog = 5;
    // Bytes handed to one socket at a time; the rest stays in the host's queue.
    static constexpr qint64 kSocketWindow = 64 * 1024;

    explicit ChatListener(std::string hostNameUtf8, HostLimits limits = {}, QObject* parent = nullptr);
    ~ChatListener() override;

    // Binds to the own address and the port and listens; false when either fails.
    bool open(const QString& ownAddress, quint16 port);
    bool isListening() const;
    quint16 port() const;
    // The program ends: the listener closes, every participant gets ChatHostClosing, and each
    // connection is closed once that is out.
    void shutdown();

    ChatHost& host() { return m_host; }
    // The window's No to a newcomer of the locked room.
    void refuse(quint64 connection);
    // Where a connection comes from (its peer's address and port); empty when it is gone.
    QString peerAddress(quint64 connection) const;
    quint16 peerPort(quint64 connection) const;
    int openSockets() const { return int(m_sockets.size()); }

signals:
    // Posted after the message that caused them, never inside a socket's event.
    void joined(quint64 connection, const dm::chat::Identity& who);
    void invited(const dm::chat::Invitation& invitation);

private:
    void onNewConnection();
    void onReadyRead(quint64 id);
    void onGone(quint64 id);
    // Carries out what the host asked for: writes, closes, events.
    void apply();
    void writeOut(quint64 id);

    ChatHost m_host;
    QTcpServer* m_server;
    QHash<quint64, QTcpSocket*> m_sockets;
};

} // namespace dm::chat::qt

Q_DECLARE_METATYPE(dm::chat::Identity)
Q_DECLARE_METATYPE(dm::chat::Invitation)
