// SPDX-License-Identifier: MIT
// The start and end notices of a synchronisation ("deskmemoActSyncUpdate" on Windows): a signal
// on the session bus, interface org.vantrel.deskmemo.Sync, member ActSyncUpdate, one argument
// (uint32 status). The desktop provider sends it from the object path /syncprov (status 3: the
// change check begins, 2: ended), the handheld provider from /devsync (1: begins, 2: ended).
// Without a session bus the notices are simply off.
#pragma once

#include <cstdint>
#include <filesystem>

namespace dm::qt {

inline constexpr const char* kSyncDesktopPath = "/syncprov";
inline constexpr const char* kSyncDevicePath = "/devsync";

// Sends the signal when a session bus can be reached from this process (a QCoreApplication
// exists and a bus address is known); false otherwise.
bool sendSyncUpdate(const char* objectPath, uint32_t status);

// Asks the pocketmemo running for the handheld at `deviceRoot` (its bus name from
// pocketServiceName) to save the memo it shows, with its blocking Save(), and waits at most
// `timeoutMs` for the answer. The start notice alone does not do: it is a signal, and a
// synchronisation could read the memo folder before pocketmemo has handled it.
enum class PocketSave {
    NotRunning, // no session bus, or no pocketmemo for this handheld
    Saved,
    NotSaved,   // pocketmemo answered that it could not write the memo
    NoAnswer,   // no answer in time, or an error
};
PocketSave askPocketToSave(const std::filesystem::path& deviceRoot, int timeoutMs);

} // namespace dm::qt
