// SPDX-License-Identifier: MIT
#include "calendar/dayfield.h"

#include "platform/cp949.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace dm::calendar;

namespace {

// Reads the field's date through the calendar it holds as one tuple, so a whole date compares in
// one EXPECT_EQ and prints on failure.
auto parts(const DayField& f) {
    int y, m, d, lunar, leap;
    f.calendar().GetDate(y, m, d, lunar, leap);
    return std::make_tuple(y, m, d, lunar, leap);
}

// Sets a separate CCalendar and hands it to the field. The EXPECT marks the calling test failed if
// SetDate refuses the date, for example a leap month that does not exist.
DayField fieldAt(int y, int m, int d, int lunar = 0, int leap = 0) {
    DayField f;
    CCalendar c;
    EXPECT_EQ(c.SetDate(y, m, d, lunar, leap), 1);
    f.setDate(c, 1);
    return f;
}

// dateText and setDateText work in CP949 bytes, so UTF-8 literals are converted before they are
// compared or passed in. The byte sizes checked below hold only for the converted form.
std::string cp(const char* utf8) { return dm::cp949::fromUtf8(utf8); }

} // namespace

// Typing shifts each digit in from the right and drops the leftmost one. The digits 2, 0, 0, 5
// therefore move the shown 1998 through 9982, 9820 and 8200 to 2005. The date keeps 1998 until
// focus leaves the segment, and moving forward commits the typed 2005 and ends typing.
TEST(DayField, TypingShiftsDigitsInAndSetsTheYearOnLeaving) {
    DayField f = fieldAt(1998, 7, 15);
    f.setFocus(Segment::Year);
    std::vector<std::string> shown;
    for (int digit : {2, 0, 0, 5}) {
        ASSERT_TRUE(f.typeDigit(digit));
        shown.push_back(f.segmentText(Segment::Year));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"9982년", "9820년", "8200년", "2005년"}));
    EXPECT_EQ(std::get<0>(parts(f)), 1998) << "typing only shows the number";
    EXPECT_EQ(f.moveFocus(true, false), DayField::Move::Moved);
    EXPECT_EQ(parts(f), std::make_tuple(2005, 7, 15, 0, 0));
    EXPECT_FALSE(f.isTyping());
}

// The month shows as "02", so typing 1 keeps the 2 and appends: "21". A second 1 gives "11", which
// endTyping accepts. A refused number returns false and leaves the date as it was, whether it is
// November 31 or the year 9999.
TEST(DayField, TypedMonthAndDayKeepTheirLastDigitAndRefusedNumbersChangeNothing) {
    DayField f = fieldAt(2004, 2, 10);
    f.setFocus(Segment::Month);
    f.typeDigit(1); // "02" keeps its 2: "21"
    EXPECT_EQ(f.segmentText(Segment::Month), "21월");
    f.typeDigit(1);
    EXPECT_EQ(f.segmentText(Segment::Month), "11월");
    EXPECT_TRUE(f.endTyping());
    EXPECT_EQ(parts(f), std::make_tuple(2004, 11, 10, 0, 0));

    f.setFocus(Segment::Day);
    f.typeDigit(3);
    f.typeDigit(1); // November 31 does not exist
    EXPECT_FALSE(f.endTyping());
    EXPECT_EQ(parts(f), std::make_tuple(2004, 11, 10, 0, 0));

    f.setFocus(Segment::Year);
    for (int d : {9, 9, 9, 9}) f.typeDigit(d); // outside the supported years
    EXPECT_FALSE(f.endTyping());
    EXPECT_EQ(std::get<0>(parts(f)), 2004);

    f.setFocus(Segment::Mark);
    // The mark segment takes no digits at all.
    EXPECT_FALSE(f.typeDigit(4));
}

// The solar text has fixed widths in CP949: a 2-byte mark, a 4-digit year, and 2-digit month and
// day, each followed by a 2-byte unit and separated by spaces. That is 2+4+2+1+2+2+1+2+2 = 18
// bytes. The leap sign adds 2 bytes, giving 20.
TEST(DayField, DateTextHasFixedBytePositions) {
    DayField solar = fieldAt(2004, 3, 21);
    EXPECT_EQ(solar.dateText(), cp("양2004년 03월 21일"));
    EXPECT_EQ(solar.dateText().size(), 18u);
    DayField leap = fieldAt(2004, 2, 1, 1, 1);
    EXPECT_EQ(leap.dateText(), cp("음2004년 윤02월 01일"));
    EXPECT_EQ(leap.dateText().size(), 20u);
    leap.enableNoDay(true);
    // clear works only after enableNoDay(true), and an empty field gives an empty text.
    leap.clear();
    EXPECT_EQ(leap.dateText(), "");
}

// Each case starts from an emptied field that still holds 2010-05-05. A taken text must set that
// date and status 1. A refused text must leave both the date and status 0. A solar year before the
// range is moved to 1901-04-19 rather than refused.
TEST(DayField, SetDateTextTakesOnlyWellFormedTexts) {
    struct Case {
        const char* text;
        bool taken;
        std::tuple<int, int, int, int, int> date;
    } cases[] = {
        {"음2004년 윤02월 01일", true, {2004, 2, 1, 1, 1}},
        {"음2004년 02월 30일", true, {2004, 2, 30, 1, 0}},
        {"양1999년 12월 31일", true, {1999, 12, 31, 0, 0}},
        {"양1800년 01월 01일", true, {1901, 4, 19, 0, 0}}, // brought to the start of the range
        {"음2004년 윤02월 30일", false, {}},               // the leap month has 29 days
        {"음2004년 윤03월 01일", false, {}},               // no leap month after month 3
        {"양2004년 윤02월 01일", false, {}},               // solar dates have no leap month
        {"양2004년 02월 30일", false, {}},
        {"양2004년 13월 01일", false, {}},
        {"양20a4년 02월 01일", false, {}},
        {"양2004년-02월 01일", false, {}},
        {"양2004해 02월 01일", false, {}},
        {"음2004년 02월 1일", false, {}}, // 17 bytes
        {"음2004년 02월 001일", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        DayField f = fieldAt(2010, 5, 5);
        f.enableNoDay(true);
        f.clear();
        EXPECT_EQ(f.setDateText(cp(c.text)), c.taken) << c.text;
        if (c.taken) {
            EXPECT_EQ(parts(f), c.date) << c.text;
            EXPECT_EQ(f.status(), 1);
        } else {
            EXPECT_EQ(parts(f), std::make_tuple(2010, 5, 5, 0, 0)) << c.text;
            EXPECT_EQ(f.status(), 0) << c.text;
        }
    }
    // Bytes that are not CP949 text at all, of the right length.
    DayField f = fieldAt(2010, 5, 5);
    // 18 and 20 are the lengths of a valid solar text and a valid leap text, so only the content
    // can make these fail.
    EXPECT_FALSE(f.setDateText(std::string(18, '\xC0')));
    EXPECT_FALSE(f.setDateText(std::string(20, '\0')));
    // A lunar text where lunar dates are off.
    f.enableLunar(false);
    EXPECT_FALSE(f.setDateText(cp("음2004년 02월 01일")));
}

TEST(DayField, SteppingTheSegmentsAndTheMark) {
    // Starts on lunar 2004-2-1. The month steps reach the leap month and then month 3. Stepping
    // the day back from 3-1 lands on day 29 of the leap month. A year step of -3 goes from 2004 to
    // 2001.
    DayField f = fieldAt(2004, 2, 1, 1, 0);
    f.setFocus(Segment::Month);
    EXPECT_TRUE(f.step(1));
    EXPECT_EQ(parts(f), std::make_tuple(2004, 2, 1, 1, 1)) << "the leap month is a month of its own";
    EXPECT_EQ(f.segmentText(Segment::Month), "윤02월");
    f.step(1);
    EXPECT_EQ(parts(f), std::make_tuple(2004, 3, 1, 1, 0));
    f.setFocus(Segment::Day);
    f.step(-1);
    EXPECT_EQ(parts(f), std::make_tuple(2004, 2, 29, 1, 1));
    f.setFocus(Segment::Year);
    f.step(-3);
    EXPECT_EQ(std::get<0>(parts(f)), 2001);

    f.setFocus(Segment::Mark);
    EXPECT_TRUE(f.step(1)); // the mark switches to solar
    EXPECT_EQ(std::get<3>(parts(f)), 0);
    EXPECT_EQ(f.segmentText(Segment::Mark), "양");
}

TEST(DayField, SwitchNeedsLunarDatesAConvertibleDateAndADate) {
    // Solar 1901-04-01 lies before 1901-04-19, the first convertible day. Switching 2004-03-21
    // gives lunar 2004-L2-1.
    DayField f = fieldAt(1901, 4, 1); // before the convertible range
    EXPECT_FALSE(f.canSwitchCalendar());
    f = fieldAt(2004, 3, 21);
    EXPECT_TRUE(f.switchCalendar());
    EXPECT_EQ(parts(f), std::make_tuple(2004, 2, 1, 1, 1));
    f.enableNoDay(true);
    f.clear();
    EXPECT_FALSE(f.canSwitchCalendar());
    // setStatus(1) fills the field again with the lunar date it kept while empty. Turning lunar
    // dates off then converts that date to solar 2004-03-21. Extended mode removes the mark.
    f.setStatus(1);
    f.enableLunar(false);
    EXPECT_EQ(parts(f), std::make_tuple(2004, 3, 21, 0, 0)) << "turning lunar dates off shows the solar date";
    EXPECT_FALSE(f.canSwitchCalendar());
    f.setExtendMode(true);
    EXPECT_FALSE(f.hasMark());
}

TEST(DayField, FocusMovesAcrossSegmentsAndTellsAtTheEnds) {
    // A new field focuses the day, the last segment. Moving forward without wrapping reports
    // AtEnd, while moving with wrapping goes round to the mark, and moving back from the mark
    // reports AtStart. With lunar dates off, the year is first and the mark cannot take focus.
    DayField f;
    EXPECT_EQ(f.focus(), Segment::Day);
    EXPECT_EQ(f.moveFocus(true, false), DayField::Move::AtEnd);
    EXPECT_EQ(f.moveFocus(true, true), DayField::Move::Moved);
    EXPECT_EQ(f.focus(), Segment::Mark);
    EXPECT_EQ(f.moveFocus(false, false), DayField::Move::AtStart);
    f.enableLunar(false);
    f.setFocus(Segment::Year);
    EXPECT_EQ(f.moveFocus(false, false), DayField::Move::AtStart) << "without lunar dates the year is the first segment";
    EXPECT_FALSE(f.setFocus(Segment::Mark));
    EXPECT_EQ(f.focus(), Segment::Year);
}

TEST(DayField, EmptyFieldOnlyWhereAllowedAndFilledByAnEdit) {
    // clear is refused until empty dates are enabled. An empty field shows dashes. Stepping the
    // day fills the field again from the date it kept, moving 2004-03-21 to the 22nd.
    DayField f = fieldAt(2004, 3, 21);
    EXPECT_FALSE(f.clear());
    EXPECT_EQ(f.status(), 1);
    f.enableNoDay(true);
    EXPECT_TRUE(f.clear());
    EXPECT_EQ(f.segmentText(Segment::Year), "----년");
    f.setFocus(Segment::Day);
    EXPECT_TRUE(f.step(1));
    EXPECT_EQ(f.status(), 1);
    EXPECT_EQ(parts(f), std::make_tuple(2004, 3, 22, 0, 0));
}

TEST(DayField, DateValueGivesTheSolarDayOfALunarDate) {
    DayField f;
    // With true, the solar day is stored as the lunar date 2004-L2-1. dateValue returns the solar
    // day along with the lunar and leap flags. An invalid DateValue is refused.
    EXPECT_TRUE(f.setDateValue(DateValue::fromYmd(2004, 3, 21), true));
    EXPECT_EQ(parts(f), std::make_tuple(2004, 2, 1, 1, 1));
    DateValue v;
    int lunar = 0, leap = 0;
    f.dateValue(v, lunar, leap);
    EXPECT_EQ(v, DateValue::fromYmd(2004, 3, 21));
    EXPECT_EQ(lunar, 1);
    EXPECT_EQ(leap, 1);
    EXPECT_FALSE(f.setDateValue(DateValue(), false));
}

// ---- The month calendar

TEST(DayGrid, LunarMonthTwoOf2004AndItsLeapMonth) {
    // In this layout row 0 is the heading, with the calendar switch at column 0, and row 1 holds
    // the weekday names from Sunday to Saturday. Day 1 sits in row 2 at firstColumn, counting
    // Sunday as 0, and the cells before it hold number 0.
    CCalendar c;
    ASSERT_EQ(c.SetDate(2004, 2, 10, 1, 0), 1);
    DayGrid g = makeDayGrid(c, true, false);
    // Lunar 2004-02-01 is solar 2004-02-20, a Friday.
    EXPECT_EQ(g.firstColumn, 5);
    EXPECT_EQ(g.dayCount, 30);
    EXPECT_EQ(g.heading, "음2004.2");
    EXPECT_EQ(g.subheading, "(양2004.2)");
    EXPECT_EQ(g.at(0, 0).type, CellType::Switch);
    EXPECT_EQ(g.at(0, 0).text, "음");
    EXPECT_EQ(g.at(1, 0).text, "일");
    EXPECT_EQ(g.at(1, 6).text, "토");
    EXPECT_EQ(g.at(2, 4).number, 0);
    EXPECT_EQ(g.at(2, 5).number, 1);
    EXPECT_EQ(g.at(2, 6).number, 2);
    EXPECT_EQ(g.at(3, 0).number, 3);
    // Starting at column 5, row 2 holds days 1 and 2. Rows 3 to 5 hold days 3 to 23, and row 6
    // holds days 24 to 30, so day 30 falls at (6, 6).
    EXPECT_EQ(g.at(6, 6).number, 30);
    int days = 0;
    for (const GridCell& cell : g.cells) days += cell.type == CellType::Day && cell.number > 0;
    EXPECT_EQ(days, 30);

    // IncMonth moves into the leap month. It starts on Sunday, so day 1 is at (2, 0) and row 6
    // holds only day 29.
    c.IncMonth();
    g = makeDayGrid(c, true, false);
    // The leap month starts on solar 2004-03-21, a Sunday.
    EXPECT_EQ(g.heading, "음2004.윤2");
    EXPECT_EQ(g.subheading, "(양2004.3)");
    EXPECT_EQ(g.firstColumn, 0);
    EXPECT_EQ(g.dayCount, 29);
    EXPECT_EQ(g.at(2, 0).number, 1);
    EXPECT_EQ(g.at(6, 0).number, 29);
    EXPECT_EQ(g.at(6, 1).number, 0);
}

TEST(DayGrid, HeadingsAndBottomRowFollowTheOptions) {
    // The third argument adds the Clear cell to the bottom row 8 in place of a second Today cell.
    // The second argument adds the switch cell and the lunar subheading. Solar 2004-03-21 lies in
    // the leap month 2 of 2004.
    CCalendar c;
    ASSERT_EQ(c.SetDate(2004, 3, 21, 0, 0), 1);
    DayGrid g = makeDayGrid(c, true, true);
    EXPECT_EQ(g.heading, "2004.3");
    EXPECT_EQ(g.subheading, "(음2004.윤2)");
    EXPECT_EQ(g.firstColumn, 1); // 2004-03-01 was a Monday
    EXPECT_EQ(g.dayCount, 31);
    std::vector<CellType> bottom;
    for (int col = 0; col < DayGrid::kColumns; ++col) bottom.push_back(g.at(8, col).type);
    EXPECT_EQ(bottom, (std::vector<CellType>{CellType::PrevYear, CellType::PrevMonth, CellType::Today, CellType::Today,
                                             CellType::Clear, CellType::NextMonth, CellType::NextYear}));
    EXPECT_EQ(g.at(8, 4).text, "X");
    EXPECT_EQ(g.at(8, 2).text, "오늘");

    g = makeDayGrid(c, false, false);
    EXPECT_EQ(g.heading, "2004년");
    EXPECT_EQ(g.subheading, "3월");
    EXPECT_EQ(g.at(0, 0).type, CellType::Label) << "no switch without lunar dates";
    EXPECT_EQ(g.at(8, 4).type, CellType::Today) << "no clear cell without empty dates";
}

TEST(DayGrid, CellsActOnTheCalendarsDate) {
    // actOnCell applies a cell to the calendar and the status flag. Paging cells move the date but
    // leave an empty field empty. A day cell picks its day, sets status 1 and returns
    // ChangedClose. Empty day cells and weekday names do nothing. Clear empties the field and
    // closes it, and Today sets today's date and status 1.
    CCalendar c;
    ASSERT_EQ(c.SetDate(2004, 2, 10, 1, 0), 1);
    int status = 0;
    DayGrid g = makeDayGrid(c, true, true);
    EXPECT_EQ(actOnCell(c, status, g.at(8, 5)), CellResult::Changed); // next month: the leap month
    EXPECT_EQ(c.GetYoon(), 1);
    EXPECT_EQ(status, 0) << "paging leaves an empty field empty";
    g = makeDayGrid(c, true, true);
    // The leap month starts in column 0, so row 2, column 3 holds day 4.
    EXPECT_EQ(actOnCell(c, status, g.at(2, 3)), CellResult::ChangedClose); // day 4 of the leap month
    EXPECT_EQ(std::make_tuple(c.GetYear(), c.GetMonth(), c.GetDay(), c.GetYoon()), std::make_tuple(2004, 2, 4, 1));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(actOnCell(c, status, g.at(6, 1)), CellResult::None) << "an empty day cell does nothing";
    EXPECT_EQ(actOnCell(c, status, g.at(1, 1)), CellResult::None);
    // g is not rebuilt after these changes. The cells still act on whatever date the calendar
    // holds now, such as the previous year or the switch to solar.
    EXPECT_EQ(actOnCell(c, status, g.at(8, 0)), CellResult::Changed);
    EXPECT_EQ(c.GetYear(), 2003);
    EXPECT_EQ(actOnCell(c, status, g.at(0, 0)), CellResult::Changed); // to solar
    EXPECT_EQ(c.GetLunar(), 0);
    EXPECT_EQ(actOnCell(c, status, g.at(8, 4)), CellResult::ChangedClose);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(actOnCell(c, status, g.at(8, 2)), CellResult::Changed);
    EXPECT_EQ(c.IsDayToday(), 1);
    EXPECT_EQ(status, 1);

    ASSERT_EQ(c.SetDate(1901, 2, 1, 0, 0), 1);
    // Solar 1901-02-01 lies before the convertible range, so the switch fails and the date stays
    // solar.
    EXPECT_EQ(actOnCell(c, status, g.at(0, 0)), CellResult::NotConvertible);
    EXPECT_EQ(c.GetLunar(), 0);
}
