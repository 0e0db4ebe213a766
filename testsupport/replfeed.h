// SPDX-License-Identifier: MIT
// For the sync providers' tests: one object handed to an object handler as the service hands it.
#pragma once

#include "platform/replpackets.h"
#include "platform/replication.h"

#include <string>

namespace dm::test {

// Gives the handler the handheld memo file `file` as the packets of one object (kind 1 text,
// 2 drawing), stopping at the first failure; the last SetPacket result. Setup and Reset are the
// caller's.
inline HRESULT feedPackets(IReplObjHandler& handler, const std::string& file, uint32_t kind) {
    repl::PacketSource source;
    source.start(file, kind);
    uint8_t packet[REPL_PACKET_SIZE];
    HRESULT hr = S_OK, more = S_OK;
    do {
        uint32_t length = 0;
        more = source.next(packet, length);
        hr = handler.SetPacket(packet, length);
    } while (succeeded(hr) && more == S_OK);
    return hr;
}

} // namespace dm::test
