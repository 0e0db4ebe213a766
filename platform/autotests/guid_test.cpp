// SPDX-License-Identifier: MIT
#include "platform/guid.h"

#include <gtest/gtest.h>

using namespace dm;

TEST(Guid, TextFormPutsTheFirstThreeWordsLittleEndian) {
    Guid g;
    // Bytes 1 to 16 make the order visible. The first three groups print their bytes reversed
    // (04030201, 0605, 0807), and the last two print as stored. Parsing also accepts lowercase
    // hex.
    for (int i = 0; i < 16; ++i) g.bytes[size_t(i)] = uint8_t(i + 1);
    EXPECT_EQ(g.toString(), "{04030201-0605-0807-090A-0B0C0D0E0F10}");
    EXPECT_EQ(Guid::fromString("{04030201-0605-0807-090a-0b0c0d0e0f10}"), g);
}

TEST(Guid, RejectsMalformedText) {
    for (const char* bad : {"", "04030201-0605-0807-090A-0B0C0D0E0F10", "{04030201-0605-0807-090A-0B0C0D0E0F1G}",
                            "{0403020106-05-0807-090A-0B0C0D0E0F10}", "{04030201-0605-0807-090A-0B0C0D0E0F10"})
        EXPECT_FALSE(Guid::fromString(bad)) << bad;
}

TEST(Guid, FreshGuidsDifferAndCarryVersion4) {
    Guid a = Guid::create(), b = Guid::create();
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.isNull());
    // Index 15 is the first digit of the third group, which holds the version.
    EXPECT_EQ(a.toString()[15], '4');
    EXPECT_EQ(Guid::fromString(a.toString()), a);
}
