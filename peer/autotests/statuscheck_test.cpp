// SPDX-License-Identifier: MIT
// The status check without a network: a scripted driver answers the run's pings and queries,
// in order or out of it, and the statuses, the record lines and the run's end are checked.
#include "peer/statuscheck.h"

#include "peer/circular.h"

#include "platform/cp949.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

using namespace dm;
using namespace dm::peer;
using Kind = StatusCheck::Command::Kind;

namespace {

std::vector<StatusRow> rowsNamed(std::initializer_list<const char*> names) {
    std::vector<StatusRow> rows;
    int n = 0;
    for (const char* name : names) {
        StatusRow r;
        r.name = cp949::fromUtf8(name);
        r.id = "id" + std::to_string(n);
        r.address = "10.0.0." + std::to_string(++n);
        r.email = r.id + "@example.com";
        rows.push_back(r);
    }
    return rows;
}

std::vector<size_t> rowsOf(const std::vector<StatusCheck::Command>& commands, Kind kind) {
    std::vector<size_t> out;
    for (const auto& c : commands)
        if (c.kind == kind) out.push_back(c.row);
    return out;
}

bool ended(const std::vector<StatusCheck::Command>& commands) { return !rowsOf(commands, Kind::RunEnded).empty(); }

std::string utf8Status(const StatusRow& row) { return statusText(row.status); }

} // namespace

// Every way a probe can end, one row each, answered one at a time.
TEST(StatusCheck, EachOutcomeGivesItsStatusAndTime) {
    struct Case {
        int ping;
        std::optional<StatusAnswer> answer; // nullopt: no query may follow the ping
        const char* status;
        const char* time;
    } cases[] = {
        {-1, std::nullopt, "꺼져있음", "oo"},
        {3, StatusAnswer::NoAnswer, "사용안함", "3msec"},
        {0, StatusAnswer::Absent, "부재중", "0msec"},
        {12, StatusAnswer::Present, "있음", "12msec"},
        {1, StatusAnswer::ScreenSaver, "화면보호중", "1msec"},
        {250, StatusAnswer::Unknown, "알수없음", "250msec"},
        // No echo can be sent from here: that is no news of the colleague, so the query decides.
        {kPingUnavailable, StatusAnswer::Present, "있음", "oo"},
        {kPingUnavailable, StatusAnswer::NoAnswer, "사용안함", "oo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        StatusCheck check(1);
        check.setRows(rowsNamed({"갑"}));
        ASSERT_TRUE(check.startAll());
        EXPECT_EQ(check.takeCommands(), (std::vector<StatusCheck::Command>{{Kind::Ping, 0}}));
        EXPECT_EQ(utf8Status(check.rows()[0]), "-");
        check.pingDone(0, c.ping);
        std::vector<StatusCheck::Command> commands = check.takeCommands();
        if (c.answer) {
            EXPECT_EQ(commands, (std::vector<StatusCheck::Command>{{Kind::Query, 0}}));
            EXPECT_TRUE(check.running());
            check.queryDone(0, *c.answer);
            commands = check.takeCommands();
        }
        EXPECT_EQ(commands, (std::vector<StatusCheck::Command>{{Kind::RowDone, 0}, {Kind::Record, 0}, {Kind::RunEnded, 0}}));
        EXPECT_FALSE(check.running());
        EXPECT_EQ(utf8Status(check.rows()[0]), c.status);
        EXPECT_EQ(responseTimeText(check.rows()[0].status, check.rows()[0].pingMs), c.time);
    }
}

// A few probes at once; answers coming out of order still reach the record in list order, and
// a new probe starts whenever one ends.
TEST(StatusCheck, ProbesRunAFewAtOnceAndTheRecordKeepsListOrder) {
    StatusCheck check(2);
    check.setRows(rowsNamed({"a", "b", "c", "d", "e"}));
    ASSERT_TRUE(check.startAll());
    EXPECT_EQ(rowsOf(check.takeCommands(), Kind::Ping), (std::vector<size_t>{0, 1}));
    EXPECT_FALSE(check.start({0})); // one run at a time

    check.pingDone(1, -1); // row 1 ends first: not recorded before row 0
    auto commands = check.takeCommands();
    EXPECT_EQ(rowsOf(commands, Kind::RowDone), std::vector<size_t>{1});
    EXPECT_TRUE(rowsOf(commands, Kind::Record).empty());
    EXPECT_EQ(rowsOf(commands, Kind::Ping), std::vector<size_t>{2});
    EXPECT_EQ(check.currentRow(), 0u);

    check.pingDone(0, 5);
    EXPECT_EQ(rowsOf(check.takeCommands(), Kind::Query), std::vector<size_t>{0});
    check.queryDone(0, StatusAnswer::Present);
    commands = check.takeCommands();
    EXPECT_EQ(rowsOf(commands, Kind::Record), (std::vector<size_t>{0, 1}));
    EXPECT_EQ(rowsOf(commands, Kind::Ping), std::vector<size_t>{3});

    std::vector<size_t> recorded;
    for (size_t row : {3, 2, 4}) {
        check.pingDone(row, -1);
        for (size_t r : rowsOf(check.takeCommands(), Kind::Record)) recorded.push_back(r);
        check.pingDone(4, -1); // early for row 4 until it was launched: ignored
    }
    EXPECT_EQ(recorded, (std::vector<size_t>{2, 3, 4}));
    EXPECT_FALSE(check.running());
}

// "선택 확인": only the chosen rows, in list order; every other row shows "-" again.
TEST(StatusCheck, ASelectedRunProbesExactlyTheChosenRows) {
    StatusCheck check(4);
    check.setRows(rowsNamed({"a", "b", "c", "d"}));
    check.startAll();
    for (size_t r = 0; r < 4; ++r) check.pingDone(r, -1);
    check.takeCommands();
    ASSERT_EQ(utf8Status(check.rows()[2]), "꺼져있음");

    ASSERT_TRUE(check.start({3, 1, 1, 17}));
    EXPECT_EQ(rowsOf(check.takeCommands(), Kind::Ping), (std::vector<size_t>{1, 3}));
    for (const StatusRow& row : check.rows()) EXPECT_EQ(utf8Status(row), "-");
    EXPECT_EQ(responseTimeText(check.rows()[2].status, check.rows()[2].pingMs), "");

    // Nothing chosen: the run ends as it starts.
    check.stop();
    check.takeCommands();
    ASSERT_TRUE(check.start({}));
    EXPECT_EQ(check.takeCommands(), (std::vector<StatusCheck::Command>{{Kind::RunEnded, 0}}));
}

// "취소" ends the run at once: probes under way are dropped and keep "-", what finished behind
// them is still recorded, rows not reached stay "-", and late answers change nothing.
TEST(StatusCheck, StopDropsTheProbesUnderWayAndIgnoresLateAnswers) {
    StatusCheck check(3);
    check.setRows(rowsNamed({"a", "b", "c", "d", "e"}));
    check.startAll();
    check.pingDone(0, 4); // row 0 now waits for its query
    check.pingDone(1, 4);
    check.queryDone(1, StatusAnswer::Absent);
    check.takeCommands();

    check.stop();
    const auto commands = check.takeCommands();
    EXPECT_EQ(rowsOf(commands, Kind::Drop), (std::vector<size_t>{0, 2, 3})); // row 3 took row 1's place
    EXPECT_EQ(rowsOf(commands, Kind::Record), std::vector<size_t>{1});
    EXPECT_TRUE(ended(commands));
    EXPECT_FALSE(check.running());
    EXPECT_EQ(check.currentRow(), check.rows().size());

    check.queryDone(0, StatusAnswer::Present);
    check.pingDone(2, 1);
    check.pingDone(4, 1);
    EXPECT_TRUE(check.takeCommands().empty());
    const char* expected[] = {"-", "부재중", "-", "-", "-"};
    for (size_t r = 0; r < 5; ++r) EXPECT_EQ(utf8Status(check.rows()[r]), expected[r]) << r;
    EXPECT_EQ(responseTimeText(check.rows()[0].status, check.rows()[0].pingMs), "");
}

TEST(StatusCheck, RowsAreRemovedOnlyBetweenRuns) {
    StatusCheck check(1);
    check.setRows(rowsNamed({"a", "b", "c", "d"}));
    check.startAll();
    check.removeRows({0});
    EXPECT_EQ(check.rows().size(), 4u);
    check.stop();
    check.takeCommands();
    check.removeRows({3, 1, 1, 42});
    ASSERT_EQ(check.rows().size(), 2u);
    EXPECT_EQ(check.rows()[0].name, "a");
    EXPECT_EQ(check.rows()[1].name, "c");
    // A new run over the remaining rows uses the new indexes.
    check.startAll();
    EXPECT_EQ(rowsOf(check.takeCommands(), Kind::Ping), (std::vector<size_t>{0}));
    check.pingDone(0, -1);
    EXPECT_EQ(rowsOf(check.takeCommands(), Kind::Ping), (std::vector<size_t>{1}));
}

// The record file's bytes: CP949 with CRLF line ends, as Windows desktops write it.
TEST(StatusCheck, RecordHeaderAndLineBytes) {
    const std::string header = statusRecordHeader("2026-12-13 오후 3:04:05");
    const std::string expected = "\r\n\r\n" + std::string(84, '=') + "\r\n" +
                                 "\xBC\xF6\xBD\xC5\xC0\xCE \xBB\xF3\xC5\xC2 \xC8\xAE\xC0\xCE \xB1\xE2\xB7\xCF\r\n" +
                                 "\xC0\xCF\xBD\xC3 : 2026-12-13 \xBF\xC0\xC8\xC4 3:04:05\r\n" +
                                 "\xC0\xCC\xB8\xA7,\xBB\xF3\xC5\xC2,ID,IP \xC1\xD6\xBC\xD2,EMail,\xB9\xDD\xC0\xC0\xBD\xC3\xB0\xA3\r\n";
    EXPECT_EQ(header, expected);

    StatusRow row;
    row.name = "\x8C" "c"; // 똠: a trail byte that is an ASCII letter stays as it is
    row.id = "kim";
    row.address = "192.168.0.7";
    row.email = "kim@example.com";
    row.status = PeerStatus::Present;
    row.pingMs = 3;
    EXPECT_EQ(statusRecordLine(row), "\x8C" "c, \xC0\xD6\xC0\xBD, kim, 192.168.0.7, kim@example.com, 3msec\r\n");
    row.status = PeerStatus::SwitchedOff;
    row.pingMs = -1;
    EXPECT_EQ(statusRecordLine(row),
              "\x8C" "c, \xB2\xA8\xC1\xAE\xC0\xD6\xC0\xBD, kim, 192.168.0.7, kim@example.com, oo\r\n");
}

// The circular's status table lives in the same library: both kinds of row, in one program,
// keep their own layout (a shared name made one of them read and free the other's memory).
TEST(StatusCheck, LivesBesideTheCircularStatusTable) {
    Route route;
    for (int i = 2; i < 7; ++i)
        route.push_back({memo::kReceiptReceived, "10.0.0." + std::to_string(i), "id", cp949::fromUtf8("사람")});
    const auto circularRows = statusRows(route);
    ASSERT_EQ(circularRows.size(), 5u);
    EXPECT_EQ(circularRows[4].target, "사람(10.0.0.6)");

    StatusCheck check;
    check.setRows(rowsNamed({"a", "b", "c", "d", "e", "f"}));
    ASSERT_TRUE(check.startAll());
    EXPECT_EQ(check.rows()[5].address, "10.0.0.6");
    check.stop();
    check.setRows(rowsNamed({"g"}));
    EXPECT_EQ(check.rows().size(), 1u);
}
