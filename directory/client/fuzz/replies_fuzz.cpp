// SPDX-License-Identifier: MIT
// The directory server's replies as a hostile server might send them: both readers, and the
// community file names they lead to.
#include "directory/client/communityfiles.h"
#include "directory/client/replies.h"

#include <cstddef>
#include <cstdint>

// Each input goes unchanged to both readers; any broken invariant traps, so the fuzzer keeps that
// input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const dm::dirclient::KeyValueReply kv = dm::dirclient::parseKeyValueReply(bytes);
    // Traps when the parsed name is longer than the whole input, or when an empty session ID
    // counts as confirmed.
    if (kv.name.size() > size || kv.confirms("")) __builtin_trap();
    const dm::dirclient::DirectoryReply reply = dm::dirclient::parseDirectoryReply(bytes);
    for (const auto& community : reply.communities) {
        // parseDirectoryReply skips communities without a name and people without an ID, so an
        // empty one here traps.
        if (community.name.empty()) __builtin_trap();
        const auto file = dm::dirclient::communityFileName(community.name);
        // The file name made from a community name must exist, contain no slash and not begin with
        // a dot.
        if (!file || file->find('/') != std::string::npos || file->front() == '.') __builtin_trap();
        for (const auto& person : community.people) {
            if (person.id.empty()) __builtin_trap();
            (void)dm::dirclient::communityRecord(person);
        }
    }
    // The chart name always begins with the person's name, so it can never be shorter than it.
    for (const auto& person : reply.people)
        if (person.id.empty() || dm::dirclient::chartDisplayName(person).size() < person.name.size()) __builtin_trap();
    return 0;
}
