// SPDX-License-Identifier: MIT
// Pieces of the update check that the updater program shares with the library (not exported):
// the deployment's server URLs, the check request, and the hash a fetched file must match.
#pragma once

#include "update/version.h"

#include <optional>
#include <string>

class CVelUpdateHttp;

namespace dm::update {

// The deployment setting `name` (CheckUrl, UpdaterUrl) with its first "%s" replaced by `value`,
// percent-encoded; empty when the setting is missing.
std::string serviceUrl(const char* name, const std::string& value);
// Asks CheckUrl about the product (its key in lower case in the URL); the valid reply or nullopt.
std::optional<CheckReply> askServer(CVelUpdateHttp& http, const std::string& product, const std::string& tempFolder);
// The lower-case hex SHA-256 of the file; empty when it cannot be read.
std::string fileSha256(const std::string& path);

} // namespace dm::update
