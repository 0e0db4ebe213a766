// SPDX-License-Identifier: MIT
// CCalendar: a Korean lunisolar date for the date controls. It holds either a solar (Gregorian)
// date or a lunar date with its leap-month ("yoon") flag, converts between the two through the
// lunar table, steps by day, week, month and year with wrap-around at the ends of the supported
// range, and formats dates in the fixed Korean forms. Plain value type; the process-wide object
// and month table are shared without locking (the user-interface thread owns them).
//
// Supported range (normal mode): solar 1901-04-19 .. 2045-12-31 = lunar 1901-03-01 .. 2045-11-24.
// Extended mode is solar only, with years 100-9999. Functions return 1 for success and 0 for
// failure unless they say otherwise; on failure in-out arguments and the object are unchanged.
#pragma once

#include "calendar/calendarlib_export.h"
#include "calendar/datevalue.h"

#include <string>

class CALENDARLIB_EXPORT CCalendar {
public:
    using DateValue = dm::calendar::DateValue;

    // One lunar month of the year last given to ResetLunarMonthInfo. Weekdays 1 Sunday..7 Saturday.
    struct LunarMonthInfo {
        int days = 0;               // length of the month
        int yoonDays = 0;           // length of its leap month, 0 when none
        int firstDayOfWeek = 0;     // weekday of its first day
        int yoonFirstDayOfWeek = 0; // weekday of its leap month's first day, 0 when none
    };

    // Today's solar date, normal mode.
    CCalendar();

    // ---- Conversions (supported range only; a leap flag on a month without leap month fails)
    // Solar in, lunar and leap flag out.
    int GetLunarDate(int& y, int& m, int& d, int& leap) const;
    // Lunar and leap flag in, solar out.
    int GetSolarDate(int& y, int& m, int& d, int leap) const;
    // The same on the process-wide object.
    static int ConvertToLunar(int& y, int& m, int& d, int& leap);
    static int ConvertToSolar(int& y, int& m, int& d, int leap);
    // Switch this object to lunar or solar form (1 when it already is). A lunar object becomes
    // solar with leap flag 0. Lunar form is refused in extended mode.
    int ConvertToLunar();
    int ConvertToSolar();

    // ---- Lengths and leap months
    // Length of lunar month m (its leap month with `leap`); 0 outside the table or no such month.
    static int GetLunarMaxDay(int y, int m, int leap);
    // Lunar length as above when `lunar`, else the Gregorian length (30 for a month outside 1-12).
    static int GetMaxDay(int y, int m, int lunar, int leap);
    // 1 when a leap month follows lunar month m of year y.
    static int GetYoonMonth(int y, int m);
    static int GetYoon(int y, int m) { return GetYoonMonth(y, m); }
    static int IsLunarYoonMonth(int y, int m) { return GetYoonMonth(y, m); }
    // 1 for a Gregorian leap year.
    static int GetYoonYear(int year);
    // Day number of a lunar date, lunar 1901-01-01 being 1; 0 for a date the table lacks.
    static int GetLunarTotalDay(int y, int m, int d, int leap);
    // Days from solar 1905-01-01 to the solar date of this lunar date; 0 when it does not convert.
    static int CalcLunarDays(int y, int m, int d, int leap);
    // A real Gregorian date inside the supported range.
    static int IsRealSolarDay(int y, int m, int d);
    // Lunar year 1901-2045, month 1-12, day 1..length of the normal month m, inside the range.
    static int IsRealLunarDay(int y, int m, int d);
    // 1 when the object's solar date lies in the supported range.
    int IsLunarDateConvertable() const;

    // ---- Object access
    int GetYear() const { return m_lunar ? m_lunarYear : m_date.year(); }
    int GetMonth() const { return m_lunar ? m_lunarMonth : m_date.month(); }
    int GetDay() const { return m_lunar ? m_lunarDay : m_date.day(); }
    int GetLunar() const { return m_lunar; }
    int GetYoon() const { return m_yoon; }
    int GetExtendMode() const { return m_extendMode; }
    void GetDate(int& y, int& m, int& d, int& lunar, int& leap) const;
    // The solar date value; for a lunar object its lunar numbers taken as a solar date, without
    // conversion (invalid when they are no Gregorian date).
    DateValue GetDate() const;
    // ValidateDateValue first, then as GetDate.
    void GetConvValidDate(int& y, int& m, int& d, int& lunar, int& leap);
    DateValue GetConvValidDate();

    // A solar date must be a real date of years 100-9999 (and not lunar in extended mode); a lunar
    // date must exist in lunar years 1901-2045 (it may lie outside the range: ValidateDateValue).
    int SetDate(int y, int m, int d, int lunar, int leap);
    int SetDate(const DateValue& value);
    // Today, converted to lunar when the object is lunar.
    void SetToday();
    // Reads the object's year, month and day in the other calendar, without conversion (the day
    // cut to the month, leap flag dropped; a lunar year outside 1901-2045 gives lunar 1901-03-01).
    int SetLunar(int lunar);
    // Puts a lunar object into the leap month of its month (or out of it); 0 when there is none.
    int SetYoon(int yoon);
    // Extended mode is solar only: a lunar object is converted to solar.
    void SetExtendMode(int extend);
    // Keep the other parts, cut the day to the month's length, drop the leap flag where the new
    // month has none; a lunar year outside 1901-2045 resets the date to lunar 1901-03-01 (and gives
    // 0). Solar years outside 100-9999, months outside 1-12 and days below 1 are refused.
    int SetYear(int y);
    int SetMonth(int m);
    int SetDay(int d);
    // The same, refusing a year outside the mode's years, a month outside 1-12 or a day beyond the
    // month, then bringing the date into the supported range (ValidateDateValue).
    int SetCheckYear(int y);
    int SetCheckMonth(int m);
    int SetCheckDay(int d);
    // Lunar: IsRealLunarDay, and with `leap` a leap month that exists and a day within it.
    // Solar: a real date of years 100-9999.
    static int ValidateDate(int y, int m, int d, int lunar, int leap);
    // Clamps a date outside the supported range to the nearest end in the same form (lunar month 3
    // of 1901 or month 11 of 2045; solar 1901-04-19 or December 2045), keeping the day where it
    // fits. Nothing in extended mode. 1 when the date was inside already.
    int ValidateDateValue();

    // ---- Stepping (normal mode: inside the supported range, wrapping at both ends; the date is
    // first brought into the range). Leap months are months of their own.
    void IncDay() { ChangeDay(1); }
    void DecDay() { ChangeDay(-1); }
    void IncWeek() { ChangeDay(7); }
    void DecWeek() { ChangeDay(-7); }
    void IncMonth() { ChangeMonth(1); }
    void DecMonth() { ChangeMonth(-1); }
    void IncYear() { ChangeYear(1); }
    void DecYear() { ChangeYear(-1); }
    // n single steps forward, or -n backward when n <= 0.
    void ChangeDay(int n);
    void ChangeMonth(int n);
    void ChangeYear(int n);
    // Move the date by days without range rules (solar years 100-9999; a lunar object keeps its
    // form and must convert); 0 when the result leaves those bounds.
    int IncDayEx() { return ChangeDayEx(1); }
    int DecDayEx() { return ChangeDayEx(-1); }
    int ChangeDayEx(int n);

    // ---- Weekdays and counting (1 Sunday .. 7 Saturday; 0 when there is no such day)
    int GetDayOfWeek() const;
    static int GetDayOfWeek(int y, int m, int d, int lunar, int leap);
    static int GetLunarDayOfWeek(int y, int m, int d, int leap);
    // Of the solar date value (GetDate()).
    int GetDayOfWeekABS() const;
    int GetDayOfWeekName(std::string& name) const;
    static int GetDayOfWeekName(int y, int m, int d, std::string& name);
    // Name of weekday index 0 (Sunday) .. 6; 0 for another index. Both spellings are exported.
    static int GeyDayOfWeekName(int index, std::string& name);
    static int GetDayOfWeekName(int index, std::string& name) { return GeyDayOfWeekName(index, name); }
    // Solar: 1-366. Lunar: CalcLunarDays of the lunar date.
    int GetDayOfYear() const;
    // other's solar date minus this one's, plus 1 (both days counted).
    int GetDayOfBetween(const CCalendar& other) const;
    int IsDayToday() const;
    // On the solar dates (a lunar object by its solar equivalent).
    bool operator==(const CCalendar& other) const { return solarDay() == other.solarDay(); }
    bool operator<(const CCalendar& other) const { return solarDay() < other.solarDay(); }
    bool operator<=(const CCalendar& other) const { return solarDay() <= other.solarDay(); }
    bool operator>(const CCalendar& other) const { return solarDay() > other.solarDay(); }
    bool operator>=(const CCalendar& other) const { return solarDay() >= other.solarDay(); }

    // ---- Week numbers of solar dates. Week 1 is the week holding January 1 when the year begins
    // on Sunday to Wednesday (Monday to Thursday for Monday weeks), else the next one; days before
    // week 1 are week 0. -1 for an invalid date.
    int GetWeekNumber() const;
    static int GetWeekNumber(int y, int m, int d);
    int GetWeekNumberMonday() const;
    static int GetWeekNumberMonday(int y, int m, int d);
    // The solar day of Sunday-based week n (0-53) of the object's solar year, `offset` days after
    // the week's Sunday (0-6).
    int GetDayFromWeekNum(int n, int offset, int& d, int& m, int& y) const;
    // Moves the object to week n of its year, keeping the weekday and the form.
    int SetDayFromWeekNum(int n);

    // ---- Formatting: "%04d-%02d-%02d", or with `lunar` the lunar date of the solar date as
    // "%04d-%02d-%02d(음)" / "%04d-윤%02d-%02d(음)". 0 and an empty text when the date is no real
    // date or does not convert.
    static int Format(std::string& out, int y, int m, int d, int lunar);
    static int Format(std::string& out, const DateValue& value, int lunar);

    // ---- The process-wide object and month table
    static CCalendar& Global();
    // Refills the 12-entry table for lunar year `year`; 0 (table cleared) outside 1901-2050.
    static int ResetLunarMonthInfo(int year);
    // Entry for month 1-12; an empty entry for another month.
    static const LunarMonthInfo& GetLunarMonthInfo(int month);

protected:
    static int iGetMaxDay(int y, int m, int lunar, int leap) { return GetMaxDay(y, m, lunar, leap); }

private:
    // Day number (OLE scale) of the solar date the object stands for, lunar by the table without range check.
    long solarDay() const;
    bool setLunarFields(int y, int m, int d, int leap);
    bool setFromSolarDayNumber(long dayNumber, bool keepForm);
    void stepMonth(bool forward);
    void stepYear(bool forward);

    int m_lunar = 0;
    int m_yoon = 0;
    int m_lunarYear = 0;
    int m_lunarMonth = 0;
    int m_lunarDay = 0;
    int m_extendMode = 0;
    DateValue m_date;
};

// Conversions on the process-wide object, as CCalendar::ConvertToLunar / ConvertToSolar.
CALENDARLIB_EXPORT int CdtGetLunarDate(int& y, int& m, int& d, int& leap);
CALENDARLIB_EXPORT int CdtGetSolarDate(int& y, int& m, int& d, int& leap);
// As CCalendar::Format, but with `lunar` set y, m and d are converted to the lunar date in place.
// Returns the leap flag (0 for solar); on failure the text is empty, 0 is returned and the
// arguments are unchanged.
CALENDARLIB_EXPORT int CdtFormatDateStringAuto(std::string& out, int& y, int& m, int& d, int& lunar);
CALENDARLIB_EXPORT int CdtFormatDateStringAuto(std::string& out, const CCalendar::DateValue& value, int lunar);
