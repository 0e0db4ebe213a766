// SPDX-License-Identifier: MIT
#include "shell/settings/datetimeformat.h"

#include <gtest/gtest.h>

using namespace dm::settings;

namespace {
// The year is stored relative to 1900 and the month from 0, as struct tm requires. The weekday is
// taken as given, not computed, so callers must pass the one that matches the date.
std::tm moment(int year, int month, int day, int hour, int minute, int second, int weekday) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_wday = weekday;
    return t;
}
} // namespace

TEST(DateFormats, AllSixteenForAFixedMoment) {
    // 5 March 2007, 09:04:07, a Monday, has a single-digit month, day, hour and minute, so padded
    // and unpadded formats differ.
    const std::tm t = moment(2007, 3, 5, 9, 4, 7, 1); // Monday
    const char* expected[16] = {
        "2007-03-05", "07-03-05", "07-3-5", "2007-3-5", "3/5/07", "3/5/2007", "03/05/07", "03/05/2007",
        "3/05, 2007", "2007년 3월 5일 월요일", "2007년 3월 5일", "07년 3월 5일 월요일", "07년 3월 5일",
        "2007년 03월 05일 월요일", "2007년 03월 05일", "월요일, 3월 05 2007",
    };
    for (int i = 0; i < 16; ++i) EXPECT_EQ(formatDate(i, t), expected[i]) << i;
    // Indices outside 0 to 15 fall back to format 0.
    EXPECT_EQ(formatDate(16, t), expected[0]);
    EXPECT_EQ(formatDate(-1, t), expected[0]);
}

TEST(TimeFormats, AllEightMorningAndAfternoon) {
    const std::tm morning = moment(2007, 3, 5, 9, 4, 7, 1);
    const std::tm afternoon = moment(2007, 3, 5, 21, 30, 0, 1);
    const char* expectedMorning[8] = {
        "오전 9:04:07", "오전 09:04:07", "9:04:07", "09:04:07", "오전 9시 04분", "오전 9시 04분 07초", "9시 04분", "9시 04분 07초",
    };
    const char* expectedAfternoon[8] = {
        "오후 9:30:00", "오후 09:30:00", "21:30:00", "21:30:00", "오후 9시 30분", "오후 9시 30분 00초", "21시 30분", "21시 30분 00초",
    };
    // The 21:30 moment turns into 오후 9 on the 12-hour formats, while the 24-hour formats keep 21.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(formatTime(i, morning), expectedMorning[i]) << i;
        EXPECT_EQ(formatTime(i, afternoon), expectedAfternoon[i]) << i;
    }
    EXPECT_EQ(formatTime(8, morning), expectedMorning[0]);
}

TEST(TimeFormats, MidnightAndNoonAreTwelveOnTheTwelveHourClock) {
    // Hour 0 and hour 12 both print as 12, as 오전 and 오후 respectively, and the two-digit year for
    // 2000 is 00.
    EXPECT_EQ(formatTime(0, moment(2007, 1, 1, 0, 0, 0, 1)), "오전 12:00:00");
    EXPECT_EQ(formatTime(0, moment(2007, 1, 1, 12, 0, 0, 1)), "오후 12:00:00");
    EXPECT_EQ(formatDate(2, moment(2000, 1, 9, 0, 0, 0, 0)), "00-1-9");
}

TEST(DisplayFormatEntries, SampleThenLabelInParentheses) {
    const std::tm t = moment(2007, 3, 5, 14, 4, 7, 1);
    // Each list entry is the formatted sample followed by the pattern's label in parentheses.
    EXPECT_EQ(dateFormatEntry(9, t), "2007년 3월 5일 월요일 (YYYY년 M월 D일 요일)");
    EXPECT_EQ(timeFormatEntry(6, t), "14시 04분 (h시 mm분(24시간))");
}

TEST(FormatDateTime, OddPatternsAreCopied) {
    const std::tm t = moment(2007, 3, 5, 9, 4, 7, 1);
    // An unknown conversion and a trailing lone % are copied unchanged, while %% becomes a single
    // %.
    EXPECT_EQ(formatDateTime("%q %% %#", t), "%q % %#");
    EXPECT_EQ(formatDateTime("100%", t), "100%");
}
