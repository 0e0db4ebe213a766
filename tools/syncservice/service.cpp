// SPDX-License-Identifier: MIT
#include "tools/syncservice/service.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTimer>

namespace dm::syncservice {

QString serviceName(const std::filesystem::path& appHome, const std::filesystem::path& deviceRoot) {
    std::error_code ec;
    // Canonical paths make different spellings of the same folders give the same name. The two
    // paths are joined by a newline so that different pairs do not run together.
    const std::string key = std::filesystem::weakly_canonical(appHome, ec).string() + "\n" +
                            std::filesystem::weakly_canonical(deviceRoot, ec).string();
    const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(key), QCryptographicHash::Sha256);
    // The first 8 bytes of the SHA-256 digest become 16 hex digits.
    return QStringLiteral("org.vantrel.deskmemo.SyncService_") + QString::fromLatin1(digest.left(8).toHex());
}

ResidentService::ResidentService(std::function<void()> synchronise, QObject* parent)
    : QObject(parent), m_synchronise(std::move(synchronise)) {}

void ResidentService::SyncNow() {
    // Calls made while a run is active collapse into a single extra run.
    if (m_running) {
        m_again = true; // one more run once this one ends
        return;
    }
    // Deferring the work to the event loop lets the bus reply go out before the synchronisation
    // starts.
    QTimer::singleShot(0, this, [this] {
        m_running = true;
        do {
            m_again = false;
            m_synchronise();
        } while (m_again);
        m_running = false;
    });
}

void ResidentService::Quit() { QTimer::singleShot(0, qApp, &QCoreApplication::quit); }

bool callResident(const QString& service, const char* method) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(service)) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(service, QString::fromLatin1(kServicePath),
                                                       QString::fromLatin1(kServiceInterface), QString::fromLatin1(method));
    // Blocks for up to 5000 ms. An error reply or a timeout gives false.
    return bus.call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}

} // namespace dm::syncservice
