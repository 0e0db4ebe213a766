// SPDX-License-Identifier: MIT
// A circular's route as a memo head brings it (RecipientState records straight from the wire)
// and receipts as the listener hands them over (any code, any address bytes): applying them,
// choosing the next hop and the status rows never step outside the route, the state bits keep
// their rules, and a receipt changes at most the one record of exactly its address.
#include "peer/circular.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace dm;
using namespace dm::peer;

namespace {

constexpr uint8_t kVisited = memo::kReceiptReceived | memo::kReceiptPassedOn;
constexpr uint8_t kMissed = memo::kReceiptAbsent | memo::kReceiptFailed;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte: how many records; then the records; what is left are receipts, each a code
    // byte, a length byte and that many address bytes (as far as they are there).
    if (size == 0) return 0;
    const size_t wanted = data[0];
    size_t at = 1;
    Route route;
    while (route.size() < wanted && size - at >= memo::kRecipientStateSize) {
        route.push_back(memo::decodeRecipientState(data + at));
        at += memo::kRecipientStateSize;
    }
    const std::string own = route.empty() ? std::string("10.0.0.1") : route.back().address;
    const std::string originator = route.empty() ? std::string() : route.front().address;
    // What no receipt may change, kept once; the states, before each receipt (copying the whole
    // route per receipt made a large input take a second).
    std::vector<std::string> addresses;
    for (const auto& r : route) addresses.push_back(r.address);
    std::vector<uint8_t> before(route.size());

    while (at < size) {
        const uint32_t code = 20 + data[at++] % 8;
        size_t length = 0;
        if (at < size) {
            length = data[at++];
            length = std::min(length, size - at);
        }
        const std::string address(reinterpret_cast<const char*>(data) + at, length);
        at += length;

        for (size_t i = 0; i < route.size(); ++i) before[i] = route[i].state;
        const ReceiptEffect effect = applyReceipt(route, code, address);
        if (route.size() != addresses.size()) std::abort();
        size_t changed = 0;
        for (size_t i = 0; i < route.size(); ++i) {
            const uint8_t s = route[i].state;
            if (route[i].address != addresses[i]) std::abort();
            if (s != before[i]) {
                ++changed;
                if (route[i].address != address) std::abort();
            }
            // A receipt's bit never leaves a record both visited and missed unless it was so.
            if (s != before[i] && (s & kVisited) && (s & kMissed)) std::abort();
        }
        if (changed > 1 || (effect != ReceiptEffect::Applied && changed != 0)) std::abort();

        const NextHop hop = nextHop(route, originator, own);
        if (hop.kind == NextHop::Kind::Station && hop.index >= route.size()) std::abort();
        if (hop.kind != NextHop::Kind::None && !hopRecipient(route, {originator, "", "", ""}, hop)) std::abort();
    }
    if (statusRows(route).size() != route.size()) std::abort();
    Route reset = route;
    resetMissed(reset, own);
    for (size_t i = 0; i < reset.size(); ++i)
        if ((reset[i].state & kMissed) && reset[i].address != own) std::abort();
    return 0;
}
