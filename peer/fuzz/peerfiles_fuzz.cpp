// SPDX-License-Identifier: MIT
// The broadcast file and the outbox index as another program (or a damaged disk) may leave
// them: whatever the bytes, reading ends with a result, and an outbox read back is stable.
#include "peer/broadcastfile.h"
#include "peer/outboxqueue.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const dm::IniDocument ini = dm::IniDocument::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (const auto request = dm::peer::readBroadcastFile(ini)) {
        if (request->text.size() > 3 * dm::peer::kMaxBroadcastText + 16) std::abort();
        for (const std::string& d : request->destinations)
            if (d.empty()) std::abort();
    }
    const dm::peer::OutboxQueue queue = dm::peer::OutboxQueue::parse(ini);
    for (const dm::peer::OutboxEntry& e : queue.entries())
        if (!dm::peer::isOutboxFileName(e.file) || e.recipients.empty()) std::abort();
    const dm::peer::OutboxQueue again = dm::peer::OutboxQueue::parse(dm::IniDocument::parse(queue.toIni().serialize()));
    if (again.entries().size() != queue.entries().size()) std::abort();
    return 0;
}
