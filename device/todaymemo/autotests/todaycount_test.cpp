// SPDX-License-Identifier: MIT
// The Today item's count, its line and when it counts.
#include "device/todaymemo/todaycount.h"
#include "platform/atomicfile.h"
#include "platform/cp949.h"
#include "platform/device/deviceroot.h"
#include "testsupport/devicetestroot.h"

#include <gtest/gtest.h>

namespace {
using namespace dm::today;
namespace fs = std::filesystem;

// Writes a one-byte file into the test device's memo folder, the UTF-8 name turned into UTF-16 on
// the way to a host path. An ASSERT here ends only this helper, not the calling test.
void touch(const std::string& name) {
    ASSERT_TRUE(dm::writeFileAtomically(dm::device::hostPath(memoFolder() + dm::cp949::utf8ToUtf16(name)), "x"));
}

TEST(TodayCount, CountsTextMemosAndDrawingsOnly) {
    dm::test::DeviceTestRoot root;
    // Counting before the folder exists gives 0 rather than failing.
    EXPECT_EQ(countMemos(), 0) << "no folder yet";
    fs::create_directories(dm::device::hostPath(memoFolder()));
    EXPECT_EQ(countMemos(), 0);
    touch("VMT1A2B.VMC");
    touch("VMD0001.VMC");
    EXPECT_EQ(countMemos(), 2);
    touch("VMX0001.VMC");        // neither a text memo nor a drawing
    touch(".VMT0002.VMC");       // hidden
    touch("VMT0003.VMC.~vm");    // an incoming transfer
    touch("vmt0004.vmc");        // names ignore case on the handheld
    fs::create_directory(dm::device::hostPath(memoFolder() + u"VMD0005.VMC"));
    // Of the seven entries only VMT1A2B.VMC, VMD0001.VMC and the lower-case vmt0004.vmc count; the
    // third letter X, the leading dot, the extra suffix and the folder each rule one out.
    EXPECT_EQ(countMemos(), 3);
}

TEST(TodayCount, MemoFolderFollowsTheInstallation) {
    dm::test::DeviceTestRoot root;
    // With no installation path in the registry the folder falls back to the default under Program
    // Files.
    EXPECT_EQ(memoFolder(), u"\\Program Files\\pocketmemo\\DeskTop\\");
    ASSERT_TRUE(dm::device::registry().setString(dm::reg::Hive::LocalMachine, "Software\\Vantrel\\pocketmemo", "Path", "\\메모"));
    EXPECT_EQ(memoFolder(), u"\\메모\\DeskTop\\");
}

TEST(TodayCount, Lines) {
    EXPECT_EQ(countText(-1), "메모 확인 중...");
    EXPECT_EQ(countText(0), "메모 없음");
    EXPECT_EQ(countText(2), "2개의 메모 있음");
}

TEST(TodayRefresh, HeightFirstThenCountsOnNoticeAndEveryFifthQuery) {
    RefreshState state;
    int memos = 0, counts = 0, height = 0;
    auto counter = [&] {
        ++counts;
        return memos;
    };
    EXPECT_EQ(state.count(), -1) << "checking memos until the first count";

    // The first query only reports the height: refresh is set, height becomes 22 and the counter
    // is not called.
    RefreshState::Answer a = state.query(counter, height);
    EXPECT_TRUE(a.refresh);
    EXPECT_EQ(height, 22);
    EXPECT_EQ(counts, 0);
    EXPECT_EQ(state.count(), -1);

    // The second query counts at once and invalidates, because the count moves from -1 to 0.
    a = state.query(counter, height);
    EXPECT_FALSE(a.refresh);
    EXPECT_TRUE(a.invalidate) << "the first count is always shown";
    EXPECT_EQ(state.count(), 0);

    memos = 2;
    // After a count the countdown is 5; these four queries see 5, 4, 3 and 2 and return without
    // counting, and the fifth sees 1.
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(state.query(counter, height).invalidate);
    EXPECT_EQ(counts, 1) << "no count between the fifth queries";
    EXPECT_TRUE(state.query(counter, height).invalidate) << "the fifth query counts and sees the change";
    EXPECT_EQ(state.count(), 2);
    EXPECT_EQ(counts, 2);

    state.countChanged(); // pocketmemo saved or deleted a memo
    memos = 1;
    EXPECT_TRUE(state.query(counter, height).invalidate);
    EXPECT_EQ(state.count(), 1);
    EXPECT_EQ(counts, 3);

    state.countChanged();
    EXPECT_TRUE(state.query(counter, height).invalidate) << "redrawn after a notice even when the number stayed";

    // Clearing the cache makes the next query report the height again and resets the countdown, so
    // the query after it counts once more and the next count comes five queries later.
    state.clearCache();
    height = 0;
    EXPECT_TRUE(state.query(counter, height).refresh);
    EXPECT_EQ(height, 22);
    const int before = counts;
    state.query(counter, height);
    EXPECT_EQ(counts, before + 1) << "counting goes on after the cache was cleared";
    for (int i = 0; i < 5; ++i) state.query(counter, height);
    EXPECT_EQ(counts, before + 2);
}

} // namespace
