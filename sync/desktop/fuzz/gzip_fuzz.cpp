// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the gzip member reader under a small limit. Whatever it accepts
// must come out within the limit and survive a rewrite as one member.
#include "sync/desktop/gzipmember.h"

#include <cstdlib>

using namespace dm::sync;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    constexpr size_t kLimit = 1u << 20;
    std::string out;
    if (gunzipMembers(bytes, out, kLimit) != GunzipStatus::Ok) return 0;
    if (out.size() > kLimit) std::abort();
    std::optional<std::string> member = makeGzipMember(out);
    std::string again;
    if (!member || gunzipMembers(*member, again, kLimit) != GunzipStatus::Ok || again != out) std::abort();
    return 0;
}
