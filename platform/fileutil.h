// SPDX-License-Identifier: MIT
// File-system services the Windows programs take from their system: unique temporary names,
// case-insensitive pattern listings that skip hidden entries and folders, and the app home.
#pragma once

#include "platform/asciicase.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dm {

// Creates an empty file named `prefix` + 1 to 4 uppercase hex digits + ".TMP" in `dir`, unique
// there, and returns its path; nullopt when the folder cannot take one (all 65535 names taken,
// no permission, no folder).
std::optional<std::filesystem::path> createUniqueTempFile(const std::filesystem::path& dir, std::string_view prefix);

// True when `path` exists but this user may not write it. A rename would replace such a file
// all the same, so writers that replace whole files ask first and leave it alone.
bool isReadOnlyFile(const std::filesystem::path& path);

// '*' and '?' wildcard match ignoring ASCII case ("DRP*.DRD", "*.flt").
bool matchesPattern(std::string_view name, std::string_view pattern);

// Names of the regular files in `dir` that match `pattern`, skipping hidden names (beginning
// with '.') and folders, sorted ignoring case. An unreadable folder gives an empty list.
std::vector<std::string> listMatchingFiles(const std::filesystem::path& dir, std::string_view pattern);
// Sorts file names the way listMatchingFiles does: ignoring ASCII case.
void sortFileNames(std::vector<std::string>& names);

// Creates one folder, private to the user (0700 whatever the umask). False when it exists
// already or cannot be made (errno tells).
bool makePrivateDirectory(const std::filesystem::path& dir);
// Creates `dir` and every missing folder above it private to the user (0700 whatever the
// umask). Folders that exist keep the permissions their owner gave them. False when `dir` is
// not a folder afterwards.
bool createPrivateDirectories(const std::filesystem::path& dir);

// The app home (where Windows desktops use the program folder): `--home DIR` from the arguments, else
// $DESKMEMO_HOME, else $XDG_DATA_HOME/deskmemo (~/.local/share/deskmemo).
std::filesystem::path resolveAppHome(const std::vector<std::string>& args);

} // namespace dm
