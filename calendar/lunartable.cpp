// SPDX-License-Identifier: MIT
#include "calendar/lunartable.h"

#include <array>
#include <cstddef>

namespace dm::calendar {
namespace {

// One lunar year. codes holds the twelve digit characters plus the terminating zero of the string
// literal, hence 13 chars. days is not checked against the codes.
struct LunarYearRow {
    char codes[13]; // months 1-12, '1'-'6'
    int days;       // stored length of the year
};

// Lunar years 1901-2050: the codes of months 1-12 and the stored length of the year. The lengths
// are kept as stored, not derived; 2050's is not known.
constexpr LunarYearRow kRows[] = {
    {"121121212221", 354}, // 1901
    {"212112121222", 355}, // 1902
    {"121232112212", 383}, // 1903
    {"221211211221", 354}, // 1904
    {"221221121212", 355}, // 1905
    {"122412121212", 384}, // 1906
    {"121212212121", 354}, // 1907
    {"211221212212", 355}, // 1908
    {"151212122212", 384}, // 1909
    {"121121212221", 354}, // 1910
    {"212115122122", 384}, // 1911
    {"212112112212", 354}, // 1912
    {"221211211212", 354}, // 1913
    {"221251212112", 384}, // 1914
    {"212212121212", 355}, // 1915
    {"121212212121", 354}, // 1916
    {"232122122121", 384}, // 1917
    {"211212122212", 355}, // 1918
    {"121121522122", 384}, // 1919
    {"121121122122", 354}, // 1920
    {"212112112122", 354}, // 1921
    {"212232112122", 384}, // 1922
    {"122121212112", 354}, // 1923
    {"212122121211", 354}, // 1924
    {"212521221212", 385}, // 1925
    {"112121221221", 354}, // 1926
    {"211212122122", 355}, // 1927
    {"151211221222", 384}, // 1928
    {"121121121222", 354}, // 1929
    {"122115121221", 383}, // 1930
    {"222112112121", 354}, // 1931
    {"222121211212", 355}, // 1932
    {"122161212112", 384}, // 1933
    {"121221221212", 355}, // 1934
    {"112121221221", 354}, // 1935
    {"214121212221", 384}, // 1936
    {"211211212221", 354}, // 1937
    {"221121412221", 384}, // 1938
    {"221121121212", 354}, // 1939
    {"221212112121", 354}, // 1940
    {"221224112121", 384}, // 1941
    {"212212212112", 355}, // 1942
    {"121212212212", 355}, // 1943
    {"112412122122", 384}, // 1944
    {"112112122212", 354}, // 1945
    {"211211212212", 354}, // 1946
    {"251211212122", 384}, // 1947
    {"212121121212", 354}, // 1948
    {"212212312121", 384}, // 1949
    {"212212112121", 354}, // 1950
    {"212212121212", 355}, // 1951
    {"121242121212", 384}, // 1952
    {"121122122122", 355}, // 1953
    {"112112122122", 354}, // 1954
    {"214112121222", 384}, // 1955
    {"121211212122", 354}, // 1956
    {"212121152122", 384}, // 1957
    {"122121121212", 354}, // 1958
    {"122121212121", 354}, // 1959
    {"212125212121", 384}, // 1960
    {"212121221212", 355}, // 1961
    {"121121221221", 354}, // 1962
    {"212321212221", 384}, // 1963
    {"212112121222", 355}, // 1964
    {"121211211221", 353}, // 1965
    {"225211211221", 384}, // 1966
    {"221221121212", 355}, // 1967
    {"122121521212", 384}, // 1968
    {"121212212121", 354}, // 1969
    {"211221212212", 355}, // 1970
    {"121152122212", 384}, // 1971
    {"121121212221", 354}, // 1972
    {"212112112221", 354}, // 1973
    {"221512112212", 384}, // 1974
    {"221211211212", 354}, // 1975
    {"221212152112", 384}, // 1976
    {"212212121211", 354}, // 1977
    {"221212212121", 355}, // 1978
    {"211216122121", 384}, // 1979
    {"211212122122", 355}, // 1980
    {"121121122122", 354}, // 1981
    {"212321122122", 384}, // 1982
    {"212112112122", 354}, // 1983
    {"212211211522", 384}, // 1984
    {"122121211212", 354}, // 1985
    {"122122121211", 354}, // 1986
    {"212215221212", 385}, // 1987
    {"112121221221", 354}, // 1988
    {"211212122122", 355}, // 1989
    {"121151221222", 384}, // 1990
    {"121121121222", 354}, // 1991
    {"122112112122", 354}, // 1992
    {"125212112121", 383}, // 1993
    {"222121211212", 355}, // 1994
    {"122122152112", 384}, // 1995
    {"121221212212", 355}, // 1996
    {"112121221221", 354}, // 1997
    {"211232212221", 384}, // 1998
    {"211211212221", 354}, // 1999
    {"221121121221", 354}, // 2000
    {"222321121212", 384}, // 2001
    {"221212112121", 354}, // 2002
    {"221221211212", 355}, // 2003
    {"152212121212", 384}, // 2004
    {"121212212212", 355}, // 2005
    {"112121522122", 384}, // 2006
    {"112112122212", 354}, // 2007
    {"211211212212", 354}, // 2008
    {"221151212122", 384}, // 2009
    {"212121121212", 354}, // 2010
    {"212212112121", 354}, // 2011
    {"216212112121", 384}, // 2012
    {"212212121212", 355}, // 2013
    {"121212125212", 384}, // 2014
    {"121121222122", 355}, // 2015
    {"112112122122", 354}, // 2016
    {"211232121222", 384}, // 2017
    {"121211212122", 354}, // 2018
    {"212121121212", 354}, // 2019
    {"212521121212", 384}, // 2020
    {"122121212121", 354}, // 2021
    {"212122121212", 355}, // 2022
    {"152121221212", 384}, // 2023
    {"121121221221", 354}, // 2024
    {"212115212221", 384}, // 2025
    {"212112121222", 355}, // 2026
    {"121211211222", 354}, // 2027
    {"122151211221", 383}, // 2028
    {"221221121122", 355}, // 2029
    {"121221212121", 354}, // 2030
    {"215212212121", 384}, // 2031
    {"211212212212", 355}, // 2032
    {"121121522212", 384}, // 2033
    {"121121212221", 354}, // 2034
    {"212112112212", 354}, // 2035
    {"221214112122", 384}, // 2036
    {"221211211212", 354}, // 2037
    {"221212121121", 354}, // 2038
    {"221252121211", 384}, // 2039
    {"212212212121", 355}, // 2040
    {"211212212212", 355}, // 2041
    {"151212122212", 384}, // 2042
    {"121121122122", 354}, // 2043
    {"212112321222", 384}, // 2044
    {"212112112122", 354}, // 2045
    {"212211211212", 354}, // 2046
    {"212241211212", 384}, // 2047
    {"122122121211", 354}, // 2048
    {"212122122121", 355}, // 2049
    {"214121221212", 0}, // 2050
};
// Ties the row count to the two year constants, 150 rows. A row added or removed without moving
// kFirstTableYear or kLastTableYear fails the build, which keeps every kRows[year -
// kFirstTableYear] index inside the array.
static_assert(std::size(kRows) == kLastTableYear - kFirstTableYear + 1);

// Days of a common solar year before each month, indexed 1-12 (entry 0 is unused). February counts
// as 28 days and callers add leap days themselves. Example: March is 31 + 28 = 59.
constexpr int kDaysBeforeMonth[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// Sum of the stored lengths of the years before each table year (1901 = 0).
constexpr auto kDaysBeforeYear = [] {
    // before[0] stays 0 for 1901, and before[1] is 1901's stored 354. The last row's length (2050,
    // stored as 0) is never added, because the loop reads only rows before the last index.
    std::array<int, std::size(kRows)> before{};
    for (std::size_t i = 1; i < before.size(); ++i) before[i] = before[i - 1] + kRows[i - 1].days;
    return before;
}();

// Checks year and month only; callers check the day against lunarMonthLength.
bool inTable(int year, int month) {
    return year >= kFirstTableYear && year <= kLastTableYear && month >= 1 && month <= 12;
}

} // namespace

int monthCode(int year, int month) {
    if (!inTable(year, month)) return 0;
    // 1949 is stored as 384 days, one more than its month codes add up to; without that day the
    // walk from solar 1950-02-16 ran past month 12. The almanac gives that day as lunar
    // 1949-12-30, so month 12 of 1949 is read with thirty days everywhere.
    if (year == 1949 && month == 12) return 2;
    // The digit character minus '0' gives the code, so '5' becomes 5.
    return kRows[year - kFirstTableYear].codes[month - 1] - '0';
}

int daysOfCode(int code) {
    // Entry 0 is a placeholder. Codes with a leap month add both lengths: code 3 is 29 + 29 = 58,
    // code 6 is 30 + 30 = 60. Any other code gives 0, which callers read as no such month.
    static constexpr int kDays[7] = {0, 29, 30, 58, 59, 59, 60};
    return code >= 1 && code <= 6 ? kDays[code] : 0;
}

int lunarMonthLength(int year, int month, bool leap) {
    int code = monthCode(year, month);
    if (code == 0) return 0;
    // For the month itself, codes 2, 5 and 6 give 30 days and codes 1, 3 and 4 give 29.
    if (!leap) return code == 2 || code == 5 || code == 6 ? 30 : 29;
    // Codes 1 and 2 have no leap month, so asking for one gives 0. Among codes 3-6, the leap month
    // has 30 days for 4 and 6 and 29 for 3 and 5. Example: code 5 gives a 30-day month followed by
    // a 29-day leap month.
    if (code < 3) return 0;
    return code == 4 || code == 6 ? 30 : 29;
}

// The 2050 row stores 0 itself, so this returns 0 for 2050 as well as outside the table.
// lunarFromDayNumber uses that 0 as its stopping point.
int storedYearLength(int year) {
    if (year < kFirstTableYear || year > kLastTableYear) return 0;
    return kRows[year - kFirstTableYear].days;
}

// Sums four parts: the day, the stored lengths of earlier table years, the full code lengths
// (month plus any leap month) of earlier months in the year, and, for a leap date, the normal
// month before it. Examples: lunar 1901-01-01 is 1 and 1902-01-01 is 1 + 354 = 355.
int lunarDayNumber(int year, int month, int day, bool leap) {
    int length = lunarMonthLength(year, month, leap);
    // A zero length also covers a year or month outside the table and a leap request for a month
    // without one, so the kDaysBeforeYear index below is only reached for 1901-2050.
    if (length == 0 || day < 1 || day > length) return 0;
    int n = day + kDaysBeforeYear[year - kFirstTableYear];
    for (int m = 1; m < month; ++m) n += daysOfCode(monthCode(year, m));
    if (leap) n += lunarMonthLength(year, month, false);
    return n;
}

bool lunarFromDayNumber(int n, int& year, int& month, int& day, bool& leap) {
    if (n < 1) return false;
    int y = kFirstTableYear;
    // The walk stops in the first year whose stored length is at least n. Reaching 2050, whose
    // length is 0, with days left always enters the loop body and returns false, so any day after
    // 2049 is refused.
    for (; n > storedYearLength(y); ++y) {
        if (storedYearLength(y) == 0) return false;
        n -= storedYearLength(y);
    }
    int m = 1;
    // Whole month codes are peeled off, so a leap month stays inside its month's share. The
    // remainder n is then a day of that month or of its leap month.
    for (; n > daysOfCode(monthCode(y, m)); ++m) {
        if (m == 12) return false; // never with a consistent table; refuse a thirteenth month
        n -= daysOfCode(monthCode(y, m));
    }
    int code = monthCode(y, m);
    int normal = lunarMonthLength(y, m, false);
    // Only codes 3-6 have a leap month, and days past the normal length fall in it. Example: code
    // 4 with n = 35 gives a normal length of 29, so it is leap day 6.
    leap = code >= 3 && n > normal;
    year = y;
    month = m;
    day = leap ? n - normal : n;
    return true;
}

// Counts 365 days for each full year since 1901, plus one leap day per four years (k / 4), plus
// the days before the month and the day itself. In 1901-2099 every fourth year is a leap year. The
// day is not range-checked. Example: 1904-03-01 gives 3 * 365 + 59 + 1 + 1 = 1156.
int solarDayNumber(int year, int month, int day) {
    if (year < 1901 || year > 2099 || month < 1 || month > 12) return 0;
    int k = year - 1900;
    int n = (k - 1) * 365 + kDaysBeforeMonth[month] + day + k / 4;
    // k / 4 already counts this year's leap day, so the count must not include it before 29
    // February. month * 30 + day < 90 holds for every day of January and February, 29 February
    // included: 1904-02-29 gives 1095 + 31 + 29 + 1 - 1 = 1155.
    if (k % 4 == 0 && month * 30 + day < 90) n -= 1; // January or February of a leap year
    return n;
}

// Undoes solarDayNumber through 1461-day four-year cycles counted from 1901, with years as offsets
// from 1900. Example: 1156 gives q 0, r 3, t 61, offset 4, a leap year with correction 1, month 3,
// day 61 - 59 - 1 = 1, that is 1904-03-01.
void solarFromDayNumber(int t, int& year, int& month, int& day) {
    int q = t / 1461;
    t %= 1461;
    // A remainder of 0 is day 1461 of a cycle, the last day of its leap year. Example: 1461 gives
    // offset 4 and t 365. That reads as December 30 with the leap correction, and the +1 at the
    // end makes it 1904-12-31.
    bool cycleEnd = t == 0; // the last day of a four-year cycle
    int r = t / 365;
    t %= 365;
    int offset = 4 * q + r + 1;
    // A zero remainder within the cycle is the last day of the previous year, so it is counted as
    // day 365 of that year. Example: 365 gives offset 1 and 1901-12-31.
    if (t == 0) {
        offset = 4 * q + r;
        t = 365;
    }
    bool leapYear = offset % 4 == 0;
    // In a leap year, every day after the 59th is one later than the table assumes. Day 60 itself
    // is 29 February, handled apart.
    int correction = leapYear && t > 59 ? 1 : 0;
    if (leapYear && t == 60) {
        month = 2;
        day = 29;
    } else {
        int m = 1;
        while (m < 12 && t > kDaysBeforeMonth[m + 1] + correction) ++m;
        month = m;
        day = t - kDaysBeforeMonth[m] - correction;
    }
    // Only the last day of a cycle needs this, since t = 365 with the leap correction stops one
    // day short.
    if (cycleEnd) day += 1;
    year = 1900 + offset;
}

} // namespace dm::calendar
