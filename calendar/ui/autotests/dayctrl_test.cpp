// SPDX-License-Identifier: MIT
#include "calendar/ui/dayctrl.h"
#include "calendar/ui/dayctrlcal.h"

#include "platform/cp949.h"
#include "platform/prompter.h"
#include "testsupport/qtapp.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

using dm::calendar::CellType;
using dm::calendar::DateValue;
using dm::calendar::DayGrid;
using dm::calendar::Segment;

namespace {

// A dialog with an edit before and after the day field, shown and active.
template <class Field>
struct Form {
    // The Qt application must exist before the dialog and widgets below it. Members are
    // initialised in declaration order, so it comes first.
    QApplication& app = dm::test::qtApp();
    QDialog dialog;
    // The edits and the field are children of the dialog, which deletes them.
    QLineEdit* before = new QLineEdit(&dialog);
    Field* field = new Field(&dialog);
    QLineEdit* after = new QLineEdit(&dialog);
    // The spies start recording as soon as the field exists. setDate clears them so that tests
    // count only their own keys.
    QSignalSpy changed{field, &CDayCtrl::changed};
    QSignalSpy dateChanged{field, &CDayCtrl::dateChanged};
    QSignalSpy left{field, &CDayCtrl::leftField};

    // Waits until the dialog is active so that key clicks reach the focused field. A failed wait
    // is reported but the test goes on.
    Form() {
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(before);
        layout->addWidget(field);
        layout->addWidget(after);
        dialog.show();
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        field->setFocus(Qt::OtherFocusReason);
    }
    // Closes the drop-down calendar before the dialog and the field are destroyed.
    ~Form() { field->closeCalendar(); }

    // Sets the date through SetDateText, so every test also passes through the CP949 text parser.
    // An ASSERT here leaves only this helper.
    void setDate(int y, int m, int d, int lunar = 0, int leap = 0) {
        CCalendar c;
        // CCalendar must accept the date first. Its lunar flag then picks the mark syllable.
        ASSERT_EQ(c.SetDate(y, m, d, lunar, leap), 1);
        std::string text = c.GetLunar() ? "음" : "양";
        char rest[40];
        // The two forms match the date text. A leap date puts "윤" before the month.
        std::snprintf(rest, sizeof rest, leap ? "%04d년 윤%02d월 %02d일" : "%04d년 %02d월 %02d일", y, m, d);
        ASSERT_EQ(field->SetDateText(dm::cp949::fromUtf8(text + rest)), 1);
        changed.clear();
        dateChanged.clear();
    }
    // Year, month, day, lunar flag and leap flag, so whole dates compare in one line.
    auto date() {
        int y, m, d, lunar, leap;
        field->GetDay(y, m, d, lunar, leap);
        return std::make_tuple(y, m, d, lunar, leap);
    }
    // The segment as drawn, which is the typed number while typing is under way.
    QString shown(Segment s) { return QString::fromStdString(field->field().segmentText(s)); }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(field, Qt::Key(k), mods); }
};

} // namespace

TEST(DayCtrl, TypingTheYearShiftsDigitsInAndLeavingSetsIt) {
    Form<CDayCtrl> f;
    f.setDate(1998, 7, 15);
    // The focus starts on the day, so two Lefts reach the year.
    f.key(Qt::Key_Left);
    f.key(Qt::Key_Left);
    ASSERT_EQ(f.field->focusedSegment(), Segment::Year);
    f.changed.clear();
    QStringList shown;
    for (int k : {Qt::Key_2, Qt::Key_0, Qt::Key_0, Qt::Key_5}) {
        f.key(k);
        shown << f.shown(Segment::Year);
    }
    // Each digit shifts in from the right and the last three digits stay: 1998 becomes 9982, 9820,
    // 8200, 2005.
    EXPECT_EQ(shown, QStringList({"9982년", "9820년", "8200년", "2005년"}));
    EXPECT_EQ(f.dateChanged.count(), 0) << "typing only shows the number";
    // Leaving the segment ends typing, sets the year once and moves on to the month.
    f.key(Qt::Key_Right);
    EXPECT_EQ(f.date(), std::make_tuple(2005, 7, 15, 0, 0));
    EXPECT_EQ(f.dateChanged.count(), 1);
    EXPECT_EQ(f.field->focusedSegment(), Segment::Month);
}

TEST(DayCtrl, KeysStepTheFocusedSegmentAndLeaveAtTheEdges) {
    Form<CDayCtrl> f;
    f.setDate(2004, 2, 28);
    // Plus takes 28 to 29 because 2004 is a leap year. Space also steps forward, to March 1. Minus
    // then goes back to February 29. Each step sends one changed and one dateChanged.
    f.key(Qt::Key_Plus);
    f.key(Qt::Key_Space);
    EXPECT_EQ(f.date(), std::make_tuple(2004, 3, 1, 0, 0));
    f.key(Qt::Key_Minus);
    EXPECT_EQ(f.date(), std::make_tuple(2004, 2, 29, 0, 0));
    EXPECT_EQ(f.dateChanged.count(), 3);
    EXPECT_EQ(f.changed.count(), 3);

    // The mark segment switches between solar and lunar.
    f.key(Qt::Key_Tab); // round to the mark
    // Tab from the last segment wraps round to the mark.
    EXPECT_EQ(f.field->focusedSegment(), Segment::Mark);
    f.key(Qt::Key_Space);
    EXPECT_EQ(std::get<3>(f.date()), 1);
    EXPECT_EQ(f.shown(Segment::Mark), "음");
    // Minus on the mark switches back, and the date returns to solar 2004-02-29 unchanged.
    f.key(Qt::Key_Minus);
    EXPECT_EQ(f.date(), std::make_tuple(2004, 2, 29, 0, 0));

    // Left at the first segment leaves the field for its parent.
    f.left.clear();
    // The focus is on the mark, the first segment, so Left leaves with kLeftEdge and the focus
    // goes to the dialog.
    f.key(Qt::Key_Left);
    ASSERT_EQ(f.left.count(), 1);
    EXPECT_EQ(f.left.at(0).at(0).toInt(), CDayCtrl::kLeftEdge);
    EXPECT_EQ(f.dialog.focusWidget(), &f.dialog);

    f.field->setFocus();
    f.key(Qt::Key_End);
    EXPECT_EQ(f.dialog.focusWidget(), &f.dialog) << "End gives the focus to the parent";
    // A backward focus reason lands on the day, the last segment, so Right leaves with kRightEdge.
    f.field->setFocus(Qt::BacktabFocusReason);
    EXPECT_EQ(f.field->focusedSegment(), Segment::Day);
    f.key(Qt::Key_Right);
    ASSERT_EQ(f.left.count(), 2);
    EXPECT_EQ(f.left.at(1).at(0).toInt(), CDayCtrl::kRightEdge);
}

TEST(DayCtrl, WithoutLunarDatesLeftFromTheYearLeaves) {
    Form<CDayCtrl> f;
    f.field->EnableLunar(0);
    f.setDate(2004, 3, 21);
    // With lunar dates off the mark segment has no area and the year is first, so only the third
    // Left leaves.
    EXPECT_TRUE(f.field->segmentRect(Segment::Mark).isEmpty());
    f.key(Qt::Key_Left);
    f.key(Qt::Key_Left);
    EXPECT_EQ(f.field->focusedSegment(), Segment::Year);
    EXPECT_EQ(f.left.count(), 0);
    f.key(Qt::Key_Left);
    ASSERT_EQ(f.left.count(), 1);
    EXPECT_EQ(f.left.at(0).at(0).toInt(), CDayCtrl::kLeftEdge);
}

TEST(DayCtrl, DeleteEnterAndTheSpinButton) {
    Form<CDayCtrl> f;
    f.setDate(2004, 3, 21);
    // Delete is refused until an empty date is allowed. Once the field is empty, GetDateText
    // returns 0 and empties the string.
    f.key(Qt::Key_Delete);
    EXPECT_EQ(f.field->GetStatus(), 1) << "no empty date unless allowed";
    f.field->EnableNoDay(1);
    f.key(Qt::Key_Delete);
    EXPECT_EQ(f.field->GetStatus(), 0);
    std::string text = "x";
    EXPECT_EQ(f.field->GetDateText(text), 0);
    EXPECT_EQ(text, "");

    QSignalSpy enter(f.field, &CDayCtrl::returnPressed);
    f.key(Qt::Key_Return);
    EXPECT_EQ(enter.count(), 1);

    // The first tool button child is clicked. It fills the empty field from the date it held
    // (2004-03-21) and steps the day to 22.
    auto* up = f.field->findChildren<QToolButton*>().at(0);
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(f.field->GetStatus(), 1) << "a step fills an empty field";
    EXPECT_EQ(f.date(), std::make_tuple(2004, 3, 22, 0, 0));
    f.field->spinTo(47);
    EXPECT_EQ(f.date(), std::make_tuple(2004, 3, 19, 0, 0));
}

TEST(DayCtrl, DialogFormPassesTheFocusOnAndStepsWithUpAndDown) {
    Form<CDayDlgCtrl> f;
    f.setDate(2004, 2, 1, 1, 0);
    // Up and Down step the day here. Two Downs from lunar 2-1 cross into lunar month 1, whose last
    // day is 29.
    f.key(Qt::Key_Up);
    EXPECT_EQ(f.date(), std::make_tuple(2004, 2, 2, 1, 0));
    f.key(Qt::Key_Down);
    f.key(Qt::Key_Down);
    EXPECT_EQ(f.date(), std::make_tuple(2004, 1, 29, 1, 0));

    // In the dialog form, Tab at the day moves on to the next control instead of wrapping to the
    // mark.
    f.key(Qt::Key_Tab); // from the day: on to the next control
    EXPECT_EQ(f.dialog.focusWidget(), f.after);
    QTest::keyClick(f.after, Qt::Key_Backtab);
    EXPECT_EQ(f.dialog.focusWidget(), f.field);
    EXPECT_EQ(f.field->focusedSegment(), Segment::Day) << "arriving backwards lands on the day";
    // Three Backtabs walk day, month, year and mark; a fourth leaves for the control before.
    for (int i = 0; i < 3; ++i) f.key(Qt::Key_Backtab);
    EXPECT_EQ(f.field->focusedSegment(), Segment::Mark);
    f.key(Qt::Key_Backtab);
    EXPECT_EQ(f.dialog.focusWidget(), f.before);

    f.field->setFocus();
    // In the dialog form, Return opens the calendar and Escape reaches the dialog, which rejects.
    f.key(Qt::Key_Return);
    EXPECT_TRUE(f.field->isCalendarOpen()) << "Enter opens the calendar";
    f.field->closeCalendar();
    QSignalSpy rejected(&f.dialog, &QDialog::rejected);
    f.key(Qt::Key_Escape);
    EXPECT_EQ(rejected.count(), 1);

    f.field->EnableWindow(0);
    EXPECT_FALSE(f.field->isEnabled());
}

TEST(DayCtrl, ContextMenuItemsFollowTheState) {
    Form<CDayCtrl> f;
    f.setDate(2004, 3, 21);
    // Items are told apart by the id in their data: 3001 clear, 3002 open the calendar, 3003
    // convert. Separators are skipped.
    auto items = [&] {
        std::unique_ptr<QMenu> menu(f.field->createContextMenu());
        std::vector<std::tuple<int, QString, bool>> out;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) out.emplace_back(a->data().toInt(), a->text(), a->isEnabled());
        return out;
    };
    using Item = std::tuple<int, QString, bool>;
    f.field->EnableNoDay(1);
    EXPECT_EQ(items(), (std::vector<Item>{{3001, "내용 삭제(&D)\tDel", true},
                                          {3002, "달력 띄움(&C)\tCtrl +↓", true},
                                          {3003, "음/양력 변환(&M)", true}}));
    // An empty field disables clearing and converting. Opening the calendar stays enabled.
    f.field->SetStatus(0);
    EXPECT_EQ(items(), (std::vector<Item>{{3001, "내용 삭제(&D)\tDel", false},
                                          {3002, "달력 띄움(&C)\tCtrl +↓", true},
                                          {3003, "음/양력 변환(&M)", false}}));
    f.setDate(1901, 4, 1); // brought to 1901-04-19, the first convertible day
    EXPECT_TRUE(std::get<2>(items()[2]));
    // With lunar dates off, converting is disabled even for a convertible date.
    f.field->EnableLunar(0);
    EXPECT_FALSE(std::get<2>(items()[2]));

    // The convert item switches to lunar.
    f.field->EnableLunar(1);
    f.setDate(2004, 3, 21);
    std::unique_ptr<QMenu> menu(f.field->createContextMenu());
    // The last action is the convert item. Solar 2004-03-21 becomes lunar leap 2-1 and sends one
    // dateChanged.
    menu->actions().last()->trigger();
    EXPECT_EQ(f.date(), std::make_tuple(2004, 2, 1, 1, 1));
    EXPECT_EQ(f.dateChanged.count(), 1);
}

TEST(DayCtrl, CalendarShowsTheLunarMonthAndTakesAChosenDay) {
    Form<CDayCtrl> f;
    f.setDate(2004, 2, 10, 1, 0);
    // Ctrl+Down opens the calendar on the lunar month. Lunar month 2 of 2004 has 30 days, and its
    // day 1 falls in row 2, column 5.
    f.key(Qt::Key_Down, Qt::ControlModifier);
    ASSERT_TRUE(f.field->isCalendarOpen());
    CDayCtrlCal* cal = f.field->calendarPopup();
    const DayGrid& g = cal->grid();
    EXPECT_EQ(g.heading, "음2004.2");
    EXPECT_EQ(g.dayCount, 30);
    EXPECT_EQ(g.at(2, 5).number, 1);

    // Next month: the leap month, and the field follows.
    QTest::mouseClick(cal, Qt::LeftButton, {}, cal->cellRect(8, 5).center());
    // Cell (8, 5) pages to the next month, the leap month of month 2, with 29 days. The field
    // keeps day 10 in it and the calendar stays open.
    EXPECT_EQ(cal->grid().heading, "음2004.윤2");
    EXPECT_EQ(cal->grid().dayCount, 29);
    EXPECT_EQ(f.date(), std::make_tuple(2004, 2, 10, 1, 1));
    EXPECT_TRUE(f.field->isCalendarOpen());

    // A day closes the calendar; the leap month started on a Sunday.
    f.changed.clear();
    // The leap month starts in column 0, so row 2 holds days 1-7 and row 3, column 3 is day 11.
    // Choosing a day closes the calendar and sends one changed.
    QTest::mouseClick(cal, Qt::LeftButton, {}, cal->cellRect(3, 3).center());
    EXPECT_EQ(f.date(), std::make_tuple(2004, 2, 11, 1, 1));
    EXPECT_FALSE(f.field->isCalendarOpen());
    EXPECT_EQ(f.changed.count(), 1);

    f.field->openCalendar();
    QTest::mouseClick(cal, Qt::LeftButton, {}, cal->cellRect(2, 3).center());
    EXPECT_EQ(f.date(), std::make_tuple(2004, 2, 4, 1, 1));

    // Escape closes; the keyboard moves the day.
    f.field->openCalendar();
    // Down in the calendar moves the day a week, from 4 to 11.
    QTest::keyClick(cal, Qt::Key_Down);
    EXPECT_EQ(f.date(), std::make_tuple(2004, 2, 11, 1, 1));
    QTest::keyClick(cal, Qt::Key_Escape);
    EXPECT_FALSE(f.field->isCalendarOpen());
}

TEST(DayCtrl, CalendarSwitchRefusesADateThatDoesNotConvert) {
    // The scripted prompter records each message instead of showing it.
    dm::ScriptedPrompter prompter;
    dm::ScopedPrompter scope(prompter);
    Form<CDayCtrl> f;
    CDayCtrlCal* cal = f.field->calendarPopup();
    f.field->openCalendar();
    CCalendar early; // before the convertible range
    ASSERT_EQ(early.SetDate(1901, 3, 5, 0, 0), 1);
    // Loads solar 1901-03-05, which lies before 1901-04-19, the first convertible day. Cell (0, 0)
    // is the solar/lunar switch.
    cal->sync(early, 1, true, false);
    QTest::mouseClick(cal, Qt::LeftButton, {}, cal->cellRect(0, 0).center());
    // The refused switch shows the message. The date stays solar and the calendar stays open.
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"음력 변환이 가능하지 않는 날짜입니다."});
    EXPECT_EQ(cal->date().GetLunar(), 0);
    EXPECT_TRUE(f.field->isCalendarOpen());
}

TEST(DayCtrl, SegmentsHaveAccessibleNamesAndValues) {
    Form<CDayCtrl> f;
    f.setDate(2004, 2, 1, 1, 1);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(f.field);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->text(QAccessible::Name), "날짜");
    QStringList names, values;
    // The first four children are the segments, in order, each with the SpinBox role and a
    // description.
    for (int i = 0; i < 4; ++i) {
        QAccessibleInterface* c = iface->child(i);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->role(), QAccessible::SpinBox);
        EXPECT_FALSE(c->text(QAccessible::Description).isEmpty());
        names << c->text(QAccessible::Name);
        values << c->text(QAccessible::Value);
    }
    EXPECT_EQ(names, QStringList({"음력/양력", "연도", "월", "일"}));
    EXPECT_EQ(values, QStringList({"음", "2004년", "윤02월", "01일"}));
    // Child 6 is the drop button. The focus child follows the focused segment, moving from the day
    // to the month after Left.
    EXPECT_EQ(iface->childCount(), 4 + 3) << "the segments, then the spin and drop buttons";
    EXPECT_EQ(iface->child(6)->text(QAccessible::Name), "달력 띄움");
    EXPECT_EQ(iface->focusChild(), iface->child(3));
    f.key(Qt::Key_Left);
    EXPECT_EQ(iface->focusChild(), iface->child(2));
    EXPECT_EQ(iface->indexOfChild(iface->child(2)), 2);

    f.field->openCalendar();
    QAccessibleInterface* cal = QAccessible::queryAccessibleInterface(f.field->calendarPopup());
    ASSERT_NE(cal, nullptr);
    // Calendar children are numbered row * 7 + column. Row 8, column 1 is the previous month; row
    // 2, column 0 is day 1 of the leap month, which starts on Sunday.
    EXPECT_EQ(cal->child(8 * 7 + 1)->text(QAccessible::Name), "이전 달");
    EXPECT_EQ(cal->child(8 * 7 + 1)->role(), QAccessible::Button);
    EXPECT_EQ(cal->child(2 * 7)->text(QAccessible::Name), "음2004.윤2 1일");
    // A screen reader pressing "다음 달" pages the calendar.
    QAccessibleInterface* next = cal->child(8 * 7 + 5);
    ASSERT_NE(next->actionInterface(), nullptr);
    // Pressing next month from leap month 2 goes to lunar month 3 and keeps day 1.
    next->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(f.date(), std::make_tuple(2004, 3, 1, 1, 0));
}
