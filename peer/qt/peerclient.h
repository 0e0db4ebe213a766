// SPDX-License-Identifier: MIT
// The initiating side of one exchange: turn the peer's address into dotted form (a dotted
// text as it is, else the host name's first IPv4 address, looked up off the UI thread), open a
// fresh connection from this desktop's own address to the memo port, run the exchange's
// Endpoint (a memo, a status query, a receipt) and close.
#pragma once

#include "peer/endpoint.h"

#include <QObject>
#include <QString>

#include <memory>
#include <string>

class QTcpSocket;

namespace dm::peer::qt {

class EndpointDriver;

class PeerClient : public QObject {
    Q_OBJECT
public:
    explicit PeerClient(std::unique_ptr<Endpoint> endpoint, QObject* parent = nullptr);
    ~PeerClient() override;

    // Starts: resolve, bind to `ownAddress` (empty: any), connect to the peer on `port`.
    // `peerAddress` is the address text as people give it (dotted or a host name, CP949).
    void start(const QString& ownAddress, const std::string& peerAddress, quint16 port);
    // Ends the connection at once.
    void abort();
    // Carries out what the endpoint was asked from outside the driver (MemoSender::cancel).
    void flush();

    Endpoint& endpoint() { return *m_endpoint; }
    template <typename E> E& endpointAs() { return static_cast<E&>(*m_endpoint); }
    const std::string& dottedAddress() const { return m_dotted; }
    bool isConnected() const { return m_connected; }
    // The connection's local port (0 before it is connected).
    quint16 localPort() const;

signals:
    // The address did not turn into dotted form, or the connect (or bind) failed.
    void unreachable();
    void connected();
    // The endpoint was fed; read its events.
    void stepped();
    // The connection is closed after it was connected. Emitted once.
    void finished();

private:
    void connectTo(const std::string& dotted);
    void fail();

    std::unique_ptr<Endpoint> m_endpoint;
    EndpointDriver* m_driver = nullptr;
    QTcpSocket* m_pending = nullptr; // connecting
    QString m_ownAddress;
    quint16 m_port = 0;
    std::string m_dotted;
    bool m_connected = false;
    bool m_failed = false;
};

} // namespace dm::peer::qt
