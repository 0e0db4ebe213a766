// SPDX-License-Identifier: MIT
#include "calendar/ccalendar.h"

#include <gtest/gtest.h>

#include <climits>
#include <tuple>

namespace {

// A lunar date as the four ints that the conversion calls read and write. leap is nonzero for a
// day of the leap month that follows month m. The defaulted equality compares all four fields, so
// a wrong leap flag fails a comparison even when y, m and d match.
struct Lunar {
    int y, m, d, leap;
    friend bool operator==(const Lunar&, const Lunar&) = default;
    // Prints a leap month with an L before the month number, so {2004, 2, 1, 1} shows as 2004-L2-1
    // in traces and failure messages.
    friend std::ostream& operator<<(std::ostream& o, const Lunar& l) {
        return o << l.y << "-" << (l.leap ? "L" : "") << l.m << "-" << l.d;
    }
};

// The lunar day after `l`, by the month lengths alone.
Lunar nextLunarDay(Lunar l) {
    // The order of the checks matters. A day short of the month's length just advances. A normal
    // month's last day moves into a leap month only when one follows. Everything else falls to the
    // next normal month. A leap month's last day, such as 2004-L2-29, therefore reaches the third
    // line and becomes 2004-3-1.
    if (l.d < CCalendar::GetLunarMaxDay(l.y, l.m, l.leap)) return {l.y, l.m, l.d + 1, l.leap};
    if (!l.leap && CCalendar::GetYoonMonth(l.y, l.m)) return {l.y, l.m, 1, 1};
    return l.m == 12 ? Lunar{l.y + 1, 1, 1, 0} : Lunar{l.y, l.m + 1, 1, 0};
}

} // namespace

// Each case is converted in both directions. Solar to lunar goes through the shared object's
// GetLunarDate, and lunar back to solar goes through the free CdtGetSolarDate, so both entry
// points must agree with the same dates.
TEST(Conversion, KnownDates) {
    struct Case { int y, m, d; Lunar lunar; } cases[] = {
        {1901, 4, 19, {1901, 3, 1, 0}},   // first day of the range
        {2045, 12, 31, {2045, 11, 24, 0}}, // last day of the range
        {2000, 2, 5, {2000, 1, 1, 0}},
        {2004, 3, 21, {2004, 2, 1, 1}},   // leap month 2 of 2004
        {2004, 4, 18, {2004, 2, 29, 1}},
        {2004, 4, 19, {2004, 3, 1, 0}},
        {1905, 1, 1, {1904, 11, 26, 0}},
        {1950, 2, 16, {1949, 12, 30, 0}}, // the day 1949's stored length holds
        {1950, 2, 17, {1950, 1, 1, 0}},
        {1949, 9, 21, {1949, 7, 29, 1}},  // leap month 7 of 1949 is unchanged
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lunar);
        // leap starts at 7, a value that no result uses, so the equality below shows that
        // GetLunarDate wrote the leap flag rather than leaving it.
        Lunar got{c.y, c.m, c.d, 7};
        ASSERT_EQ(CCalendar::Global().GetLunarDate(got.y, got.m, got.d, got.leap), 1);
        EXPECT_EQ(got, c.lunar);
        Lunar back = c.lunar;
        ASSERT_EQ(CdtGetSolarDate(back.y, back.m, back.d, back.leap), 1);
        // A solar date has no leap month, so only year, month and day are compared on the way
        // back.
        EXPECT_EQ(std::tie(back.y, back.m, back.d), std::tie(c.y, c.m, c.d));
    }
}

// Every refused call must return 0 and leave all of its reference arguments as they were,
// including the sentinel leap value 5. The int extremes check that refusal also holds at the ends
// of int.
TEST(Conversion, RejectsDatesOutsideTheRangeAndImpossibleDates) {
    // One day before the range, one day after it, February 30, February 29 in the non-leap years
    // 1900 and 2001, all zeros, a negative year, and int extremes.
    int solar[][3] = {{1901, 4, 18}, {2046, 1, 1}, {2004, 2, 30}, {1900, 2, 29}, {2001, 2, 29}, {0, 0, 0},
                      {-2004, 3, 21}, {INT_MIN, INT_MIN, INT_MIN}, {INT_MAX, 12, 31}, {2004, 3, INT_MAX}};
    for (auto& s : solar) {
        int y = s[0], m = s[1], d = s[2], leap = 5;
        EXPECT_EQ(CdtGetLunarDate(y, m, d, leap), 0) << s[0] << "-" << s[1] << "-" << s[2];
        EXPECT_EQ(std::tie(y, m, d, leap), std::make_tuple(s[0], s[1], s[2], 5)); // untouched
    }
    // 1901-2-30 lies one day before the first convertible lunar day 1901-3-1, and 2045-11-25 lies
    // one day after the last one, 2045-11-24.
    Lunar lunar[] = {
        {1901, 2, 30, 0},  {2045, 11, 25, 0}, {2046, 1, 1, 0}, {1900, 12, 1, 0}, {2004, 3, 1, 1}, // no leap month 3
        {2004, 2, 30, 1},                                                                        // leap month has 29
        {2004, 2, 31, 0},  {2004, 13, 1, 0},  {2004, 0, 1, 0}, {2004, 1, 0, 0},  {INT_MIN, 1, 1, 0},
        {2004, INT_MAX, 1, 0}, {2004, 1, INT_MIN, 0},
    };
    for (auto l : lunar) {
        Lunar before = l;
        // Like CdtGetLunarDate, the static ConvertToSolar must not write through its references
        // when it fails.
        EXPECT_EQ(CCalendar::ConvertToSolar(l.y, l.m, l.d, l.leap), 0) << l;
        EXPECT_EQ(l, before);
    }
}

// Walks every solar day from 1901-04-19 to 2045-12-31. Each day must convert to the lunar date
// that nextLunarDay predicted from the previous day, which checks the conversion against the month
// lengths. The lunar result must then convert back to the same solar day.
TEST(Conversion, EveryDayOfTheRangeRoundTripsAndLunarDatesAdvanceByOneDay) {
    auto day = CCalendar::DateValue::fromYmd(1901, 4, 19);
    auto last = CCalendar::DateValue::fromYmd(2045, 12, 31);
    Lunar expected{1901, 3, 1, 0};
    long days = 0;
    for (; day.dayNumber() <= last.dayNumber(); day = day.addDays(1), ++days) {
        Lunar l{day.year(), day.month(), day.day(), 0};
        ASSERT_EQ(CCalendar::ConvertToLunar(l.y, l.m, l.d, l.leap), 1) << day.dayNumber();
        ASSERT_EQ(l, expected);
        Lunar s = l;
        ASSERT_EQ(CCalendar::ConvertToSolar(s.y, s.m, s.d, s.leap), 1) << l;
        ASSERT_EQ(CCalendar::DateValue::fromYmd(s.y, s.m, s.d), day) << l;
        expected = nextLunarDay(l);
    }
    // After the last day, the prediction stands one past the lunar end, and the loop visited 52853
    // days.
    EXPECT_EQ(expected, (Lunar{2045, 11, 25, 0}));
    EXPECT_EQ(days, 52853);
}

TEST(Conversion, TotalDaysUseTheStoredYearLengths) {
    // GetLunarTotalDay counts lunar 1901-1-1 as day 1. 1949 spans 384 days including its 30th day
    // of month 12, so 1950-1-1 follows that day directly.
    EXPECT_EQ(CCalendar::GetLunarTotalDay(1901, 1, 1, 0), 1);
    EXPECT_EQ(CCalendar::GetLunarTotalDay(1950, 1, 1, 0) - CCalendar::GetLunarTotalDay(1949, 1, 1, 0), 384);
    EXPECT_EQ(CCalendar::GetLunarTotalDay(1949, 12, 30, 0) + 1, CCalendar::GetLunarTotalDay(1950, 1, 1, 0));
    // Day 1 of a leap month comes right after the last day of its normal month, here 2004-2-30. A
    // leap day that does not exist gives 0.
    EXPECT_EQ(CCalendar::GetLunarTotalDay(2004, 2, 1, 1), CCalendar::GetLunarTotalDay(2004, 2, 30, 0) + 1);
    EXPECT_EQ(CCalendar::GetLunarTotalDay(2004, 2, 30, 1), 0);
    // Days from solar 1905-01-01.
    EXPECT_EQ(CCalendar::CalcLunarDays(1904, 11, 26, 0), 0);
    EXPECT_EQ(CCalendar::CalcLunarDays(1904, 11, 27, 0), 1);
    EXPECT_EQ(CCalendar::CalcLunarDays(1904, 11, 25, 0), -1);
    EXPECT_EQ(CCalendar::CalcLunarDays(2004, 2, 1, 1), 36239);
    // An impossible date also gives 0, the same value as the origin day, so 0 alone does not tell
    // a failure.
    EXPECT_EQ(CCalendar::CalcLunarDays(2004, 3, 1, 1), 0); // does not convert
}

TEST(Conversion, LengthsAndLeapMonths) {
    // GetLunarMaxDay(y, m, leap) is 0 for a leap month that does not exist, for a year outside the
    // table and for month 13.
    EXPECT_EQ(CCalendar::GetLunarMaxDay(2004, 2, 0), 30);
    EXPECT_EQ(CCalendar::GetLunarMaxDay(2004, 2, 1), 29);
    EXPECT_EQ(CCalendar::GetLunarMaxDay(2004, 3, 1), 0);
    EXPECT_EQ(CCalendar::GetLunarMaxDay(1949, 12, 0), 30);
    EXPECT_EQ(CCalendar::GetLunarMaxDay(1900, 1, 0), 0);
    EXPECT_EQ(CCalendar::GetLunarMaxDay(2051, 1, 0), 0);
    EXPECT_EQ(CCalendar::GetLunarMaxDay(2004, 13, 0), 0);
    // GetMaxDay takes the lunar and leap flags after the month. With lunar 0 it gives Gregorian
    // lengths, so 2000 has February 29 and 1900 does not.
    EXPECT_EQ(CCalendar::GetMaxDay(2004, 2, 1, 1), 29);
    EXPECT_EQ(CCalendar::GetMaxDay(2000, 2, 0, 0), 29);
    EXPECT_EQ(CCalendar::GetMaxDay(1900, 2, 0, 0), 28);
    EXPECT_EQ(CCalendar::GetMaxDay(2004, 13, 0, 0), 30);
    EXPECT_EQ(CCalendar::GetMaxDay(2004, INT_MIN, 0, 0), 30);
    EXPECT_EQ(CCalendar::GetYoonMonth(2004, 2), 1);
    EXPECT_EQ(CCalendar::GetYoonMonth(2004, 3), 0);
    // 1906 has a leap month after month 4, and the leap month has 30 days (see the lunar table
    // cases).
    EXPECT_EQ(CCalendar::IsLunarYoonMonth(1906, 4), 1);
    EXPECT_EQ(CCalendar::GetYoonMonth(INT_MAX, 4), 0);
    // GetYoonYear is the Gregorian rule: divisible by 4, except centuries not divisible by 400. It
    // also applies to negative years such as -4.
    for (auto [year, leap] : {std::pair{1900, 0}, {2000, 1}, {2004, 1}, {2001, 0}, {2100, 0}, {-4, 1}})
        EXPECT_EQ(CCalendar::GetYoonYear(year), leap) << year;
}

TEST(Conversion, RealDayChecks) {
    // IsRealSolarDay accepts only 1901-04-19 to 2045-12-31. IsRealLunarDay accepts 1901-3-1 to
    // 2045-11-24 and measures a day against the normal month.
    EXPECT_TRUE(CCalendar::IsRealSolarDay(1901, 4, 19));
    EXPECT_FALSE(CCalendar::IsRealSolarDay(1901, 4, 18));
    EXPECT_TRUE(CCalendar::IsRealSolarDay(2045, 12, 31));
    EXPECT_FALSE(CCalendar::IsRealSolarDay(2045, 12, 32));
    EXPECT_FALSE(CCalendar::IsRealLunarDay(1901, 2, 29));
    EXPECT_TRUE(CCalendar::IsRealLunarDay(1901, 3, 1));
    EXPECT_TRUE(CCalendar::IsRealLunarDay(2045, 11, 24));
    EXPECT_FALSE(CCalendar::IsRealLunarDay(2045, 11, 25));
    EXPECT_TRUE(CCalendar::IsRealLunarDay(1949, 12, 30));
    EXPECT_FALSE(CCalendar::IsRealLunarDay(1906, 4, 30)); // normal month 4 of 1906 has 29 days
    // ValidateDate measures a leap-month day against the leap month itself.
    EXPECT_TRUE(CCalendar::ValidateDate(1906, 4, 30, 1, 1));
    // ValidateDate(y, m, d, lunar, leap): with leap 1, the 29-day leap month refuses day 30, and a
    // leap month that does not exist fails. With leap 0, normal month 2 takes day 30.
    EXPECT_FALSE(CCalendar::ValidateDate(2004, 2, 30, 1, 1));
    EXPECT_TRUE(CCalendar::ValidateDate(2004, 2, 30, 1, 0));
    EXPECT_FALSE(CCalendar::ValidateDate(2004, 3, 1, 1, 1));
    EXPECT_TRUE(CCalendar::ValidateDate(1800, 2, 28, 0, 0)); // solar: any real date
    EXPECT_FALSE(CCalendar::ValidateDate(1800, 2, 29, 0, 0));
    // Extreme values fail.
    EXPECT_FALSE(CCalendar::ValidateDate(INT_MIN, INT_MIN, INT_MIN, 1, 1));
}
