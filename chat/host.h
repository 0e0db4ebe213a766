// SPDX-License-Identifier: MIT
// The chat room every desktop hosts, without I/O: the connections of its participants, what
// each sends (greeting, identity, face, lines, whispers, invitations, leaving) and what the
// host answers and relays to whom. A driver (Qt sockets, tests in memory) accepts connections,
// feeds their bytes, writes what each connection has pending and closes those the host is done
// with.
//
// The host never waits on a participant: what it sends waits in that participant's queue, and
// a participant whose queue grows beyond the bound (its desktop stopped reading) is dropped as
// if it had left, so one stalled desktop cannot hold up the room.
#pragma once

#include "chat/wire.h"
#include "peer/unboundgate.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dm::chat {

struct HostLimits {
    size_t maxRoom = 32;                // connections in the room (ChatHello answered), the own window's included
    size_t maxWaiting = 8;              // connections that have not said ChatHello yet
    size_t maxQueuedBytes = size_t(4) << 20; // per connection, not yet taken by the driver
};

// What the window around the host has to decide or show.
struct HostEvent {
    enum class Kind {
        Joined,  // a participant identified itself for the first time: admit (nothing to do) or refuse()
        Invited, // an invitation to a room arrived (its connection has been closed)
    };
    Kind kind = Kind::Joined;
    uint64_t connection = 0;
    Identity who;          // Joined
    Invitation invitation; // Invited
};

class ChatHost {
public:
    // `hostNameUtf8`: the name this desktop greets with (its owner's name).
    explicit ChatHost(std::string hostNameUtf8, HostLimits limits = {});
    ~ChatHost();

    void setHostName(std::string hostNameUtf8) { m_hostName = std::move(hostNameUtf8); }

    // ---- What the driver tells --------------------------------------------------------------
    // A connection was accepted from `peerAddress` (dotted). Returns its id. When too many
    // connections are waiting for their first word, the oldest silent one is dropped (it shows
    // up in takeTouched() to be closed).
    uint64_t accept(std::string peerAddress);
    // Bytes arrived on a connection, in any slicing.
    void receive(uint64_t id, std::string_view bytes);
    // The connection closed or broke; it is forgotten. A participant in the room leaves with
    // the leave notice unless it was already on its way out.
    void connectionLost(uint64_t id);

    // ---- What the window decides --------------------------------------------------------------
    // A newcomer is not admitted to the locked room: ChatRefused and ChatNoEntry to it, the
    // notice to everyone, and it leaves. Nothing happens when it is gone already.
    void refuse(uint64_t id);
    // The program ends: ChatHostClosing to every connection, then each is closed.
    void shutdown();

    // ---- What the driver does -----------------------------------------------------------------
    // Connections whose pending bytes or closing state changed since the last call.
    std::vector<uint64_t> takeTouched();
    // Bytes waiting to go out on a connection (empty for unknown ids).
    std::string_view pending(uint64_t id) const;
    // The driver wrote the first `n` pending bytes.
    void sent(uint64_t id, size_t n);
    // Nothing more is read from this connection: write what is pending, then close it (what it
    // still sends is read and dropped). Also true for unknown ids.
    bool closing(uint64_t id) const;
    // The host let go of what it had for this connection (a laggard, a malformed message, an
    // eviction): the driver drops what it still holds too and closes at once.
    bool abandoned(uint64_t id) const;
    std::vector<HostEvent> takeEvents();

    // ---- State ----------------------------------------------------------------------------------
    struct Member {
        uint64_t id;
        std::string peerAddress;
        bool inRoom;     // ChatHello answered
        bool identified; // ChatIdentity received
        Identity who;
        FaceImage face;
    };
    // Every open connection that is not on its way out, in the order they came.
    std::vector<Member> members() const;
    size_t roomSize() const;
    const HostLimits& limits() const { return m_limits; }

private:
    struct Connection;
    Connection* find(uint64_t id) const;
    void handle(Connection& c, const Message& m);
    void welcome(Connection& c);
    void identify(Connection& c, const Message& m);
    void storeFace(Connection& c, const Message& m);
    void relay(Connection& from, const Message& m);
    // Sends to every identified participant in the room, except `except`.
    void toRoom(std::string_view frame, const Connection* except = nullptr);
    void enqueue(Connection& c, std::string_view frame);
    enum class Close { Flush, Abort };
    // Takes a connection out of the room; with `notice`, the others learn that it left.
    void drop(Connection& c, bool notice, Close how);
    // Drops every participant whose queue overflowed (with its leave notice), until none is left.
    void dropLaggards();
    void touch(Connection& c);
    void forget(uint64_t id);

    std::string m_hostName;
    HostLimits m_limits;
    peer::UnboundGate m_waiting;
    std::vector<std::unique_ptr<Connection>> m_connections; // in the order they came
    std::vector<uint64_t> m_touched;
    std::vector<HostEvent> m_events;
    uint64_t m_nextId = 1;
    bool m_shutDown = false;
};

} // namespace dm::chat
