// SPDX-License-Identifier: MIT
// CCalendar: construction, conversions, lengths, access and the Set... family.
#include "calendar/ccalendar.h"

#include "calendar/calendarrange.h"
#include "calendar/lunartable.h"

#include <algorithm>

using namespace dm::calendar;

namespace {

// A lunar date that exists in the table for the years an object may hold (1901-2045).
bool isLunarObjectDate(int y, int m, int d, int leap) {
    // Only the table decides the month: lunarMonthLength gives 0 for a leap flag on a month
    // without a leap month, which fails here. There is no range check, so lunar 1901-01-01, before
    // the range, passes.
    if (y < kFirstYear || y > kLastYear) return false;
    int length = lunarMonthLength(y, m, leap != 0);
    return length > 0 && d >= 1 && d <= length;
}

bool isLunarInRange(int y, int m, int d, int leap) {
    // Adds the range ends, so the lunar days of 1901 before month 3 are refused although the table
    // has them.
    return isLunarObjectDate(y, m, d, leap) && !lunarBeforeRange(y, m, leap, d) && !lunarAfterRange(y, m, leap, d);
}

// Filled by ResetLunarMonthInfo and read by GetLunarMonthInfo, shared by the whole process.
CCalendar::LunarMonthInfo g_monthInfo[12];

} // namespace

CCalendar::CCalendar() : m_date(DateValue::today()) {
    if (!m_date.isValid()) m_date = DateValue::fromDayNumber(kFirstSolarDay); // a clock beyond year 9999
}

// ---- Conversions

int CCalendar::GetLunarDate(int& y, int& m, int& d, int& leap) const {
    if (!IsRealSolarDay(y, m, d)) return 0;
    // The result goes to locals first, so a failed lookup leaves the caller's arguments untouched.
    int ly = 0, lm = 0, ld = 0;
    bool lleap = false;
    if (!lunarFromDayNumber(solarDayNumber(y, m, d) - kLunarToSolarOffset, ly, lm, ld, lleap)) return 0;
    y = ly;
    m = lm;
    d = ld;
    leap = lleap ? 1 : 0;
    return 1;
}

int CCalendar::GetSolarDate(int& y, int& m, int& d, int leap) const {
    if (!isLunarInRange(y, m, d, leap)) return 0;
    solarFromDayNumber(lunarDayNumber(y, m, d, leap != 0) + kLunarToSolarOffset, y, m, d);
    return 1;
}

// The conversion reads no member, so the shared object only supplies something to call on.
int CCalendar::ConvertToLunar(int& y, int& m, int& d, int& leap) { return Global().GetLunarDate(y, m, d, leap); }
int CCalendar::ConvertToSolar(int& y, int& m, int& d, int leap) { return Global().GetSolarDate(y, m, d, leap); }

int CCalendar::ConvertToLunar() {
    if (m_lunar) return 1;
    // Extended mode is solar only; a solar date outside the range fails in GetLunarDate and leaves
    // the object as it was.
    if (m_extendMode) return 0;
    int y = m_date.year(), m = m_date.month(), d = m_date.day(), leap = 0;
    if (!GetLunarDate(y, m, d, leap)) return 0;
    return setLunarFields(y, m, d, leap);
}

int CCalendar::ConvertToSolar() {
    if (!m_lunar) return 1;
    // Any date a lunar object holds lies in the table, so this converts also outside the range.
    m_date = DateValue::fromDayNumber(solarDay());
    m_lunar = 0;
    m_yoon = 0;
    return 1;
}

int CdtGetLunarDate(int& y, int& m, int& d, int& leap) { return CCalendar::ConvertToLunar(y, m, d, leap); }
int CdtGetSolarDate(int& y, int& m, int& d, int& leap) { return CCalendar::ConvertToSolar(y, m, d, leap); }

// ---- Lengths and leap months

int CCalendar::GetLunarMaxDay(int y, int m, int leap) { return lunarMonthLength(y, m, leap != 0); }

int CCalendar::GetMaxDay(int y, int m, int lunar, int leap) {
    if (lunar) return GetLunarMaxDay(y, m, leap);
    return m >= 1 && m <= 12 ? gregorianMonthLength(y, m) : 30;
}

int CCalendar::GetYoonMonth(int y, int m) { return monthCode(y, m) >= 3 ? 1 : 0; }
int CCalendar::GetYoonYear(int year) { return isGregorianLeapYear(year) ? 1 : 0; }
int CCalendar::GetLunarTotalDay(int y, int m, int d, int leap) { return lunarDayNumber(y, m, d, leap != 0); }

// Counts from OLE day 1828: lunar 1904-11-27 (solar 1905-01-02) gives 1. Earlier dates give
// negative counts, down to 475 - 1828 = -1353 for the range's first day.
int CCalendar::CalcLunarDays(int y, int m, int d, int leap) {
    if (!ConvertToSolar(y, m, d, leap)) return 0;
    return int(DateValue::fromYmd(y, m, d).dayNumber() - kCalcLunarDaysEpoch);
}

int CCalendar::IsRealSolarDay(int y, int m, int d) {
    DateValue v = DateValue::fromYmd(y, m, d);
    return v.isValid() && v.dayNumber() >= kFirstSolarDay && v.dayNumber() <= kLastSolarDay;
}

int CCalendar::IsRealLunarDay(int y, int m, int d) { return isLunarInRange(y, m, d, 0); }

int CCalendar::IsLunarDateConvertable() const {
    long day = solarDay();
    // Goes through solarDay, so a lunar object is tested by its table day: lunar 1901-01-01 is day
    // 1 + 415 = 416, below 475, so 0.
    return day >= kFirstSolarDay && day <= kLastSolarDay;
}

// ---- Object access

void CCalendar::GetDate(int& y, int& m, int& d, int& lunar, int& leap) const {
    y = GetYear();
    m = GetMonth();
    d = GetDay();
    lunar = m_lunar;
    leap = m_yoon;
}

CCalendar::DateValue CCalendar::GetDate() const {
    return m_lunar ? DateValue::fromYmd(m_lunarYear, m_lunarMonth, m_lunarDay) : m_date;
}

void CCalendar::GetConvValidDate(int& y, int& m, int& d, int& lunar, int& leap) {
    ValidateDateValue();
    GetDate(y, m, d, lunar, leap);
}

CCalendar::DateValue CCalendar::GetConvValidDate() {
    ValidateDateValue();
    return GetDate();
}

long CCalendar::solarDay() const {
    if (!m_lunar) return m_date.dayNumber();
    return lunarDayNumber(m_lunarYear, m_lunarMonth, m_lunarDay, m_yoon != 0) + kLunarToOleDay;
}

bool CCalendar::setLunarFields(int y, int m, int d, int leap) {
    // Checks only the table years; the range ends are left to ValidateDateValue.
    if (!isLunarObjectDate(y, m, d, leap)) return false;
    m_lunar = 1;
    m_yoon = leap ? 1 : 0;
    m_lunarYear = y;
    m_lunarMonth = m;
    m_lunarDay = d;
    return true;
}

int CCalendar::SetDate(int y, int m, int d, int lunar, int leap) {
    if (lunar) return !m_extendMode && setLunarFields(y, m, d, leap);
    return SetDate(DateValue::fromYmd(y, m, d));
}

int CCalendar::SetDate(const DateValue& value) {
    if (!value.isValid()) return 0;
    m_date = value;
    m_lunar = 0;
    m_yoon = 0;
    return 1;
}

void CCalendar::SetToday() {
    // If today lies outside the supported range, ConvertToLunar fails and the object stays solar.
    bool lunar = m_lunar;
    SetDate(DateValue::today());
    if (lunar) ConvertToLunar();
}

int CCalendar::SetLunar(int lunar) {
    // The numbers are reinterpreted, not converted: a lunar day 30 of month 2 becomes solar day 28
    // or 29, the length of February.
    if ((lunar != 0) == (m_lunar != 0)) return 1;
    if (lunar) {
        if (m_extendMode) return 0;
        int y = m_date.year(), m = m_date.month(), d = m_date.day();
        if (y < kFirstYear || y > kLastYear) return setLunarFields(1901, 3, 1, 0);
        return setLunarFields(y, m, std::min(d, lunarMonthLength(y, m, false)), 0);
    }
    int d = std::min(m_lunarDay, gregorianMonthLength(m_lunarYear, m_lunarMonth));
    return SetDate(DateValue::fromYmd(m_lunarYear, m_lunarMonth, d));
}

int CCalendar::SetYoon(int yoon) {
    // Clearing the flag always passes this test on a lunar object; setting it needs a leap month
    // after the current month. The day is cut to the target month's length.
    if (!m_lunar || (yoon && !GetYoonMonth(m_lunarYear, m_lunarMonth))) return 0;
    int d = std::min(m_lunarDay, lunarMonthLength(m_lunarYear, m_lunarMonth, yoon != 0));
    return setLunarFields(m_lunarYear, m_lunarMonth, d, yoon);
}

void CCalendar::SetExtendMode(int extend) {
    if (extend) ConvertToSolar();
    m_extendMode = extend ? 1 : 0;
}

// The lunar date (y, m, d) keeping the leap flag where month m has a leap month, the day cut.
static bool setLunarKeepingParts(CCalendar& c, int y, int m, int d, int leap) {
    // SetMonth(3) on a date in the 2004 leap month 2 drops the flag, since 2004 has no leap month
    // 3, and cuts the day to month 3's length. A year outside 1901-2045 still changes the object,
    // to lunar 1901-03-01.
    if (y < kFirstYear || y > kLastYear) {
        c.SetDate(1901, 3, 1, 1, 0);
        return false;
    }
    leap = leap && CCalendar::GetYoonMonth(y, m);
    return c.SetDate(y, m, std::min(d, CCalendar::GetLunarMaxDay(y, m, leap)), 1, leap);
}

static bool setSolarKeepingParts(CCalendar& c, int y, int m, int d) {
    // The parts are checked before the date is built; a day past the month is cut, so 2004-01-31
    // with month 2 becomes 2004-02-29.
    if (y < kExtendedFirstYear || y > kExtendedLastYear || m < 1 || m > 12 || d < 1) return false;
    return c.SetDate(y, m, std::min(d, gregorianMonthLength(y, m)), 0, 0);
}

int CCalendar::SetYear(int y) {
    if (m_lunar) return setLunarKeepingParts(*this, y, m_lunarMonth, m_lunarDay, m_yoon);
    return setSolarKeepingParts(*this, y, m_date.month(), m_date.day());
}

int CCalendar::SetMonth(int m) {
    if (m < 1 || m > 12) return 0;
    if (m_lunar) return setLunarKeepingParts(*this, m_lunarYear, m, m_lunarDay, m_yoon);
    return setSolarKeepingParts(*this, m_date.year(), m, m_date.day());
}

int CCalendar::SetDay(int d) {
    if (d < 1) return 0;
    if (m_lunar) return setLunarKeepingParts(*this, m_lunarYear, m_lunarMonth, d, m_yoon);
    return setSolarKeepingParts(*this, m_date.year(), m_date.month(), d);
}

int CCalendar::SetCheckYear(int y) {
    // The year test depends on the mode; afterwards ValidateDateValue may clamp the date, and 1 is
    // still returned.
    bool fits = m_extendMode ? y >= kExtendedFirstYear && y <= kExtendedLastYear : y >= kFirstYear && y <= kLastYear;
    if (!fits || !SetYear(y)) return 0;
    ValidateDateValue();
    return 1;
}

int CCalendar::SetCheckMonth(int m) {
    if (!SetMonth(m)) return 0;
    ValidateDateValue();
    return 1;
}

int CCalendar::SetCheckDay(int d) {
    // Checking the length first refuses a day past the month instead of letting SetDay cut it.
    if (d > GetMaxDay(GetYear(), GetMonth(), m_lunar, m_yoon) || !SetDay(d)) return 0;
    ValidateDateValue();
    return 1;
}

int CCalendar::ValidateDate(int y, int m, int d, int lunar, int leap) {
    if (!lunar) return DateValue::fromYmd(y, m, d).isValid();
    if (!leap) return IsRealLunarDay(y, m, d);
    // A leap-month date is measured against the leap month's own length.
    return isLunarInRange(y, m, d, 1);
}

int CCalendar::ValidateDateValue() {
    if (m_extendMode) return 1;
    if (m_lunar) {
        // A lunar date before 1901-03-01 moves into that month, keeping its day where it fits; one
        // after 2045-11-24 moves to month 11 of 2045 with the day capped at 24.
        if (lunarBeforeRange(m_lunarYear, m_lunarMonth, m_yoon, m_lunarDay)) {
            setLunarFields(1901, 3, std::min(m_lunarDay, lunarMonthLength(1901, 3, false)), 0);
            return 0;
        }
        if (lunarAfterRange(m_lunarYear, m_lunarMonth, m_yoon, m_lunarDay)) {
            setLunarFields(2045, 11, std::min(m_lunarDay, 24), 0);
            return 0;
        }
        return 1;
    }
    // Before 1901-04-19 the day is clamped to 19-30 in April 1901, so 1900-06-05 becomes
    // 1901-04-19; after the range the date moves to December 2045, where any day 1-31 fits.
    if (m_date.dayNumber() < kFirstSolarDay) {
        m_date = DateValue::fromYmd(1901, 4, std::clamp(m_date.day(), 19, 30));
        return 0;
    }
    if (m_date.dayNumber() > kLastSolarDay) {
        m_date = DateValue::fromYmd(2045, 12, m_date.day());
        return 0;
    }
    return 1;
}

// ---- The process-wide object and month table

CCalendar& CCalendar::Global() {
    static CCalendar calendar;
    return calendar;
}

int CCalendar::ResetLunarMonthInfo(int year) {
    // The table is cleared first, so a rejected year leaves it empty.
    std::fill(std::begin(g_monthInfo), std::end(g_monthInfo), LunarMonthInfo{});
    if (year < kFirstTableYear || year > kLastTableYear) return 0;
    // A lunar day number plus 415 is its OLE day, whose weekday (1 Sunday .. 7 Saturday) is
    // stored.
    auto weekday = [](int lunarDay) { return DateValue::fromDayNumber(lunarDay + kLunarToOleDay).dayOfWeek(); };
    for (int m = 1; m <= 12; ++m) {
        LunarMonthInfo& info = g_monthInfo[m - 1];
        info.days = lunarMonthLength(year, m, false);
        info.yoonDays = lunarMonthLength(year, m, true);
        info.firstDayOfWeek = weekday(lunarDayNumber(year, m, 1, false));
        if (info.yoonDays) info.yoonFirstDayOfWeek = weekday(lunarDayNumber(year, m, 1, true));
    }
    return 1;
}

const CCalendar::LunarMonthInfo& CCalendar::GetLunarMonthInfo(int month) {
    static const LunarMonthInfo kEmpty;
    return month >= 1 && month <= 12 ? g_monthInfo[month - 1] : kEmpty;
}
