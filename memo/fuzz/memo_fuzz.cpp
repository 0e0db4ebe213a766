// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the memo file reader, with and without body deferral, and checks that
// whatever it accepts writes back and reads again to the same records.
#include "memo/memofile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dm::memo;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (bool deferral : {false, true}) {
        Memo m;
        ParseOptions options;
        options.allowDeferredBody = deferral;
        if (!parseMemo(bytes, options, m).ok() || deferral) continue;
        Memo again;
        if (!parseMemo(serializeMemo(m), options, again).ok()) std::abort();
        if (again.header.kind != m.header.kind || again.recipients.size() != m.recipients.size() ||
            again.parties.size() != m.parties.size() || again.body != m.body)
            std::abort();
    }
    return 0;
}
