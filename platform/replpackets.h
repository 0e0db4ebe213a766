// SPDX-License-Identifier: MIT
// Cutting one object into replication packets and putting it together again (the packet layout
// is in platform/replication.h). Plain state machines over bytes, shared by both providers, so
// that the framing rules live in one place and can be fuzzed without files.
#pragma once

#include "platform/replication.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace dm::repl {

// Serves an object's bytes as packets: the kind in the first flag word, 0x10 in later ones, 0x20
// added to the last. An object of N bytes takes ceil(N / 3996) packets, one when N is 0.
class PacketSource {
public:
    PacketSource() = default;
    PacketSource(std::string bytes, uint32_t kind) : m_bytes(std::move(bytes)), m_kind(kind) {}

    bool active() const { return m_active; }
    void start(std::string bytes, uint32_t kind);
    void clear();
    // Fills `packet` (REPL_PACKET_SIZE bytes) and sets `length`. REPL_S_LAST_PACKET for the last
    // one (the source is then done), S_OK while more follow, E_FAIL when nothing is left to send.
    HRESULT next(uint8_t* packet, uint32_t& length);

private:
    std::string m_bytes;
    uint32_t m_kind = 0;
    size_t m_sent = 0;
    bool m_active = false;
    bool m_first = true;
};

// Follows the packets of one incoming object and says what to do with each.
class PacketAssembler {
public:
    enum class Action {
        Start,  // a first packet: begin the object anew with `data`
        Append, // a later packet: add `data`
        Refuse, // `error` is the answer; the object so far is unusable
    };
    struct Step {
        Action action = Action::Refuse;
        std::string_view data;  // points into the packet given to accept()
        bool last = false;      // the object is complete after this packet
        HRESULT error = S_OK;
    };

    explicit PacketAssembler(uint64_t limit) : m_limit(limit) {}
    // A packet shorter than its flag word, of an unknown or unusable kind, a later packet with no
    // first one before it, or one that makes the object larger than the limit is refused with
    // E_INVALIDARG.
    Step accept(const uint8_t* packet, uint32_t length);
    void reset();

    uint32_t kind() const { return m_kind; } // of the object under way (1 text, 2 drawing), 0 before
    uint64_t received() const { return m_received; }

private:
    uint64_t m_limit;
    uint32_t m_kind = 0;
    uint64_t m_received = 0;
    bool m_open = false;
};

// Writes one packet's data to the file an incoming object collects in: anew for the first
// packet (`start`), appended for the others. False on any error (the file is then unusable).
bool writeIncoming(const std::filesystem::path& file, bool start, std::string_view data);

} // namespace dm::repl
