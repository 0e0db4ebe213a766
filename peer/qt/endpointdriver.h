// SPDX-License-Identifier: MIT
// Drives one protocol Endpoint over one QTcpSocket on the UI thread: bytes that arrive are fed
// to it, what it writes goes out at once, its timer is a QTimer, and its wish to close ends
// the connection once the last bytes are out.
#pragma once

#include "peer/endpoint.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

class QTcpSocket;

namespace dm::peer::qt {

class EndpointDriver : public QObject {
    Q_OBJECT
public:
    // Takes the connected socket over (it becomes a child); `endpoint` must outlive the driver.
    EndpointDriver(QTcpSocket* socket, Endpoint& endpoint, QObject* parent = nullptr);

    // The connection is up: Endpoint::start.
    void begin();
    // Ends the connection at once, as if the peer had closed it.
    void abort();
    // Carries out what the endpoint asked for when it was called from outside the driver
    // (a decision of the desktop, a cancel).
    void flush() { apply(); }
    QTcpSocket* socket() const { return m_socket; }
    bool isClosed() const { return m_closed; }

signals:
    // The endpoint was fed and its answer carried out; read its events now.
    void stepped();
    // The connection is gone (ended by either side). Emitted once.
    void closed();

private:
    void onReadyRead();
    void onDisconnected();
    void onTimeout();
    void apply();
    void finishClose();

    QTcpSocket* m_socket;
    Endpoint& m_endpoint;
    // The endpoint's timer is a deadline that every step moves; the QTimer under it is only
    // re-armed when it fires early or must fire sooner, not on every step of a transfer.
    QTimer m_timer;
    QDeadlineTimer m_deadline;
    bool m_deadlineSet = false;
    bool m_closing = false;
    bool m_closed = false;
};

} // namespace dm::peer::qt
