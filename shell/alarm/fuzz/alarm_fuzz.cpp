// SPDX-License-Identifier: MIT
// The alarm fields come from memo files written anywhere: any alarm time, lead index and clock
// must give either no notice or a sane one, without undefined arithmetic.
#include "shell/alarm/alarmrules.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Records of 20 bytes: alarm time, lead, now.
    for (size_t at = 0; at + 20 <= size; at += 20) {
        double alarmTime = 0, now = 0;
        int32_t lead = 0;
        std::memcpy(&alarmTime, data + at, 8);
        std::memcpy(&lead, data + at + 8, 4);
        std::memcpy(&now, data + at + 12, 8);
        dm::memo::MemoState state;
        state.alarmTime = alarmTime;
        state.alarmLead = lead;
        dm::alarm::AlarmChecker checker([now] { return now; });
        if (std::optional<dm::alarm::AlarmNotice> n = checker.tick(state)) {
            if (n->text.empty() || state.alarmTime != 0.0) std::abort();
            if (n->remainingSeconds > 120 * 60) std::abort();
            if (checker.tick(state)) std::abort();
        }
        (void)dm::alarm::initialChoice(state, now);
    }
    return 0;
}
