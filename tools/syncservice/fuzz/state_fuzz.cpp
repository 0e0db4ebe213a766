// SPDX-License-Identifier: MIT
// Feeds arbitrary text to the replication state reader. Whatever it accepts must be written back
// as exactly the same state.
#include "tools/syncservice/replstate.h"

#include <cstdlib>

using namespace dm::syncservice;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::optional<ReplState> state = parseState(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!state) return 0;
    if (state->storeId.size() > kMaxStoreIdBytes) std::abort();
    for (const StatePair& p : state->pairs)
        if (p.item.empty() || p.item.size() > kMaxItemBytes) std::abort();
    std::optional<ReplState> again = parseState(serializeState(*state));
    if (!again || *again != *state) std::abort();
    return 0;
}
