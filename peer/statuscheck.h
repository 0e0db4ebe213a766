// SPDX-License-Identifier: MIT
// Checking the colleagues of the address book without I/O: for each row a ping, then (when it
// answered) a status query on the memo port that has one second from the connect on; the
// status each outcome gives, the response time text, and the lines of the status record file.
// The run keeps a few probes going at once and hands its driver commands (ping this row, query
// this row, drop this row's probe); the driver answers with what happened. Events for a row
// that is not waiting for them (a late answer after a stop) change nothing.
#pragma once

#include "peer/initiator.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dm::peer {

enum class PeerStatus {
    NotProbed,   // "-"
    SwitchedOff, // "꺼져있음": no answer to the ping
    NotRunning,  // "사용안함": the ping answers, the memo port does not (or not within a second)
    Absent,      // "부재중"
    Present,     // "있음"
    ScreenSaver, // "화면보호중"
    Unknown,     // "알수없음": some other code came back
};

// The text of the "상태" column (UTF-8).
const char* statusText(PeerStatus status);
// A status query's outcome as a row status; NoAnswer (refused, broken, too late) is NotRunning.
PeerStatus statusOf(StatusAnswer answer);
// The "반응시간" column: "%dmsec" for a ping that answered, "oo" for one that did not; empty
// for a row not probed in this run.
std::string responseTimeText(PeerStatus status, int pingMs);

// How long a query may take from the start of its connect to its answer.
inline constexpr int kStatusProbeTimeoutMs = 1000;
// What a ping answers when this desktop cannot send an echo at all (no ICMP socket allowed).
// That says nothing about the colleague: the status query goes ahead, the time shows "oo".
inline constexpr int kPingUnavailable = -2;
// How many rows are probed at once.
inline constexpr size_t kStatusProbesAtOnce = 4;

// One colleague. Texts are CP949 as the address book stores them.
struct StatusRow {
    std::string name, id, address, email;
    PeerStatus status = PeerStatus::NotProbed;
    int pingMs = -1;
};

// The record file (CP949, CRLF): the block that opens a run's record, with the date and time
// given as the user reads them (UTF-8), and one line per probed row.
std::string statusRecordHeader(std::string_view dateTimeUtf8);
std::string statusRecordLine(const StatusRow& row);

class StatusCheck {
public:
    struct Command {
        enum class Kind {
            Ping,     // ping rows()[row].address; answer with pingDone()
            Query,    // connect to the address on the memo port within kStatusProbeTimeoutMs and
                      // send StatusQuery; answer with queryDone()
            Drop,     // the run stopped: end this row's probe, nothing more is expected
            RowDone,  // the row has its status
            Record,   // append this row to the record file (rows come in run order)
            RunEnded, // the buttons come back
        } kind;
        size_t row = 0;
        friend bool operator==(const Command&, const Command&) = default;
    };

    explicit StatusCheck(size_t probesAtOnce = kStatusProbesAtOnce);

    const std::vector<StatusRow>& rows() const { return m_rows; }
    // Replaces the rows (not during a run).
    void setRows(std::vector<StatusRow> rows);
    // Removes the rows at `indexes` (not during a run; bad indexes are ignored).
    void removeRows(std::vector<size_t> indexes);

    // Starts a run over `rows` (indexes, probed in list order; repeats and bad indexes are
    // dropped). Every row's status becomes "-". False while a run is active.
    bool start(std::vector<size_t> rows);
    // Starts a run over every row.
    bool startAll();
    // "취소": the probes under way are dropped (their rows keep "-") and the run ends at once.
    void stop();

    void pingDone(size_t row, int pingMs); // negative: no answer (kPingUnavailable: could not ping)
    void queryDone(size_t row, StatusAnswer answer);

    bool running() const { return m_running; }
    // The row the run is at (the first one still being probed); rows().size() when none.
    size_t currentRow() const;
    std::vector<Command> takeCommands();

private:
    enum class Probe { Waiting, Pinging, Querying, Done, Dropped };
    void launch();
    void finishRow(size_t row, PeerStatus status);
    void recordFinished(bool skipDropped);
    void endIfDone();
    // The run's entry of `row` when it is in the state `expected`.
    bool entryIn(size_t row, Probe expected, size_t& entry) const;

    size_t m_width;
    std::vector<StatusRow> m_rows;
    std::vector<size_t> m_order;  // the run's rows, in list order
    std::vector<Probe> m_probe;   // per entry of m_order
    std::vector<size_t> m_entryOfRow; // per row: its entry in m_order, or npos
    size_t m_nextToLaunch = 0;    // into m_order
    size_t m_nextToRecord = 0;    // into m_order
    size_t m_underWay = 0;
    bool m_running = false;
    std::vector<Command> m_commands;
};

} // namespace dm::peer
