// SPDX-License-Identifier: MIT
#include "shell/app/trayicon.h"

#include "platform/qt/modalcounter.h"
#include "prodinfo/productinfo.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace dm::app {
namespace {

// A small memo sheet with a folded corner, in the given colour.
QIcon memoIcon(QColor paper, QColor edge) {
    // Several sizes are drawn, so the tray can take the one closest to its need.
    QIcon icon;
    for (int size : {16, 22, 32, 48}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // Margin m = size/8 and fold = size/3: at 16 px m is 2 and fold about 5.33, so the sheet
        // spans 2 to 14 with its lower-right corner cut from (14, 8.67) to (8.67, 14).
        const qreal m = size / 8.0, fold = size / 3.0;
        QPolygonF sheet;
        sheet << QPointF(m, m) << QPointF(size - m, m) << QPointF(size - m, size - m - fold)
              << QPointF(size - m - fold, size - m) << QPointF(m, size - m);
        p.setPen(QPen(edge, size / 16.0));
        p.setBrush(paper);
        p.drawPolygon(sheet);
        // The cut-off triangle is filled in the edge colour as the folded flap.
        p.setBrush(edge);
        QPolygonF corner;
        corner << QPointF(size - m, size - m - fold) << QPointF(size - m - fold, size - m - fold)
               << QPointF(size - m - fold, size - m);
        p.drawPolygon(corner);
        p.setPen(QPen(edge, size / 20.0));
        // Two ruled lines at y = m + fold/1.5 and m + 2·fold/1.5, about 5.56 and 9.11 at 16 px,
        // inset 2m from either side.
        for (int i = 1; i <= 2; ++i) p.drawLine(QPointF(m * 2, m + i * fold / 1.5), QPointF(size - m * 2, m + i * fold / 1.5));
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace

TrayIcon::TrayIcon(QObject* parent) : QObject(parent) {
    // Index 0 is the normal icon, 1 the absent one and 2 the one that alternates while blinking;
    // showIcon and the timers use these indices.
    m_icons[0] = memoIcon(QColor(0xff, 0xf1, 0x76), QColor(0x8a, 0x6d, 0x10));
    m_icons[1] = memoIcon(QColor(0xc8, 0xc8, 0xc8), QColor(0x55, 0x55, 0x55));
    m_icons[2] = memoIcon(QColor(0xff, 0x8a, 0x50), QColor(0xa0, 0x20, 0x10));
    // The tray icon is a child of this object and goes with it; the menu has no parent and is
    // deleted in the destructor.
    m_tray = new QSystemTrayIcon(this);
    buildMenu();
    m_tray->setContextMenu(m_menu);
    m_tray->setToolTip(tooltipFor(m_port));
    m_tray->setIcon(m_icons[0]);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) { onActivated(r); });

    m_holdTimer.setSingleShot(true);
    m_holdTimer.setInterval(kHoldMs);
    // If the button stays down for kHoldMs the manager opens, and the flag keeps the release from
    // also acting.
    connect(&m_holdTimer, &QTimer::timeout, this, [this] {
        m_managerOpenedByHold = true;
        emit commandRequested(Command::MemoManager);
    });
    m_blinkTimer.setInterval(kBlinkMs);
    // Each tick takes kBlinkMs off the remaining time and swaps between icon 2 and the normal or
    // absent icon, giving floor(ms / kBlinkMs) swaps; once the time goes below zero the timer
    // stops and the icon follows m_absent again.
    connect(&m_blinkTimer, &QTimer::timeout, this, [this] {
        m_blinkRemaining -= kBlinkMs;
        if (m_blinkRemaining < 0) {
            m_blinkTimer.stop();
            showIcon(m_absent ? 1 : 0);
            return;
        }
        showIcon(m_iconIndex == 2 ? (m_absent ? 1 : 0) : 2);
    });
    m_resetTimer.setSingleShot(true);
    m_resetTimer.setInterval(kResetDelayMs);
    // The icon is added again only if it was shown, so a returning host does not bring back an
    // icon removed on purpose.
    connect(&m_resetTimer, &QTimer::timeout, this, [this] {
        if (m_shown) readd();
    });
    // No tray protocol tells us that its host restarted; watching its availability does.
    m_hostProbe = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    // The first availability is read now, so the first check reacts only to a change.
    m_hostWasAvailable = m_hostProbe();
    // The host is polled every two seconds.
    m_hostWatch.setInterval(2000);
    connect(&m_hostWatch, &QTimer::timeout, this, &TrayIcon::checkTrayHost);
    m_hostWatch.start();
}

// setContextMenu does not take ownership, and the menu has no parent, so it is deleted here.
TrayIcon::~TrayIcon() { delete m_menu; }

QString TrayIcon::tooltipFor(int port) {
    const QString name = QString::fromUtf8(prodinfo::kDisplayName);
    // The usual port 9710 is left out of the text; any other port is named, e.g. "(포트 9800)".
    QString text = port == 9710 ? QStringLiteral("%1 입니다. 여기를 클릭하세요.").arg(name)
                                : QStringLiteral("%1(포트 %2) 입니다. 여기를 클릭하세요.").arg(name).arg(port);
    // The tooltip is cut to 127 characters.
    return text.left(127);
}

void TrayIcon::setPort(int port) {
    m_port = port;
    m_tray->setToolTip(tooltipFor(port));
}

QString TrayIcon::toolTip() const { return m_tray->toolTip(); }

void TrayIcon::setAbsent(bool absent) {
    m_absent = absent;
    // During a blink the timer owns the icon and restores it from m_absent when the blink ends.
    if (!m_blinkTimer.isActive()) showIcon(absent ? 1 : 0);
}

void TrayIcon::add() {
    // Adding during a blink keeps the frame the blink is on.
    showIcon(m_blinkTimer.isActive() ? m_iconIndex : (m_absent ? 1 : 0));
    m_tray->setToolTip(tooltipFor(m_port));
    m_tray->show();
    m_shown = true;
    // m_additions counts every add, re-adds included.
    ++m_additions;
}

void TrayIcon::remove() {
    m_tray->hide();
    m_shown = false;
}

void TrayIcon::readd() {
    remove();
    add();
}

void TrayIcon::showNotice(const QString& text) {
    m_lastNotice = text;
    // The text is kept even while the icon is hidden, but shown as a balloon only while it is
    // shown, for 8000 ms.
    if (m_tray && m_shown) m_tray->showMessage(QString::fromUtf8(prodinfo::kDisplayName), text, QSystemTrayIcon::Information, 8000);
}

void TrayIcon::blink(int milliseconds) {
    // A blink already running keeps its timer and only gets the new remaining time.
    m_blinkRemaining = milliseconds;
    if (!m_blinkTimer.isActive()) m_blinkTimer.start();
}

void TrayIcon::showIcon(int index) {
    m_iconIndex = index;
    m_tray->setIcon(m_icons[index]);
}

void TrayIcon::stopTimers() {
    m_holdTimer.stop();
    m_blinkTimer.stop();
    m_resetTimer.stop();
    m_hostWatch.stop();
}

void TrayIcon::setTrayHostProbe(std::function<bool()> probe) {
    m_hostProbe = std::move(probe);
    // The baseline is read again, so swapping the probe does not count as a change.
    m_hostWasAvailable = m_hostProbe();
}

void TrayIcon::checkTrayHost() {
    const bool available = m_hostProbe();
    // Only a change from unavailable to available starts the single-shot reset; a second change
    // before it fires starts it over.
    if (available && !m_hostWasAvailable) m_resetTimer.start();
    m_hostWasAvailable = available;
}

void TrayIcon::buildMenu() {
    // The menu is made without a parent and deleted in the destructor.
    m_menu = new QMenu;
    auto item = [this](QMenu* menu, const QString& text, Command c) {
        QAction* a = menu->addAction(text);
        connect(a, &QAction::triggered, this, [this, c] { emit commandRequested(c); });
        return a;
    };
    // "새 메모" is the default action, the same command a plain click gives.
    m_menu->setDefaultAction(item(m_menu, QStringLiteral("새 메모(&N)"), Command::NewTextMemo));
    item(m_menu, QStringLiteral("새 그림(&U)"), Command::NewInkMemo);
    item(m_menu, QStringLiteral("모두 버리기(&C)"), Command::DiscardAllMemos);
    QMenu* windows = m_menu->addMenu(QStringLiteral("창(&W)"));
    item(windows, QStringLiteral("대화창 열기(&T)..."), Command::OpenChat);
    item(windows, QStringLiteral("메모 선택창(M)...\tAlt+클릭"), Command::MemoManager);
    item(windows, QStringLiteral("모두 보이기(&S)\tCtrl+클릭"), Command::ShowAllMemos);
    item(windows, QStringLiteral("모두 숨기기(&H)"), Command::HideAllMemos);
    QMenu* more = m_menu->addMenu(QStringLiteral("기타(&E)"));
    // The actions whose check mark, enabled state or text change are kept for refreshMenu.
    m_absentAction = item(more, QStringLiteral("부재중 상태(&B)"), Command::ToggleAbsent);
    m_absentAction->setCheckable(true);
    item(more, QStringLiteral("주소록 수정(&R)..."), Command::AddressBook);
    item(more, QStringLiteral("사용자 상태 확인(&I)..."), Command::UserStatus);
    m_serverLogonAction = item(more, QStringLiteral("서버 접속(&V)..."), Command::ServerLogon);
    m_serverRefreshAction = item(more, QStringLiteral("서버 주소록 갱신(&E)"), Command::ServerRefresh);
    item(more, QStringLiteral("프린터 설정(&P)..."), Command::PrinterSetup);
    item(more, QStringLiteral("정보(&A)..."), Command::About);
    item(more, QStringLiteral("도움말(&L)..."), Command::Help);
    m_formatBarAction = item(m_menu, QStringLiteral("서식 도구(&F)"), Command::FormatBar);
    m_formatBarAction->setCheckable(true);
    item(m_menu, QStringLiteral("설정(&O)..."), Command::Settings);
    m_syncStartAction = item(m_menu, QStringLiteral("ActiveSync 시작(&A)"), Command::SyncStart);
    m_syncStopAction = item(m_menu, QStringLiteral("ActiveSync 종료(&Z)"), Command::SyncStop);
    item(m_menu, QStringLiteral("종료(&X)"), Command::Exit);

    // The state is read again before each showing, so the menu reflects the moment it opens.
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        refreshMenu();
        // The menu is not for use while a dialog waits for an answer: bring the dialog forward.
        if (qt::ModalCounter::count() > 0) {
            // The close is queued for the next turn of the event loop rather than done while the
            // menu is still opening.
            QTimer::singleShot(0, m_menu, &QMenu::close);
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                dialog->raise();
                dialog->activateWindow();
            }
        }
    });
    // Sets the items once, before any showing.
    refreshMenu();
}

void TrayIcon::refreshMenu() {
    // Without a provider a default-constructed state is used.
    const TrayMenuState s = m_stateProvider ? m_stateProvider() : TrayMenuState{};
    m_absentAction->setChecked(s.absent);
    m_serverLogonAction->setEnabled(s.serverUse);
    m_serverRefreshAction->setEnabled(s.serverUse);
    // While logged on, the logon item reads as logging off.
    m_serverLogonAction->setText(s.loggedOn ? QStringLiteral("서버 접속(&V) - 해지") : QStringLiteral("서버 접속(&V)..."));
    m_syncStartAction->setEnabled(s.syncInstalled);
    m_syncStopAction->setEnabled(s.syncInstalled);
    m_formatBarAction->setChecked(s.formatBar);
}

void TrayIcon::leftButtonDown() {
    // The hold timer starts even while a dialog waits; the release stops it. A Trigger calls both
    // halves together, so the timer is started and stopped in one go.
    m_holdTimer.start();
    if (qt::ModalCounter::count() > 0) {
        QApplication::beep();
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            dialog->raise();
            dialog->activateWindow();
        }
    }
}

void TrayIcon::leftButtonUp(Qt::KeyboardModifiers modifiers) {
    m_holdTimer.stop();
    // A hold that opened the manager already acted; the release only clears the flag.
    if (m_managerOpenedByHold) {
        m_managerOpenedByHold = false;
        return;
    }
    // While a dialog waits, a click does nothing more than the beep and the raise done on press.
    if (qt::ModalCounter::count() > 0) return;
    // Alt opens the manager; without Ctrl, so does a plain click when click-opens-manager is set.
    // Ctrl alone shows all memos, and Ctrl+Alt opens the manager; a plain click otherwise makes a
    // new text memo.
    if (modifiers & Qt::AltModifier || (m_clickOpensManager && !(modifiers & Qt::ControlModifier)))
        emit commandRequested(Command::MemoManager);
    else if (modifiers & Qt::ControlModifier) emit commandRequested(Command::ShowAllMemos);
    else emit commandRequested(Command::NewTextMemo);
}

void TrayIcon::onActivated(int reason) {
    // The reason arrives as an int and is cast back to Qt's enum.
    switch (static_cast<QSystemTrayIcon::ActivationReason>(reason)) {
    case QSystemTrayIcon::Trigger:
        // Tray hosts report a finished click, never the press alone: both halves at once.
        leftButtonDown();
        leftButtonUp(QGuiApplication::queryKeyboardModifiers());
        break;
    case QSystemTrayIcon::MiddleClick:
        // Stands in for holding the left button, which no tray host reports.
        emit commandRequested(Command::MemoManager);
        break;
    // Other reasons, such as a double click or the context menu, do nothing here.
    default: break;
    }
}

} // namespace dm::app
