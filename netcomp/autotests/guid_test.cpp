// SPDX-License-Identifier: MIT
#include "netcomp/guid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace {

// Each of 200 new GUIDs must be upper-case hex in braces, with the version digit 4 and the variant
// digit 8, 9, A or B, and all 200 must differ.
TEST(GuidTest, NewGuidsAreRandomVersion4TextsInBraces) {
    const std::regex form("\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        std::string text;
        ASSERT_EQ(CfxGetNewGUID(text), 1);
        EXPECT_TRUE(std::regex_match(text, form)) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 200u);
    dm::netcomp::Guid guid;
    ASSERT_EQ(CfxGetNewGUID(guid), 1);
    EXPECT_FALSE(guid.isNull());
    // The top four bits of data3 hold the version.
    EXPECT_EQ(guid.data3 >> 12, 4);
}

TEST(GuidTest, TextAndByteForms) {
    // Text shows data1..data3 as numbers and then data4 byte by byte. bytes() stores data1..data3
    // little-endian, for example 0x12345678 as 78 56 34 12, and data4 as it is, and fromBytes()
    // reverses this.
    const dm::netcomp::Guid guid{0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}};
    std::string text;
    EXPECT_EQ(CfxGUIDToString(guid, text), 1);
    EXPECT_EQ(text, "{12345678-9ABC-DEF0-0102-030405060708}");
    const auto bytes = guid.bytes();
    const std::array<uint8_t, 16> expected{0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE,
                                           0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(dm::netcomp::Guid::fromBytes(bytes.data()), guid);
    EXPECT_TRUE(dm::netcomp::Guid{}.isNull());
    // The all-zero GUID counts as null and prints as zeros in the same form.
    CfxGUIDToString(dm::netcomp::Guid{}, text);
    EXPECT_EQ(text, "{00000000-0000-0000-0000-000000000000}");
}

} // namespace
