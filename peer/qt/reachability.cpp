// SPDX-License-Identifier: MIT
#include "peer/qt/reachability.h"

#include "netcomp/address.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QThreadPool>

namespace dm::peer::qt {

// The single-shot timer bounds one echo. When it fires, the exchange is expired and end(-1)
// reports no answer; if the ping already ended, end does nothing.
ReachabilityPing::ReachabilityPing(QObject* parent) : QObject(parent) {
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        if (m_echo) m_echo->expire();
        end(-1);
    });
}

ReachabilityPing::~ReachabilityPing() {
    delete m_notifier; // before the socket it watches
}

void ReachabilityPing::start(const std::string& address, netcomp::PingMethod method) {
    // drop() clears m_running. Raising the generation afterwards makes any queued result from an
    // earlier host lookup or endLater stale, so it is ignored.
    drop(); // a ping still running ends without a signal
    m_running = true;
    m_roundTripMs = -1;
    const int generation = ++m_generation;
    unsigned char a = 0, b = 0, c = 0, d = 0;
    // A dotted address skips the lookup and sends at once. A failed send still reports through
    // endLater, so finished() is not emitted inside start().
    if (CfxGetIPAddrByStr(address.c_str(), a, b, c, d)) {
        send({a, b, c, d}, method);
        return;
    }
    // A host name: the lookup may take long, so it runs on a pool thread and reports back here.
    QPointer<ReachabilityPing> self(this);
    QThreadPool::globalInstance()->start([self, address, method, generation] {
        unsigned char a1 = 0, b1 = 0, c1 = 0, d1 = 0;
        const bool found = CfxGetHostAddress(address.c_str(), a1, b1, c1, d1) != 0;
        // The result is queued to the application object, so send or end run on its thread. They
        // are skipped when the ping was dropped, restarted (the generation differs) or already
        // ended.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, found, target = netcomp::IPv4{a1, b1, c1, d1}, method, generation] {
                if (!self || self->m_generation != generation || !self->m_running) return;
                if (found)
                    self->send(target, method);
                else
                    self->end(-1);
            },
            Qt::QueuedConnection);
    });
}

void ReachabilityPing::send(const netcomp::IPv4& target, netcomp::PingMethod method) {
    m_echo = std::make_unique<netcomp::EchoExchange>();
    // A socket that cannot start is reported through the event loop, with the exchange's own
    // result (for example -2 when no raw socket opens).
    if (!m_echo->start(target, method)) return endLater(m_echo->result());
    m_notifier = new QSocketNotifier(m_echo->socket(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ReachabilityPing::readable);
    m_timeout.start(m_echo->timeoutMs());
}

void ReachabilityPing::readable() {
    if (!m_echo) return;
    m_echo->receive();
    if (m_echo->finished()) end(m_echo->result());
}

void ReachabilityPing::endLater(int result) {
    // The generation is taken now, so a result queued before a restart or drop does not end the
    // newer ping.
    const int generation = m_generation;
    QMetaObject::invokeMethod(
        this,
        [this, result, generation] {
            if (m_generation == generation && m_running) end(result);
        },
        Qt::QueuedConnection);
}

void ReachabilityPing::drop() {
    m_running = false;
    // The timer and notifier go before the exchange, whose socket the notifier watches.
    m_timeout.stop();
    delete m_notifier;
    m_notifier = nullptr;
    m_echo.reset();
}

// m_running makes this emit at most once. The round trip is read before drop() resets m_echo; any
// negative result gives -1.
void ReachabilityPing::end(int result) {
    if (!m_running) return;
    m_roundTripMs = m_echo && result >= 0 ? m_echo->roundTripMs() : -1;
    drop();
    emit finished(result);
}

} // namespace dm::peer::qt
