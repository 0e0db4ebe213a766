// SPDX-License-Identifier: MIT
// Names on the session bus. Each running desktop program owns a bus name derived from its data
// folder, so programs for different data folders run side by side and a request reaches the
// instance of the folder it names.
#pragma once

#include <QString>

#include <filesystem>

namespace dm::qt {

// True when a session bus is already there (an address in DBUS_SESSION_BUS_ADDRESS, or the user's
// bus socket): only then may a program connect, since asking for a bus without an address would
// have the bus library start a daemon of its own on an X display.
bool sessionBusKnown();

// "org.vantrel.deskmemo.Home_" + 16 hex digits of a SHA-256 over the folder's absolute, normal
// path (symbolic links resolved when the folder exists). Equal folders give equal names.
QString instanceServiceName(const std::filesystem::path& dataRoot);
// "org.vantrel.deskmemo.Pocket_" + 16 hex digits over the handheld's device root the same way:
// one pocketmemo per handheld.
QString pocketServiceName(const std::filesystem::path& deviceRoot);
inline constexpr const char* kPocketInterface = "org.vantrel.deskmemo.Pocket";

inline constexpr const char* kInstancePath = "/deskmemo";
inline constexpr const char* kInstanceInterface = "org.vantrel.deskmemo.Instance";
// Device synchronisation announces changed memo files with this signal (any object path).
inline constexpr const char* kSyncInterface = "org.vantrel.deskmemo.Sync";
inline constexpr const char* kSyncUpdateSignal = "ActSyncUpdate";
// pocketmemo announces that the handheld's memo set may have changed (the Today item recounts):
// this signal, without arguments, from the object path kPocketPath.
inline constexpr const char* kDeviceInterface = "org.vantrel.deskmemo.Device";
inline constexpr const char* kCountChangedSignal = "CountChanged";
inline constexpr const char* kPocketPath = "/pocketmemo";

} // namespace dm::qt
