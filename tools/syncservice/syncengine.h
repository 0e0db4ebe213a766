// SPDX-License-Identifier: MIT
// One synchronisation between the desktop store and the handheld, driven through the two
// providers as the sync services of both sides drive them: enumerate both sides, compare with
// the saved replication state, move changed memos both ways in packets, carry deletions both
// ways, and let the desktop store settle conflicts (GetConflictInfo keeps both versions).
//
// Interrupted at any moment, the next run finishes the job without making duplicates: objects
// the state does not know yet are paired by the memo they hold (identity, creation and change
// time) before anything is sent, and two sides that already hold the same version of a memo are
// no conflict.
#pragma once

#include "tools/syncservice/providers.h"
#include "tools/syncservice/replstate.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

namespace dm::syncservice {

struct Progress {
    size_t done = 0;
    size_t total = 0;
};

struct EngineOptions {
    std::filesystem::path stateFile;
    uint32_t partnerId = 1;                 // this desktop, as the handheld's partner table knows it
    std::function<void(const Progress&)> progress;
    // Transfers between two saves of the state; 0: half the pairs the state holds, at least 1024.
    // A save flushes the handheld's file system and writes the whole state, so it is kept for
    // amounts of work worth keeping; work is saved at least every few seconds whatever the count.
    size_t checkpointEvery = 0;
};

struct SyncSummary {
    bool ok = false;
    std::string error;          // why the run stopped (ok false)
    unsigned sent = 0;          // desktop -> handheld
    unsigned received = 0;      // handheld -> desktop
    unsigned deleted = 0;       // deletions carried across, either way
    unsigned conflicts = 0;
    unsigned skipped = 0;       // objects a provider could not read, convert or write
};

SyncSummary synchronise(DesktopProvider& desktop, DeviceProvider& device, const EngineOptions& options);

// The handheld's partner slot (1 or 2) for `partnerId`, taking a free one when it has none;
// 0 with `error` when both are taken by other desktops.
int partnerSlot(uint32_t partnerId, std::string& error);

} // namespace dm::syncservice
