// SPDX-License-Identifier: MIT
// Restarting the program: the restart helper travels inside the program as a Qt resource; it is
// written into the app home, started, and waits for the lock file to be free before it starts
// the program again. The next start deletes the helper file.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace dm::app {

inline constexpr const char* kRestartHelperName = "ZaVez.EXE";

// The helper's bytes from the resources (empty when they are missing from the build).
std::string restartHelperImage();

// Writes the helper as appHome/ZaVez.EXE (executable) and starts it with the lock file, the
// program and its arguments. False when it could not be written or started.
bool startRestartHelper(const std::filesystem::path& appHome, const std::filesystem::path& lockFile,
                        const std::filesystem::path& program, const std::vector<std::string>& args);

} // namespace dm::app
