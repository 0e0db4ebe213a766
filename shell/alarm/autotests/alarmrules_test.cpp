// SPDX-License-Identifier: MIT
#include "shell/alarm/alarmrules.h"

#include "platform/oledate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace dm::alarm;

namespace {

// Builds the OLE date, a double counting days, for a local calendar moment; seconds default to 0.
double at(int y, int mo, int d, int h, int mi, int s = 0) { return dm::ole::fromDateTime({y, mo, d, h, mi, s, 0}); }
// Every rule test checks against this single alarm time of 14:00.
const double kTwoPm = at(2024, 5, 3, 14, 0);

// Looks a lead up by its label rather than hard-coding indices. An unknown label fails the test
// and returns -1, which lies outside the table.
int leadIndex(const char* label) {
    for (size_t i = 0; i < kLeadTimes.size(); ++i)
        if (std::string(kLeadTimes[i].label) == label) return int(i);
    ADD_FAILURE() << label;
    return -1;
}

} // namespace

TEST(AlarmRules, FiresAtTheFirstTickWithinTheLeadAndCountsWholeMinutes) {
    struct Case {
        const char* lead;
        double now;
        const char* text; // nullptr: not yet
    } cases[] = {
        {"10분 전", at(2024, 5, 3, 13, 49, 59), nullptr},
        {"10분 전", at(2024, 5, 3, 13, 50, 0), "약속 시간 10분 전입니다..."},
        {"10분 전", at(2024, 5, 3, 13, 50, 20), "약속 시간 9분 전입니다..."},
        {"10분 전", at(2024, 5, 3, 13, 50, 30), "약속 시간 9분 전입니다..."},
        {"1시간 30분 전", at(2024, 5, 3, 12, 29, 59), nullptr},
        {"1시간 30분 전", at(2024, 5, 3, 12, 30, 0), "약속 시간 90분 전입니다..."},
        {"1시간 30분 전", at(2024, 5, 3, 12, 30, 25), "약속 시간 89분 전입니다..."},
        {"2시간 전", at(2024, 5, 3, 12, 0, 10), "약속 시간 119분 전입니다..."},
        {"정시", at(2024, 5, 3, 13, 59, 59), nullptr},
        {"정시", at(2024, 5, 3, 14, 0, 0), "약속 시간이 되었습니다..."},
        {"정시", at(2024, 5, 3, 14, 0, 29), "약속 시간이 되었습니다..."},
        {"5분 전", at(2024, 5, 3, 14, 0, 20), "약속 시간이 되었습니다..."}, // set just after its time
        {"10분 전", at(2024, 5, 3, 14, 1, 0), "약속 시간이 지났습니다...\n약속 시간: 2024-5-3 14:00"},
        {"정시", at(2024, 5, 4, 9, 0, 0), "약속 시간이 지났습니다...\n약속 시간: 2024-5-3 14:00"},
    };
    for (const Case& c : cases) {
        const std::optional<AlarmNotice> n = checkAlarm(kTwoPm, leadIndex(c.lead), c.now);
        if (!c.text) {
            // The seconds field of the tick time tells apart cases that share a lead.
            EXPECT_FALSE(n) << c.lead << " " << dm::ole::toDateTime(c.now).second;
            continue;
        }
        ASSERT_TRUE(n) << c.lead;
        EXPECT_EQ(n->text, c.text) << c.lead;
        // late must be set exactly for the texts with the missed wording "지났".
        EXPECT_EQ(n->late, std::string(c.text).find("지났") != std::string::npos);
    }
}

TEST(AlarmRules, NoAlarmABadLeadOrAnImpossibleTimeNeverFires) {
    const double now = at(2024, 5, 3, 15, 0);
    EXPECT_FALSE(checkAlarm(0.0, 0, now));
    // 12 is one past the last index of the twelve-entry table, and -1 is one before the first.
    EXPECT_FALSE(checkAlarm(kTwoPm, 12, now));
    EXPECT_FALSE(checkAlarm(kTwoPm, -1, now));
    // Non-finite, negative, fractional-day and very large alarm times must all give no notice.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity(), -5.0, 0.5, 1e300, 2958466.0})
        EXPECT_FALSE(checkAlarm(bad, 0, now)) << bad;
    EXPECT_FALSE(checkAlarm(kTwoPm, 0, std::numeric_limits<double>::quiet_NaN())) << "a broken clock fires nothing";
}

TEST(AlarmRules, CheckerClearsTheAlarmWhenItFires) {
    // The clock starts 620 s before the alarm, 20 s outside the ten-minute lead, so the first tick
    // is silent and leaves the alarm stored.
    double clock = at(2024, 5, 3, 13, 49, 40);
    AlarmChecker checker([&] { return clock; });
    dm::memo::MemoState state;
    state.alarmTime = kTwoPm;
    state.alarmLead = leadIndex("10분 전");
    EXPECT_TRUE(AlarmChecker::armed(state));
    EXPECT_FALSE(checker.tick(state));
    EXPECT_EQ(state.alarmTime, kTwoPm);
    // 30/86400 of a day is one 30-second check interval. That leaves 590 s: 590/60 truncates to 9
    // minutes, and remainingSeconds is 590.
    clock += 30.0 / 86400;
    std::optional<AlarmNotice> n = checker.tick(state);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->text, "약속 시간 9분 전입니다...");
    EXPECT_EQ(n->remainingSeconds, 590);
    // Firing clears alarmTime to 0, which also makes armed() false, so the timer stops.
    EXPECT_EQ(state.alarmTime, 0.0);
    EXPECT_FALSE(AlarmChecker::armed(state));
    clock += 30.0 / 86400;
    EXPECT_FALSE(checker.tick(state)) << "gone after firing";
}

TEST(AlarmRules, AlarmMissedDuringSleepFiresOnceAndSaysWhenItWas) {
    double clock = at(2024, 5, 3, 13, 0);
    AlarmChecker checker([&] { return clock; });
    dm::memo::MemoState state;
    state.alarmTime = kTwoPm;
    state.alarmLead = leadIndex("30분 전");
    // At 13:00 the alarm is 3600 s away, more than the 30-minute lead, so nothing fires yet.
    EXPECT_FALSE(checker.tick(state));
    clock = at(2024, 5, 3, 18, 42); // the machine slept through the alarm
    std::optional<AlarmNotice> n = checker.tick(state);
    ASSERT_TRUE(n);
    EXPECT_TRUE(n->late);
    // 18:42 is 4 h 42 min after 14:00, giving -16920 s. That is a minute or more past, so the
    // notice is late and shows the alarm's time.
    EXPECT_EQ(n->remainingSeconds, -(4 * 3600 + 42 * 60));
    EXPECT_EQ(n->text, "약속 시간이 지났습니다...\n약속 시간: 2024-5-3 14:00");
    EXPECT_EQ(n->text.find("분 전"), std::string::npos) << "no negative count of minutes";
    clock += 30.0 / 86400;
    EXPECT_FALSE(checker.tick(state));
}

TEST(AlarmRules, DialogChoiceStoresOrClearsTheAlarm) {
    dm::memo::MemoState state;
    const double now = at(2024, 5, 3, 9, 41, 27);
    // With no alarm stored, the dialog starts unchecked from now truncated to the minute: 9:41:27
    // becomes 9:41 with second 0 and lead 0.
    AlarmChoice c = initialChoice(state, now);
    EXPECT_FALSE(c.on);
    EXPECT_EQ(std::make_tuple(c.year, c.month, c.day, c.hour, c.minute, c.second, c.lead),
              std::make_tuple(2024, 5, 3, 9, 41, 0, 0));

    c.on = true;
    c.hour = 14;
    c.minute = 0;
    c.lead = leadIndex("1시간 30분 전");
    // 14:00 on the initial day with lead index 10 stores exactly kTwoPm and 10.
    ASSERT_TRUE(applyChoice(state, c));
    EXPECT_EQ(state.alarmTime, kTwoPm);
    EXPECT_EQ(state.alarmLead, 10);

    const AlarmChoice again = initialChoice(state, now);
    EXPECT_TRUE(again.on);
    EXPECT_EQ(std::make_tuple(again.hour, again.minute, again.lead), std::make_tuple(14, 0, 10));

    AlarmChoice bad = c;
    // A day that does not exist in the month is refused.
    bad.day = 31;
    bad.month = 4;
    EXPECT_FALSE(applyChoice(state, bad));
    bad = c;
    bad.lead = 12;
    EXPECT_FALSE(applyChoice(state, bad));
    EXPECT_EQ(state.alarmTime, kTwoPm) << "a refused choice stores nothing";

    // An unchecked box stores no alarm even though the other fields still hold a valid moment and
    // lead.
    c.on = false;
    ASSERT_TRUE(applyChoice(state, c));
    EXPECT_EQ(state.alarmTime, 0.0);
    EXPECT_EQ(state.alarmLead, 0);
}
