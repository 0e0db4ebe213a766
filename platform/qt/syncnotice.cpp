// SPDX-License-Identifier: MIT
#include "platform/qt/syncnotice.h"

#include "platform/qt/dbusnames.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>

namespace dm::qt {

bool sendSyncUpdate(const char* objectPath, uint32_t status) {
    if (!QCoreApplication::instance() || !sessionBusKnown()) return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(objectPath), QString::fromLatin1(kSyncInterface),
                                                     QString::fromLatin1(kSyncUpdateSignal));
    signal << status;
    return bus.send(signal);
}

} // namespace dm::qt
