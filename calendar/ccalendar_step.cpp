// SPDX-License-Identifier: MIT
// CCalendar: stepping by day, month and year, with the wrap-around at the ends of the range.
#include "calendar/ccalendar.h"

#include "calendar/calendarrange.h"
#include "calendar/lunartable.h"

#include <algorithm>
#include <cstdlib>

using namespace dm::calendar;

namespace {

// (a + b) mod n in [0, n) for any a, b of int range.
long long wrap(long long a, long long n) { return ((a % n) + n) % n; }

// Number of single steps that leaves the same state as `steps` steps around a cycle of `cycle`
// positions. The first round may cut the day (a short month, the range's last month), later rounds
// find it cut already, so everything after one round repeats with the period of the cycle.
long long reduceSteps(long long steps, long long cycle) {
    return steps > cycle ? cycle + (steps - cycle) % cycle : steps;
}

void nextLunarMonth(int& y, int& m, int& leap) {
    if (!leap && CCalendar::GetYoonMonth(y, m)) {
        leap = 1;
        return;
    }
    leap = 0;
    if (++m > 12) {
        m = 1;
        ++y;
    }
}

void prevLunarMonth(int& y, int& m, int& leap) {
    if (leap) {
        leap = 0;
        return;
    }
    if (--m < 1) {
        m = 12;
        --y;
    }
    leap = CCalendar::GetYoonMonth(y, m);
}

// Months (leap months included) from lunar 1901-03 to 2045-11.
long long lunarMonthsInRange() {
    static const long long count = [] {
        long long n = 1;
        for (int y = 1901, m = 3, leap = 0; !(y == 2045 && m == 11 && !leap); ++n) nextLunarMonth(y, m, leap);
        return n;
    }();
    return count;
}

constexpr long long kSolarMonthsInRange = (kLastYear - kFirstYear + 1) * 12 - 3; // 1901-04 .. 2045-12
constexpr long long kExtendedMonths = (kExtendedLastYear - kExtendedFirstYear + 1) * 12;

} // namespace

void CCalendar::ChangeDay(int n) {
    long long steps = n;
    if (!m_extendMode) {
        ValidateDateValue();
        long long length = kLastSolarDay - kFirstSolarDay + 1;
        long day = long(kFirstSolarDay + wrap(solarDay() - kFirstSolarDay + steps, length));
        setFromSolarDayNumber(day, true);
        return;
    }
    // Extended mode (solar only): past 9999-12-31 the days go on from 1901-01-01; before
    // 0100-01-01 they come back from 9999-12-31.
    long long day = m_date.dayNumber() + steps;
    if (day > DateValue::kLastDayNumber)
        day = kExtendedRestartDay + wrap(day - DateValue::kLastDayNumber - 1, DateValue::kLastDayNumber - kExtendedRestartDay + 1);
    else if (day < DateValue::kFirstDayNumber)
        day = DateValue::kLastDayNumber - wrap(DateValue::kFirstDayNumber - day - 1, DateValue::kLastDayNumber - DateValue::kFirstDayNumber + 1);
    m_date = DateValue::fromDayNumber(long(day));
}

bool CCalendar::setFromSolarDayNumber(long dayNumber, bool keepForm) {
    if (keepForm && m_lunar) {
        int y = 0, m = 0, d = 0;
        bool leap = false;
        return lunarFromDayNumber(int(dayNumber - kLunarToOleDay), y, m, d, leap) && setLunarFields(y, m, d, leap);
    }
    return SetDate(DateValue::fromDayNumber(dayNumber));
}

int CCalendar::ChangeDayEx(int n) {
    DateValue moved = DateValue::fromDayNumber(solarDay()).addDays(n);
    if (!moved.isValid()) return 0;
    return setFromSolarDayNumber(moved.dayNumber(), true);
}

void CCalendar::stepMonth(bool forward) {
    if (m_lunar) {
        int y = m_lunarYear, m = m_lunarMonth, leap = m_yoon;
        forward ? nextLunarMonth(y, m, leap) : prevLunarMonth(y, m, leap);
        if (lunarAfterRange(y, m, leap, 1)) y = 1901, m = 3, leap = 0;
        if (lunarBeforeRange(y, m, leap, 30)) y = 2045, m = 11, leap = 0;
        setLunarFields(y, m, std::clamp(m_lunarDay, 1, lunarMonthLength(y, m, leap)), leap);
    } else {
        int y = m_date.year(), m = m_date.month() + (forward ? 1 : -1);
        if (m > 12) m = 1, ++y;
        if (m < 1) m = 12, --y;
        if (m_extendMode) {
            if (y > kExtendedLastYear) y = kExtendedFirstYear, m = 1;
            if (y < kExtendedFirstYear) y = kExtendedLastYear, m = 12;
        } else {
            if (y > kLastYear) y = kFirstYear, m = 4;
            if (y < kFirstYear || (y == kFirstYear && m < 4)) y = kLastYear, m = 12;
        }
        m_date = DateValue::fromYmd(y, m, std::min(m_date.day(), gregorianMonthLength(y, m)));
    }
    ValidateDateValue(); // the range's first and last month are partial
}

void CCalendar::stepYear(bool forward) {
    int first = m_extendMode ? kExtendedFirstYear : kFirstYear;
    int last = m_extendMode ? kExtendedLastYear : kLastYear;
    int y = GetYear() + (forward ? 1 : -1);
    if (y > last) y = first;
    if (y < first) y = last;
    SetYear(y);
    ValidateDateValue();
}

void CCalendar::ChangeMonth(int n) {
    if (!m_extendMode) ValidateDateValue();
    long long cycle = m_extendMode ? kExtendedMonths : m_lunar ? lunarMonthsInRange() : kSolarMonthsInRange;
    long long steps = reduceSteps(std::llabs(n), cycle);
    while (steps-- > 0) stepMonth(n > 0);
}

void CCalendar::ChangeYear(int n) {
    if (!m_extendMode) ValidateDateValue();
    long long cycle = m_extendMode ? kExtendedLastYear - kExtendedFirstYear + 1 : kLastYear - kFirstYear + 1;
    long long steps = reduceSteps(std::llabs(n), cycle);
    while (steps-- > 0) stepYear(n > 0);
}
