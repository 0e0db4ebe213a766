// SPDX-License-Identifier: MIT
#include "calendar/ccalendar.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <initializer_list>
#include <tuple>
#include <utility>

namespace {

// Gathers the date through GetDate's reference form so that whole dates compare as one tuple.
auto parts(const CCalendar& c) {
    int y, m, d, lunar, leap;
    c.GetDate(y, m, d, lunar, leap);
    return std::make_tuple(y, m, d, lunar, leap);
}

CCalendar make(int y, int m, int d, int lunar = 0, int leap = 0, int extend = 0) {
    CCalendar c;
    // Extended mode is set before the date because switching it on later converts a lunar date to
    // solar.
    c.SetExtendMode(extend);
    EXPECT_EQ(c.SetDate(y, m, d, lunar, leap), 1) << y << "-" << m << "-" << d;
    return c;
}

using Parts = std::tuple<int, int, int, int, int>;

} // namespace

namespace {

// Applies each step in turn and checks the date after it.
void expectSteps(CCalendar c, std::initializer_list<std::pair<void (CCalendar::*)(), Parts>> steps) {
    // c is a copy, so the steps run on it in order, and i numbers the failing step.
    int i = 0;
    for (const auto& [step, after] : steps) {
        (c.*step)();
        EXPECT_EQ(parts(c), after) << "step " << i++;
    }
}

} // namespace

TEST(Stepping, LeapMonthIsAMonthOfItsOwn) {
    // From lunar month 2, IncMonth enters its leap month and then month 3. DecMonth walks back the
    // same way.
    expectSteps(make(2004, 2, 10, 1), {{&CCalendar::IncMonth, {2004, 2, 10, 1, 1}},
                                       {&CCalendar::IncMonth, {2004, 3, 10, 1, 0}},
                                       {&CCalendar::DecMonth, {2004, 2, 10, 1, 1}},
                                       {&CCalendar::DecMonth, {2004, 2, 10, 1, 0}}});
    // The last day of month 2, then its 29-day leap month.
    expectSteps(make(2004, 2, 30, 1), {{&CCalendar::IncDay, {2004, 2, 1, 1, 1}},
                                       {&CCalendar::DecWeek, {2004, 2, 24, 1, 0}},
                                       {&CCalendar::IncWeek, {2004, 2, 1, 1, 1}}});
    expectSteps(make(2004, 2, 29, 1, 1), {{&CCalendar::IncDay, {2004, 3, 1, 1, 0}},
                                          {&CCalendar::DecDay, {2004, 2, 29, 1, 1}}});
    expectSteps(make(2004, 2, 30, 1), {{&CCalendar::IncMonth, {2004, 2, 29, 1, 1}}}); // day cut
    // 1949 month 12 has a day 30 before 1950 begins.
    expectSteps(make(1949, 12, 29, 1), {{&CCalendar::IncDay, {1949, 12, 30, 1, 0}},
                                        {&CCalendar::IncDay, {1950, 1, 1, 1, 0}}});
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
    // Past 9999-12-31 a day step lands on 1901-01-01, while going back from year 100 lands on
    // 9999-12-31. Month steps wrap between 9999 and year 100.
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
    // From 9999-12-30, three days reach 9999-12-31, 1901-01-01 and 1901-01-02.
    c.ChangeDay(3);
    EXPECT_EQ(parts(c), Parts(1901, 1, 2, 0, 0));
    c.ChangeDay(-3);
    EXPECT_EQ(parts(c), Parts(1900, 12, 30, 0, 0)); // backward runs on to the year 100
    c = make(100, 1, 2, 0, 0, 1);
    c.ChangeDay(-3);
    EXPECT_EQ(parts(c), Parts(9999, 12, 30, 0, 0));
}

namespace {

// change(n) from the date must equal |n| single steps forward or backward.
void expectJumpEqualsWalk(const CCalendar& from, void (CCalendar::*change)(int), void (CCalendar::*inc)(),
                          void (CCalendar::*dec)(), int n) {
    // jump takes one change(n) and walk takes |n| single steps from its own copy of the same
    // start.
    CCalendar jump = from, walk = from;
    (jump.*change)(n);
    for (int i = 0; i < std::abs(n); ++i) (walk.*(n > 0 ? inc : dec))();
    EXPECT_EQ(parts(jump), parts(walk)) << n << (from.GetLunar() ? " lunar" : "");
}

} // namespace

TEST(Stepping, ManyStepsEqualSingleSteps) {
    // Months and years: past a whole round of the range the day stays cut, so large counts are
    // reduced; these counts go around several times.
    for (const CCalendar& from : {make(2004, 2, 30, 1), make(1950, 12, 31)}) {
        // The counts include both positive and negative values, each checked in both the lunar and
        // the solar form.
        for (int n : {1, 37, 1800, 3 * 1794 + 11, -5, -3 * 1794 - 11})
            expectJumpEqualsWalk(from, &CCalendar::ChangeMonth, &CCalendar::IncMonth, &CCalendar::DecMonth, n);
        for (int n : {3, 146, 2 * 145 + 7, -300})
            expectJumpEqualsWalk(from, &CCalendar::ChangeYear, &CCalendar::IncYear, &CCalendar::DecYear, n);
        for (int n : {40000, -40000, 52853 + 5})
            expectJumpEqualsWalk(from, &CCalendar::ChangeDay, &CCalendar::IncDay, &CCalendar::DecDay, n);
    }
    CCalendar round = make(2004, 2, 15, 1, 1);
    // 52853 is the number of days in the range, so one whole round returns to the same date.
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
    // The Ex steps ignore the convertible range and stop only where DateValue or the lunar table
    // ends. A failed step returns 0 and leaves the date unchanged.
    EXPECT_EQ(c.IncDayEx(), 1);
    EXPECT_EQ(parts(c), Parts(2046, 1, 1, 0, 0));
    c = make(9999, 12, 31);
    EXPECT_EQ(c.IncDayEx(), 0);
    EXPECT_EQ(c.ChangeDayEx(INT_MIN), 0);
    EXPECT_EQ(parts(c), Parts(9999, 12, 31, 0, 0));
    // Three million days back from 9999 still lies after the year 100, so this step succeeds.
    EXPECT_EQ(c.ChangeDayEx(-3000000), 1);
    CCalendar lunar = make(1901, 3, 1, 1);
    EXPECT_EQ(lunar.DecDayEx(), 1); // before the range, still in the table
    EXPECT_EQ(parts(lunar), Parts(1901, 2, 30, 1, 0));
    lunar = make(2045, 12, 30, 1);
    EXPECT_EQ(lunar.IncDayEx(), 0); // no lunar 2046 to hold
    EXPECT_EQ(parts(lunar), Parts(2045, 12, 30, 1, 0));
}
