// SPDX-License-Identifier: MIT
#include "peer/statuscheck.h"

#include "platform/cp949.h"

#include <algorithm>
#include <cstdio>

namespace dm::peer {
namespace {
// Marks a row that has no entry in the current run's order.
constexpr size_t npos = size_t(-1);
}

const char* statusText(PeerStatus status) {
    switch (status) {
    case PeerStatus::NotProbed: return "-";
    case PeerStatus::SwitchedOff: return "꺼져있음";
    case PeerStatus::NotRunning: return "사용안함";
    case PeerStatus::Absent: return "부재중";
    case PeerStatus::Present: return "있음";
    case PeerStatus::ScreenSaver: return "화면보호중";
    case PeerStatus::Unknown: return "알수없음";
    }
    // Reached only for a value outside the enumerators.
    return "-";
}

PeerStatus statusOf(StatusAnswer answer) {
    switch (answer) {
    case StatusAnswer::Absent: return PeerStatus::Absent;
    case StatusAnswer::Present: return PeerStatus::Present;
    case StatusAnswer::ScreenSaver: return PeerStatus::ScreenSaver;
    case StatusAnswer::Unknown: return PeerStatus::Unknown;
    // Pending is filtered out by queryDone before this, so only NoAnswer lands here in a run.
    case StatusAnswer::Pending:
    case StatusAnswer::NoAnswer: break;
    }
    return PeerStatus::NotRunning;
}

// For example, 12 gives "12msec", -1 gives "oo", and a NotProbed row gives an empty text whatever
// its ping.
std::string responseTimeText(PeerStatus status, int pingMs) {
    if (status == PeerStatus::NotProbed) return {};
    if (pingMs < 0) return "oo";
    char text[24];
    std::snprintf(text, sizeof text, "%dmsec", pingMs);
    return text;
}

std::string statusRecordHeader(std::string_view dateTimeUtf8) {
    std::string text = "\r\n\r\n";
    text.append(84, '=');
    text += "\r\n수신인 상태 확인 기록\r\n일시 : ";
    text += dateTimeUtf8;
    text += "\r\n이름,상태,ID,IP 주소,EMail,반응시간\r\n";
    // The header is assembled in UTF-8 and converted to CP949 as a whole.
    return cp949::fromUtf8(text);
}

std::string statusRecordLine(const StatusRow& row) {
    // The row's fields are already CP949, so only the status text is converted. Each field is
    // followed by ", " and the time comes last.
    const std::string status = cp949::fromUtf8(statusText(row.status));
    std::string line;
    for (const std::string* field : {&row.name, &status, &row.id, &row.address, &row.email}) {
        line += *field;
        line += ", ";
    }
    line += responseTimeText(row.status, row.pingMs);
    line += "\r\n";
    return line;
}

// A width of 0 becomes 1; otherwise launch() could never start a probe and a non-empty run would
// not end.
StatusCheck::StatusCheck(size_t probesAtOnce) : m_width(std::max<size_t>(probesAtOnce, 1)) {}

void StatusCheck::setRows(std::vector<StatusRow> rows) {
    if (m_running) return;
    m_rows = std::move(rows);
    m_order.clear();
    m_probe.clear();
    // Every row maps to npos, so answers for any row are ignored until the next start.
    m_entryOfRow.assign(m_rows.size(), npos);
}

void StatusCheck::removeRows(std::vector<size_t> indexes) {
    if (m_running) return;
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    // Erasing from the highest index down keeps the lower indexes valid. Duplicates are removed
    // first so no index erases two rows.
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it)
        if (*it < m_rows.size()) m_rows.erase(m_rows.begin() + std::ptrdiff_t(*it));
    // Passing the rows back through setRows resets the run bookkeeping for the new numbering.
    setRows(std::move(m_rows));
}

bool StatusCheck::startAll() {
    std::vector<size_t> all(m_rows.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = i;
    return start(std::move(all));
}

// For example, {3, 1, 3, 9} over five rows becomes {1, 3}. All rows, not just these, go back to
// "-".
bool StatusCheck::start(std::vector<size_t> rows) {
    if (m_running) return false;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [this](size_t r) { return r >= m_rows.size(); }),
               rows.end());
    for (StatusRow& row : m_rows) {
        row.status = PeerStatus::NotProbed;
        row.pingMs = -1;
    }
    m_order = std::move(rows);
    m_probe.assign(m_order.size(), Probe::Waiting);
    m_entryOfRow.assign(m_rows.size(), npos);
    for (size_t e = 0; e < m_order.size(); ++e) m_entryOfRow[m_order[e]] = e;
    m_nextToLaunch = m_nextToRecord = m_underWay = 0;
    m_running = true;
    launch();
    // An empty selection ends at once with a single RunEnded.
    endIfDone();
    return true;
}

void StatusCheck::launch() {
    // At most m_width entries are pinging or querying at once; entries launch in run order.
    while (m_running && m_underWay < m_width && m_nextToLaunch < m_order.size()) {
        m_probe[m_nextToLaunch] = Probe::Pinging;
        ++m_underWay;
        m_commands.push_back({Command::Kind::Ping, m_order[m_nextToLaunch++]});
    }
}

bool StatusCheck::entryIn(size_t row, Probe expected, size_t& entry) const {
    // False for a late answer: not running, a row outside the run, or an entry already past
    // `expected` (for example dropped by stop).
    if (!m_running || row >= m_entryOfRow.size() || m_entryOfRow[row] == npos) return false;
    entry = m_entryOfRow[row];
    return m_probe[entry] == expected;
}

void StatusCheck::pingDone(size_t row, int pingMs) {
    size_t entry = 0;
    if (!entryIn(row, Probe::Pinging, entry)) return;
    m_rows[row].pingMs = pingMs < 0 ? -1 : pingMs;
    // kPingUnavailable (-2) stores -1 for the "oo" time but still lets the status query go ahead.
    // Any other negative means switched off, with no query.
    if (pingMs < 0 && pingMs != kPingUnavailable) return finishRow(row, PeerStatus::SwitchedOff);
    m_probe[entry] = Probe::Querying;
    m_commands.push_back({Command::Kind::Query, row});
}

void StatusCheck::queryDone(size_t row, StatusAnswer answer) {
    size_t entry = 0;
    // A Pending answer leaves the row Querying, waiting for its final answer.
    if (!entryIn(row, Probe::Querying, entry) || answer == StatusAnswer::Pending) return;
    finishRow(row, statusOf(answer));
}

// Commands come in this order: RowDone, then any Records now due, then new Pings, then possibly
// RunEnded.
void StatusCheck::finishRow(size_t row, PeerStatus status) {
    m_rows[row].status = status;
    m_probe[m_entryOfRow[row]] = Probe::Done;
    --m_underWay;
    m_commands.push_back({Command::Kind::RowDone, row});
    recordFinished(false);
    launch();
    endIfDone();
}

// Records go out in run order. If entry 1 finishes before entry 0, nothing is recorded until entry
// 0 is done, then both. With skipDropped, dropped and never-launched entries are passed over
// instead of stopping the scan.
void StatusCheck::recordFinished(bool skipDropped) {
    while (m_nextToRecord < m_order.size()) {
        const Probe p = m_probe[m_nextToRecord];
        if (p == Probe::Done)
            m_commands.push_back({Command::Kind::Record, m_order[m_nextToRecord]});
        else if (!(skipDropped && (p == Probe::Dropped || p == Probe::Waiting)))
            break;
        ++m_nextToRecord;
    }
}

void StatusCheck::endIfDone() {
    // The run ends only when nothing is under way and every entry has been launched.
    if (!m_running || m_underWay > 0 || m_nextToLaunch < m_order.size()) return;
    m_running = false;
    m_commands.push_back({Command::Kind::RunEnded, 0});
}

void StatusCheck::stop() {
    if (!m_running) return;
    // Only probes under way get a Drop; waiting entries never launch, because m_nextToLaunch jumps
    // to the end below.
    for (size_t e = 0; e < m_order.size(); ++e) {
        if (m_probe[e] != Probe::Pinging && m_probe[e] != Probe::Querying) continue;
        m_probe[e] = Probe::Dropped;
        m_rows[m_order[e]].pingMs = -1; // the row keeps "-"
        m_commands.push_back({Command::Kind::Drop, m_order[e]});
    }
    // What finished behind a dropped probe still goes into the record.
    recordFinished(true);
    m_underWay = 0;
    m_nextToLaunch = m_order.size();
    // With nothing under way and nothing left to launch, this always emits RunEnded.
    endIfDone();
}

size_t StatusCheck::currentRow() const {
    // This is the first entry still pinging or querying in run order; finished entries after it do
    // not count.
    if (m_running)
        for (size_t e = 0; e < m_order.size(); ++e)
            if (m_probe[e] == Probe::Pinging || m_probe[e] == Probe::Querying) return m_order[e];
    return m_rows.size();
}

// Hands over the queued commands and leaves the queue empty, so each command is delivered once.
std::vector<StatusCheck::Command> StatusCheck::takeCommands() { return std::exchange(m_commands, {}); }

} // namespace dm::peer
