// SPDX-License-Identifier: MIT
#include "shell/alarm/alarmrules.h"

#include "platform/oledate.h"

#include <cmath>
#include <cstdio>

namespace dm::alarm {
namespace {

// OLE dates count days, so a difference times this gives seconds.
constexpr double kSecondsPerDay = 86400.0;
// OLE dates the checker takes: after 1899-12-31 (where the date's fraction runs forward and
// differences are plain subtraction) and before year 10000.
constexpr double kFirstOle = 1.0, kLastOle = 2958466.0;

// NaN and infinities fail, and the range is half-open.
bool usableMoment(double ole) { return std::isfinite(ole) && ole >= kFirstOle && ole < kLastOle; }

std::string missedText(double alarmTime) {
    const ole::DateTime t = ole::toDateTime(alarmTime);
    char text[160];
    // Shows minutes only, and the seconds are dropped.
    std::snprintf(text, sizeof text, "약속 시간이 지났습니다...\n약속 시간: %d-%d-%d %02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute);
    return text;
}

// Round-trips through a day count. A day that does not exist, such as February 31, comes back as
// another date and fails the comparison.
bool realDay(int y, int m, int d) {
    if (y < 1900 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return false;
    int ry = 0, rm = 0, rd = 0;
    ole::civilFromDays(ole::daysFromCivil(y, m, d), ry, rm, rd);
    return ry == y && rm == m && rd == d;
}

} // namespace

// An index outside kLeadTimes yields no value.
std::optional<int> leadMinutes(int32_t index) {
    if (index < 0 || size_t(index) >= kLeadTimes.size()) return std::nullopt;
    return kLeadTimes[size_t(index)].minutes;
}

std::optional<AlarmNotice> checkAlarm(double alarmTime, int32_t alarmLead, double now) {
    // Zero means that no alarm is set.
    if (alarmTime == 0.0) return std::nullopt;
    const std::optional<int> lead = leadMinutes(alarmLead);
    if (!lead || !usableMoment(alarmTime) || !usableMoment(now)) return std::nullopt;
    // Whole seconds, so that a tick exactly at the lead counts the full minutes.
    const long long remaining = std::llround((alarmTime - now) * kSecondsPerDay);
    // With a 10-minute lead, 600 s left fires and 601 s waits. Past alarms always pass this test.
    if (remaining > *lead * 60LL) return std::nullopt;

    AlarmNotice notice;
    notice.remainingSeconds = remaining;
    if (remaining <= -kLateSeconds) {
        notice.late = true;
        notice.text = missedText(alarmTime);
    } else if (*lead == 0 || remaining < 0) {
        notice.text = kOnTimeText;
    } else {
        char text[80];
        // The division truncates, so 599 s left shows 9 minutes.
        std::snprintf(text, sizeof text, "약속 시간 %lld분 전입니다...", remaining / 60);
        notice.text = text;
    }
    return notice;
}

AlarmChecker::AlarmChecker(Clock clock) : m_clock(std::move(clock)) {}

std::optional<AlarmNotice> AlarmChecker::tick(memo::MemoState& state) const {
    std::optional<AlarmNotice> notice = checkAlarm(state.alarmTime, state.alarmLead, m_clock());
    // Clearing the time makes each alarm fire once, and the caller has to keep the changed state.
    if (notice) state.alarmTime = 0.0;
    return notice;
}

// Without a usable alarm, the choice is now with seconds set to zero, switched off, with lead 0.
// An unknown lead index also gives 0.
AlarmChoice initialChoice(const memo::MemoState& state, double now) {
    AlarmChoice c;
    const bool has = usableMoment(state.alarmTime);
    const ole::DateTime t = ole::toDateTime(has ? state.alarmTime : now);
    c.on = has;
    c.year = t.year;
    c.month = t.month;
    c.day = t.day;
    c.hour = t.hour;
    c.minute = t.minute;
    c.second = has ? t.second : 0;
    c.lead = has && leadMinutes(state.alarmLead) ? state.alarmLead : 0;
    return c;
}

bool applyChoice(memo::MemoState& state, const AlarmChoice& choice) {
    // Switching off clears both the time and the lead.
    if (!choice.on) {
        state.alarmTime = 0.0;
        state.alarmLead = 0;
        return true;
    }
    // On failure the state is left untouched and false is returned.
    if (!realDay(choice.year, choice.month, choice.day) || choice.hour < 0 || choice.hour > 23 || choice.minute < 0 ||
        choice.minute > 59 || choice.second < 0 || choice.second > 59 || !leadMinutes(choice.lead))
        return false;
    state.alarmTime =
        ole::fromDateTime({choice.year, choice.month, choice.day, choice.hour, choice.minute, choice.second, 0});
    state.alarmLead = choice.lead;
    return true;
}

} // namespace dm::alarm
