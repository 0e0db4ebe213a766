// SPDX-License-Identifier: MIT
// DateValue: the solar date value of the calendar, a whole-day count on the OLE Automation scale
// (day 0 = 1899-12-30) standing for the framework's date-and-time class. Like that class it can be
// invalid, and it only holds real Gregorian dates of years 100-9999.
#pragma once

#include "calendar/calendarlib_export.h"

#include <compare>
#include <string_view>

namespace dm::calendar {

// Part of CCalendar's interface, so exported with it.
class CALENDARLIB_EXPORT DateValue {
public:
    // An invalid value.
    DateValue() = default;

    // The value of a real Gregorian date of years 100-9999; invalid for anything else.
    static DateValue fromYmd(int year, int month, int day);
    // The day of an OLE Automation date (its time of day is dropped); invalid when not finite or
    // outside years 100-9999.
    static DateValue fromOle(double oleDate);
    // Day number on the OLE scale; invalid outside years 100-9999.
    static DateValue fromDayNumber(long dayNumber);
    // Today in local time.
    static DateValue today();

    bool isValid() const { return m_valid; }
    long dayNumber() const { return m_days; }
    double toOle() const { return double(m_days); }
    int year() const;
    int month() const;
    int day() const;
    // 1 Sunday .. 7 Saturday; 0 for an invalid value.
    int dayOfWeek() const;
    // The value `days` later (earlier when negative); invalid when that leaves years 100-9999.
    DateValue addDays(long long days) const;

    friend bool operator==(const DateValue&, const DateValue&) = default;

    static constexpr long kFirstDayNumber = -657434; // 0100-01-01
    static constexpr long kLastDayNumber = 2958465;  // 9999-12-31

private:
    long m_days = 0;
    bool m_valid = false;
};

// Gregorian helpers shared by the calendar.
bool isGregorianLeapYear(int year);
// 28-31 for a month 1-12; 0 otherwise.
int gregorianMonthLength(int year, int month);

// Reads "YYYY-MM-DD" (exactly ten characters, digits and two hyphens, month 1-12 and day 1-31;
// nothing checks that the day exists in that month or calendar). False for anything else.
bool parseDateText(std::string_view text, int& year, int& month, int& day);

} // namespace dm::calendar
