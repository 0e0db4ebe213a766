// SPDX-License-Identifier: MIT
// The per-memo sync records of devsync in the device registry (layout in devsync.h).
#pragma once

#include "platform/registry.h"

#include <cstdint>
#include <optional>
#include <string>

namespace dm::devsync {

inline constexpr const char* kRecordsKey = "Software\\Vantrel\\SyncInfo\\deskmemo";
inline constexpr size_t kRecordSize = 28;

struct SyncRecord {
    uint32_t oid = 0;
    uint32_t synced[2] = {0, 0};
    uint64_t time[2] = {0, 0};
    friend bool operator==(const SyncRecord&, const SyncRecord&) = default;
};

std::string encodeRecord(const SyncRecord& record);
// A binary value of at most 28 bytes, zero-padded; nullopt for another type or a longer value.
std::optional<SyncRecord> decodeRecord(const reg::Value& value);
// The value name of an OID: its decimal text as a signed 32-bit number.
std::string recordName(uint32_t oid);

} // namespace dm::devsync
