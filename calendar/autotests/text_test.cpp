// SPDX-License-Identifier: MIT
#include "calendar/ccalendar.h"

#include <gtest/gtest.h>

#include <climits>
#include <tuple>

using DateValue = CCalendar::DateValue;

// Each case runs through both Format overloads with the text preset to "old", so a pass shows the
// result replaces it. With the lunar flag the solar date is converted first: solar 2004-03-21 is
// day 1 of the 2004 leap month 2 and gets the 윤 mark, solar 1950-02-16 still lies in lunar year
// 1949, and year 150 is padded to four digits.
TEST(DateText, FormatsInTheKoreanForms) {
    struct Case { int y, m, d, lunar; const char* text; } cases[] = {
        {2004, 3, 21, 1, "2004-윤02-01(음)"},
        {2000, 2, 5, 1, "2000-01-01(음)"},
        {1950, 2, 16, 1, "1949-12-30(음)"},
        {2004, 3, 21, 0, "2004-03-21"},
        {150, 6, 7, 0, "0150-06-07"},
    };
    for (const auto& c : cases) {
        std::string text = "old";
        EXPECT_EQ(CCalendar::Format(text, c.y, c.m, c.d, c.lunar), 1);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(CCalendar::Format(text, DateValue::fromYmd(c.y, c.m, c.d), c.lunar), 1);
        EXPECT_EQ(text, c.text);
    }
    std::string text = "old";
    // 2046-01-01 lies past 2045-12-31, the last solar day with a lunar date, and the failure also
    // empties the text.
    EXPECT_EQ(CCalendar::Format(text, 2046, 1, 1, 1), 0); // does not convert
    EXPECT_EQ(text, "");
    // February 30 and the INT_MIN/INT_MAX parts are no real dates, and a default-constructed
    // DateValue is refused the same way.
    EXPECT_EQ(CCalendar::Format(text, 2004, 2, 30, 0), 0);
    EXPECT_EQ(CCalendar::Format(text, INT_MIN, INT_MAX, INT_MIN, 0), 0);
    EXPECT_EQ(CCalendar::Format(text, DateValue(), 0), 0);
}

// The return value is the leap flag, not success: the second call formats fine yet returns 0. With
// the lunar flag y, m and d are overwritten by the lunar date, so 2004-03-21 becomes 2004-02-01
// while the flag stays 1.
TEST(DateText, FormatAutoConvertsInPlaceAndReturnsTheLeapFlag) {
    std::string text;
    int y = 2004, m = 3, d = 21, lunar = 1;
    EXPECT_EQ(CdtFormatDateStringAuto(text, y, m, d, lunar), 1);
    EXPECT_EQ(text, "2004-윤02-01(음)");
    EXPECT_EQ(std::tie(y, m, d, lunar), std::make_tuple(2004, 2, 1, 1));
    y = 2000, m = 2, d = 5;
    EXPECT_EQ(CdtFormatDateStringAuto(text, y, m, d, lunar), 0);
    EXPECT_EQ(text, "2000-01-01(음)");
    y = 2004, m = 3, d = 21, lunar = 0;
    EXPECT_EQ(CdtFormatDateStringAuto(text, y, m, d, lunar), 0);
    EXPECT_EQ(text, "2004-03-21");
    EXPECT_EQ(std::tie(y, m, d), std::make_tuple(2004, 3, 21));
    // Solar 1901-04-18 is one day before the first supported day 1901-04-19, so the call fails,
    // empties the text and leaves all four arguments as they were.
    y = 1901, m = 4, d = 18, lunar = 1;
    EXPECT_EQ(CdtFormatDateStringAuto(text, y, m, d, lunar), 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(std::tie(y, m, d, lunar), std::make_tuple(1901, 4, 18, 1));
    EXPECT_EQ(CdtFormatDateStringAuto(text, DateValue::fromYmd(2004, 3, 21), 1), 1);
    EXPECT_EQ(text, "2004-윤02-01(음)");
}

TEST(DateText, Weekdays) {
    EXPECT_EQ(CCalendar::GetLunarDayOfWeek(1904, 11, 26, 0), 1); // solar 1905-01-01, a Sunday
    EXPECT_EQ(CCalendar::GetDayOfWeek(1905, 1, 1, 0, 0), 1);
    EXPECT_EQ(CCalendar::GetDayOfWeek(2004, 2, 1, 1, 1), 1);  // solar 2004-03-21
    // Lunar 2004 has its leap month after month 2, not month 3, so a leap month 3 gives 0.
    EXPECT_EQ(CCalendar::GetDayOfWeek(2004, 3, 1, 1, 1), 0);  // no such leap month
    EXPECT_EQ(CCalendar::GetDayOfWeek(2004, 2, 30, 0, 0), 0);
    CCalendar c;
    c.SetDate(1904, 11, 26, 1, 0);
    EXPECT_EQ(c.GetDayOfWeek(), 1);
    EXPECT_EQ(c.GetDayOfWeekABS(), 7); // the numbers read as solar 1904-11-26, a Saturday
    std::string name;
    EXPECT_EQ(c.GetDayOfWeekName(name), 1);
    EXPECT_EQ(name, "일");
    EXPECT_EQ(CCalendar::GetDayOfWeekName(2004, 3, 24, name), 1);
    EXPECT_EQ(name, "수");
    const char* names[] = {"일", "월", "화", "수", "목", "금", "토"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(CCalendar::GeyDayOfWeekName(i, name), 1);
        EXPECT_EQ(name, names[i]);
    }
    // The name is preset so the failing calls are shown to leave it untouched.
    name = "x";
    EXPECT_EQ(CCalendar::GetDayOfWeekName(7, name), 0);
    EXPECT_EQ(CCalendar::GeyDayOfWeekName(-1, name), 0);
    EXPECT_EQ(CCalendar::GetDayOfWeekName(2004, 2, 30, name), 0);
    EXPECT_EQ(name, "x");
}

TEST(DateText, DayOfYearAndToday) {
    CCalendar c;
    EXPECT_EQ(c.IsDayToday(), 1);
    c.IncDayEx();
    EXPECT_EQ(c.IsDayToday(), 0);
    c.SetDate(2004, 12, 31, 0, 0);
    // 2004 is a Gregorian leap year, so December 31 is day 366.
    EXPECT_EQ(c.GetDayOfYear(), 366);
    c.SetDate(2004, 1, 1, 0, 0);
    EXPECT_EQ(c.GetDayOfYear(), 1);
    c.SetDate(1904, 11, 27, 1, 0);
    EXPECT_EQ(c.GetDayOfYear(), 1); // lunar: days from solar 1905-01-01
}

// For 2015, January 1 is a Thursday: the Sunday week from December 28 holds only January 1-3, so
// those days are week 0 and Sunday January 4 starts week 1, while the Monday week from December 29
// holds January 1-4 and is week 1 already.
TEST(WeekNumbers, WeekOneHoldsFourDaysOfJanuary) {
    struct Case { int y, m, d, sunday, monday; } cases[] = {
        {2012, 1, 1, 1, 0},   // Sunday: Sunday week 1; Monday weeks start on the 2nd
        {2012, 1, 2, 1, 1},
        {2014, 1, 1, 1, 1},   // Wednesday
        {2015, 1, 1, 0, 1},   // Thursday: the Sunday week holds only three January days
        {2015, 1, 3, 0, 1},
        {2015, 1, 4, 1, 1},   // Sunday
        {2015, 1, 5, 1, 2},   // Monday
        {2016, 1, 1, 0, 0},   // Friday
        {2016, 1, 4, 1, 1},
        {2018, 1, 1, 1, 1},   // Monday
        {2018, 12, 31, 53, 53},
        {2004, 3, 21, 12, 12}, // Thursday year: Sunday week 1 starts on January 4
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CCalendar::GetWeekNumber(c.y, c.m, c.d), c.sunday) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(CCalendar::GetWeekNumberMonday(c.y, c.m, c.d), c.monday) << c.y << "-" << c.m << "-" << c.d;
    }
    EXPECT_EQ(CCalendar::GetWeekNumber(2004, 2, 30), -1);
    EXPECT_EQ(CCalendar::GetWeekNumberMonday(INT_MIN, 1, 1), -1);
    CCalendar lunar;
    // A lunar object is numbered by its solar date.
    lunar.SetDate(2004, 2, 1, 1, 1); // solar 2004-03-21
    EXPECT_EQ(lunar.GetWeekNumber(), 12);
    EXPECT_EQ(lunar.GetWeekNumberMonday(), 12);
}

// Every day of three years is numbered and rebuilt from its week; dayOfWeek() - 1 turns weekday 1
// (Sunday) into offset 0. 2015 and 2016 begin on Thursday and Friday, so their week-0 days are
// covered too. The object is set inside the year because GetDayFromWeekNum works in the object's
// solar year.
TEST(WeekNumbers, DayFromWeekNumberInvertsTheNumber) {
    for (int year : {2004, 2015, 2016}) {
        CCalendar c;
        c.SetDate(year, 6, 1, 0, 0);
        for (auto day = DateValue::fromYmd(year, 1, 1); day.year() == year; day = day.addDays(1)) {
            int d = 0, m = 0, y = 0;
            int week = CCalendar::GetWeekNumber(day.year(), day.month(), day.day());
            ASSERT_EQ(c.GetDayFromWeekNum(week, day.dayOfWeek() - 1, d, m, y), 1);
            ASSERT_EQ(DateValue::fromYmd(y, m, d), day) << week;
        }
    }
    CCalendar c;
    c.SetDate(2004, 2, 1, 1, 1); // lunar, solar 2004-03-21 (Sunday of week 12)
    // Week 1 of 2004 begins on Sunday January 4; the object keeps its Sunday and its lunar form,
    // and == compares solar days.
    EXPECT_EQ(c.SetDayFromWeekNum(1), 1);
    EXPECT_EQ(c.GetLunar(), 1);
    CCalendar sunday;
    sunday.SetDate(2004, 1, 4, 0, 0);
    EXPECT_TRUE(c == sunday);
    int d, m, y;
    // Week 54 and offset 7 lie beyond the allowed 0-53 and 0-6.
    EXPECT_EQ(c.GetDayFromWeekNum(54, 0, d, m, y), 0);
    EXPECT_EQ(c.GetDayFromWeekNum(1, 7, d, m, y), 0);
    EXPECT_EQ(c.GetDayFromWeekNum(INT_MIN, INT_MIN, d, m, y), 0);
    c.SetDate(2045, 12, 1, 0, 0);
    EXPECT_EQ(c.SetDayFromWeekNum(53), 0); // runs past the range
}
