// SPDX-License-Identifier: MIT
#include "support/cprogressdlg.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>

#include "testsupport/qtapp.h"

// The percent is the position within the range, truncated and held to 0 to 100, while pos() keeps
// the raw value: 99 of 200 shows 49%, 500 shows 100% and -5 shows 0%.
TEST(CProgressDlg, PercentFollowsThePositionAndStopsAtOneHundred) {
    dm::test::qtApp();
    CProgressDlg dlg("복사");
    ASSERT_TRUE(dlg.Create());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.isModal());
    dlg.SetRange(0, 200);
    struct Step { int (*apply)(CProgressDlg&); int pos; const char* percent; };
    const Step steps[] = {
        {[](CProgressDlg& d) { return d.SetPos(50); }, 50, "25%"},
        {[](CProgressDlg& d) { return d.OffsetPos(49); }, 99, "49%"},
        {[](CProgressDlg& d) { return d.StepIt(); }, 109, "54%"},
        {[](CProgressDlg& d) { return d.SetPos(500); }, 500, "100%"},
        {[](CProgressDlg& d) { return d.SetPos(-5); }, -5, "0%"},
    };
    for (const Step& s : steps) {
        s.apply(dlg);
        EXPECT_EQ(dlg.pos(), s.pos);
        EXPECT_EQ(dlg.percentText(), s.percent);
    }
    // An empty range, 10 to 10, shows 100%.
    dlg.SetRange(10, 10);
    EXPECT_EQ(dlg.percentText(), "100%");
    dlg.SetStatus("파일 1/3");
    EXPECT_EQ(dlg.statusText(), "파일 1/3");
}

TEST(CProgressDlg, StepsProcessPendingEventsAndCancelIsSeen) {
    dm::test::qtApp();
    CProgressDlg dlg;
    dlg.Create();
    // SetStep returns the previous step, the default 10 that moved 99 to 109 in the other test.
    EXPECT_EQ(dlg.SetStep(25), 10);
    bool delivered = false;
    QTimer::singleShot(0, [&] { delivered = true; });
    dlg.StepIt(); // a long loop calling StepIt still lets queued work run
    EXPECT_TRUE(delivered);
    EXPECT_FALSE(dlg.CheckCancelButton());
    auto* cancel = dlg.findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    // The click is only queued, so it happens only if StepIt processes pending events;
    // CheckCancelButton then reports it.
    QTimer::singleShot(0, cancel, &QPushButton::click); // the user presses Cancel mid-work
    dlg.StepIt();
    EXPECT_TRUE(dlg.CheckCancelButton());
}
