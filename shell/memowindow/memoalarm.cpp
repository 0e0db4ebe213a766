// SPDX-License-Identifier: MIT
#include "shell/memowindow/memoalarm.h"

#include "platform/oledate.h"
#include "platform/qt/modalcounter.h"
#include "shell/alarm/alarmdialogs.h"
#include "shell/memowindow/memowindow.h"

namespace dm::memowindow {

MemoAlarm::MemoAlarm(MemoWindow& window) : QObject(&window), m_window(window), m_checker(ole::now) {
    m_timer.setInterval(alarm::kCheckIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &MemoAlarm::check);
}

void MemoAlarm::rearm() {
    // The timer starts only if it is idle, so a rearm while checking does not push the next check
    // back.
    if (alarm::AlarmChecker::armed(m_window.memo().state)) {
        if (!m_timer.isActive()) m_timer.start();
    } else {
        m_timer.stop();
    }
}

void MemoAlarm::check() {
    memo::MemoState& state = m_window.memo().state;
    // tick gives a notice only on the tick the alarm fires; any other tick returns at once.
    const std::optional<alarm::AlarmNotice> notice = m_checker.tick(state);
    if (!notice) return;
    // Stopping the timer first prevents further checks while the notice is open. This path does
    // not restart it.
    m_timer.stop();
    if (m_window.isIconified()) m_window.setIconified(false); // reads a body loading left in the file
    // The alarm is gone: keep it gone in the file too, so that it fires once.
    m_window.OpenMemo::setModified(true);
    // The cleared alarm is written to the file immediately, not left for a later save.
    m_window.saveNow();
    m_window.showMemo();
    m_window.keepOnTop(true);

    auto* dialog = new alarm::AlarmNoticeDialog(QString::fromStdString(notice->text), &m_window);
    MemoHost& host = m_window.host();
    // Connecting with this as the context ties these lambdas, which hold the host by reference, to
    // the lifetime of MemoAlarm.
    connect(dialog, &alarm::AlarmNoticeDialog::soundStarted, this, [&host] { host.alarmSound(true); });
    connect(dialog, &alarm::AlarmNoticeDialog::soundStopped, this, [&host] { host.alarmSound(false); });
    connect(dialog, &QDialog::finished, this, &MemoAlarm::noticeClosed);
    // m_notice is a QPointer, so it becomes null by itself if the dialog is deleted.
    m_notice = dialog;
    dialog->start();
    emit fired();
}

void MemoAlarm::noticeClosed() {
    m_notice = nullptr;
    m_window.keepOnTop(false); // always on top stays, normal drops back, always at the bottom goes down again
}

void MemoAlarm::openDialog() {
    memo::MemoState& state = m_window.memo().state;
    // The check pauses while the dialog is open. rearm() below restarts it only if the memo still
    // has an alarm afterwards.
    m_timer.stop();
    alarm::AlarmSetDialog dialog(alarm::initialChoice(state, m_checker.now()), &m_window);
    connect(&dialog, &alarm::AlarmSetDialog::soundSettingsRequested, this, [this] { m_window.host().openSoundSettings(); });
    int result = QDialog::Rejected;
    {
        qt::ModalScope modal;
        result = m_runDialog ? m_runDialog(dialog) : dialog.exec();
    }
    if (result == QDialog::Accepted) alarm::applyChoice(state, dialog.choice());
    // The memo is marked modified on Cancel as well as on OK.
    m_window.OpenMemo::setModified(true);
    rearm();
    m_window.update();
}

} // namespace dm::memowindow
