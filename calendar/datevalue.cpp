// SPDX-License-Identifier: MIT
#include "calendar/datevalue.h"

#include "platform/oledate.h"

#include <cmath>

namespace dm::calendar {
namespace {
constexpr long kUnixToOle = 25569; // days from 1899-12-30 to 1970-01-01

void civil(long dayNumber, int& year, int& month, int& day) {
    // Moves the OLE day number onto the 1970-based count that civilFromDays takes.
    dm::ole::civilFromDays(dayNumber - kUnixToOle, year, month, day);
}
} // namespace

// 1900 is not a leap year, because it is divisible by 100 but not 400, while 2000 is.
bool isGregorianLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int gregorianMonthLength(int year, int month) {
    static constexpr int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && isGregorianLeapYear(year) ? 29 : kLengths[month - 1];
}

DateValue DateValue::fromYmd(int year, int month, int day) {
    // A bad month makes gregorianMonthLength return 0, so every day fails the `day >` test.
    if (year < 100 || year > 9999 || day < 1 || day > gregorianMonthLength(year, month)) return {};
    return fromDayNumber(dm::ole::daysFromCivil(year, month, day) + kUnixToOle);
}

DateValue DateValue::fromOle(double oleDate) {
    // The one-day slack lets fractional values at the ends reach truncation, and fromDayNumber
    // does the exact range check. Example: kFirstDayNumber - 0.5 truncates toward zero to
    // kFirstDayNumber, which is valid.
    if (!std::isfinite(oleDate) || oleDate < kFirstDayNumber - 1 || oleDate > kLastDayNumber + 1) return {};
    return fromDayNumber(long(std::trunc(oleDate))); // the integer part is the day, also before 1899-12-30
}

DateValue DateValue::fromDayNumber(long dayNumber) {
    DateValue v;
    if (dayNumber < kFirstDayNumber || dayNumber > kLastDayNumber) return v;
    v.m_days = dayNumber;
    v.m_valid = true;
    return v;
}

DateValue DateValue::today() { return fromOle(dm::ole::now()); }

int DateValue::year() const {
    int y = 0, m = 0, d = 0;
    // Each accessor runs the full civil conversion again. An invalid value gives 0.
    if (m_valid) civil(m_days, y, m, d);
    return y;
}

int DateValue::month() const {
    int y = 0, m = 0, d = 0;
    if (m_valid) civil(m_days, y, m, d);
    return m;
}

int DateValue::day() const {
    int y = 0, m = 0, d = 0;
    if (m_valid) civil(m_days, y, m, d);
    return d;
}

int DateValue::dayOfWeek() const {
    if (!m_valid) return 0;
    // Day 0 (1899-12-30) was a Saturday.
    long w = ((m_days % 7) + 7 + 6) % 7; // 0 Sunday
    return int(w) + 1;
}

DateValue DateValue::addDays(long long days) const {
    // Capping `days` at the range width keeps m_days + days from overflowing, and fromDayNumber
    // then checks the bounds.
    if (!m_valid || days < -(kLastDayNumber - kFirstDayNumber) || days > kLastDayNumber - kFirstDayNumber) return {};
    return fromDayNumber(long(m_days + days));
}

bool parseDateText(std::string_view text, int& year, int& month, int& day) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    auto number = [&](size_t from, size_t count, int& out) {
        int value = 0;
        for (size_t i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            value = value * 10 + (text[i] - '0');
        }
        out = value;
        return true;
    };
    int y = 0, m = 0, d = 0;
    if (!number(0, 4, y) || !number(5, 2, m) || !number(8, 2, d)) return false;
    // The year is not range-checked here, so any four digits pass.
    if (m < 1 || m > 12 || d < 1 || d > 31) return false;
    year = y;
    month = m;
    day = d;
    return true;
}

} // namespace dm::calendar
