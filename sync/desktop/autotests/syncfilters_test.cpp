// SPDX-License-Identifier: MIT
#include "sync/desktop/syncfilters.h"

#include "sync/desktop/autotests/fixtures.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

using namespace dm;
using namespace dm::syncprov;
using memo::BodyKind;

// Reading from an empty registry yields the defaults and creates the filters key.
TEST(SyncFilters, DefaultsAndTheKeyIsCreated) {
    test::TempDir dir;
    reg::Store store(dir / "registry");
    SyncFilters f = readFilters(store);
    EXPECT_TRUE(f.onlyMine);
    EXPECT_TRUE(f.deleteOnDesktop);
    EXPECT_EQ(f.dayLimit, 0u);
    EXPECT_TRUE(store.keyExists(reg::Hive::CurrentUser, kFiltersKey));
    // OneSizeLimit is stored in KiB: 3 becomes 3 × 1024 = 3072 bytes.
    store.setDword(reg::Hive::CurrentUser, kFiltersKey, "OneSizeLimit", 3);
    store.setString(reg::Hive::CurrentUser, kFiltersKey, "DayLimit", "7"); // not a number: default
    store.setDword(reg::Hive::CurrentUser, kFiltersKey, "OnlyMine", 0);
    f = readFilters(store);
    EXPECT_EQ(f.oneSizeLimit, 3u * 1024);
    EXPECT_EQ(f.dayLimit, 0u);
    EXPECT_FALSE(f.onlyMine);
}

TEST(SyncFilters, WhichMemosGoToTheHandheld) {
    test::TempDir dir;
    struct Case {
        const char* name;
        uint32_t flags;
        int kindByte;
        bool onlyMine;
        bool replicated;
    } cases[] = {
        {"DRP1.DRD", 0x101, 0, true, true},
        {"DRP2.DRD", 0x201, 0, true, true},   // always, without the settings bit
        {"DRP3.DRD", 0x001, 0, true, false},  // neither bit
        {"DRP4.DRD", 0x101, 1, true, false},  // received, only mine
        {"DRP5.DRD", 0x101, 1, false, true},
        {"DRP6.DRD", 0x301, 3, true, false},  // "always" does not override only mine
        {"drd7.drd", 0x101, 0, true, true},   // either case
        {"DRX8.DRD", 0x301, 0, false, false}, // not a memo name
    };
    for (const Case& c : cases) {
        // The third character of the name picks the kind: D or d means ink, anything else means
        // text. "DRX8" is text, but its name is not a memo name, so it is never replicated.
        const BodyKind kind = (c.name[2] == 'd' || c.name[2] == 'D') ? BodyKind::Ink : BodyKind::Text;
        ASSERT_TRUE(test::writeDesktopMemoFile(dir / c.name, test::desktopMemo(kind, c.flags, "x", c.kindByte)));
        ReplicationRules rules;
        rules.filters.onlyMine = c.onlyMine;
        EnumerationTally tally;
        // With no limits set, passing a tally and passing nullptr give the same answer.
        EXPECT_EQ(isReplicated(dir / c.name, rules, &tally), c.replicated) << c.name;
        EXPECT_EQ(isReplicated(dir / c.name, rules, nullptr), c.replicated) << c.name;
    }
    // A damaged magic still counts while the file exists; damaged records do not.
    ASSERT_TRUE(writeFileAtomically(dir / "DRP1234.DRD", "not a memo at all"));
    // The file exists but does not parse, and it still counts as replicated. The missing file does
    // not.
    EXPECT_TRUE(isReplicated(dir / "DRP1234.DRD", {}, nullptr));
    EXPECT_FALSE(isReplicated(dir / "DRP9999.DRD", {}, nullptr));
    // The first 40 bytes of a valid memo form a file whose records are cut short. Such a file is
    // not replicated.
    std::string cut = memo::serializeMemo(test::desktopMemo(BodyKind::Text, 0x101, "x")).substr(0, 40);
    ASSERT_TRUE(writeFileAtomically(dir / "DRP77.DRD", cut));
    EXPECT_FALSE(isReplicated(dir / "DRP77.DRD", {}, nullptr));
    // A text memo in an ink file name is a damaged memo of that name.
    ASSERT_TRUE(test::writeDesktopMemoFile(dir / "DRD55.DRD", test::desktopMemo(BodyKind::Text, 0x101, "x")));
    // A text memo stored under an ink name is not refused. It counts like the damaged file above.
    EXPECT_TRUE(isReplicated(dir / "DRD55.DRD", {}, nullptr));
}

TEST(SyncFilters, LimitsApplyInOrderAndOnlyDuringTheEnumeration) {
    test::TempDir dir;
    auto path = dir / "DRP1.DRD";
    ASSERT_TRUE(test::writeDesktopMemoFile(path, test::desktopMemo(BodyKind::Text, 0x101, std::string(2000, 'b'))));
    const uint64_t size = std::filesystem::file_size(path);
    ReplicationRules rules;
    // The reference time is taken from the memo folder and must exist for the day limit to apply.
    rules.referenceTime = referenceTimeOf(dir.path());
    ASSERT_TRUE(rules.referenceTime);

    // Whole days from the file to the reference time: 7 days 23 hours count 7.
    rules.filters.dayLimit = 7;
    EnumerationTally none;
    ASSERT_TRUE(test::ageFile(path, 7 * 86400 + 23 * 3600));
    EXPECT_TRUE(isReplicated(path, rules, &none));
    ASSERT_TRUE(test::ageFile(path, 8 * 86400 + 60));
    EXPECT_FALSE(isReplicated(path, rules, &none));
    EXPECT_TRUE(isReplicated(path, rules, nullptr)); // no limits outside the enumeration
    rules.referenceTime.reset();                     // no reference time: no day limit
    EXPECT_TRUE(isReplicated(path, rules, &none));
    rules.filters.dayLimit = 0;

    // The size limit is inclusive: a file exactly at the limit passes, and one byte less refuses
    // it.
    rules.filters.oneSizeLimit = size - 1;
    EXPECT_FALSE(isReplicated(path, rules, &none));
    rules.filters.oneSizeLimit = size;
    EXPECT_TRUE(isReplicated(path, rules, &none));

    // The tally stands for the memos already accepted in this enumeration. The file being checked
    // is added on top of it.
    auto withTally = [&](uint32_t count, uint64_t bytes) {
        EnumerationTally tally{count, bytes};
        return isReplicated(path, rules, &tally);
    };
    // With a limit of 3 × size, two accepted files of 2 × size plus this one make exactly 3 × size
    // and pass. One byte more in the tally refuses it.
    rules.filters.totalSizeLimit = 3 * size;
    EXPECT_TRUE(withTally(2, 2 * size));
    EXPECT_FALSE(withTally(2, 2 * size + 1));
    rules.filters.totalSizeLimit = 0;

    // With a count limit of 3, two accepted memos leave room for this one, and three do not.
    rules.filters.totalCountLimit = 3;
    EXPECT_TRUE(withTally(2, 0));
    EXPECT_FALSE(withTally(3, 0));

    // "Always" ignores every limit.
    ASSERT_TRUE(test::writeDesktopMemoFile(path, test::desktopMemo(BodyKind::Text, 0x201, "x")));
    // The tally is at the count limit of 3, yet the memo with 0x200 set is still accepted.
    EXPECT_TRUE(withTally(3, 0));
}
