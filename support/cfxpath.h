// SPDX-License-Identifier: MIT
// Program-path helpers. What Windows desktops keep in the program folder lives in the app home here, so the program
// passes a path inside the app home (for example appHome / "deskmemo") as its executable path.
#pragma once

#include "support/supportlib_export.h"

#include <string>

// Remembers the folder of `exePath` with a trailing '/', and that folder's "Users" sub-folder.
SUPPORTLIB_EXPORT void CfxSetGlobalValues(const std::string& exePath);
// The folder given to CfxSetGlobalValues with a trailing '/'; empty before the first call.
SUPPORTLIB_EXPORT std::string CfxGetExePath();
// The "Users" folder below it, with a trailing '/'; empty before the first call.
SUPPORTLIB_EXPORT std::string CfxGetUsersPath();
