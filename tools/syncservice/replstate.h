// SPDX-License-Identifier: MIT
// The sync service's replication state: what it knew after its last synchronisation between one
// desktop memo folder and one handheld. A text file, one record a line:
//
//   deskmemo-sync state 1
//   store 6b640000                 the desktop store's identifier (hex)
//   partner 1 8c1d22f0             the partner slot on the handheld (1 or 2) and this desktop's id
//   pair 65537 02000000...         a handheld object identifier and the desktop item (hex of the
//                                  store's serialised form) that hold the same memo
//
// Written whole and atomically; a file that does not read exactly like this counts as no state.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dm::syncservice {

struct StatePair {
    uint32_t oid = 0;
    std::string item; // the desktop store's serialised item
    friend bool operator==(const StatePair&, const StatePair&) = default;
};

struct ReplState {
    std::string storeId;   // bytes
    int partnerSlot = 0;   // 1 or 2; 0 when not yet known
    uint32_t partnerId = 0;
    std::vector<StatePair> pairs;
    friend bool operator==(const ReplState&, const ReplState&) = default;
};

// Limits that keep a damaged file from asking for much.
inline constexpr size_t kMaxStoreIdBytes = 64;
inline constexpr size_t kMaxItemBytes = 4096;

std::string serializeState(const ReplState& state);
// nullopt when the text is not a state file of this version, or any line is damaged.
std::optional<ReplState> parseState(std::string_view text);

std::optional<ReplState> loadState(const std::filesystem::path& file);
bool saveState(const std::filesystem::path& file, const ReplState& state);

} // namespace dm::syncservice
