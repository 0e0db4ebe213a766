// SPDX-License-Identifier: MIT
// The sync service's replication state: what it knew after its last synchronisation between one
// desktop memo folder and one handheld. A text file, one record a line:
//
//   deskmemo-sync state 2
//   store 6b640000                 the desktop store's identifier (hex)
//   partner 1 8c1d22f0             the partner slot on the handheld (1 or 2) and this desktop's id
//   pair OID ITEM SYNCED [VERSION DIR]...
//       a handheld object identifier and the desktop item (hex of the store's serialised form)
//       that hold the same memo; SYNCED is the version both sides held after their last
//       transfer ("-" when not known); then the versions that were on their way since, each with
//       its direction, "d" (desktop to handheld) or "h" (handheld to desktop)
//
// A version is 32 bytes (64 hex digits): the memo's 16-byte identity, then its creation and
// change times (OLE dates, little-endian doubles), as the handheld memo file carries them.
//
// Beside it, "<state>.journal" collects one line per transfer since the state was last written,
// each written before the transfer starts:
//   update OID DIR VERSION         an existing pair's memo going across
//   new DIR VERSION                a memo going across as a new object
// The state is written whole and atomically, then the journal is rewritten with only the lines
// the state cannot hold (objects not paired yet). A state file that does
// not read exactly like this counts as no state; journal lines that cannot be read are ignored.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dm::syncservice {

inline constexpr size_t kVersionBytes = 32;
inline constexpr size_t kMaxPending = 16; // versions on their way kept per pair, the latest

struct Pending {
    std::string version; // kVersionBytes
    char direction = 'd'; // 'd' desktop -> handheld, 'h' handheld -> desktop
    friend bool operator==(const Pending&, const Pending&) = default;
};

struct StatePair {
    uint32_t oid = 0;
    std::string item;   // the desktop store's serialised item
    std::string synced; // kVersionBytes, or empty when not known
    std::vector<Pending> pending; // oldest first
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
// Writes the state atomically, then replaces its journal with `journal` (lines still to carry:
// what was on its way for objects the state does not hold yet).
bool saveState(const std::filesystem::path& file, const ReplState& state, std::string_view journal = {});

struct JournalEntry {
    bool isNew = false;
    uint32_t oid = 0;        // update only
    Pending pending;         // the version and its direction
};
std::filesystem::path journalOf(const std::filesystem::path& stateFile);
std::string journalLine(const JournalEntry& entry);
// The readable lines of a journal, in order.
std::vector<JournalEntry> parseJournal(std::string_view text);

} // namespace dm::syncservice
