// SPDX-License-Identifier: MIT
// Circular rules without a network: the state bits, receipts (letter case counts), the next hop,
// what a failed hop reports, the resend to those who missed it and the status texts.
#include "peer/circular.h"

#include "platform/cp949.h"

#include <gtest/gtest.h>

using namespace dm;
using namespace dm::peer;

namespace {

// Short names for the four receipt bits of a route record's state.
constexpr uint8_t R = memo::kReceiptReceived, P = memo::kReceiptPassedOn, A = memo::kReceiptAbsent,
                  F = memo::kReceiptFailed;

Route route(std::initializer_list<uint8_t> states) {
    Route out;
    int host = 2;
    for (uint8_t s : states) {
        const std::string n = std::to_string(host++);
        out.push_back({s, "10.0.0." + n, "id" + n, cp949::fromUtf8("사람") + n});
    }
    return out;
}

std::vector<uint8_t> states(const Route& r) {
    std::vector<uint8_t> out;
    for (const auto& rec : r) out.push_back(rec.state);
    return out;
}

} // namespace

TEST(Circular, StateBitsClearTheirOpposites) {
    struct Case {
        uint8_t before, bit, after;
    };
    for (const Case c : std::vector<Case>{
             {0, R, R}, {A | F, R, R}, {R, P, R | P}, {F, P, P}, {R | P, A, A}, {R | P, F, F}, {A, F, A | F}, {F, A, A | F}}) {
        SCOPED_TRACE(testing::Message() << int(c.before) << " + " << int(c.bit));
        EXPECT_EQ(markedState(c.before, c.bit), c.after);
    }
}

TEST(Circular, ReceiptsMarkTheFirstRecordOfExactlyTheirAddress) {
    Route r = route({0, 0, 0});
    r[2].address = r[0].address; // the same address twice: the first record takes it
    EXPECT_EQ(applyReceipt(r, 22, "10.0.0.2"), ReceiptEffect::Applied);
    EXPECT_EQ(applyReceipt(r, 23, "10.0.0.2"), ReceiptEffect::Applied);
    EXPECT_EQ(applyReceipt(r, 25, "10.0.0.3"), ReceiptEffect::Applied);
    EXPECT_EQ(states(r), (std::vector<uint8_t>{R | P, A, 0}));
    EXPECT_EQ(applyReceipt(r, 24, "10.0.0.3"), ReceiptEffect::Applied);
    EXPECT_EQ(applyReceipt(r, 22, "10.0.0.3"), ReceiptEffect::Applied); // received after all
    EXPECT_EQ(states(r), (std::vector<uint8_t>{R | P, R, 0}));

    // An address that differs only in letter case, or by a trailing byte, is not on the route.
    Route named = route({0});
    named[0].address = "Host-B.office";
    const Route before = named;
    EXPECT_EQ(applyReceipt(named, 22, "host-b.office"), ReceiptEffect::NotOnRoute);
    EXPECT_EQ(applyReceipt(named, 22, "HOST-B.OFFICE"), ReceiptEffect::NotOnRoute);
    EXPECT_EQ(applyReceipt(named, 22, std::string("Host-B.office\0", 14)), ReceiptEffect::NotOnRoute);
    // A code outside the receipt set is reported as such, and none of the refused receipts changed
    // the route.
    EXPECT_EQ(applyReceipt(named, 50, "Host-B.office"), ReceiptEffect::NotAReceipt);
    EXPECT_EQ(named, before);
    EXPECT_EQ(applyReceipt(named, 22, "Host-B.office"), ReceiptEffect::Applied);
}

TEST(Circular, NextHop) {
    const std::string originator = "10.0.0.1";
    struct Case {
        const char* what;
        std::vector<uint8_t> states;
        std::string own;
        NextHop::Kind kind;
        size_t index;
    };
    // Every station here has address "x", so no record is this desktop's own. Only the states, and
    // whether own equals the originator, decide the hop.
    const std::vector<Case> cases = {
        {"a new route starts at its first station", {0, 0, 0}, originator, NextHop::Kind::Station, 0},
        {"the first unvisited, skipping absent ones", {R | P, A, 0}, "10.0.0.2", NextHop::Kind::Station, 2},
        {"nobody left: home", {R | P, R | P, R}, "10.0.0.4", NextHop::Kind::Home, 0},
        {"nobody left but an absent one: still home first", {R | P, A, R}, "10.0.0.4", NextHop::Kind::Home, 0},
        {"at the originator: the first absent or failed", {R | P, R | P, F, A}, originator, NextHop::Kind::Station, 2},
        {"at the originator with everybody visited: nowhere", {R | P, R}, originator, NextHop::Kind::None, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Route r;
        for (uint8_t s : c.states) r.push_back({s, "x", "", ""});
        const NextHop hop = nextHop(r, originator, c.own);
        EXPECT_EQ(hop.kind, c.kind);
        if (c.kind == NextHop::Kind::Station) {
            EXPECT_EQ(hop.index, c.index);
        }
    }
    // This desktop's own record is never a hop, even when it could not mark itself received.
    Route self = route({R | P, 0, 0});
    EXPECT_EQ(nextHop(self, originator, "10.0.0.3").index, 2u);
    self[2].state = R;
    EXPECT_EQ(nextHop(self, originator, "10.0.0.3").kind, NextHop::Kind::Home);
    self = route({R | P, F});
    EXPECT_EQ(nextHop(self, "10.0.0.3", "10.0.0.3").kind, NextHop::Kind::None); // the originator on its own route

    Route done = route({R | P});
    // Unlike receipts, being the originator ignores letter case: host-o counts as Host-O, so the
    // finished route goes nowhere, while host-p is a station and goes home.
    EXPECT_EQ(nextHop(done, "Host-O", "host-o").kind, NextHop::Kind::None);
    EXPECT_EQ(nextHop(done, "Host-O", "host-p").kind, NextHop::Kind::Home);

    const memo::MemoParty o{originator, "oid", "O", "o@x"};
    // Home yields the originator's address, id and name without the mail field, and a station
    // yields its own record. An index past the route, or a default hop, yields nothing.
    EXPECT_EQ(hopRecipient(done, o, {NextHop::Kind::Home, 0}), (RunRecipient{originator, "oid", "O"}));
    EXPECT_EQ(hopRecipient(done, o, {NextHop::Kind::Station, 0}),
              (RunRecipient{done[0].address, done[0].userId, done[0].name}));
    EXPECT_FALSE(hopRecipient(done, o, {NextHop::Kind::Station, 5}));
    EXPECT_FALSE(hopRecipient(done, o, {}));
}

TEST(Circular, FailedHopsReportAbsentOrFailed) {
    struct Case {
        RecipientOutcome outcome;
        int stage;
        std::optional<Code> report;
    };
    // Only an Absent outcome at stage 3, where the offer was declined, reports absence. Absent at
    // other stages, as after a time-out, and the other failures listed report failure; delivery
    // and cancel report nothing.
    for (const Case c : std::vector<Case>{
             {RecipientOutcome::Delivered, 6, std::nullopt},
             {RecipientOutcome::Cancelled, 6, std::nullopt},
             {RecipientOutcome::Absent, 3, Code::CircularAbsent}, // declined: absence mode or no room
             {RecipientOutcome::Absent, 1, Code::CircularFailed}, // no reply in time
             {RecipientOutcome::Absent, 5, Code::CircularFailed},
             {RecipientOutcome::NotConnected, 0, Code::CircularFailed},
             {RecipientOutcome::OldVersion, 4, Code::CircularFailed},
             {RecipientOutcome::Refused, 5, Code::CircularFailed},
         }) {
        SCOPED_TRACE(testing::Message() << int(c.outcome) << " at " << c.stage);
        EXPECT_EQ(hopReport(c.outcome, c.stage), c.report);
    }
}

TEST(Circular, ResendResetsTheMissedExceptThisDesktop) {
    Route r = route({R | P, A, F, R, A | F});
    r[4].address = "10.0.0.9"; // this desktop, once absent itself
    // Records 1 (A) and 2 (F) go back to 0 and are counted. Record 4 is this desktop, so its A|F
    // stays, and the received record 3 is untouched.
    EXPECT_EQ(resetMissed(r, "10.0.0.9"), 2u);
    EXPECT_EQ(states(r), (std::vector<uint8_t>{R | P, 0, 0, R, A | F}));
    // hasUnvisited looks for a state-0 record other than this desktop's own; any marked state
    // counts as visited.
    EXPECT_FALSE(hasUnvisited(route({R, A, F}), "10.0.0.9"));
    EXPECT_TRUE(hasUnvisited(r, "10.0.0.9"));
    EXPECT_FALSE(hasUnvisited(route({R, 0}), "10.0.0.3")); // only this desktop's own record is left

    // Only kind 0x103 with the two addresses equal counts as a circular's result here; 0x102, kind
    // 3 with different addresses, and empty addresses do not.
    EXPECT_TRUE(isCircularResult(0x103, "10.0.0.1", "10.0.0.1"));
    EXPECT_FALSE(isCircularResult(0x102, "10.0.0.1", "10.0.0.1")); // the originator's copy
    EXPECT_FALSE(isCircularResult(3, "10.0.0.1", "10.0.0.2"));    // a station's copy
    EXPECT_FALSE(isCircularResult(3, "", ""));
}

TEST(Circular, StatusRowsAndCaption) {
    Route r = route({R | P, R, A, F, 0, A | R});
    const std::vector<RouteStatusRow> rows = statusRows(r);
    ASSERT_EQ(rows.size(), 6u);
    // Each row is name(address); received comes from R and passed on from P. The state cell is 부재중
    // for A, 없음 for F and 있음 otherwise, and A together with R still shows 부재중.
    EXPECT_EQ(rows[0].target, "사람2(10.0.0.2)");
    const auto cells = [&](size_t i) { return rows[i].received + "/" + rows[i].passedOn + "/" + rows[i].state; };
    EXPECT_EQ(cells(0), "예/예/있음");
    EXPECT_EQ(cells(1), "예/아니오/있음");
    EXPECT_EQ(cells(2), "아니오/아니오/부재중");
    EXPECT_EQ(cells(3), "아니오/아니오/없음");
    EXPECT_EQ(cells(4), "아니오/아니오/있음");
    EXPECT_EQ(cells(5), "예/아니오/부재중"); // as a Windows desktop may have written it

    // Names and addresses from others are shown as the text they are, on one line.
    r[0].name = std::string("a\nb\xff", 4);
    EXPECT_EQ(statusRows(r)[0].target, "a\\nb\\xFF(10.0.0.2)");

    const memo::MemoParty o{"10.0.0.1", "oid", cp949::fromUtf8("김철수"), ""};
    // Kind 0x102 gets the caption for this desktop's own circular; kind 3 names the originator as
    // name(address).
    EXPECT_EQ(statusCaption(0x102, o), "내가 돌리는 회람입니다.");
    EXPECT_EQ(statusCaption(3, o), "김철수(10.0.0.1)의 회람입니다.");
}
