// SPDX-License-Identifier: MIT
// Loopback addresses and a port of this test process's own, so that desktops in tests that run
// side by side on one machine (other test runs, other people) never meet.
#pragma once

#include <QHostAddress>
#include <QStringList>
#include <QTcpServer>

#include <unistd.h>

namespace dm::test {

// 127.X.Y.host with X.Y from the process id, away from the addresses people use by hand.
inline QString loopbackAddress(int host) {
    const unsigned pid = unsigned(::getpid());
    return QStringLiteral("127.%1.%2.%3").arg(130 + (pid >> 8) % 120).arg(pid & 0xFF).arg(host);
}

// A port that is free on every one of `addresses` right now (0 when none was found).
inline quint16 freePort(const QStringList& addresses) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        QTcpServer probe;
        if (!probe.listen(QHostAddress(addresses.front()), 0)) continue;
        const quint16 port = probe.serverPort();
        bool freeEverywhere = true;
        for (const QString& a : addresses.mid(1)) {
            QTcpServer other;
            freeEverywhere = freeEverywhere && other.listen(QHostAddress(a), port);
        }
        if (freeEverywhere) return port;
    }
    return 0;
}

} // namespace dm::test
