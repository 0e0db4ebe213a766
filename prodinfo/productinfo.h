// SPDX-License-Identifier: MIT
// The product as people see it: its display name, which every user-visible text that names the
// program uses (values stored in files and the registry keep what they hold), and the version
// the build carries.
#pragma once

#include <string>

namespace dm::prodinfo {

inline constexpr const char* kDisplayName = "deskmemo";

// The version of this build, "MAJOR.MINOR" from the project.
const char* version();
// "deskmemo 0.1": what --version prints.
std::string versionLine();
// The "정보" box: the product, its version and what it is.
std::string aboutText();

} // namespace dm::prodinfo
