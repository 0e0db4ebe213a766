// SPDX-License-Identifier: MIT
// Whether a desktop is switched on, asked without holding up the event loop: one ICMP echo on a
// non-blocking socket watched by a socket notifier, with a timer for the time-out (2 s, raw
// socket 1 s); a host name is looked up off the UI thread first. The answer is the one the
// blocking CfxCheckAddress2 gives, delivered by finished().
#pragma once

#include "netcomp/ping.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <string>

class QSocketNotifier;

namespace dm::peer::qt {

class ReachabilityPing : public QObject {
    Q_OBJECT
public:
    explicit ReachabilityPing(QObject* parent = nullptr);
    ~ReachabilityPing() override;

    // Sends the echo to `address` (dotted, or a host name in CP949). finished() always follows
    // from the event loop, never from within start(); a ping already running is dropped.
    void start(const std::string& address, netcomp::PingMethod method = netcomp::PingMethod::Automatic);
    bool running() const { return m_running; }
    // The last answered echo's time from sending to the answer in ms, on either socket (the raw
    // socket's result is 1 whatever it took); -1 when the last ping had no answer.
    int roundTripMs() const { return m_roundTripMs; }

signals:
    // The round trip in ms (0 or more) through the datagram socket, 1 through a raw socket; -1
    // when the name does not resolve or nothing answered in time, -2 when no raw socket opens.
    void finished(int result);

private:
    void send(const netcomp::IPv4& target, netcomp::PingMethod method);
    void readable();
    void end(int result); // finished(result), once
    void drop();          // stops without a signal
    void endLater(int result);

    std::unique_ptr<netcomp::EchoExchange> m_echo;
    QSocketNotifier* m_notifier = nullptr;
    QTimer m_timeout;
    bool m_running = false;
    int m_roundTripMs = -1;
    int m_generation = 0; // results of a dropped ping (a late host lookup) are ignored
};

} // namespace dm::peer::qt
