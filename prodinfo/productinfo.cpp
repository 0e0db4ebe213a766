// SPDX-License-Identifier: MIT
#include "prodinfo/productinfo.h"

namespace dm::prodinfo {

// Returns the DM_PRODUCT_VERSION macro's text as it stands.
const char* version() { return DM_PRODUCT_VERSION; }

// Display name and version, joined by one space.
std::string versionLine() { return std::string(kDisplayName) + " " + version(); }

std::string aboutText() {
    return std::string(kDisplayName) + " for Linux\n버전 " + version() + "\n\n데스크톱 메모와 사무실 메시지";
}

} // namespace dm::prodinfo
