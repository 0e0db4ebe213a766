// SPDX-License-Identifier: MIT
#include "netcomp/address.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Turns a result into one string, "-" on failure whatever the octets hold, so each row can state a
// failure as text.
std::string octets(int ok, unsigned char a, unsigned char b, unsigned char c, unsigned char d) {
    if (!ok) return "-";
    return std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c) + "." + std::to_string(d);
}

TEST(AddressTest, DottedAddressesParseAndOtherTextsDoNot) {
    struct Row {
        const char* text;
        const char* expected;
    } rows[] = {
        {"10.1.2.3", "10.1.2.3"},
        {"255.255.255.254", "255.255.255.254"},
        {"255.255.255.255", "-"}, // the parser's failure value
        {"1.2.3", "1.2.0.3"},     // the classic short forms of the sockets parser
        {"256.1.1.1", "-"},
        {"desk01.invalid", "-"},
        {"", "-"},
        {nullptr, "-"},
    };
    for (const auto& r : rows) {
        // The outputs are reset for each row, and a failing call leaves them untouched.
        unsigned char a = 0, b = 0, c = 0, d = 0;
        const int ok = CfxGetIPAddrByStr(r.text, a, b, c, d);
        EXPECT_EQ(octets(ok, a, b, c, d), r.expected) << (r.text ? r.text : "null");
    }
}

TEST(AddressTest, HostNamesResolve) {
    unsigned char a = 0, b = 0, c = 0, d = 0;
    const int resolved = CfxGetHostAddress("localhost", a, b, c, d); // fills a-d before they are read
    EXPECT_EQ(octets(resolved, a, b, c, d), "127.0.0.1");
    EXPECT_EQ(CfxGetHostAddress("desk01.invalid", a, b, c, d), 0);
    EXPECT_EQ(CfxGetHostAddress("", a, b, c, d), 0);
    std::string dotted;
    ASSERT_TRUE(dm::netcomp::toDottedAddress("localhost", dotted));
    EXPECT_EQ(dotted, "127.0.0.1");
    ASSERT_TRUE(dm::netcomp::toDottedAddress("10.1.2.3", dotted));
    EXPECT_EQ(dotted, "10.1.2.3");
    EXPECT_FALSE(dm::netcomp::toDottedAddress("desk01.invalid", dotted));
}

// An unresolvable name is compared as given, so case matters there, and a null text is never the
// same as anything.
TEST(AddressTest, SameAddressComparesDottedForms) {
    struct Row {
        const char* first;
        const char* second;
        int same;
    } rows[] = {
        {"10.1.2.3", "10.1.2.3", 1},
        {"127.0.0.1", "localhost", 1},
        {"10.1.2.3", "10.1.2.4", 0},
        {"a.invalid", "a.invalid", 1}, // unresolvable names: equal exactly when the texts are
        {"a.invalid", "A.invalid", 0},
        {"a.invalid", "b.invalid", 0},
        {"10.1.2.3", nullptr, 0},
    };
    for (const auto& r : rows)
        EXPECT_EQ(CfxIsSameIpAddress(r.first, r.second), r.same) << r.first << " " << (r.second ? r.second : "null");
}

} // namespace
