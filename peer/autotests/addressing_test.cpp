// SPDX-License-Identifier: MIT
// Ports, the own address, text from peers shown as data, and the listener's limit on
// connections that have not become anything.
#include "peer/addressing.h"
#include "peer/unboundgate.h"

#include "netcomp/address.h"
#include "platform/cp949.h"

#include <gtest/gtest.h>

using namespace dm::peer;

// Each case is userPort, userPortNum, switchPort and the expected port. In these cases a nonzero
// switchPort up to 65535 wins, the user number counts only with its flag set and when it fits 16
// bits, and 9710 is the fallback. Traced: {true, 9800, 9900} gives 9900, {false, 9800, 0} gives
// 9710, {true, 70000, 0} gives 9710, and {true, 9800, 70000} ignores the switch and gives 9800.
TEST(Addressing, MemoPortRules) {
    struct Case {
        bool userPort;
        uint32_t userPortNum;
        int switchPort;
        int port;
    };
    const Case cases[] = {
        {false, 9710, 0, 9710},   {true, 0, 0, 9710},     {false, 9800, 0, 9710}, {true, 9800, 0, 9800},
        {true, 9800, 9900, 9900}, {false, 0, 9900, 9900}, {true, 70000, 0, 9710}, {true, 9800, 70000, 9800},
    };
    for (const Case& c : cases)
        EXPECT_EQ(memoPort(c.userPort, c.userPortNum, c.switchPort), c.port)
            << c.userPort << " " << c.userPortNum << " " << c.switchPort;
    // The chat port is the memo port plus two; from 65534 that would be 65536, past the 16-bit
    // range, so 0 comes back instead.
    EXPECT_EQ(chatPort(9710), 9712);
    EXPECT_EQ(chatPort(65533), 65535);
    EXPECT_EQ(chatPort(65534), 0);
}

TEST(Addressing, OwnAddressRules) {
    const std::vector<std::string> host{"192.168.1.7", "10.0.0.5"};
    struct Case {
        const char* what;
        OwnAddressChoice choice;
        std::string own;
    };
    // The cases rank the sources: --address first, then the last address used if the host still
    // lists it, then the first host address. Network off and an unresolvable --address both give
    // an empty result rather than falling back.
    const Case cases[] = {
        {"first host address", {true, "", "", host}, "192.168.1.7"},
        {"the last one used, when the host still has it", {true, "10.0.0.5", "", host}, "10.0.0.5"},
        {"the last one used is gone", {true, "10.0.0.6", "", host}, "192.168.1.7"},
        {"--address wins", {true, "10.0.0.5", "127.0.0.3", host}, "127.0.0.3"},
        {"a host name after --address is resolved", {true, "", "localhost", host}, "127.0.0.1"},
        {"--address that resolves to nothing", {true, "", "no-such-host.invalid", host}, ""},
        {"network off", {false, "", "127.0.0.3", host}, ""},
        {"no address at all", {true, "10.0.0.5", "", {}}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseOwnAddress(c.choice), c.own) << c.what;
}

TEST(Addressing, HostAddressesAreDottedAndNotLoopback) {
    // Runs against the machine's real interfaces, so the list may be empty; every entry must parse
    // as four dotted bytes and none may start with 127.
    for (const std::string& a : hostIPv4Addresses()) {
        unsigned char b1, b2, b3, b4;
        ASSERT_EQ(CfxGetIPAddrByStr(a.c_str(), b1, b2, b3, b4), 1) << a;
        EXPECT_NE(b1, 127) << a;
    }
}

TEST(Addressing, PeerTextIsShownAsData) {
    const std::string hangul = dm::cp949::fromUtf8("부재중");
    struct Case {
        std::string text;
        bool oneLine;
        std::string shown;
    };
    // Valid CP949 and printable ASCII pass through, printf specifiers included. NUL becomes \0,
    // and bytes that form no CP949 character become \x with two uppercase hex digits. CR and LF
    // are kept in multi-line text; with oneLine they are escaped, as are tab, backslash and ESC.
    const Case cases[] = {
        {"plain", false, "plain"},
        {hangul, false, "부재중"},
        {"\x8C\x63", false, "똠"}, // a Hangul syllable with an ASCII trail byte
        {std::string("a\0b", 3), false, "a\\0b"},
        {"%s%n", false, "%s%n"},
        {"\x80x", false, "\\x80x"},    // no CP949 character starts with 0x80
        {"x\xB0", false, "x\\xB0"},    // a lead byte cut off at the end
        {"\xC9\x21", false, "\\xC9!"}, // a lead byte whose pair is unassigned
        {"line\r\nnext", false, "line\r\nnext"},
        {"line\r\nnext\t\\", true, "line\\r\\nnext\\t\\\\"},
        {"\x1b[2J", true, "\\x1B[2J"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(visibleText(c.text, c.oneLine), c.shown) << c.shown;
}

TEST(UnboundGate, NewConnectionTakesThePlaceOfTheOldestSilentOne) {
    // A gate of three: admit returns 0 while there is room, otherwise the connection it pushed
    // out. That is the oldest one not yet heard from, or the oldest of all once each has been
    // heard. After 6 pushes out 1 the gate holds 4, 5 and 6, and leave(4) makes room for 7 without
    // pushing anything out.
    UnboundGate gate(3);
    EXPECT_FALSE(gate.admit(1));
    EXPECT_FALSE(gate.admit(2));
    EXPECT_FALSE(gate.admit(3));
    gate.heard(1);
    EXPECT_EQ(gate.admit(4), 2u) << "1 has spoken; 2 is the oldest silent one";
    EXPECT_EQ(gate.admit(5), 3u);
    gate.heard(4);
    gate.heard(5);
    EXPECT_EQ(gate.admit(6), 1u) << "every one has spoken: the oldest goes";
    gate.leave(4);
    EXPECT_FALSE(gate.admit(7)) << "a bound or closed one no longer counts";
    EXPECT_EQ(gate.count(), 3u);
}
