// SPDX-License-Identifier: MIT
// Which desktop memos go to the handheld: the memo's own flags (0x100 by the settings, 0x200
// always), the user's choice to send only their own memos, and the limits on age, size and
// number kept in HKCU "Software\Vantrel\deskmemo\ActiveSync".
#pragma once

#include "platform/registry.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace dm::syncprov {

inline constexpr const char* kFiltersKey = "Software\\Vantrel\\deskmemo\\ActiveSync";

struct SyncFilters {
    bool onlyMine = true;          // "OnlyMine": received memos and circulars stay on the desktop
    bool deleteOnDesktop = true;   // "DelDesktop": a memo deleted on the handheld goes here too
    uint32_t dayLimit = 0;         // "DayLimit": days since the last change; 0 = no limit
    uint32_t totalCountLimit = 0;  // "TotalCountLimit": memos
    uint64_t totalSizeLimit = 0;   // "TotalSizeLimit", in bytes (stored in kilobytes)
    uint64_t oneSizeLimit = 0;     // "OneSizeLimit", in bytes (stored in kilobytes)
};

// Reads the filters, creating the key when it is absent. A value that is absent or not a 32-bit
// number keeps its default.
SyncFilters readFilters(reg::Store& store);

// The memo kind a file name stands for: its third character "P" (text) or "D" (drawing), either
// case; anything else is never synchronised.
enum class MemoFileKind { Text, Drawing, None };
MemoFileKind memoFileKindOf(std::string_view fileName);

// The running totals of one enumeration: memos accepted so far and their bytes.
struct EnumerationTally {
    uint32_t count = 0;
    uint64_t size = 0;
};

struct ReplicationRules {
    SyncFilters filters;
    // "Now" as the memo folder's file system stamps it (FILETIME); without it the day limit is off.
    std::optional<uint64_t> referenceTime;
};

// Whether a desktop memo file is replicated. With `tally` (the enumeration) the limits apply in
// the order day, one size, total size, count; the caller adds each accepted memo to the tally.
// A file that cannot be read or whose magic is not the one its name promises counts as
// replicated while it exists, so the service can still report it; one whose records are damaged
// does not.
bool isReplicated(const std::filesystem::path& file, const ReplicationRules& rules, const EnumerationTally* tally);

// Stamps a temporary "~T" file in `folder` and returns its last-write time, the file removed
// again; nullopt when the folder cannot take one.
std::optional<uint64_t> referenceTimeOf(const std::filesystem::path& folder);

} // namespace dm::syncprov
