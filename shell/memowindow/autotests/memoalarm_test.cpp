// SPDX-License-Identifier: MIT
// A memo's alarm end to end with a clock moved by hand: set in its dialog, checked by the timer's
// tick, fired with the notice and its sound, kept gone in the file.
#include "shell/memowindow/autotests/testhost.h"

#include "calendar/ui/dayctrl.h"
#include "platform/oledate.h"
#include "platform/prompter.h"
#include "platform/qt/modalcounter.h"
#include "shell/alarm/alarmdialogs.h"
#include "shell/alarm/timectrl.h"
#include "testsupport/qtapp.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QMenu>

using namespace dm::memowindow;
using dm::alarm::AlarmNoticeDialog;
using dm::alarm::AlarmSetDialog;
using dm::memo::BodyKind;

namespace {

// Drives one memo's alarm through a test host whose clock returns the fixture's now field. Each
// test sets a time and then calls check() by hand in place of the timer's tick. The set dialog
// never shows: a runner given to setDialogRunner fills its check box, day, time and lead list and
// returns the dialog's result, and openDialog stores the answer in the memo's state. A firing
// check opens the notice, records a sound start in host.sounds, lifts the memo on top and clears
// the alarm in memory and in the saved file. Accepting the notice puts the stacking back.
double at(int h, int mi, int s = 0) { return dm::ole::fromDateTime({2024, 5, 3, h, mi, s, 0}); }

// Answers "알람 설정" as a user would: the box, the day, the time and the lead.
auto answer(bool on, int h, int mi, int leadIndex, int result = QDialog::Accepted) {
    // The lambda captures its arguments by value, so it stays valid after answer returns. The day
    // is always 3 May 2024, the same day at() uses, so only the hour and minute move the alarm.
    return [=](QDialog& d) {
        auto& dialog = static_cast<AlarmSetDialog&>(d);
        dialog.checkBox()->setChecked(on);
        dialog.dayField()->SetDateValue(dm::calendar::DateValue::fromYmd(2024, 5, 3), 0);
        dialog.timeField()->setTime(QTime(h, mi));
        dialog.leadList()->setCurrentIndex(leadIndex);
        return result;
    };
}

// Finds the alarm entry in a context menu by its exact text, mnemonic included, and returns null
// when no entry matches.
QAction* alarmItem(QMenu* menu) {
    for (QAction* a : menu->actions())
        if (a->text() == QStringLiteral("알람 설정(&A)...")) return a;
    return nullptr;
}

class MemoAlarmTest : public ::testing::Test {
protected:
    void SetUp() override {
        dm::test::qtApp();
        // Every memo of the host reads the time through this lambda, which captures the fixture,
        // so assigning now between calls moves the clock for all of them.
        host.clock = [this] { return now; };
    }
    // Rejects any notice still open so that no modal dialog is left over when the fixture's host
    // and windows are destroyed.
    void TearDown() override {
        for (MemoWindow* w : host.windows)
            if (AlarmNoticeDialog* n = w->alarm().notice()) n->reject();
    }
    // The lead is an index into the dialog's lead list, not a number of minutes.
    void setAlarm(MemoWindow& w, int h, int mi, int lead) {
        w.alarm().setDialogRunner(answer(true, h, mi, lead));
        w.alarm().openDialog();
    }
    // Declared before host, which is built from its path; members are built in declaration order,
    // so the folder exists first.
    dm::test::TempDir home;
    TestHost host{home.path()};
    double now = at(13, 0); // the clock every memo's alarm reads
    dm::ScriptedPrompter prompter;
    dm::ScopedPrompter scope{prompter};
};

} // namespace

TEST_F(MemoAlarmTest, AlarmSetInTheDialogFiresWithItsNoticeAndSound) {
    MemoWindow& w = host.newMemo();
    std::unique_ptr<QMenu> menu(w.createContextMenu());
    EXPECT_FALSE(alarmItem(menu.get())->isChecked());

    setAlarm(w, 14, 0, 2); // 14:00, "10분 전"
    EXPECT_EQ(w.memo().state.alarmTime, at(14, 0));
    EXPECT_EQ(w.memo().state.alarmLead, 2);
    EXPECT_TRUE(w.isModified());
    EXPECT_TRUE(w.alarm().isChecking());
    // The check mark is read from a newly built menu, because the first menu was made before the
    // alarm was set.
    menu.reset(w.createContextMenu());
    EXPECT_TRUE(alarmItem(menu.get())->isChecked());

    const int modalBefore = dm::qt::ModalCounter::count();
    // Index 2 is a ten-minute lead, so the alarm is due at 13:50:00; at 13:49:50 it is ten seconds
    // early and check() shows nothing.
    now = at(13, 49, 50);
    w.alarm().check();
    EXPECT_EQ(w.alarm().notice(), nullptr);
    now = at(13, 50, 20);
    w.alarm().check();
    AlarmNoticeDialog* notice = w.alarm().notice();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->windowTitle(), "알람");
    // At 13:50:20 the alarm is 9 minutes 40 seconds away, and the notice counts whole minutes, so
    // it says 9.
    EXPECT_EQ(notice->text(), "약속 시간 9분 전입니다...");
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(dm::qt::ModalCounter::count(), modalBefore + 1);
    EXPECT_EQ(host.sounds, std::vector<bool>{true});
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint) << "the memo comes above everything";

    // The alarm is gone, in memory, in the menu and in the file.
    EXPECT_EQ(w.memo().state.alarmTime, 0.0);
    // Firing clears the alarm and stops the checking, and the file read back from disk already
    // holds the cleared time, with no explicit save.
    EXPECT_FALSE(w.alarm().isChecking());
    EXPECT_EQ(host.readBack(w).state.alarmTime, 0.0);
    menu.reset(w.createContextMenu());
    EXPECT_FALSE(alarmItem(menu.get())->isChecked());

    // Invoking the timer's timeout signal plays out its fifteen seconds at once; the sound then
    // stops, which the host records as false.
    QMetaObject::invokeMethod(&notice->soundTimer(), "timeout"); // fifteen seconds later
    EXPECT_EQ(host.sounds, (std::vector<bool>{true, false}));
    notice->accept();
    // Accepting after the sound has already stopped adds no second stop.
    EXPECT_EQ(host.sounds, (std::vector<bool>{true, false}));
    EXPECT_FALSE(w.windowFlags() & Qt::WindowStaysOnTopHint) << "a normal memo is no longer on top";
    EXPECT_EQ(w.alarm().notice(), nullptr);
    EXPECT_EQ(dm::qt::ModalCounter::count(), modalBefore);
    now = at(13, 50, 50);
    w.alarm().check();
    EXPECT_EQ(w.alarm().notice(), nullptr) << "fires once";
}

TEST_F(MemoAlarmTest, StackingIsPutBackAfterTheNotice) {
    for (Stacking stacking : {Stacking::Bottom, Stacking::Top}) {
        MemoWindow& w = host.newMemo();
        w.setStacking(stacking);
        const int32_t zOrder = w.memo().state.zOrder;
        // Index 0 is the lead of zero minutes, so the alarm fires at 14:00 itself.
        setAlarm(w, 14, 0, 0); // "정시"
        now = at(14, 0, 10);
        w.alarm().check();
        ASSERT_NE(w.alarm().notice(), nullptr);
        EXPECT_EQ(w.alarm().notice()->text(), "약속 시간이 되었습니다...");
        EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
        // The on-top state is only a window flag; the memo's stored zOrder stays as it was.
        EXPECT_EQ(w.memo().state.zOrder, zOrder) << "the stored stacking is never touched";
        w.alarm().notice()->accept();
        EXPECT_EQ(w.stacking(), stacking);
        EXPECT_EQ(bool(w.windowFlags() & Qt::WindowStaysOnTopHint), stacking == Stacking::Top);
        EXPECT_EQ(bool(w.windowFlags() & Qt::WindowStaysOnBottomHint), stacking == Stacking::Bottom);
        // The clock goes back to 13:00 so that the next round's 14:00 alarm is in the future when
        // it is set.
        now = at(13, 0);
    }
}

TEST_F(MemoAlarmTest, CancelKeepsTheAlarmAndAnUncheckedBoxRemovesIt) {
    MemoWindow& w = host.newMemo();
    setAlarm(w, 14, 0, 10); // "1시간 30분 전"
    // A rejected dialog throws away what it was given, here 9:00, and the earlier 14:00 alarm with
    // lead index 10 stays.
    w.alarm().setDialogRunner(answer(true, 9, 0, 0, QDialog::Rejected));
    w.alarm().openDialog();
    EXPECT_EQ(w.memo().state.alarmTime, at(14, 0));
    EXPECT_EQ(w.memo().state.alarmLead, 10);
    EXPECT_TRUE(w.alarm().isChecking()) << "the check runs again after the dialog";

    // The dialog starts from the memo's alarm.
    w.alarm().setDialogRunner([](QDialog& d) {
        auto& dialog = static_cast<AlarmSetDialog&>(d);
        EXPECT_TRUE(dialog.checkBox()->isChecked());
        EXPECT_EQ(dialog.timeField()->text(), "14시 00분");
        EXPECT_EQ(dialog.leadList()->currentText(), "1시간 30분 전");
        // Emitting the signal by name reaches the host, which counts one request in soundSettings.
        QMetaObject::invokeMethod(&dialog, "soundSettingsRequested");
        dialog.checkBox()->setChecked(false);
        return int(QDialog::Accepted);
    });
    w.alarm().openDialog();
    EXPECT_EQ(host.soundSettings, 1);
    // An accepted dialog with the box unchecked sets both the time and the lead to zero.
    EXPECT_EQ(w.memo().state.alarmTime, 0.0);
    EXPECT_EQ(w.memo().state.alarmLead, 0);
    EXPECT_FALSE(w.alarm().isChecking());
}

TEST_F(MemoAlarmTest, AlarmWithLeadCountsAllItsMinutes) {
    MemoWindow& w = host.newMemo();
    setAlarm(w, 14, 0, 10); // "1시간 30분 전"
    // Index 10 is a ninety-minute lead, so a 14:00 alarm is due at 12:30, and the notice gives the
    // whole lead as 90 minutes.
    now = at(12, 30, 0);
    w.alarm().check();
    ASSERT_NE(w.alarm().notice(), nullptr);
    EXPECT_EQ(w.alarm().notice()->text(), "약속 시간 90분 전입니다...");
}

TEST_F(MemoAlarmTest, MissedAlarmFiresOnceAfterSleepAndSaysWhenItWas) {
    MemoWindow& w = host.newMemo();
    setAlarm(w, 14, 0, 5); // "30분 전"
    now = at(13, 0);
    w.alarm().check();
    ASSERT_EQ(w.alarm().notice(), nullptr);
    // The check at 13:00 was an hour early for a 30-minute lead. The next one comes long after
    // 14:00 and fires one missed-alarm notice that names the alarm's own time.
    now = at(18, 42); // the machine slept; the timer's next tick comes now
    w.alarm().check();
    ASSERT_NE(w.alarm().notice(), nullptr);
    EXPECT_EQ(w.alarm().notice()->text(), "약속 시간이 지났습니다...\n약속 시간: 2024-5-3 14:00");
    w.alarm().notice()->accept();
    now = at(18, 42, 30);
    w.alarm().check();
    EXPECT_EQ(w.alarm().notice(), nullptr);
    // The sound started once and stopped once, at the accept, because no sound timer ran here.
    EXPECT_EQ(host.sounds, (std::vector<bool>{true, false}));
}

TEST_F(MemoAlarmTest, IconifiedMemoLoadedWithAnAlarmOpensWhenItFires) {
    MemoWindow& w = host.newMemo();
    w.setText(QStringLiteral("회의 자료"));
    setAlarm(w, 14, 0, 0);
    w.setIconified(true);
    ASSERT_TRUE(host.saveMemo(w));

    // This second host shares the folder and has a clock five seconds past 14:00.
    TestHost other(home.path());
    other.clock = [] { return at(14, 0, 5); };
    auto& loaded = static_cast<MemoWindow&>(other.createMemo(BodyKind::Text));
    ASSERT_TRUE(other.store.readMemo(loaded, w.path(), true));
    ASSERT_TRUE(loaded.memo().bodyDeferred);
    // Reading an iconified memo defers its body; memoRead() finishes the load, and the loaded
    // alarm starts the checking.
    loaded.memoRead();
    EXPECT_TRUE(loaded.alarm().isChecking()) << "a loaded alarm is checked";
    loaded.alarm().check();
    ASSERT_NE(loaded.alarm().notice(), nullptr);
    // Firing opens the iconified memo with its body text and window geometry, and writes the
    // cleared alarm to the file.
    EXPECT_FALSE(loaded.isIconified());
    EXPECT_EQ(loaded.text(), QStringLiteral("회의 자료"));
    EXPECT_EQ(loaded.geometry(), QRect(100, 100, 300, 200));
    EXPECT_EQ(other.readBack(loaded).state.alarmTime, 0.0);
    loaded.alarm().notice()->accept();
}
