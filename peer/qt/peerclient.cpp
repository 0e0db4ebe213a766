// SPDX-License-Identifier: MIT
#include "peer/qt/peerclient.h"

#include "netcomp/address.h"
#include "peer/qt/endpointdriver.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QThreadPool>

#include <cstdio>

namespace dm::peer::qt {
namespace {

std::string dotted(unsigned char a, unsigned char b, unsigned char c, unsigned char d) {
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", a, b, c, d);
    return text;
}

} // namespace

PeerClient::PeerClient(std::unique_ptr<Endpoint> endpoint, QObject* parent)
    : QObject(parent), m_endpoint(std::move(endpoint)) {}

PeerClient::~PeerClient() {
    delete m_driver; // before the endpoint it drives
}

void PeerClient::start(const QString& ownAddress, const std::string& peerAddress, quint16 port) {
    m_ownAddress = ownAddress;
    m_port = port;
    unsigned char a, b, c, d;
    if (CfxGetIPAddrByStr(peerAddress.c_str(), a, b, c, d)) {
        // Used as it is; still one step later, so that every outcome arrives as a signal.
        QMetaObject::invokeMethod(
            this, [this, peerAddress] { connectTo(peerAddress); }, Qt::QueuedConnection);
        return;
    }
    // A host name: the lookup may take long, so it runs on a pool thread and reports back here.
    QPointer<PeerClient> self(this);
    QThreadPool::globalInstance()->start([self, peerAddress] {
        unsigned char a1 = 0, b1 = 0, c1 = 0, d1 = 0;
        const bool found = CfxGetHostAddress(peerAddress.c_str(), a1, b1, c1, d1) != 0;
        const std::string text = found ? dotted(a1, b1, c1, d1) : std::string();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, text] {
                if (!self) return;
                if (text.empty())
                    self->fail();
                else
                    self->connectTo(text);
            },
            Qt::QueuedConnection);
    });
}

void PeerClient::connectTo(const std::string& dottedText) {
    if (m_failed) return; // aborted while the address was looked up
    m_dotted = dottedText;
    auto* socket = new QTcpSocket(this);
    m_pending = socket;
    // Bound to the own address, so the peer sees this desktop's address (several desktops on
    // loopback addresses share one port this way).
    if (!m_ownAddress.isEmpty() && !socket->bind(QHostAddress(m_ownAddress), 0)) {
        delete socket;
        return fail();
    }
    connect(socket, &QAbstractSocket::errorOccurred, this, [this, socket] {
        if (m_connected) return;
        socket->disconnect(this);
        socket->deleteLater();
        m_pending = nullptr;
        fail();
    });
    connect(socket, &QTcpSocket::connected, this, [this, socket] {
        socket->disconnect(this);
        m_pending = nullptr;
        m_connected = true;
        m_driver = new EndpointDriver(socket, *m_endpoint, this);
        connect(m_driver, &EndpointDriver::stepped, this, &PeerClient::stepped);
        connect(m_driver, &EndpointDriver::closed, this, &PeerClient::finished);
        emit connected();
        m_driver->begin();
    });
    socket->connectToHost(QHostAddress(QString::fromStdString(dottedText)), m_port);
}

void PeerClient::fail() {
    if (m_failed || m_connected) return;
    m_failed = true;
    emit unreachable();
}

void PeerClient::abort() {
    if (m_driver) return m_driver->abort();
    if (m_pending) {
        m_pending->disconnect(this);
        m_pending->abort();
        m_pending->deleteLater();
        m_pending = nullptr;
    }
    fail();
}

quint16 PeerClient::localPort() const {
    return m_driver && m_driver->socket() ? m_driver->socket()->localPort() : 0;
}

void PeerClient::flush() {
    if (m_driver) m_driver->flush();
}

} // namespace dm::peer::qt
