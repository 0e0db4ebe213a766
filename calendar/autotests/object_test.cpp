// SPDX-License-Identifier: MIT
#include "calendar/ccalendar.h"

#include <gtest/gtest.h>

#include <climits>
#include <tuple>

namespace {

using DateValue = CCalendar::DateValue;

// Gathers the date through GetDate's reference form so that whole dates compare as one tuple.
auto parts(const CCalendar& c) {
    int y, m, d, lunar, leap;
    c.GetDate(y, m, d, lunar, leap);
    return std::make_tuple(y, m, d, lunar, leap);
}

// The EXPECT marks the calling test failed if SetDate refuses. The object is returned by value,
// and copies are independent (see ComparesBySolarDay).
CCalendar make(int y, int m, int d, int lunar = 0, int leap = 0) {
    CCalendar c;
    EXPECT_EQ(c.SetDate(y, m, d, lunar, leap), 1) << y << "-" << m << "-" << d;
    return c;
}

} // namespace

TEST(CalendarObject, StartsAtTodaySolar) {
    // A new object holds today's solar date, not lunar and not in extended mode.
    CCalendar c;
    EXPECT_EQ(c.GetDate(), DateValue::today());
    EXPECT_EQ(c.GetLunar(), 0);
    EXPECT_EQ(c.GetYoon(), 0);
    EXPECT_EQ(c.GetExtendMode(), 0);
    EXPECT_EQ(c.IsDayToday(), 1);
}

TEST(CalendarObject, SetDateRefusesWhatItCannotHold) {
    CCalendar c = make(2004, 3, 21);
    struct Bad { int y, m, d, lunar, leap; } bad[] = {
        {2004, 2, 30, 0, 0},  {99, 1, 1, 0, 0},       {10000, 1, 1, 0, 0},   {2004, 3, 1, 1, 1}, // no leap month
        {2004, 2, 30, 1, 1},  {1900, 12, 1, 1, 0},     {2046, 1, 1, 1, 0},    {2004, 13, 1, 1, 0},
        {2004, 1, 0, 1, 0},   {INT_MIN, INT_MIN, INT_MIN, 1, 1}, {INT_MAX, INT_MAX, INT_MAX, 0, 0},
    };
    for (const auto& b : bad) EXPECT_EQ(c.SetDate(b.y, b.m, b.d, b.lunar, b.leap), 0) << b.y << "-" << b.m << "-" << b.d;
    EXPECT_EQ(parts(c), std::make_tuple(2004, 3, 21, 0, 0));
    EXPECT_EQ(c.SetDate(DateValue()), 0);
    // A lunar object may hold a table date outside the range until ValidateDateValue.
    EXPECT_EQ(c.SetDate(1901, 1, 5, 1, 0), 1);
    EXPECT_EQ(c.SetDate(1800, 1, 5, 0, 0), 1);
}

TEST(CalendarObject, ConvertsBetweenForms) {
    CCalendar c = make(2004, 3, 21);
    // On an object that is already lunar, ConvertToLunar changes nothing and still returns 1.
    EXPECT_EQ(c.ConvertToLunar(), 1);
    EXPECT_EQ(parts(c), std::make_tuple(2004, 2, 1, 1, 1));
    EXPECT_EQ(c.ConvertToLunar(), 1); // already lunar
    EXPECT_EQ(parts(c), std::make_tuple(2004, 2, 1, 1, 1));
    // Without conversion, the lunar numbers read as a solar date.
    EXPECT_EQ(c.GetDate(), DateValue::fromYmd(2004, 2, 1));
    EXPECT_EQ(c.ConvertToSolar(), 1);
    EXPECT_EQ(parts(c), std::make_tuple(2004, 3, 21, 0, 0));

    CCalendar outside = make(1800, 1, 1);
    // Solar 1800 lies outside the range, so the conversion fails and the date is kept.
    EXPECT_EQ(outside.ConvertToLunar(), 0);
    EXPECT_EQ(parts(outside), std::make_tuple(1800, 1, 1, 0, 0));
    CCalendar lunar = make(2004, 2, 30, 1);
    EXPECT_FALSE(lunar.GetDate().isValid()); // February 30th is no solar date
    // Lunar 2004-2-30 is convertible even though its numbers read as a solar date are invalid.
    EXPECT_EQ(lunar.IsLunarDateConvertable(), 1);
    EXPECT_EQ(outside.IsLunarDateConvertable(), 0);
}

TEST(CalendarObject, SettersKeepTheOtherPartsAndCutTheDay) {
    CCalendar c = make(2004, 2, 30, 1, 0);
    // Setters cut the day to the new month. The leap month 2 of 2004 has 29 days. 2006 has no leap
    // month 2, so the leap flag drops and day 29 stays.
    EXPECT_EQ(c.SetYoon(1), 1); // leap month 2 has 29 days
    EXPECT_EQ(parts(c), std::make_tuple(2004, 2, 29, 1, 1));
    EXPECT_EQ(c.SetYear(2006), 1); // no leap month 2 in 2006
    EXPECT_EQ(parts(c), std::make_tuple(2006, 2, 29, 1, 0));
    EXPECT_EQ(c.SetYoon(1), 0);
    EXPECT_EQ(c.SetMonth(13), 0);
    EXPECT_EQ(c.SetDay(0), 0);
    EXPECT_EQ(c.SetDay(INT_MIN), 0);
    // A day that is too large is cut to the month's end and accepted, while 0 and negative days
    // are refused.
    EXPECT_EQ(c.SetDay(INT_MAX), 1);
    EXPECT_EQ(parts(c), std::make_tuple(2006, 2, 29, 1, 0));
    EXPECT_EQ(c.SetYear(2046), 0); // a lunar year outside 1901-2045 resets the date
    EXPECT_EQ(parts(c), std::make_tuple(1901, 3, 1, 1, 0));
    EXPECT_EQ(c.SetYear(INT_MIN), 0);
    EXPECT_EQ(parts(c), std::make_tuple(1901, 3, 1, 1, 0));

    CCalendar s = make(2004, 1, 31);
    // A solar month change cuts January 31 to February 29 in 2004, and the year change to 2003
    // cuts it again to the 28th.
    EXPECT_EQ(s.SetMonth(2), 1);
    EXPECT_EQ(parts(s), std::make_tuple(2004, 2, 29, 0, 0));
    EXPECT_EQ(s.SetYear(2003), 1);
    EXPECT_EQ(parts(s), std::make_tuple(2003, 2, 28, 0, 0));
    EXPECT_EQ(s.SetYear(10000), 0);
    EXPECT_EQ(s.SetYear(1800), 1); // no range rule without the check
    EXPECT_EQ(s.SetYoon(1), 0);     // solar
}

TEST(CalendarObject, CheckedSettersRefuseAndClampIntoTheRange) {
    CCalendar c = make(1998, 1, 5);
    // Checked setters refuse values outside 1901 to 2045 or the month's length and keep the date.
    // An accepted year whose day lies before 1901-04-19 is moved to that day.
    EXPECT_EQ(c.SetCheckYear(9982), 0);
    EXPECT_EQ(c.SetCheckYear(1900), 0);
    EXPECT_EQ(c.SetCheckDay(32), 0);
    EXPECT_EQ(c.SetCheckMonth(0), 0);
    EXPECT_EQ(parts(c), std::make_tuple(1998, 1, 5, 0, 0));
    EXPECT_EQ(c.SetCheckYear(1901), 1); // 1901-01-05 lies before the range
    EXPECT_EQ(parts(c), std::make_tuple(1901, 4, 19, 0, 0));
    c.SetExtendMode(1);
    // Extended mode lifts the range, so 9982 is taken. The month and day stay at 4-19 from the
    // earlier clamp.
    EXPECT_EQ(c.SetCheckYear(9982), 1);
    EXPECT_EQ(parts(c), std::make_tuple(9982, 4, 19, 0, 0));

    CCalendar l = make(2045, 9, 30, 1);
    // Lunar month 9 of 2045 has 30 days. Month 12 lies past the end, so it clamps to the last
    // lunar day 2045-11-24.
    EXPECT_EQ(l.SetCheckDay(31), 0);
    EXPECT_EQ(l.SetCheckMonth(12), 1);
    EXPECT_EQ(parts(l), std::make_tuple(2045, 11, 24, 1, 0));
}

TEST(CalendarObject, ValidateDateValueClampsToTheNearestEnd) {
    struct Case { int y, m, d, lunar, leap; std::tuple<int, int, int, int, int> after; int result; } cases[] = {
        {1901, 2, 30, 1, 0, {1901, 3, 29, 1, 0}, 0}, // month 3 of 1901 has 29 days
        {1901, 1, 10, 1, 0, {1901, 3, 10, 1, 0}, 0},
        {2045, 12, 5, 1, 0, {2045, 11, 5, 1, 0}, 0},
        {2045, 12, 28, 1, 0, {2045, 11, 24, 1, 0}, 0},
        {2045, 11, 25, 1, 0, {2045, 11, 24, 1, 0}, 0},
        {2004, 2, 15, 1, 1, {2004, 2, 15, 1, 1}, 1},
        {1800, 1, 5, 0, 0, {1901, 4, 19, 0, 0}, 0},
        {1901, 1, 25, 0, 0, {1901, 4, 25, 0, 0}, 0},
        {1901, 3, 31, 0, 0, {1901, 4, 30, 0, 0}, 0},
        {2046, 3, 15, 0, 0, {2045, 12, 15, 0, 0}, 0},
        {9999, 12, 31, 0, 0, {2045, 12, 31, 0, 0}, 0},
        {2045, 12, 31, 0, 0, {2045, 12, 31, 0, 0}, 1},
    };
    for (const auto& c : cases) {
        CCalendar cal = make(c.y, c.m, c.d, c.lunar, c.leap);
        EXPECT_EQ(cal.ValidateDateValue(), c.result) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(parts(cal), c.after) << c.y << "-" << c.m << "-" << c.d;
    }
    CCalendar extended = make(1800, 1, 5);
    extended.SetExtendMode(1);
    EXPECT_EQ(extended.ValidateDateValue(), 1);
    // In extended mode any date counts as valid. Without it, GetConvValidDate gives the date
    // clamped into the range.
    EXPECT_EQ(extended.GetConvValidDate(), DateValue::fromYmd(1800, 1, 5));
    extended.SetExtendMode(0);
    EXPECT_EQ(extended.GetConvValidDate(), DateValue::fromYmd(1901, 4, 19));
}

TEST(CalendarObject, SetLunarReadsTheNumbersInTheOtherCalendar) {
    CCalendar c = make(2004, 2, 30, 1);
    // SetLunar changes only the flag and reads the same numbers in the other calendar. Lunar
    // 2004-2-30 read as solar is cut to February 29.
    EXPECT_EQ(c.SetLunar(0), 1);
    EXPECT_EQ(parts(c), std::make_tuple(2004, 2, 29, 0, 0));
    EXPECT_EQ(c.SetLunar(1), 1);
    EXPECT_EQ(parts(c), std::make_tuple(2004, 2, 29, 1, 0));
    CCalendar old = make(1850, 5, 5);
    EXPECT_EQ(old.SetLunar(1), 1);
    // Solar 1850 is outside the lunar table, so the date becomes the lunar start of the range.
    EXPECT_EQ(parts(old), std::make_tuple(1901, 3, 1, 1, 0));
}

TEST(CalendarObject, ExtendedModeIsSolarOnly) {
    CCalendar c = make(2004, 2, 1, 1, 1);
    c.SetExtendMode(1);
    // Turning extended mode on converts a lunar date to its solar day. After that every lunar
    // operation is refused, while solar years down to 100 are accepted.
    EXPECT_EQ(parts(c), std::make_tuple(2004, 3, 21, 0, 0));
    EXPECT_EQ(c.ConvertToLunar(), 0);
    EXPECT_EQ(c.SetLunar(1), 0);
    EXPECT_EQ(c.SetDate(2004, 2, 1, 1, 0), 0);
    EXPECT_EQ(c.SetDate(150, 6, 7, 0, 0), 1);
    EXPECT_EQ(parts(c), std::make_tuple(150, 6, 7, 0, 0));
}

TEST(CalendarObject, ComparesBySolarDay) {
    CCalendar solar = make(2004, 3, 21);
    CCalendar lunar = make(2004, 2, 1, 1, 1);
    CCalendar later = make(2004, 2, 2, 1, 1);
    // Comparison uses the solar day, so solar 2004-03-21 equals lunar 2004-L2-1.
    EXPECT_TRUE(solar == lunar);
    EXPECT_TRUE(solar < later && solar <= later && later > lunar && later >= lunar && lunar <= solar);
    EXPECT_FALSE(later < solar || later == solar);
    // GetDayOfBetween counts both ends: the same day gives 1 and the next day gives 2. It gives 0
    // when the argument lies before the object.
    EXPECT_EQ(solar.GetDayOfBetween(lunar), 1);
    EXPECT_EQ(solar.GetDayOfBetween(later), 2);
    EXPECT_EQ(later.GetDayOfBetween(solar), 0);
    CCalendar copy = later; // plain value
    copy.IncDay();
    EXPECT_EQ(later.GetDay(), 2);
    EXPECT_EQ(copy.GetDay(), 3);
}

TEST(CalendarObject, MonthInfoTableForTheDayControls) {
    // ResetLunarMonthInfo fills one shared table for a year, and GetLunarMonthInfo reads that
    // table, so the reset must come first. Weekdays use 1 for Sunday.
    ASSERT_EQ(CCalendar::ResetLunarMonthInfo(2004), 1);
    const auto& feb = CCalendar::GetLunarMonthInfo(2);
    EXPECT_EQ(feb.days, 30);
    EXPECT_EQ(feb.yoonDays, 29);
    EXPECT_EQ(feb.firstDayOfWeek, 6);     // solar 2004-02-20, a Friday
    EXPECT_EQ(feb.yoonFirstDayOfWeek, 1); // solar 2004-03-21, a Sunday
    EXPECT_EQ(CCalendar::GetLunarMonthInfo(3).yoonDays, 0);
    EXPECT_EQ(CCalendar::GetLunarMonthInfo(3).yoonFirstDayOfWeek, 0);
    EXPECT_EQ(CCalendar::GetLunarMonthInfo(3).firstDayOfWeek, CCalendar::GetLunarDayOfWeek(2004, 3, 1, 0));
    // Month 0 and months past 12 read as empty entries.
    EXPECT_EQ(CCalendar::GetLunarMonthInfo(0).days, 0);
    EXPECT_EQ(CCalendar::GetLunarMonthInfo(INT_MAX).days, 0);
    ASSERT_EQ(CCalendar::ResetLunarMonthInfo(1949), 1);
    EXPECT_EQ(CCalendar::GetLunarMonthInfo(12).days, 30);
    // A year outside the table fails and leaves every entry empty.
    EXPECT_EQ(CCalendar::ResetLunarMonthInfo(2051), 0);
    EXPECT_EQ(CCalendar::GetLunarMonthInfo(12).days, 0);
}
