// SPDX-License-Identifier: MIT
// The start-up shortcut: an XDG autostart entry $XDG_CONFIG_HOME/autostart/deskmemo.desktop
// (~/.config/autostart when the variable is unset). The settings switch shows whether it exists;
// turning it on writes it (atomically), turning it off deletes it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace dm::settings {

inline constexpr const char* kAutostartFailed = "시작 프로그램에 등록하는데 실패 했습니다.";

std::filesystem::path autostartEntryPath();
bool autostartEnabled();
// Writes an entry that starts `executable` with `arguments` (quoted as the desktop-entry rules
// require). False when the folder or file cannot be written.
bool enableAutostart(const std::string& executable, const std::vector<std::string>& arguments = {});
// Deletes the entry; true when it is gone afterwards.
bool disableAutostart();
// Creates or deletes the entry to match `on`; false when that failed (the desktop then tells the
// user kAutostartFailed).
bool setAutostart(bool on, const std::string& executable, const std::vector<std::string>& arguments = {});

// The Exec= line's quoting of one argument (exposed for tests).
std::string quoteExecArgument(const std::string& argument);

} // namespace dm::settings
