// SPDX-License-Identifier: MIT
#include "shell/alarm/alarmdialogs.h"

#include "calendar/ui/dayctrl.h"
#include "platform/qt/dialogbuttons.h"
#include "platform/qt/modalcounter.h"
#include "shell/alarm/timectrl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace dm::alarm {
namespace {
// Turns the dialogs' UTF-8 text constants into QStrings.
QString qs(const char* utf8) { return QString::fromUtf8(utf8); }
} // namespace

// ---- "알람 설정" ---------------------------------------------------------------------------

AlarmSetDialog::AlarmSetDialog(const AlarmChoice& initial, QWidget* parent) : QDialog(parent) {
    setWindowTitle(qs(kSetTitle));
    m_on = new QCheckBox(qs(kCheckText), this);
    m_day = new CDayDlgCtrl(this);
    m_day->EnableLunar(1);
    m_day->setAccessibleName(QStringLiteral("알람 날짜"));
    m_time = new TivraCalTimeCtrl(this);
    m_time->setAccessibleName(QStringLiteral("알람 시각"));
    m_lead = new QComboBox(this);
    // List rows follow the order of kLeadTimes, so a row index is a lead index.
    for (const LeadTime& lead : kLeadTimes) m_lead->addItem(qs(lead.label));
    auto* leadLabel = new QLabel(qs(kLeadListLabel), this);
    leadLabel->setBuddy(m_lead);
    auto* sound = new QPushButton(qs(kSoundButtonText), this);
    connect(sound, &QPushButton::clicked, this, &AlarmSetDialog::soundSettingsRequested);

    m_on->setChecked(initial.on);
    m_day->SetDateValue(calendar::DateValue::fromYmd(initial.year, initial.month, initial.day), 0);
    m_time->setTime(QTime(initial.hour, initial.minute, initial.second));
    // initial.lead is an index into the list built above.
    m_lead->setCurrentIndex(initial.lead);
    // Connected after setChecked, so enableFields is called once by hand to match the fields to
    // the initial state.
    connect(m_on, &QCheckBox::toggled, this, &AlarmSetDialog::enableFields);
    enableFields();

    auto* fields = new QGridLayout;
    fields->addWidget(m_day, 0, 0);
    fields->addWidget(m_time, 0, 1);
    fields->addWidget(leadLabel, 1, 0, Qt::AlignRight);
    fields->addWidget(m_lead, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_on);
    layout->addLayout(fields);
    // One label for each note line, under the fields.
    for (const char* note : kNotes) layout->addWidget(new QLabel(qs(note), this));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(sound);
    bottom->addStretch();
    bottom->addWidget(qt::okCancelButtons(this));
    layout->addLayout(bottom);
}

// When off, the fields are disabled but not cleared, and choice() still reads them.
void AlarmSetDialog::enableFields() {
    const bool on = m_on->isChecked();
    m_day->EnableWindow(on);
    m_time->setEnabled(on);
    m_lead->setEnabled(on);
}

// The lunar and leap flags are read but not used, so only year, month and day are kept. Nothing is
// checked here: applyChoice rejects impossible values.
AlarmChoice AlarmSetDialog::choice() const {
    AlarmChoice c;
    c.on = m_on->isChecked();
    calendar::DateValue day;
    int lunar = 0, leap = 0;
    m_day->GetDateValue(day, lunar, leap);
    c.year = day.year();
    c.month = day.month();
    c.day = day.day();
    const QTime t = m_time->time();
    c.hour = t.hour();
    c.minute = t.minute();
    c.second = t.second();
    c.lead = m_lead->currentIndex();
    return c;
}

// ---- "알람" --------------------------------------------------------------------------------

AlarmNoticeDialog::AlarmNoticeDialog(const QString& text, QWidget* parent) : QDialog(parent) {
    setWindowTitle(qs(kNoticeTitle));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowModality(Qt::ApplicationModal);
    // The dialog frees itself once closed, so any pointer kept to it dangles after that.
    setAttribute(Qt::WA_DeleteOnClose);
    m_text = new QLabel(text, this);
    m_text->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(qt::okCancelButtons(this, qt::DialogButtons::OkOnly));
    // Single-shot, so the timeout stops the sound once after kSoundMs.
    m_soundTimer.setSingleShot(true);
    m_soundTimer.setInterval(kSoundMs);
    connect(&m_soundTimer, &QTimer::timeout, this, &AlarmNoticeDialog::stopSound);
}

// A dialog destroyed without done() still stops its sound and lowers the counter. m_counted keeps
// the counter from being lowered twice.
AlarmNoticeDialog::~AlarmNoticeDialog() {
    stopSound();
    if (m_counted) qt::ModalCounter::lower();
}

QString AlarmNoticeDialog::text() const { return m_text->text(); }

void AlarmNoticeDialog::start() {
    // Calling start again raises the counter only once, and it restarts the timer for a full
    // period.
    if (!m_counted) {
        m_counted = true;
        qt::ModalCounter::raise();
    }
    // open() returns at once, without waiting for the dialog to close.
    open();
    raise();
    activateWindow();
    m_playing = true;
    emit soundStarted();
    m_soundTimer.start();
}

// The timer is always stopped, but soundStopped is emitted only while playing, so repeated calls
// emit it once.
void AlarmNoticeDialog::stopSound() {
    m_soundTimer.stop();
    if (!m_playing) return;
    m_playing = false;
    emit soundStopped();
}

// Sound and counter are released before QDialog::done closes the dialog. Clearing m_counted keeps
// the destructor from lowering the counter a second time.
void AlarmNoticeDialog::done(int result) {
    stopSound();
    if (m_counted) {
        m_counted = false;
        qt::ModalCounter::lower();
    }
    QDialog::done(result);
}

} // namespace dm::alarm
