// SPDX-License-Identifier: MIT
#include "platform/oledate.h"

#include <cmath>

namespace dm::ole {
namespace {
// Subtracting this turns a day count since 1970-01-01 into an OLE day count, so 1970-01-01 becomes
// OLE day 25569.
constexpr long kOleEpochDays = -25569; // 1899-12-30 relative to 1970-01-01
constexpr long kSecondsPerDay = 86400;
} // namespace

// Treats March as the first month, so a leap day falls at the end of the shifted year, and counts
// in 400-year eras of 146097 days. Example: 2000-03-01 gives y=2000, era=5, yoe=0, doy=0, so
// 5*146097-719468 = 11017.
long daysFromCivil(int year, int month, int day) {
    long y = long(year) - (month <= 2);
    // Subtracting 399 before dividing makes the division round down for negative years, so era
    // stays the floor of y/400.
    long era = (y >= 0 ? y : y - 399) / 400;
    long yoe = y - era * 400;
    // Day of the March-based year. (153*m+2)/5 sums the month lengths, which repeat
    // 31,30,31,30,31. For example, March (m=0) starts at 0 and February (m=11) starts at 337.
    long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The offset makes 1970-01-01 return 0: there y=1969, era=4, doe=135080, and 4*146097+135080 =
    // 719468.
    return era * 146097 + doe - 719468;
}

// Inverse of daysFromCivil. It shifts z so that day 0 is the start of a March-based era, then
// peels off era, year of era and day of year.
void civilFromDays(long z, int& year, int& month, int& day) {
    z += 719468;
    long era = (z >= 0 ? z : z - 146096) / 146097;
    long doe = z - era * 146097;
    // The three division terms remove the leap days already passed (every 4th, 100th and 400th
    // year), so the quotient is the year within the era, 0..399.
    long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long y = yoe + era * 400;
    long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    // Month indices 10 and 11 (January, February) wrap to 1 and 2, and the next line moves them
    // into the following civil year.
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(y + (month <= 2));
}

double fromDateTime(const DateTime& dt) {
    // Example: 1970-01-01 gives 0 - (-25569) = 25569 days.
    long days = daysFromCivil(dt.year, dt.month, dt.day) - kOleEpochDays;
    // Seconds of the day over 86400, so 12:00:00 gives 0.5. On day 0 (1899-12-30) days >= 0 holds,
    // so 06:00 there gives +0.25.
    double fraction = (dt.hour * 3600.0 + dt.minute * 60.0 + dt.second) / kSecondsPerDay;
    // OLE dates before the epoch keep a positive time fraction on a negative day number.
    return days >= 0 ? days + fraction : days - fraction;
}

DateTime toDateTime(double oleDate) {
    DateTime dt;
    // Outside years 100..9999 an OLE date means nothing; keep the epoch rather than overflow.
    if (!std::isfinite(oleDate) || oleDate < -657435.0 || oleDate > 2958466.0) return dt;
    // trunc rounds toward zero, so the integer part is the signed day number. The fraction is
    // taken as an absolute value because the time of day runs forward even on negative days: -1.25
    // gives whole=-1 and 21600 seconds.
    double whole = std::trunc(oleDate);
    double fraction = std::fabs(oleDate - whole);
    long days = long(whole);
    // Rounding to the second can reach a full day. For example, 0.999999*86400 = 86399.91, which
    // rounds to 86400 and is carried into the day below.
    long seconds = std::lround(fraction * kSecondsPerDay);
    if (seconds >= kSecondsPerDay) {
        seconds -= kSecondsPerDay;
        days += oleDate >= 0 ? 1 : -1;
    }
    long unixDays = days + kOleEpochDays;
    civilFromDays(unixDays, dt.year, dt.month, dt.day);
    dt.hour = int(seconds / 3600);
    dt.minute = int(seconds / 60 % 60);
    dt.second = int(seconds % 60);
    // In C++, % on a negative number is negative. Adding 7 makes it non-negative before the
    // Thursday offset, so unixDays=-1 gives (-1+7+4)%7 = 3, a Wednesday.
    dt.dayOfWeek = int(((unixDays % 7) + 7 + 4) % 7); // 1970-01-01 was a Thursday
    return dt;
}

// localtime_r gives local calendar fields. tm_year counts from 1900 and tm_mon from 0, so both are
// shifted into DateTime's order: year, month, day, hour, minute, second, day of week.
double fromTimeT(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return fromDateTime({tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_wday});
}

// Goes through the calendar fields and back through mktime, so the result is read as local time.
// tm_isdst=-1 lets mktime decide whether daylight saving applies; tm_wday is left unset because
// mktime does not read it.
std::time_t toTimeT(double oleDate) {
    DateTime dt = toDateTime(oleDate);
    std::tm tm{};
    tm.tm_year = dt.year - 1900;
    tm.tm_mon = dt.month - 1;
    tm.tm_mday = dt.day;
    tm.tm_hour = dt.hour;
    tm.tm_min = dt.minute;
    tm.tm_sec = dt.second;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// The current moment as a local-time OLE date.
double now() { return fromTimeT(std::time(nullptr)); }

} // namespace dm::ole
