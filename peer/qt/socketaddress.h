// SPDX-License-Identifier: MIT
// The address a connected socket's peer is known by: dotted IPv4 (an IPv4 address mapped into
// IPv6 included), else the address as Qt writes it.
#pragma once

#include <QHostAddress>
#include <QTcpSocket>

#include <string>

namespace dm::peer::qt {

inline std::string dottedPeer(const QTcpSocket& socket) {
    bool isV4 = false;
    const quint32 v4 = socket.peerAddress().toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString().toStdString() : socket.peerAddress().toString().toStdString();
}

} // namespace dm::peer::qt
