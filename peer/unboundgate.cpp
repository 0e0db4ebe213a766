// SPDX-License-Identifier: MIT
#include "peer/unboundgate.h"

#include <algorithm>

namespace dm::peer {

// A limit of 0 never evicts. With limit 2 and [a heard, b silent], admitting c drops b, giving [a,
// c]; with both heard, a goes.
std::optional<uint64_t> UnboundGate::admit(uint64_t id) {
    std::optional<uint64_t> evicted;
    if (m_limit > 0 && m_entries.size() >= m_limit) {
        auto victim = std::find_if(m_entries.begin(), m_entries.end(), [](const Entry& e) { return !e.heard; });
        if (victim == m_entries.end()) victim = m_entries.begin();
        evicted = victim->id;
        m_entries.erase(victim);
    }
    m_entries.push_back({id, false});
    return evicted;
}

void UnboundGate::heard(uint64_t id) {
    for (Entry& e : m_entries)
        if (e.id == id) e.heard = true;
}

void UnboundGate::leave(uint64_t id) {
    // Removes every entry with this id; an unknown id changes nothing.
    m_entries.remove_if([id](const Entry& e) { return e.id == id; });
}

} // namespace dm::peer
