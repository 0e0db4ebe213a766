// SPDX-License-Identifier: MIT
#include "shell/settings/datetimeformat.h"

#include "shell/settings/settings.h"

namespace dm::settings {
namespace {

// Table order matters: a stored DateFormat value is an index into this table, so entries can be
// appended but not reordered. Each entry pairs a pattern for formatDateTime with the label shown
// beside its sample.
constexpr DisplayFormat kDateFormats[kDateFormatCount] = {
    {"%Y-%m-%d", "YYYY-MM-DD"},
    {"%y-%m-%d", "YY-MM-DD"},
    {"%y-%#m-%#d", "YY-M-D"},
    {"%Y-%#m-%#d", "YYYY-M-D"},
    {"%#m/%#d/%y", "M/D/YY"},
    {"%#m/%#d/%Y", "M/D/YYYY"},
    {"%m/%d/%y", "MM/DD/YY"},
    {"%m/%d/%Y", "MM/DD/YYYY"},
    {"%#m/%d, %Y", "M월 DD, YYYY"},
    {"%Y년 %#m월 %#d일 %A", "YYYY년 M월 D일 요일"},
    {"%Y년 %#m월 %#d일", "YYYY년 M월 D일"},
    {"%y년 %#m월 %#d일 %A", "YY년 M월 D일 요일"},
    {"%y년 %#m월 %#d일", "YY년 M월 D일"},
    {"%Y년 %m월 %d일 %A", "YYYY년 MM월 DD일 요일"},
    {"%Y년 %m월 %d일", "YYYY년 MM월 DD일"},
    {"%A, %#m월 %d %Y", "요일, M월 DD YYYY"},
};

constexpr DisplayFormat kTimeFormats[kTimeFormatCount] = {
    {"%p %#I:%M:%S", "전후 h:mm:ss"},
    {"%p %I:%M:%S", "전후 hh:mm:ss"},
    {"%#H:%M:%S", "h:mm:ss(24시간)"},
    {"%H:%M:%S", "hh:mm:ss(24시간)"},
    {"%p %#I시 %M분", "전후 h시 mm분"},
    {"%p %#I시 %M분 %S초", "전후 h시 mm분 ss초"},
    {"%#H시 %M분", "h시 mm분(24시간)"},
    {"%#H시 %M분 %S초", "h시 mm분 ss초(24시간)"},
};

// Indexed by tm_wday, so the array starts on Sunday.
constexpr const char* kWeekdays[7] = {"일요일", "월요일", "화요일", "수요일", "목요일", "금요일", "토요일"};

// Pads with leading zeros up to `width` unless dropZeros is set; a longer number is never cut. For
// example, (7, 2, false) gives "07", (7, 2, true) gives "7", and (123, 2, false) gives "123".
std::string number(int value, int width, bool dropZeros) {
    std::string digits = std::to_string(value);
    if (!dropZeros && int(digits.size()) < width) digits.insert(0, size_t(width) - digits.size(), '0');
    return digits;
}

std::string entry(const DisplayFormat& f, const std::tm& when) {
    return formatDateTime(f.pattern, when) + " (" + f.label + ")";
}

} // namespace

// Falling back to entry 0 keeps a bad stored index from reading outside the table; -1 and 16 both
// give "%Y-%m-%d".
const DisplayFormat& dateFormat(int index) { return kDateFormats[index >= 0 && index < kDateFormatCount ? index : 0]; }
const DisplayFormat& timeFormat(int index) { return kTimeFormats[index >= 0 && index < kTimeFormatCount ? index : 0]; }

std::string formatDateTime(const char* pattern, const std::tm& t) {
    std::string out;
    for (const char* p = pattern; *p; ++p) {
        // Plain characters are copied, and so is a '%' that ends the pattern.
        if (*p != '%' || !p[1]) {
            out += *p;
            continue;
        }
        const char* start = p;
        // The '#' is consumed here. If the pattern ends right after "%#", both characters are
        // copied and the loop stops rather than reading past the NUL.
        bool dropZeros = *++p == '#';
        if (dropZeros && !*++p) {
            out.append(start, p);
            break;
        }
        // Maps hour 0 to 12 and 13 to 1, so midnight shows as "오전 12".
        int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
        switch (*p) {
        case 'Y': out += std::to_string(t.tm_year + 1900); break;
        // The double modulo keeps the result in 0..99 even for a negative year. For 2025 (tm_year
        // 125) it gives "25", and for 2007 with '#' it gives "7".
        case 'y': out += number(((t.tm_year + 1900) % 100 + 100) % 100, 2, dropZeros); break;
        case 'm': out += number(t.tm_mon + 1, 2, dropZeros); break;
        case 'd': out += number(t.tm_mday, 2, dropZeros); break;
        case 'H': out += number(t.tm_hour, 2, dropZeros); break;
        case 'I': out += number(hour12, 2, dropZeros); break;
        case 'M': out += number(t.tm_min, 2, dropZeros); break;
        case 'S': out += number(t.tm_sec, 2, dropZeros); break;
        // Normalises tm_wday into 0..6 so an out-of-range value still picks a name.
        case 'A': out += kWeekdays[((t.tm_wday % 7) + 7) % 7]; break;
        case 'p': out += t.tm_hour < 12 ? "오전" : "오후"; break;
        case '%': out += '%'; break;
        // An unknown conversion is copied whole, with its '#' if present; "%#q" stays "%#q".
        default: out.append(start, p + 1); break;
        }
    }
    return out;
}

std::string formatDate(int index, const std::tm& when) { return formatDateTime(dateFormat(index).pattern, when); }
std::string formatTime(int index, const std::tm& when) { return formatDateTime(timeFormat(index).pattern, when); }
std::string dateFormatEntry(int index, const std::tm& when) { return entry(dateFormat(index), when); }
std::string timeFormatEntry(int index, const std::tm& when) { return entry(timeFormat(index), when); }

} // namespace dm::settings
