// SPDX-License-Identifier: MIT
// A memo window's alarm: the 30-second check while the memo has an alarm, the "알람 설정"
// dialog, and when the alarm fires the memo restored from its icon, brought to the front above
// everything, the "알람" notice with its sound, and the memo's stacking put back afterwards.
#pragma once

#include "shell/alarm/alarmdialogs.h"
#include "shell/alarm/alarmrules.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace dm::memowindow {

class MemoWindow;

class MemoAlarm : public QObject {
    Q_OBJECT
public:
    explicit MemoAlarm(MemoWindow& window);

    // The clock the checks read (local time as an OLE date); tests move it by hand.
    void setClock(alarm::AlarmChecker::Clock clock) { m_checker.setClock(std::move(clock)); }
    // Starts the check while the memo has an alarm, stops it otherwise.
    void rearm();
    bool isChecking() const { return m_timer.isActive(); }
    // One check, as the 30-second timer runs it.
    void check();

    // "알람 설정(&A)...": the check pauses while the dialog is open; OK stores the choice (an
    // unchecked box removes the alarm), Cancel keeps the alarm as it was.
    void openDialog();
    // Tests answer the dialog in place of a user (the runner returns the dialog's result).
    void setDialogRunner(std::function<int(QDialog&)> run) { m_runDialog = std::move(run); }

    // The notice of an alarm that has fired, while it is open.
    alarm::AlarmNoticeDialog* notice() const { return m_notice; }

signals:
    void fired();

private:
    void noticeClosed();

    MemoWindow& m_window;
    alarm::AlarmChecker m_checker;
    QTimer m_timer;
    QPointer<alarm::AlarmNoticeDialog> m_notice;
    std::function<int(QDialog&)> m_runDialog;
};

} // namespace dm::memowindow
