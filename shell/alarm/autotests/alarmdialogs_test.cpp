// SPDX-License-Identifier: MIT
#include "shell/alarm/alarmdialogs.h"
#include "shell/alarm/timectrl.h"

#include "calendar/ui/dayctrl.h"
#include "platform/cp949.h"
#include "platform/qt/modalcounter.h"
#include "testsupport/qtapp.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace dm::alarm;

// The initial choice carries a full date, time and lead, but AlarmChoice::on defaults to false, so
// the box starts unchecked and the day, time and lead fields start disabled. Lead 2 is the third
// kLeadTimes entry, so the list shows "10분 전".
TEST(AlarmSetDialog, StartsFromTheChoiceAndEnablesFieldsWithTheBox) {
    dm::test::qtApp();
    AlarmChoice initial;
    initial.year = 2024;
    initial.month = 5;
    initial.day = 3;
    initial.hour = 14;
    initial.minute = 5;
    initial.lead = 2;
    AlarmSetDialog dialog(initial);
    EXPECT_EQ(dialog.windowTitle(), "알람 설정");
    EXPECT_EQ(dialog.checkBox()->text(), "알람을 다음 시간으로 설정합니다. ");
    EXPECT_FALSE(dialog.checkBox()->isChecked());
    EXPECT_FALSE(dialog.dayField()->isEnabled());
    EXPECT_FALSE(dialog.timeField()->isEnabled());
    EXPECT_FALSE(dialog.leadList()->isEnabled());
    // The field uses the zero-padded "HH시 mm분" format set by the TivraCalTimeCtrl constructor, so
    // minute 5 shows as "05".
    EXPECT_EQ(dialog.timeField()->text(), "14시 05분");
    EXPECT_EQ(dialog.timeField()->objectName(), "TivraCalTimeCtrl");
    // The list holds the twelve kLeadTimes labels in table order, so item 10 is the 90-minute
    // lead.
    EXPECT_EQ(dialog.leadList()->count(), 12);
    EXPECT_EQ(dialog.leadList()->currentText(), "10분 전");
    EXPECT_EQ(dialog.leadList()->itemText(10), "1시간 30분 전");

    // The notes have no accessor, so the test gathers the text of every QLabel child; contains()
    // needs the exact kNotes text, trailing spaces included.
    QStringList labels;
    for (QLabel* l : dialog.findChildren<QLabel*>()) labels << l->text();
    EXPECT_TRUE(labels.contains("미리 알림"));
    EXPECT_TRUE(labels.contains("* 알람이 뜬 후 알람은 꺼집니다. "));
    EXPECT_TRUE(labels.contains("* 알람 시간은 ±30초의 편차를 갖습니다. "));
    EXPECT_TRUE(labels.contains("* 알람 소리는 15초간 냅니다."));

    // Ticking the box enables the fields; this test checks only the day field and the lead list.
    dialog.checkBox()->setChecked(true);
    EXPECT_TRUE(dialog.dayField()->isEnabled());
    EXPECT_TRUE(dialog.leadList()->isEnabled());

    // A lunar date in the field gives its solar day.
    ASSERT_EQ(dialog.dayField()->SetDateText(dm::cp949::fromUtf8("음2004년 윤02월 01일")), 1);
    // Selecting the hour section first makes the typed digits start at the hour, not wherever the
    // cursor is.
    dialog.timeField()->setSelectedSection(QDateTimeEdit::HourSection);
    QTest::keyClicks(dialog.timeField(), "0930"); // a full hour moves on to the minutes
    dialog.leadList()->setCurrentIndex(0);
    // The expected day is the solar day that the day field converted from the lunar leap-month
    // text, not the lunar numbers. Lead index 0 is "정시".
    const AlarmChoice c = dialog.choice();
    EXPECT_TRUE(c.on);
    EXPECT_EQ(std::make_tuple(c.year, c.month, c.day, c.hour, c.minute, c.lead), std::make_tuple(2004, 3, 21, 9, 30, 0));

    // The dialog emits soundSettingsRequested once per click of the "소리 변경..." button and leaves
    // the sound choice to whoever listens.
    QSignalSpy sound(&dialog, &AlarmSetDialog::soundSettingsRequested);
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->text() == "소리 변경...") b->click();
    EXPECT_EQ(sound.count(), 1);
}

TEST(AlarmNoticeDialog, SoundStopsAfterFifteenSecondsOrWhenClosed) {
    dm::test::qtApp();
    // The modal count is compared with its value before the test, so the checks hold whatever
    // count the process has on entry.
    const int modalBefore = dm::qt::ModalCounter::count();
    // The notice is held by QPointer because a closed notice deletes itself; a raw pointer would
    // dangle once the deferred delete runs.
    QPointer<AlarmNoticeDialog> notice = new AlarmNoticeDialog(QStringLiteral("약속 시간 9분 전입니다..."));
    QSignalSpy started(notice.data(), &AlarmNoticeDialog::soundStarted);
    QSignalSpy stopped(notice.data(), &AlarmNoticeDialog::soundStopped);
    notice->start();
    EXPECT_EQ(notice->windowTitle(), "알람");
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(dm::qt::ModalCounter::count(), modalBefore + 1);
    EXPECT_EQ(started.count(), 1);
    EXPECT_TRUE(notice->soundPlaying());
    // The sound timer's interval is kSoundMs.
    EXPECT_EQ(notice->soundTimer().interval(), 15000);
    EXPECT_TRUE(notice->soundTimer().isActive());
    // Invoking the timer's timeout signal directly stands in for the fifteen seconds without
    // waiting in real time.
    QMetaObject::invokeMethod(&notice->soundTimer(), "timeout"); // fifteen seconds on
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_TRUE(notice->isVisible()) << "the notice stays until it is closed";
    // Accepting after the sound has already stopped must not emit soundStopped a second time.
    notice->accept();
    EXPECT_EQ(stopped.count(), 1) << "stopped once";
    EXPECT_EQ(dm::qt::ModalCounter::count(), modalBefore);

    QPointer<AlarmNoticeDialog> second = new AlarmNoticeDialog(QStringLiteral("약속 시간이 되었습니다..."));
    QSignalSpy stopped2(second.data(), &AlarmNoticeDialog::soundStopped);
    second->start();
    // Closing before the timer fires still stops the sound, so soundStopped is emitted exactly
    // once.
    second->reject(); // closed before the fifteen seconds
    EXPECT_EQ(stopped2.count(), 1);
    EXPECT_EQ(dm::qt::ModalCounter::count(), modalBefore);
    // A self-deleting dialog is only destroyed when the posted DeferredDelete events are
    // processed, so they are flushed here before the QPointers are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(notice.isNull() && second.isNull()) << "a closed notice deletes itself";
}
