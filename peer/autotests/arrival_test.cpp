// SPDX-License-Identifier: MIT
#include "peer/arrival.h"

#include "platform/cp949.h"

#include <gtest/gtest.h>

using namespace dm;
using namespace dm::peer;

TEST(Arrival, ColourAboveTheTableBecomesTheFirstColour) {
    // Pairs of sent and arrived colour: a table index such as 12 stays, 13 and 0xFFFFFF fall back
    // to 0, and any value carrying kColourIsRgb, even a small one like 13, is kept as it is.
    const std::vector<std::pair<uint32_t, uint32_t>> cases = {
        {12, 12}, {13, 0}, {0xFFFFFF, 0}, {memo::kColourIsRgb | 13, memo::kColourIsRgb | 13},
        {memo::kColourIsRgb | 0x123456, memo::kColourIsRgb | 0x123456}};
    for (const auto& [sent, arrived] : cases) {
        MemoHead head;
        head.header.colour = sent;
        adjustArrivedHead(head, {}, "10.0.0.1");
        EXPECT_EQ(head.header.colour, arrived) << sent;
    }
}

TEST(Arrival, SecureOnlyWithBothSwitches) {
    // All four combinations of the first two switches; the secure flag ends up set in just the one
    // where both are on.
    for (int useKey = 0; useKey < 2; ++useKey)
        for (int useKeyRec = 0; useKeyRec < 2; ++useKeyRec) {
            MemoHead head;
            adjustArrivedHead(head, {useKey != 0, useKeyRec != 0, false}, "10.0.0.1");
            EXPECT_EQ((head.header.flags & memo::kFlagSecure) != 0, useKey && useKeyRec);
        }
}

TEST(Arrival, VirtualSenderAddressBecomesThePeerAddress) {
    struct Case {
        bool on;
        const char* sender;
        const char* resolved;
        const char* peer;
        const char* after;
    };
    const Case cases[] = {
        {true, "10.0.0.5", "", "192.168.1.7", "192.168.1.7"},
        {true, "192.168.1.7", "", "192.168.1.7", "192.168.1.7"},
        {false, "10.0.0.5", "", "192.168.1.7", "10.0.0.5"},
        {true, "pc-kim", "192.168.1.7", "192.168.1.7", "pc-kim"}, // the name is that machine
        {true, "pc-kim", "10.0.0.5", "192.168.1.7", "192.168.1.7"},
        {true, "10.0.0.5", "", "", "10.0.0.5"}, // no peer address known
    };
    for (const Case& c : cases) {
        MemoHead head;
        head.sender.address = c.sender;
        adjustArrivedHead(head, {false, false, c.on}, c.peer, c.resolved);
        EXPECT_EQ(head.sender.address, c.after) << c.sender << " from " << c.peer;
    }
}

TEST(Arrival, ArrivalStampAndReceivedKind) {
    memo::MemoHeader h;
    h.flags = memo::kFlagStatusLine | memo::kFlagSyncBySettings | memo::kFlagSyncAlways | memo::kFlagSecure;
    h.created = 1.0;
    // stampArrival overwrites created with the arrival time and drops both sync flags while
    // keeping the status-line and secure flags. receivedKind sets the lowest bit, so 0 and 1 give
    // 1, 2 and 3 give 3, and 0x100 gives 0x101.
    stampArrival(h, 45000.25);
    EXPECT_EQ(h.created, 45000.25);
    EXPECT_EQ(h.flags, memo::kFlagStatusLine | memo::kFlagSecure);
    EXPECT_EQ(receivedKind(0), 1);
    EXPECT_EQ(receivedKind(1), 1);
    EXPECT_EQ(receivedKind(2), 3);
    EXPECT_EQ(receivedKind(3), 3);
    EXPECT_EQ(receivedKind(0x100), 0x101); // an ink memo stays one
}

TEST(Arrival, ReceivingNoteNamesTheSenderAsText) {
    MemoHead head;
    head.sender.name = cp949::fromUtf8("김철수");
    // A default head speaks of a memo. With two recipients the note speaks of a circular, and the
    // name is escaped as one-line text: backslash doubled, newline as \n, the stray 0xFF as \xFF,
    // braces untouched.
    EXPECT_EQ(receivingNote(head), std::string("김철수(으)로부터 메모를 받고 있습니다...\n") + arrivaltext::kStalled);
    head.recipients.resize(2);
    head.sender.name = std::string("{\\b x}\n\xFF", 8);
    EXPECT_EQ(receivingNote(head), std::string("{\\\\b x}\\n\\xFF의 회람을 받고 있습니다...\n") + arrivaltext::kStalled);
}

TEST(Arrival, ForwardingAddresses) {
    EXPECT_EQ(forwardingAddresses("10.0.0.9; 10.0.0.5", "10.0.0.5", "10.0.0.1"), std::vector<std::string>{"10.0.0.9"});
    EXPECT_EQ(forwardingAddresses(" a ;;b;a; 10.0.0.1 ;  ", "x", "10.0.0.1"), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(forwardingAddresses("", "x", "y").empty());
    EXPECT_TRUE(forwardingAddresses("10.0.0.5", "10.0.0.5", "").empty());
    // Exact comparison: another spelling of the sender is another address.
    EXPECT_EQ(forwardingAddresses("PC-KIM", "pc-kim", ""), std::vector<std::string>{"PC-KIM"});
}

TEST(Arrival, ForwardedMemosAreKnownOnce) {
    ForwardedMemos forwarded;
    const Guid a = Guid::create(), b = Guid::create();
    // checkAndRegister answers true only the first time a GUID is seen, registering it then, so
    // the size stays at one entry per GUID.
    EXPECT_TRUE(forwarded.checkAndRegister(a));
    EXPECT_FALSE(forwarded.checkAndRegister(a));
    EXPECT_TRUE(forwarded.checkAndRegister(b));
    EXPECT_TRUE(forwarded.contains(a));
    EXPECT_EQ(forwarded.size(), 2u);
}
