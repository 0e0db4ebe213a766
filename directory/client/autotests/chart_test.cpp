// SPDX-License-Identifier: MIT
#include "directory/client/chart.h"

#include "directory/client/communityfiles.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

using namespace dm::dirclient;

namespace {
// Sets both the id and the name to `name`, so a person's id in these tests is the name given;
// position stays empty unless passed.
DirectoryPerson person(const char* name, const char* address, const char* position = "") {
    DirectoryPerson p;
    p.id = name;
    p.name = name;
    p.address = address;
    p.position = position;
    return p;
}
} // namespace

// Rows come out as the parent in square brackets, then the subgroups in angle brackets sorted by
// name whatever their given order, then the people. People with an address ("amy", "zed") come
// before those without ("Ann", "Bob"), each block sorted, and a position is shown after the name
// in brackets.
TEST(ChartEntries, ParentSubgroupsThenPeople) {
    const auto rows =
        chartEntries(std::string("HQ"), {"Sales", "Plant", "Audit"},
                     {person("zed", "10.0.0.1"), person("Bob", ""), person("amy", "10.0.0.2", "P"), person("Ann", "")});
    std::vector<std::string> texts;
    for (const auto& r : rows)
        texts.push_back(r.text);
    EXPECT_EQ(texts,
              (std::vector<std::string>{"[HQ]", "<Audit>", "<Plant>", "<Sales>", "amy [P]", "zed", "Ann", "Bob"}));
    EXPECT_EQ(rows[0].kind, ChartEntry::Kind::Parent);
    EXPECT_EQ(rows[0].group, "HQ");
    EXPECT_EQ(rows[1].kind, ChartEntry::Kind::Subgroup);
    EXPECT_EQ(rows[1].group, "Audit");
    EXPECT_EQ(rows[4].kind, ChartEntry::Kind::Person);
    EXPECT_EQ(rows[4].person.address, "10.0.0.2");
    // No parent, no subgroups and no people give no rows at all, not even an empty parent row.
    EXPECT_TRUE(chartEntries(std::nullopt, {}, {}).empty());
}

// Files written as "b" then "a" are listed as "a.srv", "b.srv", so the paths are sorted by name
// and not by write order.
TEST(ChartEntries, CommunityFilePathsFollowTheListing) {
    dm::test::TempDir dir;
    ASSERT_TRUE(writeCommunityFile(dir.path(), Community{"b", {}}));
    ASSERT_TRUE(writeCommunityFile(dir.path(), Community{"a", {}}));
    EXPECT_EQ(communityFilePaths(dir.path()), (std::vector<std::filesystem::path>{dir / "a.srv", dir / "b.srv"}));
}
