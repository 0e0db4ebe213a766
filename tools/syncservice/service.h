// SPDX-License-Identifier: MIT
// deskmemo-sync as a resident program: the desktop program starts it with "/syncnow" (run a
// synchronisation now, staying resident) and "/quit" (end the resident one). The resident
// instance owns a bus name derived from its app home and handheld, with the methods SyncNow()
// and Quit() on /deskmemosync, interface org.vantrel.deskmemo.SyncService.
#pragma once

#include "tools/syncservice/syncengine.h"

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>

namespace dm::syncservice {

inline constexpr const char* kServicePath = "/deskmemosync";
inline constexpr const char* kServiceInterface = "org.vantrel.deskmemo.SyncService";

// "org.vantrel.deskmemo.SyncService_" + 16 hex digits over the app home and the handheld root.
QString serviceName(const std::filesystem::path& appHome, const std::filesystem::path& deviceRoot);

class ResidentService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.vantrel.deskmemo.SyncService")
public:
    explicit ResidentService(std::function<void()> synchronise, QObject* parent = nullptr);

public slots:
    // Both reply at once and do their work afterwards.
    void SyncNow();
    void Quit();

private:
    std::function<void()> m_synchronise;
    bool m_running = false;
    bool m_again = false;
};

// Calls `method` on a resident instance; false when there is none (or no bus).
bool callResident(const QString& service, const char* method);

} // namespace dm::syncservice
