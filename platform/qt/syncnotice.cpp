// SPDX-License-Identifier: MIT
#include "platform/qt/syncnotice.h"

#include "platform/qt/dbusnames.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace dm::qt {

bool sendSyncUpdate(const char* objectPath, uint32_t status) {
    // Without an application object or a known bus address nothing is attempted and false is
    // returned.
    if (!QCoreApplication::instance() || !sessionBusKnown()) return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(objectPath), QString::fromLatin1(kSyncInterface),
                                                     QString::fromLatin1(kSyncUpdateSignal));
    // status goes out as the signal's single uint32 argument.
    signal << status;
    // true means the message was queued on the bus, not that anyone received it.
    return bus.send(signal);
}

PocketSave askPocketToSave(const std::filesystem::path& deviceRoot, int timeoutMs) {
    if (!QCoreApplication::instance() || !sessionBusKnown()) return PocketSave::NotRunning;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return PocketSave::NotRunning;
    const QString name = pocketServiceName(deviceRoot);
    // A failed query reads as not registered, so an unreachable bus daemon also gives NotRunning.
    if (!bus.interface() || !bus.interface()->isServiceRegistered(name).value()) return PocketSave::NotRunning;
    QDBusMessage call = QDBusMessage::createMethodCall(name, QString::fromLatin1(kPocketPath), QString::fromLatin1(kPocketInterface),
                                                       QStringLiteral("Save"));
    call.setAutoStartService(false); // ask the one running; never start one
    // QDBus::Block waits without running the event loop, so no other UI event is handled until the
    // reply or the timeout.
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        // It may have quit between the two questions.
        return bus.interface()->isServiceRegistered(name).value() ? PocketSave::NoAnswer : PocketSave::NotRunning;
    }
    // A missing first argument converts to false and gives NotSaved.
    return reply.arguments().value(0).toBool() ? PocketSave::Saved : PocketSave::NotSaved;
}

} // namespace dm::qt
