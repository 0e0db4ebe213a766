// SPDX-License-Identifier: MIT
// The sixteen date and eight time display formats that DateFormat and TimeFormat select.
// Patterns use the strftime conversions %Y %y %m %d %A %H %I %M %S %p; '#' after '%' removes
// leading zeros. Weekday and morning/afternoon words are Korean whatever the system locale.
#pragma once

#include <ctime>
#include <string>

namespace dm::settings {

struct DisplayFormat {
    const char* pattern;
    const char* label; // shown beside a sample in the settings dialog
};

// Out-of-range indexes give format 0.
const DisplayFormat& dateFormat(int index);
const DisplayFormat& timeFormat(int index);

// Applies a pattern to a broken-down local time (tm_wday must be set for %A). Unknown
// conversions are copied as they stand.
std::string formatDateTime(const char* pattern, const std::tm& when);
std::string formatDate(int index, const std::tm& when);
std::string formatTime(int index, const std::tm& when);
// The settings dialog's list entry: "<sample> (<label>)".
std::string dateFormatEntry(int index, const std::tm& when);
std::string timeFormatEntry(int index, const std::tm& when);

} // namespace dm::settings
