// SPDX-License-Identifier: MIT
// A private session bus for one test (a dbus-daemon of its own), ended with the test. Programs
// started with DBUS_SESSION_BUS_ADDRESS = address() talk on it; connection() is the test's own.
#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>

namespace dm::test {

class PrivateBus {
public:
    PrivateBus() {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(10000)) return;
        while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(10000)) {
        }
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus() {
        QDBusConnection::disconnectFromBus(QStringLiteral("test"));
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const QString& address() const { return m_address; }
    QDBusConnection connection() { return QDBusConnection::connectToBus(m_address, QStringLiteral("test")); }

private:
    QProcess m_daemon;
    QString m_address;
};

} // namespace dm::test
