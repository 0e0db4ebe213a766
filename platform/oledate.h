// SPDX-License-Identifier: MIT
// OLE Automation dates: an IEEE double counting days since 1899-12-30, the fraction the time of
// day, in local time. Every stored or sent time of the product uses them.
#pragma once

#include <ctime>

namespace dm::ole {

struct DateTime {
    int year = 1899, month = 12, day = 30; // month 1-12
    int hour = 0, minute = 0, second = 0;
    int dayOfWeek = 6; // 0 = Sunday
    friend bool operator==(const DateTime&, const DateTime&) = default;
};

// The OLE date of a calendar moment (no validation beyond what the arithmetic needs).
double fromDateTime(const DateTime& dt);
// The calendar moment of an OLE date, rounded to the second. Negative dates follow the OLE
// rule: the integer part counts days back, the fraction still runs forward (-1.25 is
// 1899-12-29 06:00). Values outside years 100..9999 (or not finite) give the epoch.
DateTime toDateTime(double oleDate);

// Local time <-> OLE date.
double fromTimeT(std::time_t t);
std::time_t toTimeT(double oleDate);
double now();

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
long daysFromCivil(int year, int month, int day);
void civilFromDays(long days, int& year, int& month, int& day);

} // namespace dm::ole
