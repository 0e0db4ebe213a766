// SPDX-License-Identifier: MIT
// The start-up shortcut: an XDG autostart entry $XDG_CONFIG_HOME/autostart/deskmemo.desktop
// that starts the running executable (with its --home when one was given) at log-in.
#pragma once

#include <filesystem>
#include <string>

namespace dm::qt {

// $XDG_CONFIG_HOME/autostart/deskmemo.desktop (~/.config/autostart/... without it).
std::filesystem::path autostartEntryPath();
bool autostartEnabled();
// Writes (crash-safe) or deletes the entry. `exec` is the command line to start, already
// quoted for a desktop entry (see desktopExecQuote). False when the file could not be written
// or deleted; the caller shows "시작 프로그램에 등록하는데 실패 했습니다.".
bool setAutostart(bool on, const std::string& exec);
// Quotes one argument for the Exec key of a desktop entry.
std::string desktopExecQuote(const std::string& arg);

} // namespace dm::qt
