// SPDX-License-Identifier: MIT
#include "device/todaymemo/todaycount.h"

#include "platform/device/deviceroot.h"
#include "platform/device/programs.h"
#include "platform/fileutil.h"

#include <cstdio>

namespace dm::today {

std::u16string memoFolder() { return device::pocketmemoFolder() + u"\\DeskTop\\"; }

int countMemos() {
    int count = 0;
    // The third character picks the kind; a name matching the pattern has at least six characters,
    // so name[2] exists.
    for (const std::string& name : listMatchingFiles(device::hostPath(memoFolder()), "VM*.VMC")) {
        const char kind = name[2];
        if (kind == 'T' || kind == 't' || kind == 'D' || kind == 'd') ++count;
    }
    return count;
}

std::string countText(int count) {
    if (count < 0) return "메모 확인 중...";
    if (count == 0) return "메모 없음";
    return std::to_string(count) + "개의 메모 있음";
}

// m_countdown holds the queries left until a count: -1 straight after the height, 5 after a count.
// A query that sees a value above 1 with no notice pending only decrements it; one that sees 1 or
// less, or has a notice pending, calls `counter`, resets it to 5, and invalidates if the number
// changed or a notice was pending.
RefreshState::Answer RefreshState::query(const std::function<int()>& counter, int& height) {
    if (!m_heightReported) {
        m_heightReported = true;
        height = kItemHeight;
        m_countdown = -1;
        return {true, false};
    }
    const int c = m_countdown;
    if (c != 0) --m_countdown;
    // A countdown below zero (just reported the height) counts at once, as 1 does.
    if (!m_recount && c > 1) return {};
    const int counted = counter();
    m_countdown = kQueriesPerCount;
    Answer answer;
    if (m_recount || counted != m_count) {
        m_count = counted;
        m_recount = false;
        answer.invalidate = true;
    }
    return answer;
}

} // namespace dm::today
