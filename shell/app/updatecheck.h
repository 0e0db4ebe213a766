// SPDX-License-Identifier: MIT
// The product update check at start-up. It runs from the event loop once the main frame and its
// tray icon are up, so start-up never waits for the update server; while it waits for the
// server the program goes on handling its events, and a server that does not answer ends the
// check quietly. When the server offers a newer version the user is asked (message 170); on Yes
// the updater is started and the program ends so that the updater can replace it.
#pragma once

#include <QObject>

#include <string>

namespace dm::reg {
class Store;
}

namespace dm::app {

inline constexpr const char* kUpdateProduct = "DESKMEMO";
// Message 170.
// The product is named by its display name here, as everywhere the user sees it.
inline constexpr const char* kUpdateQuestion = "deskmemo가 업데이트 되었습니다. 지금 업데이트 하시겠습니까?";

class UpdateCheck : public QObject {
    Q_OBJECT
public:
    UpdateCheck(reg::Store& registry, QObject* parent);

    // Runs the check from the event loop, after what start-up is doing now.
    void startSoon();
    // The check itself; true when the updater was started and the program should end.
    bool run();

signals:
    void updaterStarted();

private:
    reg::Store& m_registry;
};

} // namespace dm::app
