// SPDX-License-Identifier: MIT
#include "directory/client/chart.h"

#include "directory/client/communityfiles.h"
#include "platform/asciicase.h"

#include <algorithm>

namespace dm::dirclient {

void sortPeople(std::vector<DirectoryPerson>& people) {
    // A stable sort, so people equal by both keys keep the server's order.
    std::stable_sort(people.begin(), people.end(), [&](const DirectoryPerson& a, const DirectoryPerson& b) {
        // Whether an address is present decides first: people with one come before people without.
        if (a.address.empty() != b.address.empty()) return !a.address.empty();
        return lessIgnoreCase(a.name, b.name);
    });
}

std::vector<ChartEntry> chartEntries(const std::optional<std::string>& parentGroup,
                                     const std::vector<std::string>& childGroups, std::vector<DirectoryPerson> people) {
    std::vector<ChartEntry> rows;
    // A parent "HQ" gives the row text "[HQ]", and the row opens "HQ".
    if (parentGroup) rows.push_back({ChartEntry::Kind::Parent, "[" + *parentGroup + "]", *parentGroup, {}});
    std::vector<std::string> children = childGroups;
    // Subgroups sort by plain byte order, unlike people, whose names are compared ignoring ASCII
    // case.
    std::stable_sort(children.begin(), children.end());
    for (const std::string& child : children)
        rows.push_back({ChartEntry::Kind::Subgroup, "<" + child + ">", child, {}});
    sortPeople(people);
    for (DirectoryPerson& p : people) {
        // The text is taken before the person is moved into the row.
        std::string text = chartDisplayName(p);
        rows.push_back({ChartEntry::Kind::Person, std::move(text), {}, std::move(p)});
    }
    return rows;
}

std::vector<std::filesystem::path> communityFilePaths(const std::filesystem::path& dataFolder) {
    std::vector<std::filesystem::path> paths;
    for (const std::string& name : listCommunityFiles(dataFolder))
        paths.push_back(dataFolder / (name + kCommunityExtension));
    return paths;
}

} // namespace dm::dirclient
