// SPDX-License-Identifier: MIT
#include "tools/syncservice/replstate.h"

#include "platform/atomicfile.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

using namespace dm::syncservice;

TEST(ReplState, WrittenAndReadBack) {
    ReplState s;
    // The length 4 is passed so the two NUL bytes stay in the id; built from the bare literal, the
    // string would end at the first NUL.
    s.storeId = std::string("\x6B\x64\0\0", 4);
    s.partnerSlot = 2;
    s.partnerId = 0x8C1D22F0;
    // The first pair has no pending versions. The second has an empty version, which the text
    // writes as "-", and two pending versions marked 'h' and 'd'.
    s.pairs = {{65537, std::string(272, '\x02'), std::string(32, '\x05'), {}},
               {65538, std::string("\x01\xFF", 2), "", {Pending{std::string(32, '\x07'), 'h'}, Pending{std::string(32, '\x08'), 'd'}}}};
    const std::string text = serializeState(s);
    // The text is a versioned header line, then the store id in lowercase hex (two digits a byte),
    // the partner slot and the partner id in hex without a prefix, then each pair's object id in
    // decimal followed by its hex fields.
    EXPECT_TRUE(text.starts_with("deskmemo-sync state 2\nstore 6b640000\npartner 2 8c1d22f0\npair 65537 0202"));
    EXPECT_NE(text.find("pair 65538 01ff - 0707"), std::string::npos);
    // Parsing what was serialized must give back an equal state, so every field has to survive the
    // text form.
    EXPECT_EQ(parseState(text), s);

    dm::test::TempDir dir;
    const auto file = dir / "sub" / "x.state";
    // The "sub" folder does not exist yet, so saving must create the missing folders.
    ASSERT_TRUE(saveState(file, s));
    EXPECT_EQ(loadState(file), s);
    // A missing file reads as no state at all, not as an empty state.
    EXPECT_EQ(loadState(dir / "missing.state"), std::nullopt);
}

// Any damage, even in one field or one line, rejects the whole state rather than keeping the
// readable part.
TEST(ReplState, DamagedFilesCountAsNoState) {
    const std::string v(64, 'a');
    // A version is 64 hex digits, 32 bytes, so v makes a valid version. The text ends with a
    // newline, since a last line without one counts as cut.
    const std::string good = "deskmemo-sync state 2\nstore 6b640000\npartner 1 ff\npair 7 0a0b " + v + "\n";
    ASSERT_TRUE(parseState(good));
    // Also rejected: format 1, a repeated store line, an unknown line, and an item of
    // 2*(kMaxItemBytes+1) hex digits, which decodes to one byte over the item limit.
    const std::string bad[] = {
        "",
        "deskmemo-sync state 1\nstore 6b640000\npartner 1 ff\n",
        good.substr(0, good.size() - 1),                                   // cut: last line unfinished
        "deskmemo-sync state 2\nstore 6b640000\n",                          // no partner
        "deskmemo-sync state 2\nstore 6b64000\npartner 1 ff\n",             // odd hex
        "deskmemo-sync state 2\nstore 6b640000\npartner 3 ff\n",            // no such slot
        "deskmemo-sync state 2\nstore 6b640000\npartner 1 ff\npair x 0a -\n",
        "deskmemo-sync state 2\nstore 6b640000\npartner 1 ff\npair 7  -\n",  // empty item
        "deskmemo-sync state 2\nstore 6b640000\npartner 1 ff\npair 7 0g -\n",
        "deskmemo-sync state 2\nstore 6b640000\npartner 1 ff\npair 7 0a 0a0b\n",          // short version
        "deskmemo-sync state 2\nstore 6b640000\npartner 1 ff\npair 7 0a - " + v + " x\n", // no such direction
        "deskmemo-sync state 2\nstore 6b640000\npartner 1 ff\npair 7 0a - " + v + "\n",   // pending without direction
        [&] { // more versions on their way than are kept
            std::string t = "deskmemo-sync state 2\nstore 6b640000\npartner 1 ff\npair 7 0a -";
            // The loop runs from 0 to kMaxPending inclusive, so it adds kMaxPending+1 pending
            // versions, one more than may be kept.
            for (size_t i = 0; i <= kMaxPending; ++i) t += " " + v + " d";
            return t + "\n";
        }(),
        "deskmemo-sync state 2\nstore 6b640000\npartner 1 ff\nextra line\n",
        "deskmemo-sync state 2\nstore 6b640000\nstore 6b640000\npartner 1 ff\n",
        "deskmemo-sync state 2\nstore 6b640000\npartner 1 ff\npair 7 " + std::string(2 * (kMaxItemBytes + 1), 'a') + " -\n",
    };
    // Only the first 120 characters are printed, because some bad texts are long.
    for (const std::string& text : bad) EXPECT_EQ(parseState(text), std::nullopt) << text.substr(0, 120);
}

TEST(ReplState, TheJournalKeepsWhatWasOnItsWay) {
    dm::test::TempDir dir;
    const auto file = dir / "x.state";
    const std::string v1(32, '\x01'), v2(32, '\x02');
    // The journal holds an entry for existing object 65537, an entry for a new item (oid 0), a
    // rubbish line, an update line with direction 'q', and a third valid entry.
    std::string text = journalLine({false, 65537, {v1, 'd'}}) + journalLine({true, 0, {v2, 'h'}}) +
                       "rubbish\nupdate 1 q " + std::string(64, '0') + "\n" + journalLine({true, 0, {v1, 'd'}});
    // Dropping the final newline leaves that last entry unfinished, so the journal reader skips
    // it. Unlike parseState, the reader also skips the two bad lines and keeps the good ones,
    // which gives the count of 2.
    text.pop_back(); // the last line was cut short by a crash
    std::vector<JournalEntry> entries = parseJournal(text);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_FALSE(entries[0].isNew);
    EXPECT_EQ(entries[0].oid, 65537u);
    EXPECT_EQ(entries[0].pending, (Pending{v1, 'd'}));
    EXPECT_TRUE(entries[1].isNew);
    EXPECT_EQ(entries[1].pending, (Pending{v2, 'h'}));

    // Writing the state replaces the journal with the lines the state cannot hold.
    ASSERT_TRUE(dm::writeFileAtomically(journalOf(file), text));
    // Saving with no carried lines empties the journal: it stays as a file of size 0.
    ASSERT_TRUE(saveState(file, ReplState{"id", 1, 5, {}}));
    EXPECT_EQ(std::filesystem::file_size(journalOf(file)), 0u);
    const std::string carried = journalLine({true, 0, {v2, 'h'}});
    // Lines passed to saveState become the whole new journal, replacing what it held before.
    ASSERT_TRUE(saveState(file, ReplState{"id", 1, 5, {}}, carried));
    std::string journal;
    ASSERT_TRUE(dm::readWholeFile(journalOf(file), journal));
    EXPECT_EQ(journal, carried);
}
