// SPDX-License-Identifier: MIT
#include "peer/qt/endpointdriver.h"

#include <QTcpSocket>

namespace dm::peer::qt {

EndpointDriver::EndpointDriver(QTcpSocket* socket, Endpoint& endpoint, QObject* parent)
    : QObject(parent), m_socket(socket), m_endpoint(endpoint) {
    m_socket->setParent(this);
    // Every message is one write and every step waits for a reply: no coalescing delay.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_timer.setSingleShot(true);
    connect(m_socket, &QTcpSocket::readyRead, this, &EndpointDriver::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &EndpointDriver::onDisconnected);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, [this] {
        if (m_socket->state() == QAbstractSocket::UnconnectedState) onDisconnected();
    });
    connect(&m_timer, &QTimer::timeout, this, &EndpointDriver::onTimeout);
}

void EndpointDriver::begin() {
    m_endpoint.start();
    apply();
}

void EndpointDriver::onReadyRead() {
    const QByteArray data = m_socket->readAll();
    if (m_closing || m_closed) return; // read and dropped, so the close is not answered with a reset
    m_endpoint.receive(std::string_view(data.constData(), size_t(data.size())));
    apply();
}

void EndpointDriver::onTimeout() {
    if (m_closing || m_closed || !m_deadlineSet) return;
    if (const qint64 left = m_deadline.remainingTime(); left > 0) { // moved on since it was armed
        m_timer.start(int(left));
        return;
    }
    m_deadlineSet = false;
    m_endpoint.timerExpired();
    apply();
}

void EndpointDriver::onDisconnected() {
    if (m_closed) return;
    if (!m_closing) {
        const QByteArray rest = m_socket->readAll();
        if (!rest.isEmpty()) m_endpoint.receive(std::string_view(rest.constData(), size_t(rest.size())));
        if (!m_endpoint.closeWanted()) m_endpoint.connectionLost();
        m_closing = true;
        m_endpoint.takeOutput(); // nowhere to go any more
        emit stepped();
    }
    finishClose();
}

void EndpointDriver::abort() {
    if (m_closed) return;
    if (!m_closing) {
        m_closing = true;
        m_endpoint.connectionLost();
        m_endpoint.takeOutput();
        emit stepped();
    }
    m_socket->abort();
    finishClose();
}

void EndpointDriver::apply() {
    const std::string out = m_endpoint.takeOutput();
    if (!out.empty()) {
        m_socket->write(out.data(), qint64(out.size()));
        m_socket->flush(); // out now, not on the next turn of the event loop: every step waits for a reply
    }
    int ms = 0;
    switch (m_endpoint.takeTimer(ms)) {
    case Endpoint::Timer::Start:
        m_deadline.setRemainingTime(ms);
        m_deadlineSet = true;
        if (!m_timer.isActive() || m_timer.remainingTime() > ms) m_timer.start(ms);
        break;
    case Endpoint::Timer::Stop:
        m_deadlineSet = false;
        break;
    case Endpoint::Timer::Keep:
        break;
    }
    const bool closeNow = m_endpoint.closeWanted() && !m_closing;
    if (closeNow) {
        m_closing = true;
        m_deadlineSet = false;
        m_timer.stop();
    }
    emit stepped();
    if (closeNow && !m_closed) {
        m_socket->disconnectFromHost(); // after the bytes still waiting to go out
        if (m_socket->state() == QAbstractSocket::UnconnectedState) finishClose();
    }
}

void EndpointDriver::finishClose() {
    if (m_closed) return;
    m_closed = true;
    m_deadlineSet = false;
    m_timer.stop();
    emit closed();
}

} // namespace dm::peer::qt
