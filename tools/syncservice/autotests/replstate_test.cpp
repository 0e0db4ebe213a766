// SPDX-License-Identifier: MIT
#include "tools/syncservice/replstate.h"

#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

using namespace dm::syncservice;

TEST(ReplState, WrittenAndReadBack) {
    ReplState s;
    s.storeId = std::string("\x6B\x64\0\0", 4);
    s.partnerSlot = 2;
    s.partnerId = 0x8C1D22F0;
    s.pairs = {{65537, std::string(272, '\x02')}, {65538, std::string("\x01\xFF", 2)}};
    const std::string text = serializeState(s);
    EXPECT_TRUE(text.starts_with("deskmemo-sync state 1\nstore 6b640000\npartner 2 8c1d22f0\npair 65537 0202"));
    EXPECT_EQ(parseState(text), s);
    dm::test::TempDir dir;
    ASSERT_TRUE(saveState(dir / "sub" / "x.state", s));
    EXPECT_EQ(loadState(dir / "sub" / "x.state"), s);
    EXPECT_EQ(loadState(dir / "missing.state"), std::nullopt);
}

TEST(ReplState, DamagedFilesCountAsNoState) {
    const std::string good = "deskmemo-sync state 1\nstore 6b640000\npartner 1 ff\npair 7 0a0b\n";
    ASSERT_TRUE(parseState(good));
    const char* bad[] = {
        "",
        "deskmemo-sync state 2\nstore 6b640000\npartner 1 ff\n",
        "deskmemo-sync state 1\nstore 6b640000\npartner 1 ff\npair 7 0a0b",   // cut: last line unfinished
        "deskmemo-sync state 1\nstore 6b640000\n",                             // no partner
        "deskmemo-sync state 1\nstore 6b64000\npartner 1 ff\n",                // odd hex
        "deskmemo-sync state 1\nstore 6b640000\npartner 3 ff\n",               // no such slot
        "deskmemo-sync state 1\nstore 6b640000\npartner 1 ff\npair x 0a\n",
        "deskmemo-sync state 1\nstore 6b640000\npartner 1 ff\npair 7 \n",      // empty item
        "deskmemo-sync state 1\nstore 6b640000\npartner 1 ff\npair 7 0g\n",
        "deskmemo-sync state 1\nstore 6b640000\npartner 1 ff\nextra line\n",
        "deskmemo-sync state 1\nstore 6b640000\nstore 6b640000\npartner 1 ff\n",
    };
    for (const char* text : bad) EXPECT_EQ(parseState(text), std::nullopt) << text;
    std::string huge = "deskmemo-sync state 1\nstore 6b640000\npartner 1 ff\npair 7 " + std::string(2 * (kMaxItemBytes + 1), 'a') + "\n";
    EXPECT_EQ(parseState(huge), std::nullopt);
}
