// SPDX-License-Identifier: MIT
#include "directory/addressbook/bookmodel.h"
#include "directory/addressbook/recordformat.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    dm::abook::ReadResult r = dm::abook::readRecords(bytes, dm::abook::RecordSet::Directory);
    if (r.stopOffset > size) __builtin_trap();
    // Whatever was read writes back to bytes that read to the same records.
    std::string again = dm::abook::encodeRecords(r.records);
    if (dm::abook::readRecords(again, dm::abook::RecordSet::Directory).records != r.records) __builtin_trap();
    // The indexed bulk merge must agree with merging one record at a time.
    auto bookRecords = dm::abook::readRecords(bytes, dm::abook::RecordSet::Book).records;
    dm::abook::BookModel bulk, single;
    bulk.mergeRecords(bookRecords);
    for (const auto& record : bookRecords) {
        if (const auto* g = std::get_if<dm::abook::GroupRecord>(&record)) single.addGroup(*g);
        if (const auto* p = std::get_if<dm::abook::PersonRecord>(&record)) single.mergePerson(*p);
    }
    if (bulk.serialize() != single.serialize()) __builtin_trap();
    return 0;
}
