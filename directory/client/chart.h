// SPDX-License-Identifier: MIT
// The rows of an organisation-chart window: the parent group "[name]" and the subgroups
// "<name>", which open those groups, then the people of the group or of a search.
#pragma once

#include "directory/client/replies.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dm::dirclient {

struct ChartEntry {
    enum class Kind { Parent, Subgroup, Person };
    Kind kind = Kind::Person;
    std::string text;  // shown, CP949: "[HQ]", "<Sales>", "name [position]"
    std::string group; // the group a Parent or Subgroup row opens (CP949)
    DirectoryPerson person;
};

// Parent first, then the subgroups by name, then the people (those with an address first, then
// by name ignoring ASCII case).
std::vector<ChartEntry> chartEntries(const std::optional<std::string>& parentGroup,
                                     const std::vector<std::string>& childGroups, std::vector<DirectoryPerson> people);

// People with an address before those without, then by name ignoring ASCII case.
void sortPeople(std::vector<DirectoryPerson>& people);

// The community files of `dataFolder` as paths, in the order of listCommunityFiles (for the
// recipient dialogs' sources).
std::vector<std::filesystem::path> communityFilePaths(const std::filesystem::path& dataFolder);

} // namespace dm::dirclient
