// SPDX-License-Identifier: MIT
// The start and end notices of a synchronisation ("deskmemoActSyncUpdate" on Windows): a signal
// on the session bus, interface org.vantrel.deskmemo.Sync, member ActSyncUpdate, one argument
// (uint32 status). The desktop provider sends it from the object path /syncprov (status 3: the
// change check begins, 2: ended), the handheld provider from /devsync (1: begins, 2: ended).
// Without a session bus the notices are simply off.
#pragma once

#include <cstdint>

namespace dm::qt {

inline constexpr const char* kSyncDesktopPath = "/syncprov";
inline constexpr const char* kSyncDevicePath = "/devsync";

// Sends the signal when a session bus can be reached from this process (a QCoreApplication
// exists and a bus address is known); false otherwise.
bool sendSyncUpdate(const char* objectPath, uint32_t status);

} // namespace dm::qt
