// SPDX-License-Identifier: MIT
#include "peer/circular.h"

#include "peer/addressing.h"
#include "platform/asciicase.h"

#include <algorithm>

namespace dm::peer {
namespace {

// Each mark clears the opposite group, so a record is never both visited and missed.
constexpr uint8_t kVisitedBits = memo::kReceiptReceived | memo::kReceiptPassedOn;
constexpr uint8_t kMissedBits = memo::kReceiptAbsent | memo::kReceiptFailed;

} // namespace

// For example, with state 0x3 (received and passed on) and bit 0x8 (failed), 0x3 is cleared and
// 0x8 is returned. A bit in neither group is just added.
uint8_t markedState(uint8_t state, uint8_t bit) {
    if (bit & kVisitedBits) state &= uint8_t(~kMissedBits);
    if (bit & kMissedBits) state &= uint8_t(~kVisitedBits);
    return uint8_t(state | bit);
}

uint8_t receiptBit(uint32_t code) {
    // Any other value, including one outside the enum, gives 0, which applyReceipt reads as "not a
    // receipt".
    switch (Code(code)) {
    case Code::CircularReceived: return memo::kReceiptReceived;
    case Code::CircularPassedOn: return memo::kReceiptPassedOn;
    case Code::CircularFailed: return memo::kReceiptFailed;
    case Code::CircularAbsent: return memo::kReceiptAbsent;
    default: return 0;
    }
}

// The match is exact, unlike nextHop's own-address test, which ignores letter case.
std::optional<size_t> recordOf(const Route& route, std::string_view address) {
    for (size_t i = 0; i < route.size(); ++i)
        if (route[i].address == address) return i;
    return std::nullopt;
}

bool markRecord(Route& route, std::string_view address, uint8_t bit) {
    const std::optional<size_t> i = recordOf(route, address);
    if (!i) return false;
    route[*i].state = markedState(route[*i].state, bit);
    return true;
}

ReceiptEffect applyReceipt(Route& route, uint32_t code, std::string_view address) {
    const uint8_t bit = receiptBit(code);
    if (!bit) return ReceiptEffect::NotAReceipt;
    return markRecord(route, address, bit) ? ReceiptEffect::Applied : ReceiptEffect::NotOnRoute;
}

// Home carries index 0 only as a filler; hopRecipient ignores it.
NextHop nextHop(const Route& route, std::string_view originatorAddress, std::string_view ownAddress) {
    // The own record is skipped by a comparison that ignores letter case. So with route [A(0),
    // me(0), B(0x1)] at a station, the next hop is A, then home once A is marked.
    const auto other = [&](size_t i) { return !equalsIgnoreCase(route[i].address, ownAddress); };
    for (size_t i = 0; i < route.size(); ++i)
        if (route[i].state == 0 && other(i)) return {NextHop::Kind::Station, i};
    if (!equalsIgnoreCase(originatorAddress, ownAddress)) return {NextHop::Kind::Home, 0};
    // Only the originator gets here and retries missed records. The states are left as they are,
    // so a missed record stays eligible until it is marked otherwise.
    for (size_t i = 0; i < route.size(); ++i)
        if ((route[i].state & kMissedBits) && other(i)) return {NextHop::Kind::Station, i};
    return {};
}

std::optional<RunRecipient> hopRecipient(const Route& route, const memo::MemoParty& originator, const NextHop& hop) {
    switch (hop.kind) {
    case NextHop::Kind::Station:
        // Guards against a hop computed for a different route.
        if (hop.index >= route.size()) return std::nullopt;
        return RunRecipient{route[hop.index].address, route[hop.index].userId, route[hop.index].name};
    case NextHop::Kind::Home: return RunRecipient{originator.address, originator.userId, originator.name};
    case NextHop::Kind::None: break;
    }
    return std::nullopt;
}

bool hasUnvisited(const Route& route, std::string_view ownAddress) {
    return std::any_of(route.begin(), route.end(), [&](const memo::RecipientState& r) {
        return r.state == 0 && !equalsIgnoreCase(r.address, ownAddress);
    });
}

std::optional<Code> hopReport(RecipientOutcome outcome, int stage) {
    switch (outcome) {
    case RecipientOutcome::Delivered:
    case RecipientOutcome::Cancelled: return std::nullopt;
    // A decline counts as absent only in stage 3; in any other stage it is reported as failed.
    case RecipientOutcome::Absent: return stage == 3 ? Code::CircularAbsent : Code::CircularFailed;
    case RecipientOutcome::NotConnected:
    case RecipientOutcome::OldVersion:
    // A station that refused the body never got the circular: without the mark the originator
    // would believe it still on its way, and the next pass would pick the same station again.
    case RecipientOutcome::Refused: return Code::CircularFailed;
    }
    // Reached only for a value outside the enum.
    return std::nullopt;
}

size_t resetMissed(Route& route, std::string_view ownAddress) {
    size_t reset = 0;
    for (memo::RecipientState& r : route)
        if (r.address != ownAddress && (r.state & kMissedBits)) {
            r.state = 0;
            ++reset;
        }
    return reset;
}

bool isCircularResult(int32_t kind, std::string_view originatorAddress, std::string_view ownAddress) {
    // Only the low byte of kind is compared. An empty own address never matches, even when the
    // originator's address is empty too.
    return uint8_t(kind & 0xFF) == memo::ReceivedCircular && !ownAddress.empty() && originatorAddress == ownAddress;
}

std::vector<RouteStatusRow> statusRows(const Route& route) {
    std::vector<RouteStatusRow> rows;
    rows.reserve(route.size());
    for (const memo::RecipientState& r : route) {
        RouteStatusRow row;
        row.target = fillIn("%s(%s)", {visibleText(r.name, true), visibleText(r.address, true)});
        row.received = (r.state & memo::kReceiptReceived) ? circulartext::kYes : circulartext::kNo;
        row.passedOn = (r.state & memo::kReceiptPassedOn) ? circulartext::kYes : circulartext::kNo;
        // If a record carries both bits, failed wins over absent; markedState does not clear one
        // for the other.
        row.state = (r.state & memo::kReceiptFailed)   ? circulartext::kStateFailed
                    : (r.state & memo::kReceiptAbsent) ? circulartext::kStateAbsent
                                                       : circulartext::kStatePresent;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string statusCaption(int32_t kind, const memo::MemoParty& originator) {
    // Only the low byte of kind decides whether this is the originator's own copy.
    if (uint8_t(kind & 0xFF) == memo::CircularMaster) return circulartext::kOwnCircular;
    return fillIn(circulartext::kOthersCircular,
                  {visibleText(originator.name, true), visibleText(originator.address, true)});
}

} // namespace dm::peer
