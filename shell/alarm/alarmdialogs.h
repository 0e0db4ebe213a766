// SPDX-License-Identifier: MIT
// The two dialogs of a memo's alarm: "알람 설정", where the alarm is set, and "알람", the notice
// shown when it fires, whose sound loops for 15 seconds or until it closes.
#pragma once

#include "shell/alarm/alarmrules.h"

#include <QDialog>
#include <QTimer>

class CDayDlgCtrl;
class QCheckBox;
class QComboBox;
class QLabel;
class TivraCalTimeCtrl;

namespace dm::alarm {

class AlarmSetDialog : public QDialog {
    Q_OBJECT
public:
    AlarmSetDialog(const AlarmChoice& initial, QWidget* parent = nullptr);

    // What the controls hold now (the date as a solar day).
    AlarmChoice choice() const;
    QCheckBox* checkBox() const { return m_on; }
    CDayDlgCtrl* dayField() const { return m_day; }
    TivraCalTimeCtrl* timeField() const { return m_time; }
    QComboBox* leadList() const { return m_lead; }

signals:
    void soundSettingsRequested(); // "소리 변경..."

private:
    void enableFields();

    QCheckBox* m_on = nullptr;
    CDayDlgCtrl* m_day = nullptr;
    TivraCalTimeCtrl* m_time = nullptr;
    QComboBox* m_lead = nullptr;
};

class AlarmNoticeDialog : public QDialog {
    Q_OBJECT
public:
    AlarmNoticeDialog(const QString& text, QWidget* parent = nullptr);
    ~AlarmNoticeDialog() override;

    // Shows the notice without waiting (application-modal, counted as an open dialog) and starts
    // the sound and its 15-second timer.
    void start();
    QString text() const;
    QTimer& soundTimer() { return m_soundTimer; }
    bool soundPlaying() const { return m_playing; }

    void done(int result) override;

signals:
    void soundStarted();
    void soundStopped();

private:
    void stopSound();

    QLabel* m_text = nullptr;
    QTimer m_soundTimer;
    bool m_playing = false;
    bool m_counted = false;
};

} // namespace dm::alarm
