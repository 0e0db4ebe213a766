// SPDX-License-Identifier: MIT
#include "platform/qt/syncnotice.h"

#include "platform/qt/dbusnames.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>

#include <cstdlib>

namespace dm::qt {
namespace {

// Only a bus that is already there: asking for one without an address would have the bus
// library start a daemon of its own on an X display.
bool sessionBusKnown() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && *runtime && QFileInfo::exists(QString::fromLocal8Bit(runtime) + QStringLiteral("/bus"));
}

} // namespace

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
