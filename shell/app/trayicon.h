// SPDX-License-Identifier: MIT
// The notification-area icon: tooltip, the tray menu with its check marks and disabled states,
// the click rules (a click makes a new memo, Alt opens the memo manager, Ctrl shows all memos,
// holding the button 800 ms opens the manager; with AutoManager a plain click opens the manager
// too), blinking, and re-adding the icon when the tray host comes back.
#pragma once

#include "shell/features/command.h"
#include "shell/features/feature.h"

#include <QIcon>
#include <QObject>
#include <QTimer>

#include <functional>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace dm::app {

class TrayIcon : public QObject {
    Q_OBJECT
public:
    static constexpr int kHoldMs = 800;
    static constexpr int kBlinkMs = 333;
    static constexpr int kResetDelayMs = 500;

    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    // "deskmemo 입니다. 여기를 클릭하세요." for the standard port, else with "(포트 N)".
    static QString tooltipFor(int port);

    void setPort(int port);
    QString toolTip() const;
    void setAbsent(bool absent); // the absent icon while absent mode is on
    bool absent() const { return m_absent; }

    // Adds the icon, or refreshes it when already shown.
    void add();
    void remove();
    // Removes and adds the icon again (a second start, the tray host came back).
    void readd();
    bool shown() const { return m_shown; }
    int additions() const { return m_additions; } // times the icon was added (diagnostics)

    void blink(int milliseconds);
    // A short notice beside the icon that needs no answer (the outbox's deliveries). The last
    // one is kept for tests.
    void showNotice(const QString& text);
    const QString& lastNotice() const { return m_lastNotice; }
    bool blinking() const { return m_blinkTimer.isActive(); }
    // Which icon shows now: 0 normal, 1 absent, 2 the blink icon.
    int currentIconIndex() const { return m_iconIndex; }

    // Called before the menu opens to fetch its check marks and enabled states.
    void setMenuStateProvider(std::function<TrayMenuState()> provider) { m_stateProvider = std::move(provider); }
    QMenu* menu() const { return m_menu; }
    void refreshMenu(); // applies the provider's state now
    void stopTimers();

    // Whether a tray host runs now (QSystemTrayIcon::isSystemTrayAvailable unless replaced).
    void setTrayHostProbe(std::function<bool()> probe);
    // Looks at the tray host: when one has appeared since the last look, the icon is removed
    // and added again 500 ms later (runs every 2 seconds by itself).
    void checkTrayHost();

    // AutoManager: a plain click opens the memo manager instead of making a new memo (which
    // stays the menu's first item).
    void setClickOpensManager(bool on) { m_clickOpensManager = on; }
    bool clickOpensManager() const { return m_clickOpensManager; }

    // The mouse rules, fed by the tray host's events.
    void leftButtonDown();
    void leftButtonUp(Qt::KeyboardModifiers modifiers);

signals:
    void commandRequested(dm::app::Command command);

private:
    void buildMenu();
    void showIcon(int index);
    void onActivated(int reason);

    QSystemTrayIcon* m_tray = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_absentAction = nullptr;
    QAction* m_serverLogonAction = nullptr;
    QAction* m_serverRefreshAction = nullptr;
    QAction* m_syncStartAction = nullptr;
    QAction* m_syncStopAction = nullptr;
    QAction* m_formatBarAction = nullptr;
    std::function<TrayMenuState()> m_stateProvider;
    std::function<bool()> m_hostProbe;
    QIcon m_icons[3];
    int m_iconIndex = 0;
    int m_port = 9710;
    bool m_absent = false;
    QString m_lastNotice;
    bool m_shown = false;
    int m_additions = 0;
    bool m_managerOpenedByHold = false;
    bool m_clickOpensManager = false;
    bool m_hostWasAvailable = false;
    int m_blinkRemaining = 0;
    QTimer m_holdTimer;
    QTimer m_blinkTimer;
    QTimer m_resetTimer;
    QTimer m_hostWatch;
};

} // namespace dm::app
