// SPDX-License-Identifier: MIT
// The listener's limit on connections that are not (yet) bound to a memo: a flood of
// half-open connections must not keep real senders out. When the limit is reached, the
// connection that arrives takes the place of the oldest one that has said nothing at all, or,
// when every one has spoken, of the oldest one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>

namespace dm::peer {

inline constexpr size_t kMaxUnboundConnections = 32;

class UnboundGate {
public:
    explicit UnboundGate(size_t limit = kMaxUnboundConnections) : m_limit(limit) {}

    // A connection was accepted; returns the one to close to make room for it, if any.
    std::optional<uint64_t> admit(uint64_t id);
    // The connection has sent its first bytes.
    void heard(uint64_t id);
    // The connection was bound to a memo or has ended: it no longer counts.
    void leave(uint64_t id);
    size_t count() const { return m_entries.size(); }

private:
    struct Entry {
        uint64_t id;
        bool heard;
    };
    size_t m_limit;
    std::list<Entry> m_entries; // oldest first
};

} // namespace dm::peer
