// SPDX-License-Identifier: MIT
#include "device/devsync/syncrecords.h"

#include "platform/le.h"

namespace dm::devsync {

// Writes each field little-endian at its fixed offset (0, 4, 8, 12, 20) into 28 zeroed bytes, the
// inverse of decodeRecord.
std::string encodeRecord(const SyncRecord& r) {
    std::string out(kRecordSize, '\0');
    le::putU32(out.data(), r.oid);
    le::putU32(out.data() + 4, r.synced[0]);
    le::putU32(out.data() + 8, r.synced[1]);
    le::putU64(out.data() + 12, r.time[0]);
    le::putU64(out.data() + 20, r.time[1]);
    return out;
}

// A shorter binary value is zero-padded before decoding, so a 12-byte value gives both times as 0;
// a non-binary value or one over 28 bytes is rejected.
std::optional<SyncRecord> decodeRecord(const reg::Value& value) {
    if (value.type != reg::Type::Binary || value.data.size() > kRecordSize) return std::nullopt;
    std::string bytes = value.data;
    bytes.resize(kRecordSize, '\0');
    SyncRecord r;
    r.oid = le::getU32(bytes.data());
    r.synced[0] = le::getU32(bytes.data() + 4);
    r.synced[1] = le::getU32(bytes.data() + 8);
    r.time[0] = le::getU64(bytes.data() + 12);
    r.time[1] = le::getU64(bytes.data() + 20);
    return r;
}

// The cast to signed means OID 0x80000001 is named "-2147483647", not "2147483649".
std::string recordName(uint32_t oid) { return std::to_string(int32_t(oid)); }

} // namespace dm::devsync
