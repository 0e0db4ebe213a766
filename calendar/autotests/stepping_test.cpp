// SPDX-License-Identifier: MIT
#include "calendar/ccalendar.h"

#include <gtest/gtest.h>

#include <climits>
#include <tuple>

namespace {

auto parts(const CCalendar& c) {
    int y, m, d, lunar, leap;
    c.GetDate(y, m, d, lunar, leap);
    return std::make_tuple(y, m, d, lunar, leap);
}

CCalendar make(int y, int m, int d, int lunar = 0, int leap = 0, int extend = 0) {
    CCalendar c;
    c.SetExtendMode(extend);
    EXPECT_EQ(c.SetDate(y, m, d, lunar, leap), 1) << y << "-" << m << "-" << d;
    return c;
}

using Parts = std::tuple<int, int, int, int, int>;

} // namespace

TEST(Stepping, LeapMonthIsAMonthOfItsOwn) {
    CCalendar c = make(2004, 2, 10, 1);
    c.IncMonth();
    EXPECT_EQ(parts(c), Parts(2004, 2, 10, 1, 1));
    c.IncMonth();
    EXPECT_EQ(parts(c), Parts(2004, 3, 10, 1, 0));
    c.DecMonth();
    EXPECT_EQ(parts(c), Parts(2004, 2, 10, 1, 1));
    c.DecMonth();
    EXPECT_EQ(parts(c), Parts(2004, 2, 10, 1, 0));

    CCalendar day = make(2004, 2, 30, 1); // last day of month 2, then its leap month
    day.IncDay();
    EXPECT_EQ(parts(day), Parts(2004, 2, 1, 1, 1));
    day.ChangeDay(28);
    EXPECT_EQ(parts(day), Parts(2004, 2, 29, 1, 1));
    day.IncDay();
    EXPECT_EQ(parts(day), Parts(2004, 3, 1, 1, 0));
    day.DecWeek();
    EXPECT_EQ(parts(day), Parts(2004, 2, 23, 1, 1));
    day.IncWeek();
    EXPECT_EQ(parts(day), Parts(2004, 3, 1, 1, 0));

    CCalendar cut = make(2004, 2, 30, 1);
    cut.IncMonth(); // into the 29-day leap month: day cut
    EXPECT_EQ(parts(cut), Parts(2004, 2, 29, 1, 1));
    CCalendar mended = make(1949, 12, 29, 1);
    mended.IncDay();
    EXPECT_EQ(parts(mended), Parts(1949, 12, 30, 1, 0));
    mended.IncDay();
    EXPECT_EQ(parts(mended), Parts(1950, 1, 1, 1, 0));
}

TEST(Stepping, WrapsAtBothEndsOfTheRange) {
    struct Case { Parts from; void (CCalendar::*step)(); Parts to; } cases[] = {
        {{2045, 11, 24, 1, 0}, &CCalendar::IncDay, {1901, 3, 1, 1, 0}},
        {{1901, 3, 1, 1, 0}, &CCalendar::DecDay, {2045, 11, 24, 1, 0}},
        {{2045, 12, 31, 0, 0}, &CCalendar::IncDay, {1901, 4, 19, 0, 0}},
        {{1901, 4, 19, 0, 0}, &CCalendar::DecDay, {2045, 12, 31, 0, 0}},
        {{2045, 12, 28, 0, 0}, &CCalendar::IncWeek, {1901, 4, 22, 0, 0}},
        {{2045, 11, 15, 1, 0}, &CCalendar::IncMonth, {1901, 3, 15, 1, 0}},
        {{2045, 11, 1, 1, 0}, &CCalendar::IncMonth, {1901, 3, 1, 1, 0}},
        {{1901, 3, 10, 1, 0}, &CCalendar::DecMonth, {2045, 11, 10, 1, 0}},
        {{1901, 3, 29, 1, 0}, &CCalendar::DecMonth, {2045, 11, 24, 1, 0}},
        {{2045, 9, 30, 1, 0}, &CCalendar::IncMonth, {2045, 10, 29, 1, 0}},
        {{2045, 10, 28, 1, 0}, &CCalendar::IncMonth, {2045, 11, 24, 1, 0}},
        {{2045, 12, 5, 0, 0}, &CCalendar::IncMonth, {1901, 4, 19, 0, 0}},
        {{2045, 12, 25, 0, 0}, &CCalendar::IncMonth, {1901, 4, 25, 0, 0}},
        {{1901, 4, 30, 0, 0}, &CCalendar::DecMonth, {2045, 12, 30, 0, 0}},
        {{1901, 5, 10, 0, 0}, &CCalendar::DecMonth, {1901, 4, 19, 0, 0}},
        {{2004, 1, 31, 0, 0}, &CCalendar::IncMonth, {2004, 2, 29, 0, 0}},
        {{2004, 2, 29, 0, 0}, &CCalendar::IncYear, {2005, 2, 28, 0, 0}},
        {{2045, 6, 6, 0, 0}, &CCalendar::IncYear, {1901, 6, 6, 0, 0}},
        {{2045, 2, 6, 0, 0}, &CCalendar::IncYear, {1901, 4, 19, 0, 0}},
        {{1901, 4, 19, 0, 0}, &CCalendar::DecYear, {2045, 4, 19, 0, 0}},
        {{2004, 2, 15, 1, 1}, &CCalendar::IncYear, {2005, 2, 15, 1, 0}},
        {{2045, 2, 6, 1, 0}, &CCalendar::IncYear, {1901, 3, 6, 1, 0}},
        {{1901, 12, 6, 1, 0}, &CCalendar::DecYear, {2045, 11, 6, 1, 0}},
        {{1800, 5, 5, 0, 0}, &CCalendar::IncDay, {1901, 4, 20, 0, 0}}, // brought into the range first
    };
    for (const auto& c : cases) {
        auto [y, m, d, lunar, leap] = c.from;
        CCalendar cal = make(y, m, d, lunar, leap);
        (cal.*c.step)();
        EXPECT_EQ(parts(cal), c.to) << y << "-" << m << "-" << d << (lunar ? " lunar" : "");
    }
}

TEST(Stepping, ExtendedModeWraps) {
    CCalendar c = make(9999, 12, 31, 0, 0, 1);
    c.IncDay();
    EXPECT_EQ(parts(c), Parts(1901, 1, 1, 0, 0));
    c = make(100, 1, 1, 0, 0, 1);
    c.DecDay();
    EXPECT_EQ(parts(c), Parts(9999, 12, 31, 0, 0));
    c = make(9999, 12, 15, 0, 0, 1);
    c.IncMonth();
    EXPECT_EQ(parts(c), Parts(100, 1, 15, 0, 0));
    c.DecMonth();
    EXPECT_EQ(parts(c), Parts(9999, 12, 15, 0, 0));
    c.IncYear();
    EXPECT_EQ(parts(c), Parts(100, 12, 15, 0, 0));
    c = make(1800, 5, 5, 0, 0, 1); // no range rule
    c.DecDay();
    EXPECT_EQ(parts(c), Parts(1800, 5, 4, 0, 0));
    c = make(9999, 12, 30, 0, 0, 1);
    c.ChangeDay(3);
    EXPECT_EQ(parts(c), Parts(1901, 1, 2, 0, 0));
    c.ChangeDay(-3);
    EXPECT_EQ(parts(c), Parts(1900, 12, 30, 0, 0)); // backward runs on to the year 100
    c = make(100, 1, 2, 0, 0, 1);
    c.ChangeDay(-3);
    EXPECT_EQ(parts(c), Parts(9999, 12, 30, 0, 0));
}

TEST(Stepping, ManyStepsEqualSingleSteps) {
    // Months: past a whole round of the range the day stays cut, so large counts are reduced.
    for (auto [y, m, d, lunar] : {std::tuple{2004, 2, 30, 1}, {1950, 12, 31, 0}}) {
        for (int n : {1, 37, 1800, 3 * 1794 + 11, -5, -3 * 1794 - 11}) {
            CCalendar jump = make(y, m, d, lunar);
            CCalendar walk = jump;
            jump.ChangeMonth(n);
            for (int i = 0; i < std::abs(n); ++i) n > 0 ? walk.IncMonth() : walk.DecMonth();
            EXPECT_EQ(parts(jump), parts(walk)) << n << (lunar ? " lunar" : "");
        }
        for (int n : {3, 146, 2 * 145 + 7, -300}) {
            CCalendar jump = make(y, m, d, lunar);
            CCalendar walk = jump;
            jump.ChangeYear(n);
            for (int i = 0; i < std::abs(n); ++i) n > 0 ? walk.IncYear() : walk.DecYear();
            EXPECT_EQ(parts(jump), parts(walk)) << n << (lunar ? " lunar" : "");
        }
        for (int n : {40000, -40000, 52853 + 5}) {
            CCalendar jump = make(y, m, d, lunar);
            CCalendar walk = jump;
            jump.ChangeDay(n);
            for (int i = 0; i < std::abs(n); ++i) n > 0 ? walk.IncDay() : walk.DecDay();
            EXPECT_EQ(parts(jump), parts(walk)) << n << (lunar ? " lunar" : "");
        }
    }
    CCalendar round = make(2004, 2, 15, 1, 1);
    round.ChangeDay(52853); // the whole range once
    EXPECT_EQ(parts(round), Parts(2004, 2, 15, 1, 1));
    for (int n : {INT_MIN, INT_MAX}) { // extreme counts finish and stay in the range
        for (int lunar : {0, 1}) {
            CCalendar c = make(2004, 2, 15, lunar);
            c.ChangeDay(n);
            c.ChangeMonth(n);
            c.ChangeYear(n);
            EXPECT_EQ(c.ValidateDateValue(), 1);
        }
        CCalendar e = make(2004, 2, 15, 0, 0, 1);
        e.ChangeMonth(n);
        e.ChangeYear(n);
        EXPECT_TRUE(e.GetDate().isValid());
    }
}

TEST(Stepping, DayStepsExHaveNoRangeRule) {
    CCalendar c = make(2045, 12, 31);
    EXPECT_EQ(c.IncDayEx(), 1);
    EXPECT_EQ(parts(c), Parts(2046, 1, 1, 0, 0));
    c = make(9999, 12, 31);
    EXPECT_EQ(c.IncDayEx(), 0);
    EXPECT_EQ(c.ChangeDayEx(INT_MIN), 0);
    EXPECT_EQ(parts(c), Parts(9999, 12, 31, 0, 0));
    EXPECT_EQ(c.ChangeDayEx(-3000000), 1);
    CCalendar lunar = make(1901, 3, 1, 1);
    EXPECT_EQ(lunar.DecDayEx(), 1); // before the range, still in the table
    EXPECT_EQ(parts(lunar), Parts(1901, 2, 30, 1, 0));
    lunar = make(2045, 12, 30, 1);
    EXPECT_EQ(lunar.IncDayEx(), 0); // no lunar 2046 to hold
    EXPECT_EQ(parts(lunar), Parts(2045, 12, 30, 1, 0));
}
