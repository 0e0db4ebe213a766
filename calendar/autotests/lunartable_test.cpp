// SPDX-License-Identifier: MIT
#include "calendar/datevalue.h"
#include "calendar/lunartable.h"

#include <gtest/gtest.h>

#include <climits>
#include <tuple>

using namespace dm::calendar;

TEST(LunarTable, EveryYearsMonthsAddUpToItsStoredLength) {
    // Holds for 1949 only with month 12 read as thirty days; a gap here would make the year walk
    // produce a thirteenth month or skip a day.
    for (int y = kFirstTableYear; y < kLastTableYear; ++y) {
        // daysOfCode counts a month together with any leap month after it, so twelve codes cover
        // the whole year, 384 days in 1949 with its leap month 7.
        int sum = 0;
        for (int m = 1; m <= 12; ++m) sum += daysOfCode(monthCode(y, m));
        EXPECT_EQ(sum, storedYearLength(y)) << y;
    }
    EXPECT_EQ(storedYearLength(1949), 384);
    // 2050 still has month codes (see 2050-3 below) but no stored year length.
    EXPECT_EQ(storedYearLength(2050), 0); // not known, never needed
}

TEST(LunarTable, MonthCodesGiveMonthAndLeapMonthLengths) {
    // Code to lengths as these cases show: 1 gives 29 and no leap month, 2 gives 30 and none, 3
    // gives 29 and 29, 4 gives 29 and 30, 5 gives 30 and 29, and 6 gives 30 and 30.
    struct Case { int year, month, code, days, leapDays; } cases[] = {
        {1901, 1, 1, 29, 0}, {1901, 2, 2, 30, 0},  {1903, 5, 3, 29, 29}, {1906, 4, 4, 29, 30},
        {2004, 2, 5, 30, 29}, {1933, 5, 6, 30, 30}, {1949, 7, 3, 29, 29}, {1949, 11, 2, 30, 0},
        {1949, 12, 2, 30, 0}, // printed as 1: the mended month
        {2050, 3, 4, 29, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year * 100 + c.month);
        EXPECT_EQ(monthCode(c.year, c.month), c.code);
        EXPECT_EQ(lunarMonthLength(c.year, c.month, false), c.days);
        EXPECT_EQ(lunarMonthLength(c.year, c.month, true), c.leapDays);
    }
}

TEST(LunarTable, ArgumentsOutsideTheTableGiveNothing) {
    // Every accessor answers 0 or false outside the table rather than reading past it: years
    // before 1901 or after 2050, months outside 1 to 12, and int extremes.
    int bad[][2] = {{1900, 1}, {2051, 1}, {1901, 0}, {1901, 13}, {INT_MIN, 5}, {INT_MAX, 5}, {2000, INT_MIN}, {2000, INT_MAX}};
    for (auto [y, m] : bad) {
        EXPECT_EQ(monthCode(y, m), 0);
        EXPECT_EQ(lunarMonthLength(y, m, true), 0);
        EXPECT_EQ(lunarDayNumber(y, m, 1, false), 0);
    }
    EXPECT_EQ(storedYearLength(INT_MIN), 0);
    // lunarDayNumber also gives 0 for a day that does not exist.
    EXPECT_EQ(lunarDayNumber(2004, 2, 31, false), 0);
    EXPECT_EQ(lunarDayNumber(2004, 2, 0, false), 0);
    EXPECT_EQ(lunarDayNumber(2004, 3, 1, true), 0); // no leap month after 3
    int y, m, d;
    bool leap;
    EXPECT_FALSE(lunarFromDayNumber(0, y, m, d, leap));
    EXPECT_FALSE(lunarFromDayNumber(INT_MIN, y, m, d, leap));
    EXPECT_FALSE(lunarFromDayNumber(INT_MAX, y, m, d, leap));
    // solarDayNumber gives 0 for 1900-12-31, the day before its day 1, and for month 13.
    EXPECT_EQ(solarDayNumber(1900, 12, 31), 0);
    EXPECT_EQ(solarDayNumber(2000, 13, 1), 0);
}

TEST(LunarTable, LunarDayNumbersWalkBackToTheirDates) {
    // Every day of 1901-2049 in the table, in order, leap months after their month.
    int n = 0;
    // Counts each table day in order, so lunar 1901-1-1 is day 1. Each count must equal
    // lunarDayNumber, and lunarFromDayNumber must give the date back with its leap flag.
    for (int y = kFirstTableYear; y < kLastTableYear; ++y)
        for (int m = 1; m <= 12; ++m)
            for (int leap = 0; leap <= 1; ++leap)
                for (int d = 1; d <= lunarMonthLength(y, m, leap); ++d) {
                    ++n;
                    ASSERT_EQ(lunarDayNumber(y, m, d, leap), n) << y << "-" << m << "-" << d;
                    int ry, rm, rd;
                    bool rleap;
                    ASSERT_TRUE(lunarFromDayNumber(n, ry, rm, rd, rleap));
                    ASSERT_EQ(std::make_tuple(ry, rm, rd, rleap), std::make_tuple(y, m, d, leap != 0)) << n;
                }
    int y, m, d;
    bool leap;
    EXPECT_FALSE(lunarFromDayNumber(n + 1, y, m, d, leap)); // 2050 has no stored length
}

TEST(LunarTable, SolarDayNumbersMatchTheGregorianCalendar) {
    // The cycle arithmetic of the conversion against the proleptic Gregorian count, 1901-2099.
    long base = DateValue::fromYmd(1901, 1, 1).dayNumber() - 1;
    for (long day = base + 1; day <= DateValue::fromYmd(2099, 12, 31).dayNumber(); ++day) {
        DateValue v = DateValue::fromDayNumber(day);
        int t = int(day - base);
        ASSERT_EQ(solarDayNumber(v.year(), v.month(), v.day()), t);
        int y, m, d;
        solarFromDayNumber(t, y, m, d);
        ASSERT_EQ(DateValue::fromYmd(y, m, d), v) << t;
    }
}

TEST(DateValue, RejectsWhatTheFrameworkDateCannotHold) {
    // DateValue holds years 100 to 9999 and refuses days that do not exist, and stepping past
    // either end gives an invalid value.
    EXPECT_FALSE(DateValue().isValid());
    EXPECT_FALSE(DateValue::fromYmd(99, 12, 31).isValid());
    EXPECT_FALSE(DateValue::fromYmd(10000, 1, 1).isValid());
    EXPECT_FALSE(DateValue::fromYmd(1900, 2, 29).isValid());
    EXPECT_FALSE(DateValue::fromYmd(2000, 0, 1).isValid());
    EXPECT_FALSE(DateValue::fromYmd(INT_MIN, INT_MIN, INT_MIN).isValid());
    EXPECT_TRUE(DateValue::fromYmd(2000, 2, 29).isValid());
    EXPECT_EQ(DateValue::fromYmd(100, 1, 1).dayNumber(), DateValue::kFirstDayNumber);
    EXPECT_EQ(DateValue::fromYmd(9999, 12, 31).dayNumber(), DateValue::kLastDayNumber);
    EXPECT_FALSE(DateValue::fromYmd(9999, 12, 31).addDays(1).isValid());
    EXPECT_FALSE(DateValue::fromYmd(2000, 1, 1).addDays(LLONG_MIN).isValid());
    // fromOle counts days from 1899-12-30 and drops the fraction, so -1.25 is 1899-12-29.
    // dayOfWeek runs from 1 for Sunday to 7 for Saturday.
    EXPECT_EQ(DateValue::fromOle(38067.75), DateValue::fromYmd(2004, 3, 21)); // time of day dropped
    EXPECT_EQ(DateValue::fromOle(-1.25), DateValue::fromYmd(1899, 12, 29));
    EXPECT_FALSE(DateValue::fromOle(1e300).isValid());
    EXPECT_EQ(DateValue::fromYmd(1899, 12, 30).dayOfWeek(), 7); // Saturday
    EXPECT_EQ(DateValue::fromYmd(2004, 3, 21).dayOfWeek(), 1);  // Sunday
    EXPECT_EQ(DateValue::fromYmd(100, 1, 1).dayOfWeek(), 6);    // Friday (proleptic)
}

TEST(DateValue, DateTextIsStrict) {
    // parseDateText takes only YYYY-MM-DD with two-digit fields in range, with no signs or
    // trailing characters, and a failure writes nothing.
    int y = 0, m = 0, d = 0;
    EXPECT_TRUE(parseDateText("2004-03-21", y, m, d));
    EXPECT_EQ(std::tie(y, m, d), std::make_tuple(2004, 3, 21));
    for (const char* bad : {"", "2004-3-21", "2004-03-21 ", "2004/03/21", "20a4-03-21", "2004-13-01", "2004-00-10",
                            "2004-01-32", "2004-01-00", "-004-01-01", "2004-+1-01"}) {
        EXPECT_FALSE(parseDateText(bad, y, m, d)) << bad;
    }
    EXPECT_EQ(std::tie(y, m, d), std::make_tuple(2004, 3, 21)); // untouched by failures
}
