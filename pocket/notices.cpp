// SPDX-License-Identifier: MIT
#include "pocket/notices.h"

#include "platform/device/deviceroot.h"
#include "platform/qt/dbusnames.h"
#include "platform/qt/syncnotice.h"
#include "pocket/pocketframe.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace dm::pocket {

// The empty service string accepts the signal from any sender on the bus. The result is false when
// the bus is not known, not connected, or the connection fails.
bool listenForSyncNotices(QObject* receiver, const char* slot) {
    if (!qt::sessionBusKnown()) return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.connect(QString(), QString::fromLatin1(qt::kSyncDevicePath), QString::fromLatin1(qt::kSyncInterface),
                                            QString::fromLatin1(qt::kSyncUpdateSignal), receiver, slot);
}

bool sendCountChanged() {
    if (!qt::sessionBusKnown()) return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    // The signal carries no arguments; listeners only learn that the count may have changed.
    return bus.send(QDBusMessage::createSignal(QString::fromLatin1(qt::kPocketPath), QString::fromLatin1(qt::kDeviceInterface),
                                               QString::fromLatin1(qt::kCountChangedSignal)));
}

PocketInstance::PocketInstance(PocketFrame* frame) : QObject(frame), m_frame(frame) {}

PocketInstance::Claim PocketInstance::claim() {
    if (!qt::sessionBusKnown()) return Claim::NoBus;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return Claim::NoBus;
    // The name is derived from the device root, so one instance can run per root folder.
    const QString name = qt::pocketServiceName(device::rootFolder());
    // The object is registered before the name, so a caller that finds the name can call Raise and
    // Save at once. If either step fails, the object is removed again and the holder of the name
    // is asked to Raise, waiting up to 5000 ms. AnotherRuns is returned whatever that call's
    // outcome.
    if (bus.registerObject(QString::fromLatin1(qt::kPocketPath), this, QDBusConnection::ExportAllSlots) &&
        bus.registerService(name))
        return Claim::Claimed;
    bus.unregisterObject(QString::fromLatin1(qt::kPocketPath));
    bus.call(QDBusMessage::createMethodCall(name, QString::fromLatin1(qt::kPocketPath), QString::fromLatin1(qt::kPocketInterface),
                                            QStringLiteral("Raise")),
             QDBus::Block, 5000);
    return Claim::AnotherRuns;
}

void PocketInstance::Raise() {
    // showNormal also restores a minimised window before raising and activating it.
    m_frame->showNormal();
    m_frame->raise();
    m_frame->activateWindow();
}

bool PocketInstance::Save() {
    const bool saved = m_frame->session().saveCurrent();
    // The commands are refreshed here because the bus call does not pass through addCommand's
    // wrapper.
    m_frame->updateCommands();
    return saved;
}

} // namespace dm::pocket
