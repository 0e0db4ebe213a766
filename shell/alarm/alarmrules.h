// SPDX-License-Identifier: MIT
// Memo alarms without a display: the lead times, the 30-second check that decides when an
// alarm fires and what its notice says, and what the "알람 설정" dialog's answer does to the
// memo's state record (alarmTime, alarmLead). The memo window's alarm adapts this to a timer and
// dialogs; the clock is passed in, so nothing here waits or reads the time by itself.
#pragma once

#include "memo/records.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace dm::alarm {

struct LeadTime {
    int minutes;
    const char* label; // as listed under "미리 알림"
};
// Index = the stored alarmLead.
inline constexpr std::array<LeadTime, 12> kLeadTimes = {{
    {0, "정시"}, {5, "5분 전"}, {10, "10분 전"}, {15, "15분 전"}, {20, "20분 전"}, {30, "30분 전"},
    {40, "40분 전"}, {45, "45분 전"}, {50, "50분 전"}, {60, "1시간 전"}, {90, "1시간 30분 전"}, {120, "2시간 전"},
}};
// Minutes of a stored lead index; nullopt outside the table (such an alarm never fires).
std::optional<int> leadMinutes(int32_t index);

inline constexpr int kCheckIntervalMs = 30000; // each memo with an alarm checks every 30 seconds
inline constexpr int kSoundMs = 15000;         // the alarm sound loops this long
// An alarm that fires this long or more after its time was missed (the program was not running,
// or the machine slept) and says so.
inline constexpr int kLateSeconds = 60;

inline constexpr const char* kNoticeTitle = "알람";
inline constexpr const char* kOnTimeText = "약속 시간이 되었습니다...";

struct AlarmNotice {
    std::string text;          // UTF-8
    long long remainingSeconds; // alarm time minus now, whole seconds (negative once past)
    bool late = false;
};

// The check of one tick. Nothing when there is no alarm (0.0), the lead index is outside the
// table, the time is no real date after 1899-12-31, or the alarm is further away than its lead.
// Otherwise the notice: "약속 시간 %d분 전입니다..." with the whole minutes left (fractions
// dropped) for a lead, "약속 시간이 되었습니다..." for "정시" or an alarm that has just come, and
// for an alarm missed by a minute or more "약속 시간이 지났습니다..." with its time.
std::optional<AlarmNotice> checkAlarm(double alarmTime, int32_t alarmLead, double now);

// The checker a memo's alarm timer runs: the rules above on the memo's state record, with the
// clock given at construction (local time as an OLE date).
class AlarmChecker {
public:
    using Clock = std::function<double()>;
    explicit AlarmChecker(Clock clock);
    void setClock(Clock clock) { m_clock = std::move(clock); }
    double now() const { return m_clock(); }

    // The timer runs while the memo has an alarm.
    static bool armed(const memo::MemoState& state) { return state.alarmTime != 0.0; }
    // One tick: when the alarm is due, clears it (alarmTime 0) and returns the notice.
    std::optional<AlarmNotice> tick(memo::MemoState& state) const;

private:
    Clock m_clock;
};

// ---- The "알람 설정" dialog ----------------------------------------------------------------
struct AlarmChoice {
    bool on = false;
    int year = 0, month = 0, day = 0; // solar
    int hour = 0, minute = 0, second = 0;
    int lead = 0; // index into kLeadTimes
};

// What the dialog starts from: the memo's alarm, or (unchecked) `now` to the minute with lead 0.
AlarmChoice initialChoice(const memo::MemoState& state, double now);
// OK: a checked box stores the chosen moment and lead, an unchecked one no alarm (0.0 and lead 0).
// False (nothing stored) when the chosen day or time does not exist or the lead is not listed.
bool applyChoice(memo::MemoState& state, const AlarmChoice& choice);

// The dialog's notes.
inline constexpr const char* kSetTitle = "알람 설정";
inline constexpr const char* kCheckText = "알람을 다음 시간으로 설정합니다. ";
inline constexpr const char* kLeadListLabel = "미리 알림";
inline constexpr const char* kSoundButtonText = "소리 변경...";
inline constexpr const char* kNotes[] = {"* 알람이 뜬 후 알람은 꺼집니다. ", "* 알람 시간은 ±30초의 편차를 갖습니다. ",
                                         "* 알람 소리는 15초간 냅니다."};

} // namespace dm::alarm
