// SPDX-License-Identifier: MIT
// The status check against whatever comes back: the first bytes a desktop answers a status query
// with (any slicing), and a run driven by events in any order, late, repeated or for rows that
// do not wait for them. Checks what the window relies on: no more probes at once than allowed,
// each row recorded at most once and in list order, a query only after a ping that answered,
// and every run ending once its probes are answered or stopped.
#include "peer/statuscheck.h"
#include "peer/wire.h"

#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

using namespace dm::peer;
using Kind = StatusCheck::Command::Kind;

namespace {

void answerQuery(std::string_view input, size_t slice) {
    StatusQuery query;
    query.start();
    if (query.takeOutput() != encodeCode(Code::StatusQuery)) std::abort();
    for (size_t at = 0; at < input.size() && !query.finished(); at += slice) query.receive(input.substr(at, slice));
    query.connectionLost();
    if (!query.finished()) std::abort();
    const bool fourBytes = input.size() >= 4;
    if (fourBytes != (query.answer() != StatusAnswer::NoAnswer)) std::abort();
}

struct Watch {
    explicit Watch(size_t w) : width(w) {}
    size_t width;
    std::set<size_t> pinging, querying, recorded;
    size_t lastRecorded = 0;
    bool anyRecorded = false;
    bool ended = false;

    void take(StatusCheck& check) {
        for (const StatusCheck::Command& c : check.takeCommands()) {
            if (c.kind != Kind::RunEnded && c.row >= check.rows().size()) std::abort();
            switch (c.kind) {
            case Kind::Ping:
                if (!pinging.insert(c.row).second) std::abort();
                break;
            case Kind::Query:
                if (!pinging.erase(c.row) || !querying.insert(c.row).second) std::abort();
                break;
            case Kind::Drop:
            case Kind::RowDone:
                if (!pinging.erase(c.row) && !querying.erase(c.row)) std::abort();
                break;
            case Kind::Record:
                if (!recorded.insert(c.row).second || (anyRecorded && c.row <= lastRecorded)) std::abort();
                if (check.rows()[c.row].status == PeerStatus::NotProbed) std::abort();
                lastRecorded = c.row;
                anyRecorded = true;
                break;
            case Kind::RunEnded:
                if (!pinging.empty() || !querying.empty()) std::abort();
                ended = true;
                break;
            }
            if (pinging.size() + querying.size() > width) std::abort();
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);
    answerQuery(input.substr(0, 64), size_t(data[0] % 7) + 1);

    // The run: byte 0 gives the width, byte 1 the number of rows; then events of three bytes
    // (what, which row, a value).
    const size_t width = size_t(data[0] % 6) + 1, rowCount = size_t(data[1] % 40);
    StatusCheck check(width);
    check.setRows(std::vector<StatusRow>(rowCount));
    Watch watch(width);
    check.startAll();
    watch.take(check);
    for (size_t at = 0; at + 3 <= input.size(); at += 3) {
        const uint8_t what = uint8_t(input[at]), value = uint8_t(input[at + 2]);
        const size_t row = uint8_t(input[at + 1]) % (rowCount + 2); // now and then a row that is not there
        switch (what % 8) {
        case 0: case 1: case 2: check.pingDone(row, int(value) - 64); break;
        case 3: case 4: case 5: check.queryDone(row, StatusAnswer(value % 6)); break;
        case 6:
            if (value % 4 == 0) check.stop();
            break;
        case 7: {
            if (check.running()) break;
            watch = Watch(width);
            std::vector<size_t> rows;
            for (size_t r = 0; r < rowCount; ++r)
                if ((r + value) % 3 == 0) rows.push_back(r);
            check.start(rows);
            break;
        }
        }
        watch.take(check);
        if (!check.running() && !watch.ended) std::abort();
    }
    check.stop();
    watch.take(check);
    if (check.running() || !watch.ended) std::abort();
    return 0;
}
