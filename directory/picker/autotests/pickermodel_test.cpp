// SPDX-License-Identifier: MIT
#include "directory/picker/pickermodel.h"

#include "platform/cp949.h"

#include <gtest/gtest.h>

using namespace dm;
using namespace dm::picker;
using abook::DirectoryPersonRecord;
using abook::GroupRecord;
using abook::PersonRecord;

namespace {
// Test names are written in UTF-8 and converted to CP949, the bytes SourceRow and the book records
// hold.
std::string cp(const char* utf8) { return cp949::fromUtf8(utf8); }

// Converts row names back to UTF-8 so expectations can be written as readable literals.
std::vector<std::string> names(const std::vector<SourceRow>& rows) {
    std::vector<std::string> out;
    for (const SourceRow& r : rows) out.push_back(cp949::toUtf8(r.name));
    return out;
}

std::vector<std::string> addresses(const ChosenList& list) {
    std::vector<std::string> out;
    for (const ChosenEntry& e : list.entries()) out.push_back(e.address);
    return out;
}

// Eight records in file order: two groups, bob without an address, two people named 가나 with
// different addresses, and the one directory row at index 4.
std::vector<SourceRow> team() {
    return rowsFromRecords({
        PersonRecord{cp("하나"), "hana", "", "10.0.0.5", {cp("영업")}},
        GroupRecord{cp("영업"), cp("영업팀")},
        PersonRecord{"bob", "b", "", "", {cp("영업")}}, // no address: cannot be chosen
        PersonRecord{cp("가나"), "gana", "", "10.0.0.2", {cp("영업"), cp("개발")}},
        DirectoryPersonRecord{"dk", cp("다경"), "10.0.0.7", "dk@x", 0, "", 0, "2024-01-02"},
        PersonRecord{"Alice", "a", "", "10.0.0.3", {}},
        GroupRecord{cp("개발"), ""},
        PersonRecord{cp("가나"), "gana2", "", "10.0.0.4", {cp("개발")}},
    });
}
} // namespace

TEST(PickerModel, RowsSortGroupsFirstThenReachablePeopleByName) {
    std::vector<SourceRow> rows = team();
    EXPECT_EQ(rows[4].kind, SourceRow::Kind::Directory);
    EXPECT_EQ(rows[4].lastAccess, "2024-01-02");
    sortRows(rows);
    // Trace: the groups 개발 and 영업 rank 0 and come first; addressed rows follow by UTF-8 key, where
    // ASCII "alice" sorts before Hangul; bob ranks 2 for lacking an address. The two 가나 keep file
    // order because the sort is stable.
    EXPECT_EQ(names(rows), (std::vector<std::string>{"개발", "영업", "Alice", "가나", "가나", "다경", "하나", "bob"}));
    EXPECT_EQ(rows[1].email, cp("영업팀"));
    std::vector<SourceRow> cased = rowsFromRecords({PersonRecord{"bea", "", "", "1", {}}, PersonRecord{"Anna", "", "", "2", {}},
                                                    PersonRecord{"alan", "", "", "3", {}}});
    sortRows(cased);
    // Case folding puts "Anna" (key "anna") between "alan" and "bea".
    EXPECT_EQ(names(cased), (std::vector<std::string>{"alan", "Anna", "bea"}));
}

TEST(PickerModel, AddingPersonsAndGroups) {
    std::vector<SourceRow> rows = team();
    sortRows(rows);
    ChosenList chosen;
    // A person without an address is never chosen.
    EXPECT_EQ(chosen.addRows(rows, {7}), 0u);
    // A group adds its members in list order; members already chosen are not added twice.
    EXPECT_EQ(chosen.addRows(rows, {3}), 1u); // 가나 (10.0.0.2)
    EXPECT_EQ(chosen.addRows(rows, {1}), 1u); // 영업: 가나 is there, 하나 is new, bob has no address
    EXPECT_EQ(chosen.addRows(rows, {1, 0, 1}), 1u);
    EXPECT_EQ(addresses(chosen), (std::vector<std::string>{"10.0.0.2", "10.0.0.5", "10.0.0.4"}));
    // The address decides duplicates, whatever the name.
    EXPECT_FALSE(chosen.add({"x", "x", "10.0.0.5", ""}));
    EXPECT_FALSE(chosen.add({"x", "x", "", ""}));
}

TEST(PickerModel, TheNameBoxMatchesWholeNamesExactly) {
    std::vector<SourceRow> rows = team();
    sortRows(rows);
    // Both 가나 rows sit at sorted indexes 3 and 4; the prefix "가" and the lower-case "alice" miss
    // because names compare byte for byte.
    EXPECT_EQ(rowsNamed(rows, cp("가나")), (std::vector<size_t>{3, 4}));
    EXPECT_TRUE(rowsNamed(rows, cp("가")).empty());
    EXPECT_TRUE(rowsNamed(rows, "alice").empty());
}

TEST(PickerModel, AnAddressTypedIntoTheNameBox) {
    // Each case pairs a typed text with the address expected back, leading and trailing spaces
    // removed.
    const struct {
        const char* typed;
        const char* address; // nullptr: not taken as an address
    } cases[] = {
        {"10.0.0.2", "10.0.0.2"},    {" 192.168.1.255 ", "192.168.1.255"}, {"0.0.0.0", "0.0.0.0"},
        {"10.0.0.256", nullptr},     {"10.0.0", nullptr},                  {"10.1", nullptr},
        {"10.0.0.2.", nullptr},      {"10.0.0.2.3", nullptr},              {"10..0.2", nullptr},
        {"0010.0.0.2", nullptr},     {"10.0.0.2x", nullptr},               {"-1.0.0.2", nullptr},
        {"host.example", nullptr},   {"", nullptr},                        {"   ", nullptr},
        {"99999999999.0.0.1", nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<ChosenEntry> entry = typedAddress(c.typed);
        if (!c.address) {
            EXPECT_FALSE(entry) << c.typed;
            continue;
        }
        ASSERT_TRUE(entry) << c.typed;
        EXPECT_EQ(*entry, (ChosenEntry{c.address, "", c.address, ""}));
    }
}

TEST(PickerModel, ChosenListOrderAndRemoval) {
    // The constructor drops "dup" (address 1 again) and "none" (no address), leaving addresses 1,
    // 2 and 3.
    ChosenList list({{"a", "", "1", ""}, {"b", "", "2", ""}, {"dup", "", "1", ""}, {"none", "", "", ""}, {"c", "", "3", ""}});
    EXPECT_EQ(addresses(list), (std::vector<std::string>{"1", "2", "3"}));
    // Trace: moveUp(2) gives 1, 3, 2; index 0 cannot go up and the last index cannot go down;
    // moveDown(0) then gives 3, 1, 2.
    EXPECT_EQ(list.moveUp(2), std::optional<size_t>(1));
    EXPECT_EQ(list.moveUp(0), std::nullopt);
    EXPECT_EQ(list.moveDown(2), std::nullopt);
    EXPECT_EQ(list.moveDown(0), std::optional<size_t>(1));
    EXPECT_EQ(addresses(list), (std::vector<std::string>{"3", "1", "2"}));
    // The indexes become {0, 2, 9}; 9 is out of range and skipped, index 2 removes "2" and index 0
    // removes "3".
    list.remove({2, 0, 2, 9});
    EXPECT_EQ(addresses(list), std::vector<std::string>{"1"});
}
