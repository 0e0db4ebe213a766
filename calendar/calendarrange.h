// SPDX-License-Identifier: MIT
// The supported range of CCalendar and the links between its day counts (internal to calendarlib).
#pragma once

#include <tuple>

namespace dm::calendar {

// OLE day numbers (day 0 = 1899-12-30) of the ends of the supported range and of extended mode.
constexpr long kFirstSolarDay = 475;       // 1901-04-19 = lunar 1901-03-01
constexpr long kLastSolarDay = 53327;      // 2045-12-31 = lunar 2045-11-24
constexpr long kExtendedRestartDay = 367;  // 1901-01-01, where a day step after 9999-12-31 lands
constexpr long kCalcLunarDaysEpoch = 1828; // 1905-01-01
// Lunar day number n (lunar 1901-01-01 = 1) is OLE day number n + kLunarToOleDay.
constexpr long kLunarToOleDay = 415;

constexpr int kFirstYear = 1901;
constexpr int kLastYear = 2045;
constexpr int kExtendedFirstYear = 100;
constexpr int kExtendedLastYear = 9999;

// Lunar dates in calendar order: a leap month follows the month of its number.
inline auto lunarKey(int y, int m, int leap, int d) { return std::make_tuple(y, m, leap ? 1 : 0, d); }
inline bool lunarBeforeRange(int y, int m, int leap, int d) { return lunarKey(y, m, leap, d) < lunarKey(1901, 3, 0, 1); }
inline bool lunarAfterRange(int y, int m, int leap, int d) { return lunarKey(y, m, leap, d) > lunarKey(2045, 11, 0, 24); }

} // namespace dm::calendar
