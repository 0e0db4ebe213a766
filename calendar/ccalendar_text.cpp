// SPDX-License-Identifier: MIT
// CCalendar: weekdays, counting, week numbers and the Korean date texts.
#include "calendar/ccalendar.h"

#include "calendar/calendarrange.h"

#include <cstdio>

using namespace dm::calendar;

namespace {

// Indexed 0 for Sunday through 6 for Saturday, so a dayOfWeek() result (1 to 7) must be lowered by
// one before it is used here.
const char* const kDayNames[7] = {"일", "월", "화", "수", "목", "금", "토"};

// Day number where week 1 of `year` starts: the week (starting on `weekStart`, 0 Sunday .. 6
// Saturday) that holds January 1 when at least four of its days lie in January, else the next.
long weekOneStart(int year, int weekStart) {
    DateValue jan1 = DateValue::fromYmd(year, 1, 1);
    // dayOfWeek() counts from 1 for Sunday, so the -1 aligns it with weekStart. Example: with a
    // Sunday start and January 1 on a Thursday (5), (5 - 1 - 0 + 7) % 7 = 4.
    int intoWeek = (jan1.dayOfWeek() - 1 - weekStart + 7) % 7; // days of the week before January 1
    // With three or fewer days before January 1, at least four days of that week lie in January,
    // so week 1 starts back at the week start. With 4, as in the Thursday example, week 1 starts
    // on the following Sunday, 3 days after January 1.
    return intoWeek <= 3 ? jan1.dayNumber() - intoWeek : jan1.dayNumber() + 7 - intoWeek;
}

int weekNumber(const DateValue& day, int weekStart) {
    if (!day.isValid() || day.year() < kExtendedFirstYear) return -1;
    long from = day.dayNumber() - weekOneStart(day.year(), weekStart);
    // A day before week 1 of its own year gives -1 + 1 = 0, not the last week of the year before.
    // Otherwise, days 0 to 6 from the start are week 1 and day 7 is week 2.
    return int((from >= 0 ? from / 7 : -1) + 1);
}

std::string formatDate(int y, int m, int d, bool lunar, bool leap) {
    char text[40];
    // Lunar text adds a marker after the day, and for a leap month a marker before the month.
    if (!lunar) std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
    else std::snprintf(text, sizeof text, leap ? "%04d-윤%02d-%02d(음)" : "%04d-%02d-%02d(음)", y, m, d);
    return text;
}

} // namespace

// ---- Weekdays and counting

int CCalendar::GetDayOfWeek() const { return DateValue::fromDayNumber(solarDay()).dayOfWeek(); }

int CCalendar::GetDayOfWeek(int y, int m, int d, int lunar, int leap) {
    // ConvertToSolar rewrites y, m and d in place. A failed conversion gives 0, the same as the
    // weekday of an invalid date.
    if (lunar && !ConvertToSolar(y, m, d, leap)) return 0;
    return DateValue::fromYmd(y, m, d).dayOfWeek();
}

int CCalendar::GetLunarDayOfWeek(int y, int m, int d, int leap) { return GetDayOfWeek(y, m, d, 1, leap); }

int CCalendar::GetDayOfWeekABS() const { return GetDate().dayOfWeek(); }

// Takes a 0-based index. An out-of-range index returns 0 and leaves `name` as it was.
int CCalendar::GeyDayOfWeekName(int index, std::string& name) {
    if (index < 0 || index > 6) return 0;
    name = kDayNames[index];
    return 1;
}

// An invalid day has weekday 0, so it becomes index -1 and this returns 0.
int CCalendar::GetDayOfWeekName(std::string& name) const { return GeyDayOfWeekName(GetDayOfWeek() - 1, name); }

int CCalendar::GetDayOfWeekName(int y, int m, int d, std::string& name) {
    return GeyDayOfWeekName(GetDayOfWeek(y, m, d, 0, 0) - 1, name);
}

int CCalendar::GetDayOfYear() const {
    if (m_lunar) return CalcLunarDays(m_lunarYear, m_lunarMonth, m_lunarDay, m_yoon);
    // The count is inclusive: January 1 gives 1, and December 31 of a leap year gives 366.
    return int(m_date.dayNumber() - DateValue::fromYmd(m_date.year(), 1, 1).dayNumber() + 1);
}

int CCalendar::GetDayOfBetween(const CCalendar& other) const {
    // Inclusive in both directions from this date. The same day gives 1, `other` one day earlier
    // gives 0, and `other` two days earlier gives -1.
    return int(other.solarDay() - solarDay() + 1);
}

// Only whole day numbers are compared, since today() drops the time of day.
int CCalendar::IsDayToday() const { return solarDay() == DateValue::today().dayNumber(); }

// ---- Week numbers

int CCalendar::GetWeekNumber() const { return weekNumber(DateValue::fromDayNumber(solarDay()), 0); }
// The plain forms start weeks on Sunday (0) and the Monday forms on Monday (1).
int CCalendar::GetWeekNumber(int y, int m, int d) { return weekNumber(DateValue::fromYmd(y, m, d), 0); }
int CCalendar::GetWeekNumberMonday() const { return weekNumber(DateValue::fromDayNumber(solarDay()), 1); }
int CCalendar::GetWeekNumberMonday(int y, int m, int d) { return weekNumber(DateValue::fromYmd(y, m, d), 1); }

int CCalendar::GetDayFromWeekNum(int n, int offset, int& d, int& m, int& y) const {
    // `offset` counts days from Sunday. Week 0 is allowed and means the week just before week 1.
    if (n < 0 || n > 53 || offset < 0 || offset > 6) return 0;
    DateValue solar = DateValue::fromDayNumber(solarDay());
    if (!solar.isValid()) return 0;
    // Week 1 is always taken from the current date's solar year, so a result near either end can
    // fall in the next or the previous year. Example: n = 1 and offset = 0 gives the Sunday that
    // starts week 1.
    DateValue day = DateValue::fromDayNumber(weekOneStart(solar.year(), 0) + (n - 1) * 7L + offset);
    if (!day.isValid()) return 0;
    // The out-parameters are written only on success.
    y = day.year();
    m = day.month();
    d = day.day();
    return 1;
}

int CCalendar::SetDayFromWeekNum(int n) {
    int y = 0, m = 0, d = 0;
    // The offset is the current weekday, so the date moves to the same weekday in week `n`.
    if (!GetDayFromWeekNum(n, GetDayOfWeek() - 1, d, m, y)) return 0;
    DateValue day = DateValue::fromYmd(y, m, d);
    // Outside extended mode the target must also be a real solar day in range. keepForm then keeps
    // a lunar date in lunar form.
    if (!m_extendMode && !IsRealSolarDay(y, m, d)) return 0;
    return setFromSolarDayNumber(day.dayNumber(), true);
}

// ---- Formatting

int CCalendar::Format(std::string& out, int y, int m, int d, int lunar) {
    // Clearing first means every failure returns an empty string.
    out.clear();
    if (!DateValue::fromYmd(y, m, d).isValid()) return 0;
    int leap = 0;
    // The input is always solar. ConvertToLunar rewrites y, m and d and sets `leap`.
    if (lunar && !ConvertToLunar(y, m, d, leap)) return 0;
    out = formatDate(y, m, d, lunar, leap);
    return 1;
}

int CCalendar::Format(std::string& out, const DateValue& value, int lunar) {
    return Format(out, value.year(), value.month(), value.day(), lunar);
}

// The return value is the leap flag, not success: a valid solar or non-leap result also returns 0.
// Callers tell failure by an empty `out`.
int CdtFormatDateStringAuto(std::string& out, int& y, int& m, int& d, int& lunar) {
    out.clear();
    if (!CCalendar::DateValue::fromYmd(y, m, d).isValid()) return 0;
    int ly = y, lm = m, ld = d, leap = 0;
    if (lunar && !CCalendar::ConvertToLunar(ly, lm, ld, leap)) return 0;
    out = formatDate(ly, lm, ld, lunar, leap);
    // The converted date is written back only after formatting succeeds, so failures leave y, m
    // and d untouched.
    y = ly;
    m = lm;
    d = ld;
    return leap;
}

int CdtFormatDateStringAuto(std::string& out, const CCalendar::DateValue& value, int lunar) {
    int y = value.year(), m = value.month(), d = value.day();
    return CdtFormatDateStringAuto(out, y, m, d, lunar);
}
