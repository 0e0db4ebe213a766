// SPDX-License-Identifier: MIT
// The community files of the data folder: one "<community>.srv" per downloaded community, a
// record stream of directory persons that the recipient pickers read. File names are UTF-8 on
// Linux desktops (the community's CP949 name converted), and whatever the server calls a
// community, its file stays directly inside the data folder.
#pragma once

#include "directory/addressbook/recordformat.h"
#include "directory/client/replies.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dm::dirclient {

inline constexpr const char* kCommunityExtension = ".srv";

// The file name (no folder) for a community named `cp949Name`: the name in UTF-8 with '/' and
// '\' made '_', a leading '.' made '_' (no hidden files the listing would miss), cut to fit a
// file name; nullopt for an empty name.
std::optional<std::string> communityFileName(std::string_view cp949Name);

// The kind-3 record of a person: the community display name, ID, address, e-mail and absence.
abook::DirectoryPersonRecord communityRecord(const DirectoryPerson& person);

// Deletes every "*.srv" regular file of `dataDir` that is not hidden; returns how many went.
int deleteCommunityFiles(const std::filesystem::path& dataDir);

// Removes the community's old file and writes the new one (crash-safe); false with `error`
// when the name gives no file name or the file cannot be written.
bool writeCommunityFile(const std::filesystem::path& dataDir, const Community& community, std::string* error = nullptr);

// The communities present in `dataDir` (base names of the "*.srv" files, UTF-8), in byte order.
std::vector<std::string> listCommunityFiles(const std::filesystem::path& dataDir);

// The people of a community file; nullopt when it cannot be read.
std::optional<std::vector<abook::DirectoryPersonRecord>> readCommunityFile(const std::filesystem::path& dataDir,
                                                                           const std::string& utf8Name);

} // namespace dm::dirclient
