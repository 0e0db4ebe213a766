// SPDX-License-Identifier: MIT
// The Today item's rules without a display: which files count as memos, the line it shows, and
// when it counts again. The item finds the memo folder itself and never reads a memo file.
#pragma once

#include <functional>
#include <string>

namespace dm::today {

// The memo folder, a device path: pocketmemo's installation folder + "\DeskTop\".
std::u16string memoFolder();
// The entries of the memo folder matching "VM*.VMC" that are not folders or hidden and whose
// third letter is "T" or "D" in either case (text memos and drawings).
int countMemos();

// The item's line: "메모 확인 중..." before the first count (-1), "메모 없음" for none, else
// "%d개의 메모 있음".
std::string countText(int count);

// When the item counts. The Today screen asks (query) every few seconds; the first answer after
// the item is made or its cache is cleared reports the height. A count is taken at the first
// query after every "deskmemoCountChanged" (countChanged) and otherwise at every fifth query.
class RefreshState {
public:
    static constexpr int kItemHeight = 22;
    static constexpr int kQueriesPerCount = 5;

    struct Answer {
        bool refresh = false;    // the Today screen lays out and redraws the item
        bool invalidate = false; // the item and the screen are redrawn: the line changed
    };

    int count() const { return m_count; }
    void countChanged() { m_recount = true; }
    void clearCache() { m_heightReported = false; }
    // One query; `counter` is called when a count is due. `height` receives the height when it
    // is reported.
    Answer query(const std::function<int()>& counter, int& height);

private:
    int m_count = -1;
    bool m_recount = true;
    bool m_heightReported = false;
    int m_countdown = 0;
};

} // namespace dm::today
