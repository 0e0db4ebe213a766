// SPDX-License-Identifier: MIT
// The Korean lunar table for lunar years 1901-2050 and the two conversions built on it. Every
// function checks its arguments against the table and answers 0/false outside it, so callers can
// pass anything without reaching past the table's ends.
#pragma once

namespace dm::calendar {

constexpr int kFirstTableYear = 1901;
constexpr int kLastTableYear = 2050;

// Month code 1-6 of lunar month `month` of `year`: 1 = 29 days, 2 = 30 days, 3/4 = 29 days with a
// leap month of 29/30 days after it, 5/6 = 30 days with a leap month of 29/30 days. 0 outside the
// table.
int monthCode(int year, int month);
// Days of month and leap month together for a code (29, 30, 58, 59, 59, 60), 0 for a bad code.
int daysOfCode(int code);
// Length of the month, or of its leap month when `leap`; 0 outside the table or when there is no
// leap month.
int lunarMonthLength(int year, int month, bool leap);
// The stored length of a lunar year (1901-2049); 0 otherwise (2050's is not known).
int storedYearLength(int year);

// Day number of a lunar date, lunar 1901-01-01 being day 1 (years over by their stored lengths,
// months by their codes). 0 when the date does not exist in the table.
int lunarDayNumber(int year, int month, int day, bool leap);
// The lunar date of a day number counted as above, walking years by their stored lengths and
// months by their codes. False for n < 1 or a day past the end of 2049.
bool lunarFromDayNumber(int n, int& year, int& month, int& day, bool& leap);

// Solar day number with solar 1901-01-01 as day 1, as the conversion counts it: valid for solar
// years 1901-2099. Lunar day number n is solar day number n + 49.
int solarDayNumber(int year, int month, int day);
// The solar date of a solar day number >= 1, by four-year cycles.
void solarFromDayNumber(int t, int& year, int& month, int& day);
constexpr int kLunarToSolarOffset = 49;

} // namespace dm::calendar
